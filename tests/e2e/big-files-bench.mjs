// Benchmark of opening big files in the real window (not a test: prints figures).
// Run: xvfb-run -a node tests/e2e/big-files-bench.mjs   (QUORVEL_BIN defaults to build/host/quorvel)
// For Orvane sources of 10,000, 50,000 and 100,000 lines (the most the editor
// opens) and of 1,000,000 lines (refused), and for program files of about
// 2 MB and 40 MB (the second refused for its blocks), it prints the longest
// stall of the page's main thread from the open command to the file shown (a
// timer asked to tick every 10 ms: the longest gap between two ticks), the
// whole time, what the status line said, and the memory (resident set) of the
// host process and of the web process before the opening and a second after.
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeTestHome, openStartedApp } from './webdriver.js';

process.env.QUORVEL_BIN ??= 'build/host/quorvel';

const PIECES = ['var n = 3', 'sub draw()', '  for i = 1 to n', '    print "hello # ", i # count', '  next', 'end',
  'asm {', '  lda #$01 ; load', '  sta $d020', '}', 'if n > 2 then', '  poke 53280, n', 'end', 'rem a note'];
const source = (lines) => Array.from({ length: lines }, (_, i) => PIECES[i % PIECES.length]).join('\n');

function programFile(blocks) {
  const program = [{ id: 'org', mnemonic: 'ORG', isOrgMacro: true, orgAddress: '0801', operand: '', rawOperand: '',
    addressingMode: 'implied', base: 'hex', validationError: '', category: 'Szerkezet' }];
  for (let i = 1; i < blocks; i++) {
    program.push({ id: `b${i}`, mnemonic: 'LDA', addressingMode: 'immediate', rawOperand: (i & 255).toString(16),
      operand: `#$${(i & 255).toString(16)}`, base: 'hex', validationError: '', category: 'Adatmozgas' });
  }
  return JSON.stringify({ version: 1, app: 'c64-quorvel', program, ui: {}, d64: {} }, null, 2);
}

// resident memory of the host and of the web process started for this run (process group of the driver)
function memory(group) {
  const mb = { host: 0, web: 0 };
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
    if (name === 'quorvel') mb.host += rss;
    else if (name.startsWith('WebKitWebProces')) mb.web += rss;
  }
  return mb;
}

const OPEN = `const [kind, done] = arguments;
Promise.all([import('./js/orvane/files.js'), import('./js/docs/program-file.js')]).then(async ([files, pf]) => {
  let last = performance.now();
  let worst = 0;
  const timer = setInterval(() => { const now = performance.now(); worst = Math.max(worst, now - last); last = now; }, 10);
  const start = performance.now();
  if (kind === 'nq') await files._nqOpen();
  else await pf.loadProjectFromFile();
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const shown = performance.now() - start;
  await new Promise((r) => setTimeout(r, 500));
  clearInterval(timer);
  const status = (id) => document.getElementById(id)?.textContent ?? '';
  return { worst, shown, status: (kind === 'nq' ? status('nq-status') : status('emulator-status')).slice(0, 160) };
}).then(done, (e) => done({ error: String(e && e.stack || e) }));`;

const home = makeTestHome();
try {
  const files = [
    ...[10000, 50000, 100000, 1000000].map((lines) => ({ kind: 'nq', label: `Orvane source, ${lines} lines`, name: `s${lines}.nq`, text: source(lines) })),
    ...[[10000, 'about 2 MB'], [200000, 'about 40 MB']].map(([blocks, size]) => ({ kind: 'program', label: `program file, ${blocks} blocks (${size})`, name: `p${blocks}.json`, text: programFile(blocks) })),
  ];
  for (const f of files) {
    f.path = join(home.root, f.name);
    writeFileSync(f.path, f.text);
  }
  const script = join(home.root, 'dialogs.json');
  writeFileSync(script, JSON.stringify(files.map((f) => ({ choose: f.path }))));
  const driver = await openStartedApp(home, { QUORVEL_TEST_DIALOGS: script });
  try {
    await driver.request('POST', driver.sessionPath('/timeouts'), { script: 600000 });
    // the Orvane sources open in the Orvane editor, the program files in the block editor
    let kind = 'program';
    for (const f of files) {
      if (f.kind !== kind) {
        await driver.click('#nq-mode-tb-btn');
        kind = f.kind;
      }
      const before = memory(driver.proc.pid);
      const r = await driver.execAsync(OPEN, [f.kind]);
      if (r.error) throw new Error(r.error);
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const after = memory(driver.proc.pid);
      const mib = (v) => `${v.toFixed(0)} MiB`;
      console.log(`${f.label}, ${(f.text.length / 1048576).toFixed(1)} MiB:`);
      console.log(`  longest main-thread stall ${r.worst.toFixed(0)} ms, shown after ${r.shown.toFixed(0)} ms`);
      console.log(`  host ${mib(before.host)} -> ${mib(after.host)}, web process ${mib(before.web)} -> ${mib(after.web)}`);
      console.log(`  status: ${r.status}`);
    }
  } finally {
    await driver.stop();
  }
} finally {
  home.remove();
}
