// The editor's synthesis against a recording audio context: waveform choice,
// the gain envelope with its minimum times, the filter mapping, the chain and
// the start and stop times; a page without sound stays quiet and unharmed.
import { test, describe, beforeEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { MockAudioContext } from './mock-audio.js';
import {
  _sidPlayInst, _sidEnsureAudio, _sidNoteFreq, _sidApplyMasterVolume, setSidAudioContextClass, setSidMasterVolume,
  sidPlayNote, sidMetronomeClick, _SID_ATK, _SID_DCR,
} from '../../../page/js/sid/audio.js';
import { _sidNewInst } from '../../../page/js/sid/model.js';

const inst = (fields) => ({ ..._sidNewInst('T'), ...fields });
const near = (a, b) => Math.abs(a - b) < 1e-9;

function play(fields, start = 1, hold = 0.5, freq = 440) {
  const ctx = _sidEnsureAudio();
  const src = _sidPlayInst(inst(fields), freq, start, hold);
  const gain = src.outputs[0];
  return { ctx, src, gain, chain: [src, gain, ...(gain.outputs[0].kind === 'filter' ? [gain.outputs[0]] : [])] };
}

beforeEach(() => {
  MockAudioContext.reset();
  setSidAudioContextClass(MockAudioContext);
  setSidMasterVolume(0.6);
});
after(() => setSidAudioContextClass(null));

describe('waveform', () => {
  const cases = [
    ['pulse alone', { pul: true }, 'square'],
    ['pulse with sawtooth', { pul: true, saw: true }, 'square'],
    ['sawtooth with triangle', { pul: false, saw: true, tri: true }, 'sawtooth'],
    ['triangle', { pul: false, tri: true }, 'triangle'],
    ['nothing on', { pul: false }, 'square'],
  ];
  for (const [name, fields, type] of cases) {
    test(`${name} plays as ${type}`, () => {
      const { src } = play(fields, 1, 0.5, 261.5);
      assert.equal(src.kind, 'oscillator');
      assert.equal(src.type, type);
      assert.equal(src.frequency.value, 261.5);
    });
  }

  test('noise wins over everything and loops one second of noise made once', () => {
    const first = play({ noi: true, pul: true, saw: true, tri: true }).src;
    const second = play({ noi: true }).src;
    assert.equal(first.kind, 'buffer');
    assert.equal(first.loop, true);
    assert.equal(first.buffer.length, first.ctx.sampleRate);
    assert.equal(first.buffer, second.buffer);
    const data = first.buffer.getChannelData(0);
    assert.ok(data.every((v) => v >= -1 && v <= 1) && data.some((v) => v !== 0));
  });

  test('note frequencies: A-4 is 440 Hz, an octave doubles', () => {
    assert.equal(_sidNoteFreq(57), 440);
    assert.ok(near(_sidNoteFreq(69), 880));
    assert.ok(near(_sidNoteFreq(48), 440 * 2 ** (-9 / 12)));
  });
});

describe('envelope', () => {
  test('ramps by the tables: peak vol/15 × 0.22, sustain level, release from the hold', () => {
    const { gain, src } = play({ a: 9, d: 8, s: 6, r: 10, vol: 15 }, 2, 0.5);
    const peak = 0.22;
    const sustain = peak * 6 / 15;
    const want = [
      ['set', 0.0001, 2],
      ['linear', peak, 2 + 0.25],
      ['linear', sustain, 2.25 + 0.3],
      ['set', sustain, 2.5],
      ['linear', 0.0001, 2.5 + 1.5],
    ];
    assert.equal(gain.gain.calls.length, want.length);
    gain.gain.calls.forEach((call, i) => {
      assert.equal(call[0], want[i][0]);
      assert.ok(near(call[1], want[i][1]) && near(call[2], want[i][2]), `${call} vs ${want[i]}`);
    });
    assert.equal(src.startedAt, 2);
    assert.ok(near(src.stoppedAt, 4.05));
  });

  test('minimum times: attack and decay 2 ms, hold 50 ms, release 10 ms', () => {
    const { gain, src } = play({ a: 0, d: 0, r: 0, s: 15 }, 0, 0.01);
    const times = gain.gain.calls.map((c) => c[2]);
    assert.ok(near(times[1], 0.002), 'attack table 2 ms is at the minimum');
    assert.ok(near(times[2], 0.002 + 0.006), 'decay 6 ms');
    assert.ok(near(times[3], 0.05), 'a short hold still sounds 50 ms');
    assert.ok(near(times[4], 0.05 + 0.01), 'release 6 ms becomes 10 ms');
    assert.ok(near(src.stoppedAt, 0.11));
    assert.equal(_SID_ATK.length, 16);
    assert.equal(_SID_DCR[15], 24000);
  });

  test('volume 0 gives a silent note: peak 0 and the floor 0.0001', () => {
    const { gain } = play({ vol: 0, s: 15 });
    const levels = gain.gain.calls.map((c) => c[1]);
    assert.deepEqual(levels, [0.0001, 0, 0.0001, 0.0001, 0.0001]);
  });
});

describe('filter and chain', () => {
  const cases = [
    ['no filter switch: source, gain, master', {}, null],
    ['low-pass', { lp: true, cut: 2047, res: 15 }, ['lowpass', 9030, 8.5]],
    ['band-pass beats low-pass', { lp: true, bp: true, cut: 0, res: 0 }, ['bandpass', 30, 0.5]],
    ['high-pass beats both', { lp: true, bp: true, hp: true, cut: 1400, res: 6 }, ['highpass', 30 + 1400 / 2047 * 9000, 0.5 + 6 / 15 * 8]],
  ];
  for (const [name, fields, want] of cases) {
    test(name, () => {
      const { ctx, chain } = play(fields);
      const last = chain[chain.length - 1];
      const master = ctx.nodes[0];
      assert.equal(master.kind, 'gain', 'the master gain is made first');
      assert.deepEqual(master.outputs, [ctx.destination]);
      assert.deepEqual(last.outputs, [master]);
      if (!want) {
        assert.equal(chain.length, 2);
        return;
      }
      assert.equal(chain.length, 3);
      assert.equal(last.type, want[0]);
      assert.ok(near(last.frequency.value, want[1]));
      assert.ok(near(last.Q.value, want[2]));
    });
  }

  test('a context of its own renders there, into the output it names', () => {
    const other = new MockAudioContext();
    const out = other.createGain();
    const src = _sidPlayInst(inst({}), 440, 0, 0.2, { ctx: other, out });
    assert.equal(src.ctx, other);
    assert.deepEqual(src.outputs[0].outputs, [out]);
  });
});

describe('master volume, metronome and a page without sound', () => {
  test('the master gain starts at the volume and glides to a new one', () => {
    const ctx = _sidEnsureAudio();
    const master = ctx.nodes[0];
    assert.equal(master.gain.value, 0.6);
    ctx.currentTime = 3;
    setSidMasterVolume(0.25);
    _sidApplyMasterVolume();
    assert.deepEqual(master.gain.calls, [['target', 0.25, 3, 0.02]]);
  });

  test('a suspended context is resumed on use', () => {
    const ctx = _sidEnsureAudio();
    ctx.state = 'suspended';
    assert.equal(_sidEnsureAudio(), ctx);
    assert.equal(ctx.state, 'running');
  });

  test('clicks: 1600 Hz accented, 900 Hz otherwise, on a context of their own', () => {
    _sidEnsureAudio();
    setSidMasterVolume(0.1);
    sidMetronomeClick(true);
    sidMetronomeClick(false);
    assert.equal(MockAudioContext.instances.length, 2);
    const metro = MockAudioContext.instances[1];
    const [a, b] = metro.sources();
    assert.deepEqual([a.frequency.value, b.frequency.value], [1600, 900]);
    assert.ok(near(a.startedAt, 0.005) && near(a.stoppedAt, 0.065));
    const g = a.outputs[0];
    assert.ok(near(g.gain.calls[0][1], 0.32 * 0.2), 'the gain never goes below 0.2 of the master');
    assert.deepEqual(g.gain.calls[1].slice(0, 2), ['exp', 0.001]);
    assert.deepEqual(g.outputs, [metro.destination]);
  });

  test('no audio class or a failing context: previews are silent and nothing throws', () => {
    MockAudioContext.failOnCreate = true;
    const warn = console.warn;
    console.warn = () => {};
    try {
      assert.equal(_sidEnsureAudio(), null);
      assert.doesNotThrow(() => sidPlayNote(inst({}), 57, 0.02, 0.5));
      assert.doesNotThrow(() => sidMetronomeClick(true));
      assert.doesNotThrow(() => _sidApplyMasterVolume());
      assert.equal(_sidPlayInst(inst({}), 440, 0, 0.5), null);
    } finally {
      console.warn = warn;
    }
    setSidAudioContextClass(null);
    const saved = [globalThis.AudioContext, globalThis.webkitAudioContext];
    delete globalThis.AudioContext;
    delete globalThis.webkitAudioContext;
    try {
      assert.equal(_sidEnsureAudio(), null);
    } finally {
      if (saved[0]) globalThis.AudioContext = saved[0];
      if (saved[1]) globalThis.webkitAudioContext = saved[1];
    }
  });
});
