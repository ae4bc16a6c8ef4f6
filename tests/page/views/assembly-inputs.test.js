// The shared assembly after a field edit: a layout kept from the assembly
// before must give what a new assembly gives, and is kept only where the
// edit moved nothing. The assembly at the code origin, made from the one at
// the program's own origin, must give what an assembly there gives.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { setProgram } from './views-env.js';
import { doc as state } from '../../../page/js/model/state.js';
import { noteProgramChange, sharedAssembly, activeAssemblyInputs } from '../../../page/js/views/assembly-inputs.js';
import { assembleAt, codeOriginOf } from '../../../page/js/views/disasm-text.js';
import { buildListing } from '../../../page/js/views/listing-text.js';
import * as B from '../support/blocks.js';

describe('the assembly after an edit in place', () => {
  const program = () => [B.org('0810'), B.constant('K', '10'), B.label('top'), B.ins('LDA', 'immediate', '01'), B.ins('STA', 'absolute', 'D020'),
    B.fill('K,0'), B.ins('BNE', 'relative', 'top'), B.label('end'), B.ins('JMP', 'absolute', 'end'), B.bytes('<top,>end'), B.ins('RTS')];
  const edit = (index, change) => (blocks) => {
    change(blocks[index]);
    return [blocks[index]];
  };
  // one record standing twice in the list: an edit of it changes two lines
  const twice = () => {
    const blocks = program();
    blocks.splice(7, 0, blocks[3]);
    return blocks;
  };
  // [name, the change (returns the blocks edited in place, or [edited, noted later]), layout kept, the program]
  const cases = [
    ['an immediate operand', edit(3, (b) => { b.rawOperand = '7F'; }), true],
    ['a branch to another label', edit(6, (b) => { b.rawOperand = 'end'; }), true],
    ['an operand the encoder refuses', edit(4, (b) => { b.rawOperand = 'nowhere'; }), true],
    ['a label renamed: the lines that read it see the new name', edit(7, (b) => { b.labelName = 'fin'; }), true],
    ['a byte list of the same size', edit(9, (b) => { b.rawOperand = '>top,<end'; }), true],
    ['an operand that makes the instruction longer', edit(3, (b) => { Object.assign(b, { addressingMode: 'absolute', rawOperand: '1234' }); }), false],
    ['a fill grown', edit(5, (b) => { b.rawOperand = '20,0'; }), false],
    ['a CONST whose value sizes another block', edit(1, (b) => { Object.assign(b, { rawOperand: '20', constValue: 0x20 }); }), false],
    ['an edit beside an insertion', (blocks) => {
      blocks.splice(2, 0, B.ins('NOP'));
      return edit(4, (b) => { b.rawOperand = '02'; })(blocks);
    }, false],
    ['two edits noted apart before one assembly', (blocks) => {
      blocks[3].rawOperand = '33';
      noteProgramChange(new Set([blocks[3]]));
      return edit(8, (b) => { b.rawOperand = 'top'; })(blocks);
    }, true],
    ['an instruction whose record stands twice', edit(3, (b) => { b.rawOperand = '7F'; }), false, twice],
  ];
  const bytesOf = (a) => a.layout.lines.map((_, i) => a.compiled(i));
  const placesOf = (a) => a.layout.lines.map((l) => [l.address, l.size]);
  for (const [name, change, kept, made = program] of cases) {
    test(name, () => {
      const blocks = made();
      setProgram(blocks);
      noteProgramChange();
      const before = sharedAssembly();
      // every line compiled once, as the monitor does
      bytesOf(before);
      bytesOf(sharedAssembly(codeOriginOf(state.program, true)));
      const edited = change(blocks);
      noteProgramChange(new Set(edited));
      const got = sharedAssembly();
      assert.equal(got.layout === before.layout, kept);
      // the code origin's assembly, asked for before the edit too, as the listing does
      for (const origin of [null, codeOriginOf(state.program, true)]) {
        const at = sharedAssembly(origin);
        const fresh = assembleAt(activeAssemblyInputs(), origin);
        assert.deepEqual(placesOf(at), placesOf(fresh));
        assert.deepEqual([...at.labels], [...fresh.labels]);
        assert.deepEqual(bytesOf(at), bytesOf(fresh));
      }
    });
  }

  test('a change with no edited blocks named, or another program, is assembled anew', () => {
    const blocks = program();
    setProgram(blocks);
    noteProgramChange();
    const first = sharedAssembly();
    noteProgramChange();
    assert.notEqual(sharedAssembly().layout, first.layout);
    const second = sharedAssembly();
    setProgram(program());
    noteProgramChange(new Set([state.program[3]]));
    assert.notEqual(sharedAssembly().layout, second.layout);
  });
});

