// Typing into the text editor of the started page: what the editor carries
// from key to key (the position maps, with and without folded regions, and
// the block count, prepared when a document opens) stays what a reading of
// the whole text gives, and the check after a pause, run in steps, shows
// the problems a check in one go shows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startedPage } from './started-page.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { setExpertMode } from '../../../page/js/editors/modes.js';
import { setProgram } from '../../../page/js/model/state.js';
import { S, metrics } from '../../../page/js/text/view-state.js';
import { PositionMap } from '../../../page/js/text/projection.js';
import { regionAroundLine } from '../../../page/js/text/regions.js';
import { blockCountOf } from '../../../page/js/text/checks.js';
import { _expertBuildProgramFromText } from '../../../page/js/text/rebuild.js';
import {
  _expertSetSourceText, _expertToggleAllRegions, _expertRefreshProjection, _expertUpdateRegionFolds, _expertUpdateCursor, _expertGetSourceText, _expertGetErrorLines, runValidation,
  _expertSetBreakpointLines, _expertApplyLineNumbers, _expertApplyLineComment,
} from '../../../page/js/text/editor-view.js';
import { _expertApplyHighlight } from '../../../page/js/text/overlay.js';
import { _expertFindOpen, _expertFindClose, _expertFindNavigate } from '../../../page/js/text/find.js';

const held = startedPage();
const $ = (id) => held.page.document.getElementById(id);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const SRC = [
  '* = $C000', '.region Setup', '    lda #1', '    sta $d020', '.endregion', 'start:', '    ldx #0',
  '.region Loop', 'loop:', '    inx', '    bne loop', '.endregion', '    rts', '; end',
].join('\n');

// One edit as the field makes it: told before (it may be refused), made, and told after.
function edit(field, text, { at, to = at, data = '', type = 'insertText' }) {
  const { window } = held.page;
  const from = field.value.indexOf(text) + at;
  const end = field.value.indexOf(text) + to;
  field.setSelectionRange(from, end);
  if (!field.dispatchEvent(new window.InputEvent('beforeinput', { inputType: type, data, cancelable: true, bubbles: true }))) return;
  const v = field.value;
  const start = type === 'deleteContentBackward' && from === end ? from - 1 : from;
  const insert = type === 'insertLineBreak' ? '\n' : data;
  field.value = v.slice(0, start) + insert + v.slice(end);
  field.setSelectionRange(start + insert.length, start + insert.length);
  field.dispatchEvent(new window.InputEvent('input', { inputType: type, data, bubbles: true }));
}

// the edits, each at a piece of text the field shows
const EDITS = [
  ['start:', { at: 2, data: 'x' }],
  ['* = $C000', { at: 0, data: ';' }],
  ['; end', { at: 5, data: 'ing' }],
  ['    rts', { at: 4, to: 7, data: 'brk' }],
  ['    ldx #0', { at: 10, type: 'deleteContentBackward' }],
  ['    ldx #', { at: 2, to: 6, type: 'deleteContentBackward' }],
  ['    rts', { at: 0, type: 'insertLineBreak' }],
  ['stxart:', { at: 7, data: '\n    nop\n    nop' }],
  ['; ending', { at: 0, to: 8, data: '' , type: 'deleteContentBackward' }],
  ['  x #', { at: 5, type: 'insertLineBreak' }],
  ['.region Loop', { at: 0, type: 'insertLineBreak' }],
  ['    rts', { at: 0, type: 'deleteContentBackward' }],
  ['    nop\n    nop', { at: 3, to: 10, type: 'deleteContentBackward' }],
  // inside a region (hidden when folded)
  ['    sta $d020', { at: 13, type: 'insertLineBreak' }],
  ['    sta $d020\n', { at: 14, data: 'x' }],
  ['    sta $d020\nx', { at: 15, type: 'deleteContentBackward' }],
];

const foldButtons = () => [...$('expert-region-folds-inner').children].map((b) => `${b.dataset.sig} ${b.style.top} ${b.textContent}`);

// the folded view and the fold buttons as they stand, and as they are made afresh from the text
function foldedViews() {
  const view = () => {
    _expertUpdateCursor();
    return { shown: S.projection.displayToSource.slice(), lines: S.projection.sourceToDisplay.slice(), buttons: foldButtons(), region: S.region };
  };
  const carried = view();
  S.regionRows = null;
  S.foldKey = '';
  _expertRefreshProjection();
  _expertUpdateRegionFolds();
  return { carried, afresh: view() };
}

