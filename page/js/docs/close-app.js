// Ending the app: the menu's Exit and the window's close button. With nothing
// modified the app ends at once; otherwise the page asks first: save every
// modified document (and the project), end without saving, or stay.
import { t, tf } from '../shell/i18n.js';
import { bridgeMethod, resetsWithPage } from '../shell/page-state.js';
import { editors, shownEditors } from '../shell/editors.js';
import { openModal, closeDialog } from '../shell/dialogs.js';
import {
  tabsState, _getActiveTab, _tabActivate, isTabModified, isProgramModified, modifiedOwnDocuments, markTabClean, tabDisplayName,
} from './tabs.js';
import { saveProjectToFile } from './program-file.js';
import { projectState, _expertSaveProject, projectShownName } from './projects.js';

const el = (id) => globalThis.document?.getElementById(id) ?? null;

// the editors whose own project has unsaved changes
const editorsWithUnsavedProject = () => editors().filter((editor) => editor.unsavedProjectName?.());

/** The names of what would be lost: the modified tabs, then the modified projects. */
export function modifiedDocumentNames() {
  const names = tabsState.tabs.filter(isTabModified).map((tab) => `"${tabDisplayName(tab)}"`);
  const project = projectState._expertProjectData;
  if (project && projectState.modified) names.push(`"${projectShownName(project.name)}"`);
  for (const editor of editorsWithUnsavedProject()) names.push(`"${editor.unsavedProjectName()}"`);
  return names;
}

let asking = false;

// The save / don't save / cancel question; Escape and a second way out answer "cancel".
function askSaveDiscardCancel(message) {
  const dialog = el('app-exit-dialog');
  if (!dialog) return Promise.resolve('cancel');
  const text = el('app-exit-message');
  if (text) text.textContent = message;
  for (const [id, key] of [['app-exit-save', 'exitSaveBtn'], ['app-exit-discard', 'exitDiscardBtn'], ['app-exit-cancel', 'cancel']]) {
    const button = el(id);
    if (button) button.textContent = t(key);
  }
  return new Promise((resolve) => {
    const answers = [['app-exit-save', 'save'], ['app-exit-discard', 'discard'], ['app-exit-cancel', 'cancel']];
    const handlers = [];
    const done = (value) => {
      for (const [node, type, fn] of handlers) node.removeEventListener(type, fn);
      closeDialog(dialog);
      resolve(value);
    };
    const on = (node, type, fn) => {
      if (!node) return;
      node.addEventListener(type, fn);
      handlers.push([node, type, fn]);
    };
    for (const [id, value] of answers) on(el(id), 'click', () => done(value));
    on(dialog, 'cancel', (ev) => {
      ev.preventDefault();
      done('cancel');
    });
    on(dialog, 'keydown', (ev) => {
      if (ev.key !== 'Escape') return;
      ev.preventDefault();
      done('cancel');
    });
    openModal(dialog);
  });
}

// Saves each modified document in its own tab, each in the editor it belongs to, then the projects;
// false as soon as one is not written.
async function saveEverything() {
  for (const tab of tabsState.tabs.filter(isTabModified)) {
    if (!tabsState.tabs.includes(tab)) continue;
    if (tab !== _getActiveTab()) _tabActivate(tab.id);
    if (isProgramModified(tab)) {
      // the program is saved from the editors that show it: one with a document of its own would save that one
      for (const editor of shownEditors()) if (editor.saveModified) editor.hide?.();
      if (!(await saveProjectToFile())) return false;
      if (tab === _getActiveTab()) markTabClean();
    }
    for (const editor of modifiedOwnDocuments(tab)) {
      if (tab !== _getActiveTab() || !(await editor.saveModified?.())) return false;
    }
  }
  if (projectState._expertProjectData && projectState.modified) {
    await _expertSaveProject();
    if (projectState.modified) return false;
  }
  for (const editor of editorsWithUnsavedProject()) {
    if (!(await editor.saveProject?.())) return false;
  }
  return true;
}

function quit() {
  const end = bridgeMethod('quitApp');
  if (end) Promise.resolve(end()).catch(() => {});
}

/**
 * Asked before the app ends. Returns false when nothing is modified (the app
 * may end at once); otherwise true, and the page asks and ends the app itself
 * once the user has saved or chosen not to.
 */
export function askBeforeClose() {
  if (asking) return true;
  const names = modifiedDocumentNames();
  if (names.length === 0) return false;
  asking = true;
  (async () => {
    try {
      const answer = await askSaveDiscardCancel(tf('exitUnsavedMsg', { names: names.join(', ') }));
      if (answer === 'cancel') return;
      if (answer === 'save' && !(await saveEverything())) return;
      quit();
    } finally {
      asking = false;
    }
  })().catch((err) => console.error('Closing failed', err));
  return true;
}

/** Exit: ends the app, asking first when something is modified. */
export function exitApp() {
  if (!askBeforeClose()) quit();
}

/** Binds Exit and gives the host the question it asks before the window closes. */
export function setupAppClose(doc = globalThis.document) {
  doc?.getElementById('exit-app')?.addEventListener('click', () => exitApp());
  (doc?.defaultView ?? globalThis).quorvelAskBeforeClose = askBeforeClose;
}

// Forgets a question left open (tests load a fresh page each time).
resetsWithPage(() => {
  asking = false;
});
