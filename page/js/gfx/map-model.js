// The screen map: 40 x 25 cells of character tiles in layers, bottom layer first,
// where the blank tile $20 lets the layers below show through. Plain data and pure
// functions over typed arrays; the dialog only draws it.
import { _zkBuildBinWithMeta, _zkReadBinWithMeta } from './bin-meta.js';
import { SnapshotHistory, linePoints, rectPoints, ovalPoints, clipPoints, floodFill } from './paint-kit.js';
import { CHARSET_BYTES } from './charset-model.js';

export const _ME_COLS = 40;
export const _ME_ROWS = 25;
export const _ME_EMPTY = 0x20;
const CELLS = _ME_COLS * _ME_ROWS;

export function meNewLayer(name, colour) {
  return { name, screen: new Uint8Array(CELLS).fill(_ME_EMPTY), color: new Uint8Array(CELLS).fill(colour & 15), visible: true };
}

export function createMapState(backgroundName = 'Background') {
  return {
    layers: [meNewLayer(backgroundName, 14)],
    active: 0,
    tile: 1,
    color: 14,
    bg: 6,
    mc1: 5,
    mc2: 13,
    multicolor: false,
    tool: 'paint',
    zoom: 16,
    grid: true,
    charSource: 'rom',
    customData: null,
    customColors: null,
    clipboard: null,
    selection: null,
    history: new SnapshotHistory(60),
  };
}

export const activeLayer = (s) => s.layers[s.active];
const inside = (x, y) => x >= 0 && y >= 0 && x < _ME_COLS && y < _ME_ROWS;

/** The colour a tile brings: its entry in a custom set's colours (8 OR its low bits in multicolour), else the selected colour. */
export function meTileColour(s, tile) {
  if (s.charSource === 'custom' && s.customColors) {
    const c = s.customColors[tile] & 15;
    return s.multicolor ? 8 | (c & 7) : c;
  }
  return s.color;
}

export function meSelectTile(s, tile) {
  s.tile = tile & 255;
  if (s.charSource === 'custom' && s.customColors) s.color = meTileColour(s, s.tile);
}

export function meSnapshot(s) {
  return {
    active: s.active, charSource: s.charSource, customData: s.customData?.slice() ?? null,
    customColors: s.customColors?.slice() ?? null, multicolor: s.multicolor, bg: s.bg, mc1: s.mc1, mc2: s.mc2,
    layers: s.layers.map((l) => ({ ...l, screen: l.screen.slice(), color: l.color.slice() })),
  };
}

function restore(s, snap) {
  Object.assign(s, meSnapshot({ ...snap, history: null }));
}

export const mePushUndo = (s) => s.history.push(meSnapshot(s));
export function meUndo(s) {
  const snap = s.history.back(meSnapshot(s));
  if (snap) restore(s, snap);
  return !!snap;
}
export function meRedo(s) {
  const snap = s.history.forward(meSnapshot(s));
  if (snap) restore(s, snap);
  return !!snap;
}

export function meSetCell(s, x, y, tile = s.tile, colour = s.color) {
  if (!inside(x, y)) return;
  const layer = activeLayer(s);
  layer.screen[y * _ME_COLS + x] = tile;
  layer.color[y * _ME_COLS + x] = colour & 15;
}

/** Fill: the 4-neighbour area of the start cell's tile takes the selected tile; colours are not compared. */
export function meFill(s, x, y) {
  if (!inside(x, y)) return 0;
  const layer = activeLayer(s);
  if (layer.screen[y * _ME_COLS + x] === s.tile) {
    meSetCell(s, x, y);
    return 1;
  }
  return floodFill(_ME_COLS, _ME_ROWS, x, y, (cx, cy) => layer.screen[cy * _ME_COLS + cx], (cx, cy) => meSetCell(s, cx, cy), s.tile);
}

export function meFillAll(s) {
  const layer = activeLayer(s);
  layer.screen.fill(s.tile);
  layer.color.fill(s.color & 15);
}

export function mePick(s, x, y) {
  if (!inside(x, y)) return;
  const layer = activeLayer(s);
  s.tile = layer.screen[y * _ME_COLS + x];
  s.color = layer.color[y * _ME_COLS + x] & 15;
}

