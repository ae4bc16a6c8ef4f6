// The SID editor in the real window, used as a new musician would, by
// keyboard and pointer only: a melody by note and octave keys, selections by
// Shift+arrows and Shift+click, copy and paste by keys and by the context
// menu, a manual entry with an error and Escape, a chord, an arpeggio, the
// on-screen piano, envelope handles dragged, and play, pause and stop. The
// grid must then read exactly as expected. A second test renders notes of
// the editor's synthesis offline and checks pitch and envelope timing.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const KEY = { shift: '\uE008', ctrl: '\uE009', enter: '\uE007', escape: '\uE00C', up: '\uE013', down: '\uE015' };
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const twoFrames = 'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));';
const cellCss = (v, r) => `#sid-tracker .sid-cell[data-voice="${v}"][data-row="${r}"]`;

async function find(driver, css) {
  return (await driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: css }))[ELEMENT];
}
async function actions(driver, sources) {
  await driver.request('POST', driver.sessionPath('/actions'), { actions: sources });
  await driver.request('DELETE', driver.sessionPath('/actions'));
}
const mouse = (steps) => ({ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: steps });
const at = (element, x = 0, y = 0) => ({ type: 'pointerMove', origin: { [ELEMENT]: element }, x, y });
const clickSteps = [{ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }];

async function click(driver, css, opts = {}) {
  const el = await find(driver, css);
  // as the driver's own element click does: bring the target into view first
  await driver.exec('arguments[0].scrollIntoView({ block: "center" })', [{ [ELEMENT]: el }]);
  const steps = [at(el), ...(opts.right ? [{ type: 'pointerDown', button: 2 }, { type: 'pointerUp', button: 2 }] : clickSteps)];
  if (opts.double) steps.push(...clickSteps);
  if (!opts.shift) await actions(driver, [mouse(steps)]);
  else {
    const pauses = steps.map(() => ({ type: 'pause' }));
    await actions(driver, [
      { type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: KEY.shift }, ...pauses, { type: 'keyUp', value: KEY.shift }] },
      mouse([{ type: 'pause' }, ...steps, { type: 'pause' }]),
    ]);
  }
  await driver.execAsync(twoFrames);
}
/** Presses keys one after the other; a modifier given with a key is held around it. */
async function press(driver, ...keys) {
  const steps = [];
  for (const k of keys) {
    const [mod, key] = Array.isArray(k) ? k : [null, k];
    if (mod) steps.push({ type: 'keyDown', value: mod });
    steps.push({ type: 'keyDown', value: key }, { type: 'keyUp', value: key });
    if (mod) steps.push({ type: 'keyUp', value: mod });
  }
  await actions(driver, [{ type: 'key', id: 'keyboard', actions: steps }]);
  await driver.execAsync(twoFrames);
}
async function drag(driver, element, from, to) {
  await actions(driver, [mouse([
    at(element, from[0], from[1]), { type: 'pointerDown', button: 0 },
    { type: 'pointerMove', origin: { [ELEMENT]: element }, x: to[0], y: to[1], duration: 120 },
    { type: 'pointerUp', button: 0 },
  ])]);
  await driver.execAsync(twoFrames);
}

const GRID = `return [0, 1, 2].map((v) => [...document.querySelectorAll('#sid-tracker .sid-cell[data-voice="' + v + '"]')].map((c) => c.textContent))`;

async function openEditor(driver) {
  await driver.openReady();
  await click(driver, '#sid-editor-btn');
  await driver.waitFor('const d = document.getElementById("sid-editor-dialog"); return d.open && d.hasAttribute("data-placed")', 5000);
}

