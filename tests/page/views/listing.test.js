// The listing text, its numbering and colouring, and the block-to-line index,
// for programs drawn from the product's documented examples.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { useLanguage, setProgram } from './views-env.js';
import { doc } from '../../../page/js/model/state.js';
import { getProgramLayout } from '../../../page/js/asm/layout.js';
import { buildLabelMap } from '../../../page/js/asm/labels.js';
import { assembleProgramToPrg } from '../../../page/js/asm/prg.js';
import { buildListing, listingInSteps, emptyListingText, withAsmLineNumbers, chunkBytes } from '../../../page/js/views/listing-text.js';
import { updateListing } from '../../../page/js/views/listing-update.js';
import { syntaxHighlightAsmLine, tokenizeAsmLine, renderAsmOutput, renderAsmOutputInSteps, getAsmPlainText, getAsmBlockRanges, noteBlockEdited } from '../../../page/js/views/listing.js';
import * as B from '../support/blocks.js';
import { inputs } from '../support/asm-env.js';
import { noteProgramChange, sharedAssembly } from '../../../page/js/views/assembly-inputs.js';

function listing(blocks, options) {
  setProgram(blocks);
  const layout = getProgramLayout(inputs());
  return buildListing(layout, buildLabelMap(layout), options);
}
const lines = (blocks, options) => listing(blocks, options).plainText.split('\n');
const rangeOf = (r, block) => r.ranges.get(block.id);

beforeEach(() => useLanguage('en'));

describe('listing lines', () => {
  test('an empty program lists its origin and the placeholder', () => {
    assert.equal(withAsmLineNumbers(emptyListingText('$0801')), '001 | *= $0801\n002 | ; The C64 assembly source will appear here');
  });

  test('data directives, labels and addresses', () => {
    const got = lines([B.org('0810'), B.label('start'), B.words('$1000,$C000'), B.fill('16,$FF'), B.bytes('1,2,3,4,5,6,7,8,9', 'dec'), B.anon()]);
    assert.deepEqual(got, [
      '* = $0810',
      'start:  ; $0810',
      '    .word $1000, $C000',
      '    .fill 16, $FF',
      '    .byte $01, $02, $03, $04, $05, $06, $07, $08',
      '    .byte $09',
      '-  ; $082D',
    ]);
  });

  test('ALIGN, LOOP, NEXT, FOR, ENDF, PUSH and PULL', () => {
    const b = (m, f) => ({ ...B.ins(m), ...f });
    const got = lines([
      B.org('0801'), B.fill('17,0'), B.align('256'),
      B.loop('l1', '10'), b('NEXT', { isNextMacro: true, nextLabel: 'l1', nextReg: 'Y' }),
      b('FOR', { isForMacro: true, loopLabel: 'f' }), b('ENDF', { isEndfMacro: true, nextLabel: 'f', nextCount: '' }),
      b('PUSH', { isPushMacro: true, pushRegs: 'AX' }), b('PULL', { isPullMacro: true, pullRegs: 'AX' }),
    ]);
    assert.deepEqual(got.slice(2), [
      '; .align 256 → $0900 (238 bytes)',
      '    LDX #$10', 'l1:',
      '    DEY', '    BNE l1',
      '    LDX #$00', 'f:',
      // an empty bound is the one the encoder compares with
      '    INX', '    CPX #$0A', '    BNE f',
      '    PHA', '    TXA', '    PHA',
      '    PLA', '    TAX', '    PLA',
    ]);
  });

  test('an operand that fails the live check carries the warning and the block its error', () => {
    const bad = B.ins('LDA', 'immediate', '300', 'dec');
    const got = lines([B.org('0801'), bad]);
    assert.match(got[1], /^ {4}LDA .* ; WARNING: .+/);
    assert.ok(bad.validationError);
    assert.ok(got[1].endsWith(bad.validationError));
  });

  test('emptied macro fields list what the encoder assembles', () => {
    const memset = { ...B.ins('MEMSET'), isMemSetMacro: true, memsetDst: '', memsetValue: '', memsetSize: '03E8' };
    const got = lines([B.org('0801'), memset, B.loop('l', ''), { ...B.delay('1'), delayFrames: '' }]);
    assert.deepEqual(got.slice(1), ['; .memset addr=$0400, value=$00, size=$03E8', '    LDX #$0A', 'l:', '; .delay 1']);
  });

  test('line numbers take three digits up to 999 lines and four from 1,000', () => {
    const text = (n) => withAsmLineNumbers(Array.from({ length: n }, () => 'x').join('\n')).split('\n');
    assert.equal(text(999)[998], '999 | x');
    assert.equal(text(1000)[0], '0001 | x');
    assert.equal(text(1000)[999], '1000 | x');
  });

  test('chunkBytes', () => {
    assert.deepEqual(chunkBytes([1, 2, 3, 4, 5], 2), [[1, 2], [3, 4], [5]]);
    assert.deepEqual(chunkBytes([], 16), []);
  });
});

