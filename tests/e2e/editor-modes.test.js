// The editor modes in the real window: Ctrl+Shift+E back and forth on a long
// program, typing in the text editor and seeing the edit as blocks, Ctrl+S in
// both modes with the save dialog scripted, the disassembly resizer's limits,
// what survives a restart, and a new user's way from the blocks to the text
// editor and back with a fold, a search and a breakpoint.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { makeTestHome } from './webdriver.js';
import { K, ctrl } from './text-editor-session.js';
import { start, PROGRAM_STATE, LONG_PROGRAM } from './editor-modes-session.js';
import { waitForLines } from './fake-launchers.js';

const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
mkdirSync(artifacts, { recursive: true });
const homes = [];
let shared = null;
after(async () => {
  if (shared) await stop(shared.driver);
  homes.forEach((h) => h.remove());
});

const MODE_KEY = `${K.ctrl}${K.shift}e${K.null}`;

async function shot(driver, name) {
  await driver.nextFrames();
  writeFileSync(join(artifacts, `editor-modes-${name}.png`), await driver.screenshot());
}

async function stop(driver) {
  await driver.stop();
  assert.deepEqual(driver.consoleErrors(), []);
}

// Ctrl+Shift+E, Ctrl+S and the new user's way share one app, its save dialogs scripted for the
// Ctrl+S case (the only one that opens them); the restart case starts its own.
const sharedHome = makeTestHome();
homes.push(sharedHome);
const out = join(sharedHome.root, 'out');
const saveTo = { file: join(out, 'demo.json'), second: join(out, 'second.json'), release: join(sharedHome.root, 'release') };

/** The shared app, started on first use; each case gets a tab of its own, in the block editor. */
async function sharedApp() {
  if (!shared) {
    mkdirSync(out, { recursive: true });
    shared = await start(sharedHome, [
      { cancel: true },
      { choose: saveTo.file },
      { choose: saveTo.file, holdUntil: saveTo.release },
      { choose: saveTo.second },
    ]);
  }
  const { driver } = shared;
  await driver.click('#tab-new-btn');
  if (await driver.exec('return window.__m.ps.pageState.expertMode')) await driver.click('#expert-mode-tb-btn');
  return shared;
}

/** The end of a case in the shared app: the page has logged no error. */
const leave = (driver) => assert.deepEqual(driver.consoleErrors(), []);

test('Ctrl+Shift+E on a 1,000-block program, and an edit in the text shown as its block', async () => {
  const { driver, ed } = await sharedApp();
  try {
    assert.equal(await driver.exec(LONG_PROGRAM), 1001);
    await ed.keys(MODE_KEY);
    const first = await driver.exec(PROGRAM_STATE);
    assert.equal(first.expert, true);
    assert.equal(await driver.exec('return document.getElementById("editor-mode-indicator").textContent'), 'Expert mode');
    await ed.keys(MODE_KEY);
    const once = await driver.exec(PROGRAM_STATE);
    assert.equal(once.expert, false);
    for (let round = 0; round < 2; round++) {
      await ed.keys(MODE_KEY);
      await ed.keys(MODE_KEY);
    }
    const again = await driver.exec(PROGRAM_STATE);
    assert.equal(again.count, 1001);
    assert.equal(again.text, first.text);
    assert.deepEqual(again.shape, once.shape);

    // a new line typed after source line 700, then back to the blocks
    await ed.keys(MODE_KEY);
    await driver.exec('window.__m.te._expertGotoSourceLine(700); return true;');
    await ed.keys(`${K.end}${K.enter}    iny`);
    await shot(driver, 'typed-in-text');
    await ed.keys(MODE_KEY);
    // the selection is made in the frame after the list is drawn
    await driver.nextFrames();
    const seen = await driver.exec(`const p = window.__m.state.doc.program;
      const i = p.findIndex((b) => b.mnemonic === 'INY');
      const selected = [...window.__m.state.doc.selectedBlockIds];
      const card = document.querySelector('[data-block-id="' + (p[i] && p[i].id) + '"]');
      const list = document.getElementById('program-list').getBoundingClientRect();
      const box = card ? card.getBoundingClientRect() : null;
      return { i, count: p.length, selected, id: p[i] && p[i].id,
        visible: !!box && box.bottom > list.top && box.top < list.bottom };`);
    assert.equal(seen.count, 1002);
    assert.equal(seen.i, 701);
    assert.deepEqual(seen.selected, [seen.id]);
    assert.equal(seen.visible, true, 'the selected card is scrolled into view');
    await shot(driver, 'edit-as-block');
  } finally {
    leave(driver);
  }
});

