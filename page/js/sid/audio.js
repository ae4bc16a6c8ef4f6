// The tracker's own synthesis: one oscillator or noise source per note, a
// gain envelope built from approximate SID rates, an optional filter, and one
// master gain. It is an editing aid, not an emulation. A page without sound
// (no device, or a context that will not start) keeps working in silence:
// nothing here throws into the page.
import { call } from '../shell/hooks.js';

/** Attack times in milliseconds by SID nibble. */
export const _SID_ATK = Object.freeze([2, 8, 16, 24, 38, 56, 68, 80, 100, 250, 500, 800, 1000, 3000, 5000, 8000]);
/** Decay and release times in milliseconds by SID nibble. */
export const _SID_DCR = Object.freeze([6, 24, 48, 72, 114, 168, 204, 240, 300, 750, 1500, 2400, 3000, 9000, 15000, 24000]);

export const FLOOR = 0.0001;
const PEAK_SCALE = 0.22;

/** Frequency of a note, A-4 (57) at 440 Hz. */
export const _sidNoteFreq = (note) => 440 * 2 ** ((note - 57) / 12);

const defaultContext = () => {
  const Ctor = globalThis.AudioContext ?? globalThis.webkitAudioContext;
  return Ctor ? new Ctor() : null;
};

export const sidAudio = {
  _sidAudio: null,
  _sidMasterGain: null,
  _sidMasterVol: 0.6,
  makeContext: defaultContext,
  makeMetronomeContext: defaultContext,
  metronome: null,
  noise: null,
  failed: false,
  /** Runs once the context has been made (the editor warms the other waveforms then); nothing by default. */
  afterStart: null,
};

/** Tests replace the page's audio contexts with their own (and start from none). */
export function setSidAudioFactories(make, makeMetronome = make) {
  Object.assign(sidAudio, {
    _sidAudio: null, _sidMasterGain: null, metronome: null, noise: null, failed: false,
    makeContext: make, makeMetronomeContext: makeMetronome,
  });
}

function resumeIfSuspended(ctx) {
  if (ctx.state !== 'suspended') return;
  try {
    const p = ctx.resume?.();
    p?.catch?.(() => {});
  } catch {
    // a context that will not start stays silent
  }
}

/** The page's audio context with its master gain, made on first use; null when sound is unavailable. */
export function _sidEnsureAudio() {
  if (!sidAudio._sidAudio && !sidAudio.failed) {
    try {
      const ctx = sidAudio.makeContext();
      if (!ctx) throw new Error('no audio');
      const gain = ctx.createGain();
      gain.gain.value = sidAudio._sidMasterVol;
      gain.connect(ctx.destination);
      sidAudio._sidAudio = ctx;
      sidAudio._sidMasterGain = gain;
    } catch {
      sidAudio.failed = true;
      return null;
    }
    sidAudio.afterStart?.();
  }
  const ctx = sidAudio._sidAudio;
  if (ctx) resumeIfSuspended(ctx);
  return ctx;
}

function noiseBuffer(ctx) {
  if (sidAudio.noise) return sidAudio.noise;
  const rate = ctx.sampleRate;
  const buffer = ctx.createBuffer(1, rate, rate);
  const data = buffer.getChannelData(0);
  for (let i = 0; i < data.length; i++) data[i] = Math.random() * 2 - 1;
  sidAudio.noise = buffer;
  return buffer;
}

/** The oscillator type of an instrument without noise: pulse, then sawtooth, then triangle; square by default. */
export function sidWaveType(inst) {
  if (inst.pul) return 'square';
  if (inst.saw) return 'sawtooth';
  if (inst.tri) return 'triangle';
  return 'square';
}

/** The filter of an instrument, or null: high-pass wins over band-pass over low-pass. */
export function sidFilterSpec(inst) {
  if (!inst.lp && !inst.bp && !inst.hp) return null;
  const type = inst.hp ? 'highpass' : inst.bp ? 'bandpass' : 'lowpass';
  return { type, frequency: 30 + inst.cut / 2047 * 9000, Q: 0.5 + inst.res / 15 * 8 };
}

/** The envelope's points in seconds and levels, and when the source stops. */
export function sidEnvelope(inst, start, hold) {
  const attack = _SID_ATK[inst.a] / 1000;
  const decay = _SID_DCR[inst.d] / 1000;
  const release = _SID_DCR[inst.r] / 1000;
  const peak = inst.vol / 15 * PEAK_SCALE;
  const sustain = Math.max(FLOOR, peak * inst.s / 15);
  const peakAt = start + Math.max(0.002, attack);
  const sustainAt = peakAt + Math.max(0.002, decay);
  const releaseAt = start + Math.max(0.05, hold);
  const endAt = releaseAt + Math.max(0.01, release);
  return { peak, sustain, peakAt, sustainAt, releaseAt, endAt, stopAt: endAt + 0.05 };
}

