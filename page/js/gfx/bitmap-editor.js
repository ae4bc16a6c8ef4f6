// The bitmap dialog: the picture lives in an off-screen buffer at its native
// 320 x 200 pixels; a stroke writes only the cells it changed into the buffer and
// copies those, scaled by the zoom without smoothing, into the visible canvas.
// The grid and raster lie on one canvas above it, the selection and the
// previews on the same one, redrawn on their own.
import { provide, call } from '../shell/hooks.js';
import { openerName } from '../shell/areas.js';
import { t, tf } from '../shell/i18n.js';
import { showViceToast } from '../shell/feedback.js';
import { _CE_COLORS, CE_PIXEL32, pixelWords, colourNameKey } from './palettes.js';
import { bindText } from '../shell/bound-texts.js';
import {
  createBitmapState, hgWidth, HG_H, HG_W, _hgGet, hgPushUndo, hgUndo, hgRedo, hgSetPaper, hgClear, hgSetMulti,
  hgShapePoints, hgPaintPoints, hgErasePoints, hgFill, hgCopy, hgPaste, _hgImportBytes, hgImportRGBA, hgExportFile, _hgExportKoala,
  _hgExportBlocks, hgSaveToD64, hgDrawCells, HG_ALL_CELLS,
} from './bitmap-model.js';
import {
  linePoints, sprayPoints, bindStroke, eventCell, bindEditorKeys, createPixelView, viewPixels, drawOverlayGrid,
} from './paint-kit.js';
import { _saveBinFile } from './save-bin.js';
import {
  openEditorDialog, buildSwatches, markSwatch, _toolDropdownSetOpen, _toolDropdownSyncActive, MAX_EDITOR_FILE, judgedLoad,
} from './editor-ui.js';
import { judgeBitmapBytes } from './load-checks.js';
import { insertLoaderBlocks } from './loader-blocks.js';
import { decodePicture, drawPicture, looksLikePicture } from './picture-file.js';

/** The bitmap state, created on first use. */
export let hg = null;
const state = () => (hg ??= createBitmapState());

let doc = null;
const byId = (id) => doc?.getElementById(id) ?? null;
const SHAPES = new Set(['line', 'rect', 'fillrect', 'oval', 'filloval']);
const COLS = 40;

// the live stroke: last pencil point, shape being dragged, selection anchor,
// paste mode ('plain' | 'transparent'), the pointer's picture pixel
const ui = { last: null, shape: null, anchor: null, paste: null, pasteAt: null, hover: null };

// the picture at its native size, in an off-screen canvas
const view = createPixelView(HG_W, HG_H);
let buffer = null;
function bufferCtx() {
  if (!buffer) {
    buffer = doc.createElement('canvas');
    buffer.width = HG_W;
    buffer.height = HG_H;
  }
  return buffer.getContext('2d');
}

/** Display pixels per picture pixel across (multicolour pixels are twice as wide). */
const pixelW = (s) => s.zoom * (s.multi ? 2 : 1);

/** The rectangle of native pixels covering `cells` (cell indexes). */
function cellBox(cells) {
  let c0 = COLS;
  let r0 = 25;
  let c1 = -1;
  let r1 = -1;
  for (const cell of cells) {
    const c = cell % COLS;
    const r = (cell - c) / COLS;
    if (c < c0) c0 = c;
    if (c > c1) c1 = c;
    if (r < r0) r0 = r;
    if (r > r1) r1 = r;
  }
  return c1 < 0 ? null : { x: c0 * 8, y: r0 * 8, w: (c1 - c0 + 1) * 8, h: (r1 - r0 + 1) * 8 };
}

/**
 * Draws cells (indexes; all when null) into the buffer and copies their
 * rectangle into the visible canvas at the zoom, without smoothing.
 */
export function renderCells(cells = null) {
  const canvas = byId('hg-canvas');
  const ctx = canvas?.getContext?.('2d');
  if (!ctx) return;
  const s = state();
  const bctx = bufferCtx();
  if (!view.img) cells = null; // the first drawing draws everything
  const list = cells ? [...cells].filter((c) => c >= 0) : HG_ALL_CELLS;
  const box = cells ? cellBox(list) : { x: 0, y: 0, w: HG_W, h: HG_H };
  if (!box) return;
  hgDrawCells(s, pixelWords(viewPixels(bctx, view)), CE_PIXEL32, list);
  bctx.putImageData(view.img, 0, 0, box.x, box.y, box.w, box.h);
  const z = s.zoom;
  ctx.imageSmoothingEnabled = false;
  ctx.drawImage(buffer, box.x, box.y, box.w, box.h, box.x * z, box.y * z, box.w * z, box.h * z);
}

