// The field readers: every operand and macro field of a block program is read
// through these, so that what a card accepts is what the assembler uses. A
// name is read as a label first, then as a CONST. The names a reader is given
// (`names`) are the label map of an assembly, which carries the CONST table of
// its program, or before the labels exist the CONST table alone (a
// ProgramConsts of consts.js, or the document's ListedConsts of
// model/document-consts.js); with none, a name reads nothing.

import { tf } from '../shell/i18n-lookup.js';
import {
  parseNumberByBase, isIdentifier, textOf, dropHash, dropDollar, DOLLAR_HEX, ZERO_X_HEX, HEX_DIGITS, DEC_DIGITS,
} from './numbers.js';
import { resolveProgramConstValue, constsIn, labelsIn } from './consts.js';
import { hasLabel, nameVariantLookup, labelVariantLookup, isVariantOf, NOT_FOUND } from './label-map.js';
import { evaluateExpression, reservedFunction } from './expression.js';

const HEX_UP_TO_4 = /^[0-9a-fA-F]{1,4}$/;
const HEX_PREFIX = /^(\$|0x)/i;
const HEX_LETTER = /[a-fA-F]/;

function nameVariantResolver(names) {
  const labels = labelsIn(names);
  const consts = constsIn(names);
  return (name) => {
    const v = nameVariantLookup(labels, name);
    return v !== undefined ? v : resolveProgramConstValue(name, consts) ?? undefined;
  };
}

/** Label-variant lookup: variables (entered after the labels) win, then labels, then CONST values. */
export function labelVariantResolver(names, vars) {
  const varNames = vars ? Object.keys(vars) : null;
  const labels = labelsIn(names);
  const consts = constsIn(names);
  return (name) => {
    if (varNames) {
      // the latest variable that the name spells, as for labels
      for (let k = varNames.length - 1; k >= 0; k--) if (isVariantOf(varNames[k], name)) return vars[varNames[k]];
    }
    if (labels) {
      const v = labelVariantLookup(labels, name);
      if (v !== NOT_FOUND) return v;
    }
    return resolveProgramConstValue(name, consts) ?? undefined;
  };
}

/** Expression with the label-variant lookup and optional variables (i, I). */
export function _evalAsmExpression(expr, labels, vars) {
  return evaluateExpression(expr, labelVariantResolver(labels, vars));
}

// ---------------------------------------------------------------- field readers

/** A number in `base`, or the value of the CONST it names in `consts` (a CONST table, or names holding one). */
export function resolveProgramValueWithConst(text, base = 'hex', consts = null) {
  if (text === null || text === undefined) return null;
  let s = String(text).trim();
  if (s === '') return null;
  s = dropHash(s);
  if (base === 'hex') s = dropDollar(s);
  const v = parseNumberByBase(s, base);
  if (v !== null) return v;
  return isIdentifier(s) ? resolveProgramConstValue(s, consts) : null;
}

export function parseMacroNumber(text, names, base = 'hex') {
  if (text === null || text === undefined) return null;
  let s = String(text).trim();
  if (s === '') return null;
  s = dropHash(s);
  const v = parseNumberByBase(base === 'hex' ? dropDollar(s) : s, base);
  if (v !== null) return v;
  if (isIdentifier(s)) {
    const l = nameVariantLookup(labelsIn(names), s);
    if (typeof l === 'number') return l;
    return resolveProgramConstValue(s, names);
  }
  return evaluateExpression(s, nameVariantResolver(names));
}

export function resolveProgramNumericValue(text, names, base = 'hex') {
  if (text === null || text === undefined || String(text).trim() === '') return null;
  if (labelsIn(names)) {
    const v = parseMacroNumber(text, names, base);
    if (v !== null) return v;
  }
  return resolveProgramValueWithConst(text, base, names);
}

export function parseMacroCountOrSize(text, names, preferredBase = 'dec') {
  if (text === null || text === undefined) return null;
  const s = dropHash(String(text).trim());
  if (s === '') return null;
  if (HEX_PREFIX.test(s)) return parseMacroNumber(s, names, 'hex');
  if (HEX_DIGITS.test(s) && HEX_LETTER.test(s)) return parseMacroNumber(s, names, 'hex');
  if (DEC_DIGITS.test(s)) return parseInt(s, preferredBase === 'hex' ? 16 : 10);
  const e = _evalAsmExpression(s, names, null);
  if (e !== null) return e;
  return parseMacroNumber(s, names, preferredBase === 'dec' ? 'dec' : 'hex');
}

