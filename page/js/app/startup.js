// Page start-up: runs once when the main module loads. It sits above every
// area, since it wires them together: it wires the controls area by area and
// each editor through its adapter, restores the saved look, language and settings (the host's
// copy of the settings is asked for before anything is saved), reads the tool
// paths, runs the splash and opens the first tab.
import { provide, call, sealHooks } from '../shell/hooks.js';
import { editors, editorShown } from '../shell/editors.js';
import { registerEditors } from '../editors/index.js';
import { applySavedLanguage, applyTranslations, handleLanguageChange } from '../shell/translate-page.js';
import { t } from '../shell/i18n.js';
import { applySavedTheme, applySavedCrtMode, setupThemeControls } from '../shell/theme.js';
import { setupMainMenu } from '../shell/menu.js';
import { setupDraggableEditorDialogs, setupDialogOpeners, modalDialogOpen } from '../shell/dialogs.js';
import { syncMainToolbarTooltips, keepDialogTooltipsInside } from '../shell/tooltips.js';
import { pageState } from '../shell/page-state.js';
import { applySavedUiSettings, askHostUiSettings, saveUiSettings } from '../shell/settings.js';
import {
  setupHardwareSettingsDialog, loadViceConfig, loadExomizerConfig, loadDebuggerConfig, loadWorkingFolderConfig,
} from '../shell/settings-dialog.js';
import { setupCompileErrorDialog } from '../shell/feedback.js';
import { setupInfoDialogs, getAppVersionText, showCustomerMessageIfNeeded } from '../shell/info-dialogs.js';
import { runSplash } from '../shell/splash.js';
import {
  setupTabBar, setupNewProgramDialog, createFirstTab, getActiveTabName, markTabDirty, renderTabBar, _tabNew,
} from '../docs/tabs.js';
import { _showMessage } from '../docs/confirm.js';
import {
  _historyResetCurrent, _historyScheduleObserve, _historySyncCurrent, _historyFlush, setupHistoryButtons,
} from '../docs/history.js';
import { setupProgramFileCommands } from '../docs/program-file.js';
import {
  setupSnapshots, _scheduleProjectSnapshot, _clearProjectSnapshotTimer, _projectSnapshotFilePath, _migrateProjectSnapshotHistory,
} from '../docs/snapshots.js';
import { setupSaveShortcut } from '../docs/save-shortcut.js';
import { setupProjects } from '../docs/projects.js';
import { setupAppClose } from '../docs/close-app.js';
import { setupBuildArea } from '../build/setup.js';
import { setupRunArea } from '../run/setup.js';
import { provideTour } from '../tutorial/tour.js';
import { fillCategorySelect, syncMnemonicMenu } from '../editors/palette.js';
import { onPageContextMenu } from '../editors/block-menu.js';
import { setupMouseDnd } from '../editors/block-dnd.js';
import { _updateEditorModeIndicator } from '../editors/modes.js';
import { applyZoom, renderOutputMode } from '../views/output-panes.js';
import { renderMemoryStrip } from '../views/memory-view.js';
import { renderOriginPreview, renderEmulatorRunHint } from '../views/origin-preview.js';
import { renderProgram } from '../views/block-list.js';
import { updateEmulatorStatus } from '../run/emulator-run.js';
import { _tutLoadProgress, _initTutorialEvents } from '../tutorial/browser.js';

let started = false;

// Each stretch of start-up leaves a measure of its time ("start <what>"), which the start-up
// benchmark and a profile read.
let lapFrom = 0;
function lap(what) {
  const now = performance.now();
  performance.measure?.(`start ${what}`, { start: lapFrom, end: now });
  lapFrom = now;
}

// The host loads the page again when the view's web process has stopped, and marks the address so.
const restartedByHost = (doc) => new URLSearchParams(doc.defaultView?.location?.search ?? '').get('restarted') !== null;

function provideShellFunctions(doc) {
  provide({
    syncMainToolbarTooltips: () => syncMainToolbarTooltips(doc),
    // the settings record keeps the tool dialogs' positions
    saveUiSettings,
    getVicePath: () => pageState.vicePath,
    getActiveTabName,
    markTabDirty,
    renderTabBar,
    _tabNew,
    _historyResetCurrent,
    _historyScheduleObserve,
    _historySyncCurrent,
    _historyFlush,
    _scheduleProjectSnapshot,
    _clearProjectSnapshotTimer,
    _projectSnapshotFilePath,
    _migrateProjectSnapshotHistory,
  });
}

