import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  parseNumberByBase, sanitizeLabelName, formatAddress, getNumberFormatError,
} from '../../../page/js/asm/numbers.js';
import { resolveProgramConstValue, getProgramConstNames, ProgramConsts } from '../../../page/js/asm/consts.js';
import { documentConsts } from '../../../page/js/model/document-consts.js';
import { _resolveAnonymousLabel, _collectAnonLabels, LabelMap } from '../../../page/js/asm/label-map.js';
import {
  _evalAsmExpression, parseMacroNumber, resolveNumericOperand, resolveRelativeOperand, parseMacroCountOrSize,
  parseMacroAddress, resolveProgramValueWithConst,
} from '../../../page/js/asm/readers.js';
import { installEnglish, resetDocument } from '../support/asm-env.js';

beforeEach(() => {
  installEnglish();
  resetDocument();
});

test('number forms by base', () => {
  const cases = [
    ['#$ff', 'dec', 255], ['#$ff', 'bin', 255], ['%102', 'hex', null], ['$', 'hex', null], ['-5', 'dec', -5],
    ['-5', 'hex', null], [' 0x1F ', 'dec', 31], ['1F', 'dec', null], ['1F', 'hex', 31], ['# 5', 'dec', null],
    ['101', 'bin', 5], ['%101', 'dec', 5], ['0099', 'dec', 99], ['', 'dec', null], ['#', 'hex', null], ['0xZ', 'hex', null],
    // digit runs short and long, either case, signs and characters that are no digits
    ['fF', 'hex', 255], ['$aB', 'dec', 0xAB], ['ff', 'dec', null], ['g', 'hex', null], ['$g', 'hex', null], ['-0', 'dec', -0],
    ['--1', 'dec', null], ['$-1', 'hex', null], ['-ff', 'hex', null], ['+1', 'dec', null], ['1.5', 'dec', null], ['\u0661', 'dec', null],
    ['999999999999', 'dec', 999999999999], ['9999999999999', 'dec', 9999999999999], ['-99999999999999', 'dec', -99999999999999],
    ['ffffffffffff', 'hex', 0xffffffffffff], ['$fffffffffffff', 'hex', 0xfffffffffffff], ['fffffffffffffg', 'hex', null],
    [12, 'dec', 12], [12, 'hex', 0x12],
  ];
  for (const [text, base, want] of cases) assert.equal(parseNumberByBase(text, base), want, `${text} in ${base}`);
  assert.match(getNumberFormatError('hex'), /^In hex mode/);
  assert.match(getNumberFormatError('text'), /^In decimal mode/);
});

describe('expressions', () => {
  const labels = new LabelMap([['label', 0x1234], ['screen', 0x0400], ['Screen2', 0x2000]]);
  const cases = [
    ['<label+1', 0x35], ['<(label+1)', 0x35], ['>label', 0x12], ['round(2.5)', 3], ['round(-2.5)', -2], ['MAX(1,2)', 2],
    ['min(4, 2, 9)', 2], ['10/4', 2.5], ['1/0', null], ['label>>8', 0x12], ['label>>label', null], ['1<<(2)', null],
    ['10%3', 1], ['10%11', null], ['-7%3', -1], ['$<(label)', 0x34], ['lo(300)', 44], ['hi(300)', 1], ['LO(300)', null],
    ['hi(-1)', 255], ['$screen+1', 0x401], ['<$screen', 0], ['$abc', 0xABC], ['$12G', null], ['%102', null], ['1x', null],
    ['~0', -1], ['-2*3', -6], ['2+3*4', 14], ['(2+3)*4', 20], ['1|2^3&1', 3], ['1+2<<1', 6], ['abs(-3)', 3],
    ['sin()', null], ['round', null], ['PI', Math.PI], ['pi*2', Math.PI * 2], ['nosuch', null], ['0*nosuch', null],
    ['SCREEN2', 0x2000], ['i*2', null], ['1 < 2', null], ['(1', null], ['1,2', null], ['', null],
  ];
  for (const [expr, want] of cases) {
    test(expr || '(empty)', () => assert.equal(_evalAsmExpression(expr, labels), want));
  }
  test('variables win over labels; names bind without a label map too', () => {
    assert.equal(_evalAsmExpression('i*2+I', labels, { i: 3, I: 3 }), 9);
    assert.equal(_evalAsmExpression('label', new LabelMap([['label', 1]]), { label: 7 }), 7);
    resetDocument([{ isConstMacro: true, constName: 'Score', constValue: 100, rawOperand: '64', base: 'hex' }]);
    assert.equal(_evalAsmExpression('SCORE+1', documentConsts), 101);
    assert.equal(_evalAsmExpression('SCORE+1', null), null, 'without a table a name reads nothing');
  });
});

