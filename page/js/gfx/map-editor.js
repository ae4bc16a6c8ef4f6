// The screen map dialog: draws the map model (every visible layer over the
// background, cell by cell), the two tile banks, the layers panel and the status
// line, and turns pointer strokes, buttons and keys into the model's operations.
import { provide } from '../shell/hooks.js';
import { openerName } from '../shell/areas.js';
import { t } from '../shell/i18n.js';
import { _CE_COLORS, CE_RGB, CE_PIXEL32, pixelWords } from './palettes.js';
import { bindText } from '../shell/bound-texts.js';
import { _c64RomBitmapData, whenC64FontReady } from './rom-glyphs.js';
import { packBitmap } from './charset-model.js';
import {
  createMapState, activeLayer, meCellPixels, meSetCell, meFill, meFillAll, mePick, meClear, meShapeCells, meCommitShape,
  meSelectionBox, meCanCopy, meCopy, mePasteCells, mePaste, mePushUndo, meUndo, meRedo, meAddLayer, meDeleteLayer,
  meRenameLayer, meFlatten, _meExport, meLoadMap, meLoadColorMap, meLoadCharset, meLoadCharsetFromEditor, meUseRomSet,
  meSelectTile, meTileColour, _ME_COLS, _ME_ROWS,
} from './map-model.js';
import {
  linePoints, bindStroke, eventCell, bindEditorKeys, drawPreview, createPixelView, viewPixels, putView, cellsBox, drawOverlayGrid,
} from './paint-kit.js';
import { _saveBinFile } from './save-bin.js';
import {
  copyText, flashCaption, bindFileLoad, judgedLoad, openEditorDialog, buildSwatches, bindSharedColourSelects, syncPaintControls,
} from './editor-ui.js';
import { judgeMapFile, judgeColourMapFile, judgeCharsetFile } from './load-checks.js';
import { charEditorSet } from './char-editor.js';

/** The map state, created when the dialog first opens. */
export let me = null;
let doc = null;
const byId = (id) => doc?.getElementById(id) ?? null;
const SHAPES = new Set(['line', 'rect', 'circle']);
const hex = (n, w) => n.toString(16).toUpperCase().padStart(w, '0');

// glyph rows of the built-in set, cached once the C64 font has loaded
let romGlyphs = null;
const BLANK = new Uint8Array(8);
const glyphOf = (s) => (tile) => {
  if (s.charSource === 'custom' && s.customData) return s.customData.subarray(tile * 8, tile * 8 + 8);
  return romGlyphs ? romGlyphs[tile] : BLANK;
};

async function cacheRomGlyphs() {
  if (romGlyphs || !(await whenC64FontReady(doc))) return;
  romGlyphs = Array.from({ length: 256 }, (_, sc) => Uint8Array.from(packBitmap(_c64RomBitmapData(sc, 1))));
}

// the live stroke: shape preview, selection drag, last painted cell, hovered cell
const ui = { shape: null, last: null, hover: null, paste: null };

function state() {
  me ??= createMapState(t('meBackground'));
  return me;
}

const ALL_CELLS = Array.from({ length: _ME_COLS * _ME_ROWS }, (_, i) => i);

/**
 * Draws the 320 x 200 picture of the map into an ImageData's pixels: every cell,
 * or only `cells` (cell indexes) when just those changed.
 */
export function drawMapPixels(s, out, glyph = glyphOf(s), cells = ALL_CELLS) {
  const words = pixelWords(out);
  const cell = new Uint8Array(64);
  for (const i of cells) {
    meCellPixels(s, i, glyph, cell);
    const ox = (i % _ME_COLS) * 8;
    const oy = Math.floor(i / _ME_COLS) * 8;
    for (let y = 0; y < 8; y++) {
      const k = (oy + y) * 320 + ox;
      for (let x = 0; x < 8; x++) words[k + x] = CE_PIXEL32[cell[y * 8 + x]];
    }
  }
}

// the picture at its native 320 x 200 pixels; the page shows it at 40 x 25 cells
// of `zoom` pixels, the grid and the selection on the overlay above it
const view = createPixelView(320, 200);

