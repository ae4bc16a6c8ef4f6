import { test, describe, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './page-fixture.js';
import { installFakeNative } from '../support/fake-native.js';
import { resetHooks } from '../../../page/js/shell/hooks.js';
import { resetPageState } from '../../../page/js/shell/page-state.js';
import { setCurrentLanguage } from '../../../page/js/shell/i18n.js';
import {
  setupInfoDialogs, showAboutDialog, showCustomerMessageIfNeeded, systemName, bugReportUrl,
  getAppVersionText, WELCOME_SEEN_KEY, WELCOME_MESSAGE_ID,
} from '../../../page/js/shell/info-dialogs.js';
import { runSplash } from '../../../page/js/shell/splash.js';
import { freshAreas } from '../support/fresh-areas.js';

let page;
afterEach(() => {
  page?.restore();
  page = null;
  resetHooks();
  resetPageState();
  freshAreas();
  setCurrentLanguage('en');
});
const $ = (id) => page.document.getElementById(id);
const tick = () => new Promise((r) => setTimeout(r, 0));
const opened = (fake) => fake.calls.filter((c) => c.cmd === 'open_external').map((c) => c.args.url);

describe('about, what\'s new and knowledge base', () => {
  test('about shows both versions, binds each link once and gives the focus to its close button', async () => {
    page = loadPage();
    const fake = installFakeNative(page.window, { get_app_version: '2.3.7', get_orvane_version: '1.5.5', open_external: null });
    setupInfoDialogs();
    await showAboutDialog();
    assert.equal(page.document.activeElement, $('about-close'));
    $('about-close').click();
    await showAboutDialog();
    assert.deepEqual([$('about-version').textContent, $('about-nq-version').textContent], ['v2.3.7', 'v1.5.5']);
    $('about-repo').click();
    $('about-mail').click();
    assert.deepEqual(opened(fake), ['https://github.com/kelvora/quorvel', 'mailto:support@kelvora.app']);
  });

  test('without a host the versions read "v?"', async () => {
    page = loadPage();
    setupInfoDialogs();
    await showAboutDialog();
    assert.deepEqual([$('about-version').textContent, $('about-nq-version').textContent], ['v?', 'v?']);
    assert.equal(await getAppVersionText(), 'v?');
  });

  test('the knowledge base lists eleven links opened outside; its backdrop closes it', () => {
    page = loadPage();
    const fake = installFakeNative(page.window, { open_external: null });
    setupInfoDialogs();
    $('knowledge-base-btn').click();
    assert.equal($('knowledge-base-dialog').hasAttribute('open'), true);
    const links = $('knowledge-base-dialog').querySelectorAll('a');
    assert.equal(links.length, 11);
    const click = new page.window.MouseEvent('click', { bubbles: true, cancelable: true });
    links[0].dispatchEvent(click);
    assert.equal(click.defaultPrevented, true);
    assert.deepEqual(opened(fake), [links[0].dataset.url]);
    $('knowledge-base-dialog').dispatchEvent(new page.window.MouseEvent('click', { bubbles: true }));
    assert.equal($('knowledge-base-dialog').hasAttribute('open'), false);

    $('whats-new-btn').click();
    assert.equal($('whats-new-dialog').querySelectorAll('li').length, 8);
    $('whats-new-ok').click();
    assert.equal($('whats-new-dialog').hasAttribute('open'), false);
  });

  test('the bug report names the system and encodes subject and body', () => {
    assert.equal(systemName({ userAgent: 'Mozilla/5.0 (Windows NT 10.0)', platform: 'Win32' }), 'Windows');
    assert.equal(systemName({ userAgent: 'Mozilla/5.0 (Macintosh)', platform: 'MacIntel' }), 'macOS');
    assert.equal(systemName({ userAgent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit', platform: 'Linux x86_64' }), 'Linux x86_64');
    assert.equal(systemName({ userAgent: '', platform: '' }), 'Unknown');
    const url = new URL(bugReportUrl('v2.3.7', 'Linux x86_64'));
    assert.equal(url.protocol, 'mailto:');
    assert.equal(url.searchParams.get('subject'), 'Quorvel v2.3.7 - Bug Report');
    assert.equal(url.searchParams.get('body'),
      'Quorvel version: v2.3.7\nOS: Linux x86_64\n\n--- Describe the bug ---\n\n\n--- Steps to reproduce ---\n\n');
  });
});

describe('welcome message', () => {
  test('shown until dismissed; closing alone brings it back next time', async () => {
    page = loadPage();
    installFakeNative(page.window, { get_app_version: '2.3.7' });
    setupInfoDialogs();
    assert.equal(showCustomerMessageIfNeeded(), true);
    await tick();
    assert.equal($('customer-message-title').textContent, 'Welcome to Orvane in C64 Quorvel v2.3.7');
    assert.equal(page.document.activeElement, $('customer-message-close'));
    $('customer-message-close').click();
    assert.equal(page.window.localStorage.getItem(WELCOME_SEEN_KEY), null);
    assert.equal(showCustomerMessageIfNeeded(), true);
    $('customer-message-dismiss').click();
    assert.equal(page.window.localStorage.getItem(WELCOME_SEEN_KEY), WELCOME_MESSAGE_ID);
    assert.equal($('customer-message-dialog').hasAttribute('open'), false);
    assert.equal(showCustomerMessageIfNeeded(), false);
  });

  test('texts follow the interface language', () => {
    page = loadPage();
    setCurrentLanguage('de');
    showCustomerMessageIfNeeded();
    assert.equal($('customer-message-dismiss').textContent, 'Nicht mehr anzeigen');
    assert.equal($('customer-message-manual').textContent, page.window.translations.de.nqManual);
  });
});

describe('splash', () => {
  test('types READY., is revealed after 1.5 s without fonts, and is gone by 8.5 s', () => {
    page = loadPage();
    mock.timers.enable({ apis: ['setTimeout'] });
    try {
      let hiddenCalls = 0;
      runSplash({ afterHide: () => hiddenCalls++, random: () => 1, fontsReady: new Promise(() => {}) });
      assert.equal(page.document.documentElement.classList.contains('splash-active'), true);
      mock.timers.tick(700);
      assert.equal($('splash-ready-text').textContent, 'R');
      for (let i = 0; i < 5; i++) mock.timers.tick(120);
      assert.equal($('splash-ready-text').textContent, 'READY.');
      assert.equal($('splash-cursor').classList.contains('typing'), false);
      mock.timers.tick(1500 - 1300 - 1);
      assert.equal($('splash').classList.contains('ready'), false);
      mock.timers.tick(1);
      assert.equal($('splash').classList.contains('ready'), true);
      // jsdom runs no animation: the loader's own time limit hides it
      mock.timers.tick(2600);
      assert.equal($('splash').classList.contains('fade-out'), true);
      mock.timers.tick(500);
      assert.equal($('splash'), null);
      assert.equal(page.document.documentElement.classList.contains('splash-active'), false);
      mock.timers.tick(8000);
      assert.equal(hiddenCalls, 1);
    } finally {
      mock.timers.reset();
    }
  });
});
