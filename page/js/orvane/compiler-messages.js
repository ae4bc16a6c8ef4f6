// The Orvane compiler's messages in the interface language. The compiler
// writes its fixed messages in English; the translation table holds each of
// them under a key starting with "nqMsg", its English text being the
// compiler's own with "{1}", "{2}" … where the compiler fills in a part. A
// message is read back against those English forms and written anew in the
// interface language; the parts it fills in are kept (a part that is itself
// one of the forms, such as "variable 'x'", is translated too). A text that is
// none of the forms (a system error inside a message, say) stays as it came.
// The line a message names is written before it in the interface language.
import { getCurrentLanguage, t, tf } from '../shell/i18n.js';
import { nqMessageText } from './messages.js';

const PREFIX = 'nqMsg';
const escape = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

let formsOf = null;
let formsTable = null;

/** The English forms of the table: [key, pattern, placeholder names], the longest fixed text first. */
function forms() {
  const english = globalThis.translations?.en;
  if (formsTable === english && formsOf) return formsOf;
  formsTable = english;
  formsOf = Object.entries(english ?? {})
    .filter(([key, text]) => key.startsWith(PREFIX) && key !== `${PREFIX}AtLine` && typeof text === 'string')
    .map(([key, text]) => {
      const names = [];
      const parts = text.split(/(\{\d+\})/);
      // a part right before another (the height before " with colors") is a number
      const source = parts.map((part, i) => {
        const m = /^\{(\d+)\}$/.exec(part);
        if (!m) return escape(part);
        names.push(m[1]);
        return parts[i + 1] === '' && /^\{\d+\}$/.test(parts[i + 2] ?? '') ? '(\\d*)' : '([\\s\\S]*?)';
      }).join('');
      return { key, pattern: new RegExp(`^${source}$`), names, fixed: text.replace(/\{\d+\}/g, '').length };
    })
    .sort((a, b) => b.fixed - a.fixed);
  return formsOf;
}

function translate(text, depth) {
  for (const { key, pattern, names } of forms()) {
    const m = pattern.exec(text);
    if (!m) continue;
    const values = {};
    names.forEach((name, i) => { values[name] = depth < 2 ? translate(m[i + 1], depth + 1) : m[i + 1]; });
    return tf(key, values);
  }
  return text;
}

/**
 * A message of the Orvane compiler ({line, text}, or a plain text) as shown:
 * its line first, then its text in the interface language (English stays as
 * it came).
 */
export function nqCompilerMessage(entry) {
  const text = nqMessageText(entry);
  const line = entry && typeof entry === 'object' && Number.isInteger(entry.line) ? tf(`${PREFIX}AtLine`, { line: entry.line }) : '';
  return line + (getCurrentLanguage() === 'en' ? text : translate(text, 0));
}

/** "Compilation failed" in the interface language. */
export const nqCompilationFailed = () => t(`${PREFIX}CompilationFailed`);
