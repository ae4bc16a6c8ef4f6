// The SID player's C64 in Node: tune headers, hostile tunes, and outside
// tunes assembled here with 64tass, played next to sidplayfp.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { parseSidHeader } from '../../../page/lib/websid/core/psid.js';
import { loadTune, FRAME_CYCLES } from '../../../page/lib/websid/core/c64.js';
import { PAL_CLOCK } from '../../../page/lib/websid/core/sid-chip.js';
import { hasSim, MISSING_SIM, runSim } from '../support/c64sim.js';
import { has64tass, MISSING_64TASS, assemble64tass, installEnglish } from '../support/asm-env.js';
import { sidSong, _sidNewInst, _sidNewPattern } from '../../../page/js/sid/model.js';
import { _buildSidPreviewPrg, _buildPsidBytes } from '../../../page/js/sid/websid.js';
import {
  RATE, psid, renderOurs, renderSidplayfp, hasSidplayfp, MISSING_SIDPLAYFP, peak, onset, pitch,
} from './sid-reference.js';

describe('tune headers', () => {
  const prg = [0x00, 0x10, 0x60];
  test('versions, data offset and the load address taken from the data', () => {
    const v1 = parseSidHeader(psid(prg, { init: 0x1000, version: 1 }));
    assert.equal(v1.ok, true);
    assert.equal(v1.tune.load, 0x1000);
    assert.deepEqual([...v1.tune.data], [0x60]);
    const v4 = parseSidHeader(psid(prg, { init: 0x1000, play: 0x1003, songs: 3, start: 2, speed: 2, version: 4 }));
    assert.deepEqual([v4.tune.songs, v4.tune.startSong, v4.tune.play, v4.tune.clock, v4.tune.model], [3, 2, 0x1003, 1, 1]);
    const explicit = psid([0x60, 0x60], { init: 0x2000, load: 0x2000 });
    assert.equal(parseSidHeader(explicit).tune.data.length, 2);
  });

  test('the song count and start song as sidplayfp takes them', () => {
    // [songs, start song] in the header: [songs, start song] played
    for (const [header, taken] of [
      [[3, 2], [3, 2]],
      [[0, 0], [1, 1]],
      [[0, 3], [1, 1]],
      [[3, 0], [3, 1]],
      [[3, 5], [3, 1]],
      [[300, 200], [256, 200]],
      [[300, 280], [256, 1]],
    ]) {
      const { tune } = parseSidHeader(psid(prg, { init: 0x1000, songs: header[0], start: header[1] }));
      assert.deepEqual([tune?.songs, tune?.startSong], taken, `songs ${header[0]}, start ${header[1]}`);
    }
  });

  test('a header that does not fit is refused', () => {
    const good = psid(prg, { init: 0x1000 });
    const offsetPast = good.slice();
    offsetPast[7] = 0xff;
    const badVersion = good.slice();
    badVersion[5] = 9;
    const pastEnd = psid([0xf0, 0xff, ...new Array(32).fill(0x60)], { init: 0xfff0 });
    for (const [what, bytes] of [
      ['100 bytes', new Uint8Array(100)],
      ['bad magic', Uint8Array.from([0x58, ...good.slice(1)])],
      ['offset past the end', offsetPast],
      ['unknown version', badVersion],
      ['data past $FFFF', pastEnd],
      ['no data', psid([0x00, 0x10], { init: 0x1000 })],
    ]) {
      assert.equal(parseSidHeader(bytes).ok, false, what);
    }
  });
});

// A voice 1 sawtooth A-4 (SID frequency $1D45) that starts when `gate` runs.
const VOICE = `
voice_setup
        lda #$0f
        sta $d418
        lda #$45
        sta $d400
        lda #$1d
        sta $d401
        lda #$00
        sta $d405
        lda #$f0
        sta $d406
        rts
gate    lda #$21
        sta $d404
        rts
count   .byte 0
`;

const skipTools = (!has64tass() && MISSING_64TASS) || (!hasSidplayfp() && MISSING_SIDPLAYFP);

const body = (source) => `* = $1000\n        jmp init\n        jmp play\n${source}\n${VOICE}`;

function tune(source, options) {
  return psid(assemble64tass(body(source)), { init: 0x1000, ...options });
}

// play counts calls and starts the note on the 20th (or `calls`th): the note's start shows the rate
const countedPlay = (calls) => `
init    jsr voice_setup
        lda #0
        sta count
        rts
play    inc count
        lda count
        cmp #${calls}
        bne +
        jsr gate
+       rts
`;
const COUNTED_PLAY = countedPlay(20);

// init takes the song number in A: songs 1, 2 and 3 play
const SONG_PITCH = `
init    tax
        jsr voice_setup
        lda notes,x
        sta $d401
        jmp gate
play    rts
notes   .byte $0e, $1d, $3a`;