/** Sizes the visible canvas to the zoom (which clears it) and draws every cell. */
export function renderAll() {
  const s = state();
  const canvas = byId('hg-canvas');
  if (canvas) {
    const w = HG_W * s.zoom;
    const h = HG_H * s.zoom;
    if (canvas.width !== w) canvas.width = w;
    if (canvas.height !== h) canvas.height = h;
    canvas.style.width = `${w}px`;
    canvas.style.height = `${h}px`;
  }
  renderCells(null);
  renderOverlay();
}

let rasterPattern = null;

/** A dashed rectangle of picture pixels in two alternating colours. */
function dashedBox(ctx, s, box, colours) {
  const pw = pixelW(s);
  const z = s.zoom;
  ctx.save();
  ctx.lineWidth = 1;
  ctx.setLineDash([4, 4]);
  colours.forEach((colour, i) => {
    ctx.strokeStyle = colour;
    ctx.lineDashOffset = i * 4;
    ctx.strokeRect(box.x * pw + 0.5, box.y * z + 0.5, box.w * pw - 1, box.h * z - 1);
  });
  ctx.restore();
}

/** The overlays: cell grid, raster lines, the selection, and the shape or paste preview. */
function renderOverlay() {
  const s = state();
  const width = HG_W * s.zoom;
  const height = HG_H * s.zoom;
  const ctx = drawOverlayGrid(byId('hg-overlay'), width, height, COLS, 25, s.grid ? 'rgba(255,255,255,0.3)' : null);
  if (!ctx) return;
  if (s.raster) {
    if (!rasterPattern) {
      const tile = doc.createElement('canvas');
      tile.width = 1;
      tile.height = 2;
      const tctx = tile.getContext('2d');
      tctx.fillStyle = 'rgba(0,0,0,0.28)';
      tctx.fillRect(0, 1, 1, 1);
      rasterPattern = ctx.createPattern(tile, 'repeat');
    }
    ctx.fillStyle = rasterPattern;
    ctx.fillRect(0, 0, width, height);
  }
  const pw = pixelW(s);
  const z = s.zoom;
  if (ui.shape) {
    ctx.fillStyle = _CE_COLORS[s.color];
    for (const [x, y] of hgShapePoints(s, ui.shape.tool, ...ui.shape.from, ...ui.shape.to)) ctx.fillRect(x * pw, y * z, pw, z);
  }
  if (ui.paste && s.clipboard) {
    const clip = s.clipboard;
    const [px, py] = ui.hover ?? ui.pasteAt ?? [0, 0];
    ctx.save();
    ctx.globalAlpha = 0.6;
    for (let y = 0; y < clip.h; y++) {
      for (let x = 0; x < clip.w; x++) {
        const c = clip.pixels[y * clip.w + x];
        if (ui.paste === 'transparent' && c === clip.transparentColor) continue;
        ctx.fillStyle = _CE_COLORS[c];
        ctx.fillRect((px + x) * pw, (py + y) * z, pw, z);
      }
    }
    ctx.restore();
    dashedBox(ctx, s, { x: px, y: py, w: clip.w, h: clip.h }, ['#ffff00']);
  } else if (s.selection) {
    dashedBox(ctx, s, s.selection, ['#ffffff', '#000000']);
  }
}

function syncControls() {
  const s = state();
  for (const b of doc.querySelectorAll('.hg-tool')) b.classList.toggle('is-active', b.dataset.tool === s.tool);
  _toolDropdownSyncActive('hg-spray-menu', 'data-spray', s.sprayIntensity, doc);
  markSwatch(byId('hg-palette'), s.color);
  for (const [id, on] of [['hg-multicolor', s.multi], ['hg-grid', s.grid], ['hg-raster', s.raster]]) {
    const box = byId(id);
    if (box) box.checked = on;
  }
  const ink = byId('hg-ink-swatch');
  if (ink) ink.style.background = _CE_COLORS[s.color];
  const paper = byId('hg-paper-swatch');
  if (paper) paper.style.background = _CE_COLORS[s.paper];
  const zoom = byId('hg-zoom');
  if (zoom) zoom.value = String(s.zoom);
  const label = byId('hg-zoom-value');
  if (label) label.textContent = `${s.zoom}×`;
  const koala = byId('hg-export-koala');
  if (koala) koala.hidden = !s.multi;
  for (const [id, mode] of [['hg-paste', 'plain'], ['hg-paste-transparent', 'transparent']]) {
    byId(id)?.classList.toggle('is-active', ui.paste === mode);
  }
}

