// The curve editor's dialog in the page's markup: controls and their rules, the
// label suggestion, the bit-depth switch, insertion into the block program (one
// copy, the demo replacing the table, nothing lost on a bad text or label), the
// raw table's save and load, and the preview that every close stops.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../shell/page-fixture.js';
import { resetHooks, call } from '../../../page/js/shell/hooks.js';
import { openerName } from '../../../page/js/shell/areas.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { doc as state } from '../../../page/js/model/state.js';
import { parseExpertText } from '../../../page/js/text/reader.js';
import { _CG_STATE, _cgResetState, _cgSamplesToBin, _cgLoadBinBytes } from '../../../page/js/curves/model.js';
import { _cgSuggestLabel } from '../../../page/js/curves/labels.js';
import {
  setupCurveEditor, _cgInsertTagged, _cgLoadFile, _cgRefreshAll, _cgDrawAnimation, _CG_INSERT_KEY,
} from '../../../page/js/curves/dialog.js';
import { freshAreas } from '../support/fresh-areas.js';

let page;
let doc;
let win;
let draws;

// a 2D context that counts what is drawn
function fakeContext() {
  const ctx = { calls: [] };
  return new Proxy(ctx, {
    get(target, name) {
      if (name in target) return target[name];
      return (...args) => target.calls.push([name, ...args]);
    },
    set(target, name, value) {
      target[name] = value;
      target.calls.push([`=${String(name)}`, value]);
      return true;
    },
  });
}

before(() => {
  page = loadPage();
  doc = page.document;
  win = page.window;
  resetHooks();
  freshAreas();
  setupCurveEditor(doc);
  draws = { 'cg-graph': fakeContext(), 'cg-anim': fakeContext() };
  for (const id of Object.keys(draws)) doc.getElementById(id).getContext = () => draws[id];
});
after(() => {
  resetHooks();
  page.restore();
});
beforeEach(() => {
  _cgResetState();
  pageState.expertMode = false;
  state.program = parseExpertText('* = $C000\n    NOP');
  state.userMacros = new Map();
  if ($('curve-gen-dialog').open) $('curve-gen-dialog').close();
});

const $ = (id) => doc.getElementById(id);
const open = () => {
  call(openerName('curve-gen-dialog'), () => {});
  _cgRefreshAll();
};
const input = (id, value) => {
  $(id).value = String(value);
  $(id).dispatchEvent(new win.Event('input', { bubbles: true }));
};
const change = (id, value) => {
  if (typeof value === 'boolean') $(id).checked = value;
  else $(id).value = String(value);
  $(id).dispatchEvent(new win.Event('change', { bubbles: true }));
};
const click = (id) => $(id).dispatchEvent(new win.MouseEvent('click', { bubbles: true }));
const toast = () => ({ text: $('vice-toast').textContent, error: $('vice-toast').hasAttribute('data-error') });
const tagged = () => state.program.filter((b) => b._cgSource === _CG_INSERT_KEY);

test('a slider and its number field move together and resample; a non-number is ignored', () => {
  open();
  input('cg-count-num', '100');
  assert.equal($('cg-count').value, '100');
  assert.equal(_CG_STATE.samples.length, 100);
  input('cg-cycles', '2.5');
  assert.equal($('cg-cycles-num').value, '2.5');
  assert.equal(_CG_STATE.cycles, 2.5);
  input('cg-phase-num', 'abc');
  assert.equal(_CG_STATE.phase, 270);
  // a typed value past either end of the slider's range is taken, and then shown, as that end
  for (const [field, typed, used] of [['cg-phase-num', '990', 360], ['cg-phase-num', '-40', 0], ['cg-count-num', '9999', 512],
    ['cg-count-num', '1', 4], ['cg-cycles-num', '40', 16], ['cg-mix-num', '250', 100], ['cg-end-num', '300', 255]]) {
    input(field, typed);
    const key = { 'cg-phase-num': 'phase', 'cg-count-num': 'count', 'cg-cycles-num': 'cycles', 'cg-mix-num': 'mix', 'cg-end-num': 'end' }[field];
    assert.equal(_CG_STATE[key], used, `${field} ${typed}`);
    assert.equal($(field.replace('-num', '')).value, String(used));
    change(field, $(field).value);
    assert.equal($(field).value, String(used), `${field} shows ${used}`);
  }
  input('cg-phase-num', '270');
  input('cg-count-num', '100');
  assert.match($('cg-output').textContent, /Count: 100 bytes/);
  assert.equal($('cg-meta-bytes').textContent, '100 Bytes');
  assert.equal($('cg-output-hint').textContent, 'Hex · 16 per line');
});

