// The tracker grid: 32 rows of three voice cells with the cursor and the
// range marks, pointer selection, the context menu, manual cell entry and the
// grid's keyboard. The cells are made once and only their texts and classes
// change afterwards, so a double click always lands on the element its first
// click hit, and a redraw costs no layout of new elements.
import { t } from '../shell/i18n.js';
import { bindText } from '../shell/bound-texts.js';
import {
  sidSong, _SID_ROWS, SID_VOICES, _sidCellText, _sidParseCellEntry, sidApplyEntry, sidKeyNote, sidWrapRow,
  sidWrapVoice, sidSelRect, _SID_KEYMAP, sidInRect, sidCopyRect, sidPasteClip, sidClearRect, emptyCell,
} from './model.js';
import { sidPreviewNote } from './playback.js';

/** Distance the context menu keeps from the window's edges. */
const MENU_MARGIN = 8;

const grid = {
  doc: null,
  wrap: null,
  cells: [],   // [voice][row] -> td
  rows: [],    // row -> tr
  entry: null, // the open manual entry: { voice, row, input }
  playingRow: null,
  shownCursor: null, // the cursor position last scrolled into view, "voice:row"
  onOctave: () => {},
  copyTimer: null,
};

const pattern = () => sidSong._sidPatterns[sidSong._sidPat];

/** Makes the grid's elements once. */
function build(doc) {
  const host = doc.getElementById('sid-tracker');
  const table = doc.createElement('table');
  table.className = 'sid-grid';
  const head = table.createTHead().insertRow();
  head.appendChild(doc.createElement('th'));
  for (let v = 0; v < SID_VOICES; v++) {
    const th = doc.createElement('th');
    bindText(th, ['text'], 'sidVoiceN', { n: v + 1 });
    head.appendChild(th);
  }
  const body = table.createTBody();
  grid.cells = Array.from({ length: SID_VOICES }, () => []);
  grid.rows = [];
  for (let r = 0; r < _SID_ROWS; r++) {
    const tr = body.insertRow();
    tr.dataset.row = String(r);
    if (r % 4 === 0) tr.classList.add('sid-beat');
    const num = tr.insertCell();
    num.className = 'sid-rownum';
    num.textContent = String(r).padStart(2, '0');
    for (let v = 0; v < SID_VOICES; v++) {
      const td = tr.insertCell();
      td.className = 'sid-cell';
      td.dataset.voice = String(v);
      td.dataset.row = String(r);
      grid.cells[v].push(td);
    }
    grid.rows.push(tr);
  }
  host.replaceChildren(table);
}

/** Brings every cell's text and marks up to date with the song. */
export function sidRenderGrid() {
  const pat = pattern();
  if (!pat || grid.cells.length === 0) return;
  const rect = sidSelRect(sidSong._sidSel, sidSong._sidSelAnchor);
  for (let v = 0; v < SID_VOICES; v++) {
    for (let r = 0; r < _SID_ROWS; r++) {
      const td = grid.cells[v][r];
      const cursor = sidSong._sidSel.voice === v && sidSong._sidSel.row === r;
      td.classList.toggle('sid-cell-selected', cursor);
      td.classList.toggle('sid-cell-range', !cursor && sidSong._sidSelAnchor !== null && sidInRect(rect, v, r));
      if (grid.entry && grid.entry.voice === v && grid.entry.row === r) continue;
      const text = _sidCellText(pat[v][r]);
      if (td.textContent !== text) td.textContent = text;
      td.classList.toggle('sid-cell-empty', pat[v][r].note === null);
    }
  }
  // a cursor that moved (keys, note entry, a click) is always in sight
  const at = `${sidSong._sidSel.voice}:${sidSong._sidSel.row}`;
  if (at !== grid.shownCursor) {
    grid.shownCursor = at;
    const tr = grid.rows[sidSong._sidSel.row];
    if (tr) revealRow(tr);
  }
}

