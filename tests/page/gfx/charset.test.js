// The character set editor and the character canvas checked through a VIC-II
// decoder: every character operation in both modes, the canvas's coordinates
// and colour RAM rules, the saved files and what each editor loads.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { vicCell, vicScreen } from './vic-text.js';
import { charOps, buildCharsetFile, readCharsetFile } from '../../../page/js/gfx/charset-model.js';
import {
  createCanvasState, ccSetPixel, ccPixelColor, ccCharPixels, ccFill, ccStroke, ccCommitShape, ccLoad, ccCharsetFile, _ccExportMapColor,
  ccUndo, ccRedo, ccPushUndo, ccSetMulticolor, ccPickColor, ccSpray,
} from '../../../page/js/gfx/canvas-model.js';
import { _zkBuildBinWithMeta, _zkReadBinWithMeta } from '../../../page/js/gfx/bin-meta.js';
import { seededRandom } from '../../../page/js/gfx/paint-kit.js';

const SAMPLE = [0x81, 0x42, 0x24, 0x1b, 0xe4, 0x0f, 0xc6, 0x39];
const setWith = (code, rows) => {
  const data = new Uint8Array(2048);
  data.set(rows, code * 8);
  return data;
};
// the picture transform each operation must make, on the decoded cell
const mirror = (m) => m.map((r) => [...r].reverse());
const OPS = [
  ['invert (hi-res)', false, (d) => charOps.invert(d, 5), (m) => m.map((r) => r.map((c) => (c === 1 ? 6 : 1)))],
  ['flip horizontally', false, (d) => charOps.flipH(d, 5, false), mirror],
  ['flip horizontally (multicolour pairs)', true, (d) => charOps.flipH(d, 5, true), mirror],
  ['flip vertically', false, (d) => charOps.flipV(d, 5), (m) => [...m].reverse()],
  ['shift up', true, (d) => charOps.shift(d, 5, true, 'up'), (m) => [...m.slice(1), m[0]]],
  ['shift down', false, (d) => charOps.shift(d, 5, false, 'down'), (m) => [m[7], ...m.slice(0, 7)]],
  ['shift left', false, (d) => charOps.shift(d, 5, false, 'left'), (m) => m.map((r) => [...r.slice(1), r[0]])],
  ['shift right', false, (d) => charOps.shift(d, 5, false, 'right'), (m) => m.map((r) => [r[7], ...r.slice(0, 7)])],
  ['shift right (multicolour: one pair)', true, (d) => charOps.shift(d, 5, true, 'right'), (m) => m.map((r) => [...r.slice(6), ...r.slice(0, 6)])],
  ['shift left (multicolour: one pair)', true, (d) => charOps.shift(d, 5, true, 'left'), (m) => m.map((r) => [...r.slice(2), ...r.slice(0, 2)])],
  ['clear', true, (d) => charOps.clear(d, 5), (m) => m.map((r) => r.map(() => 6))],
];

test('each character operation changes the picture as the VIC-II shows it, and only that character', () => {
  for (const [name, mc, op, expect] of OPS) {
    const data = setWith(5, SAMPLE);
    data.set(SAMPLE, 6 * 8);
    const colour = mc ? 9 : 1;
    const regs = { multicolor: mc, bg: 6, mc1: 2, mc2: 7 };
    const before = vicCell(data, 5, colour, regs);
    op(data);
    assert.deepEqual(vicCell(data, 5, colour, regs), expect(before), name);
    assert.deepEqual([...data.subarray(48, 56)], SAMPLE, `${name}: neighbour untouched`);
  }
});

