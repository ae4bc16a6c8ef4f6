import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { t, tf, setCurrentLanguage, getCurrentLanguage } from '../../../page/js/shell/i18n.js';

// A small table of its own, so the fallback order is checked on known data.
const TABLE = {
  hu: { onlyHu: 'csak magyar', both: 'mindkettő', cgSpriteN: '{n}. sprite', empty: 'üres' },
  en: { both: 'both', cgSpriteN: 'Sprite {n}', empty: '', multi: '{a} and {a} at {addr}', chain: 'go {first}' },
  de: { cgSpriteN: 'Sprite {n}' },
  es: {},
  nl: {},
};

describe('t and tf', () => {
  let saved;
  beforeEach(() => {
    saved = globalThis.translations;
    globalThis.translations = TABLE;
  });
  afterEach(() => {
    globalThis.translations = saved;
    setCurrentLanguage('en');
  });

  test('falls back from the current language to English, Hungarian, then the key', () => {
    const cases = [
      ['de', 'cgSpriteN', 'Sprite {n}'],
      ['de', 'both', 'both'],
      ['es', 'onlyHu', 'csak magyar'],
      ['en', 'onlyHu', 'csak magyar'],
      ['hu', 'both', 'mindkettő'],
      ['nl', 'noSuchKey', 'noSuchKey'],
    ];
    for (const [lang, key, want] of cases) {
      setCurrentLanguage(lang);
      assert.equal(t(key), want, `${lang}/${key}`);
    }
  });

  test('an empty text is a text, not a reason to fall back', () => {
    setCurrentLanguage('en');
    assert.equal(t('empty'), '');
  });

  test('an unknown language code becomes Hungarian', () => {
    assert.equal(setCurrentLanguage('fr'), 'hu');
    assert.equal(getCurrentLanguage(), 'hu');
    assert.equal(setCurrentLanguage(undefined), 'hu');
  });

  test('tf fills every occurrence, leaves unknown placeholders, ignores unused values', () => {
    setCurrentLanguage('en');
    assert.equal(tf('cgSpriteN', { n: 3 }), 'Sprite 3');
    assert.equal(tf('multi', { a: 'X', addr: '$C000' }), 'X and X at $C000');
    assert.equal(tf('multi', { a: 1 }), '1 and 1 at {addr}');
    assert.equal(tf('both', { unused: 5 }), 'both');
    // a value holding a later placeholder is filled by that later entry
    assert.equal(tf('chain', { first: '{second}', second: 'on' }), 'go on');
    assert.equal(tf('noSuchKey', { n: 1 }), 'noSuchKey');
  });

  test('lookups never fail without a table', () => {
    globalThis.translations = undefined;
    assert.equal(t('menu'), 'menu');
    assert.equal(tf('x{n}', { n: 2 }), 'x2');
  });
});
