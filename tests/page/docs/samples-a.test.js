// Sample programs basic-colors to hello-loop-demo on the test machine: each
// does what its header comment says. (That every sample file is made from its
// source and builds is checked for all of them in build/samples.test.js.)
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { runSample, hasSim, MISSING_SIM } from '../support/sample-machine.js';

const NAMES = [
  'basic-colors', 'clear-screen', 'label-border', 'text-demo', 'lowercase-text-demo', 'macro-demo', 'sprite-demo',
  'setpixel-demo', 'bitmap-demo', 'macro-test', 'loop-demo', 'hello-loop-demo',
];

const line = (r, row) => r.screen[row].trimEnd();
const codes = (r, row, from, n) => r.screenCodes.slice(row * 40 + from, row * 40 + from + n);
const colours = (r, row, from, n) => r.colors.slice(row * 40 + from, row * 40 + from + n);
const ram = (r, from, n) => Array.from({ length: n }, (_, i) => r.memory(from + i));
const nibble = (v) => v & 15;
const FRAME = 63 * 312;

// The pixels of the line (n, n), n = 0..199, in a bitmap at $2000.
function diagonalBitmap() {
  const bitmap = new Array(8000).fill(0);
  for (let n = 0; n < 200; n++) bitmap[(n >> 3) * 320 + (n & 0xF8) + (n & 7)] |= 0x80 >> (n & 7);
  return bitmap;
}

