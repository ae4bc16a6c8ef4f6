// Find, the minimap's line rule and shift, and the symbol list of the Orvane
// editor: the pure rules as tables, then the find bar and the list on the page.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { startedPage } from '../editors/started-page.js';
import { setOrvaneMode } from '../../../page/js/editors/modes.js';
import { _nqSetText } from '../../../page/js/orvane/editor-view.js';
import { _nqApplyLeftViews } from '../../../page/js/orvane/panel.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { tabsState } from '../../../page/js/docs/tabs.js';
import { _clearProjectSnapshotTimer } from '../../../page/js/docs/snapshots.js';
import { minimapGeometry } from '../../../page/js/views/minimap.js';
import {
  nqFindMatches, nqFindStep, nqLineRole, nqSymbolsOfText, nqLinesOf, _nqOpenFind, _nqRenderProjectSymbols,
} from '../../../page/js/orvane/navigate.js';

test('find: every match, case-insensitive, not overlapping, no limit', () => {
  const cases = [
    // [text, term, match starts]
    ['lda #1\nLDA #2', 'LDA', [0, 7]],
    ['aaaa', 'aa', [0, 2]],
    ['print a', '', []],
    ['print a', 'zz', []],
  ];
  for (const [text, term, want] of cases) assert.deepEqual(nqFindMatches(text, term), want, `${term} in ${text}`);
  assert.equal(nqFindMatches('x\n'.repeat(12000), 'X').length, 12000, 'the text editor stops at 5,000; this finds all');
});

test('find steps: the first for a new search, wrap-around both ways, none without matches', () => {
  const cases = [
    // [count, index, direction, next]
    [3, 2, 1, 0],
    [3, 0, -1, 2],
    [3, 1, 0, 0],
    [3, -1, -1, 0],
    [0, -1, 1, -1],
  ];
  for (const [count, index, direction, want] of cases) assert.equal(nqFindStep(count, index, direction), want, `${count}/${index}/${direction}`);
});

test('minimap line colours', () => {
  const cases = [
    ['   # a note', 'comment'],
    ['REM done', 'comment'],
    ['remark = 1', 'mnemonic'],
    ['start:', 'label'],
    ['  VAR a = 1', 'directive'],
    ['incbin "x.bin"', 'directive'],
    ['variable = 2', 'mnemonic'],
    ['10 print', 'number'],
    ['$ff', 'number'],
    ['%01', 'number'],
    ['%2', 'mnemonic'],
    ['$g', 'mnemonic'],
    ['print a', 'mnemonic'],
    ['   ', null],
  ];
  for (const [line, want] of cases) assert.equal(nqLineRole(line), want, line);
});

test('the minimap shifts only when the lines are taller than it, keeping the view centred', () => {
  const at = (lines, where) => {
    const lineHeight = 21;
    const clientHeight = 600;
    const scrollHeight = lines * lineHeight;
    const scrollTop = where === 'end' ? scrollHeight - clientHeight : 0;
    return minimapGeometry({ entries: lines, perEntry: 2, height: 600, scrollTop, scrollHeight, clientHeight }).offset;
  };
  assert.equal(at(400, 'top'), 0);
  assert.equal(at(400, 'end'), 200);
  assert.equal(at(200, 'end'), 0);
});

test('symbols: labels, subs and functions at the start of a line, in any case', () => {
  const text = 'label start\n  SUB draw()\nrem label x\nfn half(a) = a / 2\nlabelled = 1\nprint "sub x"\nLabel _end2';
  assert.deepEqual(nqSymbolsOfText(text), {
    label: [{ name: 'start', line: 0 }, { name: '_end2', line: 6 }],
    sub: [{ name: 'draw', line: 1 }],
    fn: [{ name: 'half', line: 3 }],
  });
});

