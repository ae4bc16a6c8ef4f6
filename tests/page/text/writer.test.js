// The writer: every kind's line from the palette's block and from a filled
// one, the documented examples, and the forms that must read back the same.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { installEnglish } from '../support/asm-env.js';
import { mnemonicLibrary, opcodeMap } from '../../../page/js/model/catalogue.js';
import { createBlockFromMnemonic } from '../../../page/js/asm/block-factory.js';
import { _blockToExpertLine, _blockToExpertSourceLine, _expertProgramText } from '../../../page/js/text/writer.js';
import { parseExpertText } from '../../../page/js/text/reader.js';
import * as B from '../support/blocks.js';

before(installEnglish);

const palette = (mnemonic, base = 'hex') => {
  const item = [...mnemonicLibrary.Makrok, ...mnemonicLibrary.Szerkezet].find((i) => i.mnemonic === mnemonic && !opcodeMap[i.mnemonic]);
  return createBlockFromMnemonic(item, { category: 'Makrok', text: '', base, mode: '' });
};
const kind = (mnemonic, fields) => ({ ...B.ins(mnemonic), ...fields });

test('each kind from the palette, and the empty fields that fall back to the defaults', () => {
  const rows = [
    ['TEXT', '.text 0, 0, "HELLO C64"'], ['BYTE', '.byte $A9, $00, $8D, $20, $D0'], ['WORD', '.word $03E8, $07D0'],
    ['FILL', '.fill 256, 0'], ['TABLE', '.table table1 $C000'], ['STRING', '.string $C000, "HELLO"'], ['DATA', '.data $C000, $00'],
    ['RAWBYTES', '.rawbytes $C000, $00'], ['RAWTEXT', '.rawtext $C000, "HELLO"'], ['PETSCII', '.petscii $C000, "HELLO"'],
    ['CHARSET', '.charset lower'], ['CHARDEF', '.chardef $3800, 65, $18, $3C, $66, $7E, $66, $66, $66, $00'], ['BOX_HIT', '.box_hit $FB, $F7'],
    ['INCBIN', '.incbin "data.bin"'], ['SID', '.sid "music.sid"'], ['INCLUDE', '.include "library.json"'], ['PUSH', '.push A'], ['END', '.end'],
    ['SPRITE_INIT', '.sprite_init 0, 7, $21'], ['SPRITE_POS', '.sprite_pos 0, 152, 100'], ['WAIT_RASTER', '.wait_raster $FF'], ['DELAY', '.delay 8'],
    ['JOYSTICK', '.joystick 2, 0'], ['MOUSE', '.mouse 2, 0, FD, FE'], ['MAP_COPY', '.map_copy $C000, $0400, 1000'],
    ['MAP_COPY16X16', '.map_copy16x16 $3000, 12, 4'], ['SPRITE_ANIM', '.sprite_anim 0, $C100, 4, $FB'], ['SCORE_BCD', '.score_bcd $C200, 4, 100, $0400'],
    ['LOADFILE', '.loadfile "DATA", 8'], ['EXODECRUNCH', '.exodecrunch depacker=$B000'], ['REU_FETCH', '.reu_fetch $C000, $0000, 0, $0100'],
    ['TURBO_SET', '.turbo_set 7,0'], ['TURBO_ENABLE', '.turbo_enable on'], ['CONST', '.const MY_CONST = $0000'], ['VAR', '.var my_var'],
    ['IF_X', '.if X == #$00'], ['WHILE_Y', '.while Y == #$00'], ['UNTIL_A', '.until A == #$00'], ['MEMCPY', '.memcpy src=$C000, dst=$0400, size=$100'],
    ['MEMSET', '.memset addr=$0400, value=$20, size=$3E8'], ['PRINT_CHAR', '.print_char $41'], ['SET_BG', '.set_bg $00'],
    ['IRQ_SETUP', '.irq_setup handler=my_irq, raster=$FA'], ['RAND', '.rand $FB'], ['ORG', '* = $0900'], ['LABEL', 'start:'], ['REGION', '.region region'],
  ];
  for (const [mnemonic, line] of rows) assert.equal(_blockToExpertLine(palette(mnemonic)), line, mnemonic);
  const empty = [
    [kind('ORG', { isOrgMacro: true }), '* = $0801'], [kind('LOOP', { isLoopMacro: true }), '.loop X, $0A, loop1'],
    [kind('ENDF', { isEndfMacro: true }), '.endf loop1'], [kind('MACRO', { isMacroDefStart: true }), '.macro myMacro'],
    [kind('INVOKE', { isMacroInvoke: true }), '.invoke myMacro'], [kind('SPRITE_COL', { isSpriteColMacro: true }), '.sprite_col 0, background'],
    [kind('MEMSET', { isMemSetMacro: true }), '.memset addr=$0400, value=$20, size=$3E8'], [kind('PRINT_HEX', { isPrintHexMacro: true }), '.print_hex A'],
    [kind('DEFINE', { isDefineMacro: true }), '.define SYMBOL'], [kind('NOP', {}), '    NOP'], [kind('', {}), '    NOP'],
  ];
  for (const [block, line] of empty) assert.equal(_blockToExpertLine(block), line, line);
});