test('name-variant and label-variant lookups differ on mixed case', () => {
  const upper = new LabelMap([['Screen', 1]]);
  assert.equal(parseMacroNumber('SCREEN', upper, 'hex'), null);
  assert.equal(_evalAsmExpression('SCREEN', upper), 1);
  const lower = new LabelMap([['screen', 2]]);
  assert.equal(parseMacroNumber('Screen', lower, 'hex'), 2);
  assert.equal(parseMacroNumber('Screen+1', lower, 'hex'), 3);
  assert.equal(parseMacroNumber('PI', null, 'hex'), null, 'a lone PI is looked up as a name');
});

test('label-variant lookup: the latest spelling wins, later changes are seen, other alphabets keep the rule', () => {
  const labels = new LabelMap([['Screen', 1]]);
  assert.equal(_evalAsmExpression('screen', labels), 1);
  labels.set('SCREEN', 2);
  assert.equal(_evalAsmExpression('screen', labels), 2, 'a later label of another case wins');
  assert.equal(_evalAsmExpression('Screen', labels), 1, 'an exact name no later label spells');
  labels.set('Screen', 5);
  assert.equal(_evalAsmExpression('Screen', labels), 5, 'a changed value is seen');
  labels.delete('SCREEN');
  assert.equal(_evalAsmExpression('SCREEN', labels), 5);
  const plain = new LabelMap([['loop', 3], ['x_1', 4]]);
  assert.deepEqual(['loop', 'LOOP', 'Loop', 'X_1', 'x_1', 'lOOP'].map((q) => _evalAsmExpression(q, plain)), [3, 3, null, 4, 4, null]);
  // the long s is "S" in upper case: a lookup of S finds it
  const other = new LabelMap([['x', 1], ['\u017F', 9]]);
  assert.equal(_evalAsmExpression('S', other), 9);
  assert.equal(_evalAsmExpression('X', other), 1);
});

test('CONST values: any case, stored value first, raw text in the block base, unreadable ones passed over', () => {
  resetDocument([
    { isConstMacro: true, constName: 'Score', rawOperand: '$10', base: 'dec' },
    { isConstMacro: true, constName: 'bad', rawOperand: 'zz', base: 'dec' },
    { isConstMacro: true, constName: 'BAD', constValue: 9 },
    { isConstMacro: true, constName: 'Score', constValue: 1 },
  ]);
  for (const n of ['score', 'SCORE', 'Score', '#score']) assert.equal(resolveProgramConstValue(n, documentConsts), 10);
  assert.equal(resolveProgramConstValue('bad', documentConsts), 9);
  assert.equal(resolveProgramConstValue('none', documentConsts), null);
  assert.deepEqual(getProgramConstNames(documentConsts), ['Score', 'bad', 'BAD']);
  assert.equal(resolveProgramValueWithConst('#$10', 'hex'), 16);
  assert.equal(resolveProgramValueWithConst('score', 'dec', documentConsts), 10);
  assert.equal(resolveProgramValueWithConst('1+1', 'dec', documentConsts), null);
  // the indexed table of a list reads the same values; a table the caller names is read, not the page's list
  assert.equal(resolveProgramConstValue('SCORE', new ProgramConsts(documentConsts.blocks)), 10);
  const named = new ProgramConsts([{ isConstMacro: true, constName: 'Lives', rawOperand: '3' }]);
  assert.equal(resolveProgramConstValue('lives', named), 3);
  assert.equal(resolveProgramConstValue('score', named), null);
  assert.deepEqual(getProgramConstNames(named), ['Lives']);
});

