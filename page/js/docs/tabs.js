// Editor tabs: every open document is a tab. The active tab's live state sits
// in the page's globals (the block program, the text and Orvane editors); its
// record is refreshed when the user leaves it and written back on return.
// Copies between the two are always deep, so a record never shares blocks
// with the live program.
import { t, tf } from '../shell/i18n.js';
import { call } from '../shell/hooks.js';
import { editors, editorFor, shownEditor, shownEditors } from '../shell/editors.js';
import { bridgeMethod, resetsWithPage } from '../shell/page-state.js';
import { openModal, closeDialog } from '../shell/dialogs.js';
import { doc as live, setProgram, setUserMacros } from '../model/state.js';
import { makeDefaultOrgBlock } from '../model/blocks.js';
import { _showConfirm } from './confirm.js';

const el = (id) => globalThis.document?.getElementById(id) ?? null;

export const APP_TITLE = 'C64 Quorvel';

export const tabsState = {
  /** @type {object[]} tab records in tab-bar order */
  tabs: [],
  activeTabId: null,
  /** only grows: ids and untitled numbers are never reused */
  tabCounter: 0,
  /** the tab the Orvane editor opened its start-up source in, or null */
  nqStartupTabId: null,
};

const deepCopy = (value) => JSON.parse(JSON.stringify(value ?? null));

// The macro table is a Map; records keep its entries in definition order.
const macrosToRecord = (macros) => deepCopy(macros instanceof Map ? [...macros] : []);
const macrosFromRecord = (entries) => new Map(Array.isArray(entries) ? deepCopy(entries) : []);

function newUuid() {
  const c = globalThis.crypto;
  if (c && typeof c.randomUUID === 'function') return c.randomUUID();
  return 'xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx'.replace(/[xy]/g, (ch) => {
    const r = Math.floor(Math.random() * 16);
    return (ch === 'x' ? r : (r & 3) | 8).toString(16);
  });
}

/** A new tab record, not yet in the list. */
export function _tabCreate(name) {
  tabsState.tabCounter += 1;
  const untitled = `Untitled ${tabsState.tabCounter}`;
  return {
    id: tabsState.tabCounter,
    snapshotId: newUuid(),
    name: name || untitled,
    _untitledName: untitled,
    filePath: null,
    dirty: false,
    program: [],
    userMacros: [],
    selectedBlockId: null,
    selectedBlockIds: [],
    selectionAnchorIndex: -1,
    expertText: '',
    editorMode: 'block',
    nqText: '',
    nqFilePath: '',
    nqDirty: false,
    undoStack: [],
    redoStack: [],
    historyState: null,
    expertBreakpointLines: [],
    nqBreakpointLines: [],
  };
}

export function _getActiveTab() {
  return tabsState.tabs.find((tab) => tab.id === tabsState.activeTabId) ?? null;
}

/** Copies the live state into the active record. */
export function _tabSaveCurrent() {
  const tab = _getActiveTab();
  if (!tab) return;
  const editor = shownEditor();
  if (editor) {
    tab.editorMode = editor.mode;
    editor.saveInto(tab);
  }
  tab.program = deepCopy(live.program);
  tab.userMacros = macrosToRecord(live.userMacros);
  tab.selectedBlockId = live.selectedBlockId ?? null;
  tab.selectedBlockIds = [...(live.selectedBlockIds ?? [])];
  tab.selectionAnchorIndex = Number.isInteger(live.selectionAnchorIndex) ? live.selectionAnchorIndex : -1;
}

function baseName(path) {
  return String(path).split(/[\\/]/).pop();
}

/** The host keeps this many bytes of a title; no more characters than that are sent. */
export const MAX_TITLE_CHARS = 1024;

/** `text` cut to `limit` UTF-16 units, never between the two halves of a surrogate pair. */
function cutText(text, limit) {
  if (text.length <= limit) return text;
  const code = text.charCodeAt(limit - 1);
  return text.slice(0, code >= 0xd800 && code <= 0xdbff ? limit - 1 : limit);
}

/** The native window title: the product name, and " - " and the file's name when there is one. */
export function updateWindowTitle(fileName) {
  // a name of megabytes would be built and sent whole only for the host to cut it
  const title = cutText(fileName ? `${APP_TITLE} - ${cutText(String(fileName), MAX_TITLE_CHARS)}` : APP_TITLE, MAX_TITLE_CHARS);
  const set = bridgeMethod('setWindowTitle');
  if (!set) return;
  try {
    Promise.resolve(set(title)).catch(() => {});
  } catch {
    // the title is cosmetic
  }
}

