// The sprite editor in the real window, worked with the pointer and the keyboard
// as a user would: strokes and shapes leave the frames the model computes, every
// frame operation, onion skin, playback stopped by Escape, a PNG imported with its
// automatic palette, every frame saved and loaded back, hostile files refused
// with a notice, and the preview equal to what a C64 running the saved file shows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import {
  createSpriteState, spPushUndo, spPencilValue, spSetPixel, spShapePoints, spSlotValue, spAddFrame, spDuplicateFrame,
  spCopyFrame, spPasteFrame, spDeleteFrame, spSaveBytes, spPixelsFromRGBA, spPaletteFromRGBA, spSetMulti, spSetSlotColour,
  spShift, spValueColour, _SP_W,
} from '../../page/js/gfx/sprite-model.js';
import { linePoints } from '../../page/js/gfx/paint-kit.js';
import { CE_RGB } from '../../page/js/gfx/palettes.js';
import { parseExpertText } from '../../page/js/text/reader.js';
import { assembleProgramToPrg } from '../../page/js/asm/prg.js';
import { resetDocument, inputs, assemble64tass, installEnglish, has64tass, MISSING_64TASS } from '../page/support/asm-env.js';
import { runSim, hasSim, MISSING_SIM } from '../page/support/c64sim.js';
import { pixelDiffs } from '../page/gfx/display-program.js';
import {
  gfxHome, startGfx, shot, drag, chooseFile, clearNotice, NOTICE, keys, waitForFile, canvasColours, shownColours, CTRL, ESCAPE, writePng,
} from './gfx-session.js';

const home = gfxHome();
const PROGRAM = [
  ['ORG', { isOrgMacro: true, orgAddress: 'C000' }],
  ['LDA', { addressingMode: 'immediate', rawOperand: '01', operand: '#$01' }],
  ['RTS', {}],
];

/** A PNG of `rgba` pixels (or a grey picture given one byte a pixel). */
const pngBytes = (width, height, pixels, grey = false) => writePng(width, height, pixels, grey ? 1 : 4);

// a 24 x 21 picture: transparent, a red ring, a white bar, a few blue pixels
function samplePicture() {
  const px = new Uint8Array(24 * 21 * 4);
  const put = (x, y, rgb) => px.set([...rgb, 255], (y * 24 + x) * 4);
  for (const [x, y] of spShapePoints('circle', 2, 2, 21, 18)) put(x, y, CE_RGB[2]);
  for (let x = 6; x < 18; x++) put(x, 10, [250, 250, 250]);
  for (const [x, y] of [[1, 19], [22, 19], [12, 0]]) put(x, y, CE_RGB[6]);
  return px;
}

const exec = (driver, body, args = []) => driver.execAsync(`const done = arguments[arguments.length - 1]; const args = [...arguments];
  Promise.all([import('./js/gfx/sprite-editor.js'), import('./js/model/state.js'), import('./js/shell/hooks.js')])
    .then(async ([se, state, hooks]) => { ${body} }).catch((e) => done({ error: String(e && e.stack || e) }));`, args);

const spState = (driver) => exec(driver, `const s = se.sp; done({ frames: s.frames.map((f) => [...f]), frame: s.frame, multi: s.multi,
  col: s.col, undo: s.history.undo.length, playing: se.isSpritePlaying() });`);
const blockState = (driver) => exec(driver, 'done({ sel: state.doc.selectedBlockId, n: state.doc.program.length });');

const framesOf = (s) => s.frames.map((f) => [...f]);

// centre of sprite pixel (x, y) as an offset from the centre of the canvas at zoom 13
const at = (x, y) => [(x + 0.5) * 13 - 156, (y + 0.5) * 13 - 136.5];

/** The pencil as the dialog runs it: the first pixel decides paint or erase, moves draw lines. */
function pencil(s, points) {
  spPushUndo(s);
  const v = spPencilValue(s, ...points[0]);
  spSetPixel(s, ...points[0], v);
  for (let i = 1; i < points.length; i++) for (const [x, y] of linePoints(...points[i - 1], ...points[i])) spSetPixel(s, x, y, v);
}

