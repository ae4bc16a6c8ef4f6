// The demo program: its text for short, full and long tables and for 16-bit
// tables, and the program itself, inserted into a fresh tab, built by the
// product's PRG builder and run on the test machine frame by frame.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { _CG_STATE, _cgResetState, _cgGenerateSamples } from '../../../page/js/curves/model.js';
import { _cgExportDemoAsm, _cgDemoStep } from '../../../page/js/curves/demo.js';
import { exportAsmToBlocks } from '../../../page/js/text/rebuild.js';
import { _buildAutostartPrgCore } from '../../../page/js/asm/prg.js';
import { makeDefaultOrgBlock } from '../../../page/js/model/blocks.js';
import { doc } from '../../../page/js/model/state.js';
import { resetHooks } from '../../../page/js/shell/hooks.js';
import { installEnglish, resetDocument, inputs } from '../support/asm-env.js';
import { runSim, hasSim, MISSING_SIM } from '../support/c64sim.js';

beforeEach(() => {
  installEnglish();
  resetHooks();
  _cgResetState();
});

function demo(settings) {
  _cgResetState();
  Object.assign(_CG_STATE, settings);
  _cgGenerateSamples();
  return _cgExportDemoAsm();
}
const lines = (text) => text.split('\n');
const has = (text, wanted) => {
  const all = lines(text);
  for (const line of wanted) assert.ok(all.includes(line), `missing: ${JSON.stringify(line)}`);
};
// the run of lines that starts with `first`
const runFrom = (text, first, length) => {
  const all = lines(text);
  const at = all.indexOf(first);
  assert.ok(at >= 0, `missing: ${first}`);
  return all.slice(at, at + length);
};

test('100 values: X steps by 320/99 pixels and the index wraps at 100', () => {
  const text = demo({ count: 100 });
  assert.equal(_cgDemoStep(100), 827);
  assert.deepEqual(runFrom(text, '    ; X += 320/100 px per frame (8.8 fixed point, step = 827 = $033B)', 8), [
    '    ; X += 320/100 px per frame (8.8 fixed point, step = 827 = $033B)',
    '    lda xfrac', '    clc', '    adc #$3B', '    sta xfrac', '    lda xpos', '    adc #$03', '    sta xpos',
  ]);
  assert.deepEqual(runFrom(text, '    inc idx', 5), [
    '    inc idx', '    lda idx', '    cmp #$64             ; 100 entries -> wrap back to 0', '    bcc main', '    lda #$00',
  ]);
  has(text, ['; X sweeps the screen linearly, the table drives sprite Y -', '    jsr sinusTable_set_y  ; sprite Y = table[idx]']);
  assert.ok(!text.includes('NOTE'));
});

test('512 values: a note, step 320 and the 8-bit index that wraps by itself', () => {
  const text = demo({ count: 512 });
  has(text, [
    '; NOTE: table has 512 entries; the demo loops over the first 256.',
    '    ; X += 320/256 px per frame (8.8 fixed point, step = 320 = $0140)',
    '    adc #$40', '    adc #$01',
    '    inc idx              ; 256 entries -> wraps automatically', '    bne main',
  ]);
  assert.ok(!text.includes('cmp #'));
});

test('16-bit: the demo scales the table value to 0-200 in its own reader', () => {
  const text = demo({ bits: 16, end: 320, count: 100, curve: 'easeOutBounce', label: 'hop' });
  assert.deepEqual(runFrom(text, '; --- Demo reader: Y = table[idx] * 200 / 320 (index in X) ---', 25), [
    '; --- Demo reader: Y = table[idx] * 200 / 320 (index in X) ---', 'hop_demo_y:',
    '    lda hop_lo,x', '    sta vtmp             ; value low byte', '    lda hop_hi,x', '    sta vtmp+1           ; 9th bit',
    '    asl vtmp', '    rol vtmp+1           ; v*2', '    asl vtmp', '    rol vtmp+1           ; v*4 (max 1280)',
    '    lda vtmp', '    clc', '    adc hop_lo,x ; +v low byte', '    sta vtmp', '    lda vtmp+1',
    '    adc hop_hi,x ; +v 9th bit -> v*5 (max 1600)', '    sta vtmp+1',
    '    lsr vtmp+1', '    ror vtmp             ; /2', '    lsr vtmp+1', '    ror vtmp             ; /4',
    '    lsr vtmp+1', '    ror vtmp             ; /8 -> 0..200, 1 px steps', '    lda vtmp', '    sta $d001            ; sprite 0 Y',
  ]);
  has(text, [
    '; Curve Editor demo - Ease Out Bounce (sprite 0, embedded table)', '; (hop_set_x is included for native sprite-X use.)',
    '    jsr hop_demo_y  ; sprite Y = table[idx] scaled to 0..200', 'vtmp:', 'hop_set_x:', 'hop_lo:', 'hop_hi:',
  ]);
  const tail = lines(text).slice(-26);
  assert.deepEqual(tail.slice(0, 4), ['* = $2000', '', '; sprite 0 data: ball (64 bytes, 64-aligned)', 'sprite_ball:']);
  assert.equal(tail.filter((l) => l.startsWith('    .byte ')).length, 22);
});

