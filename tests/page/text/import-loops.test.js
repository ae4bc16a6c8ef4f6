// Repeat loops of ACME and 64tass sources, written out pass by pass: what the
// user is told (the loops written out, each refusal and its reason, once),
// where the blocks of a loop stand in the text editor, and loops in macro
// bodies. The bytes of each form are checked against the real assemblers in
// the idiom table (import-idioms.test.js).
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { installEnglish, has64tass, MISSING_64TASS, hex, assemble64tass } from '../support/asm-env.js';
import { importAsmSource, isForeignSource } from '../../../page/js/text/import-source.js';
import { unrollLoops, LOOP_MAX_LINES } from '../../../page/js/text/import-loops.js';
import { readOpenedText } from '../../../page/js/text/rebuild.js';
import { assembleBlocks } from './support/assemble.js';

before(installEnglish);

const TASS = '* = $c000\n        .cpu "6502"\n';

test('each loop refused says why, naming its first line once; the build refuses it', () => {
  const rows = [
    ['* = $c000\n!for i, 0, end {\n        nop\n}\nend     rts\n', ['Line 2: how often !for repeats cannot be settled on import.']],
    // a character's code depends on the text encoding in force there
    ['* = $c000\n!ct scr\n!for c, \'a\', \'c\' {\n        !byte c\n}\n', ['Line 3: how often !for repeats cannot be settled on import.']],
    [`${TASS}        .rept count\n        nop\n        .next\ncount   nop\n`, ['Line 3: how often .rept repeats cannot be settled on import.']],
    [`${TASS}        .for i = 0, i < 8\n        nop\n        .next\n`, ['Line 3: .for is not read by the import.']],
    [`${TASS}        .rept ${LOOP_MAX_LINES + 1}\n        .next\n`, [`Line 3: written out pass by pass, .rept would make more than ${LOOP_MAX_LINES} lines.`]],
    [`${TASS}        .for i = 0, i >= 0, i += 1\n        nop\n        .next\n`, [`Line 3: written out pass by pass, .for would make more than ${LOOP_MAX_LINES} lines.`]],
    [`${TASS}        .for i in range(0, ${LOOP_MAX_LINES + 1})\n        .next\n`, [`Line 3: written out pass by pass, .for would make more than ${LOOP_MAX_LINES} lines.`]],
    [`${TASS}        .for i in range(0, 8, 0)\n        .next\n`, ['Line 3: how often .for repeats cannot be settled on import.']],
    // loops inside loops that would write out too much: the outermost is refused, once, and nothing after it
    [`${TASS}${Array.from({ length: 13 }, (_, k) => `        .for v${k} = 0, v${k} < 3, v${k} += 1\n`).join('')}        nop\n${'        .next\n'.repeat(13)}        rts\n`,
      [`Line 3: written out pass by pass, .for would make more than ${LOOP_MAX_LINES} lines.`]],
    ['* = $c000\n!for i, 0, 1 {\n@l      dex\n        bne @l\n}\n', ['Line 2: !for would define @l of line 3 again on every pass, which the assembler refuses.']],
    [`${TASS}        .rept 2\nm       .macro\n        nop\n        .endm\n        .next\n`, ['Line 3: .rept would repeat .macro of line 4, which the import does not write out more than once.']],
    // a loop inside a loop written out: refused once, on its own line, whatever the passes
    ['* = $c000\n!for i, 0, 3 {\n        nop\n!for j, 0, end {\n        nop\n}\n}\nend     rts\n', ['Line 4: how often !for repeats cannot be settled on import.']],
    // a line of the body that does not build on one pass names the body's line
    ['* = $c000\n!for i, 254, 257 {\n        lda #i\n}\n', ['Line 3: 256 does not fit.']],
    ['* = $c000\n!for i, 0, 255 {\n        !byte 128 + 127 * sin(i / 2.0)\n}\n', ['Line 3: 128 + 127 * sin(0 / 2.0) is not read by the import.']],
    ['* = $c000\n!for i, 0, 3 {\n        lda nothere+i\n}\n', ['Line 3: nothere is not defined.']],
  ];
  for (const [source, messages] of rows) {
    const r = importAsmSource(source);
    assert.deepEqual(r.problems.map((p) => p.text), messages, source);
    assert.equal(assembleBlocks(r.blocks).ok, false, source);
  }
});

