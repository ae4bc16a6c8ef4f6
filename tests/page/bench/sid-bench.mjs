// Benchmark (not a test): the SID editor's two repeated jobs on a full song
// (every cell of 8 patterns filled): one note key press in the grid (model
// change, note preview and the grid repainted) and one playback tick (three
// notes scheduled and the row highlight moved). Prints medians in ms and
// their share of a 16 ms frame. The grid runs in jsdom here; the window test
// prints the same figures from the real web view.
// Run: node tests/page/bench/sid-bench.mjs
import { performance } from 'node:perf_hooks';
import { loadPage } from '../shell/page-fixture.js';
import { call } from '../../../page/js/shell/hooks.js';
import { setupSidEditor } from '../../../page/js/sid/dialog.js';
import { sid, _sidNewPattern } from '../../../page/js/sid/model.js';
import { setSidAudioContextClass } from '../../../page/js/sid/audio.js';
import { sidTick } from '../../../page/js/sid/playback.js';
import { MockAudioContext } from '../sid/mock-audio.js';

const page = loadPage();
const doc = page.document;
page.window.HTMLCanvasElement.prototype.getContext = () => null;
setSidAudioContextClass(MockAudioContext);
setupSidEditor(doc);
call('open:sid-editor-dialog');

for (let p = 0; p < 8; p++) {
  if (p > 0) sid._sidPatterns.push(_sidNewPattern());
  for (let v = 0; v < 3; v++) for (let r = 0; r < 32; r++) sid._sidPatterns[p][v][r] = { note: 24 + ((p * 7 + v * 5 + r) % 60), inst: 0 };
}

/** Median of `reps` timed runs, in milliseconds. */
function time(fn, reps) {
  const runs = [];
  for (let r = 0; r < reps; r++) {
    const t0 = performance.now();
    fn();
    runs.push(performance.now() - t0);
  }
  return runs.sort((a, b) => a - b)[Math.floor(reps / 2)];
}

const wrap = doc.getElementById('sid-tracker-wrap');
const keys = ['z', 's', 'x', 'd', 'c', 'v', 'g', 'b'];
let k = 0;
const press = () => wrap.dispatchEvent(new page.window.KeyboardEvent('keydown', { key: keys[k++ % keys.length], bubbles: true, cancelable: true }));
const tick = () => {
  // the recording context keeps every node; empty it so memory stays flat
  if (MockAudioContext.instances[0]) MockAudioContext.instances[0].nodes.length = 0;
  sidTick();
};

for (let i = 0; i < 50; i++) { press(); tick(); }
const keyMs = time(press, 400);
const tickMs = time(tick, 400);
console.log(`note key press (model + grid redraw): ${keyMs.toFixed(3)} ms median, ${(keyMs / 16).toFixed(3)} of a 16 ms frame`);
console.log(`playback tick (3 notes + highlight):  ${tickMs.toFixed(3)} ms median, ${(tickMs / 16).toFixed(3)} of a 16 ms frame`);
setSidAudioContextClass(null);
page.restore();
