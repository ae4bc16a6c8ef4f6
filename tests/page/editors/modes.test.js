// The editor modes on the started page (the round trip of programs is in
// mode-round-trip.test.js): the caret's line selects its block, breakpoints
// travel both ways, the Orvane mode takes the text's edits along, the
// indicator and the working-folder hint follow the mode; the text toolbar's
// toggles, the pane limits, and the menu entries and the Run button by mode.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startedPage } from './started-page.js';
import { until } from '../support/until.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { UI_SETTINGS_KEY } from '../../../page/js/shell/settings.js';
import { doc as live, getProgram, setProgram } from '../../../page/js/model/state.js';
import { parseUserMacros } from '../../../page/js/model/user-macros.js';
import { _getActiveTab, _tabActivate, _tabNew, tabsState } from '../../../page/js/docs/tabs.js';
import { _nqCreateFileTab, _nqNew, ORVANE_STARTER_TEXT } from '../../../page/js/orvane/files.js';
import { _nqGetBreakpointLines, _nqGetFilePath } from '../../../page/js/orvane/editor-view.js';
import {
  _expertGetSourceText, _expertGotoSourceLine, _expertGetBreakpointLines, _setBreakpointLine, _expertInsertLine,
} from '../../../page/js/text/editor-view.js';
import {
  setExpertMode, setOrvaneMode, blockForSourceLine, isModeKey,
} from '../../../page/js/editors/modes.js';
import { TEXT_TOGGLES, openProjectForMode, saveProjectForMode } from '../../../page/js/editors/text-toolbar.js';
import {
  textDisasmWidth, textSymbolsHeight, nqDisasmWidth, nqDisasmPaneWidth, nqCommandListHeight, nqSymbolsHeight,
  nqMinimapOffset, nqMinimapScrollTop,
} from '../../../page/js/text/pane-limits.js';
import { runButtonClicked } from '../../../page/js/run/emulator-run.js';
import { openControlMenu } from '../../../page/js/shell/menu.js';
import { setRunMode } from '../../../page/js/run/run-mode.js';
import * as B from '../support/blocks.js';

const held = startedPage({
  answers: {
    load_project: { canceled: true }, save_project: { canceled: true },
    open_proj_file: { canceled: true }, save_proj_file: { canceled: true },
  },
});

const $ = (id) => held.page.document.getElementById(id);
const frame = () => new Promise((resolve) => setTimeout(resolve, 40));
const record = () => JSON.parse(held.page.window.localStorage.getItem(UI_SETTINGS_KEY) ?? '{}');

function load(blocks) {
  if (pageState.orvaneMode) setOrvaneMode(false);
  if (pageState.expertMode) setExpertMode(false);
  setProgram(blocks);
  parseUserMacros();
}

// a keystroke's result as the field reports it: the new text, then the input event
function typeInto(id, text) {
  const field = $(id);
  field.value = text;
  field.dispatchEvent(new held.page.window.Event('input', { bubbles: true }));
}

test('the block of a source line: its own, else the nearest above, else the first', () => {
  const blocks = [{ id: 'a', _srcLine: 0 }, { id: 'b', _srcLine: 2 }, { id: 'c', _srcLine: 2 }, { id: 'd', _srcLine: 6 }];
  const cases = [[2, 'b'], [4, 'b'], [6, 'd'], [40, 'd'], [0, 'a']];
  for (const [line, id] of cases) assert.equal(blockForSourceLine(blocks, line).id, id, `line ${line}`);
  assert.equal(blockForSourceLine([{ id: 'x', _srcLine: 3 }], 1).id, 'x');
  assert.equal(blockForSourceLine([], 1), null);
});

test('leaving the text with the caret on line 5 selects that line\'s block and centres its card', async () => {
  load([B.org('C000'), B.label('start'), B.ins('LDA', 'immediate', '01'), B.ins('STA', 'absolute', 'D020'), B.ins('INX'), B.ins('RTS')]);
  setExpertMode(true);
  _expertGotoSourceLine(4);
  setExpertMode(false);
  await frame();
  const chosen = getProgram().find((b) => b._srcLine === 4);
  assert.equal(chosen.mnemonic, 'INX');
  assert.deepEqual([...live.selectedBlockIds], [chosen.id]);
});

