// Benchmark (not a test): lays out and builds generated block programs of
// 1,000, 3,000 and 10,000 blocks and prints the times and the growth ratio.
// Run: node tests/page/bench/assembler-bench.mjs
import { timeRuns } from './timing.mjs';
import { doc } from '../../../page/js/model/state.js';
import { parseUserMacros } from '../../../page/js/model/user-macros.js';
import { getProgramLayout } from '../../../page/js/asm/layout.js';
import { buildLabelMap } from '../../../page/js/asm/labels.js';
import { installEnglish } from '../support/asm-env.js';
import * as B from '../support/blocks.js';

installEnglish();
const prgModule = await import('../../../page/js/asm/prg.js').catch(() => null);

/** A program of about n blocks: loops with labels, branches, data, CONST expressions, a macro and its invocations. */
function generate(n) {
  const blocks = [B.org('0801'), B.macro('poke', 'addr, val'), B.ins('LDA', 'immediate', '{val}'), B.ins('STA', 'absolute', 'addr'), B.endm()];
  let i = 0;
  while (blocks.length < n) {
    blocks.push(B.label(`l${i}`), B.ins('LDX', 'immediate', '08'), B.anon(), B.ins('DEX'), B.ins('BNE', 'relative', '-'),
      B.ins('LDA', 'absoluteX', `l${i}`), B.ins('STA', 'zeroPage', 'FB'), B.bytes('1,2,3'), B.invoke('poke', `$D020, ${i % 16}`),
      B.ins('JMP', 'absolute', `l${i}`), B.constant(`c${i}`, `l${i}+1`));
    i++;
  }
  return blocks.slice(0, n);
}


const sizes = [1000, 3000, 10000];
const programs = new Map(sizes.map((n) => [n, generate(n)]));
let inputs = null;
const use = (n) => {
  doc.program = programs.get(n);
  parseUserMacros();
  inputs = { program: doc.program, userMacros: doc.userMacros, options: {} };
};
// Warm the compiler on every size first, so the smallest program is not timed cold.
for (let w = 0; w < 3; w++) {
  for (const n of sizes) {
    use(n);
    buildLabelMap(getProgramLayout(inputs));
    prgModule?.assembleProgramToPrg(inputs);
  }
}
const rows = [];
for (const n of sizes) {
  use(n);
  const layout = timeRuns(() => getProgramLayout(inputs), 15).median;
  const labels = timeRuns(() => buildLabelMap(getProgramLayout(inputs)), 15).median;
  const build = prgModule ? timeRuns(() => prgModule.assembleProgramToPrg(inputs), 9).median : NaN;
  rows.push({ n, layout, labels, build });
}
for (const r of rows) {
  const prg = Number.isNaN(r.build) ? '' : `, PRG build ${r.build.toFixed(2)} ms`;
  console.log(`${String(r.n).padStart(6)} blocks: layout ${r.layout.toFixed(2)} ms, layout+labels ${r.labels.toFixed(2)} ms${prg}`);
}
const ratio = (k) => (rows[2][k] / rows[0][k]).toFixed(2);
const prgRatio = Number.isNaN(rows[0].build) ? '' : `, PRG build ${ratio('build')}`;
console.log(`t(10000)/t(1000): layout ${ratio('layout')}, layout+labels ${ratio('labels')}${prgRatio} (linear is about 10)`);
