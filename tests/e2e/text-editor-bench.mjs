// Benchmark of the text editor in the real window (not run by ctest):
//   QUORVEL_BIN=build/host/quorvel xvfb-run -a node tests/e2e/text-editor-bench.mjs [rounds [lines... | rename]]
// ("rename": the rename rows alone)
// For generated sources of 1,000 and 5,000 lines the window driver types
// real keys at the caret in the middle line, one at a time, each waited for
// until the frame that shows it has been drawn, as a user writes a new
// instruction: Enter at the end of the line (a new line each time), then
// "lda #$12" on the last new line, letter by letter through the texts that
// do not assemble yet, then Backspace back over it and over the new lines,
// each joined to the line above. After every key the
// caret's line and the text's length are checked to be what that key makes
// of them, so every timed key changed the text and the program. The same
// keys go into the editor, into the editor with a region folded above the
// caret, and into a plain text field holding the same text laid over it
// (the engine's floor), rounds taking turns in one run. For each key it
// prints, min / median of all keys: the time from the key's event to the
// end of the frame that shows it (the page's frame callback, then the
// engine's style, layout and paint, then a message after them), the page's
// own handling of the key (its event to the end of the input event),
// what it changed in the editor's panel (elements and text nodes put in or
// taken out, attributes and texts written: counts the machine's load does
// not sway), and the page thread's CPU time per key (read by the scheduler's count of the
// web process's main thread, so the engine's work and the driver's are
// counted alike in both fields) and the fresh memory pages it touched (the
// page thread's minor faults: mostly the engine's drawing buffers, a count
// the machine's load does not sway); then the editor's part beyond the plain
// field. Then the check after a pause: the longest task while it runs after
// a key (a gap in the page's own messages, which takes the frames' drawing
// in too), and the page thread's CPU time per second while nothing happens
// once the check is done. Last, a 5,000-line ACME source opened as a file:
// a key that renames a label (a letter added to, then taken from, the name
// where it is defined), its CPU to the frame, the longest task from the key
// until the check after the pause is done, and the CPU of that check.
import { readFileSync } from 'node:fs';
import { openTextEditor, K } from './text-editor-session.js';
import { EDITOR_MAX_LINES } from '../../page/js/text/limits.js';
import {
  webProcessPid, mainThreadCpu, minMedian, PLACE_REFERENCE, REMOVE_REFERENCE, CARET_AT_LINE, LONGEST_TASK,
} from './typing-bench.mjs';

// the letters typed on the new line: as many as the Enters and Backspaces
const TYPED = 'lda #$12';
const KEYS = TYPED.length;
const ROUNDS = Number(process.argv[2]) || 3;
// line counts after the rounds, else 1,000 and 5,000; none with "rename"
const SIZES = process.argv.length > 3 ? process.argv.slice(3).filter((a) => a !== 'rename').map(Number) : [1000, 5000];
const FIELD = 'expert-editor';