describe('placed data appendix', () => {
  test('STRING, PETSCII with terminator and INCBIN sections, sorted by address', () => {
    const r = listing([B.org('0801'), B.ins('NOP'), B.petscii('HI', 'C100', true), B.ins('NOP'), B.incbin(Array(40).fill(7), 'C200'), B.string('HI', 'C000')]);
    const got = r.plainText.split('\n');
    assert.deepEqual(got.slice(0, 10), [
      '* = $0801', '    NOP', '; .petscii petscii_03', '    NOP', '; .incbin incbin_05 (40 bytes)', '; .string string_06',
      '', '; Remote memory data', '',
      'string_06:',
    ]);
    assert.deepEqual(got.slice(10, 13), ['    ; .string "HI" -> $C000', '    ; $C000', '    .byte $08, $09']);
    assert.deepEqual(got.slice(13, 19), ['petscii_03:', '    ; .petscii "HI", null -> $C100', '    ; $C100', '    .byte $48, $49', '    ; $C102', '    .byte 00  ; null terminator']);
    assert.deepEqual(got.slice(19).filter((l) => l.startsWith('    ; $')), ['    ; $C200', '    ; $C210', '    ; $C220']);
    assert.equal(got.at(-1).split(', ').length, 8);
  });

  test('TEXT codes follow the character set', () => {
    const lower = { ...B.text('A'), textCharset: 'lower' };
    assert.ok(lines([B.org('0801'), lower]).includes('    .byte $41'));
    assert.ok(lines([B.org('0801'), B.text('A')]).includes('    .byte $01'));
  });

  // the appendix shows the data where the PRG puts it
  test('a section addressed by a label is listed at the label, as the PRG places it', () => {
    const blocks = [B.org('0801'), B.ins('RTS'), B.rawBytes('1,2', 'dest'), B.label('dest'), B.ins('NOP')];
    const got = lines(blocks);
    assert.ok(got.includes('    ; .rawbytes 1,2 -> $0802'), got.join('\n'));
    const prg = assembleProgramToPrg(inputs());
    assert.ok(prg.ok, prg.error);
    // load address $0801: RTS at $0801, the two bytes at $0802
    assert.deepEqual([...prg.bytes.slice(2, 5)], [0x60, 1, 2]);
  });
});