function refresh() {
  syncControls();
  renderAll();
}

let flashTimer = null;
// A short note under the canvas; a held one (the paste hint) stays until the paste ends.
function flash(text, held = false) {
  const out = byId('hg-flash');
  if (!out) return;
  out.textContent = text;
  clearTimeout(flashTimer);
  if (!held) flashTimer = setTimeout(() => { out.textContent = ''; }, 1800);
}

function setStatus(cell) {
  const out = byId('hg-status');
  if (out) out.textContent = cell ? `(${cell[0]}, ${cell[1]})` : '(-, -)';
}

function leavePaste(clearSelection) {
  if (ui.paste) flash('');
  ui.paste = null;
  if (clearSelection) state().selection = null;
}

function chooseTool(tool) {
  state().tool = tool;
  if (tool !== 'select') leavePaste(true);
  syncControls();
  renderOverlay();
}

function copySelection() {
  const clip = hgCopy(state());
  flash(clip ? tf('hgCopiedPixels', { w: clip.w, h: clip.h }) : t('hgSelectAreaFirst'));
}

function startPaste(mode) {
  const s = state();
  if (!s.clipboard) {
    flash(t('hgNothingToPaste'));
    return;
  }
  ui.paste = mode;
  ui.pasteAt = s.selection ? [s.selection.x, s.selection.y] : [0, 0];
  flash(mode === 'transparent' ? t('hgPasteTransparentHint') : t('hgPastePlaceHint'), true);
  syncControls();
  renderOverlay();
}

function undo() {
  if (hgUndo(state())) refresh();
}
function redo() {
  if (hgRedo(state())) refresh();
}

/** The normalised selection between the anchor and `cell`, both included. */
function selectionTo(cell) {
  const [ax, ay] = ui.anchor;
  const x = Math.min(ax, cell[0]);
  const y = Math.min(ay, cell[1]);
  return { x, y, w: Math.abs(cell[0] - ax) + 1, h: Math.abs(cell[1] - ay) + 1 };
}

function strokeTo(s, cell) {
  const [x0, y0] = ui.last ?? cell;
  ui.last = cell;
  const points = linePoints(x0, y0, cell[0], cell[1]);
  return s.tool === 'eraser' ? hgErasePoints(s, points) : hgPaintPoints(s, points, s.color);
}

const sprayAt = (s, cell) => hgPaintPoints(s, sprayPoints(cell[0], cell[1], 6 + 6 * s.sprayIntensity, s.multi ? 3 : 5), s.color);

function bindCanvas() {
  const canvas = byId('hg-canvas');
  if (!canvas) return;
  bindStroke(canvas, {
    toCell: (ev) => eventCell(canvas, ev, hgWidth(state()), HG_H),
    down: (cell) => {
      const s = state();
      ui.hover = cell;
      if (ui.paste) {
        const transparent = ui.paste === 'transparent';
        leavePaste(false);
        renderCells(hgPaste(s, cell[0], cell[1], transparent));
        syncControls();
        renderOverlay();
        return;
      }
      if (s.tool === 'select') {
        ui.anchor = cell;
        s.selection = selectionTo(cell);
        renderOverlay();
        return;
      }
      // a fill starting on the ink changes nothing and leaves no undo step
      if (s.tool === 'fill' && _hgGet(s, cell[0], cell[1]) === s.color) return;
      hgPushUndo(s);
      if (s.tool === 'pencil' || s.tool === 'eraser') {
        ui.last = null;
        renderCells(strokeTo(s, cell));
      } else if (s.tool === 'spray') renderCells(sprayAt(s, cell));
      else if (s.tool === 'fill') renderCells(hgFill(s, cell[0], cell[1]));
      else if (SHAPES.has(s.tool)) {
        ui.shape = { tool: s.tool, from: cell, to: cell };
        renderOverlay();
      }
    },
    move: (cell) => {
      const s = state();
      ui.hover = cell;
      setStatus(cell);
      if (s.tool === 'pencil' || s.tool === 'eraser') renderCells(strokeTo(s, cell));
      else if (s.tool === 'spray') renderCells(sprayAt(s, cell));
      else if (ui.shape) {
        ui.shape.to = cell;
        renderOverlay();
      } else if (s.tool === 'select' && ui.anchor) {
        s.selection = selectionTo(cell);
        renderOverlay();
      }
    },
    up: (cell) => {
      const s = state();
      ui.last = null;
      ui.anchor = null;
      if (ui.shape) {
        const { tool, from } = ui.shape;
        const to = cell ?? ui.shape.to;
        ui.shape = null;
        renderCells(hgPaintPoints(s, hgShapePoints(s, tool, ...from, ...to), s.color));
        renderOverlay();
      }
    },
    cancel: () => {
      ui.last = null;
      ui.anchor = null;
      ui.shape = null;
      renderOverlay();
    },
    hover: (cell) => {
      ui.hover = cell;
      setStatus(cell);
      if (ui.paste) renderOverlay();
    },
  });
}

