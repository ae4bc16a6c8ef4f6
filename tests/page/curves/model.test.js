// The curve generator's sampling, combination, table file and text, held
// against an independent model of the formulas.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  _CG_STATE, _cgResetState, _cgGenerateSamples, _cgCombine, _cgSampleCurve, _cgRefMax, _cgSamplesToBin, _cgLoadBinBytes,
  _cgFormatBytes, _CG_CURVES,
} from '../../../page/js/curves/model.js';
import { referenceTable, CURVE_NAMES, combine } from './reference-curves.js';

beforeEach(_cgResetState);

const sample = (settings) => {
  _cgResetState();
  Object.assign(_CG_STATE, settings);
  return Array.from(_cgGenerateSamples());
};
const reference = (settings) => referenceTable({ ..._CG_STATE, ...settings });

function firstDifference(settings) {
  const got = sample(settings);
  const want = reference(settings);
  if (got.length !== want.length) return `length ${got.length}, want ${want.length}`;
  const i = got.findIndex((v, k) => v !== want[k]);
  return i < 0 ? null : `entry ${i}: ${got[i]}, want ${want[i]}`;
}

test('the library holds the 17 curves of the independent model', () => {
  assert.deepEqual(Object.keys(_CG_CURVES).sort(), [...CURVE_NAMES].sort());
});

test('every curve agrees with the independent model over counts, depths, cycles, phases and mirrored ranges', () => {
  const counts = [2, 3, 100, 256, 512, 4096];
  const shapes = [
    { cycles: 1, phase: 270 }, { cycles: 0.125, phase: 0 }, { cycles: 16, phase: 360 }, { cycles: 2.375, phase: 45 },
  ];
  const ranges = (bits) => (bits === 16 ? [[0, 320], [320, 0], [17, 300]] : [[0, 255], [255, 0], [40, 200]]);
  for (const curve of CURVE_NAMES) {
    for (const bits of [8, 16]) {
      for (const count of counts) {
        shapes.forEach((shape, k) => {
          const [start, end] = ranges(bits)[k % 3];
          const settings = { curve, bits, count, start, end, ...shape };
          assert.equal(firstDifference(settings), null, JSON.stringify(settings));
        });
      }
    }
  }
});

test('the six combinations at amounts 0, 50 and 100 agree with the independent model', () => {
  for (const combineMode of ['mix', 'add', 'mul', 'min', 'max', 'sub']) {
    for (const mix of [0, 50, 100]) {
      for (const curve2 of ['sine', 'cosine', 'linear', 'triangle', 'sawtooth', 'easeOutQuad', 'easeInOutCubic']) {
        const settings = { curve: 'easeOutBounce', combine: true, combineMode, mix, curve2, curve2Cycles: 3, curve2Phase: 90, count: 256 };
        assert.equal(firstDifference(settings), null, JSON.stringify(settings));
      }
    }
  }
});

test('a seeded random sample of settings agrees with the independent model', () => {
  let seed = 0x2545f491;
  const rnd = () => {
    seed ^= seed << 13;
    seed ^= seed >>> 17;
    seed ^= seed << 5;
    return (seed >>> 0) / 4294967296;
  };
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  for (let k = 0; k < 300; k++) {
    const bits = pick([8, 16]);
    const settings = {
      curve: pick(CURVE_NAMES), bits, count: 2 + Math.floor(rnd() * 600),
      start: Math.floor(rnd() * 330), end: Math.floor(rnd() * 330),
      cycles: 0.125 * (1 + Math.floor(rnd() * 128)), phase: Math.floor(rnd() * 361),
      combine: rnd() < 0.5, curve2: pick(CURVE_NAMES), combineMode: pick(['mix', 'add', 'mul', 'min', 'max', 'sub']),
      mix: Math.floor(rnd() * 101), curve2Cycles: 0.125 * (1 + Math.floor(rnd() * 128)), curve2Phase: Math.floor(rnd() * 361),
    };
    assert.equal(firstDifference(settings), null, JSON.stringify(settings));
  }
});

test('the defaults give the sine from 128 down to 0, back to 127 and up to 255', () => {
  const table = sample({});
  assert.equal(table.length, 256);
  assert.deepEqual([0, 64, 128, 192].map((i) => table[i]), [128, 0, 127, 255]);
});

test('a start above the end mirrors the table', () => {
  const up = sample({ curve: 'easeInCubic', count: 100 });
  const down = sample({ curve: 'easeInCubic', count: 100, start: 255, end: 0 });
  assert.deepEqual(down, up.map((v) => 255 - v));
});

test('counts, starts and ends are whole numbers within their limits', () => {
  for (const [settings, length, first, last] of [
    [{ count: 1, curve: 'linear' }, 2, 0, 128],
    [{ count: 5000, curve: 'linear' }, 4096, 0, 255],
    [{ count: 99.9, curve: 'linear' }, 99, 0, 252],
    [{ curve: 'linear', count: 4, start: -40, end: 999 }, 4, 0, 191],
    [{ curve: 'linear', count: 4, start: -40, end: 999, bits: 16 }, 4, 0, 240],
  ]) {
    const table = sample(settings);
    assert.deepEqual([table.length, table[0], table.at(-1)], [length, first, last], JSON.stringify(settings));
  }
});

