// Benchmark (not a test): reads and rebuilds assembly texts of 1,000 and
// 5,000 lines and one line of 100 KB, and prints the median times with their
// ratio to the 16 ms a keystroke may take (the editor reads the text again on
// every edit): the rebuild with every line read, and the rebuild after a
// keystroke in one line, which reads that line alone.
// Run: node tests/page/bench/text-bench.mjs
import { timeRuns } from './timing.mjs';
import { installEnglish } from '../support/asm-env.js';
import { parseExpertText } from '../../../page/js/text/reader.js';
import { _expertBuildProgramFromText, _expertBuildProgramFromTextWhole } from '../../../page/js/text/rebuild.js';
import { _expertProgramText } from '../../../page/js/text/writer.js';

installEnglish();
const KEYSTROKE_MS = 16;

/** A source of n lines mixing the dialect's forms, foreign lines, comments and regions. */
function source(n) {
  const pattern = [
    (i) => `loop${i}: LDA #$${(i & 0xFF).toString(16).padStart(2, '0')} ; init ${i}`, () => '    STA $D020,X', (i) => `    BNE loop${i}`,
    (i) => `.byte ${[1, 2, 3, 4, 5, 6, 7, 8].map((v) => `$0${v}`).join(', ')} // row ${i}`, () => '.word $C000, $1000', () => '',
    (i) => `.region part${i % 7}`, () => '.if A == #$10', () => '    INX', () => '.else', () => '    DEX', () => '.endif', () => '.endregion',
    () => '!byte 1,2,3', () => '.memset addr=$0400, value=$20, size=1000', () => '.text 1, 2, "SCORE \\"HI\\""', () => '; a comment line',
    () => '.loop X, 10, lp', () => '.next lp', () => '.incbin "pic.bin", $2000', () => 'fade(1, 2)', () => '    JMP ($0314)',
  ];
  const lines = [];
  for (let i = 0; lines.length < n; i++) lines.push(pattern[i % pattern.length](i));
  return lines.join('\n');
}

// the fastest run shows the code's own cost on a busy machine; the median what a user may see
const fmt = (t) => `${t.min.toFixed(1)}/${t.median.toFixed(1)}`.padStart(11);

const cases = [
  ['1,000 lines', source(1000)],
  ['5,000 lines', source(5000)],
  ['one 100 KB operand line', `    LDA ${'('.repeat(100000)}`],
  ['one 100 KB data line', `.byte ${'$FF, '.repeat(25000)}0`],
  ['one 100 KB text line', `.text 1, 1, "${'\\"'.repeat(50000)}`],
];
console.log('times in ms, fastest/median of 11 runs');
console.log('case                           parse     rebuild       write  one line  rebuild (fastest) / keystroke budget');
// the text with a character typed into its middle line
function typedInto(text) {
  const lines = text.split('\n');
  const at = Math.floor(lines.length / 2);
  lines[at] = `${lines[at]}x`;
  return lines.join('\n');
}
for (const [name, text] of cases) {
  const old = _expertBuildProgramFromTextWhole(text, []);
  // warm up the compiler first, as a page that has been edited for a while is
  for (let i = 0; i < 5; i++) _expertProgramText(_expertBuildProgramFromTextWhole(text, old));
  const parse = timeRuns(() => parseExpertText(text), 11);
  const rebuild = timeRuns(() => _expertBuildProgramFromTextWhole(text, old), 11);
  const write = timeRuns(() => _expertProgramText(old), 11);
  // keystrokes in one line: each rebuild goes from the program the one before made
  const texts = [text, typedInto(text)];
  let program = _expertBuildProgramFromText(text, old);
  let k = 0;
  const typed = timeRuns(() => { program = _expertBuildProgramFromText(texts[++k % 2], program); }, 11);
  console.log(`${name.padEnd(26)} ${fmt(parse)} ${fmt(rebuild)} ${fmt(write)} ${fmt(typed)}  ${(rebuild.min / KEYSTROKE_MS).toFixed(2)}`);
}
