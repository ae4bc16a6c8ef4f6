// What the views keep from the edit before, compared with a whole rebuild:
// the shared assembly after blocks were inserted, deleted, moved or pasted
// (its layout made from the one before at the program's own origin, and from
// that one at the code origin), the memory in use read with the assembly's labels, the
// memory strips drawn again and the monitor's placed data after an edit.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { setProgram, useLanguage, openBlockPage } from './views-env.js';
import { doc } from '../../../page/js/model/state.js';
import { noteProgramChange, sharedAssembly, activeAssemblyInputs } from '../../../page/js/views/assembly-inputs.js';
import { assembleAt, codeOriginOf } from '../../../page/js/views/disasm-text.js';
import { buildListing } from '../../../page/js/views/listing-text.js';
import { getMemoryUsage, getDeferredMemorySections } from '../../../page/js/asm/memory.js';
import { renderMemoryMap, renderMemoryStrip } from '../../../page/js/views/memory-view.js';
import { monitorView } from '../../../page/js/views/monitor-text.js';
import { placedSections } from '../../../page/js/views/placed-sections.js';
import { parseUserMacros } from '../../../page/js/model/user-macros.js';
import { memorySegments } from '../../../page/js/model/catalogue.js';
import * as B from '../support/blocks.js';

beforeEach(() => useLanguage('en'));

const program = () => [B.org('0801'), B.label('top'), B.ins('LDA', 'immediate', '01'), B.ins('STA', 'absolute', 'D020'),
  B.bytes('1,2,3'), B.anon(), B.data('10,20', 'C000'), B.ins('BNE', 'relative', '-'), B.loop('lp', '03'), B.ins('INX'),
  B.align('8'), B.label('aligned'), B.words('top,aligned'), B.constant('K', '10'), B.variable('v'), B.fill('3,0'),
  B.ins('JMP', 'absolute', 'top'), B.org('1000'), B.label('far'), B.ins('LDA', 'absolute', 'aligned'), B.anon(), B.ins('RTS')];

const splice = (at, removed, added = () => []) => (blocks) => blocks.splice(at, removed, ...added());
const move = (from, to) => (blocks) => blocks.splice(to, 0, ...blocks.splice(from, 1));

