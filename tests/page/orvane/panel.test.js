// The Orvane editor's panel on the started page: the switch table, the
// Breakpoints button, the machine panes, the size and font limits, the drag
// handles' limits where the page cannot measure (jsdom lays nothing out), and
// the command panel's selection and texts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startedPage } from '../editors/started-page.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { UI_SETTINGS_KEY } from '../../../page/js/shell/settings.js';
import { setOrvaneMode } from '../../../page/js/editors/modes.js';
import { orvaneEditor } from '../../../page/js/editors/orvane.js';
import {
  NQ_SWITCHES, nqView, _nqZoom, _nqApplyCommandListHeight, _nqApplyProjectSymbolsHeight, _nqSetStatus,
} from '../../../page/js/orvane/panel.js';
import { nqSelectedCommand, nqSelectCommand, _nqRenderCommandReference } from '../../../page/js/orvane/reference-panel.js';
import { _NQ_COMMAND_REFERENCE } from '../../../page/js/orvane/command-reference.js';

const answers = { open_orvane_manual: null, save_ui_settings: null };
const held = startedPage({ answers });
const $ = (id) => held.page.document.getElementById(id);
const panel = () => $('nq-panel');
const record = () => JSON.parse(held.page.window.localStorage.getItem(UI_SETTINGS_KEY) ?? '{}');
const marked = (id) => [$(id).classList.contains('expert-hl-toggle--on'), $(id).getAttribute('aria-pressed')];

// each save of the settings record also goes to the host
function countSaves(fn) {
  const saves = () => held.fake.calls.filter((c) => c.cmd === 'save_ui_settings').length;
  const before = saves();
  fn();
  return saves() - before;
}

test('the toolbar: 22 buttons in order with three separators, each with an accessible name, the working folder last', () => {
  setOrvaneMode(true);
  const items = [...$('nq-toolbar').children].map((el) => (el.tagName === 'BUTTON' ? el.id : el.className));
  assert.deepEqual(items, [
    'nq-project-btn', 'nq-help-btn', 'nq-manual-btn', 'nq-toolbar-sep',
    'nq-new-btn', 'nq-open-btn', 'nq-save-btn', 'nq-save-as-btn', 'nq-format-btn', 'nq-toolbar-sep',
    'nq-build-btn', 'nq-explicit-btn', 'nq-verbose-btn', 'nq-disasm-btn', 'nq-monitor-btn', 'nq-output-btn', 'nq-toolbar-sep',
    'nq-hl-btn', 'nq-autocomplete-btn', 'nq-lines-btn', 'nq-breakpoints-btn', 'nq-minimap-btn', 'nq-find-btn',
    'nq-zoom-out-btn', 'nq-zoom-in-btn', 'nq-working-folder',
  ]);
  for (const button of $('nq-toolbar').querySelectorAll('button')) {
    assert.ok(button.getAttribute('aria-label'), button.id);
    assert.equal(button.getAttribute('title'), null, `${button.id} has no second tooltip`);
  }
  assert.equal($('nq-help-btn').getAttribute('aria-label'), 'Command help');
  assert.equal($('nq-status').textContent, 'Ready');
  assert.equal($('nq-cursor-pos').textContent, 'Ln 1, Col 1');
});

test('every switch flips its flag, class and pressed state; only the settings among them are saved', () => {
  setOrvaneMode(true);
  const cases = [
    ['nq-hl-btn', null, false],
    ['nq-lines-btn', 'nq-show-lines', false],
    ['nq-minimap-btn', 'nq-show-minimap', false],
    ['nq-project-btn', 'nq-show-project', true, 'nqProjectVisible'],
    ['nq-help-btn', 'nq-show-commands', true, 'nqCommandsVisible'],
    ['nq-explicit-btn', null, true, 'nqExplicit'],
    ['nq-output-btn', 'nq-hide-output', true, 'nqOutputVisible'],
    ['nq-autocomplete-btn', null, true, 'nqAutocompleteEnabled'],
  ];
  assert.deepEqual(NQ_SWITCHES.map((s) => s.id), cases.map(([id]) => id));
  for (const [id, panelClass, saved, key] of cases) {
    const before = NQ_SWITCHES.find((s) => s.id === id).flag.get();
    const saves = countSaves(() => $(id).click());
    const after = !before;
    assert.deepEqual(marked(id), [after, String(after)], id);
    // the right column's class says that it is hidden
    if (panelClass) assert.equal(panel().classList.contains(panelClass), id === 'nq-output-btn' ? !after : after, id);
    assert.equal(saves > 0, saved, `${id} saved`);
    if (key) assert.equal(record()[key], after, `${id} stored`);
    $(id).click();
    assert.deepEqual(marked(id), [before, String(before)], `${id} back`);
  }
});

