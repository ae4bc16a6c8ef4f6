// The SID song and the rules of editing it: instruments, 32-row patterns of
// three voices, note names, the keyboard's note map, manual cell entry,
// chords and arpeggios, the rectangular selection and the cell clipboard.
// No DOM here: the dialog reads and writes the song through these functions.
import { t } from '../shell/i18n.js';

export const _SID_ROWS = 32;
export const SID_VOICES = 3;
/** Notes run from C-0 (0) to B-7 (95); a note of 96 or more is never written. */
export const SID_NOTE_LIMIT = 96;
export const SID_DEFAULT_SPEED = 6;
/** "sound.bin" counts instruments and patterns in one byte each: the add buttons stop here. */
export const SID_MAX_ITEMS = 255;
/** The exported player counts frames per row in one byte. */
export const SID_MAX_SPEED = 255;

const NOTE_NAMES = ['C-', 'C#', 'D-', 'D#', 'E-', 'F-', 'F#', 'G-', 'G#', 'A-', 'A#', 'B-'];
const hex2 = (n) => n.toString(16).toUpperCase().padStart(2, '0');

// A default name is kept without a language ("default", "default 2") and shown
// in the interface language of the moment; a name the user typed stays as typed.
const DEFAULT_NAME = /^default(?: ([1-9]\d*))?$/;

/** The default name of the `n`th instrument made by the add button (none: the song's first). */
export const sidDefaultInstName = (n) => (n === undefined ? 'default' : `default ${n}`);

/** The name an instrument shows: a default name in today's language ("New Sound 2"), any other as it is. */
export function sidInstName(inst) {
  const name = String(inst?.name ?? '');
  const m = DEFAULT_NAME.exec(name);
  if (!m) return name;
  return m[1] ? `${t('sidNewInstrumentName')} ${m[1]}` : t('sidNewInstrumentName');
}

/** An instrument with the default sound and, unless given, the default name. */
export function _sidNewInst(name = sidDefaultInstName()) {
  return {
    name, tri: false, saw: false, pul: true, noi: false, pw: 2048,
    a: 2, d: 8, s: 6, r: 4, lp: false, bp: false, hp: false, cut: 1400, res: 0, vol: 15,
  };
}

export const emptyCell = () => ({ note: null, inst: 0 });

/** A pattern: three voice columns of 32 empty cells, indexed [voice][row]. */
export function _sidNewPattern() {
  return Array.from({ length: SID_VOICES }, () => Array.from({ length: _SID_ROWS }, emptyCell));
}

/** The song and the editing state, under the names the tracker is known by. */
export const sidSong = {
  _sidInsts: [],
  _sidPatterns: [],
  _sidInst: 0,
  _sidPat: 0,
  _sidSpeed: SID_DEFAULT_SPEED,
  _sidOctave: 4,
  _sidSel: { voice: 0, row: 0 },
  _sidSelAnchor: null,
  _sidCellClip: null,
  _sidVkbdInsertMode: true,
};

let inited = false;

/** Starts the song once per page: one default instrument, one empty pattern. */
export function _sidInit(song = sidSong) {
  if (song === sidSong && inited) return false;
  if (song === sidSong) inited = true;
  song._sidInsts = [_sidNewInst()];
  song._sidPatterns = [_sidNewPattern()];
  song._sidInst = 0;
  song._sidPat = 0;
  return true;
}

export function _sidNoteName(note) {
  if (note === null || note === undefined) return '...';
  return NOTE_NAMES[note % 12] + Math.floor(note / 12);
}

export function _sidCellText(cell) {
  if (!cell || cell.note === null || cell.note === undefined) return '... ..';
  return `${_sidNoteName(cell.note)} ${hex2(cell.inst & 0xff)}`;
}

export const sidInstLabel = (index, inst) => `${hex2(index)}: ${sidInstName(inst)}`;
export const sidPatLabel = (index) => `Pat ${String(index).padStart(2, '0')}`;

/** Semitones above the keyboard octave's C, laid out like a piano on two key rows. */
export const _SID_KEYMAP = Object.freeze(Object.fromEntries([
  ...'zsxdcvgbhnjm'.split('').map((k, i) => [k, i]),
  ...'q2w3er5t6y7ui'.split('').map((k, i) => [k, 12 + i]),
]));

