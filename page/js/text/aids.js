// The text editor's editing aids as text functions: the completion list for
// the text before the caret and the edit that accepting an entry makes, the
// formatter, commenting and uncommenting lines, and find.

import { mnemonicDescriptionsEn, mnemonicLibrary } from '../model/catalogue.js';
import { _splitAsmLineComment } from './quoting.js';
import { _EXPERT_MNEM_SET, _DIRECTIVE_TO_MNEM, _AC_DIRECTIVE_DESC } from './vocabulary.js';

const SORTED_MNEMONICS = [..._EXPERT_MNEM_SET].sort();
const NAME = '[A-Za-z_][A-Za-z0-9_]*';
const LABEL_LINE = new RegExp(`^(${NAME}):`, 'gm');

const withoutStop = (s) => String(s ?? '').replace(/\.$/, '');

/** The labels of a text: lines that begin at column 0 with a name directly followed by ":", in order, once each. */
export function labelsOfText(text) {
  const seen = new Set();
  LABEL_LINE.lastIndex = 0;
  for (let m = LABEL_LINE.exec(text); m; m = LABEL_LINE.exec(text)) seen.add(m[1]);
  return [...seen];
}

/**
 * The completion entries for the text of the caret's line before the caret;
 * `displayText` gives the labels. Null hides the list.
 * @returns {{value: string, kind: 'directive'|'mnemonic'|'label', desc: string}[] | null}
 */
export function completionEntries(beforeCaret, displayText) {
  let m = /^\s*(\.\w*)$/.exec(beforeCaret);
  if (m) {
    const typed = m[1].toLowerCase();
    const items = [];
    for (const name of _DIRECTIVE_TO_MNEM.keys()) {
      const value = `.${name}`;
      if (typed === '.' || value.startsWith(typed)) items.push({ value, kind: 'directive', desc: _AC_DIRECTIVE_DESC[name] ?? '' });
    }
    return items.length ? items : null;
  }
  m = /^\s+([A-Za-z]{1,4})$/.exec(beforeCaret);
  if (m) {
    const typed = m[1].toUpperCase();
    const items = SORTED_MNEMONICS.filter((mn) => mn.startsWith(typed))
      .map((mn) => ({ value: mn, kind: 'mnemonic', desc: withoutStop(mnemonicDescriptionsEn[mn]) }));
    return items.length ? items : null;
  }
  m = new RegExp(`^\\s+[A-Za-z]{2,4}\\s+(${NAME})$`).exec(beforeCaret);
  if (m) {
    const items = labelsOfText(displayText).filter((l) => l.startsWith(m[1])).map((value) => ({ value, kind: 'label', desc: 'label' }));
    return items.length ? items : null;
  }
  return null;
}

/**
 * The edit accepting an entry makes in the caret's line: the text from
 * `from` (an offset into `beforeCaret`) up to the caret becomes `insert`.
 * Null when the text before the caret has no place for it.
 */
export function completionEdit(beforeCaret, value, kind) {
  if (kind === 'directive') {
    const dot = beforeCaret.lastIndexOf('.');
    if (dot === -1) return null;
    // the reader has no .org: the origin is written "* ="
    return { from: dot, insert: value === '.org' ? '* = $' : `${value} ` };
  }
  const word = kind === 'mnemonic' ? /\s([A-Za-z]{0,4})$/.exec(beforeCaret) : new RegExp(`\\s(${NAME})?$`).exec(beforeCaret);
  if (!word) return null;
  const typed = word[1] ?? '';
  return { from: beforeCaret.length - typed.length, insert: kind === 'mnemonic' ? `${value} ` : value };
}

// ---------- palette sync ----------

// the catalogue category of each mnemonic; where one is in several, the last wins
let categoryOf = null;
function catalogueCategory(mnemonic) {
  if (!categoryOf) {
    categoryOf = new Map();
    for (const [key, items] of Object.entries(mnemonicLibrary)) for (const item of items) categoryOf.set(item.mnemonic, key);
  }
  return categoryOf.get(mnemonic) ?? null;
}

/**
 * The catalogue entry a displayed line stands for, for the palette to show:
 * {mnemonic, category}, or null when the line names none.
 */
