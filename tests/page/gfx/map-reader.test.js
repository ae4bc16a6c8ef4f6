// A map file written by the editors' file writer reads in the Orvane compiler's
// `map load` with its codes, colours, mode flag and background colours.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { _zkBuildBinWithMeta } from '../../../page/js/gfx/bin-meta.js';
import { hasDataTool, MISSING_DATA_TOOL, readDataFile } from '../support/orvane-data.js';

const codes = Array.from({ length: 1000 }, (_, i) => (i * 7) & 255);
const colours = Array.from({ length: 1000 }, (_, i) => (i * 3) & 255);

test('the compiler reads a me-map with its codes, colours, flags and bg colours', { skip: !hasDataTool() && MISSING_DATA_TOOL }, () => {
  const CASES = [
    ['codes with a colour extra, multicolour', [codes, { color: colours }], { multicolor: true, bgColor: 11, mc1Color: 2, mc2Color: 9 }, 3],
    ['codes and colours in the payload, hi-res', [[...codes, ...colours], {}], { multicolor: false, bgColor: 0, mc1Color: 15, mc2Color: 1 }, 1],
  ];
  for (const [name, [payload, extras], settings, flags] of CASES) {
    const got = readDataFile('map', _zkBuildBinWithMeta(payload, { kind: 'me-map', settings, extras }), 'map.bin');
    assert.deepEqual(got.messages, [], name);
    assert.equal(got.statement, 'map load', name);
    assert.deepEqual([got.width, got.height, got.flags], [40, 25, flags], name);
    assert.deepEqual(got.bg, [settings.bgColor, settings.mc1Color, settings.mc2Color], name);
    assert.deepEqual(got.chars, codes, name);
    assert.deepEqual(got.colors, colours.map((c) => c & 15), name);
  }
  const odd = readDataFile('map', _zkBuildBinWithMeta(codes, { kind: 'ce-charset' }), 'x.bin');
  assert.equal(odd.statement, null);
  assert.match(odd.messages.join('\n'), /is neither NQMP nor a Quorvel map binary/);
});

test('the map editor\'s saved maps read in the compiler as the editor composed them', { skip: !hasDataTool() && MISSING_DATA_TOOL }, async () => {
  const { createMapState, meSetCell, meAddLayer, _meComposite, _meExport } = await import('../../../page/js/gfx/map-model.js');
  for (const [mc, custom] of [[false, false], [true, true], [true, false]]) {
    const s = createMapState();
    for (let i = 0; i < 1000; i += 3) meSetCell(s, i % 40, Math.floor(i / 40), i & 255, (i * 5) & 15);
    meAddLayer(s, 'Layer 1');
    for (let i = 0; i < 1000; i += 7) meSetCell(s, i % 40, Math.floor(i / 40), 0x41, 8 | (i & 7));
    Object.assign(s, { multicolor: mc, bg: 9, mc1: 10, mc2: 11 });
    if (custom) Object.assign(s, { charSource: 'custom', customData: new Uint8Array(2048).fill(0x99), customColors: new Uint8Array(256).fill(1) });
    const comp = _meComposite(s);
    for (const kind of ['bin', 'bin-color']) {
      const out = _meExport(s, kind);
      const got = readDataFile('map', out.bytes, out.fileName);
      const name = `${kind} ${mc ? 'multicolour' : 'hi-res'}${custom ? ', custom set' : ''}`;
      assert.deepEqual(got.messages, [], name);
      assert.deepEqual([got.width, got.height, got.flags, got.bg], [40, 25, mc ? 3 : 1, [9, 10, 11]], name);
      assert.deepEqual(got.chars, [...comp.screen], name);
      assert.deepEqual(got.colors, [...comp.color].map((c) => c & 15), name);
    }
  }
});
