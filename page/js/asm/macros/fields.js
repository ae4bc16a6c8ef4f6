// Readers of macro block fields. Every generator reads its parameters through
// these, so that a field means the same thing in every kind and the sizes,
// which are fixed before labels exist, read it the same way.

import { parseMacroNumber, resolveProgramNumericValue, parseAddressValue } from '../readers.js';

export const ok = (bytes) => ({ ok: true, bytes });
export const fail = (error) => ({ ok: false, error });

/** The field's text, trimmed, or `dflt` when the field is absent or empty. */
export function orDefault(value, dflt) {
  const s = value === undefined || value === null ? '' : String(value).trim();
  return s === '' ? dflt : s;
}

const finite = (v) => (typeof v === 'number' && Number.isFinite(v) ? Math.trunc(v) : null);

/** "number (base B)": literal in B, label, CONST or expression. */
export const readNumber = (value, labels, base, dflt) => finite(resolveProgramNumericValue(orDefault(value, dflt), labels, base));

/** "macro number (base B)". */
export const readMacroNumber = (value, labels, base, dflt) => finite(parseMacroNumber(orDefault(value, dflt), labels, base));

/** "hex field": one leading "$" dropped, then hexadecimal digits only. */
export function readHexField(value, dflt) {
  let s = orDefault(value, dflt);
  if (s === undefined) return null;
  if (s.startsWith('$')) s = s.slice(1);
  return /^[0-9a-fA-F]+$/.test(s) ? parseInt(s, 16) : null;
}

/** "decimal field": decimal digits only. */
export function readDecimalField(value, dflt) {
  const s = orDefault(value, dflt);
  if (s === undefined) return null;
  return /^-?\d+$/.test(s) ? parseInt(s, 10) : null;
}

/**
 * An address field that also takes a CONST, a label or an expression: a plain
 * address first (as before, so "14336" stays decimal), then the name or
 * expression through the labels; `dflt` when empty, null when unreadable.
 */
export function readAddressOrName(value, labels, dflt) {
  const s = orDefault(value, '');
  if (s === '') return dflt;
  const plain = parseAddressValue(s);
  return plain !== null ? plain : finite(resolveProgramNumericValue(s, labels, 'hex'));
}

/** A block flag as the editors store it (a boolean; older files may hold a string). */
export const readFlag = (value) => value === true || value === 'true' || value === 1 || value === '1';

export const inRange = (v, lo, hi) => v !== null && v !== undefined && Number.isFinite(v) && v >= lo && v <= hi;

/** A name's value in the label map, exactly as written; null when absent. */
export function labelValue(labels, name) {
  const v = name && labels && typeof labels.get === 'function' ? labels.get(name) : undefined;
  return typeof v === 'number' && Number.isFinite(v) ? v : null;
}

export const lo = (v) => v & 0xFF;
export const hi = (v) => (v >> 8) & 0xFF;
export const wrap = (v) => ((Math.trunc(v) % 0x10000) + 0x10000) % 0x10000;
/** Absolute operand bytes, low byte first, of an address taken modulo $10000. */
export const word = (v) => [lo(wrap(v)), hi(wrap(v))];
/** A relative branch offset byte, or null when the target is out of reach. */
export function branchOffset(target, from) {
  const off = target - from;
  return off < -128 || off > 127 ? null : off & 0xFF;
}

/** LDA #value, STA address: one byte stored at an absolute address. */
export function compileAbsoluteStore(address, value) {
  return [0xA9, value & 0xFF, 0x8D, address & 0xFF, (address >> 8) & 0xFF];
}

export function compilePrintHexA(prefix = []) {
  const nibble = [0xC9, 0x0A, 0x90, 0x02, 0x69, 0x06, 0x69, 0x30, 0x20, 0xD2, 0xFF];
  return [...prefix, 0x48, 0x4A, 0x4A, 0x4A, 0x4A, ...nibble, 0x68, 0x29, 0x0F, ...nibble];
}