// What each sample claims, and what the test machine shows of it.
const RUNS = [
  {
    name: 'basic-colors', claim: 'border black, background dark grey',
    check(r) {
      assert.deepEqual([nibble(r.vic[0x20]), nibble(r.vic[0x21])], [0, 11]);
    },
  },
  {
    name: 'clear-screen', claim: 'the stars are cleared away, colour RAM and cursor light green',
    options: { dumps: [[0x0286, 0x0286]] },
    check(r) {
      assert.ok(r.screenCodes.every((c) => c === 0x20), 'every cell a space');
      assert.ok(r.colors.every((c) => c === 13), 'every cell light green');
      assert.equal(r.memory(0x0286), 13);
      assert.ok(r.cycles > 25 * FRAME, 'the stars stay for half a second first');
    },
  },
  {
    name: 'label-border', claim: 'sixteen colours, one per frame, and a white border at the end',
    check(r) {
      assert.equal(nibble(r.vic[0x20]), 1);
      assert.equal(r.x, 16);
      assert.ok(r.cycles >= 15 * FRAME, `one frame per colour (${r.cycles} cycles)`);
    },
  },
  {
    name: 'text-demo', claim: 'title top left in yellow, greeting in the middle in light blue',
    check(r) {
      assert.equal(line(r, 0), 'QUORVEL TEXT DEMO');
      assert.equal(line(r, 12), `${' '.repeat(11)}HELLO FROM THE C64`);
      assert.deepEqual(colours(r, 0, 0, 17), new Array(17).fill(7));
      assert.deepEqual(colours(r, 12, 11, 18), new Array(18).fill(14));
      assert.ok([1, 2, ...Array.from({ length: 11 }, (_, i) => 13 + i)].every((row) => line(r, row) === ''), 'nothing else');
    },
  },
  {
    name: 'lowercase-text-demo', claim: 'the upper and lower case set, capitals and small letters',
    check(r) {
      assert.equal(r.vic[0x18] & 0x02, 0x02, 'character set at $1800');
      // in that set small letters are screen codes 1-26, capitals 65-90
      assert.deepEqual(codes(r, 0, 0, 5), [0x48, 0x05, 0x0C, 0x0C, 0x0F]);
      assert.deepEqual(codes(r, 2, 0, 5), [0x4D, 0x09, 0x18, 0x05, 0x04]);
      assert.deepEqual(codes(r, 2, 18, 3), [0x43, 0x36, 0x34]);
    },
  },
  {
    name: 'macro-demo', claim: 'colours set, a line printed, $C6 in hex, a light red bar at the bottom',
    check(r) {
      assert.deepEqual([nibble(r.vic[0x20]), nibble(r.vic[0x21])], [0, 11]);
      assert.deepEqual([line(r, 0), line(r, 1)], ['MACROS AT WORK', 'C6']);
      assert.deepEqual(codes(r, 24, 0, 40), new Array(40).fill(0xA0));
      assert.deepEqual(colours(r, 24, 0, 40), new Array(40).fill(10));
    },
  },
  {
    name: 'sprite-demo', claim: 'a yellow ball whose shape lies at $2000, moved from x 24 to 184 a pixel per frame',
    options: { dumps: [[0x07F8, 0x07F8], [0x2000, 0x203E]] },
    check(r) {
      assert.equal(r.vic[0x15] & 1, 1);
      assert.equal(nibble(r.vic[0x27]), 7);
      assert.deepEqual([r.vic[0x00] + (r.vic[0x10] & 1) * 256, r.vic[0x01]], [184, 120]);
      assert.equal(r.memory(0x07F8), 0x80);
      assert.deepEqual(ram(r, 0x2000, 3), [0x00, 0x7E, 0x00]);
      assert.deepEqual(ram(r, 0x2000 + 10 * 3, 3), [0xFF, 0xFF, 0xFF]);
      assert.ok(r.cycles >= 159 * FRAME, 'one pixel per frame');
    },
  },
  {
    name: 'setpixel-demo', claim: 'hires bitmap at $2000 holding exactly the diagonal line, white on black',
    options: { dumps: [[0x2000, 0x3F3F]] },
    check(r) {
      assert.equal(r.vic[0x11] & 0x20, 0x20, 'bitmap mode');
      assert.equal(r.vic[0x18] & 0x08, 0x08, 'bitmap at $2000');
      assert.deepEqual(ram(r, 0x2000, 8000), diagonalBitmap());
      assert.ok(r.screenCodes.every((c) => c === 0x10), 'white on black in every cell');
    },
  },
  {
    name: 'bitmap-demo', claim: 'hires stripes in every cell, cyan on blue, a blue border',
    options: { dumps: [[0x2000, 0x3F3F]] },
    check(r) {
      assert.equal(r.vic[0x11] & 0x20, 0x20);
      assert.equal(r.vic[0x18] & 0x08, 0x08);
      assert.equal(nibble(r.vic[0x20]), 6);
      assert.deepEqual(ram(r, 0x2000, 8000), Array.from({ length: 8000 }, (_, i) => (i % 2 === 0 ? 0xFF : 0x00)));
      assert.ok(r.screenCodes.every((c) => c === 0x36));
    },
  },
  {
    name: 'macro-test', claim: 'each check prints OK, the border ends green',
    options: { dumps: [[0xC100, 0xC10F], [0xC200, 0xC200]] },
    check(r) {
      assert.deepEqual([line(r, 0), line(r, 1)], ['MEMSET AND MEMCPY OK', 'LOOP AND NEXT OK']);
      assert.deepEqual(ram(r, 0xC100, 16), new Array(16).fill(0x55));
      assert.equal(r.memory(0xC200), 10);
      assert.equal(nibble(r.vic[0x20]), 5);
    },
  },
  {
    name: 'loop-demo', claim: 'a row of 40 hearts, the digits 0 to 9 on the third line, in red',
    check(r) {
      assert.deepEqual(codes(r, 0, 0, 40), new Array(40).fill(0x53));
      assert.equal(line(r, 2), '0123456789');
      assert.equal(line(r, 1), '');
      assert.deepEqual(colours(r, 2, 0, 10), new Array(10).fill(2));
    },
  },
  {
    name: 'hello-loop-demo', claim: 'five lines, coloured white to green',
    check(r) {
      assert.deepEqual([0, 1, 2, 3, 4, 5].map((row) => line(r, row)), [...new Array(5).fill('HELLO, C64!'), '']);
      assert.deepEqual([0, 1, 2, 3, 4].map((row) => r.colors[row * 40]), [1, 2, 3, 4, 5]);
    },
  },
];

describe('the samples on the test machine', { skip: !hasSim() && MISSING_SIM }, () => {
  for (const { name, claim, options = {}, check } of RUNS) {
    test(`${name}: ${claim}`, () => {
      const r = runSample(name, { maxCycles: 20_000_000, ...options });
      assert.equal(r.exit, 'returned', `${name} ends and returns to BASIC`);
      check(r);
    });
  }
});

test('every sample of this part has its run', () => {
  assert.deepEqual(RUNS.map((r) => r.name), NAMES);
});
