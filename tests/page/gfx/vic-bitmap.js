// What the VIC-II shows of a bitmap, written from its documentation: cells
// row-major, 8 bytes a cell, bit 7 leftmost; hi-res bits pick the screen byte's
// high (1) or low (0) nibble; multicolour pairs pick the background, the screen's
// high nibble, its low nibble, or colour RAM. And the editor's displayed colours
// in the same 320 x 200 layout, to compare with.
import { _hgGet } from '../../../page/js/gfx/bitmap-model.js';

export function vicDecode(bitmap, screen, colour, background, multi) {
  const out = new Uint8Array(320 * 200);
  for (let y = 0; y < 200; y++) {
    for (let x = 0; x < 320; x++) {
      const cell = (y >> 3) * 40 + (x >> 3);
      const b = bitmap[cell * 8 + (y & 7)];
      let c;
      if (!multi) c = (b >> (7 - (x & 7))) & 1 ? screen[cell] >> 4 : screen[cell] & 15;
      else {
        const pair = (b >> (6 - (x & 6))) & 3;
        c = [background, screen[cell] >> 4, screen[cell] & 15, colour[cell] & 15][pair];
      }
      out[y * 320 + x] = c;
    }
  }
  return out;
}

export const displayed = (s) => Uint8Array.from({ length: 320 * 200 }, (_, i) => _hgGet(s, s.multi ? (i % 320) >> 1 : i % 320, Math.floor(i / 320)));
