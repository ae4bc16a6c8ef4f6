// The SID editor's song and the rules of editing it: instruments, 32-row
// patterns of three voices, note names, cell entry, the keyboard note map,
// chords and arpeggios, the rectangular selection and its clipboard. Nothing
// here touches the page, so every rule runs under Node as well.

/** Rows of every pattern. */
export const _SID_ROWS = 32;
/** Voices (columns) of every pattern. */
export const _SID_VOICES = 3;
/** Notes run 0..95 (C-0..B-7); a note of 96 or more is never written. */
export const _SID_NOTE_LIMIT = 96;
/** Default frames per row. */
export const _SID_DEFAULT_SPEED = 6;
/**
 * Largest speed the editor keeps: the exported player counts frames in one
 * byte, and anything larger makes a row time the page's timers cannot hold.
 */
export const _SID_MAX_SPEED = 255;
/** Default name of a new instrument when no translation is at hand. */
export const SID_DEFAULT_INST_NAME = 'New Sound';

const NOTE_NAMES = ['C-', 'C#', 'D-', 'D#', 'E-', 'F-', 'F#', 'G-', 'G#', 'A-', 'A#', 'B-'];

/** Semitones above the current octave's C for the computer keyboard, laid out like a piano. */
export const _SID_KEYMAP = Object.freeze({
  z: 0, s: 1, x: 2, d: 3, c: 4, v: 5, g: 6, b: 7, h: 8, n: 9, j: 10, m: 11,
  q: 12, 2: 13, w: 14, 3: 15, e: 16, r: 17, 5: 18, t: 19, 6: 20, y: 21, 7: 22, u: 23, i: 24,
});

/** Semitones above the root for every chord type, by the value of the chord selector. */
export const _SID_CHORD_INTERVALS = Object.freeze({
  major: [0, 4, 7],
  minor: [0, 3, 7],
  diminished: [0, 3, 6],
  augmented: [0, 4, 8],
  sus2: [0, 2, 7],
  sus4: [0, 5, 7],
  dominant7: [0, 4, 10],
  major7: [0, 4, 11],
  minor7: [0, 3, 10],
  sixth: [0, 4, 7, 9],
  minor6: [0, 3, 7, 9],
  ninth: [0, 4, 7, 10, 14],
  flat9: [0, 4, 7, 10, 13],
  sharp9: [0, 4, 7, 10, 15],
  dim7: [0, 3, 6, 9],
  sus47: [0, 5, 7, 10],
});

/** Arpeggio step order over the first three chord notes (indices), repeated. */
export const SID_ARP_ORDER = Object.freeze({ up: [0, 1, 2], down: [2, 1, 0], updown: [0, 1, 2, 1] });

const clampInt = (v, lo, hi) => Math.max(lo, Math.min(hi, Math.round(v)));
const hex2 = (n) => n.toString(16).toUpperCase().padStart(2, '0');

/** A new instrument with the editor's defaults. */
export function _sidNewInst(name = SID_DEFAULT_INST_NAME) {
  return {
    name: String(name),
    tri: false, saw: false, pul: true, noi: false,
    pw: 2048,
    a: 2, d: 8, s: 6, r: 4,
    lp: false, bp: false, hp: false,
    cut: 1400, res: 0, vol: 15,
  };
}

/** An empty cell. */
export const emptyCell = () => ({ note: null, inst: 0 });

/** A new pattern: three voice columns of 32 empty cells, indexed [voice][row]. */
export function _sidNewPattern() {
  return Array.from({ length: _SID_VOICES }, () => Array.from({ length: _SID_ROWS }, emptyCell));
}

/** "C-4" for 48, "A#2" for 34, "..." for an empty note. */
export function _sidNoteName(note) {
  if (note === null || note === undefined || !Number.isInteger(note) || note < 0) return '...';
  return NOTE_NAMES[note % 12] + Math.floor(note / 12);
}

/** "C-4 01", or "... .." for a cell without a note. */
export function _sidCellText(cell) {
  if (!cell || cell.note === null || cell.note === undefined) return '... ..';
  return `${_sidNoteName(cell.note)} ${hex2(clampInt(cell.inst ?? 0, 0, 255))}`;
}

/** The instrument selector's text: "00: New Sound". */
export const sidInstLabel = (inst, index) => `${hex2(index)}: ${inst.name}`;
/** The pattern selector's text: "Pat 00". */
export const sidPatternLabel = (index) => `Pat ${String(index).padStart(2, '0')}`;

