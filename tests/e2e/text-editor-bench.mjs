// Benchmark of the text editor in the real window (not run by ctest):
//   QUORVEL_BIN=build/host/quorvel xvfb-run -a node tests/e2e/text-editor-bench.mjs [rounds [lines...]]
// For generated sources of 1,000 and 5,000 lines it types batches of keys,
// inserted by the engine as a key's edit command is, into the middle line:
// into the editor, into the editor with a region folded above the caret,
// and into a plain text field of the same text laid over it (the engine's
// part), rounds taking turns in one run. It prints, min / median of the
// rounds, the page's work of a keystroke and the page thread's CPU time to
// the frame that shows it, each with the editor's own part beyond the
// plain field; the same with the minimap shown; the first keystroke after
// the document was opened (a moment after, as a user's first key comes);
// Enter and Backspace in turn (a line made and taken away), without and with
// a region folded above the caret;
// the re-validation after a keystroke (rebuild from the text, assembly,
// marks and status) and the longest task of the check after a pause as it
// runs by itself (a gap in the page's own messages, which takes the frames'
// drawing in too, and the longest of its timer tasks); and the overlay's
// element count after 1 and after 200 keystrokes in one line. Targets at
// 1,000 / 5,000 lines:
// the editor's own part 4 / 8 ms, the re-validation 30 / 100 ms.
import { openTextEditor } from './text-editor-session.js';
import {
  webProcessPid, mainThreadCpu, typingRound, typingReport, minMedian, PLACE_REFERENCE, REMOVE_REFERENCE, CARET_AT_LINE,
  WORK_BATCH, FRAME_BATCH, LONGEST_TASK,
} from './typing-bench.mjs';

const KEYS = 12;
const ROUNDS = Number(process.argv[2]) || 5;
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

// the pending validation of the last keys runs now, outside the next timing
const SETTLE = 'window.__te.runValidation(); return true;';

// keys each followed by a validation: the batch's wall time
const VALIDATED_BATCH = `const [keys] = arguments; const t0 = performance.now();
  for (let i = 0; i < keys; i++) {
    document.execCommand('insertText', false, 'x');
    window.__te.runValidation();
    void document.body.offsetHeight;
  }
  return performance.now() - t0;`;

// Enter and Backspace in turn, `keys` of them, each laid out: the batch's wall time
const LINE_BATCH = `const [keys] = arguments; const t0 = performance.now();
  for (let i = 0; i < keys; i++) {
    document.execCommand(i % 2 ? 'delete' : 'insertLineBreak');
    void document.body.offsetHeight;
  }
  return performance.now() - t0;`;

// the same, each key shown in a frame before the next
const LINE_FRAMES = `const [keys, done] = arguments;
  let i = 0;
  const next = () => {
    if (i === keys) { done(true); return; }
    document.execCommand(i++ % 2 ? 'delete' : 'insertLineBreak');
    requestAnimationFrame(() => requestAnimationFrame(next));
  };
  next();`;

// one round of Enter and Backspace: page work (wall and CPU) and CPU to the frame, per key
async function linesRound(ed, pid) {
  let cpu0 = mainThreadCpu(pid);
  const wall = await ed.exec(LINE_BATCH, [KEYS]);
  const workCpu = (mainThreadCpu(pid) - cpu0) / KEYS;
  cpu0 = mainThreadCpu(pid);
  await ed.driver.execAsync(LINE_FRAMES, [KEYS]);
  return { work: wall / KEYS, workCpu, frameCpu: (mainThreadCpu(pid) - cpu0) / KEYS };
}

const overlayElements = (ed) => ed.exec('return document.getElementById("expert-hl-code").getElementsByTagName("*").length');

async function validationRound(ed, pid, keysOnly) {
  const cpu0 = mainThreadCpu(pid);
  const wall = await ed.exec(VALIDATED_BATCH, [KEYS]);
  const cpu = (mainThreadCpu(pid) - cpu0) / KEYS;
  return { wall: wall / KEYS - keysOnly.work, cpu: cpu - keysOnly.workCpu };
}

// a document opened afresh (the round's own text, so nothing is known of it), the caret in its middle line
const OPEN_AT = `const [text, line] = arguments; window.__te._expertSetSourceText(text);
  const f = document.getElementById('expert-editor'); const at = text.split('\\n').slice(0, line).join('\\n').length + 5;
  f.focus(); f.setSelectionRange(at, at); return true;`;
const pause = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

// the first key after an open, twice: its page work (wall and CPU) and, opened again, its CPU to the frame that shows it
async function firstKeyRound(ed, pid, text, middle) {
  await ed.exec(OPEN_AT, [`${text}\n; ${Math.random()}`, middle]);
  await ed.frames();
  await pause(150);
  let cpu0 = mainThreadCpu(pid);
  const work = await ed.exec(WORK_BATCH, [1, '']);
  const workCpu = mainThreadCpu(pid) - cpu0;
  await ed.exec(OPEN_AT, [`${text}\n; ${Math.random()}`, middle]);
  await ed.frames();
  await pause(150);
  cpu0 = mainThreadCpu(pid);
  await ed.driver.execAsync(FRAME_BATCH, [1]);
  return { work, workCpu, frameCpu: mainThreadCpu(pid) - cpu0 };
}

