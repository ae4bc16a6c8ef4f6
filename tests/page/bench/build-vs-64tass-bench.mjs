// Benchmark (not a test): builds block programs of 1,000, 10,000 and 50,000
// blocks in four mixes from the block list to the PRG, and 64tass on the same
// program written as source, in the same run. Prints the median of several
// runs after a warm-up (and the fastest), the ratio to 64tass, 64tass's own
// start-up (an empty file) apart, and the growth from 10,000 to 50,000
// blocks. Checks that both make the same bytes.
// Run: node tests/page/bench/build-vs-64tass-bench.mjs [runs]
import { performance } from 'node:perf_hooks';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { collectUserMacros } from '../../../page/js/model/user-macros.js';
import { assembleProgramToPrg } from '../../../page/js/asm/prg.js';
import { assemblyInputs } from '../../../page/js/asm/layout.js';
import { installEnglish, has64tass } from '../support/asm-env.js';
import { blocksToSource } from '../support/to-64tass.js';
import * as B from '../support/blocks.js';

installEnglish();
const RUNS = Number(process.argv[2]) || 9;
const WARM_UP = 3;
const SIZES = [1000, 10000, 50000];
// a new section at $1000 every so many blocks keeps every program inside 64 KiB
const SECTION = 8000;

const imm = (m, v) => B.ins(m, 'immediate', v);

/** Ten blocks per group; `i` numbers the group. Each mix returns blocks and, where to-64tass has no form, its own source lines. */
const MIXES = {
  'plain instructions': (i) => [imm('LDA', '01'), B.ins('STA', 'absolute', 'D020'), imm('LDX', '10'), B.ins('INX'), B.ins('DEX'),
    B.ins('TAY'), B.ins('LDA', 'absoluteX', 'C000'), B.ins('STA', 'zeroPage', 'FB'), B.ins('CLC'), imm('ADC', `${(i % 200).toString(16)}`)],
  'labels and branches': (i) => [B.label(`l${i}`), imm('LDX', '08'), B.anon(), B.ins('DEX'), B.ins('BNE', 'relative', '-'),
    B.ins('LDA', 'absoluteX', `l${i}`), B.ins('BEQ', 'relative', `l${i}`), B.ins('JSR', 'absolute', `l${i}`), B.ins('STA', 'zeroPage', 'FB'), B.ins('JMP', 'absolute', `l${i}`)],
  'label+1 every 10th': (i) => [B.label(`l${i}`), imm('LDA', '01'), B.ins('STA', 'absolute', 'D020'), imm('LDX', '10'), B.ins('INX'),
    B.ins('DEX'), B.ins('TAY'), B.ins('STA', 'zeroPage', 'FB'), B.ins('CLC'), imm('LDA', `${i % 2 ? '>' : '<'}l${i}+1`)],
  'CONST and macros': (i) => [B.label(`l${i}`), B.constant(`k${i}`, `l${i}+${i % 7}`), B.invoke('poke', `$D020, ${i % 16}`),
    B.ins('LDA', 'absolute', `k${i}`), B.ins('STA', 'zeroPage', 'FB'), imm('LDX', '01'), B.ins('INX'),
    B.invoke('poke', `k${i}, $${(i % 256).toString(16)}`), B.ins('DEX'), B.ins('NOP')],
};

const MACRO_BLOCKS = () => [B.macro('poke', 'addr, val'), B.ins('LDA', 'immediate', '{val}'), B.ins('STA', 'absolute', 'addr'), B.endm()];
const MACRO_SOURCE = ['poke .macro addr, val', '  lda #\\val', '  sta @w \\addr', '  .endm'];

function generate(mix, n) {
  const blocks = [...MACRO_BLOCKS()];
  const source = ['  .cpu "6502i"', ...MACRO_SOURCE];
  let i = 0;
  let count = 0;
  while (count < n) {
    if (count % SECTION === 0) {
      const org = B.org('1000');
      blocks.push(org);
      blocksToSource([org], source);
    }
    for (const b of MIXES[mix](i)) {
      blocks.push(b);
      if (b.isMacroInvoke) source.push(`  #poke ${b.invokeArgs.replace(/(\d+)$/, (d) => d)}`);
      else if (b.isConstMacro) source.push(`${b.constName} = ${b.rawOperand}`);
      else if (b.addressingMode === 'immediate' && /^[<>]/.test(b.rawOperand)) source.push(`  lda #${b.rawOperand[0]}(${b.rawOperand.slice(1)})`);
      else blocksToSource([b], source);
    }
    count += 10;
    i++;
  }
  return { blocks, source: `${source.join('\n')}\n` };
}

