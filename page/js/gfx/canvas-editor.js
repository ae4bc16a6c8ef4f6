// The character canvas dialog: draws the canvas model and turns pointer strokes,
// buttons and keys into its operations.
import { provide } from '../shell/hooks.js';
import { openerName } from '../shell/areas.js';
import { _CE_COLORS, CE_PIXEL32, pixelWords } from './palettes.js';
import {
  createCanvasState, ccWidth, CC_HEIGHT, ccCharPixels, ccPushUndo, ccUndo, ccRedo, ccStroke, ccFill, ccSpray,
  ccShapePoints, ccCommitShape, ccPickColor, ccSetShared, ccSetMulticolor, ccClear, ccCharsetFile, _ccExportMapColor, ccLoad,
} from './canvas-model.js';
import {
  bindStroke, eventCell, drawPreview, bindEditorKeys, createPixelView, viewPixels, putView, cellsBox, drawOverlayGrid,
} from './paint-kit.js';
import { _saveBinFile } from './save-bin.js';
import {
  bindFileLoad, judgedLoad, openEditorDialog, buildSwatches, _toolDropdownSetOpen, _toolDropdownSyncActive, bindSharedColourSelects,
  syncPaintControls,
} from './editor-ui.js';
import { judgeCharsetFile } from './load-checks.js';

/** The canvas state, created on first use. */
export let cc = null;
const state = () => (cc ??= createCanvasState());

let doc = null;
const byId = (id) => doc?.getElementById(id) ?? null;
const SHAPES = new Set(['line', 'rect', 'oval']);
let preview = null; // { tool, from, to }

// the picture at its native 128 x 128 pixels; the page shows it at 512 x 512
const view = createPixelView(128, 128);
const SHOWN = 512;
const CHARS = Array.from({ length: 256 }, (_, i) => i);

/** Draws characters `chars` (codes 0-255, or all of them) of the picture into the view's pixels. */
function paintChars(s, out, chars) {
  const words = pixelWords(out);
  const cell = new Uint8Array(64);
  for (const ch of chars ?? CHARS) {
    ccCharPixels(s, ch, cell);
    const ox = (ch & 15) * 8;
    const oy = (ch >> 4) * 8;
    for (let y = 0; y < 8; y++) {
      const i = (oy + y) * 128 + ox;
      for (let x = 0; x < 8; x++) words[i + x] = CE_PIXEL32[cell[y * 8 + x]];
    }
  }
}

/** The characters holding picture pixels `points`. */
function charsOf(s, points) {
  const w = s.multicolor ? 4 : 8;
  const chars = new Set();
  for (const [x, y] of points) if (x >= 0 && y >= 0 && x < ccWidth(s) && y < CC_HEIGHT) chars.add((y >> 3) * 16 + Math.floor(x / w));
  return chars;
}

/**
 * Draws the picture into the canvas: every character, or only `chars` when a
 * stroke changed just those, then the shape preview over it.
 */
export function renderCanvas(chars = null) {
  const ctx = byId('cc-canvas')?.getContext?.('2d');
  if (!ctx) return;
  const s = state();
  if (!view.img) chars = null; // the first drawing draws everything
  paintChars(s, viewPixels(ctx, view), chars);
  putView(ctx, view, chars && cellsBox([...chars].map((ch) => [ch & 15, ch >> 4]), 8));
  if (preview) {
    drawPreview(ctx, ccShapePoints(s, preview.tool, preview.from, preview.to), s.multicolor ? 2 : 1, 1, _CE_COLORS[s.color], 0.55);
    view.marked = true;
  }
}

function render() {
  renderCanvas();
  drawOverlayGrid(byId('cc-overlay'), SHOWN, SHOWN, 16, 16, state().grid ? 'rgba(255,255,255,0.25)' : null);
}

function syncControls() {
  const s = state();
  syncPaintControls(doc, 'cc', s, '[data-cc-tool]', (b) => b.dataset.ccTool);
  _toolDropdownSyncActive('cc-spray-menu', 'data-spray', s.sprayIntensity, doc);
}

function refresh() {
  syncControls();
  render();
}

