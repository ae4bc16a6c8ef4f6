// Sprites: an animation of 24 x 21 frames, hi-res or multicolour (12 double-width
// pixels a row), their 64-byte VIC-II layout, frame operations, the automatic
// palette of an imported picture and the playback clock. Plain data and pure
// functions; the dialog only draws it.
import { nearestColourIndex } from './palettes.js';
import { SnapshotHistory, snapshotSteps, linePoints, rectPoints, ovalPoints, clipPoints } from './paint-kit.js';

export const _SP_W = 24;
export const _SP_H = 21;
const PIXELS = _SP_W * _SP_H;

export const spEmptyFrame = () => new Uint8Array(PIXELS);

export function createSpriteState() {
  return {
    frames: [spEmptyFrame()],
    frame: 0,
    multi: false,
    col: { sprite: 1, bg: 6, mc1: 0, mc2: 11 },
    slot: 'sprite',
    tool: 'pencil',
    wrap: false,
    grid: true,
    zoom: 13,
    pingPong: false,
    onion: false,
    fps: 6,
    clip: null,
    history: new SnapshotHistory(60),
  };
}

export const spCurrent = (s) => s.frames[s.frame];

/** The value a colour slot paints: multicolour %01 mc1, %10 sprite, %11 mc2; hi-res 1 for any but the background. */
export function spSlotValue(s, slot = s.slot) {
  if (slot === 'bg') return 0;
  if (!s.multi) return 1;
  return slot === 'mc1' ? 1 : slot === 'mc2' ? 3 : 2;
}

/** The colour number shown for a pixel value. */
export function spValueColour(s, v) {
  if (v === 0) return s.col.bg;
  if (!s.multi) return s.col.sprite;
  return v === 1 ? s.col.mc1 : v === 3 ? s.col.mc2 : s.col.sprite;
}

// ---- undo ---------------------------------------------------------------

export function spSnapshot(s) {
  return { frame: s.frame, multi: s.multi, col: { ...s.col }, frames: s.frames.map((f) => f.slice()) };
}

function restore(s, snap) {
  s.frame = snap.frame;
  s.multi = snap.multi;
  s.col = { ...snap.col };
  s.frames = snap.frames.map((f) => f.slice());
}

const steps = snapshotSteps(spSnapshot, restore);
export const spPushUndo = steps.push;
export const spUndo = steps.undo;
export const spRedo = steps.redo;

// ---- drawing ------------------------------------------------------------

/** Writes a value at (x, y) of a frame; a multicolour pixel covers both positions of its pair. */
export function spSetPixel(s, x, y, v, frame = spCurrent(s)) {
  if (x < 0 || y < 0 || x >= _SP_W || y >= _SP_H) return false;
  if (s.multi) {
    const i = y * _SP_W + (x & ~1);
    const changed = frame[i] !== v || frame[i + 1] !== v;
    frame[i] = v;
    frame[i + 1] = v;
    return changed;
  }
  const changed = frame[y * _SP_W + x] !== v;
  frame[y * _SP_W + x] = v;
  return changed;
}

/** The value a pencil stroke starting at (x, y) paints: it erases when the pixel already holds the slot's value. */
export function spPencilValue(s, x, y) {
  const v = spSlotValue(s);
  const here = spCurrent(s)[y * _SP_W + (s.multi ? x & ~1 : x)];
  return v !== 0 && here === v ? 0 : v;
}

/** The pixels of a line, rect or circle between two points, inside the frame. */
export function spShapePoints(tool, x0, y0, x1, y1) {
  let pts;
  if (tool === 'line') pts = linePoints(x0, y0, x1, y1);
  else if (tool === 'rect') pts = rectPoints(x0, y0, x1, y1);
  else if (tool === 'circle') pts = x0 === x1 || y0 === y1 ? linePoints(x0, y0, x1, y1) : ovalPoints(x0, y0, x1, y1);
  else return [];
  return clipPoints(pts, _SP_W, _SP_H);
}

// ---- frame bytes ---------------------------------------------------------

/** The 64 VIC-II bytes of a frame: three a row, bit 7 leftmost; multicolour pairs from the even positions; byte 63 zero. */
export function _spFrameBytes(frame, multi = false) {
  const out = new Uint8Array(64);
  for (let y = 0; y < _SP_H; y++) {
    for (let b = 0; b < 3; b++) {
      let v = 0;
      for (let j = 0; j < (multi ? 4 : 8); j++) {
        v = multi ? (v << 2) | (frame[y * _SP_W + (4 * b + j) * 2] & 3) : (v << 1) | (frame[y * _SP_W + 8 * b + j] ? 1 : 0);
      }
      out[y * 3 + b] = v;
    }
  }
  return out;
}

