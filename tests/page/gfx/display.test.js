// A saved character canvas shown by a real C64 program: built as blocks and with
// 64tass (the same PRG), run on the test machine, its screen rendered by a VIC-II
// decoder equals the canvas's own pixels in both modes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { installEnglish, has64tass, MISSING_64TASS } from '../support/asm-env.js';
import { hasSim, MISSING_SIM } from '../support/c64sim.js';
import { createCanvasState, ccSetMulticolor, ccPickColor, ccSetShared, ccCommitShape, ccFill, ccStroke, ccPixelColor, ccCharsetFile } from '../../../page/js/gfx/canvas-model.js';
import { buildDisplayProgram, runAndRender } from './display-program.js';

const dir = mkdtempSync(join(tmpdir(), 'quorvel-display-'));
const writeFile = (name, bytes) => {
  const path = join(dir, name);
  writeFileSync(path, Buffer.from(bytes));
  return path;
};
before(installEnglish);
after(() => rmSync(dir, { recursive: true, force: true }));

/** A picture with shapes in several colours, the same drawn in either mode. */
export function samplePicture(multicolor) {
  const s = createCanvasState();
  ccSetMulticolor(s, multicolor);
  const w = multicolor ? 64 : 128;
  ccSetShared(s, 'bg', 0);
  ccSetShared(s, 'mc1', 11);
  ccSetShared(s, 'mc2', 12);
  for (const [c, tool, a, b] of [[1, 'rect', [0, 0], [w - 1, 127]], [7, 'oval', [4, 10], [w - 5, 100]], [2, 'line', [0, 127], [w - 1, 20]], [11, 'rect', [8, 8], [20, 40]]]) {
    ccPickColor(s, c);
    ccCommitShape(s, tool, a, b);
  }
  ccPickColor(s, 5);
  ccFill(s, w >> 1, 60);
  ccPickColor(s, 12);
  ccStroke(s, [2, 120], [w - 3, 110]);
  return s;
}

test('the display program shows the saved canvas pixel for pixel, and 64tass builds the same PRG', { skip: (!hasSim() && MISSING_SIM) || (!has64tass() && MISSING_64TASS) }, () => {
  for (const mc of [false, true]) {
    const s = samplePicture(mc);
    const { blocksPrg, tassPrg } = buildDisplayProgram(ccCharsetFile(s), writeFile);
    assert.deepEqual(blocksPrg, tassPrg, 'the same PRG');
    const screen = runAndRender(blocksPrg);
    const diffs = [];
    for (let y = 0; y < 128; y++) {
      for (let x = 0; x < 128; x++) if (screen[y][x] !== ccPixelColor(s, mc ? x >> 1 : x, y)) diffs.push([x, y]);
    }
    assert.deepEqual(diffs.slice(0, 5), [], `${mc ? 'multicolour' : 'hi-res'}: ${diffs.length} pixels differ`);
  }
});
