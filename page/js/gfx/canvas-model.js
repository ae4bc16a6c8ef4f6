// The character canvas: a 256-character set laid out 16 x 16 and painted as one
// 128 x 128 picture (64 x 128 double-width pixels in multicolour mode), each
// character with one colour RAM value. Plain data and pure functions; the dialog
// only draws it.
import { CHARSET_BYTES, charPixel, setCharPixel } from './charset-model.js';
import { _zkBuildBinWithMeta, _zkReadBinWithMeta } from './bin-meta.js';
import { SnapshotHistory, linePoints, rectPoints, ovalPoints, clipPoints, floodFill, sprayPoints } from './paint-kit.js';

export const CC_HEIGHT = 128;
export const ccWidth = (s) => (s.multicolor ? 64 : 128);
const SPRAY_COUNTS = { false: [3, 5, 8, 11, 15], true: [2, 4, 6, 9, 12] };

export function createCanvasState() {
  return {
    data: new Uint8Array(CHARSET_BYTES),
    colorRam: new Uint8Array(256).fill(14),
    multicolor: false,
    tool: 'pencil',
    color: 14,
    bg: 6,
    mc1: 5,
    mc2: 13,
    ink: 3,
    grid: true,
    sprayIntensity: 3,
    history: new SnapshotHistory(60),
  };
}

/** Character, row and column of picture pixel (x, y). */
export function ccLocate(s, x, y) {
  const w = s.multicolor ? 4 : 8;
  return { ch: (y >> 3) * 16 + Math.floor(x / w), row: y & 7, col: x % w };
}

export function ccGetPixel(s, x, y) {
  const { ch, row, col } = ccLocate(s, x, y);
  return charPixel(s.data, ch, col, row, s.multicolor);
}

/** Sets a pixel and the colour RAM rule of its character; outside the picture nothing happens. */
export function ccSetPixel(s, x, y, value) {
  if (x < 0 || y < 0 || x >= ccWidth(s) || y >= CC_HEIGHT) return;
  const { ch, row, col } = ccLocate(s, x, y);
  setCharPixel(s.data, ch, col, row, value, s.multicolor);
  if (s.multicolor) {
    const low = value === 3 ? s.color & 7 : s.colorRam[ch] & 7;
    s.colorRam[ch] = 8 | low;
  } else if (value) {
    s.colorRam[ch] = s.color & 15;
  }
}

/** The value a tool paints: the eraser 0, hi-res 1 unless the colour is the background, multicolour the ink. */
export function ccInkValue(s, eraser = s.tool === 'eraser') {
  if (eraser) return 0;
  if (s.multicolor) return s.ink;
  return s.color === s.bg ? 0 : 1;
}

export function ccSnapshot(s) {
  return {
    data: s.data.slice(), colorRam: s.colorRam.slice(), multicolor: s.multicolor,
    color: s.color, bg: s.bg, mc1: s.mc1, mc2: s.mc2, ink: s.ink,
  };
}

function ccRestore(s, snap) {
  s.data = snap.data.slice();
  s.colorRam = snap.colorRam.slice();
  Object.assign(s, { multicolor: snap.multicolor, color: snap.color, bg: snap.bg, mc1: snap.mc1, mc2: snap.mc2, ink: snap.ink });
}

export const ccPushUndo = (s) => s.history.push(ccSnapshot(s));

export function ccUndo(s) {
  const snap = s.history.back(ccSnapshot(s));
  if (snap) ccRestore(s, snap);
  return !!snap;
}

export function ccRedo(s) {
  const snap = s.history.forward(ccSnapshot(s));
  if (snap) ccRestore(s, snap);
  return !!snap;
}

/** Chooses the colour; in multicolour mode it also chooses the ink it stands for. */
export function ccPickColor(s, c) {
  s.color = c & 15;
  if (!s.multicolor) return;
  if (s.color === s.bg) s.ink = 0;
  else if (s.color === s.mc1) s.ink = 1;
  else if (s.color === s.mc2) s.ink = 2;
  else if (s.color > 7) {
    s.mc2 = s.color;
    s.ink = 2;
  } else s.ink = 3;
}

/** The background and multicolour selects. */
export function ccSetShared(s, which, c) {
  const v = c & 15;
  if (which === 'bg') {
    s.bg = v;
    if (s.multicolor && s.ink === 0) s.color = v;
  } else if (which === 'mc1' || which === 'mc2') {
    s[which] = v;
    if (s.multicolor) {
      s.color = v;
      s.ink = which === 'mc1' ? 1 : 2;
    }
  }
}

export function ccSetMulticolor(s, on) {
  s.multicolor = !!on;
  if (s.multicolor) {
    for (let i = 0; i < 256; i++) s.colorRam[i] = 8 | (s.colorRam[i] & 7);
  }
  ccPickColor(s, s.color);
}

export function ccClear(s) {
  ccPushUndo(s);
  s.data.fill(0);
  s.colorRam.fill(s.multicolor ? 8 | (s.color & 7) : s.color & 15);
}

/** Pencil and eraser from the last pointer position to this one, so fast drags leave no gaps. */
export function ccStroke(s, from, to, value = ccInkValue(s)) {
  const pts = from ? linePoints(from[0], from[1], to[0], to[1]) : [to];
  for (const [x, y] of pts) ccSetPixel(s, x, y, value);
  return pts;
}

