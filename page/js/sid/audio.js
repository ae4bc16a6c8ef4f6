// The SID editor's own synthesis: one oscillator (or looping noise), a gain
// envelope from the SID's attack, decay and release rates, an optional filter
// and a master gain. It approximates the chip closely enough to hear what is
// being edited. A page without sound (no audio device, a context that will
// not start) gets silent previews and never an exception.

/** Attack times in ms by nibble value. */
export const _SID_ATK = Object.freeze([2, 8, 16, 24, 38, 56, 68, 80, 100, 250, 500, 800, 1000, 3000, 5000, 8000]);
/** Decay and release times in ms by nibble value. */
export const _SID_DCR = Object.freeze([6, 24, 48, 72, 114, 168, 204, 240, 300, 750, 1500, 2400, 3000, 9000, 15000, 24000]);

/** Level the envelope starts from and falls back to (a ramp cannot reach 0 exactly). */
export const SID_FLOOR = 0.0001;
/** Peak gain of an instrument at volume 15. */
export const SID_PEAK = 0.22;

/** Frequency of a note, A-4 (57) at 440 Hz. */
export const _sidNoteFreq = (note) => 440 * 2 ** ((note - 57) / 12);

let contextClass = null;
let _sidAudio = null;
let _sidMasterGain = null;
let _sidMasterVol = 0.6;
let metronomeContext = null;
const noiseBuffers = new WeakMap();

/**
 * The audio context class the editor uses: the page's own unless a test has
 * put another in place (`null` restores the page's).
 */
export function setSidAudioContextClass(cls) {
  contextClass = cls;
  _sidAudio = null;
  _sidMasterGain = null;
  metronomeContext = null;
}

const audioClass = () => contextClass ?? globalThis.AudioContext ?? globalThis.webkitAudioContext ?? null;

/** The page's audio context, made on first use and resumed when suspended; null without sound. */
export function _sidEnsureAudio() {
  try {
    if (!_sidAudio) {
      const Ctx = audioClass();
      if (!Ctx) return null;
      _sidAudio = new Ctx();
      _sidMasterGain = _sidAudio.createGain();
      _sidMasterGain.gain.value = _sidMasterVol;
      _sidMasterGain.connect(_sidAudio.destination);
    }
    if (_sidAudio.state === 'suspended') Promise.resolve(_sidAudio.resume?.()).catch(() => {});
    return _sidAudio;
  } catch (err) {
    console.warn('SID editor: no sound', err);
    _sidAudio = null;
    _sidMasterGain = null;
    return null;
  }
}

/** The page's context when it exists, without making one. */
export const sidAudioContext = () => _sidAudio;
export const sidMasterVolume = () => _sidMasterVol;

/** Stores the master volume (0-1). */
export function setSidMasterVolume(vol) {
  _sidMasterVol = Math.max(0, Math.min(1, Number(vol) || 0));
}

/** Glides the master gain to the master volume (set at once when gliding fails). */
export function _sidApplyMasterVolume() {
  if (!_sidAudio || !_sidMasterGain) return;
  try {
    _sidMasterGain.gain.setTargetAtTime(_sidMasterVol, _sidAudio.currentTime, 0.02);
  } catch {
    try { _sidMasterGain.gain.value = _sidMasterVol; } catch { /* no sound */ }
  }
}

function noiseBuffer(ctx) {
  let buf = noiseBuffers.get(ctx);
  if (!buf) {
    buf = ctx.createBuffer(1, ctx.sampleRate, ctx.sampleRate);
    const data = buf.getChannelData(0);
    for (let i = 0; i < data.length; i++) data[i] = Math.random() * 2 - 1;
    noiseBuffers.set(ctx, buf);
  }
  return buf;
}

/** The oscillator type for an instrument without noise: pulse, then sawtooth, then triangle. */
export function sidOscillatorType(inst) {
  if (inst.pul) return 'square';
  if (inst.saw) return 'sawtooth';
  if (inst.tri) return 'triangle';
  return 'square';
}

/** The filter of an instrument, or null when none of its filter switches is on. */
export function sidFilterSettings(inst) {
  if (!inst.lp && !inst.bp && !inst.hp) return null;
  return {
    type: inst.hp ? 'highpass' : inst.bp ? 'bandpass' : 'lowpass',
    frequency: 30 + (inst.cut / 2047) * 9000,
    Q: 0.5 + (inst.res / 15) * 8,
  };
}

