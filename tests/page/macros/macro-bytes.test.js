// Every macro kind's code compared with 64tass assembling the same sequence
// written out as source at $C000, plus the exact bytes the card promises for
// a few well-known cases.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { installEnglish, has64tass, MISSING_64TASS, assemble64tass, hex } from '../support/asm-env.js';
import * as B from '../support/blocks.js';
import {
  kind, codeBytes, prgOf, ifBlock, elseBlock, endifBlock, whileBlock, endwBlock, repeatBlock, untilBlock,
} from '../support/macro-program.js';

before(installEnglish);

const tass = (source) => assemble64tass(`* = $c000\n${source}\n`, { raw: true });
const lines = (...parts) => parts.join('\n');

const charBytes = ['$18', '$3C', '$66', '$7E', '$66', '$66', '$66', '$00'];
const scoreDisplay = (at, screen, q) => {
  const out = [];
  for (let i = q - 1; i >= 0; i--) {
    const w = screen + 2 * (q - 1 - i);
    out.push(` lda $${(at + i).toString(16)}`, ' pha', ' lsr', ' lsr', ' lsr', ' lsr', ' ora #$30', ` sta $${w.toString(16)}`,
      ' pla', ' and #$0f', ' ora #$30', ` sta $${(w + 1).toString(16)}`);
  }
  return out.join('\n');
};
const copyLoop = (src, dst, size, withLdx = true) => {
  const out = withLdx ? [' ldx #0'] : [];
  let p = 0;
  for (; p < Math.floor(size / 256); p++) out.push(`- lda $${(src + 256 * p).toString(16)},x`, ` sta $${(dst + 256 * p).toString(16)},x`, ' inx', ' bne -');
  if (size % 256) out.push(`- lda $${(src + 256 * p).toString(16)},x`, ` sta $${(dst + 256 * p).toString(16)},x`, ' inx', ` cpx #${size % 256}`, ' bne -');
  return out.join('\n');
};
const mouseSource = (sel, n, zx, zy) => {
  const x = `$d0${(2 * n).toString(16).padStart(2, '0')}`;
  const y = `$d0${(2 * n + 1).toString(16).padStart(2, '0')}`;
  return lines(' lda $dc00', ' and #$3f', ` ora #${sel}`, ' sta $dc00', ' ldx #$67', '- dex', ' bne -',
    ' lda $d419', ' tay', ' sec', ` sbc ${zx}`, ' and #$7f', ' ldx #0', ' cmp #$40', ' bcs xneg', ' lsr', ' beq ydo',
    ` sty ${zx}`, ' clc', ` adc ${x}`, ` sta ${x}`, ' txa', ' adc #0', ' and #1', ' beq ydo', ' lda $d010', ` eor #${1 << n}`, ' sta $d010', ' jmp ydo',
    'xneg ora #$c0', ' cmp #$ff', ' beq ydo', ' sec', ' ror a', ' dex', ` sty ${zx}`, ' clc', ` adc ${x}`, ` sta ${x}`,
    ' txa', ' adc #0', ' and #1', ' beq ydo', ' lda $d010', ` eor #${1 << n}`, ' sta $d010',
    'ydo lda $d41a', ' tax', ' sec', ` sbc ${zy}`, ' and #$7f', ' cmp #$40', ' bcs yneg', ' lsr', ' beq done',
    ` stx ${zy}`, ' eor #$ff', ' sec', ` adc ${y}`, ` sta ${y}`, ' jmp done',
    'yneg ora #$c0', ' cmp #$ff', ' beq done', ' sec', ' ror a', ` stx ${zy}`, ' eor #$ff', ' sec', ` adc ${y}`, ` sta ${y}`, 'done');
};
const digitPrinter = lines(' cmp #10', ' bcc +', ' adc #6', '+ adc #$30', ' jsr $ffd2');
const reuSource = (values) => values.map(([reg, v]) => ` lda #${v}\n sta $df0${reg}`).join('\n');
const ifSource = {
  '==': ' bne els', '!=': ' beq els', '<': ' bcs els', '>=': ' bcc els', '<=': ' beq +\n bcs els\n+', '>': ' beq els\n bcc els',
};