export function ccFill(s, x, y, value = ccInkValue(s)) {
  return floodFill(ccWidth(s), CC_HEIGHT, x, y, (px, py) => ccGetPixel(s, px, py), (px, py) => ccSetPixel(s, px, py, value), value);
}

export function ccSpray(s, x, y, random = Math.random, value = ccInkValue(s)) {
  const count = SPRAY_COUNTS[s.multicolor][Math.min(5, Math.max(1, s.sprayIntensity)) - 1];
  const pts = sprayPoints(x, y, count, s.multicolor ? 2 : 3, random);
  for (const [px, py] of pts) ccSetPixel(s, px, py, value);
  return pts;
}

const SHAPES = { line: linePoints, rect: rectPoints, oval: ovalPoints };

/** The pixels of a line, rect or oval between two points, inside the picture. */
export function ccShapePoints(s, tool, a, b) {
  const shape = SHAPES[tool];
  return shape ? clipPoints(shape(a[0], a[1], b[0], b[1]), ccWidth(s), CC_HEIGHT) : [];
}

export function ccCommitShape(s, tool, a, b, value = ccInkValue(s)) {
  for (const [x, y] of ccShapePoints(s, tool, a, b)) ccSetPixel(s, x, y, value);
}

/** 256 colour RAM values as saved: 0-15, or 8 OR the low three bits in multicolour mode. */
export function _ccExportColorRam(s) {
  return Uint8Array.from(s.colorRam, (c) => (s.multicolor ? 8 | (c & 7) : c & 15));
}

export function ccCharsetFile(s) {
  const colours = _ccExportColorRam(s);
  return _zkBuildBinWithMeta(s.data, {
    kind: 'cc-charset',
    settings: { multicolor: s.multicolor, fg: s.color, bg: s.bg, mc1: s.mc1, mc2: s.mc2 },
    extras: { color: colours, charColors: colours },
  });
}

/** "charset-canvas-map-color.bin": codes 0-255, then their colour RAM, with the set as an extra. */
export function _ccExportMapColor(s) {
  const colours = _ccExportColorRam(s);
  const payload = new Uint8Array(512);
  for (let i = 0; i < 256; i++) payload[i] = i;
  payload.set(colours, 256);
  return _zkBuildBinWithMeta(payload, {
    kind: 'cc-map',
    settings: { multicolor: s.multicolor, bgColor: s.bg, mc1Color: s.mc1, mc2Color: s.mc2 },
    extras: { charset: s.data, charColors: colours },
  });
}

const num = (v) => (Number.isInteger(v) ? v & 15 : undefined);

/** Loads a file into the canvas (after an undo snapshot). */
export function ccLoad(s, bytes) {
  const { payload, manifest, extras } = _zkReadBinWithMeta(bytes);
  ccPushUndo(s);
  const data = new Uint8Array(CHARSET_BYTES);
  data.set((extras.charset ?? payload).subarray(0, CHARSET_BYTES));
  s.data = data;
  if (manifest?.kind === 'cc-map' && payload.length >= 512) s.colorRam.set(payload.subarray(256, 512).map((c) => c & 15));
  for (const id of ['color', 'charColors']) {
    if (extras[id]) s.colorRam.set(extras[id].subarray(0, 256).map((c) => c & 15));
  }
  const set = manifest?.settings && typeof manifest.settings === 'object' ? manifest.settings : {};
  if (typeof set.multicolor === 'boolean') s.multicolor = set.multicolor;
  const pick = (...keys) => keys.map((k) => num(set[k])).find((v) => v !== undefined);
  const fg = pick('fg');
  if (fg !== undefined) s.color = fg;
  for (const [key, alt] of [['bg', 'bgColor'], ['mc1', 'mc1Color'], ['mc2', 'mc2Color']]) {
    const v = pick(key, alt);
    if (v !== undefined) s[key] = v;
  }
  // the choice is applied again, but the file's own multicolour 2 stays: a selected
  // colour it cannot show is replaced by that colour instead of overwriting it
  if (s.multicolor && s.color > 7 && ![s.bg, s.mc1, s.mc2].includes(s.color)) s.color = s.mc2;
  ccPickColor(s, s.color);
}

/** RGB of picture pixel (x, y) as drawn: hi-res set pixels in the colour RAM, multicolour by value. */
/**
 * The 8 x 8 colours (0-15) character `ch` shows on the picture, row by row, a
 * multicolour pixel covering two: what `ccPixelColor` gives, a character at a time.
 */
export function ccCharPixels(s, ch, out = new Uint8Array(64)) {
  const ink = s.colorRam[ch];
  const colours = s.multicolor ? [s.bg, s.mc1, s.mc2, ink & 7] : [s.bg, ink & 15];
  for (let row = 0; row < 8; row++) {
    const byte = s.data[ch * 8 + row];
    for (let x = 0; x < 8; x++) {
      out[row * 8 + x] = colours[s.multicolor ? (byte >> (6 - (x & 6))) & 3 : (byte >> (7 - x)) & 1];
    }
  }
  return out;
}

export function ccPixelColor(s, x, y) {
  const { ch } = ccLocate(s, x, y);
  const v = ccGetPixel(s, x, y);
  if (s.multicolor) return [s.bg, s.mc1, s.mc2, s.colorRam[ch] & 7][v];
  return v ? s.colorRam[ch] & 15 : s.bg;
}
