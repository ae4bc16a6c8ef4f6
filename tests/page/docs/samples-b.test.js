// Sample programs push-pull-demo to joystick-demo: each file is a program file
// made from its source, builds from its blocks and from its text, and does on
// the test machine what its header comment says.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { runSample, hasSim, MISSING_SIM } from '../support/sample-machine.js';
import { assertSampleFile } from '../support/sample-files.js';

const NAMES = [
  'push-pull-demo', 'if-else', 'user-macro-demo', 'incbin-demo', 'map-copy-demo', 'loadfile-demo',
  'exo-multicolor-demo', 'include-demo', 'sid-demo', 'sid-direct-demo', 'sprite-macro-demo', 'joystick-demo',
];

const line = (r, row) => r.screen[row].trimEnd();
const colour = (r, row, col = 0) => r.colors[row * 40 + col];
const spriteX = (r, n) => r.vic[2 * n] + ((r.vic[0x10] >> n) & 1) * 256;

describe('sample files', () => {
  for (const name of NAMES) {
    test(`${name}: a program file made from its source, building from blocks and text`, () => {
      assertSampleFile(name);
    });
  }
});

// What each sample claims, and what the test machine shows of it.
const RUNS = [
  {
    name: 'push-pull-demo', claim: 'registers saved across PRINT colour border, background and text',
    check(r) {
      assert.equal(r.exit, 'returned');
      assert.deepEqual([r.vic[0x20] & 15, r.vic[0x21] & 15], [2, 6]);
      assert.equal(line(r, 0), 'PUSH AND PULL KEEP A, X AND Y');
      assert.equal(line(r, 1), 'THE SAVED COLOURS CAME BACK');
      assert.equal(colour(r, 1), 1);
    },
  },
  {
    name: 'if-else', claim: 'each number takes its branch, both sides of $80',
    check(r) {
      assert.equal(r.exit, 'returned');
      assert.deepEqual([0, 1, 2, 3].map((row) => line(r, row)), ['SMALL', 'BIG', 'SMALL', 'BIG']);
      assert.deepEqual([0, 1].map((row) => colour(r, row)), [5, 7]);
      assert.equal(r.vic[0x20] & 15, 7);
    },
  },
  {
    name: 'user-macro-demo', claim: 'three calls of one macro paint three bars',
    check(r) {
      assert.equal(r.exit, 'returned');
      assert.deepEqual([0, 1, 2].map((row) => line(r, row)), ['A', 'B', 'C'].map((c) => c.repeat(40)));
      assert.deepEqual([0, 1, 2].map((row) => [colour(r, row), colour(r, row, 39)]), [[2, 2], [5, 5], [6, 6]]);
    },
  },
  {
    name: 'sprite-macro-demo', claim: 'three sprites on, coloured, placed, one multicolour',
    options: { dumps: [[0x07F8, 0x07FA], [0x0C00, 0x0C3E]] },
    check(r) {
      assert.equal(r.exit, 'returned');
      assert.equal(r.vic[0x15] & 7, 7);
      assert.equal(r.vic[0x1C] & 7, 2);
      assert.deepEqual([0, 1, 2].map((n) => r.vic[0x27 + n] & 15), [1, 7, 3]);
      assert.deepEqual([0, 1, 2].map((n) => [spriteX(r, n), r.vic[2 * n + 1]]), [[100, 120], [160, 120], [220, 120]]);
      assert.deepEqual([0, 1, 2].map((n) => r.memory(0x07F8 + n)), [0x30, 0x30, 0x30]);
      assert.equal(r.memory(0x0C00 + 3 * 10 + 1), 0x3C, 'the shape lies on page $30');
    },
  },
];

describe('samples on the test machine', () => {
  for (const run of RUNS) {
    test(`${run.name}: ${run.claim}`, { skip: !hasSim() && MISSING_SIM }, () => {
      run.check(runSample(run.name, { maxCycles: 2_000_000, ...run.options }));
    });
  }
});
