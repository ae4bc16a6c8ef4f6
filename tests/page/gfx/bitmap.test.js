// The bitmap model: colour clash, the hi-res reduction, fill across clashing cells,
// imports by length (Koala files included), the exports read back by a decoder
// written here from the VIC-II's bitmap layout, the D64 extra and undo depth.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  createBitmapState, _hgSet, _hgGet, _hgHiresFromRGB, _hgImportBytes, _hgExportBytes, _hgExportMultiNative, _hgExportKoala,
  _hgExportBlocks, hgSetMulti, hgFill, hgErasePoints, hgPushUndo, hgUndo, hgRedo, hgSetPaper, hgClear, hgCopy, hgPaste, hgSaveToD64, hgShapePoints, hgWidth,
  HG_H, hgDrawCells,
} from '../../../page/js/gfx/bitmap-model.js';
import { CE_RGB } from '../../../page/js/gfx/palettes.js';
import { pictureSize } from '../../../page/js/gfx/picture-file.js';
import { seededRandom } from '../../../page/js/gfx/paint-kit.js';
import { vicDecode, displayed } from './vic-bitmap.js';
import { useLanguage } from '../views/views-env.js';

// VIC-II bitmap mode: cells row-major, 8 bytes a cell, bit 7 leftmost; hi-res takes
// the screen nibbles (high = set bits), multicolour pairs %00 background, %01 screen
// high, %10 screen low, %11 colour RAM.

test('a third colour in a hi-res cell recolours its lit pixels; the background colour clears the bit', () => {
  const s = createBitmapState();
  _hgSet(s, 0, 0, 2);
  _hgSet(s, 7, 7, 5);
  assert.deepEqual([_hgGet(s, 0, 0), _hgGet(s, 7, 7), _hgGet(s, 1, 0)], [5, 5, 0]);
  _hgSet(s, 0, 0, 0);
  assert.deepEqual([_hgGet(s, 0, 0), _hgGet(s, 7, 7), _hgGet(s, 8, 0)], [0, 5, 0]);
  assert.deepEqual([_hgGet(s, -1, 0), _hgGet(s, 320, 0), _hgGet(s, 0, 200)], [-1, -1, -1]);
  assert.equal(_hgSet(s, 320, 0, 1), -1);
});

test('the reduction: ties keep the lower index, a one-colour cell, strictly nearer pixels', () => {
  const s = createBitmapState();
  // cell 0: 32 red, 32 cyan pixels → tie, red (2) is background; cell 1: all blue; cell 2: one exact
  // blue pixel in white; cell 3: a grey halfway between black and white is not strictly nearer either
  const mid = [CE_RGB[0].map((v, i) => (v + CE_RGB[1][i]) / 2)][0];
  _hgHiresFromRGB(s, (x, y) => {
    const cell = (x >> 3) + (y >> 3) * 40;
    if (cell === 0) return CE_RGB[(x & 7) < 4 ? 3 : 2];
    if (cell === 1) return CE_RGB[6];
    if (cell === 2) return CE_RGB[(x & 7) === 0 && (y & 7) === 0 ? 6 : 1];
    if (cell === 3) return (x & 7) === 7 && (y & 7) === 7 ? mid : CE_RGB[(x & 7) < 4 ? 0 : 1];
    return CE_RGB[0];
  });
  assert.deepEqual([s.bg[0], s.fg[0], _hgGet(s, 0, 0), _hgGet(s, 4, 0)], [2, 3, 3, 2]);
  assert.deepEqual([s.bg[1], s.fg[1], s.bit.slice(8, 16).some(Boolean)], [6, 6, false]);
  assert.deepEqual([s.bg[2], s.fg[2], _hgGet(s, 16, 0), _hgGet(s, 17, 0)], [1, 6, 6, 1]);
  assert.deepEqual([s.bg[3], s.fg[3], s.bit[7 * 320 + 31], s.bit[30]], [0, 1, 0, 1]);
  // a source of the palette's own triples (a file of colour numbers) reduces as one of copies of them does
  const colour = (x, y) => (x * 7 + y * 3 + (x >> 3) * (y >> 3)) % 16;
  const [own, copies] = [createBitmapState(), createBitmapState()];
  _hgHiresFromRGB(own, (x, y) => CE_RGB[colour(x, y)]);
  _hgHiresFromRGB(copies, (x, y) => [...CE_RGB[colour(x, y)]]);
  assert.deepEqual([own.bg, own.fg, own.bit], [copies.bg, copies.fg, copies.bit]);
});

