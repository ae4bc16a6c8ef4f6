// Reading one instruction operand written as assembly text into a block's
// mode, raw operand, display operand and base. The layout pass uses it when a
// macro argument changes an operand; the text reader builds on the same rules.

import { newBlockId } from '../model/blocks.js';
import { categoryKeys, mnemonicLibrary, opcodeMap } from '../model/catalogue.js';
import { buildOperandPreview } from './operands.js';
import { evaluateExpression } from './expression.js';

export function _importMnemonicCategory(mnemonic) {
  for (const key of categoryKeys) if (mnemonicLibrary[key].some((it) => it.mnemonic === mnemonic)) return key;
  return 'Szerkezet';
}

function describe(mnemonic) {
  for (const key of categoryKeys) {
    const item = mnemonicLibrary[key].find((it) => it.mnemonic === mnemonic);
    if (item) return item.description;
  }
  return '';
}

// Every step is one pass over the operand: the editor reads the whole text
// again on each edit, so a pasted line of thousands of "(" or blanks must not
// cost more than its length.
function closeParenBlanks(s) {
  let out = '';
  let i = 0;
  while (i < s.length) {
    const open = s.indexOf('(', i);
    if (open < 0) break;
    const close = s.indexOf(')', open + 1);
    if (close < 0) break;
    out += `${s.slice(i, open)}(${s.slice(open + 1, close).replace(/\s+/g, '')})`;
    i = close + 1;
  }
  return out + s.slice(i);
}

const INDEX_REGISTER_PART = /^\s*[xXyY](?![A-Za-z0-9_])/;

function joinIndexRegister(s) {
  if (!s.includes(',')) return s;
  const parts = s.split(',');
  for (let k = 1; k < parts.length; k++) {
    if (INDEX_REGISTER_PART.test(parts[k])) {
      parts[k - 1] = parts[k - 1].trimEnd();
      parts[k] = parts[k].trimStart();
    }
  }
  return parts.join(',');
}

const isBlank = (c) => (c <= 32 ? c === 32 || (c >= 9 && c <= 13) : /\s/.test(String.fromCharCode(c)));
const isDigitOrDollar = (c) => c === 36 || (c >= 48 && c <= 57);

function joinSigns(s) {
  let out = '';
  let from = 0;
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c !== 43 && c !== 45) continue;
    let j = i + 1;
    while (j < s.length && isBlank(s.charCodeAt(j))) j++;
    if (j < s.length && isDigitOrDollar(s.charCodeAt(j))) {
      let k = i;
      while (k > from && isBlank(s.charCodeAt(k - 1))) k--;
      out += s.slice(from, k) + s[i];
      from = j;
      i = j - 1;
    }
  }
  return out + s.slice(from);
}

function compact(text) {
  // blanks inside parentheses, before ",X"/",Y", and around +/- before "$" or a digit
  return joinSigns(joinIndexRegister(closeParenBlanks(String(text ?? '').trim())));
}

// a leading dot is dropped; an at sign is part of the name, as in label definitions
const NAME = '\\.?(@?[A-Za-z_][A-Za-z0-9_.]*)';
const NAME_INDIRECT_X = new RegExp(`^\\(${NAME},[xX]\\)$`);
const NAME_INDIRECT_Y = new RegExp(`^\\(${NAME}\\),[yY]$`);
const NAME_INDIRECT = new RegExp(`^\\(${NAME}\\)$`);
const NAME_INDEXED = new RegExp(`^${NAME}((?:[+-](?:\\$[0-9a-fA-F]+|\\d+))?),([xXyY])$`);
const NAME_ONLY = new RegExp(`^${NAME}$`);
// "@b name" asks for the zero-page form of a name, which a bare name never gets; "@b $HEX" keeps
// the zero-page form of a value that does not fit, so that it reports its range error
const ZERO_PAGE_HEX = /^@[bB]\s+\$([0-9a-fA-F]+)(?:,([xXyY]))?$/;
// an operand named with hex digits only ("add", "fade", "a") stays a name: in hex base the readers
// would take it for a number (JSR $FADE for a label nothing defines, $0ADD on the card for one that is)
const nameBase = (name) => (/^[0-9a-fA-F]+$/.test(name) ? 'dec' : 'hex');
const ZERO_PAGE_NAME = new RegExp(`^@[bB]\\s+${NAME}((?:[+-](?:\\$[0-9a-fA-F]+|\\d+))?)(?:,([xXyY]))?$`);
// "@b" before an expression: its zero-page form, as the text writes a zero-page operand it cannot write as a value
const ZERO_PAGE_EXPRESSION = /^@[bB]\s+([^,]+?)(?:,([xXyY]))?$/;

