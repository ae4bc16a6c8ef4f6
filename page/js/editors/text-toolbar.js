// The text editor's toolbar toggles and resizable panes, the Orvane editor's
// minimap dragging (its pane resizers are the Orvane panel's own), and the menu's project entries, which
// act for the editor on screen. Every toggle that is a setting saves the
// settings record; pane sizes are saved when a drag ends.
import { pageState } from '../shell/page-state.js';
import { editorShown, editorOf } from '../shell/editors.js';
import {
  _expertResetRegionHighlight, _expertApplyHighlight, _expertAcHide, _expertAcUpdate, _expertApplyLineNumbers,
} from '../text/editor-view.js';
import { loadProjectFromFile, saveProjectToFile } from '../docs/program-file.js';
import { setToggleLook, bindDrag } from '../text/pane-controls.js';
import { textDisasmWidth, textSymbolsHeight, nqMinimapOffset, nqMinimapScrollTop } from '../text/pane-limits.js';
import { _expertLoadAsm, _expertSaveAsm } from './asm-files.js';
import { _expertOpenProject, _expertSaveProject, _closeProject, _expertRenderProjectTree } from '../docs/projects.js';
import { _expertRenderSymbols } from '../docs/symbols.js';
import { _expertDrawMinimap } from '../views/minimap-panes.js';
import { _expertRenderSidePanes } from '../views/output-panes.js';
import { saveUiSettings } from '../shell/settings.js';

const byId = (id) => globalThis.document?.getElementById(id) ?? null;
const save = () => saveUiSettings();
const windowWidth = () => globalThis.window?.innerWidth ?? 1280;

function showElement(id, on) {
  const node = byId(id);
  if (node) node.hidden = !on;
}

function applyPalette() {
  const on = Boolean(pageState.editorSettings.expertPaletteVisible);
  globalThis.document?.body?.classList.toggle('expert-show-palette', on);
  byId('palette-panel')?.classList.toggle('expert-show-palette', on);
}

function applyDisasm() {
  const on = Boolean(pageState.editorSettings.expertDisasmVisible);
  showElement('expert-disasm-pane', on);
  showElement('expert-disasm-resizer', on);
  const pane = byId('expert-disasm-pane');
  if (on && pane) pane.style.width = `${pageState.editorSettings.expertDisasmWidth}px`;
  if (on) _expertRenderSidePanes();
}

function applyMonitor() {
  const on = Boolean(pageState.editorSettings.expertMonitorVisible);
  showElement('expert-monitor-pane', on);
  if (on) _expertRenderSidePanes();
}

/** Shows or hides the text editor's minimap as its setting says. */
export function _expertApplyMinimap() {
  const on = Boolean(pageState.editorSettings.expertMinimap);
  byId('expert-editor-wrap')?.classList.toggle('expert-show-minimap', on);
  showElement('expert-minimap', on);
  setToggleLook('expert-minimap-btn', on);
  if (on) _expertDrawMinimap();
}

function applySymbolsHeight() {
  const symbols = byId('expert-project-symbols');
  if (symbols) symbols.style.height = `${pageState.editorSettings.expertProjectSymbolsHeight}px`;
}

function applyProject() {
  const on = Boolean(pageState.editorSettings.expertProjectVisible);
  showElement('expert-project-panel', on);
  if (!on) return;
  _expertRenderProjectTree();
  _expertRenderSymbols();
  applySymbolsHeight();
}

/**
 * The toolbar's toggles: the button, the flag it flips, and the work that
 * follows the flip (the button's look is set for every one).
 */
export const TEXT_TOGGLES = [
  ['expert-palette-btn', 'expertPaletteVisible', applyPalette],
  ['expert-palette-sync-btn', 'expertPaletteSyncEnabled', () => {}],
  ['expert-region-selection-btn', 'expertRegionSelectionEnabled', () => {
    _expertResetRegionHighlight();
    _expertApplyHighlight();
  }],
  ['expert-autocomplete-btn', 'expertAutocompleteEnabled', () => {
    if (pageState.editorSettings.expertAutocompleteEnabled) _expertAcUpdate();
    else _expertAcHide();
  }],
  ['expert-disasm-btn', 'expertDisasmVisible', applyDisasm],
  ['expert-monitor-btn', 'expertMonitorVisible', applyMonitor],
  ['expert-line-numbers-btn', 'expertLineNumbers', _expertApplyLineNumbers],
  ['expert-minimap-btn', 'expertMinimap', _expertApplyMinimap],
  ['expert-project-btn', 'expertProjectVisible', applyProject],
];

// the follow-ups that show what a flag says, run again when the settings are restored
const SHOWN_BY_FLAG = new Set([applyPalette, applyDisasm, applyMonitor, _expertApplyLineNumbers, _expertApplyMinimap, applyProject]);