test('fill across clashing cells ends and paints the connected area in the ink', () => {
  const s = createBitmapState();
  // a red wall closes the top-left corner; the fill lights pixels in the wall's cells, whose
  // wall pixels then turn to the ink as well (clash) while the fill stays inside
  for (let y = 0; y < 16; y++) _hgSet(s, 10, y, 2);
  for (let x = 0; x < 11; x++) _hgSet(s, x, 16, 2);
  s.color = 5;
  const cells = hgFill(s, 0, 0);
  assert.equal(cells.size, 4);
  assert.deepEqual([_hgGet(s, 0, 0), _hgGet(s, 9, 15), _hgGet(s, 10, 3), _hgGet(s, 11, 3), _hgGet(s, 300, 199)], [5, 5, 5, 0, 0]);
  // filling with the start colour changes nothing
  assert.equal(hgFill(s, 0, 0, 5).size, 0);
  // multicolour fill stays within its region
  const m = createBitmapState();
  hgSetMulti(m, true);
  for (let y = 0; y < 200; y++) _hgSet(m, 80, y, 7);
  assert.equal(hgFill(m, 0, 0, 3).size > 0, true);
  assert.deepEqual([_hgGet(m, 79, 100), _hgGet(m, 80, 100), _hgGet(m, 81, 100)], [3, 7, 0]);
});

test('imports choose the layout by length', () => {
  const cases = [
    { n: 32000, fill: (i) => i & 31, multi: true, check: (s) => assert.deepEqual([_hgGet(s, 17, 0), _hgGet(s, 5, 1)], [1, 5]) },
    { n: 8000, fill: (i) => (i === 0 ? 0x80 : 0), multi: false, check: (s) => assert.deepEqual([_hgGet(s, 0, 0), _hgGet(s, 1, 0), s.fg[999], s.bg[999]], [1, 0, 1, 0]) },
    { n: 9000, fill: (i) => (i < 8000 ? 0xf0 : 0x27), multi: false, check: (s) => assert.deepEqual([_hgGet(s, 3, 5), _hgGet(s, 4, 5)], [2, 7]) },
    { n: 64000, fill: (i) => ((i % 320) < 160 ? 14 : 7), multi: false, check: (s) => assert.deepEqual([_hgGet(s, 0, 0), _hgGet(s, 319, 199)], [14, 7]) },
    { n: 100, fill: () => 9, multi: false, check: (s) => assert.deepEqual([_hgGet(s, 0, 0), _hgGet(s, 99, 0), _hgGet(s, 100, 0), _hgGet(s, 0, 1)], [9, 9, 0, 0]) },
  ];
  for (const c of cases) {
    const s = createBitmapState();
    const r = _hgImportBytes(s, Uint8Array.from({ length: c.n }, (_, i) => c.fill(i)));
    assert.equal(r.ok, true, `${c.n}`);
    assert.equal(s.multi, c.multi, `${c.n}`);
    c.check(s);
  }
  // an unknown length in multicolour mode stays multicolour; a 5 MB file is read, not refused
  const m = createBitmapState();
  hgSetMulti(m, true);
  _hgImportBytes(m, new Uint8Array(5 * 1024 * 1024).fill(4));
  assert.deepEqual([m.multi, _hgGet(m, 159, 199)], [true, 4]);
  // an empty file keeps the picture and says why
  const e = createBitmapState();
  _hgSet(e, 0, 0, 1);
  assert.deepEqual(_hgImportBytes(e, new Uint8Array(0)), { ok: false, reason: 'empty', message: 'The file is empty' });
  assert.equal(_hgGet(e, 0, 0), 1);
});