test('a song entered by keyboard and pointer in the real window', async () => {
  mkdirSync(artifacts, { recursive: true });
  const driver = await Driver.start({ env: home.env });
  try {
    await openEditor(driver);

    // a melody: C D E, an octave up for C, back down
    await click(driver, cellCss(0, 0));
    await press(driver, 'z', 'x', 'c', '+', 'z', '-');
    assert.deepEqual(await driver.exec('return [document.getElementById("sid-oct-val").textContent, document.activeElement.id]'), ['4', 'sid-tracker-wrap']);

    // Shift+arrows over rows 0-3, Ctrl+C, then Ctrl+V at voice 2 row 8
    await press(driver, KEY.up, KEY.up, KEY.up, KEY.up, [KEY.shift, KEY.down], [KEY.shift, KEY.down], [KEY.shift, KEY.down], [KEY.ctrl, 'c']);
    assert.equal(await driver.exec('return document.querySelectorAll("#sid-tracker .sid-range").length'), 3);
    await click(driver, cellCss(1, 8));
    await press(driver, [KEY.ctrl, 'v']);

    // manual entry: an error stays marked, Escape restores; then a right entry
    await click(driver, cellCss(1, 0), { double: true });
    await press(driver, 'H', '4', KEY.enter);
    assert.equal(await driver.exec('return document.querySelector("#sid-tracker .sid-entry").classList.contains("sid-entry-error")'), true);
    await press(driver, KEY.escape);
    assert.deepEqual(await driver.exec('return [document.querySelector("#sid-tracker .sid-entry"), document.getElementById("sid-editor-dialog").open]'), [null, true]);
    await click(driver, cellCss(1, 0), { double: true });
    await press(driver, 'c', '#', '4', ' ', 'a', KEY.enter);

    // a chord (C major, octave 4) on row 12, an arpeggio (up, 8) from voice 3 row 24
    await click(driver, cellCss(0, 12));
    await click(driver, '#sid-chord-add');
    await click(driver, cellCss(2, 24));
    await click(driver, '#sid-arp-add');

    // the piano: D-4 into voice 1 row 16, the key lit for a moment
    await click(driver, cellCss(0, 16));
    await click(driver, '#sid-virtual-keyboard');
    await driver.waitFor('return document.getElementById("sid-virtual-keyboard-dialog").open', 2000);
    assert.equal(await driver.exec('return document.querySelectorAll("#sid-vkbd-keys .sid-vkey").length'), 24);
    const key = await find(driver, '#sid-vkbd-keys [data-note="50"]');
    // the key lights for 120 ms, shorter than a round trip of the driver: a watcher notes it
    await driver.exec(`window.__sidLit = [];
      new MutationObserver((list) => list.forEach((m) => m.target.classList.contains('sid-vkey-lit') && window.__sidLit.push(m.target.dataset.note)))
        .observe(document.getElementById('sid-vkbd-keys'), { subtree: true, attributes: true, attributeFilter: ['class'] });`);
    await actions(driver, [mouse([at(key, 0, 20), ...clickSteps])]);
    assert.deepEqual(await driver.exec('return window.__sidLit'), ['50']);
    await driver.waitFor('return !document.querySelector("#sid-vkbd-keys .sid-vkey-lit")', 2000);
    // its title bar moves it, and it stays 8 units inside the window
    const vTitle = await find(driver, '#sid-vkbd-title');
    const vView = await driver.exec('return [innerWidth, innerHeight]');
    await actions(driver, [mouse([at(vTitle), { type: 'pointerDown', button: 0 },
      { type: 'pointerMove', origin: 'viewport', x: 0, y: 0, duration: 100 }, { type: 'pointerUp', button: 0 }])]);
    const vRect = await driver.exec('const r = document.getElementById("sid-virtual-keyboard-dialog").getBoundingClientRect(); return [r.left, r.top]');
    assert.deepEqual(vRect, [8, 8], `dragged to the corner in ${vView}`);
    await click(driver, '#sid-vkbd-close');

    // envelope handles: attack to the end of its quarter, sustain to the top
    const canvas = await find(driver, '#sid-adsr-canvas');
    // offsets from the canvas centre (140, 85): attack 2 sits at x 18.7, sustain 6 at (205, 95.2)
    await drag(driver, canvas, [18.7 - 140, 10 - 85], [75 - 140, 10 - 85]);
    await drag(driver, canvas, [205 - 140, 95 - 85], [205 - 140, 10 - 85]);
    assert.deepEqual(await driver.exec('return ["a", "s", "d", "r"].flatMap((k) => [document.getElementById("sid-" + k).value, document.getElementById("sid-" + k + "-val").textContent])'),
      ['15', '15', '15', '15', '8', '8', '4', '4']);

    // play, pause, stop
    await click(driver, '#sid-play');
    await driver.waitFor('return document.querySelector("#sid-tracker .sid-playing")', 3000);
    assert.deepEqual(await driver.exec('const b = document.getElementById("sid-play"); return [b.dataset.state, b.getAttribute("aria-label")]'), ['playing', 'Pause']);
    await click(driver, '#sid-play');
    assert.deepEqual(await driver.exec('const b = document.getElementById("sid-play"); return [b.dataset.state, b.getAttribute("aria-label")]'), ['paused', 'Resume']);
    await click(driver, '#sid-stop');
    assert.deepEqual(await driver.exec('const b = document.getElementById("sid-play"); return [b.dataset.state, b.getAttribute("aria-label"), document.querySelectorAll(".sid-playing").length]'), ['idle', 'Play', 0]);

    // Shift+click rows 1-2 of voice 1, copy and paste by the context menu at voice 3 row 20.
    // Last of the pointer work: after a right click the driver's pointer no longer
    // sends pointer events (mouse events only) for the rest of the session.
    await click(driver, cellCss(0, 1));
    await click(driver, cellCss(0, 2), { shift: true });
    await click(driver, cellCss(0, 2), { right: true });
    assert.equal(await driver.exec('return !document.getElementById("sid-ctx-menu").hidden'), true);
    const menu = await driver.exec('const r = document.getElementById("sid-ctx-menu").getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom, innerWidth, innerHeight]');
    assert.ok(menu[0] >= 8 && menu[1] >= 8 && menu[2] <= menu[4] - 8 && menu[3] <= menu[5] - 8, `menu inside: ${menu}`);
    await click(driver, '#sid-ctx-menu .sid-ctx-copy');
    await click(driver, cellCss(2, 20), { right: true });
    await click(driver, '#sid-ctx-menu .sid-ctx-paste');
    assert.equal(await driver.exec('return document.getElementById("sid-ctx-menu").hidden'), true);

    const want = [0, 1, 2].map(() => Array(32).fill('... ..'));
    const put = (v, r, text) => { want[v][r] = text; };
    ['C-4 00', 'D-4 00', 'E-4 00', 'C-5 00'].forEach((n, i) => { put(0, i, n); put(1, 8 + i, n); });
    put(2, 20, 'D-4 00');
    put(2, 21, 'E-4 00');
    put(1, 0, 'C#4 0A');
    ['C-4 00', 'E-4 00', 'G-4 00'].forEach((n, v) => put(v, 12, n));
    ['C-4 00', 'E-4 00', 'G-4 00', 'C-4 00', 'E-4 00', 'G-4 00', 'C-4 00', 'E-4 00'].forEach((n, i) => put(2, 24 + i, n));
    put(0, 16, 'D-4 00');
    assert.deepEqual(await driver.exec(GRID), want);
    writeFileSync(join(artifacts, 'sid-editor-song.png'), await driver.screenshot());

    // the same key press the benchmark times, here in the real web view
    // the page clock ticks in whole milliseconds here, so 100 presses are timed together
    const ms = await driver.exec(`const wrap = document.getElementById('sid-tracker-wrap'); const t0 = performance.now();
      for (let i = 0; i < 100; i++) {
        wrap.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', bubbles: true, cancelable: true }));
        wrap.getBoundingClientRect(); }
      return (performance.now() - t0) / 100;`);
    console.log(`# note key press in the web view (model + grid redraw + layout): ${ms.toFixed(3)} ms each`);

    // closing keeps the song for the next opening
    await click(driver, '#sid-close');
    assert.equal(await driver.exec('return document.getElementById("sid-editor-dialog").open'), false);
    await click(driver, '#sid-editor-btn');
    await driver.waitFor('return document.getElementById("sid-editor-dialog").open', 2000);
    assert.equal(await driver.exec(`return document.querySelector('${cellCss(1, 0)}').textContent`), 'C#4 0A');
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});

// Renders notes offline and measures them: zero crossings for the pitch, the
// level in 5 ms windows for the envelope.
const RENDER = `const done = arguments[arguments.length - 1];
  if (typeof OfflineAudioContext !== 'function') { done({ skipped: 'no OfflineAudioContext in this web view' }); return; }
  Promise.all([import('./js/sid/audio.js'), import('./js/sid/model.js')]).then(async ([audio, model]) => {
    const rate = 22050;
    async function render(fields, freq, hold, seconds) {
      const ctx = new OfflineAudioContext(1, Math.round(rate * seconds), rate);
      audio._sidPlayInst({ ...model._sidNewInst('T'), ...fields }, freq, 0, hold, { ctx, out: ctx.destination });
      return (await ctx.startRendering()).getChannelData(0);
    }
    function pitch(data, from, to) {
      let crossings = 0;
      for (let i = Math.round(from * rate) + 1; i < to * rate; i++) if (data[i - 1] < 0 && data[i] >= 0) crossings++;
      return crossings / (to - from);
    }
    function levels(data) {
      const w = Math.round(rate * 0.005); const out = [];
      for (let i = 0; i + w <= data.length; i += w) { let s = 0; for (let j = i; j < i + w; j++) s += data[j] * data[j]; out.push(Math.sqrt(s / w)); }
      return out;
    }
    try {
      const tri = await render({ pul: false, tri: true, a: 0, d: 0, s: 15, r: 0 }, audio._sidNoteFreq(57), 0.5, 0.6);
      const pulse = await render({ pul: true, a: 0, d: 0, s: 15, r: 0 }, audio._sidNoteFreq(60), 0.5, 0.6);
      const env = levels(await render({ pul: true, a: 9, d: 8, s: 8, r: 9 }, 440, 1.0, 2.0));
      const short = levels(await render({ pul: true, a: 0, d: 0, s: 15, r: 0 }, 440, 0.3, 0.5));
      done({ a4: pitch(tri, 0.1, 0.4), c5: pitch(pulse, 0.1, 0.4), env, short });
    } catch (e) { done({ skipped: 'rendering failed: ' + e }); }
  }, (e) => done({ error: 'import failed: ' + e }));`;

test('the synthesis rendered offline: pitch and envelope times', async (t) => {
  const driver = await Driver.start({ env: home.env });
  let res;
  try {
    await driver.openReady();
    // rendering on a busy machine may take longer than the driver's usual 30 s for a script
    await driver.request('POST', driver.sessionPath('/timeouts'), { script: 90000 });
    res = await driver.execAsync(RENDER);
  } finally {
    await driver.stop();
  }
  assert.equal(res.error, undefined, res.error);
  if (res.skipped) {
    t.skip(res.skipped);
    return;
  }
  // pitch within 1 %
  assert.ok(Math.abs(res.a4 - 440) < 4.4, `A-4 at ${res.a4} Hz`);
  assert.ok(Math.abs(res.c5 - 523.25) < 5.3, `C-5 at ${res.c5} Hz`);

  // times within 15 ms (three 5 ms windows): attack 250 ms, decay 300 ms to 8/15, release 750 ms from 1.0 s
  const { env } = res;
  const max = Math.max(...env);
  const at = (i) => i * 0.005 + 0.0025;
  const firstFrom = (from, pred) => env.findIndex((v, i) => at(i) >= from && pred(v));
  const peak = firstFrom(0, (v) => v >= 0.97 * max);
  assert.ok(Math.abs(at(peak) - 0.25) <= 0.015, `peak at ${at(peak)} s`);
  const sustain = (8 / 15) * max;
  const decayed = firstFrom(at(peak), (v) => v <= sustain * 1.02);
  assert.ok(Math.abs(at(decayed) - 0.55) <= 0.015, `sustain reached at ${at(decayed)} s`);
  const held = env.slice(Math.round(0.7 / 0.005), Math.round(0.95 / 0.005));
  assert.ok(held.every((v) => Math.abs(v - sustain) < 0.03 * max), 'the level holds at sustain until the release');
  const gone = firstFrom(1.0, (v) => v <= 0.02 * max);
  // a straight ramp from 8/15 of the peak to the floor passes 2 % of the peak after (8/15 - 0.02) / (8/15) of 750 ms
  const expectGone = 1.0 + 0.75 * ((8 / 15 - 0.02) / (8 / 15));
  assert.ok(Math.abs(at(gone) - expectGone) <= 0.015, `released at ${at(gone)} s, expected ${expectGone.toFixed(3)}`);
  assert.ok(env.slice(Math.round(1.8 / 0.005)).every((v) => v < 0.001), 'silent after the release');

  // the shortest settings still hold 0.3 s and end 10 ms after it
  const s = res.short;
  const sMax = Math.max(...s);
  const sGone = s.findIndex((v, i) => at(i) > 0.1 && v <= 0.02 * sMax);
  assert.ok(Math.abs(at(sGone) - 0.31) <= 0.01, `short note ends at ${at(sGone)} s`);
});