/** The previews drawn over the picture: a shape's cells, or the clipboard where it would land. */
function drawPreviews(ctx, s) {
  if (ui.shape) {
    drawPreview(ctx, meShapeCells(ui.shape.tool, ui.shape.from, ui.shape.to), 8, 8, _CE_COLORS[s.color & 15], 0.55);
    return true;
  }
  if (!ui.paste || !ui.hover) return false;
  ctx.save();
  ctx.globalAlpha = 0.6;
  const glyph = glyphOf(s);
  for (const [x, y, tile, colour] of mePasteCells(s, ui.hover[0], ui.hover[1], ui.paste === 'transparent')) {
    ctx.fillStyle = _CE_COLORS[s.bg & 15];
    ctx.fillRect(x * 8, y * 8, 8, 8);
    ctx.fillStyle = _CE_COLORS[colour & 15];
    const rows = glyph(tile);
    for (let py = 0; py < 8; py++) {
      for (let px = 0; px < 8; px++) if ((rows[py] >> (7 - px)) & 1) ctx.fillRect(x * 8 + px, y * 8 + py, 1, 1);
    }
  }
  ctx.restore();
  return true;
}

/**
 * Draws the picture: every cell, or only `cells` ([col, row]) when a stroke
 * changed just those (none when only a preview moved), then the previews.
 */
function renderPicture(cells = null) {
  const ctx = byId('me-canvas')?.getContext?.('2d');
  if (!ctx) return;
  const s = state();
  if (!view.img) cells = null; // the first drawing draws everything
  const out = viewPixels(ctx, view);
  drawMapPixels(s, out, glyphOf(s), cells ? cells.map(([c, r]) => r * _ME_COLS + c) : ALL_CELLS);
  putView(ctx, view, cells && cellsBox(cells, 8));
  if (drawPreviews(ctx, s)) view.marked = true;
}

/** The shown size, the grid and the selection's dashed box. */
function renderOverlay() {
  const s = state();
  const z = s.zoom;
  const width = _ME_COLS * z;
  const height = _ME_ROWS * z;
  const canvas = byId('me-canvas');
  if (canvas) {
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
  }
  const ctx = drawOverlayGrid(byId('me-overlay'), width, height, _ME_COLS, _ME_ROWS, s.grid ? 'rgba(255,255,255,0.18)' : null);
  const box = meSelectionBox(s.selection);
  if (ctx && box) {
    ctx.save();
    ctx.strokeStyle = '#ffffff';
    ctx.setLineDash([4, 3]);
    ctx.strokeRect(box.x * z + 0.5, box.y * z + 0.5, box.w * z - 1, box.h * z - 1);
    ctx.restore();
  }
}

/** Draws the whole editor canvas again. */
export function redrawMap() {
  renderPicture();
  renderOverlay();
}
const render = redrawMap;

function renderBanks() {
  const s = state();
  const glyph = glyphOf(s);
  for (const bank of [0, 1]) {
    const ctx = byId(`me-bank${bank}`)?.getContext?.('2d');
    if (!ctx) continue;
    const img = ctx.createImageData(128, 64);
    const px = img.data;
    for (let n = 0; n < 128; n++) {
      const tile = bank * 128 + n;
      const rows = glyph(tile);
      const colour = meTileColour(s, tile);
      for (let y = 0; y < 8; y++) {
        for (let x = 0; x < 8; x++) {
          const on = (rows[y] >> (7 - x)) & 1;
          const [r, g, b] = CE_RGB[on ? colour & 15 : s.bg & 15];
          const k = (((n >> 4) * 8 + y) * 128 + (n & 15) * 8 + x) * 4;
          px[k] = r;
          px[k + 1] = g;
          px[k + 2] = b;
          px[k + 3] = 255;
        }
      }
    }
    const off = doc.createElement('canvas');
    off.width = 128;
    off.height = 64;
    off.getContext('2d').putImageData(img, 0, 0);
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(off, 0, 0, 256, 128);
    if ((s.tile >> 7) === bank) {
      const n = s.tile & 127;
      ctx.strokeStyle = '#ffffff';
      ctx.lineWidth = 2;
      ctx.strokeRect((n & 15) * 16 + 1, (n >> 4) * 16 + 1, 14, 14);
    }
  }
}

