// Operand readers, the instruction operand preview, one validator per block
// kind and the number formatters. Pure functions: they read the program's
// CONST blocks through the field readers (readers.js) and change no block.

import { t, tf } from '../shell/i18n-lookup.js';
import { addressingModes } from '../model/catalogue.js';
import { parseNumberByBase, getNumberFormatError, isIdentifier, textOf } from './numbers.js';
import { resolveProgramConstValue, labelsIn } from './consts.js';
import { evaluateExpression, expressionDepthError } from './expression.js';
import {
  resolveProgramNumericValue, resolveProgramValueWithConst, parseMacroCountOrSize, parseMacroAddress,
  parseMacroNumber, parseAddressValue, labelVariantResolver,
} from './readers.js';
import { encodeTextMacro, parsePetsciiCharValue, firstCodelessChar } from './text-codes.js';

const radixOf = (base) => (base === 'bin' ? 2 : base === 'hex' ? 16 : 10);
const DIGITS_OF = { 2: /^[01]+$/, 10: /^-?\d+$/, 16: /^[0-9a-fA-F]+$/ };
/** The whole piece as a number of the radix; NaN for anything else (never the number some of its first characters make). */
const wholeNumber = (el, radix) => (DIGITS_OF[radix].test(el) ? parseInt(el, radix) : NaN);
const splitList = (raw) => String(raw ?? '').split(',').map((s) => s.trim()).filter((s) => s !== '');
const BYTE_REF_RE = /^([<>])\s*([A-Za-z_.][A-Za-z0-9_.]*)$/;

// ---------------------------------------------------------------- readers

/** The values of a byte list, its names read with `names` (see readers.js). */
export function parseByteMacro(raw, base = 'dec', names = null) {
  const labels = labelsIn(names);
  return splitList(raw).map((el) => {
    const ref = BYTE_REF_RE.exec(el);
    if (ref) {
      const v = labels && labels.has(ref[2]) ? labels.get(ref[2]) : 0;
      return ref[1] === '<' ? (v | 0) & 255 : ((v | 0) >> 8) & 255;
    }
    const v = resolveProgramNumericValue(el, names, base);
    if (v !== null) return v;
    return wholeNumber(el, radixOf(base));
  });
}

/** The "<name"/">name" references of a byte list that the label map lacks. */
export function findUnknownByteLabels(raw, labels) {
  const missing = [];
  for (const el of splitList(raw)) {
    const ref = BYTE_REF_RE.exec(el);
    if (ref && !(labels && labels.has(ref[2]))) missing.push(ref[2]);
  }
  return missing;
}

export function parseWordMacro(raw, base = 'dec') {
  return splitList(raw).map((el) => {
    if (/^\$[0-9a-fA-F]+$/.test(el)) return parseInt(el.slice(1), 16);
    if (/^0[xX][0-9a-fA-F]+$/.test(el)) return parseInt(el.slice(2), 16);
    return wholeNumber(el, radixOf(base));
  });
}

/** Splits at commas outside parentheses; a blank last piece does not count. */
export function splitFillParams(raw) {
  const s = String(raw ?? '');
  const pieces = [];
  let depth = 0;
  let cur = '';
  for (const ch of s) {
    if (ch === '(') depth++;
    else if (ch === ')') depth = Math.max(0, depth - 1);
    if (ch === ',' && depth === 0) {
      pieces.push(cur.trim());
      cur = '';
    } else cur += ch;
  }
  if (cur.trim() !== '') pieces.push(cur.trim());
  return pieces;
}

function readFillPiece(text, base, names, vars) {
  const e = evaluateExpression(text, labelVariantResolver(names, vars));
  if (e !== null) return e;
  const v = resolveProgramNumericValue(text, names, base);
  if (v !== null) return v;
  return parseInt(text, radixOf(base));
}