function randomMulti(seed, paper) {
  const rnd = seededRandom(seed);
  const s = createBitmapState();
  hgSetPaper(s, paper);
  hgSetMulti(s, true);
  hgClear(s);
  // three colours per cell at most, so the export shows exactly what the editor shows
  for (let cell = 0; cell < 1000; cell++) {
    const cols = [paper, 1 + Math.floor(rnd() * 15), Math.floor(rnd() * 16), Math.floor(rnd() * 16)];
    for (let i = 0; i < 32; i++) _hgSet(s, (cell % 40) * 4 + (i & 3), Math.floor(cell / 40) * 8 + (i >> 2), cols[Math.floor(rnd() * 4)]);
  }
  return s;
}

test('exported bytes decode to the displayed colours for seeded random pictures', () => {
  for (const seed of [1, 2, 3]) {
    const rnd = seededRandom(seed);
    const h = createBitmapState();
    for (let i = 0; i < 5000; i++) _hgSet(h, Math.floor(rnd() * 320), Math.floor(rnd() * 200), Math.floor(rnd() * 16));
    const hb = _hgExportBytes(h);
    assert.equal(hb.length, 9000);
    assert.deepEqual(vicDecode(hb, hb.subarray(8000), null, 0, false), displayed(h));

    const m = randomMulti(seed, seed + 5);
    const mb = _hgExportMultiNative(m);
    assert.equal(mb.length, 10000);
    assert.deepEqual(vicDecode(mb, mb.subarray(8000, 9000), mb.subarray(9000), m.paper, true), displayed(m));
    const k = _hgExportKoala(m);
    assert.deepEqual([k.length, k[0], k[1], k[10002]], [10003, 0x00, 0x60, m.paper]);
    assert.deepEqual(k.subarray(2, 10002), mb);
  }
});

test('multicolour slots follow row order; a fourth colour becomes paper', () => {
  const s = createBitmapState();
  hgSetMulti(s, true);
  [[0, 0, 7], [1, 0, 3], [0, 1, 9], [1, 1, 3], [2, 1, 12]].forEach(([x, y, c]) => _hgSet(s, x, y, c));
  const b = _hgExportMultiNative(s);
  assert.deepEqual([b[8000], b[9000]], [0x73, 9]);
  assert.deepEqual([b[0], b[1]], [0b01100000, 0b11100000]);
});

test('a 10000-byte file round-trips; Koala files set the paper from their background', () => {
  const rnd = seededRandom(7);
  const bytes = Uint8Array.from({ length: 10000 }, () => Math.floor(rnd() * 256));
  // slot order holds when each cell's three colours differ from each other and from the paper and
  // pairs %01, %10, %11 first appear in that order: build such cells
  for (let cell = 0; cell < 1000; cell++) {
    bytes.set([0b01101100, 0, 0, 0, 0, 0, 0, 0], cell * 8);
    const a = 1 + (cell % 4);
    bytes[8000 + cell] = (a << 4) | (a + 5);
    bytes[9000 + cell] = a + 10;
  }
  const s = createBitmapState();
  _hgImportBytes(s, bytes);
  assert.deepEqual(_hgExportMultiNative(s), bytes);

  for (const withHeader of [false, true]) {
    const koala = [...(withHeader ? [0x00, 0x60] : []), ...bytes, 0x0f];
    const k = createBitmapState();
    _hgImportBytes(k, Uint8Array.from(koala));
    assert.deepEqual([k.multi, k.paper, _hgGet(k, 3, 0), _hgGet(k, 0, 0)], [true, 15, 15, 1]);
    assert.deepEqual(_hgExportKoala(k).subarray(2), Uint8Array.from(koala.slice(withHeader ? 2 : 0)));
  }
});

test('mode switches: pairs keep an inked right pixel; back to hi-res reduces the doubled picture', () => {
  const s = createBitmapState();
  _hgSet(s, 1, 0, 2);
  _hgSet(s, 10, 0, 5);
  hgSetMulti(s, true);
  assert.deepEqual([hgWidth(s), _hgGet(s, 0, 0), _hgGet(s, 1, 0), _hgGet(s, 5, 0)], [160, 2, 0, 5]);
  hgSetMulti(s, false);
  assert.deepEqual([_hgGet(s, 0, 0), _hgGet(s, 1, 0), _hgGet(s, 2, 0), _hgGet(s, 10, 0), _hgGet(s, 12, 0)], [2, 2, 0, 5, 0]);
});

