// The text editor's text functions: folded views and their maps, edits in a
// folded view replayed on the full source, highlighting and find marks, the
// origin line, completion, the formatter, line comments and find.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installEnglish } from '../support/asm-env.js';
import {
  buildProjection, projectText, PositionMap, replayEdit, editTouchesHidden, overwriteVisibleLines,
  _expertSourceLineToVisibleLine, regionsHiding, lineStarts, fieldEdit, editedLineStarts,
} from '../../../page/js/text/projection.js';
import { hiddenLinesOfText, regionLinesOfText, regionAroundLine, regionAroundLineOfText } from '../../../page/js/text/regions.js';
import { _expertHighlightLine, _injectMarksInHtml, displayLineMarkup } from '../../../page/js/text/highlight.js';
import { originInfoText, gutterWidth } from '../../../page/js/text/origin-line.js';
import {
  completionEntries, completionEdit, formatSource, _expertEditLineComments, findMatches, findCounterText, paletteEntryForLine,
} from '../../../page/js/text/aids.js';
import { _expertBuildProgramFromText, _expertStampRegionFoldSignatures } from '../../../page/js/text/rebuild.js';
import { assembleBlocks } from './support/assemble.js';

beforeEach(() => installEnglish());

// ---------- a folded view ----------

const SRC = [
  '* = $0801', //        0
  '.region Outer', //    1
  '    LDA #1', //       2
  '.region Inner', //    3
  '    LDX #2', //       4
  '.endregion', //       5
  '.endregion', //       6
  '.region Next', //     7
  '    NOP', //          8
  '.endregion', //       9
  'after:', //          10
  '    RTS', //         11
].join('\n');
const LINES = SRC.split('\n');

const viewOf = (source, foldedSigs) => {
  const lines = source.split('\n');
  const projection = buildProjection(lines.length, hiddenLinesOfText(lines, new Set(foldedSigs)));
  const display = projectText(lines, projection);
  return { projection, display, map: new PositionMap(source, display, projection) };
};

test('hidden lines: nested and adjacent folds keep their own headers visible', () => {
  const cases = [
    { name: 'inner only', folded: ['/outer#1/inner#1'], hidden: [4, 5] },
    { name: 'outer hides the inner header and both ends', folded: ['/outer#1'], hidden: [2, 3, 4, 5, 6] },
    { name: 'outer and inner', folded: ['/outer#1', '/outer#1/inner#1'], hidden: [2, 3, 4, 5, 6] },
    { name: 'two adjacent regions', folded: ['/outer#1', '/next#1'], hidden: [2, 3, 4, 5, 6, 8, 9] },
    { name: 'nothing folded', folded: [], hidden: [] },
  ];
  for (const c of cases) assert.deepEqual([...hiddenLinesOfText(LINES, new Set(c.folded))].sort((a, b) => a - b), c.hidden, c.name);
});

test('signatures found in the text are those the rebuild stamps on the blocks', () => {
  const blocks = _expertBuildProgramFromText(SRC, []);
  _expertStampRegionFoldSignatures(blocks);
  const fromBlocks = blocks.filter((b) => b.isRegionMacro).map((b) => [b._srcLine, b._regionFoldSig]);
  assert.deepEqual(regionLinesOfText(LINES).map((r) => [r.line, r.sig]), fromBlocks);
});

test('position and line maps of a folded view', () => {
  const { projection, display, map } = viewOf(SRC, ['/outer#1', '/next#1']);
  assert.equal(display, ['* = $0801', '.region Outer', '.region Next', 'after:', '    RTS'].join('\n'));
  assert.deepEqual(projection.displayToSource, [0, 1, 7, 10, 11]);
  // display to source keeps the column; source to display sends a hidden line to the visible one above
  const after = display.indexOf('after:');
  assert.equal(map.toSource(after + 3), SRC.indexOf('after:') + 3);
  assert.equal(map.toDisplay(SRC.indexOf('    LDX')), display.indexOf('.region Outer'));
  assert.equal(map.toDisplay(SRC.indexOf('    RTS') + 2), display.indexOf('    RTS') + 2);
  // an error in a folded region marks its header
  assert.equal(_expertSourceLineToVisibleLine(projection, 4), 1);
  assert.equal(_expertSourceLineToVisibleLine(projection, 9), 2);
});

