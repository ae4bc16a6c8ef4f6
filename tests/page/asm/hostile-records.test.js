// Block records no editor makes but a hand-edited or foreign program file can
// hold: the build and the field checks answer them with messages, never by
// throwing, and never make more than 64 KiB of bytes for one block.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { assembleProgramToPrg } from '../../../page/js/asm/prg.js';
import { assemblyInputs } from '../../../page/js/asm/layout.js';
import { collectUserMacros } from '../../../page/js/model/user-macros.js';
import { normalizeProgramOperands, collapseLoadedProgram, checkKindFields } from '../../../page/js/asm/block-factory.js';
import { buildOperandPreview, validateFillMacro, validateAlignMacro } from '../../../page/js/asm/operands.js';
import { MAX_EXPRESSION_DEPTH, evaluateExpression } from '../../../page/js/asm/expression.js';
import { installEnglish, resetDocument } from '../support/asm-env.js';
import * as B from '../support/blocks.js';
import { random, randomProgram, assertAnswered, nest } from '../support/hostile-programs.js';

installEnglish();
resetDocument();

const DAMAGED_PROGRAM = 'The program holds a damaged block record; it cannot be built.';
const TOO_DEEP = `The expression nests too deeply: at most ${MAX_EXPRESSION_DEPTH} levels.`;
const build = (program) => assembleProgramToPrg(assemblyInputs(program, collectUserMacros(program)));
const loadThenBuild = (program) => build(collapseLoadedProgram(JSON.parse(JSON.stringify(program))));

/** The message of the one failing line of a build. */
function errorOf(program) {
  const r = build(program);
  assert.equal(r.ok, false);
  return r.errors.map((e) => e.text).join('\n');
}


