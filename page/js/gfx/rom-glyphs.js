// The C64's two built-in character sets, drawn from the page's C64 monospace font.
// The product carries no copy of the character ROM: every bitmap is rasterised at run
// time from "C64ProMono", whose glyphs sit exactly on a 1/8 em pixel grid. Besides the
// Unicode symbols, the font holds each screen code's own glyph at a private-use code
// point (U+E000 + code in set 1, U+E100 + code in set 2): several codes share one
// display symbol but each has its own shape on the C64.

const fromCodes = (...codes) => codes.map((c) => String.fromCharCode(c));
const ascii = (from, to) => fromCodes(...Array.from({ length: to - from + 1 }, (_, i) => from + i));

// Screen codes 64-95 and 96-127 of both sets: box drawing, blocks, shades and symbols.
const GRAPHICS_64 = fromCodes(
  0x2500, 0x2660, 0x2502, 0x256e, 0x2570, 0x256f, 0x2572, 0x2571,
  0x251c, 0x2592, 0x2514, 0x2510, 0x250c, 0x253c, 0x2594, 0x2597,
  0x2581, 0x2582, 0x2583, 0x2584, 0x2585, 0x2586, 0x2587, 0x2588,
  0x258f, 0x258e, 0x258d, 0x258c, 0x258b, 0x258a, 0x2589, 0x2594);
const GRAPHICS_96 = fromCodes(
  0x2572, 0x2663, 0x2524, 0x2500, 0x258a, 0x2551, 0x253c, 0x2593,
  0x2500, 0x2592, 0x25cf, 0x2588, 0x25cb, 0x25ba, 0x25c4, 0x25b2,
  0x25bc, 0x253c, 0x2502, 0x251c, 0x2500, 0x256e, 0x2592, 0x250c,
  0x2518, 0x256f, 0x2500, 0x2571, 0x25cf, 0x256d, 0x2500, 0x03c0);
const BRACKETS_AND_ARROWS = ['[', '\u00a3', ']', '\u2191', '\u2190'];

/** Set 1 (upper case and graphics): display text of screen codes 0-127. */
export const _C64_ROM_CHARS = Object.freeze([
  '@', ...ascii(0x41, 0x5a), ...BRACKETS_AND_ARROWS,
  ...ascii(0x20, 0x3f),
  ...GRAPHICS_64,
  ...GRAPHICS_96,
]);

/** Set 2 (lower case): set 1 with "a"-"z" at 1-26 and "A"-"Z", brackets and arrows at 65-95. */
export const _C64_ROM_CHARS_SET2 = Object.freeze([
  '@', ...ascii(0x61, 0x7a), ...BRACKETS_AND_ARROWS,
  ...ascii(0x20, 0x3f),
  GRAPHICS_64[0], ...ascii(0x41, 0x5a), ...BRACKETS_AND_ARROWS,
  ...GRAPHICS_96,
]);

/**
 * Display text of a screen code in set 1 or 2; codes 128-255 are the reverse forms of
 * 0-127 and show the same character. A blank for anything outside the sets.
 * @param {number} sc
 * @param {number} set
 * @returns {string}
 */
export function _c64RomDisplayChar(sc, set) {
  if (!Number.isInteger(sc) || sc < 0 || sc > 255) return ' ';
  const table = set === 2 ? _C64_ROM_CHARS_SET2 : _C64_ROM_CHARS;
  return table[sc & 0x7f] ?? ' ';
}

/**
 * The character of the font that draws screen code `sc` of set 1 or 2 with the C64's
 * own glyph; codes 128-255 give the glyph of their plain form. A blank for anything
 * outside the sets.
 * @param {number} sc
 * @param {number} set
 * @returns {string}
 */
export function _c64RomGlyphChar(sc, set) {
  if (!Number.isInteger(sc) || sc < 0 || sc > 255) return ' ';
  return String.fromCharCode((set === 2 ? 0xe100 : 0xe000) + (sc & 0x7f));
}

const CELL = 8; // device pixels per C64 pixel
const SIZE = 8 * CELL;
const LIT_RED = 96;
let _c64RomCtx = null;

function romContext() {
  if (!_c64RomCtx) {
    const canvas = document.createElement('canvas');
    canvas.width = SIZE;
    canvas.height = SIZE;
    _c64RomCtx = canvas.getContext('2d', { willReadFrequently: true });
  }
  return _c64RomCtx;
}

/**
 * The 8 x 8 bitmap of a screen code: 64 values 0/1, row-major, leftmost pixel first;
 * codes 128-255 come inverted.
 * @param {number} sc
 * @param {number} set
 * @returns {number[]}
 */
export function _c64RomBitmapData(sc, set) {
  const ctx = romContext();
  ctx.clearRect(0, 0, SIZE, SIZE);
  ctx.fillStyle = '#000';
  ctx.fillRect(0, 0, SIZE, SIZE);
  ctx.fillStyle = '#fff';
  ctx.font = `${SIZE}px C64ProMono, monospace`;
  ctx.textBaseline = 'top';
  ctx.textAlign = 'left';
  ctx.fillText(_c64RomGlyphChar(sc, set), 0, 0);
  const px = ctx.getImageData(0, 0, SIZE, SIZE).data;
  const reverse = sc >= 128 ? 1 : 0;
  const bits = new Array(64);
  // Only the inner 6 x 6 device pixels of each block count: the anti-aliased edges
  // of a neighbouring pixel must not light this one.
  const samples = (CELL - 2) * (CELL - 2);
  for (let row = 0; row < 8; row++) {
    for (let col = 0; col < 8; col++) {
      let lit = 0;
      for (let dy = 1; dy < CELL - 1; dy++) {
        for (let dx = 1; dx < CELL - 1; dx++) {
          const i = ((row * CELL + dy) * SIZE + col * CELL + dx) * 4;
          if (px[i] > LIT_RED) lit++;
        }
      }
      bits[row * 8 + col] = (lit * 2 >= samples ? 1 : 0) ^ reverse;
    }
  }
  return bits;
}

/**
 * PETSCII code of a screen code, as the info panel shows it (reverse codes use
 * their plain form): 0-31 → 64-95, 32-63 unchanged, 64-95 → 96-127, 96-127 → 160-191.
 * @param {number} sc
 */
export function _c64RomPetsciiCode(sc) {
  const base = sc >= 128 ? sc - 128 : sc;
  if (base < 32) return base + 64;
  if (base < 64) return base;
  return base + (base < 96 ? 32 : 64);
}

/**
 * Waits for the C64 font: rasterising before it has loaded would draw a fallback
 * font's shapes. Resolves false when the font cannot be had.
 * @param {Document} [doc]
 */
export async function whenC64FontReady(doc = globalThis.document) {
  const fonts = doc?.fonts;
  if (!fonts?.load) return false;
  try {
    const faces = await fonts.load('64px "C64ProMono"');
    return Array.isArray(faces) ? faces.length > 0 : !!faces;
  } catch {
    return false;
  }
}
