// The sprite dialog: draws the sprite model (the frame, onion skin, grid, the
// real-size preview and the frame strip) and turns pointer strokes, buttons and
// keys into its operations. Playback stops whenever the dialog closes.
import { provide } from '../shell/hooks.js';
import { openerName } from '../shell/areas.js';
import { t, tf } from '../shell/i18n.js';
import { bindText } from '../shell/bound-texts.js';
import { showViceToast } from '../shell/feedback.js';
import { _CE_COLORS, CE_PIXEL32, pixelWords } from './palettes.js';
import {
  _SP_W, _SP_H, createSpriteState, spCurrent, spSlotValue, spValueColour, spPushUndo, spUndo, spRedo, spSetPixel,
  spPencilValue, spShapePoints, _spFrameBytes, spDecodeFrame, spSaveBytes, spCopyText, _spImportBin, _spImportImage,
  spFlipH, spFlipV, spClearFrame, spShift, spAddFrame, spDuplicateFrame, spCopyFrame, spPasteFrame, spDeleteFrame,
  spSetMulti, spSlots, spSetSlotColour, createSpritePlayer, spDrawFrame, SP_MAX_FRAMES,
} from './sprite-model.js';
import {
  bindStroke, eventCell, bindEditorKeys, createPixelView, viewPixels, putView, linePoints, drawOverlayGrid,
} from './paint-kit.js';
import { _saveBinFile } from './save-bin.js';
import { copyText, flashCaption, bindFileLoad, judgedLoad, openEditorDialog, buildSwatches, markSwatch } from './editor-ui.js';
import { judgeSpriteFile } from './load-checks.js';
import { readPictureRGBA, MAX_PICTURE_PIXELS } from './picture-file.js';

/** The sprite state, created on first use. */
export let sp = null;
const state = () => (sp ??= createSpriteState());

let doc = null;
const byId = (id) => doc?.getElementById(id) ?? null;
const SHAPES = new Set(['line', 'rect', 'circle']);
const SLOT_NAMES = { sprite: 'seSpriteColor', mc1: 'seMultiColor1', mc2: 'seMultiColor2', bg: 'seBackground' };
let preview = null; // { tool, from, to }
let player = null;

// the frame at its native 24 x 21 pixels; the page scales it by the zoom
const view = createPixelView(_SP_W, _SP_H);
const ALL = Array.from({ length: _SP_W * _SP_H }, (_, i) => i);

/** Whether the sprite animation is playing. */
export const isSpritePlaying = () => !!player?.playing;

function stopPlayback() {
  if (!player?.playing) return;
  player.stop();
  syncPlayButton();
}

function syncPlayButton() {
  const button = byId('se-play');
  if (button) button.textContent = t(isSpritePlaying() ? 'seStop' : 'sePlay');
}

/** The colour words a frame shows, pixel by pixel (`pixels` are indices 0-503). */
function paintPixels(s, words, frame, pixels) {
  for (const i of pixels) words[i] = CE_PIXEL32[spValueColour(s, frame[i])];
}

/** The box of page pixels covering frame pixels `pixels`. */
function pixelsBox(pixels) {
  let x0 = _SP_W;
  let y0 = _SP_H;
  let x1 = -1;
  let y1 = -1;
  for (const i of pixels) {
    const x = i % _SP_W;
    const y = (i - x) / _SP_W;
    x0 = Math.min(x0, x);
    y0 = Math.min(y0, y);
    x1 = Math.max(x1, x);
    y1 = Math.max(y1, y);
  }
  return x1 < 0 ? { x: 0, y: 0, w: 0, h: 0 } : { x: x0, y: y0, w: x1 - x0 + 1, h: y1 - y0 + 1 };
}

/** The previous frame (cyclically) at 30 % where it is not background. */
function drawOnion(ctx, s) {
  const n = s.frames.length;
  if (!s.onion || n < 2) return false;
  const prev = s.frames[(s.frame - 1 + n) % n];
  ctx.save();
  ctx.globalAlpha = 0.3;
  for (let i = 0; i < prev.length; i++) {
    if (!prev[i]) continue;
    ctx.fillStyle = _CE_COLORS[spValueColour(s, prev[i])];
    ctx.fillRect(i % _SP_W, Math.floor(i / _SP_W), 1, 1);
  }
  ctx.restore();
  return true;
}

