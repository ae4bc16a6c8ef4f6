// Word completion of the Orvane editor: the word before the caret, the
// candidates offered for it and where the popup goes.
import { _NQ_KEYWORDS, _NQ_TYPES, _NQ_FUNCTIONS, nqCompletionDescriptions } from './words.js';
import { NQ_COMPILER_WORDS } from './compiler-words.js';
import { getCurrentLanguage, t } from '../shell/i18n.js';

const MAX_CANDIDATES = 12;
const WORD_BEFORE = /[A-Za-z_][A-Za-z0-9_]*\$?$/;
// only what the compiler takes: the editor's sets also colour forms it refuses (sprite_hit, restore)
const ALL_WORDS = [...new Set([..._NQ_KEYWORDS, ..._NQ_TYPES, ..._NQ_FUNCTIONS])].filter((w) => NQ_COMPILER_WORDS.has(w)).sort();
// the descriptions of the language they were made in
let descriptions = null;
let descriptionsLanguage = '';

/** The word that ends at the caret in the text before it, or "". */
export const nqWordBefore = (textBefore) => WORD_BEFORE.exec(String(textBefore ?? ''))?.[0] ?? '';

const wordKind = (w) => t(_NQ_FUNCTIONS.has(w) ? 'nqWordFunction' : _NQ_TYPES.has(w) ? 'nqWordType' : 'nqWordKeyword');

/**
 * The candidates for a typed word, at most 12 in code-unit order, each with
 * its description; empty for words shorter than two characters.
 * @returns {{value: string, desc: string}[]}
 */
export function nqCompletionCandidates(typed) {
  const word = String(typed ?? '').toLowerCase();
  if (word.length < 2) return [];
  if (!descriptions || descriptionsLanguage !== getCurrentLanguage()) {
    descriptions = nqCompletionDescriptions();
    descriptionsLanguage = getCurrentLanguage();
  }
  return ALL_WORDS.filter((w) => w.startsWith(word) && w !== word).slice(0, MAX_CANDIDATES)
    .map((value) => ({ value, desc: descriptions.get(value) ?? wordKind(value) }));
}

// the popup opens in the band of the field that stays in the window
export { bandPlacement as nqPopupPlacement } from '../text/surface.js';