// The browser's own context menu is kept for text fields only; the block list
// opens its own menu through its area.
function setupDocumentHandlers(doc) {
  doc.addEventListener('contextmenu', (ev) => {
    const target = ev.target;
    const field = target?.closest?.('input, textarea');
    if (field) return;
    ev.preventDefault();
    onPageContextMenu(ev);
  });
  // Ctrl/Cmd with C, X, V copy, cut and paste the selected blocks in the block mode
  doc.addEventListener('keydown', (ev) => {
    if (!(ev.ctrlKey || ev.metaKey) || editorShown('expert') || editorShown('nq')) return;
    // a modal editor owns the keyboard: its copy, paste and undo never touch the blocks
    if (ev.defaultPrevented || modalDialogOpen(doc)) return;
    if (ev.target?.closest?.('input, textarea, select')) return;
    const key = String(ev.key).toLowerCase();
    const action = { c: ['_copySelectedBlocks', false], x: ['_copySelectedBlocks', true], v: ['_pasteCopiedBlocks'] }[key];
    if (!action) return;
    ev.preventDefault();
    call(...action);
  });
}

/** Starts the page; a second call does nothing. The promise settles once the first tab is shown. */
export async function startPage(doc = document) {
  if (started) return;
  started = true;
  // from the load's start: the page read, its modules fetched and run
  lap('modules');
  // the host's copy of the settings travels while the areas are wired
  const hostSettings = askHostUiSettings();

  provideShellFunctions(doc);
  fillCategorySelect();
  lap('palette categories');

  applySavedLanguage(doc);
  lap('language');
  setupMainMenu(doc);
  lap('main menu');
  setupThemeControls();
  doc.getElementById('language-select')?.addEventListener('change', () => handleLanguageChange(doc));
  setupInfoDialogs();
  setupHardwareSettingsDialog();
  setupCompileErrorDialog();
  setupDraggableEditorDialogs(doc);
  keepDialogTooltipsInside(doc);
  setupDialogOpeners(doc);
  setupTabBar();
  setupNewProgramDialog();
  setupHistoryButtons();
  setupProgramFileCommands();
  setupAppClose(doc);
  setupSnapshots(doc);
  setupSaveShortcut(doc);
  setupProjects(doc);
  lap('shell and documents');

  registerEditors();
  for (const editor of editors()) {
    editor.start?.(doc);
    lap(`editor ${editor.mode}`);
  }
  setupBuildArea(doc);
  setupRunArea(doc);
  provideTour();
  lap('build, run and tour');
  // every entry point has its provider from here on
  sealHooks();

  applySavedTheme();
  applySavedCrtMode();
  lap('theme');
  try {
    await applySavedUiSettings({ hostAnswer: hostSettings });
  } catch (err) {
    // an area that fails to take its settings must not keep the page from starting
    console.error('Restoring the settings failed', err);
  }
  lap('saved settings, with the host\'s answer');
  applyTranslations(doc);
  lap('translations');
  _updateEditorModeIndicator();
  applyZoom();
  updateEmulatorStatus();
  setupMouseDnd(doc);
  syncMnemonicMenu();
  renderOutputMode();
  renderMemoryStrip();
  lap('views');

  // tool paths and folders arrive when the host answers; a failing getter leaves its preview empty
  for (const load of [loadViceConfig, loadExomizerConfig, loadDebuggerConfig, loadWorkingFolderConfig]) {
    load().catch(() => {});
  }

  getAppVersionText().then((version) => {
    for (const id of ['splash-version', 'about-version']) {
      const line = doc.getElementById(id);
      if (line) line.textContent = version;
    }
  });

  const restarted = restartedByHost(doc);
  runSplash({ afterHide: () => (restarted ? _showMessage(t('viewRestartedMsg')) : showCustomerMessageIfNeeded()) });
  setupDocumentHandlers(doc);
  lap('splash');

  _tutLoadProgress();
  _initTutorialEvents();
  lap('tutorials');
  createFirstTab();
  lap('first tab');
  renderOriginPreview();
  renderEmulatorRunHint();
  renderMemoryStrip();
  renderProgram();
  _historySyncCurrent();
  lap('first render');
  doc.documentElement.dataset.started = 'true';
}
