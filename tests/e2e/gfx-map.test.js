// The screen map editor in the real window, used as a new user would: tiles
// painted by drag from both banks, fills, pick, shapes previewed then committed,
// a selection copied and stamped twice, transparent paste, layers added, renamed,
// hidden, deleted and flattened, undo and redo by keys with the block list left
// alone, the character editor's set taken over, and "map.bin" saved through the
// scripted dialog (the model's bytes) and loaded again into a fresh page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  createMapState, meSetCell, meFill, meCommitShape, _meExport, _ME_EMPTY,
} from '../../page/js/gfx/map-model.js';
import { linePoints } from '../../page/js/gfx/paint-kit.js';
import { installEnglish } from '../page/support/asm-env.js';
import { buildMapDisplayProgram, runAndRender, displaySkip, sampleMap, pixelDiffs } from '../page/gfx/display-program.js';
import {
  gfxHome, startGfx, shot, drag, chooseFile, keys, waitForFile, canvasColours, shownColours, CTRL, SHIFT, ESCAPE,
} from './gfx-session.js';

const home = gfxHome();
const cell = (c, r) => [(c + 0.5) * 16 - 320, (r + 0.5) * 16 - 200];
const bankTile = (n) => [((n & 127) % 16 + 0.5) * 16 - 128, (Math.floor((n & 127) / 16) + 0.5) * 16 - 64];
const mapState = (driver) => driver.execAsync(`const done = arguments[0];
  Promise.all([import('./js/gfx/map-editor.js'), import('./js/model/state.js')]).then(([m, st]) => { const s = m.me;
    done({ layers: s.layers.map((l) => ({ name: l.name, visible: l.visible, screen: [...l.screen], color: [...l.color] })), active: s.active,
      tile: s.tile, color: s.color, charSource: s.charSource, undo: s.history.undo.length, sel: st.doc.selectedBlockId, blocks: st.doc.program.length }); });`);
// a page condition: the map editor's undo list is longer than `n` steps (a load is one)
const mapUndoPast = (n) => `return import('./js/gfx/map-editor.js').then((m) => m.me.history.undo.length > ${n})`;
const clickTile = async (driver, n) => {
  await drag(driver, `#me-bank${n >> 7}`, [bankTile(n)]);
};

