import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { doc } from '../../../page/js/model/state.js';
import { parseUserMacros } from '../../../page/js/model/user-macros.js';
import { getProgramLayout } from '../../../page/js/asm/layout.js';
import { buildLabelMap } from '../../../page/js/asm/labels.js';
import { compileLineBytes, registerMacroGenerator, macroGenerators } from '../../../page/js/asm/encoder.js';
import {
  assembleProgramToPrg, _buildAutostartPrgCore, _getEmbeddedBasicSysAddress, buildAutostartPrgForEmulator, setProgramSources,
} from '../../../page/js/asm/prg.js';
import { getMemoryUsage, getDeferredMemorySections, mergeMemoryRanges, countRangeBytes, detectMemoryOverlaps } from '../../../page/js/asm/memory.js';
import { escapeHtmlAttribute } from '../../../page/js/views/html.js';
import { installEnglish, resetDocument, hex, inputs } from '../support/asm-env.js';
import * as B from '../support/blocks.js';

// the listing index the builds below are given (block id -> listing lines)
let listingIndex = null;
const setListingIndexProvider = (fn) => {
  listingIndex = fn;
};

beforeEach(() => {
  installEnglish();
  resetDocument();
  setListingIndexProvider(null);
});

function program(blocks) {
  doc.program = blocks;
  parseUserMacros();
}
function lineBytes(blocks, index) {
  program(blocks);
  const layout = getProgramLayout(inputs());
  const labels = buildLabelMap(layout);
  const line = layout.lines[index];
  const r = compileLineBytes(line, labels, inputs());
  return r.ok ? hex(r.bytes) : r.error;
}
const prg = (blocks, run = () => assembleProgramToPrg(inputs({ listingIndex }))) => {
  program(blocks);
  return run();
};

