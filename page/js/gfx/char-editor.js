// The character set editor: one character at a time, enlarged for painting, the
// whole set as a 16 x 16 map, and the selected character as assembly text.
import { provide } from '../shell/hooks.js';
import { openerName } from '../shell/areas.js';
import { t } from '../shell/i18n.js';
import { showViceToast } from '../shell/feedback.js';
import { _CE_COLORS } from './palettes.js';
import { _c64RomBitmapData, whenC64FontReady } from './rom-glyphs.js';
import {
  CHARSET_BYTES, charPixel, setCharPixel, charOps, packBitmap, charAsmText, buildCharsetFile, readCharsetFile,
} from './charset-model.js';
import { bindStroke, bindEditorKeys } from './paint-kit.js';
import { _saveBinFile } from './save-bin.js';
import {
  copyText, flashCaption, bindFileLoad, openEditorDialog, buildSwatches, markSwatch, judgedLoad, createLoadUndo,
} from './editor-ui.js';
import { judgeCharsetFile } from './load-checks.js';

/** The editor's state; `_ceData` stays null until the dialog first opens. */
export const ce = {
  _ceData: null,
  _ceCharColors: new Uint8Array(256).fill(14),
  _ceSel: 0,
  _ceFg: 14,
  _ceBg: 6,
  _ceMc1: 5,
  _ceMc2: 13,
  _ceMulticolor: false,
  _ceInk: 3,
};

let doc = null;
const byId = (id) => doc?.getElementById(id) ?? null;
const hex2 = (n) => n.toString(16).toUpperCase().padStart(2, '0');

function init() {
  if (!ce._ceData) ce._ceData = new Uint8Array(CHARSET_BYTES);
}

/** The set, colours and mode, or null while the editor has never held a set. */
export function charEditorSet() {
  if (!ce._ceData) return null;
  return {
    data: ce._ceData.slice(), charColors: ce._ceCharColors.slice(), multicolor: ce._ceMulticolor,
    bg: ce._ceBg, mc1: ce._ceMc1, mc2: ce._ceMc2,
  };
}

const fgOf = (n) => (ce._ceMulticolor ? ce._ceCharColors[n] & 7 : ce._ceCharColors[n] & 15);

export function _ceUpdateInfo() {
  const info = byId('ce-char-info');
  if (info) info.textContent = `${t('ceCharLabel')} ${ce._ceSel} ($${hex2(ce._ceSel)})`;
}

function inkColor(v, n) {
  return [ce._ceBg, ce._ceMc1, ce._ceMc2, fgOf(n)][v];
}

function renderGrid() {
  const grid = byId('ce-editor-grid');
  if (!grid) return;
  const mc = ce._ceMulticolor;
  const cols = mc ? 4 : 8;
  grid.classList.toggle('is-multicolor', mc);
  if (grid.childElementCount !== cols * 8) {
    grid.replaceChildren(...Array.from({ length: cols * 8 }, (_, i) => {
      const cell = doc.createElement('div');
      cell.className = 'ce-cell';
      cell.dataset.x = String(i % cols);
      cell.dataset.y = String(Math.floor(i / cols));
      return cell;
    }));
  }
  for (const cell of grid.children) {
    const v = charPixel(ce._ceData, ce._ceSel, Number(cell.dataset.x), Number(cell.dataset.y), mc);
    cell.style.background = _CE_COLORS[mc ? inkColor(v, ce._ceSel) : (v ? fgOf(ce._ceSel) : ce._ceBg)];
    cell.dataset.v = String(v);
  }
}

function renderMap() {
  const canvas = byId('ce-map-canvas');
  const ctx = canvas?.getContext?.('2d');
  if (!ctx) return;
  const mc = ce._ceMulticolor;
  for (let n = 0; n < 256; n++) {
    const ox = (n % 16) * 16;
    const oy = Math.floor(n / 16) * 16;
    ctx.fillStyle = n === ce._ceSel ? '#4a3a9a' : _CE_COLORS[ce._ceBg];
    ctx.fillRect(ox, oy, 16, 16);
    for (let y = 0; y < 8; y++) {
      for (let x = 0; x < (mc ? 4 : 8); x++) {
        const v = charPixel(ce._ceData, n, x, y, mc);
        if (!v) continue;
        ctx.fillStyle = _CE_COLORS[mc ? inkColor(v, n) : fgOf(n)];
        ctx.fillRect(ox + x * (mc ? 4 : 2), oy + y * 2, mc ? 4 : 2, 2);
      }
    }
    if (n === ce._ceSel) {
      ctx.strokeStyle = '#ffffff';
      ctx.lineWidth = 1;
      ctx.strokeRect(ox + 0.5, oy + 0.5, 15, 15);
    }
  }
}