export function parseFillMacro(raw, base = 'dec', names = null, vars = undefined) {
  const pieces = splitFillParams(raw);
  if (pieces.length !== 2) return null;
  const [countExpr, valueExpr] = pieces;
  return {
    countExpr,
    valueExpr,
    count: readFillPiece(countExpr, base, names, vars),
    value: readFillPiece(valueExpr, base, names, vars),
  };
}

/** FILL's byte count as the layout knows it: no labels, no variables, the CONST values of `consts`; null when unknown. */
export function readFillCount(raw, base, consts) {
  const p = parseFillMacro(raw, base || 'dec', consts);
  if (!p || !Number.isFinite(p.count)) return null;
  return Math.trunc(p.count);
}

export function convertByteArray(list, base) {
  return (list || [])
    .filter((v) => Number.isFinite(v) && v >= 0 && v <= 255)
    .map((v) => (base === 'hex' ? v.toString(16).toUpperCase().padStart(2, '0') : base === 'bin' ? v.toString(2).padStart(8, '0') : String(v)))
    .join(',');
}

// ---------------------------------------------------------------- formatters

export function toHex(value, minDigits = 2) {
  if (value < 0) return `-${toHex(-value, minDigits)}`;
  return `$${value.toString(16).toUpperCase().padStart(minDigits, '0')}`;
}
export const toDec = (value) => String(value);
export function toBin(value, nibbles = 2) {
  return `%${value.toString(2).padStart(nibbles * 4, '0')}`;
}

const WIDTH4 = ['indirect', 'absoluteX', 'absoluteY', 'absolute'];

export function formatOperand(mode, value, base) {
  const d = WIDTH4.includes(mode) ? 4 : 2;
  const f = base === 'hex' ? toHex(value, d) : base === 'bin' ? toBin(value, d) : toDec(value);
  return decorate(mode, f);
}

function decorate(mode, v) {
  switch (mode) {
    case 'immediate': return `#${v}`;
    case 'zeroPageX': case 'absoluteX': return `${v},X`;
    case 'zeroPageY': case 'absoluteY': return `${v},Y`;
    case 'indirectX': return `(${v},X)`;
    case 'indirectY': return `(${v}),Y`;
    case 'indirect': return `(${v})`;
    default: return v;
  }
}

const ZP_MODES = ['immediate', 'zeroPage', 'zeroPageX', 'zeroPageY', 'indirectX', 'indirectY'];
const ABS_MODES = ['absolute', 'absoluteX', 'absoluteY', 'indirect'];

export function validateRange(mode, value) {
  if (!Number.isInteger(value)) return t('onlyWholeNumbersAreSupported');
  if (ZP_MODES.includes(mode) && (value < 0 || value > 255)) return t('thisModeExpectsAValueBetween0And255');
  if (ABS_MODES.includes(mode) && (value < 0 || value > 65535)) return t('absoluteAddressingRequiresAValueBetween0');
  if (mode === 'relative' && (value < -128 || value > 65535)) return t('relativeLabelModeNeedsALabelOrASensibleA');
  return '';
}

const IMMEDIATE_EXPR_RE = /^[A-Za-z0-9 _.$%<>()+\-*/&|^~]+$/;
// an address written as an expression ("$0400+40*2", "(ptr+1)", "*+3") has at least one operator
const ADDRESS_EXPR_RE = /[-+*/&|^~<>()]/;
const NAME_OFFSET_RE = /^[A-Za-z_][A-Za-z0-9_]*\s*[+-]\s*(\$[0-9a-fA-F]+|\d+)$/;

const operandText = (mode, raw) => {
  const text = textOf(raw).trim();
  return mode === 'immediate' && text.startsWith('#') ? text.slice(1) : text;
};
const isMark = (text) => text === '*' || text === '-' || text === '+';
// a text that is no number but that the mode takes as written: a branch target, an expression, a name
const takenAsWritten = (mode, text) => mode === 'relative' || (mode === 'immediate' && IMMEDIATE_EXPR_RE.test(text))
  || isIdentifier(text) || NAME_OFFSET_RE.test(text) || (IMMEDIATE_EXPR_RE.test(text) && ADDRESS_EXPR_RE.test(text));

