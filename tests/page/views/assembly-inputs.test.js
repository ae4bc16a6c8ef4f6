// The shared assembly after a field edit: a layout kept from the assembly
// before must give what a new assembly gives, and is kept only where the
// edit moved nothing.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { setProgram } from './views-env.js';
import { doc as state } from '../../../page/js/model/state.js';
import { noteProgramChange, sharedAssembly, activeAssemblyInputs } from '../../../page/js/views/assembly-inputs.js';
import { assembleAt } from '../../../page/js/views/disasm-text.js';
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
      const edited = change(blocks);
      noteProgramChange(new Set(edited));
      const got = sharedAssembly();
      assert.equal(got.layout === before.layout, kept);
      const fresh = assembleAt(activeAssemblyInputs(), null);
      assert.deepEqual(placesOf(got), placesOf(fresh));
      assert.deepEqual([...got.labels], [...fresh.labels]);
      assert.deepEqual(bytesOf(got), bytesOf(fresh));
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
