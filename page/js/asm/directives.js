// The encoders of the data directives (TEXT, BYTE, STRING, DATA, RAWBYTES,
// WORD, FILL, ALIGN) and of 6502 instructions: one layout line to its bytes
// or one error text. The kind table names which kind uses which.

import { opcodeMap, opcodeIndex } from '../model/catalogue.js';
import { t, tf } from '../shell/i18n-lookup.js';
import { textOf, isIdentifier } from './numbers.js';
import { _resolveAnonymousLabel } from './label-map.js';
import {
  resolveNumericOperand, resolveRelativeOperand, resolveProgramNumericValue, parseAddressValue, _evalAsmExpression,
  resolveProgramValueWithConst,
} from './readers.js';
import { validateTextCodes, parseByteMacro, parseWordMacro, parseFillMacro, findUnknownByteLabels, checkedOperandNumber, byteListRangeError,
  byteListValueError, textOffsetOverflow } from './operands.js';
import { encodeTextMacro } from './text-codes.js';
import { readAlignBoundary, isAlignBoundary } from './sizes.js';
import { ok, fail } from './macros/fields.js';

// Encoder results are read, never changed: the lines without bytes share one empty list. Each gets a
// result of its own, as the views take the same result again for a line that did not change.
const NO_BYTES = Object.freeze([]);
/** A line that puts no bytes into the code stream. */
export const none = () => ok(NO_BYTES);
const byte = (v) => (Math.trunc(v) | 0) & 0xFF;

function storeSequence(codes, start) {
  const out = [];
  codes.forEach((c, i) => {
    const a = (start + i) & 0xFFFF;
    out.push(0xA9, byte(c), 0x8D, a & 0xFF, a >> 8);
  });
  return out;
}

// The values of the byte lists made of numbers alone, which no name or label
// changes: every check after a keystroke assembles the whole program again,
// and its data lines read as they did. Failures are read each time (their
// message is in the page's language).
const LITERAL_ITEM = /^(?:%[01]+|\$[0-9a-fA-F]+|\d+)$/;
const literalLists = new Map();
const LITERAL_LISTS_KEPT = 20000;

const literalOnly = (raw) => raw.split(',').every((item) => LITERAL_ITEM.test(item.trim()) || item.trim() === '');

function byteList(block, labels) {
  const raw = block.rawOperand;
  if (typeof raw !== 'string') return readByteList(block, labels);
  const key = `${block.base || 'dec'}\u0000${block.isRawBytesMacro ? 'R' : block.isDataMacro ? 'D' : 'B'}\u0000${raw}`;
  const kept = literalLists.get(key);
  if (kept) return { values: kept };
  const r = readByteList(block, labels);
  if (!r.error && literalOnly(raw)) {
    if (literalLists.size >= LITERAL_LISTS_KEPT) literalLists.clear();
    literalLists.set(key, Object.freeze(r.values));
  }
  return r;
}

function readByteList(block, labels) {
  const missing = findUnknownByteLabels(block.rawOperand, labels);
  if (missing.length) return { error: tf('byteMacroUnknownLabel', { name: missing[0] }) };
  const values = parseByteMacro(block.rawOperand, block.base || 'dec', labels);
  if (values.some((v) => !Number.isFinite(v))) return { error: tf('compileInvalidOperand', { mnemonic: block.mnemonic }) };
  const macro = block.isRawBytesMacro ? 'RAWBYTES' : block.isDataMacro ? 'DATA' : 'BYTE';
  const range = byteListRangeError(block.rawOperand, block.base || 'dec', labels, macro) || byteListValueError(block.rawOperand, block.base || 'dec', values);
  return range ? { error: range } : { values };
}

const numberOr = (text, labels, base, dflt) => resolveProgramNumericValue(String(text ?? '').trim() || dflt, labels, base) ?? Number(dflt);
const addressOr = (text, labels) => parseAddressValue(text, labels) ?? 0xC000;

const STAND_ALONE_I = /(?<![A-Za-z0-9_])[iI](?![A-Za-z0-9_])/;

