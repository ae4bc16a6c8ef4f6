// The tracker grid: 32 rows of three voices with the cursor and the range
// marked, the pointer (click, Shift+click, right-click menu, double-click
// entry) and the keyboard. The grid is built once and then only repainted:
// a key press rewrites the texts and marks of 96 cells, nothing more.
import { t } from '../shell/i18n.js';
import {
  sid, _SID_ROWS, _SID_VOICES, _sidCellText, sidCurrentPattern, sidInSelection, sidMoveCursorTo, sidMoveRow, sidMoveVoice,
  sidDeleteAtCursor, sidNoteForKey, sidCopyCells, sidPasteCells, sidClearCells, sidCommitEntry,
} from './model.js';

/** Kept between the menu and the window's edges. */
const MENU_MARGIN = 8;

let doc = null;
let tracker = null;
let wrap = null;
let cells = [];
let rowEls = [];
let playingRow = null;
let entry = null;
let hooks = { insertNote: () => {}, setOctave: () => {} };

/** The cell element of a voice and row (tests and the dialog read it). */
export const sidCellElement = (voice, row) => cells[voice]?.[row] ?? null;

/** Builds the header and the 32 rows; `h` gives insertNote(note, advance) and setOctave(octave). */
export function buildSidGrid(page, h) {
  doc = page;
  hooks = { ...hooks, ...h };
  tracker = doc.getElementById('sid-tracker');
  wrap = doc.getElementById('sid-tracker-wrap');
  if (!tracker || !wrap) return;
  wrap.tabIndex = 0;
  tracker.textContent = '';
  const head = doc.createElement('div');
  head.className = 'sid-row sid-head';
  head.append(doc.createElement('span'));
  head.firstChild.className = 'sid-rownum';
  for (let v = 0; v < _SID_VOICES; v++) {
    const label = doc.createElement('span');
    label.className = 'sid-vhead';
    label.textContent = `VOICE ${v + 1}`;
    head.append(label);
  }
  tracker.append(head);
  cells = Array.from({ length: _SID_VOICES }, () => []);
  rowEls = [];
  for (let r = 0; r < _SID_ROWS; r++) {
    const row = doc.createElement('div');
    row.className = r % 4 === 0 ? 'sid-row sid-beat' : 'sid-row';
    row.dataset.row = String(r);
    const num = doc.createElement('span');
    num.className = 'sid-rownum';
    num.textContent = String(r).padStart(2, '0');
    row.append(num);
    for (let v = 0; v < _SID_VOICES; v++) {
      const cell = doc.createElement('span');
      cell.className = 'sid-cell';
      cell.dataset.voice = String(v);
      cell.dataset.row = String(r);
      row.append(cell);
      cells[v].push(cell);
    }
    tracker.append(row);
    rowEls.push(row);
  }
  bindPointer();
}

/** Repaints the cells' texts, the cursor and the range. */
export function renderSidGrid() {
  if (!tracker) return;
  const pat = sidCurrentPattern();
  const { voice: cv, row: cr } = sid._sidSel;
  for (let v = 0; v < _SID_VOICES; v++) {
    for (let r = 0; r < _SID_ROWS; r++) {
      const el = cells[v][r];
      if (entry && entry.cell === el) continue;
      const text = _sidCellText(pat[v][r]);
      if (el.textContent !== text) el.textContent = text;
      const isCursor = v === cv && r === cr;
      el.classList.toggle('sid-sel', isCursor);
      el.classList.toggle('sid-range', !isCursor && sid._sidSelAnchor !== null && sidInSelection(v, r));
      el.classList.toggle('sid-empty', pat[v][r].note === null);
    }
  }
}

/** Gives the grid the keyboard focus. */
export function focusSidGrid() {
  wrap?.focus({ preventScroll: true });
}

/** Marks the playing row (null removes the mark) and scrolls it into view. */
export function sidHighlightRow(row) {
  if (playingRow !== null) rowEls[playingRow]?.classList.remove('sid-playing');
  playingRow = row;
  if (row === null) return;
  const el = rowEls[row];
  if (!el) return;
  el.classList.add('sid-playing');
  el.scrollIntoView?.({ block: 'nearest' });
}

/** Marks a row as playing for a while (row preview), then takes the mark away. */
export function sidFlashRow(row, ms) {
  const el = rowEls[row];
  if (!el) return;
  el.classList.add('sid-playing');
  el.scrollIntoView?.({ block: 'nearest' });
  setTimeout(() => { if (playingRow !== row) el.classList.remove('sid-playing'); }, ms);
}

