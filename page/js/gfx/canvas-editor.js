// The character canvas dialog: draws the canvas model and turns pointer strokes,
// buttons and keys into its operations.
import { provide } from '../shell/hooks.js';
import { openerName } from '../shell/areas.js';
import { _CE_COLORS, CE_RGB, fillColorSelect } from './palettes.js';
import {
  createCanvasState, ccWidth, CC_HEIGHT, ccPixelColor, ccPushUndo, ccUndo, ccRedo, ccStroke, ccFill, ccSpray,
  ccShapePoints, ccCommitShape, ccPickColor, ccSetShared, ccSetMulticolor, ccClear, ccCharsetFile, _ccExportMapColor, ccLoad,
} from './canvas-model.js';
import { bindStroke, eventCell, drawPreview, bindEditorKeys } from './paint-kit.js';
import { _saveBinFile } from './save-bin.js';
import {
  bindFileLoad, openEditorDialog, buildSwatches, markSwatch, _toolDropdownSetOpen, _toolDropdownSyncActive,
} from './editor-ui.js';

/** The canvas state, created on first use. */
export let cc = null;
const state = () => (cc ??= createCanvasState());

let doc = null;
const byId = (id) => doc?.getElementById(id) ?? null;
const PIXEL = 6;
const SHAPES = new Set(['line', 'rect', 'oval']);
let preview = null; // { tool, from, to }

/** Draws the picture (and a shape preview) into a 768 x 768 canvas. */
export function renderCanvasTo(ctx, s, shape = null) {
  const w = ccWidth(s);
  const sx = s.multicolor ? PIXEL * 2 : PIXEL;
  const img = ctx.createImageData(768, 768);
  const out = img.data;
  for (let y = 0; y < CC_HEIGHT; y++) {
    for (let x = 0; x < w; x++) {
      const [r, g, b] = CE_RGB[ccPixelColor(s, x, y)];
      for (let dy = 0; dy < PIXEL; dy++) {
        let i = ((y * PIXEL + dy) * 768 + x * sx) * 4;
        for (let dx = 0; dx < sx; dx++, i += 4) {
          out[i] = r;
          out[i + 1] = g;
          out[i + 2] = b;
          out[i + 3] = 255;
        }
      }
    }
  }
  ctx.putImageData(img, 0, 0);
  if (s.grid) {
    ctx.fillStyle = 'rgba(255,255,255,0.25)';
    for (let i = 1; i < 16; i++) {
      ctx.fillRect(i * 48, 0, 1, 768);
      ctx.fillRect(0, i * 48, 768, 1);
    }
  }
  if (shape) drawPreview(ctx, ccShapePoints(s, shape.tool, shape.from, shape.to), sx, PIXEL, _CE_COLORS[s.color], 0.55);
}

function render() {
  const ctx = byId('cc-canvas')?.getContext?.('2d');
  if (ctx) renderCanvasTo(ctx, state(), preview);
}

function syncControls() {
  const s = state();
  for (const [id, key] of [['cc-bg-color', 'bg'], ['cc-mc1-color', 'mc1'], ['cc-mc2-color', 'mc2']]) {
    const sel = byId(id);
    if (sel) sel.value = String(s[key]);
  }
  markSwatch(byId('cc-palette'), s.color);
  for (const b of doc.querySelectorAll('[data-cc-tool]')) b.classList.toggle('is-active', b.dataset.ccTool === s.tool);
  const mc = byId('cc-multicolor');
  if (mc) mc.checked = s.multicolor;
  const grid = byId('cc-grid');
  if (grid) grid.checked = s.grid;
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
      if (s.tool === 'pencil' || s.tool === 'eraser') ccStroke(s, null, cell);
      else if (s.tool === 'spray') ccSpray(s, cell[0], cell[1]);
      else if (s.tool === 'fill') ccFill(s, cell[0], cell[1]);
      else if (SHAPES.has(s.tool)) preview = { tool: s.tool, from: cell, to: cell };
      render();
    },
    move: (cell) => {
      const s = state();
      if (s.tool === 'pencil' || s.tool === 'eraser') ccStroke(s, last, cell);
      else if (s.tool === 'spray') ccSpray(s, cell[0], cell[1]);
      else if (preview) preview.to = cell;
      else return;
      last = cell;
      render();
    },
    up: (cell) => {
      if (preview) {
        ccCommitShape(state(), preview.tool, preview.from, cell ?? preview.to);
        preview = null;
        render();
      }
    },
    cancel: () => {
      preview = null;
      render();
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
  for (const [id, key] of [['cc-bg-color', 'bg'], ['cc-mc1-color', 'mc1'], ['cc-mc2-color', 'mc2']]) {
    const sel = byId(id);
    fillColorSelect(sel, state()[key]);
    sel?.addEventListener('change', () => {
      ccSetShared(state(), key, Number(sel.value));
      refresh();
    });
  }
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
    ccSetMulticolor(state(), ev.target.checked);
    refresh();
  });
  byId('cc-grid')?.addEventListener('change', (ev) => {
    state().grid = ev.target.checked;
    render();
  });
  byId('cc-save-charset')?.addEventListener('click', () => { _saveBinFile(ccCharsetFile(state()), 'charset-canvas.bin'); });
  byId('cc-save-map')?.addEventListener('click', () => { _saveBinFile(_ccExportMapColor(state()), 'charset-canvas-map-color.bin'); });
  bindFileLoad(byId('cc-load-bin'), byId('cc-load-file'), (bytes) => {
    ccLoad(state(), bytes);
    refresh();
  });
  bindCanvas();
  bindEditorKeys(dialog, { undo, redo });
}