describe('the assembly at the code origin, made from the one at the own origin', () => {
  // [name, the program, whether it is made so (else assembled there)]
  const programs = [
    ['labels, branches, data and words that read addresses', () => [B.org('0801'), B.label('top'), B.ins('LDA', 'immediate', '01'),
      B.ins('STA', 'absolute', 'top'), B.anon(), B.ins('BNE', 'relative', '-'), B.bytes('<top,>top'), B.words('top,end'), B.loop('lp', '03'),
      B.ins('INX'), B.label('end'), B.ins('JMP', 'absolute', 'end')], true],
    ['ALIGNs whose padding follows the place', () => [B.org('0801'), B.ins('INX'), B.align('8'), B.label('a8'), B.ins('RTS'), B.align('256'),
      B.label('page'), B.words('a8,page'), B.align('3')], true],
    ['a second ORG: the lines after it stand', () => [B.org('0801'), B.ins('INX'), B.label('here'), B.org('1000'), B.label('far'),
      B.ins('JMP', 'absolute', 'here'), B.align('16'), B.ins('RTS')], true],
    ['blocks and a TABLE before the ORG, a TABLE after it', () => [B.ins('NOP'), B.label('pre'), B.table('t0', 'B000'), B.bytes('9'), B.org('0801'), B.ins('LDA', 'absolute', 'pre'),
      B.table('t', 'C000'), B.bytes('1,2,3'), B.label('after')], true],
    ['an ORG above the code origin', () => [B.org('0900'), B.label('s'), B.ins('JMP', 'absolute', 's')], true],
    ['macros: a subroutine, one with parameters and its invocation', () => [B.org('0801'), B.macro('sub'), B.ins('INX'), B.ins('RTS'), B.endm(),
      B.macro('put', 'v'), B.ins('LDA', 'immediate', 'v'), B.endm(), B.invoke('put', '07'), B.ins('JSR', 'absolute', 'sub'), B.label('e')], true],
    ['data placed at fixed addresses and at a label', () => [B.org('0801'), B.label('buf'), B.ins('RTS'), B.data('1,2', 'buf'),
      B.data('<buf,>buf', 'C000'), B.string('AB', 'C200'), B.rawBytes('5,6', 'C300'), B.petscii('A', 'C400', true), B.text('HI'), B.delay('2')], true],
    ['VARs, a CONST of a number and a FILL it counts', () => [B.org('0801'), B.variable('v', 2), B.constant('K', '4'), B.fill('K,0'),
      B.variable('w'), B.ins('LDA', 'zeroPage', 'w'), B.label('z'), B.ins('STA', 'absolute', 'v')], true],
    ['a program in the zero page whose labels leave it', () => [B.org('00F8'), B.label('zp'), B.ins('LDA', 'absolute', 'hi'), B.fill('4,0'),
      B.label('hi'), B.ins('LDA', 'absolute', 'zp')], true],
    ['only the ORG', () => [B.org('0801')], true],
    ['IF blocks', () => [B.org('0801'), B.define('X'), B.ifSym('X'), B.ins('INY'), B.elseB(), B.ins('INX'), B.endif(), B.label('e')], false],
    ['a CONST that reads its address', () => [B.org('0801'), B.ins('INX'), B.constant('H', '*+1'), B.ins('LDA', 'absolute', 'H'), B.ins('RTS')], false],
  ];
  const linesOf = (a) => a.layout.lines.map((l, i) => [l.kind, l.address, l.size, l.end, l.conditionallySkipped, a.compiled(i)]);
  const whole = (a) => ({
    lines: linesOf(a), origin: a.layout.origin, start: a.layout.start, end: a.layout.end, anonymous: a.layout.anonymousAddresses,
    labels: [...a.labels], anonymousLabels: a.labels._anonAddrs, listing: buildListing(a.layout, a.labels).lines,
  });
  for (const [name, made, derived] of programs) {
    test(name, () => {
      setProgram(made());
      const origins = new Set([codeOriginOf(state.program, true), codeOriginOf(state.program, false), 0x0805, 0x0A03]);
      for (const origin of origins) {
        noteProgramChange();
        const own = sharedAssembly();
        const got = sharedAssembly(origin);
        const fresh = assembleAt(activeAssemblyInputs(), origin);
        assert.deepEqual(whole(got), whole(fresh), `at $${origin.toString(16)}`);
        if (origin !== own.layout.origin.value) assert.equal(got.layout.inputs === own.layout.inputs, derived, `made from the own at $${origin.toString(16)}`);
      }
    });
  }
});
