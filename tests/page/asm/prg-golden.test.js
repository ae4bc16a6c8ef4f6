// Whole programs built as PRG files and compared byte for byte, load address
// included, with what 64tass makes of the same program written as source.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { doc } from '../../../page/js/model/state.js';
import { parseUserMacros } from '../../../page/js/model/user-macros.js';
import { opcodeMap } from '../../../page/js/model/catalogue.js';
import { assembleProgramToPrg, _buildAutostartPrgCore, buildBasicSysStub } from '../../../page/js/asm/prg.js';
import { installEnglish, resetDocument, has64tass, MISSING_64TASS, assemble64tass, hex, inputs } from '../support/asm-env.js';
import { programSource } from '../support/to-64tass.js';
import * as B from '../support/blocks.js';

beforeEach(() => {
  installEnglish();
  resetDocument();
});

function build(blocks, run) {
  doc.program = blocks;
  parseUserMacros();
  const r = run();
  assert.ok(r.ok, r.ok ? '' : r.errors.map((e) => e.text).join('\n'));
  return [...r.bytes];
}

function compare(blocks, run, sourceOptions = {}, sourceBlocks = blocks) {
  const ours = build(blocks, run);
  const theirs = assemble64tass(programSource(sourceBlocks, sourceOptions));
  assert.equal(ours.length, theirs.length, 'file length');
  assert.equal(hex(ours), hex(theirs));
}

// One instruction per opcode, operands in every base and form.
function everyModeProgram() {
  const operands = {
    immediate: [['10', 'hex'], ['%1010', 'dec'], ['200', 'dec'], ['<target', 'hex'], ['>target', 'hex'], ['#$7F', 'bin']],
    zeroPage: [['FB', 'hex'], ['251', 'dec'], ['11111011', 'bin'], ['zp', 'hex']],
    zeroPageX: [['FB', 'hex'], ['zp', 'hex']], zeroPageY: [['02', 'hex']],
    absolute: [['D020', 'hex'], ['53280', 'dec'], ['12', 'hex'], ['target', 'hex'], ['target+$10', 'hex'], ['*', 'hex']],
    absoluteX: [['0400', 'hex'], ['target', 'hex']], absoluteY: [['0400', 'hex'], ['7', 'dec']],
    indirectX: [['FB', 'hex']], indirectY: [['zp', 'hex']], indirect: [['0314', 'hex'], ['target', 'hex']],
    relative: [['target', 'hex'], ['-', 'hex'], ['+', 'hex'], ['*', 'hex'], ['-3', 'dec']], implied: [['', 'hex']],
  };
  const blocks = [B.org('C000'), B.constant('zp', 'FB'), B.anon('-'), B.ins('NOP')];
  let n = 0;
  for (const [mn, row] of Object.entries(opcodeMap)) {
    for (const mode of Object.keys(row)) {
      const list = operands[mode];
      const [raw, base] = list[n++ % list.length];
      if (mode === 'relative' && raw === '+') {
        blocks.push(B.ins(mn, mode, raw, base), B.anon('+'));
      } else if (mode === 'relative' && raw === 'target') {
        blocks.push(B.label(`near${n}`), B.ins(mn, mode, `near${n}`, base));
      } else blocks.push(B.ins(mn, mode, raw, base));
      // a "-" reference does not see a label at its own address, so keep one byte between
      if (mode === 'relative') blocks.push(B.anon('-'), B.ins('NOP'));
    }
  }
  blocks.push(B.label('target'), B.ins('RTS'));
  return blocks;
}

test('every opcode and addressing mode, labels and anonymous labels', (t) => {
  if (!has64tass()) return t.skip(MISSING_64TASS);
  compare(everyModeProgram(), () => assembleProgramToPrg(inputs()));
});

const sid = (sidLoadAddress, sidCustomAddress) => ({
  ...B.ins('SID'), isSidMacro: true, sidFile: 'tune.sid', sidFileName: 'tune.sid', sidBytes: [0x4C, 0x00, sidLoadAddress >> 8], sidLoadAddress, sidCustomAddress,
});

test('every data directive, TABLE, ALIGN and placed data', (t) => {
  if (!has64tass()) return t.skip(MISSING_64TASS);
  const blocks = [
    B.org('1000'), B.label('start'), B.bytes('01,FF,$80,%101,<start,>start'), B.bytes('1,255', 'dec'), B.bytes('101', 'bin'),
    B.words('D020,$0400,0x10'), B.words('1000,65535', 'dec'), B.fill('4,i*2'), B.fill('3,$EA'), B.fill('2, 255', 'dec'),
    B.align('256'), B.ins('NOP'), B.align('10', 'hex'), B.text('HELLO', 3, 2), B.string('AB', 'C000', { charOffset: '80' }),
    B.data('1,2,FF', 'C100'), B.table('tab', '2000'), B.bytes('10,20,30'), B.ins('LDA', 'absoluteX', 'tab'),
    B.rawBytes('DE,AD,<tab', '3000'), B.rawText('HI', '3010', { charOffset: '01' }), B.petscii('Hello', '3020', true),
    B.incbin([1, 2, 3, 4], '$3030'), sid(0x3040, ''), sid(0x5000, '$3050'), B.ins('RTS'),
  ];
  compare(blocks, () => assembleProgramToPrg(inputs()));
});

