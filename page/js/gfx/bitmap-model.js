// The full-screen bitmap: hi-res (320 x 200, one ink and one background colour per
// 8 x 8 cell) or multicolour (160 x 200 double-width pixels, any colour per pixel
// while editing, reduced to the VIC-II's three colours plus background per cell on
// export). Plain data and pure functions; the dialog only draws it.
import { t, tf } from '../shell/i18n.js';
import { CE_RGB, colourDistance, nearestColourIndex } from './palettes.js';
import { SnapshotHistory, snapshotSteps, floodFill, linePoints, rectPoints, ovalPoints, clipPoints } from './paint-kit.js';

export const HG_W = 320;
export const HG_MC_W = 160;
export const HG_H = 200;
const COLS = 40;
const ROWS = 25;
const CELLS = COLS * ROWS;

export function createBitmapState() {
  const paper = 0;
  return {
    multi: false,
    bit: new Uint8Array(HG_W * HG_H),
    fg: new Uint8Array(CELLS).fill(1),
    bg: new Uint8Array(CELLS).fill(paper),
    pix: new Uint8Array(HG_MC_W * HG_H).fill(paper),
    color: 1,
    paper,
    tool: 'pencil',
    zoom: 3,
    grid: false,
    raster: false,
    sprayIntensity: 3,
    history: new SnapshotHistory(40),
    selection: null,
    clipboard: null,
  };
}

/** Width of the picture in its own pixels: 320, or 160 in multicolour. */
export const hgWidth = (s) => (s.multi ? HG_MC_W : HG_W);

/** Cell index of a pixel of the current mode. */
export const hgCellOf = (s, x, y) => (y >> 3) * COLS + (s.multi ? x >> 2 : x >> 3);

/** The displayed colour of a pixel, or -1 outside the picture. */
export function _hgGet(s, x, y) {
  if (x < 0 || y < 0 || y >= HG_H || x >= hgWidth(s)) return -1;
  if (s.multi) return s.pix[y * HG_MC_W + x];
  const cell = (y >> 3) * COLS + (x >> 3);
  return s.bit[y * HG_W + x] ? s.fg[cell] : s.bg[cell];
}

/**
 * Sets a pixel to a colour. In hi-res the background colour clears the bit; any
 * other colour becomes the cell's foreground, so every lit pixel of the cell takes
 * it (colour clash). Returns the changed cell, or -1 when outside.
 */
export function _hgSet(s, x, y, col) {
  if (x < 0 || y < 0 || y >= HG_H || x >= hgWidth(s)) return -1;
  const c = col & 15;
  if (s.multi) {
    s.pix[y * HG_MC_W + x] = c;
    return (y >> 3) * COLS + (x >> 2);
  }
  const cell = (y >> 3) * COLS + (x >> 3);
  if (c === s.bg[cell]) s.bit[y * HG_W + x] = 0;
  else {
    s.fg[cell] = c;
    s.bit[y * HG_W + x] = 1;
  }
  return cell;
}

const dist2 = (rgb, c) => colourDistance(rgb[0], rgb[1], rgb[2], c);

/** The nearest editor colour of an RGB triple (squared distance, first minimum wins). */
export const nearestColour = (rgb) => nearestColourIndex(rgb[0], rgb[1], rgb[2]);

/**
 * Reduces an RGB source (`rgbAt(x, y)` → [r, g, b] over 320 x 200) to hi-res: per
 * cell the most frequent nearest colour is the background, the second the
 * foreground, and a pixel is lit when strictly nearer to the foreground.
 */