describe('encoder', () => {
  const cases = [
    ['LDA zeroPageX $10', [B.ins('LDA', 'zeroPageX', '$10')], 0, 'B5 10'],
    ['STA absoluteY', [B.ins('STA', 'absoluteY', 'C000')], 0, '99 00 C0'],
    ['JMP indirect', [B.ins('JMP', 'indirect', '0314')], 0, '6C 14 03'],
    ['BNE *', [B.ins('BNE', 'relative', '*')], 0, 'D0 FE'],
    ['BNE - to the nearest label below', [B.org('0900'), B.anon(), B.fill('80,0'), B.anon(), B.fill('16,0'), B.ins('BNE', 'relative', '-')], 5, 'D0 EE'],
    ['BNE + with none after', [B.ins('BNE', 'relative', '+')], 0, 'Anonymous label "+" not found.'],
    ['JMP * at $C000', [B.org('C000'), B.ins('JMP', 'absolute', '*')], 1, '4C 00 C0'],
    ['LDA #label', [B.ins('LDA', 'immediate', 'vec'), B.label('vec')], 0, 'A9 03'],
    ['a label above $FF in zero-page mode gives its low byte', [B.ins('LDA', 'zeroPage', 'vec'), B.label('vec')], 0, 'A5 03'],
    ['a label spelled as a number wins over the number', [B.ins('STA', 'zeroPage', 'FB'), B.label('FB')], 0, '85 03'],
    ['a label spelled as an address wins over the address', [B.ins('JMP', 'absolute', 'C000'), B.label('C000')], 0, '4C 04 08'],
    // a computed operand the mode cannot hold is refused, as other assemblers refuse it, never cut
    ['an immediate sum above $FF', [B.ins('LDA', 'immediate', '200+100')], 0, 'The operand of LDA gives $12C, which does not fit a byte (-128..255); write <(…) or >(…) for one of its bytes.'],
    ['an immediate label and a distance', [B.ins('LDA', 'immediate', 'vec+1'), B.label('vec')], 0, 'The operand of LDA gives $804, which does not fit a byte (-128..255); write <(…) or >(…) for one of its bytes.'],
    ['a pointer past the zero page', [B.ins('LDA', 'indirectY', '$F0+$20')], 0, 'The operand of LDA gives $110, which does not fit a byte (0..255); write <(…) or >(…) for one of its bytes.'],
    ['a zero-page sum below 0', [B.ins('STA', 'zeroPage', 'vec-vec-1'), B.label('vec')], 0, 'The operand of STA gives -1, which does not fit a byte (0..255); write <(…) or >(…) for one of its bytes.'],
    ['an address past $FFFF', [B.ins('JMP', 'absolute', '$FFFF+2')], 0, 'The operand of JMP gives $10001, which does not fit an address (0..$FFFF).'],
    ['a negative immediate value', [B.ins('LDA', 'immediate', '0-1')], 0, 'A9 FF'],
    ['a zero-page expression', [B.ins('LDA', 'zeroPageX', '$F0+$0B')], 0, 'B5 FB'],
    ['"*" and a distance', [B.org('C000'), B.ins('JMP', 'absolute', '*+3')], 1, '4C 03 C0'],
    // a CONST of a later label has no value where it stands: the message says why, not that it is undefined
    ['a CONST of "*" alone is its line\'s address', [B.org('C000'), B.ins('NOP'), B.constant('here', '*'), B.ins('JMP', 'absolute', 'here')], 3, '4C 01 C0'],
    ['a CONST of a label further down', [B.constant('len', 'fin-1'), B.ins('LDX', 'immediate', 'len'), B.label('fin')], 1,
      'Cannot run: the operand for LDX cannot be resolved to an address or value. CONST len has no value here: it uses fin, which is defined further down, and a CONST reads only the labels above it.'],
    ['a CONST of a name defined nowhere', [B.constant('len', 'nowhere+1'), B.ins('LDX', 'immediate', 'len')], 1,
      'Cannot run: the operand for LDX cannot be resolved to an address or value. Undefined label: nowhere.'],
    ['TEXT at 1,1', [B.text('AB', 1, 1)], 0, 'A9 01 8D 29 04 A9 02 8D 2A 04'],
    ['STRING with offset', [{ ...B.string('A', 'C000'), charOffset: '80' }], 0, 'A9 81 8D 00 C0'],
    ['DATA', [B.data('1,2', 'C000')], 0, 'A9 01 8D 00 C0 A9 02 8D 01 C0'],
    ['WORD', [B.words('$D020')], 0, '20 D0'],
    ['FILL i*2', [B.fill('4,i*2')], 0, '00 02 04 06'],
    ['FILL -1 and 200.7', [B.fill('2,i*201.7-1')], 0, 'FF C8'],
    // one value for every byte must fit it, also when only the build knows it
    ['FILL 300', [B.fill('3,300')], 0, 'FILL value must be a byte between 0 and 255.'],
    ['FILL -1', [B.fill('2,-1')], 0, 'FILL value must be a byte between 0 and 255.'],
    ['FILL of a label above $FF', [B.fill('2,vec'), B.label('vec')], 0, 'FILL value must be a byte between 0 and 255.'],
    ['FILL of a sum above $FF', [B.fill('2,$80+$80')], 0, 'FILL value must be a byte between 0 and 255.'],
    ['FILL of a label\'s low byte', [B.fill('2,<vec'), B.label('vec')], 0, '03 03'],
    ['FILL 255', [B.fill('2,255')], 0, 'FF FF'],
    ['ALIGN at $0805', [B.org('0805'), B.align('256')], 1, Array(251).fill('00').join(' ')],
    ['BYTE with an unknown label', [B.bytes('<nowhere')], 0, 'BYTE macro: unknown label nowhere.'],
    ['RAWBYTES with an unknown label', [B.rawBytes('>nowhere', 'C000')], 0, 'BYTE macro: unknown label nowhere.'],
    ['INVOKE of an unknown macro', [B.invoke('ghost')], 0, 'Unknown macro: ghost. Define a MACRO / ENDM block with this name, or fix the INVOKE name.'],
    ['stored validation error', [{ ...B.bytes('1'), validationError: 'x' }], 0, 'Cannot compile: invalid operand on the BYTE line. x'],
    ['stale error of an instruction is re-checked', [{ ...B.ins('NOP'), validationError: 'old' }], 0, 'EA'],
    ['unsupported mode', [B.ins('STX', 'absoluteX', '1000')], 0, 'STX absoluteX is not wired to the compiler yet.'],
    ['FILL count from a label', [B.fill('n,0'), B.label('n')], 0, 'FILL: the count must be a number or a CONST; labels are not known when the program is laid out.'],
    ['FILL with a count alone', [B.fill('3')], 0, 'FILL macro needs exactly two parameters: count,value.'],
    ['skipped lines emit nothing', [B.ifSym('X'), { ...B.bytes('zz'), validationError: 'bad' }, B.endif()], 1, ''],
  ];
  for (const [name, blocks, index, want] of cases) test(name, () => assert.equal(lineBytes(blocks, index), want));

  test('a macro kind without a generator is refused, never given wrong bytes', () => {
    const end = macroGenerators.get('isEndMacro');
    macroGenerators.delete('isEndMacro');
    try {
      assert.equal(lineBytes([{ ...B.ins('END'), isEndMacro: true }], 0), 'END: this macro cannot be compiled yet.');
    } finally {
      registerMacroGenerator('isEndMacro', end);
    }
  });

  test('invocations inside a macro body are refused in both forms', () => {
    program([B.macro('inner'), B.ins('RTS'), B.endm(), B.macro('outer', 'p'), B.invoke('inner'), B.ins('inner'), B.endm(), B.invoke('outer', '1')]);
    const layout = getProgramLayout(inputs());
    const labels = buildLabelMap(layout);
    const errors = layout.lines.filter((l) => l.block._fromMacro === 'outer').map((l) => compileLineBytes(l, labels, inputs()).error);
    assert.deepEqual(errors, Array(2).fill('INVOKE inside a macro body or an included file is not expanded; invoke inner from the main program.'));
  });

  test('a parameter left unresolved names the line', () => {
    program([B.macro('m', 'v'), B.ins('LDA', 'immediate', '{w}'), B.endm(), B.invoke('m', '1')]);
    const layout = getProgramLayout(inputs());
    const line = layout.lines.find((l) => l.block._fromMacro);
    line.block.validationError = 'x';
    line.block.addressingMode = 'absolute';
    assert.equal(compileLineBytes(line, buildLabelMap(layout), inputs()).error, 'Unresolved macro parameter on the LDA line: {w}');
  });
  test('a program other than the document reads its own CONST values: sizes, bytes and placed data', () => {
    program([B.constant('N', '1')]);
    const other = [B.org('1000'), B.constant('N', '3'), B.fill('N,0'), { ...B.string('A', 'C000'), charOffset: 'N' }];
    const layout = getProgramLayout({ program: other });
    const labels = buildLabelMap(layout);
    assert.equal(layout.lines[2].size, 3);
    assert.deepEqual(layout.lines.slice(2).map((l) => hex(compileLineBytes(l, labels, layout.inputs).bytes)), ['00 00 00', 'A9 04 8D 00 C0']);
    assert.deepEqual(getDeferredMemorySections(layout).map((sec) => sec.bytes), [[4]]);
  });
});

