// Live validation and breakpoints of the text editor: errors per source
// line, the line being typed, error marks that follow an edit, the status,
// breakpoint lists and the addresses the debuggers stop at; the block count
// of a text followed through edits.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installEnglish, resetDocument } from '../support/asm-env.js';
import { doc, withProgram, getProgram, getUserMacros } from '../../../page/js/model/state.js';
import { parseUserMacros } from '../../../page/js/model/user-macros.js';
import { builtMemoryUsageOf } from '../../../page/js/asm/built-usage.js';
import { _expertBuildProgramFromText } from '../../../page/js/text/rebuild.js';
import { assemblyInputs, getProgramLayout } from '../../../page/js/asm/layout.js';
import { normalizeProgramOperands } from '../../../page/js/asm/block-factory.js';
import {
  assembleForErrors, _expertGetTransientTypingSourceLine, shiftErrorLines, shiftBreakpointLines, validationStatus, toggledLines,
  _breakpointLinesFromBlocks, _applyExpertBreakpointsToBlocks, _breakpointAddressForSourceLines, _nqBreakpointAddresses,
  blockCountOf, blockCountAfterChange,
} from '../../../page/js/text/checks.js';
import { fieldEdit, lineStarts } from '../../../page/js/text/projection.js';

beforeEach(() => {
  installEnglish();
  Object.assign(globalThis.translations.en, { expertBlock1: 'block', expertBlockN: 'blocks', expertMoreErrors: '(+{n} more)' });
  resetDocument();
});

const build = (text) => _expertBuildProgramFromText(text, []);

test('errors name their source lines; the document program is put back', () => {
  const before = doc.program;
  const text = ['* = $C000', '    LDX', 'start:', '    LDA #1', '    STA', '    JMP', '.bogus 1'].join('\n');
  const errors = assembleForErrors(build(text));
  assert.deepEqual(errors.map((e) => e.line), [1, 4, 5]);
  assert.match(errors[0].message, /LDX/);
  assert.equal(validationStatus(errors, 7).text, `${errors[0].message} (+2 more)`);
  assert.equal(doc.program, before);
  // with every line assembled, the blocks' own validation errors are reported
  const unknown = assembleForErrors(build('    NOP\n.bogus 1'));
  assert.deepEqual(unknown.map((e) => [e.line, e.message]), [[1, 'Unknown directive: .bogus']]);
});

test('a .fill value that does not fit a byte is an error on its line, whether a number or a name says it', () => {
  const text = ['* = $1000', '.fill 10, 300', '.fill 2, here', 'here:', '.fill 4, i*100', '    rts'].join('\n');
  const errors = assembleForErrors(build(text));
  assert.deepEqual(errors.map((e) => [e.line, /FILL value must be a byte/.test(e.message)]), [[1, true], [2, true]]);
});

test('a STRING or RAWTEXT whose codes the offset moves past $FF is an error on its line, not wrapped bytes', () => {
  const text = ['* = $C000', '.string $C100, "AZ", F0', '.rawtext $C200, "AZ", F0', '.string $C300, "AA", F0', '    rts'].join('\n');
  const errors = assembleForErrors(build(text));
  const overflow = '+Byte offset $F0 causes overflow (char code $1A + offset > $FF).';
  assert.deepEqual(errors.map((e) => [e.line, e.message.endsWith(overflow)]), [[1, true], [2, true]]);
});

test('a character with no C64 code is refused by every text kind, naming the whole character and its place', () => {
  const cases = [
    ['.text 0, 0, "HI😀"', '😀', 3],
    ['.string $C100, "😀"', '😀', 1],
    ['.rawtext $C200, "AB😀", 01', '😀', 3],
    ['.petscii $C300, "CAFé"', 'é', 4],
    ['.print "x€"', '€', 2],
    ['.string $C400, "A😀é"', '😀', 2],
  ];
  const text = ['* = $C000', ...cases.map(([line]) => line), '.text 0, 1, "£↑←@"', '.petscii $C500, "~"', '    rts'].join('\n');
  const errors = assembleForErrors(build(text));
  const want = (char, place) => `The character "${char}" at place ${place} of the text has no code in the C64 character set.`;
  assert.deepEqual(errors.map((e) => [e.line, e.message.endsWith(want(...cases[e.line - 1].slice(1)))]),
    cases.map((c, i) => [i + 1, true]));
});