test('cycle and phase rows show only for curves that use them, for both curves', () => {
  open();
  const shown = () => ['cg-cycles-row', 'cg-phase-row', 'cg-curve2-cycles-row', 'cg-curve2-phase-row'].map((id) => !$(id).hidden);
  assert.deepEqual(shown(), [true, true, true, true]);
  change('cg-curve', 'triangle');
  change('cg-curve2', 'linear');
  assert.deepEqual(shown(), [true, false, false, false]);
  change('cg-curve', 'easeInQuad');
  assert.deepEqual(shown(), [false, false, false, false]);
  assert.equal($('cg-combine-panel').hidden, true);
  change('cg-combine', true);
  assert.equal($('cg-combine-panel').hidden, false);
  assert.equal($('cg-meta-curve').textContent, 'Ease In (Quad) + Linear');
});

test('the label suggestion replaces only a suggested label', () => {
  const rows = [
    ['sinusTable', 'cosine', 'cosineTable'], ['cosineTable', 'linear', 'linearTable'], ['table', 'easeInCubic', 'easeInTable'],
    ['easeInTable', 'easeOutQuad', 'easeOutTable'], [' easeOutTable ', 'easeInOutCubic', 'easeInOutTable'],
    ['sinusTable', 'triangle', 'triangleTable'], ['sinusTable', 'sawtooth', 'sawtoothTable'], ['sinusTable', 'square', 'squareTable'],
    ['sinusTable', 'easeInCirc', 'table'], ['squareTable', 'easeOutBounce', 'bounceTable'], ['bounceTable', 'sine', 'sinusTable'],
    ['myWave', 'cosine', null], ['', 'cosine', null], ['sinusTable2', 'cosine', null],
  ];
  for (const [current, curve, want] of rows) assert.equal(_cgSuggestLabel(current, curve), want, `${current} -> ${curve}`);
  open();
  input('cg-label', 'myWave');
  change('cg-curve', 'cosine');
  assert.equal($('cg-label').value, 'myWave');
  assert.match($('cg-output').textContent, /^myWave:$/m);
});

test('switching to 16-bit raises an end of 255 to 320; an end of 200 stays', () => {
  open();
  change('cg-bits', '16');
  assert.deepEqual([_CG_STATE.end, $('cg-end').value, $('cg-end-num').value, $('cg-end').max], [320, '320', '320', '320']);
  assert.equal($('cg-reader-lbl').textContent, '16-bit reader routine (X coordinate)');
  assert.equal($('cg-meta-bytes').textContent, '512 Bytes (lo+hi)');
  change('cg-bits', '8');
  assert.deepEqual([_CG_STATE.end, $('cg-end').max], [255, '255']);
  input('cg-end-num', '200');
  change('cg-bits', '16');
  assert.equal(_CG_STATE.end, 200);
  input('cg-start', '310');
  change('cg-bits', '8');
  assert.deepEqual([_CG_STATE.start, $('cg-start-num').value], [255, '255']);
  assert.equal($('cg-sprite-row').hidden, true);
  change('cg-reader', true);
  assert.equal($('cg-sprite-row').hidden, false);
});

test('inserting twice leaves one copy; the demo replaces the table', () => {
  open();
  click('cg-insert');
  const first = tagged().length;
  assert.ok(first > 0);
  assert.equal(toast().text.endsWith(`Inserted (${first} blocks)`), true);
  assert.equal($('curve-gen-dialog').open, false);
  open();
  click('cg-insert');
  assert.equal(tagged().length, first);
  assert.deepEqual(state.program.slice(0, 2).map((b) => b._cgSource ?? null), [null, null]);
  click('cg-export-demo');
  assert.ok(tagged().some((b) => b.isWaitRasterMacro));
  assert.equal(tagged().filter((b) => b.isLabel && /sinusTable/.test(b.labelName ?? b.operand ?? '')).length <= 2, true);
  assert.match(toast().text, /Demo inserted \(\d+ blocks\)/);
  const lines = state.program.length;
  click('cg-insert');
  assert.equal(tagged().some((b) => b.isWaitRasterMacro), false, 'the table replaced the demo');
  assert.ok(state.program.length < lines);
});

