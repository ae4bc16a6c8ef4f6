// The bitmap editor's Koala file reads in the Orvane compiler's `koala load` as the
// picture the editor showed: a VIC-II decode of what the compiler read equals the
// editor's displayed colours; the header-less 10000-byte export is not a Koala file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { hasDataTool, MISSING_DATA_TOOL, readDataFile } from '../support/orvane-data.js';
import { createBitmapState, _hgSet, _hgGet, _hgExportKoala, _hgExportMultiNative, hgSetMulti, hgSetPaper } from '../../../page/js/gfx/bitmap-model.js';
import { seededRandom } from '../../../page/js/gfx/paint-kit.js';

test('the Koala export reads in the compiler with the bitmap, screen, colours and background shown', { skip: !hasDataTool() && MISSING_DATA_TOOL }, () => {
  const s = createBitmapState();
  hgSetPaper(s, 9);
  hgSetMulti(s, true);
  const rnd = seededRandom(11);
  for (let cell = 0; cell < 1000; cell++) {
    const cols = [9, 1 + Math.floor(rnd() * 8), 8 + Math.floor(rnd() * 8), Math.floor(rnd() * 16)];
    for (let i = 0; i < 32; i++) _hgSet(s, (cell % 40) * 4 + (i & 3), Math.floor(cell / 40) * 8 + (i >> 2), cols[Math.floor(rnd() * 4)]);
  }
  const got = readDataFile('koala', _hgExportKoala(s), 'image.koa');
  assert.equal(got.statement, 'koala load', JSON.stringify(got.messages));
  assert.equal(got.background & 15, 9);
  for (let y = 0; y < 200; y++) {
    for (let x = 0; x < 160; x++) {
      const cell = (y >> 3) * 40 + (x >> 2);
      const pair = (got.bitmap[cell * 8 + (y & 7)] >> (6 - 2 * (x & 3))) & 3;
      const shown = [got.background & 15, got.screen[cell] >> 4, got.screen[cell] & 15, got.colors[cell] & 15][pair];
      if (shown !== _hgGet(s, x, y)) assert.fail(`pixel ${x}, ${y}: ${shown} read, ${_hgGet(s, x, y)} shown`);
    }
  }
  // which is why the editor has a Koala export of its own
  const native = readDataFile('koala', _hgExportMultiNative(s), 'image-mc-native.bin');
  assert.equal(native.statement, null);
  assert.match(native.messages.join('\n'), /10000 bytes, expected 10001/);
});