test('VAR, LOADFILE and IRQ_SETUP read from text or from a file carry the message the build refuses them with', () => {
  const size = 'VAR: size must be between 1 and 255.';
  const device = 'LOADFILE: device number must be between 8 and 30.';
  const address = 'LOADFILE: invalid load address ($0000-$FFFF).';
  const raster = 'Raster line must be a hex byte ($00–$FF).';
  const read = build(['* = $C000', '.var big, 300', '.var ok, 2', '.loadfile "DATA", 99', '.loadfile "DATA", 8',
    '.const K = 3', '.var named, K', '    rts'].join('\n'));
  assert.deepEqual(read.filter((b) => b.isVarMacro || b.isLoadFileMacro).map((b) => b.validationError), [size, '', device, '', '']);
  const loaded = normalizeProgramOperands([
    { mnemonic: 'VAR', isVarMacro: true, varName: 'v', varSize: '0', validationError: '' },
    { mnemonic: 'LOADFILE', isLoadFileMacro: true, loadFileName: 'DATA', loadFileDevice: '31', validationError: '' },
    { mnemonic: 'LOADFILE', isLoadFileMacro: true, loadFileName: 'DATA', loadFileDevice: '8', loadFileAddress: 'XYZ!', validationError: '' },
    { mnemonic: 'IRQ_SETUP', isIrqSetupMacro: true, irqHandler: 'h', irqRaster: '1FF', validationError: '' },
    { mnemonic: 'IRQ_SETUP', isIrqSetupMacro: true, irqHandler: 'h', irqRaster: 'line', validationError: '' },
  ]);
  assert.deepEqual(loaded.map((b) => b.validationError), [size, device, address, raster, '']);
});

test('a label defined twice is an error on its second line, naming both lines', () => {
  const errors = assembleForErrors(build(['* = $C000', 'l1  nop', '    lda #1', 'l1  rts', '    jmp l1'].join('\n')));
  assert.deepEqual(errors, [{ message: 'Label "l1" is defined twice, with different values: line 2 and line 4.', line: 3 }]);
});

test('status without errors counts the blocks', () => {
  const blocks = build(['* = $C000', 'a:', '    LDA #1', '    STA $D020', '    LDX #0', '    INX', '    BNE a', '    NOP', '    NOP', '    NOP', '    NOP', '    RTS'].join('\n'));
  assert.deepEqual(assembleForErrors(blocks), []);
  assert.deepEqual(validationStatus([], blocks.length), { text: '12 blocks : OK', type: 'ok' });
  assert.equal(validationStatus([], 1).text, '1 block : OK');
});

test('the line being typed is not judged until it is a word of the dialect', () => {
  const cases = [
    ['    LD', 0], ['    LDX', -1], ['.lo', 0], ['.loop', -1], ['    lda #1', -1], ['QQQQ', -1], ['.', -1],
  ];
  for (const [line, expected] of cases) assert.equal(_expertGetTransientTypingSourceLine(line, line.length), expected, line);
  // the caret's line: at a line's start, at the text's start before an empty line, past the end
  for (const [text, caret, expected] of [['    NOP\n    LD\n    RTS', 10, 1], ['    NOP\n    LD', 8, 1], ['\n    LD', 0, -1], ['LD\n', 0, 0], ['X\n\nLD', 99, 2]]) {
    assert.equal(_expertGetTransientTypingSourceLine(text, caret), expected, JSON.stringify([text, caret]));
  }
});

test('error marks follow inserted and removed lines before the next validation', () => {
  const marks = new Set([2, 5, 9]);
  const cases = [
    { name: 'two lines inserted above a red line', meta: { lineCount: 10, startLine: 3, endLine: 3 }, now: 12, expect: [2, 7, 11] },
    { name: 'lines removed: the red line inside goes', meta: { lineCount: 10, startLine: 4, endLine: 6 }, now: 8, expect: [2, 7] },
    { name: 'same line count', meta: { lineCount: 10, startLine: 0, endLine: 9 }, now: 10, expect: [2, 5, 9] },
  ];
  for (const c of cases) assert.deepEqual([...shiftErrorLines(marks, c.meta, c.now)].sort((a, b) => a - b), c.expect, c.name);
});