/**
 * The name a tab shows: its file's, or "Untitled N" in the interface language
 * while it has none. The record keeps the English form, which saved files and
 * side files are named after.
 */
export function tabDisplayName(tab) {
  const m = /^Untitled (\d+)$/.exec(String(tab?.name ?? ''));
  return m && tab.name === tab._untitledName ? tf('tabUntitledName', { n: m[1] }) : String(tab?.name ?? '');
}

function titleFor(tab) {
  if (tab.filePath) return baseName(tab.filePath);
  if (tab.name && !tab.name.startsWith('Untitled')) return tab.name;
  return '';
}

function redrawAll() {
  renderTabBar();
  call('renderProgram');
  call('renderAsmOutput');
  call('_historySyncCurrent');
}

/** Makes another tab the active one, restoring its state into the globals. */
export function _tabActivate(id) {
  // the last change of the tab being left is its own step
  call('_historyFlush');
  _tabSaveCurrent();
  tabsState.activeTabId = id;
  const tab = _getActiveTab();
  if (!tab) return;

  setProgram(deepCopy(tab.program) ?? []);
  setUserMacros(macrosFromRecord(tab.userMacros));
  live.selectedBlockId = tab.selectedBlockId ?? null;
  live.selectedBlockIds = new Set(Array.isArray(tab.selectedBlockIds) ? tab.selectedBlockIds
    : tab.selectedBlockId ? [tab.selectedBlockId] : []);
  live.selectionAnchorIndex = Number.isInteger(tab.selectionAnchorIndex) ? tab.selectionAnchorIndex : -1;

  const editor = editorFor(tab.editorMode);
  for (const other of editors()) other.follow?.(tab);
  // the tab left took its editor's document into its record; the program is this tab's now
  for (const other of shownEditors()) if (other !== editor) other.hide?.({ leavingTab: true });
  editor?.restoreFrom(tab);

  updateWindowTitle(titleFor(tab));
  redrawAll();
  if (call('isProjectTreeShown') === true) call('renderProjectTree');
}

/** The "+" button: a new empty tab with one ORG block, in the editor now shown. */
export function _tabNew() {
  call('_historyFlush');
  _tabSaveCurrent();
  const tab = _tabCreate();
  tab.program = [makeDefaultOrgBlock()];
  tabsState.tabs.push(tab);
  tabsState.activeTabId = tab.id;

  setProgram([makeDefaultOrgBlock()]);
  setUserMacros(new Map());
  clearSelection();
  updateWindowTitle('');

  const editor = shownEditor();
  if (editor) {
    tab.editorMode = editor.mode;
    editor.startNew?.(tab);
  }
  redrawAll();
  return tab;
}

function clearSelection() {
  live.selectedBlockId = null;
  live.selectedBlockIds = new Set();
  live.selectionAnchorIndex = -1;
  call('clearBlockSelection');
}

/**
 * Whether a tab holds anything: a file, anything beyond the default ORG block,
 * or a source an editor keeps in the tab while another editor shows it.
 */
export function _tabHasContent(tab) {
  if (!tab) return false;
  const active = tab.id === tabsState.activeTabId;
  return editors().some((editor) => editor.hasContent(tab, active));
}

/**
 * The editors keeping a document of their own in the tab (beside its program)
 * that changed since it was last saved or loaded and holds something.
 */
export function modifiedOwnDocuments(tab) {
  if (!tab) return [];
  const active = tab.id === tabsState.activeTabId;
  return editors().filter((editor) => editor.isModified?.(tab, active) && editor.hasContent(tab, active));
}

/** Whether the tab's program changed since it was last saved or loaded and the tab holds something. */
export function isProgramModified(tab) {
  return Boolean(tab?.dirty) && _tabHasContent(tab);
}

/**
 * Whether closing the tab would lose work: its program or a document of an
 * editor changed since it was last saved or loaded (a document that exists
 * nowhere on disk counts from its first content) and holds something.
 */
export function isTabModified(tab) {
  return isProgramModified(tab) || modifiedOwnDocuments(tab).length > 0;
}

