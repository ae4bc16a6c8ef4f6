// The demo program: a ball sprite whose Y follows the table, one table step per
// frame, while X sweeps the screen in 8.8 fixed point. Written as assembly text
// for the block program; the table text (with its reader) is embedded.
import { _CG_STATE, _cgGenerateSamples, _cgClampCount, _cgFormatBytes, _cgLabel, _CG_CURVE_LABELS } from './model.js';

/** Where the demo's code starts: the SYS address of a program that begins at $0801. */
export const DEMO_START = 0x080d;

const RULE = '; ===============================================================';
const hex = (v, width) => v.toString(16).toUpperCase().padStart(width, '0');

const BALL = [
  '$00,$00,$00', '$00,$3C,$00', '$01,$FF,$80', '$07,$FF,$E0', '$0F,$FF,$F0', '$1F,$FF,$F8', '$3F,$FF,$FC',
  '$3F,$FF,$FC', '$7F,$FF,$FE', '$7F,$FF,$FE', '$7F,$FF,$FE', '$7F,$FF,$FE', '$7F,$FF,$FE', '$3F,$FF,$FC',
  '$3F,$FF,$FC', '$1F,$FF,$F8', '$0F,$FF,$F0', '$07,$FF,$E0', '$01,$FF,$80', '$00,$3C,$00', '$00,$00,$00',
];

/** The X step per frame in 8.8 fixed point: 320 pixels over one pass of the table. */
export function _cgDemoStep(wrap) {
  const denom = wrap === 256 ? 256 : Math.max(1, wrap - 1);
  return Math.max(1, Math.round((320 * 256) / denom));
}

function demoYRoutine(label) {
  return [
    'vtmp:', '    .word $0000', '',
    '; --- Demo reader: Y = table[idx] * 200 / 320 (index in X) ---',
    `${label}_demo_y:`,
    `    lda ${label}_lo,x`, '    sta vtmp             ; value low byte',
    `    lda ${label}_hi,x`, '    sta vtmp+1           ; 9th bit',
    '    asl vtmp', '    rol vtmp+1           ; v*2',
    '    asl vtmp', '    rol vtmp+1           ; v*4 (max 1280)',
    '    lda vtmp', '    clc', `    adc ${label}_lo,x ; +v low byte`, '    sta vtmp',
    '    lda vtmp+1', `    adc ${label}_hi,x ; +v 9th bit -> v*5 (max 1600)`, '    sta vtmp+1',
    '    lsr vtmp+1', '    ror vtmp             ; /2',
    '    lsr vtmp+1', '    ror vtmp             ; /4',
    '    lsr vtmp+1', '    ror vtmp             ; /8 -> 0..200, 1 px steps',
    '    lda vtmp', '    sta $d001            ; sprite 0 Y', '    rts',
  ];
}

/** The demo program's assembly text for the current table (sampled first when there is none). */
export function _cgExportDemoAsm() {
  const s = _CG_STATE;
  if (!s.samples || !s.samples.length) _cgGenerateSamples();
  const n = s.samples?.length || _cgClampCount(s.count);
  const wrap = Math.min(256, n);
  const wide = Number(s.bits) === 16;
  const label = _cgLabel();
  const curveLabel = _CG_CURVE_LABELS[s.curve] ?? _CG_CURVE_LABELS.sine;
  // the demo moves sprite 0, so the 8-bit reader it calls must write sprite 0's Y
  const table = _cgFormatBytes(wide ? { reader: true } : { reader: true, spriteNum: 0 });
  const step = _cgDemoStep(wrap);
  const lines = [RULE, `; Curve Editor demo - ${curveLabel} (sprite 0, embedded table)`];
  if (wide) {
    lines.push(
      '; X sweeps 0..320, Y = table[idx] scaled 0..320 -> 0..200 -',
      '; matches the Curve Editor preview. One table step per frame.',
      `; (${label}_set_x is included for native sprite-X use.)`,
    );
  } else {
    lines.push('; X sweeps the screen linearly, the table drives sprite Y -', '; matches the Curve Editor preview. One table step per frame.');
  }
  if (n > 256) lines.push(`; NOTE: table has ${n} entries; the demo loops over the first 256.`);
  lines.push(RULE, '');
  lines.push(
    // right after the program's BASIC start line "10 SYS2061" ($0801-$080C), which the build writes
    `* = $${hex(DEMO_START, 4)}`, '', 'start:', '    sei', '',
    '    lda #$00', '    sta $d020            ; border black', '    sta $d021            ; background black', '',
    '    .sprite_init 0, 7, $80   ; sprite 0, yellow, data page $80 ($2000)', '    .sprite_pos 0, 24, 120', '',
    '    lda #$00', '    sta idx', '    sta xpos             ; 16-bit sprite X, integer part', '    sta xpos+1',
    '    sta xfrac            ; fractional accumulator (8.8 fixed point)', '',
    'main:', '    .wait_raster $f8', '', '    ldx idx',
    wide ? `    jsr ${label}_demo_y  ; sprite Y = table[idx] scaled to 0..200` : `    jsr ${label}_set_y  ; sprite Y = table[idx]`,
    '',
    `    ; X += 320/${wrap} px per frame (8.8 fixed point, step = ${step} = $${hex(step, 4)})`,
    '    lda xfrac', '    clc', `    adc #$${hex(step & 0xff, 2)}`, '    sta xfrac',
    '    lda xpos', `    adc #$${hex((step >> 8) & 0xff, 2)}`, '    sta xpos',
    '    lda xpos+1', '    adc #$00', '    sta xpos+1', '',
    '    lda xpos', '    sta $d000            ; sprite 0 X low byte', '    lda xpos+1', '    beq demo_clr_msb',
    '    lda $d010', '    ora #%00000001       ; set sprite 0 MSB (X > 255)', '    sta $d010', '    jmp demo_next',
    'demo_clr_msb:', '    lda $d010', '    and #%11111110       ; clear sprite 0 MSB', '    sta $d010', 'demo_next:',
  );
  if (wrap === 256) {
    lines.push(
      '    inc idx              ; 256 entries -> wraps automatically', '    bne main',
      '    lda #$00             ; X back to the left edge', '    sta xpos', '    sta xpos+1', '    sta xfrac', '    jmp main',
    );
  } else {
    lines.push(
      '    inc idx', '    lda idx', `    cmp #$${hex(wrap, 2)}             ; ${wrap} entries -> wrap back to 0`, '    bcc main',
      '    lda #$00', '    sta idx', '    sta xpos', '    sta xpos+1', '    sta xfrac', '    jmp main',
    );
  }
  lines.push('', 'idx:', '    .byte $00', 'xpos:', '    .word $0000', 'xfrac:', '    .byte $00');
  if (wide) lines.push(...demoYRoutine(label));
  lines.push('', table, '', '* = $2000', '', '; sprite 0 data: ball (64 bytes, 64-aligned)', 'sprite_ball:');
  for (const row of BALL) lines.push(`    .byte ${row}`);
  lines.push('    .byte $00');
  return lines.join('\n');
}
