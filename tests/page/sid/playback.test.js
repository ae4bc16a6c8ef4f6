// Row-stepping playback with a recording audio context and mocked page
// timers: the row time, the pattern order in both modes, instruments of the
// cells, pause and resume, the SID player path and the speed limit.
import { test, describe, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { MockAudioContext } from './mock-audio.js';
import { setSidAudioContextClass, setSidMasterVolume } from '../../../page/js/sid/audio.js';
import { sid, sidResetSong, _sidNewPattern, _sidNewInst, sidParseSpeed } from '../../../page/js/sid/model.js';
import {
  player, _sidPlay, _sidPauseToggle, _sidStop, setSidPlaybackView, sidResetPlayback, sidPlaybackState, sidRowSeconds,
} from '../../../page/js/sid/playback.js';
import { provide, resetHooks } from '../../../page/js/shell/hooks.js';

let rows;
let shown;
let buttons;
const sources = () => MockAudioContext.instances[0]?.sources() ?? [];

beforeEach(() => {
  MockAudioContext.reset();
  setSidAudioContextClass(MockAudioContext);
  setSidMasterVolume(0.6);
  sidResetSong('Lead');
  sidResetPlayback();
  resetHooks();
  rows = [];
  shown = [];
  buttons = [];
  setSidPlaybackView({
    showPattern: () => shown.push(sid._sidPat),
    highlightRow: (r) => rows.push(r),
    updateButton: (s) => buttons.push(s),
  });
  mock.timers.enable({ apis: ['setInterval'] });
});

afterEach(() => {
  _sidStop();
  mock.timers.reset();
  resetHooks();
  setSidAudioContextClass(null);
});

describe('row stepping on the synthesis path', () => {
  test('speed 1 steps every 40 ms (not 20); the display still says 750 BPM elsewhere', () => {
    sid._sidSpeed = 1;
    assert.equal(sidRowSeconds(), 0.04);
    _sidPlay(true);
    assert.deepEqual(rows, [0], 'one row at once');
    mock.timers.tick(39);
    assert.equal(rows.length, 1);
    mock.timers.tick(1);
    assert.deepEqual(rows, [0, 1]);
    mock.timers.tick(400);
    assert.equal(rows.length, 12);
  });

  test('speed 6 steps every 120 ms', () => {
    _sidPlay(true);
    mock.timers.tick(360);
    assert.deepEqual(rows, [0, 1, 2, 3]);
  });

  test('mode "current" from pattern 3 shows pattern 0 and loops it', () => {
    for (let i = 0; i < 3; i++) sid._sidPatterns.push(_sidNewPattern());
    sid._sidPat = 3;
    player._sidPlayMode = 'current';
    _sidPlay(true);
    assert.equal(sid._sidPat, 0);
    assert.equal(shown[0], 0);
    mock.timers.tick(120 * 40);
    assert.equal(sid._sidPat, 0);
    assert.deepEqual(rows.slice(30, 35), [30, 31, 0, 1, 2]);
    assert.equal(player._sidPlayPat, 0);
  });

  test('mode "all" walks the patterns and returns to the first after the last', () => {
    sid._sidPatterns.push(_sidNewPattern());
    _sidPlay(true);
    mock.timers.tick(120 * 30);
    assert.deepEqual([sid._sidPat, rows.at(-1)], [0, 30]);
    mock.timers.tick(120);
    assert.deepEqual([rows.at(-1), sid._sidPat, player._sidRow], [31, 1, 0], 'after row 31 the next pattern is shown');
    mock.timers.tick(120 * 32);
    assert.equal(sid._sidPat, 0);
    assert.deepEqual(shown, [0, 1, 0]);
  });

  test('notes of a row play with their own instrument, else the current one', () => {
    sid._sidInsts.push({ ..._sidNewInst('Noise'), noi: true });
    sid._sidInst = 0;
    const pat = sid._sidPatterns[0];
    pat[0][0] = { note: 57, inst: 1 };
    pat[1][0] = { note: 69, inst: 9 };
    pat[2][1] = { note: 45, inst: 0 };
    _sidPlay(true);
    const first = sources();
    assert.equal(first.length, 2);
    assert.equal(first[0].kind, 'buffer', 'instrument 1 is noise');
    assert.equal(first[1].kind, 'oscillator', 'index 9 names no instrument: the current one plays');
    assert.equal(first[1].frequency.value, 880);
    assert.ok(Math.abs(first[1].startedAt - 0.02) < 1e-9);
    const release = first[1].outputs[0].gain.calls[3];
    assert.ok(Math.abs(release[2] - (0.02 + 0.12)) < 1e-9, 'held one row time');
    mock.timers.tick(120);
    assert.equal(sources().length, 3);
  });
});

describe('play button, pause and stop', () => {
  test('play, pause, resume where it stopped, stop', () => {
    _sidPauseToggle();
    assert.equal(sidPlaybackState(), 'playing');
    mock.timers.tick(240);
    _sidPauseToggle();
    assert.equal(sidPlaybackState(), 'paused');
    mock.timers.tick(1000);
    assert.deepEqual(rows, [0, 1, 2]);
    _sidPauseToggle();
    assert.equal(sidPlaybackState(), 'playing');
    assert.deepEqual(rows, [0, 1, 2, 3], 'resumes at the next row');
    _sidStop();
    assert.equal(sidPlaybackState(), 'idle');
    assert.equal(rows.at(-1), null, 'the highlight goes');
    assert.deepEqual(buttons, ['playing', 'paused', 'playing', 'idle']);
    mock.timers.tick(1000);
    assert.equal(rows.length, 5);
  });
});

describe('the SID player path in mode "all"', () => {
  test('a player that answers true plays the song; the rows only move the highlight; pause and resume keep it loaded', async () => {
    const calls = [];
    provide({
      _webSidPlayCurrent: () => { calls.push('play'); return Promise.resolve(true); },
      _webSidPause: () => calls.push('pause'),
      _webSidResume: () => { calls.push('resume'); return true; },
    });
    sid._sidPatterns[0][0][0] = { note: 57, inst: 0 };
    _sidPlay(true);
    await Promise.resolve();
    await Promise.resolve();
    assert.equal(player._sidPlaybackUsingWebSid, true);
    assert.deepEqual(rows, [0]);
    assert.equal(sources().length, 0, 'no synthesis on this path');
    _sidPauseToggle();
    assert.equal(sidPlaybackState(), 'paused');
    _sidPauseToggle();
    assert.deepEqual(calls, ['pause', 'play', 'pause', 'resume']);
    _sidStop();
    assert.equal(player._sidPlaybackUsingWebSid, false);
  });

  test('an absent, failing or throwing player falls back to the synthesis', async () => {
    sid._sidPatterns[0][0][0] = { note: 57, inst: 0 };
    _sidPlay(true);
    assert.equal(player._sidPlaybackUsingWebSid, false);
    assert.equal(sources().length, 1);
    _sidStop();

    provide({ _webSidPlayCurrent: () => Promise.resolve(false) });
    _sidPlay(true);
    await Promise.resolve();
    await Promise.resolve();
    assert.equal(player._sidPlaybackUsingWebSid, false);
    assert.equal(sources().length, 2);
    _sidStop();

    const warn = console.warn;
    console.warn = () => {};
    try {
      provide({ _webSidPlayCurrent: () => { throw new Error('no player'); } });
      _sidPlay(true);
    } finally {
      console.warn = warn;
    }
    assert.equal(sources().length, 3);
  });

  test('a stop before the player answers leaves everything stopped', async () => {
    let answer;
    provide({ _webSidPlayCurrent: () => new Promise((r) => { answer = r; }) });
    _sidPlay(true);
    _sidStop();
    answer(true);
    await Promise.resolve();
    await Promise.resolve();
    assert.equal(sidPlaybackState(), 'idle');
    assert.equal(player._sidTimer, null);
  });
});

describe('speed limit', () => {
  test('a typed 999999999 plays at 255 frames a row: 5.1 s, a time the page timer keeps', () => {
    sid._sidSpeed = sidParseSpeed('999999999');
    assert.equal(sid._sidSpeed, 255);
    _sidPlay(true);
    mock.timers.tick(5099);
    assert.equal(rows.length, 1);
    mock.timers.tick(1);
    assert.equal(rows.length, 2);
    assert.ok(sidRowSeconds() * 1000 < 2 ** 31 - 1);
  });
});