const PLAIN_ADDRESS_MODES = new Set(['zeroPage', 'zeroPageX', 'zeroPageY', 'absolute', 'absoluteX', 'absoluteY']);

/** Whether the whole text stands in one pair of parentheses: "(ptr)" and "(ptr+1)", not "(a+1)*2". */
function inParentheses(text) {
  if (text[0] !== '(' || text[text.length - 1] !== ')') return false;
  let depth = 0;
  for (let i = 0; i < text.length - 1; i++) {
    if (text[i] === '(') depth++;
    else if (text[i] === ')' && --depth === 0) return false;
  }
  return true;
}

/**
 * The message for an operand that is not a number: "" when the mode takes it as written. An address
 * wholly in parentheses is a pointer, as every 6502 assembler reads it ("LDA (ptr),X", "LDA (ptr)"),
 * which a plain address mode never takes.
 */
function writtenOperandError(mode, text, base) {
  if (PLAIN_ADDRESS_MODES.has(mode) && inParentheses(text)) return t('operandInParenthesesIsPointer');
  return takenAsWritten(mode, text) ? '' : getNumberFormatError(base);
}

export function buildOperandPreview(mode, raw, base) {
  const text = operandText(mode, raw);
  if (!addressingModes[mode]?.needsOperand) return { operand: '', text: t('noOperand'), error: '' };
  const plain = (operand) => ({ operand, text: operand, error: '' });
  if (isMark(text)) return plain(decorate(mode, text));
  if (text === '') return { operand: '', text: t('missingOperand'), error: t('thisAddressingModeRequiresAnOperand') };
  const deep = expressionDepthError(text);
  if (deep) return { operand: text, text, error: deep };
  const n = parseNumberByBase(text, base);
  if (n === null) {
    if (mode === 'relative') return plain(text);
    if (mode === 'immediate' && IMMEDIATE_EXPR_RE.test(text)) return plain(`#${text}`);
    const error = writtenOperandError(mode, text, base);
    return error ? { operand: text, text, error } : plain(decorate(mode, text));
  }
  const operand = formatOperand(mode, n, base);
  return { operand, text: operand, error: validateRange(mode, n) };
}

// whether each addressing mode takes an operand, asked for every instruction of every build
const modeNeedsOperand = new Map(Object.entries(addressingModes).map(([mode, m]) => [mode, m.needsOperand]));

// The operand the latest check found to be a number in range, and that number: a build checks an
// instruction's operand right before it encodes it, and the encoder takes the value from here
// rather than reading the same text again.
const lastNumber = { mode: null, raw: null, base: null, value: null };

/** The error of buildOperandPreview alone, without its texts: what every build asks of every instruction. */
export function operandError(mode, raw, base) {
  lastNumber.raw = null;
  const text = operandText(mode, raw);
  if (!(modeNeedsOperand.get(mode) ?? addressingModes[mode]?.needsOperand) || isMark(text)) return '';
  if (text === '') return t('thisAddressingModeRequiresAnOperand');
  const deep = expressionDepthError(text);
  if (deep) return deep;
  const n = parseNumberByBase(text, base);
  if (n === null) return writtenOperandError(mode, text, base);
  const error = validateRange(mode, n);
  if (!error) {
    lastNumber.mode = mode;
    lastNumber.raw = raw;
    lastNumber.base = base;
    lastNumber.value = n;
  }
  return error;
}

/**
 * The number an operand of that mode and base reads as, when it is the one
 * operandError checked last and found to be a number in range; else null.
 */
export function checkedOperandNumber(mode, raw, base) {
  return lastNumber.raw !== null && lastNumber.raw === raw && lastNumber.mode === mode && lastNumber.base === base ? lastNumber.value : null;
}

// ---------------------------------------------------------------- previews