export function meClear(s) {
  const layer = activeLayer(s);
  layer.screen.fill(_ME_EMPTY);
  layer.color.fill(s.color & 15);
}

const SHAPES = { line: linePoints, rect: rectPoints, circle: ovalPoints };

/** The cells of a line, rect or circle between two cells, on the screen. */
export function meShapeCells(tool, a, b) {
  // a circle in a box of no width or height is the line along it
  const shape = tool === 'circle' && (a[0] === b[0] || a[1] === b[1]) ? linePoints : SHAPES[tool];
  return shape ? clipPoints(shape(a[0], a[1], b[0], b[1]), _ME_COLS, _ME_ROWS) : [];
}

export function meCommitShape(s, tool, a, b) {
  for (const [x, y] of meShapeCells(tool, a, b)) meSetCell(s, x, y);
}

/** The selection as a box {x, y, w, h}. */
export function meSelectionBox(sel) {
  if (!sel) return null;
  const x = Math.min(sel.x0, sel.x1);
  const y = Math.min(sel.y0, sel.y1);
  return { x, y, w: Math.abs(sel.x1 - sel.x0) + 1, h: Math.abs(sel.y1 - sel.y0) + 1 };
}

export const meCanCopy = (s) => {
  const box = meSelectionBox(s.selection);
  return !!box && box.w * box.h > 1;
};

/** Copies the selected tiles and colours of the active layer; false when the selection is a single cell or none. */
export function meCopy(s) {
  if (!meCanCopy(s)) return false;
  const { x, y, w, h } = meSelectionBox(s.selection);
  const layer = activeLayer(s);
  const screen = new Uint8Array(w * h);
  const color = new Uint8Array(w * h);
  for (let r = 0; r < h; r++) {
    for (let c = 0; c < w; c++) {
      screen[r * w + c] = layer.screen[(y + r) * _ME_COLS + x + c];
      color[r * w + c] = layer.color[(y + r) * _ME_COLS + x + c];
    }
  }
  s.clipboard = { w, h, screen, color };
  return true;
}

/** The cells a paste at (x, y) writes: [x, y, tile, colour], off-screen cells dropped, $20 skipped when transparent. */
export function mePasteCells(s, x, y, transparent) {
  const clip = s.clipboard;
  const cells = [];
  if (!clip) return cells;
  for (let r = 0; r < clip.h; r++) {
    for (let c = 0; c < clip.w; c++) {
      const tile = clip.screen[r * clip.w + c];
      if (transparent && tile === _ME_EMPTY) continue;
      if (inside(x + c, y + r)) cells.push([x + c, y + r, tile, clip.color[r * clip.w + c]]);
    }
  }
  return cells;
}

export function mePaste(s, x, y, transparent) {
  for (const [cx, cy, tile, colour] of mePasteCells(s, x, y, transparent)) meSetCell(s, cx, cy, tile, colour);
}

/** The composite: per cell the topmost visible layer's tile that is not $20, else $20 in the selected colour. */
export function _meComposite(s) {
  const screen = new Uint8Array(CELLS).fill(_ME_EMPTY);
  const color = new Uint8Array(CELLS).fill(s.color & 15);
  const filled = new Uint8Array(CELLS);
  for (let l = s.layers.length - 1; l >= 0; l--) {
    const layer = s.layers[l];
    if (!layer.visible) continue;
    for (let i = 0; i < CELLS; i++) {
      if (filled[i] || layer.screen[i] === _ME_EMPTY) continue;
      filled[i] = 1;
      screen[i] = layer.screen[i];
      color[i] = layer.color[i] & 15;
    }
  }
  return { screen, color };
}

export function meAddLayer(s, name) {
  s.layers.push(meNewLayer(name, s.color));
  s.active = s.layers.length - 1;
}

/** Removes a layer; the only layer stays. The active layer keeps pointing at a layer that exists. */
export function meDeleteLayer(s, index) {
  if (s.layers.length <= 1 || index < 0 || index >= s.layers.length) return false;
  s.layers.splice(index, 1);
  if (s.active > index || s.active >= s.layers.length) s.active = Math.max(0, s.active - 1);
  return true;
}

