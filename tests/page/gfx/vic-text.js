// A VIC-II character-mode decoder written from the chip's documentation, for the
// graphics editors' tests: 8 bytes a character, top row first, bit 7 leftmost. In
// multicolour text mode a character is multicolour only when its colour RAM value
// has bit 3 set; its pixel pairs are %00 background ($D021), %01 $D022, %10 $D023,
// %11 the colour's low three bits.

/** The 8 x 8 colours (0-15) of one character cell. */
export function vicCell(charset, code, colour, { multicolor = false, bg = 6, mc1 = 5, mc2 = 13 } = {}) {
  const out = [];
  for (let row = 0; row < 8; row++) {
    const byte = charset[code * 8 + row];
    const line = [];
    if (multicolor && (colour & 8)) {
      for (let pair = 0; pair < 4; pair++) {
        const v = (byte >> (6 - 2 * pair)) & 3;
        const c = [bg, mc1, mc2, colour & 7][v];
        line.push(c, c);
      }
    } else {
      for (let bit = 7; bit >= 0; bit--) line.push((byte >> bit) & 1 ? colour & 15 : bg);
    }
    out.push(line);
  }
  return out;
}

/** A text screen region of `cols` x `rows` cells as a pixel matrix of colours. */
export function vicScreen({ charset, codes, colours, cols, rows, stride = cols, ...regs }) {
  const px = Array.from({ length: rows * 8 }, () => new Array(cols * 8));
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      const cell = vicCell(charset, codes[r * stride + c], colours[r * stride + c], regs);
      for (let y = 0; y < 8; y++) for (let x = 0; x < 8; x++) px[r * 8 + y][c * 8 + x] = cell[y][x];
    }
  }
  return px;
}
