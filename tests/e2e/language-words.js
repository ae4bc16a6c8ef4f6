// What the language check of the real window accepts and what it reads as a
// language: the short list of words that stay the same in every language, and
// the small words that give a sentence's language away.
import { _NQ_KEYWORDS, _NQ_TYPES, _NQ_FUNCTIONS } from '../../page/js/orvane/words.js';

// Words that stay the same in every language, on purpose.
const SAME_EVERYWHERE = new Set([
  // names: the product, its language, its maker, their engines
  'quorvel', 'orvane', 'kelvora', 'tavrin', 'sarnith', 'c64',
  // C64 and tool names
  'sid', 'petscii', 'kernal', 'basic', 'vic', 'vic-ii', 'cia', 'reu', 'vice', 'exomizer', 'supercpu', 'ultimate',
  'commodore', 'sys', 'raster', 'irq', 'nmi', 'crt', 'rom', 'ram', 'joystick', 'koala', 'sprite', 'sprites',
  // file formats and their own words
  'prg', 'd64', 'asm', 'bin', 'nq', 'json', 'png', 'pdf', 'seq', 'hex', 'dec', 'bpm', 'lo', 'hi', 'ok',
  // the language select names each language in its own words
  'magyar', 'english', 'español', 'deutsch', 'nederlands',
  // the tutorials' "Tour" badge, the same word in every language
  'tour',
  // keys
  'ctrl', 'shift', 'alt', 'esc', 'enter', 'del', 'tab', 'f1', 'f3', 'f5', 'f7',
  // the sample program and source the check loads (the user's own words)
  'start', 'note', 'hello', 'hi', 'x', 'y', 'a',
  // the name of the outside tune the check plays
  'held',
]);

// Whole texts that stay the same in every language: titles of the outside
// sources the Knowledge Base links to (a site's and a book's own names).
const SAME_TEXTS = new Set(['C64 Codebase', 'The Turbo Assembler']);

// Words each language writes the same as English (the table's own choices).
const SAME_AS_ENGLISH = {
  hu: new Set(['program', 'monitor', 'sprite', 'assembly', 'debug']),
  de: new Set(['bytes', 'byte', 'frame', 'tour', 'mnemonic', 'mnemonics', 'info', 'label', 'listing', 'operand', 'build', 'snapshot', 'disassembler', 'monitor', 'editor',
    'tutorials', 'design', 'bitmap', 'multicolor', 'hires', 'start', 'stop', 'offset', 'undo', 'redo', 'layer']),
  es: new Set(['bytes', 'editor', 'monitor', 'sprite', 'bitmap', 'hires', 'multicolor']),
  nl: new Set(['bytes', 'frame', 'mnemonic', 'mnemonics', 'beginners', 'menu', 'info', 'label', 'listing', 'operand', 'build', 'snapshot', 'disassembler', 'monitor',
    'editor', 'tutorials', 'bitmap', 'multicolor', 'hires', 'start', 'stop', 'offset', 'layer', 'macro', 'program']),
};

const ORVANE_WORDS = new Set([..._NQ_KEYWORDS, ..._NQ_TYPES, ..._NQ_FUNCTIONS]);

