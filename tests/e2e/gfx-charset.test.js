// The character ROM viewer, the character set editor and the character canvas in
// the real window, worked with the pointer and the keyboard as a user would: the
// bytes each action leaves are those the editors' own models compute, the block
// list's selection never moves, saves through the scripted dialog hold the model's
// bytes and load into the other editor, the canvas draws what a C64 shows for the
// saved file, and hostile files are refused without an exception.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { charOps } from '../../page/js/gfx/charset-model.js';
import {
  createCanvasState, ccStroke, ccCommitShape, ccFill, ccPixelColor,
} from '../../page/js/gfx/canvas-model.js';
import { installEnglish, has64tass } from '../page/support/asm-env.js';
import { hasSim } from '../page/support/c64sim.js';
import { buildDisplayProgram, runAndRender, pixelDiffs } from '../page/gfx/display-program.js';
import { c64GlyphBytes } from '../page/fonts/c64-glyphs.js';
import {
  gfxHome, startGfx, shot, drag, dragOver, chooseFile, clearNotice, NOTICE, keys, waitForFile, canvasColours, shownColours, CTRL, SHIFT,
} from './gfx-session.js';

// the 8 row bytes of a screen code as the C64 draws it
const romBytes = (sc, set) => c64GlyphBytes(sc, set).split(', ').map((b) => parseInt(b.slice(1), 16));

const home = gfxHome();

const PROGRAM = [
  ['ORG', { isOrgMacro: true, orgAddress: 'C000' }],
  ['LDA', { addressingMode: 'immediate', rawOperand: '01', operand: '#$01' }],
  ['RTS', {}],
];

const exec = (driver, body, args = []) => driver.execAsync(`const done = arguments[arguments.length - 1]; const args = [...arguments];
  Promise.all([import('./js/gfx/char-editor.js'), import('./js/gfx/canvas-editor.js'), import('./js/model/state.js')])
    .then(async ([ceMod, ccMod, state]) => { ${body} }).catch((e) => done({ error: String(e && e.stack || e) }));`, args);

const ceState = (driver) => exec(driver, "const c = ceMod.ce; done({ data: [...c._ceData], colours: [...c._ceCharColors], mc: c._ceMulticolor });");
const ccState = (driver) => exec(driver, `const s = ccMod.cc; done({ data: [...s.data], colorRam: [...s.colorRam], multicolor: s.multicolor,
  color: s.color, bg: s.bg, mc1: s.mc1, mc2: s.mc2, ink: s.ink, undo: s.history.undo.length, redo: s.history.redo.length });`);
const blockState = (driver) => exec(driver, 'done({ sel: state.doc.selectedBlockId, n: state.doc.program.length });');

function modelFrom(page) {
  const s = createCanvasState();
  Object.assign(s, { data: Uint8Array.from(page.data), colorRam: Uint8Array.from(page.colorRam), multicolor: page.multicolor,
    color: page.color, bg: page.bg, mc1: page.mc1, mc2: page.mc2, ink: page.ink });
  return s;
}
// centre of canvas pixel (x, y) as an offset from the centre of the 512 x 512 canvas
const at = (x, y, mc = false) => [((x + 0.5) * (mc ? 8 : 4)) - 256, ((y + 0.5) * 4) - 256];
// a cell of the character editor's grid
const cellAt = (x, y) => `#ce-editor-grid .ce-cell[data-x="${x}"][data-y="${y}"]`;

