// The SID editor's song rules: note names, cell entry, the keyboard map,
// chords and arpeggios, selection and clipboard, wrapping, the envelope
// graph's handles, beats per minute and the speed field.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  sid, sidResetSong, _sidNewInst, _sidNewPattern, _sidNoteName, _sidCellText, _sidParseCellEntry, sidNoteForKey,
  sidChordNotes, sidArpeggioSteps, _sidComputeBpm, sidParseSpeed, sidCurrentPattern, sidMoveCursorTo, sidMoveRow,
  sidMoveVoice, sidWriteNoteAtCursor, sidDeleteAtCursor, sidCopyCells, sidPasteCells, sidClearCells, sidWriteChord,
  sidWriteArpeggio, sidCommitEntry, sidSelectionRect, sidSetOctave, sidAdsrPoints, sidPickAdsrHandle, sidDragAdsrHandle,
  _SID_CHORD_INTERVALS, sidInstLabel, sidPatternLabel,
} from '../../../page/js/sid/model.js';

const cellsOf = (voice) => sidCurrentPattern()[voice].map((c) => _sidCellText(c));

beforeEach(() => sidResetSong('New Sound'));

describe('song model', () => {
  test('defaults of an instrument, a pattern and a fresh song', () => {
    assert.deepEqual(_sidNewInst('Lead'), {
      name: 'Lead', tri: false, saw: false, pul: true, noi: false, pw: 2048, a: 2, d: 8, s: 6, r: 4,
      lp: false, bp: false, hp: false, cut: 1400, res: 0, vol: 15,
    });
    const pat = _sidNewPattern();
    assert.equal(pat.length, 3);
    assert.ok(pat.every((voice) => voice.length === 32 && voice.every((c) => c.note === null && c.inst === 0)));
    pat[0][0].note = 5;
    assert.equal(pat[1][0].note, null, 'cells are not shared');
    assert.equal(sid._sidInsts.length, 1);
    assert.equal(sid._sidPatterns.length, 1);
    assert.deepEqual([sid._sidSpeed, sid._sidOctave, sid._sidVkbdInsertMode], [6, 4, true]);
    assert.equal(sidInstLabel(sid._sidInsts[0], 10), '0A: New Sound');
    assert.equal(sidPatternLabel(3), 'Pat 03');
  });

  test('note names and cell texts', () => {
    for (const [note, name] of [[48, 'C-4'], [57, 'A-4'], [34, 'A#2'], [0, 'C-0'], [95, 'B-7'], [null, '...']]) {
      assert.equal(_sidNoteName(note), name, String(note));
    }
    assert.equal(_sidCellText({ note: 48, inst: 1 }), 'C-4 01');
    assert.equal(_sidCellText({ note: 61, inst: 255 }), 'C#5 FF');
    assert.equal(_sidCellText({ note: null, inst: 3 }), '... ..');
  });
});

describe('manual cell entry', () => {
  const cases = [
    ['c#4 a', { note: 49, inst: 10 }],
    ['C-4 01', { note: 48, inst: 1 }],
    ['C-401', { note: 48, inst: 1 }],
    ['Cb4', { note: 59, inst: null }],
    ['B#4', { note: 48, inst: null }],
    ['  e4  ', { note: 52, inst: null }],
    ['bb3 ff', { note: 46, inst: 255 }],
    ['B-7', { note: 95, inst: null }],
    ['', { clear: true }],
    ['...', { clear: true }],
    ['... ..', { clear: true }],
    ['H4', { error: true }],
    ['C-8', { error: true }],
    ['C4 100', { error: true }],
    ['C', { error: true }],
    ['C#', { error: true }],
    ['x', { error: true }],
  ];
  for (const [text, want] of cases) {
    test(`"${text}"`, () => assert.deepEqual(_sidParseCellEntry(text), want));
  }

  test('clearing and a note without instrument keep the cell instrument; an error writes nothing', () => {
    sidCurrentPattern()[1][5] = { note: 40, inst: 7 };
    assert.equal(sidCommitEntry(1, 5, 'D-3'), true);
    assert.deepEqual(sidCurrentPattern()[1][5], { note: 38, inst: 7 });
    assert.equal(sidCommitEntry(1, 5, 'H4'), false);
    assert.deepEqual(sidCurrentPattern()[1][5], { note: 38, inst: 7 });
    assert.equal(sidCommitEntry(1, 5, '...'), true);
    assert.deepEqual(sidCurrentPattern()[1][5], { note: null, inst: 7 });
    assert.equal(sidCommitEntry(1, 5, 'g4 2'), true);
    assert.deepEqual(sidCurrentPattern()[1][5], { note: 55, inst: 2 });
  });
});