describe('block-to-line index', () => {
  test('an INVOKE covers its header and its expansion; a local label gets the invocation suffix', () => {
    const inv = { ...B.invoke('two', '1'), id: '1a2b3c4d-0000-4000-8000-000000000000' };
    const after = B.ins('RTS');
    const r = listing([B.org('0801'), B.macro('two', 'n'), B.label('start'), B.ins('NOP'), B.endm(), inv, after]);
    const got = r.plainText.split('\n');
    const range = rangeOf(r, inv);
    assert.equal(range.lastLine - range.firstLine, 2);
    assert.deepEqual(got.slice(range.firstLine, range.lastLine + 1), ['; .invoke two(1)', 'start__m1a2b3c4d:', '    NOP']);
    assert.equal(rangeOf(r, after).firstLine, range.lastLine + 1);
  });

  test('an INCLUDE with an address: one range over header, origin and included lines; markers add nothing', () => {
    const inc = B.include([B.ins('NOP'), B.ins('RTS')], 'C000');
    const after = B.ins('BRK');
    const r = listing([B.org('0801'), inc, after]);
    const got = r.plainText.split('\n');
    const range = rangeOf(r, inc);
    assert.deepEqual(got.slice(range.firstLine, range.lastLine + 1), ['; .include "lib.asm" @ $C000 — 2 blocks', '* = $C000', '    NOP', '    RTS']);
    assert.deepEqual(rangeOf(r, after), { firstLine: range.lastLine + 1, lastLine: range.lastLine + 1 });
  });

  test('region comments off: no line and no entry; a blank line has a one-line range', () => {
    const region = { ...B.ins('REGION'), isRegionMacro: true, regionName: 'init' };
    const end = { ...B.ins('ENDREGION'), isEndRegionMacro: true };
    const blank = { ...B.ins(''), isBlankLine: true };
    const nop = B.ins('NOP');
    const on = listing([B.org('0801'), region, blank, nop, end]);
    assert.deepEqual(on.plainText.split('\n'), ['* = $0801', '; region init', '', '    NOP', '; endregion init']);
    assert.deepEqual(rangeOf(on, blank), { firstLine: 2, lastLine: 2 });
    const off = listing([B.org('0801'), region, blank, nop, end], { showRegionComments: false });
    assert.equal(off.ranges.has(region.id), false);
    assert.equal(off.ranges.has(end.id), false);
    assert.deepEqual(rangeOf(off, blank), { firstLine: 1, lastLine: 1 });
    assert.deepEqual(rangeOf(off, nop), { firstLine: 2, lastLine: 2 });
  });

  test('build errors name the listing line of the failing block', async () => {
    const { renderAsmOutput } = await import('../../../page/js/views/listing.js');
    const { activeAssemblyInputs } = await import('../../../page/js/views/assembly-inputs.js');
    const bad = { ...B.ins('NEXT'), isNextMacro: true, nextLabel: '' };
    setProgram([B.org('0801'), B.ins('NOP'), bad]);
    renderAsmOutput(); // no panel in node: the index is still built
    const prg = assembleProgramToPrg(activeAssemblyInputs());
    assert.equal(prg.ok, false);
    assert.match(prg.errors[0].text, /^\[L003\]/);
    assert.equal(prg.errors[0].asmLine, 3);
    doc.program = [];
  });
});

test('an operand naming what no label or CONST defines is marked on its line', () => {
  const got = lines([B.org('0810'), B.label('loop'), B.constant('K', '10'), B.ins('BNE', 'relative', 'start'), B.ins('LDA', 'absolute', 'loop+1'),
    B.ins('LDA', 'immediate', '#<gone'), B.ins('LDX', 'immediate', 'K'), B.ins('STA', 'absoluteX', 'screen')]);
  assert.deepEqual(got.slice(3), [
    '    BNE start ; WARNING: Undefined label: start.',
    '    LDA loop+1',
    '    LDA #<gone ; WARNING: Undefined label: gone.',
    '    LDX #K',
    '    STA screen,X ; WARNING: Undefined label: screen.',
  ]);
});

