// The bitmap editor in the real window, used as a new user would: every tool
// painted by pointer (with the colour clash of hi-res cells), a selection copied
// and pasted plain and transparent, ink and paper from both mouse buttons, both
// mode switches and the zoom, and the hi-res export compared with the page's own
// model (the imports, the other exports and the disk are in
// gfx-bitmap-files.test.js).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  createBitmapState, hgPaintPoints, hgFill, hgShapePoints, hgCopy, hgPaste, hgSetPaper, hgSetMulti, hgPushUndo,
  _hgExportBytes, HG_W, HG_H,
} from '../../page/js/gfx/bitmap-model.js';
import { linePoints } from '../../page/js/gfx/paint-kit.js';
import {
  gfxHome, startGfx, shot, drag, keys, waitForFile, canvasColours, shownColours, CTRL, SHIFT, ESCAPE,
} from './gfx-session.js';
import {
  pageState, pageExport, shown, samePicture, setZoom, fileMenu, rightClick, diffs,
} from './gfx-bitmap-session.js';

const home = gfxHome();

let zoom = 3;
let multi = false;
/** Offset from the canvas centre of picture pixel (x, y) at the current zoom and mode. */
const px = (x, y) => {
  const pw = zoom * (multi ? 2 : 1);
  return [(x + 0.5) * pw - (HG_W * zoom) / 2, (y + 0.5) * zoom - (HG_H * zoom) / 2];
};
/** Sets the zoom the pointer's offsets follow. */
async function zoomTo(driver, z) {
  await setZoom(driver, z);
  zoom = z;
}

const flashText = 'return document.getElementById("hg-flash").textContent';