/** The shape being dragged at 72 %; a multicolour preview covers both positions of a pair. */
function drawShapePreview(ctx, s) {
  if (!preview) return false;
  ctx.save();
  ctx.globalAlpha = 0.72;
  ctx.fillStyle = _CE_COLORS[spValueColour(s, spSlotValue(s))];
  for (const [x, y] of spShapePoints(preview.tool, ...preview.from, ...preview.to)) {
    ctx.fillRect(s.multi ? x & ~1 : x, y, s.multi ? 2 : 1, 1);
  }
  ctx.restore();
  return true;
}

/**
 * Draws the current frame into the canvas: every pixel, or only `pixels` (frame
 * indices) when a stroke changed just those; then onion skin and shape preview.
 */
export function renderCanvas(pixels = null) {
  const ctx = byId('se-canvas')?.getContext?.('2d');
  if (!ctx) return;
  const s = state();
  if (!view.img) pixels = null; // the first drawing draws everything
  const words = pixelWords(viewPixels(ctx, view));
  paintPixels(s, words, spCurrent(s), pixels ?? ALL);
  putView(ctx, view, pixels && pixelsBox(pixels));
  // an overlay drawn over the picture needs a whole put next time
  if (drawOnion(ctx, s) | drawShapePreview(ctx, s)) view.marked = true;
}

/** The shown size and the grid: a line between pixels (pairs in multicolour), stronger every 8. */
function renderOverlay() {
  const s = state();
  const z = s.zoom;
  const width = _SP_W * z;
  const height = _SP_H * z;
  const canvas = byId('se-canvas');
  if (canvas) {
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
  }
  const ctx = drawOverlayGrid(byId('se-overlay'), width, height, _SP_W, _SP_H, null);
  if (!ctx || !s.grid) return;
  const step = s.multi ? 2 : 1;
  for (let x = step; x < _SP_W; x += step) {
    ctx.fillStyle = x % 8 ? 'rgba(255,255,255,0.18)' : 'rgba(255,255,255,0.55)';
    ctx.fillRect(x * z, 0, 1, height);
  }
  for (let y = 1; y < _SP_H; y++) {
    ctx.fillStyle = y % 8 ? 'rgba(255,255,255,0.18)' : 'rgba(255,255,255,0.55)';
    ctx.fillRect(0, y * z, width, 1);
  }
}

/** A frame as the VIC-II shows its bytes (split multicolour pairs show their even position). */
function drawShown(s, canvas, frame) {
  const ctx = canvas?.getContext?.('2d');
  if (!ctx) return;
  const img = ctx.createImageData(_SP_W, _SP_H);
  spDrawFrame(s, spDecodeFrame(_spFrameBytes(frame, s.multi), s.multi), pixelWords(img.data), CE_PIXEL32);
  ctx.putImageData(img, 0, 0);
}

function renderPreview() {
  const s = state();
  drawShown(s, byId('se-preview'), spCurrent(s));
}

/** The frame strip: one 48 x 42 thumbnail a frame; built again only when the count changed. */
function renderThumbs(only = null) {
  const strip = byId('se-anim-frames');
  if (!strip) return;
  const s = state();
  if (strip.childElementCount !== s.frames.length) {
    strip.replaceChildren(...s.frames.map((_, i) => {
      const c = doc.createElement('canvas');
      c.className = 'se-thumb';
      c.width = _SP_W;
      c.height = _SP_H;
      c.dataset.frame = String(i);
      return c;
    }));
    only = null;
  }
  const thumbs = strip.children;
  for (let i = 0; i < thumbs.length; i++) {
    thumbs[i].classList.toggle('is-active', i === s.frame);
    if (only === null || only === i) drawShown(s, thumbs[i], s.frames[i]);
  }
}

function renderLabel() {
  const s = state();
  const label = byId('se-frame-label');
  if (label) bindText(label, ['text'], 'seFrameOf', { n: s.frame + 1, count: s.frames.length });
}

function renderSlots() {
  const list = byId('se-colors');
  if (!list) return;
  const s = state();
  list.replaceChildren(...spSlots(s).map((slot) => {
    const row = doc.createElement('button');
    row.type = 'button';
    row.className = `se-slot${slot === s.slot ? ' is-active' : ''}`;
    row.dataset.slot = slot;
    const swatch = doc.createElement('span');
    swatch.className = 'se-slot-swatch';
    swatch.style.background = _CE_COLORS[s.col[slot]];
    const name = doc.createElement('span');
    name.textContent = t(SLOT_NAMES[slot]);
    row.append(swatch, name);
    return row;
  }));
  markSwatch(byId('se-palette'), s.col[s.slot]);
}