test('Breakpoints shows a hidden gutter at once, and Line numbers then hides it with one click', () => {
  setOrvaneMode(true);
  if (nqView.linesEnabled) $('nq-lines-btn').click();
  assert.equal(panel().classList.contains('nq-show-lines'), false);
  const saves = countSaves(() => $('nq-breakpoints-btn').click());
  assert.equal(panel().classList.contains('nq-show-lines'), true, 'the gutter is shown');
  assert.deepEqual(marked('nq-lines-btn'), [true, 'true']);
  assert.deepEqual(marked('nq-breakpoints-btn'), [true, 'true']);
  assert.ok(saves > 0, 'the side panels are applied and saved');
  $('nq-lines-btn').click();
  assert.equal(panel().classList.contains('nq-show-lines'), false, 'one click hides it');
  $('nq-lines-btn').click();
});

test('one machine pane at a time; the divider only while one is shown', () => {
  setOrvaneMode(true);
  const state = () => [!$('nq-disasm-panel').hidden, !$('nq-monitor-panel').hidden, !$('nq-panels-resizer').hidden,
    panel().classList.contains('nq-show-disasm')];
  assert.deepEqual(state(), [false, false, false, false]);
  $('nq-monitor-btn').click();
  assert.deepEqual(state(), [false, true, true, true]);
  $('nq-disasm-btn').click();
  assert.deepEqual(state(), [true, false, true, true], 'the disassembly hides the monitor');
  assert.deepEqual(marked('nq-monitor-btn'), [false, 'false']);
  $('nq-disasm-btn').click();
  assert.deepEqual(state(), [false, false, false, false]);
});

test('font size and sizes keep their limits, also when restored', () => {
  setOrvaneMode(true);
  pageState.editorSettings.nqFontSize = 27;
  for (let i = 0; i < 3; i++) _nqZoom(1);
  assert.equal(pageState.editorSettings.nqFontSize, 28);
  assert.equal(record().nqFontSize, 28);
  $('nq-zoom-out-btn').click();
  assert.equal(pageState.editorSettings.nqFontSize, 27);
  assert.equal($('nq-editor').style.fontSize, '27px');
  pageState.editorSettings.nqFontSize = 9;
  for (let i = 0; i < 3; i++) $('nq-zoom-out-btn').click();
  assert.equal(pageState.editorSettings.nqFontSize, 8);

  orvaneEditor.applySettings({ nqFontSize: 40, nqDisasmWidth: 100, nqDisasmPaneWidth: 50 }, true);
  assert.equal(pageState.editorSettings.nqFontSize, 28);
  assert.equal(pageState.editorSettings.nqDisasmWidth, 180);
  assert.equal(panel().style.getPropertyValue('--nq-disasm-width'), '180px');
  assert.equal(panel().style.getPropertyValue('--nq-disasm-pane-width'), '120px');
  assert.equal($('nq-highlight').style.fontSize, '28px');

  pageState.editorSettings.nqCommandListHeight = 10;
  _nqApplyCommandListHeight();
  pageState.editorSettings.nqProjectSymbolsHeight = -5;
  _nqApplyProjectSymbolsHeight();
  assert.equal(panel().style.getPropertyValue('--nq-command-list-height'), '80px');
  assert.equal(panel().style.getPropertyValue('--nq-project-symbols-height'), '48px');
});

