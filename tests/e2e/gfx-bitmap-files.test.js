// The bitmap editor's files in the real window: a PNG and a 10000-byte file
// imported through the input; the multicolour picture exported as native and as
// Koala through the scripted dialog and compared with the page's own model; the
// loader inserted as blocks into a new tab; HIRES handed to the D64 dialog,
// written to a disk, read back by cbmconvert and loaded by the built loader on
// the test machine, whose memory a VIC-II renderer draws equal to the canvas
// shown in the window, in multicolour and in hi-res. Hostile files give a
// notice and no exception.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync, mkdirSync, mkdtempSync, symlinkSync, existsSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  createBitmapState, _hgGet, hgSetPaper, hgSetMulti, hgPushUndo, _hgExportMultiNative, _hgExportKoala, _hgImportBytes, HG_W, HG_H,
} from '../../page/js/gfx/bitmap-model.js';
import { runSim, hasSim } from '../page/support/c64sim.js';
import { vicDecode } from '../page/gfx/vic-bitmap.js';
import { gfxHome, startGfx, shot, chooseFile, waitForFile, shownColours, drag } from './gfx-session.js';
import {
  pageState, editorHas, pageExport, shown, samePicture, setZoom, fileMenu, rightClick, png, diffs, toast,
} from './gfx-bitmap-session.js';

// The hostile imports take the app the first case leaves running (stopped before the home below goes).
let running = null;
after(async () => {
  await running?.stop();
});
const home = gfxHome();
const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const c1541 = process.env.C1541_STANDIN ?? join(repo, 'build', 'tests', 'tools', 'vice', 'c1541');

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