test('filled blocks and the documented examples', () => {
  const rows = [
    [B.bytes('1,2,3,4,5,6,7,8,9', 'dec'), '.byte $01, $02, $03, $04, $05, $06, $07, $08\n.byte $09'],
    [B.words('1,2,3,4,5', 'dec'), '.word $0001, $0002, $0003, $0004\n.word $0005'],
    [B.bytes('<screen,>screen,3', 'dec'), '.byte <screen, >screen, 3'],
    [B.data('10,200', 'C000', 'dec'), '.data $C000, $0A, $C8'], [B.data('10,C8', 'C000', 'hex'), '.data $C000, $10, $C8'],
    [B.invoke('fade'), '.invoke fade'], [{ ...B.invoke('fade'), invokeSyntax: ':' }, ':fade'], [{ ...B.invoke('fade', '1, 2'), invokeSyntax: 'call' }, '.call fade(1, 2)'],
    [{ ...B.include([]), includeFile: '/x/y/hello.asm' }, '.include "hello.asm"'], [{ ...B.include([]), includeFile: 'C:\\lib\\sub.A65' }, '.include "sub.A65"'], [{ ...B.include([]), includeFile: 'lib.json', includeFileName: 'lib' }, '.include "lib"'],
    [B.ins('LDA', 'immediate', '0', 'hex'), '    LDA #$00'], [B.ins('RTS'), '    RTS'],
    [B.string('HI', 'C000', { charOffset: '80', textCharset: 'lower' }), '.string $C000, "HI", 80, lower'],
    [{ ...B.string('HI', 'C000'), macroLabel: 'msg' }, '.string $C000, "HI" :msg'],
    [kind('MAP_COPY', { isMapCopyMacro: true, mapCopySrc: 'C000', mapCopyDst: '0400', mapCopySize: 1000, mapCopyCombined: true }), '.map_copy $C000, $0400, 1000, auto, $D800'],
    [kind('MAP_COPY16X16', { isMapCopy16Macro: true, map16Src: '3000', map16Col: 12, map16Row: 4, map16ScreenDst: '0800' }), '.map_copy16x16 $3000, 12, 4, $0800'],
    [kind('MAP_COPY16X16', { isMapCopy16Macro: true, map16Src: 'FF80', map16Col: 1, map16Row: 2, map16ColorDst: 'DA00' }), '.map_copy16x16 $FF80, 1, 2, $0400, $0080, $DA00'],
    [kind('PETSCII', { isPetsciiMacro: true, rawOperand: 'Hi', petsciiAddress: 'C000', petsciiCharset: 'lower', petsciiNullTerminated: true, macroLabel: 'p' }), '.petscii $C000, "Hi", lower, null :p'],
    [kind('TEXT', { isTextMacro: true, rawOperand: 'A', textX: '1', textY: '2', charOffset: '40', textCharset: 'upper' }), '.text 1, 2, "A", 40'],
    [kind('VAR', { isVarMacro: true, varName: 'buf', varSize: '16' }), '.var buf, 16'],
    [kind('SPRITE_INIT', { isSpriteInitMacro: true, spriteNum: '1', spriteColor: '2', spriteDataPage: '80', spriteMulticolor: true }), '.sprite_init 1, 2, $80, multicolor'],
    [kind('IF_A', { isRuntimeIfMacro: true, runtimeIfReg: 'a', runtimeIfOp: '=', rawOperand: '10', base: 'dec' }), '.if A == 10'],
  ];
  for (const [block, line] of rows) assert.equal(_blockToExpertLine(block), line, line);
  assert.equal(_blockToExpertSourceLine({ ...B.ins('NOP'), inlineComment: ' note ' }), '    NOP ; note');
  assert.equal(_blockToExpertSourceLine({ ...B.ins('BLANK'), isBlankLine: true, inlineComment: 'note' }), '; note');
  // line breaks in comments never turn into code lines
  assert.equal(_blockToExpertSourceLine({ ...B.ins('NOP'), inlineComment: 'a\nJMP $0' }), '    NOP ; a JMP $0');
  assert.equal(_blockToExpertLine(B.comment('a\r\n    JMP $0')), '; a\n;     JMP $0');
});

