// The paint kit: lines against a reference in every octant, the oval's step
// count, flood fill, the capped undo stack and seeded spray.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  linePoints, ovalSteps, ovalPoints, rectPoints, floodFill, SnapshotHistory, sprayPoints, seededRandom,
} from '../../../page/js/gfx/paint-kit.js';

// Reference: for each step along the major axis, the minor coordinate is the exact
// line's value rounded (halves rounded towards the start point's side as the
// integer algorithm does it). Compared as pixel sets plus the endpoints and the
// one-pixel-per-major-step property.
function referenceLine(x0, y0, x1, y1) {
  const dx = x1 - x0;
  const dy = y1 - y0;
  const n = Math.max(Math.abs(dx), Math.abs(dy));
  const pts = [];
  for (let i = 0; i <= n; i++) {
    const t = n === 0 ? 0 : i / n;
    pts.push([x0 + dx * t, y0 + dy * t]);
  }
  return pts;
}

test('lines in all eight octants touch every major step once and stay within half a pixel of the true line', () => {
  const ends = [[7, 3], [3, 7], [-3, 7], [-7, 3], [-7, -3], [-3, -7], [3, -7], [7, -3], [5, 5], [-5, 5], [6, 0], [0, -6], [0, 0]];
  for (const [ex, ey] of ends) {
    const got = linePoints(10, 10, 10 + ex, 10 + ey);
    const ref = referenceLine(10, 10, 10 + ex, 10 + ey);
    assert.equal(got.length, ref.length, `to ${ex},${ey}`);
    assert.deepEqual(got[0], [10, 10]);
    assert.deepEqual(got.at(-1), [10 + ex, 10 + ey]);
    got.forEach(([x, y], i) => {
      assert.ok(Math.abs(x - ref[i][0]) <= 0.5 && Math.abs(y - ref[i][1]) <= 0.5, `to ${ex},${ey}: point ${i} ${x},${y}`);
    });
  }
  // on a tie the error term decides: (0,0) to (4,2) steps x alone first
  assert.deepEqual(linePoints(0, 0, 4, 2), [[0, 0], [1, 0], [2, 1], [3, 1], [4, 2]]);
});

test('the oval takes max(8, round((rx + ry) x 4)) steps and closes on itself', () => {
  assert.deepEqual([ovalSteps(0.5, 0.5), ovalSteps(1, 1), ovalSteps(3, 2.5), ovalSteps(10, 10)], [8, 8, 22, 80]);
  const pts = ovalPoints(0, 0, 20, 10);
  assert.deepEqual(pts[0], [20, 5]);
  assert.deepEqual(pts.at(-1), [20, 5]);
  for (let i = 1; i < pts.length; i++) {
    assert.ok(Math.max(Math.abs(pts[i][0] - pts[i - 1][0]), Math.abs(pts[i][1] - pts[i - 1][1])) <= 1, 'joined');
  }
  const xs = pts.map(([x]) => x);
  assert.deepEqual([Math.min(...xs), Math.max(...xs)], [0, 20]);
  // a box of zero width is a vertical line
  assert.deepEqual([...new Set(ovalPoints(3, 0, 3, 4).map(([x]) => x))].length <= 2, true);
  assert.deepEqual(rectPoints(2, 1, 2, 3).sort(), [[2, 1], [2, 2], [2, 3]]);
});

test('flood fill is 4-neighbour, iterative and does nothing onto its own value', () => {
  const w = 300;
  const h = 300;
  const grid = new Uint8Array(w * h);
  for (let y = 0; y < h; y++) grid[y * w + 150 + (y & 1)] = 1; // a zig-zag wall: only diagonal gaps
  const get = (x, y) => grid[y * w + x];
  const put = (x, y) => { grid[y * w + x] = 2; };
  assert.equal(floodFill(w, h, 0, 0, get, put, 2), 150 * 300 + 150);
  assert.equal(grid[w - 1], 0);
  assert.equal(floodFill(w, h, 0, 0, get, put, 2), 0);
  assert.equal(floodFill(w, h, -1, 0, get, put, 2), 0);
});

test('the history keeps the latest 60 of 61 operations and a new one clears redo', () => {
  const h = new SnapshotHistory(60);
  let state = 0;
  for (let i = 0; i < 61; i++) {
    h.push(state);
    state += 1;
  }
  let undone = 0;
  for (let s; (s = h.back(state)) !== null; undone++) state = s;
  assert.equal(undone, 60);
  assert.equal(state, 1);
  state = h.forward(state);
  assert.equal(state, 2);
  h.push(state);
  assert.equal(h.forward(state), null);
});

test('seeded spray gives the same drops again, all within the radius', () => {
  const a = sprayPoints(50, 50, 15, 3, seededRandom(7));
  const b = sprayPoints(50, 50, 15, 3, seededRandom(7));
  assert.deepEqual(a, b);
  assert.equal(a.length, 15);
  for (const [x, y] of a) assert.ok(Math.hypot(x - 50, y - 50) <= 3 + Math.SQRT2 / 2 + 1e-9);
});
