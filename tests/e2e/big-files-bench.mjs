// Benchmark of opening big files in the real window (not a test: prints figures).
// Run: xvfb-run -a node tests/e2e/big-files-bench.mjs [--without-snapshots] [label words...]
//      xvfb-run -a node tests/e2e/big-files-bench.mjs --sizes [Orvane|assembly] [lines...]
//      xvfb-run -a node tests/e2e/big-files-bench.mjs --written [blocks...]
//      xvfb-run -a node tests/e2e/big-files-bench.mjs --editors [input words...] [MiB...]
//      xvfb-run -a node tests/e2e/big-files-bench.mjs --snapshots [blocks] [edits]
// With --snapshots a program file of so many blocks (20,000) is opened and
// edited so many times (12), each edit waiting for its automatic snapshot:
// the longest stall of each, from the edit until its snapshot is written,
// and the size of the list file then (ten entries at most); then once more
// with the list read from its file first, as the first snapshot after a start.
// (QUORVEL_BIN defaults to build/host/quorvel; words given pick the cases whose label holds one of them).
// Each file is opened through the page's own open command in a fresh app, so
// that no earlier file's memory counts. For each it prints:
// - the longest stall of the page's main thread, from the open command until
//   a second after the file is shown (a timer asked to tick every 10 ms: the
//   longest gap between two ticks); the gaps over 200 ms are counted too;
// - the time until the file is shown (two frames after the command ends);
// - the longest stall in the 3 s after that second (the automatic snapshot
//   of a modified document falls there);
// - in an editor that shows the file, five keystrokes in its middle, each
//   until the frame after it;
// - what the status line said;
// - the resident memory of the host and of the web process before, the most
//   seen while it opened (read every 50 ms), and a second after.
// With --sizes it opens sources of 2,000 to 20,000 lines in each text editor
// and, in the same app, a plain text field of the same text laid over the
// editor (the engine's own part), and prints the longest stalls: on open (to
// 3 s after, so the check after a pause and the snapshot count), of single
// keystrokes to the frame after them, and of the 3 s after a keystroke
// (the check after a pause), with the machine's load average beside them.
// The cases sit at the editors' limits (5,000 lines, 256 KiB, 50,000 blocks)
// and beyond them (refused before the page gets the file, or before a tab
// gets its blocks).
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';
import { PLACE_REFERENCE } from './typing-bench.mjs';

process.env.QUORVEL_BIN ??= 'build/host/quorvel';

const NQ = ['var n = 3', 'sub draw()', '  for i = 1 to n', '    print "hello # ", i # count', '  next', 'end',
  'asm {', '  lda #$01 ; load', '  sta $d020', '}', 'if n > 2 then', '  poke 53280, n', 'end', 'rem a note'];
const ASM = ['loop@:', '  lda #$01 ; load', '  sta $d020', '  ldx $0400,y', '  inx', '  bne loop@', '  .byte $01, $02, $03', '  rts'];
// "@" in a piece: the number of its round, so that every label is its own
const lines = (pieces, count) => Array.from({ length: count },
  (_, i) => pieces[i % pieces.length].replace('@', String(Math.floor(i / pieces.length)))).join('\n');
// lines of 52 bytes: 5,000 of them stay under 256 KiB
const WIDE = Array.from({ length: 5000 }, (_, i) => `print "${String(i).padStart(6, '0')} ${'x'.repeat(36)}"`).join('\n');
// a label, an instruction and a comment: three blocks a line when imported
const THREE = (n) => Array.from({ length: n }, (_, i) => `l${i}: nop ; c`).join('\n');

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
  ...[5000, 20000, 100000].map((n) => ({ kind: 'nq', label: `Orvane source, ${n} lines`, text: () => lines(NQ, n) })),
  { kind: 'nq', label: 'Orvane source, 5000 lines of 52 bytes (just under 256 KiB)', text: () => WIDE },
  { kind: 'nq', label: 'Orvane source, 1000000 lines (refused)', text: () => lines(NQ, 1000000) },
  ...[5000, 20000, 100000].map((n) => ({ kind: 'asm', label: `assembly file in the text editor, ${n} lines`, text: () => lines(ASM, n) })),
  ...[5000, 20000, 50000].map((n) => ({ kind: 'import', label: `assembly file imported as blocks, ${n} lines`, text: () => lines(ASM, n) })),
  { kind: 'import', label: 'assembly file imported as blocks, 17000 lines of three blocks', text: () => THREE(17000) },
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

