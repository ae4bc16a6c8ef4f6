// The curve editor's dialog: the controls that edit the generator's state, the
// live graph, the bouncing-ball preview, the table text, and the actions that
// copy, insert (replacing the editor's earlier insertion), insert the demo
// program, and save or load the raw table.
import { provide } from '../shell/hooks.js';
import { openerName } from '../shell/areas.js';
import { t, tf } from '../shell/i18n.js';
import { bindText } from '../shell/bound-texts.js';
import { openModal } from '../shell/dialogs.js';
import { showViceToast } from '../shell/feedback.js';
import { parseExpertText } from '../text/reader.js';
import { exportAsmToBlocks, _expertRemoveTaggedBlocks } from '../text/rebuild.js';
import { _saveBinFile } from '../gfx/save-bin.js';
import { bindFileLoad } from '../gfx/editor-ui.js';
import {
  _CG_STATE, _CG_CURVES, _CG_CURVE_LABELS, _CG_CYCLIC, _CG_PHASED, _CG_CURVE2_NAMES, _cgRefMax, _cgGenerateSamples,
  _cgFormatBytes, _cgSamplesToBin, _cgLoadBinBytes, _cgLabel, _cgLabelIsValid,
} from './model.js';
import { _cgExportDemoAsm } from './demo.js';
import { _cgSuggestLabel } from './labels.js';

/** The tag of every block the curve editor inserts; a new insertion replaces the blocks so tagged. */
export const _CG_INSERT_KEY = 'curve-editor';

let page = null;
let wired = false;
const el = (id) => page?.getElementById(id) ?? null;

// slider, number field, state key, read as a fraction
const PAIRS = [
  ['cg-start', 'cg-start-num', 'start', false],
  ['cg-end', 'cg-end-num', 'end', false],
  ['cg-count', 'cg-count-num', 'count', false],
  ['cg-cycles', 'cg-cycles-num', 'cycles', true],
  ['cg-phase', 'cg-phase-num', 'phase', false],
  ['cg-curve2-cycles', 'cg-curve2-cycles-num', 'curve2Cycles', true],
  ['cg-curve2-phase', 'cg-curve2-phase-num', 'curve2Phase', false],
  ['cg-mix', 'cg-mix-num', 'mix', false],
];

const parseField = (text, fraction) => (fraction ? parseFloat(text) : parseInt(text, 10));

/** The translation key of a curve's shown name: "sine" -> "cgCurveSine". */
const curveKey = (name) => `cgCurve${(_CG_CURVE_LABELS[name] ? name : 'sine').replace(/^./, (c) => c.toUpperCase())}`;

/** `v` brought into the range of the slider `range` (its min and max as they stand). */
function withinRange(range, v) {
  const lo = Number(range?.min);
  const hi = Number(range?.max);
  let out = v;
  if (range?.max !== '' && Number.isFinite(hi)) out = Math.min(hi, out);
  if (range?.min !== '' && Number.isFinite(lo)) out = Math.max(lo, out);
  return out;
}

function fillCurveSelect(select, names, value) {
  if (!select) return;
  select.replaceChildren(...names.map((name) => {
    const option = page.createElement('option');
    option.value = name;
    bindText(option, ['text'], curveKey(name));
    return option;
  }));
  select.value = value;
}

// each curve's cycle and phase rows show only where the curve uses them
function applyVisibility() {
  const show = (id, on) => {
    const row = el(id);
    if (row) row.hidden = !on;
  };
  show('cg-cycles-row', _CG_CYCLIC.has(_CG_STATE.curve));
  show('cg-phase-row', _CG_PHASED.has(_CG_STATE.curve));
  show('cg-curve2-cycles-row', _CG_CYCLIC.has(_CG_STATE.curve2));
  show('cg-curve2-phase-row', _CG_PHASED.has(_CG_STATE.curve2));
  const panel = el('cg-combine-panel');
  if (panel) panel.hidden = !_CG_STATE.combine;
}

