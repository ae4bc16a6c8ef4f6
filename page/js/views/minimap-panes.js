// The block list's minimap and the drawing of the text editor's: each draws
// at most once per animation frame, on the canvas beside its document.

import { doc } from '../model/state.js';
import { pageState } from '../shell/page-state.js';
import {
  drawBlockMinimap, drawTextMinimap, minimapGeometry, scrollTopForPointer, attachMinimapPointer, BLOCK_MINIMAP, TEXT_MINIMAP,
} from './minimap.js';
import { saveUiSettings } from '../shell/settings.js';
import { displayLines } from '../text/view-state.js';

const byId = (id) => globalThis.document?.getElementById(id) ?? null;
const blockList = () => byId('program-list');
const panel = () => byId('program-panel');

let blockFrame = 0;
let textFrame = 0;
// watches a block list that has no height (before its first layout, or hidden
// while another editor is shown) and draws the minimap once it gets one
let heightWatch = null;

function drawWhenListHasHeight(list) {
  if (heightWatch || !globalThis.ResizeObserver) return;
  heightWatch = new ResizeObserver(() => {
    if (!(list.clientHeight > 0)) return;
    heightWatch.disconnect();
    heightWatch = null;
    _blockScheduleMinimapRedraw();
  });
  heightWatch.observe(list);
}

export function _blockDrawMinimap() {
  const canvas = byId('block-minimap');
  const list = blockList();
  if (!canvas || !list || !pageState.editorSettings.blockMinimap) return;
  const height = list.clientHeight;
  if (!(height > 0)) {
    // nothing to draw until the list is laid out: no clock runs meanwhile
    drawWhenListHasHeight(list);
    return;
  }
  canvas.style.height = `${height}px`;
  drawBlockMinimap(canvas, doc.program, list, height);
}

const frame = (fn) => (globalThis.requestAnimationFrame ?? ((f) => setTimeout(f, 16)))(fn);
const cancelFrame = (id) => (globalThis.cancelAnimationFrame ?? clearTimeout)(id);

export function _blockScheduleMinimapRedraw() {
  if (!pageState.editorSettings.blockMinimap) return;
  if (blockFrame) cancelFrame(blockFrame);
  blockFrame = frame(() => {
    blockFrame = 0;
    _blockDrawMinimap();
  });
}

function setButton(id, on) {
  const button = byId(id);
  if (!button) return;
  button.setAttribute('aria-pressed', on ? 'true' : 'false');
  button.classList.toggle('expert-hl-toggle--on', on);
}

let canvasObserver = null;

export function _blockApplyMinimap() {
  const on = Boolean(pageState.editorSettings.blockMinimap);
  panel()?.classList.toggle('block-show-minimap', on);
  const canvas = byId('block-minimap');
  if (canvas) canvas.hidden = !on;
  setButton('block-minimap-btn', on);
  if (canvas && globalThis.ResizeObserver) {
    if (on && !canvasObserver) {
      canvasObserver = new ResizeObserver(() => _blockScheduleMinimapRedraw());
      canvasObserver.observe(canvas);
    } else if (!on && canvasObserver) {
      canvasObserver.disconnect();
      canvasObserver = null;
    }
  }
  if (on) setTimeout(() => _blockDrawMinimap(), 0);
}

/** Scrolls the block list so that the block under window coordinate `clientY` comes to the middle. */
export function _bmScrollToY(clientY) {
  const canvas = byId('block-minimap');
  const list = blockList();
  if (!canvas || !list || !doc.program.length) return;
  const { perEntry } = BLOCK_MINIMAP;
  const g = minimapGeometry({ entries: doc.program.length, perEntry, height: list.clientHeight, scrollTop: list.scrollTop,
    scrollHeight: list.scrollHeight, clientHeight: list.clientHeight });
  list.scrollTop = scrollTopForPointer(g, clientY - canvas.getBoundingClientRect().top, perEntry, list.clientHeight);
}

// ---------------------------------------------------------------- the text editor's minimap

export function _expertDrawMinimap() {
  if (textFrame) cancelFrame(textFrame);
  textFrame = frame(() => {
    textFrame = 0;
    const canvas = byId('expert-minimap');
    const editor = byId('expert-editor');
    const wrap = byId('expert-editor-wrap');
    if (!canvas || !editor || !wrap || !pageState.editorSettings.expertMinimap) return;
    // the editor's lines as it keeps them: the field's whole text is neither copied nor split
    drawTextMinimap(canvas, displayLines(), editor, TEXT_MINIMAP.width, wrap.clientHeight);
  });
}

/** Scrolls the text editor so that the line under window coordinate `clientY` comes to the middle. */
export function _mmScrollToY(clientY) {
  const canvas = byId('expert-minimap');
  const editor = byId('expert-editor');
  if (!canvas || !editor) return;
  const { perEntry } = TEXT_MINIMAP;
  const entries = Math.max(1, editor.value.split('\n').length);
  const height = canvas.clientHeight;
  const g = minimapGeometry({ entries, perEntry, height, scrollTop: editor.scrollTop, scrollHeight: editor.scrollHeight,
    clientHeight: editor.clientHeight });
  editor.scrollTop = scrollTopForPointer(g, clientY - canvas.getBoundingClientRect().top, perEntry, editor.clientHeight);
}

/** Wires the block minimap's button, scrolling, size changes and pointer; call once at start-up. */
export function setupMinimaps(page) {
  page.getElementById('block-minimap-btn')?.addEventListener('click', () => {
    pageState.editorSettings.blockMinimap = !pageState.editorSettings.blockMinimap;
    _blockApplyMinimap();
    saveUiSettings();
  });
  page.getElementById('program-list')?.addEventListener('scroll', () => _blockScheduleMinimapRedraw(), { passive: true });
  const blockCanvas = page.getElementById('block-minimap');
  if (blockCanvas) attachMinimapPointer(blockCanvas, () => pageState.editorSettings.blockMinimap, _bmScrollToY);
  const textCanvas = page.getElementById('expert-minimap');
  if (textCanvas) attachMinimapPointer(textCanvas, () => Boolean(pageState.editorSettings.expertMinimap), _mmScrollToY);
  const view = page.defaultView;
  if (view?.ResizeObserver && panel()) new view.ResizeObserver(() => _blockScheduleMinimapRedraw()).observe(panel());
}
