import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import {
  _sidNewInst, _sidNewPattern, _sidNoteName, _sidCellText, sidKeyNote, _sidParseCellEntry, sidApplyEntry,
  sidChordNotes, sidArpeggioSteps, sidSelRect, sidCopyRect, sidPasteClip, sidClearRect, sidWrapRow, sidWrapVoice,
  sidReadSpeed, _sidComputeBpm, sidAdsrBox, sidAdsrPoints, sidAdsrPick, sidAdsrDrag, sidInstLabel, sidPatLabel,
} from '../../../page/js/sid/model.js';

describe('note names and cell texts', () => {
  for (const [note, name] of [[0, 'C-0'], [48, 'C-4'], [57, 'A-4'], [61, 'C#5'], [95, 'B-7'], [null, '...']]) {
    test(`${note} is ${name}`, () => assert.equal(_sidNoteName(note), name));
  }
  test('cells, selector entries', () => {
    assert.equal(_sidCellText({ note: 48, inst: 1 }), 'C-4 01');
    assert.equal(_sidCellText({ note: 49, inst: 10 }), 'C#4 0A');
    assert.equal(_sidCellText({ note: null, inst: 3 }), '... ..');
    assert.equal(sidInstLabel(10, { name: 'Bass' }), '0A: Bass');
    assert.equal(sidPatLabel(3), 'Pat 03');
  });
  test('a new instrument and pattern', () => {
    assert.deepEqual(_sidNewInst('X'), {
      name: 'X', tri: false, saw: false, pul: true, noi: false, pw: 2048, a: 2, d: 8, s: 6, r: 4,
      lp: false, bp: false, hp: false, cut: 1400, res: 0, vol: 15,
    });
    const pat = _sidNewPattern();
    assert.equal(pat.length, 3);
    assert.ok(pat.every((voice) => voice.length === 32 && voice.every((c) => c.note === null && c.inst === 0)));
    pat[0][0].note = 5;
    assert.equal(pat[1][0].note, null, 'cells are not shared');
  });
});

describe('note keys follow the key table: semitones above the octave\'s C', () => {
  const cases = [
    ['z', 4, 48], ['v', 4, 53], ['m', 4, 59], ['q', 4, 60], ['r', 4, 65], ['5', 4, 66], ['i', 4, 72],
    ['m', 7, 95], ['q', 7, null], ['i', 7, null], ['z', 0, 0], ['a', 4, null], ['Z', 4, null],
  ];
  for (const [key, octave, note] of cases) {
    test(`"${key}" at octave ${octave} gives ${note === null ? 'nothing' : _sidNoteName(note)}`, () => {
      assert.equal(sidKeyNote(key, octave), note);
    });
  }
});

describe('manual cell entry', () => {
  const cases = [
    ['c#4 a', { note: 49, inst: 10 }], ['C-4 01', { note: 48, inst: 1 }], ['Cb4', { note: 59, inst: null }],
    ['B#4', { note: 48, inst: null }], ['A4', { note: 57, inst: null }], ['  e-2ff ', { note: 28, inst: 255 }],
    ['B-7 1', { note: 95, inst: 1 }], ['H4', { error: true }], ['C-8', { error: true }], ['C4 100', { error: true }],
    ['C', { error: true }], ['', { clear: true }], ['...', { clear: true }], ['... ..', { clear: true }],
    ['   ', { clear: true }],
  ];
  for (const [text, want] of cases) {
    test(`"${text}"`, () => assert.deepEqual(_sidParseCellEntry(text), want));
  }
  test('clearing and a bare note keep the cell\'s instrument', () => {
    const cell = { note: 50, inst: 7 };
    assert.deepEqual(sidApplyEntry(cell, { clear: true }), { note: null, inst: 7 });
    assert.deepEqual(sidApplyEntry(cell, { note: 40, inst: null }), { note: 40, inst: 7 });
    assert.deepEqual(sidApplyEntry(cell, { note: 40, inst: 2 }), { note: 40, inst: 2 });
  });
});

describe('chords and arpeggios', () => {
  test('notes per type; unknown type is major; a note of 96 or more gives none', () => {
    assert.deepEqual(sidChordNotes(4, 0, 'ninth'), [48, 52, 55, 58, 62]);
    assert.deepEqual(sidChordNotes(4, 9, 'minor'), [57, 60, 64]);
    assert.deepEqual(sidChordNotes(4, 0, 'dim'), [48, 52, 55]);
    assert.equal(sidChordNotes(6, 11, 'ninth'), null);
    assert.deepEqual(sidChordNotes(6, 11, 'major'), [83, 87, 90]);
  });
  test('step orders repeat over the first three notes', () => {
    const notes = [1, 2, 3, 4, 5];
    assert.deepEqual(sidArpeggioSteps(notes, 'up', 8), [1, 2, 3, 1, 2, 3, 1, 2]);
    assert.deepEqual(sidArpeggioSteps(notes, 'down', 4), [3, 2, 1, 3]);
    assert.deepEqual(sidArpeggioSteps(notes, 'updown', 8), [1, 2, 3, 2, 1, 2, 3, 2]);
  });
});