describe('a listing made from the one before', () => {
  // each case changes the program; the listing made from the one before must
  // equal a whole new listing, or be refused (null) where lines read what changed
  const program = () => [B.org('0810'), B.constant('K', '10'), B.label('top'), B.ins('LDA', 'immediate', '01'), B.ins('STA', 'absolute', 'D020'),
    B.bytes('1,2,<top'), B.comment('note'), B.ins('BNE', 'relative', 'top'), B.data('1,2', 'C000'), B.variable('v'), B.align('4'),
    B.label('end'), B.ins('RTS'), B.variable('v2', 'K'), B.variable('v3', 'U')];
  // a CONST of its own address, which a line below names
  const here = () => [B.org('0810'), B.ins('NOP'), B.constant('H', '*+0'), B.macroKind('MEMSET', 'isMemSetMacro', { memsetDst: 'H' })];
  // instructions naming a label: one spelt in another case, one jumped to from below
  const jumps = () => [B.org('0810'), B.ins('JMP', 'absolute', 'FAR'), B.ins('NOP'), B.label('far'), B.ins('LDA', 'absolute', 'far,x'),
    B.ins('BNE', 'relative', 'far')];
  const region = (name) => ({ ...B.ins('REGION'), isRegionMacro: true, regionName: name });
  const endRegion = () => ({ ...B.ins('ENDREGION'), isEndRegionMacro: true });
  const edit = (index, change) => (blocks) => {
    change(blocks[index]);
    return [blocks[index]];
  };
  const splice = (at, removed, added = () => []) => (blocks) => {
    blocks.splice(at, removed, ...added());
    return [];
  };
  // [name, the change (returns the blocks edited in place), made from the one before, no address moved, the program]
  const cases = [
    ['an immediate operand', edit(3, (b) => { b.rawOperand = '7F'; }), true, true],
    ['an operand the live check refuses', edit(3, (b) => { b.rawOperand = 'ZZ'; }), true, true],
    ['a comment text', edit(6, (b) => { b.rawOperand = 'other'; }), true, true],
    ['a comment that becomes two lines', edit(6, (b) => { b.rawOperand = 'one\ntwo'; }), true, true],
    ['an operand and a comment edited together', (blocks) => [...edit(3, (b) => { b.rawOperand = '02'; })(blocks),
      ...edit(6, (b) => { b.rawOperand = 'both'; })(blocks)], true, true],
    ['a byte value of the same count', edit(5, (b) => { b.rawOperand = '9,8,<top'; }), true, true],
    ['a byte list that grows moves the lines after it', edit(5, (b) => { b.rawOperand = '1,2,3,4'; }), true, false],
    ['an instruction inserted', splice(4, 0, () => [B.ins('NOP')]), true, false],
    ['an instruction deleted', splice(4, 1), true, false],
    ['a label inserted before a byte list that reads one', splice(3, 0, () => [B.label('here')]), true, false],
    ['REGION groups pasted with labels, one inside another', splice(7, 0, () => [region('a'), B.label('x'), region('b'), B.ins('INX'),
      endRegion(), endRegion()]), true, false],
    ['a VAR inserted above another', splice(4, 0, () => [B.variable('w', 3)]), true, false],
    ['a VAR deleted gives the VARs after it other slots', splice(9, 1), true, false],
    ['a label renamed', edit(2, (b) => { b.labelName = 'again'; }), true, true],
    ['a label moved by an insertion, named by a byte list above it', splice(2, 0, () => [B.ins('NOP')]), true, false,
      () => [B.org('0810'), B.bytes('<end,>end,<top'), B.ins('NOP'), B.label('end'), B.label('top')]],
    ['a CONST other lines read', edit(1, (b) => { b.rawOperand = '20'; }), false],
    ['blocks holding a CONST nothing names pasted', splice(4, 0, () => [B.ins('NOP'), B.constant('Q', '1'), B.label('q')]), true, false],
    ['a CONST pasted above the one of its name, with another value', splice(1, 0, () => [B.constant('K', '30')]), false],
    ['a CONST pasted below the one of its name', splice(3, 0, () => [B.constant('K', '30'), B.ins('NOP')]), true, false],
    ['a CONST a line named while it was unknown', splice(4, 0, () => [B.constant('U', '2')]), false],
    ['a CONST that reads its address, named below, moved by an insertion', splice(1, 0, () => [B.ins('NOP')]), false, false, here],
    ['placed data', edit(8, (b) => { b.rawOperand = '3,4'; }), true, true],
    ['placed data moved to another address', edit(8, (b) => { b.dataAddress = 'B000'; }), true, true],
    ['a line inserted above placed data renumbers it', splice(7, 0, () => [B.comment('c')]), true, false],
    ['a VAR grown gives the VARs after it other slots', edit(9, (b) => { b.varSize = 3; }), true, false],
    ['an unclosed REGION inserted', splice(4, 0, () => [region('open')]), false],
    // an instruction's line reads whether the names of its operand are defined, not their values
    ['the label an instruction names deleted', splice(3, 1), true, false, jumps],
    ['the label an instruction names typed in', edit(3, (b) => { b.labelName = 'far'; }), true, true,
      () => Object.assign(jumps(), { 3: B.label('near') })],
    ['a label an instruction names moved by an insertion', splice(1, 0, () => [B.ins('NOP')]), true, false, jumps],
  ];
  for (const [name, change, fast, unmoved, made = program] of cases) {
    test(name, () => {
      const blocks = made();
      setProgram(blocks);
      const before = getProgramLayout(inputs());
      const first = buildListing(before, buildLabelMap(before));
      const edited = change(blocks);
      const layout = getProgramLayout(inputs());
      const labels = buildLabelMap(layout);
      const got = updateListing(first, layout, labels, {}, new Set(edited));
      const whole = buildListing(layout, labels);
      // a listing made from the one before reads as a whole new one, first of all
      if (got) assert.deepEqual(got.lines, whole.lines);
      assert.equal(got !== null, fast);
      if (!got) return;
      // one block's lines found without the index, then the index itself
      for (const b of blocks) assert.deepEqual(got.rangeOf(b.id), whole.ranges.get(b.id) ?? null, b.mnemonic);
      assert.deepEqual([...got.ranges], [...whole.ranges]);
      assert.equal(got.unmoved, unmoved);
      // and once more from the listing it made, whose index is made
      const again = updateListing(got, layout, labels, {}, new Set(edited));
      assert.deepEqual([again.lines, [...again.ranges]], [whole.lines, [...whole.ranges]]);
    });
  }

  // edits in place that keep the layout: the listing is made at that same layout from the lines
  // the assembly names, and reads as a whole new listing of a fresh layout
  const inPlace = [
    ['an immediate operand', 3, { rawOperand: '7F' }, true],
    ['an operand the live check refuses', 3, { rawOperand: 'ZZ' }, true],
    ['an operand naming what nothing defines', 4, { rawOperand: 'nowhere' }, true],
    ['a comment text', 6, { rawOperand: 'other' }, true],
    ['a comment that becomes two lines', 6, { rawOperand: 'one\ntwo' }, true],
    ['a byte value of the same count', 5, { rawOperand: '9,8,<top' }, true],
    ['a label renamed', 2, { labelName: 'again' }, true],
    ['an instruction made longer', 3, { addressingMode: 'absolute', rawOperand: '1234' }, false],
  ];
  for (const [name, index, fields, keptLayout] of inPlace) {
    test(`at the layout kept: ${name}`, () => {
      const blocks = program();
      setProgram(blocks);
      noteProgramChange();
      const before = sharedAssembly();
      const first = buildListing(before.layout, before.labels);
      // each block's lines asked for before the edit (the selected block's are, at every render)
      for (const b of blocks) first.rangeOf(b.id);
      Object.assign(blocks[index], fields);
      noteProgramChange(new Set([blocks[index]]));
      const after = sharedAssembly();
      assert.equal(after.layout === before.layout, keptLayout);
      const got = updateListing(first, after.layout, after.labels, {}, new Set([blocks[index]]), after.changed);
      const layout = getProgramLayout(inputs());
      const whole = buildListing(layout, buildLabelMap(layout));
      assert.deepEqual(blocks.map((b) => got.rangeOf(b.id)), blocks.map((b) => whole.ranges.get(b.id) ?? null));
      assert.deepEqual([got.lines, [...got.ranges]], [whole.lines, [...whole.ranges]]);
    });
  }

  test('the last block may grow: its lines are redone, and the memory in use is not taken as unmoved', () => {
    const blocks = [B.org('0810'), B.ins('NOP'), B.ins('LDA', 'immediate', '01')];
    setProgram(blocks);
    const before = getProgramLayout(inputs());
    const first = buildListing(before, buildLabelMap(before));
    Object.assign(blocks[2], { addressingMode: 'absolute', rawOperand: '1234', operand: '1234' });
    const layout = getProgramLayout(inputs());
    const labels = buildLabelMap(layout);
    const got = updateListing(first, layout, labels, {}, new Set([blocks[2]]));
    assert.deepEqual(got.lines, buildListing(layout, labels).lines);
    assert.equal(got.unmoved, false);
  });

  test('nothing changed gives the same listing; another setting or language, or no listing before, a whole one', () => {
    const blocks = program();
    setProgram(blocks);
    const layout = getProgramLayout(inputs());
    const labels = buildLabelMap(layout);
    const first = buildListing(layout, labels);
    assert.equal(updateListing(first, layout, labels, {}, new Set()), first);
    assert.equal(updateListing(first, layout, labels, { showRegionComments: false }, new Set([blocks[3]])), null);
    assert.equal(updateListing(null, layout, labels, {}, new Set([blocks[3]])), null);
    useLanguage('hu');
    assert.equal(updateListing(first, layout, labels, {}, new Set([blocks[3]])), null);
  });
});

