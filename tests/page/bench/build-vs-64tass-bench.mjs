// Benchmark (not a test): builds block programs of 1,000, 10,000 and 50,000
// blocks in four mixes to the program file as the page's Build does (the
// active document's blocks and macro table, the page's settings, the BASIC
// start line on), and 64tass on the same program written as source, the two
// taking turns in every round. Prints the fastest and the median of the rounds
// after a warm-up: the CPU time of the page's thread (what the user waits
// for: the build runs there; the engine's collector threads work beside it),
// the CPU time of the whole process, the wall time (64tass's is mostly its
// process start-up), the ratios to 64tass's CPU time, and the growth from
// 10,000 to 50,000 blocks, and last the ratios at 50,000 blocks (of the medians, and the median of
// each round's ratio).
// Checks that both make the same bytes in every round (exit code 1 when not). 64tass's CPU
// time is its own, as bash's `time` reports it. With --against DIR (another
// worktree, e.g. main's) that tree's assembler builds the same programs too,
// taking turns with this one's in every round, and the table gains its
// figures and the ratio of this tree's thread CPU time to it.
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

/**
 * The build of the tree at `root`: its own modules, so that two trees never
 * share a compiled function or a cache. Given blocks, it answers the Build of
 * a document holding them: the macro table is the document's, kept as it is
 * edited, so it is made before the build is timed.
 */
