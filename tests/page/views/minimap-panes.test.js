// The block list's minimap in jsdom while another editor hides the list: no
// clock runs for as long as the list has no height, and once the list is shown
// again the minimap is drawn as it is drawn with the list in view.
import { test, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { openBlockPage, setProgram } from './views-env.js';
import { doc } from '../../../page/js/model/state.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { _blockApplyMinimap, _blockDrawMinimap } from '../../../page/js/views/minimap-panes.js';
import * as B from '../support/blocks.js';

let page;
const saved = {
  ResizeObserver: globalThis.ResizeObserver, requestAnimationFrame: globalThis.requestAnimationFrame, cancelAnimationFrame: globalThis.cancelAnimationFrame,
  setTimeout: globalThis.setTimeout, setInterval: globalThis.setInterval,
};
afterEach(() => {
  mock.timers.reset();
  Object.assign(globalThis, saved);
  page?.restore();
  doc.program = [];
  pageState.editorSettings.blockMinimap = false;
});

// what the engine does for the page's size observers and animation frames, run by the test
function engine() {
  const watched = [];
  globalThis.ResizeObserver = class {
    constructor(run) { this.run = run; }
    observe(el) { watched.push([this, el]); }
    disconnect() {
      for (let i = watched.length - 1; i >= 0; i--) if (watched[i][0] === this) watched.splice(i, 1);
    }
  };
  const frames = [];
  globalThis.requestAnimationFrame = (run) => frames.push(run);
  globalThis.cancelAnimationFrame = () => {};
  return {
    frames,
    resized(el) {
      for (const [observer, target] of watched.slice()) if (target === el) observer.run([{ target }]);
    },
    runFrames() {
      for (const run of frames.splice(0)) run(0);
    },
    // four seconds in steps of a 60 Hz display's frames, each timer and frame run when due
    passFourSeconds() {
      for (let t = 0; t < 4000; t += 16) {
        mock.timers.tick(16);
        this.runFrames();
      }
    },
  };
}

// a 2D context that notes every call made on it
function recordingContext() {
  const calls = [];
  const ctx = new Proxy({}, {
    get: (target, key) => (key in target ? target[key] : (...args) => calls.push([key, ...args])),
    set: (target, key, value) => {
      calls.push([`${String(key)}=`, value]);
      target[key] = value;
      return true;
    },
  });
  return { ctx, calls };
}

test('block minimap: while the list is hidden no clock runs; shown again, it is drawn as with the list in view', () => {
  page = openBlockPage();
  const clock = engine();
  mock.timers.enable({ apis: ['setTimeout', 'setInterval'] });
  let armed = 0;
  for (const name of ['setTimeout', 'setInterval']) {
    const own = globalThis[name];
    globalThis[name] = (...args) => {
      armed++;
      return own(...args);
    };
  }
  setProgram([B.org('0801'), B.label('start'), B.comment('loop'), ...Array.from({ length: 40 }, () => B.ins('NOP')), B.ins('RTS')]);
  const list = page.$('#program-list');
  const canvas = page.$('#block-minimap');
  let height = 0; // the text editor or the Orvane editor is shown: the list has no height
  Object.defineProperty(list, 'clientHeight', { configurable: true, get: () => height });
  let drawing = recordingContext();
  canvas.getContext = () => drawing.ctx;

  pageState.editorSettings.blockMinimap = true;
  _blockApplyMinimap();
  mock.timers.tick(0);
  clock.runFrames();
  armed = 0;
  clock.passFourSeconds();
  assert.deepEqual({ armed, frames: clock.frames.length, drawn: drawing.calls.length }, { armed: 0, frames: 0, drawn: 0 },
    'nothing is armed or drawn while the list is hidden');

  height = 400; // the block editor is shown again
  clock.resized(list);
  clock.runFrames();
  mock.timers.tick(100);
  const drawn = drawing.calls;
  assert.equal(canvas.style.height, '400px');
  assert.ok(drawn.filter(([call]) => call === 'fillRect').length > 43, 'a bar for every block in view');

  drawing = recordingContext();
  _blockDrawMinimap();
  assert.deepEqual(drawn, drawing.calls, 'the same picture as a drawing with the list in view');
  armed = 0;
  clock.passFourSeconds();
  assert.equal(armed + clock.frames.length, 0, 'drawn once, then nothing runs');
});