// [name, blocks, 64tass source of the same code at $C000]
const cases = [
  ['WAIT_RASTER $30', [kind('WAIT_RASTER', 'isWaitRasterMacro', { rasterLine: '$30' })], '- lda $d012\n cmp #$30\n bne -'],
  ['WAIT_RASTER default', [kind('WAIT_RASTER', 'isWaitRasterMacro')], '- lda $d012\n cmp #$ff\n bne -'],
  ['CHARSET lower', [kind('CHARSET', 'isCharsetMacro', { charsetMode: 'lower' })], ' lda $d018\n ora #2\n sta $d018'],
  ['CHARSET upper', [kind('CHARSET', 'isCharsetMacro', { charsetMode: 'upper' })], ' lda $d018\n and #$fd\n sta $d018'],
  ['CHARDEF 65 at $3800', [kind('CHARDEF', 'isCharDefMacro', { charDefBase: '$3800', charDefIndex: '65', rawOperand: charBytes.join(',') })],
    charBytes.map((v, k) => ` lda #${v}\n sta $3a08+${k}`).join('\n')],
  ['BOX_HIT $FB/$F7', [kind('BOX_HIT', 'isBoxHitMacro', { boxHitBox1ZP: '$FB', boxHitBox2ZP: '$F7' })],
    lines(' lda $fd', ' cmp $f7', ' bcc no', ' lda $f9', ' cmp $fb', ' bcc no', ' lda $fe', ' cmp $f8', ' bcc no',
      ' lda $fa', ' cmp $fc', ' bcc no', ' lda #1', ' bne +', 'no lda #0', '+')],
  ['SPRITE_COL 3 background', [kind('SPRITE_COL', 'isSpriteColMacro', { spriteNum: '3', colType: 'background' })], ' lda $d01f\n and #8'],
  ['SPRITE_COL 7 sprite', [kind('SPRITE_COL', 'isSpriteColMacro', { spriteNum: '7', colType: 'sprite' })], ' lda $d01e\n and #$80'],
  ['MAP_COPY 1000 with colour after the map', [kind('MAP_COPY', 'isMapCopyMacro', { mapCopySrc: 'C000', mapCopyDst: '0400', mapCopySize: 1000, mapCopyCombined: true, mapCopyColorDst: 'D800' })],
    `${copyLoop(0xC000, 0x0400, 1000)}\n${copyLoop(0xC3E8, 0xD800, 1000)}`],
  ['MAP_COPY 300 with its own colour source', [kind('MAP_COPY', 'isMapCopyMacro', { mapCopySrc: '$2000', mapCopyDst: '0400', mapCopySize: '300', mapCopyColorSrc: '2400', mapCopyColorDst: 'D800' })],
    `${copyLoop(0x2000, 0x0400, 300)}\n${copyLoop(0x2400, 0xD800, 300)}`],
  ['MAP_COPY 512, no colour', [kind('MAP_COPY', 'isMapCopyMacro', { mapCopySrc: 'C000', mapCopyDst: '0400', mapCopySize: 512 })], copyLoop(0xC000, 0x0400, 512)],
  ['MAP_COPY16X16 at column 12, row 4', [kind('MAP_COPY16X16', 'isMapCopy16Macro', { map16Src: '3000', map16Col: 12, map16Row: 4, map16ScreenDst: '0400', map16ColorSrc: '', map16ColorDst: 'D800' })],
    lines('.for k = 0, k < 16, k += 1', ' ldx #0', '- lda $3000+16*k,x', ' sta $0400+40*(4+k)+12,x', ' lda $3100+16*k,x', ' sta $d800+40*(4+k)+12,x',
      ' inx', ' cpx #$10', ' bne -', '.next')],
  ['SPRITE_ANIM sprite 2, 4 frames', [kind('SPRITE_ANIM', 'isSpriteAnimMacro', { animSpriteNum: 2, animFrameListAddr: 'C100', animFrameCount: 4, animFrameZP: '$FB' })],
    lines(' inc $fb', ' lda $fb', ' cmp #4', ' bcc +', ' lda #0', ' sta $fb', '+ tax', ' lda $c100,x', ' sta $07fa')],
  ['SCORE_BCD 4 digits + 1234', [kind('SCORE_BCD', 'isScoreBcdMacro', { scoreBcdAddr: 'C200', scoreDigits: 4, scoreAddPoints: '1234', scoreScreenAddr: '0400' })],
    lines(' sed', ' clc', ' lda $c200', ' adc #$34', ' sta $c200', ' lda $c201', ' adc #$12', ' sta $c201', ' cld', scoreDisplay(0xC200, 0x0400, 2))],
  ['SCORE_BCD 6 digits + 123456', [kind('SCORE_BCD', 'isScoreBcdMacro', { scoreBcdAddr: '$1000', scoreDigits: 6, scoreAddPoints: '9123456', scoreScreenAddr: '0428' })],
    lines(' sed', ' clc', ...[[0, '$56'], [1, '$34'], [2, '$12']].map(([i, c]) => ` lda $${(0x1000 + i).toString(16)}\n adc #${c}\n sta $${(0x1000 + i).toString(16)}`),
      ' cld', scoreDisplay(0x1000, 0x0428, 3))],
  ['SCORE_BCD 2 digits', [kind('SCORE_BCD', 'isScoreBcdMacro', { scoreDigits: 2, scoreAddPoints: '7' })],
    lines(' sed', ' clc', ' lda $c200', ' adc #7', ' sta $c200', ' cld', scoreDisplay(0xC200, 0x0400, 1))],
  ['SPRITE_INIT 2 single colour', [kind('SPRITE_INIT', 'isSpriteInitMacro', { spriteNum: '2', spriteColor: '5', spriteDataPage: '21', spriteMulticolor: false })],
    lines(' lda #$21', ' sta $07fa', ' lda $d015', ' ora #4', ' sta $d015', ' lda $d01c', ' and #$fb', ' sta $d01c', ' lda #5', ' sta $d029')],
  ['SPRITE_INIT 2 multicolour', [kind('SPRITE_INIT', 'isSpriteInitMacro', { spriteNum: '2', spriteColor: '7', spriteDataPage: '$80', spriteMulticolor: true })],
    lines(' lda #$80', ' sta $07fa', ' lda $d015', ' ora #4', ' sta $d015', ' lda $d01c', ' ora #4', ' sta $d01c', ' lda #7', ' sta $d029')],
  ['SPRITE_POS 0 at 300,50', [kind('SPRITE_POS', 'isSpritePosMacro', { spriteNum: '0', spriteX: '300', spriteY: '50' })],
    lines(' lda #$2c', ' sta $d000', ' lda $d010', ' ora #1', ' sta $d010', ' lda #50', ' sta $d001')],
  ['SPRITE_POS 5 at 255,100', [kind('SPRITE_POS', 'isSpritePosMacro', { spriteNum: '5', spriteX: '255', spriteY: '100' })],
    lines(' lda #255', ' sta $d00a', ' lda $d010', ' and #$df', ' sta $d010', ' lda #100', ' sta $d00b')],
  ['LOOP/NEXT on X', [B.loop('l1', '0A'), B.ins('NOP'), kind('NEXT', 'isNextMacro', { nextLabel: 'l1', nextReg: 'X' })], ' ldx #$0a\nl1 nop\n dex\n bne l1'],
  ['LOOP/NEXT on Y', [{ ...B.loop('l2', '$20'), loopReg: 'Y' }, B.ins('NOP'), kind('NEXT', 'isNextMacro', { nextLabel: 'l2', nextReg: 'Y' })], ' ldy #$20\nl2 nop\n dey\n bne l2'],
  ['FOR/ENDF on Y', [kind('FOR', 'isForMacro', { loopReg: 'Y', loopCount: '8', loopLabel: 'f1' }), B.ins('NOP'), kind('ENDF', 'isEndfMacro', { nextLabel: 'f1', nextReg: 'Y', nextCount: '8' })],
    ' ldy #0\nf1 nop\n iny\n cpy #8\n bne f1'],
  ['FOR/ENDF on X, decimal', [kind('FOR', 'isForMacro', { loopReg: 'X', loopCount: '20', loopLabel: 'f2', base: 'dec' }), B.ins('NOP'), kind('ENDF', 'isEndfMacro', { nextLabel: 'f2', nextCount: '20', base: 'dec' })],
    ' ldx #0\nf2 nop\n inx\n cpx #20\n bne f2'],
  ['PUSH/PULL AXY', [kind('PUSH', 'isPushMacro', { pushRegs: 'axy' }), kind('PULL', 'isPullMacro', { pullRegs: 'AXY' })],
    ' pha\n txa\n pha\n tya\n pha\n pla\n tay\n pla\n tax\n pla'],
  ['END', [kind('END', 'isEndMacro')], ' rts'],
  ...Object.entries(ifSource).map(([op, branch]) => [`IF_A ${op} with ELSE`, [ifBlock('A', op, '#$10', 'c1'), B.ins('NOP'), elseBlock('c1'), B.ins('INX'), endifBlock('c1')],
    lines(' cmp #$10', branch, ' nop', ' jmp end', 'els inx', 'end')]),
  ['IF_X <= on a label, no ELSE', [B.constant('counter', 'FB'), ifBlock('X', '<=', 'counter', 'c2'), B.ins('NOP'), endifBlock('c2', false)],
    lines('counter = $fb', ' cpx @w counter', ' beq +', ' bcs els', '+ nop', 'els')],
  ['IF_Y = reads as ==', [ifBlock('Y', '=', '#3', 'c3'), B.ins('NOP'), endifBlock('c3', false)], ' cpy #3\n bne els\n nop\nels'],
  ['WHILE_A != 0 / ENDW', [whileBlock('A', '!=', '#0', 'w1'), B.ins('LDA', 'absolute', 'D020'), endwBlock('w1')],
    'ws cmp #0\n beq we\n lda $d020\n jmp ws\nwe'],
  ['WHILE_X < on an address', [whileBlock('X', '<', '$C100', 'w2'), B.ins('INX'), endwBlock('w2')], 'ws cpx $c100\n bcs we\n inx\n jmp ws\nwe'],
  ['REPEAT / UNTIL_Y >= 5', [repeatBlock('r1'), B.ins('INY'), B.ins('NOP'), B.ins('NOP'), B.ins('NOP'), untilBlock('Y', '>=', '#5', 'r1')],
    'rs iny\n nop\n nop\n nop\n cpy #5\n bcc rs'],
  ['REPEAT / UNTIL_A >', [repeatBlock('r2'), B.ins('INX'), untilBlock('A', '>', '#$40', 'r2')], 'rs inx\n cmp #$40\n beq rs\n bcc rs'],
  ['MEMCPY $0180 bytes', [kind('MEMCPY', 'isMemCpyMacro', { memcpySrc: 'C000', memcpyDst: '0400', memcpySize: '$0180' })],
    ' ldx #0\n- lda $c000,x\n sta $0400,x\n inx\n bne -\n ldx #0\n- lda $c100,x\n sta $0500,x\n inx\n cpx #$80\n bne -'],
  ['MEMSET 1000 bytes in a decimal block', [kind('MEMSET', 'isMemSetMacro', { memsetDst: '$0400', memsetValue: '$20', memsetSize: '1000', base: 'dec' })],
    lines(' lda #$20', ...[0, 1, 2].map((p) => ` ldx #0\n- sta $0${4 + p}00,x\n inx\n bne -`), ' ldx #0\n- sta $0700,x\n inx\n cpx #$e8\n bne -')],
  ['PRINT HI', [kind('PRINT', 'isPrintMacro', { rawOperand: 'HI', printCharset: 'upper' })],
    lines(' jmp +', 'txt .text "HI", 0', '+ ldx #0', '- lda txt,x', ' beq +', ' jsr $ffd2', ' inx', ' bne -', '+')],
  ['PRINT lower case', [kind('PRINT', 'isPrintMacro', { rawOperand: 'Hi!', printCharset: 'lower' })],
    lines(' jmp +', 'txt .byte $68, $49, $21, 0', '+ ldx #0', '- lda txt,x', ' beq +', ' jsr $ffd2', ' inx', ' bne -', '+')],
  ['PRINT_CHAR $41', [kind('PRINT_CHAR', 'isPrintCharMacro', { rawOperand: '$41' })], ' lda #$41\n jsr $ffd2'],
  ['PRINT_CHAR a CONST', [B.constant('RETURN', '0D'), kind('PRINT_CHAR', 'isPrintCharMacro', { rawOperand: 'RETURN' })], ' lda #13\n jsr $ffd2'],
  ...['A', 'X', 'Y'].map((r) => [`PRINT_HEX ${r}`, [kind('PRINT_HEX', 'isPrintHexMacro', { printReg: r })],
    lines({ A: '', X: ' txa', Y: ' tya' }[r], ' pha', ' lsr', ' lsr', ' lsr', ' lsr', digitPrinter, ' pla', ' and #$0f', digitPrinter)]),
  ['CLEAR_SCREEN', [kind('CLEAR_SCREEN', 'isClearScreenMacro')], ' lda #$93\n jsr $ffd2'],
  ['WAIT_KEY', [kind('WAIT_KEY', 'isWaitKeyMacro')], '- jsr $ffe4\n cmp #0\n beq -'],
  ['DELAY 50 calls the wait routine after the code', [B.delay('50')], ' ldx #50\n jsr $c005'],
  ['DELAY with a CONST', [B.constant('pause', '0A'), { ...B.delay('pause'), delayFrames: 'pause' }], ' ldx #10\n jsr $c005'],
  ['SET_BORDER 2', [kind('SET_BORDER', 'isSetBorderMacro', { colorValue: '2' })], ' lda #2\n sta $d020'],
  ['SET_BG from the operand', [kind('SET_BG', 'isSetBgMacro', { colorValue: '', rawOperand: '0E' })], ' lda #$0e\n sta $d021'],
  ['IRQ_SETUP', [kind('IRQ_SETUP', 'isIrqSetupMacro', { irqHandler: 'my_irq', irqRaster: '$32' }), B.ins('RTS'), B.label('my_irq'), B.ins('RTI')],
    lines(' sei', ' lda #<my_irq', ' sta $0314', ' lda #>my_irq', ' sta $0315', ' lda #$32', ' sta $d012', ' lda $d011', ' and #$7f', ' sta $d011',
      ' lda #1', ' sta $d019', ' lda $d01a', ' ora #1', ' sta $d01a', ' lda #$7f', ' sta $dc0d', ' lda $dc0d', ' cli', ' rts', 'my_irq rti')],
  ['RAND default seed', [kind('RAND', 'isRandMacro', { randSeed: '$FB' })],
    ' lda @w $fb\n bne +\n lda #$a5\n+ asl a\n bcc +\n eor #$1d\n+ sta @w $fb'],
  ['JOYSTICK port 2 sprite 1', [kind('JOYSTICK', 'isJoystickMacro', { joyPort: '2', joySpriteNum: '1' })],
    lines(' lda $dc00', ' lsr a', ' bcs +', ' dec $d003', '+ lsr a', ' bcs +', ' inc $d003', '+ lsr a', ' bcs +', ' dec $d002', '+ lsr a', ' bcs +', ' inc $d002', '+')],
  ['JOYSTICK port 1 sprite 0', [kind('JOYSTICK', 'isJoystickMacro', { joyPort: '1', joySpriteNum: '0' })],
    lines(' lda $dc01', ' lsr a', ' bcs +', ' dec $d001', '+ lsr a', ' bcs +', ' inc $d001', '+ lsr a', ' bcs +', ' dec $d000', '+ lsr a', ' bcs +', ' inc $d000', '+')],
  ['MOUSE port 1 sprite 3', [kind('MOUSE', 'isMouseMacro', { mousePort: '1', mouseSpriteNum: '3', mousePotXZP: '$FD', mousePotYZP: 'FE' })], mouseSource('$40', 3, '$fd', '$fe')],
  ['MOUSE port 2 sprite 0 after other code', [B.ins('NOP'), kind('MOUSE', 'isMouseMacro', { mousePort: '2', mouseSpriteNum: '0', mousePotXZP: '20', mousePotYZP: '21' })],
    ` nop\n${mouseSource('$80', 0, '$20', '$21')}`],
  ['TURBO_SET bytes only (C64 Ultimate register)', [kind('TURBO_SET', 'isTurboSetMacro', { turboSpeed: '15', turboBadline: '1' })], ' lda #$8f\n sta $d031'],
  ['SUPERCPU_DETECT bytes only (SuperCPU)', [kind('SUPERCPU_DETECT', 'isSuperCpuDetectMacro')], ' lda $d0b8\n cmp #$ff'],
  ['TURBO_ENABLE on bytes only (SuperCPU turbo register)', [kind('TURBO_ENABLE', 'isTurboEnableMacro', { turboEnableMode: 'on' })], ' lda #0\n sta $d07b'],
  ['TURBO_ENABLE off bytes only (SuperCPU normal-speed register)', [kind('TURBO_ENABLE', 'isTurboEnableMacro', { turboEnableMode: 'off' })], ' lda #0\n sta $d07a'],
  ['REU_CHECK', [kind('REU_CHECK', 'isReuCheckMacro')],
    lines(' lda #$55', ' sta $df04', ' lda $df04', ' cmp #$55', ' bne no', ' lda #$aa', ' sta $df04', ' lda $df04', ' cmp #$aa', ' bne no',
      ' lda #0', ' cmp #$ff', ' bne +', 'no lda #$ff', ' cmp #$ff', '+')],
  ...[['REU_STASH', 0x90], ['REU_FETCH', 0x91], ['REU_SWAP', 0x92]].map(([m, cmd]) => [m,
    [kind(m, 'isReuTransferMacro', { reuC64Addr: '$C000', reuExpAddr: '1234', reuBank: '2', reuLength: '0100' })],
    reuSource([[2, 0x00], [3, 0xC0], [4, 0x34], [5, 0x12], [6, 2], [7, 0], [8, 1], [1, cmd]])]),
  ['LOADFILE "data" from device 8', [kind('LOADFILE', 'isLoadFileMacro', { loadFileName: 'data', loadFileDevice: '8', loadFileAddress: '', loadFileErrorLabel: '' })],
    lines(' jmp +', 'nm .text "DATA"', '+ lda #4', ' ldx #<nm', ' ldy #>nm', ' jsr $ffbd', ' lda #1', ' ldx #8', ' ldy #1', ' jsr $ffba',
      ' lda #0', ' jsr $ffd5', ' bcs +', '+')],
  ['LOADFILE to an address with an error label', [kind('LOADFILE', 'isLoadFileMacro', { loadFileName: 'level1', loadFileDevice: '9', loadFileAddress: '$4000', loadFileErrorLabel: 'oops' }), B.ins('RTS'), B.label('oops'), B.ins('BRK')],
    lines(' jmp +', 'nm .text "LEVEL1"', '+ lda #6', ' ldx #<nm', ' ldy #>nm', ' jsr $ffbd', ' lda #1', ' ldx #9', ' ldy #0', ' jsr $ffba',
      ' ldx #0', ' ldy #$40', ' lda #0', ' jsr $ffd5', ' bcs oops', ' rts', 'oops brk')],
  ['EXODECRUNCH default', [kind('EXODECRUNCH', 'isExoDecrunchMacro', { exoDepackerAddr: 'B000' })],
    ' lda $ae\n sta $04\n lda $af\n sta $05\n lda #$36\n sta $01\n jsr $b000\n lda #$37\n sta $01'],
  ['markers emit nothing', [B.table('tbl', 'C000'), { ...B.ins('REGION'), isRegionMacro: true }, { ...B.ins('ENDREGION'), isEndRegionMacro: true }, B.define('X'),
    B.constant('K', '1'), B.variable('v'), repeatBlock('r9'), B.macro('m'), B.endm(), B.ins('NOP')], ' nop'],
];

