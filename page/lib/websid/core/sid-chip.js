// The SID chip, clocked cycle by cycle at the C64's processor clock: three voices
// with 24-bit phase accumulators, triangle, sawtooth, pulse and noise
// (combined waveforms are ANDed), hard sync and ring modulation, the test
// bit, a 256-level envelope with the exponential decay of the real chip, a
// state-variable filter with resonance, routing and voice 3 off, and the
// master volume. Output is averaged over each sample period (a box filter
// against aliasing) and passed through the output's coupling high-pass.

export const PAL_CLOCK = 985248;

// attack times from the chip's data sheet (2 ms ... 8 s for 255 steps): cycles per envelope step
const ATTACK_MS = [2, 8, 16, 24, 38, 56, 68, 80, 100, 250, 500, 800, 1000, 3000, 5000, 8000];
const RATE_PERIOD = ATTACK_MS.map((ms) => Math.max(1, Math.round(ms * PAL_CLOCK / 1000 / 255)));

// decay and release slow down as the level falls (the chip's piecewise exponential)
function expPeriod(level) {
  if (level >= 93) return 1;
  if (level >= 54) return 2;
  if (level >= 26) return 4;
  if (level >= 14) return 8;
  if (level >= 6) return 16;
  return 30;
}

const ATTACK = 0;
const DECAY_SUSTAIN = 1;
const RELEASE = 2;

class Voice {
  constructor() {
    this.freq = 0;
    this.pw = 0;
    this.control = 0;
    this.ad = 0;
    this.sr = 0;
    this.acc = 0;
    this.noise = 0x7ffff8;
    this.env = 0;
    this.state = RELEASE;
    this.rateCounter = 0;
    this.expCounter = 0;
  }

  noiseOut() {
    const n = this.noise;
    return (((n >> 22) & 1) << 7) | (((n >> 20) & 1) << 6) | (((n >> 16) & 1) << 5) | (((n >> 13) & 1) << 4)
      | (((n >> 11) & 1) << 3) | (((n >> 7) & 1) << 2) | (((n >> 4) & 1) << 1) | ((n >> 2) & 1);
  }

  /** The 12-bit waveform output; `ringMsb` is the modulating voice's top accumulator bit. */
  wave(ringMsb) {
    const wf = this.control >> 4;
    if (wf === 0) return 0;
    let out = 0xfff;
    if (wf & 1) {
      const msb = ((this.acc >> 23) ^ ((this.control & 4) ? ringMsb : 0)) & 1;
      out &= ((msb ? ~this.acc : this.acc) >> 11) & 0xfff;
    }
    if (wf & 2) out &= this.acc >> 12;
    if (wf & 4) out &= ((this.control & 8) || (this.acc >> 12) >= this.pw) ? 0xfff : 0;
    if (wf & 8) out &= this.noiseOut() << 4;
    return out;
  }

  /** Moves the envelope on by `cycles`: a step each rate period, decay and release slowed as the level falls. */
  envelopeRun(cycles) {
    let left = cycles;
    for (;;) {
      let period;
      if (this.state === ATTACK) period = RATE_PERIOD[this.ad >> 4];
      else if (this.state === DECAY_SUSTAIN) period = RATE_PERIOD[this.ad & 15];
      else period = RATE_PERIOD[this.sr & 15];
      const toStep = period - this.rateCounter;
      if (toStep > left) {
        this.rateCounter += left;
        return;
      }
      left -= toStep;
      this.rateCounter = 0;
      this.envelopeStep();
    }
  }

  envelopeStep() {
    if (this.state === ATTACK) {
      this.env++;
      if (this.env >= 0xff) {
        this.env = 0xff;
        this.state = DECAY_SUSTAIN;
      }
      return;
    }
    if (++this.expCounter < expPeriod(this.env)) return;
    this.expCounter = 0;
    if (this.state === DECAY_SUSTAIN) {
      if (this.env > (this.sr >> 4) * 17) this.env--;
    } else if (this.env > 0) {
      this.env--;
    }
  }
}

/** One cycle of a voice's oscillator and noise register; answers whether its top bit rose. */
function advance(v) {
  if (v.control & 8) return false;
  const before = v.acc;
  const after = (before + v.freq) & 0xffffff;
  v.acc = after;
  if (!(before & 0x80000) && (after & 0x80000)) {
    const n = v.noise;
    v.noise = ((n << 1) | (((n >> 22) ^ (n >> 17)) & 1)) & 0x7fffff;
  }
  return !(before & 0x800000) && (after & 0x800000) !== 0;
}

export class SidChip {
  constructor(sampleRate = 48000) {
    this.voices = [new Voice(), new Voice(), new Voice()];
    this.regs = new Uint8Array(32);
    this.lastWrite = 0;
    this.cutoff = 0;
    this.res = 0;
    this.filt = 0;
    this.modeVol = 0;
    this.setSampleRate(sampleRate);
    this.resetOutput();
  }

  setSampleRate(rate) {
    this.sampleRate = rate;
    // the output's coupling capacitor: a high-pass near 16 Hz
    this.hpCoef = Math.exp(-2 * Math.PI * 16 / rate);
  }

