// The graphics editors' adapter. Their pictures live in the page beside the
// documents, not in a tab, so they are never a tab's editor: the adapter only
// wires the dialogs at start-up.
import { setupGraphicsEditors } from '../gfx/setup.js';
import { _ceUpdateInfo } from '../gfx/char-editor.js';
import { isSpritePlaying } from '../gfx/sprite-editor.js';
import { t } from '../shell/i18n.js';

/** @type {import('../shell/editors.js').EditorAdapter} */
export const graphicsEditors = {
  mode: 'gfx',
  isShown: () => false,
  saveInto() {},
  restoreFrom() {},
  hasContent: () => false,
  start: (page) => setupGraphicsEditors(page),
  // the texts the dialogs write themselves, whether a dialog is open or not
  onLanguageChange() {
    const doc = globalThis.document;
    try {
      _ceUpdateInfo();
    } catch {
      // the character editor's state does not exist before its first opening
    }
    const play = doc?.getElementById('se-play');
    if (play && !isSpritePlaying()) play.textContent = t('sePlay');
  },
};