// Each row: a block whose plain writing the reader would take as something else, and what must come back.
test('every value is written so that the reader takes it back to the same mode, value and meaning', () => {
  const cases = [
    { block: B.ins('LDA', 'absolute', '12', 'dec'), line: '    LDA $000C', back: { addressingMode: 'absolute', rawOperand: '000C' } },
    { block: B.ins('JMP', 'indirect', '788', 'dec'), line: '    JMP ($0314)', back: { addressingMode: 'indirect', rawOperand: '0314' } },
    { block: B.ins('LDA', 'zeroPageX', '1010', 'bin'), line: '    LDA $0A,X', back: { addressingMode: 'zeroPageX', rawOperand: '0A' } },
    { block: B.ins('LDA', 'zeroPageX', 'counter', 'hex'), line: '    LDA @b counter,X', back: { addressingMode: 'zeroPageX', rawOperand: 'counter' } },
    { block: B.ins('LDA', 'zeroPage', '300', 'dec'), line: '    LDA @b $12C', back: { addressingMode: 'zeroPage', rawOperand: '12C' } },
    { block: B.ins('LDA', 'indirectY', '300', 'dec'), line: '    LDA ($12C),Y', back: { addressingMode: 'indirectY', rawOperand: '12C' } },
    { block: B.ins('LDA', 'zeroPageX', '$F0+1', 'hex'), line: '    LDA @b $F0+1,X', back: { addressingMode: 'zeroPageX', rawOperand: '$F0+1' } },
    { block: B.ins('STX', 'zeroPage', 'ptr * 2', 'hex'), line: '    STX @b ptr * 2', back: { addressingMode: 'zeroPage', rawOperand: 'ptr * 2' } },
    { block: B.ins('LDA', 'absolute', '$F0+1', 'hex'), line: '    LDA $00F1', back: { addressingMode: 'absolute', rawOperand: '00F1' } },
    { block: B.ins('BNE', 'relative', '-3', 'dec'), line: '    BNE -3', back: { addressingMode: 'relative', rawOperand: '-3', base: 'dec' } },
    { block: B.ins('LDA', 'immediate', '101', 'bin'), line: '    LDA #%00000101', back: { rawOperand: '00000101', base: 'bin' } },
    { block: B.loop('l1', '10'), line: '.loop X, $10, l1', back: { loopCount: '10' } },
    { block: { ...B.loop('l1', '10'), base: 'dec' }, line: '.loop X, $0A, l1', back: { loopCount: '0A' } },
    { block: B.fill('10,FF', 'hex'), line: '.fill 10, 255', back: { rawOperand: '10, 255', base: 'dec' } },
    { block: B.align('40', 'hex'), line: '.align $40', back: { rawOperand: '40', base: 'hex' } },
    { block: B.org('99999'), line: '* = 99999', back: { orgAddress: '99999' } },
    { block: B.string('x', '49152'), line: '.string $C000, "x"', back: { stringAddress: '$C000' } },
    { block: B.bytes('1,counter', 'dec'), line: '.byte $01, counter', back: { rawOperand: '01,counter', base: 'hex' } },
    { block: B.string('say "hi" \\o/', 'C000'), line: '.string $C000, "say \\"hi\\" \\\\o/"', back: { rawOperand: 'say "hi" \\o/' } },
    { block: kind('IF_A', { isRuntimeIfMacro: true, runtimeIfReg: 'A', runtimeIfOp: '==', rawOperand: '10', base: 'hex' }), line: '.if A == $10', back: { rawOperand: '$10', base: 'hex' } },
    { block: kind('MEMSET', { isMemSetMacro: true, memsetDst: '1024', memsetValue: '32', memsetSize: '1000', base: 'dec' }), line: '.memset addr=$0400, value=$20, size=$3E8', back: { memsetSize: '$3E8' } },
  ];
  for (const { block, line, back } of cases) {
    assert.equal(_blockToExpertLine(block), line);
    const [read] = parseExpertText(line);
    for (const [k, v] of Object.entries(back)) assert.equal(read[k], v, `${line}: ${k}`);
  }
  // a label whose name is made of hex digits stays a name; without such a label the digits are a number
  const withLabel = [B.label('beef'), B.ins('JMP', 'absolute', 'beef', 'hex')];
  assert.equal(_expertProgramText(withLabel), 'beef:\n    JMP beef');
  assert.equal(_expertProgramText([B.ins('JMP', 'absolute', 'beef', 'hex')]), '    JMP $BEEF');
});