  resetOutput() {
    this.sumDirect = 0;
    this.sumFilter = 0;
    this.count = 0;
    this.lp = 0;
    this.bp = 0;
    this.dcIn = 0;
    this.dcOut = 0;
  }

  write(reg, value) {
    const r = reg & 0x1f;
    const v = value & 0xff;
    this.lastWrite = v;
    if (r > 0x18) return;
    this.regs[r] = v;
    if (r < 21) {
      const voice = this.voices[Math.floor(r / 7)];
      switch (r % 7) {
        case 0: voice.freq = (voice.freq & 0xff00) | v; break;
        case 1: voice.freq = (voice.freq & 0xff) | (v << 8); break;
        case 2: voice.pw = (voice.pw & 0xf00) | v; break;
        case 3: voice.pw = (voice.pw & 0xff) | ((v & 0x0f) << 8); break;
        case 4: {
          const gateWas = voice.control & 1;
          if ((v & 1) && !gateWas) {
            voice.state = ATTACK;
          } else if (!(v & 1) && gateWas) {
            voice.state = RELEASE;
          }
          if (v & 8) {
            voice.acc = 0;
            voice.noise = 0x7ffff8;
          }
          voice.control = v;
          break;
        }
        case 5: voice.ad = v; break;
        default: voice.sr = v; break;
      }
      return;
    }
    if (r === 0x15) this.cutoff = (this.cutoff & 0x7f8) | (v & 7);
    else if (r === 0x16) this.cutoff = (this.cutoff & 7) | (v << 3);
    else if (r === 0x17) { this.res = v >> 4; this.filt = v & 0x0f; }
    else this.modeVol = v;
  }

  read(reg) {
    const r = reg & 0x1f;
    if (r === 0x19 || r === 0x1a) return 0xff;
    if (r === 0x1b) return this.voices[2].wave(this.voices[1].acc >> 23) >> 4;
    if (r === 0x1c) return this.voices[2].env;
    // the write-only registers answer with the last byte the chip saw
    return this.lastWrite;
  }

  /** Runs the chip `cycles` cycles, adding its output to the sample being gathered. */
  clock(cycles) {
    const [v0, v1, v2] = this.voices;
    v0.envelopeRun(cycles);
    v1.envelopeRun(cycles);
    v2.envelopeRun(cycles);
    const filt = this.filt;
    const v3off = (this.modeVol & 0x80) && !(filt & 4);
    const silent0 = (v0.control >> 4) === 0 && v0.env === 0;
    const silent1 = (v1.control >> 4) === 0 && v1.env === 0;
    const silent2 = (v2.control >> 4) === 0 && v2.env === 0;
    let direct = 0;
    let filtered = 0;
    for (let c = 0; c < cycles; c++) {
      const rose0 = advance(v0);
      const rose1 = advance(v1);
      const rose2 = advance(v2);
      // hard sync: a voice restarts when the voice before it crosses its top bit
      if (rose0 && (v1.control & 2)) v1.acc = 0;
      if (rose1 && (v2.control & 2)) v2.acc = 0;
      if (rose2 && (v0.control & 2)) v0.acc = 0;
      const o0 = silent0 ? 0 : (v0.wave(v2.acc >> 23) - 0x800) * v0.env;
      const o1 = silent1 ? 0 : (v1.wave(v0.acc >> 23) - 0x800) * v1.env;
      const o2 = silent2 || (v3off && !(filt & 4)) ? 0 : (v2.wave(v1.acc >> 23) - 0x800) * v2.env;
      if (filt & 1) filtered += o0; else direct += o0;
      if (filt & 2) filtered += o1; else direct += o1;
      if (filt & 4) filtered += o2; else direct += o2;
    }
    this.sumDirect += direct;
    this.sumFilter += filtered;
    this.count += cycles;
  }

  /** The sample gathered since the last one, in -1..1. */
  takeSample() {
    const n = this.count || 1;
    const direct = this.sumDirect / n;
    const input = this.sumFilter / n;
    this.sumDirect = 0;
    this.sumFilter = 0;
    this.count = 0;
    let filtered = 0;
    const mode = this.modeVol >> 4;
    if (this.filt & 7) {
      // a state-variable filter run twice per sample; cutoff 30 Hz to about 12 kHz over the 11-bit register
      const hz = 30 + this.cutoff * 5.9;
      const f = Math.min(1.2, 2 * Math.sin(Math.PI * hz / (2 * this.sampleRate)));
      const damp = 1.4 - this.res * 0.08;
      let hp = 0;
      for (let k = 0; k < 2; k++) {
        this.lp += f * this.bp;
        hp = input - this.lp - damp * this.bp;
        this.bp += f * hp;
      }
      if (mode & 1) filtered += this.lp;
      if (mode & 2) filtered += this.bp;
      if (mode & 4) filtered += hp;
    } else {
      this.lp = 0;
      this.bp = 0;
    }
    const mixed = (direct + filtered) * (this.modeVol & 15) / 15 / (0x800 * 0xff * 5);
    // coupling high-pass: removes the constant part, keeps the tone
    const out = mixed - this.dcIn + this.hpCoef * this.dcOut;
    this.dcIn = mixed;
    this.dcOut = out;
    return Math.max(-1, Math.min(1, out));
  }
}
