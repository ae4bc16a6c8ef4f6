import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { MockAudioContext } from './mock-audio.js';
import { _sidNewInst } from '../../../page/js/sid/model.js';
import {
  sidAudio, setSidAudioFactories, _sidEnsureAudio, _sidPlayInst, _sidApplyMasterVolume, _sidNoteFreq, FLOOR,
  sidMetronomeClick, sidWarmUpAudio,
} from '../../../page/js/sid/audio.js';

let ctx;
beforeEach(() => {
  ctx = new MockAudioContext();
  setSidAudioFactories(() => ctx);
});

const inst = (fields) => Object.assign(_sidNewInst('T'), fields);
/** Schedules one note at t=1 s held 0.5 s; returns the source and its gain automation. */
function play(fields, hold = 0.5) {
  assert.equal(_sidPlayInst(inst(fields), 440, 1, hold), true);
  const [source] = ctx.sources();
  return { source, calls: ctx.envelopeOf(source).gain.calls };
}

describe('waveform choice', () => {
  const cases = [
    [{ pul: true, saw: true }, 'square'], [{ pul: false, saw: true, tri: true }, 'sawtooth'],
    [{ pul: false, tri: true }, 'triangle'], [{ pul: false }, 'square'],
  ];
  for (const [fields, type] of cases) {
    test(`${JSON.stringify(fields)} → ${type}`, () => {
      const { source } = play(fields);
      assert.equal(source.kind, 'oscillator');
      assert.equal(source.type, type);
      assert.equal(source.frequency.value, 440);
    });
  }
  test('noise wins over every other waveform and loops one second of noise', () => {
    const { source } = play({ noi: true, pul: true, saw: true, tri: true });
    assert.equal(source.kind, 'buffer');
    assert.equal(source.loop, true);
    assert.equal(source.buffer.length, ctx.sampleRate);
  });
});

describe('envelope', () => {
  test('default instrument: floor, peak, sustain, release and stop times', () => {
    const { source, calls } = play({});
    const peak = 0.22;
    const sustain = peak * 6 / 15;
    const expected = [
      ['set', FLOOR, 1], ['ramp', peak, 1.016], ['ramp', sustain, 1.316], ['set', sustain, 1.5], ['ramp', FLOOR, 1.614],
    ];
    assert.equal(calls.length, expected.length);
    calls.forEach((call, i) => {
      assert.equal(call[0], expected[i][0]);
      assert.ok(Math.abs(call[1] - expected[i][1]) < 1e-9, `level ${i}`);
      assert.ok(Math.abs(call[2] - expected[i][2]) < 1e-9, `time ${i}`);
    });
    assert.equal(source.startAt, 1);
    assert.ok(Math.abs(source.stopAt - 1.664) < 1e-9);
  });
  test('volume 0 gives peak 0 and the floor level for sustain', () => {
    const { calls } = play({ vol: 0 });
    assert.deepEqual(calls.map((c) => c[1]), [FLOOR, 0, FLOOR, FLOOR, FLOOR]);
  });
  test('hold minimum 0.05 s; attack, decay and release at their shortest', () => {
    const { source, calls } = play({ a: 0, d: 0, r: 0 }, 0);
    assert.ok(Math.abs(calls[1][2] - 1.002) < 1e-9, 'attack 2 ms');
    assert.ok(Math.abs(calls[2][2] - 1.008) < 1e-9, 'decay 6 ms after the peak');
    assert.ok(Math.abs(calls[3][2] - 1.05) < 1e-9, 'release starts after the hold minimum');
    assert.ok(Math.abs(calls[4][2] - 1.06) < 1e-9, 'release of 6 ms held to its 10 ms minimum');
    assert.ok(Math.abs(source.stopAt - 1.11) < 1e-9);
  });
});