test('a text that gives no block, or an empty text, leaves the earlier insertion', () => {
  open();
  click('cg-insert');
  const before = state.program.map((b) => b.id);
  // every text the reader knows gives blocks; one that gives none stands in for a future one
  const nothing = () => [];
  for (const [text, message] of [['', 'Nothing to insert'], ['    LDA #$01', 'Insert failed']]) {
    assert.equal(_cgInsertTagged(text, _CG_INSERT_KEY, 'cgInserted', { parse: nothing }), 0);
    assert.deepEqual(state.program.map((b) => b.id), before);
    assert.deepEqual(toast(), { text: `✕${message}`, error: true });
  }
});

test('a label the assembler cannot take refuses Insert and Demo and changes nothing', () => {
  open();
  const before = state.program.map((b) => b.id);
  for (const label of ['my table', '1wave', 'wave-2', 'ä']) {
    input('cg-label', label);
    for (const action of ['cg-insert', 'cg-export-demo']) {
      click(action);
      assert.deepEqual(state.program.map((b) => b.id), before, `${label} (${action})`);
      assert.equal(toast().error, true);
      assert.match(toast().text, /cannot be used as a label/);
      assert.equal($('curve-gen-dialog').open, true);
    }
  }
  input('cg-label', '  ');
  click('cg-insert');
  assert.ok(tagged().length > 0, 'an empty label is the default "table"');
});

test('loading a table: the values, the count fields and the notice; bad files are refused', () => {
  open();
  _CG_STATE.bits = 16;
  assert.equal(_cgLoadFile(Uint8Array.from([0, 64, 200, 1, 1, 0])), true);
  assert.deepEqual(Array.from(_CG_STATE.samples), [256, 320, 200]);
  assert.deepEqual([$('cg-count').value, $('cg-count-num').value], ['4', '3']);
  assert.equal(toast().text, '▶Curve loaded (3 values)');
  for (const [bytes, message] of [[[9], 'Empty .bin file'], [[1, 2, 3, 1, 2, 0], 'Value 1 of the file (514) is above 320: not a 16-bit curve table']]) {
    assert.equal(_cgLoadFile(Uint8Array.from(bytes)), false);
    assert.deepEqual(toast(), { text: `✕${message}`, error: true });
    assert.deepEqual(Array.from(_CG_STATE.samples), [256, 320, 200]);
  }
  // the label only re-formats: the loaded table stays
  input('cg-label', 'loaded');
  assert.deepEqual(Array.from(_CG_STATE.samples), [256, 320, 200]);
  assert.match($('cg-output').textContent, /^loaded_hi:\n {4}\.byte \$01, \$01, \$00$/m);
});

test('"Save curve" hands the raw table and the label\'s file name to the host', async () => {
  const saved = [];
  win.electronAPI = { saveBin: async (record) => saved.push(record) || { ok: true } };
  try {
    open();
    change('cg-bits', '16');
    input('cg-label', 'xsweep');
    click('cg-save-bin');
    await new Promise((r) => setTimeout(r, 0));
    assert.equal(saved.length, 1);
    assert.equal(saved[0].fileName, 'xsweep.bin');
    assert.deepEqual(saved[0].bytes, Array.from(_cgSamplesToBin()));
    assert.equal(saved[0].bytes.length, 512);
  } finally {
    delete win.electronAPI;
  }
});

test('before the first frames come, Save, Copy and Insert take the table the controls show, and a table loaded meanwhile stays', () => {
  // a slow machine: the page's frames wait until the test runs them
  const frames = new Map();
  let next = 1;
  const own = { raf: win.requestAnimationFrame, caf: win.cancelAnimationFrame };
  Object.assign(win, {
    requestAnimationFrame: (run) => { frames.set(next, run); return next++; },
    cancelAnimationFrame: (id) => frames.delete(id),
  });
  const runFrames = () => {
    for (let k = 1; k <= 3; k++) {
      const due = [...frames.values()];
      frames.clear();
      for (const run of due) run(1000 + 16 * k);
    }
  };
  const saved = [];
  const copied = [];
  win.electronAPI = { saveBin: async (record) => saved.push(record) || { ok: true } };
  Object.defineProperty(win.navigator, 'clipboard', { value: { writeText: async (text) => copied.push(text) }, configurable: true });
  try {
    call(openerName('curve-gen-dialog'), () => {});
    click('cg-save-bin');
    click('cg-copy');
    assert.equal(saved[0]?.bytes.length, 256, 'the default table is saved');
    assert.match(copied[0] ?? '', /Count: 256 bytes/);
    assert.equal(_cgLoadFile(Uint8Array.from([7, 9, 11])), true);
    runFrames();
    assert.deepEqual(Array.from(_CG_STATE.samples), [7, 9, 11], 'the loaded table outlives the first frames');
    click('cg-save-bin');
    assert.deepEqual(saved[1]?.bytes, [7, 9, 11]);
    $('curve-gen-dialog').close();
    call(openerName('curve-gen-dialog'), () => {});
    click('cg-insert');
    assert.ok(tagged().length > 0, 'inserted at once');
  } finally {
    Object.assign(win, { requestAnimationFrame: own.raf, cancelAnimationFrame: own.caf });
    _CG_STATE.animRaf = 0;
    delete win.electronAPI;
    delete win.navigator.clipboard;
  }
});