/** Shows the panes and button looks the flags say (the settings restore, the text editor shown). */
export function applyExpertPaneSettings() {
  for (const [id, flag, follow] of TEXT_TOGGLES) {
    setToggleLook(id, pageState.editorSettings[flag]);
    if (SHOWN_BY_FLAG.has(follow)) follow();
  }
}

// ---------- resizers ----------

const heightOf = (id) => byId(id)?.clientHeight ?? 0;

function bindTextResizers(doc) {
  bindDrag(doc.getElementById('expert-disasm-resizer'), {
    read: () => pageState.editorSettings.expertDisasmWidth,
    size: (s, ev) => textDisasmWidth({ startWidth: s.value, startX: s.x, x: ev.clientX, windowWidth: windowWidth() }),
    apply: (w) => {
      pageState.editorSettings.expertDisasmWidth = w;
      const pane = byId('expert-disasm-pane');
      if (pane) pane.style.width = `${w}px`;
    },
  });
  bindDrag(doc.getElementById('expert-project-splitter'), {
    read: () => pageState.editorSettings.expertProjectSymbolsHeight,
    size: (s, ev) => textSymbolsHeight({ startHeight: s.value, startY: s.y, y: ev.clientY, panelHeight: heightOf('expert-project-panel') }),
    apply: (h) => {
      pageState.editorSettings.expertProjectSymbolsHeight = h;
      applySymbolsHeight();
    },
  });
}

// Pressing and dragging on the Orvane minimap centres the pointed line.
function bindOrvaneMinimap(doc) {
  const canvas = doc.getElementById('nq-minimap');
  const editor = doc.getElementById('nq-editor');
  if (!canvas || !editor) return;
  const lineHeight = () => parseFloat(globalThis.getComputedStyle?.(editor)?.lineHeight) || 20;
  const scrollTo = (ev) => {
    const lh = lineHeight();
    const offset = nqMinimapOffset({
      lineCount: editor.value.split('\n').length, minimapHeight: canvas.clientHeight, scrollTop: editor.scrollTop,
      clientHeight: editor.clientHeight, lineHeight: lh,
    });
    editor.scrollTop = nqMinimapScrollTop({
      pointerY: ev.clientY, minimapTop: canvas.getBoundingClientRect().top, offset, lineHeight: lh, clientHeight: editor.clientHeight,
    });
    editorOf('nq')?.drawMinimap();
  };
  let dragging = false;
  canvas.addEventListener('pointerdown', (ev) => {
    if (canvas.hidden) return;
    dragging = true;
    canvas.setPointerCapture?.(ev.pointerId);
    scrollTo(ev);
  });
  canvas.addEventListener('pointermove', (ev) => {
    if (dragging) scrollTo(ev);
  });
  const stop = () => {
    dragging = false;
  };
  canvas.addEventListener('pointerup', stop);
  canvas.addEventListener('pointercancel', stop);
  const view = doc.defaultView;
  if (view?.ResizeObserver) new view.ResizeObserver(() => editorOf('nq')?.drawMinimap()).observe(canvas.parentElement ?? canvas);
}

// ---------- the menu's project entries ----------

/** "Open project": the Orvane editor's, the text editor's multi-file project, or a program file. */
export function openProjectForMode() {
  if (editorShown('nq')) return editorOf('nq')?.openProject();
  if (editorShown('expert')) return _expertOpenProject();
  return loadProjectFromFile();
}

/** "Save project": in the text editor it always asks for a new place. */
export function saveProjectForMode() {
  if (editorShown('nq')) return editorOf('nq')?.saveProject();
  if (editorShown('expert')) return _expertSaveProject({ asNew: true });
  return saveProjectToFile();
}

function bindMenu(doc) {
  doc.getElementById('menu-open-project')?.addEventListener('click', () => { openProjectForMode(); });
  doc.getElementById('menu-save-project')?.addEventListener('click', () => { saveProjectForMode(); });
  doc.getElementById('menu-close-project')?.addEventListener('click', () => { _closeProject(); });
}

/** Wires the toolbar toggles, the panes, the Orvane minimap, and the menu's project entries. */
export function setupTextToolbar(doc = globalThis.document) {
  for (const [id, flag, follow] of TEXT_TOGGLES) {
    doc.getElementById(id)?.addEventListener('click', () => {
      pageState.editorSettings[flag] = !pageState.editorSettings[flag];
      setToggleLook(id, pageState.editorSettings[flag]);
      follow();
      save();
    });
  }
  doc.getElementById('expert-load-asm-btn')?.addEventListener('click', () => { _expertLoadAsm(); });
  doc.getElementById('expert-save-asm-btn')?.addEventListener('click', () => { _expertSaveAsm(false); });
  doc.getElementById('expert-save-asm-as-btn')?.addEventListener('click', () => { _expertSaveAsm(true); });
  bindTextResizers(doc);
  bindOrvaneMinimap(doc);
  bindMenu(doc);
}