export function meRenameLayer(s, index, name) {
  const text = String(name ?? '').trim();
  if (!text || !s.layers[index]) return false;
  s.layers[index].name = text;
  return true;
}

export function meFlatten(s, backgroundName = 'Background') {
  if (s.layers.length <= 1) return false;
  const { screen, color } = _meComposite(s);
  s.layers = [{ name: backgroundName, screen, color, visible: true }];
  s.active = 0;
  return true;
}

const hex2 = (n) => `$${n.toString(16).toUpperCase().padStart(2, '0')}`;

/** 25 lines of 40 "$HH" values joined by ", ", each line but the last ending with a comma. */
export function meCopyText(values) {
  const lines = [];
  for (let r = 0; r < _ME_ROWS; r++) lines.push(Array.from(values.subarray(r * _ME_COLS, (r + 1) * _ME_COLS), hex2).join(', '));
  return lines.join(',\n') + '\n';
}

function mapSettings(s) {
  return { multicolor: s.multicolor, bgColor: s.bg, mc1Color: s.mc1, mc2Color: s.mc2, charSource: s.charSource };
}

function charsetExtras(s) {
  if (s.charSource !== 'custom' || !s.customData) return {};
  return s.customColors ? { charset: s.customData, charColors: s.customColors } : { charset: s.customData };
}

/**
 * An export of the file menu: { bytes, fileName } for the files, { text } for the copy texts.
 * "map.bin" holds after its 1000 codes the custom set and its colours, when it has one,
 * then the 1000 colours; readers find each section by the manifest's offsets.
 */
export function _meExport(s, kind) {
  const comp = _meComposite(s);
  const layer = activeLayer(s);
  switch (kind) {
    case 'bin':
      return { fileName: 'map.bin', bytes: _zkBuildBinWithMeta(comp.screen, { kind: 'me-map', settings: mapSettings(s), extras: { ...charsetExtras(s), color: comp.color } }) };
    case 'bin-color': {
      const payload = new Uint8Array(2 * CELLS);
      payload.set(comp.screen);
      payload.set(comp.color, CELLS);
      return { fileName: 'map-color.bin', bytes: _zkBuildBinWithMeta(payload, { kind: 'me-map', settings: mapSettings(s), extras: charsetExtras(s) }) };
    }
    case 'layer-bin':
      return { fileName: `layer-${s.active}.bin`, bytes: layer.screen.slice() };
    case 'layers-bin': {
      const bytes = new Uint8Array(CELLS * s.layers.length);
      s.layers.forEach((l, i) => bytes.set(l.screen, i * CELLS));
      return { fileName: 'layers.bin', bytes };
    }
    case 'screen': return { text: meCopyText(comp.screen) };
    case 'color': return { text: meCopyText(comp.color) };
    case 'layer-screen': return { text: meCopyText(layer.screen) };
    default: return null;
  }
}

const colourSetting = (v) => (Number.isInteger(v) && v >= 0 ? v & 15 : undefined);

function takeCustomSet(s, data, colours) {
  const set = new Uint8Array(CHARSET_BYTES);
  set.set(data.subarray(0, CHARSET_BYTES));
  s.customData = set;
  if (colours) {
    // colours missing from a short list take the selected colour
    const list = new Uint8Array(256).fill(s.color & 15);
    list.set(colours.subarray(0, 256).map((c) => c & 15));
    s.customColors = list;
  } else {
    s.customColors = null;
  }
  s.charSource = 'custom';
}

function applyColours(s, settings, keys) {
  const set = settings && typeof settings === 'object' ? settings : {};
  if (typeof set.multicolor === 'boolean') s.multicolor = set.multicolor;
  for (const [key, name] of keys) {
    const v = colourSetting(set[name]);
    if (v !== undefined) s[key] = v;
  }
}

/** "Load charset from file": the payload becomes the custom set, with its colours and, for the editors' sets, their mode and colours. */
export function meLoadCharset(s, bytes) {
  const { payload, manifest, extras } = _zkReadBinWithMeta(bytes);
  mePushUndo(s);
  takeCustomSet(s, payload, extras.charColors ?? extras.color ?? null);
  if (manifest?.kind === 'ce-charset' || manifest?.kind === 'cc-charset') {
    applyColours(s, manifest.settings, [['bg', 'bg'], ['mc1', 'mc1'], ['mc2', 'mc2']]);
  }
}