test('breakpoints stay on the lines they were set on when lines come or go above, inside or below them', () => {
  const text = ['* = $C000', 'start:', '    lda #1', '    sta $d020', '    rts'].join('\n');
  const at = (line, col = 0) => lineStarts(text)[line] + col;
  // [what the user does, selection from, selection to, typed text, breakpoints after]
  const cases = [
    ['Enter at the start of a breakpointed line', at(2), at(2), '\n', [1, 3, 5]],
    ['two lines pasted in front of a breakpointed line', at(1), at(1), 'a\nb\n', [3, 4, 6]],
    ['Enter in the middle of a breakpointed line', at(2, 5), at(2, 5), '\n', [1, 2, 5]],
    ['Enter at the end of a breakpointed line', at(2, 10), at(2, 10), '\n', [1, 2, 5]],
    ['typing on a line', at(2, 4), at(2, 4), 'x', [1, 2, 4]],
    ['Backspace at the start of a breakpointed line joins it to the one above', at(2) - 1, at(2), '', [1, 3]],
    ['a breakpointed line deleted whole', at(2), at(3), '', [1, 3]],
    ['a selection from inside the line above into a breakpointed line', at(1, 3), at(2, 4), '', [1, 3]],
    ['lines above and the breakpointed line replaced whole', at(0), at(3), 'x\n', [2]],
    ['the lines commented', at(1), at(4) - 1, '// start:\n    // lda #1\n    // sta $d020', [1, 2, 4]],
  ];
  for (const [name, from, to, insert, expect] of cases) {
    const after = text.slice(0, from) + insert + text.slice(to);
    const edit = fieldEdit(text, after, from, from + insert.length);
    assert.deepEqual(shiftBreakpointLines([1, 2, 4], text, lineStarts(text), edit), expect, name);
  }
});

test('breakpoint lists: toggling twice restores, integers only, ascending', () => {
  assert.deepEqual(toggledLines([5, 1], 3), [1, 3, 5]);
  assert.deepEqual(toggledLines(toggledLines([1, 5], 3), 3), [1, 5]);
  assert.deepEqual(toggledLines([2, 'x', 1.5, 0], 7), [0, 2, 7]);
});

test('a 20-value BYTE block takes three lines: the next breakpoint is on line 3', () => {
  const values = Array.from({ length: 20 }, (_, i) => i + 1).join(',');
  const blocks = build(`.byte ${values}\n    RTS`);
  assert.equal(blocks.length, 2);
  blocks[1].isBreakpoint = true;
  assert.deepEqual(_breakpointLinesFromBlocks(blocks), [3]);
  const again = build('    NOP\n    RTS');
  _applyExpertBreakpointsToBlocks(again, [1]);
  assert.deepEqual(again.map((b) => b.isBreakpoint), [false, true]);
});

test('breakpoint addresses: a comment line stops at the next instruction, none after the last', () => {
  const blocks = build(['* = $C000', '; set up', '    LDA #1', 'loop:', '    STA $D020', '    RTS', '; end'].join('\n'));
  const layout = getProgramLayout(assemblyInputs(blocks));
  assert.deepEqual(_breakpointAddressForSourceLines(layout, [1, 3, 5, 6, 2]), [0xC000, 0xC002, 0xC005, 0xC000]);
});

