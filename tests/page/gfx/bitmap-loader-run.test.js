// The bitmap loader on the test machine: built by the product from its block
// text, it loads HIRES from drive 8 and shows the picture the editor showed, in
// both modes. A file without its two load-address bytes lands two bytes early.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { installEnglish, resetDocument, inputs } from '../support/asm-env.js';
import { runSim, hasSim, MISSING_SIM } from '../support/c64sim.js';
import { parseExpertText } from '../../../page/js/text/reader.js';
import { assembleProgramToPrg } from '../../../page/js/asm/prg.js';
import {
  createBitmapState, _hgSet, hgSetPaper, hgSetMulti, hgClear, hgD64Extra, _hgExportBlocks,
} from '../../../page/js/gfx/bitmap-model.js';
import { seededRandom } from '../../../page/js/gfx/paint-kit.js';
import { vicDecode, displayed } from './vic-bitmap.js';

before(installEnglish);

/** A picture with at most three colours besides the paper in every cell, so the C64 can show it exactly. */
function picture(multi, seed) {
  const rnd = seededRandom(seed);
  const s = createBitmapState();
  hgSetPaper(s, 6);
  hgSetMulti(s, multi);
  hgClear(s);
  const w = multi ? 4 : 8;
  for (let cell = 0; cell < 1000; cell++) {
    const cols = [6, 1 + Math.floor(rnd() * 15), Math.floor(rnd() * 16), Math.floor(rnd() * 16)];
    for (let i = 0; i < w * 8; i++) {
      _hgSet(s, (cell % 40) * w + (i % w), Math.floor(cell / 40) * 8 + Math.floor(i / w), multi ? cols[Math.floor(rnd() * 4)] : cols[Math.floor(rnd() * 2)]);
    }
  }
  return s;
}

function runLoader(s, file) {
  resetDocument(parseExpertText(_hgExportBlocks(s)));
  const built = assembleProgramToPrg(inputs());
  assert.ok(built.ok, JSON.stringify(built.errors));
  return runSim([...built.bytes], { start: 0x080d, maxCycles: 3_000_000, screen: true, disk: { HIRES: file }, dumps: [[0x0400, 0x07e7], [0x2000, 0x3f3f]] });
}

const memory = (r, from, length) => Uint8Array.from({ length }, (_, i) => r.memory(from + i));

test('the loader shows the picture from a disk file in both modes', { skip: !hasSim() && MISSING_SIM }, () => {
  for (const multi of [false, true]) {
    const s = picture(multi, multi ? 11 : 12);
    const extra = hgD64Extra(s);
    // the disk file as the D64 export writes it: the load address $2000, then the bytes
    const r = runLoader(s, [0x00, 0x20, ...extra.bytes]);
    const mode = multi ? 'multicolour' : 'hi-res';
    assert.deepEqual([0x11, 0x16, 0x18, 0x20, 0x21].map((i) => r.vic[i]), [0x3b, multi ? 0x18 : 0x08, 0x18, 0, multi ? 6 : 0], `${mode}: VIC-II`);
    const colour = Uint8Array.from(r.colors);
    const shown = vicDecode(memory(r, 0x2000, 8000), memory(r, 0x0400, 1000), colour, r.vic[0x21] & 15, multi);
    assert.deepEqual(shown, displayed(s), `${mode}: the C64 shows the editor's picture`);
  }
});

test('a header-less HIRES file lands two bytes early', { skip: !hasSim() && MISSING_SIM }, () => {
  const s = picture(false, 3);
  const bytes = hgD64Extra(s).bytes;
  const r = runLoader(s, bytes);
  assert.deepEqual([...memory(r, 0x2000, 16)], bytes.slice(2, 18));
});