test('a picture painted with every tool, pasted, coloured, zoomed, exported in hi-res and switched between modes', async () => {
  const saves = [join(home.out, 'image-hires.bin')];
  const driver = await startGfx(home, saves, [['ORG', { isOrgMacro: true, orgAddress: 'C000' }], ['RTS', {}]]);
  try {
    await driver.click('#hires-editor-btn');
    await driver.waitFor('return document.getElementById("hires-editor-dialog").open');
    const model = createBitmapState();
    const before = await pageState(driver);
    assert.equal(before.zoom, 3);

    // pencil, then a second ink in the same cells: the clash recolours the cell's lit pixels
    await drag(driver, '#hg-canvas', [px(10, 10), px(60, 12), px(60, 40)]);
    hgPushUndo(model);
    for (const [a, b] of [[[10, 10], [10, 10]], [[10, 10], [60, 12]], [[60, 12], [60, 40]]]) hgPaintPoints(model, linePoints(...a, ...b), 1);
    samePicture(await pageState(driver), model, 'pencil');
    await driver.pointerClick('#hg-palette [data-color="2"]');
    await drag(driver, '#hg-canvas', [px(12, 11)]);
    hgPushUndo(model);
    hgPaintPoints(model, [[12, 11]], 2);
    let page = await pageState(driver);
    samePicture(page, model, 'clash');
    assert.equal(page.fg[1 * 40 + 1], 2, 'the whole cell took the new ink');

    // fill across the clashing cells, then every shape: a preview while dragging, drawn on release
    await driver.pointerClick('.hg-tool[data-tool="fill"]');
    await driver.pointerClick('#hg-palette [data-color="5"]');
    await drag(driver, '#hg-canvas', [px(200, 100)]);
    hgPushUndo(model);
    hgFill(model, 200, 100, 5);
    samePicture(await pageState(driver), model, 'fill');
    await driver.pointerClick('#hg-palette [data-color="7"]');
    for (const [tool, a, b] of [['line', [5, 190], [300, 60]], ['rect', [20, 120], [90, 180]], ['fillrect', [100, 130], [140, 170]],
      ['oval', [150, 20], [260, 90]], ['filloval', [230, 120], [300, 190]]]) {
      await driver.pointerClick(`.hg-tool[data-tool="${tool}"]`);
      await drag(driver, '#hg-canvas', [px(...a), px(...b)], { release: false });
      samePicture(await pageState(driver), model, `${tool}: a preview only`);
      await drag(driver, '#hg-canvas', [px(...b)], { press: false });
      hgPushUndo(model);
      hgPaintPoints(model, hgShapePoints(model, tool, ...a, ...b), 7);
      samePicture(await pageState(driver), model, `${tool}: drawn`);
    }
    await shot(driver, 'gfx-bitmap-shapes.png');

    // spray drops ink; undo and redo by keys, with the block list left alone
    await driver.pointerClick('#hg-spray-tool');
    await driver.pointerClick('#hg-spray-menu [data-spray="5"]');
    await drag(driver, '#hg-canvas', [px(280, 20), px(285, 25)]);
    const sprayed = await pageState(driver);
    assert.notDeepEqual([sprayed.bit, sprayed.fg], [[...model.bit], [...model.fg]], 'spray drops ink');
    await keys(driver, [CTRL, 'z']);
    samePicture(await pageState(driver), model, 'spray undone');
    await keys(driver, [CTRL, 'y']);
    assert.deepEqual((await pageState(driver)).bit, sprayed.bit, 'spray redone');
    await keys(driver, [CTRL, 'z']);
    for (const key of ['\uE017', '\uE015', 'x']) await keys(driver, [key]);
    page = await pageState(driver);
    assert.deepEqual([page.blocks, page.sel], [before.blocks, before.sel], 'the block list is untouched');

    // select, copy, paste at a click, transparent paste, Escape
    await driver.watchTexts('#hg-flash');
    await driver.pointerClick('#hg-copy');
    await driver.waitShown('#hg-flash', 'Select an area first');
    await driver.pointerClick('.hg-tool[data-tool="select"]');
    await drag(driver, '#hg-canvas', [px(8, 8), px(40, 30)]);
    model.selection = { x: 8, y: 8, w: 33, h: 23 };
    assert.deepEqual((await pageState(driver)).selection, model.selection);
    await driver.watchTexts('#hg-flash');
    await keys(driver, [CTRL, 'c']);
    hgCopy(model);
    await driver.waitShown('#hg-flash', 'Copied 33×23 pixels');
    await keys(driver, [CTRL, 'v']);
    assert.equal(await driver.exec(flashText), 'Click on canvas to place — Esc to cancel');
    await drag(driver, '#hg-canvas', [px(100, 40), px(100, 40)]);
    hgPaste(model, 100, 40);
    page = await pageState(driver);
    samePicture(page, model, 'pasted');
    assert.deepEqual(page.selection, { x: 100, y: 40, w: 33, h: 23 }, 'the pasted area is selected');
    await keys(driver, [CTRL, SHIFT, 'v']);
    await drag(driver, '#hg-canvas', [px(180, 150)]);
    hgPaste(model, 180, 150, true);
    samePicture(await pageState(driver), model, 'transparent paste');
    await shot(driver, 'gfx-bitmap-paste.png');
    await keys(driver, [ESCAPE]);
    assert.equal((await pageState(driver)).selection, null, 'Escape clears the selection');
    assert.equal(await driver.exec('return document.getElementById("hires-editor-dialog").open'), true);

    // palette: left click ink, right click paper; the paper button takes the ink
    await rightClick(driver, '#hg-palette [data-color="6"]');
    hgPushUndo(model);
    hgSetPaper(model, 6);
    page = await pageState(driver);
    assert.deepEqual([page.color, page.paper], [7, 6]);
    samePicture(page, model, 'paper from a right click');
    await driver.pointerClick('#hg-palette [data-color="11"]');
    await driver.pointerClick('#hg-paper');
    hgPushUndo(model);
    hgSetPaper(model, 11);
    model.color = 11;
    page = await pageState(driver);
    assert.deepEqual([page.color, page.paper], [11, 11]);
    samePicture(page, model, 'paper button');
    // Ctrl+Z takes the paper back with the picture; the paper swatch shows it
    const paperSwatch = 'return getComputedStyle(document.getElementById("hg-paper-swatch")).backgroundColor';
    await keys(driver, [CTRL, 'z']);
    assert.deepEqual([(await pageState(driver)).paper, await driver.exec(paperSwatch)], [6, 'rgb(53, 40, 121)'], 'paper undone');
    await keys(driver, [CTRL, 'y']);
    page = await pageState(driver);
    assert.equal(page.paper, 11, 'paper redone');
    samePicture(page, model, 'paper redone');

    // the canvas draws the model, and the window shows it unsmoothed
    await zoomTo(driver, 1);
    assert.deepEqual(diffs(await canvasColours(driver, '#hg-canvas'), shown(model, 320)), [], 'canvas at zoom 1');
    await zoomTo(driver, 2);
    assert.deepEqual(diffs(await shownColours(driver, '#hg-canvas', 320, 200), shown(model)), [], 'shown at zoom 2');
    for (const z of [8, 5, 3]) {
      await zoomTo(driver, z);
      assert.equal(await driver.exec('return document.getElementById("hg-canvas").width'), 320 * z);
      assert.equal(await driver.exec('return document.getElementById("hg-zoom-value").textContent'), `${z}×`);
    }
    await driver.pointerClick('#hg-grid');
    await driver.pointerClick('#hg-raster');
    await shot(driver, 'gfx-bitmap-grid-raster.png');
    await driver.pointerClick('#hg-grid');
    await driver.pointerClick('#hg-raster');

    // hi-res export, byte-equal to the page's model and to the mirror
    await fileMenu(driver, '#hg-export');
    await waitForFile(saves[0]);
    assert.deepEqual([...readFileSync(saves[0])], [...(await pageExport(driver, '_hgExportBytes'))]);
    assert.deepEqual([...readFileSync(saves[0])], [..._hgExportBytes(model)]);

    // both mode switches
    await driver.pointerClick('#hg-multicolor');
    hgPushUndo(model);
    hgSetMulti(model, true);
    multi = true;
    samePicture(await pageState(driver), model, 'to multicolour');
    assert.equal(await driver.exec('return document.getElementById("hg-export-koala").hidden'), false);
    await driver.pointerClick('#hg-multicolor');
    hgPushUndo(model);
    hgSetMulti(model, false);
    multi = false;
    samePicture(await pageState(driver), model, 'back to hi-res');
  } finally {
    await driver.stop();
  }
});