// An edit record as the field's before-input note makes it, from display offsets.
const note = (map, inputType, ds, de = ds, data = '') => ({
  inputType, data, sourceStart: map.toSource(ds), sourceEnd: map.toSource(de),
});

test('edits at every border of a fold are replayed on the full source', () => {
  const { projection, display, map } = viewOf(SRC, ['/outer#1']);
  const afterFold = display.indexOf('.region Next');
  const headerEnd = display.indexOf('.region Outer') + '.region Outer'.length;
  const cases = [
    { name: 'typing at the start of the line after a fold', meta: note(map, 'insertText', afterFold, afterFold, 'x'),
      expect: SRC.replace('.region Next', 'x.region Next'), touches: false },
    { name: 'typing at the end of a folded header', meta: note(map, 'insertText', headerEnd, headerEnd, 'X'),
      expect: SRC.replace('.region Outer', '.region OuterX'), touches: false },
    { name: 'paste at the start of the line after a fold', meta: note(map, 'insertFromPaste', afterFold, afterFold, 'a\nb\n'),
      expect: SRC.replace('.region Next', 'a\nb\n.region Next'), touches: false },
    { name: 'backspace inside the line after a fold', meta: note(map, 'deleteContentBackward', afterFold + 2),
      expect: SRC.replace('.region Next', '.egion Next'), touches: false },
    { name: 'backspace at the start of the line after a fold', meta: note(map, 'deleteContentBackward', afterFold), touches: true },
    { name: 'delete at the end of a folded header', meta: note(map, 'deleteContentForward', headerEnd), touches: true },
    { name: 'Enter at the end of a folded header', meta: note(map, 'insertLineBreak', headerEnd), touches: true },
    { name: 'a selection from a folded header into the next line', meta: note(map, 'deleteContentBackward', headerEnd, afterFold + 3), touches: true },
    { name: 'a selection over a fold replaced by a paste', meta: note(map, 'insertFromPaste', 0, afterFold, 'z'), touches: true },
    { name: 'Enter at the end of the last line', meta: note(map, 'insertParagraph', display.length), expect: `${SRC}\n`, touches: false },
  ];
  for (const c of cases) {
    assert.equal(editTouchesHidden(SRC, projection, c.meta), c.touches, c.name);
    if (c.expect !== undefined) assert.equal(replayEdit(SRC, c.meta).text, c.expect, c.name);
  }
});

test('the regions to unfold for an edit are the folded ones around the touched lines', () => {
  const blocks = _expertBuildProgramFromText(SRC, []);
  for (const b of blocks) if (b.isRegionMacro) b.regionCollapsed = true;
  assert.deepEqual(regionsHiding(blocks, [4]).map((b) => b.regionName), ['Outer', 'Inner']);
  assert.deepEqual(regionsHiding(blocks, [8]).map((b) => b.regionName), ['Next']);
  assert.deepEqual(regionsHiding(blocks, [11]), []);
});

test('code changes overwrite the visible lines in order and leave hidden lines alone', () => {
  const { projection, display } = viewOf(SRC, ['/outer#1']);
  const edited = display.replace('after:', 'later:').replace('.region Next', '; .region Next');
  const out = overwriteVisibleLines(SRC, edited, projection);
  assert.equal(out, SRC.replace('after:', 'later:').replace('.region Next', '; .region Next'));
});

// ---------- highlighting ----------