test('symbols and lines read again only where the text changed are those of the whole text, edit after edit', () => {
  const start = Array.from({ length: 40 }, (_, i) => (i % 4 ? `print ${i}` : `sub s${i}()`)).join('\n');
  const edits = [
    // [what, the text before -> after]
    ['a letter typed in a sub name', (t) => t.replace('sub s8()', 'sub s8x()')],
    ['a sub made a comment', (t) => t.replace('sub s12()', 'rem sub s12()')],
    ['Enter in the middle: every later line moves', (t) => t.replace('print 13', 'print 13\n')],
    ['a label typed on the new line', (t) => t.replace('print 13\n', 'print 13\nlabel here')],
    ['lines pasted with declarations', (t) => t.replace('print 21', 'print 21\nfn f(a) = a\nlabel p\nsub q()')],
    ['lines deleted across declarations', (t) => t.replace(/print 25[^]*print 30/, 'print 30')],
    ['the first line changed', (t) => `label top\n${t.slice(t.indexOf('\n') + 1)}`],
    ['a line added at the end', (t) => `${t}\nSUB last()`],
    ['a declaration doubled: the equal head and tail overlap', (t) => t.replace('sub s16()', 'sub s16()\nsub s16()')],
    ['a line equal to its neighbours removed', (t) => t.replace('print 2\nprint 3\n', 'print 2\n')],
    ['everything deleted', () => ''],
    ['everything typed again', () => start],
  ];
  let text = start;
  nqSymbolsOfText(text);
  for (const [what, edit] of edits) {
    text = edit(text);
    const kept = nqSymbolsOfText(text);
    const keptLines = nqLinesOf(text);
    // read whole: a text with no line in common first
    nqSymbolsOfText('\u0000');
    assert.deepEqual(kept, nqSymbolsOfText(text), what);
    assert.deepEqual(keptLines, text.split('\n'), what);
  }
  // read at once, more lines than a call may take as arguments
  assert.equal(nqSymbolsOfText('sub s()\n'.repeat(200000)).sub.length, 200000);
});

const held = startedPage({ answers: { save_ui_settings: null } });
after(() => tabsState.tabs.forEach((tab) => _clearProjectSnapshotTimer(tab.id)));
const $ = (id) => held.page.document.getElementById(id);
const key = (el, k, shiftKey = false) => el.dispatchEvent(new held.page.window.KeyboardEvent('keydown', { key: k, shiftKey, bubbles: true, cancelable: true }));

test('the find bar: the selection as term, Enter and Shift+Enter wrap, Escape closes into the editor', () => {
  setOrvaneMode(true);
  const f = $('nq-editor');
  _nqSetText('poke 1\nPOKE 2\nprint "poke"');
  f.focus();
  f.setSelectionRange(0, 4);
  _nqOpenFind();
  const input = $('nq-find-input');
  assert.equal($('nq-find-bar').hidden, false);
  assert.equal(input.value, 'poke');
  assert.equal(held.page.document.activeElement, input);
  assert.equal($('nq-find-count').textContent, '1 / 3');
  const selected = () => [f.selectionStart, f.selectionEnd];
  key(input, 'Enter', true);
  assert.deepEqual(selected(), [21, 25], 'Shift+Enter on the first match wraps to the last');
  key(input, 'Enter');
  assert.deepEqual(selected(), [0, 4], 'Enter on the last wraps to the first');
  assert.equal(held.page.document.activeElement, input, 'a second Enter steps again instead of typing over the match');
  input.value = 'peek';
  input.dispatchEvent(new held.page.window.Event('input'));
  assert.equal($('nq-find-count').textContent, 'No results.');
  assert.ok($('nq-find-count').classList.contains('nq-find-count--none'));
  key(input, 'Escape');
  assert.equal($('nq-find-bar').hidden, true);
  assert.equal(held.page.document.activeElement, f);
  assert.equal(f.value, 'poke 1\nPOKE 2\nprint "poke"');
});

test('a long or multi-line selection does not become the find term', () => {
  setOrvaneMode(true);
  const f = $('nq-editor');
  const long = 'a'.repeat(80);
  _nqSetText(`${long}\nb\nc`);
  $('nq-find-input').value = 'b';
  for (const [start, end] of [[0, 80], [81, 84]]) {
    f.setSelectionRange(start, end);
    _nqOpenFind();
    assert.equal($('nq-find-input').value, 'b', `selection ${start}-${end}`);
  }
  f.setSelectionRange(0, 79);
  _nqOpenFind();
  assert.equal($('nq-find-input').value, 'a'.repeat(79));
  key($('nq-find-input'), 'Escape');
});

test('the symbol list: groups in order, accessible names, a click goes to the line, none says so', () => {
  setOrvaneMode(true);
  pageState.editorSettings.nqProjectVisible = true;
  _nqApplyLeftViews(false);
  const f = $('nq-editor');
  _nqSetText('fn twice(a) = a * 2\nsub draw()\nend\nlabel top');
  _nqRenderProjectSymbols();
  const list = $('nq-project-symbols');
  assert.deepEqual([...list.children].map((r) => r.textContent), ['Labels', 'top', 'Subroutines', 'draw', 'Functions', 'twice']);
  const draw = list.querySelector('.nq-symbol--sub');
  assert.equal(draw.getAttribute('aria-label'), 'draw · line 2');
  draw.click();
  assert.deepEqual([f.selectionStart, f.selectionEnd], [20, 30]);
  _nqSetText('print "label x"');
  _nqRenderProjectSymbols();
  assert.deepEqual([...list.children].map((r) => r.textContent), ['No label, sub, or fn declarations']);
});