test('viewer, character editor and canvas: painted, saved, loaded and shown as a C64 shows them', async () => {
  installEnglish();
  const out = home.out;
  const hostile = {
    empty: new Uint8Array(0),
    huge: new Uint8Array(5 << 20),
    pastEnd: Uint8Array.from([1, 2, 0xff, 0xff, 0, 0, ...Buffer.from('ZK-BIN1!')]),
  };
  const nestedJson = Buffer.from('['.repeat(200000) + ']'.repeat(200000));
  const len = Buffer.alloc(4);
  len.writeUInt32LE(nestedJson.length);
  hostile.nested = Buffer.concat([Buffer.from([1, 2]), nestedJson, len, Buffer.from('ZK-BIN1!')]);
  for (const [name, bytes] of Object.entries(hostile)) writeFileSync(join(out, `${name}.bin`), bytes);
  const driver = await startGfx(home, [join(out, 'charset.bin'), join(out, 'charset-canvas.bin')], PROGRAM);
  try {
    const blocksBefore = await blockState(driver);
    assert.equal(blocksBefore.sel, 'blk-2');

    // the viewer: a code of each set, its bytes and PETSCII code, Copy bytes
    await driver.click('#c64-chrrom-btn');
    await driver.waitFor('return document.getElementById("c64-chrrom-dialog").open');
    await driver.pointerClick('#c64-chrrom-grid [data-sc="1"]');
    await driver.waitFor('return !document.getElementById("c64-chrrom-info").hidden');
    const info = () => driver.exec(`return [document.getElementById('c64-chrrom-bytes').dataset.bytes,
      document.getElementById('c64-chrrom-codes').textContent]`);
    const [aBytes] = await info();
    assert.equal(aBytes, c64GlyphBytes(1, 1));
    await driver.pointerClick('#c64-chrrom-tab2');
    await driver.waitFor(`return document.getElementById("c64-chrrom-bytes").dataset.bytes === ${JSON.stringify(c64GlyphBytes(1, 2))}`);
    await driver.pointerClick('#c64-chrrom-grid [data-sc="97"]');
    await driver.waitFor('return document.getElementById("c64-chrrom-codes").textContent.includes("PETSCII161")');
    await driver.watchTexts('#c64-chrrom-copy');
    await driver.pointerClick('#c64-chrrom-copy');
    await driver.waitShown('#c64-chrrom-copy', 'Copied');
    await shot(driver, 'gfx-rom-viewer.png');
    await driver.pointerClick('#c64-chrrom-close');

    // the character editor: a drag paints a row, then each operation
    await driver.click('#char-editor-btn');
    await driver.waitFor('return document.getElementById("char-editor-dialog").open');
    await dragOver(driver, [0, 1, 2, 3, 4, 5, 6, 7].map((x) => cellAt(x, 0)).concat([1, 2, 3].map((y) => cellAt(7, y))));
    let ce = await ceState(driver);
    assert.deepEqual(ce.data.slice(0, 8), [0xff, 1, 1, 1, 0, 0, 0, 0]);
    const mine = Uint8Array.from(ce.data);
    for (const [id, op] of [['#ce-invert', charOps.invert], ['#ce-fliph', charOps.flipH], ['#ce-flipv', charOps.flipV],
      ['#ce-shr', (d) => charOps.shift(d, 0, false, 'right')], ['#ce-shd', (d) => charOps.shift(d, 0, false, 'down')]]) {
      await driver.pointerClick(id);
      op(mine, 0, false);
      ce = await ceState(driver);
      assert.deepEqual(ce.data.slice(0, 8), [...mine.subarray(0, 8)], id);
    }
    await driver.pointerClick('#ce-load-rom');
    await driver.waitFor('return document.getElementById("vice-toast").textContent.includes("C64 ROM charset loaded.")');
    ce = await ceState(driver);
    assert.deepEqual(ce.data.slice(8, 16), romBytes(1, 1));
    // the ROM set replaced the drawn one: Ctrl+Z brings the drawn character back, then the ROM again
    await keys(driver, [CTRL, 'z']);
    assert.deepEqual((await ceState(driver)).data.slice(0, 16), [...mine.subarray(0, 8), 0, 0, 0, 0, 0, 0, 0, 0], 'ROM load undone');
    await driver.pointerClick('#ce-load-rom');
    await driver.waitFor(`return import('./js/gfx/char-editor.js').then((m) => m.ce._ceData[9] === ${romBytes(1, 1)[1]})`);
    await shot(driver, 'gfx-char-editor.png');
    await keys(driver, [CTRL, 'v']);
    await driver.pointerClick('#ce-file-btn');
    await driver.pointerClick('#ce-save-bin');
    const ceFile = await exec(driver, 'done([...ceMod.ceFileBytes()]);');
    await waitForFile(join(out, 'charset.bin'));
    assert.deepEqual([...readFileSync(join(out, 'charset.bin'))], ceFile);
    await driver.pointerClick('#ce-close');

    // the canvas: pencil, line, rect and oval previews then commit, fill, spray, undo and redo
    await driver.click('#charset-canvas-btn');
    await driver.waitFor('return document.getElementById("charset-canvas-dialog").open');
    let page = await ccState(driver);
    const model = modelFrom(page);
    await drag(driver, '#cc-canvas', [at(2, 2), at(20, 5), at(40, 30)]);
    ccStroke(model, null, [2, 2]);
    ccStroke(model, [2, 2], [20, 5]);
    ccStroke(model, [20, 5], [40, 30]);
    page = await ccState(driver);
    assert.deepEqual(page.data, [...model.data], 'pencil stroke');
    for (const [tool, a, b] of [['line', [5, 100], [120, 60]], ['rect', [10, 10], [60, 50]], ['oval', [64, 64], [120, 120]]]) {
      await driver.pointerClick(`[data-cc-tool="${tool}"]`);
      await drag(driver, '#cc-canvas', [at(...a), at(...b)], { release: false });
      assert.deepEqual((await ccState(driver)).data, [...model.data], `${tool}: only a preview while dragging`);
      await shot(driver, `gfx-canvas-${tool}-preview.png`);
      await drag(driver, '#cc-canvas', [at(...b)], { press: false });
      ccCommitShape(model, tool, a, b);
      assert.deepEqual((await ccState(driver)).data, [...model.data], `${tool}: committed`);
    }
    await driver.pointerClick('[data-cc-tool="fill"]');
    await drag(driver, '#cc-canvas', [at(30, 30)]);
    ccFill(model, 30, 30);
    page = await ccState(driver);
    assert.deepEqual(page.data, [...model.data], 'fill');
    await driver.pointerClick('#cc-spray-tool');
    assert.equal(await driver.exec('return document.getElementById("cc-spray-menu").hidden'), false);
    await driver.pointerClick('#cc-spray-menu [data-spray="5"]');
    await drag(driver, '#cc-canvas', [at(100, 20), at(104, 22)]);
    const sprayed = await ccState(driver);
    assert.notDeepEqual(sprayed.data, page.data, 'spray drops pixels');
    await driver.pointerClick('#cc-undo');
    assert.deepEqual((await ccState(driver)).data, page.data, 'undo by button');
    await driver.pointerClick('#cc-redo');
    assert.deepEqual((await ccState(driver)).data, sprayed.data, 'redo by button');
    await keys(driver, [CTRL, 'z']);
    assert.deepEqual((await ccState(driver)).data, page.data, 'Ctrl+Z');
    await keys(driver, [CTRL, 'y']);
    assert.deepEqual((await ccState(driver)).data, sprayed.data, 'Ctrl+Y');
    await keys(driver, [CTRL, SHIFT, 'z']);
    await keys(driver, [CTRL, 'z']);
    await keys(driver, [CTRL, 'c']);
    await keys(driver, [CTRL, 'v']);
    assert.deepEqual(await blockState(driver), blocksBefore, 'the block list is untouched');
    await shot(driver, 'gfx-canvas.png');

    // grid off: the canvas shows what a C64 running the saved file shows
    await driver.pointerClick('#cc-grid');
    await driver.pointerClick('#cc-file-btn');
    await driver.pointerClick('#cc-save-charset');
    const ccFile = await exec(driver, "import('./js/gfx/canvas-model.js').then((m) => done([...m.ccCharsetFile(ccMod.cc)]));");
    await waitForFile(join(out, 'charset-canvas.bin'));
    assert.deepEqual([...readFileSync(join(out, 'charset-canvas.bin'))], ccFile);
    const final = modelFrom(await ccState(driver));
    const wants = Array.from({ length: 128 }, (_, y) => Array.from({ length: 128 }, (_, x) => ccPixelColor(final, final.multicolor ? x >> 1 : x, y)));
    const drawn = await canvasColours(driver, '#cc-canvas');
    assert.deepEqual(pixelDiffs(drawn, wants).first, [], 'the canvas draws its model');
    assert.deepEqual(pixelDiffs(await shownColours(driver, '#cc-canvas', 128, 128), wants).first, [], 'the window shows it, each pixel a square');
    if (hasSim() && has64tass()) {
      const screen = runAndRender(buildDisplayProgram(Uint8Array.from(ccFile), (name, bytes) => {
        const path = join(out, `prog-${name}`);
        writeFileSync(path, Buffer.from(bytes));
        return path;
      }).blocksPrg);
      assert.deepEqual(pixelDiffs(drawn, screen).first, [], 'the canvas equals the C64 screen');
    }
    await driver.pointerClick('#cc-close');

    // the saved canvas loads into the character editor
    await driver.click('#char-editor-btn');
    await chooseFile(driver, '#ce-load-file', join(out, 'charset-canvas.bin'), 'return document.getElementById("ce-load-bin").textContent === "loaded"');
    ce = await ceState(driver);
    assert.deepEqual(ce.data, [...final.data]);
    await driver.pointerClick('#ce-close');

    // hostile files into the canvas: refused or read, never an exception; each is told on the notice
    await driver.click('#charset-canvas-btn');
    for (const name of Object.keys(hostile)) {
      await clearNotice(driver);
      await chooseFile(driver, '#cc-load-file', join(out, `${name}.bin`), `return ${NOTICE}`);
    }
    assert.ok((await ccState(driver)).data.length === 2048);
    assert.deepEqual(driver.consoleErrors(), []);
  } finally {
    await driver.stop();
  }
});