test('line markup by kind, with &, < and > escaped', () => {
  const cases = [
    ['', ''],
    ['start:', '<span class="hl-label">start:</span>'],
    ['* = $C000', '<span class="hl-directive">* =</span> <span class="hl-number">$C000</span>'],
    ['    lda #$0A', '    <span class="hl-mnem">lda</span> <span class="hl-number">#$0A</span>'],
    ['    LDX #10 ; a<b & c>d', '    <span class="hl-mnem">LDX</span> <span class="hl-number">#10</span> <span class="hl-comment">; a&lt;b &amp; c&gt;d</span>'],
    ['.BYTE 1, "x;y"', '<span class="hl-directive">.BYTE</span> <span class="hl-number">1</span>, <span class="hl-string">"x;y"</span>'],
    ['.print_char x', '<span class="hl-directive">.print_char</span> x'],
    ['.bytes <x>', '.bytes &lt;x&gt;'],
    ['// note', '<span class="hl-comment">// note</span>'],
    // a semicolon in a character is code, as the reader takes it; the comment after it is one
    ["    lda #';' ; semi", '    <span class="hl-mnem">lda</span> #\';\' <span class="hl-comment">; semi</span>'],
  ];
  for (const [raw, html] of cases) assert.equal(_expertHighlightLine(raw), html, raw);
  assert.equal(displayLineMarkup('', { last: true }), '<span class="expert-hl-line">\u200b</span>');
  assert.equal(displayLineMarkup('x', { error: true }), '<span class="expert-hl-line expert-err-line">x\n</span>');
});

test('find marks close before every tag and count an escaped character as one', () => {
  const html = _expertHighlightLine('lda <x'); // <span class="hl-mnem">lda</span> &lt;x
  assert.equal(_injectMarksInHtml(html, [{ start: 2, end: 5, current: true }]),
    '<span class="hl-mnem">ld<mark class="hl-find-current">a</mark></span><mark class="hl-find-current"> &lt;</mark>x');
  assert.equal(_injectMarksInHtml('a&amp;b a&amp;b', [{ start: 0, end: 3 }, { start: 4, end: 7, current: true }]),
    '<mark class="hl-find-match">a&amp;b</mark> <mark class="hl-find-current">a&amp;b</mark>');
});

// ---------- status bar ----------

test('origin line and gutter width', () => {
  const cases = [
    ['no origin, BASIC SYS on', '    RTS', true, 'SYS 2061 ($080D)', false],
    ['an origin at $C000', '* = $C000 ; here\n    RTS', true, 'SYS 49152 ($C000)', false],
    ['a decimal origin at 4096', '*=4096', true, 'SYS 4096 ($1000)', false],
    ['an origin just above $0801', '* = $0802', true, 'SYS 2061 ($080D)', false],
    ['no origin, BASIC SYS off', '    RTS', false, '* = $0801 (2049) ⚠ No BASIC SYS', true],
    // the first line that is an origin counts, whatever stars stand before it
    ['stars in code and comments before the origin', '  lda *+2 ; * = $2000\n; *\n*\n * = $3000\n* = $4000', true, 'SYS 12288 ($3000)', false],
    ['two stars on a line before the origin, the origin the last line', 'x = 2 * 3 * 4\n*=$5000', true, 'SYS 20480 ($5000)', false],
    ['an origin only in a comment', '    RTS ; * = $C000', false, '* = $0801 (2049) ⚠ No BASIC SYS', true],
  ];
  for (const [name, src, sys, text, warn] of cases) assert.deepEqual(originInfoText(src, sys), { text, warn }, name);
  assert.equal(gutterWidth(9, 13.44), 36);
  assert.equal(gutterWidth(5000, 28), 4 * 28 * 0.62 + 22);
});

test('the region around the caret line', () => {
  assert.deepEqual(regionAroundLine(LINES, 4), { start: 3, end: 5, name: 'Inner' });
  assert.deepEqual(regionAroundLine(LINES, 6), { start: 1, end: 6, name: 'Outer' });
  assert.deepEqual(regionAroundLine(LINES, 1), { start: 1, end: 6, name: 'Outer' });
  assert.equal(regionAroundLine(LINES, 11), null);
  assert.equal(regionAroundLine(['.region Open', '    NOP'], 1), null);
  assert.equal(regionAroundLine(['.region Closed', '.endregion', '    NOP'], 2), null);
  assert.deepEqual(regionAroundLine(['.region A', '.region B', '.endregion', 'x', '.endregion'], 3), { start: 0, end: 4, name: 'A' });
});