test('the position maps, the folded view and the fold buttons carried through typing are those of the whole text, with and without folded regions', () => {
  if (!pageState.expertMode) setExpertMode(true);
  for (const folded of [false, true]) {
    setProgram(_expertBuildProgramFromText(SRC, []));
    _expertSetSourceText(SRC);
    if (folded) _expertToggleAllRegions();
    const field = $('expert-editor');
    assert.equal(S.projection.active, folded);
    for (const [at, change] of EDITS) {
      if (folded && !field.value.includes(at)) continue;
      edit(field, at, change);
      const map = S.map ?? new PositionMap(S.source, S.display, S.projection);
      const whole = new PositionMap(_expertGetSourceText(), field.value, S.projection);
      const name = `${folded ? 'folded' : 'open'}: ${at} ${JSON.stringify(change)}`;
      assert.equal(S.display, field.value, name);
      assert.deepEqual(map.sourceStarts, whole.sourceStarts, name);
      assert.deepEqual(map.displayStarts, whole.displayStarts, name);
      if (S.blocks?.source === S.source) assert.equal(S.blocks.count, blockCountOf(S.source), name);
      const { carried, afresh } = foldedViews();
      assert.deepEqual(carried, afresh, name);
      assert.equal(field.value, S.display, name);
    }
    assert.match(_expertGetSourceText(), folded ? /lda #1/ : /stxart:\n {4}nop/);
  }
});

// a longer text with problems here and there, and a region
const LONG = ['* = $C000', ...Array.from({ length: 300 }, (_, i) => (i % 97 === 5 ? `    lda #$${i}00` : i % 50 === 7 ? `l${i}:` : `    sta $d0${i % 10}0,x`)),
  '.region R', 'l7:', '.endregion', '    jmp nowhere'].join('\n');

test('the blocks of an opened text are counted while the page is idle, and a key typed before that counts them right', async () => {
  if (!pageState.expertMode) setExpertMode(true);
  const field = $('expert-editor');
  _expertSetSourceText(LONG);
  for (let k = 0; k < 100 && S.blocks?.source !== S.source; k++) await pause(10);
  assert.equal(S.blocks?.source, LONG, 'counted after the open');
  assert.equal(S.blocks.count, blockCountOf(LONG));
  _expertSetSourceText(`${LONG}\n; again`);
  edit(field, '; again', { at: 7, data: '\n    nop' });
  assert.equal(S.blocks?.source, S.source);
  assert.equal(S.blocks.count, blockCountOf(S.source));
});

test('the check after a pause, in steps, shows what a check in one go shows', async () => {
  if (!pageState.expertMode) setExpertMode(true);
  const field = $('expert-editor');
  _expertSetSourceText(LONG);
  edit(field, 'jmp nowhere', { at: 11, data: '2' });
  await pause(1200);
  const stepped = { lines: _expertGetErrorLines(), status: $('expert-status').textContent };
  assert.ok(stepped.lines.length >= 3, 'problems are shown');
  runValidation();
  assert.deepEqual({ lines: _expertGetErrorLines(), status: $('expert-status').textContent }, stepped);
});

test('an edit while the check after a pause runs drops the rest of that check: its problems are never shown', async () => {
  if (!pageState.expertMode) setExpertMode(true);
  const field = $('expert-editor');
  const clean = ['* = $C000', 'start:', ...Array.from({ length: 400 }, (_, i) => `    sta $d020,x ; ${i}`), '    jmp start'].join('\n');
  _expertSetSourceText(clean);
  runValidation();
  assert.match($('expert-status').textContent, /OK/);
  // a clock that runs out the check's time after every step: one step a task
  const { performance } = globalThis;
  let asked = 0;
  globalThis.performance = { now: () => 10 * ++asked };
  const shown = [];
  const watch = new held.page.window.MutationObserver(() => shown.push($('expert-status').textContent));
  watch.observe($('expert-status'), { childList: true, characterData: true, subtree: true });
  try {
    edit(field, 'jmp start', { at: 9, data: 'x' });
    asked = 0;
    for (let k = 0; k < 200 && asked === 0; k++) await pause(5);
    assert.ok(asked > 0, 'the check has begun');
    assert.deepEqual(shown, [], 'and has not ended');
    edit(field, 'jmp startx', { at: 10, type: 'deleteContentBackward' });
    await pause(1000);
  } finally {
    globalThis.performance = performance;
    watch.disconnect();
  }
  assert.ok(shown.length > 0 && shown.every((text) => /OK/.test(text)), shown.join(' | '));
});

test('the fold buttons are those of the region lines near the view, and follow it when it scrolls', () => {
  if (!pageState.expertMode) setExpertMode(true);
  const text = Array.from({ length: 300 }, (_, i) => `.region R${i}\n    nop\n.endregion`).join('\n');
  setProgram(_expertBuildProgramFromText(text, []));
  _expertSetSourceText(text);
  const field = $('expert-editor');
  const { lineHeight } = metrics();
  const drawn = () => foldButtons().map((b) => b.split(' ')[0]);
  const near = drawn();
  assert.ok(near.length > 10 && near.length < 100, `${near.length} buttons`);
  assert.equal(near[0], '/r0#1');
  field.scrollTop = 600 * lineHeight;
  field.dispatchEvent(new held.page.window.Event('scroll'));
  const { carried, afresh } = foldedViews();
  assert.deepEqual(carried, afresh);
  assert.ok(drawn().includes('/r200#1') && !drawn().includes('/r0#1'), drawn().join(' '));
  field.scrollTop = 0;
  field.dispatchEvent(new held.page.window.Event('scroll'));
  assert.deepEqual(drawn(), near);
});

test('the palette shows the entry of the caret\'s line as the caret moves and the line changes', () => {
  if (!pageState.expertMode) setExpertMode(true);
  _expertSetSourceText('    lda #1\n    sta $d020\n    lda #2');
  const field = $('expert-editor');
  const active = () => [$('mnemonic-select').value, $('palette-list').querySelector('.palette-item--active')?.dataset.mnemonic];
  for (const [at, mnemonic] of [[3, 'LDA'], [14, 'STA'], [16, 'STA'], [25, 'LDA']]) {
    field.setSelectionRange(at, at);
    _expertUpdateCursor();
    assert.deepEqual(active(), [mnemonic, mnemonic], `caret at ${at}`);
  }
  // an entry the palette no longer marks is marked again at the next keystroke
  $('palette-list').querySelector('.palette-item--active').classList.remove('palette-item--active');
  edit(field, 'lda #2', { at: 6, data: '3' });
  _expertUpdateCursor();
  assert.deepEqual(active(), ['LDA', 'LDA']);
});

test('the region around the caret, kept from key to key, is the one its lines give wherever the caret goes and whatever is typed', () => {
  if (!pageState.expertMode) setExpertMode(true);
  setProgram(_expertBuildProgramFromText(SRC, []));
  _expertSetSourceText(SRC);
  const field = $('expert-editor');
  const walk = (name) => {
    const lines = field.value.split('\n');
    const caretLine = field.value.slice(0, field.selectionStart).split('\n').length - 1;
    assert.deepEqual(S.region, regionAroundLine(lines, caretLine), `${name}, at the caret`);
    let at = 0;
    lines.forEach((line, k) => {
      field.setSelectionRange(at + 1, at + 1);
      _expertUpdateCursor();
      assert.deepEqual(S.region, regionAroundLine(lines, k), `${name}, line ${k}`);
      at += line.length + 1;
    });
  };
  walk('as opened');
  // typing in a line, a region renamed, a region line made and a line added
  for (const [at, change] of [['lda #1', { at: 6, data: '0' }], ['.region Loop', { at: 12, data: 's' }], ['    inx', { at: 0, data: '.endregion ' }],
    ['start:', { at: 6, type: 'insertLineBreak' }]]) {
    // the caret stands on the line first, so the region found there is the one kept
    field.setSelectionRange(field.value.indexOf(at), field.value.indexOf(at));
    _expertUpdateCursor();
    edit(field, at, change);
    _expertUpdateCursor();
    walk(`${at} ${JSON.stringify(change)}`);
  }
});

// What the overlay, the line numbers and the fold buttons show, element by
// element, as a reader or a screen reader meets them.
function drawn() {
  const look = (el) => {
    const attrs = [...el.attributes].filter((a) => a.name !== 'style').map((a) => `${a.name}=${a.value}`).sort();
    return `${el.tagName} ${el.style.cssText} ${attrs.join(' ')} ${el.innerHTML}`;
  };
  return Object.fromEntries(['expert-hl-code', 'expert-line-numbers-inner', 'expert-region-folds-inner']
    .map((id) => [id, [...$(id).children].map(look)]));
}

test('Enter, a Backspace that joins lines and a paste in a text near the longest rewrite only the lines they change, and show what a fresh draw shows', () => {
  if (!pageState.expertMode) setExpertMode(true);
  const lines = ['* = $C000'];
  for (let n = 0; lines.length < 4980; n++) {
    lines.push(`.region Part${n}`, `part${n}:`, '    ldx #$00', `loop${n}:`, '    lda $0400,x', '    sta $d800,x ; copy', '    inx', `    bne loop${n}`, '    .byte 1,2,3,4', '    jsr $ffd2', '.endregion');
  }
  lines.push('; the end');
  const text = lines.join('\n');
  const { window } = held.page;
  const field = $('expert-editor');
  // [where, the edit, lines it adds, all regions folded, the view at the end of the text]
  const CASES = [
    ['loop1:', { at: 3, type: 'insertLineBreak' }, 1],
    ['loop1:', { at: 6, type: 'insertLineBreak' }, 1],
    ['loop1:', { at: 0, type: 'deleteContentBackward' }, -1],
    ['loop1:', { at: 0, data: '    nop\n    nop\n    nop\n', type: 'insertFromPaste' }, 3],
    ['    lda $0400,x\n    sta', { at: 5, to: 20, type: 'deleteContentBackward' }, -1],
    ['* = $C000', { at: 9, type: 'insertLineBreak' }, 1, true],
    ['; the end', { at: 0, type: 'insertLineBreak' }, 1, false, true],
    ['; the end', { at: 0, type: 'deleteContentBackward' }, -1, false, true],
  ];
  pageState.editorSettings.expertLineNumbers = true;
  _expertApplyLineNumbers();
  for (const [at, change, delta, folded = false, atEnd = false] of CASES) {
    const name = `${at} ${JSON.stringify(change)}${folded ? ', folded' : ''}${atEnd ? ', at the end' : ''}`;
    setProgram(_expertBuildProgramFromText(text, []));
    _expertSetSourceText(text);
    _expertSetBreakpointLines([20, 30, 4975]);
    if (folded) _expertToggleAllRegions();
    field.scrollTop = atEnd ? (lines.length - 20) * metrics().lineHeight : 0;
    field.dispatchEvent(new window.Event('scroll'));
    const rows = $('expert-hl-code').childElementCount - 2;
    assert.ok(rows > 20, `${name}: ${rows} rows drawn`);
    const count = { nodes: 0, attributes: 0, texts: 0 };
    const watch = new window.MutationObserver(() => {});
    watch.observe($('expert-editor-wrap'), { subtree: true, childList: true, attributes: true, characterData: true });
    const before = field.value.split('\n').length;
    edit(field, at, change);
    for (const r of watch.takeRecords()) {
      count.nodes += r.addedNodes.length + r.removedNodes.length;
      if (r.type === 'attributes') count.attributes++;
      if (r.type === 'characterData') count.texts++;
    }
    watch.disconnect();
    assert.equal(field.value.split('\n').length, before + delta, `${name}: the edit was made`);
    // the lines the edit replaced and made, and as many taken off or put on at the far end
    assert.ok(count.nodes <= 2 * (Math.abs(delta) + 2), `${name}: ${JSON.stringify(count)} of ${rows} rows`);
    // with regions folded every row below is a region line that moved and shows another source number:
    // its number, label and fold button change, nothing else
    const labels = folded ? 4 * rows : 0;
    assert.ok(count.attributes + count.texts < labels + rows / 4, `${name}: ${JSON.stringify(count)} of ${rows} rows`);
    const carried = drawn();
    for (const id of ['expert-hl-code', 'expert-line-numbers-inner', 'expert-region-folds-inner']) $(id).replaceChildren();
    S.rendered.reset();
    S.gutterRendered.key = '';
    S.foldKey = '';
    _expertApplyHighlight();
    _expertUpdateRegionFolds();
    assert.deepEqual(carried, drawn(), name);
  }
  pageState.editorSettings.expertLineNumbers = false;
  _expertApplyLineNumbers();
  _expertSetBreakpointLines([]);
});

test('Enter and a Backspace that joins lines leave the overlay as tall as the lines it writes: nothing below them grows or shrinks', () => {
  if (!pageState.expertMode) setExpertMode(true);
  const lines = ['* = $C000'];
  while (lines.length < 3000) lines.push('    inx', `    lda $${(lines.length % 256).toString(16).padStart(2, '0')}`);
  const text = lines.join('\n');
  setProgram(_expertBuildProgramFromText(text, []));
  _expertSetSourceText(text);
  const field = $('expert-editor');
  const bottom = () => $('expert-hl-code').lastElementChild;
  for (const [at, change] of [['    inx\n    lda $05', { at: 7, type: 'insertLineBreak' }], ['    inx\n\n    lda $05', { at: 8, type: 'deleteContentBackward' }]]) {
    const before = field.value.split('\n').length;
    const watch = new held.page.window.MutationObserver(() => {});
    watch.observe(bottom(), { attributes: true });
    edit(field, at, change);
    assert.notEqual(field.value.split('\n').length, before, `${change.type}: the edit was made`);
    assert.deepEqual(watch.takeRecords(), [], `${change.type}: the space below the lines was written`);
    watch.disconnect();
    assert.equal(bottom().style.height, '0px');
  }
});

test('a breakpoint stays on its instruction when lines are typed or deleted above it, also beside a folded region', () => {
  if (!pageState.expertMode) setExpertMode(true);
  pageState.editorSettings.expertLineNumbers = true;
  _expertApplyLineNumbers();
  const marked = () => [...$('expert-line-numbers-inner').querySelectorAll('.bp-active')].map((b) => b.textContent);
  const lineOf = (text) => _expertGetSourceText().split('\n').indexOf(text);
  for (const folded of [false, true]) {
    setProgram(_expertBuildProgramFromText(SRC, []));
    _expertSetSourceText(SRC);
    if (folded) _expertToggleAllRegions();
    const field = $('expert-editor');
    field.scrollTop = 0;
    field.dispatchEvent(new held.page.window.Event('scroll'));
    _expertSetBreakpointLines([lineOf('    ldx #0'), lineOf('    rts')]);
    edit(field, 'start:', { at: 0, type: 'insertLineBreak' });
    edit(field, 'start:', { at: 0, data: '    nop\n' });
    const name = folded ? 'folded' : 'open';
    assert.deepEqual(S.breakpoints, [lineOf('    ldx #0'), lineOf('    rts')], name);
    assert.deepEqual(marked(), S.breakpoints.map((l) => String(l + 1)), name);
    edit(field, '\n    nop\nstart:', { at: 1, to: 9, type: 'deleteContentBackward' });
    assert.deepEqual(S.breakpoints, [lineOf('    ldx #0'), lineOf('    rts')], name);
    // the lines commented and uncommented again: the same lines, the same breakpoints (the command
    // types its lines as the window's field does, told before and after)
    const kept = S.breakpoints.slice();
    const { document, InputEvent } = held.page.window;
    document.execCommand = (command, ui, data) => {
      const told = { inputType: 'insertText', data, bubbles: true };
      if (!field.dispatchEvent(new InputEvent('beforeinput', { ...told, cancelable: true }))) return true;
      field.setRangeText(data, field.selectionStart, field.selectionEnd, 'end');
      field.dispatchEvent(new InputEvent('input', told));
      return true;
    };
    try {
      for (const uncomment of [false, true]) {
        field.setSelectionRange(0, field.value.length);
        _expertApplyLineComment(uncomment);
        assert.match(field.value, uncomment ? /^start:$/m : /^\/\/ start:$/m, name);
        assert.deepEqual(S.breakpoints, kept, `${name}, ${uncomment ? 'uncommented' : 'commented'}`);
      }
    } finally {
      delete document.execCommand;
    }
  }
  pageState.editorSettings.expertLineNumbers = false;
  _expertApplyLineNumbers();
  _expertSetBreakpointLines([]);
});

test('find marks and the counter follow the text when it is typed in or a region is folded while the find bar is open', () => {
  if (!pageState.expertMode) setExpertMode(true);
  setProgram(_expertBuildProgramFromText(SRC, []));
  _expertSetSourceText(SRC);
  const field = $('expert-editor');
  field.scrollTop = 0;
  field.dispatchEvent(new held.page.window.Event('scroll'));
  $('expert-find-input').value = 'LDA';
  _expertFindOpen();
  const marks = () => [...$('expert-hl-code').querySelectorAll('mark')].map((m) => m.textContent);
  try {
    assert.deepEqual([marks(), $('expert-find-counter').textContent], [['lda'], '1 / 1']);
    edit(field, 'start:', { at: 0, data: '    LDA #3\n' });
    edit(field, '* = $C000', { at: 0, data: '; ' });
    assert.deepEqual([marks(), $('expert-find-counter').textContent], [['lda', 'LDA'], '1 / 2'], 'typed');
    _expertToggleAllRegions();
    assert.deepEqual([marks(), $('expert-find-counter').textContent], [['LDA'], '1 / 1'], 'folded');
    _expertFindNavigate(1);
    assert.equal(field.value.slice(field.selectionStart, field.selectionEnd), 'LDA');
  } finally {
    _expertFindClose();
  }
});