function syncControls() {
  const s = state();
  for (const b of doc.querySelectorAll('#sprite-editor-dialog .se-tool')) b.classList.toggle('is-active', b.dataset.tool === s.tool);
  for (const [id, on] of [['se-multicolor', s.multi], ['se-grid', s.grid], ['se-wrap', s.wrap], ['se-onion', s.onion], ['se-pingpong', s.pingPong]]) {
    const box = byId(id);
    if (box) box.checked = on;
  }
  const zoom = byId('se-zoom');
  if (zoom) zoom.value = String(s.zoom);
  const fps = byId('se-fps');
  if (fps && doc.activeElement !== fps) fps.value = String(s.fps);
  syncPlayButton();
}

/** Draws the whole dialog again. */
export function redrawSprite() {
  renderCanvas();
  renderOverlay();
  renderPreview();
  renderThumbs();
  renderLabel();
}

function refresh() {
  syncControls();
  renderSlots();
  redrawSprite();
}

// after a file chooser the focus is nowhere in the dialog: give it back, so its keys work at once
const focusCanvas = () => byId('se-canvas')?.focus?.({ preventScroll: true });

/** After a stroke changed `pixels` of the current frame. */
function strokeChanged(pixels) {
  if (!pixels.length) return;
  renderCanvas(pixels);
  renderPreview();
  renderThumbs(state().frame);
}

/** Paints `points` with value `v`; returns the frame indices that changed (both of a pair in multicolour). */
function paintPoints(s, points, v) {
  const changed = [];
  for (const [x, y] of points) {
    if (!spSetPixel(s, x, y, v)) continue;
    const i = y * _SP_W + (s.multi ? x & ~1 : x);
    changed.push(i);
    if (s.multi) changed.push(i + 1);
  }
  return changed;
}

function bindCanvas() {
  const canvas = byId('se-canvas');
  if (!canvas) return;
  let last = null;
  let value = 0;
  bindStroke(canvas, {
    toCell: (ev) => eventCell(canvas, ev, _SP_W, _SP_H),
    down: ([x, y]) => {
      const s = state();
      if (SHAPES.has(s.tool)) {
        preview = { tool: s.tool, from: [x, y], to: [x, y] };
        renderCanvas();
        return;
      }
      spPushUndo(s);
      value = spPencilValue(s, x, y);
      last = [x, y];
      strokeChanged(paintPoints(s, [[x, y]], value));
    },
    move: (cell) => {
      if (preview) {
        preview.to = cell;
        renderCanvas();
        return;
      }
      if (!last) return;
      const pixels = paintPoints(state(), linePoints(last[0], last[1], cell[0], cell[1]), value);
      last = cell;
      strokeChanged(pixels);
    },
    up: (cell) => {
      last = null;
      if (!preview) return;
      const s = state();
      const { tool, from } = preview;
      const to = cell ?? preview.to;
      preview = null;
      spPushUndo(s);
      paintPoints(s, spShapePoints(tool, from[0], from[1], to[0], to[1]), spSlotValue(s));
      renderCanvas();
      renderPreview();
      renderThumbs(s.frame);
    },
    cancel: () => {
      last = null;
      preview = null;
      renderCanvas();
    },
  });
}

function undo() {
  if (spUndo(state())) refresh();
}
function redo() {
  if (spRedo(state())) refresh();
}

/** A frame operation: playback stops, the operation runs, the dialog redraws. */
const frameOp = (op) => () => {
  stopPlayback();
  op(state());
  refresh();
};

const FRAME_BUTTONS = [
  ['se-fliph', spFlipH], ['se-flipv', spFlipV], ['se-clear', spClearFrame],
  ['se-shl', (s) => spShift(s, -1, 0)], ['se-shr', (s) => spShift(s, 1, 0)],
  ['se-shu', (s) => spShift(s, 0, -1)], ['se-shd', (s) => spShift(s, 0, 1)],
  ['se-add', spAddFrame], ['se-dup', spDuplicateFrame], ['se-fcopy', spCopyFrame], ['se-fpaste', spPasteFrame],
  ['se-fdel', spDeleteFrame],
];

function loadRaw(bytes, name, verdict) {
  stopPlayback();
  const r = _spImportBin(state(), bytes, name);
  if (!r.ok) {
    showViceToast(r.reason === 'spd-header' ? t('seSpdRefused') : tf('seTooManyFrames', { n: Math.floor(bytes.length / 64), max: SP_MAX_FRAMES }), true);
    return false;
  }
  // a file read only in part is told so by the load's own note
  if (!verdict?.note) showViceToast(tf('seFramesLoaded', { n: r.frames }));
  refresh();
  focusCanvas();
  return true;
}

