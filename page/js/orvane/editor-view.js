// The Orvane editor's source surface: the text field `nq-editor` over the
// coloured copy of its lines, with the line-number gutter that doubles as the
// breakpoint bar. Only the lines in and near the viewport are written, and a
// line's colouring is cached, so a keystroke costs the same in a long source.
import { editorOf } from '../shell/editors.js';
import { t } from '../shell/i18n-lookup.js';
import { bindText } from '../shell/bound-texts.js';
import { pageState } from '../shell/page-state.js';
import {
  SURFACE_OPTIONS, OverlayWriter, gutterWidth, viewportLines, insertByCommand, writeGutter, CompletionPopup, placeCaret,
  historyCommand,
} from '../text/surface.js';
import { NqHighlighter, _nqEsc } from './highlight.js';
import { nqView, _nqSetStatus } from './panel.js';
import { _nqFormatText, nqCarryPosition } from './format.js';
import { nqWordBefore, nqCompletionCandidates, nqPopupPlacement } from './complete.js';
import { editGrowthLimitText } from '../text/limits.js';
import { _setBreakpointLine } from '../text/editor-view.js';
import { markTabDirty } from '../docs/tabs.js';

const OVERSCAN = 40;
const OPTIONS = SURFACE_OPTIONS.orvane;

const S = {
  filePath: '',
  dirty: false,
  breakpoints: [],
  overlay: new OverlayWriter(OPTIONS.spacerClass),
  colours: new NqHighlighter(),
  gutterKey: '',
  frame: 0,
  caretFrame: 0,
  // the text and selection the caret was last placed for
  caretFor: { text: null, start: -1, end: -1 },
};

const byId = (id) => globalThis.document?.getElementById(id) ?? null;
const field = () => byId('nq-editor');

// the field's line height and top padding; the font size sets both
function sizes(f) {
  const size = pageState.editorSettings.nqFontSize || 14;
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
  const value = String(text ?? '');
  // the gutter for the new line count first: the field is then laid out once with its new text
  S.colours.update(value);
  setGutterWidth(S.colours.lineCount);
  f.value = value;
  f.setSelectionRange(0, 0);
  f.scrollTop = 0;
  S.overlay.reset();
  _nqRefreshEditor();
  _nqUpdateCursor();
}

export const _nqGetFilePath = () => S.filePath;

/** The file the editor shows; the files module's `_nqSetFile` also names the tab after it. */
export function setEditorFile(path) {
  S.filePath = String(path ?? '');
  editorOf('nq')?.renderProjectFiles();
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
  const lines = S.colours;
  lines.update(f.value);
  const total = lines.lineCount;
  setGutterWidth(total);
  const { lineHeight, padding } = sizes(f);
  const view = { top: f.scrollTop, height: f.clientHeight };
  const { first, last } = viewportLines(view, { lineHeight, padding }, total, OVERSCAN);
  const spacers = [first * lineHeight, Math.max(0, total - 1 - last) * lineHeight];
  // plain lines when colouring is off, so the caret is measured the same way
  const coloured = nqView.highlightEnabled;
  const markups = [];
  for (let i = first; i <= last; i += 1) {
    markups.push(`<span class="nq-line">${coloured ? lines.lineHtml(i) : _nqEsc(lines.lineText(i))}\n</span>`);
  }
  S.overlay.write(code, first, last, markups, spacers);
  renderGutter(total, first, last, lineHeight, padding);
  _nqSyncScroll();
  scheduleAids();
}

// The minimap and the symbol list follow the text once per frame, however
// many edits it took, in the frame that shows the edit: the minimap waits for
// the frame itself, so it is asked now, not from a frame callback (which made
// it a frame of its own after the edit's).
function scheduleAids() {
  editorOf('nq')?.drawMinimap();
  if (S.frame) return;
  const frame = globalThis.requestAnimationFrame ?? ((fn) => setTimeout(fn, 16));
  S.frame = frame(() => {
    S.frame = 0;
    editorOf('nq')?.renderProjectSymbols();
  });
}

