// The Orvane editor's panel: its view switches, side panels, sizes, font size
// and status line. The switches that are settings live in `pageState.editorSettings`
// (saved with the settings record); the others in `nqView` for the page's
// lifetime. The grid of the panel follows its classes (see style.css).
import { editorOf } from '../shell/editors.js';
import { bindText, unbindText } from '../shell/bound-texts.js';
import { pageState } from '../shell/page-state.js';
import { setToggleLook, bindDrag, bindKeys } from '../text/pane-controls.js';
import { nqDisasmWidth, nqDisasmPaneWidth, nqCommandListHeight, nqSymbolsHeight } from '../text/pane-limits.js';
import { _nqRenderCommandReference } from './reference-panel.js';
import { openOrvaneManual } from '../shell/info-dialogs.js';
import { saveUiSettings } from '../shell/settings.js';

/** The font sizes the editor takes, in pixels. */
export const NQ_FONT_RANGE = Object.freeze({ least: 8, most: 28 });
/** The smallest command list and symbol list, in pixels. */
export const NQ_LEAST_COMMAND_LIST = 80;
export const NQ_LEAST_SYMBOLS = 48;

/** The view state that is not saved: it starts afresh with every page. */
export const nqView = {
  highlightEnabled: true,
  linesEnabled: true,
  minimapEnabled: true,
  verbose: false,
  disasmVisible: false,
  monitorVisible: false,
};

const doc = () => globalThis.document ?? null;
const byId = (id) => doc()?.getElementById(id) ?? null;
const panel = () => byId('nq-panel');
const save = () => saveUiSettings();
const setPanelVar = (name, px) => panel()?.style.setProperty(name, `${px}px`);
const show = (id, on) => {
  const el = byId(id);
  if (el) el.hidden = !on;
};

// what the status bar shows, kept as the function that writes it where it is
// made of the interface's texts, so a language switch writes it anew
let statusText = null;

/**
 * Shows a text in the status bar, in the error colour when `error`. The text
 * may be given as a function that makes it: a switch of the interface
 * language then shows it in the new language (`_nqRewriteStatus`).
 * @param {string | (() => string)} text
 */
export function _nqSetStatus(text, error = false) {
  const status = byId('nq-status');
  if (!status) return;
  unbindText(status);
  statusText = typeof text === 'function' ? text : null;
  status.textContent = String((statusText ? statusText() : text) ?? '');
  status.classList.toggle('is-error', Boolean(error));
}

/** Writes the status bar's text anew in the interface language, where it was made of the interface's texts. */
export function _nqRewriteStatus() {
  const status = byId('nq-status');
  if (status && statusText) status.textContent = String(statusText() ?? '');
}

/** Marks a toolbar switch on or off. */
export const _nqSetToggle = (id, on) => setToggleLook(id, on);

/** Shows the project view and the command panel by their flags; saves the settings when `persist`. */
export function _nqApplyLeftViews(persist = true) {
  const project = Boolean(pageState.editorSettings.nqProjectVisible);
  const commands = Boolean(pageState.editorSettings.nqCommandsVisible);
  show('nq-project-view', project);
  show('nq-commands-panel', commands);
  panel()?.classList.toggle('nq-show-project', project);
  panel()?.classList.toggle('nq-show-commands', commands);
  _nqSetToggle('nq-project-btn', project);
  _nqSetToggle('nq-help-btn', commands);
  if (commands) _nqRenderCommandReference(doc());
  // the symbol list is not kept while hidden: shown again, it reads the source anew
  if (project) editorOf('nq')?.renderProjectSymbols();
  if (persist) save();
}

/** Publishes the command list's height, at least 80 pixels. */
export function _nqApplyCommandListHeight() {
  pageState.editorSettings.nqCommandListHeight = Math.max(NQ_LEAST_COMMAND_LIST, Number(pageState.editorSettings.nqCommandListHeight) || 0);
  setPanelVar('--nq-command-list-height', pageState.editorSettings.nqCommandListHeight);
}

/** Publishes the symbol list's height, at least 48 pixels. */
export function _nqApplyProjectSymbolsHeight() {
  pageState.editorSettings.nqProjectSymbolsHeight = Math.max(NQ_LEAST_SYMBOLS, Number(pageState.editorSettings.nqProjectSymbolsHeight) || 0);
  setPanelVar('--nq-project-symbols-height', pageState.editorSettings.nqProjectSymbolsHeight);
}

const clampFont = (size) => Math.min(NQ_FONT_RANGE.most, Math.max(NQ_FONT_RANGE.least, Math.round(Number(size) || 14)));

/** Sets the font size on the editor, its highlight layer and its gutter. */
export function _nqApplyFontSize() {
  pageState.editorSettings.nqFontSize = clampFont(pageState.editorSettings.nqFontSize);
  setPanelVar('--nq-font-size', pageState.editorSettings.nqFontSize);
  for (const id of ['nq-editor', 'nq-highlight', 'nq-line-numbers']) {
    const el = byId(id);
    if (el) el.style.fontSize = `${pageState.editorSettings.nqFontSize}px`;
  }
  editorOf('nq')?.redraw();
}

