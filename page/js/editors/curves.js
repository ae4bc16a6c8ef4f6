// The curve editor's adapter. Its table lives in the page beside the documents,
// not in a tab, so it is never a tab's editor: the adapter only takes over the
// toolbar button at start-up.
import { setupCurveEditor, resetCurveEditor } from '../curves/dialog.js';

/** @type {import('../shell/editors.js').EditorAdapter} */
export const curveEditor = {
  mode: 'curves',
  isShown: () => false,
  saveInto() {},
  restoreFrom() {},
  hasContent: () => false,
  start: (page) => setupCurveEditor(page),
  reset: resetCurveEditor,
};
