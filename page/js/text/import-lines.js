// The words of one line of a foreign source, as the import reads them: where
// its label ends, its statements after colons, the items of a list, an index
// register, and the codes its text encodings give characters. Owns no state.

import { opcodeMap, mnemonicLibrary } from '../model/catalogue.js';

// the names ACME and 64tass also give the undocumented opcodes the catalogue names otherwise
const UNDOCUMENTED_ALIASES = new Map([
  ['ASR', 'ALR'], ['SBX', 'AXS'], ['ISB', 'ISC'], ['INS', 'ISC'], ['DCM', 'DCP'], ['ASO', 'SLO'], ['LSE', 'SRE'], ['RLN', 'RLA'], ['RRD', 'RRA'], ['LXA', 'LAX'],
]);
/** The catalogue's name of an instruction word, in upper case. */
export const catalogueMnemonic = (w) => {
  const up = String(w).toUpperCase();
  return UNDOCUMENTED_ALIASES.get(up) ?? up;
};
export const isMnemonic = (w) => Object.hasOwn(opcodeMap, catalogueMnemonic(w));
export const hex = (v, n) => v.toString(16).toUpperCase().padStart(n, '0');
const UNDOCUMENTED = new Set(mnemonicLibrary.Illegalis.map((item) => item.mnemonic));
export const isUndocumented = (w) => UNDOCUMENTED.has(catalogueMnemonic(w));
// the CPU lines that make the undocumented opcodes words of a source
export const UNDOCUMENTED_CPU = /^(?:!cpu\s+6510\b|\.cpu\s+"6502i")/i;

/**
 * Whether `word`, an undocumented opcode's name, is a label where it stands:
 * an assembler that knows no undocumented opcodes reads it as one when no
 * operand follows (`slo`, `slo nop`, `slo !byte 1`).
 */
const undocumentedLabel = (word, after = '') => isUndocumented(word)
  && (after === '' || /^[!.]/.test(after) || (/^[A-Za-z]{3}(?:\s|$)/.test(after) && isMnemonic(after.slice(0, 3))));

// ---------------------------------------------------------------- text encodings

const ENCODINGS = {
  raw: (c) => c,
  // screen codes as each assembler makes them from its source text
  acmeScreen: (c) => (c === 0x40 ? 0 : c >= 0x5B && c <= 0x5F ? c - 0x40 : c === 0x60 ? 0x40 : c >= 0x61 && c <= 0x7A ? c - 0x60 : c),
  acmePetscii: (c) => (c >= 0x41 && c <= 0x5A ? c + 0x80 : c >= 0x61 && c <= 0x7A ? c - 0x20 : c),
  tassScreen: (c) => (c >= 0x40 && c <= 0x5F ? c - 0x40 : c >= 0x60 && c <= 0x7E ? c - 0x20 : c),
  // 64tass -a: the text is PETSCII ("a" is $41, "A" $C1), and its screen codes are made from that;
  // "\\", "^", "_", "`" and "{" to "~" have no PETSCII code there
  tassPetscii: (c) => (c >= 0x41 && c <= 0x5A ? c + 0x80 : c >= 0x61 && c <= 0x7A ? c - 0x20 : c <= 0x40 || c === 0x5B || c === 0x5D ? c : null),
  tassPetsciiScreen: (c) => (c === 0x40 ? 0 : c >= 0x61 && c <= 0x7A ? c - 0x60 : c === 0x5B || c === 0x5D ? c - 0x40 : c < 0x40 || (c >= 0x41 && c <= 0x5A) ? c : null),
};

/** The code of one printable character in an encoding; null for any other character. */
export function charCode(ch, encoding) {
  const c = ch.codePointAt(0);
  if (c < 0x20 || c > 0x7E || ch === '\\') return null;
  return ENCODINGS[encoding](c);
}

// ---------------------------------------------------------------- splitting