describe('a listing after a structural edit, its lines made when read', () => {
  const region = (name) => ({ ...B.ins('REGION'), isRegionMacro: true, regionName: name });
  const endRegion = () => ({ ...B.ins('ENDREGION'), isEndRegionMacro: true });
  // no data placed apart: labels read their addresses, an ALIGN its own, a byte list and jumps read labels,
  // a region, a two-line comment
  const program = () => [B.org('0810'), B.align('4'), B.label('top'), B.ins('LDA', 'immediate', '01'), B.bytes('1,2,<top,>end'),
    B.comment('one\ntwo'), region('outer'), B.anon(), B.ins('BNE', 'relative', '-'), endRegion(), B.label('mid'), B.fill('3,0'),
    B.ins('JMP', 'absolute', 'end'), B.ins('JMP', 'absolute', 'later'), B.loop('lp', '03'), B.label('end'), B.ins('RTS')];
  const splice = (at, removed, added = () => []) => (blocks) => blocks.splice(at, removed, ...added());
  const move = (from, to) => (blocks) => blocks.splice(to, 0, ...blocks.splice(from, 1));
  const cases = [
    ['an instruction inserted first, which the ALIGN takes up', splice(1, 0, () => [B.ins('NOP')])],
    ['an instruction inserted in the region', splice(8, 0, () => [B.ins('NOP')])],
    ['an instruction appended', (blocks) => blocks.push(B.ins('NOP'))],
    ['an instruction deleted', splice(3, 1)],
    ['the label a jump above names deleted', splice(15, 1)],
    ['the label a jump above names inserted', splice(16, 0, () => [B.label('later')])],
    ['a block moved down', move(3, 4)],
    ['the two-line comment moved up', move(5, 2)],
    ['REGION groups with labels pasted, one inside another', splice(11, 0, () => [region('a'), B.label('x'), region('b'), B.ins('INX'),
      endRegion(), endRegion(), B.ins('INY')])],
    ['every block after the first deleted', splice(1, 16)],
  ];
  // every line read one at a time from the last line up, then the whole list, against a listing made whole
  const readsAsWhole = (got, whole, name) => {
    assert.equal(got.lineCount, whole.lines.length, name);
    const read = [];
    for (let k = got.lineCount - 1; k >= 0; k--) read[k] = got.lineAt(k);
    assert.deepEqual(read, whole.lines, name);
    assert.deepEqual(got.lines, whole.lines, name);
    assert.deepEqual([...got.ranges], [...whole.ranges], name);
  };
  test('reads as a listing made whole, one line at a time and all at once, and so does the next one made from it', () => {
    for (const [name, change] of cases) {
      const blocks = program();
      setProgram(blocks);
      const before = getProgramLayout(inputs());
      const first = buildListing(before, buildLabelMap(before));
      change(blocks);
      const layout = getProgramLayout(inputs());
      const labels = buildLabelMap(layout);
      const got = updateListing(first, layout, labels, {}, new Set());
      assert.equal(got?.filledIn, false, name);
      const whole = buildListing(layout, labels);
      // the selected block's lines are found before any line is read
      for (const b of blocks) assert.deepEqual(got.rangeOf(b.id), whole.ranges.get(b.id) ?? null, `${name}: ${b.mnemonic}`);
      readsAsWhole(got, whole, name);
      // a second edit made from a listing whose lines are not all read yet
      const lazy = updateListing(first, layout, labels, {}, new Set());
      blocks.splice(1, 0, B.ins('INX'));
      const next = getProgramLayout(inputs());
      const nextLabels = buildLabelMap(next);
      readsAsWhole(updateListing(lazy, next, nextLabels, {}, new Set()), buildListing(next, nextLabels), `${name}, then an insert`);
    }
  });

  test('data placed apart or a VAR among the lines moved makes the whole list at once', () => {
    for (const [name, added] of [['placed data', () => [B.data('1,2', 'C000')]], ['a VAR', () => [B.variable('w')]]]) {
      const blocks = program();
      setProgram(blocks);
      const before = getProgramLayout(inputs());
      const first = buildListing(before, buildLabelMap(before));
      blocks.splice(3, 0, ...added());
      const layout = getProgramLayout(inputs());
      const labels = buildLabelMap(layout);
      const got = updateListing(first, layout, labels, {}, new Set());
      assert.equal(got.filledIn, true, name);
      assert.deepEqual(got.lines, buildListing(layout, labels).lines, name);
    }
  });
});