// The rows are kept and only brought up to date: a click that activates a layer
// must leave the name it hit in place, so that the second click of a double
// click lands on the same element and the rename is asked for.
function renderLayers() {
  const list = byId('me-layers-list');
  if (!list) return;
  const s = state();
  const rows = [...list.children];
  while (rows.length > s.layers.length) rows.pop().remove();
  while (rows.length < s.layers.length) rows.push(list.appendChild(layerRow()));
  rows.forEach((row, k) => {
    const i = s.layers.length - 1 - k;
    const layer = s.layers[i];
    row.className = 'me-layer-row' + (i === s.active ? ' is-active' : '');
    row.dataset.layer = String(i);
    const eye = row.querySelector('.me-layer-eye');
    eye.textContent = layer.visible ? '●' : '–';
    eye.setAttribute('aria-label', t(layer.visible ? 'meLayerHide' : 'meLayerShow'));
    const name = row.querySelector('.me-layer-name');
    const shown = shownLayerName(layer.name);
    if (name.textContent !== shown) name.textContent = shown;
    name.setAttribute('aria-label', t('meLayerRename'));
    const del = row.querySelector('.me-layer-del');
    del.hidden = s.layers.length <= 1;
    del.setAttribute('aria-label', t('meLayerDelete'));
  });
  const flatten = byId('me-layer-flatten');
  if (flatten) flatten.disabled = s.layers.length <= 1;
}

function layerRow() {
  const row = doc.createElement('div');
  const eye = doc.createElement('button');
  eye.type = 'button';
  eye.className = 'me-layer-eye';
  eye.dataset.action = 'eye';
  const name = doc.createElement('span');
  name.className = 'me-layer-name';
  // the delete button is there only with more than one layer (hidden, it takes no room)
  const del = doc.createElement('button');
  del.type = 'button';
  del.className = 'me-layer-del';
  del.textContent = '×';
  del.dataset.action = 'delete';
  row.append(eye, name, del);
  return row;
}

function syncControls() {
  const s = state();
  syncPaintControls(doc, 'me', s, '.me-tool', (b) => b.dataset.tool);
  const zoom = byId('me-zoom');
  if (zoom) zoom.value = String(s.zoom);
  const copy = byId('me-copy');
  if (copy) copy.disabled = !meCanCopy(s);
  for (const [id, mode] of [['me-paste', 'plain'], ['me-paste-transparent', 'transparent']]) {
    byId(id)?.classList.toggle('is-active', ui.paste === mode);
  }
}

function refresh() {
  syncControls();
  render();
  renderBanks();
  renderLayers();
}

// The first layer's default name, given in the language of its day, shows in
// the language of today until the user names the layer.
function shownLayerName(name) {
  const all = globalThis.translations ?? {};
  const isDefault = name === 'Background' || Object.values(all).some((table) => table?.meBackground === name);
  return isDefault ? t('meBackground') : name;
}

function setStatus(cell) {
  const out = byId('me-status');
  if (!out) return;
  if (!cell) {
    bindText(out, ['text'], 'meStatusLine', { col: '-', row: '-', tile: '--', offset: '----' });
    return;
  }
  const [c, r] = cell;
  const i = r * _ME_COLS + c;
  bindText(out, ['text'], 'meStatusLine', { col: c, row: r, tile: `$${hex(activeLayer(state()).screen[i], 2)}`, offset: `$${hex(i, 4)}` });
}

function leavePaste(clearSelection) {
  ui.paste = null;
  if (clearSelection) state().selection = null;
}

function chooseTool(tool) {
  const s = state();
  s.tool = tool;
  leavePaste(tool !== 'select');
  refresh();
}

function startPaste(mode) {
  if (!state().clipboard) return;
  ui.paste = mode;
  refresh();
}

function copySelection() {
  if (meCopy(state())) syncControls();
}

function undo() {
  if (meUndo(state())) refresh();
}
function redo() {
  if (meRedo(state())) refresh();
}