test('a frame asked for by the text field before the blocks came back leaves the palette with the item chosen there', async () => {
  load([B.org('C000'), B.ins('INY')]);
  setExpertMode(true);
  pageState.editorSettings.expertPaletteSyncEnabled = true;
  const field = $('expert-editor');
  field.focus();
  field.setSelectionRange(field.value.length, field.value.length);
  _expertInsertLine('    DEX');
  // the caret's move asks for a frame; on a slow machine the blocks come back first
  held.page.document.dispatchEvent(new held.page.window.Event('selectionchange'));
  setExpertMode(false);
  const search = $('palette-search');
  search.value = 'INY';
  search.dispatchEvent(new held.page.window.Event('input', { bubbles: true }));
  $('palette-list').querySelector('.palette-item[data-mnemonic="INY"]').click();
  await frame();
  assert.equal($('mnemonic-select').value, 'INY');
  $('add-selected').click();
  assert.deepEqual(getProgram().map((b) => b.mnemonic), ['ORG', 'INY', 'DEX', 'INY']);
  search.value = '';
  search.dispatchEvent(new held.page.window.Event('input', { bubbles: true }));
});

test('breakpoints go from blocks to lines and back to blocks', () => {
  load([B.org('C000'), { ...B.ins('INX'), isBreakpoint: true }, B.ins('INY'), B.ins('RTS')]);
  setExpertMode(true);
  assert.deepEqual(_expertGetBreakpointLines(), [1]);
  assert.deepEqual(_getActiveTab().expertBreakpointLines, [1]);
  _setBreakpointLine('expert', 1);
  _setBreakpointLine('expert', 2);
  setExpertMode(false);
  assert.deepEqual(getProgram().map((b) => Boolean(b.isBreakpoint)), [false, false, true, false]);
});

test('Orvane breakpoints belong to their own document and leave it unmodified', () => {
  load([B.org('C000'), B.ins('RTS')]);
  setOrvaneMode(true);
  const lib = _nqCreateFileTab('/w/lib.nq', 'a = 1\nb = 2\nc = 3\nd = 4\n');
  _setBreakpointLine('nq', 1);
  _setBreakpointLine('nq', 3);
  assert.deepEqual(_nqGetBreakpointLines(), [1, 3]);
  assert.equal(lib.dirty, false, 'a breakpoint is no change of the text');
  assert.equal($('tab-strip').querySelector('.tab-item--active .tab-dirty-dot'), null);
  _nqNew();
  assert.deepEqual(_nqGetBreakpointLines(), [], 'a new source has none');
  // a block tab switched to the Orvane editor shows its own (none), not the last source's
  _tabActivate(lib.id);
  _tabNew();
  setOrvaneMode(false);
  _tabActivate(lib.id);
  assert.deepEqual(_nqGetBreakpointLines(), [1, 3]);
  _tabActivate(tabsState.tabs.at(-1).id);
  setOrvaneMode(true);
  assert.deepEqual(_nqGetBreakpointLines(), []);
  setOrvaneMode(false);
});

test('a tab switched into the Orvane editor saves to its own source file only, never to its program file', () => {
  load([B.org('C000')]);
  setOrvaneMode(true);
  const lib = _nqCreateFileTab('/w/lib.nq', 'a = 1\n');
  setOrvaneMode(false);
  const program = _tabNew();
  Object.assign(program, { name: 'game.json', filePath: '/w/game.json' });
  // a source that was also saved as a program file keeps its source as the Orvane target
  const both = _tabNew();
  Object.assign(both, { name: 'both.json', filePath: '/w/both.json', nqFilePath: '/w/both.nq', nqText: 'b = 2\n' });
  const shown = () => [_nqGetFilePath(), _getActiveTab().filePath, _getActiveTab().name];
  const cases = [
    ['a program tab switched in after another source was shown', program, () => setOrvaneMode(true), ['', '/w/game.json', 'game.json']],
    ['the same tab shown again from another tab', program, () => { _tabActivate(lib.id); _tabActivate(program.id); }, ['', '/w/game.json', 'game.json']],
    ['a source switched in again', lib, () => setOrvaneMode(true), ['/w/lib.nq', '/w/lib.nq', 'lib.nq']],
    ['a source shown again from a program tab', lib, () => { _tabActivate(program.id); _tabActivate(lib.id); }, ['/w/lib.nq', '/w/lib.nq', 'lib.nq']],
    ['a tab with a source and a program file', both, () => setOrvaneMode(true), ['/w/both.nq', '/w/both.nq', 'both.nq']],
  ];
  for (const [name, tab, act, expected] of cases) {
    if (_getActiveTab() !== tab) _tabActivate(tab.id);
    act();
    assert.deepEqual(shown(), expected, name);
  }
  setOrvaneMode(false);
  _tabNew();
});