// the fresh memory pages the main thread of process `pid` has touched (its minor faults; 0 when they cannot be read)
function freshPages(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/task/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[7]);
  } catch {
    return 0;
  }
}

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
    // what each key changes in the editor's panel: elements and text nodes put in or taken out,
    // attributes and texts written (counts that do not depend on the machine's load)
    const count = (records) => {
      const at = kb.at;
      const panel = document.getElementById('expert-panel');
      if (!at || !panel) return;
      for (const r of records) {
        if (!panel.contains(r.target)) continue;
        if (r.type === 'childList') at.nodes += r.addedNodes.length + r.removedNodes.length;
        else if (r.type === 'attributes') at.attributes++;
        else at.texts++;
      }
    };
    const watch = new MutationObserver(count);
    watch.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    document.addEventListener('keydown', (ev) => {
      count(watch.takeRecords());
      const at = { key: ev.key, event: ev.timeStamp, handled: 0, nodes: 0, attributes: 0, texts: 0 };
      kb.at = at;
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          count(watch.takeRecords());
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
    done({ frame: a.painted - a.event, handled: Math.max(0, a.handled - a.event), nodes: a.nodes, attributes: a.attributes, texts: a.texts }); };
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

// the caret to the end of its line
const TO_LINE_END = `const f = document.getElementById(arguments[0]); const end = f.value.indexOf('\\n', f.selectionStart);
  const at = end === -1 ? f.value.length : end; f.setSelectionRange(at, at); return true;`;

const pause = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

// The field's length, the text of the caret's line and of the line above it, and for the editor the same line of its full source.
const CARET_LINE = `const f = document.getElementById(arguments[0]); const v = f.value;
  const start = v.lastIndexOf('\\n', f.selectionStart - 1) + 1; const end = v.indexOf('\\n', f.selectionStart);
  const line = v.slice(start, end === -1 ? v.length : end);
  const above = start ? v.slice(v.lastIndexOf('\\n', start - 2) + 1, start - 1) : '';
  const source = window.__te && f.id === 'expert-editor' ? window.__te._expertGetSourceText() : v;
  return { length: v.length, line, above, sourceLength: source.length };`;

// What a key makes of the field's length and of the caret's line (Backspace at a line's start joins it to the line above).
function afterKey(before, key) {
  if (key === K.enter) return { length: before.length + 1, line: '' };
  if (key === K.backspace && before.line === '') return { length: before.length - 1, line: before.above };
  if (key === K.backspace) return { length: before.length - 1, line: before.line.slice(0, -1) };
  return { length: before.length + key.length, line: before.line + key };
}

// each of `keys` pressed, drawn before the next: per key its times and the page thread's CPU; every key is checked
async function pressKeys(ed, pid, id, keys) {
  const out = [];
  let drawn = await ed.exec(RECORDER);
  let state = await ed.exec(CARET_LINE, [id]);
  // lines folded away: the source is longer than the field by as much after every key
  const hidden = state.sourceLength - state.length;
  for (const key of keys) {
    const cpu0 = mainThreadCpu(pid);
    const pages0 = freshPages(pid);
    await ed.keys(key);
    const times = await ed.driver.execAsync(DRAWN, [++drawn]);
    out.push({ ...times, cpu: mainThreadCpu(pid) - cpu0, pages: freshPages(pid) - pages0 });
    const want = afterKey(state, key);
    state = await ed.exec(CARET_LINE, [id]);
    if (state.length !== want.length || state.line !== want.line || state.sourceLength - state.length !== hidden) {
      throw new Error(`a key did not edit the text as typed: ${JSON.stringify(key)} gave ${JSON.stringify(state)}, not ${JSON.stringify(want)}`);
    }
  }
  return out;
}

// Enter, the letters and Backspace, KEYS each, every row from an idle page; then the new lines are taken away again
async function typeRound(ed, pid, id, into) {
  const round = {};
  const base = await ed.exec(CARET_LINE, [id]);
  // the last Backspaces join the empty new lines to the line above, taking them away again
  const rows = [['enter', Array(KEYS).fill(K.enter)], ['letter', [...TYPED]], ['backspace', Array(KEYS).fill(K.backspace)], ['join', Array(KEYS).fill(K.backspace)]];
  for (const [name, keys] of rows) {
    await ed.driver.execAsync(IDLE);
    round[name] = await pressKeys(ed, pid, id, keys);
  }
  const after = await ed.exec(CARET_LINE, [id]);
  if (after.length !== base.length || after.sourceLength !== base.sourceLength) throw new Error('the typed lines were not taken away');
  into.push(round);
}

const all = (rounds, key, measure) => rounds.flatMap((r) => r[key].map((k) => k[measure]));
const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];
const counts = (list) => `${Math.min(...list)} / ${median(list)}`;

function report(name, rounds, floor) {
  const lines = [`  ${name}:`];
  for (const [key, what] of [['enter', 'Enter'], ['letter', `a letter of "${TYPED}"`], ['backspace', 'Backspace'], ['join', 'Backspace joining a line to the one above']]) {
    const parts = [];
    for (const [measure, label] of [['frame', 'to the frame'], ['handled', 'handled'], ['cpu', 'page-thread CPU']]) {
      const ours = all(rounds, key, measure);
      const engine = all(floor, key, measure);
      const own = median(ours) - median(engine);
      parts.push(`${label} ${minMedian(ours)} (plain field ${minMedian(engine)}; own part ${own.toFixed(2)} ms)`);
    }
    const changed = ['nodes', 'attributes', 'texts'].map((m) => `${m} ${counts(all(rounds, key, m))}`);
    parts.push(`fresh pages ${counts(all(rounds, key, 'pages'))} (plain field ${counts(all(floor, key, 'pages'))})`);
    lines.push(`    ${what}: ${parts.join('; ')}`, `      changed in the editor's panel per key (min / median): ${changed.join(', ')}`);
  }
  return lines;
}

async function foldTopRegion(ed) {
  await ed.exec(`document.getElementById('${FIELD}').scrollTop = 0; return true`);
  await ed.frames();
  await ed.click('.expert-region-fold-btn');
}

