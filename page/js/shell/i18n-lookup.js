// Translation lookups for page modules. The table itself (window.translations,
// loaded by i18n.js before the modules) and the current language are owned by
// the page shell; these helpers only read them, at the moment of each call, so
// a message keeps the language in force when it was made.

const LANGS = ['hu', 'en', 'es', 'de', 'nl'];

export function currentLanguage() {
  const lang = globalThis.currentLanguage;
  return LANGS.includes(lang) ? lang : 'en';
}

function table(lang) {
  const all = globalThis.translations;
  return all && typeof all === 'object' ? all[lang] : undefined;
}

/** Text of a key: current language, else English, else Hungarian, else the key. */
export function t(key) {
  for (const lang of [currentLanguage(), 'en', 'hu']) {
    const text = table(lang)?.[key];
    if (typeof text === 'string' && text !== '') return text;
  }
  return key;
}

/** t(key) with every "{name}" replaced by the text of params[name]. */
export function tf(key, params = {}) {
  let text = t(key);
  for (const [name, value] of Object.entries(params || {})) {
    text = text.split(`{${name}}`).join(String(value));
  }
  return text;
}