describe('keyboard note map', () => {
  test('the note is octave × 12 plus the key\'s semitones', () => {
    const cases = [
      // key, octave, note
      ['z', 4, 48], ['s', 4, 49], ['m', 4, 59], ['q', 4, 60], ['r', 4, 65], ['5', 4, 66], ['i', 4, 72],
      ['r', 3, 53], ['5', 3, 54], ['i', 3, 60], ['R', 3, 53],
      ['z', 0, 0], ['m', 7, 95],
      ['a', 4, null], ['1', 4, null], ['ArrowUp', 4, null],
    ];
    for (const [key, octave, note] of cases) assert.equal(sidNoteForKey(key, octave), note, `${key} at ${octave}`);
  });

  test('at octave 7 every key of the upper row does nothing', () => {
    for (const key of ['q', '2', 'w', '3', 'e', 'r', '5', 't', '6', 'y', '7', 'u', 'i']) assert.equal(sidNoteForKey(key, 7), null, key);
  });

  test('the octave is kept within 0-7', () => {
    assert.equal(sidSetOctave(9), 7);
    assert.equal(sidSetOctave(-2), 0);
    assert.equal(sidSetOctave('x'), 0);
    assert.equal(sidSetOctave(5), 5);
  });
});

describe('chords and arpeggios', () => {
  test('every chord type of the selector has its intervals', () => {
    assert.equal(Object.keys(_SID_CHORD_INTERVALS).length, 16);
    assert.deepEqual(sidChordNotes(4, 0, 'minor'), [48, 51, 55]);
    assert.deepEqual(sidChordNotes(4, 2, 'sus47'), [50, 55, 57, 60]);
    assert.deepEqual(sidChordNotes(4, 0, 'dim'), [48, 52, 55], 'an unknown type is major');
  });

  test('a ninth writes root, third and fifth; a chord reaching 96 gives nothing', () => {
    sidMoveCursorTo(2, 7);
    assert.equal(sidWriteChord(sidChordNotes(4, 0, 'ninth')), true);
    assert.deepEqual([0, 1, 2].map((v) => _sidCellText(sidCurrentPattern()[v][7])), ['C-4 00', 'E-4 00', 'G-4 00']);
    assert.equal(sidChordNotes(6, 11, 'ninth'), null);
    assert.equal(sidChordNotes(6, 9, 'sharp9'), null, 'A-6 with a sharp ninth reaches C-8');
    assert.deepEqual(sidChordNotes(6, 11, 'major'), [83, 87, 90]);
    assert.equal(sidWriteChord(null), false);
  });

  test('step orders', () => {
    const notes = [48, 52, 55, 58];
    assert.deepEqual(sidArpeggioSteps(notes, 'up', 4), [48, 52, 55, 48]);
    assert.deepEqual(sidArpeggioSteps(notes, 'down', 4), [55, 52, 48, 55]);
    assert.deepEqual(sidArpeggioSteps(notes, 'updown', 8), [48, 52, 55, 52, 48, 52, 55, 52]);
    assert.deepEqual(sidArpeggioSteps(null, 'up', 8), []);
  });

  test('an arpeggio of 16 from row 20 fills rows 20-31 of the cursor voice only', () => {
    sid._sidInst = 0;
    sidMoveCursorTo(1, 20);
    assert.equal(sidWriteArpeggio(sidArpeggioSteps(sidChordNotes(4, 0, 'major'), 'up', 16)), 12);
    const col = cellsOf(1);
    assert.deepEqual(col.slice(18, 23), ['... ..', '... ..', 'C-4 00', 'E-4 00', 'G-4 00']);
    assert.equal(col[31], 'G-4 00');
    assert.ok(cellsOf(0).every((c) => c === '... ..') && cellsOf(2).every((c) => c === '... ..'));
  });
});