// whether the tab shows the mark of unsaved changes, content or not
function tabMarked(tab) {
  const active = tab.id === tabsState.activeTabId;
  return Boolean(tab.dirty) || editors().some((editor) => editor.isModified?.(tab, active));
}

function closeQuestion(tab) {
  return tf('tabCloseConfirmUnsaved', { name: tabDisplayName(tab) });
}

/** The one question before closing several tabs, naming the modified ones; null when none is. */
export function closeTabsQuestion(tabs) {
  const modified = tabs.filter(isTabModified);
  if (modified.length === 0) return null;
  if (modified.length === 1) return closeQuestion(modified[0]);
  return tf('tabsCloseConfirmUnsaved', { names: modified.map((tab) => `"${tabDisplayName(tab)}"`).join(', ') });
}

/** Every editor forgets the tab's state and empties itself when shown. */
function clearEditors(tab) {
  for (const editor of editors()) editor.clear?.(tab);
}

/** Clears the active tab's program: one ORG block, no macros, no selection, clean, no file. */
export function doClearProgram() {
  setProgram([makeDefaultOrgBlock()]);
  setUserMacros(new Map());
  clearSelection();
  call('_historyResetCurrent');
  markTabClean();
  call('renderProgram');
  call('renderAsmOutput');
  _setCurrentFile('', null, null);
}

/** Closes a tab, asking first when it is modified; the last tab is cleared instead. */
export async function _tabClose(id) {
  const tab = tabsState.tabs.find((x) => x.id === id);
  if (tab && isTabModified(tab) && !(await _showConfirm(closeQuestion(tab)))) return false;

  // the list may have changed while the question was open
  const index = tabsState.tabs.findIndex((x) => x.id === id);
  if (index < 0) return true;
  const closing = tabsState.tabs[index];

  if (tabsState.tabs.length === 1) {
    if (closing.id !== tabsState.activeTabId) tabsState.activeTabId = closing.id;
    doClearProgram();
    closing.name = closing._untitledName;
    closing.filePath = null;
    if (tabsState.nqStartupTabId === closing.id) tabsState.nqStartupTabId = null;
    clearEditors(closing);
    // the history starts from the emptied editor, not from the text it held
    call('_historyResetCurrent');
    updateWindowTitle('');
    renderTabBar();
    return true;
  }

  if (tabsState.nqStartupTabId === closing.id) tabsState.nqStartupTabId = null;
  tabsState.tabs.splice(index, 1);
  if (closing.id === tabsState.activeTabId) {
    // activeTabId still names the closed tab, so leaving it stores nothing
    const next = tabsState.tabs[Math.min(index, tabsState.tabs.length - 1)];
    _tabActivate(next.id);
  } else {
    renderTabBar();
  }
  return true;
}

/**
 * Closes the given tabs after one question naming those that are modified
 * (none when nothing would be lost); "no" keeps them all. When no tab is
 * left, a fresh empty one takes their place. Resolves false on "no".
 */
export async function _closeTabsWithConfirm(tabs, { ask = true } = {}) {
  const question = ask ? closeTabsQuestion(tabs) : null;
  if (question !== null && !(await _showConfirm(question))) return false;
  const closing = new Set(tabs.map((tab) => tab.id));
  const activeClosed = closing.has(tabsState.activeTabId);
  if (closing.has(tabsState.nqStartupTabId)) tabsState.nqStartupTabId = null;
  const kept = tabsState.tabs.filter((tab) => !closing.has(tab.id));
  if (kept.length > 0) {
    tabsState.tabs = kept;
    if (activeClosed) {
      // activeTabId no longer names a listed tab, so leaving it stores nothing
      tabsState.activeTabId = null;
      _tabActivate(kept[0].id);
    } else {
      renderTabBar();
    }
    return true;
  }
  const tab = _tabCreate();
  tab.program = [makeDefaultOrgBlock()];
  tab.editorMode = shownEditor()?.mode ?? tab.editorMode;
  tabsState.tabs = [tab];
  tabsState.activeTabId = tab.id;
  setProgram(deepCopy(tab.program));
  setUserMacros(new Map());
  live.selectedBlockId = null;
  live.selectedBlockIds = new Set();
  live.selectionAnchorIndex = -1;
  clearEditors(tab);
  // the undo and redo buttons spoke of a closed tab's history
  call('_historyResetCurrent');
  updateWindowTitle('');
  renderTabBar();
  return true;
}

