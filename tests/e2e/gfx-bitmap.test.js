// The bitmap editor in the real window, used as a new user would: every tool
// painted by pointer (with the colour clash of hi-res cells), a selection copied
// and pasted plain and transparent, ink and paper from both mouse buttons, both
// mode switches and the zoom; a PNG and a 10000-byte file imported through the
// input; the exports and the Koala file saved through the scripted dialog and
// compared with the page's own model; the loader inserted as blocks into a new
// tab; HIRES handed to the D64 dialog, written to a disk, read back by cbmconvert
// and loaded by the built loader on the test machine, whose memory a VIC-II
// renderer draws equal to the canvas shown in the window. Hostile files give a
// notice and no exception.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync, mkdirSync, mkdtempSync, symlinkSync, existsSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  createBitmapState, _hgGet, hgPaintPoints, hgFill, hgShapePoints, hgCopy, hgPaste, hgSetPaper, hgSetMulti, hgPushUndo,
  _hgExportBytes, _hgExportMultiNative, _hgExportKoala, _hgImportBytes, HG_W, HG_H,
} from '../../page/js/gfx/bitmap-model.js';
import { linePoints } from '../../page/js/gfx/paint-kit.js';
import { runSim, hasSim } from '../page/support/c64sim.js';
import { vicDecode } from '../page/gfx/vic-bitmap.js';
import {
  gfxHome, startGfx, shot, drag, chooseFile, keys, waitForFile, canvasColours, shownColours, element, CTRL, SHIFT, ESCAPE, writePng,
} from './gfx-session.js';

const home = gfxHome();
const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const c1541 = process.env.C1541_STANDIN ?? join(repo, 'build', 'tests', 'tools', 'vice', 'c1541');
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

let zoom = 3;
let multi = false;
/** Offset from the canvas centre of picture pixel (x, y) at the current zoom and mode. */
const px = (x, y) => {
  const pw = zoom * (multi ? 2 : 1);
  return [(x + 0.5) * pw - (HG_W * zoom) / 2, (y + 0.5) * zoom - (HG_H * zoom) / 2];
};

const pageState = (driver) => driver.execAsync(`const done = arguments[0];
  Promise.all([import('./js/gfx/bitmap-editor.js'), import('./js/model/state.js')]).then(([m, st]) => { const s = m.hg;
    done({ multi: s.multi, bit: [...s.bit], fg: [...s.fg], bg: [...s.bg], pix: [...s.pix], color: s.color, paper: s.paper,
      zoom: s.zoom, selection: s.selection, undo: s.history.undo.length, blocks: st.doc.program.length, sel: st.doc.selectedBlockId }); });`);
const pageExport = (driver, fn) => driver.execAsync(`const done = arguments[0];
  Promise.all([import('./js/gfx/bitmap-editor.js'), import('./js/gfx/bitmap-model.js')]).then(([e, m]) => done([...m.${fn}(e.hg)]));`);

/** The picture of a state as rows of displayed colours, at the mode's own width. */
const shown = (s, w = s.multi ? 160 : 320) => Array.from({ length: HG_H }, (_, y) => Array.from({ length: w }, (_, x) => _hgGet(s, x, y)));
/** The page state once `ok(state)` holds (an import finishes after the input's change). */
async function stateWhen(driver, ok) {
  for (let i = 0; i < 100; i++) {
    const page = await pageState(driver);
    if (ok(page)) return page;
    await new Promise((r) => setTimeout(r, 100));
  }
  return pageState(driver);
}

const samePicture = (page, model, what) => {
  assert.equal(page.multi, model.multi, `${what}: mode`);
  if (model.multi) assert.deepEqual(page.pix, [...model.pix], what);
  else {
    assert.deepEqual(page.bit, [...model.bit], `${what}: bits`);
    assert.deepEqual(page.fg, [...model.fg], `${what}: foregrounds`);
    assert.deepEqual(page.bg, [...model.bg], `${what}: backgrounds`);
  }
};