describe('cursor, selection and clipboard', () => {
  test('arrows wrap; Shift keeps the anchor, Left/Right clear it', () => {
    sidMoveCursorTo(0, 0);
    sidMoveRow(-1);
    assert.deepEqual(sid._sidSel, { voice: 0, row: 31 });
    sidMoveRow(1, true);
    assert.deepEqual([sid._sidSel, sid._sidSelAnchor], [{ voice: 0, row: 0 }, { voice: 0, row: 31 }]);
    sidMoveRow(1, true);
    assert.deepEqual(sid._sidSelAnchor, { voice: 0, row: 31 }, 'the anchor is set once');
    sidMoveVoice(-1);
    assert.deepEqual([sid._sidSel, sid._sidSelAnchor], [{ voice: 2, row: 1 }, null]);
    sidMoveVoice(1);
    assert.equal(sid._sidSel.voice, 0);
  });

  test('Delete on row 31 clears it and moves to row 0', () => {
    sidMoveCursorTo(1, 31);
    sidWriteNoteAtCursor(50, false);
    sidMoveCursorTo(1, 28, true);
    sidMoveCursorTo(1, 31, true);
    sidDeleteAtCursor();
    assert.equal(_sidCellText(sidCurrentPattern()[1][31]), '... ..');
    assert.deepEqual([sid._sidSel, sid._sidSelAnchor], [{ voice: 1, row: 0 }, null]);
  });

  test('a note is written with the current instrument and advances with wrapping', () => {
    sid._sidInst = 3;
    sidMoveCursorTo(2, 31);
    sidWriteNoteAtCursor(57, true);
    assert.equal(_sidCellText(sidCurrentPattern()[2][31]), 'A-4 03');
    assert.deepEqual(sid._sidSel, { voice: 2, row: 0 });
  });

  test('the rectangle runs between anchor and cursor in any direction', () => {
    sidMoveCursorTo(2, 10);
    sidMoveCursorTo(0, 4, true);
    assert.deepEqual(sidSelectionRect(), { v0: 0, v1: 2, r0: 4, r1: 10 });
  });

  test('a 3-voice clipboard pasted at voice 2 writes voices 2 and 3; rows past 31 are dropped', () => {
    const pat = sidCurrentPattern();
    for (let v = 0; v < 3; v++) for (let r = 0; r < 4; r++) pat[v][r] = { note: 12 * v + r, inst: v };
    sidMoveCursorTo(0, 0);
    sidMoveCursorTo(2, 3, true);
    const clip = sidCopyCells();
    assert.deepEqual([clip.voices, clip.rows, clip.startVoice, clip.startRow], [3, 4, 0, 0]);
    sidMoveCursorTo(1, 30);
    assert.equal(sidPasteCells(), 4);
    assert.deepEqual([pat[1][30], pat[1][31], pat[2][30], pat[2][31]],
      [{ note: 0, inst: 0 }, { note: 1, inst: 0 }, { note: 12, inst: 1 }, { note: 13, inst: 1 }]);
    assert.deepEqual(pat[0][30], { note: null, inst: 0 }, 'voice 1 untouched');
    pat[1][30].note = 77;
    assert.equal(sid._sidCellClip.cells[0][0].note, 0, 'the clipboard holds copies');
  });

  test('paste goes to the selection\'s top-left corner; clear empties the rectangle', () => {
    const pat = sidCurrentPattern();
    pat[0][0] = { note: 60, inst: 1 };
    sidMoveCursorTo(0, 0);
    sidCopyCells();
    sidMoveCursorTo(2, 9);
    sidMoveCursorTo(1, 5, true);
    sidPasteCells();
    assert.deepEqual(pat[1][5], { note: 60, inst: 1 });
    sidClearCells();
    assert.ok([1, 2].every((v) => pat[v].slice(5, 10).every((c) => c.note === null && c.inst === 0)));
    sid._sidCellClip = null;
    assert.equal(sidPasteCells(), 0);
  });
});