test('Copy puts the table text on the clipboard; a refused clipboard says so', async () => {
  const copied = [];
  const clipboard = { writeText: async (text) => copied.push(text) };
  Object.defineProperty(win.navigator, 'clipboard', { value: clipboard, configurable: true });
  try {
    open();
    change('cg-reader', true);
    click('cg-copy');
    await new Promise((r) => setTimeout(r, 0));
    assert.deepEqual(copied, [$('cg-output').textContent]);
    assert.match(copied[0], /sinusTable_set_y:/);
    assert.equal(toast().text, '▶Copied');
    clipboard.writeText = async () => { throw new Error('denied'); };
    click('cg-copy');
    await new Promise((r) => setTimeout(r, 0));
    assert.deepEqual(toast(), { text: '✕Copy failed', error: true });
  } finally {
    delete win.navigator.clipboard;
  }
});

test('the graph draws guides while combining; the preview runs on animation frames and every close stops it', async () => {
  open();
  const graph = draws['cg-graph'];
  graph.calls.length = 0;
  change('cg-combine', true);
  const dashes = graph.calls.filter(([name, arg]) => name === 'setLineDash' && arg.length === 2);
  assert.equal(dashes.length, 1);
  assert.equal(graph.calls.filter(([name]) => name === 'lineTo').length, 3 * 255 + 5, 'five grid lines, two dashed guides and the table');
  await new Promise((r) => setTimeout(r, 120));
  assert.ok(_CG_STATE.animRaf !== 0, 'playing');
  const index = _CG_STATE.animIndex;
  await new Promise((r) => setTimeout(r, 120));
  assert.notEqual(_CG_STATE.animIndex, index, 'the ball moved');
  $('curve-gen-dialog').close();
  $('curve-gen-dialog').dispatchEvent(new win.Event('close'));
  assert.equal(_CG_STATE.animRaf, 0);
  const stopped = _CG_STATE.animIndex;
  await new Promise((r) => setTimeout(r, 80));
  assert.equal(_CG_STATE.animIndex, stopped);
  click('cg-anim-play');
  assert.deepEqual([$('cg-anim-play').getAttribute('aria-label'), $('cg-anim-play').dataset.state], ['Play', 'paused']);
});

test('the preview keeps the ball inside its box over the whole run of the index, short tables too', () => {
  open();
  const anim = draws['cg-anim'];
  const { width: W, height: H } = $('cg-anim');
  // a table of 2 (only a loaded file is that short), the smallest count, a few more, the default
  const tables = [[0, 255], [255, 0, 128, 60], [0, 64, 128, 192, 255], Array.from({ length: 256 }, (_, i) => i)];
  for (const table of tables) {
    assert.equal(_cgLoadBinBytes(Uint8Array.from(table)).ok, true);
    const n = table.length;
    for (const p of [0, 0.5, n - 1, n - 0.5, n - 0.001]) {
      _CG_STATE.animIndex = p;
      anim.calls.length = 0;
      _cgDrawAnimation();
      const [, x, y, r] = anim.calls.find(([name]) => name === 'arc');
      const at = `${n} values, index ${p}: ball at ${x}, ${y}`;
      assert.ok(x - r >= 0 && x + r <= W && y - r >= 0 && y + r <= H, at);
      // the ball stands on its value's point of the curve once the index has reached it
      if (p >= n - 1) assert.equal(x, W - 20, at);
      for (const [name, lx] of anim.calls.filter(([name]) => name === 'lineTo' || name === 'moveTo')) assert.ok(lx >= 0 && lx <= W, `${name} ${lx}: ${at}`);
    }
  }
});