/** Decodes 63 sprite bytes (missing ones 0) into a frame in the given mode. */
export function spDecodeFrame(bytes, multi) {
  const f = spEmptyFrame();
  for (let y = 0; y < _SP_H; y++) {
    for (let b = 0; b < 3; b++) {
      const v = bytes[y * 3 + b] ?? 0;
      for (let j = 0; j < 8; j++) {
        const x = 8 * b + j;
        f[y * _SP_W + x] = multi ? (v >> (6 - 2 * (j >> 1))) & 3 : (v >> (7 - j)) & 1;
      }
    }
  }
  return f;
}

/** The current frame's 64 bytes: the file the save writes. */
export const spSaveBytes = (s) => _spFrameBytes(spCurrent(s), s.multi);

/** The current frame's first 63 bytes as "$XX" texts joined by ", ". */
export const spCopyText = (s) => Array.from(_spFrameBytes(spCurrent(s), s.multi).subarray(0, 63), (b) => `$${b.toString(16).toUpperCase().padStart(2, '0')}`).join(', ');

/** The most frames a raw file may hold: every 64-byte block of the C64's memory. */
export const SP_MAX_FRAMES = 1024;

/**
 * Loads raw sprite data: max(1, length div 64) frames of 64 bytes replace all
 * frames. A ".spd" file with an "SPD" header is a different layout and is refused,
 * so is a file of more than `SP_MAX_FRAMES` frames; `reason` names the refusal.
 * @returns {{ok: boolean, message?: string, reason?: 'spd-header'|'too-many-frames', frames?: number}}
 */
export function _spImportBin(s, src, name = '') {
  const bytes = src instanceof Uint8Array ? src : Uint8Array.from(src ?? []);
  if (/\.spd$/i.test(name) && bytes.length >= 3 && bytes[0] === 0x53 && bytes[1] === 0x50 && bytes[2] === 0x44) {
    return { ok: false, reason: 'spd-header', message: 'This .spd file has an SPD header; only raw sprite data (64 bytes a frame) can be loaded' };
  }
  const n = Math.max(1, Math.floor(bytes.length / 64));
  if (n > SP_MAX_FRAMES) {
    return { ok: false, reason: 'too-many-frames', message: `${n} frames; at most ${SP_MAX_FRAMES} can be loaded` };
  }
  spPushUndo(s);
  s.frames = Array.from({ length: n }, (_, i) => spDecodeFrame(bytes.subarray(i * 64, i * 64 + 63), s.multi));
  s.frame = 0;
  return { ok: true, frames: n };
}

// ---- frame operations ----------------------------------------------------

function mapFrame(s, fn) {
  const src = spCurrent(s);
  const out = spEmptyFrame();
  for (let y = 0; y < _SP_H; y++) {
    for (let x = 0; x < _SP_W; x++) {
      const from = fn(x, y);
      out[y * _SP_W + x] = from ? src[from[1] * _SP_W + from[0]] : 0;
    }
  }
  s.frames[s.frame] = out;
}

export function spFlipH(s) {
  spPushUndo(s);
  mapFrame(s, (x, y) => [_SP_W - 1 - x, y]);
}

export function spFlipV(s) {
  spPushUndo(s);
  mapFrame(s, (x, y) => [x, _SP_H - 1 - y]);
}

export function spClearFrame(s) {
  spPushUndo(s);
  s.frames[s.frame] = spEmptyFrame();
}

/** Shifts the frame one position; with wrap the pixel pushed out re-enters at the other side, else the edge is 0. */
export function spShift(s, dx, dy) {
  spPushUndo(s);
  mapFrame(s, (x, y) => {
    let fx = x - dx;
    let fy = y - dy;
    if (s.wrap) {
      fx = (fx + _SP_W) % _SP_W;
      fy = (fy + _SP_H) % _SP_H;
    }
    return fx < 0 || fy < 0 || fx >= _SP_W || fy >= _SP_H ? null : [fx, fy];
  });
}

export function spAddFrame(s) {
  spPushUndo(s);
  s.frames.splice(s.frame + 1, 0, spEmptyFrame());
  s.frame++;
}

export function spDuplicateFrame(s) {
  spPushUndo(s);
  s.frames.splice(s.frame + 1, 0, spCurrent(s).slice());
  s.frame++;
}

export function spCopyFrame(s) {
  s.clip = spCurrent(s).slice();
}

export function spPasteFrame(s) {
  if (!s.clip) return false;
  spPushUndo(s);
  s.frames[s.frame] = s.clip.slice();
  return true;
}

/** Deletes the current frame, or clears it when it is the only one. */
export function spDeleteFrame(s) {
  spPushUndo(s);
  if (s.frames.length === 1) s.frames[0] = spEmptyFrame();
  else s.frames.splice(s.frame, 1);
  s.frame = Math.min(s.frame, s.frames.length - 1);
}

/** Switches multicolour; turning it on gives each pair its left value, or the right one when the left is 0. */
export function spSetMulti(s, multi) {
  if (!!multi === s.multi) return;
  spPushUndo(s);
  s.multi = !!multi;
  if (s.multi) {
    for (const f of s.frames) {
      for (let i = 0; i < PIXELS; i += 2) {
        const v = f[i] || f[i + 1];
        f[i] = v;
        f[i + 1] = v;
      }
    }
  } else if (s.slot === 'mc1' || s.slot === 'mc2') s.slot = 'sprite';
}