test('paper, clear, copy and transparent paste', () => {
  const s = createBitmapState();
  _hgSet(s, 0, 0, 7);
  hgSetPaper(s, 6);
  assert.deepEqual([_hgGet(s, 1, 0), _hgGet(s, 0, 0)], [6, 7]);
  s.selection = { x: 0, y: 0, w: 2, h: 1 };
  assert.deepEqual(Array.from(hgCopy(s).pixels), [7, 6]);
  hgPaste(s, 10, 0, true);
  hgPaste(s, 20, 0, false);
  assert.deepEqual([_hgGet(s, 10, 0), _hgGet(s, 21, 0), s.selection], [7, 6, { x: 20, y: 0, w: 2, h: 1 }]);
  _hgSet(s, 31, 0, 2);
  hgPaste(s, 30, 0, true);
  assert.equal(_hgGet(s, 31, 0), 7, 'the transparent pixel keeps what was there, but the clash recolours it');
  hgClear(s);
  assert.deepEqual([_hgGet(s, 0, 0), s.fg[0], s.bg[0]], [6, 1, 6]);
  s.selection = null;
  assert.equal(hgCopy(s), null);
});

test('the eraser clears hi-res pixels to their own cell\'s background; in multicolour it paints the paper', () => {
  // a hi-res file: white ink on blue cells, over a black paper
  const file = new Uint8Array(9000);
  file.fill(0xf0, 0, 8000);
  file.fill(0x16, 8000);
  const s = createBitmapState();
  _hgImportBytes(s, file);
  assert.deepEqual(hgErasePoints(s, [[0, 0], [-1, 0], [320, 5]]), new Set([0]));
  assert.deepEqual([_hgGet(s, 0, 0), _hgGet(s, 1, 0), _hgGet(s, 7, 0), s.fg[0], s.bg[0]], [6, 1, 6, 1, 6], 'the cell keeps its ink');
  const m = createBitmapState();
  hgSetMulti(m, true);
  hgSetPaper(m, 3);
  _hgSet(m, 5, 5, 7);
  hgErasePoints(m, [[5, 5]]);
  assert.equal(_hgGet(m, 5, 5), 3);
});

test('undo takes back the paper with the picture: a paper change and a Koala picture\'s background', () => {
  const koala = new Uint8Array(10003);
  koala[1] = 0x60;
  koala[10002] = 5;
  // [mode, the step as the dialog takes it]
  const steps = [
    ['hi-res paper', false, (s) => hgSetPaper(s, 6)],
    ['multicolour paper', true, (s) => hgSetPaper(s, 6)],
    ['Koala import', false, (s) => _hgImportBytes(s, koala)],
  ];
  for (const [what, multi, step] of steps) {
    const s = createBitmapState();
    hgSetMulti(s, multi);
    hgSetPaper(s, 2);
    hgPushUndo(s);
    step(s);
    assert.notEqual(s.paper, 2, what);
    hgUndo(s);
    assert.deepEqual([s.paper, s.multi], [2, multi], `${what}: undone`);
    hgRedo(s);
    assert.notEqual(s.paper, 2, `${what}: redone`);
  }
});

test('after 41 undoable operations only 40 can be undone', () => {
  const s = createBitmapState();
  for (let i = 0; i < 41; i++) {
    hgPushUndo(s);
    _hgSet(s, i, 0, 1);
  }
  let n = 0;
  while (hgUndo(s)) n++;
  assert.equal(n, 40);
  assert.deepEqual([_hgGet(s, 0, 0), _hgGet(s, 1, 0)], [1, 0]);
});

test('shapes stay inside the picture; the filled oval takes the box pixels within the ellipse', () => {
  const s = createBitmapState();
  const pts = hgShapePoints(s, 'filloval', 0, 0, 4, 4);
  assert.ok(pts.some(([x, y]) => x === 2 && y === 0) && !pts.some(([x, y]) => x === 0 && y === 0));
  assert.ok(hgShapePoints(s, 'rect', -50, -50, 1000, 1000).every(([x, y]) => x >= 0 && x < 320 && y >= 0 && y < HG_H));
});

