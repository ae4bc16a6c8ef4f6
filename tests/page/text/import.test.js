// Foreign sources: the line forms, the addressing-mode table in both letter
// cases, the list and scalar rules, the token normalisers, and a long
// hostile operand read in linear time.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { installEnglish } from '../support/asm-env.js';
import {
  parseAsmText, _importParseScalar, _importDetectListBase, _importNormalizeAddressToken, _importNormalizeSizeToken,
  _importMakeByte, _importMakeWord, _importMakeConst,
} from '../../../page/js/text/import.js';
import { _importMakeInstruction } from '../../../page/js/asm/import-instruction.js';
import { BRANCH_IMPORT_SET } from '../../../page/js/asm/layout.js';

before(installEnglish);

const summary = (b) => `${b.mnemonic}${b.addressingMode && b.addressingMode !== 'implied' ? ` ${b.addressingMode}` : ''}${b.rawOperand ? ` ${b.rawOperand}` : ''}${b.base && b.base !== 'hex' ? ` (${b.base})` : ''}`;
const read = (line) => parseAsmText(line).map(summary);

test('the line forms of ACME-style and plain sources', () => {
  const rows = [
    ['!byte $01,$02', ['BYTE 01,02']], ['!word $C000', ['WORD C000']], ['!fill 10, 0', ['FILL 10, 0 (dec)']],
    ['!align 256', ['ALIGN 256 (dec)']], ['!bin "x.bin"', ['INCBIN']], ['count = %1010', ['CONST 1010 (bin)']],
    ['.word %1010', ['WORD A']], ['.byte 1, $FF', ['BYTE 1,$FF (dec)']], ['tab: .word 1, 2', ['LABEL tab', 'WORD 1,2 (dec)']],
    ['buf: .fill $10, 0', ['LABEL buf', 'FILL $10, 0']], ['msg: .byte "A"', ['LABEL msg', 'BYTE 41']],
    ['vec .equ $0314', ['CONST 0314']], ['@loop: DEX', ['LABEL @loop', 'DEX']], ['.local', ['LABEL local']],
    ['-', ['LABEL -']], ['+ LDA $D012', ['LABEL +', 'LDA absolute D012']], ['.loc: lda #1', ['LABEL loc', 'LDA immediate 1 (dec)']],
    ['label: .align 4', ['LABE absolute l: .align 4']], ['$1000 junk', ['COMMENT $1000 junk (comment)']],
    ['ldx #0 ; hi', ['LDX immediate 0 (dec)', 'COMMENT hi (comment)']],
    // labels without a colon: a first word that is no instruction, alone or before an instruction or a directive
    ['start', ['LABEL start']], ['out', ['LABEL out']], ['nop', ['NOP']], ['loop lda #1', ['LABEL loop', 'LDA immediate 1 (dec)']],
    ['loop\tbne loop ; again', ['LABEL loop', 'BNE relative loop', 'COMMENT again (comment)']], ['tab !byte 1, 2', ['LABEL tab', 'BYTE 1,2 (dec)']],
    ['here !zone', ['LABEL here', 'COMMENT !zone (comment)']], ['foo bar baz', ['FOO absolute bar baz']], ['lda#1', ['LDA immediate 1 (dec)']],
    // an origin line, indented or not, and other assemblers' words that have no form here
    ['* = $c000', ['ORG']], ['*=49152 ; code', ['ORG', 'COMMENT code (comment)']], ['!cpu 6510', ['COMMENT !cpu 6510 (comment)']],
    ['!to "x.prg", cbm', ['COMMENT !to "x.prg", cbm (comment)']],
    // text as the bytes of its characters, numbers between
    ['!text "Hi", 13, $0', ['BYTE 48,69,0D,00']], ['!tx "a,b"', ['BYTE 61,2C,62']], ['!text "x", foo', ['COMMENT !text "x", foo (comment)']],
  ];
  for (const [line, blocks] of rows) assert.deepEqual(read(line), blocks, line);
  const incbin = parseAsmText('!binary "x.bin", $3')[0];
  assert.deepEqual([incbin.incBinFileName, incbin.incBinAddress], ['x.bin', '$0003']);
  assert.equal(parseAsmText('!bin "x.bin"')[0].incBinAddress, '$C000');
  assert.equal(parseAsmText('-')[0].description, 'Anonymous local label');
  assert.deepEqual(['  * = $c000', '*=49152', '* = 2049'].map((l) => parseAsmText(l)[0].orgAddress), ['C000', 'C000', '0801']);
});

test('!align with an and-mask, zero and a zero fill aligns to the mask plus one', () => {
  assert.deepEqual(read('!align 255, 0, 0'), ['ALIGN 256 (dec)']);
  assert.deepEqual(read('!align $ff, 0, 0'), ['ALIGN 100']);
  // without the fill value the other assembler fills with NOP: not read, and said so
  for (const line of ['!align 255, 0', '!align 254, 0', '!align 255, 1', '!align 255, 0, $ea', '!align 1, 2, 3, 4']) {
    const b = parseAsmText(line)[0];
    assert.deepEqual([b.isComment, b.validationError], [true, '!align is not read.'], line);
  }
});