/**
 * Schedules one note of `inst` at `freq` Hz from `start` (audio clock seconds),
 * held for `hold` seconds before its release. `ctx` defaults to the page's.
 */
export function _sidPlayInst(inst, freq, start, hold, ctx = _sidEnsureAudio()) {
  if (!ctx || !inst) return false;
  try {
    let source;
    if (inst.noi) {
      source = ctx.createBufferSource();
      source.buffer = noiseBuffer(ctx);
      source.loop = true;
    } else {
      source = ctx.createOscillator();
      source.type = sidWaveType(inst);
      source.frequency.value = freq;
    }
    const env = sidEnvelope(inst, start, hold);
    const gain = ctx.createGain();
    const g = gain.gain;
    g.setValueAtTime(FLOOR, start);
    g.linearRampToValueAtTime(env.peak, env.peakAt);
    g.linearRampToValueAtTime(env.sustain, env.sustainAt);
    g.setValueAtTime(env.sustain, env.releaseAt);
    g.linearRampToValueAtTime(FLOOR, env.endAt);
    source.connect(gain);
    let last = gain;
    const spec = sidFilterSpec(inst);
    if (spec) {
      const filter = ctx.createBiquadFilter();
      filter.type = spec.type;
      filter.frequency.value = spec.frequency;
      filter.Q.value = spec.Q;
      gain.connect(filter);
      last = filter;
    }
    const out = ctx === sidAudio._sidAudio && sidAudio._sidMasterGain ? sidAudio._sidMasterGain : ctx.destination;
    last.connect(out);
    source.start(start);
    source.stop(env.stopAt);
    return true;
  } catch {
    return false;
  }
}

const WARM_WAVES = ['square', 'sawtooth', 'triangle'];

/**
 * Makes each waveform's table ahead of the note that needs it: the engine makes
 * a table on a waveform's first use, which holds the page for a while, so once
 * sound has started the editor runs this in the background rather than on the
 * next key press. Each waveform is one step, and `later` runs each step after
 * the first: the editor hands in a timer, so the page draws and takes keys
 * between the steps.
 * @param {(step: () => void) => void} [later] runs the next step (at once when not given)
 */
export function sidWarmUpAudio(later = (step) => step()) {
  const ctx = _sidEnsureAudio();
  if (!ctx) return;
  let silent;
  try {
    silent = ctx.createGain();
    silent.gain.value = 0;
    silent.connect(sidAudio._sidMasterGain ?? ctx.destination);
  } catch {
    return;
  }
  const waves = [...WARM_WAVES];
  const step = () => {
    try {
      const source = ctx.createOscillator();
      source.type = waves.shift();
      source.connect(silent);
      source.start(ctx.currentTime);
      source.stop(ctx.currentTime + 0.01);
    } catch {
      // silence stays silence
      return;
    }
    if (waves.length) later(step);
  };
  step();
}

/** Plays `note` with `inst` on the page's context, `delay` seconds from now. */
export function sidPlayNote(inst, note, delay, hold) {
  const ctx = _sidEnsureAudio();
  if (!ctx) return false;
  return _sidPlayInst(inst, _sidNoteFreq(note), ctx.currentTime + delay, hold, ctx);
}

/** Sets the master volume (0-1) and glides the master gain and the SID player to it. */
export function _sidApplyMasterVolume(vol = sidAudio._sidMasterVol) {
  sidAudio._sidMasterVol = vol;
  const gain = sidAudio._sidMasterGain;
  if (gain) {
    try {
      gain.gain.setTargetAtTime(vol, sidAudio._sidAudio.currentTime, 0.02);
    } catch {
      gain.gain.value = vol;
    }
  }
  call('_webSidSetVolume', vol * 1.6);
}

/** One metronome click on its own context, straight to the output; failures are ignored. */
export function sidMetronomeClick(accent) {
  try {
    if (!sidAudio.metronome) sidAudio.metronome = sidAudio.makeMetronomeContext();
    const ctx = sidAudio.metronome;
    if (!ctx) return;
    resumeIfSuspended(ctx);
    const at = ctx.currentTime + 0.005;
    const osc = ctx.createOscillator();
    osc.type = 'sine';
    osc.frequency.value = accent ? 1600 : 900;
    const gain = ctx.createGain();
    gain.gain.setValueAtTime(0.32 * Math.max(0.2, sidAudio._sidMasterVol), at);
    gain.gain.exponentialRampToValueAtTime(0.001, at + 0.05);
    osc.connect(gain);
    gain.connect(ctx.destination);
    osc.start(at);
    osc.stop(at + 0.06);
  } catch {
    // the click is a help, never a reason to stop playback
  }
}
