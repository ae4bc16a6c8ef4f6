// The screen map's model: layers drawn together but exported from the top, the
// saved files against their layout, the copy texts, what each load takes (hostile
// files included), the layer rules, fill, paste at the edges, undo and shapes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  createMapState, meSetCell, meCellPixels, _meComposite, _meExport, meLoadMap, meLoadCharset, meLoadCharsetFromEditor,
  meLoadColorMap, meAddLayer, meDeleteLayer, meRenameLayer, meFlatten, meFill, meFillAll, mePick, meCopy, mePaste, mePushUndo,
  meUndo, meRedo, meShapeCells, meCommitShape, meSelectTile, activeLayer, _ME_EMPTY,
} from '../../../page/js/gfx/map-model.js';
import { _zkBuildBinWithMeta, _zkReadBinWithMeta } from '../../../page/js/gfx/bin-meta.js';
import { buildCharsetFile } from '../../../page/js/gfx/charset-model.js';
import { createCanvasState, _ccExportMapColor } from '../../../page/js/gfx/canvas-model.js';

// two glyphs that share no pixel: tile 1 the left half, tile 2 the bottom row
const GLYPHS = { 1: [0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0], 2: [0, 0, 0, 0, 0, 0, 0, 0xff] };
const glyph = (t) => GLYPHS[t] ?? new Array(8).fill(0);
const customSet = () => Uint8Array.from({ length: 2048 }, (_, i) => (i * 13) & 255);

test('two visible layers draw both tiles in a cell while the export keeps the upper one', () => {
  const s = createMapState();
  meSetCell(s, 3, 2, 1, 7);
  meAddLayer(s, 'Layer 1');
  meSetCell(s, 3, 2, 2, 10);
  const px = meCellPixels(s, 2 * 40 + 3, glyph);
  assert.deepEqual([px[0], px[4], px[56], px[60]], [7, 6, 10, 10]);
  assert.deepEqual([_meComposite(s).screen[83], _meComposite(s).color[83]], [2, 10]);
  s.layers[1].visible = false;
  assert.deepEqual([_meComposite(s).screen[83], meCellPixels(s, 83, glyph)[60]], [1, 6]);
  // a multicolour tile needs colour bit 3: pairs give nothing, mc1, mc2, colour AND 7
  const m = createMapState();
  m.multicolor = true;
  GLYPHS[3] = [0b00011011, 0, 0, 0, 0, 0, 0, 0];
  meSetCell(m, 0, 0, 3, 8 | 2);
  assert.deepEqual([...meCellPixels(m, 0, glyph).subarray(0, 8)], [6, 6, 5, 5, 13, 13, 2, 2]);
  meSetCell(m, 0, 0, 3, 2);
  assert.deepEqual([...meCellPixels(m, 0, glyph).subarray(0, 8)], [6, 6, 6, 2, 2, 6, 2, 2]);
});

function sampleMap(custom) {
  const s = createMapState();
  for (let i = 0; i < 1000; i++) meSetCell(s, i % 40, Math.floor(i / 40), (i * 7) & 255, i % 16);
  s.multicolor = true;
  Object.assign(s, { bg: 0, mc1: 11, mc2: 12 });
  if (custom) {
    s.charSource = 'custom';
    s.customData = customSet();
    s.customColors = Uint8Array.from({ length: 256 }, (_, i) => i & 15);
  }
  return s;
}

