// The Orvane editor's adapter: what other areas ask of the editor (its text, its
// file, building and running it) and what a tab in it keeps (its source text,
// file and breakpoints).
import { pageState } from '../shell/page-state.js';
import { t } from '../shell/i18n.js';
import { editorOf, editorShown } from '../shell/editors.js';
import { setOrvaneMode } from './modes.js';
import { settingAppliers } from '../shell/settings.js';
import { NQ_TOOLBAR_LABELS } from '../shell/translation-bindings.js';
import { setupOrvanePanel, applyOrvaneSettings, _nqSetStatus, _nqRewriteStatus, _nqApplyLeftViews } from '../orvane/panel.js';
import { _nqRenderCommandReference } from '../orvane/reference-panel.js';
import {
  setupOrvaneEditor, _nqGetText, _nqSetText, _nqGetFilePath, _nqSetDirty, _nqIsDirty, _nqGetBreakpointLines,
  _nqSetBreakpointLines, _nqRedraw, _nqFocus, _nqGotoLine,
} from '../orvane/editor-view.js';
import { setupOrvaneNavigation, _nqDrawMinimap, _nqRenderProjectSymbols } from '../orvane/navigate.js';
import {
  setupOrvaneFiles, _nqSetFile, _nqSave, _nqOpenProject, _nqSaveProject, _nqHasProject, _nqResetProject, _nqRenderProjectFiles,
  nqIsProjectTab, nqUnsavedProjectName, nqSourceModified,
} from '../orvane/files.js';
import { setupOrvaneOutput, _nqGetLastResult, _nqRenderMonitorAndDisasm, _nqShowMemoryUsage, nqMemoryUsage } from '../orvane/output.js';
import { setupOrvaneBuild, _nqBuildRunPrg, _nqRun, _nqApplyD64LoadAddresses, _nqShowLastBuild } from '../orvane/build-run.js';

const listOf = (value) => (Array.isArray(value) ? value.slice() : []);
const { isFiniteNumber, flagWhenPresent, applyNumber } = settingAppliers;

const isShown = () => editorShown('nq');
// the page the editor was started on, whose command reference is drawn
let startedOn;
// the adapter registered for this editor, whose operations the tab's functions use
const own = () => editorOf('nq') ?? orvaneEditor;

function emptyEditor() {
  _nqSetBreakpointLines([]);
  own().setText('');
  own().setFile('');
  _nqSetDirty(false);
  _nqRedraw();
}

const SIZES = [['nqDisasmWidth', 180], ['nqDisasmPaneWidth', 120], ['nqCommandListHeight', 80], ['nqProjectSymbolsHeight', 48]];
const FLAGS = ['nqProjectVisible', 'nqCommandsVisible', 'nqOutputVisible', 'nqAutocompleteEnabled', 'nqExplicit'];

function applySizes(s) {
  for (const [key, least] of SIZES) {
    if (isFiniteNumber(s[key])) pageState.editorSettings[key] = Math.max(least, s[key]);
  }
  const panel = globalThis.document?.getElementById('nq-panel');
  if (panel) {
    panel.style.setProperty('--nq-disasm-width', `${pageState.editorSettings.nqDisasmWidth}px`);
    panel.style.setProperty('--nq-disasm-pane-width', `${pageState.editorSettings.nqDisasmPaneWidth}px`);
  }
  for (const key of FLAGS) flagWhenPresent(s, key, pageState.editorSettings);
  applyNumber(s, 'nqFontSize', 8, 28);
  applyOrvaneSettings();
}

