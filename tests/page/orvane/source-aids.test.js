// The Orvane editor's text aids: highlighting as the compiler's lexer reads
// the source, the formatter, completion candidates, the popup's placement and
// how a selection rides through formatting.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { _nqHighlightSource, _nqEsc, NqHighlighter } from '../../../page/js/orvane/highlight.js';
import { _nqFormatText, nqCarryPosition } from '../../../page/js/orvane/format.js';
import { nqWordBefore, nqCompletionCandidates, nqPopupPlacement } from '../../../page/js/orvane/complete.js';

const unescape = (s) => s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
// the classed spans of a markup as "class:text", in order
const spans = (html) => [...html.matchAll(/<span class="nq-(\w+)">([^<]*)<\/span>/g)].map((m) => `${m[1]}:${unescape(m[2])}`);
const plainText = (html) => unescape(html.replace(/<[^>]*>/g, ''));

test('highlighting follows the lexer: strings, comments, words and asm blocks', () => {
  const cases = [
    ['print#2, a # note', ['kw:print#', 'number:2', 'comment:# note']],
    ['print "a#b" # c', ['kw:print', 'string:"a#b"', 'comment:# c']],
    ['rem hello', ['comment:rem hello']],
    ['remark = 1', ['number:1']],
    // a comment word after code, and strings without escapes
    ['x = 1 rem note', ['number:1', 'comment:rem note']],
    ['s = "a\\" # c', ['string:"a\\"', 'comment:# c']],
    ['var w as word = $FF + 1.5', ['kw:var', 'type:word', 'number:$FF', 'number:1.5']],
    ['print chr$(65); len(s)', ['kw:print', 'fn:chr$', 'number:65', 'fn:len']],
    // the asm block ends at the first "}", on the same line too
    ['asm { nop } print 1', ['kw:asm', 'kw:nop', 'kw:print', 'number:1']],
    ['asm {\nlda #$01 ; load\n}\nlda = 2', ['kw:asm', 'kw:lda', 'number:$01', 'comment:; load', 'number:2']],
    ['asm { lda #%0101 ; x } rem y', ['kw:asm', 'kw:lda', 'number:%0101', 'comment:; x ', 'comment:rem y']],
    // a string without its closing quote ends at its line's end, as in the compiler
    ['print "a\nb # c" # d', ['kw:print', 'string:"a', 'comment:# c" # d']],
    ['a <b> & c', []],
  ];
  for (const [source, want] of cases) {
    const html = _nqHighlightSource(source);
    assert.deepEqual(spans(html), want, source);
    assert.equal(plainText(html), `${source}\n`, `${source}: the text stands unchanged`);
  }
});

