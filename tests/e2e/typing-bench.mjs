// What the editor benchmarks share for typing: keys typed in batches with
// the insertion done by the engine (as the edit command of a key does), into
// the editor's field and into a plain text field of the same text, size and
// font laid over it (the engine's own part), in the same run. Each batch is
// timed twice: the page's work (every key followed by the page laid out, in
// wall time, since the page's clock ticks in whole milliseconds only batches
// are timed) and the CPU time of the page's thread to the frame that shows
// each key (read by the scheduler's count of the web process's main thread).
import { readdirSync, readFileSync } from 'node:fs';

/** The web process of the app the driver started (the page runs on its main thread); 0 when none is found. */
export function webProcessPid(driver) {
  const group = driver.proc.pid;
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const [state, , pgrp] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (state !== 'Z' && Number(pgrp) === group && readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProc')) return Number(pid);
    } catch { /* gone meanwhile */ }
  }
  return 0;
}

/** The CPU time the main thread of process `pid` has had, in ms (0 when it cannot be read). */
export function mainThreadCpu(pid) {
  try {
    return Number(readFileSync(`/proc/${pid}/task/${pid}/schedstat`, 'utf8').split(' ')[0]) / 1e6;
  } catch {
    return 0;
  }
}

/** Page script: lays a plain text field with the text `arguments[1]` over the element `arguments[0]`, same size and font. */
export const PLACE_REFERENCE = `const [id, text] = arguments; const f = document.getElementById(id);
  const r = f.getBoundingClientRect(); const cs = getComputedStyle(f);
  let ref = document.getElementById('bench-reference');
  if (!ref) { ref = document.createElement('textarea'); ref.id = 'bench-reference'; document.body.append(ref); }
  Object.assign(ref.style, { position: 'fixed', left: r.left + 'px', top: r.top + 'px', width: r.width + 'px', height: r.height + 'px',
    font: cs.font, lineHeight: cs.lineHeight, padding: cs.padding, whiteSpace: 'pre', zIndex: 5000 });
  ref.wrap = 'off'; ref.value = text; return true;`;

export const REMOVE_REFERENCE = 'document.getElementById("bench-reference")?.remove(); return true;';

/** Page script: focuses the field `arguments[0]` with the caret after the fourth character of line `arguments[1]`, the line in view. */
export const CARET_AT_LINE = `const [id, line] = arguments; const f = document.getElementById(id);
  const at = f.value.split('\\n').slice(0, line).join('\\n').length + (line ? 1 : 0) + 4;
  f.focus(); f.setSelectionRange(at, at);
  f.scrollTop = Math.max(0, line * parseFloat(getComputedStyle(f).lineHeight) - 100); return true;`;

// `keys` keys into the focused field, each laid out before the next: the batch's wall time in ms
export const WORK_BATCH = `const [keys, after] = arguments; const then = after ? new Function(after) : null;
  const t0 = performance.now();
  for (let i = 0; i < keys; i++) {
    document.execCommand('insertText', false, 'x');
    if (then) then();
    void document.body.offsetHeight;
  }
  return performance.now() - t0;`;

// `keys` keys into the focused field, each shown in a frame before the next
export const FRAME_BATCH = `const [keys, done] = arguments;
  let i = 0;
  const next = () => {
    if (i++ === keys) { done(true); return; }
    document.execCommand('insertText', false, 'x');
    requestAnimationFrame(() => requestAnimationFrame(next));
  };
  next();`;

/**
 * Page script: pings itself through a message channel for `arguments[0]` ms
 * and gives the longest gap between two pings: the longest task the page ran
 * meanwhile (a keystroke waits at most that long).
 */
export const LONGEST_TASK = `const [span, done] = arguments;
  const channel = new MessageChannel(); const t0 = performance.now();
  let last = t0; let longest = 0;
  channel.port1.onmessage = () => {
    const now = performance.now(); longest = Math.max(longest, now - last); last = now;
    if (now - t0 < span) channel.port2.postMessage(0); else { channel.port1.close(); done(longest); }
  };
  channel.port2.postMessage(0);`;

/**
 * One round of typing into the focused field: `keys` keys for the page's
 * work (wall and page-thread CPU ms per key; `after` is page code run after
 * each key, inside the timing) and as many again each to its frame
 * (page-thread CPU ms per key: the editor's own part is a difference of two
 * such figures, so it takes as many keys as the work).
 */
export async function typingRound(driver, pid, keys, after = '') {
  // a frame of a large page drawn by a software renderer on a loaded machine can take long
  await driver.request('POST', driver.sessionPath('/timeouts'), { script: 600000 });
  let cpu0 = mainThreadCpu(pid);
  const wall = await driver.exec(WORK_BATCH, [keys, after]);
  const workCpu = (mainThreadCpu(pid) - cpu0) / keys;
  const framed = keys;
  cpu0 = mainThreadCpu(pid);
  await driver.execAsync(FRAME_BATCH, [framed]);
  return { work: wall / keys, workCpu, frameCpu: (mainThreadCpu(pid) - cpu0) / framed };
}

const sorted = (list) => list.slice().sort((a, b) => a - b);
const median = (list) => sorted(list)[Math.floor(list.length / 2)];

/** "min / median ms" of a list of figures. */
export const minMedian = (list) => `${sorted(list)[0].toFixed(2)} / ${median(list).toFixed(2)} ms`;

// the middle half of the rounds: "[first quartile - third quartile]"
const spread = (list) => {
  const s = sorted(list);
  return `[${s[Math.floor((s.length - 1) / 4)].toFixed(2)} - ${s[Math.ceil((3 * (s.length - 1)) / 4)].toFixed(2)}]`;
};

/**
 * The lines of a typing report: for each measure the editor's figure, the
 * plain field's (the engine's part) and the editor's own part beyond it,
 * min / median of the rounds, the own part with its middle half, and the
 * ratio of the medians.
 */
export function typingReport(editor, reference) {
  const lines = [];
  for (const [key, what] of [['work', 'page work to layout (wall)'], ['workCpu', 'page work to layout (CPU)'], ['frameCpu', 'to the frame (page-thread CPU)']]) {
    const ours = editor.map((r) => r[key]);
    const engine = reference.map((r) => r[key]);
    const own = ours.map((v, i) => v - engine[i]);
    const x = median(engine) > 0 ? `${(median(ours) / median(engine)).toFixed(2)} x the plain field` : '-';
    lines.push(`  keystroke, ${what}: editor ${minMedian(ours)}; plain field (engine) ${minMedian(engine)}; the editor's own part ${minMedian(own)} ${spread(own)} (${x})`);
  }
  return lines;
}