export function sidFocusGrid() {
  grid.wrap?.focus({ preventScroll: true });
}

/**
 * Scrolls the tracker (and only the tracker: the dialog's header and controls
 * stay where the user sees them) so that `tr` shows below the sticky voice
 * headings.
 */
function revealRow(tr) {
  const wrap = grid.wrap;
  if (!wrap) return;
  const view = wrap.getBoundingClientRect();
  const row = tr.getBoundingClientRect();
  const headings = wrap.querySelector('th')?.getBoundingClientRect().height ?? 0;
  if (row.top < view.top + headings) wrap.scrollTop -= view.top + headings - row.top;
  else if (row.bottom > view.bottom) wrap.scrollTop += row.bottom - view.bottom;
}

/**
 * Marks the row being played and scrolls it into view. With none (playback
 * stopped) the cursor comes back into view, where the next note is written.
 */
export function sidHighlightRow(row) {
  if (grid.playingRow !== null) grid.rows[grid.playingRow]?.classList.remove('sid-playing');
  grid.playingRow = row;
  if (row === null) {
    const cursor = grid.rows[sidSong._sidSel.row];
    if (cursor) revealRow(cursor);
    return;
  }
  const tr = grid.rows[row];
  if (!tr) return;
  tr.classList.add('sid-playing');
  revealRow(tr);
}

/** Marks `row` as played for `ms` without touching the playback highlight. */
export function sidFlashRow(row, ms) {
  const tr = grid.rows[row];
  if (!tr) return;
  tr.classList.add('sid-playing');
  revealRow(tr);
  setTimeout(() => {
    if (grid.playingRow !== row) tr.classList.remove('sid-playing');
  }, ms);
}

function moveCursor(voice, row, keepAnchor = false) {
  if (!keepAnchor) sidSong._sidSelAnchor = null;
  sidSong._sidSel = { voice, row };
}

// ---------- note entry and selection actions ----------

/** Writes `note` with the current instrument at the cursor, plays it, and with `advance` moves down. */
export function _sidInsertNoteAtSelection(note, advance) {
  sidSong._sidSelAnchor = null;
  const { voice, row } = sidSong._sidSel;
  pattern()[voice][row] = { note, inst: sidSong._sidInst };
  sidPreviewNote(note);
  if (advance) sidSong._sidSel = { voice, row: sidWrapRow(row, 1) };
  sidRenderGrid();
}

const selRect = () => sidSelRect(sidSong._sidSel, sidSong._sidSelAnchor);

export function _sidCopySelection() {
  sidSong._sidCellClip = sidCopyRect(pattern(), selRect());
  const button = grid.doc?.getElementById('sid-voice-copy');
  if (button) {
    button.setAttribute('aria-label', t('copied'));
    clearTimeout(grid.copyTimer);
    grid.copyTimer = setTimeout(() => button.setAttribute('aria-label', t('sidVoiceCopy')), 1000);
  }
}

export function _sidPasteSelection() {
  const clip = sidSong._sidCellClip;
  if (!clip) return;
  const rect = selRect();
  sidPasteClip(pattern(), clip, rect.v0, rect.r0);
  sidRenderGrid();
}

export function _sidClearSelection() {
  sidClearRect(pattern(), selRect());
  sidRenderGrid();
}

export function _sidCutSelection() {
  _sidCopySelection();
  _sidClearSelection();
}

// ---------- context menu ----------

const menuEl = () => grid.doc?.getElementById('sid-ctx-menu');

export function _sidHideCtxMenu() {
  const menu = menuEl();
  if (menu) menu.hidden = true;
}