/** A VIC-II sprite 0 as the machine shows it over the background: pointer at $07F8, colours from the registers. */
function renderSprite(r) {
  const base = r.memory(0x07f8) * 64;
  const multi = (r.vic[0x1c] & 1) !== 0;
  const colour = [r.vic[0x21] & 15, r.vic[0x25] & 15, r.vic[0x27] & 15, r.vic[0x26] & 15];
  return Array.from({ length: 21 }, (_, y) => Array.from({ length: 24 }, (_, x) => {
    const b = r.memory(base + y * 3 + (x >> 3));
    if (multi) return colour[(b >> (6 - (x & 6))) & 3];
    return (b >> (7 - (x & 7))) & 1 ? colour[2] : colour[0];
  }));
}

// sprite 0 from the saved file at $2000 (pointer $80), its colours, multicolour and enable
function spriteProgram(s, incbin) {
  const hex = (n) => `$${n.toString(16).toUpperCase().padStart(2, '0')}`;
  const regs = [[0x80, '$07F8'], [s.col.sprite, '$D027'], [s.col.mc1, '$D025'], [s.col.mc2, '$D026'], [s.col.bg, '$D021'],
    [s.multi ? 1 : 0, '$D01C'], [100, '$D000'], [100, '$D001'], [1, '$D015']];
  return ['* = $1F00', ...regs.flatMap(([v, reg]) => [`        LDA #${hex(v)}`, `        STA ${reg}`]), '        RTS', ...incbin].join('\n') + '\n';
}

/**
 * The preview `shown` (colour numbers read in the window) against the saved file: decoded
 * from its bytes here, and, where the test machine and 64tass are there, the sprite a block
 * program that INCBINs the file shows on the machine (64tass builds the same PRG).
 */
async function machineCheck(t, model, path, shown) {
  const saved = readFileSync(path);
  assert.equal(saved.length, 64, 'the current frame only');
  const bytes = saved;
  const wants = Array.from({ length: 21 }, (_, y) => Array.from({ length: 24 }, (_, x) => {
    const b = bytes[y * 3 + (x >> 3)];
    const v = model.multi ? (b >> (6 - (x & 6))) & 3 : (b >> (7 - (x & 7))) & 1;
    return spValueColour(model, v);
  }));
  assert.deepEqual(pixelDiffs(shown, wants).first, [], 'the preview shows the saved bytes');
  const skip = (!hasSim() && MISSING_SIM) || (!has64tass() && MISSING_64TASS);
  if (skip) {
    t.diagnostic(`machine check skipped: ${skip}`);
    return;
  }
  const blocks = parseExpertText(spriteProgram(model, ['.incbin "sprite.bin", $2000']));
  blocks.find((b) => b.isIncBinMacro).incBinBytes = [...saved];
  resetDocument(blocks);
  const built = assembleProgramToPrg(inputs());
  assert.ok(built.ok, JSON.stringify(built.errors));
  const tass = assemble64tass(spriteProgram(model, ['* = $2000', `.binary "${path}"`]));
  assert.deepEqual([...built.bytes], [...tass], 'the block program and 64tass give the same PRG');
  const r = runSim(built.bytes, { start: 0x1f00, dumps: [[0x0400, 0x07ff], [0x2000, 0x2000 + saved.length - 1]] });
  assert.equal(r.exit, 'returned');
  assert.deepEqual(pixelDiffs(shown, renderSprite(r)).first, [], 'the preview equals the sprite the machine shows');
}