const LETTER_SEMITONES = { C: 0, D: 2, E: 4, F: 5, G: 7, A: 9, B: 11 };
const ENTRY = /^([A-Ga-g])([#b-]?)([0-9])\s*([0-9A-Fa-f]{1,2})?$/;

/**
 * Reads what was typed into a cell: {clear} for an empty text, "..." or
 * "... ..", {error} for anything unreadable or a note of 96 or more,
 * otherwise {note, inst} with inst null when no instrument was written.
 * An accidental moves the note within the written octave (Cb4 is B-4).
 */
export function _sidParseCellEntry(text) {
  const s = String(text ?? '').trim();
  if (s === '' || s === '...' || s === '... ..') return { clear: true };
  const m = ENTRY.exec(s);
  if (!m) return { error: true };
  let semi = LETTER_SEMITONES[m[1].toUpperCase()];
  if (m[2] === '#') semi += 1;
  else if (m[2] === 'b') semi -= 1;
  semi = ((semi % 12) + 12) % 12;
  const note = Number(m[3]) * 12 + semi;
  if (note >= _SID_NOTE_LIMIT) return { error: true };
  return { note, inst: m[4] === undefined ? null : clampInt(parseInt(m[4], 16), 0, 255) };
}

/**
 * The note of a key of the note map at an octave, or null when the key is
 * not a note key or the note would be 96 or more.
 */
export function sidNoteForKey(key, octave) {
  const k = String(key ?? '').toLowerCase();
  if (!Object.hasOwn(_SID_KEYMAP, k)) return null;
  const note = octave * 12 + _SID_KEYMAP[k];
  return note < _SID_NOTE_LIMIT ? note : null;
}

/** The chord's notes, or null when any of them would be 96 or more. Unknown types are major. */
export function sidChordNotes(octave, root, type) {
  const intervals = _SID_CHORD_INTERVALS[type] ?? _SID_CHORD_INTERVALS.major;
  const notes = intervals.map((i) => octave * 12 + root + i);
  return notes.some((n) => n >= _SID_NOTE_LIMIT || n < 0) ? null : notes;
}

/** The arpeggio's notes step by step over the first three chord notes. */
export function sidArpeggioSteps(chordNotes, direction, length) {
  if (!chordNotes) return [];
  const order = SID_ARP_ORDER[direction] ?? SID_ARP_ORDER.up;
  return Array.from({ length: Math.max(0, length) }, (_, k) => chordNotes[order[k % order.length]]);
}

/** Beats per minute at a speed (frames per row, 50 frames a second, 4 rows a beat). */
export function _sidComputeBpm(speed) {
  return Math.round(60 / ((Math.max(speed, 1) / 50) * 4));
}

/**
 * Reads the speed field: an unreadable value or 0 gives 6, a negative one 1,
 * and more than 255 gives 255.
 */
export function sidParseSpeed(value) {
  const n = parseInt(String(value ?? '').trim(), 10);
  if (!Number.isFinite(n) || n === 0) return _SID_DEFAULT_SPEED;
  if (n < 0) return 1;
  return Math.min(n, _SID_MAX_SPEED);
}

// ---------------------------------------------------------------- song state

/** The song and the editing state, under the names the editor uses everywhere. */
export const sid = {
  _sidInsts: [],
  _sidPatterns: [],
  _sidInst: 0,
  _sidPat: 0,
  _sidSpeed: _SID_DEFAULT_SPEED,
  _sidOctave: 4,
  _sidSel: { voice: 0, row: 0 },
  _sidSelAnchor: null,
  _sidCellClip: null,
  _sidVkbdInsertMode: true,
  initialised: false,
};

/** Starts a fresh song: one default instrument, one empty pattern, everything at its start. */
export function sidResetSong(instName = SID_DEFAULT_INST_NAME) {
  sid._sidInsts = [_sidNewInst(instName)];
  sid._sidPatterns = [_sidNewPattern()];
  sid._sidInst = 0;
  sid._sidPat = 0;
  sid._sidSpeed = _SID_DEFAULT_SPEED;
  sid._sidOctave = 4;
  sid._sidSel = { voice: 0, row: 0 };
  sid._sidSelAnchor = null;
  sid._sidCellClip = null;
  sid._sidVkbdInsertMode = true;
  sid.initialised = true;
}

/** The pattern shown in the grid. */
export const sidCurrentPattern = () => sid._sidPatterns[sid._sidPat] ?? sid._sidPatterns[0];
/** The current instrument. */
export const sidCurrentInst = () => sid._sidInsts[sid._sidInst] ?? sid._sidInsts[0];
/** The instrument a cell names, or the current one when the index names none. */
export const sidCellInst = (cell) => sid._sidInsts[cell?.inst] ?? sidCurrentInst();

/** Clamps and stores the keyboard octave (0-7); returns it. */
export function sidSetOctave(octave) {
  const n = Number(octave);
  sid._sidOctave = Number.isFinite(n) ? clampInt(n, 0, 7) : sid._sidOctave;
  return sid._sidOctave;
}

const wrapRow = (row) => ((row % _SID_ROWS) + _SID_ROWS) % _SID_ROWS;
const wrapVoice = (voice) => ((voice % _SID_VOICES) + _SID_VOICES) % _SID_VOICES;

/** The selection rectangle between the anchor and the cursor (the cursor alone without an anchor). */
export function sidSelectionRect(sel = sid._sidSel, anchor = sid._sidSelAnchor) {
  const other = anchor ?? sel;
  return {
    v0: Math.min(sel.voice, other.voice), v1: Math.max(sel.voice, other.voice),
    r0: Math.min(sel.row, other.row), r1: Math.max(sel.row, other.row),
  };
}

/** True when a cell lies in the current selection. */
export function sidInSelection(voice, row) {
  const r = sidSelectionRect();
  return voice >= r.v0 && voice <= r.v1 && row >= r.r0 && row <= r.r1;
}

/** Moves the cursor to a cell; with `extend` the anchor stays (set to the old cursor when not set). */
export function sidMoveCursorTo(voice, row, extend = false) {
  if (extend) sid._sidSelAnchor ??= { ...sid._sidSel };
  else sid._sidSelAnchor = null;
  sid._sidSel = { voice: clampInt(voice, 0, _SID_VOICES - 1), row: clampInt(row, 0, _SID_ROWS - 1) };
}

/** One row up or down, wrapping between row 31 and row 0. */
export function sidMoveRow(delta, extend = false) {
  sidMoveCursorTo(sid._sidSel.voice, wrapRow(sid._sidSel.row + delta), extend);
}

/** The previous or next voice, wrapping; the anchor is cleared. */
export function sidMoveVoice(delta) {
  sidMoveCursorTo(wrapVoice(sid._sidSel.voice + delta), sid._sidSel.row, false);
}

/** Writes a note with the current instrument at the cursor; with `advance` the cursor moves down, wrapping. */
export function sidWriteNoteAtCursor(note, advance) {
  sid._sidSelAnchor = null;
  const { voice, row } = sid._sidSel;
  sidCurrentPattern()[voice][row] = { note, inst: sid._sidInst };
  if (advance) sid._sidSel = { voice, row: wrapRow(row + 1) };
}

/** Delete, Backspace or ".": the cursor cell is emptied and the cursor moves down, wrapping. */
export function sidDeleteAtCursor() {
  sid._sidSelAnchor = null;
  const { voice, row } = sid._sidSel;
  sidCurrentPattern()[voice][row] = emptyCell();
  sid._sidSel = { voice, row: wrapRow(row + 1) };
}

/** Copies the selection's cells into the cell clipboard; returns the clipboard. */
export function sidCopyCells() {
  const r = sidSelectionRect();
  const pat = sidCurrentPattern();
  const cells = [];
  for (let v = r.v0; v <= r.v1; v++) {
    const column = [];
    for (let row = r.r0; row <= r.r1; row++) column.push({ ...pat[v][row] });
    cells.push(column);
  }
  sid._sidCellClip = { voices: r.v1 - r.v0 + 1, rows: r.r1 - r.r0 + 1, cells, startVoice: r.v0, startRow: r.r0 };
  return sid._sidCellClip;
}

/** Empties every cell of the selection. */
export function sidClearCells() {
  const r = sidSelectionRect();
  const pat = sidCurrentPattern();
  for (let v = r.v0; v <= r.v1; v++) for (let row = r.r0; row <= r.r1; row++) pat[v][row] = emptyCell();
}

/**
 * Writes the clipboard with its top-left corner at the selection's top-left
 * corner; cells right of voice 3 or below row 31 are dropped. Returns the
 * number of cells written.
 */
export function sidPasteCells() {
  const clip = sid._sidCellClip;
  if (!clip) return 0;
  const r = sidSelectionRect();
  const pat = sidCurrentPattern();
  let written = 0;
  for (let v = 0; v < clip.voices; v++) {
    for (let row = 0; row < clip.rows; row++) {
      const tv = r.v0 + v;
      const tr = r.r0 + row;
      if (tv >= _SID_VOICES || tr >= _SID_ROWS) continue;
      pat[tv][tr] = { ...clip.cells[v][row] };
      written++;
    }
  }
  return written;
}

/** The first three chord notes into voices 1-3 of the cursor row with the current instrument. */
export function sidWriteChord(notes) {
  if (!notes) return false;
  sid._sidSelAnchor = null;
  const pat = sidCurrentPattern();
  const { row } = sid._sidSel;
  for (let v = 0; v < _SID_VOICES && v < notes.length; v++) pat[v][row] = { note: notes[v], inst: sid._sidInst };
  return true;
}

/** The arpeggio's steps down the cursor's voice from the cursor row, stopping after row 31. */
export function sidWriteArpeggio(steps) {
  if (!steps.length) return 0;
  sid._sidSelAnchor = null;
  const pat = sidCurrentPattern();
  const { voice, row } = sid._sidSel;
  let written = 0;
  for (let k = 0; k < steps.length && row + k < _SID_ROWS; k++) {
    pat[voice][row + k] = { note: steps[k], inst: sid._sidInst };
    written++;
  }
  return written;
}

/**
 * Writes a manual entry into a cell. Clearing keeps the cell's instrument;
 * a note without an instrument keeps it too. Returns false on an error.
 */
export function sidCommitEntry(voice, row, text) {
  const parsed = _sidParseCellEntry(text);
  if (parsed.error) return false;
  const pat = sidCurrentPattern();
  const old = pat[voice][row];
  pat[voice][row] = parsed.clear
    ? { note: null, inst: old.inst }
    : { note: parsed.note, inst: parsed.inst ?? old.inst };
  return true;
}

// ---------------------------------------------------------------- envelope graph

/** The envelope graph's inner box on a canvas of width by height. */
export function sidAdsrBox(width, height) {
  const left = 10;
  const right = width - 10;
  const top = 10;
  const bottom = height - 18;
  return { left, right, top, bottom, q: (right - left) / 4 };
}

/** The start point and the four handles of an instrument's envelope. */
export function sidAdsrPoints(inst, width, height) {
  const { left: x0, top, bottom, q } = sidAdsrBox(width, height);
  const sy = bottom - ((bottom - top) * inst.s) / 15;
  return {
    start: { x: x0, y: bottom },
    a: { x: x0 + (q * inst.a) / 15, y: top },
    d: { x: x0 + q + (q * inst.d) / 15, y: sy },
    s: { x: x0 + 3 * q, y: sy },
    r: { x: x0 + 3 * q + (q * inst.r) / 15, y: bottom },
  };
}

/** The handle nearest to a press within 16 units ('a', 'd', 's' or 'r'), or null. */
export function sidPickAdsrHandle(inst, width, height, x, y) {
  const pts = sidAdsrPoints(inst, width, height);
  let best = null;
  let bestDist = Infinity;
  for (const h of ['a', 'd', 's', 'r']) {
    const dist = Math.hypot(pts[h].x - x, pts[h].y - y);
    if (dist <= 16 && dist < bestDist) {
      best = h;
      bestDist = dist;
    }
  }
  return best;
}

/** The values a dragged handle sets from the pointer, each rounded and clamped to 0-15. */
export function sidDragAdsrHandle(handle, width, height, x, y) {
  const { left: x0, top, bottom, q } = sidAdsrBox(width, height);
  const fromX = (start) => clampInt(((x - start) / q) * 15, 0, 15);
  const fromY = () => clampInt(((bottom - y) / (bottom - top)) * 15, 0, 15);
  switch (handle) {
    case 'a': return { a: fromX(x0) };
    case 'd': return { d: fromX(x0 + q), s: fromY() };
    case 's': return { s: fromY() };
    case 'r': return { r: fromX(x0 + 3 * q) };
    default: return {};
  }
}