describe('a listing made in steps', () => {
  // regions in regions, placed data out of address order, a CONST others read, labels a byte list names
  const region = (name) => ({ ...B.ins('REGION'), isRegionMacro: true, regionName: name });
  const endRegion = () => ({ ...B.ins('ENDREGION'), isEndRegionMacro: true });
  const program = () => [B.org('0810'), B.constant('K', '10'), region('outer'), B.label('top'), B.ins('LDA', 'immediate', 'K'),
    B.data('1,2', 'C100'), region('inner'), B.bytes('1,2,<top'), B.comment('one\ntwo'), endRegion(), B.data('3', 'C000'),
    B.variable('v'), endRegion(), B.ins('BNE', 'relative', 'top'), B.ins('RTS')];

  test('reads as one made at once, whatever the lines per step, and a later listing is made from it', () => {
    for (const perStep of [1, 2, 5, 1000]) {
      const blocks = program();
      setProgram(blocks);
      const layout = getProgramLayout(inputs());
      const labels = buildLabelMap(layout);
      const whole = buildListing(layout, labels);
      const steps = listingInSteps(layout, labels);
      let made = null;
      let count = 0;
      for (; !made; count++) made = steps.step(perStep);
      assert.equal(count, Math.max(1, Math.ceil(layout.lines.length / perStep)), `${perStep} a step`);
      assert.deepEqual([made.lines, [...made.ranges]], [whole.lines, [...whole.ranges]], `${perStep} a step`);
      // an edit in place after it redoes that block's lines from it
      blocks[4].rawOperand = '7F';
      const after = getProgramLayout(inputs());
      const afterLabels = buildLabelMap(after);
      const next = updateListing(made, after, afterLabels, {}, new Set([blocks[4]]));
      assert.ok(next, `${perStep} a step`);
      assert.deepEqual(next.lines, buildListing(after, afterLabels).lines, `${perStep} a step`);
    }
  });

  test('the refresh in steps shows the whole listing, or leaves it to an edit or refresh made between its steps', async () => {
    const task = () => new Promise((resolve) => { setTimeout(resolve, 0); });
    const shown = () => [getAsmPlainText(), [...getAsmBlockRanges()]];
    const atOnce = () => {
      renderAsmOutput();
      return shown();
    };
    // what happens after the first step, and what the refresh in steps resolves
    const cases = [
      ['nothing', () => {}, true],
      ['an operand edited and refreshed', (blocks) => {
        blocks[4].rawOperand = '7F';
        noteBlockEdited(blocks[4]);
        renderAsmOutput(true);
      }, false],
      ['an operand edited, its refresh still to come', (blocks) => {
        blocks[4].rawOperand = '7F';
        noteBlockEdited(blocks[4]);
      }, false],
      ['a block inserted and the program refreshed', (blocks) => {
        blocks.splice(5, 0, B.ins('NOP'));
        renderAsmOutput();
      }, false],
    ];
    for (const [name, act, drawn] of cases) {
      setProgram([B.org('0810')]);
      renderAsmOutput();
      const blocks = program();
      setProgram(blocks);
      const refresh = renderAsmOutputInSteps(3);
      act(blocks);
      await task();
      assert.equal(await refresh, drawn, name);
      if (name.includes('still to come')) renderAsmOutput(true);
      const got = shown();
      assert.deepEqual(got, atOnce(), name);
      assert.notDeepEqual(got[1], [], name);
    }
  });
});

