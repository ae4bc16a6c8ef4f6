import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import * as operands from '../../../page/js/asm/operands.js';
import { validateAssetMacroHasFile } from '../../../page/js/asm/kinds.js';
import { LabelMap } from '../../../page/js/asm/label-map.js';
import { parseAddressValue } from '../../../page/js/asm/readers.js';
import { documentConsts } from '../../../page/js/model/document-consts.js';
import { installEnglish, resetDocument } from '../support/asm-env.js';

const op = { ...operands, validateAssetMacroHasFile };

beforeEach(() => {
  installEnglish();
  resetDocument([{ isConstMacro: true, constName: 'SMALL', constValue: 7 }, { isConstMacro: true, constName: 'BIG', constValue: 300 }]);
});

test('address reader', () => {
  const labels = new LabelMap([['abc', 1], ['target', 0x2000]]);
  const cases = [
    ['1000', undefined, 4096], ['01000', undefined, 1000], ['FF', undefined, 255], ['abc', labels, 0xABC], ['1C000', undefined, null],
    ['$1C000', undefined, 0x1C000], ['0x10', undefined, 16], ['target', labels, 0x2000], ['target', undefined, null], ['', undefined, null],
    ['49152', undefined, 49152], ['$', undefined, null],
  ];
  for (const [text, map, want] of cases) assert.equal(parseAddressValue(text, map), want, text);
});

test('byte, word and fill readers', () => {
  assert.deepEqual(op.parseByteMacro('<lbl, >lbl'), [0, 0]);
  assert.deepEqual(op.parseByteMacro('<lbl,>lbl', 'dec', new LabelMap([['lbl', 0xC123]])), [0x23, 0xC1]);
  assert.deepEqual(op.parseByteMacro('FF,10,$10,%11,SMALL', 'hex', documentConsts), [255, 16, 16, 3, 7]);
  assert.ok(Number.isNaN(op.parseByteMacro('zz', 'dec')[0]));
  assert.deepEqual(op.findUnknownByteLabels('<a,>b,1', new LabelMap([['a', 1]])), ['b']);
  assert.deepEqual(op.parseWordMacro('$D020, 1000, 0x10', 'dec'), [0xD020, 1000, 16]);
  assert.deepEqual(op.parseWordMacro('1000', 'hex'), [0x1000]);
  assert.equal(op.parseFillMacro('1'), null);
  assert.equal(op.parseFillMacro('1,2,3'), null);
  assert.equal(op.parseFillMacro('4,'), null);
  assert.deepEqual(op.parseFillMacro('max(2,3), i*2', 'dec', null, { i: 5, I: 5 }), { countExpr: 'max(2,3)', valueExpr: 'i*2', count: 3, value: 10 });
  assert.equal(op.convertByteArray([1, 255, 256, -1, NaN], 'hex'), '01,FF');
  assert.equal(op.convertByteArray([5], 'bin'), '00000101');
});

describe('instruction operand preview', () => {
  const cases = [
    // mode, raw, base, operand, error
    ['immediate', '#$FF', 'hex', '#$FF', ''],
    ['immediate', '#$ff', 'hex', '#$FF', ''],
    ['absolute', 'C000', 'hex', '$C000', ''],
    ['zeroPage', '300', 'hex', '$300', 'This mode expects a value between 0 and 255.'],
    ['indirect', 'vector', 'hex', '(vector)', ''],
    ['indirectY', 'FB', 'hex', '($FB),Y', ''],
    ['immediate', '#<319', 'dec', '#<319', ''],
    ['immediate', '#(CENTER+1)', 'dec', '#(CENTER+1)', ''],
    ['relative', 'loop', 'hex', 'loop', ''],
    ['relative', '-5', 'dec', '-5', ''],
    ['relative', '-200', 'dec', '-200', 'Relative/label mode needs a label or a sensible address/offset.'],
    ['absoluteX', 'screen_ram+$0100', 'hex', 'screen_ram+$0100,X', ''],
    ['absolute', '70000', 'dec', '70000', 'Absolute addressing requires a value between 0 and 65535.'],
    ['absolute', '12ab', 'dec', '12ab', 'In decimal mode provide only whole numbers. Binary literals (%00001111) are also accepted.'],
    ['absolute', '10', 'bin', '%0000000000000010', ''],
    ['zeroPageX', '*', 'hex', '*,X', ''],
    ['absolute', '', 'hex', '', 'This addressing mode requires an operand.'],
  ];
  for (const [mode, raw, base, operand, error] of cases) {
    test(`${mode} ${raw} ${base}`, () => {
      const p = op.buildOperandPreview(mode, raw, base);
      assert.equal(p.operand, operand);
      assert.equal(p.error, error);
      // the build asks for the error alone: the same answer
      assert.equal(op.operandError(mode, raw, base), error);
    });
  }
  test('the error alone agrees with the preview on odd texts in every mode', () => {
    const texts = [' ', '#', '-', '+', '*', 'x+1', 'a b', '$', '%2', '0x1G', '((1)', `${'('.repeat(300)}1${')'.repeat(300)}`, 'é', '#-1', '-1'];
    for (const mode of ['implied', 'immediate', 'zeroPage', 'zeroPageY', 'absoluteX', 'indirectX', 'indirect', 'relative']) {
      for (const base of ['hex', 'dec', 'bin']) {
        for (const raw of texts) assert.equal(op.operandError(mode, raw, base), op.buildOperandPreview(mode, raw, base).error, `${mode} ${base} ${raw}`);
      }
    }
  });
  test('texts of empty and implied operands', () => {
    assert.deepEqual(op.buildOperandPreview('implied', 'x', 'hex'), { operand: '', text: 'no operand', error: '' });
    assert.equal(op.buildOperandPreview('absolute', ' ', 'hex').text, 'missing operand');
  });
  test('formatOperand and number formatters', () => {
    assert.equal(op.formatOperand('absoluteX', 49152, 'hex'), '$C000,X');
    assert.equal(op.formatOperand('immediate', 5, 'bin'), '#%00000101');
    assert.equal(op.formatOperand('absolute', 1, 'dec'), '1');
    assert.equal(op.toHex(0xC000, 2), '$C000');
    assert.equal(op.toHex(-16, 2), '-$10');
    assert.equal(op.validateRange('immediate', 1.5), 'Only whole numbers are supported.');
  });
});