// the range fields follow the bit depth; the reader's label and sprite field follow the reader
function applyRangeRule() {
  const s = _CG_STATE;
  const max = _cgRefMax();
  const clampField = (v) => Math.min(max, Math.max(0, Math.trunc(Number(v)) || 0));
  s.start = clampField(s.start);
  s.end = clampField(s.end);
  for (const [range, num, key] of PAIRS.slice(0, 2)) {
    for (const id of [range, num]) {
      const input = el(id);
      if (!input) continue;
      input.max = String(max);
      input.value = String(s[key]);
    }
  }
  const readerRow = el('cg-reader-row');
  if (readerRow) readerRow.hidden = false;
  const spriteRow = el('cg-sprite-row');
  if (spriteRow) spriteRow.hidden = !s.emitReader;
  const readerLabel = el('cg-reader-lbl');
  if (readerLabel) readerLabel.textContent = t(Number(s.bits) === 16 ? 'cgReader16' : 'cgReader8');
}

function applyPlayIcon() {
  const button = el('cg-anim-play');
  if (!button) return;
  const playing = !!_CG_STATE.animPlaying;
  // the style sheet shows the pause bars while playing, the play triangle otherwise
  button.dataset.state = playing ? 'playing' : 'paused';
  button.setAttribute('aria-label', t(playing ? 'cgPause' : 'cgPlay'));
}

// A long table is shown in runs of lines that the engine lays out only when
// they scroll into view, so a control change stays quick at 4,096 values.
const LINES_PER_RUN = 32;
function showText(output, text) {
  const lines = text.split('\n');
  const runs = [];
  for (let i = 0; i < lines.length; i += LINES_PER_RUN) {
    const run = page.createElement('div');
    run.className = 'cg-output-run';
    const end = Math.min(lines.length, i + LINES_PER_RUN);
    run.textContent = lines.slice(i, end).join('\n') + (end < lines.length ? '\n' : '');
    run.style.setProperty('--cg-run-lines', String(end - i));
    runs.push(run);
  }
  output.replaceChildren(...runs);
}

/** The table text, the meta line and the output hint. */
export function _cgUpdateOutput() {
  const s = _CG_STATE;
  const output = el('cg-output');
  if (output) showText(output, _cgFormatBytes());
  const table = s.samples ?? [];
  const n = table.length;
  let min = n ? table[0] : 0;
  let max = min;
  for (const v of table) {
    if (v < min) min = v;
    if (v > max) max = v;
  }
  const set = (id, text) => {
    const node = el(id);
    if (node) node.textContent = text;
  };
  set('cg-meta-bytes', Number(s.bits) === 16 ? tf('cgMetaBytesLoHi', { n: 2 * n }) : tf('cgMetaBytes', { n }));
  set('cg-meta-range', tf('cgMetaRange', { min, max }));
  set('cg-meta-curve', s.combine ? `${t(curveKey(s.curve))} + ${t(curveKey(s.curve2))}` : t(curveKey(s.curve)));
  set('cg-output-hint', tf('cgOutputHint', { base: s.base === 'dec' ? 'Dec' : 'Hex', per: s.perLine }));
}

let colours = null;
function canvasColours() {
  if (colours) return colours;
  const style = page?.defaultView?.getComputedStyle?.(page.documentElement);
  const read = (name, fallback) => (style?.getPropertyValue(name) || '').trim() || fallback;
  colours = { grid: read('--cg-canvas-grid', '#2e3147'), text: read('--text-muted', '#8a8fa8') };
  return colours;
}

function drawPolyline(ctx, values, n, x, y) {
  ctx.beginPath();
  for (let i = 0; i < n; i++) {
    if (i === 0) ctx.moveTo(x(i), y(values[i]));
    else ctx.lineTo(x(i), y(values[i]));
  }
  ctx.stroke();
}

