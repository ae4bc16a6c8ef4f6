import { test, describe, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './page-fixture.js';
import { t, setCurrentLanguage, LANGUAGES } from '../../../page/js/shell/i18n.js';
import { provide, resetHooks } from '../../../page/js/shell/hooks.js';
import { registerEditors } from '../../../page/js/editors/index.js';
import { applySavedLanguage, applyTranslations, handleLanguageChange } from '../../../page/js/shell/translate-page.js';
import { MAIN_BINDINGS, EDITOR_BINDINGS, SAMPLE_OPTIONS } from '../../../page/js/shell/translation-bindings.js';
import { applySavedTheme, setTheme, applySavedCrtMode, toggleCrtMode, placeThemePicker } from '../../../page/js/shell/theme.js';
import { setupMainMenu, closeControlMenu, isMenuOpen, MENU_CLOSE_MS, MENU_ENTRY_CLOSE_DELAY_MS } from '../../../page/js/shell/menu.js';
import { clampDialogPosition, setEditorDialogPositions, savedPosition, setupDraggableEditorDialogs, openDialog } from '../../../page/js/shell/dialogs.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { applySavedUiSettings } from '../../../page/js/shell/settings.js';
import { freshAreas } from '../support/fresh-areas.js';
import { installFakeNative } from '../support/fake-native.js';

registerEditors();

let page;
function open(storage) {
  page = loadPage({ storage });
  return page.document;
}
afterEach(() => {
  page?.restore();
  page = null;
  resetHooks();
  freshAreas();
  setCurrentLanguage('en');
});

/** Start-up's choice of the settings record; then counts the records the host is sent to save. */
async function settingsWrites() {
  const fake = installFakeNative(page.window, { get_ui_settings: {}, save_ui_settings: null });
  await applySavedUiSettings({ waitMs: 0 });
  const before = fake.calls.filter((c) => c.cmd === 'save_ui_settings').length;
  return () => fake.calls.filter((c) => c.cmd === 'save_ui_settings').length - before;
}

/** What a bound element shows for one property once the appliers have run. */
function shown(el, prop) {
  if (prop === 'text') return el.textContent;
  // titles are moved into accessible labels: tooltips come from labels only
  if (prop === 'title') return el.hasAttribute('title') ? null : el.getAttribute('aria-label');
  return el.getAttribute(prop);
}

// Later writes win when one element is bound twice; the check follows the same order.
function expectedTexts(doc, rows) {
  const want = new Map();
  for (const [selector, props, key] of rows) {
    const el = doc.querySelector(selector);
    for (const prop of props) want.set(`${selector}|${prop}`, [el, prop, t(key)]);
  }
  return [...want.values()];
}

describe('language', () => {
  const cases = [[undefined, 'en'], ['de', 'de'], ['fr', 'hu'], ['nl', 'nl']];
  for (const [stored, lang] of cases) {
    test(`stored ${stored} starts in ${lang}`, () => {
      const doc = open(stored ? { 'c64-block-language': stored } : {});
      applySavedLanguage(doc);
      assert.equal(doc.documentElement.lang, lang);
      assert.equal(doc.getElementById('language-select').value, lang);
    });
  }

  test('every language writes every bound text from the table, and the title by language', () => {
    const doc = open();
    for (const lang of LANGUAGES) {
      setCurrentLanguage(lang);
      applyTranslations(doc);
      const wrong = expectedTexts(doc, [...MAIN_BINDINGS, ...EDITOR_BINDINGS])
        .filter(([el, prop, text]) => shown(el, prop) !== text && !(prop === 'text' && el.id === 'emulator-status'))
        .map(([el, prop, text]) => `${el.id || el.className}.${prop}: ${shown(el, prop)} != ${text}`);
      assert.deepEqual(wrong, [], lang);
      assert.equal(doc.title, lang === 'hu' ? 'C64 Sarnith' : 'C64 Quorvel');
      const samples = [...doc.getElementById('sample-select').options].map((o) => o.textContent);
      assert.deepEqual(samples, SAMPLE_OPTIONS.map(([, key]) => t(key)));
      assert.equal(doc.querySelector('#cg-sprite-num').options[3].textContent, t('cgSpriteN').replace('{n}', '3'));
    }
    assert.deepEqual([...doc.body.querySelectorAll('[title]')].map((el) => el.id), [], 'no native titles left');
  });

  test('a second pass in the same language writes no text anew: each one shown keeps its node', () => {
    const doc = open();
    // the status line and the sprite player's button are written by their areas after the table
    const ownedElsewhere = new Set(['emulator-status', 'se-play']);
    const textNodes = () => [
      ...expectedTexts(doc, [...MAIN_BINDINGS, ...EDITOR_BINDINGS])
        .filter(([el, prop]) => prop === 'text' && !ownedElsewhere.has(el.id)).map(([el]) => [el, el.firstChild]),
      ...[...doc.getElementById('sample-select').options].map((o) => [o, o.firstChild]),
    ];
    applyTranslations(doc);
    const first = textNodes();
    applyTranslations(doc);
    const rewritten = textNodes().filter(([, node], i) => node !== first[i][1]).map(([el]) => el.id || el.outerHTML.slice(0, 80));
    assert.deepEqual(rewritten, []);
  });

  test('changing the language stores it, rewrites the page and saves the settings', async () => {
    const doc = open();
    const writes = await settingsWrites();
    // the project panel's hint, drawn with the tree
    const tree = () => doc.querySelector('#expert-project-tree .expert-project-hint')?.textContent ?? null;
    applySavedLanguage(doc);
    // the text editor's project tree follows the language only while that editor is shown
    doc.getElementById('language-select').value = 'nl';
    handleLanguageChange(doc);
    assert.deepEqual([writes(), tree()], [1, null]);
    pageState.expertMode = true;
    doc.getElementById('language-select').value = 'de';
    handleLanguageChange(doc);
    pageState.expertMode = false;
    assert.equal(page.window.localStorage.getItem('c64-block-language'), 'de');
    assert.equal(doc.documentElement.lang, 'de');
    assert.equal(doc.querySelector('.control-menu-trigger').textContent, page.window.translations.de.menu);
    assert.deepEqual([writes(), tree()], [2, page.window.translations.de.projClickToOpen]);
  });
});

describe('themes and CRT look', () => {
  test('the stored theme is applied and the window is shown two frames later; a refusal is ignored', async () => {
    const doc = open({ 'c64-block-theme': 'oled' });
    let shows = 0;
    globalThis.__NATIVE__ = { window: { getCurrentWindow: () => ({ show: () => { shows++; return Promise.reject(new Error('already visible')); } }) } };
    try {
      applySavedTheme();
      assert.equal(doc.documentElement.getAttribute('data-theme'), 'oled');
      assert.equal(doc.documentElement.style.background, '');
      assert.equal(shows, 0);
      await new Promise((resolve) => page.window.requestAnimationFrame(() => page.window.requestAnimationFrame(() => setTimeout(resolve, 20))));
      assert.equal(shows, 1);
    } finally {
      delete globalThis.__NATIVE__;
    }
  });

  test('choosing dark stores it, marks only dark active and writes the settings', async () => {
    const doc = open();
    const writes = await settingsWrites();
    setTheme('dark');
    assert.equal(doc.documentElement.getAttribute('data-theme'), 'dark');
    assert.equal(page.window.localStorage.getItem('c64-block-theme'), 'dark');
    const active = [...doc.querySelectorAll('#theme-picker [data-active]')].map((el) => el.dataset.themeValue);
    assert.deepEqual(active, ['dark']);
    assert.equal(writes(), 1);
  });

  test('the CRT look follows its stored state and its toggle', () => {
    const doc = open({ 'c64-crt-mode': '1' });
    applySavedCrtMode();
    assert.ok(doc.body.classList.contains('crt-mode'));
    toggleCrtMode();
    assert.ok(!doc.body.classList.contains('crt-mode'));
    assert.equal(page.window.localStorage.getItem('c64-crt-mode'), '0');
    assert.equal(doc.getElementById('crt-toggle').getAttribute('aria-pressed'), 'false');
  });

  test('the theme pop-up stays inside the window and opens upward near the bottom', () => {
    const cases = [
      [{ left: 100, top: 50, bottom: 80 }, 1200, 800, { left: 100, top: 86 }],
      [{ left: 1150, top: 50, bottom: 80 }, 1200, 800, { left: 1032, top: 86 }],
      [{ left: 2, top: 50, bottom: 80 }, 1200, 800, { left: 8, top: 86 }],
      [{ left: 100, top: 700, bottom: 730 }, 1200, 800, { left: 100, top: 554 }],
    ];
    for (const [rect, w, h, want] of cases) assert.deepEqual(placeThemePicker(rect, w, h), want);
  });
});

describe('main menu', () => {
  beforeEach(() => mock.timers.enable({ apis: ['setTimeout'] }));
  afterEach(() => mock.timers.reset());

  function setup() {
    const doc = open();
    setupMainMenu(doc);
    const click = (el) => el.dispatchEvent(new page.window.MouseEvent('click', { bubbles: true, cancelable: true }));
    return { doc, click, trigger: doc.querySelector('.control-menu-trigger') };
  }

  test('opens on its button and closes after the closing animation on a click outside', () => {
    const { doc, click, trigger } = setup();
    click(trigger);
    assert.ok(isMenuOpen());
    click(doc.getElementById('program-panel'));
    assert.ok(isMenuOpen(), 'still open while the closing animation runs');
    mock.timers.tick(MENU_CLOSE_MS);
    assert.ok(!isMenuOpen());
  });

  test('an entry closes it after its own handler; theme, zoom and CRT leave it open', () => {
    const { doc, click, trigger } = setup();
    click(trigger);
    for (const id of ['zoom-in', 'zoom-out', 'crt-toggle']) click(doc.getElementById(id));
    mock.timers.tick(MENU_ENTRY_CLOSE_DELAY_MS + MENU_CLOSE_MS);
    assert.ok(isMenuOpen());
    click(doc.getElementById('save-prg'));
    mock.timers.tick(MENU_ENTRY_CLOSE_DELAY_MS);
    mock.timers.tick(MENU_CLOSE_MS);
    assert.ok(!isMenuOpen());
  });

  test('a second close during the animation is ignored but its callback still runs', () => {
    const { click, trigger } = setup();
    click(trigger);
    const done = [];
    closeControlMenu(() => done.push(1));
    closeControlMenu(() => done.push(2));
    mock.timers.tick(MENU_CLOSE_MS);
    assert.deepEqual(done, [1, 2]);
    assert.ok(!isMenuOpen());
    closeControlMenu(() => done.push(3));
    assert.deepEqual(done, [1, 2, 3], 'a closed menu calls back at once');
  });

  test('a click on Menu during the closing animation opens it again for good; the close\'s follow-up still runs', () => {
    const { click, trigger } = setup();
    click(trigger);
    const done = [];
    closeControlMenu(() => done.push(1));
    mock.timers.tick(MENU_CLOSE_MS / 2);
    click(trigger);
    mock.timers.tick(MENU_CLOSE_MS * 2);
    assert.ok(isMenuOpen());
    assert.deepEqual(done, [1]);
  });

  test('Escape closes it', () => {
    const { doc, click, trigger } = setup();
    click(trigger);
    doc.getElementById('save-prg').dispatchEvent(new page.window.KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    mock.timers.tick(MENU_CLOSE_MS);
    assert.ok(!isMenuOpen());
  });

  test('a select pressed while the menu slides in lets it stand at once; a button pressed, or a menu the tour shows, slides on', () => {
    const { doc, click, trigger } = setup();
    const menu = doc.getElementById('control-menu');
    const press = (id) => doc.getElementById(id).dispatchEvent(new page.window.MouseEvent('pointerdown', { bubbles: true }));
    click(trigger);
    press('zoom-in');
    assert.ok(menu.classList.contains('menu-opening'), 'a button is left moving until it is clicked');
    press('language-select');
    assert.ok(!menu.classList.contains('menu-opening'));
    // the tour opens the menu and keeps its opening look itself
    click(trigger);
    mock.timers.tick(MENU_CLOSE_MS);
    menu.open = true;
    menu.classList.add('menu-opening');
    press('language-select');
    assert.ok(menu.classList.contains('menu-opening'), 'the tour\'s look is left as it is');
  });

  test('while the tour holds the menu nothing closes it', () => {
    const { doc, click, trigger } = setup();
    click(trigger);
    provide({ tourHoldsMenu: () => true });
    click(doc.getElementById('program-panel'));
    click(trigger);
    mock.timers.tick(MENU_CLOSE_MS * 3);
    assert.ok(isMenuOpen());
  });
});

describe('tool dialog positions', () => {
  test('a position is clamped 8 px inside the window', () => {
    const cases = [
      // [left, top, width, height, viewW, viewH] -> [left, top]
      [[100, 100, 400, 300, 1200, 800], [100, 100]],
      [[-50, -20, 400, 300, 1200, 800], [8, 8]],
      [[1000, 700, 400, 300, 1200, 800], [792, 492]],
      // saved on a larger screen, now a smaller window: 8 px inside right and bottom
      [[1500, 900, 400, 300, 1024, 700], [616, 392]],
      // a dialog larger than the window keeps its header in view
      [[300, 300, 1400, 900, 1200, 800], [8, 8]],
    ];
    for (const [args, [left, top]] of cases) assert.deepEqual(clampDialogPosition(...args), { left, top }, String(args));
  });

  test('only saved positions with finite numbers are used', () => {
    setEditorDialogPositions({ a: { left: 10, top: 20 }, b: { left: NaN, top: 5 }, c: { left: '10', top: 5 }, d: null });
    assert.deepEqual(savedPosition('a'), { left: 10, top: 20 });
    for (const id of ['b', 'c', 'd', 'e']) assert.equal(savedPosition(id), null, id);
    setEditorDialogPositions(null);
    assert.equal(savedPosition('a'), null);
  });

  test('a dialog saved outside a now smaller window opens 8 px inside its right and bottom edges', async () => {
    const doc = open();
    setupDraggableEditorDialogs(doc);
    // jsdom lays nothing out, so the dialog measures 0 x 0 in a 1024 x 768 window
    setEditorDialogPositions({ 'sprite-editor-dialog': { left: 1900, top: 1200 } });
    const dialog = doc.getElementById('sprite-editor-dialog');
    openDialog(dialog);
    assert.ok(!dialog.hasAttribute('data-placed'), 'hidden until placed');
    await new Promise((resolve) => page.window.requestAnimationFrame(() => page.window.requestAnimationFrame(() => setTimeout(resolve, 30))));
    assert.equal(dialog.style.left, `${page.window.innerWidth - 8}px`);
    assert.equal(dialog.style.top, `${page.window.innerHeight - 8}px`);
    assert.ok(dialog.hasAttribute('data-placed'));
    setEditorDialogPositions({});
  });
});
