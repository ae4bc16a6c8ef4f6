// A tab holds two documents: its block program and its Orvane source. Each
// keeps its own unsaved mark; a save clears the mark of what it wrote only,
// and the save on closing writes each modified one in its own editor.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startedPage } from '../editors/started-page.js';
import { setOrvaneMode } from '../../../page/js/editors/modes.js';
import { call } from '../../../page/js/shell/hooks.js';
import { doc as live } from '../../../page/js/model/state.js';
import { tabsState, _getActiveTab, _tabNew, _closeTabsWithConfirm, isTabModified } from '../../../page/js/docs/tabs.js';
import { nqSourceModified } from '../../../page/js/orvane/files.js';

const nqAnswers = [];
const answers = {
  save_ui_settings: null,
  quit_app: null,
  save_project: () => ({ ok: true, filePath: '/w/prog.json' }),
  save_nq_file: () => nqAnswers.shift() ?? { ok: true, filePath: '/w/src.nq' },
};
const held = startedPage({ answers });
const $ = (id) => held.page.document.getElementById(id);
const sent = (cmd) => held.fake.calls.filter((c) => c.cmd === cmd);

async function settle() {
  for (let i = 0; i < 10; i++) await new Promise((r) => setTimeout(r, 0));
}

const edits = {
  program() {
    setOrvaneMode(false);
    live.program.push({ id: `b${live.program.length}`, mnemonic: 'NOP', rawOperand: '', operand: '', addressingMode: 'implied', base: 'hex' });
    call('markTabDirty');
  },
  source() {
    setOrvaneMode(true);
    const field = $('nq-editor');
    field.value += '\nprint "TYPED"';
    field.dispatchEvent(new held.page.window.Event('input', { bubbles: true }));
  },
};

async function saveOnClosing() {
  $('exit-app').click();
  await settle();
  $('app-exit-save').click();
}

const saves = {
  async 'Ctrl+S in the block editor'() {
    setOrvaneMode(false);
    held.page.document.dispatchEvent(new held.page.window.KeyboardEvent('keydown', { key: 's', ctrlKey: true, bubbles: true }));
  },
  async 'Ctrl+S in the Orvane editor'() {
    setOrvaneMode(true);
    held.page.document.dispatchEvent(new held.page.window.KeyboardEvent('keydown', { key: 's', ctrlKey: true, bubbles: true }));
  },
  async 'Save in the Orvane editor'() {
    setOrvaneMode(true);
    $('nq-save-btn').click();
  },
  async 'Save on closing, from the block editor'() {
    setOrvaneMode(false);
    await saveOnClosing();
  },
  async 'Save on closing, from the Orvane editor'() {
    setOrvaneMode(true);
    await saveOnClosing();
  },
};

const marks = (tab) => ({ program: Boolean(tab.dirty), source: nqSourceModified(tab), modified: isTabModified(tab) });

test('each document of a tab keeps its own mark: a save clears what it wrote, the save on closing writes both', async () => {
  const cases = [
    // [documents edited, the save, marks left]
    [['program'], 'Ctrl+S in the block editor', { program: false, source: false, modified: false }],
    [['source'], 'Ctrl+S in the block editor', { program: false, source: true, modified: true }],
    [['program', 'source'], 'Ctrl+S in the block editor', { program: false, source: true, modified: true }],
    [['program', 'source'], 'Ctrl+S in the Orvane editor', { program: true, source: false, modified: true }],
    [['source'], 'Save in the Orvane editor', { program: false, source: false, modified: false }],
    [['program', 'source'], 'Save in the Orvane editor', { program: true, source: false, modified: true }],
    [['source'], 'Save on closing, from the block editor', { program: false, source: false, modified: false }],
    [['program', 'source'], 'Save on closing, from the block editor', { program: false, source: false, modified: false }],
    [['program', 'source'], 'Save on closing, from the Orvane editor', { program: false, source: false, modified: false }],
  ];
  for (const [edited, save, left] of cases) {
    const label = `${edited.join(' and ')} edited, ${save}`;
    await _closeTabsWithConfirm(tabsState.tabs.slice(), { ask: false });
    setOrvaneMode(false);
    const tab = _tabNew();
    for (const what of edited) edits[what]();
    const quits = sent('quit_app').length;
    const nqWrites = sent('save_nq_file').length;
    const programWrites = sent('save_project').length;
    await saves[save]();
    await settle();
    assert.equal(_getActiveTab(), tab, label);
    assert.deepEqual(marks(tab), left, label);
    if (!left.source && edited.includes('source')) {
      assert.match(sent('save_nq_file').at(-1).args.content, /print "TYPED"$/, label);
      assert.equal(sent('save_nq_file').length, nqWrites + 1, label);
    }
    // an Orvane save never writes the program; the save on closing writes it when it was edited
    const programWritten = save.includes('block editor') ? !save.startsWith('Save on closing') || edited.includes('program')
      : save.startsWith('Save on closing') && edited.includes('program');
    assert.equal(sent('save_project').length, programWrites + (programWritten ? 1 : 0), `${label}: the program is written`);
    if (save.startsWith('Save on closing')) assert.equal(sent('quit_app').length, quits + 1, `${label}: the app ends`);
  }
});

test('a cancelled or failed save of the source on closing keeps its mark and the app open', async () => {
  for (const answer of [{ canceled: true }, { ok: false, error: 'Disk full' }]) {
    await _closeTabsWithConfirm(tabsState.tabs.slice(), { ask: false });
    setOrvaneMode(false);
    const tab = _tabNew();
    edits.source();
    const quits = sent('quit_app').length;
    nqAnswers.push(answer);
    await saveOnClosing();
    await settle();
    assert.deepEqual([marks(tab).source, isTabModified(tab), sent('quit_app').length], [true, true, quits], JSON.stringify(answer));
  }
});