// [name, the change of the program's structure, whether the layout is made from the one before, the program]
const cases = [
  ['an instruction inserted', splice(3, 0, () => [B.ins('NOP')]), true],
  ['an instruction inserted where the ALIGN takes the distance up', splice(9, 0, () => [B.ins('NOP')]), true],
  ['an instruction deleted', splice(2, 1), true],
  ['a block moved down and one moved up', (blocks) => [move(2, 3), move(9, 8)].forEach((m) => m(blocks)), true],
  ['labels, comments, bytes and placed data pasted', splice(4, 0, () => [B.label('p'), B.comment('c'), B.bytes('9,9'),
    B.data('1', 'C100'), B.anon(), B.ins('LDA', 'absolute', 'p'), B.loop('lp2', '02'), B.string('AB', 'C200')]), true],
  ['an anonymous label deleted', splice(5, 1), true],
  ['a block inserted first, before the ORG', splice(0, 0, () => [B.ins('NOP')]), true],
  ['a block inserted after the second ORG', splice(18, 0, () => [B.ins('NOP'), B.ins('NOP')]), true],
  ['a block appended', (blocks) => blocks.push(B.ins('NOP')), true],
  ['every block after the first deleted', (blocks) => blocks.splice(1), false],
  ['a CONST inserted', splice(3, 0, () => [B.constant('Q', '2')]), false],
  ['a CONST inserted above one of its name with another value', splice(3, 0, () => [B.constant('k', '20')]), false],
  ['a CONST inserted that a FILL below it counts by', splice(1, 0, () => [B.constant('N', '4')]), false,
    () => [B.org('0801'), B.ins('INX'), B.fill('N,0'), B.label('after'), B.ins('JMP', 'absolute', 'after')]],
  ['a CONST pasted below one of its name with the same value', splice(16, 0, () => [B.constant('K', '10'), B.ins('NOP')]), true],
  ['a CONST moved', move(13, 15), true],
  ['a VAR deleted', splice(14, 1), true],
  ['a VAR inserted above another, which takes the next slots', splice(3, 0, () => [B.variable('w', 2)]), true],
  ['a VAR inserted that leaves no zero page for the one below', splice(3, 0, () => [B.variable('big', 253)]), true],
  ['a VAR moved below another', move(1, 3), true,
    () => [B.org('0801'), B.variable('a', 2), B.ins('INX'), B.variable('b'), B.ins('LDA', 'zeroPage', 'b'), B.ins('RTS')]],
  ['an ORG inserted', splice(3, 0, () => [B.org('2000')]), false],
  ['an instruction inserted into a macro definition', splice(2, 0, () => [B.ins('NOP')]), false,
    () => [B.org('0801'), B.macro('m'), B.ins('INX'), B.endm(), B.invoke('m'), B.ins('RTS')]],
  ['an instruction inserted in a program with IF', splice(1, 0, () => [B.ins('NOP')]), false,
    () => [B.org('0801'), B.ins('INX'), B.ifSym('X'), B.ins('INY'), B.endif(), B.ins('RTS')]],
  ['an instruction inserted above a CONST that reads its address', splice(1, 0, () => [B.ins('NOP')]), false,
    () => [B.org('0801'), B.ins('INX'), B.constant('H', '*+1'), B.fill('3,0'), B.ins('RTS')]],
  ['an instruction inserted above a DELAY', splice(1, 0, () => [B.ins('NOP')]), true,
    () => [B.org('0801'), B.ins('INX'), B.delay('2'), B.data('1,2', 'C000'), B.ins('RTS')]],
  ['an instruction inserted above the label one DATA is placed at and another reads', splice(1, 0, () => [B.ins('NOP')]), true,
    () => [B.org('0801'), B.ins('INX'), B.label('buf'), B.ins('RTS'), B.data('1,2', 'buf'), B.data('<buf,>buf', 'C000'), B.data('4', 'C100'),
      B.text('HI')]],
  ['two changes before the views ask for the assembly', (blocks) => {
    splice(3, 0, () => [B.ins('NOP')])(blocks);
    noteProgramChange(new Set());
    splice(7, 1)(blocks);
  }, true],
];

// a line of the program's own block by its id, one the layout made (a macro's copy) by what it shows
const lineOf = (l) => [doc.program.includes(l.block) ? l.block.id : `${l.block.mnemonic}:${l.block.labelName ?? ''}`, l.kind, l.size, l.address, l.end, l.conditionallySkipped];
const layoutOf = (a) => ({
  lines: a.layout.lines.map(lineOf), start: a.layout.start, end: a.layout.end, origin: a.layout.origin.value,
  anonymous: a.layout.anonymousAddresses, delay: a.layout.hasDelayLine, program: a.layout.inputs.program,
});

