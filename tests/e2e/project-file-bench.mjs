// Benchmark of opening and saving a program file in the real window (not a test: prints figures).
// Run: xvfb-run -a node tests/e2e/project-file-bench.mjs   (QUORVEL_BIN defaults to build/host/quorvel)
// For a program file of about 25 KB and one of about 2 MB it prints, as the
// median of a few rounds: the open command's round trip (the host reads and
// checks the file, the answer crosses to the page and is read there), putting
// the loaded program into the tab (checks, block upgrade, the included files,
// rendering), and for a save the payload's making and the save command's round
// trip (the arguments cross to the host, which writes the file). Beside them,
// what the page alone spends on the texts that cross the channel.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeTestHome, openStartedApp } from './webdriver.js';

process.env.QUORVEL_BIN ??= 'build/host/quorvel';
const ROUNDS = Number(process.env.QUORVEL_BENCH_ROUNDS ?? 5);

// A program file of about `bytes` bytes, written as the host writes one.
function programFile(bytes) {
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
  for (let i = 1; JSON.stringify(payload, null, 2).length < bytes; i++) {
    for (let k = 0; k < 100; k++, i++) {
      program.push({ id: `b${i}`, operand: '', rawOperand: '', addressingMode: 'implied', base: 'hex', validationError: '',
        category: 'Adatmozgas', ...kinds[i % kinds.length](i) });
    }
  }
  return { text: JSON.stringify(payload, null, 2), blocks: program.length };
}

const ROUND = `const [path, done] = arguments;
Promise.all([import('./js/docs/program-file.js')]).then(async ([pf]) => {
  const now = () => performance.now();
  let t = now();
  const loaded = await electronAPI.loadProject();
  const open = now() - t;
  if (!loaded || !loaded.ok) throw new Error('open failed: ' + JSON.stringify(loaded).slice(0, 300));
  t = now();
  const applied = await pf._applyProjectPayload(loaded.project, { sourceFilePath: loaded.filePath });
  const apply = now() - t;
  if (!applied) throw new Error('the program was not applied');
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  t = now();
  const payload = { ...pf.getProjectPayload(), _filePath: path, _defaultName: 'x.json' };
  const make = now() - t;
  t = now();
  const saved = await electronAPI.saveProject(payload);
  const save = now() - t;
  if (!saved || !saved.ok) throw new Error('save failed: ' + JSON.stringify(saved));
  // the page's own share of the texts that cross the channel
  const answer = JSON.stringify({ ok: loaded });
  t = now();
  JSON.parse(answer);
  const parseAnswer = now() - t;
  t = now();
  JSON.stringify({ payload });
  const stringifyArgs = now() - t;
  return { open, apply, make, save, parseAnswer, stringifyArgs, answerBytes: answer.length };
}).then(done, (e) => done({ error: String(e && e.stack || e) }));`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const home = makeTestHome();
try {
  const files = [['25 KB', 25000], ['2 MB', 2000000]].map(([label, bytes]) => {
    const { text, blocks } = programFile(bytes);
    const path = join(home.root, `program-${bytes}.json`);
    writeFileSync(path, text);
    return { label, path, blocks, size: text.length };
  });
  // every open answers one file; every save goes to the file given, without a dialog
  const script = join(home.root, 'dialogs.json');
  writeFileSync(script, JSON.stringify(files.flatMap((f) => Array.from({ length: ROUNDS }, () => ({ choose: f.path })))));
  const driver = await openStartedApp(home, { QUORVEL_TEST_DIALOGS: script });
  try {
    await driver.request('POST', driver.sessionPath('/timeouts'), { script: 300000 });
    for (const f of files) {
      const rounds = [];
      for (let i = 0; i < ROUNDS; i++) {
        const r = await driver.execAsync(ROUND, [join(home.root, 'saved.json')]);
        if (r.error) throw new Error(r.error);
        rounds.push(r);
      }
      const m = (k) => median(rounds.map((r) => r[k])).toFixed(1).padStart(7);
      console.log(`${f.label} (${(f.size / 1024).toFixed(0)} KiB, ${f.blocks} blocks), median of ${ROUNDS}:`);
      console.log(`  open: round trip ${m('open')} ms, into the tab ${m('apply')} ms`);
      console.log(`  save: payload ${m('make')} ms, round trip ${m('save')} ms`);
      console.log(`  page alone: reading the answer ${m('parseAnswer')} ms, writing the arguments ${m('stringifyArgs')} ms`);
    }
  } finally {
    await driver.stop();
  }
} finally {
  home.remove();
}
