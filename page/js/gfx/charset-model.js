// A 256-character set as the VIC-II reads it: 8 bytes a character, top row first,
// bit 7 the leftmost pixel; in multicolour mode four double-width pixels of two
// bits a row, bits 7-6 leftmost. Pure functions over the 2048 bytes.
import { _zkBuildBinWithMeta, _zkReadBinWithMeta } from './bin-meta.js';

export const CHARSET_BYTES = 2048;
const hex2 = (n) => n.toString(16).toUpperCase().padStart(2, '0');
const hex1 = (n) => n.toString(16).toUpperCase();

/** Pixel (x, y) of character `ch`: 0/1 in hi-res, 0-3 in multicolour (x 0-3). */
export function charPixel(data, ch, x, y, multicolor) {
  const row = data[ch * 8 + y];
  return multicolor ? (row >> (6 - x * 2)) & 3 : (row >> (7 - x)) & 1;
}

export function setCharPixel(data, ch, x, y, value, multicolor) {
  const i = ch * 8 + y;
  if (multicolor) {
    const shift = 6 - x * 2;
    data[i] = (data[i] & ~(3 << shift)) | ((value & 3) << shift);
  } else {
    const bit = 1 << (7 - x);
    data[i] = value ? data[i] | bit : data[i] & ~bit;
  }
}

const rows = (data, ch) => Array.from(data.subarray(ch * 8, ch * 8 + 8));
const putRows = (data, ch, list) => data.set(list.map((b) => b & 0xff), ch * 8);

const reverseBits = (b) => {
  let r = 0;
  for (let i = 0; i < 8; i++) r |= ((b >> i) & 1) << (7 - i);
  return r;
};
const reversePairs = (b) => ((b & 3) << 6) | ((b & 0x0c) << 2) | ((b & 0x30) >> 2) | ((b & 0xc0) >> 6);

/** The operations on one character; each changes `data` in place. */
export const charOps = {
  clear: (data, ch) => putRows(data, ch, new Array(8).fill(0)),
  invert: (data, ch) => putRows(data, ch, rows(data, ch).map((b) => b ^ 0xff)),
  flipH: (data, ch, mc) => putRows(data, ch, rows(data, ch).map(mc ? reversePairs : reverseBits)),
  flipV: (data, ch) => putRows(data, ch, rows(data, ch).reverse()),
  /** Rotates by one row or pixel; what leaves one edge comes back at the other. */
  shift: (data, ch, mc, dir) => {
    const r = rows(data, ch);
    const n = mc ? 2 : 1;
    if (dir === 'up') putRows(data, ch, [...r.slice(1), r[0]]);
    else if (dir === 'down') putRows(data, ch, [r[7], ...r.slice(0, 7)]);
    else if (dir === 'left') putRows(data, ch, r.map((b) => ((b << n) | (b >> (8 - n))) & 0xff));
    else if (dir === 'right') putRows(data, ch, r.map((b) => ((b >> n) | (b << (8 - n))) & 0xff));
  },
};

/** Packs a 64-value bitmap (row-major, leftmost first) into 8 row bytes. */
export function packBitmap(bits) {
  const out = new Array(8).fill(0);
  for (let y = 0; y < 8; y++) {
    for (let x = 0; x < 8; x++) if (bits[y * 8 + x]) out[y] |= 0x80 >> x;
  }
  return out;
}

/**
 * The assembly text of character n: a colour comment, a label and a .byte line.
 * @param {{data: Uint8Array, n: number, color: number, multicolor: boolean, bg: number, mc1: number, mc2: number}} s
 */
export function charAsmText({ data, n, color, multicolor, bg, mc1, mc2 }) {
  const head = multicolor
    ? `; Multicolor: $D016 bit 4 = 1, $D021=$${hex1(bg & 15)}, $D022=$${hex1(mc1 & 15)}, $D023=$${hex1(mc2 & 15)}, Color RAM=$${hex1(8 | (color & 7))}`
    : `; Color RAM=$${hex1(color & 15)}`;
  const bytes = rows(data, n).map((b) => `$${hex2(b)}`).join(', ');
  return `${head}\nchar_${hex2(n)}:  ; $${hex2(n)}\n        .byte ${bytes}`;
}

/** The eight rows of character n as "$XX" texts joined by ", ". */
export const charBytesText = (data, n) => rows(data, n).map((b) => `$${hex2(b)}`).join(', ');

/**
 * The character set editor's file "charset.bin".
 * @param {{data: Uint8Array, charColors: Uint8Array|number[], multicolor: boolean, fg: number, bg: number, mc1: number, mc2: number}} s
 */
export function buildCharsetFile(s) {
  return _zkBuildBinWithMeta(s.data, {
    kind: 'ce-charset',
    settings: { multicolor: !!s.multicolor, fg: s.fg, bg: s.bg, mc1: s.mc1, mc2: s.mc2 },
    extras: { charColors: Uint8Array.from(s.charColors, (c) => c & 0xff) },
  });
}

const colourSetting = (v) => (Number.isInteger(v) ? v & 15 : undefined);

/**
 * What the character set editor takes from a file: the set (short payloads padded with
 * 0), the default colours (14, then `charColors`, else `color`) and, for the two
 * charset kinds, the settings (absent values stay undefined).
 */
export function readCharsetFile(bytes) {
  const { payload, manifest, extras } = _zkReadBinWithMeta(bytes);
  const data = new Uint8Array(CHARSET_BYTES);
  data.set(payload.subarray(0, CHARSET_BYTES));
  const charColors = new Uint8Array(256).fill(14);
  const colours = extras.charColors ?? extras.color;
  if (colours) charColors.set(colours.subarray(0, 256).map((c) => c & 15));
  const kind = manifest?.kind;
  let settings = null;
  if (kind === 'ce-charset' || kind === 'cc-charset') {
    const s = manifest.settings && typeof manifest.settings === 'object' ? manifest.settings : {};
    settings = {
      multicolor: typeof s.multicolor === 'boolean' ? s.multicolor : undefined,
      fg: colourSetting(s.fg),
      bg: colourSetting(s.bg),
      mc1: colourSetting(s.mc1),
      mc2: colourSetting(s.mc2),
    };
  }
  return { data, charColors, kind: kind ?? null, settings };
}