// init sets up the tune's own raster interrupt at line $40, whose handler
// counts frames and starts the note on the 20th, then leaves by `leave`
const RASTER_INIT = `
init    sei
        jsr voice_setup
        lda #0
        sta count
        lda #<irq
        sta $0314
        lda #>irq
        sta $0315
        lda #$7f
        sta $dc0d
        lda $dc0d
        lda #$1b
        sta $d011
        lda #$40
        sta $d012
        lda #$01
        sta $d01a
        cli`;
const rasterIrq = (leave) => `
irq     lda #$01
        sta $d019
        inc count
        lda count
        cmp #20
        bne +
        jsr gate
+       ${leave}
play    rts`;
const RASTER = `${RASTER_INIT}
        rts
${rasterIrq('jmp $ea31')}`;
// an RSID's handler leaves without the KERNAL (sidplayfp has none)
const RASTER_RTI = rasterIrq(`pla
        tay
        pla
        tax
        pla
        rti`);

describe('outside tunes play as sidplayfp plays them', { skip: skipTools }, () => {
  const cases = [
    ['play at 50 Hz', () => tune(COUNTED_PLAY, { play: 0x1003 })],
    ['play at the CIA rate (timer 9852: 100 Hz)', () => tune(`
init    jsr voice_setup
        lda #<9852
        sta $dc04
        lda #>9852
        sta $dc05
        lda #0
        sta count
        rts
play    inc count
        lda count
        cmp #20
        bne +
        jsr gate
+       rts`, { play: 0x1003, speed: 1 })],
    ['song 2 of 3 picks its own pitch', () => tune(SONG_PITCH, { play: 0x1003, songs: 3, start: 2 })],
    ['play 0 with its own raster interrupt', () => tune(RASTER, { play: 0 })],
    ['reading OSC3 (a slow voice 3 sawtooth starts the note halfway up)', () => tune(`
init    jsr voice_setup
        lda #$10
        sta $d40e
        lda #$00
        sta $d40f
        lda #$08
        sta $d412
        lda #$20
        sta $d412
        lda #$8f
        sta $d418
        rts
play    lda $d41b
        bpl +
        jsr gate
+       rts`, { play: 0x1003 })],
    // (new cases go last: "a chosen song" below takes the third)
    ['an NTSC tune plays at 60 Hz and at the NTSC clock\'s pitch', () => tune(countedPlay(60), { play: 0x1003, flags: 0x0018 })],
    ['a start song past the song count starts song 1', () => tune(SONG_PITCH, { play: 0x1003, songs: 3, start: 5 })],
    ['a song count of 0 is one song', () => tune(COUNTED_PLAY, { play: 0x1003, songs: 0 })],
    ['play under the KERNAL ROM runs from the RAM beneath it', () => tune(`
init    ldx #playend-playsrc-1
-       lda playsrc,x
        sta $e000,x
        dex
        bpl -
        jsr voice_setup
        lda #0
        sta count
        rts
play = $e000
playsrc inc count
        lda count
        cmp #20
        bne +
        jsr gate
+       rts
playend`, { play: 0xe000 })],
    ['a play routine of 2,600 cycles keeps the tempo', () => tune(`
init    jsr voice_setup
        lda #0
        sta count
        rts
play    ldy #2
burn    ldx #0
-       dex
        bne -
        dey
        bne burn
        inc count
        lda count
        cmp #50
        bne +
        jsr gate
+       rts`, { play: 0x1003 })],
    ['an RSID whose init stays in its main loop plays from its first frame', () => tune(`${RASTER_INIT}
-       jmp -
${RASTER_RTI}`, { rsid: true })],
    ['an RSID that polls the raster with interrupts off', () => tune(`
init    sei
        jsr voice_setup
wait    lda $d012
        cmp #$80
        bne wait
-       lda $d012
        cmp #$80
        beq -
        inc count
        lda count
        cmp #20
        bne wait
        jsr gate
-       jmp -
play    rts`, { rsid: true })],
  ];
  for (const [name, make] of cases) {
    test(name, () => {
      const bytes = make();
      const ours = renderOurs(bytes, 2);
      assert.equal(ours.error, undefined, ours.error);
      const ref = renderSidplayfp(bytes, 2).samples;
      assert.ok(peak(ours.samples) > 0.05, 'our output is not silent');
      const [ourStart, refStart] = [onset(ours.samples), onset(ref)];
      if (!name.startsWith('play 0')) {
        // sidplayfp starts a tune after a power-on delay of a few frames
        assert.ok(Math.abs(ourStart - refStart) < RATE * 0.07, `the note starts at ${ourStart / RATE} s, sidplayfp ${refStart / RATE} s`);
      }
      const at = Math.max(ourStart, refStart) + RATE * 0.2;
      const [ourPitch, refPitch] = [pitch(ours.samples, at), pitch(ref, at)];
      assert.ok(Math.abs(ourPitch / refPitch - 1) < 0.01, `pitch ${ourPitch} Hz, sidplayfp ${refPitch} Hz`);
    });
  }

  // sidplayfp has no KERNAL, so an interrupt that leaves through $EA31 is timed on the test machine
  test('the raster interrupt comes once a frame, as on the test machine', { skip: !hasSim() && MISSING_SIM }, () => {
    const machine = loadTune(tune(RASTER, { play: 0 }), { sampleRate: RATE, traceSID: true }).machine;
    machine.run(PAL_CLOCK);
    const gateAt = (log) => log.find(([, reg, value]) => reg === 4 && value === 0x21)?.[0];
    const sim = runSim(assemble64tass(`* = $0f00\n        jsr $1000\n-       jmp -\n${body(RASTER)}`), { start: 0x0f00, maxCycles: PAL_CLOCK });
    const [ours, theirs] = [gateAt(machine.trace), gateAt(sim.sidLog)];
    assert.ok(ours > 19 * FRAME_CYCLES && Math.abs(ours - theirs) < FRAME_CYCLES, `gate at cycle ${ours}, test machine ${theirs}`);
  });

  test('a chosen song plays its own pitch', () => {
    const three = cases[2][1]();
    const ours = renderOurs(three, 1, { track: 3 });
    assert.ok(Math.abs(pitch(ours.samples, RATE * 0.3) / 880 - 1) < 0.01);
  });
});

