// What the user does while Import ASM reads a long source over several tasks
// stays as they did it: the page answers between the tasks, and the blocks
// read are the whole source's.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { getProgram } from '../../../page/js/model/state.js';
import { tabsState, _getActiveTab, _tabActivate, _tabNew, _tabClose } from '../../../page/js/docs/tabs.js';
import { insertBlock } from '../../../page/js/editors/block-operations.js';
import { newBlockId } from '../../../page/js/model/blocks.js';
import { _importAsmFromPath } from '../../../page/js/editors/asm-files.js';
import { importAsmSource } from '../../../page/js/text/import-source.js';
import { until } from '../support/until.js';
import { useLongOpenPage, task, textMode, views, drawnAtOnce, withoutIds, source } from './long-open-env.js';

useLongOpenPage();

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
