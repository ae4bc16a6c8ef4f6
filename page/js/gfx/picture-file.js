// A PNG, JPEG, GIF, BMP or WebP the user chose, decoded by the engine. A
// picture too large to decode safely is refused from its header size before
// any pixel is decoded; each editor then draws it at the size it works in.

/** The sprite editor's limit: a 24-megapixel photo decodes to about 100 MB. */
export const MAX_PICTURE_PIXELS = 6000 * 4000;

/**
 * Width and height read from a picture's header (PNG, GIF, BMP, JPEG), so an
 * oversized picture is refused before it is decoded; null when not found there.
 */
export function pictureSize(b) {
  const u16 = (i) => (b[i] << 8) | b[i + 1];
  const u32 = (i) => ((b[i] << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3]) >>> 0;
  if (b[0] === 0x89 && b[1] === 0x50 && b.length >= 24) return { w: u32(16), h: u32(20) };
  if (b[0] === 0x47 && b[1] === 0x49 && b.length >= 10) return { w: b[6] | (b[7] << 8), h: b[8] | (b[9] << 8) };
  if (b[0] === 0x42 && b[1] === 0x4d && b.length >= 26) {
    const dv = new DataView(b.buffer, b.byteOffset, b.length);
    return { w: Math.abs(dv.getInt32(18, true)), h: Math.abs(dv.getInt32(22, true)) };
  }
  if (b[0] === 0xff && b[1] === 0xd8) {
    for (let i = 2; i + 9 < b.length;) {
      if (b[i] !== 0xff) return null;
      const marker = b[i + 1];
      if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) return { w: u16(i + 7), h: u16(i + 5) };
      i += 2 + u16(i + 2);
    }
  }
  return null;
}

function pictureType(b) {
  if (b[0] === 0x89 && b[1] === 0x50 && b[2] === 0x4e && b[3] === 0x47) return 'image/png';
  if (b[0] === 0xff && b[1] === 0xd8) return 'image/jpeg';
  if (b[0] === 0x47 && b[1] === 0x49 && b[2] === 0x46) return 'image/gif';
  if (b[0] === 0x42 && b[1] === 0x4d) return 'image/bmp';
  if (b[0] === 0x52 && b[1] === 0x49 && b[2] === 0x46 && b[3] === 0x46 && b[8] === 0x57 && b[9] === 0x45) return 'image/webp';
  return 'application/octet-stream';
}

/** Whether the bytes begin like a picture the engine decodes (PNG, JPEG, GIF, BMP, WebP). */
export const looksLikePicture = (bytes) => pictureType(bytes) !== 'application/octet-stream';

// A data: address, since the page's content policy lets pictures come from
// there and not from blobs; the engine writes it out of the page's thread
// (a file of megabytes takes a few hundred milliseconds). Null when it cannot.
function dataUrl(bytes, win) {
  return new Promise((resolve) => {
    const reader = new win.FileReader();
    reader.onload = () => resolve(typeof reader.result === 'string' ? reader.result : null);
    reader.onerror = () => resolve(null);
    reader.readAsDataURL(new win.Blob([bytes], { type: pictureType(bytes) }));
  });
}

async function loadImage(bytes, doc) {
  const win = doc.defaultView ?? globalThis;
  const url = await dataUrl(bytes, win);
  if (url === null) return null;
  const img = new win.Image();
  return new Promise((resolve) => {
    img.onload = () => resolve(img);
    img.onerror = () => resolve(null);
    img.src = url;
  });
}

/**
 * The picture in `bytes` decoded, unless it has more than `maxPixels` pixels
 * (read from its header first, checked again once decoded).
 * @returns {Promise<{ok: true, img: HTMLImageElement, w: number, h: number}
 *   | {ok: false, reason: 'unreadable'|'too-large', w?: number, h?: number}>}
 */
export async function decodePicture(bytes, maxPixels, doc = document) {
  if (!bytes?.length) return { ok: false, reason: 'unreadable' };
  const size = pictureSize(bytes);
  if (size && size.w * size.h > maxPixels) return { ok: false, reason: 'too-large', ...size };
  const img = await loadImage(bytes, doc);
  const w = img?.naturalWidth ?? 0;
  const h = img?.naturalHeight ?? 0;
  if (!w || !h) return { ok: false, reason: 'unreadable' };
  if (w * h > maxPixels) return { ok: false, reason: 'too-large', w, h };
  return { ok: true, img, w, h };
}

/**
 * A decoded picture drawn into `width` x `height` RGBA pixels, smoothed or
 * with each target pixel taken from one source pixel; null when it cannot be drawn.
 */
export function drawPicture(img, width, height, smooth, doc = document) {
  try {
    const canvas = doc.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    ctx.imageSmoothingEnabled = smooth;
    if (smooth) ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(img, 0, 0, width, height);
    return ctx.getImageData(0, 0, width, height).data;
  } catch {
    return null;
  }
}

/**
 * The picture in `bytes` drawn, smoothed, into `width` x `height` pixels.
 * @returns {Promise<{ok: true, rgba: Uint8ClampedArray, w: number, h: number}
 *   | {ok: false, reason: 'unreadable'|'too-large', w?: number, h?: number}>}
 */
export async function readPictureRGBA(bytes, width, height, doc = document) {
  const picture = await decodePicture(bytes, MAX_PICTURE_PIXELS, doc);
  if (!picture.ok) return picture;
  const { img, w, h } = picture;
  const rgba = drawPicture(img, width, height, true, doc);
  return rgba ? { ok: true, rgba, w, h } : { ok: false, reason: 'unreadable', w, h };
}