/** Draws the table (and, while combining, each curve alone as a dashed guide) with value 0 at the top. */
export function _cgDrawGraph() {
  const canvas = el('cg-graph');
  const ctx = canvas?.getContext?.('2d');
  if (!ctx) return;
  const dpr = page.defaultView?.devicePixelRatio || 1;
  const cssW = canvas.clientWidth;
  const cssH = canvas.clientHeight;
  const W = cssW > 0 && cssH > 0 ? cssW : 480;
  const H = cssW > 0 && cssH > 0 ? cssH : 300;
  const scale = cssW > 0 && cssH > 0 ? dpr : 1;
  const bw = Math.round(W * scale);
  const bh = Math.round(H * scale);
  if (canvas.width !== bw) canvas.width = bw;
  if (canvas.height !== bh) canvas.height = bh;
  ctx.setTransform(scale, 0, 0, scale, 0, 0);
  ctx.clearRect(0, 0, W, H);
  const refMax = _cgRefMax();
  const { grid, text } = canvasColours();
  ctx.lineWidth = 1;
  ctx.setLineDash([]);
  ctx.strokeStyle = grid;
  ctx.fillStyle = text;
  ctx.font = '10px monospace';
  for (let i = 0; i <= 4; i++) {
    const y = 12 + (i * (H - 12)) / 4;
    ctx.globalAlpha = 0.6;
    ctx.beginPath();
    ctx.moveTo(25, Math.round(y) + 0.5);
    ctx.lineTo(W, Math.round(y) + 0.5);
    ctx.stroke();
    ctx.globalAlpha = 1;
    ctx.fillText(String(Math.round((refMax * i) / 4)), 4, y);
  }
  const table = _CG_STATE.samples;
  if (!table || table.length < 2) return;
  const n = table.length;
  const x = (i) => (i / (n - 1)) * (W - 30) + 25;
  const y = (v) => 6 + (v / refMax) * (H - 18);
  if (_CG_STATE.combine && _CG_STATE.samples1 && _CG_STATE.samples2) {
    ctx.setLineDash([4, 4]);
    ctx.lineWidth = 1.2;
    ctx.strokeStyle = 'rgba(251,146,60,0.65)';
    drawPolyline(ctx, _CG_STATE.samples1, n, x, y);
    ctx.strokeStyle = 'rgba(96,165,250,0.65)';
    drawPolyline(ctx, _CG_STATE.samples2, n, x, y);
    ctx.setLineDash([]);
  }
  ctx.lineWidth = 2;
  ctx.strokeStyle = '#4ade80';
  drawPolyline(ctx, table, n, x, y);
}

// The box the last drawing of the ball and its trail covers, in canvas pixels
// (null: the whole preview is drawn next).
let ballBox = null;

function paintGrid(ctx, W, H) {
  ctx.strokeStyle = canvasColours().grid;
  ctx.lineWidth = 1;
  ctx.globalAlpha = 0.5;
  ctx.beginPath();
  for (let i = 1; i < 4; i++) {
    const gx = Math.round((i * W) / 4) + 0.5;
    const gy = Math.round((i * H) / 4) + 0.5;
    ctx.moveTo(gx, 0);
    ctx.lineTo(gx, H);
    ctx.moveTo(0, gy);
    ctx.lineTo(W, gy);
  }
  ctx.stroke();
  ctx.globalAlpha = 1;
}

// Where the ball and its trail stand at the animation's index: the ball's
// centre, the trail's segments (oldest first) and the box they cover.
function ballScene(W, H) {
  const table = _CG_STATE.samples;
  if (!table || table.length < 2) return null;
  const n = table.length;
  const refMax = _cgRefMax();
  const p = ((_CG_STATE.animIndex % n) + n) % n;
  const index = Math.floor(p);
  const value = table[index];
  // the index runs up to n, past the last point: through its last step the
  // ball rests on the last point, as its value does, inside the box
  const px = (i) => 20 + (Math.min(i, n - 1) / (n - 1)) * (W - 40);
  const py = (v) => 20 + (v / refMax) * (H - 40);
  const ball = { x: px(p), y: py(value) };
  const box = { x0: ball.x - BALL_REACH, y0: ball.y - BALL_REACH, x1: ball.x + BALL_REACH, y1: ball.y + BALL_REACH };
  const trail = Math.min(24, n);
  const segments = [];
  for (let k = trail - 1; k > 0; k--) {
    const a = (index - k + n) % n;
    const b = (a + 1) % n;
    if (b < a) continue; // the trail does not jump back across the wrap
    const seg = { k, x0: px(a), y0: py(table[a]), x1: px(b), y1: py(table[b]) };
    segments.push(seg);
    box.x0 = Math.min(box.x0, seg.x0 - 2, seg.x1 - 2);
    box.x1 = Math.max(box.x1, seg.x0 + 2, seg.x1 + 2);
    box.y0 = Math.min(box.y0, seg.y0 - 2, seg.y1 - 2);
    box.y1 = Math.max(box.y1, seg.y0 + 2, seg.y1 + 2);
  }
  return { index, value, trail, ball, segments, box };
}