// ---------------------------------------------------------------- selection actions

let copiedTimer = null;

export function _sidCopySelection() {
  sidCopyCells();
  const btn = doc?.getElementById('sid-voice-copy');
  if (btn) {
    btn.setAttribute('aria-label', 'Copied!');
    clearTimeout(copiedTimer);
    copiedTimer = setTimeout(() => btn.setAttribute('aria-label', t('sidVoiceCopy')), 1000);
  }
}

export function _sidPasteSelection() {
  sidPasteCells();
  renderSidGrid();
}

export function _sidClearSelection() {
  sidClearCells();
  renderSidGrid();
}

export function _sidCutSelection() {
  _sidCopySelection();
  _sidClearSelection();
}

// ---------------------------------------------------------------- context menu

const MENU_ACTIONS = [
  ['.sid-ctx-copy', () => _sidCopySelection()],
  ['.sid-ctx-cut', () => _sidCutSelection()],
  ['.sid-ctx-paste', () => _sidPasteSelection()],
  ['.sid-ctx-clear', () => _sidClearSelection()],
];

function contextMenu() {
  let menu = doc.getElementById('sid-ctx-menu');
  if (!menu) {
    menu = doc.createElement('div');
    menu.id = 'sid-ctx-menu';
    menu.className = 'sid-ctx-menu';
    menu.setAttribute('role', 'menu');
    menu.hidden = true;
    for (const [cls, key] of [['sid-ctx-copy', 'sidContextCopy'], ['sid-ctx-cut', 'sidContextCut'], ['sid-ctx-paste', 'sidContextPaste'], ['sid-ctx-clear', 'sidContextClear']]) {
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = cls;
      b.setAttribute('role', 'menuitem');
      const label = doc.createElement('span');
      label.className = 'sid-ctx-label';
      label.textContent = t(key);
      b.append(label);
      menu.append(b);
    }
    (doc.getElementById('sid-editor-dialog') ?? doc.body).append(menu);
  }
  if (!menu.dataset.bound) {
    menu.dataset.bound = '1';
    for (const [sel, action] of MENU_ACTIONS) {
      menu.querySelector(sel)?.addEventListener('click', () => {
        action();
        _sidHideCtxMenu();
        focusSidGrid();
      });
    }
    menu.addEventListener('contextmenu', (ev) => { ev.preventDefault(); ev.stopPropagation(); });
  }
  return menu;
}

/** Where the menu goes: at the pointer, kept 8 units inside the window. */
export function sidMenuPosition(x, y, width, height, viewWidth, viewHeight) {
  const clamp = (v, size, view) => Math.max(MENU_MARGIN, Math.min(v, view - size - MENU_MARGIN));
  return { left: clamp(x, width, viewWidth), top: clamp(y, height, viewHeight) };
}

export function _sidShowCtxMenu(x, y) {
  const menu = contextMenu();
  const paste = menu.querySelector('.sid-ctx-paste');
  if (paste) paste.disabled = !sid._sidCellClip;
  menu.hidden = false;
  menu.style.position = 'fixed';
  const rect = menu.getBoundingClientRect();
  const win = doc.defaultView;
  const pos = sidMenuPosition(x, y, rect.width, rect.height, win.innerWidth, win.innerHeight);
  menu.style.left = `${pos.left}px`;
  menu.style.top = `${pos.top}px`;
}

export function _sidHideCtxMenu() {
  const menu = doc?.getElementById('sid-ctx-menu');
  if (menu) menu.hidden = true;
}

// ---------------------------------------------------------------- manual entry

function startEntry(cellEl) {
  const voice = Number(cellEl.dataset.voice);
  const row = Number(cellEl.dataset.row);
  sidMoveCursorTo(voice, row);
  renderSidGrid();
  const cell = sidCurrentPattern()[voice][row];
  const input = doc.createElement('input');
  input.type = 'text';
  input.className = 'sid-entry';
  input.maxLength = 8;
  input.placeholder = 'C-4 01';
  input.spellcheck = false;
  input.value = cell.note === null ? '' : _sidCellText(cell);
  entry = { cell: cellEl, input, voice, row, done: false };
  cellEl.textContent = '';
  cellEl.append(input);
  input.focus();
  input.select();

  const finish = () => {
    entry.done = true;
    entry = null;
    renderSidGrid();
  };
  input.addEventListener('keydown', (ev) => {
    ev.stopPropagation();
    if (ev.key === 'Enter') {
      ev.preventDefault();
      if (!sidCommitEntry(voice, row, input.value)) {
        input.classList.add('sid-entry-error');
        input.setAttribute('aria-invalid', 'true');
        return;
      }
      finish();
      if (row < _SID_ROWS - 1) sidMoveCursorTo(voice, row + 1);
      renderSidGrid();
      focusSidGrid();
    } else if (ev.key === 'Escape') {
      ev.preventDefault();
      finish();
      focusSidGrid();
    }
  });
  input.addEventListener('input', () => {
    input.classList.remove('sid-entry-error');
    input.removeAttribute('aria-invalid');
  });
  input.addEventListener('blur', () => {
    if (!entry || entry.input !== input || entry.done) return;
    // leaving the field commits; a wrong text is dropped without a word
    sidCommitEntry(voice, row, input.value);
    finish();
  });
}

