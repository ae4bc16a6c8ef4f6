// Many native dialogs of the editors in a row (the bitmap editor's export,
// the text editor's load), answered or cancelled (some only after a while),
// while the page keeps other calls in flight and clicks another entry right
// after each dialog: every call is answered once and the app lives through it.
// (The menu's dialogs: dialog-stress-menu.test.js.)
import { test, after } from 'node:test';
import { makeTestHome } from './webdriver.js';
import { EDITOR_KINDS, stressDialogs } from './dialog-stress-session.js';

const home = makeTestHome();
after(() => home.remove());

test('the editors\' dialogs with calls in flight and clicks right after', (t) =>
  stressDialogs(t, home, EDITOR_KINDS, 'dialog-stress-editors-after'));