/** The note a key enters at `octave`, or null (not a note key, or above the top note). */
export function sidKeyNote(key, octave) {
  if (typeof key !== 'string' || !Object.prototype.hasOwnProperty.call(_SID_KEYMAP, key)) return null;
  const note = octave * 12 + _SID_KEYMAP[key];
  return note < SID_NOTE_LIMIT ? note : null;
}

const LETTER_SEMITONES = { C: 0, D: 2, E: 4, F: 5, G: 7, A: 9, B: 11 };
const ENTRY = /^([A-Ga-g])([#b-]?)([0-9])\s*([0-9A-Fa-f]{1,2})?$/;

/**
 * Reads a manually typed cell: {clear: true}, {error: true} or {note, inst}
 * (inst null when none was typed). The accidental moves the semitone within
 * the written octave, so Cb4 is B-4.
 */
export function _sidParseCellEntry(text) {
  const s = String(text ?? '').trim();
  if (s === '' || s === '...' || s === '... ..') return { clear: true };
  const m = ENTRY.exec(s);
  if (!m) return { error: true };
  let semi = LETTER_SEMITONES[m[1].toUpperCase()];
  if (m[2] === '#') semi += 1;
  else if (m[2] === 'b') semi -= 1;
  semi = (semi + 12) % 12;
  const note = Number(m[3]) * 12 + semi;
  if (note >= SID_NOTE_LIMIT) return { error: true };
  const inst = m[4] === undefined ? null : Math.min(255, Math.max(0, parseInt(m[4], 16)));
  return { note, inst };
}

/** The cell after a parsed entry: clearing and a bare note keep the cell's instrument. */
export function sidApplyEntry(cell, parsed) {
  if (parsed.clear) return { note: null, inst: cell.inst };
  return { note: parsed.note, inst: parsed.inst ?? cell.inst };
}

/** Chord intervals in semitones above the root, by chord type. */
export const _SID_CHORD_INTERVALS = Object.freeze({
  major: [0, 4, 7], minor: [0, 3, 7], diminished: [0, 3, 6], augmented: [0, 4, 8],
  sus2: [0, 2, 7], sus4: [0, 5, 7], dominant7: [0, 4, 10], major7: [0, 4, 11], minor7: [0, 3, 10],
  sixth: [0, 4, 7, 9], minor6: [0, 3, 7, 9], ninth: [0, 4, 7, 10, 14], flat9: [0, 4, 7, 10, 13],
  sharp9: [0, 4, 7, 10, 15], dim7: [0, 3, 6, 9], sus47: [0, 5, 7, 10],
});

/** The chord's notes, or null when any of them is above the top note. An unknown type is major. */
export function sidChordNotes(octave, root, type) {
  const intervals = Object.prototype.hasOwnProperty.call(_SID_CHORD_INTERVALS, type)
    ? _SID_CHORD_INTERVALS[type] : _SID_CHORD_INTERVALS.major;
  const notes = intervals.map((i) => octave * 12 + root + i);
  return notes.some((n) => n >= SID_NOTE_LIMIT || n < 0) ? null : notes;
}

const ARP_ORDER = { up: [0, 1, 2], down: [2, 1, 0], updown: [0, 1, 2, 1] };

/** `length` arpeggio notes over the chord's first three notes in the direction's order. */
export function sidArpeggioSteps(notes, direction, length) {
  const order = ARP_ORDER[direction] ?? ARP_ORDER.up;
  return Array.from({ length }, (_, k) => notes[order[k % order.length]]);
}

export const sidWrapRow = (row, step) => (row + step + _SID_ROWS) % _SID_ROWS;
export const sidWrapVoice = (voice, step) => (voice + step + SID_VOICES) % SID_VOICES;

/** The selection rectangle between the anchor and the cursor (the cursor alone without an anchor). */
export function sidSelRect(sel, anchor) {
  const other = anchor ?? sel;
  return {
    v0: Math.min(sel.voice, other.voice), v1: Math.max(sel.voice, other.voice),
    r0: Math.min(sel.row, other.row), r1: Math.max(sel.row, other.row),
  };
}

export function sidInRect(rect, voice, row) {
  return voice >= rect.v0 && voice <= rect.v1 && row >= rect.r0 && row <= rect.r1;
}

/** The rectangle's cells as a clipboard record. */
export function sidCopyRect(pattern, rect) {
  const cells = [];
  for (let v = rect.v0; v <= rect.v1; v++) {
    cells.push(pattern[v].slice(rect.r0, rect.r1 + 1).map((c) => ({ note: c.note, inst: c.inst })));
  }
  return { voices: rect.v1 - rect.v0 + 1, rows: rect.r1 - rect.r0 + 1, cells, startVoice: rect.v0, startRow: rect.r0 };
}

/** Writes the clipboard with its top-left corner at (voice, row); what falls outside the pattern is dropped. */
export function sidPasteClip(pattern, clip, voice, row) {
  for (let v = 0; v < clip.voices && voice + v < SID_VOICES; v++) {
    for (let r = 0; r < clip.rows && row + r < _SID_ROWS; r++) {
      const c = clip.cells[v][r];
      pattern[voice + v][row + r] = { note: c.note, inst: c.inst };
    }
  }
}

export function sidClearRect(pattern, rect) {
  for (let v = rect.v0; v <= rect.v1; v++) {
    for (let r = rect.r0; r <= rect.r1; r++) pattern[v][r] = emptyCell();
  }
}

/**
 * Frames per row from the speed field. Unreadable or 0 gives 6, a negative
 * value 1; above 255 it is held at 255, the exported player's limit (a larger
 * speed would also overflow the page's row timer).
 */
export function sidReadSpeed(value) {
  const n = parseInt(String(value ?? '').trim(), 10);
  if (!Number.isFinite(n) || n === 0) return SID_DEFAULT_SPEED;
  if (n < 0) return 1;
  return Math.min(SID_MAX_SPEED, n);
}

/** Beats per minute at `speed` frames per row, four rows to the beat, 50 frames a second. */
export function _sidComputeBpm(speed = sidSong._sidSpeed) {
  return Math.round(60 / ((Math.max(speed, 1) / 50) * 4));
}

/** The instrument a cell plays with: its own when it exists, else the current one. */
export function sidCellInstrument(song, cell) {
  return song._sidInsts[cell.inst] ?? song._sidInsts[song._sidInst] ?? song._sidInsts[0];
}

// ---------- envelope graph geometry ----------

export const ADSR_W = 280;
export const ADSR_H = 170;
/** How near a pointer press must be to a handle to pick it. */
export const ADSR_PICK = 16;

export function sidAdsrBox(width = ADSR_W, height = ADSR_H) {
  const x0 = 10;
  const top = 10;
  const bottom = height - 18;
  const q = (width - 20) / 4;
  return { x0, top, bottom, q };
}

/** The four handles' positions (A, D, S, R) and the outline's start for an instrument. */
export function sidAdsrPoints(inst, box = sidAdsrBox()) {
  const { x0, top, bottom, q } = box;
  const sy = bottom - (bottom - top) * inst.s / 15;
  return {
    start: { x: x0, y: bottom },
    a: { x: x0 + q * inst.a / 15, y: top },
    d: { x: x0 + q + q * inst.d / 15, y: sy },
    s: { x: x0 + 3 * q, y: sy },
    r: { x: x0 + 3 * q + q * inst.r / 15, y: bottom },
  };
}

/** The handle nearest to (x, y) within the pick distance, or null. */
export function sidAdsrPick(inst, x, y, box = sidAdsrBox()) {
  const pts = sidAdsrPoints(inst, box);
  let best = null;
  let bestDist = ADSR_PICK;
  for (const key of ['a', 'd', 's', 'r']) {
    const dist = Math.hypot(pts[key].x - x, pts[key].y - y);
    if (dist <= bestDist) {
      best = key;
      bestDist = dist;
    }
  }
  return best;
}

const nibble = (v) => Math.max(0, Math.min(15, Math.round(v)));

/** The envelope values a dragged handle at (x, y) sets: {a}, {d, s}, {s} or {r}. */
export function sidAdsrDrag(handle, x, y, box = sidAdsrBox()) {
  const { x0, top, bottom, q } = box;
  const fromX = (quarter) => nibble((x - (x0 + quarter * q)) / q * 15);
  const fromY = () => nibble((bottom - y) / (bottom - top) * 15);
  switch (handle) {
    case 'a': return { a: fromX(0) };
    case 'd': return { d: fromX(1), s: fromY() };
    case 's': return { s: fromY() };
    case 'r': return { r: fromX(3) };
    default: return {};
  }
}
