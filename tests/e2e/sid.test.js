// The SID editor in the real window, used as a musician would: a melody by
// note and octave keys, selections by Shift+click and Shift+arrows, copy and
// paste by keys and by the context menu, a manual entry with an error and
// Escape and a second entry after it, a chord, an arpeggio, the on-screen
// piano, envelope handles dragged, and the play button's states. Only
// keyboard and pointer actions change the song; the cells are then read.
// A second test renders the synthesis offline and measures pitch and
// envelope times against the tables, in the same app.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { makeTestHome, shareOneApp } from './webdriver.js';

const home = makeTestHome();
const app = shareOneApp(home);

const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const K = { shift: '\uE008', ctrl: '\uE009', enter: '\uE007', escape: '\uE00C', down: '\uE015', del: '\uE017' };
const twoFrames = 'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));';
const cellCss = (v, r) => `td.sid-cell[data-voice="${v}"][data-row="${r}"]`;

async function find(driver, css) {
  return driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: css });
}
async function actions(driver, list) {
  await driver.request('POST', driver.sessionPath('/actions'), { actions: list });
  await driver.request('DELETE', driver.sessionPath('/actions'));
  await driver.execAsync(twoFrames);
}
const pointer = (steps) => ({ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: steps });
const press = (button = 0) => [{ type: 'pointerDown', button }, { type: 'pointerUp', button }];

async function clickAt(driver, css, { button = 0, shift = false, double = false } = {}) {
  await driver.settle(css);
  const el = await find(driver, css);
  const steps = [{ type: 'pointerMove', origin: el, x: 0, y: 0 }, ...press(button), ...(double ? press(button) : [])];
  if (!shift) return actions(driver, [pointer(steps)]);
  const pause = steps.map(() => ({ type: 'pause' }));
  return actions(driver, [
    { type: 'key', id: 'kb', actions: [{ type: 'keyDown', value: K.shift }, ...pause.slice(1), { type: 'keyUp', value: K.shift }] },
    pointer([{ type: 'pause' }, ...steps]),
  ]);
}
/** Types keys; a key given as [modifier, key] is pressed with the modifier held. */
async function keys(driver, list) {
  const steps = [];
  for (const k of list) {
    const [mod, key] = Array.isArray(k) ? k : [null, k];
    if (mod) steps.push({ type: 'keyDown', value: mod });
    steps.push({ type: 'keyDown', value: key }, { type: 'keyUp', value: key });
    if (mod) steps.push({ type: 'keyUp', value: mod });
  }
  return actions(driver, [{ type: 'key', id: 'kb', actions: steps }]);
}
async function drag(driver, css, from, to) {
  const el = await find(driver, css);
  return actions(driver, [pointer([
    { type: 'pointerMove', origin: el, x: from[0], y: from[1] },
    { type: 'pointerDown', button: 0 },
    { type: 'pointerMove', origin: el, x: to[0], y: to[1], duration: 100 },
    { type: 'pointerUp', button: 0 },
  ])]);
}

const readGrid = `return [0, 1, 2].map((v) => Array.from({ length: 32 }, (_, r) =>
  document.querySelector('td.sid-cell[data-voice="' + v + '"][data-row="' + r + '"]').textContent));`;

