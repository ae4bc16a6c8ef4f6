// Text lookups. Every text the page shows comes from the translation table
// (window.translations, loaded by i18n.js before the modules) by key. This
// module only reads; it touches no DOM, so any page module, and the node
// tests, can import it.

/** The five interface languages, in the order of the language select. */
export const LANGUAGES = ['hu', 'en', 'es', 'de', 'nl'];

/**
 * The interface language lives in the page global `currentLanguage`, so every
 * module (and a test) sees the same value at the moment of each lookup. It is
 * English until start-up has applied the stored choice.
 */
export function getCurrentLanguage() {
  const lang = globalThis.currentLanguage;
  return LANGUAGES.includes(lang) ? lang : 'en';
}

/** Makes `code` the interface language; anything but the five codes becomes Hungarian. */
export function setCurrentLanguage(code) {
  globalThis.currentLanguage = LANGUAGES.includes(code) ? code : 'hu';
  return globalThis.currentLanguage;
}

function table(lang) {
  const all = globalThis.translations;
  return all && typeof all === 'object' && all[lang] && typeof all[lang] === 'object' ? all[lang] : null;
}

function lookup(lang, key) {
  const map = table(lang);
  return map && Object.hasOwn(map, key) && map[key] !== undefined && map[key] !== null ? map[key] : undefined;
}

/**
 * The text of `key` in the current language, else English, else Hungarian,
 * else the key itself, so an unknown key shows up as its name. An empty text
 * is a text and is returned as it is.
 * @param {string} key
 * @returns {string}
 */
export function t(key) {
  for (const lang of [getCurrentLanguage(), 'en', 'hu']) {
    const text = lookup(lang, key);
    if (text !== undefined) return text;
  }
  return String(key);
}

/**
 * `t(key)` with each "{name}" replaced by the value of that name, in the order
 * the record lists them. A placeholder without a value stays as it is.
 * @param {string} key
 * @param {Record<string, unknown>} [values]
 * @returns {string}
 */
export function tf(key, values) {
  let text = String(t(key));
  if (!values || typeof values !== 'object') return text;
  for (const [name, value] of Object.entries(values)) {
    text = text.split(`{${name}}`).join(String(value));
  }
  return text;
}