// the page's timer tasks timed, each by its own script time, until \`arguments[0]\` ms have passed: the longest
const TIMER_TASKS = `const [span, done] = arguments; const plain = window.setTimeout; let longest = 0;
  window.setTimeout = (fn, ms, ...rest) => plain(() => {
    const t0 = performance.now();
    try { fn(...rest); } finally { longest = Math.max(longest, performance.now() - t0); }
  }, ms);
  document.execCommand('insertText', false, 'x');
  plain(() => { window.setTimeout = plain; done(longest); }, span);`;

// one key, shown, then the longest task while the check after the pause runs; one key again, and the longest of the check's own tasks
async function checkRound(ed) {
  await ed.driver.execAsync(FRAME_BATCH, [1]);
  const gap = await ed.driver.execAsync(LONGEST_TASK, [1500]);
  return { gap, script: await ed.driver.execAsync(TIMER_TASKS, [1500]) };
}

async function run() {
  const ed = await openTextEditor();
  try {
    const pid = webProcessPid(ed.driver);
    if (!pid) throw new Error('the web process was not found');
    for (const lines of SIZES) {
      const text = generate(lines);
      const middle = Math.floor(lines / 2);
      await ed.startWith(text);
      await ed.frames();
      const editor = [];
      const folded = [];
      const reference = [];
      const validation = [];
      const minimap = [];
      const first = [];
      const checkTask = [];
      const lineKeys = { open: [], folded: [] };
      for (let r = 0; r < ROUNDS; r++) {
        await ed.exec(PLACE_REFERENCE, [FIELD, text]);
        await ed.exec(CARET_AT_LINE, ['bench-reference', middle]);
        reference.push(await typingRound(ed.driver, pid, KEYS));
        await ed.exec(REMOVE_REFERENCE);

        await ed.exec(CARET_AT_LINE, [FIELD, middle]);
        await ed.frames();
        editor.push(await typingRound(ed.driver, pid, KEYS));
        await ed.exec(SETTLE);
        validation.push(await validationRound(ed, pid, editor.at(-1)));

        // the region at the top folded, then typed below it
        await ed.exec(`document.getElementById('${FIELD}').scrollTop = 0; return true`);
        await ed.frames();
        await ed.click('.expert-region-fold-btn');
        await ed.exec(CARET_AT_LINE, [FIELD, middle - 9]);
        await ed.frames();
        folded.push(await typingRound(ed.driver, pid, KEYS));
        await ed.exec(SETTLE);
        await ed.exec(CARET_AT_LINE, [FIELD, middle - 9]);
        await ed.frames();
        lineKeys.folded.push(await linesRound(ed, pid));
        await ed.exec(SETTLE);
        await ed.exec(`document.getElementById('${FIELD}').scrollTop = 0; return true`);
        await ed.frames();
        await ed.click('.expert-region-fold-btn');

        await ed.click('#expert-minimap-btn');
        await ed.exec(CARET_AT_LINE, [FIELD, middle]);
        await ed.frames();
        minimap.push(await typingRound(ed.driver, pid, KEYS));
        await ed.exec(SETTLE);
        await ed.click('#expert-minimap-btn');

        await ed.exec(CARET_AT_LINE, [FIELD, middle]);
        await ed.frames();
        lineKeys.open.push(await linesRound(ed, pid));
        await ed.exec(SETTLE);

        await ed.exec(CARET_AT_LINE, [FIELD, middle]);
        await ed.frames();
        await ed.exec(SETTLE);
        checkTask.push(await checkRound(ed));

        first.push(await firstKeyRound(ed, pid, text, middle));
        await ed.exec(SETTLE);
        await ed.startWith(text);
        await ed.frames();
      }

      await ed.startWith(generate(lines));
      await ed.exec(`const f = document.getElementById('${FIELD}'); f.setSelectionRange(14, 14); return true`);
      await ed.keys('y');
      const afterOne = await overlayElements(ed);
      for (let k = 0; k < 199; k += 20) await ed.keys('y'.repeat(Math.min(20, 199 - k)));
      const afterMany = await overlayElements(ed);

      console.log(`${lines} lines, ${ROUNDS} rounds of ${KEYS} keys (min / median)`);
      for (const line of typingReport(editor, reference)) console.log(line);
      console.log('  with a region folded above the caret:');
      for (const line of typingReport(folded, reference)) console.log(`  ${line}`);
      console.log('  with the minimap shown:');
      for (const line of typingReport(minimap, reference)) console.log(`  ${line}`);
      console.log('  Enter and Backspace in turn (against the plain field\'s key):');
      for (const line of typingReport(lineKeys.open, reference)) console.log(`  ${line}`);
      console.log('  Enter and Backspace in turn, a region folded above the caret:');
      for (const line of typingReport(lineKeys.folded, reference)) console.log(`  ${line}`);
      console.log('  the first key after the document was opened:');
      for (const line of typingReport(first, reference)) console.log(`  ${line}`);
      console.log(`  the check after a pause, its longest task: ${minMedian(checkTask.map((c) => c.gap))}; its longest timer task (script): ${minMedian(checkTask.map((c) => c.script))}`);
      console.log(`  re-validation after a keystroke: wall ${minMedian(validation.map((v) => v.wall))}, page-thread CPU ${minMedian(validation.map((v) => v.cpu))}`);
      console.log(`  overlay elements after 1 / 200 keys: ${afterOne} / ${afterMany}`);
    }
  } finally {
    const errors = await ed.stop();
    if (errors.length) console.log('page errors:', errors);
  }
}

await run();
