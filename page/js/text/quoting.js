// Comments and quoted texts of assembly source lines. Every scan here is a
// single left-to-right pass, so a hostile line costs time in proportion to
// its length.

/**
 * Splits a source line into its code and its comment. Quotes (" or ') hide
 * comment markers; inside them a backslash makes the next character plain.
 * @returns {{code: string, commentText: string, commentPrefix: string}}
 */
export function _splitAsmLineComment(rawLine) {
  const s = String(rawLine ?? '');
  let quote = '';
  for (let i = 0; i < s.length; i++) {
    const ch = s[i];
    if (quote) {
      if (ch === '\\') i++;
      else if (ch === quote) quote = '';
      continue;
    }
    if (ch === '"' || ch === "'") quote = ch;
    else if (ch === ';' || (ch === '/' && s[i + 1] === '/')) {
      const width = ch === ';' ? 1 : 2;
      return { code: s.slice(0, i), commentText: s.slice(i + width).trim(), commentPrefix: ch === ';' ? ';' : '//' };
    }
  }
  return { code: s, commentText: '', commentPrefix: '' };
}

/** A text as the dialect quotes it: a double quote and a backslash are escaped with a backslash. */
export function quoteAsmText(text) {
  return `"${String(text ?? '').replace(/[\\"]/g, (c) => `\\${c}`)}"`;
}

/** The inside of a quoted text: \" and \\ stand for the character; a backslash before anything else stays. */
export function unquoteAsmText(inner) {
  return String(inner ?? '').replace(/\\([\\"])/g, '$1');
}

/** Pattern source of one double-quoted text with escapes; the inside is group-captured. */
export const QUOTED = '"((?:[^"\\\\]|\\\\.)*)"';