// jsdom measures nothing: every handle meets the limit its fallbacks give
test('each drag handle stops at its limits and saves when let go', () => {
  setOrvaneMode(true);
  const { window } = held.page;
  const drag = (id, from, to) => {
    const el = $(id);
    const at = (type, [x, y]) => el.dispatchEvent(new window.MouseEvent(type, { clientX: x, clientY: y, button: 0, bubbles: true }));
    at('pointerdown', from);
    at('pointermove', to);
    return countSaves(() => at('pointerup', to));
  };
  pageState.editorSettings.nqProjectVisible = true;
  pageState.editorSettings.nqCommandsVisible = true;
  const win = window.innerWidth;
  const cases = [
    ['nq-disasm-resizer', 'nqDisasmWidth', [5000, 0], [0, 0], Math.max(240, win - 195 - 220 - 300)],
    ['nq-disasm-resizer', 'nqDisasmWidth', [0, 0], [5000, 0], 180],
    ['nq-panels-resizer', 'nqDisasmPaneWidth', [5000, 0], [0, 0], 480 - 125],
    ['nq-panels-resizer', 'nqDisasmPaneWidth', [0, 0], [5000, 0], 120],
    ['nq-command-resizer', 'nqCommandListHeight', [0, 0], [0, 5000], 420 - 143],
    ['nq-command-resizer', 'nqCommandListHeight', [0, 5000], [0, 0], 80],
    ['nq-symbols-splitter', 'nqProjectSymbolsHeight', [0, 5000], [0, 0], 420 - 96],
    ['nq-symbols-splitter', 'nqProjectSymbolsHeight', [0, 0], [0, 5000], 48],
  ];
  for (const [id, key, from, to, expected] of cases) {
    const saves = drag(id, from, to);
    assert.equal(pageState.editorSettings[key], expected, `${id} ${key}`);
    assert.ok(saves > 0, `${id} saved on release`);
    assert.equal(record()[key], expected);
  }
  // the keys: 16 px a press, the command list without an upper limit
  const key = (id, k) => $(id).dispatchEvent(new window.KeyboardEvent('keydown', { key: k, bubbles: true }));
  pageState.editorSettings.nqCommandListHeight = 1000;
  key('nq-command-resizer', 'ArrowDown');
  assert.equal(pageState.editorSettings.nqCommandListHeight, 1016);
  pageState.editorSettings.nqProjectSymbolsHeight = 50;
  key('nq-symbols-splitter', 'ArrowDown');
  assert.equal(pageState.editorSettings.nqProjectSymbolsHeight, 48);
  key('nq-symbols-splitter', 'ArrowUp');
  assert.equal(pageState.editorSettings.nqProjectSymbolsHeight, 64);
});

test('the command panel: selection follows the search and stays when it is cleared; no match keeps it', () => {
  setOrvaneMode(true);
  const search = (text) => {
    $('nq-command-search').value = text;
    $('nq-command-search').dispatchEvent(new held.page.window.Event('input', { bubbles: true }));
  };
  const listed = () => [...$('nq-command-list').querySelectorAll('button')].map((b) => b.dataset.command);
  const active = () => $('nq-command-list').querySelector('button.active')?.dataset.command;
  nqSelectCommand('print');
  search('raster');
  assert.deepEqual(listed(), ['irq', 'irq_exit', 'wait', 'raster']);
  assert.equal(nqSelectedCommand(), 'irq', 'the first match is selected');
  $('nq-command-list').querySelectorAll('button')[2].click();
  assert.equal(active(), 'wait');
  assert.equal($('nq-command-detail').querySelector('h4').textContent, 'WAIT');
  search('');
  assert.equal(listed().length, 109);
  assert.equal(active(), 'wait', 'clearing the search keeps the selection');
  search('zzz');
  assert.equal($('nq-command-list').textContent, 'No matching commands');
  assert.deepEqual([...$('nq-command-detail').children].map((el) => el.textContent), ['No command selected', 'Try a different search term.']);
  assert.equal(nqSelectedCommand(), 'wait');
  search('<img src=x onerror="globalThis.hit=1"><b>');
  assert.equal(held.page.document.querySelector('#nq-commands-panel img, #nq-commands-panel b'), null);
  search(' Print AT ');
  assert.deepEqual(listed(), ['print at']);
});