test('the region around the caret read from the text alone is the one its lines give', () => {
  const texts = [SRC, '    NOP\n; no regions here\n    RTS', '.region A\n.region B\n.endregion\nx ; region talk\n.endregion\n',
    '.REGION Up\n  lda #1 ; .endregion\n.endregion', '.region Open\n    NOP'];
  for (const text of texts) {
    const lines = text.split('\n');
    for (let line = 0; line < lines.length; line++) {
      assert.deepEqual(regionAroundLineOfText(text, lineStarts(text), line), regionAroundLine(lines, line), `${JSON.stringify(text)} line ${line}`);
    }
  }
});

test('an edit of the field: the range it replaced, and the line starts carried through it', () => {
  const before = 'ab\ncd\n\nef';
  // [text after, where the selection started, the caret after]
  const cases = [
    ['abx\ncd\n\nef', 2, 3], // typed at a line's end
    ['ab\n\ncd\n\nef', 3, 4], // a line break at a line's start
    ['ab\ncd\nef', 6, 6], // a blank line deleted backwards
    ['ab\nef', 3, 3], // a selection over lines deleted
    ['ab\nq\nr\n\nef', 3, 7], // a selection replaced by lines
    ['xab\ncd\n\nef', 0, 1], // at the very start
    ['ab\ncd\n\nef\n', 9, 10], // at the very end
    ['abcd\n\nef', 3, 2], // the line break before the caret deleted
  ];
  for (const [after, from, caret] of cases) {
    const edit = fieldEdit(before, after, from, caret);
    assert.ok(edit, after);
    assert.equal(before.slice(0, edit.from) + edit.insert + before.slice(edit.to), after, after);
    assert.deepEqual(editedLineStarts(lineStarts(before), edit), lineStarts(after), after);
  }
  // texts that differ elsewhere than at the caret are no such edit
  assert.equal(fieldEdit(before, 'Ab\ncd\n\nefx', 9, 10), null);
  assert.equal(fieldEdit(before, 'ab\ncd', 0, 9), null);
});

// ---------- completion ----------

test('completion lists: directives in table order, mnemonics sorted, labels case-sensitive', () => {
  const all = completionEntries('.', '');
  assert.equal(all.length, 73);
  assert.deepEqual(all.slice(0, 3).map((e) => e.value), ['.text', '.string', '.rawtext']);
  assert.equal(all.at(-1).value, '.exodecrunch');
  assert.deepEqual(completionEntries('  .wa', '').map((e) => e.value), ['.wait_raster', '.wait', '.wait_key']);
  assert.equal(completionEntries('.map_copy16', '')[0].desc, '');
  assert.deepEqual(completionEntries('    ld', '').map((e) => [e.value, e.desc]),
    [['LDA', 'Load accumulator from memory or constant'], ['LDX', 'Load the X register'], ['LDY', 'Load the Y register']]);
  const text = 'screen:\nScore:\n  scroll:\nscore: ; again\n    lda sc';
  assert.deepEqual(completionEntries('    lda sc', text).map((e) => e.value), ['screen', 'score']);
  for (const none of ['ld', '.zzz', '    lda #', 'x: lda sc']) assert.equal(completionEntries(none, text), null, none);
});

test('accepting an entry: mnemonic with a blank, directive from its dot, .org as the origin form', () => {
  const cases = [
    ['    ld', 'LDA', 'mnemonic', { from: 4, insert: 'LDA ' }],
    ['    lda sc', 'screen', 'label', { from: 8, insert: 'screen' }],
    ['  .wa', '.wait', 'directive', { from: 2, insert: '.wait ' }],
    ['.o', '.org', 'directive', { from: 0, insert: '* = $' }],
    ['ld', 'LDA', 'mnemonic', null],
  ];
  for (const [before, value, kind, edit] of cases) assert.deepEqual(completionEdit(before, value, kind), edit, before);
});