const OPEN = `const [kind, noSnapshots, done] = arguments;
Promise.all([import('./js/orvane/files.js'), import('./js/docs/program-file.js'), import('./js/editors/asm-files.js'),
  import('./js/shell/page-state.js')])
.then(async ([files, pf, asm, ps]) => {
  if (noSnapshots) {
    const box = document.getElementById('auto-snapshot-toggle');
    if (box) box.checked = false;
    ps.pageState.autoSnapshotEnabled = false;
  }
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
  const now = performance.now();
  worst = Math.max(worst, now - last);
  // the work that follows later: the undo history's look at the document, its automatic snapshot
  const firstOver200 = over200;
  let later = 0;
  last = now;
  const watchLater = setInterval(() => {
    const t = performance.now();
    later = Math.max(later, t - last);
    last = t;
  }, 10);
  clearInterval(timer);
  await new Promise((r) => setTimeout(r, 3000));
  clearInterval(watchLater);
  later = Math.max(later, performance.now() - last);
  // five keystrokes in the middle of the text, each until the frame after it is drawn
  const field = document.getElementById({ nq: 'nq-editor', asm: 'expert-editor' }[kind] ?? '');
  const keys = [];
  if (field && field.value.length > 1000) {
    field.focus();
    const at = field.value.indexOf('\\n', field.value.length >> 1) + 1;
    field.setSelectionRange(at, at);
    for (let k = 0; k < 5; k++) {
      const t0 = performance.now();
      document.execCommand('insertText', false, 'x');
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      keys.push(performance.now() - t0);
    }
  }
  const status = (id) => document.getElementById(id)?.textContent ?? '';
  const line = { nq: 'nq-status', asm: 'expert-status' }[kind] ?? 'emulator-status';
  const blocks = (await import('./js/model/state.js')).doc.program.length;
  return { worst, over200: firstOver200, later, shown, blocks, keys, status: status(line).slice(0, 160) };
}).then(done, (e) => done({ error: String(e && e.stack || e) }));`;

// An app started on a fresh home whose open dialog answers the file `name` holding `text`, ready,
// in the editor of `button` (if any), a second later; `home.remove()` after `driver.stop()`.
async function appWithFile(name, text, button) {
  const home = makeTestHome();
  const file = join(home.root, name);
  writeFileSync(file, text);
  const script = join(home.root, 'dialogs.json');
  writeFileSync(script, JSON.stringify([{ choose: file }]));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: script } });
  // started, the splash gone and a first start's welcome message closed
  await driver.openReady();
  await driver.request('POST', driver.sessionPath('/timeouts'), { script: 900000 });
  if (button) await driver.click(button);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  return { home, driver };
}

// The page's main thread watched by a timer asked to tick every 10 ms: the longest gap between two ticks.
const WATCH = `window.__watch?.stop?.();
  const w = { last: performance.now(), worst: 0 };
  w.timer = setInterval(() => { const now = performance.now(); w.worst = Math.max(w.worst, now - w.last); w.last = now; }, 10);
  w.take = () => { const now = performance.now(); const worst = Math.max(w.worst, now - w.last); w.worst = 0; w.last = now; return worst; };
  w.stop = () => clearInterval(w.timer);
  window.__watch = w; return true;`;
const pause = (ms) => `await new Promise((r) => setTimeout(r, ${ms}));`;
const FRAME = 'await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));';

// opens the file by the editor's command; the longest stall to 3 s after it is shown
const SIZED_OPEN = `const [kind, done] = arguments;
Promise.all([import('./js/orvane/files.js'), import('./js/editors/asm-files.js')]).then(async ([files, asm]) => {
  window.__watch.take();
  const t0 = performance.now();
  if (kind === 'nq') await files._nqOpen(); else await asm._expertLoadAsm();
  ${FRAME}
  const shown = performance.now() - t0;
  const opening = window.__watch.take();
  ${pause(3000)}
  return { shown, opening, after: window.__watch.take() };
}).then(done, (e) => done({ error: String(e && e.stack || e) }));`;

