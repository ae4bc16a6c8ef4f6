// Outside references: the canonical text of generated programs assembles with
// 64tass to our memory image, and ACME-style sources import and assemble to
// the bytes and label addresses of acme. Known differences have a fixture each.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import fc from 'fast-check';
import { installEnglish, has64tass, hasAcme, MISSING_64TASS, assemble64tass, hex } from '../support/asm-env.js';
import { opcodeMap } from '../../../page/js/model/catalogue.js';
import { _expertProgramText } from '../../../page/js/text/writer.js';
import { parseExpertText } from '../../../page/js/text/reader.js';
import { parseAsmText } from '../../../page/js/text/import.js';
import { isForeignSource } from '../../../page/js/text/import-source.js';
import { _expertBuildProgramFromText } from '../../../page/js/text/rebuild.js';
import { assembleBlocks, withDocument } from './support/assemble.js';

before(installEnglish);

const SEED = 20261212;
const MISSING_ACME = 'acme is not installed (scripts/install-deps installs it)';

/** acme's plain output and its symbol list (name -> address). */
function assembleAcme(source) {
  const dir = mkdtempSync(join(tmpdir(), 'quorvel-acme-'));
  try {
    writeFileSync(join(dir, 'in.a'), source);
    const r = spawnSync('acme', ['--cpu', '6510', '-f', 'plain', '-o', 'out.bin', '--symbollist', 'out.sym', 'in.a'], { cwd: dir, encoding: 'utf8' });
    if (r.status !== 0) throw new Error(`acme failed:\n${r.stdout}${r.stderr}\n--- source ---\n${source}`);
    const labels = {};
    const sym = join(dir, 'out.sym');
    if (existsSync(sym)) {
      for (const m of readFileSync(sym, 'utf8').matchAll(/^\s*([A-Za-z_][A-Za-z0-9_]*)\s*=\s*\$([0-9a-fA-F]+)/gm)) labels[m[1]] = parseInt(m[2], 16);
    }
    return { bytes: [...readFileSync(join(dir, 'out.bin'))], labels };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** Our image of a text: the PRG without its load address, and the labels. */
function ours(text) {
  const r = assembleBlocks(parseExpertText(text));
  assert.ok(r.ok, r.errors.join('\n'));
  return { bytes: r.bytes.slice(2), labels: r.labels };
}

// ---------------------------------------------------------------- 64tass

let serial = 0;
const block = (mnemonic, extra) => ({ id: `${(++serial).toString(16).padStart(8, '0')}-0000-4000-8000-000000000000`, mnemonic, operand: '', rawOperand: '', addressingMode: 'implied', base: 'hex', validationError: '', ...extra });
const base = fc.constantFrom('hex', 'dec', 'bin');
const digits = (v, b) => (b === 'hex' ? v.toString(16).toUpperCase() : b === 'bin' ? v.toString(2) : String(v));
const rows = Object.entries(opcodeMap).flatMap(([mn, row]) => Object.keys(row).map((mode) => [mn, mode]))
  .filter(([, mode]) => mode !== 'relative');
// 64tass picks zero page for any value below $100, so absolute operands here are wide ones (listed below)
const operand = (mode) => {
  if (mode === 'implied') return fc.constant(['', 'hex']);
  if (/^(absolute|indirect$)/.test(mode)) return fc.oneof(fc.tuple(fc.integer({ min: 0x100, max: 0xFFFF }), base).map(([v, b]) => [digits(v, b), b]), fc.constant(['beef', 'hex']));
  return fc.tuple(fc.integer({ min: 0, max: 255 }), base).map(([v, b]) => [digits(v, b), b]);
};
const instruction = fc.constantFrom(...rows).chain(([mn, mode]) => operand(mode).map(([raw, b]) => block(mn, { addressingMode: mode, rawOperand: raw, base: b })));
const data = fc.oneof(
  fc.tuple(fc.array(fc.integer({ min: 0, max: 255 }), { minLength: 1, maxLength: 12 }), base).map(([vs, b]) => block('BYTE', { isByteMacro: true, rawOperand: vs.map((v) => digits(v, b)).join(','), base: b })),
  fc.array(fc.integer({ min: 0, max: 0xFFFF }), { minLength: 1, maxLength: 6 }).map((vs) => block('WORD', { isWordMacro: true, rawOperand: vs.join(','), base: 'dec' })),
  fc.tuple(fc.integer({ min: 1, max: 20 }), fc.integer({ min: 0, max: 255 })).map(([n, v]) => block('FILL', { isFillMacro: true, rawOperand: `${n},${v}`, base: 'dec' })),
  fc.constant(block('BYTE', { isByteMacro: true, rawOperand: '<beef,>beef', base: 'dec' })),
);
const program = fc.array(fc.oneof({ weight: 3, arbitrary: instruction }, data), { minLength: 1, maxLength: 30 })
  .map((list) => [block('ORG', { isOrgMacro: true, orgAddress: 'C000' }), ...list, block('LABEL', { isLabel: true, labelName: 'beef' }), block('RTS')]);

test('the canonical text of instruction and data programs assembles with 64tass to our image', (t) => {
  if (!has64tass()) return t.skip(MISSING_64TASS);
  fc.assert(fc.property(program, (blocks) => {
    const text = withDocument(blocks, () => _expertProgramText(blocks));
    const mine = assembleBlocks(blocks);
    assert.ok(mine.ok, mine.errors.join('\n'));
    // the instruction set with the undocumented opcodes the catalogue lists
    assert.equal(hex(assemble64tass(`  .cpu "6502i"\n${text}`, { raw: true })), hex(mine.bytes.slice(2)), text);
  }), { seed: SEED, numRuns: 12 });
});

test('64tass difference: an absolute operand below $100 is written with four digits, which 64tass takes as zero page', (t) => {
  if (!has64tass()) return t.skip(MISSING_64TASS);
  const text = '* = $C000\n    LDA $000C';
  assert.equal(hex(ours(text).bytes), 'AD 0C 00');
  assert.equal(hex(assemble64tass(text, { raw: true })), 'A5 0C');
});

// Address operands written as expressions take the mode the text gives them ("@b" asks for zero
// page, a name is absolute); 64tass gets the same widths written out.
const EXPRESSION_OPERANDS = [
  ['    STA $0400+40*2+5', '    sta $0400+40*2+5'],
  ['    STA $0400+40*2+5,X', '    sta $0400+40*2+5,x'],
  ['    LDA table+2*3,Y', '    lda table+2*3,y'],
  // an address of numbers alone takes the width of its value, as 64tass gives it
  ['    LDA $F0+$0B', '    lda $f0+$0b'],
  ['    LDA $F0+$10', '    lda $f0+$10'],
  ['    LDA @b $F0+$0B', '    lda $f0+$0b'],
  ['    LDX @b ptr+1,Y', '    ldx ptr+1,y'],
  ['    LDA (ptr+1),Y', '    lda (ptr+1),y'],
  ['    LDA (ptr & $F0,X)', '    lda (ptr & $f0,x)'],
  ['    JMP (vectors+2*1)', '    jmp (vectors+2*1)'],
  ['    JMP *+3', '    jmp *+3'],
  ['    STA *-1,X', '    sta *-1,x'],
  ['    LDA #~$0F & $FF', '    lda #~$0f & $ff'],
  ['    LDY #-1', '    ldy #-1'],
  ['    AND #(1<<3)|1', '    and #(1<<3)|1'],
  // a character in quotes is its code
  ['    LDA #\'A\'', '    lda #\'A\''],
  ['    CMP #"z"', '    cmp #\'z\''],
  // decimal digits in a pointer are decimal
  ['    JMP (788)', '    jmp (788)'],
  ['    LDA (12),Y', '    lda (12),y'],
  ['    STA (12,X)', '    sta (12,x)'],
];

test('address operands written as expressions build to the bytes of 64tass', (t) => {
  if (!has64tass()) return t.skip(MISSING_64TASS);
  const head = ['* = $C000', '.const ptr = $FB'];
  const tail = ['vectors:', '.word $1234, $5678', 'table:', '.byte 1, 2, 3'];
  const mine = ours([...head, ...EXPRESSION_OPERANDS.map(([o]) => o), ...tail].join('\n'));
  const theirs = assemble64tass(['* = $c000', 'ptr = $fb', ...EXPRESSION_OPERANDS.map(([, o]) => o), ...tail.map((l) => l.replace(':', ''))].join('\n'), { raw: true });
  assert.equal(hex(mine.bytes), hex(theirs));
});

test('a character constant is its code, and a text of the editor\'s own notation with one is read as the editor\'s own: its CONST names stay defined', () => {
  const text = '* = $C000\n.const ptr = $FB\n    LDA (ptr),Y\n    CMP #\'a\'\n';
  assert.equal(isForeignSource(text), false);
  assert.equal(hex(assembleBlocks(_expertBuildProgramFromText(text, [])).bytes), '00 C0 B1 FB C9 61');
  // in a byte list too, as 64tass reads it
  const list = '* = $C000\n.byte \'A\', "z", 0\n';
  assert.equal(hex(ours(list).bytes), '41 7A 00');
  if (has64tass()) assert.equal(hex(assemble64tass(list.replace('"z"', "'z'"), { raw: true })), '41 7A 00');
});

test('an operand wholly in parentheses where the instruction has no pointer mode is refused, as 64tass refuses it', (t) => {
  const lines = ['    LDA (ptr),X', '    LDA ($FB),X', '    STA (ptr,Y)', '    LDA (ptr)', '    LDY (ptr),X'];
  for (const line of lines) {
    const r = assembleBlocks(parseExpertText(`* = $C000\n.const ptr = $FB\n${line}`));
    assert.match(r.errors.join('\n'), /wholly in parentheses is a pointer/, line);
    if (has64tass()) assert.throws(() => assemble64tass(`* = $c000\nptr = $fb\n${line.toLowerCase()}`), /error/, line);
  }
  // a group inside an address is no pointer
  assert.equal(hex(ours('* = $C000\n.const ptr = $FB\n    LDA (ptr+1)*2,X').bytes), 'BD F8 01');
});

// ---------------------------------------------------------------- ACME

const ACME_FIXTURE = `*=$c000
start:
\tlda #$01
\tLDA #%101
\tldx $fb
\tLDY $FB,x
\tldx $fb,Y
\tlda $fb00,x
\tSTA $0400,Y
\tlda ($fb,x)
\tLDA ($FB),Y
\tjmp ($0314)
\tJMP (vector)
\tlda vector
\tinc counter
\tasl
.local
-\tdex
\tbne -
\tbeq +
\tnop
+\trts
@inner: inx
\tbne @inner
vector = $0314
counter = $c800
data:
\t!byte $01,$02,$03,$04
\t!byte 1,2,30,255
\t!byte %1,%100
\t!word $c000, $03e8
\t!fill 5, $ea
\t!align 255, 0, 0
end:
\tjsr start
`;

test('an ACME-style fixture imports and assembles to the bytes and labels of acme', (t) => {
  if (!hasAcme()) return t.skip(MISSING_ACME);
  const theirs = assembleAcme(ACME_FIXTURE);
  const mine = ours(ACME_FIXTURE);
  assert.equal(hex(mine.bytes), hex(theirs.bytes));
  for (const [name, address] of Object.entries(theirs.labels)) assert.equal(mine.labels[name], address, name);
});

// the usual ACME style: labels without colons, "!" words the import keeps as comments, text
const ACME_PLAIN_STYLE = `\t!cpu 6510
\t!to "plain.prg", cbm
\t* = $c000
\t!zone main
start\tldx #0
loop\tlda message,x
\tbeq done
\tsta $0400,x
\tinx
\tbne loop
done
-\tinc $d020
\tjmp -
message\t!text "hello, world", 0
table\t!byte $01, $02, $03
\t!text "ab"
count !byte 3
`;

test('an ACME source with labels without colons and "!" words builds, imported or opened as text, to the bytes of acme', (t) => {
  if (!hasAcme()) return t.skip(MISSING_ACME);
  const theirs = assembleAcme(ACME_PLAIN_STYLE);
  for (const [how, blocks] of [['as text', parseExpertText(ACME_PLAIN_STYLE)], ['imported', parseAsmText(ACME_PLAIN_STYLE)]]) {
    assert.ok(!blocks.some((b) => b.validationError), how);
    const r = assembleBlocks(blocks);
    assert.ok(r.ok, `${how}: ${r.errors.join('\n')}`);
    assert.equal(hex(r.bytes.slice(0, 2)), '00 C0', how);
    assert.equal(hex(r.bytes.slice(2)), hex(theirs.bytes), how);
    for (const [name, address] of Object.entries(theirs.labels)) assert.equal(r.labels[name], address, `${how}: ${name}`);
  }
});

const acmeOperand = (mode) => {
  const byte = fc.integer({ min: 0, max: 255 }).map((v) => `$${v.toString(16).padStart(2, '0')}`);
  const word = fc.integer({ min: 0x100, max: 0xFFFF }).map((v) => `$${v.toString(16).padStart(4, '0')}`);
  const imm = fc.oneof(byte, fc.integer({ min: 0, max: 255 }).map(String), fc.integer({ min: 0, max: 255 }).map((v) => `%${v.toString(2)}`));
  switch (mode) {
    case 'implied': return fc.constant('');
    case 'immediate': return imm.map((v) => `#${v}`);
    case 'zeroPage': return byte;
    case 'zeroPageX': return byte.map((v) => `${v},x`);
    case 'zeroPageY': return byte.map((v) => `${v},Y`);
    case 'absolute': return fc.oneof(word, fc.constantFrom('there', 'here'));
    case 'absoluteX': return word.map((v) => `${v},X`);
    case 'absoluteY': return word.map((v) => `${v},y`);
    case 'indirectX': return byte.map((v) => `(${v},x)`);
    case 'indirectY': return byte.map((v) => `(${v}),y`);
    case 'indirect': return fc.oneof(word.map((v) => `(${v})`), fc.constant('(there)'));
    default: return fc.constant('here');
  }
};
const acmeLine = fc.oneof(
  { weight: 4, arbitrary: fc.constantFrom(...Object.entries(opcodeMap).flatMap(([mn, row]) => Object.keys(row).map((mode) => [mn, mode])))
    .chain(([mn, mode]) => fc.tuple(acmeOperand(mode), fc.boolean()).map(([op, lower]) => `\t${lower ? mn.toLowerCase() : mn}${op ? ` ${op}` : ''}`)) },
  fc.array(fc.integer({ min: 0, max: 255 }), { minLength: 1, maxLength: 8 }).map((vs) => `\t!byte ${vs.join(',')}`),
  fc.array(fc.integer({ min: 0, max: 0xFFFF }), { minLength: 1, maxLength: 4 }).map((vs) => `\t!word ${vs.map((v) => `$${v.toString(16)}`).join(', ')}`),
  fc.tuple(fc.integer({ min: 1, max: 16 }), fc.integer({ min: 0, max: 255 })).map(([n, v]) => `\t!fill ${n}, ${v}`),
);

test('generated ACME-style sources import and assemble to the bytes and labels of acme', (t) => {
  if (!hasAcme()) return t.skip(MISSING_ACME);
  fc.assert(fc.property(fc.array(acmeLine, { minLength: 1, maxLength: 25 }), fc.array(acmeLine, { maxLength: 10 }), (a, b) => {
    // branches reach "here" in either direction
    const source = ['*=$c000', 'there:', ...a, 'here:', ...b, '\trts', ''].join('\n');
    const theirs = assembleAcme(source);
    const mine = ours(source);
    assert.equal(hex(mine.bytes), hex(theirs.bytes), source);
    assert.deepEqual({ there: mine.labels.there, here: mine.labels.here }, { there: theirs.labels.there, here: theirs.labels.here });
  }), { seed: SEED, numRuns: 12 });
});

// Each row: a source where the import deliberately differs from acme, and how.
test('known differences from acme, one fixture each', (t) => {
  if (!hasAcme()) return t.skip(MISSING_ACME);
  // a name never chooses zero page: acme uses the zero-page form for a label below $100
  assert.equal(hex(assembleAcme('*=$c000\nzp = $fb\n\tlda zp\n').bytes), 'A5 FB');
  assert.equal(hex(ours('* = $C000\nzp = $fb\n\tlda zp').bytes), 'AD FB 00');
  // interleaved anonymous labels: "-" finds the nearest "-" or "+" label of either sign here
  const interleaved = '*=$c000\n-\tnop\n+\tnop\n\tbne -\n';
  assert.equal(hex(assembleAcme(interleaved).bytes), 'EA EA D0 FC');
  assert.equal(hex(ours(interleaved).bytes), 'EA EA D0 FD');
  // no longer a difference: a list mixing "$" or "%" numbers with bare digits reads each in its own base
  assert.equal(hex(assembleAcme('*=$c000\n\t!byte $ff, 10, %101\n').bytes), 'FF 0A 05');
  assert.equal(hex(ours('* = $C000\n\t!byte $ff, 10, %101').bytes), 'FF 0A 05');
  // no longer a difference: "!bin" (acme: the file's bytes where the line stands, a second value their size) is
  // not read as a file block at an address of its own; the line stops the build until Import ASM places it
  assert.deepEqual(['!bin "x.bin", $1000', 'data !bin "x.bin"'].map((l) => parseExpertText(l).map((b) => b.validationError)),
    [['!bin is not read.'], ['!bin is not read.']]);
  // acme writes the accumulator form without an operand, as the import does; the operand A
  // (acme: an undefined name) is read as the accumulator, as 64tass and ca65 read it
  assert.equal(hex(assembleAcme('*=$c000\n\tasl\n').bytes), hex(ours('* = $C000\n\tasl').bytes));
  const accumulator = '\tasl a\n\tlsr A\n\trol a\n\tror A\n';
  assert.equal(hex(ours(`* = $C000\n${accumulator}`).bytes), '0A 4A 2A 6A');
  if (has64tass()) assert.equal(hex(assemble64tass(`* = $c000\n${accumulator}`, { raw: true })), '0A 4A 2A 6A');
});