test('a byte list reads as it stands at every assembly: numbers in the list\'s base, names and labels with their values of now', () => {
  // [name, program, line, bytes or error], assembled in this order: the same list text comes back in another program
  const cases = [
    ['hex', [B.bytes('10,20')], 0, '10 20'],
    ['the same list in decimal', [B.bytes('10,20', 'dec')], 0, '0A 14'],
    ['again in hex', [B.bytes('10,20')], 0, '10 20'],
    ['placed data of the same list', [B.data('10,20', 'C000', 'dec')], 0, 'A9 0A 8D 00 C0 A9 14 8D 01 C0'],
    ['a CONST', [B.constant('K', '05'), B.bytes('1,K')], 1, '01 05'],
    ['the CONST changed', [B.constant('K', '06'), B.bytes('1,K')], 1, '01 06'],
    ['a label', [B.bytes('<lab,2'), B.label('lab')], 0, '03 02'],
    ['the label moved', [B.ins('NOP'), B.bytes('<lab,2'), B.label('lab')], 1, '04 02'],
    ['a value beyond a byte', [B.bytes('1,300', 'dec')], 0, 'Every BYTE macro element must be a byte between 0 and 255.'],
    ['the same again', [B.bytes('1,300', 'dec')], 0, 'Every BYTE macro element must be a byte between 0 and 255.'],
  ];
  for (const [name, blocks, index, want] of cases) assert.equal(lineBytes(blocks, index), want, name);
});

