// Benchmark of opening big files in the real window (not a test: prints figures).
// Run: xvfb-run -a node tests/e2e/big-files-bench.mjs [label words...]
// (QUORVEL_BIN defaults to build/host/quorvel; words given pick the cases whose label holds one of them).
// Each file is opened through the page's own open command in a fresh app, so
// that no earlier file's memory counts. For each it prints:
// - the longest stall of the page's main thread, from the open command until
//   a second after the file is shown (a timer asked to tick every 10 ms: the
//   longest gap between two ticks); the gaps over 200 ms are counted too;
// - the time until the file is shown (two frames after the command ends);
// - what the status line said;
// - the resident memory of the host and of the web process before, the most
//   seen while it opened (read every 50 ms), and a second after.
// The cases sit at the editors' limits (100,000 lines, 8 MiB, 50,000 blocks)
// and beyond them (refused before the page gets the file).
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

process.env.QUORVEL_BIN ??= 'build/host/quorvel';

const NQ = ['var n = 3', 'sub draw()', '  for i = 1 to n', '    print "hello # ", i # count', '  next', 'end',
  'asm {', '  lda #$01 ; load', '  sta $d020', '}', 'if n > 2 then', '  poke 53280, n', 'end', 'rem a note'];
const ASM = ['loop@:', '  lda #$01 ; load', '  sta $d020', '  ldx $0400,y', '  inx', '  bne loop@', '  .byte $01, $02, $03', '  rts'];
// "@" in a piece: the number of its round, so that every label is its own
const lines = (pieces, count) => Array.from({ length: count },
  (_, i) => pieces[i % pieces.length].replace('@', String(Math.floor(i / pieces.length)))).join('\n');
// lines of 91 bytes: as many as stay under 8 MiB
const WIDE = Array.from({ length: 92000 }, (_, i) => `print "${String(i).padStart(6, '0')} ${'x'.repeat(73)}"`).join('\n');

function programFile(blocks) {
  const program = [{ id: 'org', mnemonic: 'ORG', isOrgMacro: true, orgAddress: '0801', operand: '', rawOperand: '',
    addressingMode: 'implied', base: 'hex', validationError: '', category: 'Szerkezet' }];
  for (let i = 1; i < blocks; i++) {
    program.push({ id: `b${i}`, mnemonic: 'LDA', addressingMode: 'immediate', rawOperand: (i & 255).toString(16),
      operand: `#$${(i & 255).toString(16)}`, base: 'hex', validationError: '', category: 'Adatmozgas' });
  }
  return JSON.stringify({ version: 1, app: 'c64-quorvel', program, ui: {}, d64: {} }, null, 2);
}

// kind: the editor and its open command
const CASES = [
  ...[10000, 50000, 100000].map((n) => ({ kind: 'nq', label: `Orvane source, ${n} lines`, text: () => lines(NQ, n) })),
  { kind: 'nq', label: 'Orvane source, 92000 lines of 91 bytes (just under 8 MiB)', text: () => WIDE },
  { kind: 'nq', label: 'Orvane source, 1000000 lines (refused)', text: () => lines(NQ, 1000000) },
  ...[10000, 100000].map((n) => ({ kind: 'asm', label: `assembly file in the text editor, ${n} lines`, text: () => lines(ASM, n) })),
  ...[10000, 50000, 100000].map((n) => ({ kind: 'import', label: `assembly file imported as blocks, ${n} lines`, text: () => lines(ASM, n) })),
  ...[10000, 50000].map((n) => ({ kind: 'program', label: `program file, ${n} blocks`, text: () => programFile(n) })),
  { kind: 'program', label: 'program file, 200000 blocks (refused)', text: () => programFile(200000) },
];