describe('colouring', () => {
  const classes = (line) => tokenizeAsmLine(line).map(([cls]) => cls);
  test('token classes by rule', () => {
    assert.deepEqual(classes('001 | * = $0801'), ['asm-tok-lineno', 'asm-tok-directive', null, 'asm-tok-number']);
    assert.deepEqual(classes('start:  ; $0810'), ['asm-tok-label', null, 'asm-tok-number']);
    assert.deepEqual(classes('; region init'), ['asm-tok-region']);
    assert.deepEqual(classes('; .memset addr=$0400'), ['asm-tok-comment', 'asm-tok-macro', null, 'asm-tok-number']);
    assert.deepEqual(classes('; plain'), ['asm-tok-comment']);
    assert.deepEqual(classes('    ; .string "HI" -> $C000'), ['asm-tok-comment', 'asm-tok-macro', null, 'asm-tok-number']);
    assert.deepEqual(classes('    .byte $01'), [null, 'asm-tok-directive', null, 'asm-tok-number']);
    assert.deepEqual(classes('    LDA #$01 ; WARNING: x'), [null, 'asm-tok-mnemonic', 'asm-tok-operand', 'asm-tok-comment']);
    assert.deepEqual(classes('    ; $C000'), [null]);
    assert.deepEqual(classes('-  ; $0801'), [null]);
  });

  test('markup escapes the text', () => {
    assert.equal(syntaxHighlightAsmLine('; <img src=x onerror=alert(1)> & "q"'),
      '<span class="asm-tok-comment">; &lt;img src=x onerror=alert(1)&gt; &amp; "q"</span>');
  });
});

test('the listing gives labels the addresses of the program file: behind the start line, or at $C000 without it', async () => {
  const { pageState } = await import('../../../page/js/shell/page-state.js');
  const was = pageState.basicSys;
  const cases = [
    // the start line takes $0801-$080C: the code and its labels start at $080D
    [true, [B.org('0801'), B.label('loop'), B.ins('LDA', 'immediate', '00'), B.label('msg'), B.bytes('1')], ['loop:  ; $080D', 'msg:  ; $080F']],
    [false, [B.org('0801'), B.label('loop'), B.ins('RTS')], ['loop:  ; $C000']],
    [true, [B.org('C000'), B.label('loop'), B.ins('RTS')], ['loop:  ; $C000']],
  ];
  try {
    for (const [basicSys, blocks, want] of cases) {
      pageState.basicSys = basicSys;
      setProgram(blocks);
      renderAsmOutput();
      assert.deepEqual(getAsmPlainText().split('\n').filter((l) => /^\w+:/.test(l)), want, `start line ${basicSys ? 'on' : 'off'}`);
    }
  } finally {
    pageState.basicSys = was;
    doc.program = [];
  }
});