// The gutter's width follows the line count and moves the field's left edge: it is set before the
// field's size is read, since a width changed after the engine laid out a long text makes it lay the
// whole text out again.
function setGutterWidth(total) {
  const panel = byId('nq-panel');
  const width = `${gutterWidth(total, pageState.editorSettings.nqFontSize || 14, OPTIONS.gutter)}px`;
  if (panel && panel.style.getPropertyValue('--nq-line-number-width') !== width) panel.style.setProperty('--nq-line-number-width', width);
}

function renderGutter(total, first, last, lineHeight, padding) {
  const inner = byId('nq-line-numbers-content');
  if (!inner) return;
  const key = `${first}|${last}|${total}|${lineHeight}|${padding}|${S.breakpoints.join(',')}|${t('breakpointToggle')}`;
  if (key === S.gutterKey) return;
  S.gutterKey = key;
  const lines = [];
  for (let i = first; i <= last; i += 1) lines.push(i);
  writeGutter(inner, padding + first * lineHeight, lines, new Set(S.breakpoints), t('breakpointToggle'));
}

/** Moves the coloured layer and the gutter with the field's scroll position. */
export function _nqSyncScroll() {
  const f = field();
  if (!f) return;
  const code = byId('nq-highlight-code');
  if (code) code.style.transform = `translate(${-f.scrollLeft}px, ${-f.scrollTop}px)`;
  const gutter = byId('nq-line-numbers-content');
  if (gutter) gutter.style.transform = `translateY(${-f.scrollTop}px)`;
  _nqUpdateCaret();
}

/**
 * Draws the caret where the field's caret stands, measured in its coloured
 * line; once per frame, however many events moved it.
 */
export function _nqUpdateCaret() {
  if (S.caretFrame) return;
  const frame = globalThis.requestAnimationFrame ?? ((fn) => setTimeout(fn, 16));
  S.caretFrame = frame(() => {
    S.caretFrame = 0;
    drawCaret();
  });
}

function drawCaret() {
  const f = field();
  if (!f) return;
  const at = f.selectionStart;
  S.colours.update(f.value);
  const line = S.colours.lineOf(at);
  const lineStart = S.colours.lineStart(line);
  const code = byId('nq-highlight-code');
  const k = line - S.overlay.first;
  const lineEl = code && k >= 0 && line <= S.overlay.last ? code.children[1 + k] : null;
  const last = S.caretFor;
  const restart = last.text !== f.value || last.start !== at || last.end !== f.selectionEnd;
  S.caretFor = { text: f.value, start: at, end: f.selectionEnd };
  placeCaret(byId('nq-caret'), OPTIONS, { field: f, lineEl, column: at - lineStart, lineHeight: sizes(f).lineHeight, restart });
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
  // a selection set from here raises no event the status line follows
  _nqUpdateCursor();
}

/** The status line's caret place: "Ln " line ", Col " column of the selection start, both from 1. */
export function _nqUpdateCursor() {
  const f = field();
  const out = byId('nq-cursor-pos');
  if (!f || !out) return;
  const at = f.selectionStart;
  S.colours.update(f.value);
  const line = S.colours.lineOf(at);
  bindText(out, ['text'], 'editorCursorPos', { line: line + 1, col: at - S.colours.lineStart(line) + 1 });
  _nqUpdateCaret();
}

export const _nqRedraw = () => _nqRefreshEditor();
export const _nqFocus = () => field()?.focus();

function afterInput() {
  // marks the source through the tab, so the tab's mark shows at the first change
  markTabDirty();
  _nqRefreshEditor();
  _nqUpdateCursor();
  _nqAcUpdate();
}

// ---------- completion ----------

const popup = new CompletionPopup({
  id: 'nq-ac', className: 'expert-autocomplete nq-autocomplete', rowClass: 'expert-ac-item nq-ac-item', onPick: () => _nqAcCommit(),
});

export const _nqAcVisible = () => popup.visible;

export function _nqAcHide() {
  popup.hide();
}

const textBeforeCaret = (f) => f.value.slice(f.value.lastIndexOf('\n', f.selectionStart - 1) + 1, f.selectionStart);

/** Offers the words that extend the one before the caret, or hides the popup. */
export function _nqAcUpdate() {
  const f = field();
  if (!f || !pageState.editorSettings.nqAutocompleteEnabled || f.ownerDocument.activeElement !== f) {
    _nqAcHide();
    return;
  }
  const items = nqCompletionCandidates(nqWordBefore(textBeforeCaret(f)));
  if (!items.length) {
    _nqAcHide();
    return;
  }
  placePopup(popup.show(items), f);
}