async function rightClick(driver, css) {
  const el = await element(driver, css);
  await driver.request('POST', driver.sessionPath('/actions'), {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
      { type: 'pointerMove', duration: 0, origin: { [ELEMENT]: el }, x: 0, y: 0 },
      { type: 'pointerDown', button: 2 }, { type: 'pointerUp', button: 2 }] }],
  });
  await driver.nextFrames();
}

async function setZoom(driver, z) {
  await driver.exec(`const r = document.getElementById('hg-zoom'); r.value = '${z}'; r.dispatchEvent(new Event('input', { bubbles: true }));`);
  await driver.nextFrames();
  zoom = z;
}

async function fileMenu(driver, css) {
  await driver.pointerClick('#hg-file-btn');
  await driver.pointerClick(css);
}

/** A PNG of w x h RGB pixels from `rgbAt(x, y)`. */
function png(w, h, rgbAt) {
  const pixels = new Uint8Array(w * h * 3);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) pixels.set(rgbAt(x, y), (y * w + x) * 3);
  }
  return writePng(w, h, pixels, 3);
}

/** A multicolour picture in the native layout whose every cell keeps its colours in slot order. */
function nativePicture() {
  const bytes = new Uint8Array(10000);
  for (let cell = 0; cell < 1000; cell++) {
    for (let r = 0; r < 8; r++) bytes[cell * 8 + r] = r === 0 ? 0b01101100 : ((cell * 37 + r * 11) & 0xff);
    bytes[8000 + cell] = (((cell % 15) + 1) << 4) | ((cell * 7) % 15 + 1);
    bytes[9000 + cell] = (cell * 3) % 15 + 1;
  }
  return bytes;
}

const diffs = (got, want) => {
  const out = [];
  for (let y = 0; y < want.length && out.length < 5; y++) {
    for (let x = 0; x < want[y].length && out.length < 5; x++) if (got[y][x] !== want[y][x]) out.push([x, y, got[y][x], want[y][x]]);
  }
  return out;
};

const toast = 'return document.getElementById("vice-toast").textContent';
const flashText = 'return document.getElementById("hg-flash").textContent';

/**
 * Save to D64, the loader into a new tab, the D64 dialog listing HIRES at $2000,
 * the disk written; then cbmconvert extracts HIRES and the loader built by the
 * page loads it on the test machine, whose memory a VIC-II renderer draws equal
 * to `picture` (the canvas read in the window). False when the disk and machine
 * tools are not built (the part up to the dialog has run).
 */