export function encodeFill(line, labels) {
  const b = line.block;
  const bad = () => fail(`FILL: ${t('invalidOperand')}`);
  const at = { i: line.address, I: line.address };
  const p = parseFillMacro(b.rawOperand, b.base || 'dec', labels, at);
  if (!p) return bad();
  let count = Number.isFinite(p.count) ? p.count : _evalAsmExpression(p.countExpr, labels, at);
  if (count === null || !Number.isFinite(count) || count < 0 || count > 65536) return bad();
  count = Math.trunc(count);
  const usesIndex = STAND_ALONE_I.test(p.valueExpr);
  const perByte = usesIndex || !Number.isFinite(p.value);
  const out = new Array(count);
  for (let k = 0; k < count; k++) {
    const v = perByte ? _evalAsmExpression(p.valueExpr, labels, { i: k, I: k }) : p.value;
    if (v === null || !Number.isFinite(v)) return bad();
    // one value for every byte (a number, a CONST, a label) must fit; a table worked out
    // from the index keeps each value's low byte, as programs written with it expect
    if (!usesIndex && (Math.trunc(v) < 0 || Math.trunc(v) > 255)) return fail(t('fillValueMustBeAByteBetween0And255'));
    out[k] = byte(v);
  }
  return ok(out);
}


/** A text kind's text whose characters all have a C64 code, or the failure naming the first that has none. */
function codelessText(b, petscii = false) {
  const error = validateTextCodes(b.rawOperand, petscii);
  return error ? fail(error) : null;
}

export function encodeText(line, labels) {
  const b = line.block;
  const codeless = codelessText(b);
  if (codeless) return codeless;
  const x = numberOr(b.textX, labels, 'dec', '0');
  const y = numberOr(b.textY, labels, 'dec', '0');
  return ok(storeSequence(encodeTextMacro(b.rawOperand, b.textCharset || 'standard'), 0x0400 + 40 * y + x));
}

export function encodeByte(line, labels) {
  const r = byteList(line.block, labels);
  return r.error ? fail(r.error) : ok(r.values.map(byte));
}

// a code moved past $FF is refused: stored wrapped, it would be another character
export function encodeString(line, labels) {
  const b = line.block;
  const codeless = codelessText(b);
  if (codeless) return codeless;
  const off = numberOr(b.charOffset, labels, 'hex', '0');
  const codes = encodeTextMacro(b.rawOperand, b.textCharset || 'standard');
  const overflow = textOffsetOverflow(codes, off);
  return overflow ? fail(overflow) : ok(storeSequence(codes.map((c) => c + off), addressOr(b.stringAddress, labels)));
}

/** RAWTEXT's character offset, as the program file's section adds it; a CONST is read in `consts`. */
export function rawTextOffset(block, consts) {
  return resolveProgramValueWithConst(String(block.charOffset ?? '').trim() || '0', 'hex', consts) ?? 0;
}

/** RAWTEXT's codes are written at their own address by the PRG builder; the line only checks that they fit. */
export function checkRawText(line, labels) {
  const b = line.block;
  const codeless = codelessText(b);
  if (codeless) return codeless;
  const overflow = textOffsetOverflow(encodeTextMacro(b.rawOperand, b.textCharset || 'standard'), rawTextOffset(b, labels));
  return overflow ? fail(overflow) : none();
}

/** PETSCII's bytes are written at their own address by the PRG builder; the line only checks its text. */
export function checkPetscii(line) {
  return codelessText(line.block, true) ?? none();
}

export function encodeData(line, labels) {
  const r = byteList(line.block, labels);
  return r.error ? fail(r.error) : ok(storeSequence(r.values, addressOr(line.block.dataAddress, labels)));
}

/** Placed bytes are written at their own address by the PRG builder; the line only checks them. */
export function checkRawBytes(line, labels) {
  const r = byteList(line.block, labels);
  return r.error ? fail(r.error) : none();
}

export function encodeWord(line) {
  const b = line.block;
  const values = parseWordMacro(b.rawOperand, b.base || 'dec');
  if (values.some((v) => !Number.isFinite(v))) return fail(tf('compileInvalidOperand', { mnemonic: b.mnemonic }));
  // a word is written whole or not at all
  if (values.some((v) => v < 0 || v > 0xFFFF)) return fail(t('everyWordMacroElementMustBeBetween0And65'));
  return ok(values.flatMap((w) => [byte(w), byte(Math.floor(w / 256))]));
}

export function encodeAlign(line, labels) {
  const boundary = readAlignBoundary(line.block, labels);
  if (!isAlignBoundary(boundary)) return fail(`ALIGN: ${t('invalidOperand')}`);
  return ok(new Array((boundary - (line.address % boundary)) % boundary).fill(0));
}

const WORD_OPERAND_MODES = new Set(['absolute', 'absoluteX', 'absoluteY', 'indirect']);
const hex4 = (v) => v.toString(16).toUpperCase().padStart(4, '0');

