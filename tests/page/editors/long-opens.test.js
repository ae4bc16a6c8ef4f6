// A long program file is read, copied and shown in tasks of their own, the
// listing after the cards: the result is the one a reading and drawing at
// once gives, and a tab switched or closed meanwhile leaves every tab whole.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { getProgram } from '../../../page/js/model/state.js';
import { tabsState, _tabActivate, _tabNew, _tabClose } from '../../../page/js/docs/tabs.js';
import { loadProjectFromFile } from '../../../page/js/docs/program-file.js';
import { until } from '../support/until.js';
import { useLongOpenPage, $, textMode, views, drawnAtOnce } from './long-open-env.js';

const { host } = useLongOpenPage();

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
    // a file another tab holds would show that tab instead
    host.path = `/w/${cases.findIndex((c) => c[0] === name)}/big.json`;
    $('emulator-status').textContent = '';
    const loading = loadProjectFromFile();
    // the host has answered: the file is being read for the tab shown
    await until(() => $('emulator-status').textContent !== '');
    act(target);
    assert.equal(await loading, kept, name);
    // the file is not at fault when its tab is gone
    assert.equal($('emulator-status').textContent, `Program loaded: ${host.path}`, name);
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