export function formatTextMacroPreview(value) {
  const text = value ? String(value) : 'HELLO C64';
  return { preview: `"${text}"`, charCount: [...text].length };
}

export function formatByteMacroPreview(value, base = 'dec', consts = null) {
  const text = value ? String(value) : '169,0,141,32,208';
  const error = validateByteMacro(text, base, consts);
  const bytes = error ? [] : parseByteMacro(text, base, consts);
  const preview = bytes.length ? bytes.map((b) => toHex(b, 2)).join(', ') : text;
  return { preview, error };
}

// ---------------------------------------------------------------- validators

const blank = (s) => s === null || s === undefined || String(s).trim() === '';
const inRange = (v, lo, hi) => v !== null && v !== undefined && v >= lo && v <= hi;

function bareDigits(el, base) {
  if (base === 'bin') return /^[01]+$/.test(el);
  if (base === 'hex') return /^[0-9a-fA-F]+$/.test(el);
  return /^\d+$/.test(el);
}

// a number written out in one of the list's forms
const numberLiteral = (el, base) => /^%[01]+$/.test(el) || /^\$[0-9a-fA-F]+$/.test(el) || /^0[xX][0-9a-fA-F]+$/.test(el) || bareDigits(el, base);

/** A byte list's check; `macro` names the kind in the message (BYTE, DATA or RAWBYTES). */
export function validateByteMacro(raw, base = 'dec', consts = null, macro = 'BYTE') {
  const items = splitList(raw);
  if (blank(raw) || items.length === 0) return tf('byteMacroNeedsAtLeastOneByte', { macro });
  const formatMsg = base === 'bin' ? 'inBinaryModeUseOnly0And1SeparatedByComma'
    : base === 'hex' ? 'byteMacroOnlyAcceptsHexBytesSeparatedByC' : 'byteMacroOnlyAcceptsDecimalOrHexBytesSep';
  for (const el of items) {
    if (BYTE_REF_RE.test(el)) continue;
    let v = null;
    if (numberLiteral(el, base)) {
      v = parseNumberByBase(el, base);
    } else if (isIdentifier(el)) {
      v = resolveProgramConstValue(el, consts);
      if (v === null) return tf(formatMsg, { macro });
    } else return tf(formatMsg, { macro });
    if (!inRange(v, 0, 255)) return tf('everyByteMacroElementMustBeAByteBetween0', { macro });
  }
  return '';
}

/**
 * The message for a value of a byte list (BYTE, DATA, RAWBYTES) that is a
 * number or a CONST and does not fit a byte, "" when every such value fits:
 * a build writes no value cut to its low byte. A bare label keeps its low
 * byte; an expression is checked once labels have values
 * (`byteListValueError`).
 */
export function byteListRangeError(raw, base = 'dec', consts = null, macro = 'BYTE') {
  for (const el of splitList(raw)) {
    let v = null;
    if (numberLiteral(el, base)) v = parseNumberByBase(el, base);
    else if (isIdentifier(el)) v = resolveProgramConstValue(el, consts);
    if (v !== null && !inRange(v, 0, 255)) return tf('everyByteMacroElementMustBeAByteBetween0', { macro });
  }
  return '';
}

/**
 * The message for the first expression of a byte list whose value, with the
 * labels known (`values`, as `parseByteMacro` read the same list), does not
 * fit a byte (-128 to 255); "" when every one fits. A bare name keeps its low
 * byte and "<name"/">name" pick one; numbers and CONSTs are
 * `byteListRangeError`'s.
 */
export function byteListValueError(raw, base, values) {
  const items = splitList(raw);
  for (let i = 0; i < items.length; i++) {
    const el = items[i];
    const v = values[i];
    if (BYTE_REF_RE.test(el) || isIdentifier(el) || numberLiteral(el, base) || !Number.isFinite(v)) continue;
    if (v < -128 || v > 255) {
      const value = v < 0 ? String(Math.trunc(v)) : `$${Math.trunc(v).toString(16).toUpperCase()}`;
      return tf('byteListValueDoesNotFit', { item: el, value });
    }
  }
  return '';
}