/** Pieces of a list, split at commas (or `separator`) outside quotes and parentheses; null when the quotes or parentheses do not close. */
export function splitItems(text, separator = ',') {
  const items = [];
  let depth = 0;
  let quote = '';
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (quote) {
      if (ch === quote) quote = '';
    } else if (ch === '"' || ch === "'") quote = ch;
    else if (ch === '(') depth++;
    else if (ch === ')') depth--;
    else if (ch === separator && depth === 0) {
      items.push(text.slice(start, i).trim());
      start = i + 1;
    }
    if (depth < 0) return null;
  }
  if (quote || depth !== 0) return null;
  items.push(text.slice(start).trim());
  return items;
}

const LABEL_COLON = /^([.@]?[A-Za-z_][A-Za-z0-9_]*):(?!=)\s*(.*)$/;
const FIRST_WORD = /^([.@]?[A-Za-z_][A-Za-z0-9_]*)(?:\s+(.*))?$/;
export const ASSIGN = /^([.@]?[A-Za-z_][A-Za-z0-9_]*)\s*(?:=|:=|\.equ\s|\.var\s|equ\s)\s*(.*)$/i;

/** A line's code as {label, anon, rest}: the name it defines (as written) and what follows. */
export function splitLabel(code, acme, undocumented = true) {
  let m;
  // (ACME takes a colon after an anonymous label as after any label; 64tass does not)
  if ((m = (acme ? /^(\++|-+):?(?:\s+(.*))?$/ : /^(\++|-+)(?:\s+(.*))?$/).exec(code))) return { anon: m[1], rest: (m[2] || '').trim() };
  // "nop:" is no label: the colon ends the statement
  if ((m = LABEL_COLON.exec(code)) && !(m[1].length === 3 && isMnemonic(m[1]) && (undocumented || !isUndocumented(m[1])))) return { label: m[1], rest: m[2].trim() };
  if ((m = FIRST_WORD.exec(code))) {
    const word = m[1];
    if (word[0] === '.' && !acme) return { rest: code };
    if (word[0] !== '.' && word[0] !== '@' && isMnemonic(word) && word.length === 3 && (undocumented || !undocumentedLabel(word, m[2] || ''))) return { rest: code };
    return { label: word, rest: (m[2] || '').trim() };
  }
  return { rest: code };
}

/** An instruction or "!" directive followed by more statements after colons, split at the colons outside quotes; null for one statement. */
export function statementsOf(rest) {
  const first = /^([A-Za-z]{3})\b/.exec(rest);
  if (!(first && isMnemonic(first[1])) && !/^![A-Za-z0-9]/.test(rest)) return null;
  const parts = splitItems(rest, ':');
  return parts && parts.length > 1 ? parts : null;
}

/** "operand , X" split at its last comma into [, the operand, the register]; null without an index register. */
export function indexed(operand) {
  const comma = operand.lastIndexOf(',');
  if (comma < 0 || !/^\s*[xXyY]$/.test(operand.slice(comma + 1))) return null;
  return [operand, operand.slice(0, comma), operand.slice(comma + 1).trim()];
}

export const unquoted = (code) => code.replace(/"[^"]*"?|'[^']*'?/g, '""');

// a line that puts another source file in its place
export const INCLUDE_LINE = /^(!src|!source|\.include)\s+(.*)$/i;

/**
 * A file name as a 64tass line in the file `includer` writes it, made a name
 * beside the source: 64tass reads the file beside the file naming it. Names
 * in the source's own lines (no `includer`), and absolute ones, stay.
 */
export function besideFile(name, includer) {
  const cut = Math.max(includer?.lastIndexOf('/') ?? -1, includer?.lastIndexOf('\\') ?? -1);
  if (cut < 0 || /^(?:[\\/]|[A-Za-z]:[\\/])/.test(name)) return name;
  const parts = [];
  for (const part of `${includer.slice(0, cut)}/${name}`.split(/[\\/]/)) {
    if (part === '..' && parts.length && parts[parts.length - 1] !== '..') parts.pop();
    else if (part !== '.') parts.push(part);
  }
  return parts.join('/');
}
