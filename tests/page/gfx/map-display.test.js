// A saved screen map shown by a real C64 program: "map-color.bin" built into a
// block program and with 64tass (the same PRG), run on the test machine; the
// VIC-II render of its memory equals the editor's drawing, hi-res and multicolour,
// with mixed colours and a custom set.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { installEnglish, has64tass, MISSING_64TASS } from '../support/asm-env.js';
import { hasSim, MISSING_SIM } from '../support/c64sim.js';
import { createMapState, meSetCell, _meExport } from '../../../page/js/gfx/map-model.js';
import { drawMapPixels } from '../../../page/js/gfx/map-editor.js';
import { CE_RGB } from '../../../page/js/gfx/palettes.js';
import { buildMapDisplayProgram, runAndRender } from './display-program.js';

const dir = mkdtempSync(join(tmpdir(), 'quorvel-map-display-'));
const writeFile = (name, bytes) => {
  const path = join(dir, name);
  writeFileSync(path, Buffer.from(bytes));
  return path;
};
before(installEnglish);
after(() => rmSync(dir, { recursive: true, force: true }));

/** A map in one layer with every colour, over a custom set of varied glyphs. */
export function sampleMap(multicolor) {
  const s = createMapState();
  Object.assign(s, { multicolor, bg: 6, mc1: 2, mc2: 7, charSource: 'custom' });
  s.customData = Uint8Array.from({ length: 2048 }, (_, i) => (i * 37 + (i >> 3)) & 255);
  // $20 is the blank tile, as in the built-in set
  s.customData.fill(0, 0x20 * 8, 0x21 * 8);
  s.customColors = Uint8Array.from({ length: 256 }, (_, i) => i & 15);
  for (let i = 0; i < 1000; i++) meSetCell(s, i % 40, Math.floor(i / 40), (i * 11) & 255, (i * 7) & 15);
  for (let i = 0; i < 40; i++) meSetCell(s, i, 12, 0x20, 3);
  return s;
}

test('the display program shows the saved map as the editor draws it', { skip: (!hasSim() && MISSING_SIM) || (!has64tass() && MISSING_64TASS) }, () => {
  for (const mc of [false, true]) {
    const s = sampleMap(mc);
    const { blocksPrg, tassPrg } = buildMapDisplayProgram(_meExport(s, 'bin-color').bytes, writeFile);
    assert.deepEqual(blocksPrg, tassPrg, 'the same PRG');
    const screen = runAndRender(blocksPrg, 40, 25);
    const px = new Uint8ClampedArray(320 * 200 * 4);
    drawMapPixels(s, px);
    const index = new Map(CE_RGB.map((rgb, i) => [rgb.join(), i]));
    const diffs = [];
    for (let y = 0; y < 200; y++) {
      for (let x = 0; x < 320; x++) {
        const k = (y * 320 + x) * 4;
        if (index.get(`${px[k]},${px[k + 1]},${px[k + 2]}`) !== screen[y][x]) diffs.push([x, y]);
      }
    }
    assert.deepEqual(diffs.slice(0, 5), [], `${mc ? 'multicolour' : 'hi-res'}: ${diffs.length} pixels differ`);
  }
});
