// A loaded program file reads the files it names into its own block list
// before the list reaches the tab: a tab switch while the host answers leaves
// the tab switched to untouched, and the loaded tab gets the data.
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { startDocsPage } from './docs-fixture.js';
import { provide } from '../../../page/js/shell/hooks.js';
import { doc as live } from '../../../page/js/model/state.js';
import { tabsState, _tabCreate, _getActiveTab } from '../../../page/js/docs/tabs.js';
import { _applyProjectPayload } from '../../../page/js/docs/program-file.js';

let stop;
let sent;
let release;
beforeEach(() => {
  ({ stop } = startDocsPage({}, () => ''));
  sent = [];
  let open = () => {};
  const gate = new Promise((resolve) => { open = resolve; });
  release = open;
  const reload = (kind) => async (blocks, path) => {
    sent.push([kind, path, blocks.length]);
    await gate;
    for (const b of blocks) if (b.isIncBinMacro) b.incBinBytes = [kind.length];
  };
  provide({ reloadIncludeBlocks: reload('include'), reloadIncBinBlocks: reload('incbin'), reloadSidBlocks: reload('sid') });
});
afterEach(() => stop());

const payload = () => ({
  app: 'c64-quorvel', version: 1,
  program: [{ id: 'o', isOrgMacro: true, mnemonic: 'ORG', orgAddress: 'C000' },
    { id: 'i', isIncBinMacro: true, mnemonic: 'INCBIN', incBinFile: 'a.bin', incBinAddress: '$2000', incBinBytes: [] }],
});

test('the three reloads get the loaded list and the file\'s path, in order', async () => {
  const applying = _applyProjectPayload(payload(), { sourceFilePath: '/w/demo.json' });
  release();
  assert.equal(await applying, true);
  assert.deepEqual(sent, [['include', '/w/demo.json', 2], ['incbin', '/w/demo.json', 2], ['sid', '/w/demo.json', 2]]);
  assert.deepEqual(live.program.find((b) => b.isIncBinMacro).incBinBytes, [3]);
});

test('a tab switch while the files are read leaves the other tab as it was', async () => {
  const loading = _getActiveTab();
  const other = _tabCreate();
  other.program = [{ id: 'x', mnemonic: 'NOP', addressingMode: 'implied' }];
  tabsState.tabs.push(other);
  const applying = _applyProjectPayload(payload(), { sourceFilePath: '/w/demo.json' });
  await new Promise((resolve) => setTimeout(resolve, 0));
  // the user goes to the other tab
  tabsState.activeTabId = other.id;
  live.program = JSON.parse(JSON.stringify(other.program));
  const before = JSON.stringify(live.program);
  release();
  assert.equal(await applying, true);
  assert.equal(JSON.stringify(live.program), before);
  assert.equal(loading.filePath, '/w/demo.json');
  assert.deepEqual(loading.program.find((b) => b.isIncBinMacro).incBinBytes, [3]);
});
