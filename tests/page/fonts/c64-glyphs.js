// The C64's own character sets, as the machine draws them: eight bytes per screen
// code 0-127 (top row first, bit 7 the leftmost pixel); codes 128-255 are the same
// glyphs inverted. The font must rasterise every code to exactly these pixels.

const rows = (text) => text.trim().split(/\s+/).map((b) => parseInt(b, 16));

// Set 1: upper case and graphics.
const SET1 = rows(`
3C 66 6E 6E 60 62 3C 00  18 3C 66 7E 66 66 66 00  7C 66 66 7C 66 66 7C 00  3C 66 60 60 60 66 3C 00
78 6C 66 66 66 6C 78 00  7E 60 60 78 60 60 7E 00  7E 60 60 78 60 60 60 00  3C 66 60 6E 66 66 3C 00
66 66 66 7E 66 66 66 00  3C 18 18 18 18 18 3C 00  1E 0C 0C 0C 0C 6C 38 00  66 6C 78 70 78 6C 66 00
60 60 60 60 60 60 7E 00  63 77 7F 6B 63 63 63 00  66 76 7E 7E 6E 66 66 00  3C 66 66 66 66 66 3C 00
7C 66 66 7C 60 60 60 00  3C 66 66 66 66 3C 0E 00  7C 66 66 7C 78 6C 66 00  3C 66 60 3C 06 66 3C 00
7E 18 18 18 18 18 18 00  66 66 66 66 66 66 3C 00  66 66 66 66 66 3C 18 00  63 63 63 6B 7F 77 63 00
66 66 3C 18 3C 66 66 00  66 66 66 3C 18 18 18 00  7E 06 0C 18 30 60 7E 00  3C 30 30 30 30 30 3C 00
0C 12 30 7C 30 62 FC 00  3C 0C 0C 0C 0C 0C 3C 00  00 18 3C 7E 18 18 18 18  00 10 30 7F 7F 30 10 00
00 00 00 00 00 00 00 00  18 18 18 18 00 00 18 00  66 66 66 00 00 00 00 00  66 66 FF 66 FF 66 66 00
18 3E 60 3C 06 7C 18 00  62 66 0C 18 30 66 46 00  3C 66 3C 38 67 66 3F 00  06 0C 18 00 00 00 00 00
0C 18 30 30 30 18 0C 00  30 18 0C 0C 0C 18 30 00  00 66 3C FF 3C 66 00 00  00 18 18 7E 18 18 00 00
00 00 00 00 00 18 18 30  00 00 00 7E 00 00 00 00  00 00 00 00 00 18 18 00  00 03 06 0C 18 30 60 00
3C 66 6E 76 66 66 3C 00  18 18 38 18 18 18 7E 00  3C 66 06 0C 30 60 7E 00  3C 66 06 1C 06 66 3C 00
06 0E 1E 66 7F 06 06 00  7E 60 7C 06 06 66 3C 00  3C 66 60 7C 66 66 3C 00  7E 66 0C 18 18 18 18 00
3C 66 66 3C 66 66 3C 00  3C 66 66 3E 06 66 3C 00  00 00 18 00 00 18 00 00  00 00 18 00 00 18 18 30
0E 18 30 60 30 18 0E 00  00 00 7E 00 7E 00 00 00  70 18 0C 06 0C 18 70 00  3C 66 06 0C 18 00 18 00
00 00 00 FF FF 00 00 00  08 1C 3E 7F 7F 1C 3E 00  18 18 18 18 18 18 18 18  00 00 00 FF FF 00 00 00
00 00 FF FF 00 00 00 00  00 FF FF 00 00 00 00 00  00 00 00 00 FF FF 00 00  30 30 30 30 30 30 30 30
0C 0C 0C 0C 0C 0C 0C 0C  00 00 00 E0 F0 38 18 18  18 18 1C 0F 07 00 00 00  18 18 38 F0 E0 00 00 00
C0 C0 C0 C0 C0 C0 FF FF  C0 E0 70 38 1C 0E 07 03  03 07 0E 1C 38 70 E0 C0  FF FF C0 C0 C0 C0 C0 C0
FF FF 03 03 03 03 03 03  00 3C 7E 7E 7E 7E 3C 00  00 00 00 00 00 FF FF 00  36 7F 7F 7F 3E 1C 08 00
60 60 60 60 60 60 60 60  00 00 00 07 0F 1C 18 18  C3 E7 7E 3C 3C 7E E7 C3  00 3C 7E 66 66 7E 3C 00
18 18 66 66 18 18 3C 00  06 06 06 06 06 06 06 06  08 1C 3E 7F 3E 1C 08 00  18 18 18 FF FF 18 18 18
C0 C0 30 30 C0 C0 30 30  18 18 18 18 18 18 18 18  00 00 03 3E 76 36 36 00  FF 7F 3F 1F 0F 07 03 01
00 00 00 00 00 00 00 00  F0 F0 F0 F0 F0 F0 F0 F0  00 00 00 00 FF FF FF FF  FF 00 00 00 00 00 00 00
00 00 00 00 00 00 00 FF  C0 C0 C0 C0 C0 C0 C0 C0  CC CC 33 33 CC CC 33 33  03 03 03 03 03 03 03 03
00 00 00 00 CC CC 33 33  FF FE FC F8 F0 E0 C0 80  03 03 03 03 03 03 03 03  18 18 18 1F 1F 18 18 18
00 00 00 00 0F 0F 0F 0F  18 18 18 1F 1F 00 00 00  00 00 00 F8 F8 18 18 18  00 00 00 00 00 00 FF FF
00 00 00 1F 1F 18 18 18  18 18 18 FF FF 00 00 00  00 00 00 FF FF 18 18 18  18 18 18 F8 F8 18 18 18
C0 C0 C0 C0 C0 C0 C0 C0  E0 E0 E0 E0 E0 E0 E0 E0  07 07 07 07 07 07 07 07  FF FF 00 00 00 00 00 00
FF FF FF 00 00 00 00 00  00 00 00 00 00 FF FF FF  03 03 03 03 03 03 FF FF  00 00 00 00 F0 F0 F0 F0
0F 0F 0F 0F 00 00 00 00  18 18 18 F8 F8 00 00 00  F0 F0 F0 F0 00 00 00 00  F0 F0 F0 F0 0F 0F 0F 0F
`);