/** Font size + delta, held between 8 and 28; applied and saved. */
export function _nqZoom(delta) {
  pageState.editorSettings.nqFontSize = clampFont(pageState.editorSettings.nqFontSize + delta);
  _nqApplyFontSize();
  save();
}

function applyLines() {
  panel()?.classList.toggle('nq-show-lines', nqView.linesEnabled);
  _nqSetToggle('nq-lines-btn', nqView.linesEnabled);
}

function applyMinimap() {
  panel()?.classList.toggle('nq-show-minimap', nqView.minimapEnabled);
  _nqSetToggle('nq-minimap-btn', nqView.minimapEnabled);
  if (nqView.minimapEnabled) editorOf('nq')?.drawMinimap();
}

function applyOutput() {
  panel()?.classList.toggle('nq-hide-output', !pageState.editorSettings.nqOutputVisible);
  _nqSetToggle('nq-output-btn', pageState.editorSettings.nqOutputVisible);
}

// The right column's machine pane: the disassembly or the monitor, never both.
function applyMachinePane() {
  const shown = nqView.disasmVisible || nqView.monitorVisible;
  show('nq-disasm-panel', nqView.disasmVisible);
  show('nq-monitor-panel', nqView.monitorVisible);
  show('nq-panels-resizer', shown);
  panel()?.classList.toggle('nq-show-disasm', shown);
  _nqSetToggle('nq-disasm-btn', nqView.disasmVisible);
  _nqSetToggle('nq-monitor-btn', nqView.monitorVisible);
  if (shown) editorOf('nq')?.renderSidePanes();
}

const local = (key) => ({ get: () => nqView[key], set: (on) => { nqView[key] = on; } });
const stored = (key) => ({ get: () => Boolean(pageState.editorSettings[key]), set: (on) => { pageState.editorSettings[key] = on; } });

/**
 * The view switches: button, where the flag lives, what follows a flip, and
 * whether the flip is saved. `_nqApplyLeftViews` saves by itself.
 */
export const NQ_SWITCHES = Object.freeze([
  { id: 'nq-hl-btn', flag: local('highlightEnabled'), follow: () => editorOf('nq')?.redraw(), saved: false },
  { id: 'nq-lines-btn', flag: local('linesEnabled'), follow: applyLines, saved: false },
  { id: 'nq-minimap-btn', flag: local('minimapEnabled'), follow: applyMinimap, saved: false },
  { id: 'nq-project-btn', flag: stored('nqProjectVisible'), follow: () => _nqApplyLeftViews(false), saved: true },
  { id: 'nq-help-btn', flag: stored('nqCommandsVisible'), follow: () => _nqApplyLeftViews(false), saved: true },
  { id: 'nq-explicit-btn', flag: stored('nqExplicit'), follow: () => {}, saved: true },
  { id: 'nq-output-btn', flag: stored('nqOutputVisible'), follow: applyOutput, saved: true },
  { id: 'nq-autocomplete-btn', flag: stored('nqAutocompleteEnabled'), follow: () => {}, saved: true },
]);

/** Flips one switch of the table by its button. */
export function nqFlipSwitch(id) {
  const entry = NQ_SWITCHES.find((s) => s.id === id);
  if (!entry) return;
  entry.flag.set(!entry.flag.get());
  _nqSetToggle(id, entry.flag.get());
  entry.follow();
  if (entry.saved) save();
}

/**
 * The Breakpoints button: the gutter is where breakpoints are set, so it is
 * shown at once and the line-number switch is marked with it.
 */
export function nqShowBreakpointGutter() {
  nqView.linesEnabled = true;
  applyLines();
  _nqSetToggle('nq-breakpoints-btn', true);
  _nqApplyLeftViews(true);
  editorOf('nq')?.redraw();
}

/** Shows or hides a machine pane; showing one hides the other. */
export function nqShowMachinePane(kind, on) {
  nqView.disasmVisible = kind === 'disasm' ? Boolean(on) : false;
  nqView.monitorVisible = kind === 'monitor' ? Boolean(on) : false;
  applyMachinePane();
}

/** The panel's classes, marks, sizes and font size from the current state (the side panels are not saved here). */
export function applyOrvaneSettings() {
  setPanelVar('--nq-disasm-width', Math.max(180, Number(pageState.editorSettings.nqDisasmWidth) || 660));
  setPanelVar('--nq-disasm-pane-width', Math.max(120, Number(pageState.editorSettings.nqDisasmPaneWidth) || 370));
  applyLines();
  applyMinimap();
  applyOutput();
  applyMachinePane();
  for (const { id, flag } of NQ_SWITCHES) _nqSetToggle(id, flag.get());
  _nqSetToggle('nq-verbose-btn', nqView.verbose);
  _nqApplyLeftViews(false);
  _nqApplyCommandListHeight();
  _nqApplyProjectSymbolsHeight();
  _nqApplyFontSize();
}

