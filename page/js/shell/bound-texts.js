// Texts that an area writes into elements it makes itself (swatches, grid
// heads, status lines, options of selects it fills). Each such element keeps
// its key and values in data attributes, so a language change writes it anew
// without asking the area that made it.
import { t, tf } from './i18n.js';

/** A value of a bound text: a plain value, or `{ key }` for a text of the table. */
const resolved = (values) => Object.fromEntries(Object.entries(values ?? {})
  .map(([name, v]) => [name, v && typeof v === 'object' && typeof v.key === 'string' ? t(v.key) : v]));

/** The text of `key` with `values` in the interface language ({ key } values translated too). */
export const boundText = (key, values) => tf(key, resolved(values));

// the element holds just this text (markup of the same text is still replaced)
const holdsText = (el, text) => (el.childNodes.length === 0 ? text === ''
  : el.childNodes.length === 1 && el.firstChild.nodeType === 3 && el.firstChild.data === text);

// Only what changed is written: a status line asked for on every event of a
// keystroke would otherwise be laid out and painted again for the same text.
function write(el, props, text) {
  for (const prop of props) {
    if (prop === 'text') {
      if (!holdsText(el, text)) el.textContent = text;
    } else if (el.getAttribute(prop) !== text) el.setAttribute(prop, text);
  }
}

/**
 * Writes the text of `key` into `props` of `el` ('text' or attribute names
 * such as 'aria-label', 'title', 'placeholder') and keeps the binding.
 * @param {Element} el
 * @param {string[]} props
 * @param {string} key
 * @param {Record<string, unknown>} [values]
 */
export function bindText(el, props, key, values) {
  const binding = { i18nKey: key, i18nProps: props.join(' '), i18nValues: values ? JSON.stringify(values) : undefined };
  for (const [name, value] of Object.entries(binding)) {
    if (value === undefined) delete el.dataset[name];
    else if (el.dataset[name] !== value) el.dataset[name] = value;
  }
  write(el, props, boundText(key, values));
}

/** Lets go of the binding: the element is about to hold something else (output, markup). */
export function unbindText(el) {
  delete el.dataset.i18nKey;
  delete el.dataset.i18nProps;
  delete el.dataset.i18nValues;
}

/** Writes every bound text of `doc` in the interface language. */
export function rewriteBoundTexts(doc = document) {
  for (const el of doc.querySelectorAll('[data-i18n-key]')) {
    let values;
    try {
      values = el.dataset.i18nValues ? JSON.parse(el.dataset.i18nValues) : undefined;
    } catch {
      values = undefined;
    }
    write(el, el.dataset.i18nProps.split(' ').filter(Boolean), boundText(el.dataset.i18nKey, values));
  }
}