test('MEMCPY/MEMSET counts and macro addresses', () => {
  const cases = [
    ['ABC', 'dec', 2748], ['1000', 'dec', 1000], ['1000', 'hex', 4096], ['$0100', 'dec', 256], ['03E8', 'dec', 1000],
    ['#10', 'dec', 10], ['2*128', 'dec', 256], ['', 'dec', null],
  ];
  for (const [text, base, want] of cases) assert.equal(parseMacroCountOrSize(text, null, base), want, `${text} ${base}`);
  assert.equal(parseMacroAddress('1000', null, 'dec'), 1000);
  assert.equal(parseMacroAddress('1000', null, 'hex'), 0x1000);
  assert.equal(parseMacroAddress('49152', null), 49152);
  assert.equal(parseMacroAddress('target', new LabelMap([['target', 0x2000]])), 0x2000);
});

describe('instruction operands', () => {
  const labels = new LabelMap([['screen', 0x0400], ['add', 0x3000], ['hi_lbl', 0x1234]]);
  const block = (rawOperand, base = 'hex') => ({ mnemonic: 'LDA', rawOperand, base });
  const cases = [
    ['$10', 'dec', 16], ['#%00001111', 'hex', 15], ['<10', 'hex', 10], ['<$1234', 'hex', 0x34], ['>$1234', 'dec', 0x12],
    ['10', 'hex', 16], ['10', 'dec', 10], ['screen+$0100', 'hex', 0x500], ['screen-1', 'hex', 0x3FF], ['Screen', 'hex', 0x400],
    ['<Screen', 'hex', 0], ['>hi_lbl', 'hex', 0x12], ['add', 'hex', 0x3000], ['#add', 'hex', 0xADD], ['screen*2', 'hex', 0x800],
    // one byte of a label and an offset, the label as spelled or in another spelling
    ['<screen+1', 'hex', 0x01], ['>screen + $100', 'hex', 0x05], ['<screen-2', 'hex', 0xFE], ['>Screen+$100', 'hex', 0x05], ['>add-$3001', 'hex', 0xFF],
  ];
  for (const [raw, base, want] of cases) {
    test(`${raw} (${base})`, () => assert.deepEqual(resolveNumericOperand(block(raw, base), labels), { ok: true, value: want }));
  }
  test('pi and the functions are no labels before an offset either', () => {
    const named = new LabelMap([['pi', 0x1000], ['lo', 0x1000]]);
    assert.deepEqual(resolveNumericOperand(block('<pi+1'), named), { ok: true, value: 4 });
    assert.equal(resolveNumericOperand(block('<lo+1'), named).ok, false);
  });
  test('unresolvable operands name the mnemonic, and the name no label or CONST defines', () => {
    const msg = 'Cannot run: the operand for LDA cannot be resolved to an address or value.';
    // Screen is defined in another spelling, which an offset does not find: no name to blame
    const cases = [['Screen+1', null], ['nosuch', 'nosuch'], ['', null], ['<nosuch', 'nosuch'], ['#>gone', 'gone'],
      ['screen+missing', 'missing'], ['round(nope)', 'nope'], ['(ptr),Y', 'ptr'], ['zz,x', 'zz']];
    for (const [raw, name] of cases) {
      const error = name === null ? msg : `${msg} Undefined label: ${name}.`;
      assert.deepEqual(resolveNumericOperand(block(raw), labels), { ok: false, error }, raw);
    }
  });
});