describe('envelope graph', () => {
  const W = 280;
  const H = 170;
  // inner box 10..270 × 10..152, quarter 65
  test('handle positions follow the values', () => {
    const p = sidAdsrPoints({ a: 15, d: 0, s: 15, r: 15 }, W, H);
    assert.deepEqual(p, { start: { x: 10, y: 152 }, a: { x: 75, y: 10 }, d: { x: 75, y: 10 }, s: { x: 205, y: 10 }, r: { x: 270, y: 152 } });
    const q = sidAdsrPoints({ a: 0, d: 15, s: 0, r: 0 }, W, H);
    assert.deepEqual([q.a, q.d, q.s, q.r], [{ x: 10, y: 10 }, { x: 140, y: 152 }, { x: 205, y: 152 }, { x: 205, y: 152 }]);
  });

  test('dragging a handle back to its own position gives the values again, clamped outside the box', () => {
    for (const inst of [{ a: 2, d: 8, s: 6, r: 4 }, { a: 15, d: 1, s: 0, r: 11 }, { a: 7, d: 14, s: 13, r: 0 }]) {
      const p = sidAdsrPoints(inst, W, H);
      assert.deepEqual(sidDragAdsrHandle('a', W, H, p.a.x, p.a.y), { a: inst.a });
      assert.deepEqual(sidDragAdsrHandle('d', W, H, p.d.x, p.d.y), { d: inst.d, s: inst.s });
      assert.deepEqual(sidDragAdsrHandle('s', W, H, p.s.x, p.s.y), { s: inst.s });
      assert.deepEqual(sidDragAdsrHandle('r', W, H, p.r.x, p.r.y), { r: inst.r });
    }
    assert.deepEqual(sidDragAdsrHandle('a', W, H, -50, 0), { a: 0 });
    assert.deepEqual(sidDragAdsrHandle('r', W, H, 999, 0), { r: 15 });
    assert.deepEqual(sidDragAdsrHandle('d', W, H, 100, 500), { d: 6, s: 0 });
  });

  test('a press within 16 units picks the nearest handle', () => {
    const inst = { a: 2, d: 8, s: 6, r: 4 };
    const p = sidAdsrPoints(inst, W, H);
    assert.equal(sidPickAdsrHandle(inst, W, H, p.s.x + 10, p.s.y + 10), 's');
    assert.equal(sidPickAdsrHandle(inst, W, H, p.s.x + 12, p.s.y + 12), null, '17 units away');
    // attack at x 75 and decay at x 79.3 on the top line: the nearer one wins
    const close = { a: 15, d: 1, s: 15, r: 4 };
    assert.equal(sidPickAdsrHandle(close, W, H, 74, 10), 'a');
    assert.equal(sidPickAdsrHandle(close, W, H, 80, 10), 'd');
  });
});

describe('tempo', () => {
  test('beats per minute', () => {
    for (const [speed, bpm] of [[6, 125], [1, 750], [0, 750], [3, 250], [255, 3]]) assert.equal(_sidComputeBpm(speed), bpm, String(speed));
  });

  test('the speed field: unreadable or 0 gives 6, negative 1, more than 255 gives 255', () => {
    for (const [text, speed] of [['6', 6], ['12', 12], ['', 6], ['abc', 6], ['0', 6], ['-4', 1], ['7.9', 7], ['999999999', 255], ['256', 255], ['255', 255]]) {
      assert.equal(sidParseSpeed(text), speed, text);
    }
  });
});