test('an edit in the text reaches the blocks when the Orvane mode is switched on', () => {
  load([B.org('C000'), B.ins('RTS')]);
  setExpertMode(true);
  typeInto('expert-editor', `${_expertGetSourceText()}\n    INX`);
  setOrvaneMode(true);
  assert.equal(pageState.expertMode, false);
  assert.deepEqual(getProgram().map((b) => b.mnemonic), ['ORG', 'RTS', 'INX']);
  assert.equal(_getActiveTab().editorMode, 'nq');
  setOrvaneMode(false);
  assert.equal(_getActiveTab().editorMode, 'block');
});

test('the starter text fills only an empty Orvane editor, and the tab keeps the text', () => {
  load([B.org('C000')]);
  $('nq-editor').value = '';
  setOrvaneMode(true);
  assert.equal($('nq-editor').value, ORVANE_STARTER_TEXT);
  $('nq-editor').value = 'print "MINE"';
  setOrvaneMode(false);
  assert.equal(_getActiveTab().nqText, 'print "MINE"');
  setOrvaneMode(true);
  assert.equal($('nq-editor').value, 'print "MINE"');
  setOrvaneMode(false);
});

test('the indicator, the pressed button and the working-folder hint follow the mode', () => {
  load([B.org('C000')]);
  const hint = () => $('set-working-folder').getAttribute('aria-label');
  const cases = [
    [() => setExpertMode(true), 'Expert mode', 'expert-mode-tb-btn', 'Choose the working folder of the block and text editors'],
    [() => setOrvaneMode(true), 'Orvane mode', 'nq-mode-tb-btn', 'Choose the working folder of the Orvane editor'],
    [() => setOrvaneMode(false), 'Block mode', null, 'Choose the working folder of the block and text editors'],
  ];
  for (const [act, label, pressed, folderHint] of cases) {
    act();
    assert.equal($('editor-mode-indicator').textContent, label);
    for (const id of ['expert-mode-tb-btn', 'nq-mode-tb-btn']) assert.equal($(id).getAttribute('aria-pressed'), String(id === pressed), `${label}: ${id}`);
    assert.equal(hint(), folderHint);
    assert.equal($('set-working-folder').hasAttribute('title'), false, 'no native title');
    assert.equal(record().expertMode, pageState.expertMode);
    assert.equal(record().orvaneMode, pageState.orvaneMode);
  }
});

test('switching the text mode on again keeps what was typed (the settings restore does so at start-up)', () => {
  load([B.org('C000'), B.ins('RTS')]);
  setExpertMode(true);
  const edited = `${_expertGetSourceText()}\n    NOP`;
  typeInto('expert-editor', edited);
  setExpertMode(true);
  assert.equal(_expertGetSourceText(), edited);
  assert.deepEqual(getProgram().map((b) => b.mnemonic), ['ORG', 'RTS', 'NOP']);
  setExpertMode(false);
});

test('Ctrl+Shift+E switches on any layout; the palette adds a line below the caret', () => {
  for (const [init, expected] of [[{ ctrlKey: true, shiftKey: true, key: 'E', code: 'KeyE' }, true],
    [{ ctrlKey: true, shiftKey: true, key: 'У', code: 'KeyE' }, true], [{ ctrlKey: true, key: 'e', code: 'KeyE' }, false],
    [{ metaKey: true, shiftKey: true, key: 'e', code: 'KeyE' }, true], [{ ctrlKey: true, shiftKey: true, key: 'r', code: 'KeyR' }, false]]) {
    assert.equal(isModeKey(init), expected, JSON.stringify(init));
  }
  load([B.org('C000'), B.ins('RTS')]);
  const ev = new held.page.window.KeyboardEvent('keydown', { ctrlKey: true, shiftKey: true, key: 'E', code: 'KeyE', bubbles: true, cancelable: true });
  held.page.document.body.dispatchEvent(ev);
  assert.equal(pageState.expertMode, true);
  assert.equal(ev.defaultPrevented, true);
  _expertGotoSourceLine(0);
  _expertInsertLine('    INX');
  assert.deepEqual(_expertGetSourceText().split('\n').map((l) => l.trim()).slice(1, 3), ['INX', 'RTS']);
  held.page.document.body.dispatchEvent(new held.page.window.KeyboardEvent('keydown', { ctrlKey: true, shiftKey: true, key: 'E', code: 'KeyE', bubbles: true }));
  assert.equal(pageState.expertMode, false);
  assert.deepEqual(getProgram().map((b) => b.mnemonic), ['ORG', 'INX', 'RTS']);
});

