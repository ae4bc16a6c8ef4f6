// The instrument panel: the instrument selector and name, waveform and filter
// switches, the sliders with their numbers, and the envelope graph whose
// handles can be dragged. Every control writes into the current instrument
// as it moves.
import {
  sidSong, _sidNewInst, sidInstLabel, sidInstName, sidDefaultInstName, SID_MAX_ITEMS, ADSR_W, ADSR_H, sidAdsrBox, sidAdsrPoints, sidAdsrPick, sidAdsrDrag,
} from './model.js';

const FLAGS = ['tri', 'saw', 'pul', 'noi', 'lp', 'bp', 'hp'];
const SLIDERS = ['pw', 'a', 'd', 's', 'r', 'cut', 'res', 'vol'];
/** Sliders that show their value beside them. */
const SHOWN = new Set(['pw', 'a', 'd', 's', 'r']);

let doc = null;
const byId = (id) => doc?.getElementById(id) ?? null;
const inst = () => sidSong._sidInsts[sidSong._sidInst];

export function sidRefreshInstSelect() {
  const sel = byId('sid-inst-sel');
  if (!sel) return;
  const opts = sidSong._sidInsts.map((it, i) => {
    const o = doc.createElement('option');
    o.value = String(i);
    // a default name is written anew when the language changes (sidShowInstrumentName)
    o.textContent = sidInstLabel(i, it);
    return o;
  });
  sel.replaceChildren(...opts);
  sel.value = String(sidSong._sidInst);
  const add = byId('sid-inst-add');
  if (add) add.disabled = sidSong._sidInsts.length >= SID_MAX_ITEMS;
}

function showNumber(key, value) {
  const out = byId(`sid-${key}-val`);
  if (out) out.textContent = String(value);
}

/** Shows the current instrument's values in every control and redraws the graph. */
export function sidShowInstrument() {
  const it = inst();
  if (!it) return;
  for (const key of FLAGS) {
    const box = byId(`sid-${key}`);
    if (box) box.checked = !!it[key];
  }
  for (const key of SLIDERS) {
    const slider = byId(`sid-${key}`);
    if (slider) slider.value = String(it[key]);
    if (SHOWN.has(key)) showNumber(key, it[key]);
  }
  showName(it);
  sidDrawAdsr();
}

function showName(it) {
  const name = byId('sid-inst-name');
  if (name && name.value !== sidInstName(it)) name.value = sidInstName(it);
}

/** Writes the instrument names anew, in the list and in the name field: default names follow the language. */
export function sidShowInstrumentNames() {
  sidRefreshInstSelect();
  if (inst()) showName(inst());
}

// ---------- envelope graph ----------

function cssVar(name, fallback) {
  const value = doc.defaultView?.getComputedStyle?.(doc.documentElement).getPropertyValue(name).trim();
  return value || fallback;
}

export function sidDrawAdsr() {
  const canvas = byId('sid-adsr-canvas');
  const ctx = canvas?.getContext?.('2d');
  const it = inst();
  if (!ctx || !it) return;
  const box = sidAdsrBox(canvas.width, canvas.height);
  const pts = sidAdsrPoints(it, box);
  const line = cssVar('--primary', '#4a7bd0');
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  ctx.strokeStyle = cssVar('--border', '#ccc');
  ctx.lineWidth = 1;
  ctx.beginPath();
  for (let i = 0; i < 5; i++) {
    const y = box.top + (box.bottom - box.top) * i / 4;
    ctx.moveTo(box.x0, y);
    ctx.lineTo(box.x0 + 4 * box.q, y);
  }
  for (let i = 1; i < 4; i++) {
    ctx.moveTo(box.x0 + i * box.q, box.top);
    ctx.lineTo(box.x0 + i * box.q, box.bottom);
  }
  ctx.stroke();
  const outline = [pts.start, pts.a, pts.d, pts.s, pts.r];
  ctx.beginPath();
  outline.forEach((p, i) => (i === 0 ? ctx.moveTo(p.x, p.y) : ctx.lineTo(p.x, p.y)));
  ctx.closePath();
  ctx.globalAlpha = 0.2;
  ctx.fillStyle = line;
  ctx.fill();
  ctx.globalAlpha = 1;
  ctx.strokeStyle = line;
  ctx.lineWidth = 2;
  ctx.stroke();
  ctx.fillStyle = line;
  ctx.font = '10px sans-serif';
  ctx.textAlign = 'center';
  for (const key of ['a', 'd', 's', 'r']) {
    const p = pts[key];
    ctx.beginPath();
    ctx.arc(p.x, p.y, 5, 0, Math.PI * 2);
    ctx.fill();
    ctx.fillText(key.toUpperCase(), p.x, canvas.height - 5);
  }
}