test('Orvane breakpoint addresses come from the .dbg rows', () => {
  const dbg = ['version 1', ' $C000,$C005,0,3,', 'c010,c012,0,7,x', '$0D10,$0D11,0,5,', 'junk,1,2,3,', '$10000,0,0,9,'].join('\n');
  assert.deepEqual(_nqBreakpointAddresses({ debug: { dbg } }, [2, 4, 6, 9]), [0xC000, 0x0D10, 0xC010]);
  assert.deepEqual(_nqBreakpointAddresses({}, [1]), []);
  // code of an included file has lines of that file: it stands for no line of the compiled one
  const included = ['$0900,$0902,1,2,', '$0903,$0905,0,2,', '$0906,$0908,1,4,', '$0909,$090A,0,6,'].join('\n');
  assert.deepEqual(_nqBreakpointAddresses({ debug: { dbg: included } }, [1, 3]), [0x0903, 0x0909]);
  // 'cls', '', 'sub hello', '  print "hi"', 'end', '', 'gosub hello', 'print "x"': the compiler puts the
  // subroutine behind the main program; a line without code stops at the next line that has some
  const sub = ['    080e,0810,0,1,1,1,1', '    0811,0813,0,7,1,7,1', '    0814,081d,0,8,1,8,1', '    081f,082d,0,4,1,4,1',
    '    081f,082e,0,3,1,3,1'].join('\n');
  assert.deepEqual(_nqBreakpointAddresses({ debug: { dbg: sub } }, [1, 4, 5]), [0x081F, 0x0811, 0x0811]);
});

test('the block count followed through an edit is the count of the edited text', () => {
  const base = ['* = $C000', 'start: LDA #1 ; load', '.if 1', '    NOP', '.else', '    INX', '.endif', '', '; note', '    RTS'].join('\n');
  const at = (text, find) => text.indexOf(find);
  const edit = (text, from, to, insert) => text.slice(0, from) + insert + text.slice(to);
  const cases = [
    ['a letter typed inside a line', edit(base, at(base, 'NOP') + 1, at(base, 'NOP') + 1, 'x')],
    ['a label typed before an instruction', edit(base, at(base, '    INX'), at(base, '    INX'), 'here:')],
    ['Enter in the middle of a line', edit(base, at(base, '#1'), at(base, '#1'), '\n')],
    ['many lines pasted over a selection', edit(base, at(base, '.if'), at(base, '.endif') + 6, 'a: NOP ; x\n'.repeat(50))],
    ['the condition lines deleted', edit(base, at(base, '.if'), at(base, '.endif') + 7, '')],
    ['a line added at the start', `NOP\n${base}`],
    ['a line added at the end', `${base}\nb: RTS`],
    ['the last line break removed', base.replace(/\n(?= {4}RTS$)/, '')],
    ['everything replaced', 'NOP\nNOP'],
    ['everything deleted', ''],
    ['nothing changed', base],
    // texts longer than the pieces compared at once, changed in the middle and at both ends
    ['a long text changed in the middle', edit(base.repeat(900), 40000, 40010, 'lbl: NOP\n')],
  ];
  for (const [name, after] of cases) {
    const before = name.startsWith('a long') ? base.repeat(900) : base;
    assert.equal(blockCountAfterChange(before, blockCountOf(before), after), blockCountOf(after), name);
  }
  assert.equal(blockCountOf('* = $C000\nstart: LDA #1 ; load\n\n    RTS'), 5);
});

test('the memory map the check draws names what the program file uses, wherever the file puts the code', () => {
  const programs = {
    'code at its own origin': ['* = $C000', 'start:', '    lda #1', '    .delay 10', '    sta $d020', '    rts', 'table:', '    .byte 1,2,3'],
    'code behind the start line': ['* = $0801', '    lda #0', '    sta $d021', '    rts'],
    'no origin': ['    inc $d020', '    jmp $fce2'],
    'its own start line': ['* = $0801', '    .word next, 10', '    .byte $9e', '    .text "2061"', '    .byte 0', 'next:', '    .word 0', '    rts'],
    'two pieces': ['* = $1000', '    jmp far', '* = $2000', 'far:', '    rts'],
  };
  for (const [name, lines] of Object.entries(programs)) {
    for (const basicSys of [true, false]) {
      const blocks = build(lines.join('\n'));
      let drawn = null;
      assembleForErrors(blocks, { basicSys, withUsage: (usage) => { drawn = usage; } });
      const built = withProgram(blocks, () => builtMemoryUsageOf(assemblyInputs(getProgram(), getUserMacros()), basicSys), parseUserMacros);
      assert.deepEqual(drawn, built, `${name}, start line ${basicSys ? 'on' : 'off'}`);
    }
  }
});
