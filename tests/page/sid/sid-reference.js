// Tools of the SID player tests: PSID files built from 64tass sources, the
// outside player sidplayfp as the reference, and what the tests measure in
// the sound (loudness, pitch, the moment the first note starts).
import { spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { loadTune } from '../../../page/lib/websid/core/c64.js';

export const RATE = 44100;
export const hasSidplayfp = () => spawnSync('sh', ['-c', 'command -v sidplayfp']).status === 0;
export const MISSING_SIDPLAYFP = 'sidplayfp is not installed (scripts/install-deps installs it)';

/** A PSID (or RSID) file around `prg` (load address first, as PSID load address 0 expects); `flags` $0014 is PAL and 6581. */
export function psid(prg, { init, play = 0, songs = 1, start = 1, speed = 0, rsid = false, version = 2, load = 0, flags = 0x0014 } = {}) {
  const size = version === 1 ? 0x76 : 0x7c;
  const head = new Uint8Array(size);
  const word = (at, v) => { head[at] = (v >> 8) & 0xff; head[at + 1] = v & 0xff; };
  head.set([...(rsid ? 'RSID' : 'PSID')].map((c) => c.charCodeAt(0)), 0);
  word(4, version);
  word(6, size);
  word(8, load);
  word(0x0a, init);
  word(0x0c, play);
  word(0x0e, songs);
  word(0x10, start);
  head[0x12] = speed >>> 24; head[0x13] = (speed >> 16) & 0xff; head[0x14] = (speed >> 8) & 0xff; head[0x15] = speed & 0xff;
  head.set([...'test'].map((c) => c.charCodeAt(0)), 0x16);
  if (version >= 2) word(0x76, flags);
  return Uint8Array.from([...head, ...prg]);
}

/** `seconds` of our player's output for a tune, or the load's error. */
export function renderOurs(bytes, seconds, { track = -1 } = {}) {
  const loaded = loadTune(bytes, { sampleRate: RATE, track });
  if (!loaded.ok) return { error: loaded.error };
  const samples = new Float32Array(Math.round(RATE * seconds));
  loaded.machine.render(samples);
  return { samples, machine: loaded.machine };
}

/** sidplayfp's output for a tune as samples in -1..1 (mono, 16 bits), with its -v report. */
export function renderSidplayfp(bytes, seconds, extra = []) {
  const dir = mkdtempSync(join(tmpdir(), 'quorvel-sidplayfp-'));
  try {
    const file = join(dir, 'tune.sid');
    const wav = join(dir, 'out.wav');
    writeFileSync(file, bytes);
    const r = spawnSync('sidplayfp', ['-v', '-m', `-f${RATE}`, `-t${seconds}`, `-w${wav}`, ...extra, file], { encoding: 'utf8', timeout: 60000 });
    const data = readFileSync(wav);
    let at = 12;
    while (at < data.length && data.toString('latin1', at, at + 4) !== 'data') at += 8 + data.readUInt32LE(at + 4);
    const pcm = data.subarray(at + 8, at + 8 + data.readUInt32LE(at + 4));
    const samples = new Float32Array(pcm.length >> 1);
    for (let i = 0; i < samples.length; i++) samples[i] = pcm.readInt16LE(i * 2) / 32768;
    return { samples, report: `${r.stdout}${r.stderr}` };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export const peak = (samples, from = 0) => samples.subarray(from).reduce((m, v) => Math.max(m, Math.abs(v)), 0);

/**
 * The sample where a tone starts: the first 10 ms window from which on five
 * windows in a row reach a third of the loudest. The level is measured on
 * the sample-to-sample change, so the slow swing a volume write gives the
 * output does not count, nor does a single click.
 */
export function onset(samples) {
  const win = Math.round(RATE / 100);
  const rms = [];
  for (let at = 1; at + win <= samples.length; at += win) {
    let s = 0;
    for (let i = at; i < at + win; i++) s += (samples[i] - samples[i - 1]) ** 2;
    rms.push(Math.sqrt(s / win));
  }
  const loud = Math.max(...rms);
  return rms.findIndex((_, k) => rms.slice(k, k + 5).every((v) => v > loud / 3)) * win;
}

/** The fundamental in Hz of `samples` from `from` on (autocorrelation over 50 Hz-2 kHz). */
export function pitch(samples, from, length = 8192) {
  const x = samples.subarray(from, from + length);
  const mean = x.reduce((s, v) => s + v, 0) / x.length;
  const y = Float32Array.from(x, (v) => v - mean);
  const corr = (lag) => {
    let s = 0;
    for (let i = 0; i + lag < y.length; i++) s += y[i] * y[i + lag];
    return s / (y.length - lag);
  };
  const minLag = Math.floor(RATE / 2000);
  const maxLag = Math.ceil(RATE / 50);
  const values = [];
  for (let lag = minLag; lag <= maxLag; lag++) values.push(corr(lag));
  const best = Math.max(...values);
  // the first peak near the best one is the period (later ones are its multiples)
  let k = values.findIndex((v, i) => v >= best * 0.9 && i > 0 && v >= values[i - 1] && v >= (values[i + 1] ?? -Infinity));
  if (k < 0) k = values.indexOf(best);
  const [a, b, c] = [values[k - 1] ?? values[k], values[k], values[k + 1] ?? values[k]];
  const shift = (a - c) / (2 * (a - 2 * b + c) || 1);
  return RATE / (minLag + k + (Number.isFinite(shift) ? shift : 0));
}