async function tree(root) {
  const load = (p) => import(path.join(root, p));
  const [macros, state, image] = await Promise.all([load('page/js/model/user-macros.js'), load('page/js/model/state.js'), load('page/js/build/program-image.js')]);
  return (blocks) => {
    const userMacros = macros.collectUserMacros(blocks);
    return () => {
      state.doc.program = blocks;
      state.doc.userMacros = userMacros;
      return image.buildProgramPrg();
    };
  };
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
// the BASIC start line the build puts in front: 10 SYS4096, the gap to the code filled with zeros
const START_LINE_SOURCE = ['* = $0801', '  .word $080b, 10', '  .byte $9e', '  .text "4096"', '  .byte 0, 0, 0'];

function generate(mix, n) {
  const blocks = [...MACRO_BLOCKS()];
  const source = ['  .cpu "6502i"', ...MACRO_SOURCE, ...START_LINE_SOURCE];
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

// the timed rounds start from a collected heap, so that no build pays for the garbage the programs
// were made with; after that no collection is forced: a build pays, on average, for collecting what it
// allocates, as in the page, where the views' assemblies after every edit fill the same heap
setFlagsFromString('--expose-gc');
const collect = runInNewContext('gc');

const sortedOf = (list) => [...list].sort((a, b) => a - b);
/** {min, median} of a list of times. */
const spread = (list) => ({ min: sortedOf(list)[0], median: sortedOf(list)[Math.floor(list.length / 2)] });

// The kernel adds a running thread's time to its count at each timer tick (every 4 ms here) and when the
// thread sleeps: a wait of 50 microseconds first brings the count up to the moment (a shorter one may end
// before the thread sleeps; read alone, the count lags by up to a tick, as much as a whole build of 1,000 blocks).
const pause = new Int32Array(new SharedArrayBuffer(4));
/** The CPU time of this thread so far, in ms (the kernel's count in ns). */
function threadCpu() {
  Atomics.wait(pause, 0, 0, 0.05);
  return Number(readFileSync('/proc/thread-self/schedstat', 'utf8').split(' ')[0]) / 1e6;
}

/**
 * One build: its result and, in ms, the wall time, the CPU time of this
 * thread (the page's, where the build runs and where the collector stops
 * it) and that of the whole process (the engine's collector and compiler
 * threads work for the build too).
 */
function timeOurs(fn) {
  const cpu0 = process.cpuUsage();
  const thread0 = threadCpu();
  const t0 = performance.now();
  const result = fn();
  const wall = performance.now() - t0;
  const thread = threadCpu() - thread0;
  const cpu = process.cpuUsage(cpu0);
  return { wall, thread, cpu: (cpu.user + cpu.system) / 1000, result };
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
  return { wall: real * 1000, cpu: (user + sys) * 1000, result: readFileSync(out) };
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
        const build = b(generate(mix, n).blocks);
        for (let w = 0; w < WARM_UP; w++) build(); // warm the compiler
        return build;
      });
      return { n, src: tass ? sourceFile(`${mix.replace(/\W+/g, '-')}-${n}`, source) : '', builds, ours: [], other: [], theirs: [], same: null, sameAsOther: null };
    });
    // compared in place: the comparison leaves no garbage for the next build to collect
    const sameBytes = (a, b) => a.length === b.length && a.every((v, k) => v === b[k]);
    collect();
    // the sizes, the trees and 64tass take turns, so that a change of the machine's load weighs on
    // each alike; the two trees swap places every round, so that neither always follows 64tass
    for (let r = 0; r < RUNS; r++) {
      for (const c of cases) {
        const bytes = [];
        for (const k of builders.length > 1 && r % 2 ? [1, 0] : builders.map((_, i) => i)) {
          const { result, ...times } = timeOurs(c.builds[k]);
          if (!result.ok) throw new Error(`${mix} ${c.n}: ${result.error}`);
          (k === 0 ? c.ours : c.other).push(times);
          bytes[k] = result.bytes;
        }
        if (bytes.length > 1) c.sameAsOther = c.sameAsOther !== false && sameBytes(bytes[1], bytes[0]);
        if (!tass) continue;
        const { result, ...times } = time64tass(c.src);
        c.theirs.push(times);
        c.same = c.same !== false && sameBytes(result, bytes[0]);
      }
    }
    for (const c of cases) {
      const of = (list, k) => (list.length ? spread(list.map((x) => x[k])) : { min: NaN, median: NaN });
      rows.push({
        mix, n: c.n, thread: of(c.ours, 'thread'), cpu: of(c.ours, 'cpu'), wall: of(c.ours, 'wall'), otherThread: of(c.other, 'thread'), otherCpu: of(c.other, 'cpu'), tassCpu: of(c.theirs, 'cpu'),
        tassWall: of(c.theirs, 'wall'), same: c.same, sameAsOther: c.sameAsOther, rounds: c,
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
const otherHead = against ? ` ${name} thread CPU | ${name} thread CPU / 64tass CPU (median) | thread CPU ratio to ${name} (median) |` : '';
const otherSep = against ? ' ---: | ---: | ---: |' : '';
console.log(`| mix | blocks | ours thread CPU | ours process CPU |${otherHead} 64tass CPU | thread CPU / 64tass CPU (median) | process CPU / 64tass CPU (median) | ours wall | 64tass wall | wall ratio (median) | same bytes |${against ? ` same as ${name} |` : ''}`);
console.log(`| --- | ---: | ---: | ---: |${otherSep} ---: | ---: | ---: | ---: | ---: | ---: | --- |${against ? ' --- |' : ''}`);
for (const r of rows) {
  const other = against ? ` ${pair(r.otherThread)} | ${ratio(r.otherThread.median, r.tassCpu.median)} | ${ratio(r.thread.median, r.otherThread.median)} |` : '';
  console.log(`| ${r.mix} | ${r.n} | ${pair(r.thread)} | ${pair(r.cpu)} |${other} ${pair(r.tassCpu)} | ${ratio(r.thread.median, r.tassCpu.median)} | ${ratio(r.cpu.median, r.tassCpu.median)} | ${pair(r.wall)} | ${pair(r.tassWall)} | ${ratio(r.wall.median, r.tassWall.median)} | ${yesNo(r.same)} |${against ? ` ${yesNo(r.sameAsOther)} |` : ''}`);
}
// the figure to aim at: at the largest size, the page's CPU time over 64tass's, of the page's thread and of the whole process
const largest = SIZES[SIZES.length - 1];
const atLargest = rows.filter((r) => r.n === largest);
const ratios = (thread, cpu, r) => `${ratio(thread.median, r.tassCpu.median)} / ${ratio(cpu.median, r.tassCpu.median)}`;
console.log(`\nCPU time / 64tass CPU time at ${largest} blocks (median), page thread / whole process:`);
console.log(`| tree | ${atLargest.map((r) => r.mix).join(' | ')} |`);
console.log(`| --- |${atLargest.map(() => ' ---: |').join('')}`);
if (against) console.log(`| ${name} | ${atLargest.map((r) => ratios(r.otherThread, r.otherCpu, r)).join(' | ')} |`);
console.log(`| this tree | ${atLargest.map((r) => ratios(r.thread, r.cpu, r)).join(' | ')} |`);
// on a loaded machine the medians of the three drift apart with the load; each round's ratio compares
// builds run one right after the other, so that the median of those is the steadier figure
const median = (list) => (list.length ? sortedOf(list)[Math.floor(list.length / 2)] : NaN);
const perRound = (list, k, r) => median(list.map((x, i) => x[k] / r.rounds.theirs[i].cpu));
const roundRatios = (list, r) => `${f(perRound(list, 'thread', r))} / ${f(perRound(list, 'cpu', r))}`;
console.log(`\nthe same, as the median of each round's ratio:`);
console.log(`| tree | ${atLargest.map((r) => r.mix).join(' | ')} |`);
console.log(`| --- |${atLargest.map(() => ' ---: |').join('')}`);
if (against) console.log(`| ${name} | ${atLargest.map((r) => roundRatios(r.rounds.other, r)).join(' | ')} |`);
console.log(`| this tree | ${atLargest.map((r) => roundRatios(r.rounds.ours, r)).join(' | ')} |`);
console.log(`same bytes as 64tass in every mix and size: ${rows.every((r) => r.same !== false) ? (tass ? 'yes' : '- (no 64tass)') : 'NO'}\n`);
for (const mix of Object.keys(MIXES)) {
  const at = (n) => rows.find((r) => r.mix === mix && r.n === n).thread.median;
  console.log(`${mix}: thread CPU t(50000)/t(10000) = ${(at(50000) / at(10000)).toFixed(2)} (linear is 5)`);
}
// bytes that differ anywhere make the run fail, whatever the times
if (rows.some((r) => r.same === false || r.sameAsOther === false)) process.exitCode = 1;
