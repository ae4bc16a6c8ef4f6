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
import { nqWordBefore, nqCompletionCandidates, nqPopupPlacement } from './complete.js';

const OVERSCAN = 40;
const OPTIONS = SURFACE_OPTIONS.orvane;

const S = {
  filePath: '',
  dirty: false,
  breakpoints: [],
  overlay: new OverlayWriter(OPTIONS.spacerClass),
  colours: new NqHighlighter(),
  gutterKey: '',
  ac: { el: null, index: -1, items: [] },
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

/** Replaces the source text (the field's undo starts over), caret at the top, and redraws. */
export function _nqSetText(text) {
  const f = field();
  if (!f) return;
  f.value = String(text ?? '');
  f.setSelectionRange(0, 0);
  f.scrollTop = 0;
  S.overlay.reset();
  _nqRefreshEditor();
  _nqUpdateCursor();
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

/** The status line's caret place: "Ln " line ", Col " column of the selection start, both from 1. */
export function _nqUpdateCursor() {
  const f = field();
  const out = byId('nq-cursor-pos');
  if (!f || !out) return;
  const before = f.value.slice(0, f.selectionStart);
  const start = before.lastIndexOf('\n') + 1;
  let line = 1;
  for (let i = before.indexOf('\n'); i !== -1; i = before.indexOf('\n', i + 1)) line += 1;
  out.textContent = `Ln ${line}, Col ${before.length - start + 1}`;
}

export const _nqRedraw = () => _nqRefreshEditor();
export const _nqFocus = () => field()?.focus();

function afterInput() {
  S.dirty = true;
  call('markTabDirty');
  _nqRefreshEditor();
  _nqUpdateCursor();
  _nqAcUpdate();
}

// ---------- completion ----------

function acPopup() {
  if (S.ac.el) return S.ac.el;
  const doc = globalThis.document;
  const list = doc.createElement('div');
  list.id = 'nq-ac';
  list.className = 'expert-autocomplete nq-autocomplete';
  list.hidden = true;
  list.setAttribute('role', 'listbox');
  // a press chooses the entry and leaves the focus in the field
  list.addEventListener('mousedown', (ev) => {
    const row = ev.target.closest?.('.nq-ac-item');
    if (!row) return;
    ev.preventDefault();
    S.ac.index = Number(row.dataset.index);
    _nqAcCommit();
  });
  doc.body.appendChild(list);
  S.ac.el = list;
  return list;
}

export const _nqAcVisible = () => Boolean(S.ac.el && !S.ac.el.hidden);

export function _nqAcHide() {
  if (S.ac.el) S.ac.el.hidden = true;
  S.ac.index = -1;
}

const textBeforeCaret = (f) => f.value.slice(f.value.lastIndexOf('\n', f.selectionStart - 1) + 1, f.selectionStart);

/** Offers the words that extend the one before the caret, or hides the popup. */
export function _nqAcUpdate() {
  const f = field();
  if (!f || !editorSettings.nqAutocompleteEnabled || f.ownerDocument.activeElement !== f) {
    _nqAcHide();
    return;
  }
  const items = nqCompletionCandidates(nqWordBefore(textBeforeCaret(f)));
  if (!items.length) {
    _nqAcHide();
    return;
  }
  const list = acPopup();
  S.ac.items = items;
  S.ac.index = -1;
  const doc = list.ownerDocument;
  list.replaceChildren(...items.map((item, k) => {
    const row = doc.createElement('div');
    row.className = 'expert-ac-item nq-ac-item';
    row.dataset.index = String(k);
    row.setAttribute('role', 'option');
    const word = doc.createElement('span');
    word.className = 'expert-ac-item-kw';
    word.textContent = item.value;
    const desc = doc.createElement('span');
    desc.className = 'expert-ac-item-desc';
    desc.textContent = item.desc;
    row.append(word, desc);
    return row;
  }));
  placePopup(list, f);
}

function placePopup(list, f) {
  const { lineHeight, padding } = sizes(f);
  list.style.maxHeight = '';
  list.hidden = false;
  const lineIndex = f.value.slice(0, f.selectionStart).split('\n').length - 1;
  const p = nqPopupPlacement({
    box: f.getBoundingClientRect(),
    lineHeight,
    padding,
    scrollTop: f.scrollTop,
    lineIndex,
    windowHeight: globalThis.innerHeight || 800,
    naturalHeight: list.offsetHeight || 200,
  });
  list.style.left = `${p.left}px`;
  list.style.top = `${p.top}px`;
  list.style.maxHeight = `${p.maxHeight}px`;
}

/** Moves the active entry by one, with wrap-around. */
export function _nqAcMove(dir) {
  if (!_nqAcVisible()) return;
  const n = S.ac.items.length;
  S.ac.index = S.ac.index === -1 ? (dir > 0 ? 0 : n - 1) : (S.ac.index + dir + n) % n;
  [...S.ac.el.children].forEach((row, k) => row.classList.toggle('active', k === S.ac.index));
  S.ac.el.children[S.ac.index]?.scrollIntoView?.({ block: 'nearest' });
}

/** Puts the active entry (the first when none is) in place of the word before the caret. */
export function _nqAcCommit() {
  const f = field();
  if (!f || !_nqAcVisible() || !S.ac.items.length) return false;
  const value = S.ac.items[Math.max(0, S.ac.index)].value;
  const word = nqWordBefore(textBeforeCaret(f));
  _nqAcHide();
  f.setSelectionRange(f.selectionStart - word.length, f.selectionStart);
  insertByCommand(f, value, afterInput);
  return true;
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

// the popup's keys; true when the key was used
function completionKey(ev) {
  if (!_nqAcVisible()) return false;
  if (ev.key === 'ArrowDown' || ev.key === 'ArrowUp') _nqAcMove(ev.key === 'ArrowDown' ? 1 : -1);
  else if (ev.key === 'Enter' && S.ac.index !== -1) _nqAcCommit();
  else if (ev.key === 'Tab') _nqAcCommit();
  else if (ev.key === 'Escape') _nqAcHide();
  else return false;
  return true;
}

function onKeyDown(ev) {
  const mod = ev.ctrlKey || ev.metaKey;
  if (completionKey(ev)) {
    ev.preventDefault();
    return;
  }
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
    _nqAcHide();
  });
  f.addEventListener('blur', _nqAcHide);
  for (const type of ['keyup', 'click', 'select', 'focus']) f.addEventListener(type, _nqUpdateCursor);
  page.addEventListener('selectionchange', () => {
    if (page.activeElement === f) _nqUpdateCursor();
  });
  page.getElementById('nq-line-numbers')?.addEventListener('mousedown', onGutterPress);
  page.getElementById('nq-format-btn')?.addEventListener('click', _nqFormatSource);
}