/** The page's address reader: "$"/"0x" hex, 1-4 hex digits hex, longer digit runs decimal, else a label. */
export function parseAddressValue(text, labels) {
  if (text === null || text === undefined) return null;
  const s = String(text).trim();
  if (s === '') return null;
  if (DOLLAR_HEX.test(s)) return parseInt(s.slice(1), 16);
  if (ZERO_X_HEX.test(s)) return parseInt(s.slice(2), 16);
  if (HEX_UP_TO_4.test(s)) return parseInt(s, 16);
  if (DEC_DIGITS.test(s)) return parseInt(s, 10);
  if (isIdentifier(s) && hasLabel(labels, s)) return labels.get(s);
  return null;
}

export function parseMacroAddress(text, names, preferredBase = 'hex') {
  if (text === null || text === undefined) return null;
  const s = String(text).trim();
  if (s === '') return null;
  if (preferredBase === 'dec' && DEC_DIGITS.test(s)) return parseInt(s, 10);
  const v = parseAddressValue(s, labelsIn(names));
  if (v !== null) return v;
  return resolveProgramConstValue(s, names);
}

// ---------------------------------------------------------------- instruction operands

const lowByte = (v) => (v | 0) & 255;
const highByte = (v) => ((v | 0) >> 8) & 255;

const NAME_PLUS_OFFSET = /^([A-Za-z_][A-Za-z0-9_]*)\s*([+-])\s*(\d+|\$[0-9a-fA-F]+)$/;

/**
 * "name+n" or "name-n" where a label has that very spelling: the value the
 * expression reader gives it, read at once; undefined for any other text.
 */
function labelPlusOffset(text, labels) {
  const m = NAME_PLUS_OFFSET.exec(text);
  if (!m || reservedFunction(m[1]) || m[1].toUpperCase() === 'PI' || !hasLabel(labels, m[1])) return undefined;
  const v = labels.get(m[1]);
  if (typeof v !== 'number' || !Number.isFinite(v)) return undefined;
  const off = m[3][0] === '$' ? parseInt(m[3].slice(1), 16) : parseInt(m[3], 10);
  return m[2] === '+' ? v + off : v - off;
}

function readByteSelector(rest, labels, base) {
  if (hasLabel(labels, rest)) return labels.get(rest);
  const lit = DEC_DIGITS.test(rest) ? parseInt(rest, 10) : parseNumberByBase(rest, base);
  if (lit !== null) return lit;
  const c = resolveProgramConstValue(rest, labels);
  if (c !== null) return c;
  return labelPlusOffset(rest, labels) ?? evaluateExpression(rest, nameVariantResolver(labels));
}
const OPERAND_NAME = /(^|[^A-Za-z0-9_$%.])([A-Za-z_][A-Za-z0-9_]*)/g;
const INDEX_REGISTER = /,\s*[XYxy]\s*\)?\s*$/;

/**
 * The first name in an instruction operand that neither the label map (in
 * any of its spellings) nor a CONST defines, or null: the reason an operand
 * that names a label does not resolve. Hex digits read as a number in the
 * base, the index register and the expression functions are no names.
 */
export function undefinedOperandName(text, names, base = 'hex') {
  const labels = labelsIn(names);
  const s = String(text ?? '').replace(INDEX_REGISTER, '');
  for (const m of s.matchAll(OPERAND_NAME)) {
    const name = m[2];
    if (reservedFunction(name) || name.toUpperCase() === 'PI') continue;
    if (base === 'hex' && HEX_DIGITS.test(name)) continue;
    if (nameVariantLookup(labels, name) !== undefined || resolveProgramConstValue(name, names) !== null) continue;
    return name;
  }
  return null;
}

/** A resolver's message, followed by the undefined name that made the operand fail when there is one. */
function namingUndefined(message, block, labels) {
  const name = undefinedOperandName(block?.rawOperand, labels, block?.base || 'hex');
  if (name === null) return message;
  return `${message} ${constWithoutValue(name, labels) ?? tf('undefinedLabel', { label: name })}`;
}

/**
 * Why a name that a CONST block defines has no value: its expression names a label of a later line
 * (a CONST reads only the labels above it), or a name defined nowhere. Null when no CONST has the name.
 */
function constWithoutValue(name, names) {
  const blocks = constsIn(names)?.blocks;
  const key = name.toLowerCase();
  const block = Array.isArray(blocks) ? blocks.find((b) => b?.isConstMacro && String(b.constName ?? '').toLowerCase() === key) : undefined;
  if (!block) return null;
  const labels = labelsIn(names);
  for (const m of textOf(block.rawOperand).matchAll(OPERAND_NAME)) {
    const used = m[2];
    if (reservedFunction(used) || used.toUpperCase() === 'PI' || used.toLowerCase() === key) continue;
    if (labels && labelVariantLookup(labels, used) !== NOT_FOUND) return tf('constUsesLaterLabel', { name: block.constName, label: used });
  }
  const missing = undefinedOperandName(block.rawOperand, names, 'dec');
  return missing !== null && missing.toLowerCase() !== key ? tf('undefinedLabel', { label: missing }) : null;
}