// ---- palette ---------------------------------------------------------------

function setPaper(colour) {
  const s = state();
  hgPushUndo(s);
  hgSetPaper(s, colour);
  refresh();
}

function bindPalette() {
  const palette = byId('hg-palette');
  buildSwatches(palette, _CE_COLORS, 16, (i) => {
    state().color = i;
    syncControls();
  });
  // only the primary button picks the ink (a right press may still end in a click)
  let pressed = 0;
  palette?.addEventListener('mousedown', (ev) => { pressed = ev.button; }, true);
  palette?.addEventListener('click', (ev) => {
    if (ev.button !== 0 || pressed !== 0) ev.stopImmediatePropagation();
    pressed = 0;
  }, true);
  for (const b of palette?.children ?? []) {
    bindText(b, ['title'], 'hgSwatchInkPaper', { n: b.dataset.color, colour: { key: colourNameKey(Number(b.dataset.color)) } });
  }
  palette?.addEventListener('contextmenu', (ev) => {
    const swatch = ev.target.closest?.('[data-color]');
    if (!swatch) return;
    ev.preventDefault();
    setPaper(Number(swatch.dataset.color));
  });
  byId('hg-paper')?.addEventListener('click', () => setPaper(state().color));
}

// ---- files -----------------------------------------------------------------

const BYTE_FILE = /\.(bin|prg|raw|koa|kla)$/i;
const MAX_PICTURE_PIXELS = 40_000_000;

function importFailed(reason) {
  showViceToast(tf('gfxLoadFailed', { error: reason }), true);
}

/** Decodes a picture file and converts it into the current mode; a failure is a notice. */
async function importPicture(bytes) {
  const picture = await decodePicture(bytes, MAX_PICTURE_PIXELS, doc);
  if (!picture.ok) {
    importFailed(picture.reason === 'too-large' ? tf('hgPictureTooLarge', { size: `${picture.w} × ${picture.h}` }) : t('hgNotAPicture'));
    return;
  }
  const s = state();
  const rgba = drawPicture(picture.img, hgWidth(s), HG_H, false, doc);
  if (!rgba) {
    importFailed(t('hgNotAPicture'));
    return;
  }
  hgPushUndo(s);
  hgImportRGBA(s, rgba);
  refresh();
}

// a file of none of the layouts and larger than the mode's pixels is refused;
// a shorter one is read with a note
const importBytes = judgedLoad((bytes) => judgeBitmapBytes(bytes, hgWidth(state()) * HG_H), (bytes) => {
  const s = state();
  hgPushUndo(s);
  const result = _hgImportBytes(s, bytes);
  if (!result.ok) {
    s.history.undo.pop();
    importFailed(result.reason === 'empty' ? t('gfxFileEmpty') : result.message);
    return false;
  }
  refresh();
  return true;
});

