// Benchmark of the text editor in the real window (not run by ctest):
//   QUORVEL_BIN=build/host/quorvel xvfb-run -a node tests/e2e/text-editor-bench.mjs [rounds [lines...]]
// For generated sources of 1,000 and 5,000 lines the window driver types
// real keys at the caret in the middle line, one at a time, each waited for
// until the frame that shows it has been drawn: a letter, Enter and
// Backspace (the line made taken away again). The same keys go into the
// editor, into the editor with a region folded above the caret, and into a
// plain text field holding the same text laid over it (the engine's floor),
// rounds taking turns in one run. For each key it prints, min / median of
// all keys: the time from the key's event to the end of the frame that shows
// it (the page's frame callback, then the engine's style, layout and paint,
// then a message after them), the page's own handling of the key (its event
// to the end of the input event), and the page thread's CPU time per key
// (read by the scheduler's count of the web process's main thread, so the
// engine's work and the driver's are counted alike in both fields); then
// the editor's part beyond the plain field. Last, the check after a pause:
// the longest task while it runs after a key (a gap in the page's own
// messages, which takes the frames' drawing in too), and the page thread's
// CPU time per second while nothing happens once the check is done.
import { openTextEditor, K } from './text-editor-session.js';
import { EDITOR_MAX_LINES } from '../../page/js/text/limits.js';
import {
  webProcessPid, mainThreadCpu, minMedian, PLACE_REFERENCE, REMOVE_REFERENCE, CARET_AT_LINE, LONGEST_TASK,
} from './typing-bench.mjs';

const KEYS = 8;
const ROUNDS = Number(process.argv[2]) || 3;
// line counts after the rounds, else 1,000 and 5,000
const SIZES = process.argv.length > 3 ? process.argv.slice(3).map(Number) : [1000, 5000];
const FIELD = 'expert-editor';

function generate(lines) {
  const out = ['* = $C000'];
  let n = 0;
  while (out.length < lines) {
    out.push(`.region Part${n}`, `part${n}:`, '    ldx #$00', `loop${n}:`, '    lda $0400,x', '    sta $d800,x ; copy',
      '    inx', `    bne loop${n}`, '    .byte 1,2,3,4', '    jsr $ffd2', '.endregion');
    n++;
  }
  return out.slice(0, lines).join('\n');
}

// Every key pressed in the page is timed: its event, the end of its input
// event (the page's handling), the start of the next frame's callbacks and a
// message posted from there, which runs once that frame has been drawn.
const RECORDER = `if (!window.__kb) {
    const kb = window.__kb = { list: [], at: null, waiter: null };
    document.addEventListener('keydown', (ev) => {
      const at = { key: ev.key, event: ev.timeStamp, handled: 0 };
      kb.at = at;
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          at.painted = performance.now();
          kb.list.push(at);
          channel.port1.close();
          kb.waiter?.();
        };
        channel.port2.postMessage(0);
      });
    }, true);
    document.addEventListener('input', () => { if (kb.at) kb.at.handled = performance.now(); });
  }
  return window.__kb.list.length;`;

// waits until the `arguments[0]`th key has been drawn; gives its times
const DRAWN = `const [n, done] = arguments; const kb = window.__kb;
  const check = () => { if (kb.list.length < n) return; kb.waiter = null; const a = kb.list[n - 1];
    done({ frame: a.painted - a.event, handled: Math.max(0, a.handled - a.event) }); };
  kb.waiter = check; check();`;

// no check, count or timer of the page pending: the next key starts from an idle page
const IDLE = `const done = arguments[0]; let quiet = 0;
  import('./js/text/view-state.js').then(({ S }) => {
    const look = () => {
      quiet = S.parseTimer === null && S.countTimer === null ? quiet + 1 : 0;
      if (quiet > 5) done(true); else setTimeout(look, 50);
    };
    setTimeout(look, 400);
  });`;

const pause = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

// `count` presses of `key`, each drawn before the next: per key its times and the page thread's CPU
async function pressKeys(ed, pid, key, count) {
  const out = [];
  let drawn = await ed.exec(RECORDER);
  for (let i = 0; i < count; i++) {
    const cpu0 = mainThreadCpu(pid);
    await ed.keys(key);
    const times = await ed.driver.execAsync(DRAWN, [++drawn]);
    out.push({ ...times, cpu: mainThreadCpu(pid) - cpu0 });
  }
  return out;
}