describe('block validators', () => {
  const cases = [
    ['validateByteMacro', ['FF,00,8D', 'hex'], ''],
    ['validateByteMacro', ['FF,00,8D', 'dec'], 'BYTE macro only accepts decimal or hex bytes separated by commas.'],
    ['validateByteMacro', ['256', 'dec'], 'Every BYTE macro element must be a byte between 0 and 255.'],
    ['validateByteMacro', ['nosuch', 'hex'], 'BYTE macro only accepts hex bytes separated by commas, for example FF,00,8D.'],
    ['validateByteMacro', ['2', 'bin'], 'In binary mode use only 0 and 1 separated by commas, optionally with % prefix.'],
    ['validateByteMacro', ['SMALL,<lbl,>x.y', 'dec', documentConsts], ''],
    ['validateByteMacro', ['BIG', 'dec', documentConsts], 'Every BYTE macro element must be a byte between 0 and 255.'],
    ['validateByteMacro', [' , ', 'dec'], 'BYTE macro needs at least one byte.'],
    ['validateWordMacro', ['$D020,1000', 'dec'], ''],
    ['validateWordMacro', ['65536', 'dec'], 'Every WORD macro element must be between 0 and 65535.'],
    ['validateWordMacro', ['lbl', 'hex'], 'WORD macro only accepts hex values separated by commas.'],
    ['validateWordMacro', ['', 'dec'], 'WORD macro needs at least one 16-bit value.'],
    ['validateFillMacro', ['256,$00'], ''],
    ['validateFillMacro', ['0,1'], 'FILL count must be between 1 and 65536.'],
    ['validateFillMacro', ['65536,1'], ''],
    ['validateFillMacro', ['5'], 'FILL macro needs exactly two parameters: count,value.'],
    ['validateFillMacro', ['max(2,3),1'], ''],
    ['validateFillMacro', ['4,some_label'], ''],
    ['validateFillMacro', ['4,256'], 'FILL value must be a byte between 0 and 255.'],
    ['validateFillMacro', ['', 'dec'], 'FILL macro needs count and value (e.g., FILL 256,$00).'],
    // The layout sizes FILL before labels exist: a count it cannot read is refused.
    ['validateFillMacro', ['some_label,1'], 'FILL: the count must be a number or a CONST; labels are not known when the program is laid out.'],
    ['validateFillMacro', [',1'], 'FILL: the count must be a number or a CONST; labels are not known when the program is laid out.'],
    ['validateFillMacro', ['i+1,0'], 'FILL: the count must be a number or a CONST; labels are not known when the program is laid out.'],
    ['validateAlignMacro', ['100', 'hex'], ''],
    ['validateAlignMacro', ['0', 'hex'], 'ALIGN boundary must be between 1 and 65536.'],
    ['validateAlignMacro', ['SMALL', 'hex', documentConsts], ''],
    ['validateAlignMacro', ['zz', 'dec'], 'ALIGN boundary must be a valid number.'],
    ['validateTableMacro', ['', 'C000'], 'TABLE macro needs a label name.'],
    ['validateTableMacro', ['t', 'nope'], 'TABLE macro needs a valid start address, for example $C000.'],
    ['validateTableMacro', ['t', '$10000'], 'TABLE macro address must be between 0 and 65535.'],
    ['validateSpriteInitMacro', ['8', '1', '21'], 'Sprite number must be 0–7.'],
    ['validateSpriteInitMacro', ['0', 'SMALL', '$21', documentConsts], ''],
    ['validateSpriteInitMacro', ['0', '16', '21'], 'Color must be 0–15.'],
    ['validateSpriteInitMacro', ['0', '1', '100'], 'Data page must be a hex byte ($00–$FF), e.g. $21 for $0840.'],
    ['validateSpritePosMacro', ['0', '320', '0'], 'X must be 0–319.'],
    ['validateSpritePosMacro', ['0', '0', ''], 'Y must be 0–255.'],
    ['validateMemCpyMacro', ['', '', '$0100'], ''],
    ['validateMemCpyMacro', ['zz!', '', '1'], 'Invalid source address.'],
    ['validateMemCpyMacro', ['', '$10000', '1'], 'Invalid destination address.'],
    ['validateMemCpyMacro', ['', '', '0'], 'Length must be $0001–$FFFF.'],
    ['validateMemSetMacro', ['0400', '$20', '03E8'], ''],
    ['validateMemSetMacro', ['0400', '100', '1'], 'Value must be 0–255 (e.g. 32 or $20).'],
    ['validateMemSetMacro', ['0400', '100', '1', 'dec'], ''],
    ['validateDefineMacro', ['DEBUG, PAL'], ''],
    ['validateDefineMacro', ['DEBUG, 2PAL'], '"2PAL" is not a valid identifier.'],
    ['validateDefineMacro', [''], 'DEFINE needs at least one symbol (e.g., DEBUG or DEBUG, PAL).'],
    ['validateConstMacro', ['END', '* - 12', 'hex'], ''],
    ['validateConstMacro', ['HERE', '*', 'hex'], ''],
    ['validateConstMacro', ['1ST', '1', 'hex'], 'CONST name must be a valid identifier (e.g., SCORE_ADDR).'],
    ['validateConstMacro', ['X', '$10000', 'hex'], 'CONST value must be a number between 0 and 65535.'],
    ['validateIfMacro', [''], 'IF macro needs a condition (e.g., DEBUG).'],
    ['validateIfMacro', ['A B'], 'IF condition must be a valid identifier.'],
    ['validateIncBinMacro', [[], 'xyz!'], 'INCBIN macro needs a valid start address, for example $C000.'],
    ['validateIncBinMacro', [[], '$10000'], 'INCBIN macro address must be between 0 and 65535.'],
    ['validateStringMacroAddress', ['buffer'], ''],
    ['validateStringMacroAddress', ['1C000'], 'STRING macro needs a valid start address, for example $C000.'],
    ['validateColorMacroValue', ['F'], ''],
    ['validateColorMacroValue', ['10'], 'Color must be 0–15.'],
    ['validateColorMacroValue', ['BORDER'], ''],
    ['validateTextWithOffset', ['AB', '80'], ''],
    ['validateTextWithOffset', ['z', 'F0'], '+Byte offset $F0 causes overflow (char code $1A + offset > $FF).'],
    ['validateTextWithOffset', ['A', '100'], '+Byte offset must be a hex value between 00 and FF.'],
    ['validatePrintCharMacro', ['#$41'], ''],
    ['validatePrintCharMacro', ['#'], 'invalid operand'],
    ['validatePrintCharMacro', ['$ZZ'], 'invalid operand'],
    ['validateDataMacro', ['1,2', 'C000'], ''],
    ['validateDataMacro', ['1,2', 'xyz!'], 'DATA macro needs a valid start address, for example $C000.'],
    ['validateDataMacro', ['1,2', '$10000'], 'DATA macro address must be between 0 and 65535.'],
    ['validateTextMacroPosition', [39, 0, 'AB'], 'TEXT macro would run past the right edge of the row.'],
    ['validateTextMacroPosition', [39, 0, 'A'], ''],
    ['validateTextMacroPosition', ['1.5', 0, 'A'], 'TEXT macro X and Y must be whole numbers.'],
    ['validateTextMacroPosition', [40, 0, ''], 'TEXT macro X must be between 0 and 39.'],
    ['validateTextMacroPosition', [0, 25, ''], 'TEXT macro Y must be between 0 and 24.'],
  ];
  for (const [fn, args, want] of cases) {
    // the document's CONST table is named in the test's title as CONSTS
    const title = JSON.stringify(args, (k, v) => (v === documentConsts ? 'CONSTS' : v));
    test(`${fn}(${title})`, () => assert.equal(op[fn](...args), want));
  }
  test('asset blocks need a file', () => {
    assert.equal(op.validateAssetMacroHasFile({ isIncludeMacro: true, includeFile: ' ' }), 'INCLUDE macro needs a file to include.');
    assert.equal(op.validateAssetMacroHasFile({ isIncBinMacro: true }), 'INCBIN macro needs a file to include.');
    assert.equal(op.validateAssetMacroHasFile({ isSidMacro: true, sidFileName: 'x.sid' }), '');
    assert.equal(op.validateAssetMacroHasFile(null), '');
  });
  test('palette previews', () => {
    assert.deepEqual(op.formatTextMacroPreview(''), { preview: '"HELLO C64"', charCount: 9 });
    assert.deepEqual(op.formatByteMacroPreview(''), { preview: '$A9, $00, $8D, $20, $D0', error: '' });
    assert.equal(op.formatByteMacroPreview('300').preview, '300');
  });
});
