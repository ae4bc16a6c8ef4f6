// The SID editor's adapter. The song lives in the page beside the documents,
// not in a tab, so the editor is never a tab's editor: the adapter only wires
// the dialog at start-up.
import { setupSidEditor } from '../sid/dialog.js';

/** @type {import('../shell/editors.js').EditorAdapter} */
export const sidEditor = {
  mode: 'sid',
  isShown: () => false,
  saveInto() {},
  restoreFrom() {},
  hasContent: () => false,
  start: (page) => setupSidEditor(page),
};
