// The round trip between the block and the text editor on the started page:
// programs of every kind (drawn at random, from a fixed seed) come back from
// the text with the same blocks, folds and PRG bytes, and loaded file data,
// included blocks and tags survive it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { startedPage } from './started-page.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { getProgram, setProgram } from '../../../page/js/model/state.js';
import { parseUserMacros } from '../../../page/js/model/user-macros.js';
import { _expertProgramText } from '../../../page/js/text/writer.js';
import { _expertGetSourceText } from '../../../page/js/text/editor-view.js';
import { setExpertMode, setOrvaneMode } from '../../../page/js/editors/modes.js';
import { assembleBlocks } from '../text/support/assemble.js';
import { programArb } from '../text/support/programs.js';
import * as B from '../support/blocks.js';

startedPage();

const write = (blocks) => _expertProgramText(blocks);
const prgOf = (blocks) => assembleBlocks(blocks).bytes;

function load(blocks) {
  if (pageState.orvaneMode) setOrvaneMode(false);
  if (pageState.expertMode) setExpertMode(false);
  setProgram(blocks);
  parseUserMacros();
}

// the blocks without what every read gives anew: ids, the labels named after them, the source line
const FLOW_LABEL = /^(_(?:if_else|if_end|while_start|while_end|repeat_start)_)[0-9a-f]{8}$/;
const shape = (blocks) => blocks.map(({ id, _srcLine, _regionFoldSig, ...rest }) => Object.fromEntries(Object.entries(rest)
  .map(([key, value]) => [key, typeof value === 'string' ? value.replace(FLOW_LABEL, '$1') : value])));

test('block → text → block without edits keeps the blocks, their folds and the PRG bytes', () => {
  fc.assert(fc.property(programArb, (blocks) => {
    load(blocks);
    const folds = getProgram().map((b) => Boolean(b.isRegionMacro ? b.regionCollapsed : b.collapsed));
    const text = write(getProgram());
    const bytes = prgOf(getProgram());
    setExpertMode(true);
    assert.equal(_expertGetSourceText(), text);
    setExpertMode(false);
    const once = getProgram();
    // a BYTE block of many values comes back as several blocks: compare where the count stands
    if (once.length === folds.length) assert.deepEqual(once.map((b) => Boolean(b.isRegionMacro ? b.regionCollapsed : b.collapsed)), folds, 'every card keeps its fold');
    assert.equal(write(once), text);
    assert.deepEqual(prgOf(once), bytes);
    setExpertMode(true);
    setExpertMode(false);
    assert.deepEqual(shape(getProgram()), shape(once), 'a second round trip changes no block');
  }), { seed: 20261213, numRuns: 60 });
});

test('loaded INCBIN and SID data, included blocks, folds and tags survive the round trip', () => {
  const region = { ...B.ins('REGION'), isRegionMacro: true, regionName: 'Main', rawOperand: 'Main', regionCollapsed: true, collapsed: true };
  const sid = { ...B.ins('SID'), isSidMacro: true, sidFileName: 'm.sid', sidFile: '/p/m.sid', sidBytes: [0xA9, 0, 0x60], sidLoadAddress: 0x1000,
    sidInitAddress: 0x1000, sidPlayAddress: 0x1003, sidCustomAddress: '', sidTitle: 'T', sidAuthor: 'A' };
  const tagged = { ...B.ins('LDA', 'immediate', '01'), _cgSource: 'curve-editor' };
  const blocks = [B.org('C000'), region, tagged, { ...B.ins('ENDREGION'), isEndRegionMacro: true }, B.incbin([1, 2, 3, 4], '3000'), sid,
    B.include([B.ins('INY')]), B.ins('RTS')];
  load(blocks);
  const bytes = prgOf(getProgram());
  setExpertMode(true);
  setExpertMode(false);
  const after = getProgram();
  assert.deepEqual(prgOf(after), bytes);
  assert.deepEqual(after.find((b) => b.isIncBinMacro).incBinBytes, [1, 2, 3, 4]);
  assert.deepEqual(after.find((b) => b.isSidMacro).sidBytes, [0xA9, 0, 0x60]);
  assert.equal(after.find((b) => b.isIncludeMacro).includedBlocks[0].mnemonic, 'INY');
  assert.equal(after.find((b) => b.isRegionMacro).regionCollapsed, true);
  assert.equal(after.find((b) => b.mnemonic === 'LDA')._cgSource, 'curve-editor');
});
