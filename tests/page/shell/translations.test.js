// Checks the translation table as data: the same keys in every language, the
// placeholders and markup the callers expect, nothing empty, and every key
// that the page's code looks up present.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { runInNewContext } from 'node:vm';
import { pagePath } from './page-fixture.js';

const LANGS = ['hu', 'en', 'es', 'de', 'nl'];
const NESTED = ['memorySegments', 'categoryNames', 'nqCommandDescriptions'];
// English texts that are the very word of their key ("bg" and "spr" are the
// listing's own abbreviations, "loaded" the note after a file's byte count)
const TEXT_MAY_EQUAL_KEY = new Set(['bg', 'spr', 'loaded']);
// a language may drop a placeholder its grammar does not need: the plural ending
const OPTIONAL_PLACEHOLDERS = new Set(['{s}']);

function loadTable() {
  const sandbox = { window: {} };
  runInNewContext(readFileSync(pagePath('i18n.js'), 'utf8'), sandbox);
  return sandbox.window.translations;
}

const table = loadTable();
const placeholders = (text) => new Set(text.match(/\{[A-Za-z0-9_]+\}/g) ?? []);
const tags = (text) => (text.match(/<\/?[a-z][a-z0-9]*/gi) ?? []).map((t) => t.toLowerCase()).sort();

/** Every [path, key, text] of one language: top-level texts and the nested maps' texts. */
function entries(lang) {
  const out = [];
  for (const [key, value] of Object.entries(table[lang])) {
    if (NESTED.includes(key)) for (const [sub, text] of Object.entries(value)) out.push([`${key}.${sub}`, sub, text]);
    else out.push([key, key, value]);
  }
  return out;
}

describe('translation table', () => {
  test('has the five languages', () => {
    assert.deepEqual(Object.keys(table).sort(), [...LANGS].sort());
  });

  test('every language has exactly the keys of English', () => {
    const english = entries('en').map(([path]) => path).sort();
    for (const lang of LANGS) {
      const keys = entries(lang).map(([path]) => path).sort();
      const missing = english.filter((k) => !keys.includes(k));
      const extra = keys.filter((k) => !english.includes(k));
      assert.deepEqual({ missing, extra }, { missing: [], extra: [] }, lang);
    }
  });

  test('no text is empty, not a string, or its own key', () => {
    for (const lang of LANGS) {
      const bad = entries(lang)
        .filter(([path, key, text]) => typeof text !== 'string' || text.trim() === ''
          // the palette categories' internal keys are Hungarian words themselves
          || (text === key && !TEXT_MAY_EQUAL_KEY.has(key) && !path.startsWith('categoryNames.')))
        .map(([path]) => path);
      assert.deepEqual(bad, [], lang);
    }
  });

  test('every translation carries the placeholders of its English text and no others', () => {
    const en = Object.fromEntries(entries('en').map(([path, , text]) => [path, text]));
    for (const lang of LANGS) {
      const bad = [];
      for (const [path, , text] of entries(lang)) {
        const want = placeholders(en[path] ?? '');
        const have = placeholders(text);
        const missing = [...want].filter((p) => !have.has(p) && !OPTIONAL_PLACEHOLDERS.has(p));
        const extra = [...have].filter((p) => !want.has(p));
        if (missing.length || extra.length) bad.push(`${path}: missing ${missing} extra ${extra}`);
      }
      assert.deepEqual(bad, [], lang);
    }
  });

  test('markup appears exactly where the English text has it', () => {
    const en = Object.fromEntries(entries('en').map(([path, , text]) => [path, text]));
    for (const lang of LANGS) {
      const bad = entries(lang)
        .filter(([path, , text]) => tags(text).join() !== tags(en[path] ?? '').join())
        .map(([path]) => path);
      assert.deepEqual(bad, [], lang);
    }
  });

  test('no language leaves an English phrase as it is', () => {
    // texts of two or more longer words that read the same in the language itself
    const sameInLanguage = new Set(['es:macroVar', 'de:colTypeSprite', 'de:labelOptional']);
    const phrase = (text) => (text.replace(/\{[^}]*\}/g, '').match(/[A-Za-z]{4,}/g) ?? []).length >= 2;
    const en = Object.fromEntries(entries('en').map(([path, , text]) => [path, text]));
    for (const lang of LANGS.filter((l) => l !== 'en')) {
      const bad = entries(lang)
        .filter(([path, , text]) => text === en[path] && phrase(text) && !sameInLanguage.has(`${lang}:${path}`))
        .map(([path]) => path);
      assert.deepEqual(bad, [], lang);
    }
  });

  test('holds every key the interface needs', () => {
    const required = readFileSync(new URL('./required-keys.txt', import.meta.url), 'utf8').split('\n').filter(Boolean);
    assert.deepEqual(required.filter((k) => !Object.hasOwn(table.en, k)), []);
    const segments = ['zeroPage', 'stack', 'systemRam', 'basicRam', 'basicRom', 'freeRam', 'vic', 'sid', 'colorRam', 'cia1', 'cia2', 'ioCart', 'kernalRom']
      .flatMap((area) => [`${area}Label`, `${area}Note`]);
    assert.deepEqual(Object.keys(table.en.memorySegments).sort(), segments.sort());
    assert.deepEqual(Object.keys(table.en.categoryNames).sort(),
      ['Adatmozgas', 'Aritmetika', 'Logika', 'Ugrasok', 'Regiszterek', 'ShiftEsRotate', 'Stack', 'Rendszer', 'Makrok', 'Illegalis', 'Szerkezet'].sort());
  });

  test('every key that page code looks up with t or tf exists', () => {
    const files = [];
    const walk = (dir) => {
      for (const name of readdirSync(dir)) {
        const full = join(dir, name);
        if (name === 'lib') continue;
        if (statSync(full).isDirectory()) walk(full);
        else if (name.endsWith('.js') && name !== 'i18n.js') files.push(full);
      }
    };
    walk(pagePath(''));
    const missing = [];
    for (const file of files) {
      const src = readFileSync(file, 'utf8');
      for (const m of src.matchAll(/\btf?\(\s*(['"`])([A-Za-z0-9_]+)\1/g)) {
        if (!Object.hasOwn(table.en, m[2])) missing.push(`${m[2]} (${file.slice(file.indexOf('page/'))})`);
      }
    }
    assert.deepEqual(missing, []);
  });
});
