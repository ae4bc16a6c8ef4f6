// Loads that replace an editor's work, in the real window: a file no editor can
// read (empty, or 70,000 unrelated bytes, or a colour map too short) is refused
// with the reason on the notice and the work stays; a file that fills only part
// of the work is read with a note of what was read, and Ctrl+Z brings the old
// work back, also in the character and SID editors, which keep no other undo.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gfxHome, startGfx, shot, chooseFile, clearNotice, keys, NOTICE, CTRL } from './gfx-session.js';

const home = gfxHome();
let driver;

const noise = Uint8Array.from({ length: 70000 }, (_, i) => (i === 0 ? 87 : i === 1 ? 40 : (i * 151) & 0xff));
const FILES = {
  'empty.bin': new Uint8Array(0),
  'noise.bin': noise,
  'short.bin': new Uint8Array(999).fill(2),
  'half-set.bin': new Uint8Array(1000).fill(0xff),
  'counts.bin': Uint8Array.of(1, 1),
  'sprites.bin': new Uint8Array(130).fill(0xaa),
};

// what each editor holds, read from its module, as one text to compare
const HOLDS = {
  char: "import('./js/gfx/char-editor.js').then((m) => [...m.ce._ceData].join())",
  canvas: "import('./js/gfx/canvas-editor.js').then((m) => [...m.cc.data].join())",
  map: "import('./js/gfx/map-editor.js').then((m) => JSON.stringify(m.me.layers.map((l) => [[...l.screen], [...l.color]])) + m.me.charSource + [...(m.me.customData ?? [])])",
  bitmap: "import('./js/gfx/bitmap-editor.js').then((m) => [...m.hg.bit].join() + [...m.hg.pix].join() + m.hg.multi)",
  sprite: "import('./js/gfx/sprite-editor.js').then((m) => JSON.stringify(m.sp.frames.map((f) => [...f])))",
  sid: "import('./js/sid/model.js').then((m) => JSON.stringify([m.sidSong._sidInsts, m.sidSong._sidPatterns]))",
};
// a digest of that text, so a failure names two short values
const holds = (what) => driver.execAsync(`const done = arguments[0]; ${HOLDS[what]}.then((text) => {
  let h = 2166136261; for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 16777619) >>> 0;
  done(text.length + ':' + h.toString(16)); });`);
const notice = () => driver.exec(`return ${NOTICE}`);
// what shows that an editor holds the work a button gives it: the ROM set comes once the
// C64 font is there, and says so; a new frame is there at once
const WORK_SHOWN = { '#ce-load-rom': `return ${NOTICE}.includes("C64 ROM charset loaded.")` };

before(async () => {
  for (const [name, bytes] of Object.entries(FILES)) writeFileSync(join(home.out, name), bytes);
  driver = await startGfx(home, []);
  await driver.exec('window.__errors = []; window.addEventListener("error", (e) => window.__errors.push(String(e.message))); window.addEventListener("unhandledrejection", (e) => window.__errors.push(String(e.reason)));');
});
after(() => driver?.stop());

async function open(button, dialog) {
  await driver.exec('for (const d of document.querySelectorAll("dialog[open]")) d.close(); return true;');
  await driver.click(button);
  await driver.waitFor(`return document.getElementById(${JSON.stringify(dialog)}).open`);
}

/** Gives the editor its work first (the button `work`, or none) and lets the page show it. */
async function holdWork(work) {
  await clearNotice(driver);
  if (work) await driver.exec(`document.querySelector(${JSON.stringify(work)})?.click(); return true;`);
  if (WORK_SHOWN[work]) await driver.waitFor(WORK_SHOWN[work]);
  await driver.nextFrames();
}

/** Chooses `file` for the input and waits for the notice that holds `text`. */
async function load(input, file, text) {
  await clearNotice(driver);
  await chooseFile(driver, input, join(home.out, file), `return ${NOTICE}.includes(${JSON.stringify(text)})`)
    .catch(async () => assert.fail(`${input} ${file}: the notice reads "${await notice()}", not "${text}"`));
}

test('a file an editor cannot read is refused with the reason and the work stays', async () => {
  // [editor, its button, its dialog, work to hold first, the file input, file, the reason told]
  const cases = [
    ['char', '#char-editor-btn', 'char-editor-dialog', '#ce-load-rom', '#ce-load-file', 'empty.bin', 'The file cannot be read: The file is empty'],
    ['char', '#char-editor-btn', 'char-editor-dialog', null, '#ce-load-file', 'noise.bin', 'The file holds 70000 bytes; a charset holds at most 2048'],
    ['canvas', '#charset-canvas-btn', 'charset-canvas-dialog', null, '#cc-load-file', 'noise.bin', 'a charset holds at most 2048'],
    ['map', '#map-editor-btn', 'map-editor-dialog', null, '#me-load-map-file', 'noise.bin', 'a map holds at most 2000'],
    ['map', '#map-editor-btn', 'map-editor-dialog', null, '#me-load-colormap-file', 'short.bin', 'The file holds 999 bytes; a colour map holds 1000'],
    ['map', '#map-editor-btn', 'map-editor-dialog', null, '#me-charset-load-file', 'empty.bin', 'The file is empty'],
    ['bitmap', '#hires-editor-btn', 'hires-editor-dialog', null, '#hg-import-file', 'noise.bin', 'no bitmap layout has that size'],
    ['sprite', '#sprite-editor-btn', 'sprite-editor-dialog', '#se-add', '#se-open-file', 'empty.bin', 'The file is empty'],
    ['sid', '#sid-editor-btn', 'sid-editor-dialog', null, '#sid-bin-file', 'noise.bin', 'a song of 87 instruments and 40 patterns holds 8465'],
  ];
  for (const [what, button, dialog, work, input, file, reason] of cases) {
    await open(button, dialog);
    await holdWork(work);
    const held = await holds(what);
    await load(input, file, reason);
    assert.equal(await holds(what), held, `${what} ${file}: the work stays`);
    await shot(driver, `editor-loads-refused-${what}-${input.slice(1)}.png`);
  }
  assert.deepEqual(await driver.exec('return window.__errors'), []);
});

test('a file that fills part of the work is told what was read, and Ctrl+Z brings the work back', async () => {
  // [editor, button, dialog, work first, input, file, the note, where the keys go]
  const cases = [
    ['char', '#char-editor-btn', 'char-editor-dialog', '#ce-load-rom', '#ce-load-file', 'half-set.bin', 'Read 1000 bytes: characters 0–124; the rest of the charset is empty', '#ce-copy-asm'],
    ['sid', '#sid-editor-btn', 'sid-editor-dialog', null, '#sid-bin-file', 'counts.bin', "Read 2 of the song's 203 bytes; the rest is empty", '#sid-tracker-wrap'],
    ['sprite', '#sprite-editor-btn', 'sprite-editor-dialog', '#se-add', '#se-open-file', 'sprites.bin', 'Frames loaded: 2; the last 2 bytes are no whole frame', '#se-canvas'],
  ];
  for (const [what, button, dialog, work, input, file, note, focus] of cases) {
    await open(button, dialog);
    await holdWork(work);
    const held = await holds(what);
    await load(input, file, note);
    assert.notEqual(await holds(what), held, `${what}: the file was read`);
    await shot(driver, `editor-loads-partial-${what}.png`);
    await driver.exec(`document.querySelector(${JSON.stringify(focus)}).focus(); return true;`);
    await keys(driver, [CTRL, 'z']);
    assert.equal(await holds(what), held, `${what}: Ctrl+Z brings the work back`);
  }
  assert.deepEqual(await driver.exec('return window.__errors'), []);
});