describe('filter', () => {
  const cases = [
    [{ lp: true, cut: 0, res: 0 }, 'lowpass', 30, 0.5],
    [{ bp: true, lp: true, cut: 2047, res: 15 }, 'bandpass', 9030, 8.5],
    [{ hp: true, bp: true, lp: true, cut: 1400, res: 6 }, 'highpass', 30 + 1400 / 2047 * 9000, 0.5 + 6 / 15 * 8],
  ];
  for (const [fields, type, freq, q] of cases) {
    test(`${type}`, () => {
      const { source } = play(fields);
      const filter = ctx.envelopeOf(source).outputs[0];
      assert.equal(filter.kind, 'filter');
      assert.equal(filter.type, type);
      assert.ok(Math.abs(filter.frequency.value - freq) < 1e-9);
      assert.ok(Math.abs(filter.Q.value - q) < 1e-9);
      assert.equal(filter.outputs[0], sidAudio._sidMasterGain);
    });
  }
  test('no filter switch: the gain goes straight to the master gain', () => {
    const { source } = play({});
    assert.equal(ctx.envelopeOf(source).outputs[0], sidAudio._sidMasterGain);
    assert.equal(sidAudio._sidMasterGain.outputs[0], ctx.destination);
  });
});

describe('without sound', () => {
  test('a context that cannot be made: silent, nothing thrown', () => {
    setSidAudioFactories(() => { throw new Error('no device'); });
    assert.equal(_sidEnsureAudio(), null);
    assert.equal(_sidPlayInst(inst({}), 440, 0, 0.1), false);
    assert.doesNotThrow(() => _sidApplyMasterVolume(0.5));
    assert.doesNotThrow(() => sidMetronomeClick(true));
  });
  test('a suspended context is resumed on use; a node that fails makes the note silent', () => {
    ctx = new MockAudioContext({ state: 'suspended' });
    setSidAudioFactories(() => ctx);
    _sidEnsureAudio();
    assert.equal(ctx.resumed, 1);
    ctx.createOscillator = () => { throw new Error('closed'); };
    assert.equal(_sidPlayInst(inst({}), 440, 0, 0.1), false);
  });
});

test('master volume glides, and is set directly when gliding fails', () => {
  _sidEnsureAudio();
  _sidApplyMasterVolume(0.3);
  assert.deepEqual(sidAudio._sidMasterGain.gain.calls.at(-1), ['target', 0.3, 10, 0.02]);
  sidAudio._sidMasterGain.gain.setTargetAtTime = () => { throw new Error('no'); };
  _sidApplyMasterVolume(0.7);
  assert.equal(sidAudio._sidMasterGain.gain.value, 0.7);
});

test('metronome: its own context, 1600 Hz accented, 900 Hz otherwise', () => {
  const metro = new MockAudioContext();
  setSidAudioFactories(() => ctx, () => metro);
  sidMetronomeClick(true);
  sidMetronomeClick(false);
  assert.deepEqual(metro.sources().map((s) => s.frequency.value), [1600, 900]);
  assert.equal(ctx.nodes.length, 0);
  const [first] = metro.sources();
  assert.ok(Math.abs(first.stopAt - first.startAt - 0.06) < 1e-9);
});

test('note frequency: A-4 is 440 Hz, an octave doubles', () => {
  assert.equal(_sidNoteFreq(57), 440);
  assert.ok(Math.abs(_sidNoteFreq(69) - 880) < 1e-9);
});

test('warming up in steps starts one waveform a step, so no step makes more than one table', () => {
  const steps = [];
  sidWarmUpAudio((step) => steps.push(step));
  const started = [ctx.sources().map((s) => s.type)];
  while (steps.length) {
    steps.shift()();
    started.push(ctx.sources().map((s) => s.type));
  }
  assert.deepEqual(started, [['square'], ['square', 'sawtooth'], ['square', 'sawtooth', 'triangle']]);
});

test('warming up starts each waveform once, silently; without sound it does nothing', () => {
  sidWarmUpAudio();
  assert.deepEqual(ctx.sources().map((s) => s.type), ['square', 'sawtooth', 'triangle']);
  const silent = ctx.sources()[0].outputs[0];
  assert.equal(silent.gain.value, 0);
  assert.equal(silent.outputs[0], sidAudio._sidMasterGain);
  setSidAudioFactories(() => null);
  assert.doesNotThrow(sidWarmUpAudio);
});