test('the loader text and the D64 extra', () => {
  const s = createBitmapState();
  const hi = _hgExportBlocks(s).split('\n');
  assert.equal(hi[6], '.loadfile "HIRES", 8, $2000');
  assert.deepEqual(hi.slice(9, 13), ['.for X, $FA, scr0', 'LDA $3F40,X', 'STA $0400,X', '.endf scr0']);
  assert.ok(!hi.includes('; Color RAM $4328 → $D800') && hi.includes('LDA #$08'));
  hgSetPaper(s, 11);
  hgSetMulti(s, true);
  const mc = _hgExportBlocks(s).split('\n');
  assert.deepEqual(mc.slice(mc.indexOf('.for X, $FA, col3'), mc.indexOf('.endf col3') + 1), ['.for X, $FA, col3', 'LDA $4616,X', 'STA $DAEE,X', '.endf col3']);
  assert.ok(mc.includes('LDA #$18') && mc.includes('LDA #$0B') && mc.at(-1) === 'JMP hires_loop');

  const state = { extras: [{ name: 'HIRES', bytes: [1] }, { name: 'MUSIC', bytes: [2] }] };
  // the notice and the loader's comments follow the interface language
  useLanguage('en');
  assert.equal(hgSaveToD64(s, state), 'HIRES (10000 bytes) added to the D64 extra files');
  assert.ok(_hgExportBlocks(s).startsWith('; Multicolor bitmap loader\n; 1) Export (.bin): put it on the D64 as HIRES\n'));
  useLanguage('de');
  assert.equal(hgSaveToD64(s, state), 'HIRES (10000 Byte) zu den Zusatzdateien des D64 hinzugefügt');
  assert.ok(_hgExportBlocks(s).startsWith('; Multicolor-Bitmap-Lader\n; 1) Exportieren (.bin): als HIRES auf das D64 legen\n'));
  useLanguage('en');
  hgSetMulti(s, false);
  hgSaveToD64(s, state);
  // a header-less file would land two bytes early: hi-res carries the load address too
  assert.deepEqual(state.extras.map((e) => [e.name, e.loadAddress, e.bytes.length]), [['MUSIC', undefined, 1], ['HIRES', '2000', 9000]]);
});

test('the drawn picture is the displayed colours, and a cell redraw touches only its cell', () => {
  const s = randomMulti(4, 6);
  const words = new Uint32Array(320 * 200);
  const palette = Uint32Array.from({ length: 16 }, (_, i) => 100 + i);
  hgDrawCells(s, words, palette);
  assert.deepEqual(Array.from(words, (w) => w - 100), Array.from(displayed(s)));
  hgSetMulti(s, false);
  words.fill(0);
  hgDrawCells(s, words, palette, [_hgSet(s, 100, 50, 3)]);
  const touched = [...words.keys()].filter((i) => words[i]);
  assert.equal(touched.length, 64);
  assert.equal(words[50 * 320 + 100], 103);
});

test('a picture\'s size is read from its header, before any decoding', () => {
  const be32 = (n) => [n >>> 24, (n >> 16) & 255, (n >> 8) & 255, n & 255];
  const png = [0x89, 0x50, 0x4e, 0x47, 13, 10, 26, 10, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52, ...be32(8000), ...be32(6000)];
  const gif = [0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x40, 0x01, 0xc8, 0x00];
  const bmp = [0x42, 0x4d, ...new Array(16).fill(0), 0x40, 0x01, 0, 0, 0x38, 0xff, 0xff, 0xff];
  // a JPEG: an APP0 segment first, then the frame header with height 200, width 320
  const jpeg = [0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0, 0xff, 0xc0, 0, 11, 8, 0, 200, 1, 64, 3, 0, 0, 0];
  const cases = [
    [png, { w: 8000, h: 6000 }], [gif, { w: 320, h: 200 }], [bmp, { w: 320, h: 200 }], [jpeg, { w: 320, h: 200 }],
    [[0xff, 0xd8, 0xff, 0xe0, 0, 16, 1, 2], null], [[0xff, 0xd8, 0x12, 0x34, 0, 0, 0, 0, 0, 0, 0, 0], null], [[1, 2, 3], null], [[], null],
  ];
  for (const [bytes, size] of cases) assert.deepEqual(pictureSize(Uint8Array.from(bytes)), size, bytes.slice(0, 4).join());
});
