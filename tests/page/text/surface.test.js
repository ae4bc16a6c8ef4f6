// The editor surface both editors share: the gutter width of each instance,
// the viewport window, the overlay and gutter writers that replace only what
// changed, the caret measured in its line and the completion popup.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import {
  SURFACE_OPTIONS, OverlayWriter, gutterWidth, viewportLines, writeGutter, measureCaret, placeCaret, CompletionPopup,
} from '../../../page/js/text/surface.js';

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

test('the overlay writer, told the line count, keeps the lines an edit moved and writes what a fresh write writes', () => {
  const doc = new JSDOM('<pre id="c"></pre><pre id="f"></pre>').window.document;
  const code = doc.getElementById('c');
  const line = (s) => `<span class="l">${s}\n</span>`;
  const window = (text, from, size) => text.slice(from, from + size);
  const base = Array.from({ length: 30 }, (_, k) => `L${k}`);
  const CASES = [
    // [name, text after, window size after, total given, elements made at most]
    ['a line split', [...base.slice(0, 4), 'L4a', 'L4b', ...base.slice(5)], 10, true, 2],
    ['two lines joined', [...base.slice(0, 4), 'L4L5', ...base.slice(6)], 10, true, 2],
    ['three lines pasted', [...base.slice(0, 4), 'p', 'q', 'r', ...base.slice(4)], 10, true, 3],
    ['a line added above the window', ['new', ...base], 10, true, 1],
    ['a line split, the window grown at the end of the text', [...base.slice(0, 4), 'L4a', 'L4b', ...base.slice(5)], 11, true, 3],
    ['lines joined, the window shrunk', [...base.slice(0, 4), 'L4L5', ...base.slice(6)], 6, true, 1],
    ['a line split, no count given', [...base.slice(0, 4), 'L4a', 'L4b', ...base.slice(5)], 10, false, 10],
    ['everything changed, the window grown', base.map((l) => `${l}!`), 14, true, 14],
  ];
  for (const [name, after, size, told, most] of CASES) {
    const w = new OverlayWriter('s');
    w.write(code, 0, 9, window(base, 0, 10).map(line), [0, 200], base.length);
    const kept = new Set(code.children);
    w.write(code, 0, size - 1, window(after, 0, size).map(line), [0, 100], told ? after.length : -1);
    const fresh = doc.getElementById('f');
    new OverlayWriter('s').write(fresh, 0, size - 1, window(after, 0, size).map(line), [0, 100]);
    const look = (el) => [...el.children].map((c) => `${c.className} ${c.style.height} ${c.textContent}`);
    assert.deepEqual(look(code), look(fresh), name);
    const made = [...code.children].filter((el) => !kept.has(el)).length;
    assert.ok(made <= most, `${name}: ${made} elements made`);
  }
});

test('the gutter writer reuses its buttons as the window moves and marks breakpoints', () => {
  const doc = new JSDOM('<div id="g"></div>').window.document;
  const inner = doc.getElementById('g');
  writeGutter(inner, 16, [0, 1, 2, 3], new Set([2]), 'Breakpoint');
  const kept = [...inner.querySelectorAll('button')];
  writeGutter(inner, 37, [1, 2, 3], new Set([3]), 'Breakpoint');
  const now = [...inner.querySelectorAll('button')];
  assert.equal(inner.firstElementChild.style.height, '37px');
  assert.deepEqual(now, kept.slice(0, 3), 'no button is created, the extra one goes');
  assert.deepEqual(now.map((b) => [b.textContent, b.dataset.line, b.getAttribute('aria-label'), b.classList.contains('bp-active')]), [
    ['2', '1', 'Breakpoint 2', false], ['3', '2', 'Breakpoint 3', false], ['4', '3', 'Breakpoint 4', true]]);
});

