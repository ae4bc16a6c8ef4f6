// Benchmark (not a test): one note key press in the SID editor (the cell is
// written, the note scheduled and the grid brought up to date) and one
// playback tick over a full row of three voices, in jsdom with a recording
// audio context. Prints min/median milliseconds and the share of the 16 ms a
// keystroke may take. Run: node tests/page/bench/sid-bench.mjs
import { performance } from 'node:perf_hooks';
import { loadPage } from '../shell/page-fixture.js';
import { resetHooks, call } from '../../../page/js/shell/hooks.js';
import { openerName } from '../../../page/js/shell/areas.js';
import { sidSong } from '../../../page/js/sid/model.js';
import { setSidAudioFactories } from '../../../page/js/sid/audio.js';
import { setupSidEditor } from '../../../page/js/sid/dialog.js';
import { sidTick, sidPlayback } from '../../../page/js/sid/playback.js';
import { MockAudioContext } from '../sid/mock-audio.js';

const KEYSTROKE_MS = 16;
const page = loadPage();
const { document: doc, window: win } = page;
resetHooks();
setSidAudioFactories(() => new MockAudioContext());
setupSidEditor(doc);
call(openerName('sid-editor-dialog'), () => {});
const wrap = doc.getElementById('sid-tracker-wrap');
wrap.focus();

function time(fn, reps) {
  const runs = [];
  for (let r = 0; r < reps; r++) {
    const t0 = performance.now();
    fn(r);
    runs.push(performance.now() - t0);
  }
  runs.sort((a, b) => a - b);
  return { min: runs[0], median: runs[Math.floor(reps / 2)] };
}
const report = (name, t) => console.log(`${name.padEnd(34)} ${t.min.toFixed(3)}/${t.median.toFixed(3)} ms  ${(t.median / KEYSTROKE_MS * 100).toFixed(1)} % of ${KEYSTROKE_MS} ms`);

const keys = 'zxcvbnm';
const press = (r) => {
  wrap.dispatchEvent(new win.KeyboardEvent('keydown', { key: keys[r % keys.length], bubbles: true, cancelable: true }));
};
time(press, 200);
report('note key press (write + redraw)', time(press, 1000));

// a pattern full of notes, so every tick plays three voices
for (const voice of sidSong._sidPatterns[0]) voice.forEach((cell, r) => Object.assign(cell, { note: 36 + r, inst: 0 }));
sidPlayback._sidPlaybackUsingWebSid = false;
const tick = () => sidTick();
time(tick, 200);
report('playback tick (3 voices)', time(tick, 1000));

resetHooks();
page.restore();