// A text without its numbers, addresses, web and mail addresses and punctuation:
// "Stack: $0100 - $01FF" reads as the table's "Stack".
const bare = (text) => text
  .replace(/\b[\w.-]+@[\w.-]+\b|\b(?:[\w-]+\.)+(?:com|org|net|at|app)(?:\/[\w./-]*)?/g, ' ')
  .replace(/[$%#][0-9A-Fa-f]+\b|\b[0-9A-Fa-f]*[0-9][0-9A-Fa-f]*\b/g, ' ')
  .replace(/[^\p{L}\p{N}]+/gu, ' ')
  .trim();

/** Every text of a language's table, nested maps included, and their bare forms. */
const textsCache = new WeakMap();
function tableTexts(tables, lang) {
  const table = tables?.[lang];
  if (!table) return new Set();
  if (textsCache.has(table)) return textsCache.get(table);
  const out = new Set();
  const add = (v) => {
    if (typeof v !== 'string') return;
    out.add(v.replace(/\s+/g, ' ').trim());
    if (bare(v)) out.add(bare(v));
  };
  for (const value of Object.values(table)) {
    if (value && typeof value === 'object') Object.values(value).forEach(add);
    else add(value);
  }
  textsCache.set(table, out);
  return out;
}

const inTable = (text, lang, tables) => tableTexts(tables, lang).has(text) || tableTexts(tables, lang).has(bare(text));

const wordsOf = (text) => text.toLowerCase().match(/[\p{L}][\p{L}\p{N}'_]*/gu) ?? [];

/**
 * True when `text`, shown in `lang` just as in English, may stay so: the
 * table gives this very text for the language, or it holds no word but
 * numbers, addresses, mnemonics, names and words of the lists above.
 */
export function staysTheSame(text, lang, tables) {
  if (SAME_TEXTS.has(text) || inTable(text, lang, tables)) return true;
  const rest = bare(text.replace(/\b[\w.-]+@[\w.-]+\b|\b(?:[\w-]+\.)+(?:com|org|net|at|app)(?:\/[\w./-]*)?/g, ' '))
    .replace(/[$%#]?[0-9A-Fa-f]*[0-9][0-9A-Fa-f]*/g, ' ')
    .replace(/\b[A-Z][A-Z0-9_]+\b/g, ' ') // mnemonics, directives, macro and chip names
    .replace(/\.[a-z_]+\b/g, ' '); // directives and file endings
  return wordsOf(rest).every((w) => w.length < 2 || SAME_EVERYWHERE.has(w) || ORVANE_WORDS.has(w)
    || SAME_AS_ENGLISH[lang]?.has(w));
}

// Small words that give a sentence's language away. A word of several
// languages counts only against a language it does not belong to; the words
// marked strong count twice. A language's own word that is a small word of
// another is listed under it too ("is", "be" are Hungarian words, "die" a Dutch one).
const FUNCTION_WORDS = {
  en: 'the* and* with* your* you this that are from for when which must cannot has have not is on its of be by or at it can if into only needed there than',
  hu: 'és* nem* nincs* vagy* az* egy hogy kell van ha meg még csak után előtt mert amely el talalhato* beallitott* nincsen is be',
  de: 'und* nicht* der die das ist ein eine für wird werden oder auf kein keine mit nach zum zur den dem des sich',
  es: 'el* la* los* las* que* con* una para por de del sin está este esta hay como un no se en',
  nl: 'het* een* niet* geen* van voor wordt zijn met naar bij kan de is of dit deze op en die dat',
};
const WORD_LANGS = new Map();
for (const [lang, list] of Object.entries(FUNCTION_WORDS)) {
  for (const raw of list.split(' ')) {
    const word = raw.replace('*', '');
    if (!WORD_LANGS.has(word)) WORD_LANGS.set(word, { langs: new Set(), strong: false });
    const entry = WORD_LANGS.get(word);
    entry.langs.add(lang);
    entry.strong ||= raw.endsWith('*');
  }
}

/**
 * Why `text` reads as another language than `lang`, or null: it is a text the
 * table gives only to another language, it holds the letters ő/ű outside
 * Hungarian, or small words of another language weigh two or more.
 */
export function foreignWords(text, lang, tables) {
  if (staysTheSame(text, lang, tables)) return null;
  for (const other of ['en', 'hu', 'de', 'es', 'nl']) {
    if (other !== lang && wordsOf(text).length > 0 && inTable(text, other, tables)) return `a ${other} text of the table`;
  }
  if (lang !== 'hu' && /[őűŐŰ]/.test(text)) return 'Hungarian letters';
  const weight = {};
  for (const w of wordsOf(text)) {
    const entry = WORD_LANGS.get(w);
    if (!entry || entry.langs.has(lang)) continue;
    for (const l of entry.langs) weight[l] = (weight[l] ?? 0) + (entry.strong ? 2 : 1);
  }
  const heavy = Object.entries(weight).filter(([, n]) => n >= 2).map(([l]) => l);
  return heavy.length ? `words of ${heavy.join('/')}` : null;
}
