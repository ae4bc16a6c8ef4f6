// Word completion of the Orvane editor: the word before the caret, the
// candidates offered for it and where the popup goes.
import { _NQ_KEYWORDS, _NQ_TYPES, _NQ_FUNCTIONS, nqCompletionDescriptions } from './words.js';

const MAX_CANDIDATES = 12;
const WORD_BEFORE = /[A-Za-z_][A-Za-z0-9_]*\$?$/;
const ALL_WORDS = [...new Set([..._NQ_KEYWORDS, ..._NQ_TYPES, ..._NQ_FUNCTIONS])].sort();
let descriptions = null;

/** The word that ends at the caret in the text before it, or "". */
export const nqWordBefore = (textBefore) => WORD_BEFORE.exec(String(textBefore ?? ''))?.[0] ?? '';

const wordKind = (w) => (_NQ_FUNCTIONS.has(w) ? 'function' : _NQ_TYPES.has(w) ? 'type' : 'keyword');

/**
 * The candidates for a typed word, at most 12 in code-unit order, each with
 * its description; empty for words shorter than two characters.
 * @returns {{value: string, desc: string}[]}
 */
export function nqCompletionCandidates(typed) {
  const word = String(typed ?? '').toLowerCase();
  if (word.length < 2) return [];
  descriptions ??= nqCompletionDescriptions();
  return ALL_WORDS.filter((w) => w.startsWith(word) && w !== word).slice(0, MAX_CANDIDATES)
    .map((value) => ({ value, desc: descriptions.get(value) ?? wordKind(value) }));
}

/**
 * Where the popup opens: below the caret's line when there is room for it
 * (or more room than above), else above, kept within the field and window.
 * @param {{box: {top: number, bottom: number, left: number, right: number}, lineHeight: number,
 *   padding: number, scrollTop: number, lineIndex: number, windowHeight: number, naturalHeight: number}} m
 * @returns {{left: number, top: number, maxHeight: number, below: boolean}}
 */
export function nqPopupPlacement(m) {
  const lh = m.lineHeight || 21;
  const lineTop = m.box.top + m.padding + m.lineIndex * lh - m.scrollTop;
  const lineBottom = lineTop + lh;
  const bandTop = Math.max(8, m.box.top + 8);
  const bandBottom = Math.min(m.windowHeight - 8, m.box.bottom - 8);
  const spaceBelow = Math.max(32, bandBottom - lineBottom - 4);
  const spaceAbove = Math.max(32, lineTop - bandTop - 4);
  const below = spaceBelow >= Math.min(m.naturalHeight, 120) || spaceBelow >= spaceAbove;
  const maxHeight = Math.min(260, below ? spaceBelow : spaceAbove);
  const height = Math.min(m.naturalHeight, maxHeight);
  return {
    left: Math.min(m.box.right - 300, m.box.left + 60),
    top: below ? lineBottom + 4 : lineTop - height - 4,
    maxHeight,
    below,
  };
}
