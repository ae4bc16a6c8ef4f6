// The Orvane editor's source surface: the text field `nq-editor` over the
// coloured copy of its lines, with the line-number gutter that doubles as the
// breakpoint bar. Only the lines in and near the viewport are written, and a
// line's colouring is cached, so a keystroke costs the same in a long source.
import { call } from '../shell/hooks.js';
import { t } from '../shell/i18n-lookup.js';
import { editorSettings } from '../shell/page-state.js';
import { SURFACE_OPTIONS, OverlayWriter, gutterWidth, viewportLines, insertByCommand } from '../text/surface.js';
import { NqHighlighter, _nqEsc } from './highlight.js';
import { nqView } from './panel.js';
import { _nqFormatText, nqCarryPosition } from './format.js';

const OVERSCAN = 40;
const OPTIONS = SURFACE_OPTIONS.orvane;

const S = {
  filePath: '',
  dirty: false,
  breakpoints: [],
  overlay: new OverlayWriter(OPTIONS.spacerClass),
  colours: new NqHighlighter(),
  gutterKey: '',
};

const byId = (id) => globalThis.document?.getElementById(id) ?? null;
const field = () => byId('nq-editor');

// the field's line height and top padding; the font size sets both
function sizes(f) {
  const size = editorSettings.nqFontSize || 14;
  const style = f ? globalThis.getComputedStyle?.(f) : null;
  const lh = parseFloat(style?.lineHeight);
  const pad = parseFloat(style?.paddingTop);
  return { lineHeight: Number.isFinite(lh) && lh > 0 ? lh : size * 1.5, padding: Number.isFinite(pad) ? pad : 16 };
}

/** The source text in the editor. */
export const _nqGetText = () => field()?.value ?? '';

/** Replaces the source text (the field's undo starts over) and redraws. */
export function _nqSetText(text) {
  const f = field();
  if (!f) return;
  f.value = String(text ?? '');
  S.overlay.reset();
  _nqRefreshEditor();
}

export const _nqGetFilePath = () => S.filePath;

export function _nqSetFile(path) {
  S.filePath = String(path ?? '');
  call('_nqRenderProjectFiles');
}

export const _nqSetDirty = (dirty) => {
  S.dirty = Boolean(dirty);
};
export const _nqIsDirty = () => S.dirty;

export const _nqGetBreakpointLines = () => S.breakpoints.slice();

/** Takes the tab's breakpoint lines: whole numbers from 0, each once, in order. */
export function _nqSetBreakpointLines(lines) {
  const list = Array.isArray(lines) ? lines : [];
  S.breakpoints = [...new Set(list.filter((n) => Number.isInteger(n) && n >= 0))].sort((a, b) => a - b);
  S.gutterKey = '';
}

/** Redraws the coloured lines and the gutter near the viewport. */
export function _nqRefreshEditor() {
  const f = field();
  const code = byId('nq-highlight-code');
  if (!f || !code) return;
  const text = f.value;
  const lines = text.split('\n');
  const { lineHeight, padding } = sizes(f);
  const view = { top: f.scrollTop, height: f.clientHeight };
  const { first, last } = viewportLines(view, { lineHeight, padding }, lines.length, OVERSCAN);
  const spacers = [first * lineHeight, Math.max(0, lines.length - 1 - last) * lineHeight];
  if (!nqView.highlightEnabled) {
    S.overlay.writePlain(code, first, last, `${_nqEsc(lines.slice(first, last + 1).join('\n'))}\n`, spacers);
  } else {
    const marked = S.colours.lines(text);
    const markups = [];
    for (let i = first; i <= last; i += 1) markups.push(`<span class="nq-line">${marked[i]}\n</span>`);
    S.overlay.write(code, first, last, markups, spacers);
  }
  renderGutter(lines.length, first, last, lineHeight, padding);
  _nqSyncScroll();
}

/** Whole-text colouring, as the highlight layer shows it. */
export const _nqHighlightSource = (text) => `${S.colours.lines(text).join('\n')}\n`;