test('measuring the caret leaves the line as it was, at any column', () => {
  const doc = new JSDOM('<pre><span id="l"><span class="nq-kw">print</span> "a"\n</span><span id="e">\n</span></pre>').window.document;
  const line = doc.getElementById('l');
  const markup = line.innerHTML;
  for (const column of [0, 3, 5, 6, 9, 50]) {
    assert.ok(measureCaret(line, column), `column ${column}`);
    assert.equal(line.innerHTML, markup, `column ${column}`);
    assert.equal(line.childNodes.length, 2, 'no text node left split');
  }
  assert.ok(measureCaret(doc.getElementById('e'), 0), 'an empty line');
  assert.equal(measureCaret(null, 0), null);
});

test('the drawn caret hides for the native-caret editor, an unfocused field and a selected range', () => {
  const doc = new JSDOM('<div><textarea id="f">print</textarea><div id="c"></div><span id="l">print\n</span></div>').window.document;
  const [f, caret, lineEl] = ['f', 'c', 'l'].map((id) => doc.getElementById(id));
  const place = (options) => placeCaret(caret, options, { field: f, lineEl, column: 5, lineHeight: 21 });
  f.focus();
  f.setSelectionRange(5, 5);
  place(SURFACE_OPTIONS.orvane);
  assert.equal(caret.hidden, false);
  assert.equal(caret.style.height, '21px', 'a box without height takes the line height');
  place(SURFACE_OPTIONS.text);
  assert.equal(caret.hidden, true);
  f.setSelectionRange(0, 5);
  place(SURFACE_OPTIONS.orvane);
  assert.equal(caret.hidden, true);
  f.setSelectionRange(5, 5);
  f.blur();
  place(SURFACE_OPTIONS.orvane);
  assert.equal(caret.hidden, true);
});

test('the drawn caret is written again only where it moved or the text or selection changed', () => {
  const { window } = new JSDOM('<div><textarea id="f">print</textarea><div id="c"></div><span id="l">print\n</span></div>');
  const doc = window.document;
  const [f, caret, lineEl] = ['f', 'c', 'l'].map((id) => doc.getElementById(id));
  f.focus();
  f.setSelectionRange(5, 5);
  const written = new window.MutationObserver(() => {});
  written.observe(caret, { attributes: true });
  const cases = [
    // [asked, line height (its place), restart, written]
    ['the first placement', 21, true, true],
    ['the same place, nothing changed', 21, false, false],
    ['the same place after an edit (the blink starts again)', 21, true, true],
    ['a new place, nothing changed', 24, false, true],
  ];
  for (const [asked, lineHeight, restart, want] of cases) {
    written.takeRecords();
    placeCaret(caret, SURFACE_OPTIONS.orvane, { field: f, lineEl, column: 5, lineHeight, restart });
    assert.equal(written.takeRecords().length > 0, want, asked);
    assert.deepEqual([caret.hidden, caret.style.height], [false, `${lineHeight}px`], asked);
  }
});

test('the completion popup: moving from none, wrap-around, the chosen entry and a press', (t) => {
  const { window } = new JSDOM('<body></body>');
  const before = Object.getOwnPropertyDescriptor(globalThis, 'document');
  globalThis.document = window.document;
  t.after(() => (before ? Object.defineProperty(globalThis, 'document', before) : delete globalThis.document));
  const picked = [];
  const popup = new CompletionPopup({ id: 'ac', className: 'ac', rowClass: 'row', onPick: (item) => picked.push(item.value) });
  assert.equal(popup.chosen(), null);
  popup.show([{ value: 'color', desc: 'keyword' }, { value: 'const' }, { value: 'cos', kind: 'function' }]);
  assert.equal(popup.chosen().value, 'color', 'none active: the first');
  const moves = [[-1, 2], [1, 0], [-1, 2], [1, 0], [1, 1]];
  for (const [dir, want] of moves) {
    popup.move(dir);
    assert.equal(popup.index, want);
  }
  assert.deepEqual([...popup.el.children].map((r) => r.classList.contains('active')), [false, true, false]);
  popup.el.children[2].firstChild.dispatchEvent(new window.MouseEvent('mousedown', { bubbles: true }));
  assert.deepEqual(picked, ['cos']);
  popup.hide();
  assert.equal(popup.visible, false);
  assert.equal(popup.chosen(), null);
});
