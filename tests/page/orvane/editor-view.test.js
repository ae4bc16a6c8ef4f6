// The Orvane editor's source surface on the started page: the coloured lines
// and the gutter near the viewport, breakpoints from the gutter, Tab, Format
// and the text, file and dirty state the tabs read.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { startedPage } from '../editors/started-page.js';
import { setOrvaneMode } from '../../../page/js/editors/modes.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { nqView, _nqSetStatus } from '../../../page/js/orvane/panel.js';
import { tabsState } from '../../../page/js/docs/tabs.js';
import { _clearProjectSnapshotTimer } from '../../../page/js/docs/snapshots.js';
import {
  _nqIsDirty, _nqGetText, _nqSetText, _nqSetBreakpointLines, _nqGetBreakpointLines, _nqSetDirty, _nqGotoLine,
} from '../../../page/js/orvane/editor-view.js';

const held = startedPage({ answers: { save_ui_settings: null } });
// edits here mark the tab dirty; no automatic snapshot may outlive the page
after(() => tabsState.tabs.forEach((tab) => _clearProjectSnapshotTimer(tab.id)));
const $ = (id) => held.page.document.getElementById(id);
const gutterButtons = () => [...$('nq-line-numbers-content').querySelectorAll('button')];
const overlayText = () => [...$('nq-highlight-code').querySelectorAll('.nq-line')].map((l) => l.textContent).join('');

function type(text) {
  const f = $('nq-editor');
  f.setRangeText(text, f.selectionStart, f.selectionEnd, 'end');
  f.dispatchEvent(new held.page.window.Event('input', { bubbles: true }));
}

test('the text is coloured near the viewport and the gutter has a button per written line', () => {
  setOrvaneMode(true);
  const source = Array.from({ length: 5000 }, (_, i) => `print "${i}" # line`).join('\n');
  _nqSetText(source);
  assert.equal(_nqGetText(), source);
  const lines = [...$('nq-highlight-code').querySelectorAll('.nq-line')];
  assert.ok(lines.length > 10 && lines.length < 200, `${lines.length} lines written`);
  assert.equal(lines[0].innerHTML, '<span class="nq-kw">print</span> <span class="nq-string">"0"</span> <span class="nq-comment"># line</span>\n');
  assert.equal(gutterButtons().length, lines.length);
  assert.deepEqual([gutterButtons()[0].textContent, gutterButtons()[0].getAttribute('aria-label')], ['1', 'Breakpoint 1']);
  const width = $('nq-panel').style.getPropertyValue('--nq-line-number-width');
  assert.equal(width, `${Math.ceil(4 * pageState.editorSettings.nqFontSize * 0.62 + 28)}px`);
});

// A gutter widened after the field took a long text makes the engine lay the whole text out twice.
test('a new text reaches the field with the gutter already as wide as its line count needs', () => {
  setOrvaneMode(true);
  const f = $('nq-editor');
  const { get, set } = Object.getOwnPropertyDescriptor(held.page.window.HTMLTextAreaElement.prototype, 'value');
  const widthNow = () => $('nq-panel').style.getPropertyValue('--nq-line-number-width');
  const long = Array.from({ length: 1000 }, (_, i) => `x = ${i}`).join('\n');
  for (const [before, after] of [['a = 1', long], [long, 'a = 1']]) {
    _nqSetText(before);
    let widthWritten = null;
    Object.defineProperty(f, 'value', {
      configurable: true,
      get() { return get.call(this); },
      set(v) {
        widthWritten = widthNow();
        set.call(this, v);
      },
    });
    try {
      _nqSetText(after);
    } finally {
      delete f.value;
    }
    assert.equal(f.value, after);
    assert.equal(widthWritten, widthNow(), `${before.length} -> ${after.length} characters`);
  }
});