// the ball's radius and the half width of its outline, rounded up
const BALL_REACH = 10;

/**
 * Draws the ball at the animation's index, with a trail through the table
 * points before it. A frame of the running preview (`moved`) draws again only
 * the box the ball and trail covered and now cover, so the engine repaints
 * that much of the preview and no more.
 */
export function _cgDrawAnimation(moved = false) {
  const canvas = el('cg-anim');
  const ctx = canvas?.getContext?.('2d');
  if (!ctx) return;
  const W = canvas.width;
  const H = canvas.height;
  const scene = ballScene(W, H);
  const last = ballBox;
  ballBox = scene ? scene.box : null;
  let clipped = false;
  if (moved && last && scene) {
    const x0 = Math.max(0, Math.floor(Math.min(last.x0, scene.box.x0)));
    const y0 = Math.max(0, Math.floor(Math.min(last.y0, scene.box.y0)));
    const x1 = Math.min(W, Math.ceil(Math.max(last.x1, scene.box.x1)));
    const y1 = Math.min(H, Math.ceil(Math.max(last.y1, scene.box.y1)));
    ctx.save();
    ctx.beginPath();
    ctx.rect(x0, y0, x1 - x0, y1 - y0);
    ctx.clip();
    ctx.clearRect(x0, y0, x1 - x0, y1 - y0);
    clipped = true;
  } else {
    ctx.clearRect(0, 0, W, H);
  }
  paintGrid(ctx, W, H);
  if (scene) {
    ctx.strokeStyle = '#facc15';
    ctx.lineWidth = 2;
    for (const seg of scene.segments) {
      ctx.globalAlpha = 0.5 * (1 - seg.k / scene.trail);
      ctx.beginPath();
      ctx.moveTo(seg.x0, seg.y0);
      ctx.lineTo(seg.x1, seg.y1);
      ctx.stroke();
    }
    ctx.globalAlpha = 1;
    ctx.beginPath();
    ctx.arc(scene.ball.x, scene.ball.y, 8, 0, 2 * Math.PI);
    ctx.fillStyle = '#facc15';
    ctx.fill();
    ctx.lineWidth = 1.5;
    ctx.strokeStyle = '#3f3000';
    ctx.stroke();
  }
  if (clipped) ctx.restore();
  const sub = el('cg-anim-sub');
  if (!sub || !scene) return;
  // the line under the title changes with the index, not with every frame
  const text = tf('cgAnimSub', { index: scene.index, value: scene.value });
  if (sub.textContent !== text) sub.textContent = text;
}

// The preview's frames come from animation frames; a timer stands in when the
// engine holds them back (as WebKitGTK does for a window behind a modal dialog
// under some displays), so the ball keeps its pace either way.
const FRAME_FALLBACK_MS = 40;
let frameTimer = 0;

function scheduleFrame() {
  const view = page.defaultView;
  let ran = false;
  const run = (time) => {
    if (ran) return;
    ran = true;
    view.cancelAnimationFrame(_CG_STATE.animRaf);
    view.clearTimeout(frameTimer);
    _CG_STATE.animRaf = 0;
    frameTimer = 0;
    frame(time);
  };
  _CG_STATE.animRaf = view.requestAnimationFrame(run);
  frameTimer = view.setTimeout(() => run(view.performance.now()), FRAME_FALLBACK_MS);
}