const SAVED = 'Saved ✓';
const tabDirty = 'return window.__m.tabs._getActiveTab().dirty';

test('Ctrl+S saves in the block and the text mode; a cancel leaves the tab dirty; a second press opens no second dialog', async () => {
  const { file, second, release } = saveTo;
  const { driver, ed, dialogLog } = await sharedApp();
  const markDirty = 'window.__m.hooks.call("markTabDirty"); return true;';
  try {
    await driver.loadProgram([['ORG', { isOrgMacro: true, orgAddress: 'C000' }], ['INX', {}], ['RTS', {}]]);
    await driver.exec(markDirty);
    await driver.countAnswers('saveProject');
    await ed.keys(ctrl('s'));
    // the next Ctrl+S comes once this dialog has been answered, as a user's would
    assert.equal((await waitForLines(dialogLog, 1)).length, 1, 'the save dialog was asked');
    await driver.waitAnswers('saveProject');
    assert.equal(await driver.exec(tabDirty), true, 'a cancelled save leaves the tab dirty');
    assert.notEqual(await driver.exec('return document.getElementById("emulator-status").textContent'), SAVED);

    await driver.watchTexts('#emulator-status');
    await ed.keys(ctrl('s'));
    await driver.waitShown('#emulator-status', SAVED);
    assert.equal(await driver.exec(tabDirty), false);
    assert.ok(existsSync(file));

    // the text mode: the save dialog is held open while Ctrl+S is pressed again
    await ed.keys(MODE_KEY);
    await driver.exec('window.__m.tabs._getActiveTab().filePath = null; window.__m.hooks.call("markTabDirty"); return true;');
    await ed.click('#expert-editor');
    await ed.keys(ctrl('s'));
    assert.equal((await waitForLines(dialogLog, 3)).length, 3, 'the save dialog is open');
    await ed.keys(ctrl('s'));
    await new Promise((r) => setTimeout(r, 300));
    await driver.watchTexts('#expert-status');
    writeFileSync(release, '');
    await driver.waitShown('#expert-status', SAVED);
    await shot(driver, 'saved-in-text');
    assert.equal(await driver.exec(tabDirty), false);
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(existsSync(second), false, 'no second dialog was opened');
  } finally {
    leave(driver);
  }
});

const DISASM_WIDTH = 'return document.getElementById("expert-disasm-pane").getBoundingClientRect().width';

// presses on the resizer's middle and drags it to window x `toX`, in two steps
async function dragTo(driver, ed, css, toX) {
  const { x, y } = await driver.exec(`const r = document.querySelector(arguments[0]).getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`, [css]);
  await ed.actions([{
    type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
    actions: [
      { type: 'pointerMove', duration: 0, origin: 'viewport', x, y },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerMove', duration: 100, origin: 'viewport', x: Math.round((x + toX) / 2), y },
      { type: 'pointerMove', duration: 100, origin: 'viewport', x: toX, y },
      { type: 'pointerUp', button: 0 },
    ],
  }]);
}