// keystrokes into the line after the field's middle: each to the frame after it, then the 3 s after the last
const SIZED_KEYS = `const [id, keys, done] = arguments;
(async () => {
  const f = document.getElementById(id);
  f.focus();
  const at = f.value.indexOf('\\n', f.value.length >> 1) + 1;
  f.setSelectionRange(at, at);
  ${FRAME} ${pause(500)}
  window.__watch.take();
  const each = [];
  for (let k = 0; k < keys; k++) {
    const t0 = performance.now();
    document.execCommand('insertText', false, 'x');
    ${FRAME}
    each.push(performance.now() - t0);
    ${pause(30)}
  }
  const typing = window.__watch.take();
  ${pause(3000)}
  return { each, typing, after: window.__watch.take() };
})().then(done, (e) => done({ error: String(e && e.stack || e) }));`;

// a plain text field with the same text laid over the editor's: the stall of taking the text
const SIZED_REFERENCE = `const [id, text, done] = arguments;
(async () => {
  ${PLACE_REFERENCE.replace('const [id, text] = arguments;', '').replace('ref.value = text; return true;', 'ref.value = "";')}
  ${FRAME}
  window.__watch.take();
  const t0 = performance.now();
  ref.value = text;
  ${FRAME}
  return { shown: performance.now() - t0, opening: window.__watch.take() };
})().then(done, (e) => done({ error: String(e && e.stack || e) }));`;

const loadAverage = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const range = (list) => {
  const s = list.slice().sort((a, b) => a - b);
  return `${s[0].toFixed(0)} / ${s[s.length >> 1].toFixed(0)} / ${s.at(-1).toFixed(0)} ms`;
};

async function sizes(words) {
  const counts = words.filter((w) => /^\d+$/.test(w)).map(Number);
  const kinds = [['nq', 'Orvane', 'nq-editor', '#nq-mode-tb-btn', NQ], ['asm', 'assembly', 'expert-editor', '#expert-mode-tb-btn', ASM]]
    .filter(([, name]) => !words.some((w) => /^[A-Za-z]/.test(w)) || words.includes(name));
  console.log('longest stalls of the page thread, ms; keystrokes min / median / max of 8, each to the frame after it');
  for (const [kind, name, id, button, pieces] of kinds) {
    for (const n of counts.length ? counts : [2000, 5000, 10000, 20000]) {
      const text = lines(pieces, n);
      const { home, driver } = await appWithFile(kind === 'nq' ? 'big.nq' : 'big.asm', text, button);
      try {
        try {
          await driver.exec(WATCH);
          const load0 = loadAverage();
          const open = await driver.execAsync(SIZED_OPEN, [kind]);
          if (open.error) throw new Error(open.error);
          const keys = await driver.execAsync(SIZED_KEYS, [id, 8]);
          if (keys.error) throw new Error(keys.error);
          const ref = await driver.execAsync(SIZED_REFERENCE, [id, text]);
          if (ref.error) throw new Error(ref.error);
          const refKeys = await driver.execAsync(SIZED_KEYS, ['bench-reference', 8]);
          if (refKeys.error) throw new Error(refKeys.error);
          console.log(`${name} editor, ${n} lines (load ${load0} -> ${loadAverage()}):`);
          console.log(`  open: stall ${open.opening.toFixed(0)} ms, shown after ${open.shown.toFixed(0)} ms, then ${open.after.toFixed(0)} ms in the 3 s after;`
            + ` plain field taking the text: ${ref.opening.toFixed(0)} ms`);
          console.log(`  keystroke: editor ${range(keys.each)} (stall ${keys.typing.toFixed(0)}); plain field ${range(refKeys.each)}`
            + ` (stall ${refKeys.typing.toFixed(0)}); the 3 s after typing: editor ${keys.after.toFixed(0)} ms, plain field ${refKeys.after.toFixed(0)} ms`);
        } finally {
          await driver.stop();
        }
      } finally {
        home.remove();
      }
    }
  }
}

