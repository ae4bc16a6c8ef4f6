// Ctrl+S (Cmd+S): saves the document of the editor on screen. A press while a
// save is still running (its dialog open) is ignored, so no second dialog opens
// and no two saves race for one file.
import { t } from '../shell/i18n.js';
import { shownEditor, editorShown } from '../shell/editors.js';
import { _expertSetStatus, _expertValidate } from '../text/editor-view.js';
import { saveProjectToFile } from './program-file.js';
import { resetsWithPage } from '../shell/page-state.js';

/** How long the "Saved ✓" note stays before the status shows what it showed before. */
export const SAVED_NOTE_MS = 1800;

let saving = false;

function showSaved() {
  if (editorShown('nq')) return;
  if (editorShown('expert')) {
    _expertSetStatus(t('savedCheck'), 'ok');
    setTimeout(_expertValidate, SAVED_NOTE_MS);
    return;
  }
  const status = globalThis.document?.getElementById('emulator-status');
  if (!status) return;
  const before = status.textContent;
  status.textContent = t('savedCheck');
  setTimeout(() => {
    if (status.textContent.includes('✓')) status.textContent = before;
  }, SAVED_NOTE_MS);
}

/** Saves once; resolves true when a file was written. */
export async function saveFromShortcut() {
  if (saving) return false;
  saving = true;
  try {
    // an editor with a document of its own saves that one, never the tab's program
    const own = shownEditor()?.saveModified;
    if (own) return await own();
    // the save marks the tab it wrote clean, unless an edit came while the file was written
    if (!(await saveProjectToFile())) return false;
    showSaved();
    return true;
  } finally {
    saving = false;
  }
}

/** Ctrl or Cmd with S and without Shift, matched on the key or its place, on any layout. */
export const isSaveKey = (ev) => Boolean(ev.ctrlKey || ev.metaKey) && !ev.shiftKey && !ev.altKey
  && (String(ev.key).toLowerCase() === 's' || ev.code === 'KeyS');

export function setupSaveShortcut(doc = globalThis.document) {
  doc?.addEventListener('keydown', (ev) => {
    if (!isSaveKey(ev)) return;
    ev.preventDefault();
    saveFromShortcut();
  });
}

// Forgets a save left running (tests load a fresh page each time).
resetsWithPage(() => {
  saving = false;
});