export function _sidShowCtxMenu(x, y) {
  const menu = menuEl();
  if (!menu) return;
  menu.querySelector('.sid-ctx-paste').disabled = !sidSong._sidCellClip;
  menu.hidden = false;
  menu.style.position = 'fixed';
  const w = menu.offsetWidth;
  const h = menu.offsetHeight;
  const win = grid.doc.defaultView;
  const left = Math.max(MENU_MARGIN, Math.min(x, win.innerWidth - w - MENU_MARGIN));
  const top = Math.max(MENU_MARGIN, Math.min(y, win.innerHeight - h - MENU_MARGIN));
  menu.style.left = `${left}px`;
  menu.style.top = `${top}px`;
}

function bindCtxMenu() {
  const menu = menuEl();
  if (!menu) return;
  const actions = [
    ['.sid-ctx-copy', _sidCopySelection], ['.sid-ctx-cut', _sidCutSelection],
    ['.sid-ctx-paste', _sidPasteSelection], ['.sid-ctx-clear', _sidClearSelection],
  ];
  for (const [selector, action] of actions) {
    menu.querySelector(selector)?.addEventListener('click', () => {
      action();
      _sidHideCtxMenu();
      sidFocusGrid();
    });
  }
}

// ---------- manual entry ----------

/** Closes the entry field and puts the cell's text back. The entry is forgotten first, so its blur does nothing. */
function closeEntry(entry) {
  if (grid.entry !== entry) return;
  grid.entry = null;
  entry.input.remove();
  sidRenderGrid();
}

/** Writes the entry's text into its cell; false when the text cannot be read. */
function commitEntry(entry) {
  const parsed = _sidParseCellEntry(entry.input.value);
  if (parsed.error) return false;
  // the cell the field was opened on, even when playback has turned to another pattern since
  const cells = entry.pattern[entry.voice];
  cells[entry.row] = sidApplyEntry(cells[entry.row], parsed);
  return true;
}

export function sidStartEntry(voice, row) {
  if (grid.entry) closeEntry(grid.entry);
  _sidHideCtxMenu();
  moveCursor(voice, row);
  sidRenderGrid();
  const td = grid.cells[voice][row];
  const cell = pattern()[voice][row];
  const input = grid.doc.createElement('input');
  input.type = 'text';
  input.className = 'sid-cell-input';
  input.maxLength = 8;
  input.placeholder = 'C-4 01';
  input.spellcheck = false;
  input.value = cell.note === null ? '' : _sidCellText(cell);
  const entry = { voice, row, input, pattern: pattern() };
  grid.entry = entry;
  td.replaceChildren(input);
  input.addEventListener('keydown', (ev) => {
    ev.stopPropagation();
    if (ev.key === 'Enter') {
      ev.preventDefault();
      if (!commitEntry(entry)) {
        input.classList.add('sid-entry-error');
        return;
      }
      moveCursor(voice, Math.min(_SID_ROWS - 1, row + 1));
      closeEntry(entry);
      sidFocusGrid();
    } else if (ev.key === 'Escape') {
      ev.preventDefault();
      closeEntry(entry);
      sidFocusGrid();
    }
  });
  input.addEventListener('input', () => input.classList.remove('sid-entry-error'));
  input.addEventListener('blur', () => {
    if (grid.entry !== entry) return;
    commitEntry(entry);
    closeEntry(entry);
  });
  // the pointer presses that opened the field must not reach the grid's handlers
  input.addEventListener('mousedown', (ev) => ev.stopPropagation());
  input.focus();
  input.select();
}

// ---------- keyboard ----------

function focusIsField(doc) {
  const el = doc.activeElement;
  if (!el) return false;
  if (el.isContentEditable) return true;
  const tag = el.tagName;
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  return tag === 'INPUT' && !['checkbox', 'radio', 'button'].includes(el.type);
}

const OCTAVE_UP = new Set(['+', '*', 'PageUp']);
const OCTAVE_DOWN = new Set(['-', '/', 'PageDown']);