test('each toolbar toggle flips its flag, its look and the saved record', () => {
  load([B.org('C000')]);
  setExpertMode(true);
  const recordKey = { expertLineNumbers: 'expertLineNumbers', expertMinimap: 'expertMinimap' };
  for (const [id, flag] of TEXT_TOGGLES) {
    const before = Boolean(pageState.editorSettings[flag]);
    for (const expected of [!before, before]) {
      $(id).click();
      assert.equal(pageState.editorSettings[flag], expected, id);
      assert.equal($(id).classList.contains('expert-hl-toggle--on'), expected, `${id} look`);
      assert.equal($(id).getAttribute('aria-pressed'), String(expected), `${id} pressed`);
      assert.equal(record()[recordKey[flag] ?? flag], expected, `${id} saved`);
    }
  }
  $('expert-disasm-btn').click();
  assert.equal($('expert-disasm-pane').hidden, false);
  assert.equal($('expert-disasm-resizer').hidden, false);
  assert.equal($('expert-disasm-pane').style.width, `${pageState.editorSettings.expertDisasmWidth}px`);
  $('expert-disasm-btn').click();
  assert.equal($('expert-disasm-resizer').hidden, true);
  $('expert-palette-btn').click();
  assert.ok(held.page.document.body.classList.contains('expert-show-palette'));
  $('expert-palette-btn').click();
  setExpertMode(false);
});

test('the breakpoints button turns the gutter on and a second press leaves it on', () => {
  load([B.org('C000')]);
  setExpertMode(true);
  pageState.editorSettings.expertLineNumbers = false;
  for (let press = 0; press < 2; press++) {
    $('expert-breakpoints-btn').click();
    assert.equal(pageState.editorSettings.expertLineNumbers, true);
    assert.equal($('expert-line-numbers').hidden, false);
    assert.equal($('expert-breakpoints-btn').getAttribute('aria-pressed'), 'true');
  }
  setExpertMode(false);
});

test('pane sizes are held between their limits', () => {
  const win = 1000;
  const cases = [
    ['text disassembly: narrower than 180', textDisasmWidth({ startWidth: 340, startX: 500, x: 900, windowWidth: win }), 180],
    ['text disassembly: wider than 60 %', textDisasmWidth({ startWidth: 340, startX: 500, x: 0, windowWidth: win }), 600],
    ['text disassembly: between', textDisasmWidth({ startWidth: 340, startX: 500, x: 450, windowWidth: win }), 390],
    ['text symbols: at least 48', textSymbolsHeight({ startHeight: 160, startY: 100, y: 400, panelHeight: 500 }), 48],
    ['text symbols: the panel minus 56', textSymbolsHeight({ startHeight: 160, startY: 400, y: 0, panelHeight: 500 }), 444],
    ['text symbols: a tiny panel still 48', textSymbolsHeight({ startHeight: 160, startY: 400, y: 0, panelHeight: 60 }), 48],
    ['Orvane disassembly: at least 180', nqDisasmWidth({ startWidth: 340, startX: 0, x: 900, windowWidth: win }), 180],
    ['Orvane disassembly: both side panels', nqDisasmWidth({ startWidth: 340, startX: 900, x: 0, windowWidth: 1600, projectShown: true, commandsShown: true }), 885],
    ['Orvane disassembly: the project panel alone', nqDisasmWidth({ startWidth: 340, startX: 900, x: 0, windowWidth: 1600, projectShown: true }), 1080],
    ['Orvane disassembly: never below 240 at the top', nqDisasmWidth({ startWidth: 340, startX: 900, x: 0, windowWidth: 500, projectShown: true, commandsShown: true }), 240],
    ['Orvane pane: 480 px when unknown', nqDisasmPaneWidth({ startWidth: 240, startX: 900, x: 0 }), 355],
    ['Orvane pane: at least 120', nqDisasmPaneWidth({ startWidth: 240, startX: 0, x: 900, panelsWidth: 600 }), 120],
    ['Orvane pane: the panels minus 125', nqDisasmPaneWidth({ startWidth: 240, startX: 900, x: 0, panelsWidth: 600 }), 475],
    ['Orvane command list: 420 px when unknown', nqCommandListHeight({ startHeight: 220, startY: 0, y: 900, listTop: 40 }), 237],
    ['Orvane command list: at least 80', nqCommandListHeight({ startHeight: 220, startY: 900, y: 0, viewHeight: 600 }), 80],
    ['Orvane symbols: 420 px when unknown', nqSymbolsHeight({ startHeight: 190, startY: 900, y: 0 }), 324],
    ['Orvane symbols: at least 48', nqSymbolsHeight({ startHeight: 190, startY: 0, y: 900, viewHeight: 600 }), 48],
  ];
  for (const [name, got, expected] of cases) assert.equal(got, expected, name);
});

