// Screen codes and PETSCII bytes of the text kinds, and the PRINT_CHAR
// character reader.

import { isIdentifier } from './numbers.js';
import { resolveProgramConstValue, labelsIn } from './consts.js';
import { nameVariantLookup } from './label-map.js';

// Characters whose screen code is not their ASCII code: @ [ £ ] ↑ ←, with the
// ASCII stand-ins \ ^ _ that keyboards offer for the last three.
const SCREEN_SPECIALS = new Map([
  ['@', 0], ['[', 27], ['£', 28], ['\\', 28], [']', 29], ['↑', 30], ['^', 30], ['←', 31], ['_', 31],
]);

/** C64 screen codes, one per character; "lower"/"lowercase" pick the lower-case set. */
export function encodeTextMacro(text, charset = 'upper') {
  const s = text === null || text === undefined || text === '' ? 'HELLO C64' : String(text);
  const lower = charset === 'lower' || charset === 'lowercase';
  const out = [];
  for (const ch of s) {
    const code = ch.charCodeAt(0);
    if (ch === '\n') out.push(13);
    else if (SCREEN_SPECIALS.has(ch)) out.push(SCREEN_SPECIALS.get(ch));
    else if (code >= 65 && code <= 90) out.push(lower ? code : code - 64);
    else if (code >= 97 && code <= 122) out.push(code - 96);
    else if (code >= 32) out.push(code);
    else out.push(32);
  }
  return out;
}

/**
 * The first character of `text` that has no code in the C64 character sets,
 * and its place (1 for the first character), or null. Screen codes know the
 * printable ASCII characters and £ ↑ ←, PETSCII the printable ASCII
 * characters; a newline is 13 in both. Control characters stay blanks.
 * An empty text (the encoder's example) has none.
 */
export function firstCodelessChar(text, petscii = false) {
  if (text === null || text === undefined) return null;
  let place = 0;
  for (const ch of String(text)) {
    place += 1;
    const code = ch.codePointAt(0);
    if (code < 127 || (!petscii && SCREEN_SPECIALS.has(ch))) continue;
    return { char: ch, place };
  }
  return null;
}

/** PETSCII bytes, one per character; only "lower" picks the lower-case set. */
export function encodePetsciiMacro(text, charset = 'upper') {
  const s = text === null || text === undefined || text === '' ? 'HELLO' : String(text);
  const lower = charset === 'lower';
  const out = [];
  for (const ch of s) {
    const code = ch.charCodeAt(0);
    if (ch === '\n') out.push(13);
    else if (code >= 65 && code <= 90) out.push(lower ? code + 32 : code);
    else if (code >= 97 && code <= 122) out.push(lower ? code - 32 : code);
    else if (code >= 32 && code <= 126) out.push(code);
    else out.push(32);
  }
  return out;
}

/** A character code: a number, or a name read as a label when labels are given, else as a CONST of `names`. */
export function parsePetsciiCharValue(text, names) {
  if (text === null || text === undefined) return null;
  let s = String(text).trim();
  if (s.startsWith('#')) s = s.slice(1);
  if (s === '') return null;
  if (/^%[01]+$/.test(s)) return parseInt(s.slice(1), 2);
  if (/^\$[0-9a-fA-F]+$/.test(s)) return parseInt(s.slice(1), 16);
  if (/^0[xX][0-9a-fA-F]+$/.test(s)) return parseInt(s.slice(2), 16);
  if (/^\d+$/.test(s)) return parseInt(s, 10);
  if (isIdentifier(s)) {
    const labels = labelsIn(names);
    if (labels) {
      const v = nameVariantLookup(labels, s);
      return typeof v === 'number' ? v : null;
    }
    return resolveProgramConstValue(s, names);
  }
  return null;
}

