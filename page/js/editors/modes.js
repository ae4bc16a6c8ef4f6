// The three editors of the main area and the switches between them: the
// block list (the default), the text editor and the Orvane editor. Entering
// the text editor writes the program out as text and reads it back at once;
// leaving it reads the text into blocks, and the block of the caret's line is
// selected. The Orvane editor leaves the block program alone; its text stays
// with the tab.
import { t } from '../shell/i18n.js';
import { pageState } from '../shell/page-state.js';
import { getProgram, setProgram } from '../model/state.js';
import { parseUserMacros } from '../model/user-macros.js';
import { _expertBuildProgramFromText } from '../text/rebuild.js';
import { _breakpointLinesFromBlocks, _applyExpertBreakpointsToBlocks } from '../text/checks.js';
import {
  showTextEditorPanel, _expertGetSourceText, _expertSyncFromProgram, _expertGetBreakpointLines, _expertSetBreakpointLines,
  _expertCaretSourceLine, _expertAcHide, _expertUpdateCaret, _expertUpdateCursor, renderExpertOriginInfo,
} from '../text/editor-view.js';
import { _getActiveTab } from '../docs/tabs.js';
import { editorFor, editorOf, editorShown, markEditorShown } from '../shell/editors.js';
import { cardOfBlock, renderProgram, selectBlockInAsm } from '../views/block-list.js';
import { renderMemoryMap } from '../views/memory-view.js';
import { _historySyncCurrent } from '../docs/history.js';
import { renderMnemonicDescription } from './palette.js';
import { saveUiSettings } from '../shell/settings.js';
import { setToggleLook } from '../text/pane-controls.js';
import { ORVANE_STARTER_TEXT } from '../orvane/files.js';

const byId = (id) => globalThis.document?.getElementById(id) ?? null;
const body = () => globalThis.document?.body ?? null;

/** The mode label under the toolbar. */
export function _updateEditorModeIndicator() {
  const indicator = byId('editor-mode-indicator');
  if (!indicator) return;
  const key = editorShown('nq') ? 'editorModeOrvane' : editorShown('expert') ? 'editorModeExpert' : 'editorModeBlock';
  indicator.textContent = t(key);
}

function orvaneEditorActive() {
  if (editorShown('nq') || body()?.classList.contains('nq-mode')) return true;
  if (_getActiveTab()?.editorMode === 'nq') return true;
  const panel = byId('nq-panel');
  return Boolean(panel && !panel.hidden);
}

/** The working-folder entry names the folder it chooses: the Orvane one while an Orvane editor is active. */
export function _updateWorkingFolderButtonTooltip() {
  const button = byId('set-working-folder');
  if (!button) return;
  // tooltips are drawn from the accessible label; a native title would show a second one
  button.removeAttribute('title');
  button.setAttribute('aria-label', t(orvaneEditorActive() ? 'setNqWorkingFolderHint' : 'setZkWorkingFolderHint'));
}

// The program read from the editor's text, with the gutter's breakpoints on
// its blocks; null when the text holds no block (the program then stands).
function programFromText() {
  const blocks = _expertBuildProgramFromText(_expertGetSourceText(), getProgram());
  if (blocks.length === 0) return null;
  _applyExpertBreakpointsToBlocks(blocks, _expertGetBreakpointLines());
  return blocks;
}

function takeProgram(blocks) {
  setProgram(blocks);
  parseUserMacros();
}

/**
 * The block of a 0-based source line: the block read from it, else the last
 * one read from a line above it, else the first block; null for no blocks.
 */
export function blockForSourceLine(blocks, sourceLine) {
  if (!Array.isArray(blocks) || blocks.length === 0) return null;
  let best = null;
  for (const b of blocks) {
    const line = b?._srcLine;
    if (!Number.isInteger(line)) continue;
    if (line === sourceLine) return b;
    if (line < sourceLine && (!best || line > best._srcLine)) best = b;
  }
  return best ?? blocks[0];
}

/** Selects the block of a source line once the list is drawn, and centres its card. */
export function _selectBlockBySourceLine(sourceLine) {
  const target = blockForSourceLine(getProgram(), sourceLine);
  if (!target) return;
  const raf = globalThis.requestAnimationFrame ?? ((fn) => setTimeout(fn, 16));
  raf(() => {
    if (!getProgram().includes(target)) return;
    selectBlockInAsm(target.id);
    cardOfBlock(target.id)?.scrollIntoView?.({ block: 'center' });
  });
}

/**
 * Shows the text editor (on) or the block list (off); the program follows the
 * text. `leavingTab`: the tab whose text the editor shows has been left and
 * keeps that text in its record, and the program is already the next tab's:
 * the text is not read into it.
 */