test('a PNG and a 10000-byte picture imported, exported, inserted as a loader and shown by a C64 from a disk', async (t) => {
  const out = home.out;
  const vice = join(home.root, 'vice', 'bin');
  mkdirSync(vice, { recursive: true });
  if (existsSync(c1541)) {
    symlinkSync(join(repo, 'tests', 'tools', 'fake-vice'), join(vice, 'x64sc'));
    symlinkSync(c1541, join(vice, 'c1541'));
    mkdirSync(home.configDir, { recursive: true });
    writeFileSync(join(home.configDir, 'config.json'), JSON.stringify({ vicePath: join(vice, 'x64sc'), workingFolder: out }));
  }
  const pngPath = join(out, 'photo.png');
  writeFileSync(pngPath, png(64, 40, (x, y) => (x < 32 ? [0x68, 0x37, 0x2b] : y < 20 ? [0xb8, 0xc7, 0x6f] : [0, 0, 0])));
  const nativePath = join(out, 'picture.bin');
  writeFileSync(nativePath, nativePicture());
  const saves = ['image-mc-native.bin', 'image.koa', 'pic.d64', 'pic-hires.d64'].map((n) => join(out, n));
  const driver = await startGfx(home, saves, [['ORG', { isOrgMacro: true, orgAddress: 'C000' }], ['RTS', {}]]);
  let stopped = false;
  try {
    await driver.click('#hires-editor-btn');
    await driver.waitFor('return document.getElementById("hires-editor-dialog").open');
    // the paper the 10000-byte file is read over: the ink made the paper (the driver's right
    // click leaves its button held, and no later press would reach the canvas)
    const model = createBitmapState();
    await driver.pointerClick('#hg-palette [data-color="11"]');
    await driver.pointerClick('#hg-paper');
    hgSetPaper(model, 11);
    let page = await pageState(driver);
    assert.equal(page.paper, 11);

    // a PNG: decoded, scaled and reduced
    await chooseFile(driver, '#hg-import-file', pngPath, editorHas('hg.bg[0] === 2'));
    page = await pageState(driver);
    assert.equal(page.bg[0], 2, 'the left half became red');
    assert.equal(page.bg[39], 7, 'the top right yellow');
    assert.equal(page.bg[24 * 40 + 39], 0, 'the bottom right black');
    // the eraser over the red cells (their background is not the paper) leaves them red
    await driver.pointerClick('.hg-tool[data-tool="eraser"]');
    const steps = page.undo;
    await drag(driver, '#hg-canvas', [[(20.5 - 160) * 3, (150.5 - 100) * 3], [(40.5 - 160) * 3, (150.5 - 100) * 3]]);
    page = await pageState(driver);
    assert.deepEqual([page.undo - steps, page.bit.slice(150 * 320, 150 * 320 + 48).some(Boolean), page.fg[18 * 40 + 3], page.bg[18 * 40 + 3]], [1, false, 2, 2], 'erased to red');
    await driver.pointerClick('.hg-tool[data-tool="pencil"]');
    await shot(driver, 'gfx-bitmap-png.png');

    // a 10000-byte file: multicolour, exported as native and as Koala byte-equal
    await chooseFile(driver, '#hg-import-file', nativePath, editorHas('hg.multi'));
    _hgImportBytes(model, nativePicture());
    hgSetPaper(model, 11);
    samePicture(await pageState(driver), model, '10000-byte import');
    await fileMenu(driver, '#hg-export');
    await waitForFile(saves[0]);
    assert.deepEqual([...readFileSync(saves[0])], [...(await pageExport(driver, '_hgExportMultiNative'))]);
    assert.deepEqual([...readFileSync(saves[0])], [..._hgExportMultiNative(model)]);
    await fileMenu(driver, '#hg-export-koala');
    await waitForFile(saves[1]);
    const koala = [...readFileSync(saves[1])];
    assert.equal(koala.length, 10003);
    assert.deepEqual(koala, [..._hgExportKoala(model)]);
    const canvasPicture = await shownColours(driver, '#hg-canvas', 320, 200);
    const doubled = Array.from({ length: HG_H }, (_, y) => Array.from({ length: HG_W }, (_, x) => _hgGet(model, x >> 1, y)));
    assert.deepEqual(diffs(canvasPicture, doubled), [], 'the multicolour canvas shown in the window');

    const ok = await diskRound(driver, { d64: saves[2], picture: canvasPicture, size: 10000, tabs: 2, vic: [0x3b, 0x18, 0x18, 11] });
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
    samePicture(await pageState(driver), model, 'multicolour to hi-res');
    await setZoom(driver, 2);
    const hiresPicture = await shownColours(driver, '#hg-canvas', 320, 200);
    assert.deepEqual(diffs(hiresPicture, shown(model)), [], 'the hi-res canvas shown in the window');
    await diskRound(driver, { d64: saves[3], picture: hiresPicture, size: 9000, tabs: 3, vic: [0x3b, 0x08, 0x18, 0] });
  } catch (e) {
    stopped = true;
    await driver.stop();
    throw e;
  } finally {
    if (!stopped) running = driver;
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
  const driver = running ?? await startGfx(home, []);
  running = null;
  try {
    await driver.exec('window.__errors = []; window.addEventListener("error", (e) => window.__errors.push(String(e.message))); window.addEventListener("unhandledrejection", (e) => window.__errors.push(String(e.reason)));');
    await driver.click('#hires-editor-btn');
    await driver.waitFor('return document.getElementById("hires-editor-dialog").open');
    // a blank hi-res picture on black paper, as a first start shows it
    if (await driver.exec('return document.getElementById("hg-multicolor").checked')) await driver.pointerClick('#hg-multicolor');
    await rightClick(driver, '#hg-palette [data-color="0"]');
    await driver.click('#hg-clear');
    for (const name of ['empty.bin', 'empty.png', 'big.bin', 'broken.jpg', 'huge.png']) {
      await driver.exec('document.getElementById("vice-toast").textContent = ""');
      await chooseFile(driver, '#hg-import-file', join(out, name), `${toast}.includes("cannot be read")`, 20000);
      const page = await pageState(driver);
      assert.ok(page.bit.every((b) => b === 0), `${name}: the picture is kept`);
    }
    await chooseFile(driver, '#hg-import-file', join(out, 'dot.png'), editorHas('hg.bg[0] === 1'));
    const page = await pageState(driver);
    assert.deepEqual([...new Set(page.bg)], [1], `a 1 x 1 picture fills the screen in its colour (${await driver.exec(toast)})`);
    assert.deepEqual(await driver.exec('return window.__errors'), []);
    await shot(driver, 'gfx-bitmap-hostile.png');
  } finally {
    await driver.stop();
  }
});
