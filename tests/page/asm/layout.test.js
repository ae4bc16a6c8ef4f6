import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { doc, viewOptions } from '../../../page/js/model/state.js';
import { parseUserMacros } from '../../../page/js/model/user-macros.js';
import { getProgramLayout, splitMacroInvokeArgs, replaceWholeWord } from '../../../page/js/asm/layout.js';
import { buildLabelMap, duplicateDefinitions } from '../../../page/js/asm/labels.js';
import { getInstructionSize, getSizeError } from '../../../page/js/asm/kinds.js';
import { assembleProgramToPrg } from '../../../page/js/asm/prg.js';
import { installEnglish, resetDocument, inputs } from '../support/asm-env.js';
import * as B from '../support/blocks.js';

beforeEach(() => {
  installEnglish();
  resetDocument();
  viewOptions.showMacroSource = false;
});

function layoutOf(blocks, origin) {
  doc.program = blocks;
  parseUserMacros();
  return getProgramLayout(inputs(), origin);
}
const at = (layout) => layout.lines.map((l) => [l.address, l.size]);
const dump = (blocks, origin) => B.dumpLayout(layoutOf(blocks, origin));

describe('user macros', () => {
  test('redefinition replaces the body and keeps the first place', () => {
    const second = B.ins('RTS');
    doc.program = [B.macro('m1'), B.ins('NOP'), B.endm(), B.macro('m2'), B.endm(), B.macro('m1', ' color, , addr '), second, B.endm()];
    parseUserMacros();
    assert.deepEqual([...doc.userMacros.keys()], ['m1', 'm2']);
    assert.deepEqual(doc.userMacros.get('m1'), { params: ['color', 'addr'], body: [second] });
  });
  test('unnamed definitions stay open; a MACRO inside another starts afresh', () => {
    const nop = B.ins('NOP');
    doc.program = [B.macro(''), B.ins('INX'), B.endm(), B.endm(), B.macro('a'), B.macro('b'), nop, B.endm()];
    parseUserMacros();
    assert.deepEqual([...doc.userMacros.keys()], ['b']);
    assert.equal(doc.userMacros.get('b').body[0], nop);
  });
  test('included macros are defined; INVOKE messages', () => {
    const innerInvoke = B.invoke('nothing');
    innerInvoke.validationError = 'kept';
    const good = B.invoke('lib');
    const gone = B.invoke('deleted');
    const empty = B.invoke('');
    doc.program = [B.include([B.macro('lib'), B.ins('RTS'), B.endm(), innerInvoke]), good, gone, empty];
    parseUserMacros();
    assert.deepEqual([good.validationError, gone.validationError, empty.validationError, innerInvoke.validationError],
      ['', 'Macro not found: deleted', 'No macros defined yet', 'kept']);
  });
  test('argument splitting', () => {
    assert.deepEqual(splitMacroInvokeArgs('1,,3'), ['1', '3']);
    assert.deepEqual(splitMacroInvokeArgs('"A,B", \'c,d\', x\\,y'), ['"A,B"', "'c,d'", 'x\\,y']);
  });
  test('an edit in place after a build: the next build has the edited bytes, as a program never built before', () => {
    // the fields are edited in the records themselves, as the cards do; the macro table is made again only where the page makes it again
    const program = () => [B.org('C000'), B.macro('poke', 'addr, val'), B.ins('LDA', 'immediate', '{val}'), B.ins('STA', 'absolute', 'addr'), B.endm(),
      B.macro('other', 'addr, val'), B.label('again'), B.ins('LDX', 'immediate', '{val}'), B.ins('BNE', 'relative', 'again'), B.endm(),
      B.invoke('poke', '$D020, 1'), B.ins('NOP'), B.invoke('poke', '$FB, 2'), B.invoke('other', '0, 7')];
    const body = (p, name) => doc.userMacros.get(name).body;
    const edits = [
      ['the arguments', (p) => { p[10].invokeArgs = '$D021, 3'; }],
      ['the arguments of a macro with a local label', (p) => { p[13].invokeArgs = '0, 8'; }],
      ['the macro named', (p) => { p[12].invokeMacroName = 'other'; }],
      ['a field of the invocation taken away', (p) => { delete p[10].isMacroInvoke; p[10].mnemonic = 'other'; }],
      ['a body operand', (p) => { const lda = body(p, 'poke')[0]; lda.rawOperand = '{val}+16'; lda.operand = lda.rawOperand; }],
      ['a body mnemonic', (p) => { body(p, 'poke')[1].mnemonic = 'STX'; }],
      ['a body field the block did not have', (p) => { body(p, 'poke')[0].isComment = true; }],
      ['a body field taken away', (p) => { delete body(p, 'poke')[1].rawOperand; }],
      ['a body field taken away, another set to nothing', (p) => { const sta = body(p, 'poke')[1]; delete sta.rawOperand; sta.isComment = undefined; }],
      ['the parameters, in their list', (p) => { doc.userMacros.get('poke').params.reverse(); }],
      ['the body, in its list', (p) => { body(p, 'poke').pop(); }],
    ];
    const built = () => {
      const r = assembleProgramToPrg(inputs());
      return r.ok ? [...r.bytes] : r.error;
    };
    for (const [what, edit] of edits) {
      doc.program = program();
      parseUserMacros();
      const first = built();
      built();
      edit(doc.program);
      const again = built();
      // the same program and macro table made afresh from the edited records
      const { userMacros } = doc;
      const fresh = structuredClone(doc.program);
      const freshMacros = new Map([...userMacros].map(([name, m]) => [name, { params: [...m.params], body: m.body.map((b) => fresh[doc.program.indexOf(b)]) }]));
      doc.program = fresh;
      doc.userMacros = freshMacros;
      assert.deepEqual(again, built(), what);
      assert.notDeepEqual(again, first, what);
    }
  });
  test('an invocation record that stands twice in a program is laid out twice, each time with records of its own', () => {
    const inv = B.invoke('m', '5');
    doc.program = [B.org('C000'), B.macro('m', 'v'), B.ins('LDA', 'immediate', '{v}'), B.endm(), inv, inv];
    parseUserMacros();
    for (let build = 0; build < 3; build++) {
      const layout = getProgramLayout(inputs());
      const copies = layout.lines.filter((l) => l.block._fromMacro).map((l) => l.block);
      assert.deepEqual(copies.map((c) => c.rawOperand), ['5', '5']);
      assert.notEqual(copies[0], copies[1]);
      assert.deepEqual([...assembleProgramToPrg(inputs()).bytes], [0x00, 0xC0, 0xA9, 5, 0xA9, 5]);
    }
  });
});

