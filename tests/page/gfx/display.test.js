// A saved character canvas shown by a real C64 program: built as blocks and with
// 64tass (the same PRG), run on the test machine, its screen rendered by a VIC-II
// decoder equals the canvas's own pixels in both modes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ccPixelColor, ccCharsetFile } from '../../../page/js/gfx/canvas-model.js';
import { buildDisplayProgram, runAndRender, displaySkip, displayTestFiles, samplePicture, pixelDiffs } from './display-program.js';

const writeFile = displayTestFiles('quorvel-display-');

test('the display program shows the saved canvas pixel for pixel, and 64tass builds the same PRG', { skip: displaySkip() }, () => {
  for (const mc of [false, true]) {
    const s = samplePicture(mc);
    const { blocksPrg, tassPrg } = buildDisplayProgram(ccCharsetFile(s), writeFile);
    assert.deepEqual(blocksPrg, tassPrg, 'the same PRG');
    const canvas = Array.from({ length: 128 }, (_, y) => Array.from({ length: 128 }, (_, x) => ccPixelColor(s, mc ? x >> 1 : x, y)));
    const { first, count } = pixelDiffs(canvas, runAndRender(blocksPrg));
    assert.deepEqual(first, [], `${mc ? 'multicolour' : 'hi-res'}: ${count} pixels differ`);
  }
});