test('ORG sections and included files, with and without an address', (t) => {
  if (!has64tass()) return t.skip(MISSING_64TASS);
  const lib = [B.org('8000'), B.label('libentry'), B.ins('LDA', 'immediate', '01'), B.ins('RTS')];
  const inline = [B.ins('INX'), B.ins('INY')];
  const blocks = [B.org('2000'), B.ins('JSR', 'absolute', 'libentry'), B.include(lib, '$4000'), B.include(inline), B.ins('JMP', 'absolute', 'far'),
    B.org('3000'), B.label('far'), B.ins('BNE', 'relative', 'far'), B.ins('RTS')];
  compare(blocks, () => assembleProgramToPrg(inputs()));
});

test('autostart builds with a 4- and a 5-digit SYS line, and with BASIC SYS off', (t) => {
  if (!has64tass()) return t.skip(MISSING_64TASS);
  const prog = (address) => [B.org(address), B.label('loop'), B.ins('INC', 'absolute', 'D020'), B.ins('JMP', 'absolute', 'loop')];
  compare(prog('0801'), () => _buildAutostartPrgCore(inputs({ basicSys: true })), { sys: 2061 }, prog('080D'));
  compare(prog('1000'), () => _buildAutostartPrgCore(inputs({ basicSys: true })), { sys: 4096 });
  compare(prog('C000'), () => _buildAutostartPrgCore(inputs({ basicSys: true })), { sys: 49152 });
  compare(prog('0801'), () => _buildAutostartPrgCore(inputs({ basicSys: false })), {}, prog('C000'));
  compare(prog('2000'), () => _buildAutostartPrgCore(inputs({ basicSys: false })), {}, prog('2000'));
});

test('BASIC start lines equal 64tass for 4- and 5-digit SYS addresses', (t) => {
  if (!has64tass()) return t.skip(MISSING_64TASS);
  for (const sys of [2061, 4096, 49152, 65535]) {
    assert.equal(hex([...buildBasicSysStub(sys)]), hex(assemble64tass(programSource([], { sys }))), `SYS ${sys}`);
  }
});

// Macro programs with their 64tass source written by hand: invocations that repeat their arguments
// or alternate them, arguments that change the addressing mode, local labels of every invocation,
// and arguments naming a CONST or a label defined further down.
const POKE = [B.macro('poke', 'addr, val'), B.ins('LDA', 'immediate', '{val}'), B.ins('STA', 'absolute', 'addr'), B.endm()];
const POKE_SOURCE = ['poke .macro addr, val', '  lda #\\val', '  sta \\addr', '  .endm'];
const WAIT = [B.macro('wait', 'n'), B.ins('LDX', 'immediate', '{n}'), B.label('loop'), B.ins('DEX'), B.ins('BNE', 'relative', 'loop'),
  B.ins('JMP', 'absolute', 'loop'), B.endm()];
const WAIT_SOURCE = ['wait .macro n', '  ldx #\\n', 'loop', '  dex', '  bne loop', '  jmp loop', '  .endm'];
const macroCases = [
  ['the same arguments again, between others', [...POKE, B.org('1000'), B.invoke('poke', '$D020, 1'), B.invoke('poke', '$D021, 2'),
    B.invoke('poke', '$D020, 1'), B.invoke('poke', '$D020, 1'), B.ins('RTS')],
  [...POKE_SOURCE, '* = $1000', '  #poke $D020, 1', '  #poke $D021, 2', '  #poke $D020, 1', '  #poke $D020, 1', '  rts']],
  ['an argument that makes zero page, then one that does not, then the first again', [...POKE, B.org('1000'), B.invoke('poke', '$FB, 1'),
    B.invoke('poke', '$D020, 1'), B.invoke('poke', '$FB, 1'), B.ins('RTS')],
  [...POKE_SOURCE, '* = $1000', '  #poke $FB, 1', '  #poke $D020, 1', '  #poke $FB, 1', '  rts']],
  ['a local label in every invocation with the same arguments', [...WAIT, B.org('2000'), B.invoke('wait', '3'), B.invoke('wait', '3'),
    B.invoke('wait', '4'), B.ins('RTS')],
  [...WAIT_SOURCE, '* = $2000', '  #wait 3', '  #wait 3', '  #wait 4', '  rts']],
  ['arguments naming a CONST and a label defined further down', [...POKE, B.org('3000'), B.invoke('poke', 'fwd, 5'), B.invoke('poke', 'fwd, 5'),
    B.invoke('poke', 'later, 6'), B.label('later'), B.ins('RTS'), B.constant('fwd', 'later+2')],
  [...POKE_SOURCE, '* = $3000', '  #poke fwd, 5', '  #poke fwd, 5', '  #poke later, 6', 'later', '  rts', 'fwd = later+2']],
];

test('macro invocations equal 64tass, arguments repeated or not', (t) => {
  if (!has64tass()) return t.skip(MISSING_64TASS);
  for (const [name, blocks, source] of macroCases) {
    const ours = build(blocks, () => assembleProgramToPrg(inputs()));
    assert.equal(hex(ours), hex(assemble64tass(`  .cpu "6502i"\n${source.join('\n')}\n`)), name);
  }
});
