// Long files open in steps so that the page answers meanwhile: Import ASM
// reads a source a few thousand lines a task, and a program file is read,
// copied and shown in tasks of their own, the listing after the cards. The
// result is the one a reading and drawing at once gives, and what the user
// does between the steps stays as they did it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startedPage } from './started-page.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { getProgram } from '../../../page/js/model/state.js';
import { _expertGetSourceText } from '../../../page/js/text/editor-view.js';
import { _expertProgramText } from '../../../page/js/text/writer.js';
import { call } from '../../../page/js/shell/hooks.js';
import { tabsState, _getActiveTab, _tabActivate, _tabNew, _tabClose } from '../../../page/js/docs/tabs.js';
import { setExpertMode } from '../../../page/js/editors/modes.js';
import { insertBlock } from '../../../page/js/editors/block-operations.js';
import { newBlockId } from '../../../page/js/model/blocks.js';
import { _importAsmFromPath } from '../../../page/js/editors/asm-files.js';
import { importAsmSource } from '../../../page/js/text/import-source.js';
import { loadProjectFromFile } from '../../../page/js/docs/program-file.js';
import { until } from '../support/until.js';

const host = { project: null };
const held = startedPage({ answers: { load_project: () => ({ ok: true, filePath: '/w/big.json', project: host.project }) } });

const $ = (id) => held.page.document.getElementById(id);
const task = () => new Promise((resolve) => setTimeout(resolve, 0));
const textMode = (on) => {
  if (pageState.expertMode !== on) setExpertMode(on);
};
const views = () => [$('program-list').textContent, $('asm-output').textContent];
// the views of the program shown, drawn at once, with the cards marked as the assembly says
const drawnAtOnce = async () => {
  call('renderProgram');
  await task();
  return views();
};
// blocks as the document holds them, without the ids each reading makes anew
const withoutIds = (blocks) => JSON.parse(JSON.stringify(blocks, (k, v) => (k === 'id' ? undefined : v)));

const PIECES = ['loop@: inx ; count', '  lda #$01', '  sta $d020,x', '!byte 1, 2, 3', '  bne loop@', '; a note @'];
// `count` lines, mostly empty (the page's cards are slow to make here): a piece every 100 lines and
// around line 2,000, where the reading goes on in a new task; "@" is the line's number
const source = (count) => Array.from({ length: count },
  (_, i) => (i % 100 === 0 || Math.abs(i - 2000) < 3 ? PIECES[i % PIECES.length].replace('@', String(i)) : '')).join('\n');

test('Import ASM gives the blocks and the views that reading and drawing it at once give, short or read in several tasks', async () => {
  const cases = [
    ['a few lines', '*= $c000\nstart lda #1\n  sta $d020\n  rts', [false, true]],
    ['data, text and an empty last line', '!byte 1,2\n!text "hi"\n.word $1234\n', [false, true]],
    ['4,500 lines, read in three tasks', source(4500), [false, true]],
  ];
  for (const [name, text, modes] of cases) {
    for (const inText of modes) {
      textMode(inText);
      const what = `${name}, ${inText ? 'text' : 'block'} editor`;
      const count = tabsState.tabs.length;
      await _importAsmFromPath('/src/game.a', text);
      assert.equal(tabsState.tabs.length, count + 1, what);
      // the text editor's program is read from the text it shows
      const reference = withoutIds(importAsmSource(text).blocks);
      if (inText) assert.equal(_expertGetSourceText(), _expertProgramText(importAsmSource(text).blocks), what);
      else assert.deepEqual(withoutIds(getProgram()), reference, what);
      assert.deepEqual(withoutIds(_getActiveTab().program), reference, what);
      const shown = views();
      assert.deepEqual(await drawnAtOnce(), shown, what);
    }
  }
});

test('the page answers while a long source is imported, and what the user does meanwhile stays as done', async () => {
  textMode(false);
  const text = source(4500);
  const whole = withoutIds(importAsmSource(text).blocks);
  const inx = () => ({ id: newBlockId(), mnemonic: 'INX', addressingMode: 'implied', operand: '', rawOperand: '', base: 'hex' });
  // what the user does (to the tab shown or the first tab), and the check that it holds once the import is done
  const cases = [
    ['an edit of the tab shown', () => {
      const edited = _getActiveTab();
      const length = getProgram().length;
      insertBlock(0, inx());
      return () => {
        _tabActivate(edited.id);
        assert.deepEqual([getProgram()[0].mnemonic, getProgram().length], ['INX', length + 1]);
      };
    }],
    ['another tab opened', () => {
      const other = _tabNew();
      return () => assert.ok(tabsState.tabs.includes(other));
    }],
    ['the first tab closed', (first) => {
      _tabClose(first.id);
      return () => assert.ok(!tabsState.tabs.includes(first));
    }],
  ];
  for (const stage of ['while the source is read', 'after the tab opened']) {
    for (const [name, act] of cases) {
      const what = `${name} ${stage}`;
      const first = _tabNew();
      const count = tabsState.tabs.length;
      const before = new Set(tabsState.tabs);
      const importing = _importAsmFromPath('/src/game.a', text);
      await task();
      // the document is never seen half-imported
      assert.equal(_getActiveTab(), first, what);
      assert.equal(tabsState.tabs.length, count, what);
      if (stage === 'after the tab opened') await until(() => _getActiveTab() !== first);
      const shown = _getActiveTab();
      const holds = act(first);
      assert.equal(await importing, 'game.a', what);
      holds();
      await task();
      const shownViews = views();
      assert.deepEqual(await drawnAtOnce(), shownViews, what);
      const imported = tabsState.tabs.filter((tab) => !before.has(tab) && tab.name === 'game.a');
      assert.equal(imported.length, 1, what);
      _tabActivate(imported[0].id);
      // an edit made in the imported tab itself is its first block
      const edited = shown === imported[0] && name === 'an edit of the tab shown';
      assert.deepEqual(withoutIds(getProgram().slice(edited ? 1 : 0)), whole, what);
      assert.deepEqual(await drawnAtOnce(), views(), what);
    }
  }
});

test('a program file opens as drawn at once, and a tab switch or close while it is read leaves every tab whole', async () => {
  textMode(false);
  const blocks = [{ id: 'o', isOrgMacro: true, mnemonic: 'ORG', orgAddress: 'C000', addressingMode: 'implied' },
    ...Array.from({ length: 200 }, (_, i) => ({ id: `b${i}`, mnemonic: 'LDA', addressingMode: 'immediate', rawOperand: `$${(i & 255).toString(16)}`, base: 'hex' }))];
  host.project = { app: 'c64-quorvel', version: 1, program: blocks };
  const cases = [
    ['nothing meanwhile', () => {}, true],
    ['another tab shown', () => _tabActivate(_tabNew().id), true],
    ['the tab closed', (target) => _tabClose(target.id), false],
  ];
  for (const [name, act, kept] of cases) {
    const target = _tabNew();
    $('emulator-status').textContent = '';
    const loading = loadProjectFromFile();
    // the host has answered: the file is being read for the tab shown
    await until(() => $('emulator-status').textContent !== '');
    act(target);
    assert.equal(await loading, kept, name);
    // the file is not at fault when its tab is gone
    assert.equal($('emulator-status').textContent, 'Program loaded: /w/big.json', name);
    if (kept) {
      _tabActivate(target.id);
      assert.equal(getProgram().length, blocks.length, name);
      assert.equal(target.dirty, false, name);
    } else {
      assert.ok(!tabsState.tabs.includes(target), name);
    }
    const shown = views();
    assert.deepEqual(await drawnAtOnce(), shown, name);
  }
});
