// Reading the line forms of other assemblers' sources (ACME's "!" pseudo-ops
// and anonymous labels, colon labels, local labels, equates, instructions and
// data lists) into blocks, and the block constructors the dialect reader
// shares. Every pattern is anchored and built from disjoint pieces, so a long
// hostile line is read in time proportional to its length.

import { newBlockId } from '../model/blocks.js';
import { t, tf } from '../shell/i18n-lookup.js';
import { parseNumberByBase } from '../asm/numbers.js';
import { opcodeMap } from '../model/catalogue.js';
import { _importMakeInstruction } from '../asm/import-instruction.js';
import { BRANCH_IMPORT_SET } from '../asm/layout.js';
import { makeEndRegionBlock } from '../asm/block-factory.js';
import { _splitAsmLineComment, QUOTED } from './quoting.js';

const HEX_DIGITS = /^[0-9a-fA-F]+$/;

/** The fields every block made from text starts with. */
export function _importBaseBlock(mnemonic, extra) {
  return {
    id: newBlockId(),
    category: 'Makrok',
    mnemonic,
    operand: '',
    rawOperand: '',
    description: '',
    addressingMode: 'implied',
    base: 'hex',
    validationError: '',
    collapsed: true,
    ...extra,
  };
}

export function _importMakeComment(text) {
  const s = String(text ?? '');
  return _importBaseBlock('COMMENT', { category: 'Szerkezet', operand: s, rawOperand: s, commentText: s, base: 'comment', isComment: true });
}

export function _importMakeBlank() {
  return _importBaseBlock('BLANK', { isBlankLine: true });
}

export function _importMakeLabel(name) {
  return _importBaseBlock('LABEL', { category: 'Szerkezet', operand: name, rawOperand: name, labelName: name, isLabel: true });
}

export function _importMakeAnonymousLabel(sign) {
  return _importBaseBlock('LABEL', {
    operand: sign, rawOperand: sign, labelName: sign, description: t('anonymousLocalLabel'), isAnonymousLabel: true,
  });
}

/** One scalar: %bits, $hex, 0xhex, decimal digits; anything else is kept as written (hex digits upper-cased). */
export function _importParseScalar(text) {
  const s = String(text ?? '').trim();
  if (/^%[01]+$/.test(s)) return { base: 'bin', digits: s.slice(1) };
  if (/^\$[0-9a-fA-F]+$/.test(s)) return { base: 'hex', digits: s.slice(1).toUpperCase() };
  if (/^0[xX][0-9a-fA-F]+$/.test(s)) return { base: 'hex', digits: s.slice(2).toUpperCase() };
  if (/^\d+$/.test(s)) return { base: 'dec', digits: s };
  // a name or an expression keeps its letters; only a run of hex digits is a number here
  return { base: 'hex', digits: HEX_DIGITS.test(s) ? s.toUpperCase() : s };
}

const LOW_HIGH_REF = /^[<>][A-Za-z_][A-Za-z0-9_.]*$/;
const PLAIN_NAME = /^[A-Za-z_][A-Za-z0-9_]*$/;
const splitPieces = (list) => String(list ?? '').split(',').map((p) => p.trim()).filter((p) => p !== '');

/** The base of a data list and its pieces with their prefixes removed, joined by commas. */
export function _importDetectListBase(list) {
  const pieces = splitPieces(list);
  if (pieces.length === 0) return { base: 'hex', digits: String(list ?? '').trim() };
  if (pieces.some((p) => LOW_HIGH_REF.test(p))) return { base: 'dec', digits: pieces.join(',') };
  const kinds = pieces.map((p) => {
    if (/^%[01]+$/.test(p)) return 'bin';
    if (/^(\$|0[xX])[0-9a-fA-F]+$/.test(p)) return 'hex';
    if (/^\d+$/.test(p)) return 'dec';
    return 'other';
  });
  const bare = pieces.map((p) => p.replace(/^(\$|%|0[xX])/, ''));
  if (kinds.every((k) => k === 'bin')) return { base: 'bin', digits: bare.join(',') };
  if (kinds.every((k) => k === 'dec')) return { base: 'dec', digits: bare.join(',') };
  const names = pieces.every((p, k) => kinds[k] === 'hex' || (kinds[k] === 'other' && PLAIN_NAME.test(p) && !HEX_DIGITS.test(p)));
  // hex numbers and names: names keep their letters
  if (names) return { base: 'hex', digits: bare.map((p) => (HEX_DIGITS.test(p) ? p.toUpperCase() : p)).join(',') };
  // a mixture of bases, or expressions: each piece in its own base, read in decimal where "$" and "%" keep their meaning
  return { base: 'dec', digits: pieces.map((p, k) => (kinds[k] === 'hex' ? `$${bare[k].toUpperCase()}` : p)).join(',') };
}