describe('layout', () => {
  test('no ORG starts at $0801; blocks before the first ORG overlap its code', () => {
    assert.deepEqual(at(layoutOf([B.ins('NOP')])), [[0x0801, 1]]);
    assert.deepEqual(dump([B.ins('NOP'), B.org('1000'), B.ins('LDA', 'immediate', '01')]), ['1000 1 NOP', '1000 0 ORG', '1000 2 LDA 01']);
  });
  test('an origin override raises only the ORG that gave the origin', () => {
    const blocks = [B.org('0801'), B.ins('NOP'), B.org('C000'), B.ins('NOP'), B.org('0700'), B.ins('NOP')];
    assert.deepEqual(at(layoutOf(blocks, 0x080D)).filter((_, i) => i % 2 === 1).map(([a]) => a), [0x080D, 0xC000, 0x0700]);
  });
  test('a parameter-less macro is a subroutine at its definition; a parameterised one leaves nothing', () => {
    const blocks = [B.org('1000'), B.macro('FOO'), B.ins('LDA', 'immediate', '1'), B.ins('RTS'), B.endm(),
      B.macro('BAR', 'x'), B.ins('LDA', 'immediate', '{x}'), B.endm(), B.ins('JSR', 'absolute', 'FOO')];
    assert.deepEqual(dump(blocks), ['1000 0 ORG', '1000 0 FOO:', '1000 2 LDA 1', '1002 1 RTS', '1003 3 JSR FOO']);
    viewOptions.showMacroSource = true;
    assert.deepEqual(dump(blocks), ['1000 0 ORG', '1000 0 FOO:', '1000 0 MACRO', '1000 2 LDA 1', '1002 1 RTS', '1003 0 ENDM',
      '1003 0 MACRO', '1003 0 LDA {x}', '1003 0 ENDM', '1003 3 JSR FOO']);
  });
  test('invocations: local labels per call, arguments change addressing modes', () => {
    const inv1 = B.invoke('poke', '$FB, 10');
    const inv2 = B.invoke('poke', '"$D020",1');
    const blocks = [B.org('2000'), B.macro('poke', 'addr, val'), B.label('loop'), B.ins('LDA', 'immediate', '{val}'),
      B.ins('STA', 'absolute', 'addr'), B.ins('JMP', 'absolute', 'loop'), B.endm(), inv1, inv2];
    const layout = layoutOf(blocks);
    const s1 = `loop__m${inv1.id.replace(/-/g, '').slice(0, 8)}`;
    const s2 = `loop__m${inv2.id.replace(/-/g, '').slice(0, 8)}`;
    assert.deepEqual(B.dumpLayout(layout), [
      '2000 0 ORG', '2000 0 [poke]', `2000 0 ${s1}:`, '2000 2 LDA 10', '2002 2 STA FB', `2004 3 JMP ${s1}`,
      '2007 0 [poke]', `2007 0 ${s2}:`, '2007 2 LDA 1', '2009 3 STA D020', `200C 3 JMP ${s2}`,
    ]);
    const lda = layout.lines[3].block;
    assert.deepEqual([lda.addressingMode, lda.base, lda._fromMacro, lda._invokeBlockId], ['immediate', 'dec', 'poke', inv1.id]);
    assert.notEqual(lda.id, blocks[3].id);
    assert.equal(layout.lines[4].block.addressingMode, 'zeroPage');
    const labels = buildLabelMap(layout);
    assert.equal(labels.get(s1), 0x2000);
    assert.equal(labels.get(s2), 0x2007);
  });
  test('invocations with the same arguments: records of their own, buffers and local labels of their own', () => {
    const invs = [B.invoke('m', 'buf, 7'), B.invoke('m', 'buf, 7'), B.invoke('m', 'buf, 8')];
    const blocks = [B.org('2000'), B.macro('m', 'buf, val'), B.label('here'), B.data('{val}', 'buf'), B.ins('LDA', 'immediate', '{val}'), B.endm(), ...invs];
    const layout = layoutOf(blocks);
    const copies = layout.lines.filter((l) => l.block._fromMacro);
    assert.deepEqual(copies.map((l) => [l.block._invokeBlockId, l.block.labelName ?? l.block.rawOperand]), invs.flatMap((inv) => {
      const part = inv.id.replace(/-/g, '').slice(0, 8);
      const value = inv.invokeArgs.slice(-1);
      return [[inv.id, `here__m${part}`], [inv.id, value], [inv.id, value]];
    }));
    assert.equal(new Set(copies.map((l) => l.block)).size, copies.length);
    assert.equal(new Set(copies.map((l) => l.block.id)).size, copies.length);
    // each invocation's data has a buffer of its own after the code
    assert.deepEqual(copies.filter((l) => l.block.isDataMacro).map((l) => l.block.dataAddress), ['$2015', '$2016', '$2017']);
  });
  test('an invocation inside a macro body is copied, not expanded, and sized as the body it names', () => {
    const blocks = [B.org('3000'), B.macro('inner', 'v'), B.ins('LDA', 'immediate', '{v}'), B.ins('NOP'), B.endm(),
      B.macro('outer', 'w'), B.invoke('inner', 'w'), B.ins('RTS'), B.endm(), B.invoke('outer', '5')];
    const layout = layoutOf(blocks);
    assert.deepEqual(B.dumpLayout(layout), ['3000 0 ORG', '3000 0 [outer]', '3000 3 INVOKE', '3003 1 RTS']);
    assert.equal(layout.lines[2].block._fromMacro, 'outer');
  });
  test('an argument that makes an address operand an expression of numbers gives its value, in the zero page where it fits', () => {
    const hex = (bytes) => [...bytes].map((v) => v.toString(16).toUpperCase().padStart(2, '0')).join(' ');
    doc.program = [B.org('C000'), B.macro('inc16', 'p'), B.ins('INC', 'absolute', 'p'), B.ins('INC', 'absolute', 'p+1'), B.ins('STA', 'absoluteX', 'p+1'),
      B.ins('LDA', 'indirectY', 'p+1'), B.ins('JMP', 'indirect', 'p*2'), B.endm(), B.invoke('inc16', '$FB'), B.invoke('inc16', '$00FB'), B.macro('far', 'p'),
      B.ins('STA', 'absolute', 'p+1'), B.ins('LDA', 'absoluteY', 'p-$20'), B.endm(), B.invoke('far', '$D020'), B.invoke('far', '$20')];
    parseUserMacros();
    const built = assembleProgramToPrg(inputs(), { basicSys: false });
    assert.ok(built.ok, built.error);
    // a value written four digits wide stays absolute, as it does where it stands alone
    assert.equal(hex(built.bytes.slice(2)), 'E6 FB E6 FC 95 FC B1 FC 6C F6 01 EE FB 00 EE FC 00 9D FC 00 B1 FC 6C F6 01 8D 21 D0 B9 00 D0 85 21 B9 00 00');
  });
  test('missing arguments become empty; the older mnemonic form expands too', () => {
    const blocks = [B.macro('three', 'a,b,c'), B.bytes('{a},{b},{c}'), B.endm(), B.invoke('three', '1,,3'),
      { ...B.ins('three'), invokeArgs: '7,8,9' }];
    const layout = layoutOf(blocks);
    assert.deepEqual(layout.lines.filter((l) => l.block.isByteMacro).map((l) => [l.block.rawOperand, l.size]), [['1,3,', 2], ['7,8,9', 3]]);
  });
  test('an included file at its own address; the cursor returns afterwards', () => {
    const blocks = [B.org('0801'), B.fill('255,0'), B.include([B.org('9999'), B.ins('LDA', 'immediate', '1'), B.macro('sub'), B.ins('RTS'), B.endm()], '$C000'),
      B.ins('NOP')];
    assert.deepEqual(dump(blocks), ['0801 0 ORG', '0801 255 FILL 255,0', '0900 0 INCLUDE', '0900 0 save', 'C000 0 ORG', 'C000 2 LDA 1',
      'C002 0 sub:', 'C002 1 RTS', '0900 0 restore', '0900 1 NOP']);
    assert.deepEqual(dump([B.include([B.ins('INX'), B.macro('sub'), B.ins('RTS'), B.endm()]), B.ins('NOP')]), ['0801 0 INCLUDE', '0801 1 INX', '0802 1 NOP']);
  });
  test('zero-page variables', () => {
    const a = B.variable('a', 200);
    const b = B.variable('b', 60);
    const c = B.variable('c', '0');
    const d = B.variable('d', 'SIZE');
    layoutOf([B.constant('SIZE', '2'), a, b, c, d]);
    assert.deepEqual([a._varAddress, b._varAddress, c._varAddress, d._varAddress], [2, undefined, undefined, 202]);
    assert.deepEqual([b.validationError, c.validationError], ['VAR: out of zero-page space.', 'VAR: size must be between 1 and 255.']);
  });
  test('IF/ELSE/ENDIF with and without the symbol, nested', () => {
    const prog = (sym) => [B.define(sym), B.ifSym('DEBUG'), B.ins('INX'), B.ifSym('PAL'), B.ins('INY'), B.endif(), B.elseB(), B.ins('DEX'), B.endif(), B.ins('NOP')];
    assert.deepEqual(dump(prog('DEBUG')).slice(1), ['0801 0 IF DEBUG', '0801 1 INX', '0802 0 IF PAL', '0802 0 skip INY', '0802 0 ENDIF',
      '0802 0 ELSE', '0802 0 skip DEX', '0802 0 ENDIF', '0802 1 NOP']);
    assert.deepEqual(dump(prog('PAL')).map((l) => l.slice(5)).filter((l) => !l.includes('skip') && !l.startsWith('0 ')), ['1 DEX', '1 NOP']);
  });
  test('IF reads the DEFINE symbols of the whole program, wherever they stand', () => {
    const inx = (blocks) => dump(blocks).find((l) => l.endsWith('INX')).slice(5);
    const cases = [
      ['a DEFINE after the IF', [B.ifSym('LATE'), B.ins('INX'), B.endif(), B.define('LATE')], '1 INX'],
      ['one of several symbols', [B.define('A, LATE ,B'), B.ifSym('LATE'), B.ins('INX'), B.endif()], '1 INX'],
      ['a DEFINE inside a macro definition', [B.macro('m', 'p'), B.define('INMAC'), B.endm(), B.ifSym('INMAC'), B.ins('INX'), B.endif()], '1 INX'],
      ['a DEFINE in an included file does not count', [B.include([B.define('INC')]), B.ifSym('INC'), B.ins('INX'), B.endif()], '0 skip INX'],
      ['no DEFINE at all', [B.ifSym('NONE'), B.ins('INX'), B.endif()], '0 skip INX'],
    ];
    for (const [name, blocks, want] of cases) assert.equal(inx(blocks), want, name);
  });
  test('expansions make more lines than the program has blocks; records that are no block make none', () => {
    const lines = dump([B.macro('m'), B.ins('INX'), B.ins('INY'), B.endm(), null, B.invoke('m'), 'junk', B.invoke('m'), 7, B.ins('NOP')]);
    assert.deepEqual(lines, ['0801 0 m:', '0801 1 INX', '0802 1 INY', '0803 0 [m]', '0803 1 INX', '0804 1 INY', '0805 0 [m]', '0805 1 INX',
      '0806 1 INY', '0807 1 NOP']);
  });
  test('ALIGN pads to the boundary; a CONST boundary is read too', () => {
    const size = (blocks) => at(layoutOf(blocks)).map(([, s]) => s);
    assert.deepEqual(size([B.align('256')]), [255]);
    assert.deepEqual(size([B.org('0900'), B.align('256')]), [0, 0]);
    assert.deepEqual(size([B.align('zz')]), [0]);
    assert.deepEqual(size([B.constant('PAGE', '100'), B.align('PAGE', 'hex')]), [0, 255]);
    assert.deepEqual(size([B.align('$10', 'hex')]), [15]);
    assert.deepEqual(size([B.align('$10', 'dec')]), [15], 'a "$" boundary is hexadecimal in a decimal block too');
    assert.deepEqual(size([B.align('10', 'dec')]), [1]);
  });
  test('TABLE moves the cursor; unreadable ORG/TABLE leave it', () => {
    assert.deepEqual(dump([B.ins('NOP'), B.table('t', 'C000'), B.bytes('1,2'), B.org('zz'), B.table('u', 'q!'), B.ins('NOP')]),
      ['0801 1 NOP', 'C000 0 TABLE', 'C000 2 BYTE 1,2', 'C002 0 ORG', 'C002 0 TABLE', 'C002 1 NOP']);
  });
  test('automatic buffers follow the highest code byte', () => {
    const body = [B.string('HELLOWORLD', 'buf'), B.petscii('HEY!', 'buf2', true)];
    const blocks = [B.org('1000'), B.macro('m', 'buf, buf2'), ...body, B.endm(), B.fill('256,0'), B.invoke('m', 'x, y'), B.org('0C00'), B.fill('$51,0')];
    const layout = layoutOf(blocks);
    const copies = layout.lines.filter((l) => l.block._autoBufferLabel).map((l) => l.block);
    assert.deepEqual(copies.map((b) => [b._autoBufferAddress, b.stringAddress ?? b.petsciiAddress]), [[0x1132, '$1132'], [0x113C, '$113C']]);
    assert.match(copies[0]._autoBufferLabel, /^__buf_[0-9a-f]{8}_buf$/);
    const labels = buildLabelMap(layout);
    assert.equal(labels.get(copies[1]._autoBufferLabel), 0x113C);
  });
  test('a new program of ten thousand blocks lays out in one pass', () => {
    const blocks = [B.org('1000')];
    for (let i = 0; i < 10000; i++) blocks.push(B.ins('LDA', 'immediate', '01'));
    const layout = layoutOf(blocks);
    assert.equal(layout.end, 0x1000 + 20000 - 1);
  });
});

