// Benchmark (not a test): the Orvane editor's per-keystroke text work on
// sources of 1,000 and 5,000 lines: colouring after one typed character (the
// line cache at work), a whole fresh colouring, the completion candidates and
// a format. Prints the times. Run: node tests/page/bench/orvane-text-bench.mjs
import { timeRuns } from './timing.mjs';
import { NqHighlighter } from '../../../page/js/orvane/highlight.js';
import { _nqFormatText } from '../../../page/js/orvane/format.js';
import { nqCompletionCandidates } from '../../../page/js/orvane/complete.js';

const PIECES = ['var n = 3', 'for i = 1 to n', 'print "hello # ", i # count', 'next', 'asm {', 'lda #$01 ; load',
  'sta $d020', '}', 'if n > 2 then', 'color border n', 'end', 'rem a note'];
// every line differs, so a fresh colouring finds nothing cached
const source = (n) => Array.from({ length: n }, (_, i) => `${PIECES[i % PIECES.length]} x${i}`).join('\n');
const fmt = ({ min, median }) => `${min.toFixed(2)} ms (median ${median.toFixed(2)} ms)`;

for (const lines of [1000, 5000]) {
  const text = source(lines);
  const h = new NqHighlighter();
  h.lines(text);
  let k = 0;
  // one character typed in the middle, as a keystroke changes the text
  const keystroke = timeRuns(() => {
    const at = text.length >> 1;
    h.lines(`${text.slice(0, at)}${String.fromCharCode(97 + (k++ % 26))}${text.slice(at)}`);
  }, 50);
  const fresh = timeRuns(() => new NqHighlighter().lines(text), 10);
  const complete = timeRuns(() => nqCompletionCandidates('pr'), 50);
  const format = timeRuns(() => _nqFormatText(text), 10);
  console.log(`${lines} lines: keystroke colouring ${fmt(keystroke)}; fresh colouring ${fmt(fresh)}; `
    + `completion ${fmt(complete)}; format ${fmt(format)}`);
}