// Every new picture of the preview makes the engine composite the whole window
// again, which costs tens of milliseconds of CPU where no graphics card does it,
// however small the ball's box: a new picture comes at most every other frame
// of a 60 Hz display (each frame of the timer's pace), and only when the ball
// has moved on by half a pixel or reached another value.
const PICTURE_GAP_MS = 30;
let drawnAt = 0;
let drawnPlace = '';

// where the ball stands, to half a pixel, and the value it shows
function ballPlace() {
  const canvas = el('cg-anim');
  const n = _CG_STATE.samples?.length ?? 0;
  if (!canvas || n < 2) return '';
  const p = ((_CG_STATE.animIndex % n) + n) % n;
  const x = 20 + (Math.min(p, n - 1) / (n - 1)) * (canvas.width - 40);
  return `${Math.floor(p)}:${Math.round(x * 2)}`;
}

function frame(time) {
  const s = _CG_STATE;
  if (!s.animPlaying || !el('curve-gen-dialog')?.open || hidden()) return;
  const n = s.samples?.length || 0;
  if (s.animLastTime && n > 0) {
    const elapsed = Math.max(0, (time - s.animLastTime) / 1000);
    s.animIndex = (s.animIndex + elapsed * Math.max(1, Number(s.tempo) || 1)) % n;
  }
  s.animLastTime = time;
  if (!drawnAt || time - drawnAt >= PICTURE_GAP_MS) {
    const place = ballPlace();
    if (place !== drawnPlace) {
      _cgDrawAnimation(true);
      drawnPlace = place;
      drawnAt = time;
    }
  }
  scheduleFrame();
}

// a hidden or minimised window shows no preview: its frames wait until it is shown again
const hidden = () => page?.visibilityState === 'hidden';

function startAnimation() {
  const s = _CG_STATE;
  if (s.animRaf || !s.animPlaying || hidden() || !el('curve-gen-dialog')?.open) return;
  s.animLastTime = 0;
  drawnAt = 0;
  drawnPlace = '';
  scheduleFrame();
}

/** Stops the preview's frames; the index stays where it is. */
export function _cgStopAnimation() {
  const s = _CG_STATE;
  const view = page?.defaultView;
  if (s.animRaf) view?.cancelAnimationFrame(s.animRaf);
  if (frameTimer) view?.clearTimeout(frameTimer);
  s.animRaf = 0;
  frameTimer = 0;
  s.animLastTime = 0;
}

/** Samples the curve again and redraws the text, the graph and the preview. */
export function _cgRefreshAll() {
  _cgGenerateSamples();
  _cgUpdateOutput();
  _cgDrawGraph();
  _cgDrawAnimation();
}

/**
 * Replaces the editor's earlier insertion (the blocks tagged `key`) with the
 * blocks of `txt`. The text is read first: when it gives no block, the program
 * stays as it is and an error notice says so. (`parse` stands in for the
 * text reader in tests.)
 * @returns {number} the number of blocks added
 */
export function _cgInsertTagged(txt, key, toastKey, { parse = parseExpertText } = {}) {
  if (!txt) {
    showViceToast(t('cgNothingToInsert'), true);
    return 0;
  }
  if (parse(String(txt)).length === 0) {
    showViceToast(t('cgInsertFailed'), true);
    return 0;
  }
  _expertRemoveTaggedBlocks(key);
  const added = exportAsmToBlocks(txt, key);
  if (added > 0) {
    showViceToast(tf(toastKey, { n: added }));
    _cgCloseDialog();
  } else {
    showViceToast(t('cgInsertFailed'), true);
  }
  return added;
}

// a label the generated lines cannot carry refuses the insertion before anything changes
function labelRefused() {
  const label = _cgLabel();
  if (_cgLabelIsValid(label)) return false;
  showViceToast(tf('cgBadLabel', { label }), true);
  return true;
}

