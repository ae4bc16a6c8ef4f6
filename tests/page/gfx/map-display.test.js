// A saved screen map shown by a real C64 program: "map-color.bin" built into a
// block program and with 64tass (the same PRG), run on the test machine; the
// VIC-II render of its memory equals the editor's drawing, hi-res and multicolour,
// with mixed colours and a custom set.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { _meExport } from '../../../page/js/gfx/map-model.js';
import { drawMapPixels } from '../../../page/js/gfx/map-editor.js';
import { CE_RGB } from '../../../page/js/gfx/palettes.js';
import { buildMapDisplayProgram, runAndRender, displaySkip, displayTestFiles, sampleMap, pixelDiffs } from './display-program.js';

const writeFile = displayTestFiles('quorvel-map-display-');

test('the display program shows the saved map as the editor draws it', { skip: displaySkip() }, () => {
  const index = new Map(CE_RGB.map((rgb, i) => [rgb.join(), i]));
  for (const mc of [false, true]) {
    const s = sampleMap(mc);
    const { blocksPrg, tassPrg } = buildMapDisplayProgram(_meExport(s, 'bin-color').bytes, writeFile);
    assert.deepEqual(blocksPrg, tassPrg, 'the same PRG');
    const px = new Uint8ClampedArray(320 * 200 * 4);
    drawMapPixels(s, px);
    const drawn = Array.from({ length: 200 }, (_, y) => Array.from({ length: 320 }, (_, x) => {
      const k = (y * 320 + x) * 4;
      return index.get(`${px[k]},${px[k + 1]},${px[k + 2]}`);
    }));
    const { first, count } = pixelDiffs(drawn, runAndRender(blocksPrg, 40, 25));
    assert.deepEqual(first, [], `${mc ? 'multicolour' : 'hi-res'}: ${count} pixels differ`);
  }
});