export function paletteEntryForLine(line) {
  const text = String(line ?? '').trim();
  let mnemonic = null;
  if (/^\*\s*=/.test(text)) mnemonic = 'ORG';
  else if (new RegExp(`^${NAME}\\s*:`).test(text)) mnemonic = 'LABEL';
  else if (text[0] === '.') mnemonic = _DIRECTIVE_TO_MNEM.get(/^\.([^\s(,]*)/.exec(text)[1].toLowerCase()) ?? null;
  else {
    const m = /^([A-Za-z]{2,3})(?:\s|$)/.exec(text);
    if (m && catalogueCategory(m[1].toUpperCase())) mnemonic = m[1].toUpperCase();
  }
  const category = mnemonic ? catalogueCategory(mnemonic) : null;
  return mnemonic && category ? { mnemonic, category } : null;
}

// ---------- formatter ----------

const ORIGIN = /^\*\s*=/;
const LABEL = new RegExp(`^(${NAME})\\s*:\\s*(.*)$`);

function formatInstruction(code) {
  // "lda#$00": a mnemonic ends where its letters do, but "ldx1" or "lda_x" is a name of its own
  const mnemonic = /^([A-Za-z]{3})(?!\w)\s*(.*)$/.exec(code);
  const m = mnemonic && _EXPERT_MNEM_SET.has(mnemonic[1].toUpperCase()) ? mnemonic : /^(\S+)\s*(.*)$/.exec(code);
  if (!m) return code;
  let [, word, rest] = m;
  if (m === mnemonic) word = word.toUpperCase();
  rest = rest.trim();
  return rest ? `${word} ${rest}` : word;
}

function formatLine(line) {
  if (line.trim() === '') return '';
  const split = _splitAsmLineComment(line);
  const hasComment = split.commentPrefix !== '';
  const code = (hasComment ? split.code : line).trim();
  const comment = hasComment ? `  ${split.commentPrefix}${line.slice(split.code.length + split.commentPrefix.length)}`.trimEnd() : '';
  if (code === '') return `${/^\s*/.exec(line)[0]}${line.slice(split.code.length).trimEnd()}`;
  if (ORIGIN.test(code)) return code.replace(/\s+/g, ' ') + comment;
  const label = LABEL.exec(code);
  if (label) return (label[2] ? `${label[1]}: ${formatInstruction(label[2])}` : `${label[1]}:`) + comment;
  if (code[0] === '.' || code[0] === '!') return code + comment;
  return `    ${formatInstruction(code)}${comment}`;
}

/** The source laid out in columns, line by line. */
export function formatSource(text) {
  return String(text ?? '').split('\n').map(formatLine).join('\n');
}

// ---------- line comments ----------

/**
 * Comments (or with `uncomment` uncomments) the lines holding the selection;
 * returns the new text and a selection over the edited lines.
 */
export function _expertEditLineComments(text, selectionStart, selectionEnd, uncomment) {
  const s = Math.max(0, Math.min(selectionStart, selectionEnd, text.length));
  let e = Math.min(Math.max(selectionStart, selectionEnd), text.length);
  // a selection ending right after a line feed leaves the next line alone
  if (e > s && text[e - 1] === '\n') e--;
  const from = text.lastIndexOf('\n', s - 1) + 1;
  const endBreak = text.indexOf('\n', e);
  const to = endBreak === -1 ? text.length : endBreak;
  const lines = text.slice(from, to).split('\n').map((line) => {
    const indent = /^[ \t]*/.exec(line)[0];
    const rest = line.slice(indent.length);
    if (!uncomment) return `${indent}// ${rest}`;
    const m = /^(\/\/|;) ?/.exec(rest);
    return m ? indent + rest.slice(m[0].length) : line;
  });
  const edited = lines.join('\n');
  return { text: text.slice(0, from) + edited + text.slice(to), selectionStart: from, selectionEnd: from + edited.length };
}

// ---------- find ----------

/** Most matches find keeps; one more is collected to show that there are more. */
export const FIND_LIMIT = 5000;

/** Case-insensitive literal matches of `term` in `text`, at most `limit` + 1. */
export function findMatches(text, term, limit = FIND_LIMIT) {
  if (!term) return [];
  const hay = text.toLowerCase();
  const needle = term.toLowerCase();
  const out = [];
  // lower-casing can change a length (a few letters); then positions come from a pattern instead
  if (hay.length !== text.length || needle.length !== term.length) {
    const re = new RegExp(term.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'), 'giu');
    for (let m = re.exec(text); m && out.length <= limit; m = re.exec(text)) {
      out.push({ start: m.index, end: m.index + m[0].length });
      if (m[0] === '') re.lastIndex++;
    }
    return out;
  }
  for (let at = hay.indexOf(needle); at !== -1 && out.length <= limit; at = hay.indexOf(needle, at + needle.length)) {
    out.push({ start: at, end: at + needle.length });
  }
  return out;
}

const NO_RESULTS = { hu: 'Nincs találat.', es: 'Sin resultados.', de: 'Keine Treffer.', nl: 'Geen resultaten.' };

/** The find counter: empty without a term, "n / total", or the no-results text of the language. */
export function findCounterText(term, matches, index, language) {
  if (!term) return '';
  if (!matches.length) return NO_RESULTS[language] ?? 'No results.';
  return `${index + 1} / ${matches.length}`;
}