/** The field of a manual entry in progress, or null. */
export const sidEntryField = () => entry?.input ?? null;

// ---------------------------------------------------------------- pointer and keyboard

function cellFromEvent(ev) {
  const el = ev.target?.closest?.('.sid-cell');
  return el && tracker.contains(el) ? el : null;
}

function bindPointer() {
  if (wrap.dataset.bound) return;
  wrap.dataset.bound = '1';
  tracker.addEventListener('mousedown', (ev) => {
    if (ev.target.closest('.sid-entry')) return;
    // no text selection inside the grid; the grid takes the focus itself
    ev.preventDefault();
    if (ev.button !== 0) return;
    _sidHideCtxMenu();
    const el = cellFromEvent(ev);
    if (el) {
      sidMoveCursorTo(Number(el.dataset.voice), Number(el.dataset.row), ev.shiftKey);
      renderSidGrid();
    }
    focusSidGrid();
  });
  tracker.addEventListener('dblclick', (ev) => {
    const el = cellFromEvent(ev);
    if (el && !ev.target.closest('.sid-entry')) startEntry(el);
  });
  wrap.addEventListener('contextmenu', (ev) => {
    ev.preventDefault();
    ev.stopPropagation();
    const el = cellFromEvent(ev);
    if (!el) {
      _sidHideCtxMenu();
      return;
    }
    const voice = Number(el.dataset.voice);
    const row = Number(el.dataset.row);
    if (!sidInSelection(voice, row)) {
      sidMoveCursorTo(voice, row);
      renderSidGrid();
    }
    _sidShowCtxMenu(ev.clientX, ev.clientY);
  });
  doc.addEventListener('mousedown', (ev) => {
    const menu = doc.getElementById('sid-ctx-menu');
    if (menu && !menu.hidden && !menu.contains(ev.target)) _sidHideCtxMenu();
  }, true);
}

/** True when the focus is in a place that takes typing of its own. */
export function sidTypingTarget(el) {
  return !!(el && (el.isContentEditable || el.closest?.('input, textarea, select, [contenteditable=""], [contenteditable="true"]')));
}

/**
 * The editor's keys (the dialog passes every key press to it); returns true
 * when the key was used.
 */
export function sidHandleKey(ev) {
  if (sidTypingTarget(ev.target)) return false;
  const key = ev.key;
  if (ev.ctrlKey || ev.metaKey) {
    const k = String(key).toLowerCase();
    if (k === 'c') _sidCopySelection();
    else if (k === 'v') _sidPasteSelection();
    else return false;
    return true;
  }
  if (ev.altKey) return false;
  switch (key) {
    case 'ArrowDown': sidMoveRow(1, ev.shiftKey); break;
    case 'ArrowUp': sidMoveRow(-1, ev.shiftKey); break;
    case 'ArrowLeft': sidMoveVoice(-1); break;
    case 'ArrowRight': sidMoveVoice(1); break;
    case 'Delete': case 'Backspace': case '.': sidDeleteAtCursor(); break;
    case '+': case '*': case 'PageUp': hooks.setOctave(sid._sidOctave + 1); return true;
    case '-': case '/': case 'PageDown': hooks.setOctave(sid._sidOctave - 1); return true;
    default: {
      if (String(key).length !== 1) return false;
      const k = key.toLowerCase();
      if (!/^[a-z0-9]$/.test(k) || sidNoteForKey(k, 0) === null) return false;
      // a key of the map whose note would be 96 or more does nothing
      const note = sidNoteForKey(k, sid._sidOctave);
      if (note !== null) hooks.insertNote(note, true);
      return true;
    }
  }
  renderSidGrid();
  return true;
}
