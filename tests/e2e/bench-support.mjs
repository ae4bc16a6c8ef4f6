// What the window benchmarks share: the run of one page script in a fresh
// app, and for the block benchmarks (card-bench, views-bench) the start of
// their program generator, renders timed in a batch, and the 64 KiB INCBIN
// block that joins the program for the large-program keystroke.
import { readdirSync, readFileSync } from 'node:fs';
import { Driver, makeTestHome } from './webdriver.js';

/** A figure in milliseconds, as the benchmarks print it. */
export const ms = (v) => `${v.toFixed(2)} ms`;

const sorted = (list) => list.slice().sort((a, b) => a - b);

/** Median, 95th percentile and maximum of a list of timings. */
export const stats = (list) => {
  const s = sorted(list);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return `median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms, max ${s.at(-1).toFixed(2)} ms`;
};

/**
 * Starts the app on a fresh home, runs the page script `bench` (execAsync,
 * answering its figures or `{error}`) once the app is ready, and hands the
 * figures to `report`. The app stops and the home goes in every case.
 */
export async function runPageBench(bench, report) {
  const home = makeTestHome();
  const driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
    const r = await driver.execAsync(bench);
    if (r.error) throw new Error(r.error);
    report(r);
  } finally {
    await driver.stop();
    home.remove();
  }
}

/**
 * The start of a generator script run with execAsync([n, done]): imports the
 * document, the user macros, the block list and the modules `more` names, and
 * hands them with `b(mnemonic, fields)` (a block record with a fresh id, in
 * `category` unless `fields` say otherwise) to the code after it, which ends
 * with takeProgram().
 */
export const generatorHeader = (category, more = []) => `const [n, done] = arguments;
Promise.all([import('./js/model/state.js'), import('./js/model/user-macros.js'), import('./js/views/block-list.js')${
  more.map((path) => `, import('${path}')`).join('')}])
  .then(([{ doc }, { parseUserMacros }, { renderProgram }, ...more]) => {
    let id = 0;
    const b = (mnemonic, fields) => ({ id: 'b' + (++id), mnemonic, operand: '', rawOperand: '', addressingMode: 'implied',
      base: 'hex', validationError: '', category: '${category}', ...fields });
    const takeProgram = (blocks) => {
      doc.program = blocks;
      doc.userMacros = new Map();
      parseUserMacros();
      renderProgram();
      document.body.offsetHeight;
    };`;

/** The end of a generator script: an import that failed is answered, not thrown. */
export const GENERATOR_END = `  }, (e) => done({ error: String(e) }));`;

/** k renders (each with the browser's layout), timed as one batch: ms per render. */
export const RENDERS = `const [k] = arguments;
  const { renderProgram } = window.__bench;
  const t0 = performance.now();
  for (let i = 0; i < k; i++) {
    renderProgram();
    document.body.offsetHeight;
  }
  window.__bench.renders = (window.__bench.renders ?? 0) + k;
  return (performance.now() - t0) / k;`;

/** A 64 KiB INCBIN block, as page source. */
export const BIG_INCBIN = `{ id: 'big', mnemonic: 'INCBIN', isIncBinMacro: true, incBinFile: 'big.bin', incBinFileName: 'big.bin',
      incBinAddress: '$0000', incBinBytes: new Array(65536).fill(0xEA), operand: '', rawOperand: '', addressingMode: 'implied', base: 'hex',
      validationError: '', category: 'Makrok' }`;

// The page thread's CPU time: the web process's main thread (the page's
// scripts, style, layout), read from the kernel in nanoseconds.
export function pageThread(group) {
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const [, , pgrp] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(pgrp) === group && name.startsWith('WebKitWebProces')) return `/proc/${pid}/task/${pid}/schedstat`;
    } catch {
      // a process that ended meanwhile
    }
  }
  return null;
}
export const cpuMs = (file) => (file ? Number(readFileSync(file, 'utf8').split(' ')[0]) / 1e6 : NaN);

/**
 * The page thread's minor page faults so far, from the same thread's counters
 * (`file` as pageThread answers it): each is a 4 KiB page of fresh memory the
 * thread touched first, most of them the engine's buffers of the layers it
 * paints. Unlike CPU time, the count hardly moves with the machine's load.
 */
export function minorFaults(file) {
  if (!file) return NaN;
  const stat = readFileSync(file.replace(/schedstat$/, 'stat'), 'utf8');
  return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[7]);
}