describe('the assembly after a structural edit', () => {
  for (const [name, change, shifted, made = program] of cases) {
    test(name, () => {
      setProgram(made());
      noteProgramChange();
      const origin = codeOriginOf(doc.program, true);
      const before = [sharedAssembly(), sharedAssembly(origin)];
      change(doc.program);
      parseUserMacros();
      noteProgramChange(new Set());
      const after = [sharedAssembly(), sharedAssembly(origin)];
      // the VARs' slots and messages as the layout made them, before a whole layout sets them again
      const slots = () => doc.program.filter((b) => b.isVarMacro).map((b) => [b.varName, b._varAddress, b.validationError]);
      const given = slots();
      [null, origin].forEach((place, k) => {
        const whole = assembleAt(activeAssemblyInputs(), place);
        assert.deepEqual(layoutOf(after[k]), layoutOf(whole));
        assert.deepEqual(given, slots());
        assert.deepEqual([[...after[k].labels], after[k].labels._anonAddrs], [[...whole.labels], whole.labels._anonAddrs]);
        assert.deepEqual(buildListing(after[k].layout, after[k].labels).lines, buildListing(whole.layout, whole.labels).lines);
        assert.deepEqual(placedSections(after[k]), getDeferredMemorySections(whole.layout, whole.labels));
        // a layout made from the one before shares the lines that stand; the one at the code origin is then made from the own
        const kept = new Set(before[k].layout.lines);
        if (place === null) assert.equal(after[k].layout.lines.some((l) => kept.has(l)), shifted, 'own origin');
        else if (shifted) assert.equal(after[k].layout.inputs, after[0].layout.inputs, 'code origin');
      });
    });
  }

  test('an edit in place noted with the change lays the program out whole', () => {
    setProgram(program());
    noteProgramChange();
    const before = sharedAssembly();
    doc.program.splice(3, 0, B.ins('NOP'));
    Object.assign(doc.program[2], { addressingMode: 'absolute', rawOperand: '1234', operand: '1234' });
    noteProgramChange(new Set([doc.program[2]]));
    const after = sharedAssembly();
    assert.deepEqual(layoutOf(after), layoutOf(assembleAt(activeAssemblyInputs(), null)));
    assert.ok(!after.layout.lines.some((l) => before.layout.lines.includes(l)));
  });
});

describe('the memory in use read with the assembly\'s labels', () => {
  // [name, the program]: placed data at a label, sections out of address order, a DELAY (whose helper label the
  // assembly's map holds), a section at a label only the DELAY's map would define
  const programs = [
    ['data at a label', () => [B.org('0801'), B.label('buf'), B.ins('RTS'), B.data('1,2', 'buf'), B.string('AB', 'C000')]],
    ['sections out of address order', () => [B.org('0801'), B.data('1', 'C100'), B.rawBytes('2,3', 'C000'), B.data('4', 'C100'),
      B.petscii('A', 'BF00', true), B.ins('RTS')]],
    ['a DELAY and data at its helper\'s name', () => [B.org('0801'), B.delay('2'), B.ins('RTS'), B.data('9', '__delay_wait_frames')]],
    ['no placed data', () => [B.org('0801'), B.ins('INX'), B.ins('RTS')]],
  ];
  for (const [name, made] of programs) {
    test(name, () => {
      setProgram(made());
      noteProgramChange();
      const { layout, labels } = sharedAssembly();
      assert.deepEqual(getMemoryUsage(layout, labels), getMemoryUsage(layout));
      assert.deepEqual(getDeferredMemorySections(layout, labels), getDeferredMemorySections(layout));
    });
  }
});

describe('the memory strips after an edit', () => {
  test('are drawn as a fresh drawing draws them, keeping the bars of the ranges and overlaps that stand', () => {
    const page = openBlockPage();
    globalThis.document = page.document;
    useLanguage('en');
    setProgram([B.org('0801'), B.ins('LDA', 'immediate', '01'), B.data('1,2', 'C000'), B.data('3,4', 'C010'), B.rawBytes('5,6,7', 'C011'),
      B.string('AB', 'C100'), B.ins('RTS')]);
    const usage = () => {
      noteProgramChange();
      const { layout, labels } = sharedAssembly();
      return getMemoryUsage(layout, labels);
    };
    const draw = () => renderMemoryMap(usage());
    const strips = () => ['#memory-strip-top', '#memory-strip'].map((id) => page.$(id));
    const bars = () => strips().map((s) => [...s.querySelectorAll('.memory-strip-overlay, .memory-strip-collision')]);
    draw();
    const before = bars();
    doc.program.splice(2, 0, B.ins('NOP'), B.ins('NOP'));
    draw();
    const after = bars();
    const drawn = strips().map((s) => s.innerHTML);
    for (const s of strips()) s.replaceChildren();
    renderMemoryStrip(usage());
    assert.deepEqual(strips().map((s) => s.innerHTML), drawn);
    // the code's bar is new; the data's bars and the overlap's mark are the ones drawn before
    after.forEach((list, k) => {
      assert.equal(list.length, before[k].length);
      assert.deepEqual(list.map((node) => before[k].includes(node)), list.map((_, i) => i > 0));
    });
    assert.ok(after[0].some((node) => node.classList.contains('memory-strip-collision')));
    // the overlap goes and comes back, a section goes and one comes before the others: drawn as afresh, the strips' own nodes kept
    for (const edit of [() => doc.program.splice(5, 1), () => doc.program.splice(5, 0, B.rawBytes('5,6,7', 'C011')),
      () => doc.program.splice(1, 0, B.data('9', 'B000'))]) {
      const tracks = strips().map((s) => s.firstElementChild);
      edit();
      draw();
      assert.deepEqual(strips().map((s) => s.firstElementChild), tracks);
      const shown = strips().map((s) => s.innerHTML);
      for (const s of strips()) s.replaceChildren();
      renderMemoryStrip(usage());
      assert.deepEqual(shown, strips().map((s) => s.innerHTML));
    }
  });
});