async function diskRound(driver, { d64, picture, size, tabs, vic }) {
  await fileMenu(driver, '#hg-save-d64');
  await driver.waitFor(`${toast}.includes("HIRES (${size} bytes) added to the D64 extra files")`);
  await fileMenu(driver, '#hg-export-blocks');
  await driver.waitFor('return !document.getElementById("hires-editor-dialog").open');
  await driver.waitFor(`${toast}.includes("new tab")`);
  assert.equal(await driver.exec('return document.querySelectorAll(".tab-name").length'), tabs, 'a new tab');
  assert.ok((await pageState(driver)).blocks > 20, 'the loader blocks are in the new tab');
  await shot(driver, `gfx-bitmap-blocks-${size}.png`);

  await driver.waitFor('return !document.getElementById("control-menu").open');
  await driver.click('#control-menu-trigger');
  await driver.waitFor('return document.getElementById("control-menu").open');
  await driver.click('#save-d64');
  await driver.waitFor('return document.getElementById("d64-export-dialog").open');
  await driver.waitFor('return [...document.querySelectorAll(".d64-extra-name")].some((e) => e.value === "HIRES")');
  assert.equal(await driver.exec('return [...document.querySelectorAll(".d64-extra-row")].find((r) => r.querySelector(".d64-extra-name").value === "HIRES").querySelector(".d64-extra-addr").value'), '2000');
  await shot(driver, `gfx-bitmap-d64-${size}.png`);
  if (!existsSync(c1541) || !hasSim()) return false;
  const prg = await driver.execAsync(`const done = arguments[arguments.length - 1];
    import('./js/build/program-image.js').then((img) => done([...img.buildProgramPrg().bytes]));`);
  await driver.click('#d64-export-confirm');
  await waitForFile(d64);
  await driver.waitFor('return !document.getElementById("d64-export-dialog").open', 20000);

  const dir = mkdtempSync(join(home.root, 'd64-'));
  const run = spawnSync('cbmconvert', ['-N', '-d', d64], { cwd: dir, encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const hiresFile = readdirSync(dir).find((n) => n.startsWith('hires'));
  assert.ok(hiresFile, `HIRES on the disk (${readdirSync(dir)})`);
  const hires = [...readFileSync(join(dir, hiresFile))];
  assert.deepEqual([hires.length, hires[0], hires[1]], [size + 2, 0x00, 0x20], 'the file carries its load address');
  const sim = runSim(prg, { maxCycles: 3_000_000, screen: true, disk: { HIRES: hires }, dumps: [[0x0400, 0x07e7], [0x2000, 0x3f3f]] });
  assert.deepEqual([0x11, 0x16, 0x18, 0x21].map((r) => sim.vic[r]), vic, 'VIC registers of the loader');
  const mem = (from, length) => Uint8Array.from({ length }, (_, i) => sim.memory(from + i));
  const flat = vicDecode(mem(0x2000, 8000), mem(0x0400, 1000), Uint8Array.from(sim.colors), sim.vic[0x21] & 15, (sim.vic[0x16] & 0x10) !== 0);
  const c64 = Array.from({ length: HG_H }, (_, y) => [...flat.subarray(y * HG_W, (y + 1) * HG_W)]);
  assert.deepEqual(diffs(c64, picture), [], 'the C64 shows what the editor showed');
  return true;
}

test('a picture painted, imported, exported, inserted as a loader and shown by a C64 from a disk', async (t) => {
  const out = home.out;
  const vice = join(home.root, 'vice', 'bin');
  mkdirSync(vice, { recursive: true });
  const haveC1541 = existsSync(c1541);
  if (haveC1541) {
    symlinkSync(join(repo, 'tests', 'tools', 'fake-vice'), join(vice, 'x64sc'));
    symlinkSync(c1541, join(vice, 'c1541'));
    mkdirSync(home.configDir, { recursive: true });
    writeFileSync(join(home.configDir, 'config.json'), JSON.stringify({ vicePath: join(vice, 'x64sc'), workingFolder: out }));
  }
  const pngPath = join(out, 'photo.png');
  writeFileSync(pngPath, png(64, 40, (x, y) => (x < 32 ? [0x68, 0x37, 0x2b] : y < 20 ? [0xb8, 0xc7, 0x6f] : [0, 0, 0])));
  const nativePath = join(out, 'picture.bin');
  writeFileSync(nativePath, nativePicture());
  const saves = ['image-hires.bin', 'image-mc-native.bin', 'image.koa', 'pic.d64', 'pic-hires.d64'].map((n) => join(out, n));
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

    // the canvas draws the model, and the window shows it unsmoothed
    await setZoom(driver, 1);
    assert.deepEqual(diffs(await canvasColours(driver, '#hg-canvas'), shown(model, 320)), [], 'canvas at zoom 1');
    await setZoom(driver, 2);
    assert.deepEqual(diffs(await shownColours(driver, '#hg-canvas', 320, 200), shown(model)), [], 'shown at zoom 2');
    for (const z of [8, 5, 3]) {
      await setZoom(driver, z);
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

    // a PNG: decoded, scaled and reduced
    await chooseFile(driver, '#hg-import-file', pngPath);
    page = await stateWhen(driver, (p) => p.bg[0] === 2);
    assert.equal(page.bg[0], 2, 'the left half became red');
    assert.equal(page.bg[39], 7, 'the top right yellow');
    assert.equal(page.bg[24 * 40 + 39], 0, 'the bottom right black');
    await shot(driver, 'gfx-bitmap-png.png');

    // a 10000-byte file: multicolour, exported as native and as Koala byte-equal
    await chooseFile(driver, '#hg-import-file', nativePath);
    multi = true;
    _hgImportBytes(model, nativePicture());
    hgSetPaper(model, 11);
    samePicture(await stateWhen(driver, (p) => p.multi), model, '10000-byte import');
    await fileMenu(driver, '#hg-export');
    await waitForFile(saves[1]);
    assert.deepEqual([...readFileSync(saves[1])], [...(await pageExport(driver, '_hgExportMultiNative'))]);
    assert.deepEqual([...readFileSync(saves[1])], [..._hgExportMultiNative(model)]);
    await fileMenu(driver, '#hg-export-koala');
    await waitForFile(saves[2]);
    const koala = [...readFileSync(saves[2])];
    assert.equal(koala.length, 10003);
    assert.deepEqual(koala, [..._hgExportKoala(model)]);
    const canvasPicture = await shownColours(driver, '#hg-canvas', 320, 200);
    const doubled = Array.from({ length: HG_H }, (_, y) => Array.from({ length: HG_W }, (_, x) => _hgGet(model, x >> 1, y)));
    assert.deepEqual(diffs(canvasPicture, doubled), [], 'the multicolour canvas shown in the window');

    const ok = await diskRound(driver, { d64: saves[3], picture: canvasPicture, size: 10000, tabs: 2, vic: [0x3b, 0x18, 0x18, 11] });
    if (!ok) {
      t.diagnostic('the disk and the test machine part needs the c1541 stand-in and c64sim built');
      return;
    }

    // the same in hi-res: back to the editor, switched, shown at zoom 2
    await driver.click('#hires-editor-btn');
    await driver.waitFor('return document.getElementById("hires-editor-dialog").open');
    await driver.pointerClick('#hg-multicolor');
    hgPushUndo(model);
    hgSetMulti(model, false);
    multi = false;
    samePicture(await pageState(driver), model, 'multicolour to hi-res');
    await setZoom(driver, 2);
    const hiresPicture = await shownColours(driver, '#hg-canvas', 320, 200);
    assert.deepEqual(diffs(hiresPicture, shown(model)), [], 'the hi-res canvas shown in the window');
    await diskRound(driver, { d64: saves[4], picture: hiresPicture, size: 9000, tabs: 3, vic: [0x3b, 0x08, 0x18, 0] });
  } finally {
    await driver.stop();
  }
});

test('hostile imports give a notice and no exception', async () => {
  const out = home.out;
  const files = {
    'empty.bin': Buffer.alloc(0),
    'empty.png': Buffer.alloc(0),
    'big.bin': Buffer.alloc(5 * 1024 * 1024, 7),
    'broken.jpg': Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 16, 0x4a, 0x46, 0x49, 0x46, 0, 1, 2, 3, 4, 5, 6]),
    'huge.png': png(8000, 8000, () => [0, 0, 0]),
    'dot.png': png(1, 1, () => [0xff, 0xff, 0xff]),
  };
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(out, name), bytes);
  const driver = await startGfx(home, []);
  try {
    await driver.exec('window.__errors = []; window.addEventListener("error", (e) => window.__errors.push(String(e.message))); window.addEventListener("unhandledrejection", (e) => window.__errors.push(String(e.reason)));');
    await driver.click('#hires-editor-btn');
    await driver.waitFor('return document.getElementById("hires-editor-dialog").open');
    for (const name of ['empty.bin', 'empty.png', 'big.bin', 'broken.jpg', 'huge.png']) {
      await driver.exec('document.getElementById("vice-toast").textContent = ""');
      await chooseFile(driver, '#hg-import-file', join(out, name));
      await driver.waitFor(`${toast}.includes("cannot be read")`, 20000);
      const page = await pageState(driver);
      assert.ok(page.bit.every((b) => b === 0), `${name}: the picture is kept`);
    }
    await chooseFile(driver, '#hg-import-file', join(out, 'dot.png'));
    const page = await stateWhen(driver, (p) => p.bg[0] === 1);
    assert.deepEqual([...new Set(page.bg)], [1], `a 1 x 1 picture fills the screen in its colour (${await driver.exec(toast)})`);
    assert.deepEqual(await driver.exec('return window.__errors'), []);
    await shot(driver, 'gfx-bitmap-hostile.png');
  } finally {
    await driver.stop();
  }
});