test('a gutter press toggles the breakpoint of its line and marks the tab dirty', () => {
  setOrvaneMode(true);
  _nqSetText('a = 1\nb = 2\nc = 3');
  _nqSetBreakpointLines([2, -1, 2, 1.5, 'x']);
  assert.deepEqual(_nqGetBreakpointLines(), [2]);
  const press = (k) => gutterButtons()[k].dispatchEvent(new held.page.window.MouseEvent('mousedown', { bubbles: true }));
  const kept = gutterButtons()[1];
  press(1);
  assert.deepEqual(_nqGetBreakpointLines(), [1, 2]);
  assert.equal(gutterButtons()[1], kept, 'the gutter keeps its buttons');
  assert.deepEqual(gutterButtons().map((b) => b.classList.contains('bp-active')), [false, true, true]);
  press(2);
  assert.deepEqual(_nqGetBreakpointLines(), [1]);
});

test('typing, Tab and Format keep the overlay equal to the text', () => {
  setOrvaneMode(true);
  _nqSetText('');
  _nqSetDirty(false);
  const f = $('nq-editor');
  f.focus();
  type('if a then\nprint a');
  f.dispatchEvent(new held.page.window.KeyboardEvent('keydown', { key: 'Tab', bubbles: true, cancelable: true }));
  type('\nend');
  assert.equal(f.value, 'if a then\nprint a  \nend');
  assert.ok(_nqIsDirty());
  assert.equal(overlayText(), `${f.value}\n`);
  f.setSelectionRange(13, 13); // after "pri"
  $('nq-format-btn').click();
  assert.equal(f.value, 'if a then\n  print a\nend');
  assert.deepEqual([f.selectionStart, f.selectionEnd], [15, 15], 'the caret stays after "pri"');
  assert.equal(overlayText(), `${f.value}\n`);
  assert.equal($('nq-status').textContent, 'Format Orvane source');
});

// A frame that repaints anything costs the page thread a whole pass: a keystroke is
// shown in one frame, and what a late ask (the selection's change) finds unchanged is
// not written again.
test('a keystroke is shown in one frame: nothing is left for a frame after it', async () => {
  setOrvaneMode(true);
  _nqSetText(Array.from({ length: 300 }, (_, i) => `sub s${i}()\n  print ${i}\nend`).join('\n'));
  const f = $('nq-editor');
  f.focus();
  f.setSelectionRange(12, 12);
  // the page's own frames still due run out first (however late a loaded machine runs them)
  await new Promise((resolve) => setTimeout(resolve, 100));
  const realFrame = globalThis.requestAnimationFrame ?? ((fn) => setTimeout(fn, 16));
  await new Promise((resolve) => realFrame(() => realFrame(resolve)));
  const saved = globalThis.requestAnimationFrame;
  let due = [];
  globalThis.requestAnimationFrame = (fn) => due.push(fn);
  const frame = () => {
    const now = due;
    due = [];
    for (const fn of now) fn(0);
  };
  const written = new held.page.window.MutationObserver(() => {});
  try {
    frame();
    type('x');
    frame();
    assert.equal(due.length, 0, 'the caret, minimap and symbol list are done in the keystroke\'s frame');
    assert.equal($('nq-cursor-pos').textContent, 'Ln 2, Col 5');
    for (const id of ['nq-caret', 'nq-cursor-pos']) {
      written.observe($(id), { attributes: true, childList: true, characterData: true, subtree: true });
    }
    held.page.document.dispatchEvent(new held.page.window.Event('selectionchange'));
    frame();
    assert.deepEqual(written.takeRecords().map((r) => `${r.type} of ${r.target.id || r.target.nodeName}`), [],
      'the same caret place and status are not written again');
    f.setSelectionRange(14, 14);
    held.page.document.dispatchEvent(new held.page.window.Event('selectionchange'));
    frame();
    assert.equal($('nq-cursor-pos').textContent, 'Ln 2, Col 6');
    assert.ok(written.takeRecords().some((r) => r.target.id === 'nq-caret'), 'a moved caret is placed again');
  } finally {
    written.disconnect();
    globalThis.requestAnimationFrame = saved;
  }
});

