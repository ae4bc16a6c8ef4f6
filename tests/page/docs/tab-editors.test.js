// Two tabs shown in different editors, in the started page: a switch leaves
// each tab its own program whichever editors the two are shown in (the text
// typed in the tab left is never read into the next one), and a text tab's
// typed lines are unsaved work before they are read into blocks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startedPage } from '../editors/started-page.js';
import { setExpertMode, setOrvaneMode } from '../../../page/js/editors/modes.js';
import { doc as live } from '../../../page/js/model/state.js';
import { call } from '../../../page/js/shell/hooks.js';
import { editorOf } from '../../../page/js/shell/editors.js';
import { tabsState, _getActiveTab, _tabNew, _tabActivate, isTabModified } from '../../../page/js/docs/tabs.js';

const held = startedPage({ answers: { save_ui_settings: null } });
const $ = (id) => held.page.document.getElementById(id);
const mnemonics = () => live.program.map((b) => b.mnemonic);

// a line typed at the end of an editor's field, as one input event
function typeLine(id, line) {
  const field = $(id);
  field.value += `\n${line}`;
  field.setSelectionRange(field.value.length, field.value.length);
  field.dispatchEvent(new held.page.window.InputEvent('input', { inputType: 'insertText', data: line, bubbles: true }));
}

const show = {
  block() {
    setOrvaneMode(false);
    setExpertMode(false);
  },
  expert: () => setExpertMode(true),
  nq: () => setOrvaneMode(true),
};

// what was done in the tab left, and what it then holds
const WORK = {
  block() {
    live.program.push({ id: 'typed', mnemonic: 'DEY', addressingMode: 'implied', rawOperand: '', operand: '' });
    call('markTabDirty');
  },
  expert: () => typeLine('expert-editor', '    dey'),
  nq: () => typeLine('nq-editor', 'print 7'),
};

test('a switch between tabs in any two editors leaves each tab its own program', () => {
  for (const to of Object.keys(show)) {
    for (const from of Object.keys(show)) {
      const where = `${from} -> ${to}`;
      const a = _tabNew();
      show[to]();
      live.program.push({ id: 'a1', mnemonic: 'INX', addressingMode: 'implied', rawOperand: '', operand: '' });
      call('markTabDirty');
      if (to === 'expert') editorOf('expert').syncFromProgram();
      const programA = mnemonics();
      const b = _tabNew();
      show[from]();
      WORK[from]();
      _tabActivate(a.id);
      assert.equal(_getActiveTab().id, a.id, where);
      assert.deepEqual(mnemonics(), programA, where);
      _tabActivate(b.id);
      if (from === 'nq') assert.match($('nq-editor').value, /print 7$/, where);
      if (from === 'expert') assert.match($('expert-editor').value, /dey$/, where);
      _tabActivate(a.id);
      assert.deepEqual(mnemonics(), programA, where);
    }
  }
  assert.ok(tabsState.tabs.length > 9);
});

test('typed lines make a text tab modified before they are read into blocks, shown or left', () => {
  show.block();
  const other = _tabNew();
  const text = _tabNew();
  show.expert();
  assert.equal(isTabModified(text), false, 'an untouched tab');
  typeLine('expert-editor', '    inx');
  assert.deepEqual(mnemonics(), ['ORG'], 'the blocks are read later');
  assert.equal(isTabModified(text), true, 'shown');
  _tabActivate(other.id);
  assert.equal(isTabModified(text), true, 'left');
});

test('a tab holds what the editor showing it holds: lines typed and taken away again leave nothing to ask about', () => {
  const empty = '* = $0801';
  const takeAway = () => {
    const field = $('expert-editor');
    field.value = empty;
    field.dispatchEvent(new held.page.window.InputEvent('input', { inputType: 'deleteContentBackward', bubbles: true }));
  };
  // the program still holds the line read before: the text says the tab is empty
  show.block();
  const read = _tabNew();
  show.expert();
  typeLine('expert-editor', '    inx');
  show.block();
  show.expert();
  assert.deepEqual(mnemonics(), ['ORG', 'INX']);
  takeAway();
  assert.deepEqual(mnemonics(), ['ORG', 'INX'], 'the blocks are read later');
  assert.equal(isTabModified(read), false, 'shown as an empty text, with the blocks read before');

  // left as text and come back to, the tab's record keeps the text it was left with
  const other = _tabNew();
  const left = _tabNew();
  show.expert();
  typeLine('expert-editor', '    sec');
  _tabActivate(other.id);
  _tabActivate(left.id);
  takeAway();
  show.block();
  assert.deepEqual(mnemonics(), ['ORG']);
  assert.equal(isTabModified(left), false, 'shown as blocks, emptied in the text before');
  live.program.push({ id: 'kept', mnemonic: 'DEY', addressingMode: 'implied', rawOperand: '', operand: '' });
  call('markTabDirty');
  assert.equal(isTabModified(left), true, 'a block added');
});
