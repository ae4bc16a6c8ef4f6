// A recording stand-in for the page's audio context: every node made, every
// connection, every scheduled value and every start and stop is kept, so a
// test reads what the editor asked the sound system to do.

class Param {
  constructor(value) {
    this.value = value;
    this.calls = [];
  }
  setValueAtTime(v, t) { this.calls.push(['set', v, t]); }
  linearRampToValueAtTime(v, t) { this.calls.push(['linear', v, t]); }
  exponentialRampToValueAtTime(v, t) { this.calls.push(['exp', v, t]); }
  setTargetAtTime(v, t, c) { this.calls.push(['target', v, t, c]); }
}

class Node {
  constructor(ctx, kind) {
    this.ctx = ctx;
    this.kind = kind;
    this.outputs = [];
    ctx.nodes.push(this);
  }
  connect(target) {
    this.outputs.push(target);
    return target;
  }
  disconnect() { this.outputs = []; }
}

class Source extends Node {
  start(t) { this.startedAt = t; }
  stop(t) { this.stoppedAt = t; }
}

export class MockAudioContext {
  static instances = [];
  static failOnCreate = false;

  constructor() {
    if (MockAudioContext.failOnCreate) throw new Error('no audio device');
    this.currentTime = 0;
    this.sampleRate = 8000;
    this.state = 'running';
    this.nodes = [];
    this.destination = { kind: 'destination' };
    MockAudioContext.instances.push(this);
  }

  resume() {
    this.state = 'running';
    return Promise.resolve();
  }

  createGain() {
    const n = new Node(this, 'gain');
    n.gain = new Param(1);
    return n;
  }

  createOscillator() {
    const n = new Source(this, 'oscillator');
    n.type = 'sine';
    n.frequency = new Param(440);
    return n;
  }

  createBufferSource() {
    const n = new Source(this, 'buffer');
    n.buffer = null;
    n.loop = false;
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
    const data = Array.from({ length: channels }, () => new Float32Array(length));
    return { numberOfChannels: channels, length, sampleRate: rate, getChannelData: (i) => data[i] };
  }

  /** The sources started on this context. */
  sources() {
    return this.nodes.filter((n) => n instanceof Source);
  }

  static reset() {
    MockAudioContext.instances = [];
    MockAudioContext.failOnCreate = false;
  }
}