async function importFile(file) {
  const byName = BYTE_FILE.test(file.name) || file.type === 'application/octet-stream';
  if (file.size > (byName ? MAX_EDITOR_FILE : 8 * MAX_EDITOR_FILE)) {
    importFailed(tf('byteCount', { n: file.size }));
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (byName && !looksLikePicture(bytes)) importBytes(bytes);
  else if (!bytes.length) importFailed(t('hgNotAPicture'));
  else await importPicture(bytes);
}

function bindImport() {
  const input = byId('hg-import-file');
  byId('hg-import')?.addEventListener('click', () => {
    if (!input) return;
    input.value = '';
    input.click();
  });
  input?.addEventListener('change', async () => {
    const file = input.files?.[0];
    input.value = '';
    if (!file) return;
    try {
      await importFile(file);
    } catch (err) {
      importFailed(err?.message || String(err));
    }
  });
}

function saveToD64() {
  const exportState = call('_d64ExportState');
  if (!exportState) {
    showViceToast(t('hgNoD64'), true);
    return;
  }
  showViceToast(hgSaveToD64(state(), exportState));
}

function bindFiles(dialog) {
  byId('hg-export')?.addEventListener('click', () => {
    const { name, bytes } = hgExportFile(state());
    _saveBinFile(bytes, name);
  });
  byId('hg-export-koala')?.addEventListener('click', () => {
    if (state().multi) _saveBinFile(_hgExportKoala(state()), 'image.koa');
  });
  byId('hg-export-blocks')?.addEventListener('click', () => {
    if (insertLoaderBlocks(_hgExportBlocks(state())) > 0) dialog.close();
  });
  byId('hg-save-d64')?.addEventListener('click', saveToD64);
  bindImport();
}

// ---- set-up ----------------------------------------------------------------

function bindTools(dialog) {
  for (const b of dialog.querySelectorAll('.hg-tool')) {
    b.addEventListener('click', (ev) => {
      chooseTool(b.dataset.tool);
      if (b.id === 'hg-spray-tool') {
        ev.stopPropagation();
        _toolDropdownSetOpen('hg-spray-tool', 'hg-spray-menu', !!byId('hg-spray-menu')?.hidden, doc);
      }
    });
  }
  byId('hg-spray-menu')?.addEventListener('click', (ev) => {
    const item = ev.target.closest('[data-spray]');
    if (!item) return;
    state().sprayIntensity = Number(item.dataset.spray);
    chooseTool('spray');
    _toolDropdownSetOpen('hg-spray-tool', 'hg-spray-menu', false, doc);
  });
  dialog.addEventListener('click', (ev) => {
    if (!ev.target.closest('#hg-spray-menu, #hg-spray-tool')) _toolDropdownSetOpen('hg-spray-tool', 'hg-spray-menu', false, doc);
  });
  byId('hg-undo')?.addEventListener('click', undo);
  byId('hg-redo')?.addEventListener('click', redo);
  byId('hg-copy')?.addEventListener('click', copySelection);
  byId('hg-paste')?.addEventListener('click', () => startPaste('plain'));
  byId('hg-paste-transparent')?.addEventListener('click', () => startPaste('transparent'));
  byId('hg-clear')?.addEventListener('click', () => {
    const s = state();
    hgPushUndo(s);
    hgClear(s);
    refresh();
  });
  byId('hg-multicolor')?.addEventListener('change', (ev) => {
    const s = state();
    if (!!ev.target.checked === s.multi) return;
    hgPushUndo(s);
    hgSetMulti(s, ev.target.checked);
    leavePaste(true);
    refresh();
  });
  byId('hg-grid')?.addEventListener('change', (ev) => {
    state().grid = ev.target.checked;
    renderOverlay();
  });
  byId('hg-raster')?.addEventListener('change', (ev) => {
    state().raster = ev.target.checked;
    renderOverlay();
  });
  byId('hg-zoom')?.addEventListener('input', (ev) => {
    state().zoom = Math.max(1, Math.min(8, Math.round(Number(ev.target.value)) || 3));
    refresh();
  });
}

/** Wires the dialog. */
export function setupHiresEditor(page = document) {
  doc = page;
  const dialog = byId('hires-editor-dialog');
  if (!dialog) return;
  provide({ [openerName('hires-editor-dialog')]: () => openEditorDialog(dialog, refresh) });
  bindPalette();
  bindTools(dialog);
  bindFiles(dialog);
  bindCanvas();
  byId('hg-canvas')?.addEventListener('pointerleave', () => setStatus(null));
  bindEditorKeys(dialog, {
    undo, redo, copy: copySelection,
    paste: () => startPaste('plain'),
    pasteTransparent: () => startPaste('transparent'),
    escape: () => {
      const s = state();
      if (ui.paste) leavePaste(false);
      else if (s.selection) s.selection = null;
      else return false;
      syncControls();
      renderOverlay();
      return true;
    },
  });
  // the editor's keys stay in the dialog: none reaches the block list
  dialog.addEventListener('keydown', (ev) => ev.stopPropagation());
  setStatus(null);
}
