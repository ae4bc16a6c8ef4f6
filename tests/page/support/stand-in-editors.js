// Page tests stand in for what an editor does (its text, its file, its build,
// its list) by registering its adapter with those operations replaced: the
// page reaches them through the editor registry, as it reaches the real ones.
// The editors registered before come back with the next freshAreas() or
// restoreEditors().
import { editors, editorShown, registerEditor, resetEditorsForTests } from '../../../page/js/shell/editors.js';

let before = null;

// an editor the test has not registered: its operations and no document of its own
const bare = (mode) => ({ mode, isShown: () => editorShown(mode), saveInto() {}, restoreFrom() {}, hasContent: () => false });

/**
 * Registers the editors of `byMode` ({expert: {getText, …}, nq: {…}, block: {…}}) with the operations given in
 * place of their own; an editor not registered yet is registered with these operations alone.
 */
export function standInEditors(byMode) {
  before ??= editors().slice();
  const current = editors().slice();
  resetEditorsForTests();
  for (const adapter of current) registerEditor({ ...adapter, ...byMode[adapter.mode] });
  for (const [mode, operations] of Object.entries(byMode)) {
    if (!current.some((adapter) => adapter.mode === mode)) registerEditor({ ...bare(mode), ...operations });
  }
}

/** Registers again the editors registered before the first stand-in. */
export function restoreEditors() {
  if (!before) return;
  resetEditorsForTests();
  for (const adapter of before) registerEditor(adapter);
  before = null;
}