async function copyTable() {
  try {
    await page.defaultView.navigator.clipboard.writeText(_cgFormatBytes());
    showViceToast(t('copied'));
  } catch {
    showViceToast(t('copyFailed'), true);
  }
}

function saveTable() {
  const bytes = _cgSamplesToBin();
  if (!bytes.length) {
    showViceToast(t('cgNothingToSave'), true);
    return undefined;
  }
  return _saveBinFile(bytes, `${String(_CG_STATE.label ?? '').trim() || 'curve'}.bin`);
}

/** Makes `bytes` the table, as the file chooser of "Load curve" does. */
export function _cgLoadFile(bytes) {
  const result = _cgLoadBinBytes(bytes);
  if (!result.ok) {
    showViceToast(result.values ? tf(result.key, result.values) : t(result.key), true);
    return false;
  }
  const slider = el('cg-count');
  if (slider) slider.value = String(Math.min(result.n, Number(slider.max) || 512));
  const field = el('cg-count-num');
  if (field) field.value = String(result.n);
  _CG_STATE.animIndex = 0;
  _cgUpdateOutput();
  _cgDrawGraph();
  _cgDrawAnimation();
  showViceToast(tf('cgLoaded', { n: result.n }));
  return true;
}

function onCurveChange() {
  _CG_STATE.curve = el('cg-curve').value;
  const label = el('cg-label');
  const next = label ? _cgSuggestLabel(label.value, _CG_STATE.curve) : null;
  if (next !== null) {
    label.value = next;
    _CG_STATE.label = next;
  }
  applyVisibility();
  _cgRefreshAll();
}

function onBitsChange() {
  const s = _CG_STATE;
  const oldMax = _cgRefMax();
  s.bits = Number(el('cg-bits').value) === 16 ? 16 : 8;
  const newMax = _cgRefMax();
  if (Number(s.end) === oldMax) s.end = newMax;
  applyRangeRule();
  _cgRefreshAll();
}