// the operand forms, made once rather than on every reading
const IMMEDIATE_TEXT = /^#(.*)$/;
const BIN_TEXT = /^%[01]+$/;
const DOLLAR_HEX_TEXT = /^\$[0-9a-fA-F]+$/;
const DEC_TEXT = /^\d+$/;
const HEX_INDIRECT_X = /^\(\$([0-9a-fA-F]+),[xX]\)$/;
const HEX_INDIRECT_Y = /^\(\$([0-9a-fA-F]+)\),[yY]$/;
const HEX_INDIRECT = /^\(\$([0-9a-fA-F]+)\)$/;
const HEX_INDEXED = /^\$([0-9a-fA-F]+),([xXyY])$/;
const DEC_INDEXED = /^(\d+),([xXyY])$/;
const HEX_TEXT = /^\$([0-9a-fA-F]+)$/;
const NEGATIVE_DEC_TEXT = /^-\d+$/;
const CHARACTER_TEXT = /^(["'])([\x20-\x7E])\1$/;

const ACCUMULATOR_FORMS = new Set(['ASL', 'LSR', 'ROL', 'ROR']);

/** Whether the "(" at the start of `text` is closed by the ")" at `close` and not before. */
function wrappedUpTo(text, close) {
  if (text[0] !== '(' || text[close] !== ')') return false;
  let depth = 0;
  for (let i = 0; i < close; i++) {
    if (text[i] === '(') depth++;
    else if (text[i] === ')' && --depth === 0) return false;
  }
  return depth === 1;
}

// an expression or a macro placeholder in the pointer forms and before an index register
const ANY_INDIRECT_X = /^\((.+),[xX]\)$/;
const ANY_INDIRECT_Y = /^\((.+)\),[yY]$/;
const ANY_INDEXED = /^([^,]+),([xXyY])$/;

// bare digits in a pointer are decimal, as in every other operand: JMP (788) is JMP ($0314)
const pointerBase = (raw) => (DEC_TEXT.test(raw) ? 'dec' : 'hex');

/** The indirect forms of an operand that is an expression, a number, a placeholder or "*"; null for any other text. */
function expressionPointer(text, hasMode) {
  let m;
  if ((m = ANY_INDIRECT_X.exec(text)) && wrappedUpTo(text, text.length - 1)) return { mode: 'indirectX', raw: m[1], base: pointerBase(m[1]) };
  if ((m = ANY_INDIRECT_Y.exec(text)) && wrappedUpTo(text, text.length - 3)) return { mode: 'indirectY', raw: m[1], base: pointerBase(m[1]) };
  if (hasMode('indirect') && wrappedUpTo(text, text.length - 1)) {
    const raw = text.slice(1, -1);
    return { mode: 'indirect', raw, base: pointerBase(raw) };
  }
  return null;
}

const PLAIN_NAME = /^[A-Za-z_][A-Za-z0-9_]*$/;

/** "$" and hex digits: a branch target, else a zero-page or an absolute address by its width. */
function hexAddress(digits, isBranch) {
  if (isBranch) return { mode: 'relative', raw: digits.toUpperCase(), base: 'hex' };
  const wide = digits.length > 2 || parseInt(digits, 16) > 0xFF;
  return { mode: wide ? 'absolute' : 'zeroPage', raw: digits.toUpperCase(), base: 'hex' };
}

function classify(mnemonic, text, branches, digitsAsNumber) {
  // a macro's argument written as bare hex digits ("D021") is the number they spell
  const wordBase = (name) => (digitsAsNumber ? 'hex' : nameBase(name));
  const isBranch = branches.includes(mnemonic);
  const hasMode = (mode) => Boolean(opcodeMap[mnemonic]?.[mode]);
  let m;
  if (text === '') return { mode: 'implied', raw: '', base: 'hex' };
  // ASL A, LSR A, ROL A, ROR A: the accumulator form, as every 6502 assembler writes it
  if (ACCUMULATOR_FORMS.has(mnemonic) && /^a$/i.test(text)) return { mode: 'implied', raw: '', base: 'hex' };
  // the two most common forms first: a bare name and a "$" number, which no form below takes otherwise
  if (PLAIN_NAME.test(text)) return { mode: isBranch ? 'relative' : 'absolute', raw: text, base: wordBase(text) };
  if (text[0] === '$' && (m = HEX_TEXT.exec(text))) return hexAddress(m[1], isBranch);
  if ((m = IMMEDIATE_TEXT.exec(text))) {
    const v = m[1].trim();
    // a character in quotes is its code, as ACME and 64tass read it: #'A' is #$41
    const quoted = CHARACTER_TEXT.exec(v);
    if (quoted) return { mode: 'immediate', raw: quoted[2].charCodeAt(0).toString(16).toUpperCase(), base: 'hex' };
    if (BIN_TEXT.test(v)) return { mode: 'immediate', raw: v.slice(1), base: 'bin' };
    if (DOLLAR_HEX_TEXT.test(v)) return { mode: 'immediate', raw: v.slice(1).toUpperCase(), base: 'hex' };
    if (DEC_TEXT.test(v)) return { mode: 'immediate', raw: v, base: 'dec' };
    return { mode: 'immediate', raw: v, base: PLAIN_NAME.test(v) ? wordBase(v) : 'hex' };
  }
  if ((m = HEX_INDIRECT_X.exec(text))) return { mode: 'indirectX', raw: m[1].toUpperCase(), base: 'hex' };
  if ((m = HEX_INDIRECT_Y.exec(text))) return { mode: 'indirectY', raw: m[1].toUpperCase(), base: 'hex' };
  if ((m = NAME_INDIRECT_X.exec(text))) return { mode: 'indirectX', raw: m[1], base: nameBase(m[1]) };
  if ((m = NAME_INDIRECT_Y.exec(text))) return { mode: 'indirectY', raw: m[1], base: nameBase(m[1]) };
  // JMP's indirect form, so that a macro argument can fill a vector operand
  if (hasMode('indirect') && (m = HEX_INDIRECT.exec(text))) return { mode: 'indirect', raw: m[1].toUpperCase(), base: 'hex' };
  if (hasMode('indirect') && (m = NAME_INDIRECT.exec(text))) return { mode: 'indirect', raw: m[1], base: wordBase(m[1]) };
  const pointer = expressionPointer(text, hasMode);
  if (pointer) return pointer;
  if ((m = HEX_INDEXED.exec(text))) {
    const wide = m[1].length > 2 || parseInt(m[1], 16) > 0xFF;
    return { mode: `${wide ? 'absolute' : 'zeroPage'}${m[2].toUpperCase()}`, raw: m[1].toUpperCase(), base: 'hex' };
  }
  if ((m = DEC_INDEXED.exec(text))) {
    return { mode: `${parseInt(m[1], 10) > 255 ? 'absolute' : 'zeroPage'}${m[2].toUpperCase()}`, raw: m[1], base: 'dec' };
  }
  if (!isBranch && (m = ZERO_PAGE_HEX.exec(text))) {
    return { mode: `zeroPage${m[2] ? m[2].toUpperCase() : ''}`, raw: m[1].toUpperCase(), base: 'hex' };
  }
  if (!isBranch && (m = ZERO_PAGE_NAME.exec(text))) {
    return { mode: `zeroPage${m[3] ? m[3].toUpperCase() : ''}`, raw: m[1] + m[2], base: nameBase(m[1] + m[2]) };
  }
  if (!isBranch && (m = ZERO_PAGE_EXPRESSION.exec(text))) {
    return { mode: `zeroPage${m[2] ? m[2].toUpperCase() : ''}`, raw: m[1], base: 'hex' };
  }
  if ((m = NAME_INDEXED.exec(text))) {
    return { mode: `absolute${m[3].toUpperCase()}`, raw: m[1] + m[2], base: wordBase(m[1] + m[2]) };
  }
  // "*", an expression or a placeholder before the index register
  if ((m = ANY_INDEXED.exec(text))) return { mode: `absolute${m[2].toUpperCase()}`, raw: m[1], base: 'hex' };
  if ((m = NAME_ONLY.exec(text)) || text === '-' || text === '+') {
    return { mode: isBranch ? 'relative' : 'absolute', raw: m ? m[1] : text, base: m ? wordBase(m[1]) : 'hex' };
  }
  // a branch offset written as a negative decimal number
  if (isBranch && NEGATIVE_DEC_TEXT.test(text)) return { mode: 'relative', raw: text, base: 'dec' };
  if (DEC_TEXT.test(text)) {
    if (isBranch) return { mode: 'relative', raw: text, base: 'dec' };
    return { mode: parseInt(text, 10) > 255 ? 'absolute' : 'zeroPage', raw: text, base: 'dec' };
  }
  return { mode: isBranch ? 'relative' : 'absolute', raw: text, base: 'hex' };
}

const WIDER = { zeroPage: 'absolute', zeroPageX: 'absoluteX', zeroPageY: 'absoluteY' };

/** A zero-page form the instruction lacks is written as its absolute form (LDA $10,Y, JSR $20). */
function availableMode(mnemonic, mode) {
  const row = opcodeMap[mnemonic];
  return row && WIDER[mode] && row[mode] === undefined && row[WIDER[mode]] !== undefined ? WIDER[mode] : mode;
}

/**
 * The operand as written, without its mode's decoration, when it is `raw`
 * but for blanks: the blanks of an expression stay as the user wrote them.
 */
function asWritten(operandText, mode, raw) {
  if (!/\s/.test(operandText) || !/[A-Za-z_*{]/.test(raw)) return raw;
  let s = String(operandText).trim();
  if (mode === 'immediate') s = s.replace(/^#\s*/, '');
  else if (mode === 'indirectX') s = s.replace(/^\(\s*/, '').replace(/\s*,\s*[xX]\s*\)$/, '');
  else if (mode === 'indirectY') s = s.replace(/^\(\s*/, '').replace(/\s*\)\s*,\s*[yY]$/, '');
  else if (mode === 'indirect') s = s.replace(/^\(\s*/, '').replace(/\s*\)$/, '');
  else s = s.replace(/\s*,\s*[xXyY]$/, '');
  s = s.replace(/^@[bB]\s+/, '').replace(/^\./, '');
  return s.replace(/\s+/g, '') === raw.replace(/\s+/g, '') ? s : raw;
}

const INDEXED_BY = { zeroPageX: ',X', absoluteX: ',X', zeroPageY: ',Y', absoluteY: ',Y' };

/** An operand text (a value, a name, an expression or a placeholder) in the notation of its addressing mode. */
export function decorateOperand(mode, text) {
  switch (mode) {
    case 'immediate': return `#${text}`;
    case 'indirect': return `(${text})`;
    case 'indirectX': return `(${text},X)`;
    case 'indirectY': return `(${text}),Y`;
    default: return `${text}${INDEXED_BY[mode] ?? ''}`;
  }
}

// the operand forms around an address: pointer, index register, or none
const AROUND_ADDRESS = [[/^\((.+),([xX])\)$/, '(', ',X)'], [/^\((.+)\),([yY])$/, '(', '),Y'], [/^\((.+)\)$/, '(', ')'], [/^(.+),([xXyY])$/, '', ','], [/^(.+)$/, '', '']];
const NUMBER_TOKENS = /\$[0-9a-fA-F]+|%[01]+/g;

/**
 * A macro argument put into an expression of numbers in an address operand
 * (`addr+1` with the argument $FB): the operand with the value in its place,
 * in the width assemblers give it (zero page when it fits a byte and no
 * number of it is written wider); null for any other operand.
 */
function foldedNumbers(text) {
  if (text[0] === '#' || /[@.]/.test(text)) return null;
  for (const [re, open, close] of AROUND_ADDRESS) {
    const m = re.exec(text);
    if (!m || (open && !wrappedUpTo(text, text.lastIndexOf(')')))) continue;
    const core = m[1];
    const rest = core.replace(NUMBER_TOKENS, '0');
    if (!/^[\s0-9+\-*/<>&|^~()]+$/.test(rest) || !/\d\s*[-+*/&|^<>]/.test(rest)) return null;
    const v = evaluateExpression(core, () => undefined);
    if (!Number.isInteger(v) || v < 0 || v > 0xFFFF) return null;
    const wide = v > 0xFF || /\$0[0-9a-fA-F]{2,}/.test(core);
    const number = `$${v.toString(16).toUpperCase().padStart(wide ? 4 : 2, '0')}`;
    return `${open}${number}${close === ',' ? `,${m[2].toUpperCase()}` : close}`;
  }
  return null;
}

/**
 * The operand fields of an instruction written in assembly notation: mode,
 * raw and display operand, base. A name made of hex digits is a name;
 * `digitsAsNumber`: the number those digits spell (a macro's argument).
 */
export function readInstructionOperand(mnemonic, operandText, branchMnemonics = [], digitsAsNumber = false) {
  // an address of numbers alone ("$F0+$0B", "$0400+40*2,X") is its value, in the width other assemblers give it
  operandText = foldedNumbers(compact(operandText)) ?? operandText;
  const text = compact(operandText);
  const read = classify(mnemonic, text, branchMnemonics, digitsAsNumber);
  const { base } = read;
  const raw = asWritten(operandText, read.mode, read.raw);
  const mode = availableMode(mnemonic, read.mode);
  const preview = buildOperandPreview(mode, raw, base);
  return { operand: preview.error ? text : preview.operand, rawOperand: raw, addressingMode: mode, base };
}

/** A new instruction block for a mnemonic and an operand in assembly notation. Never fails. */
export function _importMakeInstruction(mnemonic, operandText, branchMnemonics = []) {
  const r = readInstructionOperand(mnemonic, operandText, branchMnemonics);
  return {
    id: newBlockId(),
    category: _importMnemonicCategory(mnemonic),
    mnemonic,
    operand: r.operand,
    rawOperand: r.rawOperand,
    description: describe(mnemonic),
    addressingMode: r.addressingMode,
    base: r.base,
    validationError: '',
    collapsed: true,
  };
}