/**
 * The envelope of one note in seconds: the ramp targets and their times and
 * the time the source stops.
 */
export function sidEnvelope(inst, start, hold) {
  const attack = _SID_ATK[inst.a] / 1000;
  const decay = _SID_DCR[inst.d] / 1000;
  const release = _SID_DCR[inst.r] / 1000;
  const peak = (inst.vol / 15) * SID_PEAK;
  const sustain = Math.max(SID_FLOOR, (peak * inst.s) / 15);
  const peakAt = start + Math.max(0.002, attack);
  const sustainAt = peakAt + Math.max(0.002, decay);
  const releaseAt = start + Math.max(0.05, hold);
  const endAt = releaseAt + Math.max(0.01, release);
  return { peak, sustain, peakAt, sustainAt, releaseAt, endAt, stopAt: endAt + 0.05 };
}

/**
 * Schedules one note of an instrument at a frequency: it starts at `start`
 * (seconds on the context's clock) and is released after `hold` seconds.
 * `target` lets a caller render into a context of its own ({ctx, out}).
 * Returns the source node, or null without sound.
 */
export function _sidPlayInst(inst, freq, start, hold, target = null) {
  const ctx = target?.ctx ?? _sidAudio;
  if (!ctx || !inst) return null;
  try {
    let src;
    if (inst.noi) {
      src = ctx.createBufferSource();
      src.buffer = noiseBuffer(ctx);
      src.loop = true;
    } else {
      src = ctx.createOscillator();
      src.type = sidOscillatorType(inst);
      src.frequency.value = freq;
    }
    const env = sidEnvelope(inst, start, hold);
    const gain = ctx.createGain();
    const g = gain.gain;
    g.setValueAtTime(SID_FLOOR, start);
    g.linearRampToValueAtTime(env.peak, env.peakAt);
    g.linearRampToValueAtTime(env.sustain, env.sustainAt);
    g.setValueAtTime(env.sustain, env.releaseAt);
    g.linearRampToValueAtTime(SID_FLOOR, env.endAt);
    src.connect(gain);
    let last = gain;
    const filter = sidFilterSettings(inst);
    if (filter) {
      const f = ctx.createBiquadFilter();
      f.type = filter.type;
      f.frequency.value = filter.frequency;
      f.Q.value = filter.Q;
      gain.connect(f);
      last = f;
    }
    const out = target?.out ?? (ctx === _sidAudio ? _sidMasterGain : null) ?? ctx.destination;
    last.connect(out);
    src.start(start);
    src.stop(env.stopAt);
    return src;
  } catch (err) {
    console.warn('SID editor: a note could not be played', err);
    return null;
  }
}

/** Plays a note now plus `ahead` seconds for `hold` seconds; silent without sound. */
export function sidPlayNote(inst, note, ahead, hold) {
  const ctx = _sidEnsureAudio();
  if (!ctx || note === null || note === undefined) return;
  _sidPlayInst(inst, _sidNoteFreq(note), ctx.currentTime + ahead, hold);
}

/** One metronome click on its own context; an accent is higher. Failures are ignored. */
export function sidMetronomeClick(accent) {
  try {
    if (!metronomeContext) {
      const Ctx = audioClass();
      if (!Ctx) return;
      metronomeContext = new Ctx();
    }
    const ctx = metronomeContext;
    if (ctx.state === 'suspended') Promise.resolve(ctx.resume?.()).catch(() => {});
    const t = ctx.currentTime + 0.005;
    const osc = ctx.createOscillator();
    osc.type = 'sine';
    osc.frequency.value = accent ? 1600 : 900;
    const gain = ctx.createGain();
    gain.gain.setValueAtTime(0.32 * Math.max(0.2, _sidMasterVol), t);
    gain.gain.exponentialRampToValueAtTime(0.001, t + 0.05);
    osc.connect(gain);
    gain.connect(ctx.destination);
    osc.start(t);
    osc.stop(t + 0.06);
  } catch {
    // a click that cannot sound is simply left out
  }
}
