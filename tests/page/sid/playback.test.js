import { test, describe, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { MockAudioContext } from './mock-audio.js';
import { provide, resetHooks } from '../../../page/js/shell/hooks.js';
import { sidSong, _sidNewInst, _sidNewPattern, sidReadSpeed } from '../../../page/js/sid/model.js';
import { setSidAudioFactories } from '../../../page/js/sid/audio.js';
import {
  sidPlayback, setSidPlaybackView, _sidPlay, _sidPauseToggle, _sidStop, sidPlayState, _sidPreviewSelectedRow,
} from '../../../page/js/sid/playback.js';

let ctx;
let seen;

beforeEach(() => {
  mock.timers.enable({ apis: ['setInterval', 'setTimeout'] });
  resetHooks();
  ctx = new MockAudioContext();
  setSidAudioFactories(() => ctx);
  seen = { rows: [], patterns: [], buttons: [] };
  setSidPlaybackView({
    showPattern: (i) => seen.patterns.push(i),
    highlightRow: (r) => seen.rows.push(r),
    updatePlayButton: (s) => seen.buttons.push(s),
  });
  Object.assign(sidSong, {
    _sidInsts: [Object.assign(_sidNewInst('tri'), { pul: false, tri: true }), Object.assign(_sidNewInst('saw'), { pul: false, saw: true })],
    _sidPatterns: [_sidNewPattern(), _sidNewPattern(), _sidNewPattern(), _sidNewPattern()],
    _sidInst: 1, _sidPat: 0, _sidSpeed: 6, _sidSel: { voice: 0, row: 0 }, _sidSelAnchor: null,
  });
  Object.assign(sidPlayback, { _sidPlayMode: 'all', _sidPaused: false, _sidPlaybackUsingWebSid: false, _sidTimer: null });
});

afterEach(() => {
  _sidStop();
  mock.timers.reset();
  resetHooks();
});

describe('row timer', () => {
  test('speed 1 ticks every 40 ms (the display says 750 BPM)', () => {
    sidSong._sidSpeed = 1;
    _sidPlay(true);
    assert.deepEqual(seen.rows, [0]);
    mock.timers.tick(400);
    assert.equal(seen.rows.length, 11);
  });
  test('speed 6 ticks every 120 ms; the clamped speed 255 every 5.1 s', () => {
    _sidPlay(true);
    mock.timers.tick(1200);
    assert.equal(seen.rows.length, 11);
    _sidStop();
    seen.rows = [];
    sidSong._sidSpeed = sidReadSpeed('999999999');
    _sidPlay(true);
    mock.timers.tick(5099);
    assert.equal(seen.rows.length, 1, 'no tick before the row time');
    mock.timers.tick(1);
    assert.equal(seen.rows.length, 2);
  });
});

describe('pattern stepping', () => {
  test('"current" shown at pattern 3 jumps to pattern 0 and loops it', () => {
    sidPlayback._sidPlayMode = 'current';
    sidSong._sidPat = 3;
    _sidPlay(true);
    assert.equal(sidSong._sidPat, 0);
    assert.deepEqual(seen.patterns, [0]);
    mock.timers.tick(120 * 40);
    assert.equal(sidSong._sidPat, 0);
    assert.equal(sidPlayback._sidPlayPat, 0);
    assert.deepEqual(seen.rows.slice(31, 34), [31, 0, 1]);
  });
  test('"all" advances after row 31, back to the first after the last', () => {
    sidSong._sidPatterns.length = 2;
    _sidPlay(true);
    mock.timers.tick(120 * 32);
    assert.equal(sidSong._sidPat, 1);
    mock.timers.tick(120 * 32);
    assert.equal(sidSong._sidPat, 0);
    assert.deepEqual(seen.patterns, [1, 0]);
  });
});

describe('what a tick plays', () => {
  test('each filled cell with its own instrument; an index with no instrument plays the current one', () => {
    const pat = sidSong._sidPatterns[0];
    pat[0][0] = { note: 57, inst: 0 };
    pat[2][0] = { note: 60, inst: 9 };
    _sidPlay(true);
    const types = ctx.sources().map((s) => s.type);
    assert.deepEqual(types, ['triangle', 'sawtooth']);
    assert.equal(ctx.sources()[0].frequency.value, 440);
  });
  test('the row preview plays the cursor row for one row time', () => {
    sidSong._sidPatterns[0][1][5] = { note: 57, inst: 0 };
    sidSong._sidSel = { voice: 0, row: 5 };
    assert.equal(_sidPreviewSelectedRow(), 120);
    assert.equal(ctx.sources().length, 1);
  });
});

describe('play button states and the SID player', () => {
  test('play, pause, resume, stop', () => {
    _sidPauseToggle();
    assert.equal(sidPlayState(), 'playing');
    mock.timers.tick(240);
    _sidPauseToggle();
    assert.equal(sidPlayState(), 'paused');
    const rowsAtPause = seen.rows.length;
    mock.timers.tick(1000);
    assert.equal(seen.rows.length, rowsAtPause, 'paused: no ticks');
    _sidPauseToggle();
    assert.equal(sidPlayState(), 'playing');
    assert.equal(seen.rows.at(-1), 3, 'resumes at the next row');
    _sidStop();
    assert.equal(sidPlayState(), 'idle');
    assert.equal(seen.rows.at(-1), null);
    assert.deepEqual(seen.buttons, ['playing', 'paused', 'playing', 'idle']);
  });
  test('in "all" the SID player plays; pausing and resuming resumes it without reloading', () => {
    const calls = [];
    provide({
      _webSidPlayCurrent: () => { calls.push('play'); return true; },
      _webSidResume: () => { calls.push('resume'); return true; },
      _webSidPause: () => { calls.push('pause'); },
    });
    sidSong._sidPatterns[0][0][0] = { note: 57, inst: 0 };
    _sidPlay(true);
    assert.equal(sidPlayback._sidPlaybackUsingWebSid, true);
    assert.equal(ctx.sources().length, 0, 'the synthesis stays quiet');
    _sidPauseToggle();
    _sidPauseToggle();
    assert.deepEqual(calls, ['pause', 'play', 'pause', 'resume']);
  });
  test('a SID player that throws falls back to the synthesis', () => {
    provide({ _webSidPlayCurrent: () => { throw new Error('not loaded'); } });
    sidSong._sidPatterns[0][0][0] = { note: 57, inst: 0 };
    assert.doesNotThrow(() => _sidPlay(true));
    assert.equal(sidPlayback._sidPlaybackUsingWebSid, false);
    assert.equal(ctx.sources().length, 1);
  });
});