test('canvas pixels land where the VIC-II shows them, with the colour RAM rules of each mode', () => {
  for (const mc of [false, true]) {
    const s = createCanvasState();
    ccSetMulticolor(s, mc);
    const w = mc ? 64 : 128;
    const random = seededRandom(3);
    for (let i = 0; i < 400; i++) {
      ccPickColor(s, Math.floor(random() * 16));
      ccSetPixel(s, Math.floor(random() * w), Math.floor(random() * 128), mc ? Math.floor(random() * 4) : Math.floor(random() * 2));
    }
    ccCommitShape(s, 'oval', [3, 3], [w - 4, 120]);
    ccStroke(s, [0, 127], [w - 1, 0]);
    const pic = vicScreen({
      charset: s.data, codes: Array.from({ length: 256 }, (_, i) => i), colours: s.colorRam,
      cols: 16, rows: 16, multicolor: mc, bg: s.bg, mc1: s.mc1, mc2: s.mc2,
    });
    for (let y = 0; y < 128; y++) {
      for (let x = 0; x < 128; x++) {
        assert.equal(ccPixelColor(s, mc ? x >> 1 : x, y), pic[y][x], `${mc ? 'mc' : 'hires'} ${x},${y}`);
      }
    }
    // the canvas draws a character at a time: the same pixels
    for (let ch = 0; ch < 256; ch++) {
      const cell = ccCharPixels(s, ch);
      const want = pic.slice((ch >> 4) * 8, (ch >> 4) * 8 + 8).flatMap((row) => row.slice((ch & 15) * 8, (ch & 15) * 8 + 8));
      assert.deepEqual([...cell], want, `${mc ? 'mc' : 'hires'} character ${ch}`);
    }
  }
  // (x, y) is character (y div 8) x 16 + x div w, row y mod 8, column x mod w
  const s = createCanvasState();
  s.color = 2;
  ccSetPixel(s, 21, 19, 1);
  assert.equal(s.data[(2 * 16 + 2) * 8 + 3], 0x80 >> 5);
  assert.equal(s.colorRam[34], 2);
  ccSetPixel(s, 21, 19, 0);
  assert.equal(s.colorRam[34], 2, 'clearing keeps the colour');
  ccSetPixel(s, 128, 0, 1);
  ccSetPixel(s, -1, 0, 1);
  const m = createCanvasState();
  ccSetMulticolor(m, true);
  m.colorRam[0] = 8 | 5;
  m.color = 3;
  ccSetPixel(m, 1, 0, 1);
  assert.deepEqual([m.data[0], m.colorRam[0]], [0b00010000, 8 | 5]);
  ccSetPixel(m, 0, 0, 3);
  assert.deepEqual([m.data[0], m.colorRam[0]], [0b11010000, 8 | 3]);
});

test('a fill onto its own value changes nothing but leaves one undo entry; undo and redo restore', () => {
  const s = createCanvasState();
  ccPushUndo(s);
  assert.equal(ccFill(s, 10, 10, 0), 0);
  assert.equal(s.history.undo.length, 1);
  ccPushUndo(s);
  ccFill(s, 0, 0, 1);
  assert.ok(s.data.every((b) => b === 0xff));
  assert.ok(ccUndo(s));
  assert.ok(s.data.every((b) => b === 0));
  assert.ok(ccRedo(s));
  assert.ok(s.data.every((b) => b === 0xff));
});

test('seeded spray drops the count of its intensity in each mode', () => {
  for (const [mc, counts] of [[false, [3, 5, 8, 11, 15]], [true, [2, 4, 6, 9, 12]]]) {
    counts.forEach((n, i) => {
      const s = createCanvasState();
      ccSetMulticolor(s, mc);
      s.sprayIntensity = i + 1;
      assert.equal(ccSpray(s, 30, 60, seededRandom(i)).length, n);
    });
  }
});

test('the three saved files hold the layout a C64 program and the other editors read', () => {
  const data = setWith(65, SAMPLE);
  const charColors = Uint8Array.from({ length: 256 }, (_, i) => i % 16);
  const ce = _zkReadBinWithMeta(buildCharsetFile({ data, charColors, multicolor: true, fg: 3, bg: 0, mc1: 11, mc2: 12 }));
  assert.deepEqual([ce.manifest.kind, ce.payload.length, ce.extras.charColors.length], ['ce-charset', 2048, 256]);
  assert.deepEqual(ce.manifest.settings, { multicolor: true, fg: 3, bg: 0, mc1: 11, mc2: 12 });
  assert.deepEqual([...ce.payload], [...data]);

  const s = createCanvasState();
  s.data = data.slice();
  s.colorRam = charColors.slice();
  s.color = 3;
  ccSetMulticolor(s, true);
  const exported = Uint8Array.from(charColors, (c) => 8 | (c & 7));
  const cc = _zkReadBinWithMeta(ccCharsetFile(s));
  assert.equal(cc.manifest.kind, 'cc-charset');
  assert.deepEqual([...cc.payload], [...data]);
  assert.deepEqual([...cc.extras.color], [...exported]);
  assert.deepEqual([...cc.extras.charColors], [...exported]);
  assert.deepEqual(Object.keys(cc.manifest.settings), ['multicolor', 'fg', 'bg', 'mc1', 'mc2']);

  const bytes = _ccExportMapColor(s);
  const map = _zkReadBinWithMeta(bytes);
  assert.equal(map.manifest.kind, 'cc-map');
  assert.deepEqual([...map.payload.subarray(0, 256)], Array.from({ length: 256 }, (_, i) => i));
  assert.deepEqual([...map.payload.subarray(256)], [...exported]);
  assert.deepEqual(map.manifest.extras.map((e) => e.id), ['charset', 'charColors']);
  assert.deepEqual([...map.extras.charset], [...data]);
  assert.match(new TextDecoder().decode(bytes), /"settings":\{"multicolor":true,"bgColor":6,"mc1Color":5,"mc2Color":13\}/);
});