export function _hgHiresFromRGB(s, rgbAt) {
  const counts = new Int32Array(16);
  const rgbs = new Array(64);
  // a source of editor colours (a file of colour numbers) hands out the palette's own triples: each is looked up once
  const known = new Map(CE_RGB.map((rgb) => [rgb, nearestColour(rgb)]));
  for (let cell = 0; cell < CELLS; cell++) {
    const x0 = (cell % COLS) * 8;
    const y0 = Math.floor(cell / COLS) * 8;
    counts.fill(0);
    for (let i = 0; i < 64; i++) {
      const rgb = rgbAt(x0 + (i & 7), y0 + (i >> 3));
      rgbs[i] = rgb;
      counts[known.get(rgb) ?? nearestColour(rgb)]++;
    }
    let first = 0;
    let second = -1;
    for (let c = 1; c < 16; c++) {
      if (counts[c] > counts[first]) {
        second = first;
        first = c;
      } else if (second < 0 || counts[c] > counts[second]) second = c;
    }
    const bgc = first;
    const fgc = second >= 0 && counts[second] > 0 && second !== first ? second : first;
    s.bg[cell] = bgc;
    s.fg[cell] = fgc;
    for (let i = 0; i < 64; i++) {
      s.bit[(y0 + (i >> 3)) * HG_W + x0 + (i & 7)] = dist2(rgbs[i], fgc) < dist2(rgbs[i], bgc) ? 1 : 0;
    }
  }
}

// ---- undo ---------------------------------------------------------------

// the paper rides along: a paper change and a Koala picture's background are taken back with the pixels
export function hgSnapshot(s) {
  return s.multi ? { multi: true, paper: s.paper, pix: s.pix.slice() } : { multi: false, paper: s.paper, bit: s.bit.slice(), fg: s.fg.slice(), bg: s.bg.slice() };
}

function restore(s, snap) {
  s.multi = snap.multi;
  s.paper = snap.paper;
  if (snap.multi) s.pix.set(snap.pix);
  else {
    s.bit.set(snap.bit);
    s.fg.set(snap.fg);
    s.bg.set(snap.bg);
  }
}

const steps = snapshotSteps(hgSnapshot, restore);
export const hgPushUndo = steps.push;
export const hgUndo = steps.undo;
export const hgRedo = steps.redo;

// ---- paper, clear, mode -------------------------------------------------

/** Sets the paper; every hi-res cell's background follows it (multicolour pixels stay). */
export function hgSetPaper(s, c) {
  s.paper = c & 15;
  s.bg.fill(s.paper);
}

export function hgClear(s) {
  if (s.multi) s.pix.fill(s.paper);
  else {
    s.bit.fill(0);
    s.fg.fill(1);
    s.bg.fill(s.paper);
  }
}

/** The displayed picture of the current mode as a 320 x 200 RGB accessor (multicolour pixels doubled). */
function displayedRGB(s) {
  return s.multi ? (x, y) => CE_RGB[s.pix[y * HG_MC_W + (x >> 1)]] : (x, y) => CE_RGB[_hgGet(s, x, y)];
}

/** Switches mode, converting the picture: hi-res pairs keep the left pixel unless only the right one is inked. */
export function hgSetMulti(s, multi) {
  if (!!multi === s.multi) return;
  if (multi) {
    for (let y = 0; y < HG_H; y++) {
      for (let x = 0; x < HG_MC_W; x++) {
        const a = _hgGet(s, 2 * x, y);
        const b = _hgGet(s, 2 * x + 1, y);
        s.pix[y * HG_MC_W + x] = a === s.paper && b !== s.paper ? b : a;
      }
    }
    s.multi = true;
  } else {
    _hgHiresFromRGB(s, displayedRGB(s));
    s.multi = false;
  }
}

// ---- tools --------------------------------------------------------------