describe('label map', () => {
  const labelsOf = (blocks) => buildLabelMap(layoutOf(blocks));
  test('loops, CONSTs, run-time targets and named data', () => {
    const endLater = B.constant('AFTER', 'end+1');
    const endBefore = B.constant('BEFORE', 'end+1');
    const blocks = [B.org('0810'), B.loop('loop1'), endBefore, B.constant('HERE', '* + 3'), B.constant('LOW', 'lo(screen)'),
      B.constant('IDX', 'i+16'), B.label('end'), endLater, B.org('0000'), B.constant('WRAP', '*-1'),
      { ...B.ins('ENDIF'), isRuntimeEndIfMacro: true, runtimeIfEndLabel: '_if_end_1', runtimeIfElseLabel: '_if_else_1', hasElse: false },
      { ...B.string('HI', '2000'), macroLabel: 'msg' }, { ...B.string('HI', ''), macroLabel: 'msg2' }, { ...B.text('X', 5, 2), macroLabel: 'scr' },
      B.constant('screen', '$0400'), B.constant('LOW2', 'lo(screen)')];
    const labels = labelsOf(blocks);
    const want = { loop1: 0x0812, HERE: 0x0815, IDX: 0x0822, end: 0x0812, AFTER: 0x0813, WRAP: 0xFFFF, _if_end_1: 0, _if_else_1: 0,
      msg: 0x2000, msg2: 0xC000, scr: 0x0455, LOW: 0, LOW2: 0 };
    for (const [k, v] of Object.entries(want)) assert.equal(labels.get(k), v, k);
    assert.equal(labels.has('BEFORE'), false);
    // a later CONST is seen through the program's CONST blocks, a later label is not
    assert.equal(endLater.constValue, 0x0813);
  });
  test('a CONST of a name and an offset reads as any expression does', () => {
    // "pi" and "lo" are no labels to the expression reader, "i" is the line's address, other spellings find the label
    const named = [B.table('zero', '0000'), B.org('1000'), B.label('start'), B.label('pi'), B.label('lo')];
    const cases = [['start+1', 0x1001], ['start - 2', 0x0FFE], ['start+007', 0x1007], ['start+70000', (0x1000 + 70000) & 0xFFFF],
      ['zero-1', 0xFFFF], ['i+1', 0x1001], ['pi+1', 4], ['lo+1', undefined], ['START+1', 0x1001], ['nothing+1', undefined]];
    for (const [raw, want] of cases) assert.equal(labelsOf([...named, B.constant('K', raw)]).get('K'), want, raw);
    assert.equal(labelsOf([B.org('1000'), B.label('Start'), B.constant('K', 'start+1')]).get('K'), 0x1001, 'a map with capitals');
    assert.equal(labelsOf([B.org('1000'), B.label('start'), B.label('START'), B.constant('K', 'start+1')]).get('K'), 0x1001);
  });
  test('a named TEXT placed by CONSTs of label expressions reads their values of this assembly, also after the origin moves', () => {
    const blocks = [B.org('0810'), B.label('l0'), B.constant('X0', 'l0-2048'), { ...B.text('A', 'X0', 0), macroLabel: 't0' },
      B.label('l1'), B.constant('X1', 'l1-2048'), { ...B.text('B', 'X1', 0), macroLabel: 't1' }];
    for (const origin of ['0810', '0812']) {
      blocks[0].orgAddress = origin;
      const labels = labelsOf(blocks);
      for (const k of ['0', '1']) assert.equal(labels.get(`t${k}`), 0x0400 + labels.get(`X${k}`), `t${k} at $${origin}`);
    }
  });
  test('skipped lines define nothing; anonymous labels are attached', () => {
    const labels = labelsOf([B.ifSym('NOPE'), B.label('hidden'), B.anon(), B.endif(), B.anon(), B.ins('NOP'), B.anon('+')]);
    assert.equal(labels.has('hidden'), false);
    assert.deepEqual(labels._anonAddrs, [0x0801, 0x0802]);
  });
  test('the DELAY routine goes into the first free RAM gap after the code', () => {
    const at = (blocks) => labelsOf(blocks).get('__delay_wait_frames');
    assert.equal(at([B.org('0801'), B.fill('255,0'), B.delay()]), 0x0900 + 5);
    assert.equal(at([B.org('08FB'), B.delay(), B.petscii('HELLOWORLD', 'C000', true)]), 0x0900, 'data far away leaves the gap free');
    assert.equal(at([B.org('08FB'), B.delay(), B.petscii('HELLOWORLD', '0910', true)]), 0x091B, 'a gap too small is passed over');
    assert.equal(at([B.org('1000'), B.fill('256,0'), B.org('0FE0'), B.fill('16,0'), B.delay()]), 0x1100);
    assert.equal(at([B.org('9FF0'), B.delay()]), 0xC000, 'never into the BASIC ROM from below it');
    assert.equal(at([B.org('A000'), B.delay()]), 0xA005, 'after code that runs with the BASIC ROM off');
    // never in the I/O area, nor in the KERNAL ROM from below it
    assert.equal(labelsOf([B.org('CFF0'), B.delay()])._delayHelperNoRoom, 0xCFF5);
    assert.equal(labelsOf([B.ins('NOP')]).has('__delay_wait_frames'), false);
    const sid = { ...B.ins('SID'), isSidMacro: true, sidLoadAddress: 0x0810, sidBytes: new Array(0x200).fill(0), sidCustomAddress: '' };
    assert.equal(at([B.org('0801'), B.delay(), sid]), 0x0A10, 'never over the tune');
    const full = labelsOf([B.org('FFE0'), B.delay()]);
    assert.equal(full.has('__delay_wait_frames'), false);
    assert.equal(full._delayHelperNoRoom, 0xFFE5, 'the first address after the program');
  });
  test('a name defined again with another value is noted with both definitions; the same value, skipped lines and macro copies are not', () => {
    const twice = (blocks) => duplicateDefinitions(labelsOf(blocks)).map((d) => [d.name, blocks.indexOf(d.first), blocks.indexOf(d.again)]);
    const call = (name) => B.invoke(name);
    const cases = [
      ['two labels', [B.org('C000'), B.label('l1'), B.ins('NOP'), B.label('l1'), B.ins('RTS')], [['l1', 1, 3]]],
      ['a label and a CONST', [B.org('C000'), B.constant('zp', 'FB'), B.label('zp'), B.ins('NOP')], [['zp', 1, 2]]],
      ['two CONSTs', [B.constant('n', '1'), B.constant('n', '2')], [['n', 0, 1]]],
      ['a LOOP and a label', [B.label('go'), B.ins('NOP'), B.loop('go')], [['go', 0, 2]]],
      ['three times', [B.label('x'), B.ins('NOP'), B.label('x'), B.ins('NOP'), B.label('x')], [['x', 0, 2], ['x', 0, 4]]],
      ['the same place twice', [B.org('C000'), B.label('l1'), B.label('l1'), B.ins('RTS')], []],
      ['a CONST of the same value twice', [B.constant('n', '10'), B.constant('n', '$10')], []],
      ['names differing in case', [B.label('Loop'), B.ins('NOP'), B.label('loop')], []],
      ['both branches of a condition', [B.define('PAL'), B.ifSym('PAL'), B.constant('lines', '312', 'dec'), B.elseB(),
        B.constant('lines', '263', 'dec'), B.endif()], []],
      ['a macro\'s local label, called twice', [B.macro('wait', 'n'), B.label('again'), B.ins('DEX'), B.ins('BNE', 'relative', 'again'), B.endm(),
        B.org('C000'), call('wait'), call('wait')], []],
      ['run-time targets the product names', [{ ...B.ins('ENDIF'), isRuntimeEndIfMacro: true, runtimeIfEndLabel: '_if_end_1', runtimeIfElseLabel: '_if_else_1', hasElse: false },
        B.ins('NOP'), { ...B.ins('ELSE'), isRuntimeElseMacro: true, runtimeIfElseLabel: '_if_else_1' }], []],
      ['a name the product set first, then the user twice', [{ ...B.ins('ENDIF'), isRuntimeEndIfMacro: true, runtimeIfEndLabel: 'done', hasElse: true },
        B.label('a'), B.ins('NOP'), B.label('done'), B.ins('NOP'), B.label('done'), B.ins('NOP'), B.label('a')], [['done', 3, 5], ['a', 1, 7]]],
    ];
    for (const [name, blocks, want] of cases) assert.deepEqual(twice(blocks), want, name);
    // a macro's body shown as its source defines nothing of the user's
    viewOptions.showMacroSource = true;
    assert.deepEqual(twice([B.macro('wait', 'n'), B.label('again'), B.ins('DEX'), B.endm(), B.org('C000'), B.label('again'), B.ins('NOP'), call('wait')]), []);
  });
  test('a named data block whose address is a label gets that label', () => {
    const labels = labelsOf([B.label('buffer'), { ...B.data('1', 'buffer'), macroLabel: 'named' }, { ...B.data('1', 'later'), macroLabel: 'unknown' }]);
    assert.equal(labels.get('named'), 0x0801);
    assert.equal(labels.get('unknown'), 0xC000);
  });
});

