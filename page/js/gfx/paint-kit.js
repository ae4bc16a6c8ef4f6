// Drawing helpers shared by every graphics editor: lines, ovals, flood fill,
// the undo stack, spray and pointer capture. All of it works on plain numbers
// and callbacks, so the editors' models stay testable without a canvas.

/**
 * Integer line from (x0, y0) to (x1, y1), both ends included: error dx - dy,
 * a step in x when 2·err > -dy and in y when 2·err < dx.
 * @returns {Array<[number, number]>}
 */
export function linePoints(x0, y0, x1, y1) {
  const points = [];
  const dx = Math.abs(x1 - x0);
  const dy = Math.abs(y1 - y0);
  const sx = x0 < x1 ? 1 : -1;
  const sy = y0 < y1 ? 1 : -1;
  let err = dx - dy;
  let x = x0;
  let y = y0;
  for (;;) {
    points.push([x, y]);
    if (x === x1 && y === y1) break;
    const e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
  return points;
}

/** The outline of the box spanned by two corners. */
export function rectPoints(x0, y0, x1, y1) {
  const [l, r] = x0 <= x1 ? [x0, x1] : [x1, x0];
  const [t, b] = y0 <= y1 ? [y0, y1] : [y1, y0];
  const points = [];
  for (let x = l; x <= r; x++) {
    points.push([x, t]);
    if (b !== t) points.push([x, b]);
  }
  for (let y = t + 1; y < b; y++) {
    points.push([l, y]);
    if (r !== l) points.push([r, y]);
  }
  return points;
}

/** Number of equal angle steps of an oval with radii rx, ry. */
export const ovalSteps = (rx, ry) => Math.max(8, Math.round((rx + ry) * 4));

/**
 * The oval inside the box spanned by two corners: centre and radii of the box
 * (radii at least 0.5), sampled at `ovalSteps` angles, neighbours joined by lines.
 * @returns {Array<[number, number]>}
 */
export function ovalPoints(x0, y0, x1, y1) {
  const cx = (x0 + x1) / 2;
  const cy = (y0 + y1) / 2;
  const rx = Math.max(0.5, Math.abs(x1 - x0) / 2);
  const ry = Math.max(0.5, Math.abs(y1 - y0) / 2);
  const steps = ovalSteps(rx, ry);
  const at = (i) => {
    const a = (i / steps) * Math.PI * 2;
    return [Math.round(cx + rx * Math.cos(a)), Math.round(cy + ry * Math.sin(a))];
  };
  const points = [];
  let prev = at(0);
  for (let i = 1; i <= steps; i++) {
    const next = at(i);
    const seg = linePoints(prev[0], prev[1], next[0], next[1]);
    points.push(...(i === 1 ? seg : seg.slice(1)));
    prev = next;
  }
  return points;
}

/** Drops points outside a w x h picture and repeats. */
export function clipPoints(points, w, h) {
  const seen = new Set();
  const out = [];
  for (const [x, y] of points) {
    if (x < 0 || y < 0 || x >= w || y >= h) continue;
    const key = y * w + x;
    if (seen.has(key)) continue;
    seen.add(key);
    out.push([x, y]);
  }
  return out;
}

/**
 * 4-neighbour flood fill over a w x h grid, iterative so a large area cannot
 * overflow the stack. Cells where `get` equals the start cell's value take `put`.
 * Nothing happens when the start value already equals `value`.
 * @param {(x: number, y: number) => unknown} get
 * @param {(x: number, y: number) => void} put
 * @returns {number} cells changed
 */
export function floodFill(w, h, x, y, get, put, value) {
  if (x < 0 || y < 0 || x >= w || y >= h) return 0;
  const from = get(x, y);
  if (from === value) return 0;
  const seen = new Uint8Array(w * h);
  const stack = [y * w + x];
  seen[y * w + x] = 1;
  let changed = 0;
  while (stack.length) {
    const i = stack.pop();
    const cx = i % w;
    const cy = (i - cx) / w;
    put(cx, cy);
    changed++;
    for (const [nx, ny] of [[cx - 1, cy], [cx + 1, cy], [cx, cy - 1], [cx, cy + 1]]) {
      if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      const j = ny * w + nx;
      if (seen[j] || get(nx, ny) !== from) continue;
      seen[j] = 1;
      stack.push(j);
    }
  }
  return changed;
}

/** Undo and redo of whole-state snapshots, the undo side capped (oldest dropped). */
export class SnapshotHistory {
  constructor(limit = 60) {
    this.limit = limit;
    this.undo = [];
    this.redo = [];
  }

  /** Records the state before an operation; any new operation clears the redo side. */
  push(snapshot) {
    this.undo.push(snapshot);
    if (this.undo.length > this.limit) this.undo.shift();
    this.redo.length = 0;
  }

  /** The snapshot to go back to (the current one is kept for redo), or null. */
  back(current) {
    if (!this.undo.length) return null;
    this.redo.push(current);
    return this.undo.pop();
  }

  forward(current) {
    if (!this.redo.length) return null;
    this.undo.push(current);
    return this.redo.pop();
  }

  clear() {
    this.undo.length = 0;
    this.redo.length = 0;
  }
}

/**
 * Push, undo and redo over a state's `history` (a SnapshotHistory) from a
 * model's own snapshot and restore functions. Undo and redo return whether a step was taken.
 */
export function snapshotSteps(snapshot, restore) {
  const step = (s, dir) => {
    const snap = s.history[dir](snapshot(s));
    if (snap) restore(s, snap);
    return !!snap;
  };
  return { push: (s) => s.history.push(snapshot(s)), undo: (s) => step(s, 'back'), redo: (s) => step(s, 'forward') };
}

/**
 * Spray drops around (x, y): each at a random angle and a distance sqrt(random) x r,
 * rounded. `random` is injectable so tests can seed it.
 * @returns {Array<[number, number]>}
 */
export function sprayPoints(x, y, count, r, random = Math.random) {
  const points = [];
  for (let i = 0; i < count; i++) {
    const angle = random() * Math.PI * 2;
    const dist = Math.sqrt(random()) * r;
    points.push([Math.round(x + Math.cos(angle) * dist), Math.round(y + Math.sin(angle) * dist)]);
  }
  return points;
}

/** A small seeded random source (mulberry32) for reproducible spray. */
export function seededRandom(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/**
 * Pointer handling of a drawing surface: the primary button starts a stroke with the
 * pointer captured, moves continue it, release ends it and cancel aborts it.
 * `toCell(ev)` maps an event to a cell or null.
 * @param {HTMLElement} el
 * @param {{toCell: (ev: PointerEvent) => any, down: Function, move?: Function, up?: Function, cancel?: Function, hover?: Function}} h
 */
export function bindStroke(el, h) {
  let active = null;
  el.addEventListener('pointerdown', (ev) => {
    if (ev.button !== 0) return;
    const cell = h.toCell(ev);
    if (cell === null) return;
    active = ev.pointerId;
    try {
      el.setPointerCapture?.(ev.pointerId);
    } catch {
      // a pointer the browser does not know (a scripted event) is simply not captured
    }
    // a focusable surface takes the focus, so the editor's keys reach its dialog
    if (el.tabIndex >= 0) el.focus?.({ preventScroll: true });
    ev.preventDefault();
    h.down(cell, ev);
  });
  el.addEventListener('pointermove', (ev) => {
    const cell = h.toCell(ev);
    if (active === ev.pointerId) {
      if (cell !== null) h.move?.(cell, ev);
    } else {
      h.hover?.(cell, ev);
    }
  });
  const finish = (ev, cancelled) => {
    if (active !== ev.pointerId) return;
    active = null;
    if (el.hasPointerCapture?.(ev.pointerId)) el.releasePointerCapture(ev.pointerId);
    if (cancelled) h.cancel?.(ev);
    else h.up?.(h.toCell(ev), ev);
  };
  el.addEventListener('pointerup', (ev) => finish(ev, false));
  el.addEventListener('pointercancel', (ev) => finish(ev, true));
  el.addEventListener('pointerleave', (ev) => {
    if (active === null) h.hover?.(null, ev);
  });
}

/** Cell of a pointer event on a canvas of `cols` x `rows` cells, or null outside. */
export function eventCell(canvas, ev, cols, rows) {
  const rect = canvas.getBoundingClientRect();
  if (!rect.width || !rect.height) return null;
  const x = Math.floor(((ev.clientX - rect.left) / rect.width) * cols);
  const y = Math.floor(((ev.clientY - rect.top) / rect.height) * rows);
  if (x < 0 || y < 0 || x >= cols || y >= rows) return null;
  return [x, y];
}

/** Draws a shape or paste preview: cells of `size` pixels in a colour at an opacity. */
export function drawPreview(ctx, cells, sizeX, sizeY, color, alpha) {
  ctx.save();
  ctx.globalAlpha = alpha;
  ctx.fillStyle = color;
  for (const [x, y] of cells) ctx.fillRect(x * sizeX, y * sizeY, sizeX, sizeY);
  ctx.restore();
}

/**
 * Keys inside an editor dialog: Ctrl/Cmd + Z undoes, Ctrl + Shift + Z and Ctrl + Y
 * redo, and the clipboard keys go to the editor's own handler. None of them reach
 * the page's block list.
 */
export function bindEditorKeys(dialog, keys) {
  dialog.addEventListener('keydown', (ev) => {
    if (!(ev.ctrlKey || ev.metaKey)) {
      if (ev.key === 'Escape' && keys.escape) {
        if (keys.escape(ev) !== false) ev.preventDefault();
      }
      return;
    }
    const key = String(ev.key).toLowerCase();
    if (!['c', 'v', 'x', 'z', 'y'].includes(key)) return;
    ev.stopPropagation();
    if (ev.target?.closest?.('input[type="text"], textarea')) return;
    const action = key === 'z' ? (ev.shiftKey ? keys.redo : keys.undo)
      : key === 'y' ? keys.redo
        : key === 'c' ? keys.copy
          : key === 'v' ? (ev.shiftKey ? keys.pasteTransparent : keys.paste) : null;
    if (action) {
      ev.preventDefault();
      action();
    }
  });
}

/**
 * A picture drawn at its native size: its pixels live in an ImageData, the
 * canvas holds the same and the page scales it up (image-rendering: pixelated).
 * After a change only the rectangle it touched is put back, unless a preview was
 * drawn over the canvas since (`marked`).
 */
export function createPixelView(width, height) {
  return { width, height, img: null, marked: false };
}

/** The view's pixels (RGBA bytes), created for `ctx` on first use. */
export function viewPixels(ctx, view) {
  view.img ??= ctx.createImageData(view.width, view.height);
  return view.img.data;
}

/** Puts the view into the canvas: all of it, or only `box` ({x, y, w, h}). */
export function putView(ctx, view, box = null) {
  if (!box || view.marked) ctx.putImageData(view.img, 0, 0);
  else if (box.w > 0 && box.h > 0) ctx.putImageData(view.img, 0, 0, box.x, box.y, box.w, box.h);
  view.marked = false;
}

/** The pixel rectangle covering `cells` ([col, row]) of `size` x `size` pixels, or an empty one. */
export function cellsBox(cells, size) {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -1;
  let y1 = -1;
  for (const [c, r] of cells) {
    x0 = Math.min(x0, c);
    y0 = Math.min(y0, r);
    x1 = Math.max(x1, c);
    y1 = Math.max(y1, r);
  }
  if (x1 < 0) return { x: 0, y: 0, w: 0, h: 0 };
  return { x: x0 * size, y: y0 * size, w: (x1 - x0 + 1) * size, h: (y1 - y0 + 1) * size };
}

/**
 * Sizes an overlay canvas to `width` x `height` page pixels (the picture's shown
 * size), clears it and draws the grid between `cols` x `rows` cells when asked.
 * @returns {CanvasRenderingContext2D|null}
 */
export function drawOverlayGrid(overlay, width, height, cols, rows, colour) {
  const ctx = overlay?.getContext?.('2d');
  if (!ctx) return null;
  if (overlay.width !== width) overlay.width = width;
  if (overlay.height !== height) overlay.height = height;
  ctx.clearRect(0, 0, width, height);
  if (colour) {
    ctx.fillStyle = colour;
    for (let i = 1; i < cols; i++) ctx.fillRect(Math.round((i * width) / cols), 0, 1, height);
    for (let i = 1; i < rows; i++) ctx.fillRect(0, Math.round((i * height) / rows), width, 1);
  }
  return ctx;
}