// Set 2 differs from set 1 only at these codes: lower case at 1-26, upper case at
// 65-90, and four symbols.
const SET2_CHANGES = {
  1: '00 00 3C 06 3E 66 3E 00', 2: '00 60 60 7C 66 66 7C 00', 3: '00 00 3C 60 60 60 3C 00',
  4: '00 06 06 3E 66 66 3E 00', 5: '00 00 3C 66 7E 60 3C 00', 6: '00 0E 18 3E 18 18 18 00',
  7: '00 00 3E 66 66 3E 06 7C', 8: '00 60 60 7C 66 66 66 00', 9: '00 18 00 38 18 18 3C 00',
  10: '00 06 00 06 06 06 06 3C', 11: '00 60 60 6C 78 6C 66 00', 12: '00 38 18 18 18 18 3C 00',
  13: '00 00 66 7F 7F 6B 63 00', 14: '00 00 7C 66 66 66 66 00', 15: '00 00 3C 66 66 66 3C 00',
  16: '00 00 7C 66 66 7C 60 60', 17: '00 00 3E 66 66 3E 06 06', 18: '00 00 7C 66 60 60 60 00',
  19: '00 00 3E 60 3C 06 7C 00', 20: '00 18 7E 18 18 18 0E 00', 21: '00 00 66 66 66 66 3E 00',
  22: '00 00 66 66 66 3C 18 00', 23: '00 00 63 6B 7F 3E 36 00', 24: '00 00 66 3C 18 3C 66 00',
  25: '00 00 66 66 66 3E 0C 78', 26: '00 00 7E 0C 18 30 7E 00',
  94: 'CC CC 33 33 CC CC 33 33', 95: 'CC 99 33 66 CC 99 33 66',
  105: '33 99 CC 66 33 99 CC 66', 122: '01 03 06 6C 78 70 60 00',
};

function buildSet2() {
  const out = SET1.slice();
  for (let sc = 65; sc <= 90; sc++) out.splice(sc * 8, 8, ...SET1.slice((sc - 64) * 8, (sc - 63) * 8));
  for (const [sc, text] of Object.entries(SET2_CHANGES)) out.splice(Number(sc) * 8, 8, ...rows(text));
  return out;
}

const SETS = { 1: SET1, 2: buildSet2() };

/**
 * The C64's bitmap of a screen code as a "0"/"1" text of 64, row-major, leftmost
 * pixel first.
 * @param {number} sc 0-255
 * @param {1|2} set
 */
export function c64Glyph(sc, set) {
  const bytes = SETS[set].slice((sc & 0x7f) * 8, (sc & 0x7f) * 8 + 8);
  const bits = bytes.map((b) => b.toString(2).padStart(8, '0')).join('');
  return sc >= 128 ? bits.replace(/[01]/g, (b) => (b === '0' ? '1' : '0')) : bits;
}

/** The eight bytes of a screen code's glyph, as the viewer's "Copy bytes" writes them. */
export function c64GlyphBytes(sc, set) {
  const bits = c64Glyph(sc, set);
  return Array.from({ length: 8 }, (_, r) => `$${parseInt(bits.slice(r * 8, r * 8 + 8), 2).toString(16).toUpperCase().padStart(2, '0')}`).join(', ');
}

/** The (set, code) pairs whose bitmap in `bitmaps` (keyed "set:code") is not the C64's. */
export function bitmapsDifferingFromC64(bitmaps) {
  const wrong = [];
  for (const set of [1, 2]) {
    for (let sc = 0; sc < 256; sc++) {
      if (bitmaps[`${set}:${sc}`] !== c64Glyph(sc, set)) wrong.push(`set ${set} code ${sc}`);
    }
  }
  return wrong;
}
