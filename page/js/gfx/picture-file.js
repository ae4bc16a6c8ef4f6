// A PNG or JPEG the user chose, read into RGBA pixels at the small size an editor
// works in. The engine decodes it; a picture too large to decode safely is
// refused from its header size before any pixel is drawn.

/** Larger pictures are refused: a 24-megapixel photo decodes to about 100 MB. */
export const MAX_PICTURE_PIXELS = 6000 * 4000;

// a data: address, since the page's content policy lets pictures come from there and not from blobs
function dataUrl(bytes, win) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  const type = bytes[0] === 0x89 && bytes[1] === 0x50 ? 'image/png' : bytes[0] === 0xff && bytes[1] === 0xd8 ? 'image/jpeg' : 'application/octet-stream';
  return `data:${type};base64,${win.btoa(text)}`;
}

function loadImage(bytes, doc) {
  const win = doc.defaultView ?? globalThis;
  const img = new win.Image();
  return new Promise((resolve) => {
    img.onload = () => resolve(img);
    img.onerror = () => resolve(null);
    img.src = dataUrl(bytes, win);
  });
}

/**
 * The picture in `bytes` drawn, smoothed, into `width` x `height` pixels.
 * @returns {Promise<{ok: true, rgba: Uint8ClampedArray, w: number, h: number}
 *   | {ok: false, reason: 'unreadable'|'too-large', w?: number, h?: number}>}
 */
export async function readPictureRGBA(bytes, width, height, doc = document) {
  if (!bytes?.length) return { ok: false, reason: 'unreadable' };
  const img = await loadImage(bytes, doc);
  const w = img?.naturalWidth ?? 0;
  const h = img?.naturalHeight ?? 0;
  if (!w || !h) return { ok: false, reason: 'unreadable' };
  if (w * h > MAX_PICTURE_PIXELS) return { ok: false, reason: 'too-large', w, h };
  try {
    const canvas = doc.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(img, 0, 0, width, height);
    return { ok: true, rgba: ctx.getImageData(0, 0, width, height).data, w, h };
  } catch {
    return { ok: false, reason: 'unreadable', w, h };
  }
}