function canvasPoint(canvas, ev) {
  const rect = canvas.getBoundingClientRect();
  const sx = rect.width ? canvas.width / rect.width : 1;
  const sy = rect.height ? canvas.height / rect.height : 1;
  return { x: (ev.clientX - rect.left) * sx, y: (ev.clientY - rect.top) * sy };
}

function bindAdsrDrag(canvas) {
  let handle = null;
  canvas.addEventListener('pointerdown', (ev) => {
    const it = inst();
    if (!it || ev.button !== 0) return;
    const p = canvasPoint(canvas, ev);
    handle = sidAdsrPick(it, p.x, p.y, sidAdsrBox(canvas.width, canvas.height));
    if (!handle) return;
    canvas.setPointerCapture?.(ev.pointerId);
    ev.preventDefault();
  });
  canvas.addEventListener('pointermove', (ev) => {
    const it = inst();
    if (!handle || !it) return;
    const p = canvasPoint(canvas, ev);
    Object.assign(it, sidAdsrDrag(handle, p.x, p.y, sidAdsrBox(canvas.width, canvas.height)));
    sidShowInstrument();
  });
  const end = () => { handle = null; };
  canvas.addEventListener('pointerup', end);
  canvas.addEventListener('pointercancel', end);
}

// ---------- wiring ----------

/** Binds the panel's controls; `onPreview` plays the current instrument. */
export function setupSidPanel(page, { onPreview }) {
  doc = page;
  byId('sid-inst-sel')?.addEventListener('change', (ev) => {
    const i = Number(ev.target.value);
    if (Number.isInteger(i) && sidSong._sidInsts[i]) sidSong._sidInst = i;
    sidShowInstrument();
  });
  for (const key of FLAGS) {
    byId(`sid-${key}`)?.addEventListener('change', (ev) => {
      if (!inst()) return;
      inst()[key] = ev.target.checked;
      sidDrawAdsr();
    });
  }
  for (const key of SLIDERS) {
    byId(`sid-${key}`)?.addEventListener('input', (ev) => {
      const value = Number(ev.target.value);
      if (!inst() || !Number.isFinite(value)) return;
      inst()[key] = value;
      if (SHOWN.has(key)) showNumber(key, value);
      sidDrawAdsr();
    });
  }
  byId('sid-inst-name')?.addEventListener('input', (ev) => {
    if (!inst()) return;
    inst().name = ev.target.value;
    sidRefreshInstSelect();
  });
  byId('sid-inst-add')?.addEventListener('click', () => {
    if (sidSong._sidInsts.length >= SID_MAX_ITEMS) return;
    sidSong._sidInsts.push(_sidNewInst(sidDefaultInstName(sidSong._sidInsts.length + 1)));
    sidSong._sidInst = sidSong._sidInsts.length - 1;
    sidRefreshInstSelect();
    sidShowInstrument();
  });
  byId('sid-preview')?.addEventListener('click', onPreview);
  const canvas = byId('sid-adsr-canvas');
  if (canvas) {
    canvas.width = ADSR_W;
    canvas.height = ADSR_H;
    bindAdsrDrag(canvas);
  }
}