/** The colour slots shown, in order. */
export const spSlots = (s) => (s.multi ? ['sprite', 'mc1', 'mc2', 'bg'] : ['sprite', 'bg']);

export function spSetSlotColour(s, colour) {
  spPushUndo(s);
  s.col[s.slot] = colour & 15;
}

// ---- picture import -------------------------------------------------------

/**
 * The automatic palette of an RGBA picture (alpha below 48 is transparent): the
 * colours by votes decide the background and the slots. Returns new colours.
 */
export function spPaletteFromRGBA(rgba, multi, col) {
  const votes = new Array(16).fill(0);
  let transparent = false;
  for (let i = 0; i < rgba.length; i += 4) {
    if (rgba[i + 3] < 48) transparent = true;
    else votes[nearestColourIndex(rgba[i], rgba[i + 1], rgba[i + 2])]++;
  }
  const order = Array.from({ length: 16 }, (_, c) => c).filter((c) => votes[c] > 0).sort((a, b) => votes[b] - votes[a] || a - b);
  const out = { ...col };
  if (multi) {
    if (!transparent && order.length) out.bg = order[0];
    const rest = order.filter((c) => c !== out.bg);
    ['mc1', 'sprite', 'mc2'].forEach((slot, i) => {
      if (i < rest.length) out[slot] = rest[i];
    });
  } else if (transparent) {
    const top = order.find((c) => c !== out.bg);
    if (top !== undefined) out.sprite = top;
  } else if (order.length) {
    out.bg = order[0];
    if (order.length > 1) out.sprite = order[1];
    else if (out.sprite === out.bg) out.sprite = out.bg === 1 ? 0 : 1;
  }
  return out;
}

/** The frame values of an RGBA picture of the mode's size (24 x 21, or 12 x 21 in multicolour) with the given colours. */
export function spPixelsFromRGBA(rgba, multi, col) {
  const w = multi ? 12 : _SP_W;
  const slots = multi ? [col.bg, col.mc1, col.sprite, col.mc2] : [col.bg, col.sprite];
  const f = spEmptyFrame();
  for (let y = 0; y < _SP_H; y++) {
    for (let x = 0; x < w; x++) {
      const i = (y * w + x) * 4;
      const v = rgba[i + 3] < 48 ? 0 : nearestColourIndex(rgba[i], rgba[i + 1], rgba[i + 2], slots);
      if (multi) {
        f[y * _SP_W + 2 * x] = v;
        f[y * _SP_W + 2 * x + 1] = v;
      } else f[y * _SP_W + x] = v;
    }
  }
  return f;
}

/** Replaces the current frame with an RGBA picture already drawn at the mode's size, choosing the colours. */
export function _spImportImage(s, rgba) {
  spPushUndo(s);
  s.col = spPaletteFromRGBA(rgba, s.multi, s.col);
  s.frames[s.frame] = spPixelsFromRGBA(rgba, s.multi, s.col);
}

// ---- playback -------------------------------------------------------------

/**
 * The playback clock: every round(1000 / fps) ms the frame moves on, cyclically or
 * back and forth. `timers` supplies setInterval/clearInterval (fakes in tests);
 * `onFrame` redraws.
 */
export function createSpritePlayer(s, onFrame, timers = globalThis) {
  let id = null;
  let dir = 1;
  const step = () => {
    const n = s.frames.length;
    if (n < 2) return;
    if (!s.pingPong) s.frame = (s.frame + 1) % n;
    else {
      if (s.frame + dir >= n || s.frame + dir < 0) dir = -dir;
      s.frame = Math.max(0, Math.min(n - 1, s.frame + dir));
    }
    onFrame?.(s.frame);
  };
  const player = {
    get playing() {
      return id !== null;
    },
    interval: () => Math.round(1000 / s.fps),
    start() {
      if (id !== null || s.frames.length < 2) return false;
      dir = 1;
      id = timers.setInterval(step, player.interval());
      return true;
    },
    stop() {
      if (id === null) return;
      timers.clearInterval(id);
      id = null;
    },
    toggle() {
      if (id !== null) player.stop();
      else player.start();
      return player.playing;
    },
    /** Sets the speed (1-30 fps); a running playback restarts at the new rate. */
    setFps(fps) {
      s.fps = Math.max(1, Math.min(30, Math.round(Number(fps)) || 1));
      if (id !== null) {
        player.stop();
        player.start();
      }
    },
  };
  return player;
}

/** Writes a frame's colours as 24 x 21 32-bit pixel words (`palette[c]` per colour). */
export function spDrawFrame(s, frame, words, palette) {
  for (let i = 0; i < PIXELS; i++) words[i] = palette[spValueColour(s, frame[i])];
}
