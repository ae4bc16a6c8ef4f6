// The page loaded again by the host after its web process stopped (the host
// marks the address with "restarted") tells the user so once the splash is
// gone, in the language the user chose, with the one OK button.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startedPage } from '../editors/started-page.js';

const held = startedPage({
  url: 'http://localhost/index.html?restarted',
  storage: { 'c64-block-language': 'de' },
  answers: { save_ui_settings: null },
  // without the splash the page goes on at once to what follows it
  beforeStart: (page) => page.document.getElementById('splash')?.remove(),
});

test('a page loaded again after its web process stopped says so in the chosen language', () => {
  const $ = (id) => held.page.document.getElementById(id);
  assert.equal($('app-confirm-dialog').open, true);
  assert.equal($('app-confirm-message').textContent, held.page.window.translations.de.viewRestartedMsg);
  assert.match($('app-confirm-message').textContent, /neu gestartet/);
  assert.equal($('app-confirm-no').hidden, true);
  assert.equal($('customer-message-dialog').open, false, 'the welcome message waits for another start');
});
