// Benchmark of opening and saving a program file in the real window (not a test: prints figures).
// Run: xvfb-run -a node tests/e2e/project-file-bench.mjs   (QUORVEL_BIN defaults to build/host/quorvel)
// For program files of 1,000 and 10,000 blocks it prints, as the min / median
// of a few rounds:
// - open, from the command to the frame that shows the program: wall time and
//   the page thread's CPU time (the web process's main thread: scripts, style,
//   layout, painting), and its parts: the open command's round trip (the host
//   reads and checks the file, the answer crosses to the page and is read
//   there) and putting the loaded program into the tab (checks, block upgrade,
//   the included files, rendering);
// - save, wall and CPU, and its parts: the payload's making and the save
//   command's round trip (the arguments cross to the host, which writes the file);
// - what the page alone spends on the texts that cross the channel.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeTestHome, openStartedApp } from './webdriver.js';
import { mainThreadCpu, webProcessPid } from './typing-bench.mjs';

process.env.QUORVEL_BIN ??= 'build/host/quorvel';
const ROUNDS = Number(process.env.QUORVEL_BENCH_ROUNDS ?? 5);

// A program file of `blocks` blocks, written as the host writes one.
function programFile(blocks) {
  const program = [{ id: 'org', mnemonic: 'ORG', isOrgMacro: true, orgAddress: '0801', operand: '', rawOperand: '',
    addressingMode: 'implied', base: 'hex', validationError: '', category: 'Szerkezet' }];
  const kinds = [
    (i) => ({ mnemonic: 'LDA', addressingMode: 'immediate', rawOperand: (i & 255).toString(16), operand: `#$${(i & 255).toString(16)}` }),
    () => ({ mnemonic: 'STA', addressingMode: 'absolute', rawOperand: 'D020', operand: '$D020' }),
    (i) => ({ mnemonic: 'LABEL', isLabel: true, labelName: `l${i}`, category: 'Szerkezet' }),
    (i) => ({ mnemonic: 'COMMENT', isComment: true, rawOperand: `step ${i}`, commentText: `step ${i}`, category: 'Szerkezet' }),
    () => ({ mnemonic: 'BYTE', isByteMacro: true, rawOperand: '1,2,3,4,5,6,7,8,9', category: 'Makrok' }),
    () => ({ mnemonic: 'INX', category: 'Regiszterek' }),
  ];
  const payload = { version: 1, app: 'c64-quorvel', program, ui: { outputMode: 'asm', numberBase: 'hex' }, d64: {} };
  for (let i = 1; program.length < blocks; i++) {
    program.push({ id: `b${i}`, operand: '', rawOperand: '', addressingMode: 'implied', base: 'hex', validationError: '',
      category: 'Adatmozgas', ...kinds[i % kinds.length](i) });
  }
  return { text: JSON.stringify(payload, null, 2), blocks: program.length };
}

// the open, to the frame that shows the program; the answer stays for the save
const OPEN = `const [done] = arguments;
Promise.all([import('./js/docs/program-file.js')]).then(async ([pf]) => {
  const now = () => performance.now();
  const t0 = now();
  let t = t0;
  const loaded = await electronAPI.loadProject();
  const open = now() - t;
  if (!loaded || !loaded.ok) throw new Error('open failed: ' + JSON.stringify(loaded).slice(0, 300));
  t = now();
  const applied = await pf._applyProjectPayload(loaded.project, { sourceFilePath: loaded.filePath });
  const apply = now() - t;
  if (!applied) throw new Error('the program was not applied');
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  window.__loaded = loaded;
  return { open, apply, shown: now() - t0 };
}).then(done, (e) => done({ error: String(e && e.stack || e) }));`;

const SAVE = `const [path, done] = arguments;
Promise.all([import('./js/docs/program-file.js')]).then(async ([pf]) => {
  const now = () => performance.now();
  const t0 = now();
  let t = t0;
  const payload = { ...pf.getProjectPayload(), _filePath: path, _defaultName: 'x.json' };
  const make = now() - t;
  t = now();
  const saved = await electronAPI.saveProject(payload);
  const save = now() - t;
  if (!saved || !saved.ok) throw new Error('save failed: ' + JSON.stringify(saved));
  const saveAll = now() - t0;
  const loaded = window.__loaded;
  // the page's own share of the texts that cross the channel
  const answer = JSON.stringify({ ok: loaded });
  t = now();
  JSON.parse(answer);
  const parseAnswer = now() - t;
  t = now();
  JSON.stringify({ payload });
  const stringifyArgs = now() - t;
  return { make, save, saveAll, parseAnswer, stringifyArgs, answerBytes: answer.length };
}).then(done, (e) => done({ error: String(e && e.stack || e) }));`;

const sorted = (values) => [...values].sort((a, b) => a - b);
const minMed = (values) => `${sorted(values)[0].toFixed(1)} / ${sorted(values)[values.length >> 1].toFixed(1)}`;

const home = makeTestHome();
try {
  const files = [1000, 10000].map((count) => {
    const { text, blocks } = programFile(count);
    const label = `${count} blocks`;
    const path = join(home.root, `program-${count}.json`);
    writeFileSync(path, text);
    return { label, path, blocks, size: text.length };
  });
  // every open answers one file; every save goes to the file given, without a dialog
  const script = join(home.root, 'dialogs.json');
  writeFileSync(script, JSON.stringify(files.flatMap((f) => Array.from({ length: ROUNDS }, () => ({ choose: f.path })))));
  const driver = await openStartedApp(home, { QUORVEL_TEST_DIALOGS: script });
  try {
    await driver.request('POST', driver.sessionPath('/timeouts'), { script: 300000 });
    const web = webProcessPid(driver);
    if (!web) console.log('the page thread was not found: CPU figures are 0');
    // an action's figures with the page thread's CPU time over it
    const timed = async (script, args) => {
      const c0 = mainThreadCpu(web);
      const r = await driver.execAsync(script, args);
      if (r.error) throw new Error(r.error);
      return { ...r, cpu: mainThreadCpu(web) - c0 };
    };
    for (const f of files) {
      const rounds = [];
      for (let i = 0; i < ROUNDS; i++) {
        const opened = await timed(OPEN, []);
        const saved = await timed(SAVE, [join(home.root, 'saved.json')]);
        rounds.push({ ...opened, openCpu: opened.cpu, ...saved, saveCpu: saved.cpu });
      }
      const m = (k) => minMed(rounds.map((r) => r[k]));
      console.log(`${f.label} (${(f.size / 1024).toFixed(0)} KiB), min / median of ${ROUNDS}, ms:`);
      console.log(`  open to the frame that shows it: wall ${m('shown')}, page-thread CPU ${m('openCpu')}`);
      console.log(`    round trip ${m('open')}, into the tab ${m('apply')}`);
      console.log(`  save: wall ${m('saveAll')}, page-thread CPU ${m('saveCpu')}; payload ${m('make')}, round trip ${m('save')}`);
      console.log(`  page alone: reading the answer ${m('parseAnswer')} ms, writing the arguments ${m('stringifyArgs')} ms`);
    }
  } finally {
    await driver.stop();
  }
} finally {
  home.remove();
}
