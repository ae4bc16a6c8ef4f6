// Texts of the lesson data in the interface language. Every text field of a
// category, lesson or step exists once per language, named by the field and
// the language's suffix (titleHu, titleEn, ...).
import { getCurrentLanguage } from '../shell/i18n.js';

const SUFFIX = { hu: 'Hu', en: 'En', es: 'Es', de: 'De', nl: 'Nl' };

/**
 * The text of `field` ('title', 'desc', 'label') of a data record in `lang`.
 * Hungarian always takes its own field, even an empty one; Spanish, German and
 * Dutch take theirs when it holds text and the English one otherwise; every
 * other language reads English. Anything that is not text counts as empty.
 * @param {object | null | undefined} record
 * @param {string} field
 * @param {string} [lang]
 * @returns {string}
 */
export function lessonText(record, field, lang = getCurrentLanguage()) {
  const read = (suffix) => {
    const value = record?.[field + suffix];
    return typeof value === 'string' ? value : '';
  };
  if (lang === 'hu') return read('Hu');
  const own = SUFFIX[lang];
  if (own && own !== 'En') {
    const text = read(own);
    if (text !== '') return text;
  }
  return read('En');
}

/** The lesson data the page was loaded with; empty lists when the data script is missing or malformed. */
export function tutorialData() {
  const data = globalThis.TUTORIAL_DATA;
  const list = (value) => (Array.isArray(value) ? value.filter((v) => v !== null && typeof v === 'object') : []);
  return { categories: list(data?.categories), lessons: list(data?.lessons) };
}