describe('selection, clipboard and wrapping', () => {
  const filled = () => {
    const pat = _sidNewPattern();
    pat.forEach((voice, v) => voice.forEach((cell, r) => { cell.note = v * 32 + r; }));
    return pat;
  };
  test('the rectangle between anchor and cursor, either way round', () => {
    assert.deepEqual(sidSelRect({ voice: 0, row: 9 }, { voice: 2, row: 3 }), { v0: 0, v1: 2, r0: 3, r1: 9 });
    assert.deepEqual(sidSelRect({ voice: 1, row: 4 }, null), { v0: 1, v1: 1, r0: 4, r1: 4 });
  });
  test('a 3-voice paste at voice 2 writes voices 2 and 3 only; rows below 31 are dropped', () => {
    const src = filled();
    const clip = sidCopyRect(src, { v0: 0, v1: 2, r0: 0, r1: 3 });
    assert.equal(clip.voices, 3);
    const dst = _sidNewPattern();
    sidPasteClip(dst, clip, 1, 30);
    assert.deepEqual(dst[0].map((c) => c.note).filter((n) => n !== null), []);
    assert.deepEqual([dst[1][30].note, dst[1][31].note, dst[2][30].note, dst[2][31].note], [0, 1, 32, 33]);
    clip.cells[0][0].note = 99;
    assert.equal(dst[1][30].note, 0, 'pasted cells are copies');
  });
  test('clear empties the rectangle only', () => {
    const pat = filled();
    sidClearRect(pat, { v0: 1, v1: 2, r0: 5, r1: 6 });
    assert.deepEqual([pat[1][5], pat[2][6]], [{ note: null, inst: 0 }, { note: null, inst: 0 }]);
    assert.equal(pat[0][5].note, 5);
    assert.equal(pat[1][7].note, 39);
  });
  test('rows and voices wrap', () => {
    assert.deepEqual([sidWrapRow(31, 1), sidWrapRow(0, -1), sidWrapVoice(2, 1), sidWrapVoice(0, -1)], [0, 31, 0, 2]);
  });
});

describe('speed and beats per minute', () => {
  const cases = [['6', 6], ['', 6], ['0', 6], ['abc', 6], ['-3', 1], ['12', 12], ['7.9', 7], ['20', 20],
    ['300', 255], ['999999999', 255]];
  for (const [text, speed] of cases) {
    test(`"${text}" reads as ${speed}`, () => assert.equal(sidReadSpeed(text), speed));
  }
  test('BPM', () => {
    assert.deepEqual([_sidComputeBpm(6), _sidComputeBpm(1), _sidComputeBpm(3), _sidComputeBpm(0)], [125, 750, 250, 750]);
  });
});

describe('envelope graph', () => {
  const box = sidAdsrBox(280, 170);
  test('inner box and quarters', () => assert.deepEqual(box, { x0: 10, top: 10, bottom: 152, q: 65 }));
  test('handle positions for values', () => {
    const pts = sidAdsrPoints({ a: 15, d: 0, s: 15, r: 15 }, box);
    assert.deepEqual(pts.a, { x: 75, y: 10 });
    assert.deepEqual(pts.d, { x: 75, y: 10 });
    assert.deepEqual(pts.s, { x: 205, y: 10 });
    assert.deepEqual(pts.r, { x: 270, y: 152 });
    assert.equal(sidAdsrPoints({ a: 0, d: 0, s: 0, r: 0 }, box).s.y, 152);
  });
  test('every value survives a drag to its own handle position', () => {
    for (let v = 0; v <= 15; v++) {
      const inst = { a: v, d: v, s: v, r: v };
      const pts = sidAdsrPoints(inst, box);
      assert.deepEqual(sidAdsrDrag('a', pts.a.x, pts.a.y, box), { a: v });
      assert.deepEqual(sidAdsrDrag('d', pts.d.x, pts.d.y, box), { d: v, s: v });
      assert.deepEqual(sidAdsrDrag('s', pts.s.x, pts.s.y, box), { s: v });
      assert.deepEqual(sidAdsrDrag('r', pts.r.x, pts.r.y, box), { r: v });
    }
  });
  test('drags past the quarters clamp to 0-15', () => {
    assert.deepEqual(sidAdsrDrag('a', -50, 0, box), { a: 0 });
    assert.deepEqual(sidAdsrDrag('r', 999, 0, box), { r: 15 });
    assert.deepEqual(sidAdsrDrag('d', 0, 999, box), { d: 0, s: 0 });
  });
  test('a press picks the nearest handle within 16 units', () => {
    const inst = { a: 2, d: 8, s: 6, r: 4 };
    const pts = sidAdsrPoints(inst, box);
    assert.equal(sidAdsrPick(inst, pts.s.x + 10, pts.s.y + 10, box), 's');
    assert.equal(sidAdsrPick(inst, pts.s.x + 12, pts.s.y + 12, box), null);
    assert.equal(sidAdsrPick(inst, pts.a.x, pts.a.y + 3, box), 'a');
  });
});