// every run starts from a collected heap, so one run does not pay for the garbage of the one before
setFlagsFromString('--expose-gc');
const collect = runInNewContext('gc');

/** {ms: median, min} of a list of run times. */
function summary(times) {
  const sorted = [...times].sort((a, b) => a - b);
  return { ms: sorted[Math.floor(sorted.length / 2)], min: sorted[0] };
}

/** One timed run of fn from a collected heap: {ms, result}. */
function timeOnce(fn) {
  collect();
  const t0 = performance.now();
  const result = fn();
  return { ms: performance.now() - t0, result };
}

/** {ms: median, min, result} of RUNS timed runs of fn. */
function timed(fn) {
  const times = [];
  let result;
  for (let r = 0; r < RUNS; r++) ({ ms: times[r], result } = timeOnce(fn));
  return { ...summary(times), result };
}

const dir = mkdtempSync(join(tmpdir(), 'quorvel-bench-'));
function run64tass(source) {
  const src = join(dir, 'in.asm');
  const out = join(dir, 'out.prg');
  writeFileSync(src, source);
  return timed(() => {
    const r = spawnSync('64tass', ['--quiet', '--no-warn', '--cbm-prg', '-o', out, src], { encoding: 'utf8' });
    if (r.status !== 0) throw new Error(`64tass failed: ${r.stdout}${r.stderr}`);
    return [...readFileSync(out)];
  });
}

const tass = has64tass();
const startup = tass ? run64tass('  nop\n').ms : NaN;
const rows = [];
try {
  for (const mix of Object.keys(MIXES)) {
    const cases = SIZES.map((n) => {
      const { blocks, source } = generate(mix, n);
      const build = () => assembleProgramToPrg(assemblyInputs(blocks, collectUserMacros(blocks)));
      for (let w = 0; w < WARM_UP; w++) build(); // warm the compiler
      return { n, source, build, times: [], result: null };
    });
    // the sizes take turns, so that a change of the machine's load weighs on each of them alike
    for (let r = 0; r < RUNS; r++) {
      for (const c of cases) ({ ms: c.times[r], result: c.result } = timeOnce(c.build));
    }
    for (const c of cases) {
      const ours = { ...summary(c.times), result: c.result };
      if (!ours.result.ok) throw new Error(`${mix} ${c.n}: ${ours.result.error}`);
      const other = tass ? run64tass(c.source) : { ms: NaN, result: null };
      const same = other.result ? other.result.length === ours.result.bytes.length && other.result.every((v, k) => v === ours.result.bytes[k]) : null;
      rows.push({ mix, n: c.n, ours: ours.ms, oursMin: ours.min, tass: other.ms, same });
    }
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}

const f = (v) => (Number.isNaN(v) ? '-' : v.toFixed(1));
console.log(`median of ${RUNS} runs after ${WARM_UP} warm-up builds (fastest in brackets); 64tass start-up on an empty file: ${f(startup)} ms`);
console.log('| mix | blocks | block list -> PRG ms | 64tass ms | ratio | ratio without start-up | same bytes |');
console.log('| --- | ---: | ---: | ---: | ---: | ---: | --- |');
for (const r of rows) {
  const ratio = f(r.ours / r.tass);
  // below a couple of milliseconds the difference is the machine's noise, not 64tass's work
  const net = r.tass - startup >= 2 ? f(r.ours / (r.tass - startup)) : '-';
  console.log(`| ${r.mix} | ${r.n} | ${f(r.ours)} (${f(r.oursMin)}) | ${f(r.tass)} | ${ratio} | ${net} | ${r.same === null ? '-' : r.same ? 'yes' : 'NO'} |`);
}
for (const mix of Object.keys(MIXES)) {
  const at = (n) => rows.find((r) => r.mix === mix && r.n === n).ours;
  console.log(`${mix}: t(50000)/t(10000) = ${(at(50000) / at(10000)).toFixed(2)} (linear is 5)`);
}