test('the line cache gives the same markup as a fresh pass, with state carried between lines', () => {
  const h = new NqHighlighter();
  const text = 'print "open\nasm {\n}\nasm {\nlda #1\n} rem';
  const first = h.lines(text);
  assert.deepEqual(h.lines(text), first);
  const edited = text.replace('"open', '"open"');
  assert.deepEqual(h.lines(edited), new NqHighlighter().lines(edited));
  assert.match(h.lines(edited)[1], /nq-kw">asm/, 'the line after a string is code, closed or not');
  assert.match(first[1], /nq-kw">asm/, 'a string left open ends at its line');
});

test('property: colouring followed through random edits equals a fresh pass, and line lookups agree', () => {
  const bits = ['asm {', 'lda #1 ; x', '}', 'print "a#b" # c', 'rem x', '\n', '\n', '"', '{', 'nop }', ' ', 'x'];
  let seed = 7;
  const rnd = (n) => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed % n;
  };
  const h = new NqHighlighter();
  let text = '';
  for (let step = 0; step < 3000; step += 1) {
    const at = rnd(text.length + 1);
    const removed = rnd(3) ? 0 : rnd(Math.min(8, text.length - at) + 1);
    text = text.slice(0, at) + (rnd(4) ? bits[rnd(bits.length)] : '') + text.slice(at + removed);
    if (text.length > 600) text = text.slice(300);
    assert.deepEqual(h.lines(text), new NqHighlighter().lines(text), `step ${step}: ${JSON.stringify(text)}`);
    const offset = rnd(text.length + 1);
    assert.equal(h.lineOf(offset), text.slice(0, offset).split('\n').length - 1);
    assert.equal(h.lineStart(h.lineOf(offset)), text.lastIndexOf('\n', offset - 1) + 1);
  }
  // long texts, edited anywhere: the equal head and tail are found in pieces
  text = Array.from({ length: 3000 }, (_, i) => bits[i % bits.length]).join('');
  for (let step = 0; step < 40; step += 1) {
    const at = rnd(text.length + 1);
    text = text.slice(0, at) + bits[rnd(bits.length)] + text.slice(at + rnd(3));
    assert.deepEqual(h.lines(text), new NqHighlighter().lines(text), `long text, step ${step}`);
  }
});

test('hostile text is coloured without an exception', () => {
  const long = `print "${'x'.repeat(100000)}`;
  assert.equal(plainText(_nqHighlightSource(long)), `${long}\n`);
  const controls = Array.from({ length: 32 }, (_, i) => String.fromCharCode(i)).join('');
  assert.equal(plainText(_nqHighlightSource(controls)), `${controls}\n`);
  assert.equal(_nqEsc('<&>'), '&lt;&amp;&gt;');
});

test('formatting indents blocks and leaves the rest of every line alone', () => {
  const cases = [
    ['if a then\nprint a\nelse\nprint b\nend', 'if a then\n  print a\nelse\n  print b\nend'],
    ['if a then print a\nx = 1', 'if a then print a\nx = 1'],
    ['sub s()\n  for i = 1 to 3   \nprint i # next\nnext\nend', 'sub s()\n  for i = 1 to 3\n    print i # next\n  next\nend'],
    // "case" stands at the level of its "select", its body one further in
    ['select x\ncase 1\nprint 1\ncase 2\nprint 2\nend', 'select x\ncase 1\n  print 1\ncase 2\n  print 2\nend'],
    ['asm {\nlda #1 ; end\n}\nend', 'asm {\n  lda #1 ; end\n}\nend'],
    ['print#2, "x" # sub', 'print#2, "x" # sub'],
    ['end\nend\n\n   \nx', 'end\nend\n\n\nx'],
  ];
  for (const [source, want] of cases) assert.equal(_nqFormatText(source), want, source);
});

test('formatting is idempotent and changes only leading and trailing blanks', () => {
  const pieces = ['if a then', 'print "if # then"', 'end', 'for i = 1 to 2', 'next', 'asm {', 'lda #1 ; x', '}',
    'sub f()', 'else', 'case 3', 'while x', 'rem loop', 'type t', 'endtype', '', '  x = 1  ', 'repeat', 'until y'];
  let seed = 7;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
  for (let run = 0; run < 200; run++) {
    const lines = Array.from({ length: 1 + (next() % 12) }, () => ' '.repeat(next() % 3) + pieces[next() % pieces.length]);
    const source = lines.join('\n');
    const once = _nqFormatText(source);
    assert.equal(_nqFormatText(once), once, source);
    assert.deepEqual(once.split('\n').map((l) => l.trim()), lines.map((l) => l.trim()), source);
  }
});

test('a selection keeps its place in its line through formatting', () => {
  const before = 'if a then\n      print a\nend';
  const after = _nqFormatText(before);
  const cases = [
    // [position in the old text, position in the new one]
    [0, 0],
    [10 + 3, 10 + 2], // inside the old indentation: limited by the new one
    [10 + 6, 10 + 2], // at the start of the code
    [10 + 9, 10 + 5], // inside the code: moved with the indentation
    [before.length, after.length],
  ];
  for (const [pos, want] of cases) assert.equal(nqCarryPosition(before, after, pos), want, `position ${pos}`);
});

test('completion offers the sorted words that extend the typed one', () => {
  const values = (typed) => nqCompletionCandidates(typed).map((c) => c.value);
  assert.deepEqual(values('co'), ['color', 'const', 'continue', 'cos']);
  assert.deepEqual(values('CO'), values('co'));
  assert.deepEqual(values('color'), []);
  assert.deepEqual(values('print'), ['print#']);
  assert.deepEqual(values('c'), []);
  assert.deepEqual(values('x1'), []);
  assert.ok(values('s').length === 0 && values('sp').length <= 12);
  const kinds = Object.fromEntries(nqCompletionCandidates('ar').map((c) => [c.value, c.desc]));
  assert.equal(typeof kinds.array, 'string');
  const table = [
    ['print a', 'a'], ['x = chr$', 'chr$'], ['foo_1', 'foo_1'], ['1abc', 'abc'], ['a ', ''], ['', ''],
  ];
  for (const [before, want] of table) assert.equal(nqWordBefore(before), want, before);
});

test('the completion popup opens below when there is room, else above', () => {
  const box = { top: 100, bottom: 700, left: 50, right: 900 };
  const base = { box, lineHeight: 21, padding: 8, scrollTop: 0, windowHeight: 800, naturalHeight: 200 };
  const cases = [
    // [line index, scroll, natural height, below, top, max height]
    [0, 0, 200, true, 100 + 8 + 21 + 4, 260],
    [25, 0, 200, false, 100 + 8 + 25 * 21 - 200 - 4, 260],
    [25, 0, 30, true, 100 + 8 + 26 * 21 + 4, 692 - (100 + 8 + 26 * 21) - 4],
    [25, 0, 50, false, 100 + 8 + 25 * 21 - 50 - 4, 260],
    [40, 420, 300, true, 100 + 8 + 21 * 21 + 4, 692 - (100 + 8 + 21 * 21) - 4], // room for 120 px is enough
  ];
  for (const [lineIndex, scrollTop, naturalHeight, below, top, maxHeight] of cases) {
    const p = nqPopupPlacement({ ...base, lineIndex, scrollTop, naturalHeight });
    assert.deepEqual(p, { left: 110, top, maxHeight, below }, `line ${lineIndex}`);
  }
  assert.equal(nqPopupPlacement({ ...base, box: { ...box, right: 300 }, lineIndex: 0 }).left, 0);
});
