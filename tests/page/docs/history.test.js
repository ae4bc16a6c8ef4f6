import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { startDocsPage } from './docs-fixture.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { doc as live } from '../../../page/js/model/state.js';
import { tabsState, _tabNew, _tabActivate, markTabDirty, markTabClean, _getActiveTab } from '../../../page/js/docs/tabs.js';
import {
  _historyResetCurrent, _historySyncCurrent, _historyUndo, _historyRedo, shrinkState, expandState, blockText, prepareBlockTexts,
} from '../../../page/js/docs/history.js';

// The program written out, as the text editor shows it.
const writeOut = () => live.program.map((b) => (b.isOrgMacro ? `*= $${b.orgAddress}` : `  ${b.mnemonic} ${b.operand}`)).join('\n');

let page;
let editor;
let stop;
beforeEach(() => {
  ({ page, editor, stop } = startDocsPage({}, writeOut));
});
afterEach(() => stop());

const $ = (id) => page.document.getElementById(id);
const tick = () => new Promise((r) => setTimeout(r, 0));
// the state a task took is written into the history after the frame that shows the edit
const written = () => tick().then(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
const buttons = () => [!$('undo-action').disabled, !$('redo-action').disabled];
const lda = (operand) => ({ id: `b${operand}`, mnemonic: 'LDA', operand, rawOperand: operand, addressingMode: 'immediate' });

// One user action: a change and its notice, then the task ends and its frame is painted.
async function edit(change) {
  change();
  markTabDirty();
  await written();
}
const type = (text) => edit(() => { editor.text += text; });
const mnemonics = () => live.program.map((b) => b.mnemonic);

describe('undo and redo', () => {
  test('each keystroke is one step; undo and redo walk them back and forth', async () => {
    pageState.expertMode = true;
    _historySyncCurrent();
    for (const ch of 'abc') await type(ch);
    assert.equal(_getActiveTab().undoStack.length, 3);
    assert.deepEqual(buttons(), [true, false]);
    const seen = [];
    for (let i = 0; i < 3; i++) {
      _historyUndo();
      seen.push(editor.text);
    }
    assert.deepEqual(seen, ['ab', 'a', '']);
    assert.deepEqual(buttons(), [false, true]);
    _historyRedo();
    _historyRedo();
    assert.equal(editor.text, 'ab');
    await written(); // the capture undo schedules finds nothing new
    assert.deepEqual([_getActiveTab().undoStack.length, _getActiveTab().redoStack.length], [2, 1]);
  });

  test('notices within one task are one step, and a change back to the base is none', async () => {
    await edit(() => {
      live.program.push(lda('#1'));
      markTabDirty();
      live.program.push(lda('#2'));
    });
    assert.equal(_getActiveTab().undoStack.length, 1);
    await edit(() => live.program.push(lda('#3')));
    await edit(() => live.program.pop()); // undone by hand
    assert.equal(_getActiveTab().undoStack.length, 3);
    await edit(() => { live.program[1].operand = '#1'; }); // rewritten to the same value
    assert.equal(_getActiveTab().undoStack.length, 3);
    _historyUndo();
    assert.deepEqual(live.program.map((b) => b.operand), ['', '#1', '#2', '#3']);
  });

  test('the state is taken when the task ends: an edit before the frame is a step of its own, and undo finds both', async () => {
    pageState.expertMode = true;
    _historySyncCurrent();
    editor.text = 'a';
    markTabDirty();
    await tick();
    editor.text = 'ab';
    markTabDirty();
    await tick();
    // neither state is written yet: undo writes them first, then undoes the last
    _historyUndo();
    assert.equal(editor.text, 'a');
    _historyUndo();
    assert.equal(editor.text, '');
    // an edit undone in the task that made it
    editor.text = 'c';
    markTabDirty();
    _historyUndo();
    assert.equal(editor.text, '');
  });

  test('a new edit after undo empties redo; undo marks the tab dirty even at the saved state', async () => {
    await edit(() => live.program.push(lda('#1')));
    markTabClean();
    _historyUndo();
    assert.equal(_getActiveTab().dirty, true);
    assert.deepEqual(buttons(), [false, true]);
    await edit(() => live.program.push(lda('#9')));
    assert.deepEqual(buttons(), [true, false]);
  });

  test('each tab keeps its stacks across switches', async () => {
    await edit(() => live.program.push(lda('#1')));
    const second = _tabNew();
    assert.deepEqual(buttons(), [false, false]);
    await edit(() => live.program.push(lda('#2')));
    await edit(() => live.program.push(lda('#3')));
    _historyUndo();
    _tabActivate(1);
    assert.deepEqual([tabsState.tabs[0].undoStack.length, tabsState.tabs[0].redoStack.length], [1, 0]);
    _historyUndo();
    assert.deepEqual(mnemonics(), ['ORG']);
    _tabActivate(second.id);
    assert.deepEqual(buttons(), [true, true]);
    _historyRedo();
    assert.deepEqual(mnemonics(), ['ORG', 'LDA', 'LDA']);
  });

  test('a keystroke left pending when the tab is left stays its own step', async () => {
    pageState.expertMode = true;
    _historySyncCurrent();
    editor.text = 'x';
    markTabDirty(); // no task has passed yet
    _tabNew();
    await tick();
    _tabActivate(1);
    editor.text = 'x';
    _historySyncCurrent();
    _historyUndo();
    assert.equal(editor.text, '');
  });

  test('undo across a mode switch shows the earlier state in the editor on screen', async () => {
    await edit(() => live.program.push(lda('#1')));
    // to the text editor: the text is the program written out
    pageState.expertMode = true;
    editor.text = writeOut();
    _historySyncCurrent();
    await type('\n  LDX #2');
    _historyUndo(); // a text state in the text editor
    assert.equal(editor.text, '*= $0801\n  LDA #1');
    _historyUndo(); // a block state: the text is written from it
    assert.deepEqual(mnemonics(), ['ORG']);
    assert.equal(editor.text, '*= $0801');
    _historyRedo(); // the text is the document while it is shown
    assert.equal(editor.text, '*= $0801\n  LDA #1');
    _historyRedo();
    assert.equal(editor.text, '*= $0801\n  LDA #1\n  LDX #2');

    // back in the block editor (the program follows the text), a text state is read into blocks
    live.program.push(lda('#1'), { ...lda('#2'), mnemonic: 'LDX' });
    pageState.expertMode = false;
    _historySyncCurrent();
    _historyUndo();
    assert.deepEqual(live.program.map((b) => [b.mnemonic, b.addressingMode]), [['ORG', 'implied'], ['LDA', 'immediate']]);
    await tick();
    assert.equal(_getActiveTab().redoStack.length, 1, 'the shown state is the base: no extra step');
  });

  test('the stacks keep the changed span, not a copy per keystroke', async () => {
    pageState.expertMode = true;
    editor.text = 'LDA #$01 ; a line of the source\n'.repeat(3000); // about 96 KB
    _historyResetCurrent();
    for (let i = 0; i < 100; i++) await type('x');
    const tab = _getActiveTab();
    const kept = [...tab.undoStack, ...tab.redoStack].reduce((sum, e) => sum + (e.text ?? e.mid).length, 0);
    assert.equal(tab.undoStack.length, 100);
    assert.ok(kept < 500, `the entries hold ${kept} characters`);
    for (let i = 0; i < 100; i++) _historyUndo();
    assert.equal(editor.text, 'LDA #$01 ; a line of the source\n'.repeat(3000));
  });
});

test('a shrunk entry expands to the state it was made from', () => {
  const cases = [
    ['', ''], ['abc', ''], ['', 'abc'], ['abcdef', 'abXdef'], ['aaaa', 'aa'], ['aa', 'aaaa'], ['xyz', 'abc'],
    ['a\uD83C\uDFB5b', 'a\uD83C\uDFB6b'],
  ];
  for (const [state, neighbour] of cases) {
    const s = { mode: 'expert', text: state };
    const n = { mode: 'expert', text: neighbour };
    assert.deepEqual(expandState(shrinkState(s, n), n), s, `${state} against ${neighbour}`);
  }
  const block = { mode: 'block', text: '{}' };
  assert.deepEqual(shrinkState(block, { mode: 'expert', text: '' }), block);
  // long states are compared a piece at a time: the span found is still the narrowest
  const long = 'x'.repeat(3000);
  const at = (k, ch = 'y') => long.slice(0, k) + ch + long.slice(k + 1);
  const spans = [
    ['the same', long, long, 3000, 0],
    ['the first character', at(0), long, 0, 2999],
    ['the last of the first piece', at(1023), long, 1023, 1976],
    ['the first of the second piece', at(1024), long, 1024, 1975],
    ['the last character', at(2999), long, 2999, 0],
    ['one character more at the end', `${long}x`, long, 3000, 0],
    ['two changes far apart', at(5).slice(0, 2500) + 'z' + long.slice(2501), long, 5, 499],
  ];
  for (const [name, state, neighbour, head, tail] of spans) {
    const s = { mode: 'block', text: state };
    const n = { mode: 'block', text: neighbour };
    const got = shrinkState(s, n);
    assert.deepEqual([got.head, got.tail, expandState(got, n)], [head, tail, s], name);
  }
});

test('the block state reads every change made in place, whatever the block holds', () => {
  const bytes = [1, 2, 3];
  const inner = [{ mnemonic: 'NOP' }];
  live.program = [lda('01'), { id: 'f', mnemonic: 'INCBIN', incBinBytes: bytes }, { id: 'i', mnemonic: 'INCLUDE', includedBlocks: inner }, null];
  live.userMacros = new Map([['m', { params: [], body: [lda('02')] }]]);
  const whole = () => JSON.stringify({ program: live.program, userMacros: [...live.userMacros] });
  const ahead = (blocks) => {
    prepareBlockTexts(blocks);
    return blocks;
  };
  const changes = [
    ['nothing', () => {}],
    ['a field typed', () => { live.program[0].rawOperand = '7F'; }],
    ['a field added', () => { live.program[0].collapsed = true; }],
    ['a field removed', () => { delete live.program[0].collapsed; }],
    ['a field set to undefined', () => { live.program[0].operand = undefined; }],
    ['new bytes loaded', () => { live.program[1].incBinBytes = [9, 8]; }],
    ['an included block changed in place', () => { inner[0].mnemonic = 'RTS'; }],
    ['an included block added in place', () => { inner.push({ mnemonic: 'BRK' }); }],
    ['a block inserted', () => { live.program.splice(1, 0, lda('03')); }],
    ['a macro body changed in place', () => { live.userMacros.get('m').body[0].rawOperand = '04'; }],
    ['the first and the last block changed together', () => {
      live.program[0].rawOperand = '05';
      live.program.splice(-1, 1, lda('06'));
    }],
    ['the last block changed', () => { live.program.at(-1).rawOperand = '07'; }],
    ['a run pasted at the start, in the middle and at the end', () => {
      live.program.splice(0, 0, lda('20'), lda('21'));
      live.program.splice(3, 0, lda('22'), lda('23'), lda('24'));
      live.program.push(lda('25'));
    }],
    ['a run pasted in the middle', () => { live.program.splice(2, 0, lda('26'), lda('27'), lda('28')); }],
    ['copies of the blocks around it pasted', () => { live.program.splice(2, 0, ...live.program.slice(1, 4).map((b) => ({ ...b }))); }],
    ['a run taken out of the middle', () => { live.program.splice(2, 3); }],
    ['the first blocks taken out', () => { live.program.splice(0, 2); }],
    ['the last blocks taken out', () => { live.program.splice(-2, 2); }],
    ['a run replaced by a longer one', () => { live.program.splice(1, 2, lda('29'), lda('2A'), lda('2B')); }],
    ['a run pasted at the end', () => { live.program.push(lda('2C'), lda('2D')); }],
    ['a run pasted at the start', () => { live.program.unshift(lda('2E'), lda('2F')); }],
    ['every block but one taken out', () => { live.program.splice(1); }],
    ['a block replaced by an empty place', () => { live.program[1] = null; }],
    ['a block and the macros changed together', () => {
      live.program[0].rawOperand = '08';
      live.userMacros.delete('m');
    }],
    // an open makes the state of its program before the tab takes it
    ['a program made ahead, then shown as it was', () => { live.program = ahead([lda('0A'), lda('0B')]); }],
    ['a program made ahead, then edited before it is shown', () => {
      const next = ahead([lda('0C'), lda('0D'), lda('0E')]);
      next[1].rawOperand = '0F';
      live.program = next;
    }],
    ['a program made ahead, then shown with macros', () => {
      live.program = ahead([lda('10')]);
      live.userMacros.set('n', { params: [], body: [] });
    }],
    ['a program made ahead in parts, then shown as it was', () => {
      const next = [lda('11'), lda('12'), lda('13'), lda('14'), lda('15')];
      for (const from of [0, 2, 4]) prepareBlockTexts(next, from, from + 2);
      live.program = next;
    }],
    ['a program made ahead in parts, then edited in a part made first', () => {
      const next = [lda('16'), lda('17'), lda('18')];
      prepareBlockTexts(next, 0, 2);
      next[0].rawOperand = '19';
      prepareBlockTexts(next, 2, 4);
      live.program = next;
    }],
    ['the program emptied', () => { live.program.length = 0; }],
    ['a first block again', () => { live.program.push(lda('09')); }],
  ];
  for (const [name, change] of changes) {
    change();
    assert.equal(blockText(), whole(), name);
  }
});