test('a song entered by keys and pointer in the real window', async () => {
  mkdirSync(artifacts, { recursive: true });
  const { driver } = app;
  await clickAt(driver, '#sid-editor-btn');
  await driver.waitFor('const d = document.getElementById("sid-editor-dialog"); return d.open && d.hasAttribute("data-placed")');

  // the piano's title bar drags it; past the window's corner it stays 8 units inside
  await clickAt(driver, '#sid-virtual-keyboard');
  await driver.waitFor('return document.getElementById("sid-virtual-keyboard-dialog").open');
  const view = await driver.exec('return [innerWidth, innerHeight]');
  const title = await find(driver, '#sid-vkbd-title');
  await actions(driver, [pointer([
    { type: 'pointerMove', origin: title, x: 0, y: 0 },
    { type: 'pointerDown', button: 0 },
    { type: 'pointerMove', origin: 'viewport', x: view[0] - 1, y: view[1] - 1, duration: 100 },
    { type: 'pointerUp', button: 0 },
  ])]);
  const box = await driver.exec('const r = document.getElementById("sid-virtual-keyboard-dialog").getBoundingClientRect(); return [r.right, r.bottom]');
  assert.ok(Math.abs(box[0] - (view[0] - 8)) <= 1 && Math.abs(box[1] - (view[1] - 8)) <= 1, `piano at ${box} in ${view}`);
  await clickAt(driver, '#sid-vkbd-close');

  // envelope handles: attack to the end of its quarter, sustain to the top (the canvas's centre is the origin)
  await drag(driver, '#sid-adsr-canvas', [-121, -75], [-60, -75]);
  await drag(driver, '#sid-adsr-canvas', [65, 10], [65, -80]);
  const adsr = await driver.exec('return ["sid-a", "sid-a-val", "sid-s", "sid-s-val"].map((id) => document.getElementById(id).value ?? document.getElementById(id).textContent)');
  assert.deepEqual(adsr, ['15', '15', '15', '15']);

  // a melody: C D E F, an octave up C, back down G
  await clickAt(driver, cellCss(0, 0));
  await keys(driver, ['z', 'x', 'c', 'v', '+', 'z', '-', 'b']);
  assert.equal(await driver.exec('return document.getElementById("sid-octave-val").textContent'), '4');

  // Shift+click selects rows 0-3 of voice 1; Ctrl+C, then Ctrl+V into voice 2
  await clickAt(driver, cellCss(0, 0));
  await clickAt(driver, cellCss(0, 3), { shift: true });
  assert.equal(await driver.exec('return document.querySelectorAll("#sid-tracker .sid-cell-range").length'), 3);
  await keys(driver, [[K.ctrl, 'c']]);
  await clickAt(driver, cellCss(1, 0));
  await keys(driver, [[K.ctrl, 'v']]);

  // Shift+Down selects rows 4-5; copy by the menu, paste by the menu at voice 3 row 10
  await clickAt(driver, cellCss(0, 4));
  await keys(driver, [[K.shift, K.down]]);
  await clickAt(driver, cellCss(0, 4), { button: 2 });
  assert.equal(await driver.exec('return document.getElementById("sid-ctx-menu").hidden'), false);
  await clickAt(driver, '#sid-ctx-menu .sid-ctx-copy');
  await clickAt(driver, cellCss(2, 10), { button: 2 });
  await clickAt(driver, '#sid-ctx-menu .sid-ctx-paste');
  assert.equal(await driver.exec('return document.getElementById("sid-ctx-menu").hidden'), true);

  // a manual entry with an error, Escape, then a second entry on another cell
  await clickAt(driver, cellCss(2, 0), { double: true });
  await driver.waitFor(`return !!document.querySelector('${cellCss(2, 0)} input')`);
  await keys(driver, ['H', '4', K.enter]);
  assert.equal(await driver.exec(`return document.querySelector('${cellCss(2, 0)} input').classList.contains('sid-entry-error')`), true);
  await keys(driver, [K.escape]);
  assert.equal(await driver.exec('return document.getElementById("sid-editor-dialog").open'), true, 'Escape left the editor open');
  await clickAt(driver, cellCss(1, 0), { double: true });
  await driver.waitFor(`return !!document.querySelector('${cellCss(1, 0)} input')`);
  await keys(driver, ['a', '-', '4', ' ', '2', K.enter]);

  // a C major chord on row 12, an arpeggio up from voice 2 row 16
  await clickAt(driver, cellCss(0, 12));
  await clickAt(driver, '#sid-chord-add');
  await clickAt(driver, cellCss(1, 16));
  await clickAt(driver, '#sid-arp-add');

  // the piano: A-4 into voice 3 row 20
  await clickAt(driver, cellCss(2, 20));
  await clickAt(driver, '#sid-virtual-keyboard');
  await driver.waitFor('return document.getElementById("sid-virtual-keyboard-dialog").open');
  await clickAt(driver, '.sid-vkbd-key[data-note="57"]');
  writeFileSync(join(artifacts, 'sid-piano.png'), await driver.screenshot());
  await clickAt(driver, '#sid-vkbd-close');

  const grid = await driver.exec(readGrid);
  const want = [
    { 0: 'C-4 00', 1: 'D-4 00', 2: 'E-4 00', 3: 'F-4 00', 4: 'C-5 00', 5: 'G-4 00', 12: 'C-4 00' },
    { 0: 'A-4 02', 1: 'D-4 00', 2: 'E-4 00', 3: 'F-4 00', 12: 'E-4 00',
      16: 'C-4 00', 17: 'E-4 00', 18: 'G-4 00', 19: 'C-4 00', 20: 'E-4 00', 21: 'G-4 00', 22: 'C-4 00', 23: 'E-4 00' },
    { 10: 'C-5 00', 11: 'G-4 00', 12: 'G-4 00', 20: 'A-4 00' },
  ];
  const expected = want.map((rows) => Array.from({ length: 32 }, (_, r) => rows[r] ?? '... ..'));
  assert.deepEqual(grid, expected);

  // play, pause, resume, stop
  const playState = `const b = document.getElementById("sid-play");
    const shown = [...b.children].filter((c) => getComputedStyle(c).display !== 'none').map((c) => c.getAttribute('class'));
    return [b.dataset.state, b.getAttribute("aria-label"), shown.join()]`;
  await clickAt(driver, '#sid-play');
  assert.deepEqual(await driver.exec(playState), ['playing', 'Pause', 'icon sid-pause-icon']);
  await driver.waitFor('return !!document.querySelector("#sid-tracker tr.sid-playing")');
  await clickAt(driver, '#sid-play');
  assert.deepEqual(await driver.exec(playState), ['paused', 'Resume', 'sid-play-icon']);
  writeFileSync(join(artifacts, 'sid-editor.png'), await driver.screenshot());
  await clickAt(driver, '#sid-stop');
  assert.deepEqual(await driver.exec(playState), ['idle', 'Play', 'sid-play-icon']);
  assert.equal(await driver.exec('return document.querySelectorAll("#sid-tracker tr.sid-playing").length'), 0);

  // a figure, not a check: one note key press with its layout in this engine, over 100 presses
  const perKey = await driver.exec(`const wrap = document.getElementById('sid-tracker-wrap');
    wrap.focus();
    const t0 = performance.now();
    for (let i = 0; i < 100; i++) {
      wrap.dispatchEvent(new KeyboardEvent('keydown', { key: 'zxcvbnm'[i % 7], bubbles: true, cancelable: true }));
      void wrap.offsetHeight;
    }
    return (performance.now() - t0) / 100;`);
  console.log(`SID note key press in the window: ${perKey.toFixed(3)} ms (${(perKey / 16 * 100).toFixed(1)} % of 16 ms)`);
  assert.deepEqual(driver.consoleErrors(), []);
});

