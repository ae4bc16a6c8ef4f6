// The asset editors' dialogs in the real window at the smallest and the usual
// window size, in German, as a new user meets them: every control and every
// entry of the open "Files" menu lies inside the window and its dialog, no
// tooltip runs past the dialog's side, the title bar stays in sight, and each
// dialog is kept as a screenshot (the steps are in dialog-fit.js).
import { test } from 'node:test';
import { gfxHome } from './gfx-session.js';
import { editorDialogsFit } from './dialog-fit.js';

const home = gfxHome();

test('every editor dialog fits the window with its menu, in German, at both sizes', { timeout: 300000 }, async () => {
  await editorDialogsFit(home, 'de');
});