describe('PRG builder', () => {
  test('compile errors: every failing line in order, with listing or position tags', () => {
    const bad1 = B.ins('LDA', 'absolute', 'nowhere');
    const bad2 = B.ins('BNE', 'relative', 'far');
    const blocks = [B.org('C000'), bad1, B.ins('NOP'), bad2, B.org('D000'), B.label('far')];
    setListingIndexProvider(() => new Map([[bad1.id, { firstLine: 6, lastLine: 6 }]]));
    const r = prg(blocks);
    assert.equal(r.ok, false);
    assert.deepEqual(r.errors, [
      { text: '[L007] $C000  LDA nowhere — Cannot run: the operand for LDA cannot be resolved to an address or value. Undefined label: nowhere.', asmLine: 7, sourceLine: null },
      { text: '[P004] $C004  BNE far — Label far is too far for the BNE branch.', asmLine: null, sourceLine: null },
    ]);
    assert.equal(r.error, r.errors[0].text);
  });
  test('missing files are reported with every other failing line, in program order', () => {
    const inc = { ...B.include([]), includeFile: '', includeFileName: '', _srcLine: 3 };
    const r = prg([B.org('0801'), B.ins('LDA', 'immediate', '#$100'), inc, { ...B.comment('.foo'), validationError: 'Unknown directive: .foo' },
      B.ins('LDA', 'absolute', 'nowhere')]);
    assert.deepEqual(r.errors.map((e) => [e.text, e.sourceLine]), [
      ['[P002] $0801  LDA #$100 — Cannot compile: invalid operand on the LDA line. This mode expects a value between 0 and 255.', null],
      ['[line 4] INCLUDE — INCLUDE macro needs a file to include.', 3], ['[P004] COMMENT — Unknown directive: .foo', null],
      ['[P005] $0803  LDA nowhere — Cannot run: the operand for LDA cannot be resolved to an address or value. Undefined label: nowhere.', null]]);
    const bin = { ...B.incbin([], 'C000'), incBinFile: '', incBinFileName: '' };
    const sid = { id: 'sid-1', mnemonic: 'SID', isSidMacro: true, sidFile: '', sidFileName: '', sidBytes: [] };
    setListingIndexProvider(() => ({ [sid.id]: { firstLine: 11, lastLine: 11 } }));
    assert.deepEqual(prg([B.org('C000'), bin, sid]).errors, [
      { text: '[P002] INCBIN — INCBIN macro needs a file to include.', asmLine: null, sourceLine: null },
      { text: '[L012] SID — SID macro needs a .sid file to load.', asmLine: 12, sourceLine: null },
    ]);
  });
  test('an INCLUDE whose code cannot be had stops the build at its line, as an unreadable INCBIN does', () => {
    const gone = 'The system cannot find the file specified. (os error 2): not-there.json';
    const unread = (blocks, validationError) => ({ ...B.include(blocks), includeFile: 'not-there.json', includeFileName: 'not-there.json', validationError });
    const leaf = { ...B.include([]), includeFile: 'leaf.json', includeFileName: 'leaf.json' };
    delete leaf.includedBlocks;
    const cases = [
      ['a file that is not there', unread([], gone), `Cannot build: the included file cannot be read, so its code would be missing. ${gone}`],
      ['a file gone since it was read: its old blocks stay on the card', unread([B.ins('INX')], 'Not a valid C64 Quorvel project.'),
        'Cannot build: the included file cannot be read, so its code would be missing. Not a valid C64 Quorvel project.'],
      ['two levels deep: the included file includes another', B.include([B.ins('INX'), leaf]),
        "Cannot build: the included file includes leaf.json in turn, and an included file's own INCLUDE is not built."],
      ['an included INCLUDE naming no file adds nothing', B.include([B.ins('INX'), { ...leaf, includeFile: '', includeFileName: ' ' }]), null],
      ['a file that was read', B.include([B.ins('INX')]), null],
    ];
    for (const [what, inc, error] of cases) {
      const r = prg([B.org('0900'), B.ins('NOP'), inc, B.ins('RTS')]);
      if (error === null) assert.deepEqual([...r.bytes], [0x00, 0x09, 0xEA, 0xE8, 0x60], what);
      else assert.deepEqual(r.errors.map((e) => e.text), [`[P003] INCLUDE — ${error}`], what);
    }
  });
  test('a failing line from a macro expansion or an included file is tagged with its INVOKE or INCLUDE', () => {
    const call = B.invoke('poke', 'nowhere');
    const inc = B.include([B.ins('JMP', 'absolute', 'gone')]);
    const bad = { ...B.ins('LDA', 'absolute', 'nowhere'), _srcLine: 4 };
    setListingIndexProvider(() => new Map([[call.id, { firstLine: 1, lastLine: 3 }], [inc.id, { firstLine: 8, lastLine: 8 }]]));
    const r = prg([B.macro('poke', 'a'), B.ins('STA', 'absolute', '{a}'), B.endm(), B.org('C000'), call, inc, bad]);
    assert.deepEqual(r.errors.map((e) => [e.text.replace(/ — .*/, ''), e.asmLine, e.sourceLine]), [
      ['[L002] $C000  STA nowhere', 2, null], ['[L009] $C003  JMP gone', 9, null], ['[line 5] $C006  LDA nowhere', null, 4]]);
    // a line of the included file read from its text keeps its INCLUDE's tag, not its line in that file
    inc.includedBlocks[0]._srcLine = 0;
    assert.match(prg([B.macro('poke', 'a'), B.ins('STA', 'absolute', '{a}'), B.endm(), B.org('C000'), call, inc, bad]).errors[1].text, /^\[L009\] /);
  });
  test('a label defined twice with different values stops the build, naming both places; the program reads the same otherwise', () => {
    const blocks = [B.org('C000'), B.label('l1'), B.ins('NOP'), B.label('l1'), B.ins('RTS'), B.ins('JMP', 'absolute', 'l1')];
    assert.deepEqual(prg(blocks).errors, [
      { text: '[P004] LABEL — Label "l1" is defined twice, with different values: block 2 and block 4.', asmLine: null, sourceLine: null }]);
    // read from text, the places are the source lines; a line of an included file stands where its INCLUDE does
    const fromText = blocks.map((b, i) => ({ ...b, _srcLine: i + 10 }));
    assert.equal(prg(fromText).error, '[line 14] LABEL — Label "l1" is defined twice, with different values: line 12 and line 14.');
    const inc = B.include([B.label('l1'), B.ins('RTS')]);
    assert.match(prg([B.org('C000'), B.label('l1'), B.ins('NOP'), inc]).error, /"l1" is defined twice, with different values: block 2 and block 4\.$/);
    // with the other failures, in layout order
    assert.deepEqual(prg([B.org('C000'), B.constant('zp', 'FB'), B.ins('LDA', 'absolute', 'nowhere'), B.label('zp')]).errors.map((e) => e.text.slice(0, 6)),
      ['[P003]', '[P004]']);
    assert.equal(prg([B.org('C000'), B.label('l1'), B.label('l1'), B.ins('RTS')]).ok, true, 'the same address twice');
  });
  test('a TABLE or an included file opens its own section', () => {
    const r = prg([B.org('1000'), B.ins('NOP'), B.table('t', '1010'), B.bytes('AA')]);
    assert.equal(hex([...r.bytes]), `00 10 EA ${Array(15).fill('00').join(' ')} AA`);
  });
  test('placed data: sections, chunks, overwrite order and skipped branches', () => {
    const r = prg([B.org('C000'), B.ins('RTS'), B.rawBytes('1,2', '0400'), B.ifSym('NO'), B.rawBytes('9', '0500'), B.endif(),
      B.petscii('HI', 'C001', true), B.org('C000'), B.ins('NOP')]);
    const bytes = [...r.bytes];
    assert.deepEqual(bytes.slice(0, 4), [0x00, 0x04, 1, 2]);
    assert.equal(bytes.length, 2 + 0xC004 - 0x0400);
    assert.deepEqual(bytes.slice(-4), [0xEA, 0x48, 0x49, 0x00]);
    assert.equal(bytes[2 + 0x100], 0);
  });
  test('an empty program is its load address alone; images past $FFFF are refused', () => {
    assert.equal(hex([...prg([B.org('C000')]).bytes]), '00 C0');
    const r = prg([B.org('FFFF'), B.ins('NOP'), B.ins('NOP')]);
    assert.equal(r.error, 'The program reaches past $FFFF ($10000); it does not fit into C64 memory.');
  });
  test('the DELAY routine is placed in the first free gap after the code', () => {
    const r = prg([B.org('C000'), B.delay(), B.ins('RTS'), B.petscii('HI', 'C006', true)]);
    const bytes = [...r.bytes];
    // code $C000-$C005, text $C006-$C008, routine from $C009
    assert.deepEqual(bytes.slice(2, 8), [0xA2, 8, 0x20, 0x09, 0xC0, 0x60]);
    assert.equal(bytes.length, 2 + 9 + 34);
    assert.deepEqual(bytes.slice(-2), [0x60, 0x00]);
    // past $FFFF, or into the KERNAL ROM from a program below it (the I/O area between is no room either)
    for (const [org, after] of [['FFE0', '$FFE5'], ['CFE0', '$CFE5']]) {
      assert.equal(prg([B.org(org), B.delay()]).error, `[P002] $${org}  DELAY 8 — DELAY: no room for the wait routine after the program (it would start at ${after}): `
        + 'it needs 34 bytes of RAM there, clear of the I/O area and of the BASIC and KERNAL ROMs.', org);
    }
  });
  test('every line must emit exactly its layout size', () => {
    registerMacroGenerator('isEndMacro', () => ({ ok: true, bytes: [0x60, 0x60] }));
    try {
      assert.equal(prg([B.org('C000'), { ...B.ins('END'), isEndMacro: true }]).error, '[P002] $C000  END — END: emitted 2 bytes where the layout reserved 1.');
    } finally {
      macroGenerators.delete('isEndMacro');
    }
  });
});