function renderAsm() {
  const out = byId('ce-asm-out');
  if (!out) return;
  out.textContent = charAsmText({
    data: ce._ceData, n: ce._ceSel, color: ce._ceCharColors[ce._ceSel], multicolor: ce._ceMulticolor,
    bg: ce._ceBg, mc1: ce._ceMc1, mc2: ce._ceMc2,
  });
}

function renderColours() {
  const mc = ce._ceMulticolor;
  buildSwatches(byId('ce-fg-colors'), _CE_COLORS, mc ? 8 : 16, (i) => {
    ce._ceCharColors[ce._ceSel] = i;
    ce._ceFg = mc ? i & 7 : i & 15;
    if (mc) ce._ceInk = 3;
    refresh();
  });
  for (const [id, key, ink] of [['ce-bg-colors', '_ceBg', 0], ['ce-mc1-colors', '_ceMc1', 1], ['ce-mc2-colors', '_ceMc2', 2]]) {
    buildSwatches(byId(id), _CE_COLORS, 16, (i) => {
      ce[key] = i;
      if (ce._ceMulticolor) ce._ceInk = ink;
      refresh();
    });
  }
  markSwatch(byId('ce-fg-colors'), fgOf(ce._ceSel));
  markSwatch(byId('ce-bg-colors'), ce._ceBg);
  markSwatch(byId('ce-mc1-colors'), ce._ceMc1);
  markSwatch(byId('ce-mc2-colors'), ce._ceMc2);
  for (const el of doc.querySelectorAll('#char-editor-dialog .ce-mc-only')) el.hidden = !mc;
  for (const label of doc.querySelectorAll('#char-editor-dialog [data-ce-ink]')) {
    label.classList.toggle('is-active', mc && Number(label.dataset.ceInk) === ce._ceInk);
  }
  const check = byId('ce-multicolor');
  if (check) check.checked = mc;
}

function refresh() {
  _ceUpdateInfo();
  renderColours();
  renderGrid();
  renderMap();
  renderAsm();
}

export function _ceSelect(n) {
  ce._ceSel = Math.max(0, Math.min(255, n | 0));
  ce._ceFg = fgOf(ce._ceSel);
  refresh();
}

const op = (fn) => () => {
  fn(ce._ceData, ce._ceSel, ce._ceMulticolor);
  renderGrid();
  renderMap();
  renderAsm();
};
export const _ceClear = op(charOps.clear);
export const _ceInvert = op(charOps.invert);
export const _ceFlipH = op(charOps.flipH);
export const _ceFlipV = op(charOps.flipV);
export const _ceShift = (dir) => op((d, ch, mc) => charOps.shift(d, ch, mc, dir))();

/** Sets all 256 characters from set 1 of the built-in glyphs, once the C64 font is there; Ctrl+Z takes it back as a load. */
export async function _ceLoadRom() {
  init();
  if (!(await whenC64FontReady(doc))) {
    showViceToast(t('gfxFontFailed'), true);
    return false;
  }
  const data = new Uint8Array(CHARSET_BYTES);
  for (let n = 0; n < 256; n++) data.set(packBitmap(_c64RomBitmapData(n, 1)), n * 8);
  loadUndo.around(() => { ce._ceData = data; });
  refresh();
  showViceToast(t('ceLoadRomDone'));
  return true;
}

function setMulticolor(on) {
  ce._ceMulticolor = !!on;
  if (on) ce._ceFg &= 7;
  ce._ceInk = on ? 3 : 1;
  byId('ce-editor-grid')?.replaceChildren();
  refresh();
}

/** Loads a file's bytes into the editor. */
export function ceLoadBytes(bytes) {
  init();
  const file = readCharsetFile(bytes);
  ce._ceData = file.data;
  ce._ceCharColors = file.charColors;
  if (file.settings) {
    const s = file.settings;
    if (s.multicolor !== undefined) ce._ceMulticolor = s.multicolor;
    for (const [k, key] of [['bg', '_ceBg'], ['mc1', '_ceMc1'], ['mc2', '_ceMc2'], ['fg', '_ceFg']]) {
      if (s[k] !== undefined) ce[key] = s[k];
    }
    if (ce._ceMulticolor) ce._ceFg &= 7;
    ce._ceInk = ce._ceMulticolor ? 3 : 1;
    byId('ce-editor-grid')?.replaceChildren();
  } else {
    ce._ceFg = fgOf(ce._ceSel);
  }
  refresh();
}

// what a load sets (the selected character is no part of it: choosing one keeps the undo)
const SETTINGS = ['_ceFg', '_ceBg', '_ceMc1', '_ceMc2', '_ceMulticolor', '_ceInk'];