/** @type {import('../shell/editors.js').EditorAdapter} */
export const orvaneEditor = {
  mode: 'nq',
  isShown,
  show: () => setOrvaneMode(true),
  hide: () => setOrvaneMode(false),
  getText: _nqGetText,
  setText: _nqSetText,
  setFile: _nqSetFile,
  buildPrg: _nqBuildRunPrg,
  run: _nqRun,
  applyD64LoadAddresses: (source) => _nqApplyD64LoadAddresses(source),
  memoryUsage: () => nqMemoryUsage(),
  showMemoryUsage: _nqShowMemoryUsage,
  lastResult: _nqGetLastResult,
  gotoLine: (line) => _nqGotoLine(line),
  breakpointLines: _nqGetBreakpointLines,
  setBreakpointLines: _nqSetBreakpointLines,
  setDirty: _nqSetDirty,
  redraw: _nqRedraw,
  focus: _nqFocus,
  drawMinimap: _nqDrawMinimap,
  renderSidePanes: _nqRenderMonitorAndDisasm,
  applyPaneSettings: applyOrvaneSettings,
  setStatus: _nqSetStatus,
  renderCommandReference: () => _nqRenderCommandReference(startedOn),
  renderProjectFiles: _nqRenderProjectFiles,
  renderProjectSymbols: _nqRenderProjectSymbols,
  applyLeftViews: _nqApplyLeftViews,
  openProject: _nqOpenProject,
  hasProject: _nqHasProject,
  resetProject: _nqResetProject,
  isProjectTab: nqIsProjectTab,
  saveInto(tab) {
    tab.nqText = String(own().getText() ?? tab.nqText ?? '');
    tab.nqFilePath = String(_nqGetFilePath() ?? tab.nqFilePath ?? '');
    tab.nqBreakpointLines = listOf(_nqGetBreakpointLines());
    tab.nqDirty = _nqIsDirty();
  },
  restoreFrom(tab) {
    if (!isShown()) own().show();
    own().setText(tab.nqText ?? '');
    // only a source's own file is the target of its save; a program file of the tab never is
    own().setFile(tab.nqFilePath || '');
    _nqSetDirty(Boolean(tab.nqDirty));
    _nqSetBreakpointLines(listOf(tab.nqBreakpointLines));
    _nqRedraw();
    // the panes show this tab's own last build, or their hints
    _nqShowLastBuild();
  },
  startNew(tab) {
    tab.nqText = '';
    tab.nqDirty = false;
    tab.nqBreakpointLines = [];
    _nqSetBreakpointLines([]);
    own().setFile('');
    own().setText('');
    _nqSetDirty(false);
    _nqRedraw();
    _nqShowLastBuild();
    _nqFocus();
  },
  clear(tab) {
    tab.nqText = '';
    tab.nqDirty = false;
    tab.nqFilePath = '';
    tab.nqBreakpointLines = [];
    // the emptied tab must not keep the closed file as the target of its next save
    if (isShown()) emptyEditor();
  },
  hasContent(tab, active) {
    if (tab.filePath) return true;
    const text = active && isShown() ? own().getText() ?? tab.nqText : tab.nqText;
    return String(text ?? '').trim() !== '';
  },
  isModified: nqSourceModified,
  markModified: () => _nqSetDirty(true),
  async saveModified({ saveAs = false } = {}) {
    if (!isShown()) own().show();
    return _nqSave(saveAs);
  },
  unsavedProjectName: nqUnsavedProjectName,
  saveProject: _nqSaveProject,
  settingsFlag: 'orvaneMode',
  settingsKeys: [...SIZES.map(([key]) => key), ...FLAGS, 'nqFontSize'],
  applySettings(record, shown) {
    applySizes(record);
    if (shown) own().show();
  },
  translationBindings: NQ_TOOLBAR_LABELS,
  onLanguageChange(shown) {
    // the monitor pane shows its hint in the language until a build fills it
    if (_nqGetLastResult() === null) {
      const monitor = globalThis.document?.getElementById('nq-monitor-output');
      if (monitor) monitor.textContent = t('nqMonitorBuildHint');
    }
    _nqRewriteStatus();
    if (!shown) return;
    _nqRenderProjectFiles();
    _nqRenderCommandReference();
  },
  onTabsChanged: () => _nqRenderProjectFiles(),
  start(page) {
    startedOn = page;
    setupOrvanePanel(page);
    setupOrvaneEditor(page);
    setupOrvaneFiles(page);
    setupOrvaneOutput(page);
    setupOrvaneBuild(page);
    setupOrvaneNavigation(page);
  },
};