/** Every pixel of the box with ((x − cx)/rx)² + ((y − cy)/ry)² <= 1. */
export function filledOvalPoints(x0, y0, x1, y1) {
  const cx = (x0 + x1) / 2;
  const cy = (y0 + y1) / 2;
  const rx = Math.max(0.5, Math.abs(x1 - x0) / 2);
  const ry = Math.max(0.5, Math.abs(y1 - y0) / 2);
  const points = [];
  for (let y = Math.min(y0, y1); y <= Math.max(y0, y1); y++) {
    for (let x = Math.min(x0, x1); x <= Math.max(x0, x1); x++) {
      if (((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1) points.push([x, y]);
    }
  }
  return points;
}

function filledRectPoints(x0, y0, x1, y1) {
  const points = [];
  for (let y = Math.min(y0, y1); y <= Math.max(y0, y1); y++) {
    for (let x = Math.min(x0, x1); x <= Math.max(x0, x1); x++) points.push([x, y]);
  }
  return points;
}

const SHAPES = { line: linePoints, rect: rectPoints, fillrect: filledRectPoints, oval: ovalPoints, filloval: filledOvalPoints };

/** The pixels a shape tool draws between two corners, clipped to the picture. */
export function hgShapePoints(s, tool, x0, y0, x1, y1) {
  const shape = SHAPES[tool];
  if (!shape) return [];
  const w = hgWidth(s);
  const cx = (v) => Math.max(-1, Math.min(w, v));
  const cy = (v) => Math.max(-1, Math.min(HG_H, v));
  return clipPoints(shape(cx(x0), cy(y0), cx(x1), cy(y1)), w, HG_H);
}

/** Sets a list of points to a colour; returns the set of changed cells. */
export function hgPaintPoints(s, points, col) {
  const cells = new Set();
  for (const [x, y] of points) {
    const cell = _hgSet(s, x, y, col);
    if (cell >= 0) cells.add(cell);
  }
  return cells;
}

/**
 * Erases a list of points; returns the set of changed cells. Multicolour pixels take
 * the paper. A hi-res pixel's bit is cleared, so it shows its own cell's background:
 * a picture read from a file or a photo gives each cell a background of its own, and
 * painting the paper there would light the pixel and recolour the cell's ink.
 */
export function hgErasePoints(s, points) {
  if (s.multi) return hgPaintPoints(s, points, s.paper);
  const cells = new Set();
  for (const [x, y] of points) {
    if (x < 0 || y < 0 || x >= HG_W || y >= HG_H) continue;
    s.bit[y * HG_W + x] = 0;
    cells.add((y >> 3) * COLS + (x >> 3));
  }
  return cells;
}

/**
 * Flood fill of the start pixel's displayed colour with the ink. Visited pixels are
 * tracked, so a hi-res cell recolouring neighbours during the fill cannot loop.
 */
export function hgFill(s, x, y, col = s.color) {
  const cells = new Set();
  floodFill(hgWidth(s), HG_H, x, y, (px, py) => _hgGet(s, px, py), (px, py) => cells.add(_hgSet(s, px, py, col)), col & 15);
  return cells;
}

// ---- clipboard ----------------------------------------------------------

/** Copies the displayed colours of the selection, the paper as transparent colour; null without one. */
export function hgCopy(s) {
  const sel = s.selection;
  if (!sel || sel.w <= 0 || sel.h <= 0) return null;
  const pixels = new Uint8Array(sel.w * sel.h);
  for (let y = 0; y < sel.h; y++) {
    for (let x = 0; x < sel.w; x++) pixels[y * sel.w + x] = Math.max(0, _hgGet(s, sel.x + x, sel.y + y));
  }
  s.clipboard = { w: sel.w, h: sel.h, multi: s.multi, transparentColor: s.paper, pixels };
  return s.clipboard;
}

/** Pastes the clipboard with its corner at (x, y), pushing a snapshot and selecting the pasted area. */
export function hgPaste(s, x, y, transparent = false) {
  const clip = s.clipboard;
  if (!clip) return null;
  hgPushUndo(s);
  const cells = new Set();
  for (let cy = 0; cy < clip.h; cy++) {
    for (let cx = 0; cx < clip.w; cx++) {
      const c = clip.pixels[cy * clip.w + cx];
      if (transparent && c === clip.transparentColor) continue;
      const cell = _hgSet(s, x + cx, y + cy, c);
      if (cell >= 0) cells.add(cell);
    }
  }
  s.selection = { x, y, w: clip.w, h: clip.h };
  return cells;
}

// ---- import -------------------------------------------------------------

function readHiresCells(s, bytes, screen) {
  for (let cell = 0; cell < CELLS; cell++) {
    const x0 = (cell % COLS) * 8;
    const y0 = Math.floor(cell / COLS) * 8;
    for (let r = 0; r < 8; r++) {
      const b = bytes[cell * 8 + r];
      for (let i = 0; i < 8; i++) s.bit[(y0 + r) * HG_W + x0 + i] = (b >> (7 - i)) & 1;
    }
    const sc = screen ? screen[cell] : 0x10;
    s.fg[cell] = sc >> 4;
    s.bg[cell] = sc & 15;
  }
}

function readMultiCells(s, bitmap, screen, colour, background) {
  for (let cell = 0; cell < CELLS; cell++) {
    const x0 = (cell % COLS) * 4;
    const y0 = Math.floor(cell / COLS) * 8;
    const slots = [background & 15, screen[cell] >> 4, screen[cell] & 15, colour[cell] & 15];
    for (let r = 0; r < 8; r++) {
      const b = bitmap[cell * 8 + r];
      for (let i = 0; i < 4; i++) s.pix[(y0 + r) * HG_MC_W + x0 + i] = slots[(b >> (6 - 2 * i)) & 3];
    }
  }
}

/**
 * Reads a byte file into the picture, choosing the layout by its length. Returns
 * {ok, mode, reason, message}: `reason` 'empty' (and its English `message`) tells an
 * empty file apart; the picture is then kept.
 */
export function _hgImportBytes(s, src) {
  const bytes = src instanceof Uint8Array ? src : Uint8Array.from(src ?? []);
  const n = bytes.length;
  if (n === 0) return { ok: false, reason: 'empty', message: 'The file is empty' };
  switch (n) {
    case 32000:
      s.multi = true;
      for (let i = 0; i < 32000; i++) s.pix[i] = bytes[i] & 15;
      return { ok: true, mode: 'multi' };
    case 10000:
      s.multi = true;
      readMultiCells(s, bytes.subarray(0, 8000), bytes.subarray(8000, 9000), bytes.subarray(9000, 10000), s.paper);
      return { ok: true, mode: 'multi' };
    case 10001:
    case 10003: {
      // a Koala picture: bitmap, screen, colour RAM and the background byte, after a load address when 10003
      const k = n === 10003 ? bytes.subarray(2) : bytes;
      s.multi = true;
      s.paper = k[10000] & 15;
      s.bg.fill(s.paper);
      readMultiCells(s, k.subarray(0, 8000), k.subarray(8000, 9000), k.subarray(9000, 10000), s.paper);
      return { ok: true, mode: 'multi' };
    }
    case 9000:
    case 8000:
      s.multi = false;
      readHiresCells(s, bytes, n === 9000 ? bytes.subarray(8000) : null);
      return { ok: true, mode: 'hires' };
    case 8002:
    case 9002:
    case 9009: {
      // the same behind a load address; 9009 also carries the border colour and padding
      const h = bytes.subarray(2);
      s.multi = false;
      readHiresCells(s, h, n === 8002 ? null : h.subarray(8000, 9000));
      return { ok: true, mode: 'hires' };
    }
    case 64000:
      s.multi = false;
      _hgHiresFromRGB(s, (x, y) => CE_RGB[bytes[y * HG_W + x] & 15]);
      return { ok: true, mode: 'hires' };
    default: {
      const w = hgWidth(s);
      const at = (x, y) => {
        const i = y * w + x;
        return i < n ? bytes[i] & 15 : s.paper;
      };
      if (s.multi) {
        for (let y = 0; y < HG_H; y++) for (let x = 0; x < w; x++) s.pix[y * w + x] = at(x, y);
      } else _hgHiresFromRGB(s, (x, y) => CE_RGB[at(x, y)]);
      return { ok: true, mode: s.multi ? 'multi' : 'hires' };
    }
  }
}

/** Converts decoded picture pixels (RGBA, already scaled to the mode's size) into the picture. */
export function hgImportRGBA(s, rgba) {
  const w = hgWidth(s);
  const rgbAt = (x, y) => {
    const i = (y * w + x) * 4;
    return [rgba[i], rgba[i + 1], rgba[i + 2]];
  };
  if (s.multi) {
    for (let y = 0; y < HG_H; y++) for (let x = 0; x < w; x++) s.pix[y * w + x] = nearestColour(rgbAt(x, y));
  } else _hgHiresFromRGB(s, rgbAt);
}

// ---- export -------------------------------------------------------------

/** Hi-res: 8000 bitmap bytes cell by cell (bit 7 leftmost), then 1000 screen bytes fg << 4 | bg. */
export function _hgExportBytes(s) {
  const out = new Uint8Array(9000);
  for (let cell = 0; cell < CELLS; cell++) {
    const x0 = (cell % COLS) * 8;
    const y0 = Math.floor(cell / COLS) * 8;
    for (let r = 0; r < 8; r++) {
      let b = 0;
      for (let i = 0; i < 8; i++) b = (b << 1) | s.bit[(y0 + r) * HG_W + x0 + i];
      out[cell * 8 + r] = b;
    }
    out[8000 + cell] = ((s.fg[cell] & 15) << 4) | (s.bg[cell] & 15);
  }
  return out;
}

/** The three colour slots of a multicolour cell: the first distinct non-paper colours met in row order. */
export function hgCellSlots(s, cell) {
  const x0 = (cell % COLS) * 4;
  const y0 = Math.floor(cell / COLS) * 8;
  const slots = [];
  for (let r = 0; r < 8 && slots.length < 3; r++) {
    for (let i = 0; i < 4 && slots.length < 3; i++) {
      const c = s.pix[(y0 + r) * HG_MC_W + x0 + i];
      if (c !== s.paper && !slots.includes(c)) slots.push(c);
    }
  }
  return slots;
}

function multiParts(s) {
  const bitmap = new Uint8Array(8000);
  const screen = new Uint8Array(1000);
  const colour = new Uint8Array(1000);
  for (let cell = 0; cell < CELLS; cell++) {
    const slots = hgCellSlots(s, cell);
    const x0 = (cell % COLS) * 4;
    const y0 = Math.floor(cell / COLS) * 8;
    for (let r = 0; r < 8; r++) {
      let b = 0;
      for (let i = 0; i < 4; i++) {
        const c = s.pix[(y0 + r) * HG_MC_W + x0 + i];
        // the paper and any fourth colour give %00
        b = (b << 2) | (c === s.paper ? 0 : slots.indexOf(c) + 1);
      }
      bitmap[cell * 8 + r] = b;
    }
    screen[cell] = ((slots[0] ?? 0) << 4) | (slots[1] ?? 0);
    colour[cell] = slots[2] ?? 0;
  }
  return { bitmap, screen, colour };
}

/** Multicolour: bitmap 8000, screen 1000, colour RAM 1000. */
export function _hgExportMultiNative(s) {
  const { bitmap, screen, colour } = multiParts(s);
  const out = new Uint8Array(10000);
  out.set(bitmap, 0);
  out.set(screen, 8000);
  out.set(colour, 9000);
  return out;
}

/** A Koala file: load address $6000, bitmap, screen, colour RAM and the background colour. */
export function _hgExportKoala(s) {
  const out = new Uint8Array(10003);
  out[0] = 0x00;
  out[1] = 0x60;
  out.set(_hgExportMultiNative(s), 2);
  out[10002] = s.paper & 15;
  return out;
}

/** File name and bytes of the export of the current mode. */
export const hgExportFile = (s) => (s.multi ? { name: 'image-mc-native.bin', bytes: _hgExportMultiNative(s) } : { name: 'image-hires.bin', bytes: _hgExportBytes(s) });

const hex4 = (n) => n.toString(16).toUpperCase().padStart(4, '0');
const hex2 = (n) => n.toString(16).toUpperCase().padStart(2, '0');

function copyLines(prefix, from, to) {
  const lines = [];
  for (let i = 0; i < 4; i++) {
    lines.push(`.for X, $FA, ${prefix}${i}`, `LDA $${hex4(from + i * 250)},X`, `STA $${hex4(to + i * 250)},X`, `.endf ${prefix}${i}`);
  }
  return lines;
}

/** The loader program: loads HIRES from drive 8 to $2000, copies the colours and switches the VIC-II to the bitmap. */
export function _hgExportBlocks(s) {
  const multi = s.multi;
  const lines = [
    // the comments follow the interface language; the code does not
    `; ${t(multi ? 'hgLoaderTitleMulti' : 'hgLoaderTitleHires')}`,
    `; ${t('hgLoaderStep1')}`,
    `; ${t('hgLoaderStep2')}`,
    '',
    '* = $080D',
    '',
    '.loadfile "HIRES", 8, $2000',
    '',
    '; Screen RAM $3F40 → $0400',
    ...copyLines('scr', 0x3f40, 0x0400),
  ];
  if (multi) lines.push('; Color RAM $4328 → $D800', ...copyLines('col', 0x4328, 0xd800));
  lines.push(
    '',
    `; VIC-II ${multi ? 'multicolor' : 'hires'} bitmap`,
    'LDA #$3B', 'STA $D011',
    `LDA #${multi ? '$18' : '$08'}`, 'STA $D016',
    'LDA #$18', 'STA $D018',
    'LDA #$00', 'STA $D020',
    multi ? `LDA #$${hex2(s.paper & 15)}` : 'LDA #$00', 'STA $D021',
    '',
    'hires_loop:',
    'JMP hires_loop',
  );
  return lines.join('\n');
}

/**
 * The D64 extra file of the picture. Both modes carry the load address $2000: the
 * loader's KERNAL load skips a file's first two bytes, so a file without them
 * would land two bytes early.
 */
export function hgD64Extra(s) {
  const { bytes } = hgExportFile(s);
  return {
    name: 'HIRES',
    sourcePath: s.multi ? '(multicolor editor — image-mc-native)' : '(hires editor — image-hires)',
    bytes: Array.from(bytes),
    loadAddress: '2000',
    decompressAddress: '',
    crunch: false,
  };
}

/** Replaces any HIRES extra of the D64 export state with the picture; returns the notice text. */
export function hgSaveToD64(s, exportState) {
  const extra = hgD64Extra(s);
  exportState.extras = exportState.extras.filter((e) => String(e.name).toUpperCase() !== 'HIRES');
  exportState.extras.push(extra);
  return tf('hgAddedToD64', { name: 'HIRES', bytes: extra.bytes.length });
}

// ---- display --------------------------------------------------------------

/** Every cell index, for a full redraw. */
export const HG_ALL_CELLS = Object.freeze(Array.from({ length: CELLS }, (_, i) => i));

/**
 * Writes the displayed 320 x 200 picture into 32-bit pixel words (`palette[c]`
 * per colour), all cells or only `cells`; multicolour pixels fill two words.
 */
export function hgDrawCells(s, words, palette, cells = HG_ALL_CELLS) {
  for (const cell of cells) {
    const x0 = (cell % COLS) * 8;
    const y0 = Math.floor(cell / COLS) * 8;
    for (let r = 0; r < 8; r++) {
      const row = (y0 + r) * HG_W;
      for (let i = 0; i < 8; i++) {
        const x = x0 + i;
        words[row + x] = palette[s.multi ? s.pix[(y0 + r) * HG_MC_W + (x >> 1)] : s.bit[row + x] ? s.fg[cell] : s.bg[cell]];
      }
    }
  }
}
