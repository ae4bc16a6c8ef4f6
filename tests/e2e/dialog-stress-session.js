// What the dialog stress window tests share: the kinds of dialog cycle, the
// script that keeps other calls in flight, the page's run of a chunk of
// cycles, and the test itself, run over the kinds its file names.
// QUORVEL_SOAK_CYCLES sets a longer run (3000 for a soak).
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { appPid, openStartedApp, processRunning } from './webdriver.js';

const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
// A sanitizer's build of the app answers many times slower: fewer cycles go
// into one page script there, so that each stays inside the driver's time for a script.
const SANITIZED = Boolean(process.env.ASAN_OPTIONS || process.env.UBSAN_OPTIONS);
const CHUNK = SANITIZED ? 4 : 20;
// Calls each timer keeps waiting at most: a tick passes while it has that many,
// so a slower build of the app (a sanitizer's) meets the same load instead of a
// queue that grows without end ahead of every dialog.
const IN_FLIGHT = 4;

// Each kind of cycle: the entries clicked to open the dialog, the command that
// opens it, the dialog's own kind, and what it chooses when it is not cancelled.
export const MENU_KINDS = [
  { name: 'save as', clicks: ['save-project-as'], command: 'saveProject', dialog: 'save', choose: 'program.json' },
  { name: 'open', clicks: ['load-project'], command: 'loadProject', dialog: 'open', choose: 'program.json' },
  { name: 'working folder', clicks: ['set-working-folder'], command: 'chooseWorkingFolder', dialog: 'folder', choose: '' },
];
export const EDITOR_KINDS = [
  { name: 'bitmap export', clicks: ['hires-editor-btn', 'hg-export'], command: 'saveBin', dialog: 'save', choose: 'picture.bin' },
  { name: 'text editor load', clicks: ['expert-load-asm-btn'], command: 'chooseAsmFile', dialog: 'open', choose: 'small.asm' },
];
// clicked right after a dialog, while the page may still be taking its answer
const AFTER = ['zoom-in', 'zoom-out', 'crt-toggle', 'about-btn', 'build-info-btn', 'expert-mode-tb-btn', 'tab-scroll-left'];

// Installed once: every bridge method counts its calls and their answers, and
// timers keep settings saves, compiles and version queries in flight.
const INSTALL = `const done = arguments[arguments.length - 1];
  const s = window.__stress = { calls: 0, answers: [], started: {}, last: {}, timers: [] };
  for (const name of Object.keys(electronAPI)) {
    const method = electronAPI[name];
    electronAPI[name] = (...args) => {
      const id = s.calls++;
      s.answers[id] = 0;
      s.started[name] = (s.started[name] || 0) + 1;
      const p = method(...args);
      const answered = () => { s.answers[id]++; };
      p.then(answered, answered);
      s.last[name] = p;
      return p;
    };
  }
  // one timer's calls, at most IN_FLIGHT of them waiting at once
  const stream = (ms, call) => {
    let waiting = 0;
    const answered = () => { waiting--; };
    s.timers.push(setInterval(() => {
      if (waiting >= ${IN_FLIGHT}) return;
      waiting++;
      call().then(answered, answered);
    }, ms));
  };
  electronAPI.getUiSettings().then((settings) => {
    let tick = 0;
    const source = 'var n = 3\\nfor i = 0 to 7\\npoke 53280, i + n\\nnext\\n';
    stream(23, () => electronAPI.saveUiSettingsGlobal({ ...settings, zoom: settings.zoom || 1 }));
    stream(17, () => electronAPI.compileOrvane(source + "' " + tick++, null, false));
    stream(7, () => electronAPI.getAppVersion());
    stream(7, () => electronAPI.getOrvaneVersion());
    done(true);
  });`;

