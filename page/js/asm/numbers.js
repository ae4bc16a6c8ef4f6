// Number forms: how a field's text is read as a number in the base its
// block shows, and how an address is written. The CONST table (consts.js),
// the label map (label-map.js), the expression reader (expression.js) and the
// field readers (readers.js) are built on these.

import { t } from '../shell/i18n-lookup.js';

export const IDENT_RE = /^[A-Za-z_][A-Za-z0-9_]*$/;
export const isIdentifier = (s) => typeof s === 'string' && IDENT_RE.test(s);

/** A field's value as text ("" for none); a text is taken as it is, with no conversion. */
export const textOf = (v) => (typeof v === 'string' ? v : String(v ?? ''));

export const dropHash = (s) => (s.startsWith('#') ? s.slice(1) : s);
export const dropDollar = (s) => (s.startsWith('$') ? s.slice(1) : s);

// the number forms, made once: a literal in a function is a new object on every call
const PERCENT_BIN = /^%[01]+$/;
export const DOLLAR_HEX = /^\$[0-9a-fA-F]+$/;
export const ZERO_X_HEX = /^0[xX][0-9a-fA-F]+$/;
const BIN_DIGITS = /^[01]+$/;
export const HEX_DIGITS = /^[0-9a-fA-F]+$/;
export const DEC_DIGITS = /^\d+$/;
const SIGNED_DEC = /^-?\d+$/;

/**
 * The value of `s` from `from` on read as digits of `radix` (2, 10 or 16):
 * -1 when there is none or one is no such digit, -2 when there are more than
 * add up exactly here (the regular reading takes those).
 */
function digitsAt(s, from, radix) {
  const n = s.length - from;
  if (n < 1) return -1;
  if (n > 12) return -2;
  let v = 0;
  for (let i = from; i < s.length; i++) {
    const c = s.charCodeAt(i);
    const lower = c | 32;
    const d = c >= 48 && c <= 57 ? c - 48 : lower >= 97 && lower <= 102 ? lower - 87 : 99;
    if (d >= radix) return -1;
    v = v * radix + d;
  }
  return v;
}

/** Reads one number form in a base ("$", "%" and "0x" win in every base); null when unreadable. */
export function parseNumberByBase(text, base) {
  if (text === null || text === undefined) return null;
  const s = dropHash((typeof text === 'string' ? text : String(text)).trim());
  if (s === '') return null;
  const c = s[0];
  if (c === '%') return PERCENT_BIN.test(s) ? parseInt(s.slice(1), 2) : null;
  if (c === '$') {
    const v = digitsAt(s, 1, 16);
    if (v !== -2) return v === -1 ? null : v;
    return DOLLAR_HEX.test(s) ? parseInt(s.slice(1), 16) : null;
  }
  if (c === '0' && (s[1] === 'x' || s[1] === 'X')) return ZERO_X_HEX.test(s) ? parseInt(s.slice(2), 16) : null;
  if (base === 'bin') return BIN_DIGITS.test(s) ? parseInt(s, 2) : null;
  const radix = base === 'hex' ? 16 : 10;
  // a minus sign only before decimal digits
  const minus = radix === 10 && c === '-';
  const v = digitsAt(s, minus ? 1 : 0, radix);
  if (v === -1) return null;
  if (v !== -2) return minus ? -v : v;
  if (radix === 16) return HEX_DIGITS.test(s) ? parseInt(s, 16) : null;
  return SIGNED_DEC.test(s) ? parseInt(s, 10) : null;
}

export function getNumberFormatError(base) {
  if (base === 'bin') return t('inBinaryModeUseOnly0And1CharactersOption');
  if (base === 'hex') return t('inHexModeUseOnly09AndAFCharactersOptiona');
  return t('inDecimalModeProvideOnlyWholeNumbersBina');
}


// ---------------------------------------------------------------- names and addresses

export function sanitizeLabelName(text) {
  const s = String(text ?? '').replace(/[^A-Za-z0-9_]/g, '_').replace(/^[0-9]+/, '');
  return s === '' ? 'start' : s;
}

export function formatAddress(value) {
  if (value < 0) return `-${formatAddress(-value)}`;
  return `$${Math.trunc(value).toString(16).toUpperCase().padStart(4, '0')}`;
}
