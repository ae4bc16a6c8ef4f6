// The SID player's audio thread: the tune's C64 runs here and fills the
// output with its SID's samples. Messages: load (bytes, track), play, pause,
// volume; answers: loaded (ok, error, tune fields), ended (error), stats.
import { loadTune } from './c64.js';

const STATS_EVERY = 48;

class QuorvelSidProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.machine = null;
    this.playing = false;
    this.volume = 1;
    this.frames = 0;
    this.peak = 0;
    this.blocks = 0;
    this.port.onmessage = (ev) => this.onMessage(ev.data ?? {});
  }

  onMessage(msg) {
    if (msg.type === 'load') {
      this.playing = false;
      this.machine = null;
      let result;
      try {
        result = loadTune(new Uint8Array(msg.bytes), { sampleRate, track: msg.track });
      } catch (err) {
        result = { ok: false, error: String(err?.message ?? err) };
      }
      if (result.ok) this.machine = result.machine;
      const tune = result.ok ? { name: result.tune.name, author: result.tune.author, songs: result.tune.songs } : null;
      this.port.postMessage({ type: 'loaded', id: msg.id, ok: result.ok, error: result.error ?? null, tune });
    } else if (msg.type === 'play') {
      this.playing = Boolean(this.machine);
    } else if (msg.type === 'pause') {
      this.playing = false;
    } else if (msg.type === 'volume') {
      this.volume = Math.max(0, Number(msg.volume) || 0);
    }
  }

  process(inputs, outputs) {
    const out = outputs[0];
    if (!out || !out[0]) return true;
    const first = out[0];
    if (this.playing && this.machine) {
      const going = this.machine.render(first);
      for (let i = 0; i < first.length; i++) {
        first[i] *= this.volume;
        const a = Math.abs(first[i]);
        if (a > this.peak) this.peak = a;
      }
      this.frames += first.length;
      if (!going) {
        this.playing = false;
        this.port.postMessage({ type: 'ended', error: this.machine.error });
      }
      if (++this.blocks % STATS_EVERY === 0) this.port.postMessage({ type: 'stats', frames: this.frames, peak: this.peak });
    } else {
      first.fill(0);
    }
    for (let c = 1; c < out.length; c++) out[c].set(first);
    return true;
  }
}

registerProcessor('quorvel-sid', QuorvelSidProcessor);