// a letter, Enter and Backspace, KEYS each, from an idle page
async function typeRound(ed, pid, into) {
  const round = {};
  for (const [name, key] of [['letter', 'x'], ['enter', K.enter], ['backspace', K.backspace]]) {
    await ed.driver.execAsync(IDLE);
    round[name] = await pressKeys(ed, pid, key, KEYS);
  }
  into.push(round);
}

const all = (rounds, key, measure) => rounds.flatMap((r) => r[key].map((k) => k[measure]));
const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];

function report(name, rounds, floor) {
  const lines = [`  ${name}:`];
  for (const [key, what] of [['letter', 'a letter'], ['enter', 'Enter'], ['backspace', 'Backspace']]) {
    const parts = [];
    for (const [measure, label] of [['frame', 'to the frame'], ['handled', 'handled'], ['cpu', 'page-thread CPU']]) {
      const ours = all(rounds, key, measure);
      const engine = all(floor, key, measure);
      const own = median(ours) - median(engine);
      parts.push(`${label} ${minMedian(ours)} (plain field ${minMedian(engine)}; own part ${own.toFixed(2)} ms)`);
    }
    lines.push(`    ${what}: ${parts.join('; ')}`);
  }
  return lines;
}

async function foldTopRegion(ed) {
  await ed.exec(`document.getElementById('${FIELD}').scrollTop = 0; return true`);
  await ed.frames();
  await ed.click('.expert-region-fold-btn');
}

async function run() {
  const ed = await openTextEditor();
  try {
    const pid = webProcessPid(ed.driver);
    if (!pid) throw new Error('the web process was not found');
    // a frame of a large page drawn by a software renderer on a loaded machine can take long
    await ed.driver.request('POST', ed.driver.sessionPath('/timeouts'), { script: 600000 });
    for (const size of SIZES) {
      // the editor refuses a line beyond its limit: the Enters must fit
      const lines = Math.min(size, EDITOR_MAX_LINES - KEYS);
      const text = generate(lines);
      const middle = Math.floor(lines / 2);
      const floor = [];
      const editor = [];
      const folded = [];
      const checkTask = [];
      const idleCpu = [];
      for (let r = 0; r < ROUNDS; r++) {
        await ed.startWith(text);
        await ed.frames();
        await ed.exec(PLACE_REFERENCE, [FIELD, text]);
        await ed.exec(CARET_AT_LINE, ['bench-reference', middle]);
        await ed.frames();
        await typeRound(ed, pid, floor);
        await ed.exec(REMOVE_REFERENCE);

        await ed.exec(CARET_AT_LINE, [FIELD, middle]);
        await ed.frames();
        await typeRound(ed, pid, editor);

        await foldTopRegion(ed);
        await ed.exec(CARET_AT_LINE, [FIELD, middle - 9]);
        await ed.frames();
        await typeRound(ed, pid, folded);
        await foldTopRegion(ed);

        await ed.exec(CARET_AT_LINE, [FIELD, middle]);
        await ed.driver.execAsync(IDLE);
        await ed.keys('x');
        checkTask.push(await ed.driver.execAsync(LONGEST_TASK, [1500]));
        await ed.driver.execAsync(IDLE);
        await pause(500);
        const cpu0 = mainThreadCpu(pid);
        await pause(2000);
        idleCpu.push((mainThreadCpu(pid) - cpu0) / 2);
      }
      console.log(`${lines} lines, ${ROUNDS} rounds of ${KEYS} keys each (min / median of the keys)`);
      for (const line of report('the editor', editor, floor)) console.log(line);
      for (const line of report('the editor, a region folded above the caret', folded, floor)) console.log(line);
      console.log(`  the check after a pause, its longest task: ${minMedian(checkTask)}`);
      console.log(`  idle after the check, page-thread CPU per second: ${minMedian(idleCpu)}`);
    }
  } finally {
    const errors = await ed.stop();
    if (errors.length) console.log('page errors:', errors);
  }
}

await run();