/** "Load charset from editor": false (nothing changes) when the character set editor holds no set. */
export function meLoadCharsetFromEditor(s, set) {
  if (!set?.data) return false;
  mePushUndo(s);
  takeCustomSet(s, Uint8Array.from(set.data), Uint8Array.from(set.charColors ?? []));
  s.multicolor = !!set.multicolor;
  for (const key of ['bg', 'mc1', 'mc2']) if (Number.isInteger(set[key])) s[key] = set[key] & 15;
  return true;
}

export function meUseRomSet(s) {
  mePushUndo(s);
  s.charSource = 'rom';
}

/**
 * Loads a map file into the active layer. A "cc-map" (the canvas's 16 x 16 map of
 * codes 0-255 and their colours) lands as a 16 x 16 block at the top left.
 */
export function meLoadMap(s, bytes) {
  const { payload, manifest, extras } = _zkReadBinWithMeta(bytes);
  mePushUndo(s);
  const layer = activeLayer(s);
  const kind = manifest?.kind;
  layer.screen.fill(_ME_EMPTY);
  if (kind === 'cc-map' && payload.length >= 512) {
    layer.color.fill(s.color & 15);
    for (let i = 0; i < 256; i++) {
      const cell = (i >> 4) * _ME_COLS + (i & 15);
      layer.screen[cell] = payload[i];
      layer.color[cell] = payload[256 + i] & 15;
    }
  } else {
    layer.screen.set(payload.subarray(0, CELLS));
    const colours = payload.length >= 2 * CELLS ? payload.subarray(CELLS, 2 * CELLS)
      : extras.color?.length >= CELLS ? extras.color.subarray(0, CELLS) : null;
    if (colours) layer.color.set(colours.map((c) => c & 15));
  }
  if (kind === 'me-map' || kind === 'cc-map') {
    const settings = manifest.settings && typeof manifest.settings === 'object' ? manifest.settings : {};
    applyColours(s, settings, [['bg', 'bgColor'], ['mc1', 'mc1Color'], ['mc2', 'mc2Color']]);
    if (extras.charset && (settings.charSource === 'custom' || kind === 'cc-map')) {
      takeCustomSet(s, extras.charset, extras.charColors ?? null);
    } else if (settings.charSource === 'rom') {
      s.charSource = 'rom';
    }
  }
}

/** A raw colour map of at least 1000 bytes sets the active layer's colours; shorter files change nothing. */
export function meLoadColorMap(s, bytes) {
  const data = bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes ?? []);
  if (data.length < CELLS) return false;
  mePushUndo(s);
  activeLayer(s).color.set(data.subarray(0, CELLS).map((c) => c & 15));
  return true;
}

/**
 * The 8 x 8 colours of one cell as drawn: the background, then every visible layer's
 * tile but $20 from the bottom up. A tile is multicolour only in multicolour mode and
 * with colour bit 3; its pairs give nothing, mc1, mc2 or the colour's low bits.
 * `glyph(tile)` gives the tile's 8 row bytes.
 */
export function meCellPixels(s, cell, glyph, out = new Uint8Array(64)) {
  out.fill(s.bg & 15);
  for (const layer of s.layers) {
    if (!layer.visible) continue;
    const tile = layer.screen[cell];
    if (tile === _ME_EMPTY) continue;
    const colour = layer.color[cell] & 15;
    const rows = glyph(tile);
    const pairs = s.multicolor && (colour & 8) ? [0, s.mc1 & 15, s.mc2 & 15, colour & 7] : null;
    for (let y = 0; y < 8; y++) {
      const byte = rows[y];
      if (pairs) {
        for (let p = 0; p < 4; p++) {
          const v = (byte >> (6 - 2 * p)) & 3;
          if (!v) continue;
          const c = pairs[v];
          out[y * 8 + p * 2] = c;
          out[y * 8 + p * 2 + 1] = c;
        }
      } else {
        for (let x = 0; x < 8; x++) if ((byte >> (7 - x)) & 1) out[y * 8 + x] = colour;
      }
    }
  }
  return out;
}