test('branch operands', () => {
  const labels = new LabelMap([['near', 0x0810], ['far', 0x0800 + 130]]);
  const br = (rawOperand, base = 'hex') => ({ mnemonic: 'BNE', rawOperand, base });
  assert.deepEqual(resolveRelativeOperand(br('*'), 0x0800, labels), { ok: true, value: 0xFE });
  assert.deepEqual(resolveRelativeOperand(br('5', 'dec'), 0x0800, labels), { ok: true, value: 5 });
  assert.deepEqual(resolveRelativeOperand(br('-5', 'dec'), 0x0800, labels), { ok: true, value: 0xFB });
  assert.deepEqual(resolveRelativeOperand(br('$0810'), 0x0800, labels), { ok: true, value: 0x0E });
  assert.deepEqual(resolveRelativeOperand(br('near'), 0x0800, labels), { ok: true, value: 0x0E });
  assert.deepEqual(resolveRelativeOperand(br('far'), 0x0800, labels), { ok: false, error: 'Label far is too far for the BNE branch.' });
  assert.deepEqual(resolveRelativeOperand(br('$0900'), 0x0800, labels), { ok: false, error: 'The branch target for BNE is out of range.' });
  assert.deepEqual(resolveRelativeOperand(br('nosuch'), 0x0800, labels), { ok: false, error: 'Cannot run: the branch operand for BNE is invalid. Undefined label: nosuch.' });
});

test('anonymous labels: strictly before or after, skipped branches unseen', () => {
  const layout = {
    lines: [
      { address: 0x0950, block: { isAnonymousLabel: true } },
      { address: 0x0900, block: { isAnonymousLabel: true } },
      { address: 0x0920, block: { isAnonymousLabel: true }, conditionallySkipped: true },
      { address: 0x0930, block: { isLabel: true } },
    ],
  };
  const list = _collectAnonLabels(layout);
  assert.deepEqual(list, [0x0900, 0x0950]);
  assert.equal(_resolveAnonymousLabel('-', 0x0960, list), 0x0950);
  assert.equal(_resolveAnonymousLabel('-', 0x0950, list), 0x0900, 'a label at the same address is not seen');
  assert.equal(_resolveAnonymousLabel('+', 0x0900, list), 0x0950);
  assert.equal(_resolveAnonymousLabel('+', 0x0950, list), null);
  assert.equal(_resolveAnonymousLabel('-', 0x0900, list), null);
  assert.equal(_resolveAnonymousLabel('*', 0x0900, list), null);
  assert.equal(_resolveAnonymousLabel('-', 0x0900, []), null);
});

test('label names and address texts', () => {
  assert.equal(sanitizeLabelName('1st loop'), 'st_loop');
  assert.equal(sanitizeLabelName('99'), 'start');
  assert.equal(sanitizeLabelName('-x'), '_x');
  assert.equal(sanitizeLabelName(''), 'start');
  assert.equal(formatAddress(0x801), '$0801');
  assert.equal(formatAddress(0x10000), '$10000');
});

test('the label-variant index follows the map as it grows, is replaced and shrinks', () => {
  const labels = new LabelMap([['Screen', 1]]);
  assert.equal(_evalAsmExpression('SCREEN', labels), 1);
  labels.set('screen2', 2);
  assert.equal(_evalAsmExpression('SCREEN2', labels), 2);
  labels.set('SCREEN', 3);
  assert.equal(_evalAsmExpression('screen', labels), 3, 'a later name wins the shared variants');
  labels.set('Screen', 4);
  assert.equal(_evalAsmExpression('screen', labels), 3, 'setting an earlier name again keeps its place');
  labels.delete('SCREEN');
  assert.equal(_evalAsmExpression('screen', labels), 4);
  labels.clear();
  assert.equal(_evalAsmExpression('screen2', labels), null);
});
