// The monitor and the disassembly made from the ones drawn before: after
// each edit of a table, the view made from the previous view equals a whole
// rebuild of the same program, and the rows an edit did not touch are kept.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { setProgram, useLanguage } from './views-env.js';
import { noteProgramChange, sharedAssembly, activeAssemblyInputs } from '../../../page/js/views/assembly-inputs.js';
import { assembleAt, disasmView, generatedStubSection, codeOriginOf } from '../../../page/js/views/disasm-text.js';
import { monitorView } from '../../../page/js/views/monitor-text.js';
import * as B from '../support/blocks.js';

beforeEach(() => useLanguage('en'));

const program = () => [B.org('0801'), B.label('top'), B.ins('LDA', 'immediate', '01'), B.ins('STA', 'absolute', 'D020'),
  B.bytes('1,2,3,4,5,6,7,8,9'), B.data('10,20', 'C000'), B.rawBytes('AA,BB', 'C100'), B.string('HI', 'C200'), B.fill('4,0'),
  B.ins('BNE', 'relative', 'top'), B.label('end'), B.ins('JMP', 'absolute', 'end'), B.words('top,end'), B.delay('2'), B.ins('RTS')];

const set = (index, fields) => (blocks) => {
  Object.assign(blocks[index], fields);
  return [blocks[index]];
};

// code that placed data, or code placed later at the same address, writes over
const overwritten = () => [B.org('C000'), B.ins('LDA', 'immediate', '01'), B.ins('STA', 'absolute', 'D020'), B.data('AA,BB', 'C003'),
  B.org('C000'), B.ins('LDX', 'immediate', '02'), B.ins('JMP', 'absolute', 'C000')];

// [name, the change (returns the blocks edited in place; none: a change of the program's structure), rows kept, the program]
const cases = [
  ['an immediate operand', set(2, { rawOperand: '7F', operand: '#$7F' }), true],
  ['an absolute operand', set(3, { rawOperand: 'D021', operand: '$D021' }), true],
  ['a branch to another label', set(9, { rawOperand: 'end', operand: 'end' }), true],
  ['a label renamed', set(10, { labelName: 'fin' }), false],
  ['a byte list of the same size', set(4, { rawOperand: '9,8,7,6,5,4,3,2,1', operand: '9,8,7,6,5,4,3,2,1' }), true],
  ['DATA with other bytes', set(5, { rawOperand: '11,22', operand: '11,22' }), true],
  ['DATA moved in memory', set(5, { dataAddress: 'C300' }), false],
  ['DATA grown', set(5, { rawOperand: '10,20,30', operand: '10,20,30' }), false],
  ['RAWBYTES moved before the DATA', set(6, { rawBytesAddress: 'BF00' }), false],
  ['a STRING with other characters', set(7, { rawOperand: 'HO', operand: 'HO' }), true],
  ['an operand the encoder refuses', set(3, { rawOperand: 'nowhere', operand: 'nowhere' }), true],
  ['a longer instruction', set(2, { addressingMode: 'absolute', rawOperand: '1234', operand: '$1234' }), false],
  ['a block inserted', (blocks) => {
    blocks.splice(3, 0, B.ins('NOP'));
    return [];
  }, false],
  ['two edits, the panes drawn after the second only', (blocks) => {
    Object.assign(blocks[2], { rawOperand: '33', operand: '#$33' });
    noteProgramChange(new Set([blocks[2]]));
    sharedAssembly();
    return set(3, { rawOperand: 'C000', operand: '$C000' })(blocks);
  }, true],
  ['an instruction written over by placed data', set(2, { rawOperand: 'D021', operand: '$D021' }), true, overwritten],
  ['an instruction written over by a later one', set(1, { rawOperand: '7F', operand: '#$7F' }), true, overwritten],
  ['an operand the encoder refused made right', set(2, { rawOperand: 'D021', operand: '$D021' }), true,
    () => Object.assign(overwritten(), { 2: B.ins('STA', 'absolute', 'nowhere') })],
];

const text = (lines) => lines.map((tokens) => (Array.isArray(tokens) ? tokens.map((tk) => tk[1]).join('') : tokens));

describe('the panes after an edit', () => {
  for (const showStub of [false, true]) {
    for (const [name, change, keptRows, made = program] of cases) {
      test(`${name}${showStub ? ', start line shown' : ''}`, () => {
        const blocks = made();
        setProgram(blocks);
        noteProgramChange();
        const origin = codeOriginOf(blocks, true);
        const stub = generatedStubSection(blocks, { basicSys: true, showStub });
        const before = sharedAssembly(origin);
        const disasm = disasmView(null, before, stub);
        const monitor = monitorView(null, before, stub);
        const edited = change(blocks);
        noteProgramChange(edited.length ? new Set(edited) : null);
        const after = sharedAssembly(origin);
        const got = { disasm: disasmView(disasm, after, stub), monitor: monitorView(monitor, after, stub) };
        const fresh = assembleAt(activeAssemblyInputs(), origin);
        // the labels kept or read again are those of a whole assembly
        assert.deepEqual([[...after.labels], after.labels._anonAddrs], [[...fresh.labels], fresh.labels._anonAddrs]);
        assert.deepEqual(text(got.disasm.lines), text(disasmView(null, fresh, stub).lines));
        assert.deepEqual(got.monitor.lines, monitorView(null, fresh, stub).lines);
        // the JMP stands: where only some lines were redone, its row is the one drawn before
        const jmp = disasm.lines.findIndex((tokens) => tokens.some((tk) => tk[1] === 'JMP'));
        assert.equal(got.disasm.lines.includes(disasm.lines[jmp]), keptRows);
        // and a view made from it again, with nothing changed, is the same
        assert.equal(disasmView(got.disasm, after, stub).lines.length, got.disasm.lines.length);
        assert.equal(monitorView(got.monitor, after, stub).lines, got.monitor.lines);
      });
    }
  }

  test('memory written past $FFFF is shown as a whole rebuild shows it', () => {
    const blocks = [B.org('FFFC'), B.ins('LDA', 'immediate', '01'), B.ins('STA', 'absolute', 'D020'), B.ins('RTS')];
    setProgram(blocks);
    noteProgramChange();
    const before = sharedAssembly();
    const monitor = monitorView(null, before);
    set(1, { rawOperand: '02', operand: '#$02' })(blocks);
    noteProgramChange(new Set([blocks[1]]));
    const got = monitorView(monitor, sharedAssembly());
    assert.deepEqual(got.lines, monitorView(null, assembleAt(activeAssemblyInputs(), null)).lines);
    assert.ok(got.lines.some((l) => l.startsWith('>$10000')), got.lines.join('\n'));
  });
});