// An ACME source of `lines` lines: zones of a routine each, with a local loop, data and a call of the next one.
function acmeSource(lines) {
  const out = ['!to "bench.prg", cbm', '*= $c000'];
  for (let n = 0; out.length < lines - 2; n++) {
    out.push(`!zone part${n}`, `part${n}:`, '        ldx #$00', '.loop:  lda $0400,x', '        sta $d800,x ; copy', '        inx',
      '        bne .loop', `        jsr part${n + 1}`, '        !byte 1,2,3,4', `        lda #<table${n}`, `table${n}: !word $ffd2`, '        rts');
  }
  out.length = lines - 2;
  const last = out.filter((l) => /^part\d+:$/.test(l)).length;
  out.push(`part${last}:`, '        rts');
  return out.join('\n');
}

// Opens `arguments[0]` as the file `arguments[1]` in a tab of the text editor.
const OPEN_SOURCE = `const [text, path, done] = arguments;
  Promise.all([import('./js/editors/asm-files.js'), import('./js/editors/modes.js')]).then(([files, modes]) => {
    modes.setExpertMode(true);
    return files._expertLoadAsmFromPath(path, text);
  }).then(() => done(document.getElementById('expert-editor').value === text || 'the text editor does not show the source'), (e) => done(String(e)));`;

// the caret to the end of the name the line `arguments[0]` defines
const CARET_IN_LABEL = `const f = document.getElementById('expert-editor'); const at = f.value.indexOf('\\n' + arguments[0] + ':') + 1 + arguments[0].length;
  f.focus(); f.setSelectionRange(at, at); f.scrollTop = Math.max(0, f.value.slice(0, at).split('\\n').length * 22 - 100); return at > arguments[0].length;`;

const STATUS = 'return document.getElementById("expert-status").textContent;';

// A key that renames a label of a long ACME source, taking turns with the key that names it back:
// each key's CPU to the frame; then the longest task until its check is done, or that check's CPU.
async function renameRounds(ed, pid, rounds) {
  const lines = EDITOR_MAX_LINES;
  const opened = await ed.driver.execAsync(OPEN_SOURCE, [acmeSource(lines), '/tmp/bench-source.a']);
  if (opened !== true) throw new Error(`the source did not open: ${opened}`);
  await ed.driver.execAsync(IDLE);
  if (await ed.exec(CARET_IN_LABEL, ['part7']) !== true) throw new Error('no label to rename');
  await ed.frames();
  const key = [];
  const handled = [];
  const longest = [];
  const check = [];
  const checkPages = [];
  for (let r = 0; r < 2 * rounds; r++) {
    await ed.driver.execAsync(IDLE);
    const renamed = r % 2 === 0;
    const drawn = await ed.exec(RECORDER);
    const cpu0 = mainThreadCpu(pid);
    await ed.keys(renamed ? 'x' : K.backspace);
    const times = await ed.driver.execAsync(DRAWN, [drawn + 1]);
    const cpu1 = mainThreadCpu(pid);
    const pages1 = freshPages(pid);
    key.push(cpu1 - cpu0);
    handled.push(times.handled);
    if (renamed) longest.push(await ed.driver.execAsync(LONGEST_TASK, [3000]));
    await ed.driver.execAsync(IDLE);
    if (!renamed) check.push(mainThreadCpu(pid) - cpu1);
    if (!renamed) checkPages.push(freshPages(pid) - pages1);
    // the check names the calls of the name that is gone, and nothing once it is back
    const status = await ed.exec(STATUS);
    if (/part7\b/.test(status) !== renamed) throw new Error(`the rename did not reach the program: "${status}"`);
  }
  console.log(`an ACME source of ${lines} lines, a key that renames a label, ${rounds} rounds of two (the name changed and back)`);
  console.log(`  the key, page-thread CPU to the frame: ${minMedian(key)}; the page's handling of it (its event to the end of its input event): ${minMedian(handled)}`);
  console.log(`  the longest task from the key until its check is done: ${minMedian(longest)}`);
  console.log(`  the check after the pause, page-thread CPU (the key's frame to idle): ${minMedian(check)}; fresh pages ${counts(checkPages)}`);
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
        await ed.exec(TO_LINE_END, ['bench-reference']);
        await ed.frames();
        await typeRound(ed, pid, 'bench-reference', floor);
        await ed.exec(REMOVE_REFERENCE);

        await ed.exec(CARET_AT_LINE, [FIELD, middle]);
        await ed.exec(TO_LINE_END, [FIELD]);
        await ed.frames();
        await typeRound(ed, pid, FIELD, editor);

        await foldTopRegion(ed);
        await ed.exec(CARET_AT_LINE, [FIELD, middle - 9]);
        await ed.exec(TO_LINE_END, [FIELD]);
        await ed.frames();
        await typeRound(ed, pid, FIELD, folded);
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
    await renameRounds(ed, pid, ROUNDS);
  } finally {
    const errors = await ed.stop();
    if (errors.length) console.log('page errors:', errors);
  }
}

await run();