test('macro code equals 64tass assembling the same sequence', { skip: !has64tass() && MISSING_64TASS }, async (t) => {
  for (const [name, blocks, source] of cases) {
    await t.test(name, () => assert.equal(hex(codeBytes(blocks)), hex(tass(source))));
  }
});

test('DELAY with its shared wait routine behind the code, as a whole file', { skip: !has64tass() && MISSING_64TASS }, () => {
  const source = lines('* = $c000', ' ldx #50', ' jsr wait', ' ldx #2', ' jsr wait', ' rts',
    'wait pha', ' txa', ' pha', ' tya', ' pha', ' stx count', 'frame lda $d012', ' cmp #$ff', ' bne frame', '- lda $d012', ' cmp #$ff', ' beq -',
    ' dec count', ' bne frame', ' pla', ' tay', ' pla', ' tax', ' pla', ' rts', 'count .byte 0');
  assert.equal(hex([...prgOf([B.delay('50'), B.delay('2'), B.ins('RTS')])]), hex(assemble64tass(source)));
});

test('known byte sequences of the cards', () => {
  const at = (blocks, origin) => hex(codeBytes(blocks, origin));
  assert.equal(at([kind('WAIT_RASTER', 'isWaitRasterMacro', { rasterLine: '$30' })]), 'AD 12 D0 C9 30 D0 F9');
  assert.equal(at([B.loop('l', '0A'), B.fill('14,0'), kind('NEXT', 'isNextMacro', { nextLabel: 'l' })]).slice(-8), 'CA D0 EF');
  assert.equal(at([kind('PRINT', 'isPrintMacro', { rawOperand: 'HI' })]), '4C 06 C0 48 49 00 A2 00 BD 03 C0 F0 06 20 D2 FF E8 D0 F5');
  assert.equal(at([kind('RAND', 'isRandMacro')]), 'AD FB 00 D0 02 A9 A5 0A 90 02 49 1D 8D FB 00');
  const mouse = codeBytes([kind('MOUSE', 'isMouseMacro', {})]);
  assert.equal(hex(mouse.slice(57, 60)), '4C 5D C0');
  assert.equal(hex(mouse.slice(120, 123)), '4C 8E C0');
  assert.equal(at([kind('LOADFILE', 'isLoadFileMacro', { loadFileName: 'data' })]),
    '4C 07 C0 44 41 54 41 A9 04 A2 03 A0 C0 20 BD FF A9 01 A2 08 A0 01 20 BA FF A9 00 20 D5 FF B0 00');
  assert.equal(at([kind('LOADFILE', 'isLoadFileMacro', { loadFileName: 'a very long file name!' })]).split(' ').length, 28 + 16);
});

test('a macro named like an instruction or a macro kind leaves those blocks as they are', () => {
  const named = (name) => [B.macro(name, 'v'), B.ins('LDA', 'immediate', 'v'), B.endm()];
  const cases = [['END', kind('END', 'isEndMacro')], ['PRINT', kind('PRINT', 'isPrintMacro', { rawOperand: 'HI' })], ['NOP', B.ins('NOP')],
    ['DELAY', { ...B.delay('2'), delayFrames: 2 }], ['LOOP', B.loop('l', '03')]];
  for (const [name, block] of cases) assert.equal(hex(codeBytes([block, ...named(name)])), hex(codeBytes([block])), name);
  // the older form, a block of no kind whose mnemonic names the macro, still invokes it
  assert.equal(hex(codeBytes([{ ...B.ins('poke'), invokeArgs: '7' }, ...named('poke')])), 'A9 07');
});