function renderGutter(total, first, last, lineHeight, padding) {
  const inner = byId('nq-line-numbers-content');
  if (!inner) return;
  const width = gutterWidth(total, editorSettings.nqFontSize || 14, OPTIONS.gutter);
  byId('nq-panel')?.style.setProperty('--nq-line-number-width', `${width}px`);
  const key = `${first}|${last}|${total}|${lineHeight}|${padding}|${S.breakpoints.join(',')}|${t('breakpointToggle')}`;
  if (key === S.gutterKey) return;
  S.gutterKey = key;
  const doc = inner.ownerDocument;
  let spacer = inner.firstElementChild;
  if (!spacer || spacer.tagName !== 'DIV') {
    spacer = doc.createElement('div');
    inner.prepend(spacer);
  }
  spacer.style.height = `${padding + first * lineHeight}px`;
  const bps = new Set(S.breakpoints);
  const label = t('breakpointToggle');
  // the buttons already there are relabelled, so scrolling creates none
  let button = spacer.nextElementSibling;
  for (let i = first; i <= last; i += 1) {
    if (!button) {
      button = doc.createElement('button');
      button.type = 'button';
      inner.append(button);
    }
    const cls = `source-line-number bp-toggle${bps.has(i) ? ' bp-active' : ''}`;
    if (button.className !== cls) button.className = cls;
    if (button.dataset.line !== String(i)) {
      button.dataset.line = String(i);
      button.textContent = String(i + 1);
    }
    button.setAttribute('aria-label', `${label} ${i + 1}`);
    button = button.nextElementSibling;
  }
  while (button) {
    const next = button.nextElementSibling;
    button.remove();
    button = next;
  }
}

/** Moves the coloured layer and the gutter with the field's scroll position. */
export function _nqSyncScroll() {
  const f = field();
  if (!f) return;
  const code = byId('nq-highlight-code');
  if (code) code.style.transform = `translate(${-f.scrollLeft}px, ${-f.scrollTop}px)`;
  const gutter = byId('nq-line-numbers-content');
  if (gutter) gutter.style.transform = `translateY(${-f.scrollTop}px)`;
}

/**
 * Selects a 0-based line and scrolls it into view; a negative index does
 * nothing, one past the end selects the last line.
 */
export function _nqGotoLine(lineIndex) {
  const f = field();
  if (!f || !Number.isInteger(lineIndex) || lineIndex < 0) return;
  const lines = f.value.split('\n');
  const line = Math.min(lineIndex, lines.length - 1);
  let start = 0;
  for (let i = 0; i < line; i += 1) start += lines[i].length + 1;
  f.focus();
  f.setSelectionRange(start, start + lines[line].length);
  const { lineHeight, padding } = sizes(f);
  const top = padding + line * lineHeight;
  if (top < f.scrollTop || top + lineHeight > f.scrollTop + f.clientHeight) {
    f.scrollTop = Math.max(0, top - f.clientHeight / 3);
  }
  _nqRefreshEditor();
}

export const _nqRedraw = () => _nqRefreshEditor();
export const _nqFocus = () => field()?.focus();

function afterInput() {
  S.dirty = true;
  call('markTabDirty');
  _nqRefreshEditor();
}

/** Formats the source in place as one undoable edit; the selection keeps its place. */
export function _nqFormatSource() {
  const f = field();
  if (!f) return;
  const before = f.value;
  const after = _nqFormatText(before);
  if (after === before) return;
  const start = nqCarryPosition(before, after, f.selectionStart);
  const end = nqCarryPosition(before, after, f.selectionEnd);
  f.setSelectionRange(0, before.length);
  insertByCommand(f, after, afterInput);
  f.setSelectionRange(start, end);
  call('_nqSetStatus', t('nqFormatSource'));
}

function onKeyDown(ev) {
  const mod = ev.ctrlKey || ev.metaKey;
  if (ev.key === 'Tab' && !mod && !ev.altKey && !ev.shiftKey) {
    ev.preventDefault();
    insertByCommand(field(), '  ', afterInput);
  }
}

function onGutterPress(ev) {
  const button = ev.target.closest?.('.bp-toggle');
  if (!button) return;
  ev.preventDefault();
  call('_setBreakpointLine', 'nq', Number(button.dataset.line));
}

/** Binds the field's and the gutter's events; once, at start-up. */
export function setupOrvaneEditor(page = globalThis.document) {
  const f = page?.getElementById('nq-editor');
  if (!f) return;
  f.addEventListener('input', afterInput);
  f.addEventListener('keydown', onKeyDown);
  f.addEventListener('scroll', () => {
    _nqSyncScroll();
    _nqRefreshEditor();
  });
  page.getElementById('nq-line-numbers')?.addEventListener('mousedown', onGutterPress);
}