describe('autostart', () => {
  const build = (blocks, on = true) => prg(blocks, () => _buildAutostartPrgCore(inputs({ basicSys: on })));
  test('start line for the default origin', () => {
    const r = build([B.org('0801')]);
    assert.equal(hex([...r.bytes]), '01 08 0B 08 0A 00 9E 32 30 36 31 00 00 00');
    assert.equal(r.sysAddress, 2061);
  });
  test('an origin below the start line is moved behind it; only that ORG is raised', () => {
    const r = build([B.org('0340'), B.ins('NOP'), B.org('C000'), B.ins('RTS')]);
    assert.equal(r.sysAddress, 2061);
    assert.equal(r.bytes[2 + 0x080D - 0x0801], 0xEA);
    const low = build([B.org('0801'), B.ins('NOP'), B.org('0805'), B.ins('RTS')]);
    assert.equal(low.error, 'The program places bytes at $0805, below the end of the BASIC start line ($080D); move them or switch BASIC SYS off.');
  });
  test('sections keep their addresses: data below SYS is refused, a first ORG above it is placed right', () => {
    assert.match(build([B.org('1000'), B.ins('RTS'), B.rawBytes('1', '0400')]).error, /places bytes at \$0400/);
    // a five-digit SYS line ends one byte later
    assert.equal(build([B.org('C000'), B.ins('RTS'), B.rawBytes('1', '080D')]).error,
      'The program places bytes at $080D, below the end of the BASIC start line ($080E); move them or switch BASIC SYS off.');
    assert.equal(build([B.org('C000'), B.ins('RTS'), B.rawBytes('1', '080E')]).bytes[2 + 0x080E - 0x0801], 1);
    const r = build([B.org('1000'), B.table('t', '2000'), B.ins('RTS')]);
    assert.equal(r.sysAddress, 4096);
    assert.equal(r.bytes.length, 2 + 0x2000 - 0x0801 + 1);
    assert.equal(r.bytes[r.bytes.length - 1], 0x60);
  });
  test('BASIC SYS off moves a $0801 program to $C000', () => {
    const r = build([B.org('0801'), B.ins('RTS')], false);
    assert.equal(hex([...r.bytes]), '00 C0 60');
    assert.equal(r.sysAddress, undefined);
    const low = build([B.org('C000'), B.ins('RTS'), B.rawBytes('7', '0400')], false);
    assert.deepEqual([low.bytes[0], low.bytes[1], low.bytes[2], low.bytes[3]], [0x00, 0x04, 7, 0]);
  });
  test('a start line written in the program is recognised in any base', () => {
    const stub = (raw, base = 'hex') => [B.org('0801'), B.bytes(raw, base), B.ins('RTS')];
    assert.equal(_getEmbeddedBasicSysAddress(stub('0B,08,0A,00,9E,32,30,36,31,00,00,00')), 2061);
    assert.equal(_getEmbeddedBasicSysAddress(stub('0C,08,0A,00,9E,20,32,30,36,31,00,00,00')), 2061);
    assert.equal(_getEmbeddedBasicSysAddress(stub('11,8,10,0,158,50,48,54,49,0,0,0', 'dec')), 2061);
    // a line of another shape: PRINT in place of SYS
    assert.equal(_getEmbeddedBasicSysAddress(stub('0B,08,0A,00,99,32,30,36,31,00,00,00')), null);
    assert.equal(_getEmbeddedBasicSysAddress([B.org('0801'), B.comment('x'), B.bytes('0B,08'), B.bytes('0A,00,9E,32,30,36,31,00')]), 2061);
    assert.equal(_getEmbeddedBasicSysAddress([B.org('0801'), B.ins('NOP'), B.bytes('0B,08,0A,00,9E,32,30,36,31,00')]), null);
    const r = build(stub('11,8,10,0,158,50,48,54,49,0,0,0', 'dec'));
    assert.equal(r.sysAddress, 2061);
    assert.equal(hex([...r.bytes]), '01 08 0B 08 0A 00 9E 32 30 36 31 00 00 00 60');
  });
  test('a start line of the program\'s own, of any line number, in bytes or words, is built unchanged', () => {
    const rts = B.ins('RTS');
    const cases = [
      ['line 2018 with a blank', [B.bytes('0C,08,E2,07,9E,20,32,30,36,32,00,00,00'), rts], 2062],
      ['words and bytes', [B.words('080B,07E2'), B.bytes('9E,32,30,36,31,00'), B.label('next'), B.words('0'), rts], 2061],
      ['digits as expressions', [B.words('080B,0'), B.bytes('9E'), B.bytes('$30+2,$30+0,$30+6,$30+1,0'), B.words('0'), rts], 2061],
      ['a REM line before the SYS line', [B.bytes('0B,08,00,00,8F,41,00'), B.bytes('15,08,01,00,9E,32,30,36,34,00,00,00'), rts], 2064],
      ['a SYS far above the line', [B.bytes('0C,08,0A,00,9E,34,39,31,35,32,00,00,00'), B.org('C000'), rts], 49152],
    ];
    for (const [name, blocks, sys] of cases) {
      const program = [B.org('0801'), ...blocks];
      for (const on of [true, false]) {
        const r = build(program, on);
        assert.equal(r.sysAddress, sys, name);
        assert.deepEqual([...r.bytes], [...prg(program).bytes], `${name}: the program's own bytes from $0801`);
      }
    }
  });
  test('data at $0801 of any other shape gets the generated start line in front', () => {
    const cases = [
      ['no SYS token', '0B,08,0A,00,99,32,30,36,31,00,00,00'], ['SYS without digits', '0B,08,0A,00,9E,41,00,00,00'],
      ['a line number past 63999', '0B,08,00,FA,9E,32,30,36,31,00,00,00'], ['the program ends first', '00,00,0A,00,9E,32,00'],
      ['digits past $FFFF', '0C,08,0A,00,9E,37,30,30,30,30,00,00,00'], ['no end of the line', '0B,08,0A,00,9E,32,30,36,31'],
      ['plain data', '01,02,03'],
    ];
    for (const [name, raw] of cases) {
      const r = build([B.org('0801'), B.bytes(raw), B.ins('RTS')]);
      assert.equal(r.sysAddress, 2061, name);
      assert.equal(hex([...r.bytes].slice(0, 14)), '01 08 0B 08 0A 00 9E 32 30 36 31 00 00 00', name);
    }
    // digits a label gives that are no digits: the blocks looked like a start line, the bytes are none
    const r = build([B.org('0801'), B.words('080B,0'), B.bytes('9E,<start,0'), B.words('0'), B.label('start'), B.ins('RTS')]);
    assert.equal(r.sysAddress, 2061);
    assert.equal(r.bytes[2 + 0x080D - 0x0801], 0x0B);
  });
  test('building another program restores the document, also when the build throws', () => {
    const mine = [B.org('C000'), B.ins('NOP')];
    program(mine);
    const macros = doc.userMacros;
    setProgramSources({ getStartupProgram: () => [B.org('2000'), B.ins('RTS')] });
    try {
      const r = buildAutostartPrgForEmulator(inputs());
      assert.equal(r.sysAddress, 0x2000);
      setProgramSources({ getStartupProgram: () => [null, { get isOrgMacro() { throw new Error('broken'); } }] });
      assert.throws(() => buildAutostartPrgForEmulator(inputs()), /broken/);
      assert.equal(doc.program, mine);
      assert.equal(doc.userMacros, macros);
    } finally {
      setProgramSources({ getStartupProgram: () => null });
    }
  });
});

