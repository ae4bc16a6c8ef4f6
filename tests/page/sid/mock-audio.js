// A recording stand-in for the page's audio context: every node it makes is
// kept with its settings and the automation calls on its parameters, so a
// test reads what one note scheduled.

class Param {
  constructor(value = 0) {
    this.value = value;
    this.calls = [];
  }
  setValueAtTime(v, t) { this.calls.push(['set', v, t]); }
  linearRampToValueAtTime(v, t) { this.calls.push(['ramp', v, t]); }
  exponentialRampToValueAtTime(v, t) { this.calls.push(['exp', v, t]); }
  setTargetAtTime(v, t, k) { this.calls.push(['target', v, t, k]); }
}

class Node {
  constructor(ctx, kind) {
    this.kind = kind;
    this.outputs = [];
    ctx.nodes.push(this);
  }
  connect(to) { this.outputs.push(to); return to; }
}

export class MockAudioContext {
  constructor({ state = 'running', sampleRate = 8000 } = {}) {
    this.nodes = [];
    this.state = state;
    this.sampleRate = sampleRate;
    this.currentTime = 10;
    this.destination = { kind: 'destination' };
    this.resumed = 0;
  }
  resume() { this.resumed++; this.state = 'running'; return Promise.resolve(); }
  createGain() {
    const n = new Node(this, 'gain');
    n.gain = new Param(1);
    return n;
  }
  createOscillator() {
    const n = new Node(this, 'oscillator');
    n.type = 'sine';
    n.frequency = new Param(440);
    n.start = (t) => { n.startAt = t; };
    n.stop = (t) => { n.stopAt = t; };
    return n;
  }
  createBufferSource() {
    const n = new Node(this, 'buffer');
    n.start = (t) => { n.startAt = t; };
    n.stop = (t) => { n.stopAt = t; };
    return n;
  }
  createBiquadFilter() {
    const n = new Node(this, 'filter');
    n.type = 'lowpass';
    n.frequency = new Param(350);
    n.Q = new Param(1);
    return n;
  }
  createBuffer(channels, length, rate) {
    const data = new Float32Array(length);
    return { channels, length, rate, getChannelData: () => data };
  }
  /** The sources (oscillators and noise) scheduled so far. */
  sources() { return this.nodes.filter((n) => n.kind === 'oscillator' || n.kind === 'buffer'); }
  /** The gain node a source feeds. */
  envelopeOf(source) { return source.outputs[0]; }
}