// The results of one- and two-byte instructions, each made once: a program repeats the same few
// thousand of them. Encoder results are read, never changed, so they are frozen and shared.
const shortResults = [];
function shortResult(opcode, operand) {
  const key = operand === undefined ? opcode : 256 + ((opcode << 8) | operand);
  let r = shortResults[key];
  if (!r) {
    r = Object.freeze({ ok: true, bytes: Object.freeze(operand === undefined ? [opcode] : [opcode, operand]) });
    shortResults[key] = r;
  }
  return r;
}

// Three-byte results the same way, as many as a program of any size uses again and again
const wideResults = new Map();
function wideResult(opcode, value) {
  const key = opcode * 0x10000 + value;
  let r = wideResults.get(key);
  if (!r) {
    r = Object.freeze({ ok: true, bytes: Object.freeze([opcode, value & 0xFF, value >> 8]) });
    if (wideResults.size >= 0x4000) wideResults.clear();
    wideResults.set(key, r);
  }
  return r;
}

const HERE_PLUS = /^#?\s*\*\s*([+-].*)$/;

/** A 6502 instruction: its opcode and operand bytes. */
export function encodeInstruction(line, labels) {
  const b = line.block;
  const mode = b.addressingMode;
  const row = opcodeIndex.get(b.mnemonic);
  const opcode = row !== undefined ? row.get(mode) : opcodeMap[b.mnemonic]?.[mode];
  // a mnemonic or mode that names an inherited property ("constructor") is no instruction either
  if (!Number.isInteger(opcode)) {
    const known = Object.hasOwn(opcodeMap, String(b.mnemonic));
    return fail(known ? tf('compileUnsupportedMode', { mnemonic: b.mnemonic, mode }) : tf('compileUnknownInstruction', { mnemonic: b.mnemonic }));
  }
  if (mode === 'implied') return shortResult(opcode);
  const raw = textOf(b.rawOperand).trim();
  let operandBlock = b;
  if (raw === '-' || raw === '+' || (raw === '*' && mode !== 'relative')) {
    const target = raw === '*' ? line.address : _resolveAnonymousLabel(raw, line.address, labels?._anonAddrs);
    if (target === null) return fail(tf('anonymousLabelNotFound', { label: raw }));
    // the operand readers read these three fields
    operandBlock = { mnemonic: b.mnemonic, rawOperand: hex4(target), base: 'hex' };
  } else if (mode !== 'relative') {
    // "*" and a distance from it ("*+3", "*-1"): the line's own address, as branches read it
    const here = HERE_PLUS.exec(raw);
    if (here) operandBlock = { mnemonic: b.mnemonic, rawOperand: `${line.address}${here[1]}`, base: 'dec' };
  }
  if (mode === 'relative') {
    const r = resolveRelativeOperand(operandBlock, line.address, labels);
    return r.ok ? shortResult(opcode, r.value) : fail(r.error);
  }
  // the encoder checked the operand right before: a number it read there is not read again
  const checked = operandBlock === b ? checkedOperandNumber(mode, b.rawOperand ?? '', b.base || 'hex') : null;
  let value;
  // a label of the operand's very spelling gives its value (and wins over a number spelled the same),
  // as resolveNumericOperand would give it, without a result record for every such line
  const spelled = operandBlock === b ? textOf(b.rawOperand) : '';
  const labelled = spelled !== '' && Boolean(labels) && typeof labels.has === 'function' && labels.has(spelled);
  if (labelled) value = labels.get(spelled);
  else if (checked !== null) value = checked;
  else {
    const r = resolveNumericOperand(operandBlock, labels, checked);
    if (!r.ok) return fail(r.error);
    value = r.value;
  }
  const v = Math.trunc(value);
  const wide = WORD_OPERAND_MODES.has(mode);
  if (v < (mode === 'immediate' ? -128 : 0) || v > (wide ? 0xFFFF : 0xFF)) {
    // a bare name keeps the bytes the mode takes of it; a computed value the operand cannot hold stops
    // the build, as other assemblers refuse it, instead of being cut
    if (!isIdentifier(textOf(b.rawOperand).trim().replace(/^#/, '').trim())) return fail(operandDoesNotFit(b, mode, v, wide));
  }
  return wide ? wideResult(opcode, v & 0xFFFF) : shortResult(opcode, v & 0xFF);
}

function operandDoesNotFit(block, mode, v, wide) {
  const value = v < 0 ? String(v) : `$${v.toString(16).toUpperCase().padStart(wide ? 4 : 2, '0')}`;
  if (wide) return tf('operandWordDoesNotFit', { mnemonic: block.mnemonic, value });
  return tf('operandByteDoesNotFit', { mnemonic: block.mnemonic, value, range: mode === 'immediate' ? '-128..255' : '0..255' });
}