export function validateWordMacro(raw, base = 'dec') {
  const items = splitList(raw);
  if (blank(raw) || items.length === 0) return t('wordMacroNeedsAtLeastOne16BitValue');
  for (const el of items) {
    let v;
    if (/^\$[0-9a-fA-F]+$/.test(el)) v = parseInt(el.slice(1), 16);
    else if (/^0[xX][0-9a-fA-F]+$/.test(el)) v = parseInt(el.slice(2), 16);
    else if (base === 'hex' ? /^[0-9a-fA-F]+$/.test(el) : /^\d+$/.test(el)) v = parseInt(el, base === 'hex' ? 16 : 10);
    else return t(base === 'hex' ? 'wordMacroOnlyAcceptsHexValuesSeparatedBy' : 'wordMacroOnlyAcceptsDecimalOrHexValuesSe');
    if (!inRange(v, 0, 65535)) return t('everyWordMacroElementMustBeBetween0And65');
  }
  return '';
}

export function validateFillMacro(raw, base = 'dec', consts = null) {
  if (blank(raw)) return t('fillMacroNeedsCountAndValueEGFill25600');
  const deep = expressionDepthError(raw);
  if (deep) return deep;
  const p = parseFillMacro(raw, base, consts, { i: 0, I: 0 });
  if (!p) return t('fillMacroNeedsExactlyTwoParametersCountV');
  // The layout sizes FILL before labels exist, so its count must be known without them.
  const count = readFillCount(raw, base, consts);
  if (count === null) return tf('countMustBeKnownBeforeLayout', { mnemonic: 'FILL' });
  if (count < 1 || count > 65536) return t('fillCountMustBeBetween1And65536');
  if (Number.isFinite(p.value) && (p.value < 0 || p.value > 255)) return t('fillValueMustBeAByteBetween0And255');
  return '';
}

export function validateAlignMacro(raw, base = 'hex', consts = null) {
  if (blank(raw)) return t('alignMacroNeedsABoundaryValueEG642562000');
  const deep = expressionDepthError(raw);
  if (deep) return deep;
  const v = resolveProgramNumericValue(raw, consts, base);
  if (v === null) return t('alignBoundaryMustBeAValidNumber');
  if (v < 1 || v > 65536) return t('alignBoundaryMustBeBetween1And65536');
  return '';
}

export function validateTableMacro(name, address) {
  if (blank(name)) return t('tableMacroNeedsALabelName');
  const v = parseAddressValue(address);
  if (v === null) return t('tableMacroNeedsAValidStartAddressForExam');
  if (!inRange(v, 0, 65535)) return t('tableMacroAddressMustBeBetween0And65535');
  return '';
}

export function validateSpriteInitMacro(num, color, page, consts = null) {
  if (!inRange(resolveProgramValueWithConst(num, 'dec', consts), 0, 7)) return t('spriteNumberMustBe07');
  if (!inRange(resolveProgramValueWithConst(color, 'dec', consts), 0, 15)) return t('colorMustBe015');
  if (!inRange(resolveProgramValueWithConst(page, 'hex', consts), 0, 255)) return t('dataPageMustBeAHexByte00FfEG21For0840');
  return '';
}

export function validateSpritePosMacro(num, x, y, consts = null) {
  if (!inRange(resolveProgramValueWithConst(num, 'dec', consts), 0, 7)) return t('spriteNumberMustBe07');
  if (!inRange(resolveProgramValueWithConst(x, 'dec', consts), 0, 319)) return t('xMustBe0319');
  if (!inRange(resolveProgramValueWithConst(y, 'dec', consts), 0, 255)) return t('yMustBe0255');
  return '';
}

const orDefault = (s, d) => (blank(s) ? d : String(s).trim());