describe('hostile tunes stop with a reason, never hang', { skip: !has64tass() && MISSING_64TASS }, () => {
  const cases = [
    ['init never returns', 'init jmp init\nplay rts', { play: 0x1003 }, /init did not return/],
    ['play never returns', 'init rts\nplay jmp play', { play: 0x1003 }, /play did not return/],
    ['BRK in init', 'init brk\nplay rts', {}, /BRK/],
    ['unknown opcode in play', 'init rts\nplay .byte $02', { play: 0x1003 }, /opcode \$02/],
    ['an interrupt handler that never ends', `
init    sei
        lda #<irq
        sta $0314
        lda #>irq
        sta $0315
        cli
        rts
irq     jmp irq
play    rts`, {}, /busy/],
  ];
  for (const [name, source, options, reason] of cases) {
    test(name, () => {
      const code = assemble64tass(`* = $1000\n        jmp init\n        jmp play\n${source}`);
      const result = loadTune(psid(code, { init: 0x1000, ...options }), { sampleRate: RATE });
      assert.equal(result.ok, false);
      assert.match(result.error, reason);
    });
  }
});

describe('the editor\'s preview tune', { skip: (!hasSidplayfp() && MISSING_SIDPLAYFP) }, () => {
  function preview(note) {
    installEnglish();
    Object.assign(sidSong, { _sidInsts: [{ ..._sidNewInst('Lead'), s: 15 }], _sidPatterns: [_sidNewPattern()], _sidSpeed: 6 });
    if (note !== undefined) sidSong._sidPatterns[0][0][0] = { note, inst: 0 };
    return _buildPsidBytes(_buildSidPreviewPrg(), 0xc000, 0, 'ZK SID preview');
  }

  test('sidplayfp reads its header and plays a held A-4 at the pitch our player plays', () => {
    const bytes = preview(57);
    const ref = renderSidplayfp(bytes, 2);
    for (const line of [/Title\s*: ZK SID preview/, /Author\s*: Quorvel/, /Released\s*: 2026/, /INIT\s*=\s*\$C000/,
      /LOAD\s*=\s*\$080D-\$C/, /PLAY\s*=\s*\$0000/, /Song Speed\s*: PAL/, /Model\s*=\s*MOS6581/]) {
      assert.match(ref.report, line);
    }
    const ours = renderOurs(bytes, 2).samples;
    assert.ok(peak(ref.samples, RATE) > 0.02 && peak(ours, RATE) > 0.02, 'neither is silent');
    const [refPitch, ourPitch] = [pitch(ref.samples, RATE), pitch(ours, RATE)];
    assert.ok(Math.abs(refPitch / 440 - 1) < 0.01, `sidplayfp plays ${refPitch} Hz`);
    assert.ok(Math.abs(ourPitch / refPitch - 1) < 0.01, `we play ${ourPitch} Hz`);
  });

  test('an empty song is silent', () => {
    assert.ok(peak(renderOurs(preview(), 1).samples) < 1e-4);
  });
});