async function importPicture(bytes) {
  stopPlayback();
  const s = state();
  const picture = await readPictureRGBA(bytes, s.multi ? _SP_W / 2 : _SP_W, _SP_H, doc);
  if (!picture.ok) {
    showViceToast(picture.reason === 'too-large'
      ? tf('sePictureTooLarge', { w: picture.w, h: picture.h, max: MAX_PICTURE_PIXELS })
      : t('sePictureUnreadable'), true);
    return;
  }
  _spImportImage(s, picture.rgba);
  showViceToast(tf('sePictureImported', { w: picture.w, h: picture.h }));
  refresh();
  focusCanvas();
}

function bindControls(dialog) {
  buildSwatches(byId('se-palette'), _CE_COLORS, 16, (i) => {
    spSetSlotColour(state(), i);
    refresh();
  });
  byId('se-colors')?.addEventListener('click', (ev) => {
    const row = ev.target.closest?.('[data-slot]');
    if (!row) return;
    state().slot = row.dataset.slot;
    renderSlots();
  });
  for (const b of dialog.querySelectorAll('.se-tool')) {
    b.addEventListener('click', () => {
      state().tool = b.dataset.tool;
      syncControls();
    });
  }
  byId('se-undo')?.addEventListener('click', undo);
  byId('se-redo')?.addEventListener('click', redo);
  for (const [id, op] of FRAME_BUTTONS) byId(id)?.addEventListener('click', frameOp(op));
  byId('se-multicolor')?.addEventListener('change', (ev) => {
    spSetMulti(state(), ev.target.checked);
    refresh();
  });
  const toggles = [['se-grid', 'grid'], ['se-wrap', 'wrap'], ['se-onion', 'onion'], ['se-pingpong', 'pingPong']];
  for (const [id, key] of toggles) {
    byId(id)?.addEventListener('change', (ev) => {
      state()[key] = ev.target.checked;
      redrawSprite();
    });
  }
  byId('se-zoom')?.addEventListener('input', (ev) => {
    state().zoom = Math.max(6, Math.min(20, Math.round(Number(ev.target.value)) || 13));
    renderOverlay();
  });
  byId('se-fps')?.addEventListener('change', (ev) => {
    player.setFps(ev.target.value);
    ev.target.value = String(state().fps);
  });
  byId('se-play')?.addEventListener('click', () => {
    player.toggle();
    syncPlayButton();
  });
  byId('se-anim-frames')?.addEventListener('click', (ev) => {
    const thumb = ev.target.closest?.('[data-frame]');
    if (!thumb) return;
    stopPlayback();
    state().frame = Math.min(Number(thumb.dataset.frame), state().frames.length - 1);
    redrawSprite();
  });
  byId('se-save-bin')?.addEventListener('click', () => { _saveBinFile(spSaveBytes(state()), 'sprite.bin'); });
  const copy = byId('se-copy-data');
  copy?.addEventListener('click', () => {
    copyText(spCopyText(state()));
    flashCaption(copy, 'copied', 1300);
  });
  bindFileLoad(byId('se-open-spd'), byId('se-open-file'), judgedLoad(judgeSpriteFile, loadRaw));
  bindFileLoad(byId('se-import-image'), byId('se-import-file'), (bytes) => importPicture(bytes));
}

/** Wires the dialog once; its toolbar button opens it with everything drawn. */
export function setupSpriteEditor(page = document) {
  doc = page;
  const dialog = byId('sprite-editor-dialog');
  if (!dialog) return;
  player = createSpritePlayer(state(), () => {
    renderCanvas();
    renderPreview();
    renderThumbs(-1);
    renderLabel();
  }, page.defaultView ?? globalThis);
  provide({
    [openerName('sprite-editor-dialog')]: () => openEditorDialog(dialog, refresh),
  });
  // Escape, the close button or any other way out: the animation does not run on
  // unseen, and a shape still being dragged is dropped
  dialog.addEventListener('close', () => {
    stopPlayback();
    preview = null;
  });
  bindControls(dialog);
  bindCanvas();
  bindEditorKeys(dialog, { undo, redo });
}

/** The playback clock, for the window tests and the benchmark. */
export const spritePlayer = () => player;