/** The grid's keys; returns true when the key was used. */
export function sidHandleKey(ev) {
  if (focusIsField(grid.doc)) return false;
  const key = ev.key;
  const { voice, row } = sidSong._sidSel;
  if (ev.ctrlKey || ev.metaKey) {
    const k = key.toLowerCase();
    if (k === 'c') _sidCopySelection();
    else if (k === 'v') _sidPasteSelection();
    else return false;
    return true;
  }
  if (ev.altKey) return false;
  if (key === 'ArrowDown' || key === 'ArrowUp') {
    if (ev.shiftKey) sidSong._sidSelAnchor ??= { voice, row };
    moveCursor(voice, sidWrapRow(row, key === 'ArrowDown' ? 1 : -1), ev.shiftKey);
  } else if (key === 'ArrowLeft' || key === 'ArrowRight') {
    moveCursor(sidWrapVoice(voice, key === 'ArrowRight' ? 1 : -1), row);
  } else if (key === 'Delete' || key === 'Backspace' || key === '.') {
    pattern()[voice][row] = emptyCell();
    moveCursor(voice, sidWrapRow(row, 1));
  } else if (OCTAVE_UP.has(key)) {
    grid.onOctave(sidSong._sidOctave + 1);
  } else if (OCTAVE_DOWN.has(key)) {
    grid.onOctave(sidSong._sidOctave - 1);
  } else if (Object.prototype.hasOwnProperty.call(_SID_KEYMAP, key)) {
    const note = sidKeyNote(key, sidSong._sidOctave);
    // a key above the top note is used up without writing anything
    if (note !== null) _sidInsertNoteAtSelection(note, true);
    return true;
  } else {
    return false;
  }
  sidRenderGrid();
  return true;
}

// ---------- pointer ----------

const cellOf = (target) => target?.closest?.('td.sid-cell') ?? null;
const cellPos = (td) => ({ voice: Number(td.dataset.voice), row: Number(td.dataset.row) });

function onMouseDown(ev) {
  if (ev.button !== 0) return;
  const td = cellOf(ev.target);
  if (!td) return;
  // no text selection inside the grid; the focus is given by hand below
  ev.preventDefault();
  _sidHideCtxMenu();
  const { voice, row } = cellPos(td);
  if (ev.shiftKey) sidSong._sidSelAnchor ??= { ...sidSong._sidSel };
  moveCursor(voice, row, ev.shiftKey);
  sidRenderGrid();
  sidFocusGrid();
}

function onContextMenu(ev) {
  ev.preventDefault();
  const td = cellOf(ev.target);
  if (!td) {
    _sidHideCtxMenu();
    return;
  }
  const { voice, row } = cellPos(td);
  if (!sidInRect(selRect(), voice, row)) {
    moveCursor(voice, row);
    sidRenderGrid();
  }
  _sidShowCtxMenu(ev.clientX, ev.clientY);
}

function onDoubleClick(ev) {
  const td = cellOf(ev.target);
  if (!td || grid.entry) return;
  const { voice, row } = cellPos(td);
  sidStartEntry(voice, row);
}

/** Makes the grid and binds its pointer, menu and entry handlers; `onOctave` changes the keyboard octave. */
export function setupSidGrid(doc, { onOctave }) {
  grid.doc = doc;
  grid.onOctave = onOctave;
  grid.wrap = doc.getElementById('sid-tracker-wrap');
  if (!grid.wrap) return;
  grid.wrap.tabIndex = 0;
  build(doc);
  grid.wrap.addEventListener('mousedown', onMouseDown);
  grid.wrap.addEventListener('dblclick', onDoubleClick);
  grid.wrap.addEventListener('contextmenu', onContextMenu);
  grid.wrap.addEventListener('selectstart', (ev) => {
    if (!ev.target?.closest?.('input')) ev.preventDefault();
  });
  bindCtxMenu();
  // a press anywhere outside the menu hides it
  doc.addEventListener('mousedown', (ev) => {
    if (!ev.target?.closest?.('#sid-ctx-menu')) _sidHideCtxMenu();
  }, true);
}