export function setExpertMode(on, { leavingTab = false } = {}) {
  const want = Boolean(on);
  if (want && editorShown('nq')) setOrvaneMode(false);
  let caretLine = null;
  if (editorShown('expert') && !leavingTab) {
    if (!want) caretLine = _expertCaretSourceLine();
    // the program lags behind what was typed: read the text first, so that
    // writing the program out again gives the same text
    const blocks = programFromText();
    // each card keeps its fold where its line reads back to the same block (the rebuild carries it)
    if (blocks) takeProgram(blocks);
  }
  if (!want) {
    _expertAcHide();
    _expertUpdateCaret();
  }

  markEditorShown('expert', want);
  showTextEditorPanel(want);
  setToggleLook('expert-autocomplete-btn', pageState.editorSettings.expertAutocompleteEnabled);
  setToggleLook('expert-region-selection-btn', pageState.editorSettings.expertRegionSelectionEnabled);
  setToggleLook('expert-mode-tb-btn', want, 'active');
  _updateEditorModeIndicator();

  if (want) {
    const lines = _breakpointLinesFromBlocks(getProgram());
    _expertSetBreakpointLines(lines);
    const tab = _getActiveTab();
    if (tab) tab.expertBreakpointLines = lines.slice();
    _expertSyncFromProgram();
    editorOf('expert')?.applyPaneSettings();
    renderExpertOriginInfo();
    _expertUpdateCursor();
  } else {
    renderProgram();
    if (caretLine !== null) _selectBlockBySourceLine(caretLine);
  }
  renderMnemonicDescription();
  _historySyncCurrent();
  saveUiSettings();
}

/** Shows the Orvane editor (on) or the block list (off); the block program stays as it is. */
export function setOrvaneMode(on) {
  const want = Boolean(on);
  // the memory panel shows the program of the editor shown
  const leaving = !want && editorShown('nq');
  const tab = _getActiveTab();
  const orvane = editorOf('nq');
  if (!want && editorShown('nq') && tab?.editorMode === 'nq') {
    // the source, its file, breakpoints and unsaved mark stay with the tab
    editorFor('nq').saveInto(tab);
    tab.editorMode = 'block';
  }
  if (want && !editorShown('nq') && tab && tab.editorMode !== 'nq') {
    // the editor takes this tab's own source, file, breakpoints and mark, never those of the tab it showed before
    orvane?.setText(String(tab.nqText ?? ''));
    orvane?.setBreakpointLines(Array.isArray(tab.nqBreakpointLines) ? tab.nqBreakpointLines : []);
    orvane?.setDirty(Boolean(tab.nqDirty));
  }
  const takeFile = want && !editorShown('nq') && tab && tab.editorMode !== 'nq';
  if (want && editorShown('expert')) setExpertMode(false);

  markEditorShown('nq', want);
  body()?.classList.toggle('nq-mode', want);
  const panel = byId('nq-panel');
  if (panel) panel.hidden = !want;
  setToggleLook('nq-mode-tb-btn', want, 'active');
  _updateWorkingFolderButtonTooltip();
  _updateEditorModeIndicator();

  if (want) {
    if (tab) tab.editorMode = 'nq';
    if (takeFile) orvane?.setFile(String(tab.nqFilePath ?? ''));
    if (String(orvane?.getText() ?? '') === '') orvane?.setText(ORVANE_STARTER_TEXT);
    orvane?.focus();
    orvane?.applyPaneSettings();
    orvane?.redraw();
    orvane?.renderProjectFiles();
    orvane?.renderCommandReference();
    orvane?.showMemoryUsage();
  } else if (leaving) {
    renderMemoryMap();
  }
  _historySyncCurrent();
  saveUiSettings();
}

/** Ctrl or Cmd with Shift and E, matched on the key or its place, on any layout. */
export const isModeKey = (ev) => Boolean(ev.ctrlKey || ev.metaKey) && Boolean(ev.shiftKey) && !ev.altKey
  && (String(ev.key).toLowerCase() === 'e' || ev.code === 'KeyE');

/** Wires the two mode buttons and Ctrl+Shift+E. */
export function setupEditorModes(doc = globalThis.document) {
  doc.getElementById('expert-mode-tb-btn')?.addEventListener('click', () => setExpertMode(!editorShown('expert')));
  doc.getElementById('nq-mode-tb-btn')?.addEventListener('click', () => setOrvaneMode(!editorShown('nq')));
  doc.addEventListener('keydown', (ev) => {
    if (!isModeKey(ev)) return;
    ev.preventDefault();
    setExpertMode(!editorShown('expert'));
  });
}