// ---------- drag handles ----------

const heightOf = (id) => byId(id)?.clientHeight ?? 0;
const windowWidth = () => globalThis.window?.innerWidth ?? 1280;

function commandListTop() {
  const list = byId('nq-command-list');
  const view = byId('nq-commands-panel');
  if (!list || !view) return 0;
  return Math.max(0, list.getBoundingClientRect().top - view.getBoundingClientRect().top);
}

const setCommandListHeight = (h) => {
  pageState.editorSettings.nqCommandListHeight = h;
  _nqApplyCommandListHeight();
};
const setSymbolsHeight = (h) => {
  pageState.editorSettings.nqProjectSymbolsHeight = h;
  _nqApplyProjectSymbolsHeight();
};

function bindHandles(page) {
  bindDrag(page.getElementById('nq-disasm-resizer'), {
    read: () => pageState.editorSettings.nqDisasmWidth,
    size: (s, ev) => nqDisasmWidth({
      startWidth: s.value, startX: s.x, x: ev.clientX, windowWidth: windowWidth(),
      projectShown: Boolean(pageState.editorSettings.nqProjectVisible), commandsShown: Boolean(pageState.editorSettings.nqCommandsVisible),
    }),
    apply: (w) => {
      pageState.editorSettings.nqDisasmWidth = w;
      setPanelVar('--nq-disasm-width', w);
    },
  });
  bindDrag(page.getElementById('nq-panels-resizer'), {
    read: () => pageState.editorSettings.nqDisasmPaneWidth,
    size: (s, ev) => nqDisasmPaneWidth({ startWidth: s.value, startX: s.x, x: ev.clientX, panelsWidth: byId('nq-output-panels')?.clientWidth }),
    apply: (w) => {
      pageState.editorSettings.nqDisasmPaneWidth = w;
      setPanelVar('--nq-disasm-pane-width', w);
    },
  });
  const commands = page.getElementById('nq-command-resizer');
  bindDrag(commands, {
    read: () => pageState.editorSettings.nqCommandListHeight,
    size: (s, ev) => nqCommandListHeight({
      startHeight: s.value, startY: s.y, y: ev.clientY, viewHeight: heightOf('nq-commands-panel'), listTop: commandListTop(),
    }),
    apply: setCommandListHeight,
  });
  // the keys have no upper limit: a list taller than its view scrolls
  bindKeys(commands, {
    read: () => pageState.editorSettings.nqCommandListHeight, clampTo: (h) => Math.max(NQ_LEAST_COMMAND_LIST, h), apply: setCommandListHeight, grow: 'ArrowDown',
  });
  const symbols = page.getElementById('nq-symbols-splitter');
  bindDrag(symbols, {
    read: () => pageState.editorSettings.nqProjectSymbolsHeight,
    size: (s, ev) => nqSymbolsHeight({ startHeight: s.value, startY: s.y, y: ev.clientY, viewHeight: heightOf('nq-project-view') }),
    apply: setSymbolsHeight,
  });
  bindKeys(symbols, {
    read: () => pageState.editorSettings.nqProjectSymbolsHeight, clampTo: (h) => Math.max(NQ_LEAST_SYMBOLS, h), apply: setSymbolsHeight, grow: 'ArrowUp',
  });
}

// ---------- start-up ----------

/** Binds the panel's switches, zoom, manual button, command search and drag handles. */
export function setupOrvanePanel(page = globalThis.document) {
  if (!page) return;
  // the first status, in the interface language until the first message
  const status = page.getElementById('nq-status');
  if (status) bindText(status, ['text'], 'nqStatusReady');
  const on = (id, fn) => page.getElementById(id)?.addEventListener('click', fn);
  for (const { id } of NQ_SWITCHES) on(id, () => nqFlipSwitch(id));
  on('nq-breakpoints-btn', nqShowBreakpointGutter);
  on('nq-verbose-btn', () => {
    nqView.verbose = !nqView.verbose;
    _nqSetToggle('nq-verbose-btn', nqView.verbose);
  });
  on('nq-disasm-btn', () => nqShowMachinePane('disasm', !nqView.disasmVisible));
  on('nq-monitor-btn', () => nqShowMachinePane('monitor', !nqView.monitorVisible));
  on('nq-zoom-in-btn', () => _nqZoom(1));
  on('nq-zoom-out-btn', () => _nqZoom(-1));
  // the manual opens in the desktop's viewer; why it did not stays in the status line
  on('nq-manual-btn', async () => {
    const failed = await openOrvaneManual();
    if (failed) _nqSetStatus(failed, true);
  });
  page.getElementById('nq-command-search')?.addEventListener('input', () => _nqRenderCommandReference(page));
  bindHandles(page);
  // tooltips come from the accessible names; a title would show a second one
  for (const el of page.querySelectorAll('#nq-panel [aria-label][title]')) el.removeAttribute('title');
  applyOrvaneSettings();
}