describe('memory usage', () => {
  const usage = (blocks) => {
    program(blocks);
    return getMemoryUsage(getProgramLayout(inputs()));
  };
  test('code counts run by run; a gap between ORG sections is free', () => {
    const u = usage([B.org('0801'), B.fill('255,0'), B.org('C000'), B.fill('17,0')]);
    assert.deepEqual(u.mergedOccupied.map((r) => [r.start, r.end]), [[0x0801, 0x08FF], [0xC000, 0xC010]]);
    assert.equal(countRangeBytes(u.mergedOccupied, 0xA000, 0xBFFF), 0);
    assert.deepEqual(u.overlaps, []);
    const inc = usage([B.org('0801'), B.fill('16,0'), B.include([B.ins('NOP'), B.ins('RTS')], '$C000'), B.fill('8,0')]);
    assert.deepEqual(inc.mergedOccupied.map((r) => [r.start, r.end]), [[0x0801, 0x0818], [0xC000, 0xC001]], 'an included file between two stretches of code');
    assert.deepEqual(inc.overlaps, []);
  });
  test('overlaps: code with placed data, data with data, code with code', () => {
    const u = usage([B.org('0801'), B.fill('512,0'), B.rawBytes('1,2,3,4', '0900'), B.data('1', 'C000'), B.data('2', 'C000'), B.org('0810'), B.ins('NOP')]);
    assert.deepEqual(u.overlaps.map((o) => [o.regionA.type, o.regionB.type, o.overlapStart, o.bytes]),
      [['code', 'code', 0x0810, 1], ['code', 'rawbytes', 0x0900, 4], ['data', 'data', 0xC000, 1]]);
    assert.equal(u.overlaps[1].regionA.label, 'Code $0801–$0A0A');
  });
  test('a SID tune is memory the program uses: its range is shown and code over it is an overlap', () => {
    const tune = (fields) => ({ ...B.ins('SID'), isSidMacro: true, sidFile: 't.sid', sidFileName: 't.sid', sidLoadAddress: 0x1000, sidCustomAddress: '',
      sidBytes: [0x4C, 0x06, 0x10, 0x4C, 0x07, 0x10, 0x60, 0x60], ...fields });
    const u = usage([B.org('0801'), B.ins('NOP'), tune({}), tune({ sidCustomAddress: '$C000' }), B.org('1004'), B.ins('NOP')]);
    assert.deepEqual(u.mergedOccupied.map((r) => [r.start, r.end]), [[0x0801, 0x0801], [0x1000, 0x1007], [0xC000, 0xC007]]);
    assert.deepEqual(u.overlaps.map((o) => [o.regionA.type, o.regionB.type, o.overlapStart, o.bytes]), [['code', 'sid', 0x1004, 1]]);
    assert.equal(u.overlaps[0].regionB.label, 'SID "t.sid" -> $1000');
    // a tune not loaded yet, or with nowhere to go, uses nothing
    assert.deepEqual(usage([B.org('0801'), B.ins('NOP'), tune({ sidBytes: [] }), tune({ sidLoadAddress: 0 })]).mergedOccupied.length, 1);
  });
  test('sections: PETSCII terminator counts; skipped lines give none', () => {
    program([B.petscii('HI', 'C000', true), B.ifSym('NO'), B.text('X'), B.endif()]);
    const s = getDeferredMemorySections(getProgramLayout(inputs()));
    assert.deepEqual(s.map((x) => [x.type, x.address, x.end, x.label]), [['petscii', 0xC000, 0xC002, 'PETSCII "HI" -> $C000']]);
  });
  test('overlaps are every overlapping pair, in region order, also among many placed sections', () => {
    const code = { lines: [{ block: {}, address: 0x0900, end: 0x09FF, size: 256 }] };
    const every = (sections) => {
      const regions = [{ address: 0x0900, end: 0x09FF }, ...sections];
      const out = [];
      regions.forEach((a, i) => regions.slice(i + 1).forEach((b) => {
        const start = Math.max(a.address, b.address);
        const end = Math.min(a.end, b.end);
        if (start <= end) out.push([a.address, a.end, b.address, b.end, start, end - start + 1]);
      }));
      return out;
    };
    const section = fc.record({ address: fc.integer({ min: 0x0800, max: 0x0C00 }), length: fc.integer({ min: 0, max: 300 }) })
      .map(({ address, length }) => ({ type: 'data', address, end: address + length - 1, bytes: new Array(length).fill(0), label: '' }));
    fc.assert(fc.property(fc.array(section, { maxLength: 40 }), (sections) => {
      const got = detectMemoryOverlaps(code, sections).map((o) => [o.regionA.address, o.regionA.end, o.regionB.address, o.regionB.end, o.overlapStart, o.bytes]);
      assert.deepEqual(got, every(sections.filter((s) => s.bytes.length)));
    }), { numRuns: 300 });
  });
  test('merging and escaping', () => {
    assert.deepEqual(mergeMemoryRanges([{ start: 5, end: 9, type: 'a' }, { start: 0, end: 4, type: 'b' }, { start: 3, end: 1 }, { start: 20, end: NaN }]),
      [{ start: 0, end: 9, type: 'b' }]);
    assert.equal(escapeHtmlAttribute(`<a href="x">&'`), '&lt;a href=&quot;x&quot;&gt;&amp;\'');
  });
});