function bindCanvas() {
  const canvas = byId('cc-canvas');
  if (!canvas) return;
  let last = null;
  bindStroke(canvas, {
    toCell: (ev) => eventCell(canvas, ev, ccWidth(state()), CC_HEIGHT),
    down: (cell) => {
      const s = state();
      ccPushUndo(s);
      last = cell;
      if (s.tool === 'pencil' || s.tool === 'eraser') renderCanvas(charsOf(s, ccStroke(s, null, cell)));
      else if (s.tool === 'spray') renderCanvas(charsOf(s, ccSpray(s, cell[0], cell[1])));
      else if (s.tool === 'fill') {
        ccFill(s, cell[0], cell[1]);
        renderCanvas();
      } else if (SHAPES.has(s.tool)) {
        preview = { tool: s.tool, from: cell, to: cell };
        renderCanvas([]);
      }
    },
    move: (cell) => {
      const s = state();
      let chars = [];
      if (s.tool === 'pencil' || s.tool === 'eraser') chars = charsOf(s, ccStroke(s, last, cell));
      else if (s.tool === 'spray') chars = charsOf(s, ccSpray(s, cell[0], cell[1]));
      else if (preview) preview.to = cell;
      else return;
      last = cell;
      renderCanvas(chars);
    },
    up: (cell) => {
      if (preview) {
        ccCommitShape(state(), preview.tool, preview.from, cell ?? preview.to);
        preview = null;
        renderCanvas();
      }
    },
    cancel: () => {
      preview = null;
      renderCanvas();
    },
  });
}

function undo() {
  if (ccUndo(state())) refresh();
}
function redo() {
  if (ccRedo(state())) refresh();
}

/** Wires the dialog. */
export function setupCharsetCanvasEditor(page = document) {
  doc = page;
  const dialog = byId('charset-canvas-dialog');
  if (!dialog) return;
  provide({ [openerName('charset-canvas-dialog')]: () => openEditorDialog(dialog, refresh) });
  buildSwatches(byId('cc-palette'), _CE_COLORS, 16, (i) => {
    ccPickColor(state(), i);
    refresh();
  });
  bindSharedColourSelects(doc, 'cc', state(), (key, colour) => {
    ccSetShared(state(), key, colour);
    refresh();
  });
  for (const b of dialog.querySelectorAll('[data-cc-tool]')) {
    b.addEventListener('click', (ev) => {
      state().tool = b.dataset.ccTool;
      if (b.id === 'cc-spray-tool') {
        ev.stopPropagation();
        const menu = byId('cc-spray-menu');
        _toolDropdownSetOpen('cc-spray-tool', 'cc-spray-menu', !!menu?.hidden, doc);
      }
      syncControls();
    });
  }
  byId('cc-spray-menu')?.addEventListener('click', (ev) => {
    const item = ev.target.closest('[data-spray]');
    if (!item) return;
    state().sprayIntensity = Number(item.dataset.spray);
    state().tool = 'spray';
    _toolDropdownSetOpen('cc-spray-tool', 'cc-spray-menu', false, doc);
    syncControls();
  });
  dialog.addEventListener('click', (ev) => {
    if (!ev.target.closest('#cc-spray-menu, #cc-spray-tool')) _toolDropdownSetOpen('cc-spray-tool', 'cc-spray-menu', false, doc);
  });
  byId('cc-undo')?.addEventListener('click', undo);
  byId('cc-redo')?.addEventListener('click', redo);
  byId('cc-clear')?.addEventListener('click', () => {
    ccClear(state());
    render();
  });
  byId('cc-multicolor')?.addEventListener('change', (ev) => {
    // turning multicolour on rewrites every colour RAM value: Ctrl+Z brings the colours back
    ccPushUndo(state());
    ccSetMulticolor(state(), ev.target.checked);
    refresh();
  });
  byId('cc-grid')?.addEventListener('change', (ev) => {
    state().grid = ev.target.checked;
    render();
  });
  byId('cc-save-charset')?.addEventListener('click', () => { _saveBinFile(ccCharsetFile(state()), 'charset-canvas.bin'); });
  byId('cc-save-map')?.addEventListener('click', () => { _saveBinFile(_ccExportMapColor(state()), 'charset-canvas-map-color.bin'); });
  bindFileLoad(byId('cc-load-bin'), byId('cc-load-file'), judgedLoad((bytes) => judgeCharsetFile(bytes, { mapsToo: true }), (bytes) => {
    ccLoad(state(), bytes);
    refresh();
  }));
  bindCanvas();
  bindEditorKeys(dialog, { undo, redo });
}
