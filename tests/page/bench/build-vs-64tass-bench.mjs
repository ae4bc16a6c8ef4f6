// Benchmark (not a test): builds block programs of 1,000, 10,000 and 50,000
// blocks in four mixes from the block list to the PRG, and 64tass on the same
// program written as source, the two taking turns in every round. Prints the
// fastest and the median of the rounds after a warm-up, in CPU time (what
// the work costs, beside anything else the machine runs) and in wall time
// (64tass's is mostly its process start-up), the ratios to 64tass of both,
// and the growth from 10,000 to 50,000 blocks. Checks that both make the same
// bytes. 64tass's CPU time is its own, as bash's `time` reports it. With
// --against DIR (another worktree, e.g. main's) that tree's assembler builds
// the same programs too, taking turns with this one's in every round, and
// the table gains its figures and the ratio of this tree's CPU time to it.
// Run: node tests/page/bench/build-vs-64tass-bench.mjs [rounds] [--against DIR]
import { performance } from 'node:perf_hooks';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path, { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { installEnglish, has64tass } from '../support/asm-env.js';
import { blocksToSource } from '../support/to-64tass.js';
import * as B from '../support/blocks.js';

const args = process.argv.slice(2);
const against = args.includes('--against') ? path.resolve(args[args.indexOf('--against') + 1]) : null;
const RUNS = Number(args.find((a, i) => /^\d+$/.test(a) && args[i - 1] !== '--against')) || 9;
const here = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

/** The build of the tree at `root`: its own modules, so that two trees never share a compiled function or a cache. */
async function tree(root) {
  const load = (p) => import(path.join(root, p));
  const [macros, prg, layout] = await Promise.all([load('page/js/model/user-macros.js'), load('page/js/asm/prg.js'), load('page/js/asm/layout.js')]);
  return (blocks) => prg.assembleProgramToPrg(layout.assemblyInputs(blocks, macros.collectUserMacros(blocks)));
}
const builders = [await tree(here)];
if (against) builders.push(await tree(against));

installEnglish();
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

const sortedOf = (list) => [...list].sort((a, b) => a - b);
/** {min, median} of a list of times. */
const spread = (list) => ({ min: sortedOf(list)[0], median: sortedOf(list)[Math.floor(list.length / 2)] });

/**
 * One build from a collected heap: its result and, in ms, the wall time and
 * the CPU time of the whole process (the engine's collector and compiler
 * threads work for the build too).
 */
function timeOurs(fn) {
  collect();
  const cpu0 = process.cpuUsage();
  const t0 = performance.now();
  const result = fn();
  const wall = performance.now() - t0;
  const cpu = process.cpuUsage(cpu0);
  return { wall, cpu: (cpu.user + cpu.system) / 1000, result };
}

const dir = mkdtempSync(join(tmpdir(), 'quorvel-bench-'));
/** Writes a source for 64tass; returns its path. */
function sourceFile(name, source) {
  const path = join(dir, `${name}.asm`);
  writeFileSync(path, source);
  return path;
}

/** One 64tass run on the source file: {wall, cpu} in ms as bash's `time` measures the process, and the PRG bytes. */
function time64tass(src) {
  const out = `${src}.prg`;
  const script = 'TIMEFORMAT="%3R %3U %3S"; time 64tass --quiet --no-warn --cbm-prg -o "$2" "$1" >"$2.log" 2>&1';
  const r = spawnSync('bash', ['-c', script, 'bench', src, out], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`64tass failed: ${readFileSync(`${out}.log`, 'utf8')}`);
  const [real, user, sys] = r.stderr.trim().split(/\s+/).slice(-3).map(Number);
  return { wall: real * 1000, cpu: (user + sys) * 1000, result: [...readFileSync(out)] };
}

const tass = has64tass();
const startup = tass ? time64tass(sourceFile('empty', '  nop\n')) : null;
const rows = [];
try {
  for (const mix of Object.keys(MIXES)) {
    const cases = SIZES.map((n) => {
      const { source } = generate(mix, n);
      // each tree builds blocks of its own: a build writes into the records (checks, CONST values)
      const builds = builders.map((b) => {
        const { blocks } = generate(mix, n);
        const build = () => b(blocks);
        for (let w = 0; w < WARM_UP; w++) build(); // warm the compiler
        return build;
      });
      return { n, src: tass ? sourceFile(`${mix.replace(/\W+/g, '-')}-${n}`, source) : '', builds, ours: [], other: [], theirs: [], same: null, sameAsOther: null };
    });
    const sameBytes = (a, b) => a.length === b.length && a.every((v, k) => v === b[k]);
    // the sizes, the trees and 64tass take turns, so that a change of the machine's load weighs on each alike
    for (let r = 0; r < RUNS; r++) {
      for (const c of cases) {
        const ours = timeOurs(c.builds[0]);
        if (!ours.result.ok) throw new Error(`${mix} ${c.n}: ${ours.result.error}`);
        c.ours.push(ours);
        if (c.builds[1]) {
          const other = timeOurs(c.builds[1]);
          c.other.push(other);
          c.sameAsOther = other.result.ok && sameBytes([...other.result.bytes], [...ours.result.bytes]);
        }
        if (!tass) continue;
        const theirs = time64tass(c.src);
        c.theirs.push(theirs);
        c.same = sameBytes(theirs.result, ours.result.bytes);
      }
    }
    for (const c of cases) {
      const of = (list, k) => (list.length ? spread(list.map((x) => x[k])) : { min: NaN, median: NaN });
      rows.push({
        mix, n: c.n, cpu: of(c.ours, 'cpu'), wall: of(c.ours, 'wall'), otherCpu: of(c.other, 'cpu'), tassCpu: of(c.theirs, 'cpu'),
        tassWall: of(c.theirs, 'wall'), same: c.same, sameAsOther: c.sameAsOther,
      });
    }
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}

const f = (v) => (Number.isNaN(v) ? '-' : v.toFixed(1));
const pair = (t) => `${f(t.min)} / ${f(t.median)}`;
const ratio = (a, b) => (b > 0 ? f(a / b) : '-');
console.log(`fastest / median of ${RUNS} rounds after ${WARM_UP} warm-up builds, ms; 64tass on an empty file: CPU ${f(startup?.cpu ?? NaN)}, wall ${f(startup?.wall ?? NaN)}`);
const name = against ? path.basename(against) : '';
const yesNo = (v) => (v === null ? '-' : v ? 'yes' : 'NO');
const otherHead = against ? ` ${name} CPU | CPU ratio to ${name} (median) |` : '';
const otherSep = against ? ' ---: | ---: |' : '';
console.log(`| mix | blocks | ours CPU |${otherHead} 64tass CPU | CPU ratio (median) | ours wall | 64tass wall | wall ratio (median) | same bytes |${against ? ` same as ${name} |` : ''}`);
console.log(`| --- | ---: | ---: |${otherSep} ---: | ---: | ---: | ---: | ---: | --- |${against ? ' --- |' : ''}`);
for (const r of rows) {
  const other = against ? ` ${pair(r.otherCpu)} | ${ratio(r.cpu.median, r.otherCpu.median)} |` : '';
  console.log(`| ${r.mix} | ${r.n} | ${pair(r.cpu)} |${other} ${pair(r.tassCpu)} | ${ratio(r.cpu.median, r.tassCpu.median)} | ${pair(r.wall)} | ${pair(r.tassWall)} | ${ratio(r.wall.median, r.tassWall.median)} | ${yesNo(r.same)} |${against ? ` ${yesNo(r.sameAsOther)} |` : ''}`);
}
for (const mix of Object.keys(MIXES)) {
  const at = (n) => rows.find((r) => r.mix === mix && r.n === n).cpu.median;
  console.log(`${mix}: CPU t(50000)/t(10000) = ${(at(50000) / at(10000)).toFixed(2)} (linear is 5)`);
}