// a load replaces the whole set: Ctrl+Z brings back the set it replaced
const loadUndo = createLoadUndo(
  () => ({ data: [...(ce._ceData ?? [])], colours: [...ce._ceCharColors], ...Object.fromEntries(SETTINGS.map((k) => [k, ce[k]])) }),
  (prior) => {
    ce._ceData = Uint8Array.from(prior.data);
    ce._ceCharColors = Uint8Array.from(prior.colours);
    for (const k of SETTINGS) ce[k] = prior[k];
    byId('ce-editor-grid')?.replaceChildren();
    refresh();
  },
);

/** Ctrl+Z: the set the last load replaced, while nothing has changed since. */
export const ceUndoLoad = () => loadUndo.undo();

/** The bytes "charset.bin" holds now. */
export function ceFileBytes() {
  init();
  return buildCharsetFile({
    data: ce._ceData, charColors: ce._ceCharColors, multicolor: ce._ceMulticolor,
    fg: ce._ceFg, bg: ce._ceBg, mc1: ce._ceMc1, mc2: ce._ceMc2,
  });
}

function bindPainting() {
  const grid = byId('ce-editor-grid');
  if (!grid) return;
  let value = 0;
  const toCell = (ev) => {
    const cell = doc.elementFromPoint?.(ev.clientX, ev.clientY)?.closest?.('.ce-cell');
    return cell && grid.contains(cell) ? [Number(cell.dataset.x), Number(cell.dataset.y)] : null;
  };
  const paint = ([x, y]) => {
    const mc = ce._ceMulticolor;
    if (charPixel(ce._ceData, ce._ceSel, x, y, mc) === value) return;
    setCharPixel(ce._ceData, ce._ceSel, x, y, value, mc);
    renderGrid();
    renderMap();
    renderAsm();
  };
  bindStroke(grid, {
    toCell,
    down: ([x, y]) => {
      const mc = ce._ceMulticolor;
      const current = charPixel(ce._ceData, ce._ceSel, x, y, mc);
      value = mc ? (current === ce._ceInk ? 0 : ce._ceInk) : (current ? 0 : 1);
      paint([x, y]);
    },
    move: paint,
  });
}

/** Wires the dialog. */
export function setupCharEditor(page = document) {
  doc = page;
  const dialog = byId('char-editor-dialog');
  if (!dialog) return;
  const prepare = () => {
    init();
    refresh();
  };
  provide({ [openerName('char-editor-dialog')]: () => openEditorDialog(dialog, prepare) });
  bindPainting();
  byId('ce-map-canvas')?.addEventListener('click', (ev) => {
    const rect = ev.currentTarget.getBoundingClientRect();
    const col = Math.min(15, Math.max(0, Math.floor(((ev.clientX - rect.left) / rect.width) * 16)));
    const row = Math.min(15, Math.max(0, Math.floor(((ev.clientY - rect.top) / rect.height) * 16)));
    _ceSelect(row * 16 + col);
  });
  const actions = {
    'ce-clear': _ceClear, 'ce-invert': _ceInvert, 'ce-fliph': _ceFlipH, 'ce-flipv': _ceFlipV,
    'ce-shl': () => _ceShift('left'), 'ce-shr': () => _ceShift('right'),
    'ce-shu': () => _ceShift('up'), 'ce-shd': () => _ceShift('down'),
    'ce-load-rom': () => { _ceLoadRom(); },
  };
  for (const [id, fn] of Object.entries(actions)) byId(id)?.addEventListener('click', () => fn());
  byId('ce-multicolor')?.addEventListener('change', (ev) => setMulticolor(ev.target.checked));
  for (const label of dialog.querySelectorAll('[data-ce-ink]')) {
    label.addEventListener('click', () => {
      if (!ce._ceMulticolor) return;
      ce._ceInk = Number(label.dataset.ceInk);
      renderColours();
    });
  }
  const copy = byId('ce-copy-asm');
  copy?.addEventListener('click', () => {
    copyText(byId('ce-asm-out')?.textContent ?? '');
    flashCaption(copy, 'copied', 1300);
  });
  byId('ce-save-bin')?.addEventListener('click', () => { _saveBinFile(ceFileBytes(), 'charset.bin'); });
  const load = byId('ce-load-bin');
  bindFileLoad(load, byId('ce-load-file'), judgedLoad(judgeCharsetFile, (bytes) => {
    init();
    loadUndo.around(() => ceLoadBytes(bytes));
    flashCaption(load, 'loaded', 1400);
  }));
  // no clipboard and no undo history of its own: Ctrl+Z takes back a load only
  bindEditorKeys(dialog, { undo: ceUndoLoad });
}
