// The text editor's adapter: what other areas ask of the editor (its text, the
// line shown, its breakpoints) and what a tab in it keeps (its text and breakpoints).
import { provide } from '../shell/hooks.js';
import { pageState } from '../shell/page-state.js';
import { editorOf, editorShown } from '../shell/editors.js';
import { settingAppliers } from '../shell/settings.js';
import { programHasContent } from './block.js';
import {
  setupTextEditorView, _expertGetSourceText, _expertSetSourceText, _expertClearSource, _expertSyncSourceTextFromEditor,
  _expertGetBreakpointLines, _expertSetBreakpointLines, _expertGotoSourceLine, _expertSyncFromProgram,
  renderExpertOriginInfo, _getTabBreakpointLines, _expertInsertLine,
} from '../text/editor-view.js';
import { _breakpointAddressForSourceLines } from '../text/checks.js';
import { _expertBuildProgram, _expertBuildProgramFromTextWhole } from '../text/rebuild.js';
import { _expertReadFilesNow } from './asset-reload.js';
import { setProgramSources } from '../asm/prg.js';
import {
  setExpertMode, _updateEditorModeIndicator, _updateWorkingFolderButtonTooltip, setupEditorModes,
} from './modes.js';
import { applyExpertPaneSettings, setupTextToolbar } from './text-toolbar.js';
import { textDisasmWidth } from '../text/pane-limits.js';
import { _expertRenderProjectTree } from '../docs/projects.js';
import { setupAsmFiles, _expertAsmFilePath, _expertLoadAsmFromPath, resetAsmFiles } from './asm-files.js';
import { _expertDrawMinimap } from '../views/minimap-panes.js';
import { _expertRenderSidePanes } from '../views/output-panes.js';
import {
  reloadIncludeBlocks, reloadIncBinBlocks, reloadSidBlocks, _expertScheduleIncludeReload,
} from './asset-reload.js';

const listOf = (value) => (Array.isArray(value) ? value.slice() : []);
const { isFiniteNumber, clamp, setPressed } = settingAppliers;

// The text editor's switches and panes that its toolbar buttons show.
const SWITCHES = [
  ['expertHlEnabled', null],
  ['expertPaletteSyncEnabled', 'expert-palette-sync-btn'],
  ['expertRegionSelectionEnabled', 'expert-region-selection-btn'],
  ['expertAutocompleteEnabled', 'expert-autocomplete-btn'],
];
const PANES = [
  ['expertPaletteVisible', 'expert-palette-btn'],
  ['expertDisasmVisible', 'expert-disasm-btn'],
  ['expertMonitorVisible', 'expert-monitor-btn'],
  ['expertProjectVisible', 'expert-project-btn'],
];

function applyPaneRules(captured) {
  // a stored false switches off; nothing that is on by default is switched off otherwise
  for (const [key, button] of SWITCHES) {
    if (captured[key] === false) {
      pageState.editorSettings[key] = false;
      if (button) setPressed(button, false);
    }
  }
  if (isFiniteNumber(captured.expertDisasmWidth) && captured.expertDisasmWidth !== 0) {
    // held within the limits a drag keeps: a stored width wider than the window
    // would squeeze the editor beside it out of sight
    pageState.editorSettings.expertDisasmWidth = textDisasmWidth({
      startWidth: captured.expertDisasmWidth, startX: 0, x: 0, windowWidth: globalThis.window?.innerWidth ?? 1280,
    });
  }
  for (const [key, button] of PANES) {
    if (captured[key]) {
      pageState.editorSettings[key] = true;
      setPressed(button, true);
    }
  }
  if (captured.expertProjectVisible && isFiniteNumber(captured.expertProjectSymbolsHeight)) {
    pageState.editorSettings.expertProjectSymbolsHeight = clamp(captured.expertProjectSymbolsHeight, 48, 1200);
  }
  applyExpertPaneSettings();
}

const isShown = () => editorShown('expert');
// the adapter registered for this editor, whose operations the tab's functions use
const own = () => editorOf('expert') ?? textEditor;