test('a title screen in two layers: drawn, edited, saved and loaded again', async () => {
  const out = home.out;
  // the save dialogs answer map.bin first, then the two colour maps of the fresh page
  const saves = [join(out, 'map-color-hires.bin'), join(out, 'map-color-multicolour.bin')];
  const driver = await startGfx(home, [join(out, 'map.bin'), ...saves], [['ORG', { isOrgMacro: true, orgAddress: 'C000' }], ['RTS', {}]]);
  try {
    await driver.click('#map-editor-btn');
    await driver.waitFor('return document.getElementById("map-editor-dialog").open');
    const model = createMapState('Background');

    // paint by drag with a tile of each bank
    await clickTile(driver, 1);
    model.tile = 1;
    await drag(driver, '#me-canvas', [cell(2, 2), cell(10, 2), cell(10, 5)]);
    for (const [a, b] of [[[2, 2], [10, 2]], [[10, 2], [10, 5]]]) for (const [x, y] of linePoints(...a, ...b)) meSetCell(model, x, y);
    await clickTile(driver, 0xa0);
    model.tile = 0xa0;
    await drag(driver, '#me-canvas', [cell(0, 24), cell(39, 24)]);
    for (const [x, y] of linePoints(0, 24, 39, 24)) meSetCell(model, x, y);
    let page = await mapState(driver);
    assert.deepEqual(page.layers[0].screen, [...model.layers[0].screen], 'painted from both banks');

    // fill, shapes with their previews, pick
    await driver.pointerClick('.me-tool[data-tool="fill"]');
    await clickTile(driver, 0x2e);
    model.tile = 0x2e;
    await drag(driver, '#me-canvas', [cell(20, 10)]);
    meFill(model, 20, 10);
    await driver.pointerClick('.me-tool[data-tool="flood"]');
    await drag(driver, '#me-canvas', [cell(3, 20)]);
    assert.deepEqual(new Set((await mapState(driver)).layers[0].screen), new Set([0x2e]), 'Fill All');
    await keys(driver, [CTRL, 'z']);
    assert.deepEqual((await mapState(driver)).layers[0].screen, [...model.layers[0].screen], 'Fill All undone');
    for (const [tool, a, b] of [['line', [1, 20], [30, 8]], ['rect', [12, 3], [28, 7]], ['circle', [30, 10], [38, 20]]]) {
      await driver.pointerClick(`.me-tool[data-tool="${tool}"]`);
      await drag(driver, '#me-canvas', [cell(...a), cell(...b)], { release: false });
      assert.deepEqual((await mapState(driver)).layers[0].screen, [...model.layers[0].screen], `${tool}: a preview only`);
      await shot(driver, `gfx-map-${tool}-preview.png`);
      await drag(driver, '#me-canvas', [cell(...b)], { press: false });
      meCommitShape(model, tool, a, b);
      assert.deepEqual((await mapState(driver)).layers[0].screen, [...model.layers[0].screen], `${tool}: committed`);
    }
    await driver.pointerClick('.me-tool[data-tool="pick"]');
    await drag(driver, '#me-canvas', [cell(5, 2)]);
    assert.equal((await mapState(driver)).tile, 1);

    // select, copy, stamp twice, Escape, transparent paste on a second layer
    await driver.pointerClick('.me-tool[data-tool="select"]');
    await drag(driver, '#me-canvas', [cell(2, 2), cell(6, 3)]);
    await keys(driver, [CTRL, 'c']);
    await keys(driver, [CTRL, 'v']);
    await drag(driver, '#me-canvas', [cell(0, 10)]);
    await drag(driver, '#me-canvas', [cell(36, 12)]);
    await keys(driver, [ESCAPE]);
    assert.ok(await driver.exec('return document.getElementById("map-editor-dialog").open'), 'Escape leaves paste mode, not the editor');
    page = await mapState(driver);
    assert.deepEqual([page.layers[0].screen[10 * 40], page.layers[0].screen[12 * 40 + 39], page.layers[0].screen[13 * 40 + 39]], [1, 1, 0x2e]);
    await driver.pointerClick('#me-layer-add');
    await keys(driver, [CTRL, SHIFT, 'v']);
    await drag(driver, '#me-canvas', [cell(20, 15)]);
    await keys(driver, [ESCAPE]);
    page = await mapState(driver);
    assert.deepEqual([page.layers.length, page.layers[1].screen[15 * 40 + 20], page.layers[1].screen[15 * 40 + 19]], [2, 1, _ME_EMPTY]);

    // rename (the page's prompt), hide, undo and redo by keys
    await driver.execAsync(`const done = arguments[0]; const name = document.querySelector('#me-layers-list [data-layer="1"] .me-layer-name');
      name.dispatchEvent(new MouseEvent('dblclick', { bubbles: true })); requestAnimationFrame(() => done(true));`);
    await driver.waitFor('return document.getElementById("me-layer-name-dialog").open');
    assert.equal(await driver.exec('return document.getElementById("me-layer-name-prompt").textContent'), 'Layer name:');
    await driver.exec('document.getElementById("me-layer-name-input").value = "Title"; return true;');
    await driver.pointerClick('#me-layer-name-ok');
    await driver.pointerClick('#me-layers-list [data-layer="1"] [data-action="eye"]');
    page = await mapState(driver);
    assert.deepEqual([page.layers[1].name, page.layers[1].visible], ['Title', false]);
    await driver.pointerClick('#me-canvas');
    await keys(driver, [CTRL, 'z']);
    assert.equal((await mapState(driver)).layers[1].visible, true);
    await keys(driver, [CTRL, 'y']);
    assert.equal((await mapState(driver)).layers[1].visible, false);
    await keys(driver, [CTRL, SHIFT, 'z']);
    await keys(driver, [CTRL, 'z']);
    page = await mapState(driver);
    assert.deepEqual([page.sel, page.blocks], ['blk-2', 2], 'the block list is untouched');
    await shot(driver, 'gfx-map-layers.png');

    // save map.bin: the model's bytes
    await driver.pointerClick('#me-file-btn');
    await driver.pointerClick('#map-editor-dialog [data-export="bin"]');
    const bytes = await driver.execAsync(`const done = arguments[0]; Promise.all([import('./js/gfx/map-editor.js'), import('./js/gfx/map-model.js')])
      .then(([e, m]) => done([...m._meExport(e.me, 'bin').bytes]));`);
    await waitForFile(join(out, 'map.bin'));
    assert.deepEqual([...readFileSync(join(out, 'map.bin'))], bytes);
    const saved = await mapState(driver);

    // delete and flatten, then the character editor's set
    await driver.pointerClick('#me-layer-flatten');
    page = await mapState(driver);
    assert.deepEqual([page.layers.length, page.layers[0].screen[15 * 40 + 20]], [1, 1]);
    await driver.pointerClick('#me-layer-add');
    await driver.pointerClick('#me-layers-list [data-layer="1"] [data-action="delete"]');
    assert.equal((await mapState(driver)).layers.length, 1);
    await driver.pointerClick('#me-close');
    await driver.click('#char-editor-btn');
    await driver.pointerClick('#ce-close');
    await driver.click('#map-editor-btn');
    await driver.pointerClick('#me-file-btn');
    await driver.pointerClick('#me-charset-editor');
    assert.equal((await mapState(driver)).charSource, 'custom');
    assert.deepEqual(driver.consoleErrors(), []);

    // a fresh page loads the saved map into its layer
    await driver.openReady();
    await driver.click('#map-editor-btn');
    await driver.waitFor('return document.getElementById("map-editor-dialog").hasAttribute("data-placed")');
    await chooseFile(driver, '#me-load-map-file', join(out, 'map.bin'), mapUndoPast(0));
    const loaded = await mapState(driver);
    const composite = createMapState();
    composite.layers = saved.layers.map((l) => ({ ...l, screen: Uint8Array.from(l.screen), color: Uint8Array.from(l.color) }));
    const expected = _meExport(composite, 'bin').bytes.subarray(0, 1000);
    assert.deepEqual(loaded.layers[0].screen, [...expected]);
    await shot(driver, 'gfx-map-loaded.png');

    // a hi-res and a multicolour map, mixed colours, a custom set: with the grid
    // off the canvas and the window show what a C64 shows for the saved "map-color.bin"
    await driver.pointerClick('#me-grid');
    for (const [i, mc] of [false, true].entries()) {
      const mode = mc ? 'multicolour' : 'hi-res';
      const file = join(out, `sample-${i}.bin`);
      writeFileSync(file, _meExport(sampleMap(mc), 'bin').bytes);
      await chooseFile(driver, '#me-load-map-file', file, mapUndoPast((await mapState(driver)).undo));
      await driver.pointerClick('#me-file-btn');
      await driver.pointerClick('#map-editor-dialog [data-export="bin-color"]');
      await waitForFile(saves[i]);
      const drawn = await canvasColours(driver, '#me-canvas');
      const shown = await shownColours(driver, '#me-canvas', 320, 200);
      await shot(driver, `gfx-map-${mode}.png`);
      if (displaySkip()) continue;
      installEnglish();
      const { blocksPrg, tassPrg } = buildMapDisplayProgram(readFileSync(saves[i]), (name, bytes) => {
        const path = join(out, `prog-${i}-${name}`);
        writeFileSync(path, Buffer.from(bytes));
        return path;
      });
      assert.deepEqual(blocksPrg, tassPrg, `${mode}: 64tass builds the same PRG`);
      const screen = runAndRender(blocksPrg, 40, 25);
      assert.deepEqual(pixelDiffs(drawn, screen).first, [], `${mode}: the canvas equals the C64 screen`);
      assert.deepEqual(pixelDiffs(shown, screen).first, [], `${mode}: the window shows it, each pixel a square`);
    }
    assert.deepEqual(driver.consoleErrors(), []);
  } finally {
    await driver.stop();
  }
});