// Renders notes offline at 22.05 kHz and measures the envelope by 5 ms peaks.
const RENDER = `const done = arguments[arguments.length - 1];
  Promise.all([import('./js/sid/audio.js'), import('./js/sid/model.js')]).then(async ([audio, model]) => {
    const Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
    const cases = [
      { tri: true, pul: false, a: 8, d: 8, s: 8, r: 9, hold: 0.6 },
      { saw: true, pul: false, a: 5, d: 3, s: 10, r: 7, hold: 0.4 },
      { pul: true, a: 9, d: 4, s: 12, r: 8, hold: 0.5 },
    ];
    const out = [];
    for (const c of cases) {
      const rate = 22050;
      const ctx = new Offline(1, Math.ceil(rate * 2), rate);
      const inst = Object.assign(model._sidNewInst('t'), c);
      audio._sidPlayInst(inst, 440, 0, c.hold, ctx);
      const data = (await ctx.startRendering()).getChannelData(0);
      const win = Math.round(rate * 0.005);
      const env = [];
      for (let i = 0; i < data.length; i += win) {
        let m = 0;
        for (let j = i; j < Math.min(i + win, data.length); j++) m = Math.max(m, Math.abs(data[j]));
        env.push(m);
      }
      const peak = Math.max(...env);
      const at = (k) => k * 0.005;
      const attackEnd = at(env.findIndex((v) => v >= 0.97 * peak));
      const sus = peak * c.s / 15;
      const decayIdx = env.findIndex((v, k) => at(k) > attackEnd && v <= sus * 1.03);
      const relIdx = env.findIndex((v, k) => at(k) > c.hold && v <= 0.05 * peak);
      // pitch from rising zero crossings during the sustain
      let crossings = 0;
      const from = Math.round(rate * (at(decayIdx) + 0.01));
      const to = Math.round(rate * (c.hold - 0.01));
      let first = -1, last = -1;
      for (let i = from + 1; i < to; i++) {
        if (data[i - 1] < 0 && data[i] >= 0) {
          if (first < 0) first = i; else crossings++;
          last = i;
        }
      }
      out.push({ peak, attackEnd, decayEnd: at(decayIdx), releaseEnd: at(relIdx), freq: crossings / ((last - first) / rate) });
    }
    done(JSON.stringify(out));
  }, (e) => done('failed: ' + e));`;

test('the synthesis rendered offline: pitch and envelope times follow the tables', async () => {
  const { driver } = app;
  const raw = await driver.execAsync(RENDER);
  assert.ok(raw.startsWith('['), raw);
  const got = JSON.parse(raw);
  const ATK = [2, 8, 16, 24, 38, 56, 68, 80, 100, 250, 500, 800, 1000, 3000, 5000, 8000];
  const DCR = [6, 24, 48, 72, 114, 168, 204, 240, 300, 750, 1500, 2400, 3000, 9000, 15000, 24000];
  const cases = [[8, 8, 8, 9, 0.6], [5, 3, 10, 7, 0.4], [9, 4, 12, 8, 0.5]];
  // 5 ms windows, and the thresholds sit a few per cent inside the ramps' ends
  const TOL = 0.02;
  cases.forEach(([a, d, s, r, hold], i) => {
    const g = got[i];
    const attack = ATK[a] / 1000;
    const sustainShare = s / 15;
    assert.ok(Math.abs(g.peak - 0.22) < 0.02, `peak ${g.peak}`);
    assert.ok(Math.abs(g.attackEnd - attack) <= TOL + attack * 0.03, `attack ${g.attackEnd} vs ${attack}`);
    const decayEnd = attack + DCR[d] / 1000 * (1 - 0.03 * sustainShare / (1 - sustainShare));
    assert.ok(Math.abs(g.decayEnd - decayEnd) <= TOL, `decay end ${g.decayEnd} vs ${decayEnd}`);
    const releaseEnd = hold + DCR[r] / 1000 * (1 - 0.05 / sustainShare);
    assert.ok(Math.abs(g.releaseEnd - releaseEnd) <= TOL, `release end ${g.releaseEnd} vs ${releaseEnd}`);
    assert.ok(Math.abs(g.freq - 440) < 440 * 0.01, `pitch ${g.freq}`);
  });
  assert.deepEqual(driver.consoleErrors(), []);
});