/** MEMCPY and MEMSET counts as the layout reads them: the block's base, no labels, the CONST values of `consts`; null when unknown. */
export function readMemBlockCount(text, base, consts) {
  const v = parseMacroCountOrSize(orDefault(text, '0'), consts, base || 'hex');
  return v === null || !Number.isFinite(v) ? null : Math.trunc(v);
}

// Sizes, values and addresses of MEMCPY and MEMSET are read in the block's
// base here exactly as the layout and the encoder read them.
export function validateMemCpyMacro(src, dst, size, base = 'hex', consts = null) {
  if (!inRange(parseMacroAddress(orDefault(src, 'C000'), consts, base), 0, 0xFFFF)) return t('invalidSourceAddress');
  if (!inRange(parseMacroAddress(orDefault(dst, '0400'), consts, base), 0, 0xFFFF)) return t('invalidDestinationAddress');
  if (!inRange(readMemBlockCount(size, base, consts), 1, 0xFFFF)) return t('lengthMustBe0001Ffff');
  return '';
}

export function validateMemSetMacro(dst, value, size, base = 'hex', consts = null) {
  if (!inRange(parseMacroAddress(orDefault(dst, '0400'), consts, base), 0, 0xFFFF)) return t('c64AddressMustBe0000Ffff');
  if (!inRange(readMemBlockCount(value, base, consts), 0, 255)) return t('valueMustBe0255');
  if (!inRange(readMemBlockCount(size, base, consts), 1, 0xFFFF)) return t('lengthMustBe0001Ffff');
  return '';
}

export function validateDefineMacro(symbols) {
  if (blank(symbols)) return t('defineNeedsAtLeastOneSymbolEGDebugOrDebu');
  for (const s of splitList(symbols)) if (!isIdentifier(s)) return tf('invalidIdentifier', { name: s });
  return '';
}

export function validateConstMacro(name, value, base) {
  if (blank(name) || !isIdentifier(String(name).trim())) return t('constNameMustBeAValidIdentifierEGScoreAd');
  const v = String(value ?? '').trim();
  if (/^\*(?:\s*[+-]\s*\d+)?$/.test(v)) return '';
  const n = parseNumberByBase(v.startsWith('$') ? v.slice(1) : v, base);
  if (!inRange(n, 0, 65535)) return t('constValueMustBeANumberBetween0And65535');
  return '';
}

export function validateIfMacro(condition) {
  if (blank(condition)) return t('ifMacroNeedsAConditionEGDebug');
  if (!isIdentifier(String(condition).trim())) return t('ifConditionMustBeAValidIdentifier');
  return '';
}

export function validateIncBinMacro(bytes, address) {
  const v = parseAddressValue(address);
  if (v === null) return t('incbinMacroNeedsAValidStartAddressForExa');
  if (!inRange(v, 0, 65535)) return t('incbinMacroAddressMustBeBetween0And65535');
  return '';
}

export function validateStringMacroAddress(address) {
  const s = String(address ?? '').trim();
  if (isIdentifier(s)) return '';
  const v = parseAddressValue(s);
  if (v === null) return t('stringMacroNeedsAValidStartAddressForExa');
  if (!inRange(v, 0, 65535)) return t('stringMacroAddressMustBeBetween0And65535');
  return '';
}

export function validateColorMacroValue(color, consts = null) {
  if (blank(color)) return t('colorMustBe015');
  const s = String(color).trim();
  if (isIdentifier(s)) return '';
  if (!inRange(parseMacroNumber(s, consts, 'hex'), 0, 15)) return t('colorMustBe015');
  return '';
}

const hex2 = (v) => v.toString(16).toUpperCase().padStart(2, '0');

/** The message when a screen code moved by the offset passes $FF, or "". */
export function textOffsetOverflow(codes, off) {
  for (const c of codes) {
    if (c + off > 255) return tf('byteOffsetOverflow', { off: hex2(off), ch: hex2(c) });
  }
  return '';
}

