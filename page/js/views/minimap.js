// The minimaps: a column of coloured bars beside a long document, one per
// block of the block list or per line of the text editor, with a band that
// marks the part in view; pressing and dragging on it scrolls the document.
// The geometry and the colours are pure; the drawing takes a canvas.

import { addKindColumn, kindOf } from '../asm/kinds.js';

/** "rgba(r,g,b,alpha)" of a colour of three or six hex digits (a leading "#" optional). */
export function _mmAlphaColor(hex, alpha) {
  let h = String(hex ?? '').trim().replace(/^#/, '');
  if (/^[0-9a-f]{3}$/i.test(h)) h = [...h].map((c) => c + c).join('');
  if (!/^[0-9a-f]{6}$/i.test(h)) return `rgba(0,0,0,${alpha})`;
  const n = parseInt(h, 16);
  return `rgba(${[(n >> 16) & 255, (n >> 8) & 255, n & 255, alpha].join(',')})`;
}

/** Backing-store pixels of a canvas side: layout pixels times the device-pixel ratio, capped at 2. */
export function backingSize(layoutPixels, devicePixelRatio) {
  const ratio = Math.min(2, Number(devicePixelRatio) > 0 ? Number(devicePixelRatio) : 1);
  return Math.round(layoutPixels * ratio);
}

/**
 * Where the bars and the view band go: `entries` entries of `perEntry`
 * pixels in a canvas `height` high, for a document scrolled to `scrollTop`
 * of `scrollHeight` with `clientHeight` in view.
 */
export function minimapGeometry({ entries, perEntry, height, scrollTop, scrollHeight, clientHeight }) {
  const count = Math.max(1, entries);
  const perDocEntry = (scrollHeight > 0 ? scrollHeight : 1) / count;
  const top = Math.max(0, scrollTop) / perDocEntry;
  const inView = clientHeight / perDocEntry;
  const total = count * perEntry;
  let offset = 0;
  if (total > height) offset = Math.min(Math.max(0, (top + inView / 2) * perEntry - height / 2), total - height);
  return { offset, perDocEntry, bandTop: top * perEntry - offset, bandHeight: Math.max(8, inView * perEntry) };
}

/** The scroll top that brings the entry under canvas coordinate `y` (from the canvas top) to the middle of the view. */
export function scrollTopForPointer(geometry, y, perEntry, clientHeight) {
  const entry = (y + geometry.offset) / perEntry;
  return entry * geometry.perDocEntry - clientHeight / 2;
}

// ---------------------------------------------------------------- colours

const FALLBACK = {
  '--expert-editor-bg': '#1a1b26', '--bg': '#e8ecf1', '--hl-comment': '#6a9955', '--hl-mnem': '#dcdcaa', '--hl-label': '#9cdcfe',
  '--hl-directive': '#569cd6', '--hl-number': '#b5cea8', '--primary': '#2563eb',
};
const ERROR_COLOUR = '#e05050';

function themeColours(el) {
  const style = el.ownerDocument.defaultView?.getComputedStyle(el.ownerDocument.documentElement);
  const read = (name) => style?.getPropertyValue(name).trim() || FALLBACK[name];
  return Object.fromEntries(Object.keys(FALLBACK).map((name) => [name, read(name)]));
}

const MACRO_BARS = ['isByteMacro', 'isWordMacro', 'isFillMacro', 'isAlignMacro', 'isRawBytesMacro', 'isRawTextMacro', 'isIncBinMacro',
  'isSidMacro', 'isTextMacro', 'isStringMacro', 'isDataMacro', 'isConstMacro', 'isDefineMacro', 'isLoopMacro', 'isNextMacro', 'isForMacro',
  'isEndfMacro', 'isPushMacro', 'isPullMacro', 'isRegionMacro', 'isEndRegionMacro', 'isIfMacro', 'isElseMacro', 'isEndIfMacro',
  'isMacroDefStart', 'isMacroDefEnd', 'isMacroInvoke', 'isSpriteInitMacro', 'isSpritePosMacro', 'isWaitRasterMacro', 'isJoystickMacro',
  'isMouseMacro', 'isLoadFileMacro', 'isReuCheckMacro', 'isReuTransferMacro', 'isTurboSetMacro', 'isTurboEnableMacro',
  'isSuperCpuDetectMacro', 'isSpriteColMacro'];
addKindColumn('barRole', [['isLabel', 'label'], ['isComment', 'comment'], ['isBlankLine', 'comment'], ...MACRO_BARS.map((f) => [f, 'macro'])]);

/** The colour role of a block's bar: error, label, comment, macro or instruction. */
export function blockBarRole(block) {
  if (block?.validationError) return 'error';
  return block ? kindOf(block)?.barRole ?? 'instruction' : 'instruction';
}

const DIRECTIVES = ['const', 'if', 'else', 'endif', 'macro', 'endm', 'invoke', 'region', 'endregion', 'define', 'org', 'byte', 'word',
  'fill', 'text', 'string', 'data', 'rawbytes', 'rawtext', 'align', 'table', 'push', 'pull', 'for', 'endf', 'loop', 'next', 'blank',
  'incbin', 'sid', 'include', 'loadfile', 'sprite', 'wait', 'joystick', 'mouse', 'reu', 'turbo', 'supercpu'];
const DIRECTIVE_RE = new RegExp(`^\\.(${DIRECTIVES.join('|')})(?![A-Za-z0-9])`, 'i');

/** The colour role of a text line's bar: comment, label, directive, number or mnemonic; null for a blank line. */
export function textBarRole(line) {
  const s = String(line ?? '').trimStart();
  if (s.trim() === '') return null;
  if (s.startsWith(';')) return 'comment';
  if (/^[A-Za-z_][A-Za-z0-9_]*:/.test(s)) return 'label';
  if (DIRECTIVE_RE.test(s)) return 'directive';
  if (/^[0-9]/.test(s) || /^\$[0-9A-Fa-f]/.test(s) || s.includes('#$')) return 'number';
  return 'mnemonic';
}

// ---------------------------------------------------------------- drawing

/**
 * Sizes the canvas's backing store (only when it differs) and returns its 2D context in layout pixels, or null.
 * A minimap is small and drawn again after every edit and scroll: its context is asked for one drawn in
 * memory, since a canvas drawn through the GPU cost the frame after each redraw tens of milliseconds
 * (some hundred on a busy machine without a GPU), in a short document as in a long one.
 */
function prepare(canvas, width, height) {
  const ratio = canvas.ownerDocument.defaultView?.devicePixelRatio;
  const w = backingSize(width, ratio);
  const h = backingSize(height, ratio);
  if (canvas.width !== w) canvas.width = w;
  if (canvas.height !== h) canvas.height = h;
  const ctx = canvas.getContext?.('2d', { willReadFrequently: true });
  if (!ctx) return null;
  const scale = width > 0 ? w / width : 1;
  ctx.setTransform(scale, 0, 0, scale, 0, 0);
  return ctx;
}

function drawBand(ctx, g, width, primary) {
  ctx.globalAlpha = 1;
  ctx.fillStyle = _mmAlphaColor(primary, 0.12);
  ctx.fillRect(0, g.bandTop, width, g.bandHeight);
  ctx.strokeStyle = _mmAlphaColor(primary, 0.5);
  ctx.lineWidth = 1;
  ctx.strokeRect(0.5, g.bandTop + 0.5, width - 1, g.bandHeight - 1);
}

export const BLOCK_MINIMAP = { width: 56, perEntry: 3 };
export const TEXT_MINIMAP = { width: 88, perEntry: 2 };

/** Draws the block minimap of `blocks` for the scroll area `scroller` on `canvas`, `height` layout pixels high. */
export function drawBlockMinimap(canvas, blocks, scroller, height) {
  const { width, perEntry } = BLOCK_MINIMAP;
  const ctx = prepare(canvas, width, height);
  if (!ctx) return;
  const c = themeColours(canvas);
  ctx.globalAlpha = 1;
  ctx.fillStyle = c['--bg'];
  ctx.fillRect(0, 0, width, height);
  if (!blocks.length) return;
  const g = minimapGeometry({ entries: blocks.length, perEntry, height, scrollTop: scroller.scrollTop, scrollHeight: scroller.scrollHeight,
    clientHeight: scroller.clientHeight });
  const colour = { error: ERROR_COLOUR, label: c['--hl-label'], comment: c['--hl-comment'], macro: c['--hl-directive'], instruction: c['--hl-mnem'] };
  const first = Math.max(0, Math.floor(g.offset / perEntry));
  const last = Math.min(blocks.length - 1, Math.ceil((g.offset + height) / perEntry));
  for (let i = first; i <= last; i++) {
    const b = blocks[i];
    ctx.globalAlpha = b?.collapsed ? 0.45 : 0.78;
    ctx.fillStyle = colour[blockBarRole(b)];
    ctx.fillRect(4, i * perEntry - g.offset, 0.75 * 52, perEntry - 0.5);
  }
  drawBand(ctx, g, width, c['--primary']);
}

// what each text minimap shows now: the picture's measures and the lines of its bars
const drawnText = new WeakMap();

// a text, its lines in a list, or lines read one at a time ({count, at(i)}): the same reading of each
function textLines(text) {
  if (text && typeof text === 'object' && !Array.isArray(text)) return text;
  const lines = Array.isArray(text) ? text : String(text ?? '').split('\n');
  return { count: lines.length, at: (i) => lines[i] };
}

/**
 * Draws the text minimap of `text` (a string, its lines, or `{count, at(i)}`
 * giving them one at a time) for the editor `editor` on `canvas` (its size
 * in layout pixels); `roleOf` gives a line's bar colour role. When only some
 * lines in view differ from the picture's, only their rows are drawn again.
 */
export function drawTextMinimap(canvas, text, editor, width, height, roleOf = textBarRole) {
  if (!(width > 0) || !(height > 0)) return;
  const ctx = prepare(canvas, width, height);
  if (!ctx) return;
  const c = themeColours(canvas);
  const { perEntry } = TEXT_MINIMAP;
  const lines = textLines(text);
  const g = minimapGeometry({ entries: lines.count, perEntry, height, scrollTop: editor.scrollTop, scrollHeight: editor.scrollHeight,
    clientHeight: editor.clientHeight });
  const colour = { comment: c['--hl-comment'], label: c['--hl-label'], directive: c['--hl-directive'], number: c['--hl-number'], mnemonic: c['--hl-mnem'] };
  const first = Math.max(0, Math.floor(g.offset / perEntry));
  const last = Math.min(lines.count - 1, Math.ceil((g.offset + height) / perEntry));
  const shown = [];
  for (let i = first; i <= last; i++) shown.push(lines.at(i));
  const key = [canvas.width, canvas.height, width, height, g.offset, g.bandTop, g.bandHeight, first, last, ...Object.values(c)].join('|');
  const before = drawnText.get(canvas);
  drawnText.set(canvas, { key, roleOf, shown });
  const bar = (i) => {
    const line = shown[i - first];
    const role = line === undefined ? null : roleOf(line);
    if (!role) return;
    const lead = line.length - line.trimStart().length;
    const indent = Math.min(1.5 * lead, 0.35 * (width - 6));
    ctx.fillStyle = colour[role];
    ctx.fillRect(3 + indent, i * perEntry - g.offset, Math.max(3, Math.min(1.3 * line.trim().length, width - 6 - indent)), perEntry - 0.3);
  };
  const paint = (top, bottom, from, to) => {
    ctx.globalAlpha = 1;
    ctx.fillStyle = c['--expert-editor-bg'];
    ctx.fillRect(0, top, width, bottom - top);
    ctx.globalAlpha = 0.72;
    for (let i = from; i <= to; i++) bar(i);
    drawBand(ctx, g, width, c['--primary']);
  };
  if (before?.key !== key || before.roleOf !== roleOf) {
    paint(0, height, first, last);
    return;
  }
  // the rows of the changed lines, cut at whole backing pixels, with everything drawn into them drawn again
  const scale = canvas.width / width;
  for (let i = first; i <= last; i++) {
    if (shown[i - first] === before.shown[i - first]) continue;
    const top = Math.floor((i * perEntry - g.offset) * scale) / scale;
    const bottom = Math.ceil(((i + 1) * perEntry - g.offset) * scale) / scale;
    ctx.save();
    ctx.beginPath();
    ctx.rect(0, top, width, bottom - top);
    ctx.clip();
    paint(top, bottom, Math.max(first, i - 1), Math.min(last, i + 1));
    ctx.restore();
  }
}

/**
 * Press-and-drag scrolling on a minimap canvas: a press scrolls to the
 * pressed place, moves while the button is down scroll again, a release ends
 * it (both followed on the whole window). `scrollTo(clientY)` does the work;
 * `enabled()` says whether the minimap is on.
 */
export function attachMinimapPointer(canvas, enabled, scrollTo) {
  const win = canvas.ownerDocument.defaultView;
  const move = (ev) => scrollTo(ev.clientY);
  const up = () => {
    win.removeEventListener('pointermove', move);
    win.removeEventListener('pointerup', up);
  };
  canvas.addEventListener('pointerdown', (ev) => {
    if (!enabled()) return;
    ev.preventDefault();
    scrollTo(ev.clientY);
    win.addEventListener('pointermove', move);
    win.addEventListener('pointerup', up);
  });
}