test('the Orvane minimap centres the pointed line', () => {
  // 1,000 lines take 2,000 px; the editor shows lines 500..520 of 20 px each
  const offset = nqMinimapOffset({ lineCount: 1000, minimapHeight: 400, scrollTop: 10000, clientHeight: 400, lineHeight: 20 });
  assert.equal(offset, 1020 - 200);
  assert.equal(nqMinimapOffset({ lineCount: 1000, minimapHeight: 400, scrollTop: 0, clientHeight: 400, lineHeight: 20 }), 0);
  assert.equal(nqMinimapOffset({ lineCount: 1000, minimapHeight: 400, scrollTop: 99999, clientHeight: 400, lineHeight: 20 }), 1600);
  assert.equal(nqMinimapOffset({ lineCount: 100, minimapHeight: 400, scrollTop: 500, clientHeight: 400, lineHeight: 20 }), 0);
  // pointer 100 px below the minimap's top with that offset: line 460, centred
  assert.equal(nqMinimapScrollTop({ pointerY: 150, minimapTop: 50, offset: 820, lineHeight: 20, clientHeight: 400 }), 460 * 20 - 200);
});

test('Arrow Down on the Orvane command-list resizer adds 16 px and saves', () => {
  pageState.editorSettings.nqCommandListHeight = 220;
  const key = (k) => $('nq-command-resizer').dispatchEvent(new held.page.window.KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true }));
  key('ArrowDown');
  assert.equal(pageState.editorSettings.nqCommandListHeight, 236);
  assert.equal(record().nqCommandListHeight, 236);
  for (let i = 0; i < 20; i++) key('ArrowUp');
  assert.equal(pageState.editorSettings.nqCommandListHeight, 80);
  pageState.editorSettings.nqProjectSymbolsHeight = 190;
  $('nq-symbols-splitter').dispatchEvent(new held.page.window.KeyboardEvent('keydown', { key: 'ArrowUp', bubbles: true }));
  assert.equal(record().nqProjectSymbolsHeight, 206);
});

test('the menu\'s project entries and the Run button act for the editor on screen', async () => {
  load([B.org('C000')]);
  const loads = () => held.fake.calls.filter((c) => c.cmd === 'load_project').length;
  const loadsBefore = loads();
  await openProjectForMode();
  saveProjectForMode();
  assert.equal(loads(), loadsBefore + 1, 'block mode opens a program file');
  setExpertMode(true);
  const projectCalls = () => held.fake.calls.filter((c) => /_proj_file$/.test(c.cmd)).map((c) => [c.cmd, c.args.path ?? null]);
  await openProjectForMode();
  await saveProjectForMode();
  // the text editor's own project commands; its menu save always asks for a place
  assert.deepEqual(projectCalls(), [['open_proj_file', null], ['save_proj_file', '']]);
  setOrvaneMode(true);
  await openProjectForMode();
  await saveProjectForMode();
  // the Orvane editor's own project commands: a new project's save asks for a place
  assert.deepEqual(projectCalls().slice(2), [['open_proj_file', null], ['save_proj_file', '']]);
  $('menu-close-project').click();
  await frame();
  // the Orvane editor's close: nothing in it is modified, so it closes without a question
  assert.equal($('app-confirm-dialog').hasAttribute('open'), false);
  await frame();
  assert.equal($('nq-status')?.textContent, 'Project closed', 'close project acted for the Orvane editor');
  setRunMode('d64');
  await runButtonClicked();
  // the Orvane editor's run: its D64 run needs VICE, which is not set here
  assert.match($('nq-status').textContent, /VICE is not configured/);
  setOrvaneMode(false);
  for (const mode of ['d64', 'ultimate', 'ultimate-d64']) {
    setRunMode(mode);
    $('vice-toast').textContent = '';
    runButtonClicked();
    // each mode's run is built: it refuses the program without instructions in its notice
    assert.match($('vice-toast').textContent, /Nothing to run/, mode);
  }
  setRunMode('prg');
});

test('opening a program from the menu keeps the menu open when the dialog is cancelled', async () => {
  load([B.org('C000')]);
  const menu = $('control-menu');
  // the entries pressed before close the menu a moment later
  await new Promise((resolve) => setTimeout(resolve, 250));
  openControlMenu();
  assert.equal(menu.open, true);
  $('load-project').click();
  await new Promise((resolve) => setTimeout(resolve, 250));
  assert.equal(menu.open, true, 'nothing was loaded');
  $('save-project-as').click();
  assert.ok(await until(() => !menu.open), 'other entries close it');
});