/** VAR's size: 1 to 255 bytes, a number or a CONST ("1" when empty), as the layout reads it. */
export function validateVarSize(size, consts = null) {
  const v = resolveProgramNumericValue(textOf(size).trim() || '1', consts, 'dec');
  return v === null || !Number.isInteger(v) || v < 1 || v > 255 ? t('compileVarSizeRange') : '';
}

/** LOADFILE's device (8 to 30, "8" when empty) and its optional load address. */
export function validateLoadFile(block, consts = null) {
  const device = resolveProgramNumericValue(textOf(block.loadFileDevice).trim() || '8', consts, 'dec');
  if (device === null || device < 8 || device > 30) return t('loadfileErrBadDevice');
  const address = textOf(block.loadFileAddress).trim();
  if (address !== '' && parseAddressValue(address) === null) return t('loadfileErrBadAddr');
  return '';
}

/** IRQ_SETUP's raster line: a name (a CONST of `consts` worth at most $FF, or a label), or hex digits worth at most $FF. */
export function validateIrqRaster(raster, consts = null) {
  let s = textOf(raster).trim();
  if (s.startsWith('$')) s = s.slice(1);
  if (s === '') return '';
  if (isIdentifier(s)) {
    // the code generator's own message for a CONST out of range; a label is read only by the build
    const v = resolveProgramConstValue(s, consts);
    return v === null || (v >= 0 && v <= 255) ? '' : t('compileIrqRasterRange');
  }
  const m = /^[0-9a-fA-F]+/.exec(s);
  return m !== null && parseInt(m[0], 16) <= 255 ? '' : t('rasterLineMustBeAHexByte00Ff');
}

/** The message for the first character of a text kind's text that has no C64 code, or "". */
export function validateTextCodes(text, petscii = false) {
  const bad = firstCodelessChar(text, petscii);
  return bad ? tf('textCharacterWithoutCode', { char: bad.char, place: bad.place }) : '';
}

export function validateTextWithOffset(text, offset, consts = null) {
  const off = resolveProgramNumericValue(orDefault(offset, '0'), consts, 'hex');
  if (off !== null && (off < 0 || off > 255)) return t('byteOffsetMustBeAHexValueBetween00AndFf');
  if (off === null || off === 0) return '';
  return textOffsetOverflow(encodeTextMacro(text), off);
}

export function validatePrintCharMacro(text) {
  let s = String(text ?? '').trim();
  if (s.startsWith('#')) s = s.slice(1);
  if (s === '') return t('invalidOperand');
  if (isIdentifier(s)) return '';
  return parsePetsciiCharValue(s, null) === null ? t('invalidOperand') : '';
}

export function validateDataMacro(raw, address, base = 'dec', consts = null, macro = 'DATA') {
  const e = validateByteMacro(raw, base, consts, macro);
  if (e) return e;
  const s = String(address ?? '').trim();
  if (isIdentifier(s)) return '';
  const v = parseAddressValue(s);
  if (v === null) return t('dataMacroNeedsAValidStartAddressForExamp');
  if (!inRange(v, 0, 65535)) return t('dataMacroAddressMustBeBetween0And65535');
  return '';
}

export function validateTextMacroPosition(x, y, text = '', consts = null) {
  const xv = resolveProgramNumericValue(String(x ?? ''), consts, 'dec');
  const yv = resolveProgramNumericValue(String(y ?? ''), consts, 'dec');
  if (!Number.isInteger(xv) || !Number.isInteger(yv)) return t('textMacroXAndYMustBeWholeNumbers');
  if (xv < 0 || xv > 39) return t('textMacroXMustBeBetween0And39');
  if (yv < 0 || yv > 24) return t('textMacroYMustBeBetween0And24');
  if (xv + Math.max(0, [...String(text ?? '')].length - 1) > 39) return t('textMacroWouldRunPastTheRightEdgeOfTheRo');
  return '';
}

