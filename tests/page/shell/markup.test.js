import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { indexHtml, loadPage } from './page-fixture.js';
import {
  MAIN_BINDINGS, NQ_TOOLBAR_LABELS, TOOLBAR_LABELS, SAMPLE_OPTIONS, EDITOR_BINDINGS, EDITOR_POSITIONAL,
  SID_ARP_DIRECTION_KEYS, SID_CHORD_TYPE_KEYS, MEMORY_LEGEND_KEYS,
} from '../../../page/js/shell/translation-bindings.js';
import { DRAGGABLE_DIALOGS } from '../../../page/js/shell/dialogs.js';
import { EDITOR_TOOLTIP_DIALOGS } from '../../../page/js/shell/tooltips.js';

const html = indexHtml();
const doc = new JSDOM(html).window.document;

describe('index.html', () => {
  test('every bound selector matches an element', () => {
    const missing = [...MAIN_BINDINGS, ...EDITOR_BINDINGS]
      .map(([selector]) => selector)
      .filter((selector) => !doc.querySelector(selector));
    assert.deepEqual(missing, []);
    const missingIds = [...TOOLBAR_LABELS, ...NQ_TOOLBAR_LABELS].map(([id]) => id).filter((id) => !doc.getElementById(id));
    assert.deepEqual(missingIds, []);
  });

  test('positional texts have exactly as many targets as keys', () => {
    for (const [selector, keys] of EDITOR_POSITIONAL) {
      assert.equal(doc.querySelectorAll(selector).length, keys.length, selector);
    }
    assert.equal(doc.querySelectorAll('#memory-legend li').length, MEMORY_LEGEND_KEYS.length);
    assert.equal(doc.getElementById('sid-arp-direction').options.length, SID_ARP_DIRECTION_KEYS.length);
    assert.equal(doc.getElementById('sid-chord-type').options.length, SID_CHORD_TYPE_KEYS.length);
    assert.equal(doc.getElementById('cg-sprite-num').options.length, 8);
  });

  test('the sample select lists the samples in their fixed order', () => {
    const values = [...doc.getElementById('sample-select').options].map((o) => o.value);
    assert.deepEqual(values, SAMPLE_OPTIONS.map(([name]) => name));
  });

  test('the language select offers the five languages', () => {
    const values = [...doc.getElementById('language-select').options].map((o) => o.value);
    assert.deepEqual(values, ['hu', 'en', 'es', 'de', 'nl']);
  });

  test('every tool dialog and its drag handle exist, and ids are unique', () => {
    for (const [id, handle] of DRAGGABLE_DIALOGS) {
      assert.ok(doc.querySelector(`#${id} ${handle}`), `${id} ${handle}`);
    }
    for (const id of EDITOR_TOOLTIP_DIALOGS) assert.ok(doc.getElementById(id), id);
    const seen = new Map();
    for (const el of doc.querySelectorAll('[id]')) seen.set(el.id, (seen.get(el.id) ?? 0) + 1);
    assert.deepEqual([...seen].filter(([, n]) => n > 1).map(([id]) => id), []);
  });

  test('only the two allowed inline scripts, no inline handlers, scripts in load order', () => {
    const inline = [...doc.querySelectorAll('script:not([src])')];
    assert.equal(inline.length, 2);
    assert.equal(inline[0].parentElement.tagName, 'HEAD');
    assert.match(inline[0].textContent, /c64-block-theme/);
    assert.equal(inline[1].textContent, 'window.WASM_SEARCH_PATH = "lib/websid/";');
    // the theme script must run before the style sheet is requested
    const head = [...doc.head.children].map((el) => el.tagName);
    assert.ok(head.indexOf('SCRIPT') < head.indexOf('LINK'));

    const handlers = [...doc.querySelectorAll('*')].flatMap((el) =>
      [...el.attributes].filter((a) => /^on/i.test(a.name)).map((a) => `${el.tagName}.${a.name}`));
    assert.deepEqual(handlers, []);

    const order = [...doc.querySelectorAll('body > script')].map((s) => s.getAttribute('src') ?? 'inline');
    assert.deepEqual(order, [
      'native-bridge.js?v=2.3.7', 'i18n.js?v=2.3.7', 'tutorial-data.js?v=2.3.7', 'inline',
      'lib/websid/scriptprocessor_player.min.js', 'lib/websid/backend_websid.js', 'app.js?v=2.3.7',
    ]);
    assert.equal(doc.querySelector('script[src^="app.js"]').type, 'module');
  });
});

describe('pre-paint theme script', () => {
  // Runs the head script alone against a stored theme and reads the painted background.
  const headScript = doc.querySelector('head script').textContent;
  const cases = [
    [null, 'light', '#e8ecf1'],
    ['light', 'light', '#e8ecf1'],
    ['dark', 'dark', '#1a1b26'],
    ['oled', 'oled', '#0d0d12'],
    ['sepia', 'sepia', '#e8ecf1'],
  ];
  for (const [stored, theme, bg] of cases) {
    test(`stored ${stored} paints ${bg}`, () => {
      const w = new JSDOM('<!DOCTYPE html><html><head></head><body></body></html>', { url: 'http://localhost/', runScripts: 'outside-only' }).window;
      if (stored !== null) w.localStorage.setItem('c64-block-theme', stored);
      w.eval(headScript);
      assert.equal(w.document.documentElement.getAttribute('data-theme'), theme);
      const painted = w.document.documentElement.style.background;
      const hex = painted.startsWith('#') ? painted : `#${(painted.match(/\d+/g) ?? []).map((n) => Number(n).toString(16).padStart(2, '0')).join('')}`;
      assert.equal(hex, bg);
      w.close();
    });
  }
});

describe('the page tests are given', () => {
  // each test's page is a copy of one parsed index.html: it must show what a parse of its own shows
  test('index.html as a parse of its own shows it: markup, form states, template contents and named elements', () => {
    const opts = { url: 'http://localhost/', runScripts: 'outside-only', pretendToBeVisual: true };
    const own = new JSDOM(html, opts).window;
    const page = loadPage({ table: false });
    try {
      const copy = page.window;
      assert.equal(copy.document.documentElement.outerHTML, own.document.documentElement.outerHTML);
      const state = (w) => {
        const d = w.document;
        const controls = [...d.querySelectorAll('input, select, textarea, option')].map((c) => [
          c.id, c.value, c.checked, c.defaultChecked, c.selected, c.defaultSelected, c.selectedIndex, c.disabled, c.defaultValue]);
        const templates = [...d.querySelectorAll('template')].map((t) => t.content.childNodes.length && [...t.content.childNodes].map((n) => n.outerHTML ?? n.textContent).join(''));
        const named = [...d.querySelectorAll('[id]')].map((e) => [e.id, w[e.id] === e]);
        return [d.compatMode, d.characterSet, d.contentType, d.title, d.readyState, d.URL, d.forms.length, d.scripts.length,
          d.head.childElementCount, d.body.childElementCount, d.activeElement?.tagName, controls, templates, named];
      };
      assert.deepEqual(state(copy), state(own));
    } finally {
      page.restore();
      own.close();
    }
  });
});