test('addressing modes of operands, in both letter cases', () => {
  const rows = [
    ['LDA', '#%101', 'immediate 101 (bin)'], ['LDA', '#$ff', 'immediate FF'], ['LDA', '#10', 'immediate 10 (dec)'], ['LDA', '#<msg', 'immediate <msg'],
    ['LDA', '($fb,X)', 'indirectX FB'], ['LDA', '( $FB , x )', 'indirectX FB'], ['LDA', '($fb),y', 'indirectY FB'],
    ['STA', '$40,X', 'zeroPageX 40'], ['STA', '$0040,x', 'absoluteX 0040'], ['LDA', '12,x', 'zeroPageX 12 (dec)'], ['LDA', '300,X', 'absoluteX 300 (dec)'],
    ['LDX', '$40,Y', 'zeroPageY 40'], ['LDA', '$40,y', 'absoluteY 40'], ['LDA', '7,Y', 'absoluteY 7 (dec)'],
    ['BNE', '$10', 'relative 10'], ['LDA', '$40', 'zeroPage 40'], ['LDA', '$0040', 'absolute 0040'],
    ['JMP', '($0314)', 'indirect 0314'], ['JMP', '(vector)', 'indirect vector'], ['LDA', '(.ptr,x)', 'indirectX ptr'], ['LDA', '(source),Y', 'indirectY source'],
    ['LDA', 'table + $10 , x', 'absoluteX table + $10'], ['LDA', 'table-2,Y', 'absoluteY table-2'], ['JSR', '.sub', 'absolute sub'],
    ['LDA', 'counter', 'absolute counter'], ['JMP', '@near', 'absolute @near'], ['BNE', '-', 'relative -'], ['BEQ', '+', 'relative +'],
    ['LDA', '200', 'zeroPage 200 (dec)'], ['LDA', '256', 'absolute 256 (dec)'], ['BCC', '5', 'relative 5 (dec)'], ['BCC', '-5', 'relative -5 (dec)'],
    ['LDA', 'a*2', 'absolute a*2'], ['ASL', 'A', ''], ['NOP', '', ''],
    // "@b" keeps the zero-page form of a name, and of a value that does not fit (which then reports it)
    ['LDA', '@b counter', 'zeroPage counter'], ['LDA', '@b ptr+1,x', 'zeroPageX ptr+1'], ['LDX', '@b zp,y', 'zeroPageY zp'],
    ['LDA', '@b $1234', 'zeroPage 1234'], ['LDA', '@b beef', 'zeroPage beef (dec)'], ['LDA', '(beef),y', 'indirectY beef (dec)'],
  ];
  for (const [mnemonic, operand, want] of rows) {
    for (const text of [operand, operand.toLowerCase(), operand.toUpperCase()]) {
      const b = _importMakeInstruction(mnemonic, text, BRANCH_IMPORT_SET);
      const got = summary(b).slice(mnemonic.length + 1);
      // names keep their letters; only hex digits and register letters change case
      assert.equal(got.toUpperCase(), want.toUpperCase(), `${mnemonic} ${text}`);
      assert.equal(got.replace(/ .*/, ''), want.replace(/ .*/, ''), `${mnemonic} ${text}`);
    }
  }
});

test('the operand reader takes time in proportion to the operand', () => {
  // these inputs were quadratic before: a run of "(", of blanks, of signs and blanks
  for (const operand of ['('.repeat(100000), ' '.repeat(100000) + ',x', '+ '.repeat(50000) + '1', `a${' '.repeat(100000)}`, `(${' '.repeat(100000)}`]) {
    const b = _importMakeInstruction('LDA', operand, BRANCH_IMPORT_SET);
    assert.equal(typeof b.addressingMode, 'string');
  }
});

test('scalar and list rules; names and expressions keep their letters', () => {
  assert.deepEqual(['%101', '$ff', '0xAb', '42', 'counter', 'beef', 'a+1'].map(_importParseScalar), [
    { base: 'bin', digits: '101' }, { base: 'hex', digits: 'FF' }, { base: 'hex', digits: 'AB' }, { base: 'dec', digits: '42' },
    { base: 'hex', digits: 'counter' }, { base: 'hex', digits: 'BEEF' }, { base: 'hex', digits: 'a+1' },
  ]);
  const lists = [
    ['', { base: 'hex', digits: '' }], ['<x, >x.y, 3', { base: 'dec', digits: '<x,>x.y,3' }], ['%1, %10', { base: 'bin', digits: '1,10' }],
    ['1, 2,,3', { base: 'dec', digits: '1,2,3' }], ['$ff, 0x1a', { base: 'hex', digits: 'FF,1A' }], ['10, $ff', { base: 'dec', digits: '10,$FF' }], ['$30+5, %101', { base: 'dec', digits: '$30+5,%101' }],
    ['counter, $ff', { base: 'hex', digits: 'counter,FF' }],
  ];
  for (const [list, want] of lists) assert.deepEqual(_importDetectListBase(list), want, list);
  assert.equal(_importMakeByte('$ff, counter').operand, '$FF, counter');
  assert.deepEqual([_importMakeWord('%1010, %1').rawOperand, _importMakeWord('%1010').base], ['A,1', 'hex']);
  assert.equal(_importMakeConst('c', '$10').constValue, 16);
});

test('address and size tokens', () => {
  assert.deepEqual(['$c000', ' 0400 ', 'screen', '$$1'].map(_importNormalizeAddressToken), ['C000', '0400', 'screen', '$1']);
  // a bare decimal size means that number: stored so that the block's hex base reads it the same
  assert.deepEqual(['$3e8', '1000', '3e8', 'buffer_size', 'n*2'].map(_importNormalizeSizeToken), ['$3E8', '$3E8', '$3E8', 'buffer_size', 'n*2']);
});
