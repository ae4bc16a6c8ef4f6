// Benchmark (not a test): how many seconds of C64 time the SID player
// emulates per second of wall-clock time, for the editor's preview of a busy
// song (three voices every row, filter on, speed 1) and for the busiest test
// tune (play called at 100 Hz from CIA 1 with a voice 3 sawtooth read every
// call). Real time is 1.0; the audio thread needs well above it. Prints the
// fastest of five 4-second renders and the median (loading not counted).
// Run: node tests/page/bench/sid-player-bench.mjs
import { timeRuns } from './timing.mjs';
import { installEnglish, has64tass, assemble64tass } from '../support/asm-env.js';
import { sidSong, _sidNewInst, _sidNewPattern } from '../../../page/js/sid/model.js';
import { _buildSidPreviewPrg, _buildPsidBytes } from '../../../page/js/sid/websid.js';
import { loadTune } from '../../../page/lib/websid/core/c64.js';
import { psid } from '../sid/sid-reference.js';

const SECONDS = 4;
const RATE = 48000;
installEnglish();

function busySong() {
  const insts = [
    { ..._sidNewInst('lead'), lp: true, res: 8, cut: 900 },
    { ..._sidNewInst('bass'), pul: false, saw: true },
    { ..._sidNewInst('noise'), pul: false, noi: true, a: 0, d: 2, s: 0, r: 0 },
  ];
  const patterns = Array.from({ length: 7 }, _sidNewPattern);
  patterns.forEach((p) => p.forEach((voice, v) => voice.forEach((cell, row) => {
    voice[row] = { note: 24 + ((row * 5 + v * 7) % 60), inst: v };
  })));
  Object.assign(sidSong, { _sidInsts: insts, _sidPatterns: patterns, _sidSpeed: 1 });
  return _buildPsidBytes(_buildSidPreviewPrg(), 0xc000, 0, 'ZK SID preview');
}

function ciaTune() {
  return psid(assemble64tass(`* = $1000
        jmp init
        jmp play
init    lda #<9852
        sta $dc04
        lda #>9852
        sta $dc05
        lda #$10
        sta $d40e
        lda #$21
        sta $d412
        lda #$0f
        sta $d418
        lda #$00
        sta $d405
        lda #$f0
        sta $d406
        lda #$41
        sta $d404
        rts
play    lda $d41b
        sta $d401
        eor #$ff
        sta $d403
        rts`), { init: 0x1000, play: 0x1003, speed: 1 });
}

function measure(name, bytes) {
  const out = new Float32Array(RATE * SECONDS);
  const machines = Array.from({ length: 5 }, () => {
    const loaded = loadTune(bytes, { sampleRate: RATE });
    if (!loaded.ok) throw new Error(loaded.error);
    return loaded.machine;
  });
  const { min, median } = timeRuns(() => machines.pop().render(out), 5);
  const fmt = (ms) => (SECONDS / (ms / 1000)).toFixed(1);
  console.log(`${name}: ${fmt(min)} emulated s per wall-clock s (median ${fmt(median)})`);
}

measure('editor preview, busy song', busySong());
if (has64tass()) measure('CIA 100 Hz tune reading OSC3', ciaTune());
else console.log('64tass is not installed: the test tune is left out');