// Runs `cycles` (objects of one kind each) in the page and answers how far it got.
const RUN = `const [cycles, after, done] = arguments;
  const s = window.__stress;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const byId = (id) => document.getElementById(id);
  // answers a page question yes and closes what a cycle left open, the bitmap editor among them
  const tidy = () => {
    const confirm = byId('app-confirm-dialog');
    if (confirm && confirm.open) byId('app-confirm-yes').click();
    document.querySelectorAll('dialog[open]').forEach((d) => d.close());
  };
  (async () => {
    for (const c of cycles) {
      tidy();
      const before = s.started[c.command] || 0;
      for (const id of c.clicks) byId(id).click();
      for (let waited = 0; (s.started[c.command] || 0) === before; waited += 5) {
        if (waited > 30000) return { failed: 'no ' + c.command + ' in cycle ' + c.index };
        await sleep(5);
      }
      const call = s.last[c.command];
      if (c.release) {
        byId(after[c.index % after.length]).click();
        await sleep(c.index % 200);
        await electronAPI.saveTextFile(c.release, 'go');
      }
      await call.catch(() => {});
      byId(after[(c.index + 3) % after.length]).click();
      await sleep(c.index % 3);
    }
    tidy();
    return { done: cycles.length };
  })().then(done, (e) => done({ failed: String(e && e.stack || e) }));`;

// The cycles of `kinds` in turn, sixty of each (QUORVEL_SOAK_CYCLES in all
// when set). Of each kind's dialogs every fourth is cancelled and every fifth
// stays open until the page lets it go, staggered so that the kinds take turns.
export function stressCycles(kinds, work) {
  const count = Number(process.env.QUORVEL_SOAK_CYCLES) || 60 * kinds.length;
  const nth = (i) => Math.floor(i / kinds.length) + (i % kinds.length);
  return Array.from({ length: count }, (_, index) => {
    const kind = kinds[index % kinds.length];
    const release = nth(index) % 5 === 1 ? join(work, `release-${index}`) : '';
    return { index, ...kind, cancelled: nth(index) % 4 === 3, release };
  });
}

// The test: every cycle's dialog opens in order, every call made meanwhile is
// answered once and the app lives through it; a picture of the window after.
export async function stressDialogs(t, home, kinds, picture) {
  const work = join(home.root, 'work');
  mkdirSync(work, { recursive: true });
  writeFileSync(join(work, 'small.asm'), '        lda #$01\n        sta $d020\n        rts\n');
  const cycles = stressCycles(kinds, work);
  const script = join(home.root, 'dialogs.json');
  writeFileSync(script, JSON.stringify(cycles.map((c) => ({
    ...(c.cancelled ? {} : { choose: join(work, c.choose) }),
    ...(c.release ? { holdUntil: c.release } : {}),
  }))));
  const driver = await openStartedApp(home, { QUORVEL_TEST_DIALOGS: script });
  try {
    const pid = appPid(driver);
    assert.ok(pid > 0, 'the app process is found');
    await driver.passSplash();
    assert.equal(await driver.execAsync(INSTALL), true);
    for (let from = 0; from < cycles.length; from += CHUNK) {
      const chunk = cycles.slice(from, from + CHUNK)
        .map(({ index, clicks, command, release }) => ({ index, clicks, command, release }));
      const got = await driver.execAsync(RUN, [chunk, AFTER]);
      assert.deepEqual(got, { done: chunk.length }, `cycles from ${from}`);
      assert.ok(processRunning(pid), `the app process ended by cycle ${from + CHUNK}`);
    }
    // the timers stop; every call made is answered, and answered once
    const tally = await driver.execAsync(`const done = arguments[0];
      const s = window.__stress;
      s.timers.forEach(clearInterval);
      (async () => {
        for (let i = 0; i < 600 && s.answers.some((n) => n === 0); i++) await new Promise((r) => setTimeout(r, 50));
        const open = s.answers.filter((n) => n === 0).length;
        const twice = s.answers.filter((n) => n > 1).length;
        return { calls: s.calls, open, twice, version: await electronAPI.getAppVersion() };
      })().then(done);`);
    t.diagnostic(`${cycles.length} dialogs, ${tally.calls} calls`);
    assert.ok(tally.calls > cycles.length * 5, `only ${tally.calls} calls`);
    assert.deepEqual({ ...tally, calls: 0 }, { calls: 0, open: 0, twice: 0, version: '2.3.7' });
    // the dialogs opened were the ones each cycle asked for, in order
    const opened = readFileSync(`${script}.log`, 'utf8').trim().split('\n').map((l) => JSON.parse(l).dialog);
    assert.deepEqual(opened, cycles.map((c) => c.dialog));
    assert.ok(processRunning(pid), 'the app process ended');
    mkdirSync(artifacts, { recursive: true });
    await driver.nextFrames();
    writeFileSync(join(artifacts, `${picture}.png`), await driver.screenshot());
  } finally {
    await driver.stop();
  }
}
