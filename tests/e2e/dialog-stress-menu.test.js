// Many native dialogs of the menu in a row (save as, open, working folder),
// answered or cancelled (some only after a while), while the page keeps other
// calls in flight and clicks another entry right after each dialog: every call
// is answered once and the app lives through it. (The editors' dialogs:
// dialog-stress-editors.test.js.)
import { test, after } from 'node:test';
import { makeTestHome } from './webdriver.js';
import { MENU_KINDS, stressDialogs } from './dialog-stress-session.js';

const home = makeTestHome();
after(() => home.remove());

test('the menu\'s dialogs with calls in flight and clicks right after', (t) =>
  stressDialogs(t, home, MENU_KINDS, 'dialog-stress-menu-after'));