const unresolvable = (block, labels) => ({
  ok: false,
  error: namingUndefined(tf('operandNotResolvable', { mnemonic: block?.mnemonic ?? '' }), block, labels),
});

/**
 * The value of an instruction's operand. `checked` is the number the
 * operand check read from the same text, when it read one: a label of that
 * very name still wins, and no other reading of the text applies.
 */
export function resolveNumericOperand(block, labels, checked = null) {
  const raw = textOf(block?.rawOperand);
  const base = block?.base || 'hex';
  if (raw !== '' && hasLabel(labels, raw)) return { ok: true, value: labels.get(raw) };
  if (checked !== null) return { ok: true, value: checked };
  const m = NAME_PLUS_OFFSET.exec(raw);
  if (m) {
    if (!hasLabel(labels, m[1])) return unresolvable(block, labels);
    const off = m[3][0] === '$' ? parseInt(m[3].slice(1), 16) : parseInt(m[3], 10);
    const v = labels.get(m[1]) + (m[2] === '+' ? off : -off);
    return { ok: true, value: ((v % 65536) + 65536) % 65536 };
  }
  const text = dropHash(raw.trim()).trim();
  if (text === '') return unresolvable(block, labels);
  if (text[0] === '<' || text[0] === '>') {
    const v = readByteSelector(text.slice(1).trim(), labels, base);
    if (v === null || v === undefined || !Number.isFinite(v)) return unresolvable(block, labels);
    return { ok: true, value: text[0] === '<' ? lowByte(v) : highByte(v) };
  }
  let v = parseNumberByBase(text, base);
  if (v === null && hasLabel(labels, text)) v = labels.get(text);
  if (v === null) v = evaluateExpression(text, nameVariantResolver(labels));
  if (v === null || !Number.isFinite(v)) return unresolvable(block, labels);
  return { ok: true, value: v };
}

// A branch's offset byte as a result, one record per value made once: a program has a branch on
// every few lines, and the results are read, never changed.
const BRANCH_OFFSETS = Array.from({ length: 256 }, (_, v) => Object.freeze({ ok: true, value: v }));
const branchOffset = (v) => BRANCH_OFFSETS[v & 0xFF];

export function resolveRelativeOperand(block, address, labels) {
  const raw = textOf(block?.rawOperand).trim();
  const mnemonic = block?.mnemonic ?? '';
  if (raw === '*') return branchOffset(0xFE);
  // "*" and a distance from it, as "*-1" or "*+$10": the branch's own address is "*"
  const here = /^\*\s*([+-].*)$/.exec(raw);
  if (here) {
    const target = _evalAsmExpression(`${address}${here[1]}`, labels);
    if (typeof target !== 'number' || !Number.isFinite(target)) return { ok: false, error: tf('branchOperandInvalid', { mnemonic }) };
    const off = target - (address + 2);
    if (off < -128 || off > 127) return { ok: false, error: tf('branchTargetOutOfRange', { mnemonic }) };
    return branchOffset(off);
  }
  if (raw !== '' && hasLabel(labels, raw)) {
    const off = labels.get(raw) - (address + 2);
    if (off < -128 || off > 127) return { ok: false, error: tf('branchLabelTooFar', { label: raw, mnemonic }) };
    return branchOffset(off);
  }
  // a label and a distance from it, as "loop+2"
  const near = NAME_PLUS_OFFSET.exec(raw);
  if (near && hasLabel(labels, near[1])) {
    const distance = near[3][0] === '$' ? parseInt(near[3].slice(1), 16) : parseInt(near[3], 10);
    const off = labels.get(near[1]) + (near[2] === '+' ? distance : -distance) - (address + 2);
    if (off < -128 || off > 127) return { ok: false, error: tf('branchLabelTooFar', { label: raw, mnemonic }) };
    return branchOffset(off);
  }
  const n = parseNumberByBase(raw, block?.base || 'hex');
  if (n === null) return { ok: false, error: namingUndefined(tf('branchOperandInvalid', { mnemonic }), block, labels) };
  if (n >= -128 && n <= 127) return branchOffset(n);
  const off = n - (address + 2);
  if (off < -128 || off > 127) return { ok: false, error: tf('branchTargetOutOfRange', { mnemonic }) };
  return branchOffset(off);
}