test('the notice names the first line of each loop written out, inner loops within their outer one', () => {
  const r = importAsmSource(`${TASS}        .rept 2\n        .rept 2\n        nop\n        .next\n        .next\n        nop\n        .for i = 0, i < 2, i += 1\n        .byte i\n        .next\n`);
  assert.deepEqual(r.problems, []);
  assert.deepEqual(r.notes.map((n) => [n.line, n.text]), [[3, 'Repeat loops are written out pass by pass, as the blocks hold none (source lines 3, 9).']]);
  // a source without a loop written out tells nothing of loops
  assert.deepEqual(importAsmSource('* = $c000\n!for i, 0, end {\n}\nend nop\n').notes, []);
});

test('opened as text, a loop\'s blocks stand on its first line in pass order, and the lines after it keep theirs', () => {
  const source = '* = $c000\n        ldx #0\n!for i, 1, 2 {\n        lda #i\n        sta $d020\n}\n        rts\n';
  const { blocks, notes } = readOpenedText(source);
  assert.deepEqual(blocks.filter((b) => !b.isComment && !b.isBlankLine).map((b) => [b.mnemonic, b.rawOperand, b._srcLine]),
    [['ORG', '', 0], ['LDX', '0', 1], ['LDA', '1', 2], ['STA', 'D020', 2], ['LDA', '2', 2], ['STA', 'D020', 2], ['RTS', '', 6]]);
  assert.deepEqual(notes.map((n) => n.text), ['Repeat loops are written out pass by pass, as the blocks hold none (source lines 3).']);
});

const lines = (text) => text.split('\n').map((code) => ({ code: code.trim(), commentText: '', commentPrefix: '' }));

test('a loop in a macro body is written out where its count is a constant, and refused where a parameter counts it', () => {
  const rows = [
    // ACME: the parameter .n; 64tass: \1 and a named parameter
    [true, '!macro clear .n {\n!for i, 0, 1 {\nsta $0400+i\n}\n!for i, 1, .n {\nnop\n}\n}', ['sta $0400+0', 'sta $0400+1'], ['!for i, 1, .n {']],
    [false, 'clear .macro n\n.rept 2\nnop\n.next\n.rept \\1\nnop\n.next\n.rept \\n\nnop\n.next\n.endm', ['nop', 'nop'], ['.rept \\1', '.rept \\n']],
  ];
  for (const [acme, text, written, refused] of rows) {
    const { lines: out } = unrollLoops(lines(text), acme);
    assert.deepEqual(out.filter((l) => l.loopRefusal).map((l) => [l.code, l.loopRefusal.key]), refused.map((code) => [code, 'importLoopUnsettled']), text);
    // the loop of a constant count is written out in the body, before the refused one
    const first = out.findIndex((l) => l.loopRefusal);
    assert.deepEqual(out.slice(0, first).filter((l) => /^(?:sta|nop)/.test(l.code)).map((l) => l.code), written, text);
  }
});

test('a source whose only 64tass words are its loops is read as 64tass\'s through both doors', (t) => {
  const sources = [
    ['* = $c000', '        .rept 2', '        nop', '        .next'],
    ['* = $c000', '        .for i = 0, i < 3, i += 1', '        lda #i', '        .next'],
    ['* = $c000', 'l       .bfor i = 0, i < 2, i += 1', 'x       ldx #i', '        bne x', '        .endfor'],
  ].map((lines) => `${lines.join('\n')}\n`);
  for (const source of sources) {
    assert.ok(isForeignSource(source), source);
    const imported = importAsmSource(source);
    assert.deepEqual(imported.problems, [], source);
    const built = [assembleBlocks(imported.blocks), assembleBlocks(readOpenedText(source).blocks)];
    if (!has64tass()) { t.diagnostic(MISSING_64TASS); continue; }
    const want = hex(assemble64tass(source).slice(2));
    for (const r of built) assert.equal(hex(r.bytes.slice(2)), want, source);
  }
});