// resident memory in MiB of the host and of the web process started for this run (process group of the driver)
function memory(group) {
  const mb = { host: null, web: null };
  for (const pid of readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    let stat;
    let status;
    try {
      stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      status = readFileSync(`/proc/${pid}/status`, 'utf8');
    } catch {
      continue;
    }
    const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
    const [, , pgrp] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(pgrp) !== group) continue;
    const rss = Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0) / 1024;
    if (name.startsWith('quorvel')) mb.host = (mb.host ?? 0) + rss;
    else if (name.startsWith('WebKitWebProces')) mb.web = (mb.web ?? 0) + rss;
  }
  return mb;
}

const OPEN = `const [kind, done] = arguments;
Promise.all([import('./js/orvane/files.js'), import('./js/docs/program-file.js'), import('./js/editors/asm-files.js')])
.then(async ([files, pf, asm]) => {
  let last = performance.now();
  let worst = 0;
  let over200 = 0;
  const timer = setInterval(() => {
    const now = performance.now();
    worst = Math.max(worst, now - last);
    if (now - last > 200) over200++;
    last = now;
  }, 10);
  const start = performance.now();
  if (kind === 'nq') await files._nqOpen();
  else if (kind === 'asm') await asm._expertLoadAsm();
  else if (kind === 'import') await asm.importAsmFile();
  else await pf.loadProjectFromFile();
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const shown = performance.now() - start;
  await new Promise((r) => setTimeout(r, 1000));
  clearInterval(timer);
  const now = performance.now();
  worst = Math.max(worst, now - last);
  const status = (id) => document.getElementById(id)?.textContent ?? '';
  const line = { nq: 'nq-status', asm: 'expert-status' }[kind] ?? 'emulator-status';
  const blocks = (await import('./js/model/state.js')).doc.program.length;
  return { worst, over200, shown, blocks, status: status(line).slice(0, 160) };
}).then(done, (e) => done({ error: String(e && e.stack || e) }));`;

const wanted = process.argv.slice(2);
const mib = (v) => (v === null ? 'not found' : `${v.toFixed(0)} MiB`);
for (const c of CASES.filter((x) => !wanted.length || wanted.some((w) => x.label.includes(w)))) {
  const home = makeTestHome();
  try {
    const text = c.text();
    const file = join(home.root, { nq: 'big.nq', program: 'big.json' }[c.kind] ?? 'big.asm');
    writeFileSync(file, text);
    const script = join(home.root, 'dialogs.json');
    writeFileSync(script, JSON.stringify([{ choose: file }]));
    const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: script } });
    try {
      // started, the splash gone and a first start's welcome message closed
      await driver.openReady();
      await driver.request('POST', driver.sessionPath('/timeouts'), { script: 900000 });
      if (c.kind === 'nq') await driver.click('#nq-mode-tb-btn');
      if (c.kind === 'asm') await driver.click('#expert-mode-tb-btn');
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const group = driver.proc.pid;
      const before = memory(group);
      const peak = { host: before.host, web: before.web };
      const sampler = setInterval(() => {
        const now = memory(group);
        for (const k of ['host', 'web']) if (now[k] !== null) peak[k] = Math.max(peak[k] ?? 0, now[k]);
      }, 50);
      let r;
      try {
        r = await driver.execAsync(OPEN, [c.kind]);
      } finally {
        clearInterval(sampler);
      }
      if (r.error) throw new Error(r.error);
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const after = memory(group);
      console.log(`${c.label}, ${(Buffer.byteLength(text) / 1048576).toFixed(1)} MiB:`);
      console.log(`  longest main-thread stall ${r.worst.toFixed(0)} ms (${r.over200} over 200 ms), shown after ${r.shown.toFixed(0)} ms`);
      console.log(`  host ${mib(before.host)} -> most ${mib(peak.host)} -> ${mib(after.host)}; web process ${mib(before.web)} -> most ${mib(peak.web)} -> ${mib(after.web)}`);
      console.log(`  status: ${r.status}${c.kind === 'import' || c.kind === 'program' ? ` (${r.blocks} blocks in the editor)` : ''}`);
    } finally {
      await driver.stop();
    }
  } finally {
    home.remove();
  }
}