// --field: the engine's part alone, in one app: a plain text field over the
// text editor's takes each source three times, then 8 keystrokes, size after size
async function fieldOnly(words) {
  const counts = words.filter((w) => /^\d+$/.test(w)).map(Number);
  const home = makeTestHome();
  const driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
    await driver.request('POST', driver.sessionPath('/timeouts'), { script: 900000 });
    await driver.click('#expert-mode-tb-btn');
    await driver.exec(WATCH);
    console.log('plain text field alone: taking the text (3 times), keystrokes to the frame (8), ms min / median / max');
    for (const n of counts.length ? counts : [2000, 5000, 8000, 10000, 15000, 20000]) {
      const text = lines(ASM, n);
      const load0 = loadAverage();
      const taking = [];
      for (let r = 0; r < 3; r++) {
        const ref = await driver.execAsync(SIZED_REFERENCE, ['expert-editor', text]);
        if (ref.error) throw new Error(ref.error);
        taking.push(ref.opening);
      }
      const keys = await driver.execAsync(SIZED_KEYS, ['bench-reference', 8]);
      if (keys.error) throw new Error(keys.error);
      console.log(`  ${n} lines (load ${load0} -> ${loadAverage()}): taking the text ${range(taking)}; keystroke ${range(keys.each)} (stall ${keys.typing.toFixed(0)})`);
    }
  } finally {
    await driver.stop();
    home.remove();
  }
}

// The program file the app's open dialog answers, opened; the page thread watched from `settle` ms later.
async function openProgramFile(driver, settle) {
  const open = await driver.execAsync(`const [done] = arguments;
    import('./js/docs/program-file.js').then((pf) => pf.loadProjectFromFile()).then(() => done({}), (e) => done({ error: String(e) }));`, []);
  if (open.error) throw new Error(open.error);
  await new Promise((resolve) => setTimeout(resolve, settle));
  await driver.exec(WATCH);
}

// --written: a program file of so many blocks opened, then shown in the text
// editor (the text written out can be longer than a text file it opens):
// keystrokes there and the 3 s after them (the check after a pause)
async function written(words) {
  const counts = words.filter((w) => /^\d+$/.test(w)).map(Number);
  console.log('longest stalls of the page thread, ms; keystrokes min / median / max of 8, each to the frame after it');
  for (const n of counts.length ? counts : [5000, 20000]) {
    const { home, driver } = await appWithFile('big.json', programFile(n));
    try {
      try {
        await openProgramFile(driver, 1000);
        await driver.click('#expert-mode-tb-btn');
        await new Promise((resolve) => setTimeout(resolve, 3000));
        const switching = await driver.exec('return window.__watch.take();');
        const load0 = loadAverage();
        const keys = await driver.execAsync(SIZED_KEYS, ['expert-editor', 8]);
        if (keys.error) throw new Error(keys.error);
        const lineCount = await driver.exec("return document.getElementById('expert-editor').value.split('\\n').length;");
        console.log(`program of ${n} blocks in the text editor, ${lineCount} lines (load ${load0} -> ${loadAverage()}):`);
        console.log(`  switching: stall ${switching.toFixed(0)} ms; keystroke ${range(keys.each)} (stall ${keys.typing.toFixed(0)});`
          + ` the 3 s after typing: ${keys.after.toFixed(0)} ms`);
      } finally {
        await driver.stop();
      }
    } finally {
      home.remove();
    }
  }
}