test('the palette entry of the caret line', () => {
  const cases = [
    ['* = $C000', 'ORG', 'Makrok'], ['start: lda #1', 'LABEL', 'Szerkezet'], ['  .byte 1, 2', 'BYTE', 'Makrok'],
    ['.call show(1)', 'INVOKE', 'Makrok'], ['.wait 3', 'DELAY', 'Makrok'], ['    lda #1', 'LDA', 'Adatmozgas'],
    ['    lax $10', 'LAX', 'Illegalis'], ['    xyz', null], ['.bogus', null], ['  ld', null], ['    ldax', null],
  ];
  for (const [line, mnemonic, category] of cases) {
    assert.deepEqual(paletteEntryForLine(line), mnemonic ? { mnemonic, category } : null, line);
  }
});

// ---------- formatter and comments ----------

test('formatter lays lines out in columns; a second run changes nothing', () => {
  const cases = [
    ['  loop:   lda #1 ; go', 'loop: LDA #1  ; go'],
    ['  start: ; entry', 'start:  ; entry'],
    ['lda   #$00', '    LDA #$00'],
    ['lda#$00', '    LDA #$00'],
    ['   ', ''],
    ['   ; only a note', '   ; only a note'],
    ['*   =    $C000', '* = $C000'],
    ['.byte 1,2', '.byte 1,2'],
    ['  myMacro  1', '    myMacro 1'],
    // an apostrophe hides a semicolon from the reader, so it does from the formatter
    ["  .byte ';' ; semi", ".byte ';'  ; semi"],
  ];
  for (const [line, expected] of cases) assert.equal(formatSource(line), expected, line);
  const once = formatSource(cases.map((c) => c[0]).join('\n'));
  assert.equal(formatSource(once), once);
});

test('formatting never changes what the program assembles to: a name that begins like a mnemonic stays whole', () => {
  const source = [
    '* = $1000',
    '.const lda_x = 3',
    '.macro ldx1 v',
    'lda #v',
    '.endm',
    '  ldx1(1) ; the macro, not LDX 1',
    'lda#lda_x',
    'rts',
  ].join('\n');
  const formatted = formatSource(source);
  assert.deepEqual(formatted.split('\n').slice(5, 7), ['    ldx1(1)  ; the macro, not LDX 1', '    LDA #lda_x']);
  assert.equal(formatSource('sta2 = 5'), '    sta2 = 5');
  const bytes = (text) => assembleBlocks(_expertBuildProgramFromText(text, []));
  const before = bytes(source);
  assert.deepEqual(before.errors, []);
  assert.deepEqual(bytes(formatted), before);
});

test('line comments: add, remove, the line after a final line feed stays', () => {
  assert.deepEqual(_expertEditLineComments('  ; LDA #1', 0, 0, true), { text: '  LDA #1', selectionStart: 0, selectionEnd: 8 });
  assert.equal(_expertEditLineComments('  LDA #1', 3, 3, false).text, '  // LDA #1');
  assert.equal(_expertEditLineComments('a\n\n// b\nc', 0, 7, false).text, '// a\n// \n// // b\nc');
  assert.equal(_expertEditLineComments('a\nb\nc', 0, 2, false).text, '// a\nb\nc');
  assert.equal(_expertEditLineComments('//a\n;  b\nc', 0, 8, true).text, 'a\n b\nc');
});

// ---------- find ----------

test('find: literal, case-insensitive, stops after 5001', () => {
  const many = findMatches('a'.repeat(6000), 'a');
  assert.equal(many.length, 5001);
  assert.equal(findCounterText('a', many, 0, 'en'), '1 / 5001');
  assert.deepEqual(findMatches('a.b axb [x] LDA lda', '.'), [{ start: 1, end: 2 }]);
  assert.deepEqual(findMatches('a.b axb [x] LDA lda', '[x]'), [{ start: 8, end: 11 }]);
  assert.equal(findMatches('a.b axb [x] LDA lda', 'lda').length, 2);
  assert.equal(findCounterText('q', [], -1, 'de'), 'Keine Treffer.');
  assert.equal(findCounterText('q', [], -1, 'en'), 'No results.');
  assert.equal(findCounterText('', [], -1, 'en'), '');
});