test('the saved files hold the layout a C64 program and the compiler read', () => {
  const rom = sampleMap(false);
  const comp = _meComposite(rom);
  const bin = _meExport(rom, 'bin');
  assert.equal(bin.fileName, 'map.bin');
  const bytes = bin.bytes;
  assert.deepEqual([...bytes.subarray(0, 1000)], [...comp.screen]);
  assert.deepEqual([...bytes.subarray(1000, 2000)], [...comp.color]);
  assert.match(new TextDecoder().decode(bytes.subarray(2000)),
    /^\{"version":1,"kind":"me-map","baseLength":1000,"settings":\{"multicolor":true,"bgColor":0,"mc1Color":11,"mc2Color":12,"charSource":"rom"\}/);

  const custom = sampleMap(true);
  const cbin = _zkReadBinWithMeta(_meExport(custom, 'bin').bytes);
  // the custom set and its colours come first, then the map's colours
  assert.deepEqual(cbin.manifest.extras.map((e) => [e.id, e.offset, e.length]), [['charset', 0, 2048], ['charColors', 2048, 256], ['color', 2304, 1000]]);
  const raw = _meExport(custom, 'bin').bytes;
  assert.deepEqual([...raw.subarray(1000, 3048)], [...customSet()]);
  assert.deepEqual([...raw.subarray(3304, 4304)], [..._meComposite(custom).color]);
  assert.deepEqual([...cbin.extras.charset], [...customSet()]);

  const withColour = _zkReadBinWithMeta(_meExport(custom, 'bin-color').bytes);
  assert.equal(_meExport(custom, 'bin-color').fileName, 'map-color.bin');
  assert.deepEqual([...withColour.payload], [..._meComposite(custom).screen, ..._meComposite(custom).color]);
  assert.deepEqual(withColour.manifest.extras.map((e) => e.id), ['charset', 'charColors']);

  meAddLayer(custom, 'Layer 1');
  meSetCell(custom, 0, 0, 9);
  assert.deepEqual([_meExport(custom, 'layer-bin').fileName, _meExport(custom, 'layer-bin').bytes.length, _meExport(custom, 'layer-bin').bytes[0]], ['layer-1.bin', 1000, 9]);
  const all = _meExport(custom, 'layers-bin');
  assert.deepEqual([all.fileName, all.bytes.length, all.bytes[1000], all.bytes[1001]], ['layers.bin', 2000, 9, _ME_EMPTY]);
});

test('the copy texts are 25 lines of 40 values, commas between lines', () => {
  const s = sampleMap(false);
  const text = _meExport(s, 'screen').text;
  const lines = text.split('\n');
  assert.equal(lines.length, 26);
  assert.equal(lines[25], '');
  assert.ok(lines.slice(0, 24).every((l) => l.endsWith(',')));
  assert.ok(!lines[24].endsWith(','));
  assert.equal(lines[0].split(', ').length, 40);
  assert.ok(lines[0].startsWith('$00, $07, $0E'));
  assert.ok(_meExport(s, 'color').text.startsWith('$00, $01, $02'));
  assert.ok(_meExport(s, 'layer-screen').text.startsWith('$00, $07'));
});

const bin = (payload, kind, settings, extras) => _zkBuildBinWithMeta(payload, { kind, settings, extras });

test('maps load codes, colours by what the file holds, settings and the custom set', () => {
  const codes = Array.from({ length: 1000 }, (_, i) => i & 255);
  const colours = Array.from({ length: 1000 }, (_, i) => (i & 255) | 0x30);
  const CASES = [
    ['2000-byte payload', bin([...codes, ...colours], 'me-map', { bgColor: 1 }), { c0: 0x30 & 15, c5: 5, bg: 1, src: 'rom' }],
    ['color extra', bin(codes, 'me-map', { charSource: 'rom' }, { color: colours }), { c0: 0, c5: 5, bg: 6, src: 'rom' }],
    ['colour map under 1000 bytes ignored', bin(codes, 'other', {}, { color: colours.slice(0, 999) }), { c0: 14, c5: 14, bg: 6, src: 'rom' }],
    ['custom set, colours first (earlier files)', bin(codes, 'me-map', { charSource: 'custom', multicolor: true, mc1Color: 2 }, { color: colours, charset: customSet(), charColors: [3] }), { c0: 0, c5: 5, bg: 6, src: 'custom', mc: true }],
    ['custom set, colours last', bin(codes, 'me-map', { charSource: 'custom', multicolor: true }, { charset: customSet(), charColors: [3], color: colours }), { c0: 0, c5: 5, bg: 6, src: 'custom', mc: true }],
    ['hostile', bin(new Uint8Array(5000).fill(1), 'me-map', { multicolor: 'yes', bgColor: 'red', mc1Color: -1, charSource: 'custom' }, { color: [1, 2], charset: [9], charColors: [] }), { c0: 1, c5: 1, bg: 6, src: 'custom' }],
  ];
  for (const [name, file, want] of CASES) {
    const s = createMapState();
    meLoadMap(s, file);
    const layer = activeLayer(s);
    assert.equal(layer.screen[5], name === 'hostile' ? 1 : 5, name);
    assert.deepEqual([layer.color[0], layer.color[5], s.bg, s.charSource, s.multicolor], [want.c0, want.c5, want.bg, want.src, !!want.mc], name);
  }
  const saved = sampleMap(true);
  const back = createMapState();
  meLoadMap(back, _meExport(saved, 'bin').bytes);
  assert.deepEqual([[...activeLayer(back).color], [...back.customData]], [[..._meComposite(saved).color], [...customSet()]], 'a saved map.bin loads back');
  const s = createMapState();
  meLoadMap(s, bin(codes, 'me-map', { charSource: 'custom' }, { charset: customSet(), charColors: [3, 4] }));
  assert.deepEqual([s.customData[13], s.customColors[1], s.customColors[2]], [customSet()[13], 4, 14], 'missing colours take the selected colour');
  meLoadMap(s, bin(codes, 'me-map', { charSource: 'rom' }));
  assert.equal(s.charSource, 'rom');
  meLoadMap(s, new Uint8Array(12));
  assert.deepEqual([activeLayer(s).screen[0], activeLayer(s).screen[12]], [0, _ME_EMPTY], 'a short raw file, the rest blank');
});

test('the canvas\'s 16 x 16 map lands as a block at the top left with its colours and set', () => {
  const cc = createCanvasState();
  cc.colorRam = Uint8Array.from({ length: 256 }, (_, i) => i & 15);
  cc.data = customSet();
  const s = createMapState();
  meLoadMap(s, _ccExportMapColor(cc));
  const layer = activeLayer(s);
  assert.deepEqual([layer.screen[0], layer.screen[15], layer.screen[40], layer.screen[16], layer.screen[15 * 40 + 15], layer.screen[16 * 40]], [0, 15, 16, _ME_EMPTY, 255, _ME_EMPTY]);
  assert.deepEqual([layer.color[41], layer.color[15 * 40 + 15]], [17 & 15, 255 & 15]);
  assert.deepEqual([s.charSource, s.customData[100]], ['custom', customSet()[100]]);
});

test('charsets load from both editors\' files and from the editor, and a colour map needs 1000 bytes', () => {
  const s = createMapState();
  meLoadCharset(s, buildCharsetFile({ data: customSet(), charColors: new Array(256).fill(9), multicolor: true, fg: 1, bg: 2, mc1: 3, mc2: 4 }));
  assert.deepEqual([s.charSource, s.customColors[0], s.bg, s.mc1, s.mc2], ['custom', 9, 2, 3, 4]);
  const cc = createCanvasState();
  cc.bg = 11;
  cc.colorRam.fill(5);
  const t = createMapState();
  meLoadCharset(t, bin(cc.data, 'cc-charset', { multicolor: false, bg: 11, mc1: 1, mc2: 2 }, { color: new Array(256).fill(5) }));
  assert.deepEqual([t.customColors[7], t.bg], [5, 11]);
  meSelectTile(t, 7);
  assert.equal(t.color, 5, 'a custom set\'s tile brings its colour');
  const u = createMapState();
  assert.equal(meLoadCharsetFromEditor(u, null), false);
  assert.equal(u.charSource, 'rom');
  assert.equal(meLoadCharsetFromEditor(u, { data: customSet(), charColors: new Uint8Array(256).fill(3), multicolor: true, bg: 0, mc1: 1, mc2: 2 }), true);
  assert.deepEqual([u.charSource, u.multicolor, u.mc2], ['custom', true, 2]);
  assert.equal(meLoadColorMap(u, new Uint8Array(999).fill(1)), false);
  assert.equal(meLoadColorMap(u, new Uint8Array(1000).fill(0x21)), true);
  assert.equal(activeLayer(u).color[999], 1);
});

test('layer rules: the only layer stays, deleting the active top activates the new top, flatten, rename', () => {
  const s = createMapState();
  assert.equal(meDeleteLayer(s, 0), false);
  meAddLayer(s, 'Layer 1');
  meAddLayer(s, 'Layer 2');
  assert.equal(s.active, 2);
  assert.equal(meDeleteLayer(s, 2), true);
  assert.deepEqual([s.active, s.layers.length], [1, 2]);
  assert.equal(meRenameLayer(s, 1, '   '), false);
  assert.equal(meRenameLayer(s, 1, 'Title'), true);
  meSetCell(s, 0, 0, 5, 2);
  s.active = 0;
  meSetCell(s, 1, 0, 6, 3);
  assert.equal(meFlatten(s), true);
  assert.deepEqual([s.layers.length, s.layers[0].name, s.layers[0].screen[0], s.layers[0].screen[1]], [1, 'Background', 5, 6]);
  assert.equal(meFlatten(s), false);
});

test('fill, fill all, pick, paste clipped at the edges, and 61 operations keep 60', () => {
  const s = createMapState();
  s.tile = _ME_EMPTY;
  assert.equal(meFill(s, 5, 5), 1, 'fill from the selected tile sets one cell');
  s.tile = 3;
  s.color = 4;
  assert.equal(meFill(s, 5, 5), 1000);
  meSetCell(s, 2, 2, 9, 1);
  mePick(s, 2, 2);
  assert.deepEqual([s.tile, s.color], [9, 1]);
  s.selection = { x0: 0, y0: 0, x1: 0, y1: 0 };
  assert.equal(meCopy(s), false, 'a single cell is no selection to copy');
  s.tile = _ME_EMPTY;
  meFillAll(s);
  meSetCell(s, 1, 0, 7, 2);
  s.selection = { x0: 0, y0: 0, x1: 2, y1: 1 };
  assert.equal(meCopy(s), true);
  meSetCell(s, 39, 24, 8, 8);
  mePaste(s, 38, 23, true);
  const layer = activeLayer(s);
  assert.deepEqual([layer.screen[23 * 40 + 39], layer.screen[24 * 40 + 39], layer.screen[23 * 40 + 38]], [7, 8, _ME_EMPTY]);
  mePaste(s, 38, 23, false);
  assert.equal(layer.screen[24 * 40 + 39], _ME_EMPTY);
  mePaste(s, -1, 0, false);
  assert.equal(layer.screen[0], 7);

  const h = createMapState();
  for (let i = 0; i < 61; i++) {
    mePushUndo(h);
    meSetCell(h, i % 40, 0, i);
  }
  let n = 0;
  while (meUndo(h)) n++;
  assert.equal(n, 60);
  assert.equal(activeLayer(h).screen[0], 0);
  assert.ok(meRedo(h));
  mePushUndo(h);
  assert.equal(meRedo(h), false);
});

test('lines, rects and circles over cells; a box of zero width gives a line', () => {
  assert.deepEqual(meShapeCells('line', [0, 0], [3, 1]), [[0, 0], [1, 0], [2, 1], [3, 1]]);
  assert.equal(meShapeCells('rect', [1, 1], [4, 3]).length, 10);
  assert.deepEqual(meShapeCells('circle', [5, 2], [5, 6]).map(([x, y]) => `${x},${y}`).sort(), ['5,2', '5,3', '5,4', '5,5', '5,6']);
  assert.deepEqual(meShapeCells('rect', [38, 23], [45, 30]).every(([x, y]) => x < 40 && y < 25), true);
  const c = meShapeCells('circle', [0, 0], [10, 10]);
  assert.ok(c.some(([x, y]) => x === 10 && y === 5) && c.some(([x, y]) => x === 5 && y === 0));
  const s = createMapState();
  meCommitShape(s, 'line', [0, 0], [39, 24]);
  assert.deepEqual([activeLayer(s).screen[0], activeLayer(s).screen[999]], [1, 1]);
});