describe('sizes', () => {
  const size = (fields) => getInstructionSize({ addressingMode: 'implied', ...fields }, doc.userMacros);
  const cases = [
    [{ mnemonic: 'LDA', addressingMode: 'zeroPageX' }, 2], [{ mnemonic: 'JMP', addressingMode: 'indirect' }, 3],
    [{ isTextMacro: true, rawOperand: 'HI' }, 10], [{ isTextMacro: true, rawOperand: '' }, 45],
    [{ isMapCopyMacro: true, mapCopySize: 1000 }, 40], [{ isMapCopyMacro: true, mapCopySize: 1000, mapCopyCombined: true }, 80],
    [{ isMapCopyMacro: true, mapCopySize: 256 }, 11], [{ isMapCopyMacro: true, mapCopySize: 255 }, 13],
    [{ isScoreBcdMacro: true, scoreDigits: 6 }, 90], [{ isScoreBcdMacro: true }, 61],
    [{ isLoadFileMacro: true, loadFileName: 'DATA' }, 32], [{ isLoadFileMacro: true, loadFileName: 'DATA', loadFileAddress: 'C000' }, 36],
    [{ isLoadFileMacro: true, loadFileName: '' }, 29], [{ isPushMacro: true, pushRegs: 'AXY' }, 5], [{ isPullMacro: true, pullRegs: 'ax' }, 3],
    [{ isMemCpyMacro: true, memcpySize: '$0100' }, 11], [{ isMemCpyMacro: true, memcpySize: '$0101' }, 24],
    [{ isMemSetMacro: true, memsetSize: '$1000' }, 130], [{ isMemSetMacro: true, memsetSize: '1000', base: 'dec' }, 36],
    [{ isPrintMacro: true, rawOperand: 'HELLO' }, 22], [{ isPrintMacro: true, rawOperand: '' }, 22],
    [{ isRuntimeIfMacro: true, rawOperand: '#$10', runtimeIfOp: '>' }, 6], [{ isRuntimeIfMacro: true, rawOperand: 'counter', runtimeIfOp: '==' }, 5],
    [{ isPrintHexMacro: true, printReg: 'y' }, 31], [{ isFillMacro: true, rawOperand: '2*3, i', base: 'dec' }, 6],
    [{ isRegionMacro: true }, 0], [{ isVarMacro: true }, 0], [{ isDataMacro: true, rawOperand: '1,2,3' }, 15], [{ isWordMacro: true, rawOperand: '1,,2' }, 4],
  ];
  for (const [fields, want] of cases) test(JSON.stringify(fields), () => assert.equal(size(fields), want));
  test('invocations size as their body, also when the macro invokes itself', () => {
    doc.program = [B.macro('m'), B.ins('LDA', 'immediate', '1'), B.invoke('m'), B.ins('RTS'), B.endm()];
    parseUserMacros();
    assert.equal(getInstructionSize(B.invoke('m'), doc.userMacros), 3);
    assert.equal(getInstructionSize(B.ins('m'), doc.userMacros), 3);
    assert.equal(getInstructionSize(B.invoke('other'), doc.userMacros), 0);
  });
  test('macros that invoke themselves, each other or a chain as deep as a program holds: a clear error', () => {
    const chain = (depth) => {
      const blocks = [];
      for (let i = 0; i < depth; i++) blocks.push(B.macro(`m${i}`), B.invoke(`m${i + 1}`), B.endm());
      return [...blocks, B.macro(`m${depth}`), B.ins('RTS'), B.endm()];
    };
    const cases = [
      ['itself', [B.macro('a'), B.ins('NOP'), B.invoke('a'), B.endm()], 'a', 1],
      ['each other', [B.macro('a'), B.ins('NOP'), B.invoke('b'), B.endm(), B.macro('b'), B.ins('NOP'), B.invoke('a'), B.endm()], 'b', 2],
      ['a chain 16,000 deep', chain(16_000), 'm1', 1],
    ];
    for (const [what, macros, inner, size] of cases) {
      doc.program = [B.org('C000'), ...macros, B.invoke(macros[0].macroName)];
      parseUserMacros();
      assert.equal(getInstructionSize(doc.program.at(-1), doc.userMacros), size, what);
      const built = assembleProgramToPrg(inputs());
      assert.equal(built.ok, false, what);
      assert.match(built.error, new RegExp(`INVOKE inside a macro body .* invoke ${inner} from the main program`), what);
    }
  });
  test('counts the layout cannot know are refused', () => {
    assert.match(getSizeError({ isFillMacro: true, rawOperand: 'count,0' }), /^FILL: the count must be a number or a CONST/);
    assert.match(getSizeError({ isMemCpyMacro: true, memcpySize: 'len' }), /^MEMCPY:/);
    assert.match(getSizeError({ isMemSetMacro: true, memsetSize: 'end-start' }), /^MEMSET:/);
    assert.equal(getSizeError({ isScoreBcdMacro: true, scoreDigits: 3 }), 'SCORE_BCD: the digit count must be 2, 4 or 6.');
    assert.equal(getSizeError({ isFillMacro: true, rawOperand: '4,x' }), '');
  });
});

test('whole-word replacement: what a word-boundary pattern replaces, replacements taken literally', () => {
  const pattern = (w) => new RegExp(`(?<![A-Za-z0-9_])${w.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}(?![A-Za-z0-9_])`, 'g');
  const pieces = ['val', 'v', 'al', '_', '1', ' ', '+', '$', '(', ')', ',', 'valval', 'x', '.'];
  let seed = 5;
  const pick = () => {
    seed = (seed * 1103515245 + 12345) >>> 0;
    return pieces[seed % pieces.length];
  };
  assert.equal(replaceWholeWord('$x+$x val_val', '$x', '#'), '#+# val_val');
  for (let k = 0; k < 3000; k++) {
    let text = '';
    for (let n = k % 7; n >= 0; n--) text += pick();
    for (const word of ['val', 'v', 'a.b', '$x']) {
      const repl = k % 2 ? '$&$1' : 'q';
      assert.equal(replaceWholeWord(text, word, repl), text.replace(pattern(word), () => repl), `${text} ${word}`);
    }
  }
});