/**
 * The one question before a project closes, naming its modified tabs and the
 * project itself when `projectName` is given; null when nothing would be lost.
 */
export function closeProjectQuestion(tabs, projectName = null) {
  const names = tabs.filter(isTabModified).map((tab) => `"${tabDisplayName(tab)}"`);
  if (projectName !== null) names.push(`"${projectName}"`);
  return names.length === 0 ? null : tf('projCloseConfirmUnsaved', { names: names.join(', ') });
}

/** Closes every tab after one question about the modified ones; "no" keeps them all. */
export function _closeAllTabsWithConfirm() {
  return _closeTabsWithConfirm(tabsState.tabs.slice());
}

// Edits made in each tab, counted: a save marks its tab clean only when none came while the file
// was written (the file holds the program as it was sent).
const editCounts = new WeakMap();

/** How many edits `tab` has had; compare two readings to know whether it changed between them. */
export function tabEditCount(tab) {
  return editCounts.get(tab) ?? 0;
}

/**
 * Change notice from every editing operation. It marks the document of the
 * editor shown: that editor's own one, else the tab's program.
 */
export function markTabDirty() {
  const tab = _getActiveTab();
  if (!tab) return;
  editCounts.set(tab, tabEditCount(tab) + 1);
  call('_historyScheduleObserve');
  call('_scheduleProjectSnapshot', tab.id);
  const marked = tabMarked(tab);
  const editor = shownEditor();
  if (editor?.markModified) editor.markModified(tab);
  else tab.dirty = true;
  if (!marked) renderTabBar();
}

/** After the tab's program was saved or loaded; a document an editor keeps of its own stays marked. */
export function markTabClean(tab = _getActiveTab()) {
  if (!tab || !tab.dirty) return;
  tab.dirty = false;
  call('_clearProjectSnapshotTimer', tab.id);
  renderTabBar();
}

/** Names the active tab after a file (after save and load). */
export function _setCurrentFile(displayText, titleFileName, filePath) {
  updateWindowTitle(titleFileName || '');
  const tab = _getActiveTab();
  if (!tab) return;
  tab.name = titleFileName || tab._untitledName || 'Untitled';
  if (filePath !== undefined) tab.filePath = filePath;
  renderTabBar();
}

export function renderTabBar() {
  const strip = el('tab-strip');
  if (strip) {
    const doc = strip.ownerDocument;
    const items = tabsState.tabs.map((tab) => {
      const active = tab.id === tabsState.activeTabId;
      const item = doc.createElement('div');
      item.className = active ? 'tab-item tab-item--active' : 'tab-item';
      item.dataset.tabId = String(tab.id);
      item.setAttribute('role', 'tab');
      item.setAttribute('aria-selected', active ? 'true' : 'false');
      const name = doc.createElement('span');
      name.className = 'tab-name';
      if (tabMarked(tab)) {
        const dot = doc.createElement('span');
        dot.className = 'tab-dirty-dot';
        dot.setAttribute('aria-hidden', 'true');
        dot.textContent = '●';
        name.append(dot);
      }
      name.append(doc.createTextNode(tabDisplayName(tab)));
      const close = doc.createElement('button');
      close.type = 'button';
      close.className = 'tab-close';
      close.setAttribute('aria-label', t('tabCloseBtn'));
      close.textContent = '✕';
      close.addEventListener('click', (ev) => {
        ev.stopPropagation();
        _tabClose(tab.id);
      });
      item.addEventListener('click', () => {
        if (tab.id !== tabsState.activeTabId) _tabActivate(tab.id);
      });
      item.append(name, close);
      return item;
    });
    strip.replaceChildren(...items);
    strip.querySelector('.tab-item--active')?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
  }
  for (const editor of shownEditors()) editor.onTabsChanged?.();
  el('tab-new-btn')?.setAttribute('aria-label', t('tabNewBtn'));
  _updateTabScrollButtons();
}

export function _updateTabScrollButtons() {
  const strip = el('tab-strip');
  const wrapper = el('tab-bar');
  if (!strip || !wrapper) return;
  wrapper.classList.toggle('can-scroll-left', strip.scrollLeft > 1);
  wrapper.classList.toggle('can-scroll-right', strip.scrollLeft + strip.clientWidth < strip.scrollWidth - 1);
}