test('a cyclic curve reads the fractional part of t times cycles, also for a negative product', () => {
  for (const cycles of [-1, -0.375, -3.25]) {
    for (const t of [0, 0.1, 0.3, 0.75, 0.999]) {
      const p = t * cycles;
      const f = p - Math.floor(p);
      assert.equal(_cgSampleCurve('sawtooth', t, 0, cycles), f < 1 ? f : 0, `t ${t}, cycles ${cycles}`);
      const v = _cgSampleCurve('sawtooth', t, 0, cycles);
      assert.ok(v >= 0 && v < 1);
    }
  }
  // a product a hair below 0 must not come out as 1
  assert.equal(_cgSampleCurve('sawtooth', 1e-17, 0, -1), 0);
  // an unknown name is the sine
  assert.equal(_cgSampleCurve('nope', 0.25, 0, 1), _cgSampleCurve('sine', 0.25, 0, 1));
});

test('the combination table, with the amount clamped to 0-1', () => {
  const rows = [
    ['mix', 0.2, 0.8, 0.5, 0.5], ['add', 0.7, 0.8, 0.5, 1], ['add', 0.2, 0.4, 0.5, 0.4],
    ['mul', 0.5, 0.5, 1, 0.25], ['mul', 0.5, 0.5, 0, 0.5], ['min', 0.6, 0.2, 0.5, 0.4],
    ['max', 0.3, 0.8, 0.5, 0.4], ['sub', 0.3, 0.8, 0.5, 0], ['sub', 0.9, 0.4, 0.5, 0.7],
    ['mix', 0.2, 0.8, 7, 0.8], ['mix', 0.2, 0.8, -3, 0.2], ['other', 0.2, 0.8, 0.25, 0.35],
  ];
  for (const [mode, a, b, amount, want] of rows) {
    assert.ok(Math.abs(_cgCombine(a, b, mode, amount) - want) < 1e-12, `${mode} ${a} ${b} ${amount}`);
    assert.equal(_cgCombine(a, b, mode, amount), combine(a, b, mode, amount));
  }
});

test('16-bit: the range reaches 320 and the high bytes are 1 exactly where a value exceeds 255', () => {
  assert.equal(_cgRefMax(), 255);
  const table = sample({ bits: 16, end: 320 });
  assert.equal(_cgRefMax(), 320);
  assert.equal(Math.max(...table), 320);
  const bin = _cgSamplesToBin();
  assert.equal(bin.length, 2 * table.length);
  table.forEach((v, i) => {
    assert.equal(bin[i], v & 255);
    assert.equal(bin[table.length + i], v > 255 ? 1 : 0);
  });
});

test('the raw table loads back in either depth; 7 bytes in 16-bit give 3 values', () => {
  for (const bits of [8, 16]) {
    const table = sample({ bits, end: bits === 16 ? 320 : 255, count: 37, curve: 'easeInOutBounce' });
    const bin = _cgSamplesToBin();
    _cgResetState();
    _CG_STATE.bits = bits;
    assert.deepEqual(_cgLoadBinBytes(bin), { ok: true, n: 37 });
    assert.deepEqual(Array.from(_CG_STATE.samples), table);
    assert.equal(_CG_STATE.count, 37);
    assert.equal(_CG_STATE.samples2, null);
  }
  _cgResetState();
  _CG_STATE.bits = 16;
  assert.deepEqual(_cgLoadBinBytes([1, 2, 3, 1, 0, 1, 99]), { ok: true, n: 3 });
  assert.deepEqual(Array.from(_CG_STATE.samples), [1 | 256, 2, 3 | 256]);
});

test('files that cannot be a table are refused and the table stays', () => {
  const rows = [
    [8, [], 'cgEmptyBin'], [8, [7], 'cgEmptyBin'], [16, [1, 0], 'cgEmptyBin'], [16, [5, 6, 0], 'cgEmptyBin'],
    [16, [10, 65, 20, 0, 1, 0], 'cgBinOutOfRange', { index: 1, value: 321 }],
    [16, [0, 0, 0, 2, 0, 0], 'cgBinOutOfRange', { index: 0, value: 512 }],
    [8, new Uint8Array(4097), 'cgBinTooLong', { n: 4097, max: 4096 }],
  ];
  for (const [bits, bytes, key, values] of rows) {
    const before = sample({ bits });
    const result = _cgLoadBinBytes(bytes);
    assert.equal(result.ok, false);
    assert.equal(result.key, key);
    if (values) assert.deepEqual(result.values, values);
    assert.deepEqual(Array.from(_CG_STATE.samples), before);
    assert.equal(_CG_STATE.count, 256);
  }
  // 320 itself is a sprite X the table can hold
  _CG_STATE.bits = 16;
  assert.equal(_cgLoadBinBytes([64, 64, 1, 1]).ok, true);
});

test('the table text: header, label, cells per line in hex or decimal; nothing without a table', () => {
  assert.equal(_cgFormatBytes(), '');
  sample({ count: 20, curve: 'linear', perLine: 8, label: '  ' });
  const text = _cgFormatBytes().split('\n');
  assert.deepEqual(text.slice(0, 8), [
    '; -----------------------------------------------',
    '; Curve Editor - Linear',
    '; Range: 0..242   Count: 20 bytes',
    '; X (index): 0..19  ->  Y (value): table[X]',
    '; Usage:  LDX #index  /  LDA table,X  -> value in A',
    '; -----------------------------------------------',
    'table:',
    '    .byte $00, $0D, $1A, $26, $33, $40, $4D, $59',
  ]);
  assert.equal(text.length, 10);
  Object.assign(_CG_STATE, { base: 'dec', perLine: 0, combine: true, combineMode: 'max', mix: 25 });
  _cgGenerateSamples();
  const dec = _cgFormatBytes().split('\n');
  assert.equal(dec[1], '; Curve Editor - Linear + Cosine');
  assert.equal(dec[5], '; Combine: max - Amount 25%');
  assert.equal(dec.filter((l) => l.startsWith('    .byte ')).length, 20);
  assert.match(dec.at(-1), /^ {4}\.byte \d+$/);
});
