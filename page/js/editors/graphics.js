// The graphics editors' adapter. Their pictures live in the page beside the
// documents, not in a tab, so they are never a tab's editor: the adapter only
// wires the dialogs at start-up.
import { setupGraphicsEditors } from '../gfx/setup.js';

/** @type {import('../shell/editors.js').EditorAdapter} */
export const graphicsEditors = {
  mode: 'gfx',
  isShown: () => false,
  saveInto() {},
  restoreFrom() {},
  hasContent: () => false,
  start: (page) => setupGraphicsEditors(page),
};