test('sprite editor: drawn, frames worked, played, imported, saved, loaded and shown as a C64 shows it', async (t) => {
  installEnglish();
  const out = home.out;
  const picture = samplePicture();
  const files = {
    'picture.png': pngBytes(24, 21, picture),
    'empty.png': Buffer.alloc(0),
    'huge.png': Buffer.alloc(5 << 20, 0x41),
    'tiny.png': pngBytes(1, 1, Uint8Array.from([...CE_RGB[5], 255])),
    'giant.png': pngBytes(8000, 8000, new Uint8Array(8000 * 8000), true),
    'broken.jpg': Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0xff, 0xdb, 0x00, 0x43, 0x00, 9, 9, 9]),
    'hero.spd': Buffer.from([0x53, 0x50, 0x44, 1, 3, 0, ...new Array(250).fill(0xaa)]),
    'many.bin': Buffer.alloc(64 * 2000, 0x55),
  };
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(out, name), bytes);
  mkdirSync(join(out, 'mc'));
  const driver = await startGfx(home, [join(out, 'sprite.bin'), join(out, 'mc', 'sprite.bin')], PROGRAM);
  try {
    const blocksBefore = await blockState(driver);
    await driver.click('#sprite-editor-btn');
    await driver.waitFor('return document.getElementById("sprite-editor-dialog").open');
    const model = createSpriteState();

    // pencil: paint a stroke, then a stroke starting on a painted pixel erases
    await drag(driver, '#se-canvas', [at(1, 1), at(10, 4), at(20, 15)]);
    pencil(model, [[1, 1], [10, 4], [20, 15]]);
    await drag(driver, '#se-canvas', [at(10, 4), at(12, 6)]);
    pencil(model, [[10, 4], [12, 6]]);
    assert.deepEqual((await spState(driver)).frames, framesOf(model), 'pencil strokes');

    // shapes: only a preview while dragging, drawn on release
    for (const [tool, a, b] of [['line', [0, 20], [23, 0]], ['rect', [3, 3], [9, 12]], ['circle', [12, 2], [22, 19]]]) {
      await driver.pointerClick(`.se-tool[data-tool="${tool}"]`);
      await drag(driver, '#se-canvas', [at(...a), at(...b)], { release: false });
      assert.deepEqual((await spState(driver)).frames, framesOf(model), `${tool}: a preview only`);
      await drag(driver, '#se-canvas', [at(...b)], { press: false });
      spPushUndo(model);
      for (const [x, y] of spShapePoints(tool, ...a, ...b)) spSetPixel(model, x, y, spSlotValue(model));
      assert.deepEqual((await spState(driver)).frames, framesOf(model), `${tool}: drawn`);
    }
    await shot(driver, 'gfx-sprite-drawn.png');

    // frame operations: copy, add, duplicate, paste, delete
    await driver.pointerClick('#se-fcopy');
    spCopyFrame(model);
    await driver.pointerClick('#se-add');
    spAddFrame(model);
    await driver.pointerClick('.se-tool[data-tool="pencil"]');
    await drag(driver, '#se-canvas', [at(5, 18), at(18, 18)]);
    pencil(model, [[5, 18], [18, 18]]);
    for (const [id, op] of [['#se-dup', spDuplicateFrame], ['#se-fpaste', spPasteFrame]]) {
      await driver.pointerClick(id);
      op(model);
    }
    await driver.pointerClick('.se-thumb[data-frame="1"]');
    model.frame = 1;
    await driver.pointerClick('#se-fdel');
    spDeleteFrame(model);
    let page = await spState(driver);
    assert.deepEqual([page.frames, page.frame], [framesOf(model), model.frame], 'frame operations');
    assert.equal(await driver.exec('return document.querySelectorAll("#se-anim-frames .se-thumb").length'), model.frames.length);
    assert.equal(await driver.exec('return document.getElementById("se-frame-label").textContent'), `Frame ${model.frame + 1} / ${model.frames.length}`);

    // onion skin: a new empty frame; with the skin on, the previous frame's pixels show faintly over the background
    await driver.pointerClick('#se-add');
    spAddFrame(model);
    const plain = await canvasColours(driver, '#se-canvas');
    await driver.pointerClick('#se-onion');
    const onion = await canvasColours(driver, '#se-canvas');
    const prev = model.frames[model.frame - 1];
    const ghost = [...prev.keys()].filter((i) => prev[i]);
    assert.ok(ghost.length > 0);
    for (const i of ghost) {
      const [x, y] = [i % _SP_W, Math.floor(i / _SP_W)];
      assert.equal(plain[y][x], 6, 'without the skin the empty frame is background');
      assert.equal(typeof onion[y][x], 'string', `pixel ${x},${y} blends the previous frame`);
    }
    await shot(driver, 'gfx-sprite-onion.png');
    await driver.pointerClick('#se-onion');

    // Escape with the Files menu open closes the menu only; the editor stays
    await driver.pointerClick('#se-file-btn');
    assert.equal(await driver.exec('return document.querySelector("#sprite-editor-dialog .ed-file-menu").hidden'), false);
    await keys(driver, [ESCAPE]);
    assert.deepEqual(await driver.exec(`return [document.getElementById("sprite-editor-dialog").open,
      document.querySelector("#sprite-editor-dialog .ed-file-menu").hidden]`), [true, true], 'Escape closed the menu only');

    // playback: frames move on, Escape closes the dialog and stops it
    await driver.pointerClick('#se-play');
    const seen = new Set();
    for (let i = 0; i < 40 && seen.size < 2; i++) {
      seen.add((await spState(driver)).frame);
      await new Promise((r) => setTimeout(r, 60));
    }
    assert.ok(seen.size >= 2, 'playback moves the frame on');
    assert.equal(await driver.exec('return document.getElementById("se-play").textContent'), 'Stop');
    await keys(driver, [ESCAPE]);
    assert.equal(await driver.exec('return document.getElementById("sprite-editor-dialog").open'), false);
    page = await spState(driver);
    assert.equal(page.playing, false, 'Escape stops playback');
    await new Promise((r) => setTimeout(r, 400));
    assert.equal((await spState(driver)).frame, page.frame, 'no frame moves once closed');
    await driver.click('#sprite-editor-btn');
    await driver.waitFor('return document.getElementById("sprite-editor-dialog").open');
    assert.equal(await driver.exec('return document.getElementById("se-play").textContent'), 'Play');
    model.frame = page.frame;

    // a transparent PNG: the background stays, the sprite colour is the dominant opaque one
    await chooseFile(driver, '#se-import-file', join(out, 'picture.png'), `return ${NOTICE}.includes("Picture imported")`);
    spPushUndo(model);
    model.col = spPaletteFromRGBA(picture, false, model.col);
    model.frames[model.frame] = spPixelsFromRGBA(picture, false, model.col);
    page = await spState(driver);
    assert.deepEqual([page.col.bg, page.col.sprite], [6, 2]);
    assert.deepEqual(page.frames, framesOf(model), 'the imported frame');
    await shot(driver, 'gfx-sprite-imported.png');

    // keys stay in the dialog: undo and redo, and the block list never moves
    await keys(driver, [CTRL, 'z']);
    assert.notDeepEqual((await spState(driver)).frames, framesOf(model), 'Ctrl+Z takes the import back');
    await keys(driver, [CTRL, 'y']);
    assert.deepEqual((await spState(driver)).frames, framesOf(model), 'Ctrl+Y brings it again');
    for (const key of ['\uE017', '\uE013', '\uE015', 'a']) await keys(driver, [key]);
    assert.deepEqual(await blockState(driver), blocksBefore, 'the block list is untouched');

    await driver.watchTexts('#se-copy-data');
    await driver.pointerClick('#se-copy-data');
    await driver.waitShown('#se-copy-data', 'Copied');

    // save writes the current frame's 64 bytes, not the whole animation; loading it back gives that frame
    assert.ok(model.frames.length > 1);
    model.frame = model.frames.length - 1;
    await driver.pointerClick(`.se-thumb[data-frame="${model.frame}"]`);
    assert.equal((await spState(driver)).frame, model.frame);
    await driver.pointerClick('#se-file-btn');
    await driver.pointerClick('#se-save-bin');
    await waitForFile(join(out, 'sprite.bin'));
    const saved = readFileSync(join(out, 'sprite.bin'));
    assert.deepEqual([...saved], [...spSaveBytes(model)]);
    assert.equal(saved.length, 64);
    await chooseFile(driver, '#se-open-file', join(out, 'sprite.bin'), `return ${NOTICE}.includes("Frames loaded: 1")`);
    page = await spState(driver);
    model.frames = [model.frames[model.frame]];
    model.frame = 0;
    assert.deepEqual([page.frames, page.frame], [framesOf(model), 0], 'loaded back');

    // refused files: an SPD header and more frames than memory holds leave the frames
    for (const [name, text] of [['hero.spd', 'SPD header'], ['many.bin', '2000 frames']]) {
      await chooseFile(driver, '#se-open-file', join(out, name), `return ${NOTICE}.includes(${JSON.stringify(text)})`);
      assert.deepEqual((await spState(driver)).frames, framesOf(model), name);
    }

    // the preview shows what a C64 running the saved file shows, hi-res and multicolour with pairs split by a shift
    await machineCheck(t, model, join(out, 'sprite.bin'), await shownColours(driver, '#se-preview', 24, 21));
    await driver.pointerClick('#se-multicolor');
    spSetMulti(model, true);
    for (const [slot, colour, from, to] of [['mc1', 7, [0, 0], [11, 3]], ['mc2', 13, [4, 12], [20, 12]], ['sprite', 5, [2, 19], [23, 20]]]) {
      await driver.pointerClick(`#se-colors [data-slot="${slot}"]`);
      await driver.pointerClick(`#se-palette [data-color="${colour}"]`);
      model.slot = slot;
      spSetSlotColour(model, colour);
      await drag(driver, '#se-canvas', [at(...from), at(...to)]);
      pencil(model, [from, to]);
    }
    await driver.pointerClick('#se-shr');
    spShift(model, 1, 0);
    assert.deepEqual((await spState(driver)).frames, framesOf(model), 'multicolour strokes and a shift');
    await driver.pointerClick('#se-file-btn');
    await driver.pointerClick('#se-save-bin');
    await waitForFile(join(out, 'mc', 'sprite.bin'));
    assert.deepEqual([...readFileSync(join(out, 'mc', 'sprite.bin'))], [...spSaveBytes(model)]);
    await shot(driver, 'gfx-sprite-multicolour.png');
    await machineCheck(t, model, join(out, 'mc', 'sprite.bin'), await shownColours(driver, '#se-preview', 24, 21));

    // hostile pictures: a notice each, no exception, the frames kept; then a small picture and a JPEG photo import
    const photo = await driver.exec(`const c = document.createElement('canvas');
      c.width = 48; c.height = 42;
      const g = c.getContext('2d');
      const grad = g.createLinearGradient(0, 0, 48, 42);
      grad.addColorStop(0, '#203080'); grad.addColorStop(1, '#f0d060');
      g.fillStyle = grad; g.fillRect(0, 0, 48, 42);
      return c.toDataURL('image/jpeg', 0.9).split(',')[1];`);
    writeFileSync(join(out, 'photo.jpg'), Buffer.from(photo, 'base64'));
    const imports = [['empty.png'], ['huge.png'], ['giant.png'], ['broken.jpg'], ['tiny.png', /Picture imported \(1 x 1 pixels\)/],
      ['photo.jpg', /Picture imported \(48 x 42 pixels\)/]];
    for (const [name, imported] of imports) {
      await clearNotice(driver);
      const text = await chooseFile(driver, '#se-import-file', join(out, name), `return ${NOTICE}`, 20000);
      if (imported) assert.match(text, imported);
      else {
        assert.doesNotMatch(text, /imported/, name);
        assert.deepEqual((await spState(driver)).frames, framesOf(model), name);
      }
    }
    await shot(driver, 'gfx-sprite-photo.png');
    assert.deepEqual(driver.consoleErrors(), []);
    assert.deepEqual(await blockState(driver), blocksBefore);
  } finally {
    await driver.stop();
  }
});