export const TAB_SCROLL_HOLD_PX = 80;
export const TAB_SCROLL_HOLD_MS = 120;
export const TAB_SCROLL_CLICK_PX = 120;

function bindScrollButton(button, direction, strip) {
  let holdTimer = null;
  let held = false;
  const stop = () => {
    clearInterval(holdTimer);
    holdTimer = null;
  };
  button.addEventListener('pointerdown', () => {
    stop();
    held = false;
    holdTimer = setInterval(() => {
      held = true;
      strip.scrollBy?.({ left: direction * TAB_SCROLL_HOLD_PX, behavior: 'smooth' });
    }, TAB_SCROLL_HOLD_MS);
  });
  for (const type of ['pointerup', 'pointerleave', 'pointercancel']) button.addEventListener(type, stop);
  button.addEventListener('click', () => {
    // a hold has scrolled already; its release is no extra step
    if (held) {
      held = false;
      return;
    }
    strip.scrollBy?.({ left: direction * TAB_SCROLL_CLICK_PX, behavior: 'smooth' });
    setTimeout(_updateTabScrollButtons, 150);
  });
}

/** Wires the tab strip's scroll buttons and the static new-tab button. */
export function setupTabBar() {
  const strip = el('tab-strip');
  if (strip) {
    strip.addEventListener('scroll', _updateTabScrollButtons);
    if (typeof globalThis.ResizeObserver === 'function') new globalThis.ResizeObserver(_updateTabScrollButtons).observe(strip);
    const left = el('tab-scroll-left');
    const right = el('tab-scroll-right');
    if (left) bindScrollButton(left, -1, strip);
    if (right) bindScrollButton(right, 1, strip);
  }
  el('tab-new-btn')?.addEventListener('click', () => _tabNew());
}

function closeNewProgramDialog() {
  const dialog = el('new-program-dialog');
  closeDialog(dialog);
}

/** The menu's new-program entry: asks every time, then clears the active tab's program. */
export function clearProgram() {
  const dialog = el('new-program-dialog');
  if (!dialog) return;
  const put = (id, key) => {
    const node = el(id);
    if (node) node.textContent = t(key);
  };
  put('new-program-message', 'newProgramConfirmMsg');
  put('new-program-confirm', 'newProgramConfirmBtn');
  put('new-program-cancel', 'cancel');
  openModal(dialog);
}

export function setupNewProgramDialog() {
  el('clear-program')?.addEventListener('click', () => clearProgram());
  el('new-program-confirm')?.addEventListener('click', () => {
    closeNewProgramDialog();
    doClearProgram();
    // the editor shown starts its own new document too: a source left in it would count as saved
    const tab = _getActiveTab();
    if (tab) shownEditor()?.startNew?.(tab);
    // the history starts from the new document, not from the text the editor held
    call('_historyResetCurrent');
    renderTabBar();
  });
  el('new-program-cancel')?.addEventListener('click', closeNewProgramDialog);
}

/** Start-up: the first tab, "Untitled 1", holding one default ORG block. */
export function createFirstTab() {
  if (tabsState.tabs.length === 0) {
    const tab = _tabCreate('Untitled 1');
    tabsState.tabs.push(tab);
    tabsState.activeTabId = tab.id;
  }
  if (!Array.isArray(live.program) || live.program.length === 0) setProgram([makeDefaultOrgBlock()]);
  const tab = _getActiveTab();
  // the editor the settings showed at start-up took the empty program before this one: it shows the tab anew
  const editor = shownEditor();
  if (editor?.isShown) {
    tab.editorMode = editor.mode;
    editor.saveInto(tab);
    editor.restoreFrom(tab);
  }
  tab.program = deepCopy(live.program);
  tab.userMacros = macrosToRecord(live.userMacros);
  renderTabBar();
}

/** Name of the active tab as it shows (the snapshot dialog shows it). */
export function getActiveTabName() {
  const tab = _getActiveTab();
  return tab ? tabDisplayName(tab) : null;
}

// Forgets every tab (tests start from a fresh page).
resetsWithPage(() => {
  Object.assign(tabsState, { tabs: [], activeTabId: null, tabCounter: 0, nqStartupTabId: null });
}, tabsState);
