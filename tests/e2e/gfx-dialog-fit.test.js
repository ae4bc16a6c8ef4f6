// The asset editors' dialogs in the real window at the smallest and the usual
// window size, in English and in German, as a new user meets them: every
// control and every entry of the open "Files" menu lies inside the window and
// its dialog, no tooltip runs past the dialog's side, the title bar stays in
// sight, and each dialog is kept as a screenshot (the steps are in
// dialog-fit.js). Both languages take one app, one after the other.
import { test, before, after } from 'node:test';
import { gfxHome, startGfx } from './gfx-session.js';
import { editorDialogsFit } from './dialog-fit.js';

let driver = null;
// stopped before its home goes (after-hooks run in the order they are made)
after(async () => {
  await driver?.stop();
});
const home = gfxHome();
before(async () => {
  driver = await startGfx(home, []);
});

test('every editor dialog fits the window with its menu, in English, at both sizes', { timeout: 300000 }, async () => {
  await editorDialogsFit(driver, 'en');
});

test('every editor dialog fits the window with its menu, in German, at both sizes', { timeout: 300000 }, async () => {
  await editorDialogsFit(driver, 'de');
});