test('a data value that does not fit its field stops the build, never cut to its low bits', () => {
  const cases = [
    ['BYTE 300 in decimal', B.bytes('1,300', 'dec'), /byte between 0 and 255/],
    ['BYTE 1FF in hex', B.bytes('1FF', 'hex'), /byte between 0 and 255/],
    ['BYTE a CONST above a byte', B.bytes('1,big', 'dec'), /byte between 0 and 255/],
    ['DATA 256', B.data('256', 'C100', 'dec'), /byte between 0 and 255/],
    ['RAWBYTES $100', B.rawBytes('$100', 'C100', 'dec'), /byte between 0 and 255/],
    ['WORD 65536', B.words('65536', 'dec'), /between 0 and 65/],
    ['BYTE that fits, a label\'s low byte', B.bytes('255,<start,start', 'dec'), null, '00 C0 FF 00 00 60'],
    // an expression is known once the labels are placed: it must fit then, a bare name keeps its low byte
    ['BYTE an expression of a label', B.bytes('1,start+1', 'dec'), /^\[P004\] \$C000 {2}BYTE 1,start\+1 — start\+1 gives \$C001, which does not fit a byte/],
    ['BYTE a label in parentheses', B.bytes('(start)', 'dec'), /\(start\) gives \$C000, which does not fit a byte/],
    ['BYTE an expression below -128', B.bytes('start-$C081', 'hex'), /gives -129, which/],
    ['DATA an expression of a label', B.data('start*2', 'C100', 'dec'), /start\*2 gives \$18000, which/],
    ['RAWBYTES an expression of a label', B.rawBytes('start+1', 'C100', 'dec'), /start\+1 gives \$C001, which/],
    ['BYTE a high byte written as a shift, over $FFFF', B.bytes('(start*2)>>8', 'dec'), /gives \$180, which/],
    ['BYTE expressions that fit, down to -128, and picked bytes', B.bytes('start-$BFFF,start-$C080,<(start+1),>start,(start-$C000)', 'dec'), null,
      '00 C0 01 80 01 C0 00 60'],
  ];
  for (const [name, block, error, bytes] of cases) {
    resetDocument();
    doc.program = [B.org('C000'), B.constant('big', '0123'), B.label('start'), block, B.ins('RTS')];
    parseUserMacros();
    const r = assembleProgramToPrg(inputs());
    if (error === null) assert.equal(r.ok ? hex([...r.bytes]) : r.error, bytes ?? hex([...r.bytes]), name);
    else assert.match(r.ok ? 'built' : r.error, error, name);
  }
});

test('a branch to "*" and a distance from it reaches that address, as 64tass reads it', () => {
  const cases = [['*-1', [0xD0, 0xFD]], ['*+4', [0xD0, 0x02]], ['*', [0xD0, 0xFE]], ['*-$7E', [0xD0, 0x80]], ['*-$80', null], ['*+130', null], ['*-x', null]];
  for (const [raw, bytes] of cases) {
    resetDocument();
    doc.program = [B.org('C000'), B.ins('BNE', 'relative', raw)];
    parseUserMacros();
    const r = assembleProgramToPrg(inputs());
    if (bytes === null) assert.equal(r.ok, false, raw);
    else assert.deepEqual([...r.bytes].slice(2), bytes, raw);
  }
});