function placePopup(list, f) {
  const { lineHeight, padding } = sizes(f);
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
  popup.move(dir);
}

/** Puts the active entry (the first when none is) in place of the word before the caret. */
export function _nqAcCommit() {
  const f = field();
  const item = popup.chosen();
  if (!f || !item) return false;
  const word = nqWordBefore(textBeforeCaret(f));
  _nqAcHide();
  f.setSelectionRange(f.selectionStart - word.length, f.selectionStart);
  insertByCommand(f, item.value, afterInput);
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
  // the editing command works on the focused field only (the toolbar's button has the focus)
  f.focus();
  f.setSelectionRange(0, before.length);
  insertByCommand(f, after, afterInput);
  f.setSelectionRange(start, end);
  _nqSetStatus(() => t('nqFormatSource'));
}

// the popup's keys; true when the key was used
function completionKey(ev) {
  if (!_nqAcVisible()) return false;
  if (ev.key === 'ArrowDown' || ev.key === 'ArrowUp') _nqAcMove(ev.key === 'ArrowDown' ? 1 : -1);
  else if (ev.key === 'Enter' && popup.index !== -1) _nqAcCommit();
  else if (ev.key === 'Tab') _nqAcCommit();
  else if (ev.key === 'Escape') _nqAcHide();
  else return false;
  return true;
}

function onKeyDown(ev) {
  const f = field();
  const mod = ev.ctrlKey || ev.metaKey;
  if (completionKey(ev)) {
    ev.preventDefault();
    return;
  }
  // the field's own undo and redo, which the platform's keys do not always reach
  const history = historyCommand(ev);
  if (history) {
    ev.preventDefault();
    f.ownerDocument.execCommand(history);
    return;
  }
  if (ev.key === 'Tab' && !mod && !ev.altKey && !ev.shiftKey) {
    ev.preventDefault();
    insertByCommand(f, '  ', afterInput);
  }
}

// An insertion that would make the source longer than the editor holds is not
// made, and the status says why: saved, such a source could never be opened again.
function onBeforeInput(ev) {
  const f = field();
  if (!f || !ev.inputType?.startsWith('insert')) return;
  const inserted = ev.inputType === 'insertLineBreak' || ev.inputType === 'insertParagraph' ? '\n'
    : String(ev.data ?? ev.dataTransfer?.getData?.('text/plain') ?? '').replace(/\r\n?/g, '\n');
  S.colours.update(f.value);
  const removed = f.value.slice(Math.min(f.selectionStart, f.selectionEnd), Math.max(f.selectionStart, f.selectionEnd));
  const refusal = editGrowthLimitText(S.colours.lineCount, f.value.length, removed, inserted);
  if (!refusal) return;
  ev.preventDefault();
  _nqSetStatus(refusal, true);
}

function onGutterPress(ev) {
  const button = ev.target.closest?.('.bp-toggle');
  if (!button) return;
  ev.preventDefault();
  _setBreakpointLine('nq', Number(button.dataset.line));
}

/** Binds the field's and the gutter's events; once, at start-up. */
export function setupOrvaneEditor(page = globalThis.document) {
  const f = page?.getElementById('nq-editor');
  if (!f) return;
  f.addEventListener('beforeinput', onBeforeInput);
  f.addEventListener('input', afterInput);
  f.addEventListener('keydown', onKeyDown);
  f.addEventListener('scroll', () => {
    _nqSyncScroll();
    _nqRefreshEditor();
    _nqAcHide();
  });
  f.addEventListener('blur', () => {
    _nqAcHide();
    _nqUpdateCaret();
  });
  for (const type of ['keyup', 'click', 'select', 'focus']) f.addEventListener(type, _nqUpdateCursor);
  page.addEventListener('selectionchange', () => {
    if (page.activeElement === f) _nqUpdateCursor();
  });
  page.getElementById('nq-line-numbers')?.addEventListener('mousedown', onGutterPress);
  page.getElementById('nq-format-btn')?.addEventListener('click', _nqFormatSource);
}