test('with colouring off the overlay holds the plain text', () => {
  setOrvaneMode(true);
  nqView.highlightEnabled = false;
  try {
    _nqSetText('print "<b>" & 1');
    assert.equal($('nq-highlight-code').textContent, 'print "<b>" & 1\n');
    assert.equal($('nq-highlight-code').querySelector('.nq-string'), null);
  } finally {
    nqView.highlightEnabled = true;
  }
});

test('going to a line selects it whole; past the end the last line, a negative index nothing', () => {
  setOrvaneMode(true);
  _nqSetText('var a\nprint a\nend');
  const f = $('nq-editor');
  const cases = [
    // [line index, selection]
    [1, [6, 13]],
    [0, [0, 5]],
    [99, [14, 17]],
    [-1, [14, 17]],
  ];
  for (const [line, want] of cases) {
    _nqGotoLine(line);
    assert.deepEqual([f.selectionStart, f.selectionEnd], want, `line ${line}`);
  }
  f.setSelectionRange(9, 9);
  f.dispatchEvent(new held.page.window.Event('keyup'));
  assert.equal($('nq-cursor-pos').textContent, 'Ln 2, Col 4');
});

test('completion: arrows, Enter, Tab, Escape and a press, each commit one edit', () => {
  setOrvaneMode(true);
  _nqSetText('');
  const f = $('nq-editor');
  f.focus();
  const key = (k) => f.dispatchEvent(new held.page.window.KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true }));
  const popup = () => $('nq-ac');
  const offered = () => (popup()?.hidden ? [] : [...popup().querySelectorAll('.nq-ac-item')].map((r) => r.firstChild.textContent));
  type('c');
  assert.deepEqual(offered(), [], 'one letter offers nothing');
  type('o');
  assert.deepEqual(offered(), ['color', 'const', 'continue', 'cos']);
  key('Enter');
  assert.equal(f.value, 'co', 'Enter without an active entry leaves the text');
  key('ArrowUp');
  key('ArrowDown');
  key('Enter');
  assert.equal(f.value, 'color');
  assert.deepEqual(offered(), []);
  type(' pri');
  key('Tab');
  assert.equal(f.value, 'color print');
  assert.deepEqual(offered(), ['print#'], 'the committed word is offered its longer form');
  key('Escape');
  assert.deepEqual(offered(), []);
  type('\nsp');
  popup().querySelectorAll('.nq-ac-item')[1].dispatchEvent(new held.page.window.MouseEvent('mousedown', { bubbles: true }));
  assert.equal(f.value, 'color print\nspeed');
  assert.equal(held.page.document.activeElement, f);
});

test('a paste or Enter that would make the source longer than the editor holds is not made, and says why', () => {
  setOrvaneMode(true);
  const f = $('nq-editor');
  const before = (inputType, data, at = f.value.length) => {
    _nqSetStatus('');
    f.setSelectionRange(at, at);
    const ev = new held.page.window.InputEvent('beforeinput', { inputType, data, bubbles: true, cancelable: true });
    f.dispatchEvent(ev);
    return !ev.defaultPrevented;
  };
  const refused = 'The text would grow beyond what the editor holds (at most 5000 lines and 256 KiB), so the edit is not made.';
  _nqSetText(`${'print 1\n'.repeat(4998)}end`);
  const cases = [
    ['a paste of two more lines', 'insertFromPaste', '\nx\ny', false],
    ['Enter for the last line the editor holds', 'insertLineBreak', null, true],
    ['a paste of a line of 256 KiB', 'insertFromPaste', 'x'.repeat(256 * 1024), false],
    ['a letter', 'insertText', 'x', true],
    ['a deletion', 'deleteContentBackward', null, true],
  ];
  for (const [name, inputType, data, made] of cases) {
    assert.equal(before(inputType, data), made, name);
    assert.deepEqual([$('nq-status').textContent, $('nq-status').classList.contains('is-error')], made ? ['', false] : [refused, true], name);
  }
  assert.equal(_nqGetText(), `${'print 1\n'.repeat(4998)}end`);
});
