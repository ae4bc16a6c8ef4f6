// The editor surface both editors share: the gutter width of each instance,
// the viewport window and the overlay writer that replaces only changed lines.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { SURFACE_OPTIONS, OverlayWriter, gutterWidth, viewportLines } from '../../../page/js/text/surface.js';

test('gutter width per editor: digits of the line count, a floor and a minimum', () => {
  const { text, orvane } = SURFACE_OPTIONS;
  const cases = [
    // [options, lines, font size, width]
    [orvane.gutter, 1000, 14, 63],
    [orvane.gutter, 1, 14, 48], // two digits at least, and never below 48
    [orvane.gutter, 99, 28, Math.ceil(2 * 28 * 0.62 + 28)],
    [orvane.gutter, 100000, 8, Math.ceil(6 * 8 * 0.62 + 28)],
    [text.gutter, 9, 13.44, 36],
    [text.gutter, 5000, 28, 4 * 28 * 0.62 + 22],
  ];
  for (const [o, lines, size, want] of cases) assert.equal(gutterWidth(lines, size, o), want, `${lines} lines at ${size}px`);
  assert.equal(gutterWidth(10, 14), gutterWidth(10, 14, text.gutter), 'the text editor is the default');
});

test('the viewport window covers the visible lines plus the overscan, within the text', () => {
  const sizes = { lineHeight: 20, padding: 10 };
  assert.deepEqual(viewportLines({ top: 0, height: 200 }, sizes, 5000, 40), { first: 0, last: 50 });
  assert.deepEqual(viewportLines({ top: 2010, height: 200 }, sizes, 5000, 40), { first: 60, last: 150 });
  assert.deepEqual(viewportLines({ top: 0, height: 200 }, sizes, 3, 40), { first: 0, last: 2 });
});

test('the overlay writer keeps unchanged line elements and moves the spacers', () => {
  const doc = new JSDOM('<pre id="c"></pre>').window.document;
  const code = doc.getElementById('c');
  const w = new OverlayWriter(SURFACE_OPTIONS.orvane.spacerClass);
  const line = (s) => `<span class="l">${s}\n</span>`;
  w.write(code, 0, 2, ['a', 'b', 'c'].map(line), [0, 40]);
  const kept = [...code.children];
  w.write(code, 0, 3, ['a', 'B', 'x', 'c'].map(line), [0, 20]);
  const now = [...code.children];
  assert.equal(code.textContent, 'a\nB\nx\nc\n');
  assert.equal(now[1], kept[1], 'the head line stays the same element');
  assert.equal(now[4], kept[3], 'the tail line stays the same element');
  assert.equal(now[0].className, 'nq-hl-spacer');
  assert.equal(now[5].style.height, '20px');
  w.write(code, 5, 6, ['p', 'q'].map(line), [100, 0]);
  assert.equal(code.textContent, 'p\nq\n', 'a new first line rewrites the window');
  assert.equal(code.firstElementChild.style.height, '100px');
});