test('the disassembly resizer stops at its limits; panes, toggles and the mode survive a restart', async () => {
  const home = makeTestHome();
  homes.push(home);
  let { driver, ed } = await start(home);
  let width;
  try {
    await driver.loadProgram([['ORG', { isOrgMacro: true, orgAddress: 'C000' }], ['INX', {}], ['RTS', {}]]);
    await driver.click('#expert-mode-tb-btn');
    await driver.click('#expert-disasm-btn');
    await driver.click('#expert-line-numbers-btn');
    await driver.click('#expert-autocomplete-btn');
    const windowWidth = await driver.exec('return window.innerWidth');
    await dragTo(driver, ed, '#expert-disasm-resizer', windowWidth - 2);
    assert.ok(Math.abs(await driver.exec(DISASM_WIDTH) - 180) < 1, 'no narrower than 180 px');
    await dragTo(driver, ed, '#expert-disasm-resizer', 2);
    assert.ok(Math.abs(await driver.exec(DISASM_WIDTH) - 0.6 * windowWidth) < 1, 'no wider than 60 % of the window');
    await dragTo(driver, ed, '#expert-disasm-resizer', Math.round(windowWidth * 0.6));
    width = await driver.exec(DISASM_WIDTH);
    await shot(driver, 'disasm-pane');
  } finally {
    await stop(driver);
  }
  ({ driver, ed } = await start(home));
  try {
    const state = await driver.exec(`const s = window.__m.ps.pageState.editorSettings;
      return { expert: window.__m.ps.pageState.expertMode, lines: s.expertLineNumbers, completion: s.expertAutocompleteEnabled,
        disasm: !document.getElementById('expert-disasm-pane').hidden,
        pressed: document.getElementById('expert-disasm-btn').getAttribute('aria-pressed'),
        indicator: document.getElementById('editor-mode-indicator').textContent };`);
    assert.deepEqual(state, { expert: true, lines: true, completion: false, disasm: true, pressed: 'true', indicator: 'Expert mode' });
    assert.ok(Math.abs(await driver.exec(DISASM_WIDTH) - width) < 1, 'the width survives a restart');
    await shot(driver, 'after-restart');
  } finally {
    await stop(driver);
  }
});

test('a new user: blocks, the text editor, a fold, a search, a breakpoint, and back to the blocks', async () => {
  const { driver, ed } = await sharedApp();
  try {
    await driver.loadProgram([
      ['ORG', { isOrgMacro: true, orgAddress: '0801' }],
      ['REGION', { isRegionMacro: true, regionName: 'Setup', rawOperand: 'Setup' }],
      ['LDA', { addressingMode: 'immediate', rawOperand: '00', operand: '#$00' }],
      ['STA', { addressingMode: 'absolute', rawOperand: 'D020', operand: '$D020' }],
      ['ENDREGION', { isEndRegionMacro: true }],
      ['LABEL', { isLabel: true, labelName: 'mainloop', rawOperand: 'mainloop' }],
      ['INC', { addressingMode: 'absolute', rawOperand: 'D021', operand: '$D021' }],
      ['JMP', { addressingMode: 'absolute', rawOperand: 'mainloop', operand: 'mainloop' }],
    ]);
    await driver.click('#expert-mode-tb-btn');
    await ed.click('.expert-region-fold-btn');
    assert.equal(await driver.exec('return document.getElementById("expert-editor").value.includes("$D020")'), false, 'the region is folded');
    await ed.click('#expert-editor');
    await ed.keys(ctrl('f'));
    await ed.keys('mainloop');
    await ed.keys(K.escape);
    const line = await driver.exec('return window.__m.te._expertCaretSourceLine()');
    assert.equal(line, 5, 'the search put the caret on the label');
    await driver.click('#expert-breakpoints-btn');
    await ed.click(`#expert-line-numbers-inner .bp-toggle[data-line="6"]`);
    await shot(driver, 'new-user-text');
    await driver.click('#expert-mode-tb-btn');
    const blocks = await driver.exec(`return window.__m.state.doc.program.map((b) => [b.mnemonic, !!b.isBreakpoint, !!b.regionCollapsed]);`);
    assert.deepEqual(blocks.filter(([, bp]) => bp).map(([m]) => m), ['INC']);
    assert.equal(blocks.find(([m]) => m === 'REGION')[2], true, 'the fold stays');
    await shot(driver, 'new-user-blocks');
  } finally {
    leave(driver);
  }
});