// --editors: the graphics and SID editors' file inputs, each given a file of
// the size named (MiB; 4 is the most the graphics editors read) in its open
// dialog: the longest stall from the choice to a second after, and memory
const EDITOR_INPUTS = [
  ['char-editor-dialog', 'ce-load-file', 'font.bin'], ['charset-canvas-dialog', 'cc-load-file', 'canvas.bin'],
  ['map-editor-dialog', 'me-load-map-file', 'map.bin'], ['map-editor-dialog', 'me-load-colormap-file', 'colours.bin'],
  ['map-editor-dialog', 'me-charset-load-file', 'font.bin'], ['hires-editor-dialog', 'hg-import-file', 'picture.bin'],
  ['sprite-editor-dialog', 'se-open-file', 'sprites.spd'], ['sprite-editor-dialog', 'se-import-file', 'picture.png'],
  ['sid-editor-dialog', 'sid-bin-file', 'sound.bin'], ['sid-editor-dialog', 'sid-sid-file', 'tune.sid'],
];
const CHOOSE = `const [dialog, input, name, mib, done] = arguments;
Promise.all([import('./js/shell/hooks.js'), import('./js/shell/areas.js')]).then(async ([hooks, areas]) => {
  hooks.call(areas.openerName(dialog));
  ${FRAME} ${pause(500)}
  const bytes = new Uint8Array(mib * 1048576);
  for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7 + (i >> 8)) & 255;
  const field = document.getElementById(input);
  const chosen = new DataTransfer();
  chosen.items.add(new File([bytes], name));
  field.files = chosen.files;
  ${FRAME}
  window.__watch.take();
  field.dispatchEvent(new Event('change'));
  ${pause(1000)}
  const toast = [...document.querySelectorAll('.vice-toast-text')].map((e) => e.textContent).join(' | ').slice(0, 120);
  return { stall: window.__watch.take(), toast };
}).then(done, (e) => done({ error: String(e && e.stack || e) }));`;

async function editors(words) {
  const sizes = words.filter((w) => /^\d+$/.test(w)).map(Number);
  const picked = EDITOR_INPUTS.filter(([, input]) => !words.some((w) => /^[a-z]/.test(w)) || words.some((w) => input.includes(w)));
  for (const mib of sizes.length ? sizes : [4]) {
    for (const [dialog, input, name] of picked) {
      const home = makeTestHome();
      const driver = await Driver.start({ env: home.env });
      try {
        await driver.openReady();
        await driver.request('POST', driver.sessionPath('/timeouts'), { script: 900000 });
        await driver.exec(WATCH);
        const group = driver.proc.pid;
        const before = memory(group);
        const load0 = loadAverage();
        let most = before.web;
        const sampler = setInterval(() => { most = Math.max(most ?? 0, memory(group).web ?? 0); }, 50);
        let r;
        try {
          r = await driver.execAsync(CHOOSE, [dialog, input, name, mib]);
        } finally {
          clearInterval(sampler);
        }
        if (r.error) throw new Error(r.error);
        const after = memory(group);
        console.log(`${input} (${dialog}), ${name} of ${mib} MiB (load ${load0}): stall ${r.stall.toFixed(0)} ms;`
          + ` web process ${mib0(before.web)} -> most ${mib0(most)} -> ${mib0(after.web)}${r.toast ? `; notice: ${r.toast}` : ''}`);
      } finally {
        await driver.stop();
        home.remove();
      }
    }
  }
}
const mib0 = (v) => (v === null ? 'not found' : `${v.toFixed(0)} MiB`);

// --snapshots: edits of an opened program, each until its automatic snapshot is written
// (`fromFile`: the list kept in memory is forgotten first, so the snapshot reads it from its file as after a start)
const SNAPSHOT_EDIT = `const [round, fromFile, done] = arguments;
Promise.all([import('./js/shell/hooks.js'), import('./js/docs/snapshots.js')]).then(async ([hooks, snaps]) => {
  const newest = () => [...snaps._PROJECT_SNAPSHOT_HISTORY_CACHE.values()][0]?.[0]?.head.id;
  const before = newest();
  if (fromFile) snaps._PROJECT_SNAPSHOT_HISTORY_CACHE.clear();
  window.__watch.take();
  const t0 = performance.now();
  hooks.call('updateProgramBlock', 1, 'rawOperand', (round & 255).toString(16));
  ${FRAME}
  const edit = window.__watch.take();
  while ((newest() === before || newest() === undefined) && performance.now() - t0 < 60000) ${pause(50)}
  return { edit, snapshot: window.__watch.take(), written: newest() !== before && newest() !== undefined, ms: performance.now() - t0 };
}).then(done, (e) => done({ error: String(e && e.stack || e) }));`;