// one character in quotes: its code, as in an instruction's operand
const CHARACTER_PIECE = /^(["'])([\x20-\x7E])\1$/;

export function _importMakeByte(list) {
  const pieces = splitPieces(list);
  if (pieces.some((p) => CHARACTER_PIECE.test(p))) {
    list = pieces.map((p) => (CHARACTER_PIECE.test(p) ? `$${p.charCodeAt(1).toString(16).toUpperCase()}` : p)).join(',');
  }
  const { base, digits } = _importDetectListBase(list);
  const operand = base === 'hex'
    ? splitPieces(digits).map((p) => (HEX_DIGITS.test(p) ? `$${p}` : p)).join(', ')
    : digits;
  return _importBaseBlock('BYTE', { operand, rawOperand: digits, base, isByteMacro: true });
}

export function _importMakeWord(list) {
  let { base, digits } = _importDetectListBase(list);
  if (base === 'bin') {
    digits = splitPieces(digits).map((p) => parseInt(p, 2).toString(16).toUpperCase()).join(',');
    base = 'hex';
  }
  return _importBaseBlock('WORD', { operand: digits, rawOperand: digits, base, isWordMacro: true });
}

/** Splits at commas outside parentheses; one pass. */
function splitOutsideParens(text) {
  const pieces = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (ch === '(') depth++;
    else if (ch === ')') depth = Math.max(0, depth - 1);
    else if (ch === ',' && depth === 0) {
      pieces.push(text.slice(start, i).trim());
      start = i + 1;
    }
  }
  pieces.push(text.slice(start).trim());
  return pieces;
}

export function _importMakeFill(list) {
  const raw = String(list ?? '').trim();
  const first = splitOutsideParens(raw)[0] || '';
  const base = /^(\$|0[xX])[0-9a-fA-F]+$/.test(first) ? 'hex' : 'dec';
  return _importBaseBlock('FILL', { operand: raw, rawOperand: raw, base, isFillMacro: true });
}

export function _importMakeAlign(value) {
  let { base, digits } = _importParseScalar(value);
  if (base === 'bin') {
    digits = parseInt(digits, 2).toString(16).toUpperCase();
    base = 'hex';
  }
  return _importBaseBlock('ALIGN', { operand: digits, rawOperand: digits, base, isAlignMacro: true });
}

/** An INCBIN block; `address` is the digits after "$" (empty for $C000). */
export function _importMakeIncBin(fileName, address) {
  const file = String(fileName ?? '');
  const a = String(address ?? '').trim();
  return _importBaseBlock('INCBIN', {
    isIncBinMacro: true, incBinFileName: file, incBinFile: file, incBinBytes: [],
    incBinAddress: a ? `$${a.toUpperCase()}` : '$C000',
    validationError: file.trim() === '' ? t('incbinMacroNeedsFile') : '',
  });
}

export function _importMakeConst(name, value) {
  const { base, digits } = _importParseScalar(value);
  const constValue = parseNumberByBase(digits, base);
  const block = _importBaseBlock('CONST', { operand: digits, rawOperand: digits, base, isConstMacro: true, constName: name });
  if (constValue !== null) block.constValue = constValue;
  return block;
}

export function _importMakeVar(name, size) {
  const s = String(size ?? '').trim();
  return _importBaseBlock('VAR', { isVarMacro: true, varName: name, varSize: s === '' ? '1' : s });
}

export function _importMakeRegion(name) {
  const n = String(name ?? '').trim();
  return _importBaseBlock('REGION', { operand: n, rawOperand: n, regionName: n, isRegionMacro: true, collapsed: false, regionCollapsed: false });
}

// the same ENDREGION the palette and a region's copy make
export const _importMakeEndRegion = () => makeEndRegionBlock();
export function _importMakeDefine(symbol) {
  const s = String(symbol ?? '').trim();
  return _importBaseBlock('DEFINE', { operand: s, rawOperand: s, defineSymbol: s, isDefineMacro: true });
}
export function _importMakeIf(condition) {
  const s = String(condition ?? '').trim();
  return _importBaseBlock('IF', { operand: s, rawOperand: s, ifCondition: s, isIfMacro: true });
}
export const _importMakeElse = () => _importBaseBlock('ELSE', { isElseMacro: true });
export const _importMakeEndIf = () => _importBaseBlock('ENDIF', { isEndIfMacro: true });
export const _importMakeEndMacro = () => _importBaseBlock('END', { isEndMacro: true });
export function _importMakeMacroDefStart(name, params) {
  const n = String(name ?? '').trim();
  return _importBaseBlock('MACRO', { operand: n, rawOperand: n, macroName: n, macroParams: String(params ?? '').trim(), isMacroDefStart: true });
}
export const _importMakeMacroDefEnd = () => _importBaseBlock('ENDM', { isMacroDefEnd: true });
export function _importMakeMacroInvoke(name, args) {
  const n = String(name ?? '').trim();
  return _importBaseBlock('INVOKE', { operand: n, rawOperand: n, invokeMacroName: n, invokeArgs: String(args ?? '').trim(), invokeSyntax: 'invoke', isMacroInvoke: true });
}

/** An address token: one "$" removed, hex digits upper-cased, a name unchanged. */
export function _importNormalizeAddressToken(text) {
  const s = String(text ?? '').trim().replace(/^\$/, '');
  return HEX_DIGITS.test(s) ? s.toUpperCase() : s;
}

/**
 * A size or count token. A bare decimal number means that number, as every
 * count of the dialect does, and is stored as "$" and hex so that the block's
 * hex base reads the same value; "$" forms and hex digits with a letter are hex.
 */
export function _importNormalizeSizeToken(text) {
  const s = String(text ?? '').trim();
  if (s.startsWith('$')) return s.toUpperCase();
  if (/^\d+$/.test(s)) return `$${parseInt(s, 10).toString(16).toUpperCase()}`;
  if (HEX_DIGITS.test(s) && /[a-fA-F]/.test(s)) return `$${s.toUpperCase()}`;
  return s;
}

const LABEL = '(@?[A-Za-z_][A-Za-z0-9_]*|\\.[A-Za-z][A-Za-z0-9_]*)';
const labelName = (s) => (s.startsWith('.') ? s.slice(1) : s);
const SCALAR = '(\\$[0-9a-fA-F]+|0[xX][0-9a-fA-F]+|%[01]+|\\d+)';

const instruction = (letters, rest) => _importMakeInstruction(letters.toUpperCase(), rest.trim(), BRANCH_IMPORT_SET);

/**
 * `!align a, 0, 0` with a+1 a power of two aligns to a+1 with zeros; null for
 * anything else. Without its third value the other assembler fills with NOP
 * ($EA), which an ALIGN block does not make: that line is not read.
 */
function acmeAlign(args) {
  const parts = args.split(',').map((p) => p.trim());
  if (parts.length !== 3) return null;
  const mask = _importParseScalar(parts[0]);
  const and = parseNumberByBase(mask.digits, mask.base);
  const zero = parts.slice(1).every((p) => parseNumberByBase(_importParseScalar(p).digits, _importParseScalar(p).base) === 0);
  if (and === null || !zero || and < 0 || and > 0xFFFF || ((and + 1) & and) !== 0) return null;
  const boundary = and + 1;
  return _importMakeAlign(mask.base === 'dec' ? String(boundary) : `$${boundary.toString(16).toUpperCase()}`);
}

// ---------------------------------------------------------------- origin lines

const ORIGIN_VALUE = '\\s*=\\s*(?:\\$([0-9a-fA-F]{1,4})|(\\d{1,5}))(?:\\s+"[^"]*")?';
/** The value part of an origin line (after "*" or ".pc"): "$" and up to four hex digits, or decimal digits, an optional quoted note. */
export const ORIGIN_TAIL = ORIGIN_VALUE;
export const ORIGIN_LINE = new RegExp(`^\\*${ORIGIN_VALUE}$`, 'i');

/** The ORG block of a matched origin line: group 1 hex digits, group 2 decimal digits. */
export function _importMakeOrigin(m) {
  const make = (orgAddress) => _importBaseBlock('ORG', { isOrgMacro: true, orgAddress });
  if (m[1] !== undefined) return make(m[1].toUpperCase().padStart(4, '0'));
  // a decimal origin past $FFFF keeps its digits, so the assembler reports it instead of ignoring the line
  const v = parseInt(m[2], 10);
  return make(v > 0xFFFF ? m[2] : v.toString(16).toUpperCase().padStart(4, '0'));
}

// ---------------------------------------------------------------- text as bytes

const TEXT_PIECE = new RegExp(`\\s*(?:${QUOTED}|([^,"]+))\\s*(?:,|$)`, 'y');

/** Screen codes and PETSCII of printable characters, as the other assembler makes them from its source text. */
const TEXT_CODES = {
  raw: (c) => c,
  screen: (c) => (c === 0x40 ? 0 : c >= 0x5B && c <= 0x5F ? c - 0x40 : c === 0x60 ? 0x40 : c >= 0x61 && c <= 0x7A ? c - 0x60 : c),
  petscii: (c) => (c >= 0x41 && c <= 0x5A ? c + 0x80 : c >= 0x61 && c <= 0x7A ? c - 0x20 : c),
};

/**
 * `!text`, `!scr`, `!pet` and `.text`: quoted texts and numbers, each
 * character one byte of its code (raw, screen code or PETSCII), as the other
 * assembler puts them; a BYTE block of those bytes, a zero after them for
 * `.null`. Null when a piece is no text or byte (the line is not read).
 */
function textBytes(args, codes = 'raw', nullEnd = false) {
  const bytes = [];
  TEXT_PIECE.lastIndex = 0;
  while (TEXT_PIECE.lastIndex < args.length) {
    const m = TEXT_PIECE.exec(args);
    if (!m) return null;
    if (m[1] !== undefined) {
      if (m[1].includes('\\')) return null;
      for (const ch of m[1]) {
        const code = ch.codePointAt(0);
        if (code < 0x20 || code > 0x7E) return null;
        bytes.push(TEXT_CODES[codes](code));
      }
    } else {
      const { base, digits } = _importParseScalar(m[2]);
      const v = parseNumberByBase(digits, base);
      if (v === null || v < 0 || v > 0xFF || !/^(\$[0-9a-fA-F]+|%[01]+|0[xX][0-9a-fA-F]+|\d+)$/.test(m[2].trim())) return null;
      bytes.push(v);
    }
  }
  if (nullEnd) bytes.push(0);
  if (!bytes.length) return null;
  return [_importMakeByte(bytes.map((v) => `$${v.toString(16).toUpperCase().padStart(2, '0')}`).join(','))];
}

// ---------------------------------------------------------------- labels without a colon

const isMnemonic = (word) => Object.hasOwn(opcodeMap, word.toUpperCase());
const BARE_LABEL = /^(@?[A-Za-z_][A-Za-z0-9_]*)(?:\s+(.*))?$/;

/**
 * A label written without a colon, the usual form of other assemblers: the
 * first word of the line is no instruction of the catalogue; it stands alone
 * or before an instruction or a directive. Undefined for anything else:
 * the forms after it read the line.
 */
function bareLabel(m) {
  if (isMnemonic(m[1])) return undefined;
  const label = _importMakeLabel(m[1]);
  if (m[2] === undefined) return [label];
  const rest = m[2].trim();
  const next = /^[A-Za-z]+/.exec(rest);
  if (!(rest[0] === '!' || rest[0] === '.' || (next && isMnemonic(next[0]) && /^[A-Za-z]+(\s|$)/.test(rest)))) return undefined;
  // a directive no form reads stays beside the label as a comment holding it
  return [label, ..._importReadCode(rest, '', '')];
}

const FORMS = [
  [new RegExp(`^${LABEL}:\\s*\\.word\\s+(.*)$`, 'i'), (m) => [_importMakeLabel(labelName(m[1])), _importMakeWord(m[2])]],
  [new RegExp(`^${LABEL}:\\s*\\.fill\\s+(.*)$`, 'i'), (m) => [_importMakeLabel(labelName(m[1])), _importMakeFill(m[2])]],
  [/^[.!]word\s+(.*)$/i, (m) => [_importMakeWord(m[1])]],
  [/^[.!]fill\s+(.*)$/i, (m) => [_importMakeFill(m[1])]],
  [/^\.align\s+(.*)$/i, (m) => [_importMakeAlign(m[1])]],
  [/^!align\s+(.*)$/i, (m) => {
    if (!m[1].includes(',')) return [_importMakeAlign(m[1])];
    const b = acmeAlign(m[1]);
    return b ? [b] : null;
  }],
  [/^!bin(?:ary)?\s+"([^"]+)"\s*(?:,\s*\$([0-9a-fA-F]{1,4}))?$/i, (m) => [_importMakeIncBin(m[1], (m[2] || 'C000').padStart(4, '0'))]],
  [new RegExp(`^([A-Za-z_][A-Za-z0-9_]*)\\s*(?:=|\\s\\.equ\\s)\\s*${SCALAR}$`, 'i'), (m) => [_importMakeConst(m[1], m[2])]],
  [new RegExp(`^${LABEL}:\\s*\\.byte\\s+(.*)$`, 'i'), (m) => [_importMakeLabel(labelName(m[1])), _importMakeByte(m[2])]],
  [new RegExp(`^${LABEL}:\\s*([A-Za-z]{2,4})(.*)$`), (m) => [_importMakeLabel(labelName(m[1])), instruction(m[2], m[3])]],
  [/^(?:[.!]byte|!by|!0?8)\s+(.*)$/i, (m) => [_importMakeByte(m[1])]],
  [/^(?:!wo|!16|!le16)\s+(.*)$/i, (m) => [_importMakeWord(m[1])]],
  [/^(?:!text|!tx|!raw)\s+(.*)$/i, (m) => textBytes(m[1])],
  // the text editor's own .text form puts a text on the screen: a plain text of bytes begins with its quote
  [/^\.text\s+(".*)$/i, (m) => textBytes(m[1])],
  [/^!scr\s+(.*)$/i, (m) => textBytes(m[1], 'screen')],
  [/^!pet\s+(.*)$/i, (m) => textBytes(m[1], 'petscii')],
  [/^\.null\s+(.*)$/i, (m) => textBytes(m[1], 'raw', true)],
  // words of the other assembler that make no code
  [/^!(?:to|sl|symbollist|cpu|zone|zn)\b.*$/i, (m) => [_importMakeComment(m[0])]],
  [new RegExp(`^${LABEL}:$`), (m) => [_importMakeLabel(labelName(m[1]))]],
  [/^[-+]$/, (m) => [_importMakeAnonymousLabel(m[0])]],
  [/^([-+])\s+([A-Za-z]{2,4})(.*)$/, (m) => [_importMakeAnonymousLabel(m[1]), instruction(m[2], m[3])]],
  [/^\.([A-Za-z][A-Za-z0-9_]*)$/, (m) => [_importMakeLabel(m[1])]],
  [BARE_LABEL, bareLabel],
  [/^([A-Za-z]{2,4})(.*)$/, (m) => [instruction(m[1], m[2])]],
];

/** Reads one foreign source line (its comment, when there was one, after " ; ") into blocks. Never throws. */
function readLine(line) {
  const { code, commentText, commentPrefix } = _splitAsmLineComment(line);
  return _importReadCode(code.trim(), commentText, commentPrefix);
}

/** The blocks of one line already split into its trimmed code and its comment. */
export function _importReadCode(code, commentText, commentPrefix) {
  if (code === '') return commentText ? [_importMakeComment(commentText)] : [];
  const origin = ORIGIN_LINE.exec(code);
  if (origin) return withComment([_importMakeOrigin(origin)], commentText, commentPrefix);
  for (const [re, make] of FORMS) {
    const m = re.exec(code);
    if (!m) continue;
    const blocks = make(m);
    if (blocks === undefined) continue;
    if (!blocks) break;
    if (commentPrefix) blocks.push(_importMakeComment(commentText));
    return blocks;
  }
  // code no form reads: kept as it stands, with the error that it is not read
  const kept = _importMakeComment(commentPrefix ? `${code} ; ${commentText}` : code);
  kept.validationError = tf('lineNotRead', { form: code.split(/\s/)[0] });
  return [kept];
}

function withComment(blocks, commentText, commentPrefix) {
  if (commentPrefix) blocks.push(_importMakeComment(commentText));
  return blocks;
}

/** Appends the blocks of `lines[from]` to `lines[to - 1]` of a foreign assembly source to `out`. Never throws. */
export function readAsmLines(lines, from, to, out) {
  for (let i = from; i < to; i++) {
    try {
      out.push(...readLine(lines[i]));
    } catch {
      out.push(_importMakeComment(lines[i].trim()));
    }
  }
  return out;
}

/** Blocks of a foreign assembly source, line by line. Never throws. */
export function parseAsmText(text) {
  const lines = String(text ?? '').split('\n');
  return readAsmLines(lines, 0, lines.length, []);
}