test('deep expressions: the reader stops at its limit, the build and the field checks name it', () => {
  assert.equal(evaluateExpression(nest(MAX_EXPRESSION_DEPTH - 1), () => undefined), 1);
  assert.equal(evaluateExpression(nest(MAX_EXPRESSION_DEPTH + 1), () => undefined), null);
  for (const operand of [nest(1100), nest(3000), `${'-'.repeat(10000)}1`, `<${nest(2000, 'x')}`]) {
    const lda = B.ins('LDA', 'immediate', operand);
    assert.match(errorOf([B.org('1000'), lda]), new RegExp(TOO_DEEP.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')));
    assert.equal(buildOperandPreview('immediate', operand, 'hex').error, TOO_DEEP);
  }
  assert.equal(validateFillMacro(`${nest(3000)},0`), TOO_DEEP);
  assert.equal(validateAlignMacro(nest(3000)), TOO_DEEP);
  assert.match(errorOf([B.org('1000'), B.fill(`${nest(3000)},0`)]), /nests too deeply/);
  // a CONST read by the label pass and a macro argument fail on their own lines, not in the reader
  const deepConst = B.constant('k', nest(5000, 'start'));
  assertAnswered(build([B.org('1000'), B.label('start'), deepConst, B.ins('LDA', 'absolute', 'k')]), 'deep CONST');
});

test('sizes that cannot fit in 64 KiB are refused on their block before any bytes are made', () => {
  const cases = [
    [B.align('FFFFFFFF', 'hex'), /ALIGN boundary must be between 1 and 65536/],
    [B.fill('100000,0'), /FILL count must be between 1 and 65536/],
    [{ ...B.fill('1,0'), mnemonic: 'MEMCPY', isFillMacro: false, isMemCpyMacro: true, memcpySrc: 'C000', memcpyDst: '0400', memcpySize: 'FFFFFFFF' }, /Length must be \$0001–\$FFFF/],
    [{ ...B.fill('1,0'), mnemonic: 'MEMSET', isFillMacro: false, isMemSetMacro: true, memsetDst: '0400', memsetValue: '0', memsetSize: 'FFFFFFFF' }, /Length must be \$0001–\$FFFF/],
    [{ ...B.ins('NOP'), mnemonic: 'PUSH', isPushMacro: true, pushRegs: 'A'.repeat(70000) }, /does not fit in 64 KiB/],
  ];
  for (const [block, message] of cases) {
    block.validationError = '';
    const after = B.ins('NOP');
    const r = build([B.org('1000'), block, after]);
    assert.equal(r.ok, false, block.mnemonic);
    assert.match(r.errors[0].text, message, block.mnemonic);
    // the refused block takes no room, so the lines after it keep their addresses
    assert.match(r.errors[0].text, /\$1000/);
  }
});

test('loading runs the card checks of every kind again; a stored empty message is not trusted', () => {
  const stored = [
    { ...B.align('FFFFFFFF', 'hex'), validationError: '' },
    { ...B.bytes('1,2,300', 'dec'), validationError: '' },
    { ...B.fill(`${nest(400)},0`), validationError: '' },
    { ...B.table('t', 'ZZZZZ'), validationError: '' },
    { ...B.comment('note'), validationError: 'kept' },
  ];
  const loaded = normalizeProgramOperands(stored);
  assert.equal(loaded[0].validationError, 'ALIGN boundary must be between 1 and 65536.');
  assert.equal(loaded[1].validationError, 'Every BYTE macro element must be a byte between 0 and 255.');
  assert.equal(loaded[2].validationError, TOO_DEEP);
  assert.ok(loaded[3].validationError.length > 0);
  assert.equal(loaded[4].validationError, 'kept', 'a kind without a card check keeps its message');
  assert.equal(stored[0].validationError, '', 'the records read are not changed');
  assert.equal(loadThenBuild(stored).ok, false);
});

test('records of wrong shape: unknown kinds, wrong field types, NaN and Infinity, megabyte texts', () => {
  const mega = 'A1'.repeat(1 << 19);
  const records = [
    { id: 'u', mnemonic: 'WHATEVER', isWhateverMacro: true },
    { id: 'n', mnemonic: 42, addressingMode: 'immediate', rawOperand: ['1'] },
    { ...B.label('x'), labelName: 12 },
    { ...B.constant('k', '1'), constName: ['k'], constValue: NaN },
    { ...B.constant('j', '1'), constValue: Infinity },
    { ...B.bytes('1'), rawOperand: { a: 1 } },
    { ...B.ins('LDA', 'immediate', mega) },
    { ...B.bytes(`${mega},1`) },
    { ...B.fill('1,0'), rawOperand: null, base: 7 },
    { ...B.invoke('m', ''), invokeArgs: [1, 2] },
    { ...B.include([null, 5, 'x', { isLabel: true, labelName: null }]), includedBlocks: [null, 5, 'x'] },
    null, 7, 'text', [],
  ];
  for (const r of records) {
    const program = [B.org('1000'), r, B.ins('NOP')];
    assertAnswered(build(program), JSON.stringify(r)?.slice(0, 60));
    assertAnswered(loadThenBuild(program), JSON.stringify(r)?.slice(0, 60));
    if (r && typeof r === 'object') assert.ok([null, 'string'].includes(typeof checkKindFields(r) === 'string' ? 'string' : checkKindFields(r)));
  }
});

test('a comment flag of another value than true still stops the build with the comment\'s message', () => {
  for (const flag of [1, 'yes']) {
    const comment = { ...B.comment('.foo'), isComment: flag, validationError: 'Unknown directive: .foo' };
    assert.match(errorOf([B.org('1000'), comment, B.ins('NOP')]), /COMMENT — Unknown directive: \.foo/);
  }
});

test('a mnemonic or mode that names an inherited property is no instruction', () => {
  assert.match(errorOf([B.org('1000'), B.ins('LDA', 'constructor', '1')]), /LDA constructor is not wired to the compiler/);
  for (const mnemonic of ['__proto__', 'constructor', 'STAR']) {
    assert.match(errorOf([B.org('1000'), B.ins(mnemonic, 'implied', '1')]), new RegExp(`Unknown instruction: ${mnemonic}\\.`));
  }
});

test('random programs of valid and hostile records build to bytes or to messages, through the factory and the loader', () => {
  const SEED = 20261212;
  const PROGRAMS = Number(process.env.HOSTILE_PROGRAMS) || 250;
  for (let p = 0; p < PROGRAMS; p++) {
    const rnd = random(SEED + p);
    const program = randomProgram(rnd);
    const what = `program of seed ${SEED + p}`;
    assertAnswered(build(program), what);
    const loaded = build(collapseLoadedProgram(program));
    assertAnswered(loaded, `${what}, loaded`);
    // what the loader passes is read block by block: no failure of the whole build
    assert.ok(loaded.ok || loaded.errors.every((e) => e.text !== DAMAGED_PROGRAM), `${what}, loaded: ${loaded.error}`);
    for (const b of program) {
      if (!b || typeof b !== 'object') continue;
      const check = checkKindFields(b);
      assert.ok(check === null || typeof check === 'string', what);
    }
  }
});