const file = (payload, kind, settings, extras) => _zkBuildBinWithMeta(payload, { kind, settings, extras });
const LOADS = [
  ['a raw 1000-byte file fills characters 0-124 and clears the rest', new Uint8Array(1000).fill(0xaa),
    { filled: 125, colours: new Array(256).fill(14), settings: null }],
  ['a ce-charset file with its colours and settings', file(new Uint8Array(2048).fill(1), 'ce-charset', { multicolor: true, fg: 5, bg: 0, mc1: 2, mc2: 3 }, { charColors: new Array(256).fill(9) }),
    { filled: 256, colours: new Array(256).fill(9), settings: { multicolor: true, fg: 5, bg: 0, mc1: 2, mc2: 3 } }],
  ['a cc-charset file takes charColors before color', file(new Uint8Array(2048).fill(1), 'cc-charset', { multicolor: false, fg: 1, bg: 6, mc1: 5, mc2: 13 }, { color: new Array(256).fill(4), charColors: new Array(256).fill(7) }),
    { filled: 256, colours: new Array(256).fill(7), settings: { multicolor: false, fg: 1, bg: 6, mc1: 5, mc2: 13 } }],
  ['another kind: colours from color, settings left alone', file(new Uint8Array(16).fill(1), 'other', { multicolor: true }, { color: [1, 2, 3] }),
    { filled: 2, colours: [1, 2, 3, ...new Array(253).fill(14)], settings: null }],
];

test('the character set editor loads raw files, its own files and the canvas files', () => {
  for (const [name, bytes, want] of LOADS) {
    const got = readCharsetFile(bytes);
    const filled = got.data.findIndex((b) => b === 0);
    assert.equal(filled === -1 ? 256 : filled / 8, want.filled, name);
    assert.deepEqual([...got.charColors], want.colours, name);
    assert.deepEqual(got.settings, want.settings, name);
  }
});

test('the canvas loads a map file with its charset, colours by precedence and settings', () => {
  const payload = new Uint8Array(512);
  payload.fill(3, 256);
  const charset = new Uint8Array(2048).fill(0x55);
  const s = createCanvasState();
  ccLoad(s, file(payload, 'cc-map', { multicolor: true, bgColor: 1, mc1Color: 2, mc2Color: 4 }, { charset }));
  assert.deepEqual([s.data[0], s.colorRam[0], s.multicolor, s.bg, s.mc1, s.mc2], [0x55, 3, true, 1, 2, 4]);
  ccLoad(s, file(payload, 'cc-map', {}, { charset, color: new Array(256).fill(5) }));
  assert.equal(s.colorRam[9], 5);
  ccLoad(s, file(payload, 'cc-map', {}, { charset, color: new Array(256).fill(5), charColors: new Array(256).fill(6) }));
  assert.equal(s.colorRam[9], 6);
  assert.equal(s.history.undo.length, 3);
  for (const hostile of [new Uint8Array(0), new Uint8Array(5 << 20), file([1], 'cc-map', { multicolor: 'yes', bgColor: 'x' }, { charset: [1] })]) {
    ccLoad(s, hostile);
  }
  assert.equal(s.multicolor, true, 'a setting of the wrong type is ignored');
});