function bindCanvas() {
  const canvas = byId('me-canvas');
  if (!canvas) return;
  const toCell = (ev) => eventCell(canvas, ev, _ME_COLS, _ME_ROWS);
  bindStroke(canvas, {
    toCell,
    down: (cell) => {
      const s = state();
      ui.hover = cell;
      if (ui.paste) {
        mePushUndo(s);
        mePaste(s, cell[0], cell[1], ui.paste === 'transparent');
      } else if (s.tool === 'paint') {
        mePushUndo(s);
        meSetCell(s, cell[0], cell[1]);
        ui.last = cell;
      } else if (s.tool === 'fill') {
        mePushUndo(s);
        meFill(s, cell[0], cell[1]);
      } else if (s.tool === 'flood') {
        mePushUndo(s);
        meFillAll(s);
      } else if (s.tool === 'pick') {
        mePick(s, cell[0], cell[1]);
      } else if (SHAPES.has(s.tool)) {
        ui.shape = { tool: s.tool, from: cell, to: cell };
      } else if (s.tool === 'select') {
        s.selection = { x0: cell[0], y0: cell[1], x1: cell[0], y1: cell[1] };
      }
      refresh();
    },
    move: (cell) => {
      const s = state();
      ui.hover = cell;
      setStatus(cell);
      if (ui.paste) {
        renderPicture([]);
      } else if (s.tool === 'paint' && ui.last) {
        const cells = linePoints(ui.last[0], ui.last[1], cell[0], cell[1]);
        for (const [x, y] of cells) meSetCell(s, x, y);
        ui.last = cell;
        renderPicture(cells);
      } else if (ui.shape) {
        ui.shape.to = cell;
        renderPicture([]);
      } else if (s.tool === 'select' && s.selection) {
        s.selection.x1 = cell[0];
        s.selection.y1 = cell[1];
        syncControls();
        renderOverlay();
      }
    },
    up: (cell) => {
      const s = state();
      ui.last = null;
      if (ui.shape) {
        mePushUndo(s);
        meCommitShape(s, ui.shape.tool, ui.shape.from, cell ?? ui.shape.to);
        ui.shape = null;
        refresh();
      }
    },
    cancel: () => {
      ui.last = null;
      ui.shape = null;
      render();
    },
    hover: (cell) => {
      ui.hover = cell;
      setStatus(cell);
      if (ui.paste) renderPicture([]);
    },
  });
}

function bindBanks() {
  for (const bank of [0, 1]) {
    const canvas = byId(`me-bank${bank}`);
    canvas?.addEventListener('click', (ev) => {
      const cell = eventCell(canvas, ev, 16, 8);
      if (!cell) return;
      meSelectTile(state(), bank * 128 + cell[1] * 16 + cell[0]);
      refresh();
    });
  }
}

function askLayerName(current) {
  const dialog = byId('me-layer-name-dialog');
  const input = byId('me-layer-name-input');
  if (!dialog || !input) return Promise.resolve(null);
  input.value = current;
  dialog.returnValue = '';
  return new Promise((resolve) => {
    dialog.addEventListener('close', () => resolve(dialog.returnValue === 'ok' ? input.value : null), { once: true });
    dialog.showModal();
    input.select();
  });
}

function bindLayers() {
  const list = byId('me-layers-list');
  list?.addEventListener('click', (ev) => {
    const row = ev.target.closest('[data-layer]');
    if (!row) return;
    const s = state();
    const i = Number(row.dataset.layer);
    const action = ev.target.closest('[data-action]')?.dataset.action;
    if (action === 'eye') {
      mePushUndo(s);
      s.layers[i].visible = !s.layers[i].visible;
    } else if (action === 'delete') {
      mePushUndo(s);
      meDeleteLayer(s, i);
    } else {
      s.active = i;
    }
    refresh();
  });
  list?.addEventListener('dblclick', async (ev) => {
    const row = ev.target.closest('.me-layer-name')?.closest('[data-layer]');
    if (!row) return;
    const s = state();
    const i = Number(row.dataset.layer);
    const name = await askLayerName(shownLayerName(s.layers[i]?.name ?? ''));
    if (name !== null && name.trim() && s.layers[i]) {
      mePushUndo(s);
      meRenameLayer(s, i, name);
      refresh();
    }
  });
  byId('me-layer-add')?.addEventListener('click', () => {
    const s = state();
    mePushUndo(s);
    meAddLayer(s, `${t('meNewLayerName')} ${s.layers.length}`);
    refresh();
  });
  byId('me-layer-flatten')?.addEventListener('click', () => {
    const s = state();
    if (s.layers.length <= 1) return;
    mePushUndo(s);
    meFlatten(s, t('meBackground'));
    refresh();
  });
}