test('the card: title, description, syntax with its line breaks, and the block hint only for blocks closed by a keyword', () => {
  setOrvaneMode(true);
  $('nq-command-search').value = '';
  const texts = (name) => {
    nqSelectCommand(name);
    _nqRenderCommandReference(held.page.document);
    return [...$('nq-command-detail').children].map((el) => el.textContent);
  };
  assert.deepEqual(texts('print at'), ['PRINT AT', 'Description', 'Moves the cursor, then prints optional values.', 'Syntax',
    'print at column, row [, expression ...]', 'Usage', 'Use it as a standalone statement. Parts in square brackets are optional.']);
  const card = texts('if');
  assert.equal(card[4], 'if condition then\n  statements\n[else\n  statements]\nend');
  assert.equal(card[6], 'Block command: indent its body and finish it with the indicated closing keyword.');
  assert.equal($('nq-command-list').querySelector('button.active strong').textContent, 'if');
  assert.equal($('nq-command-list').querySelector('button.active span').textContent, 'if condition then');
  const blocks = _NQ_COMMAND_REFERENCE.filter((r) => texts(r.name)[6] === card[6]).map((r) => r.name);
  assert.deepEqual(blocks, ['if', 'for', 'while', 'repeat', 'loop', 'sub', 'fn', 'sprdef', 'times', 'select', 'chardef', 'type']);
  // several forms of one statement (print, cls, poke, graphics, line) and a block closed by a brace (asm) are none
  // a function stands in an expression: its card never says to write it alone
  const valueHint = 'Use it in an expression: it gives a value. Parts in square brackets are optional.';
  const functions = _NQ_COMMAND_REFERENCE.filter((r) => texts(r.name)[6] === valueHint).map((r) => r.name);
  assert.deepEqual(functions, ['peek', 'sprite collision', 'sprite position', 'map query', 'collision', 'getch', 'inkey', 'waitkey',
    'joy', 'mouse', 'reu detect', 'turbo detect', 'string conversion', 'string functions', 'math', 'random', 'trigonometry',
    'number formatting']);
  for (const statement of ['numstr', 'print', 'cls', 'wait', 'sprite', 'inc/dec']) {
    assert.equal(texts(statement)[6], 'Use it as a standalone statement. Parts in square brackets are optional.', statement);
  }
});

test('the status line and the manual button', async () => {
  setOrvaneMode(true);
  _nqSetStatus('line 3: unexpected 5', true);
  assert.equal($('nq-status').textContent, 'line 3: unexpected 5');
  assert.ok($('nq-status').classList.contains('is-error'));
  _nqSetStatus('Ready');
  assert.ok(!$('nq-status').classList.contains('is-error'));
  const before = held.fake.calls.filter((c) => c.cmd === 'open_orvane_manual').length;
  $('nq-manual-btn').click();
  await new Promise((resolve) => setTimeout(resolve, 10));
  assert.equal(held.fake.calls.filter((c) => c.cmd === 'open_orvane_manual').length, before + 1);
  assert.equal($('nq-status').textContent, 'Ready', 'an opened manual says nothing');
  // where no viewer opens it, the host's reason is shown
  answers.open_orvane_manual = () => { throw 'No application is registered as handling this file'; };
  $('nq-manual-btn').click();
  await new Promise((resolve) => setTimeout(resolve, 10));
  const reason = 'The manual could not be opened: No application is registered as handling this file';
  assert.equal($('nq-status').textContent, reason);
  assert.ok($('nq-status').classList.contains('is-error'));
  assert.equal($('vice-toast').textContent.includes(reason), true);
  answers.open_orvane_manual = null;
  setOrvaneMode(false);
});
