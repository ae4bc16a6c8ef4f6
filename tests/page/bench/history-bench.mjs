// Benchmark (not a test): the undo history's work per keystroke (one capture
// after the change notice) in a 1,000-block program and a 5,000-line source,
// as the ratio to the 16 ms a keystroke may take, and the memory the history
// holds after 1,000 keystrokes in the 5,000-line source.
// Run: node --expose-gc tests/page/bench/history-bench.mjs
import { timeRuns } from './timing.mjs';
import { standInEditors } from '../support/stand-in-editors.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { doc as live, setProgram } from '../../../page/js/model/state.js';
import { makeDefaultOrgBlock } from '../../../page/js/model/blocks.js';
import { tabsState, _tabCreate } from '../../../page/js/docs/tabs.js';
import { _historyResetCurrent, _historyFlush, _historyScheduleObserve } from '../../../page/js/docs/history.js';

const KEYSTROKE_MS = 16;
const fmt = (t) => `${t.min.toFixed(2)}/${t.median.toFixed(2)} ms, ${(t.median / KEYSTROKE_MS).toFixed(3)} of a keystroke`;

const editor = { text: '' };
standInEditors({ expert: { getText: () => editor.text } });
const tab = _tabCreate();
tabsState.tabs.push(tab);
tabsState.activeTabId = tab.id;

// one keystroke: the change, its notice, and the capture the next task runs
function keystroke(change) {
  change();
  _historyScheduleObserve();
  _historyFlush();
}

// 1,000 blocks, each edit changing one operand
const blocks = [makeDefaultOrgBlock()];
for (let i = 1; i < 1000; i++) {
  blocks.push({ id: `b${i}`, mnemonic: 'LDA', rawOperand: `#$${(i & 0xff).toString(16)}`, operand: `#$${(i & 0xff).toString(16)}`,
    addressingMode: 'immediate', base: 'hex', validationError: '', collapsed: false, comment: `step ${i}` });
}
setProgram(blocks);
pageState.expertMode = false;
_historyResetCurrent();
let n = 0;
const blockTime = timeRuns(() => keystroke(() => { live.program[500].comment = `edit ${n++}`; }), 200);

// a 5,000-line source, each keystroke adding a character in its middle
const line = (i) => `loop${i}: LDA #$${(i & 0xff).toString(16).padStart(2, '0')} ; a comment on line ${i}`;
const base = Array.from({ length: 5000 }, (_, i) => line(i)).join('\n');
pageState.expertMode = true;
editor.text = base;
_historyResetCurrent();
const at = base.length >> 1;
const textTime = timeRuns(() => keystroke(() => { editor.text = `${editor.text.slice(0, at)}x${editor.text.slice(at)}`; }), 200);

// memory after 1,000 keystrokes: the history's own strings, and the heap it adds
editor.text = base;
_historyResetCurrent();
globalThis.gc?.();
const heapBefore = process.memoryUsage().heapUsed;
for (let i = 0; i < 1000; i++) keystroke(() => { editor.text = `${editor.text.slice(0, at)}x${editor.text.slice(at)}`; });
editor.text = base; // the editor's own text is not the history's
globalThis.gc?.();
const heapAfter = process.memoryUsage().heapUsed;
const kept = tab.undoStack.reduce((sum, e) => sum + 2 * (e.text ?? e.mid).length + 64, 2 * tab.historyState.text.length);

console.log(`capture per keystroke, 1,000 blocks (min/median): ${fmt(blockTime)}`);
console.log(`capture per keystroke, 5,000 lines (min/median):  ${fmt(textTime)}`);
console.log(`history after 1,000 keystrokes on ${base.length.toLocaleString('en')} characters (5,000 lines): `
  + `${tab.undoStack.length} steps, about ${(kept / 1024).toFixed(0)} KiB of states; `
  + `heap grew ${globalThis.gc ? `${((heapAfter - heapBefore) / 1024).toFixed(0)} KiB` : 'unknown (run with --expose-gc)'}; `
  + `a full copy per keystroke would hold ${((1000 * 2 * base.length) / 1024 / 1024).toFixed(0)} MiB`);