function bindFiles(dialog) {
  for (const button of dialog.querySelectorAll('[data-export]')) {
    button.addEventListener('click', () => {
      const out = _meExport(state(), button.dataset.export);
      if (!out) return;
      if (out.text !== undefined) {
        copyText(out.text);
        flashCaption(button, 'copied', 1200);
      } else {
        _saveBinFile(out.bytes, out.fileName);
      }
    });
  }
  const loads = [
    ['me-load-map', judgeMapFile, meLoadMap],
    ['me-load-colormap', judgeColourMapFile, meLoadColorMap],
    ['me-charset-load', judgeCharsetFile, meLoadCharset],
  ];
  for (const [id, judge, load] of loads) {
    bindFileLoad(byId(id), byId(`${id}-file`), judgedLoad(judge, (bytes) => {
      load(state(), bytes);
      refresh();
    }));
  }
  const fromEditor = byId('me-charset-editor');
  fromEditor?.addEventListener('click', () => {
    if (meLoadCharsetFromEditor(state(), charEditorSet())) {
      refresh();
      return;
    }
    const prior = fromEditor.title;
    fromEditor.title = t('meEditorEmpty');
    setTimeout(() => { fromEditor.title = prior; }, 1400);
  });
  byId('me-charset-rom')?.addEventListener('click', () => {
    meUseRomSet(state());
    refresh();
  });
}

/** Wires the dialog. */
export function setupMapEditor(page = document) {
  doc = page;
  const dialog = byId('map-editor-dialog');
  if (!dialog) return;
  const open = () => {
    openEditorDialog(dialog, refresh);
    // the built-in tiles come from the C64 font: drawn again once it is there
    cacheRomGlyphs().then(refresh);
  };
  provide({ [openerName('map-editor-dialog')]: open });
  buildSwatches(byId('me-palette'), _CE_COLORS, 16, (i) => {
    state().color = i;
    refresh();
  });
  bindSharedColourSelects(doc, 'me', state(), (key, colour) => {
    const s = state();
    mePushUndo(s);
    s[key] = colour;
    refresh();
  });
  for (const b of dialog.querySelectorAll('.me-tool')) b.addEventListener('click', () => chooseTool(b.dataset.tool));
  byId('me-multicolor')?.addEventListener('change', (ev) => {
    const s = state();
    mePushUndo(s);
    s.multicolor = ev.target.checked;
    refresh();
  });
  byId('me-grid')?.addEventListener('change', (ev) => {
    state().grid = ev.target.checked;
    renderOverlay();
  });
  byId('me-zoom')?.addEventListener('input', (ev) => {
    state().zoom = Math.max(8, Math.min(32, Number(ev.target.value) || 16));
    renderOverlay();
  });
  byId('me-undo')?.addEventListener('click', undo);
  byId('me-redo')?.addEventListener('click', redo);
  byId('me-copy')?.addEventListener('click', copySelection);
  byId('me-paste')?.addEventListener('click', () => startPaste('plain'));
  byId('me-paste-transparent')?.addEventListener('click', () => startPaste('transparent'));
  byId('me-clear')?.addEventListener('click', () => {
    const s = state();
    mePushUndo(s);
    meClear(s);
    refresh();
  });
  byId('me-canvas')?.addEventListener('pointerleave', () => setStatus(null));
  bindCanvas();
  bindBanks();
  bindLayers();
  bindFiles(dialog);
  bindEditorKeys(dialog, {
    undo, redo, copy: copySelection,
    paste: () => startPaste('plain'),
    pasteTransparent: () => startPaste('transparent'),
    escape: () => {
      if (!ui.paste && !state().selection) return false;
      leavePaste(true);
      refresh();
      return true;
    },
  });
  setStatus(null);
}