describe('the memory map after an edit', () => {
  test('shows what a fresh drawing shows, keeping the rows whose texts stand', () => {
    const page = openBlockPage();
    globalThis.document = page.document;
    useLanguage('en');
    setProgram([B.org('0801'), B.ins('LDA', 'immediate', '01'), B.data('1,2', 'C000'), B.ins('RTS')]);
    const map = page.$('#memory-map');
    const draw = () => {
      noteProgramChange();
      const { layout, labels } = sharedAssembly();
      renderMemoryMap(getMemoryUsage(layout, labels));
    };
    const fresh = () => {
      const shown = map.innerHTML;
      const rows = [...map.children];
      map.replaceChildren();
      draw();
      assert.equal(shown, map.innerHTML);
      // the fresh drawing goes again: the next step starts from the rows kept
      map.replaceChildren(...rows);
      return rows;
    };
    draw();
    // [what changes, how many rows are made anew]
    const steps = [
      ['the code grows by a byte', () => doc.program.splice(1, 0, B.ins('NOP')), 1],
      ['a row the user closed, and an edit that leaves it', () => {
        [...map.querySelectorAll('details[open]')].at(-1).open = false;
        doc.program.splice(1, 0, B.ins('NOP'));
      }, 1],
      ['data placed in another area (the program grows too)', () => doc.program.splice(3, 0, B.data('5', 'E000')), 2],
      ['data placed over other data: an overlap comes', () => doc.program.splice(3, 0, B.data('7,8', 'C001')), 3],
      ['the overlap goes', () => doc.program.splice(3, 1), 2],
      ['data moved within its area, as many bytes', () => Object.assign(doc.program.find((b) => b.dataAddress === 'C000'), { dataAddress: 'C100' }), 1],
      ['another language', () => useLanguage('de'), memorySegments.length],
      ['the code shrinks by a byte', () => doc.program.splice(1, 1), 1],
    ];
    let rows = fresh();
    for (const [name, edit, made] of steps) {
      edit();
      draw();
      const now = fresh();
      assert.equal(now.filter((row) => !rows.includes(row)).length, made, name);
      rows = now;
    }
  });
});

describe('the monitor after an edit in place', () => {
  // [name, the edit (returns the block edited)]: the placed data stand, or read what the edit changed
  const cases = [
    ['an instruction', (blocks) => Object.assign(blocks[2], { rawOperand: '7F', operand: '#$7F' })],
    ['the label a DATA address names, renamed', (blocks) => Object.assign(blocks[1], { labelName: 'other' })],
    ['the DATA itself', (blocks) => Object.assign(blocks[3], { rawOperand: '3,4', operand: '3,4' })],
  ];
  for (const [name, edit] of cases) {
    test(name, () => {
      setProgram([B.org('0801'), B.label('buf'), B.ins('LDA', 'immediate', '01'), B.data('1,2', 'buf'), B.ins('RTS')]);
      noteProgramChange();
      const before = monitorView(null, sharedAssembly());
      noteProgramChange(new Set([edit(doc.program)]));
      const got = monitorView(before, sharedAssembly());
      assert.deepEqual(got.lines, monitorView(null, assembleAt(activeAssemblyInputs(), null)).lines);
    });
  }
});