async function snapshots(words) {
  const [blocks = 20000, edits = 12] = words.filter((w) => /^\d+$/.test(w)).map(Number);
  const { home, driver } = await appWithFile('big.json', programFile(blocks));
  try {
    try {
      await openProgramFile(driver, 4000);
      console.log(`program of ${blocks} blocks, ${edits} edits, each until its automatic snapshot is written (load ${loadAverage()}):`);
      const stalls = [];
      for (let round = 1; round <= edits + 1; round++) {
        const fromFile = round > edits;
        const r = await driver.execAsync(SNAPSHOT_EDIT, [round, fromFile]);
        if (r.error) throw new Error(r.error);
        // the index and the snapshots' files in the folder beside it
        const folder = join(home.root, 'big.snapshots');
        let size = 0;
        try {
          size = statSync(`${folder}.json`).size / 1048576;
          for (const name of readdirSync(folder)) size += statSync(join(folder, name)).size / 1048576;
        } catch {
          // not written
        }
        if (!fromFile) stalls.push(r.snapshot);
        console.log(`  ${fromFile ? 'the list read from its file, then ' : ''}edit ${round}: edit ${r.edit.toFixed(0)} ms; snapshot stall ${r.snapshot.toFixed(0)} ms${r.written ? '' : ' (not written)'};`
          + ` list files ${size.toFixed(1)} MiB (load ${loadAverage()})`);
      }
      console.log(`  longest snapshot stall ${Math.max(...stalls).toFixed(0)} ms; over the last three edits ${range(stalls.slice(-3))}`);
    } finally {
      await driver.stop();
    }
  } finally {
    home.remove();
  }
}

// --without-snapshots: the automatic snapshots turned off, so that the open's own stalls show apart
const withoutSnapshots = process.argv.includes('--without-snapshots');
const wanted = process.argv.slice(2).filter((w) => w !== '--without-snapshots');
if (wanted[0] === '--editors') {
  await editors(wanted.slice(1));
  process.exit(0);
}
if (wanted[0] === '--snapshots') {
  await snapshots(wanted.slice(1));
  process.exit(0);
}
if (wanted[0] === '--written') {
  await written(wanted.slice(1));
  process.exit(0);
}
if (wanted[0] === '--field') {
  await fieldOnly(wanted.slice(1));
  process.exit(0);
}
if (wanted[0] === '--sizes') {
  await sizes(wanted.slice(1));
  process.exit(0);
}
const mib = (v) => (v === null ? 'not found' : `${v.toFixed(0)} MiB`);
for (const c of CASES.filter((x) => !wanted.length || wanted.some((w) => x.label.includes(w)))) {
  const text = c.text();
  const { home, driver } = await appWithFile({ nq: 'big.nq', program: 'big.json' }[c.kind] ?? 'big.asm', text,
    { nq: '#nq-mode-tb-btn', asm: '#expert-mode-tb-btn' }[c.kind]);
  try {
    try {
      const group = driver.proc.pid;
      const before = memory(group);
      const peak = { host: before.host, web: before.web };
      const sampler = setInterval(() => {
        const now = memory(group);
        for (const k of ['host', 'web']) if (now[k] !== null) peak[k] = Math.max(peak[k] ?? 0, now[k]);
      }, 50);
      let r;
      try {
        r = await driver.execAsync(OPEN, [c.kind, withoutSnapshots]);
      } finally {
        clearInterval(sampler);
      }
      if (r.error) throw new Error(r.error);
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const after = memory(group);
      console.log(`${c.label}, ${(Buffer.byteLength(text) / 1048576).toFixed(1)} MiB:`);
      console.log(`  longest main-thread stall ${r.worst.toFixed(0)} ms (${r.over200} over 200 ms), shown after ${r.shown.toFixed(0)} ms;`
        + ` in the 3 s after: ${r.later.toFixed(0)} ms`);
      console.log(`  host ${mib(before.host)} -> most ${mib(peak.host)} -> ${mib(after.host)}; web process ${mib(before.web)} -> most ${mib(peak.web)} -> ${mib(after.web)}`);
      if (r.keys.length) console.log(`  keystrokes (until drawn): ${r.keys.map((v) => v.toFixed(0)).join(', ')} ms`);
      console.log(`  status: ${r.status}${c.kind === 'import' || c.kind === 'program' ? ` (${r.blocks} blocks in the editor)` : ''}`);
    } finally {
      await driver.stop();
    }
  } finally {
    home.remove();
  }
}