test('the toolbar opener is taken over by the curve editor', () => {
  let plain = 0;
  call(openerName('curve-gen-dialog'), () => { plain += 1; });
  assert.equal(plain, 0);
  assert.equal($('curve-gen-dialog').open, true);
  assert.equal($('cg-curve').options.length, 17);
  assert.equal($('cg-curve2').options.length, 7);
});

test('a frame of the preview draws again only the box its ball and trail leave and reach; a hidden page stops it until shown', async () => {
  open();
  const anim = draws['cg-anim'];
  const { width: W, height: H } = $('cg-anim');
  // the opening draws the whole preview; the frames after it are counted
  await new Promise((r) => setTimeout(r, 100));
  const frames = [];
  for (let i = 0; i < 3; i++) {
    anim.calls.length = 0;
    await new Promise((r) => setTimeout(r, 60));
    frames.push(anim.calls.slice());
  }
  for (const calls of frames) {
    const clears = calls.filter(([name]) => name === 'clearRect');
    assert.ok(clears.length >= 1, 'a frame was drawn');
    for (const [, x, y, w, h] of clears) assert.ok(x >= 0 && y >= 0 && w * h < (W * H) / 2, `cleared ${x},${y} ${w}x${h} of ${W}x${H}`);
    const [, bx, by, r] = calls.findLast(([name]) => name === 'arc');
    const [, x, y, w, h] = calls.findLast(([name]) => name === 'rect');
    assert.ok(bx - r >= x && bx + r <= x + w && by - r >= y && by + r <= y + h, 'the ball is inside the box drawn again');
  }
  const visibility = (state) => {
    Object.defineProperty(doc, 'visibilityState', { configurable: true, get: () => state });
    doc.dispatchEvent(new win.Event('visibilitychange'));
  };
  try {
    visibility('hidden');
    assert.equal(_CG_STATE.animRaf, 0, 'hidden: no frame armed');
    const stopped = _CG_STATE.animIndex;
    anim.calls.length = 0;
    await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual([_CG_STATE.animIndex, anim.calls.length], [stopped, 0], 'nothing drawn while hidden');
    visibility('visible');
    assert.ok(_CG_STATE.animRaf !== 0, 'shown again: playing');
  } finally {
    delete doc.visibilityState;
  }
  $('curve-gen-dialog').close();
  $('curve-gen-dialog').dispatchEvent(new win.Event('close'));
  assert.equal(_CG_STATE.animRaf, 0);
});

test('the preview gets a new picture at most every other frame of a 60 Hz display, and none while the ball stands still', () => {
  // the page's frames and timers, run by hand: a second of 60 Hz frames at a time
  const frames = new Map();
  const timers = new Set();
  let next = 1;
  const own = { raf: win.requestAnimationFrame, caf: win.cancelAnimationFrame, st: win.setTimeout, ct: win.clearTimeout };
  Object.assign(win, {
    requestAnimationFrame: (run) => { frames.set(next, run); return next++; },
    cancelAnimationFrame: (id) => frames.delete(id),
    setTimeout: () => { timers.add(next); return next++; },
    clearTimeout: (id) => timers.delete(id),
  });
  let now = 1000;
  const second = () => {
    const anim = draws['cg-anim'];
    let pictures = 0;
    for (let k = 0; k < 60; k++) {
      now += 1000 / 60;
      const due = [...frames.values()];
      frames.clear();
      anim.calls.length = 0;
      for (const run of due) run(now);
      if (anim.calls.some(([name]) => name === 'clearRect')) pictures += 1;
    }
    return pictures;
  };
  try {
    call(openerName('curve-gen-dialog'), () => {});
    second();
    // 50 values a second: the ball moves on every frame, a picture comes every other one
    const playing = second();
    assert.ok(playing >= 29 && playing <= 31, `${playing} pictures in a second`);
    // the slowest tempo, 5 values a second of 256: the ball moves 3.5 px a second, and a picture
    // comes when it has moved by half a pixel or reached another value
    input('cg-tempo', 5);
    second();
    const still = second();
    assert.ok(still <= 12, `${still} pictures in a second at tempo ${_CG_STATE.tempo}`);
    assert.ok(_CG_STATE.animRaf !== 0, 'still playing');
  } finally {
    Object.assign(win, { requestAnimationFrame: own.raf, cancelAnimationFrame: own.caf, setTimeout: own.st, clearTimeout: own.ct });
    _CG_STATE.animRaf = 0;
    $('curve-gen-dialog').close();
  }
});
