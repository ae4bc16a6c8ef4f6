// Benchmark (not a test): the symbols list under the project tree, drawn
// after every check of the text, for a 5,000-line source: the scan alone, a
// redraw with the same names (most edits) and one with a name changed, which
// builds the rows anew (jsdom, which draws slower than the window), as the
// ratio to the 16 ms a keystroke may take.
// Run: node tests/page/bench/symbols-bench.mjs
import { timeRuns } from './timing.mjs';
import { loadPage } from '../shell/page-fixture.js';
import { standInEditors } from '../support/stand-in-editors.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { symbolsOfText, _expertRenderSymbols } from '../../../page/js/docs/symbols.js';

const KEYSTROKE_MS = 16;
const fmt = (t) => `${t.min.toFixed(2)}/${t.median.toFixed(2)} ms (fastest/median), ${(t.median / KEYSTROKE_MS).toFixed(3)} of a keystroke`;

// a source as a demo grows: a region every 50 lines, a macro every 250, a
// label every 10, a data table with a label every 25, instructions between
const lines = [];
for (let i = 0; lines.length < 5000; i++) {
  if (i % 50 === 0) lines.push(`.region Part${i / 50} ; part ${i / 50}`);
  else if (i % 250 === 1) lines.push(`.macro draw${i}(x, y)`);
  else if (i % 10 === 0) lines.push(`loop${i}: ; step ${i}`);
  else if (i % 25 === 0) lines.push(`  .byte ${i & 255},2,3 :table${i}`);
  else if (i % 50 === 49) lines.push('.endregion');
  else lines.push(`    lda #$${(i & 255).toString(16)} ; load`);
}
const source = lines.join('\n');

// the same source with its last label renamed: every draw builds the rows anew
const renamed = source.replace(/loop(\d+):(?![\s\S]*loop\d+:)/, 'renamed$1:');
let text = source;
const page = loadPage();
standInEditors({ expert: { getText: () => text } });
pageState.expertMode = true;
page.document.getElementById('expert-project-panel').hidden = false;
page.document.getElementById('expert-panel').hidden = false;

const found = symbolsOfText(source);
const items = found.regions.length + found.macros.length + found.labels.length;
const scan = timeRuns(() => symbolsOfText(source), 50);
_expertRenderSymbols();
const same = timeRuns(() => _expertRenderSymbols(), 50);
const redraw = timeRuns(() => {
  text = text === source ? renamed : source;
  _expertRenderSymbols();
}, 20);
console.log(`symbols list, ${lines.length} lines, ${items} symbols`);
console.log(`  scan:                      ${fmt(scan)}`);
console.log(`  redraw, the same names:    ${fmt(same)}`);
console.log(`  redraw, a name changed:    ${fmt(redraw)}`);
page.restore();
