// Set-up for the block view tests: the page's full translation table and a
// fresh document; with `page`, index.html in jsdom with the views wired.
import { readFileSync } from 'node:fs';
import { runInNewContext } from 'node:vm';
import { doc } from '../../../page/js/model/state.js';
import { parseUserMacros } from '../../../page/js/model/user-macros.js';
import { loadPage, pagePath } from '../shell/page-fixture.js';
import { resetHooks } from '../../../page/js/shell/hooks.js';
import { restoreEditors } from '../support/stand-in-editors.js';
import { editorOf, registerEditor } from '../../../page/js/shell/editors.js';
import { blockEditor } from '../../../page/js/editors/block.js';
import { setupBlockViews } from '../../../page/js/views/setup.js';
import { setupBlockEditing } from '../../../page/js/editors/block-editing.js';
import { setupBlockStructure } from '../../../page/js/editors/block-structure.js';

let table = null;
/** The five-language table of page/i18n.js, loaded once. */
export function translationTable() {
  if (!table) {
    const sandbox = { window: {} };
    runInNewContext(readFileSync(pagePath('i18n.js'), 'utf8'), sandbox);
    table = sandbox.window.translations;
  }
  return table;
}

export function useLanguage(lang) {
  globalThis.translations = translationTable();
  globalThis.currentLanguage = lang;
}

/** Makes `blocks` the current program (user macros parsed). */
export function setProgram(blocks) {
  doc.program = blocks;
  doc.userMacros = new Map();
  doc.selectedBlockId = null;
  parseUserMacros();
}

/** index.html in jsdom with the English table; returns the fixture. */
export function openPage() {
  const page = loadPage();
  globalThis.currentLanguage = 'en';
  return page;
}

/**
 * index.html with the block views and the card editors wired; returns the
 * fixture with `$` and `$$` selectors of its document.
 */
export function openBlockPage() {
  resetHooks();
  restoreEditors();
  // the block editor's own operations draw its list through its adapter
  if (!editorOf('block')) registerEditor(blockEditor);
  const page = openPage();
  // jsdom does no layout
  page.window.HTMLElement.prototype.scrollIntoView = () => {};
  setupBlockViews(page.document);
  setupBlockEditing();
  setupBlockStructure(page.document);
  page.$ = (css) => page.document.querySelector(css);
  page.$$ = (css) => [...page.document.querySelectorAll(css)];
  return page;
}