test('the 8-bit demo reads its table for sprite 0, whichever sprite the reader was set to', () => {
  const text = demo({ emitReader: false, spriteNum: 3 });
  has(text, ['    sta $D001           ; sprite 0 Y']);
  assert.ok(!text.includes('$D007'));
});

// ---- the program on the test machine ----

const FRAME = 63 * 312;
const hex4 = (v) => `$${v.toString(16).padStart(4, '0')}`;

/** The demo inserted into a fresh tab and built as the Run button builds it. */
function buildDemo(settings) {
  const text = demo(settings);
  const table = Array.from(_CG_STATE.samples);
  resetDocument([makeDefaultOrgBlock()]);
  assert.ok(exportAsmToBlocks(text, 'curve-editor') > 0);
  const errors = doc.program.filter((b) => b.validationError).map((b) => `${b.mnemonic}: ${b.validationError}`);
  assert.deepEqual(errors, [], 'no block shows an error');
  const built = _buildAutostartPrgCore(inputs());
  assert.ok(built.ok, JSON.stringify(built.errors));
  return { prg: [...built.bytes], table };
}

/**
 * Where the sprite stands after `m` passes of the main loop: the loop writes Y
 * from the entry it is at, then X after one more 8.8 step since the last wrap.
 */
function expected(table, wide, m) {
  const wrap = Math.min(256, table.length);
  const j = (m - 1) % wrap;
  const x24 = ((j + 1) * _cgDemoStep(wrap)) % 0x1000000;
  const xpos = x24 >> 8;
  return { x: xpos & 0xff, msb: xpos > 255 ? 1 : 0, y: wide ? (table[j] * 5) >> 3 : table[j] };
}

const SPRITE_1_TO_7 = [...Array.from({ length: 14 }, (_, i) => 0x02 + i), 0x15, 0x17, 0x1b, 0x1c, 0x1d, ...Array.from({ length: 7 }, (_, i) => 0x28 + i)];

function checkRun({ prg, table }, wide, frames, name) {
  const idle = runSim(prg, { maxCycles: 10 });
  for (const k of frames) {
    // stop 40 lines after the loop's raster line $F8 of frame k: k + 1 passes are done
    const r = runSim(prg, { maxCycles: 0xf8 * 63 + k * FRAME + 40 * 63 });
    assert.equal(r.exit, 'cycle-limit', `${name}: ${r.message}`);
    const want = expected(table, wide, k + 1);
    const got = { x: r.vic[0x00], msb: r.vic[0x10] & 1, y: r.vic[0x01] };
    assert.deepEqual(got, want, `${name}, frame ${k} (pc ${hex4(r.pc)})`);
    for (const reg of SPRITE_1_TO_7) {
      const mask = reg === 0x15 || reg === 0x17 || reg >= 0x1b && reg <= 0x1d ? 0xfe : 0xff;
      assert.equal(r.vic[reg] & mask, idle.vic[reg] & mask, `${name}, frame ${k}: $D0${reg.toString(16)} (sprites 1-7)`);
    }
    assert.equal(r.vic[0x10] & 0xfe, idle.vic[0x10] & 0xfe, `${name}, frame ${k}: $D010 bits 1-7`);
  }
}

const skipSim = !hasSim() && MISSING_SIM;

test('the 8-bit demo moves sprite 0 along the table in the test machine', { skip: skipSim }, () => {
  checkRun(buildDemo({ count: 100 }), false, [0, 1, 37, 98, 99, 100, 101, 230], '100 values');
  checkRun(buildDemo({ count: 512, curve: 'triangle', cycles: 3 }), false, [0, 200, 254, 255, 256, 300], '512 values');
});

test('the 8-bit demo with sprite 3 chosen for the reader still moves sprite 0 vertically', { skip: skipSim }, () => {
  checkRun(buildDemo({ count: 64, curve: 'easeInOutQuad', emitReader: true, spriteNum: 3 }), false, [0, 10, 40, 63, 64], 'sprite 3 chosen');
});

test('the 16-bit demo scales the table to 0-200 and sweeps X past 255', { skip: skipSim }, () => {
  checkRun(buildDemo({ bits: 16, end: 320, count: 100, curve: 'easeOutBounce' }), true, [0, 3, 60, 80, 98, 99, 100, 150], 'bounce 16-bit');
  checkRun(buildDemo({ bits: 16, end: 320, count: 300, spriteNum: 5, emitReader: true }), true, [0, 128, 250, 255, 256], '16-bit, 300 values');
});