/**
 * A tab in the text editor holds what its text says: the blocks are read from
 * the text only now and then while the user types, so the program can still be
 * the one from before the last lines typed. The text is read whole, apart
 * from the reading kept for the typing.
 */
function textHasContent(tab, active) {
  // shown, the text is the document, empty or not; the active tab's record keeps the text it was left with
  const shown = active && isShown();
  const text = shown ? own().getText() : !active && tab.editorMode === 'expert' ? tab.expertText : '';
  if (!text && !shown) return programHasContent(tab, active);
  return programHasContent({ filePath: tab.filePath, program: _expertBuildProgramFromTextWhole(String(text), []) }, false);
}

/** @type {import('../shell/editors.js').EditorAdapter} */
export const textEditor = {
  mode: 'expert',
  isShown,
  show: () => setExpertMode(true),
  hide: (how) => setExpertMode(false, how),
  getText: _expertGetSourceText,
  setText: _expertSetSourceText,
  syncFromProgram: _expertSyncFromProgram,
  gotoLine: _expertGotoSourceLine,
  insertLine: _expertInsertLine,
  breakpointLines: () => _getTabBreakpointLines('expert'),
  breakpointAddresses: _breakpointAddressForSourceLines,
  drawMinimap: _expertDrawMinimap,
  renderSidePanes: _expertRenderSidePanes,
  applyPaneSettings: applyExpertPaneSettings,
  updateOriginInfo: renderExpertOriginInfo,
  asmFilePath: _expertAsmFilePath,
  loadAsmFromPath: _expertLoadAsmFromPath,
  saveInto(tab) {
    _expertSyncSourceTextFromEditor();
    tab.expertText = String(own().getText() ?? tab.expertText ?? '');
    tab.expertBreakpointLines = listOf(_expertGetBreakpointLines());
  },
  follow(tab) {
    _expertSetBreakpointLines(listOf(tab.expertBreakpointLines));
  },
  restoreFrom(tab) {
    if (!isShown()) own().show();
    if (!isShown()) return;
    if (tab.expertText) own().setText(tab.expertText);
    else own().syncFromProgram();
    // a reload dropped when the tab was left is made up for
    _expertScheduleIncludeReload();
  },
  startNew() {
    _expertSetBreakpointLines([]);
    own().syncFromProgram();
  },
  clear(tab) {
    tab.expertText = '';
    if (isShown()) _expertClearSource();
  },
  hasContent: textHasContent,
  settingsFlag: 'expertMode',
  settingsKeys: [...SWITCHES, ...PANES].map(([key]) => key).concat(['expertDisasmWidth', 'expertProjectSymbolsHeight']),
  applySettings(record, shown) {
    if (!shown) return;
    // switching the mode saves the record, so the pane settings are taken first
    const captured = Object.fromEntries(textEditor.settingsKeys.map((key) => [key, record[key]]));
    own().show();
    applyPaneRules(captured);
  },
  onLanguageChange(shown) {
    // the mode label and the working-folder entry are seen in every editor
    _updateWorkingFolderButtonTooltip();
    _updateEditorModeIndicator();
    if (shown) _expertRenderProjectTree();
  },
  translationBindings: [
    ['expert-line-numbers-btn', 'nqLineNumbers'],
    ['expert-breakpoints-btn', 'breakpointToggle'],
    ['expert-find-btn', 'nqFind'],
    ['expert-zoom-in-btn', 'zoomIn'],
    ['expert-zoom-out-btn', 'zoomOut'],
  ],
  start(page) {
    // Save PRG, Run and the debugger build the program the text says, as the panes show it
    setProgramSources({
      isExpertMode: () => isShown() === true && editorShown('nq') !== true, buildExpertProgram: _expertBuildProgram, readExpertFiles: _expertReadFilesNow,
    });
    setupTextEditorView(page);
    setupEditorModes(page);
    setupTextToolbar(page);
    setupAsmFiles(page);
    provide({ reloadIncludeBlocks, reloadIncBinBlocks, reloadSidBlocks, _expertScheduleIncludeReload });
  },
  reset: resetAsmFiles,
};