function wireControls() {
  const s = _CG_STATE;
  const on = (id, type, fn) => el(id)?.addEventListener(type, fn);
  fillCurveSelect(el('cg-curve'), Object.keys(_CG_CURVES), s.curve);
  fillCurveSelect(el('cg-curve2'), _CG_CURVE2_NAMES, s.curve2);
  for (const [range, num, key, fraction] of PAIRS) {
    for (const [from, to] of [[range, num], [num, range]]) {
      on(from, 'input', () => {
        const v = parseField(el(from).value, fraction);
        if (!Number.isFinite(v)) return;
        // a typed value outside the slider's range counts as the nearest end of it
        s[key] = withinRange(el(range), v);
        const other = el(to);
        if (other) other.value = String(s[key]);
        _cgRefreshAll();
      });
    }
    // once the typing is done the field shows the value in use
    on(num, 'change', () => {
      const field = el(num);
      if (field && Number.isFinite(parseField(field.value, fraction))) field.value = String(s[key]);
    });
  }
  on('cg-curve', 'change', onCurveChange);
  on('cg-curve2', 'change', () => {
    s.curve2 = el('cg-curve2').value;
    applyVisibility();
    _cgRefreshAll();
  });
  on('cg-combmode', 'change', () => {
    s.combineMode = el('cg-combmode').value;
    _cgRefreshAll();
  });
  on('cg-combine', 'change', () => {
    s.combine = el('cg-combine').checked;
    applyVisibility();
    _cgRefreshAll();
  });
  on('cg-label', 'input', () => {
    s.label = el('cg-label').value;
    _cgUpdateOutput();
  });
  on('cg-base', 'change', () => {
    s.base = el('cg-base').value === 'dec' ? 'dec' : 'hex';
    _cgUpdateOutput();
  });
  on('cg-perline', 'change', () => {
    const v = parseInt(el('cg-perline').value, 10);
    s.perLine = Number.isFinite(v) ? v : 16;
    _cgUpdateOutput();
  });
  on('cg-bits', 'change', onBitsChange);
  on('cg-reader', 'change', () => {
    s.emitReader = el('cg-reader').checked;
    applyRangeRule();
    _cgUpdateOutput();
  });
  on('cg-sprite-num', 'change', () => {
    const v = parseInt(el('cg-sprite-num').value, 10);
    s.spriteNum = Math.min(7, Math.max(0, Number.isFinite(v) ? v : 0));
    _cgUpdateOutput();
  });
  on('cg-tempo', 'input', () => {
    const v = parseInt(el('cg-tempo').value, 10);
    if (!Number.isFinite(v)) return;
    s.tempo = Math.max(1, v);
    const label = el('cg-tempo-val');
    if (label) label.textContent = String(s.tempo);
  });
  on('cg-anim-play', 'click', () => {
    s.animPlaying = !s.animPlaying;
    applyPlayIcon();
    if (s.animPlaying) startAnimation();
    else _cgStopAnimation();
  });
  on('cg-anim-restart', 'click', () => {
    s.animIndex = 0;
    _cgDrawAnimation();
  });
  on('cg-copy', 'click', copyTable);
  on('cg-insert', 'click', () => {
    if (!labelRefused()) _cgInsertTagged(_cgFormatBytes(), _CG_INSERT_KEY, 'cgInserted');
  });
  on('cg-export-demo', 'click', () => {
    if (!labelRefused()) _cgInsertTagged(_cgExportDemoAsm(), _CG_INSERT_KEY, 'cgDemoInserted');
  });
  on('cg-save-bin', 'click', saveTable);
  bindFileLoad(el('cg-load-bin'), el('cg-load-file'), (bytes) => _cgLoadFile(bytes));
  on('cg-close', 'click', _cgCloseDialog);
  // Escape and every other way of closing end the preview's frames
  on('curve-gen-dialog', 'close', _cgStopAnimation);
  page.addEventListener('visibilitychange', () => {
    if (hidden()) _cgStopAnimation();
    else startAnimation();
  });
  // the graph's pixels follow its shown size (the dialog settles, the window is resized)
  const Observer = page.defaultView?.ResizeObserver;
  if (Observer && el('cg-graph')) {
    new Observer(() => {
      if (el('curve-gen-dialog')?.open) _cgDrawGraph();
    }).observe(el('cg-graph'));
  }
}

/**
 * Opens the dialog (wiring it the first time) with the table sampled from the
 * controls, and draws and starts the preview once the canvases have their size.
 */
export function _cgOpenDialog() {
  const dialog = el('curve-gen-dialog');
  if (!dialog) return;
  if (!wired) {
    wired = true;
    wireControls();
  }
  if (!dialog.open) {
    try {
      openModal(dialog);
    } catch {
      dialog.show();
    }
  }
  applyVisibility();
  applyRangeRule();
  applyPlayIcon();
  const label = el('cg-tempo-val');
  if (label) label.textContent = String(_CG_STATE.tempo);
  // The table follows the controls at once: a Save, Copy or Insert made before
  // the first frames come takes the table the controls show.
  _cgGenerateSamples();
  // Once the canvases have their final size the text and the canvases show the
  // table; it is not sampled again there, so a file loaded meanwhile stays.
  const raf = page.defaultView.requestAnimationFrame.bind(page.defaultView);
  raf(() => raf(() => {
    if (!dialog.open) return;
    _cgUpdateOutput();
    _cgDrawGraph();
    _cgDrawAnimation();
    startAnimation();
  }));
}

/** Closes the dialog and stops the preview. */
export function _cgCloseDialog() {
  _cgStopAnimation();
  const dialog = el('curve-gen-dialog');
  if (dialog?.open) dialog.close();
}

/** Takes over the toolbar button: the dialog opens through `_cgOpenDialog`. */
export function setupCurveEditor(doc = document) {
  if (page) return;
  page = doc;
  provide({ [openerName('curve-gen-dialog')]: () => _cgOpenDialog() });
}

/** Forgets the page the dialog was wired to. */
export function resetCurveEditor() {
  page = null;
  wired = false;
  colours = null;
  ballBox = null;
}
