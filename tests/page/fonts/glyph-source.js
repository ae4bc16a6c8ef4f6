// The reviewable glyph source of the C64 fonts, read the way the tests compare
// it with what the web engine draws.
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');

/** The glyph source as {character: "0"/"1" text of 64, row-major}. */
export function readGlyphSource() {
  const text = readFileSync(join(ROOT, 'tools/fonts/glyphs.txt'), 'utf8');
  const glyphs = {};
  const block = /^U\+([0-9A-F]{4,6})[^\n]*\n((?:[.#]{8}\n){8})/gm;
  for (const m of text.matchAll(block)) {
    glyphs[String.fromCodePoint(parseInt(m[1], 16))] = m[2].replace(/\n/g, '').replace(/\./g, '0').replace(/#/g, '1');
  }
  return glyphs;
}

const invert = (bits) => bits.replace(/[01]/g, (b) => (b === '0' ? '1' : '0'));

/**
 * The (set, code) pairs whose rasterised bitmap differs from the source; codes
 * 128-255 are the reverse forms. `bitmaps` is keyed "set:code"; `glyphChar` names the
 * font character that draws a code.
 */
export function bitmapsDifferingFromSource(bitmaps, glyphs, glyphChar) {
  const wrong = [];
  for (const set of [1, 2]) {
    for (let sc = 0; sc < 256; sc++) {
      const ch = glyphChar(sc, set);
      const want = sc >= 128 ? invert(glyphs[ch] ?? '') : glyphs[ch];
      if (bitmaps[`${set}:${sc}`] !== want) wrong.push(`set ${set} code ${sc} ${JSON.stringify(ch)}`);
    }
  }
  return wrong;
}
