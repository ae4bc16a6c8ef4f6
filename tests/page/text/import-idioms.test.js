// Idioms of real ACME and 64tass sources, each run through the assembler it
// was written for and through Import ASM and the PRG build: the same bytes,
// or an error that names the source line (on the line's block, in the
// import's list and in the build, which then refuses). The text the text
// editor shows after an import reads back to the same bytes. Load .asm, which
// keeps the source's own text in the text editor and reads it again on every
// edit, gives the same program.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { installEnglish, has64tass, hasAcme, MISSING_64TASS, hex, assemble64tass } from '../support/asm-env.js';
import { buildAsmExportText } from '../../../page/js/editors/asm-export.js';
import {
  importAsmSource, placeBinaries, isForeignSource, INCLUDE_MAX_DEPTH,
} from '../../../page/js/text/import-source.js';
import { _expertProgramText } from '../../../page/js/text/writer.js';
import { parseExpertText, _addSrcLineToBlocks } from '../../../page/js/text/reader.js';
import {
  readOpenedText, placeSourceBinaries, _expertBuildProgramFromText, _expertBuildProgramFromTextWhole,
} from '../../../page/js/text/rebuild.js';
import { assembleBlocks, withDocument } from './support/assemble.js';
import { _buildAutostartPrgCore } from '../../../page/js/asm/prg.js';
import { assemblyInputs, getProgramLayout } from '../../../page/js/asm/layout.js';
import { buildLabelMap } from '../../../page/js/asm/labels.js';
import { buildListing } from '../../../page/js/views/listing-text.js';
import { getAsmDisplayOperand } from '../../../page/js/asm/block-factory.js';
import { readSourceIncludes } from '../../../page/js/editors/asset-reload.js';

before(installEnglish);

const MISSING_ACME = 'acme is not installed (scripts/install-deps installs it)';
const TOOLS = {
  acme: { present: hasAcme, missing: MISSING_ACME, file: 'in.a', args: (out, src) => ['--cpu', '6510', '-f', 'plain', '-o', out, src] },
  '64tass': { present: has64tass, missing: MISSING_64TASS, file: 'in.s', args: (out, src) => ['--quiet', '--no-warn', '--nostart', '-o', out, src] },
};

// a row names the assembler with the flags it is run with: "64tass -a" is 64tass building PETSCII text
const TOOL_OF = (tool) => TOOLS[tool.split(' ')[0]];

/**
 * The plain bytes the outside assembler makes of `source`, with `files` beside
 * it; null when it refuses the source. `flags`: the command line's options in
 * place of the table's.
 */
function theirs(tool, source, files = {}, flags = null) {
  const dir = mkdtempSync(join(tmpdir(), 'quorvel-idiom-'));
  const [name, ...rowFlags] = tool.split(' ');
  try {
    for (const [file, bytes] of Object.entries(files)) {
      mkdirSync(dirname(join(dir, file)), { recursive: true });
      writeFileSync(join(dir, file), Buffer.from(bytes));
    }
    writeFileSync(join(dir, TOOLS[name].file), source);
    const args = flags ? [...flags, '-o', 'out.bin', TOOLS[name].file] : [...rowFlags, ...TOOLS[name].args('out.bin', TOOLS[name].file)];
    const r = spawnSync(name, args, { cwd: dir, encoding: 'utf8' });
    return r.status === 0 ? [...readFileSync(join(dir, 'out.bin'))] : null;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// the source files among `files` (texts, where binary files are byte lists), as the host reads them for an include
const includes = (files) => new Map(Object.entries(files).filter(([, v]) => typeof v === 'string').map(([name, text]) => [name, { text }]));

/**
 * The import's blocks and problems, the build of the blocks, and the build of
 * the text written from them. `files` are the files beside the source, read
 * as the host reads them for Import ASM.
 */
function ours(source, files = {}) {
  const { blocks, problems } = importAsmSource(source, includes(files));
  for (const b of blocks) if (b.importInPlace && files[b.incBinFile]) b.incBinBytes = [...files[b.incBinFile]];
  placeBinaries(blocks, problems);
  const built = assembleBlocks(blocks);
  const text = withDocument(blocks, () => _expertProgramText(blocks));
  const again = assembleBlocks(parseExpertText(text));
  return { blocks, problems, built, again, text };
}

/**
 * The source opened by Load .asm (its files read as the host reads them) and
 * built; then read again as the text editor does after the open and after an
 * edit that adds a line at its end.
 */
function loaded(source, files = {}) {
  const { blocks, keep } = readOpenedText(source, includes(files));
  _addSrcLineToBlocks(source, blocks);
  for (const b of blocks) if (b.importInPlace && files[b.incBinFileName]) b.incBinBytes = [...files[b.incBinFileName]];
  placeSourceBinaries(blocks);
  keep(blocks);
  const again = _expertBuildProgramFromText(source, blocks);
  const added = `${source}        nop\n`;
  const edited = _expertBuildProgramFromText(added, again);
  return {
    blocks, built: assembleBlocks(blocks), again: assembleBlocks(again), edited: callsApart(assembleBlocks(edited)), whole: callsApart(assembleBlocks(_expertBuildProgramFromTextWhole(added, []))),
  };
}

// a macro's labels carry the suffix of their call, which each reading makes anew: compared by name and address without it
function callsApart(built) {
  const labels = Object.entries(built.labels).map(([name, at]) => `${name.replace(/__m[0-9a-f]{8}$/, '__m')}=${at}`).sort();
  return { ...built, labels };
}

const origin = (tool) => (tool.startsWith('acme') ? '* = $c000' : '* = $c000\n        .cpu "6502"');

// [tool, idiom, source lines after the origin] -- built exactly as the assembler builds them
const SAME = [
  ['acme', 'screen codes', ['!scr "hello@[", 0']],
  ['acme', 'PETSCII text', ['!pet "Hello", 13']],
  ['acme', 'raw text', ['!text "Hi!", 0', '!tx "a,b"']],
  ['acme', '!08 and !16', ['!08 1, 2', '!8 3', '!16 $1234', '!le16 $5678', '!by 9', '!wo 10']],
  ['acme', 'a local label with its instruction on one line', ['        ldx #2', '.loop   lda message,x', '        dex', '        bne .loop', '        rts', 'message !text "abc"']],
  ['acme', '@ local label with its instruction', ['@l      dex', '        bne @l']],
  ['acme', 'anonymous labels with a colon', ['        ldx #2', '-:      dex', '        bne -', '        beq +', '        !byte 0', '+:', '        rts']],
  ['acme', 'an anonymous label with a colon, and no other word of ACME\'s', ['        ldx #2', '-:      dex', '        bne -', '        rts']],
  ['acme', '!if takes its branch', ['!if 0 { nop }', '!if 1 { rts }', 'DEBUG = 0', '!if DEBUG = 1 {', '        inc $d020', '} else {', '        dec $d020', '}']],
  ['acme', '"} else if", "} else ifdef" and "} else ifndef" take the first branch whose condition holds, in a macro too', ['V = 2', '!if V = 1 {', '        nop',
    '} else if V = 2 {', '        inx', '} else if V > 0 {', '        dex', '} else {', '        iny', '}', '!if 0 {', '} else ifdef V {', '!if V = 1 {', '        brk', '} else ifndef W {',
    '        sec', '}', '} else {', '        clc', '}', '!macro m .a {', '!if .a = 1 {', '        lda #1', '} else if .a = 2 {', '        lda #2', '} else {', '        lda #3', '}', '}',
    '        +m 1', '        +m 2', '        +m 3']],
  ['acme', '!ifdef and !ifndef', ['SID = 1', '!ifdef SID {', '        nop', '}', '!ifndef SID {', '        brk', '}']],
  ['acme', 'expressions in a byte list', ['!byte $30+5', '!byte 2*3, 10', '!byte 10, $ff', '!byte 1, 2, $ff, %101', 'v = 2061', '!byte $30 + v % 10, $30 + (v / 10) % 10']],
  ['acme', 'the digits of a SYS line written with expressions', ['start = $c010', '!byte $9e, $30 + (start / 1000) % 10, $30 + (start / 100) % 10, $30 + (start / 10) % 10, $30 + start % 10, 0']],
  ['acme', 'a zero-page constant gives the zero-page form', ['zp = $fb', '        lda zp', '        sta zp+1', '        lda zp,x', '        ldx zp,y', '        lda (zp),y']],
  ['acme', 'a constant written with four digits stays absolute, as a forward one does', ['        lda far', 'wide = $00fb', '        lda wide', 'far = $fb']],
  ['acme', 'constants as expressions of earlier constants', ['row = 2+3', 'SCREEN = $0400', 'col = row * 2', '        sta SCREEN + (row*40),x', '        lda #col', '        lda #row*3']],
  ['acme', 'name = * and words of labels', ['here = *', '        nop', '        !word here+2, here', '        lda #<here', '        ldx #>here']],
  ['acme', 'the low and high byte take all that follows', ['        nop', 'lab     nop', '        lda #<lab+1', '        lda #>lab+1', '        !byte <lab+1, >lab+1, >lab+$100']],
  ['acme', 'a character constant and branches relative to *', ['        lda #"a"', '        cmp #\'A\'', '        beq *+4', '        nop', '        nop', '        bne *-2', '        jmp *']],
  ['acme', '* = a constant', ['base = $c100', '        nop', '* = base', '        rts']],
  ['acme', 'cheap local labels between global labels, fills and alignment', ['SIZE = 40', 'a1      ldx #SIZE-1', '@l      dex', '        bne @l',
    'a2      ldy #$ff-1', '@l      dey', '        bne @l', '        lda #<(a2+1)', '        !fill 3', '        !fill 2, $ea', '        !align 15, 0, 0', '        rts']],
  ['acme', 'zones keep their local labels apart', ['!zone one', 'first   ldx #3', '.l      dex', '        bne .l', '        rts', '!zone two', 'second  ldy #3', '.l      dey', '        bne .l', '        rts']],
  ['acme', 'a zone in braces, and !eof', ['.l      nop', '!zone inner {', '.l      dex', '        bne .l', '}', '        jmp .l', '!eof', '        brk']],
  ['acme', 'constants each named by one above it, and one named above and below', ['        lda #l0', '        ldx #m1', 'l0 = l1 + 1', 'l1 = l2 * 2', 'l2 = l3', 'l3 = 5',
    'm0 = m2', 'm1 = m0 + 1', 'm2 = 7']],
  ['acme', 'constants set to names spelt in hex digits', ['ptr = fade', 'val = be', '        lda ptr', '        lda #val', '        rts', 'fade    !byte 1', 'be = 5']],
  ['acme', 'a label without a colon before data', ['tab:    !byte 1, 2', 'tab2    !byte 3', 'PointerXnow = tab2', '        lda PointerXnow']],
  ['acme', '"!" and NOT are the bitwise complement', ['        lda #!0', '        !byte !1', 'lab     !byte <!lab, not 1']],
  ['acme', 'names as written: two spellings are two labels', ['        lda #$01', 'LaBel   rts', '        jmp LaBel', 'label   nop', '        jmp label']],
  ['acme', 'the address of the line, "*", in operands, data and constants', ['        lda *+2', '        !word *', 'label = * + 1', '        lda label', '        jmp *',
    '        !byte * - label', 'lbl     lda #<*', '        ldx #>*+3', '        sta *+4,x', '        lda (*+1 & $ff),y', '+       lda *+1', '!zone', '.l      !word *']],
  ['acme', 'a start line written in bytes, then a loop back with "*"', ['*= $0801', '        !byte $0c,$08,$0a,$00,$9e,$32,$30,$36,$31,$00,$00,$00', '        inc $d020', '        jmp *-3']],
  ['acme', 'an operand of the width the source asks for', ['zp = $fb', '        lda+2 $02', '        lda+1 $02', '        lda+2 zp', '        sta+2 zp+1,x', '        ldx+1 zp,y',
    '        lda+2 2*3', 'lab     lda+1 $0002']],
  ['acme', '!align: and-value, equal value and fill (NOP without one)', ['        !align 255, 0', '        nop', '        !align $ff, 0, $ea', '        nop', '        !align 7, 0',
    '        nop', '        !align 15, 0, 0', '        !align 3, 0, 1', '        rts']],
  ['acme', '!align without its fill value (acme fills with NOP)', ['        nop', '        !align 3, 0', '        rts']],
  ['acme', 'conversion tables, octal numbers and hex strings', ['!convtab scr', '!text "aA@"', ' lda #"a"', '!byte "a"', '!convtab pet', '!text "aA"', '!ct raw', '!text "aA"',
    ' lda #&17', ' !hex 01 02ff', ' !h 0a', ' !byte &777 & $ff']],
  ['acme', '!set of a name that keeps its value', ['        !set x = 3', '        lda #x', '        !set x = 3', '        !byte x']],
  ['acme', 'word operators and negative immediate values', ['        lda #$ff XOR $0f', '        lda #-1', '        ldx #3 AND 1', '        lda $f0 OR $0f', '        lda #0-1', '        !byte 0']],
  // no "!" word anywhere: the dotted words before and after instructions still make it an ACME source
  ['acme', 'a local label named like a 64tass directive, in a source without ACME directives', ['ptr = $fb', '.fill   sta (ptr),y', '        iny', '        bne .fill', '.text   rts']],
  ['acme', 'anonymous labels: each run of signs is a label of its own, the nearest back or ahead', ['--      ldx #2', '-       dey', '        bne -', '        dex',
    '        bne --', '        beq +', '        bne ++', '        !word +, -, --', '+       nop', '++      rts', '+       !word +', '+       jmp (-)']],
  ['acme', 'divisions and remainders of labels, taken in whole numbers', ['        !byte $30 + start / 1000 % 10, $30 + start / 100 % 10, $30 + start / 10 % 10, $30 + start % 10',
    '        !byte (start / 3 * 3) & $ff, start / 256, (start - 1) % 7 * 3', '        !word start / 3, end % 1000 + 2', 'start   inc $d020', 'end     rts']],
  ['acme', 'statements after a colon', ['l1: nop:nop', 'nop:nop', 'l2 lda #1:sta $d020', 'x !byte 1:!byte 2', '        jmp l1']],
  ['acme', 'statements after a colon, in a source with no "!" word', ['l1: nop:nop', '        jmp l1']],
  ['acme', 'comments stay on their instruction', ['        lda #1     ; one', '        sta $d020  ; border']],
  // lower-case letters in a text mean PETSCII: the source is built with 64tass -a, every text and character of it
  ['64tass -a', 'text, null-terminated text and screen codes', ['        .text "hello", 0', '        .null "hi"', '        .enc "screen"', '        .text "Hello@["', '        .enc "none"', '        .text "ab"']],
  ['64tass -a', 'lower-case text is PETSCII, and so are the other texts and characters of the source', ['        .text "Hello wonderful C64 world!"',
    '        .null "OK", 13', '        lda #"a"', '        .enc "screen"', '        .text "Hello@[]"', '        lda #"A"']],
  ['64tass', 'text in capitals only is ASCII, as plain 64tass builds it', ['        .text "HELLO WORLD!", 0', '        lda #"a"', '        .enc "screen"', '        .text "HI@["']],
  ['64tass', 'a byte list in mixed bases with expressions', ['        .byte 10, $ff, %101, 2*3', 'v = 2061', '        .byte $30 + v % 10']],
  ['64tass', 'a zero-page constant, also one defined further down', ['zp = $fb', '        lda zp', '        sta zp+1,x', '        lda late', '        lda $00fb', '        .byte 0', 'late = $fc']],
  ['64tass', 'procedures and blocks keep their local labels apart; a procedure nothing calls is left out', [
    '        jsr first', '        jsr second', 'first   .proc', '_l      dex', '        bne _l', '        rts', '        .pend',
    'second  .proc', '_l      dey', '        bne _l', 'l       rts', '        .pend', 'unused  .proc', '        brk', '        .pend',
    'blk     .block', 'l       inx', '        bne l', '        .bend']],
  ['64tass', 'names inside named blocks and procedures reached through their names, one name in two blocks, a procedure called only so', [
    '        jsr p.entry', '        lda #cfg.K', '        sta cfg.zp+1', '        lda a.v', '        ldx b.v', '        .word a.v, b.v+1', '        .byte <b.v, cfg.K*2',
    'cfg     .block', 'K = 5', 'zp = $fb', '        .bend', 'a       .block', 'v       .byte 1', 'in      .block', 'v       .byte 3', '        .bend', '        .bend',
    'b       .block', 'v       .byte 2', '        lda a.in.v', '        .bend', 'p       .proc', '        nop', 'entry   rts', '        .pend']],
  ['64tass', 'cheap local labels, low and high bytes, fills and alignment', ['SIZE = 40', 'a1      ldx #SIZE-1', '_l      dex', '        bne _l',
    'a2      ldy #$ff-1', '_l      dey', '        bne _l', '        lda #<(a2+1)', '        .byte <a2, >a2', '        .word a2-1', '        .fill 3',
    '        .fill 2, $ea', '        inc zp', '        lda zp+1,y', '        stx zp,y', 'zp = $02', '        .align 16', '        rts']],
  ['64tass', 'anonymous labels: one sign each, two signs for the second nearest', ['-       dex', '        bne -', '        beq +', '        bne ++',
    '        jmp (-)', '-       .word -, +', '+       nop', '+       rts', '        bne --']],
  ['64tass', 'divisions and remainders of labels, taken in whole numbers', ['        .byte $30 + start / 1000 % 10, $30 + start % 10, start / 256', '        .word start / 3, end % 1000 + 2',
    'start   inc $d020', 'end     rts']],
  ['64tass', '"~" is the complement, "!" the logical not', ['        lda #~0 & $ff', '        .byte ~1 & $ff', '        lda #!0', '        .byte !5']],
  ['64tass', 'names without regard to case', ['lbl     lda #1', '        jmp LBL', 'Zp = $fb', '        lda ZP', '        sta zp+1', 'First   .proc', '_L      dex',
    '        bne _l', '        rts', '        .pend', '        jsr first']],
  ['64tass', 'anonymous labels in parentheses, as in a BASIC start line', ['*= $0801', '        .word (+), 10', '        .null $9e, "2061"', '+       .word 0',
    '-       .word (-)', '        lda #<(+)', '        ldx #>(+)+1', '+       rts', '        .byte (-)-(-)']],
  ['64tass', 'the address of the line, "*"', ['        jmp *-3', '        lda *+2', '        .word *, *+2*2', '        .byte <*, >*']],
  ['64tass', 'an operand of the width the source asks for', ['zp = $fb', '        lda @w $02', '        lda @b $02', '        lda @w zp', '        sta @w zp+1,x', '        ldx @b zp,y',
    '        lda @w 2*3', 'lab     lda @b $0002']],
  ['64tass', 'a BASIC start line with the decimal digits of a label', ['*= $0801', '        .word (+), 2005', '        .null $9e, format("%d", start)', '+       .word 0',
    'start   inc $d020', '        rts']],
  // the letters of format's pattern are no text: capitals stay as 64tass writes them
  ['64tass', 'constants set to names spelt in hex digits', ['ptr = fade', 'val = be', '        lda ptr', '        lda #val', '        rts', 'fade    .byte 1', 'be = 5']],
  ['64tass', 'capital text beside a start line', ['*= $0801', '        .word (+), 10', '        .null $9e, format("%d", start)', '+       .word 0',
    'start   rts', 'msg     .null "OLD CIA DETECTED"']],
  ['64tass -a', 'decimal digits of numbers and labels, shifted and counted text', ['        .text format("%d", 12), 0', '        .null format("%d", start), format("%d", start+1000)',
    'start   rts', '        .shift "abc"', '        .ptext "abc"', '        .ptext ""']],
  ['64tass', '.align with a fill byte', ['        .align $100, $ea', '        nop', '        .align 256, $ea', '        nop', '        .align 4, 1', '        rts']],
  ['64tass', 'wider and signed lists, and return addresses', ['start   .byte <start, >start', '        .dword $12345678, start', '        .long $123456, start+1',
    '        .char -1, 5, 127', '        .addr start', '        .rta start, $1000']],
  ['64tass', 'the bank byte of a number', ['        lda #`$123456', '        .byte `$123456, <$123456']],
  ['64tass', 'a negative immediate value written as a number', ['        lda #-1', '        .char -1']],
  ['64tass', 'a comment block', ['        nop', '        .comment', '        brk', '        .endc', '        rts']],
  ['64tass', '.if, .elsif and .else take their branch', ['MODE = 2', '        .if MODE == 1', '        inx', '        .elsif MODE == 2', '        iny', '        .else', '        brk', '        .endif']],
  ['64tass', 'a character constant in the current encoding and words of labels', ['        lda #"a"', '        .enc "screen"', '        lda #"a"', 'here    .word here, here+2']],
  // a source with no word of either assembler's own: Load .asm reads it as Import ASM does
  ['acme', 'an address written as an expression of numbers, in a source with no word of either assembler', ['        sta $0400+40*2', '        lda $d000+1,x',
    '        sta ($fb+1),y', '        rts']],
  ['acme', 'a name set to a zero-page value further down, in a source with no word of either assembler (read as ACME\'s)', ['        lda zp', '        sta zp,x', '        rts', 'zp = $fb']],
  // names made of hex letters are names, whatever their letters spell
  ['acme', 'labels named with hex letters', ['        jsr add', '        lda fade,x', '        jsr a', '        jmp (cafe)', '        bne add', 'add     nop', 'fade    !byte 1', 'a       rts', 'cafe    !word add']],
  ['64tass', 'labels named with hex letters', ['        jsr add', '        lda fade,x', '        jsr a', '        jmp (cafe)', 'add     nop', 'fade    .byte 1', 'a       rts', 'cafe    .word add']],
  ['acme', 'label values in data lists that fit, below zero included', ['start   nop', 'end     nop', '        !byte end-start, start-end, <end, >end+1',
    '        !word end-start-2, start']],
  ['acme', 'a label below $100 in a byte list', ['* = $80', 'zp      nop', '        !byte zp, zp+1']],
  // repeat loops, written out pass by pass with the loop variable in operands and data lists
  ['acme', 'a loop', ['!for i, 1, 3 {', '        nop', '}']],
  ['acme', 'a loop variable in operands and data lists', ['!for i, 0, 3 {', '        lda #i*2', '        sta $0400+i', '        !byte i, 255-i', '}', '        rts']],
  ['acme', 'the old loop form counts from 1, and from 1 to 0 not at all', ['!for n, 4 {', '        !byte n', '}', '!for m, 0 {', '        brk', '}']],
  ['acme', 'loops on one line, counting down and with statements after a colon', ['!for i, 3, 1 { !byte i }', '!for i, 0, 1 { lda #i : sta $d020 }']],
  ['acme', 'nested loops, an index register beside a loop variable named x, anonymous labels of each pass', ['!for y, 0, 1 {', '!for x, 0, y+1 {',
    '        !byte y*16+x', '        lda $0400,x', '}', '}', '!for i, 1, 2 {', '        ldx #i', '-       dex', '        bne -', '}']],
  ['acme', 'a loop counted by constants, and a zone of each pass', ['COUNT = 4', 'BASE = $10', '!for i, 0, COUNT-1 {', '        !byte BASE+i', '}',
    '!for i, 0, 1 {', '!zone', '.l      dex', '        bne .l', '}']],
  ['acme', 'a loop after an anonymous label or a label, on one line or more', ['        ldx #0', '-       !for i, 0, 3 {', '        lda $2000+i*256,x', '        sta $0400+i*256,x',
    '        }', '        inx', '        bne -', 'tab:    !for i, 0, 3 { !byte i*3 }', 'words   !for i, 0, 1 { !word words+i }', '        lda tab']],
  ['acme', 'loop variables named as local labels, and a condition on the variable in each pass', ['!for .i, 0, 3 { !byte .i }', '!for @j, 0, 3 {', '!if @j = 2 {', '        nop',
    '} else {', '        !byte @j', '}', '}']],
  ['acme', 'a loop in a branch not taken, counted by a name further down', ['!if 0 {', '!for i, 0, late {', 'l       nop', '}', '}', 'late = 3', '        rts']],
  ['64tass', 'a repeat', ['        .rept 3', '        nop', '        .next', '        .rept 2', '        inx', '        .endrept']],
  ['64tass', '.for with a condition and a step, closed either way', ['        .for i = 0, i < 4, i += 1', '        lda #i', '        sta $0400+i,x', '        .next',
    '        .for i := 10, i > 4, i -= 2', '        .byte i, i*2', '        .endfor', 'tab     .for k = 1, k < 100, k *= 3', '        .byte k', '        .next', '        .word tab']],
  ['64tass', 'a condition on the loop variable, and a block of each pass\'s own in a repeat', ['        .for i = 0, i < 4, i += 1', '        .if i == 2', '        nop', '        .else',
    '        .byte i', '        .endif', '        .next', '        .rept 2', '        .block', 'l       dex', '        bne l', '        .bend', '        .next']],
  ['64tass', 'nested loops and anonymous labels of each pass', ['        .for j = 0, j < 2, j += 1', '        .for k = 0, k <= j, k += 1', '        .byte j*16+k',
    '        .next', '        .next', '        .rept 2', '-       dey', '        bne -', '        .next']],
  ['64tass', 'scoped loops keep the labels of each pass apart', ['        .bfor i = 0, i < 2, i += 1', 'lb      ldx #i', '        bne lb', '_x      nop', '        bne _x',
    '        .endfor', '        .brept 2', 'lc      nop', '        jmp lc', '        .endrept']],
  ['64tass', '.for over a range and over a list', ['        .for i in range(3)', '        .byte i', '        .next', '        .for i in range(5, 1, -2)', '        .byte i', '        .endfor',
    '        .for i in [7, 9]', '        .byte i', '        .next']],
  ['64tass', 'loops counted by a constant (one defined further down), and loops of no pass', ['        .rept N', '        .byte 1', '        .next', 'N = 3',
    '        .rept 0', '        brk', '        .next', '        .for i = 0, i < 0, i += 1', '        brk', '        .next']],
  // loops and macros together: a loop in a macro's body, a macro called on each pass of a loop
  ['acme', 'a loop counted by a constant in a macro\'s body, and a macro called in a loop', ['!macro fill .v {', '!for i, 0, 2 {', '        lda #.v+i', '        sta $0400+i', '}', '}',
    '        +fill 1', '!for k, 0, 1 {', '        +fill 5', '}']],
  ['64tass', 'a repeat in a macro\'s body, and a macro called in a loop', ['fill    .macro', '        .rept 2', '        lda #\\1', '        .next', '        .endm', '        #fill 1',
    '        .for k = 0, k < 2, k += 1', '        #fill 3', '        .next']],
  // macros: a definition and its calls become MACRO, its body's blocks, ENDM and INVOKE blocks
  ['acme', 'a macro definition and its call', ['!macro border .c {', '        lda #.c', '}', '        nop', '        +border 2']],
  ['acme', 'macro arguments of the zero page and absolute, and labels of the macro\'s own in each call', ['zp = $fb', '!macro mov .src, .dst {', '        lda .src',
    '        sta .dst', '}', '!macro wait .n {', '        ldx #.n', '.l      dex', '        bne .l', '-       dey', '        bne -', '}', '        +mov zp, $d020',
    '        +mov tab, tab+1', '        +wait 3', '        +wait 4', 'tab     !byte 1,2']],
  ['acme', 'a macro without parameters, and a label before a call', ['!macro clr {', '        lda #0', '        sta $d020', '}', 'start   +clr', '        +clr',
    '        jmp start']],
  ['acme', 'a 16-bit macro: the second byte of its argument, an expression in the body', ['zp = $fb', '!macro inc16 .p {', '        inc .p', '        bne +', '        inc .p+1',
    '+', '}', '        +inc16 zp', '        +inc16 $d020', '        +inc16 ptr', '        +inc16 $fb', '        rts', 'ptr     !word 0']],
  ['acme', 'macro parameters in data lists, an expression given as its value', ['!macro data .a, .b {', '        !byte .a, <.b, >.b+1', '        !word .a*2, .b', '}',
    '        +data 1+2, lab', 'lab     nop']],
  ['acme', 'a reference parameter the body only reads', ['zp = $fb', '!macro get ~.v {', '        lda .v', '}', '        +get ~zp', '        +get ~ptr', 'ptr     !word 0']],
  ['acme', 'a label without a dot in a macro called once, named only inside it', ['!macro once {', '        ldx #3', 'loop    dex', '        bne loop', '}', '        +once']],
  ['acme', 'anonymous labels of a macro and of its caller stay apart', ['!macro sk {', '        beq +', '        nop', '+       rts', '}', '        bne +', '        +sk',
    '        inx', '+       iny']],
  ['acme', '"*" in a macro\'s body is the address in each call', ['!macro here {', '        !word *', '        jmp *+3', '}', '        +here', '        nop', '        +here']],
  ['64tass', 'macro parameters by name and number, calls with "#" and ".", a call before the definition, and "\\@" labels', ['zp = $fb', '        #mov zp, $d020',
    '        .mov tab, tab+1', '        #wait 3', '        #wait 4', 'mov     .macro src, dst', '        lda \\src', '        sta \\2', '        .endm', 'wait    .macro',
    '        ldx #\\1', 'l       dex', '        bne l', '-       dey', '        bne -', 'lbl\\@   nop', '        jmp lbl\\@', '        .endm', 'tab     .byte 1,2']],
  ['64tass', 'a 64tass macro', ['inc16   .macro', '        inc \\1', '        .endm', '        nop', '        #inc16 $d020']],
  ['64tass', '.endmacro, a parameter in braces, a macro without parameters and a segment', ['clr     .macro', '        lda #0', '        .endmacro', 'seg     .segment',
    '        inx', '        .endsegment', 'put     .macro v', '        lda #\\{v}', '        .endm', '        #clr', '        #seg', '        #put 5']],
  ['64tass', 'the argument\'s text in place of the parameter, as 64tass puts it', ['m1      .macro', '        lda #\\1+1', '        .endm', 'm2      .macro',
    '        lda #\\1*2', '        .endm', '        #m1 2*3', '        #m1 $ff-1', '        #m2 1+2']],
  ['64tass', 'a call with more arguments than the body names, and with fewer where it names none of the rest', ['m       .macro a, b', '        lda #\\1', '        .endm',
    '        #m 5', '        #m 6, 7, 8']],
  ['64tass', 'a 16-bit macro: the second byte of its argument, an expression in the body', ['zp = $fb', 'inc16   .macro', '        inc \\1', '        bne +',
    '        inc \\1+1', '+', '        .endm', '        #inc16 zp', '        #inc16 $d020', '        #inc16 ptr', '        rts', 'ptr     .word 0']],
  // 64tass calls a macro defined above by its bare name: alone, after a label, in another case, in an inner block
  ['64tass', 'a macro and a segment called by their bare names', ['border  .macro color', '        lda #\\color', '        sta $d020', '        .endm', 'seg     .segment',
    '        inx', '        .endm', '        border $02', 'again   border 3', '-       border 4', '        bne -', '        BORDER 5', 'inner   .block', '        border 6', '        seg',
    '        .bend', '        seg', '        jmp again']],
  ['64tass', 'default parameter values, calls that leave one out or empty, and a label on the closing line', ['m       .macro a = 1, b', '        lda #\\a', '        ldx #\\b',
    '        .endm', 'wait    .macro n=zz+1', '        ldy #\\n', '-       dey', '        bne -', '        beq done', 'done    .endm', '        #m ,2', '        #m 5, 3', '        #wait',
    '        #wait 4', 'zz = 2']],
  // macros the blocks cannot hold as macros, written out at each call as the assembler expands them
  ['acme', 'a start line macro that sets "*" and decides conditions on its parameter', ['!macro boot .address {', '        !byte $0b, $c0, $0a, $00, $9e',
    '        !if .address >= 10000 { !byte $30 + (.address / 10000) % 10 }', '        !if .address >= 1000 { !byte $30 + (.address / 1000) % 10 }',
    '        !byte $30 + (.address / 100) % 10, $30 + (.address / 10) % 10, $30 + .address % 10, 0, 0, 0', '* = .address', '}', '        +boot 49168', '        inc $d020',
    '        jmp *-3']],
  ['acme', 'a macro calling macros, its own labels and anonymous labels apart in each call', ['!macro set16 .addr, .v {', '        lda #<.v', '        sta .addr',
    '        lda #>.v', '        sta .addr+1', '}', '!macro both .v {', '        +set16 $fb, .v', '        +set16 $fd, .v+1', '        ldx #2', '.l      dex',
    '        bne .l', '-       dey', '        bne -', '        beq +', '+       nop', '}', '        ldy #1', '-       +both $1234', '        +both tab', '        bne -', 'tab     !byte 0']],
  ['acme', 'a macro called inside a macro', ['!macro a {', '        nop', '}', '!macro b {', '        +a', '}', '        +b']],
  ['acme', 'a macro defined for each number of arguments, and for a reference argument', ['!macro put {', '        lda #0', '}', '!macro put .v {', '        lda #.v', '}',
    '!macro put .v, .w {', '        lda #.v', '        ldx #.w', '}', '!macro put .v, ~.w {', '        lda .w', '}', 'zp = $fb', '        +put', '        +put 5',
    '        +put 6, 7', '        +put 8, ~zp']],
  ['acme', 'an argument wider than a word, split by shifts', ['!macro row .v {', '        !byte .v >> 16, (.v >> 8) & $ff, .v & $ff', '}',
    '        +row %.#.#...................##', '        +row $123456']],
  ['acme', 'a condition on a macro parameter', ['!macro m .c {', '!if .c = 1 {', '        nop', '} else {', '        rts', '}', '}', '        +m 1', '        +m 2']],
  ['acme', 'a macro whose body sets a name, called twice', ['!macro print .s {', '        chrout = $ffd2', '        lda #.s', '        jsr chrout', '}', '        +print 65',
    '        +print 66']],
  ['acme', 'a macro calling itself down to an end', ['!macro count .n {', '        !byte .n', '!if .n > 0 {', '        +count .n-1', '}', '}', '        +count 3']],
  ['acme', 'a label before a zone in braces, and such a zone where nothing is assembled', ['!if 0 {', 'skipped !zone {', '        nop', '}', '}', 'first   !zone first {',
    '.l      dex', '        bne .l', '}', '        jmp first']],
  ['acme', 'a loop counted by a macro parameter', ['!macro fill .n, .v {', '!for i, 1, .n {', '        !byte .v+i', '}', '}', '        +fill 3, 10', '        +fill 2, 20']],
  // acme's "^" is the power, in 64 bits that wrap: never the exclusive or the blocks write "^"
  ['acme', '"^" is the power of a base in parentheses, of a name, in byte and word lists and constants', ['b = 3', '        lda #(1<<0)^255', '        lda #b^2',
    '        ldx #(b)^2', '        !byte (1<<1)^3, b^2, 2^b, 1^0, (2^255) & $ff', '        !word 2^10, 2^64, 0^0', 'N = (1<<1)^3', '        lda #N']],
  ['acme', '"^" in macros: a power of a parameter written out at each call, one of numbers kept in a macro, a power as an argument', ['!macro clr .b {',
    '        lda #(1<<.b)^255', '        and $d010', '}', '!macro put .v, .a {', '        lda #(1<<2)^2', '        ldx #.v', '        stx .a', '}', '        +clr 0', '        +clr 2',
    '        +put (1<<0)^255, $d020', '        +put 2^3, $d021']],
  ['acme', '"^" in a loop and in a macro written out for its condition', ['!for i, 0, 2 {', '        !byte (1<<i)^2', '}', '!macro m .c {', '!if .c = 1 {',
    '        lda #(.c+1)^3', '} else {', '        lda #.c^2', '}', '}', '        +m 1', '        +m 3']],
  ['acme', 'a remainder and a quotient of macro parameters in an instruction', ['!macro bank .bank {', '        ora #(3 - (.bank % 4))', '}', '!macro mem .s, .c {',
    '        lda #((((.s & $3fff) / $400) << 4) | (((.c & $3fff) / $800) << 1))', '}', '        +bank 2', '        +bank 7', '        +mem $0400, $1800', '        +mem $2000, $3800']],
  // each call sets a global parameter; "@" parameters are the call's own, as "." ones are
  ['acme', 'macro parameters without a dot: global names, one named as an index register, one given its own name, "@" names', ['!macro copy start, x {',
    '        ldy #x', '        lda start,x', '        sta start+1,y', '-       dey', '        bne -', '}', '!macro irq irq, line {', '        lda #<irq', '        ldx #line', '}',
    '!macro wait @c {', '        ldx #@c', '@l      dex', '        bne @l', '}', '        +copy $fb, 2', '        +copy tab, 3', '        +irq irq, 22', '        +wait 3', '        +wait 4',
    '        lda tab,x', '        sta (tab-$c000+$10,x)', 'irq     rti', 'tab     !byte 0']],
  // acme decides the body's conditions where the macro is called: the settings may stand below the macros
  ['acme', 'a macro whose conditions name settings defined below it', ['!macro border {', '!if DEBUG {', '        inc $d020', '} else if LEVEL > 1 {', '        dec $d020', '}', '}',
    '!macro put .v {', '!ifdef DEBUG {', '        lda #.v', '}', '        nop', '}', 'DEBUG = 0', 'LEVEL = 2', '        +border', '        +put 3', '        +border']],
  ['acme', 'a macro whose body opens a zone in braces, called twice', ['!macro wait .n {', '        ldx #.n', '!zone {', '.l      dex', '        bne .l', '}', '}', '.l      nop',
    '        +wait 2', '        +wait 3', '        jmp .l']],
  ['acme', 'a macro of one name without parameters and with global ones', ['!macro c {', '        nop', '}', '!macro c a, b {', '        lda #a+b', '}', '        +c', '        +c 1, 2']],
  ['acme', 'a list of 32-bit values takes the low 32 bits of wider ones', ['        !32 $329d2c5680, $1ffffffff, -1', '        !be32 $123456789']],
  // acme reads a macro's body only where it is called
  ['acme', 'a macro never called that names what nothing defines', ['!macro never .a {', '        sta .a+nothere', '}', '        rts']],
  ['64tass', 'conditions on a value\'s sign: .ifeq, .ifne, .ifpl, .ifmi, also on a macro parameter', ['V = 0', '        .ifeq V', '        nop', '        .fi', '        .ifne V', '        brk',
    '        .else', '        inx', '        .endif', '        .ifpl V-1', '        dex', '        .elsif V == 0', '        iny', '        .endif', '        .ifmi V-1', '        dey', '        .endif',
    'm       .macro', '        .ifne \\1', '        lda #\\1', '        .else', '        lda #$ff', '        .endif', '        .endm', '        #m 0', '        #m 3']],
  ['64tass', 'a repeat counted by a macro parameter', ['fill    .macro', '        .rept \\1', '        .byte \\2', '        .next', '        .endm', '        #fill 3, 7', '        #fill 1, 9']],
  ['64tass', 'a macro calling a macro, and a condition on a parameter, with labels of each call\'s own', ['inner   .macro', '        lda #\\1', '        .endm', 'outer   .macro',
    '        #inner \\1+1', 'l       dex', '        bne l', '        .if \\1 == 2', '        nop', '        .endif', '        .endm', '        #outer 2', '        #outer 3']],
];

// [tool, idiom, source lines after the origin, the source line (1-based, the origin lines counted) the import refuses]
const REFUSED = [
  ['acme', 'a macro call', ['        nop', '+border 2'], 3],
  // (64tass takes no colon after an anonymous label)
  ['64tass', 'an anonymous label with a colon', ['        nop', '-:      dex', '        bne -'], 4],
  ['acme', 'a loop counted by a label', ['!for i, 0, end-$c000 {', '        nop', '}', 'end     rts'], 2],
  ['acme', 'a loop that defines a label on every pass', ['!for i, 0, 1 {', 'lab     nop', '}'], 2],
  ['acme', 'a reference parameter the macro sets', ['x = 1', '!macro set ~.v {', '        .v = 5', '}', '        +set ~x'], 4],
  // the condition needs a label defined after it; a branch that opens and closes on one line
  ['acme', 'an "} else if" that is not settled on import', ['!if 0 {', '        nop', '} else if end > 0 {', '        inx', '}', 'end     rts'], 4],
  ['acme', 'an "} else if" on one line', ['!if 0 {', '        nop', '} else if 1 { inx }'], 4],
  ['64tass', 'a name a named block does not hold', ['blk     .block', 'v       nop', '        .bend', '        lda blk.w'], 6],
  ['acme', 'a macro that calls itself without end', ['!macro r .n {', '        +r .n', '}', '        +r 1'], 5],
  ['acme', 'macros written out to more lines than the import takes', ['!macro a0 {', '        nop', '}',
    ...Array.from({ length: 16 }, (_, k) => [`!macro a${k + 1} {`, `        +a${k}`, `        +a${k}`, '}']).flat(), '        +a16'], 69],
  ['acme', 'a label of a macro named outside it', ['!macro m {', 'done    rts', '}', '        +m', '        jmp done'], 3],
  ['acme', 'a macro call with another number of arguments', ['!macro m .a {', '        lda #.a', '}', '        +m 1, 2'], 5],
  ['acme', 'a macro named as a block (its name would make every such block a call)', ['!macro BYTE .v {', '        lda #.v', '}', '        +BYTE 1', '        !byte 2'], 2],
  ['acme', 'a source file', ['!source "lib.asm"', '        nop'], 2],
  ['acme', 'a source file, another spelling', ['        nop', '        !SRC "lib.asm"'], 3],
  ['64tass', 'an included file', ['        nop', '        .include "lib.asm"'], 4],
  ['64tass', 'an included file in a block of its own', ['        .binclude "lib.asm"'], 3],
  ['acme', 'a name nothing defines inside an expression', ['        !byte $30 + (nothere % 10)'], 2],
  ['acme', 'a name nothing defines in an operand', ['        lda nothere+1,x'], 2],
  ['acme', 'a name made of hex letters that nothing defines', ['        jsr fade'], 2],
  ['acme', 'a condition that needs a label', ['!if end > $c100 {', '        nop', '}', 'end     rts'], 2],
  ['acme', 'an immediate value that does not fit', ['        lda #300'], 2],
  ['acme', 'a division of a label value (acme divides in whole numbers)', ['lab     nop', '        !byte lab/3*3'], 3],
  ['acme', 'a remainder of a label that could be below zero, in a byte list', ['lab     nop', '        !byte (lab - $c100) % 200'], 3],
  ['acme', 'an anonymous label that is not there', ['-       dex', '        bne +', '        rts'], 3],
  ['acme', 'a local label after a label', ['l0 .l nop'], 2],
  ['64tass', 'a colon after an instruction (64tass takes none)', ['l1: nop:nop'], 3],
  ['64tass', 'two signs as an anonymous label (64tass takes one)', ['--      dex', '        bne --'], 3],
  // acme gives the lines after a call the global parameter's last value, which the blocks cannot follow
  ['acme', 'a global macro parameter named after the calls', ['!macro m a {', '        lda #a', '}', '        +m 1', '        lda #a'], 2],
  ['acme', 'a power of a label (the blocks\' "^" is the exclusive or)', ['        !byte 0', 'lab     nop', '        lda #<(lab^2)'], 4],
  ['acme', 'a power of a label in a byte list', ['lab     nop', '        !byte <(2^lab)'], 3],
  ['acme', 'a power with a negative exponent', ['        !byte 2^-1'], 2],
  ['64tass', 'a negative value in a list of unsigned values', ['        .dword -2'], 3],
  ['64tass', 'the digits of a value in a byte list (64tass wants .text)', ['        .byte format("%d", 12)'], 3],
  ['acme', '!align to an address that is not a multiple', ['        nop', '        !align 7, 2, 0'], 3],
  ['acme', '!set of a name to another value', ['        !set x = 3', '        lda #x', '        !set x = 4', '        lda #x'], 4],
  ['64tass', 'the bank byte of a label', ['lab     nop', '        lda #`lab'], 4],
  ['64tass', 'a negative value in a byte list', ['        nop', '        .byte -1'], 4],
  ['64tass', 'a negative immediate value that is an expression', ['        lda #~0'], 3],
  ['64tass', 'the digits of a label\'s value below zero', ['        .null format("%d", start-$d000)', 'start   rts'], 3],
  ['64tass', 'a repeat that defines a label on every pass', ['        .rept 2', 'lab     nop', '        .next'], 3],
  ['64tass', 'a repeat of more lines than the import writes out', ['        .rept 200000', '        nop', '        .next'], 3],
  ['64tass', 'a loop whose condition needs a label', ['        .for i = 0, i < end, i += 1', '        nop', '        .next', 'end     rts'], 3],
  ['64tass', 'a sign PETSCII has no code for, in a source of lower-case text', ['        .text "snake_case"'], 3],
  ['64tass', 'a macro argument that is no expression', ['m       .macro', '        lda \\1', '        .endm', '        #m #5'], 6],
  ['64tass', 'a macro call without an argument its body names', ['m       .macro a, b', '        lda #\\b', '        .endm', '        #m 5'], 6],
  ['acme', 'a macro argument too wide for an immediate value', ['!macro m .a {', '        lda #.a', '}', '        +m $d020'], 5],
  ['acme', 'a macro argument that is a pointer above the zero page', ['!macro m .p {', '        lda (.p),y', '}', '        +m $1234'], 5],
  ['64tass', 'a macro argument of "*" (64tass puts the text in place: the address of the body\'s line)', ['m       .macro', '        jmp \\1', '        .endm', '        #m *'], 6],
  ['64tass', 'a macro argument of a high byte the body adds to (64tass takes the byte of all that follows)', ['m       .macro', '        .word \\1-1', '        .endm',
    '        #m >tab', 'tab     nop'], 6],
  ['64tass', 'a macro parameter inside a text', ['m       .macro', '        .text "\\1"', '        .endm', '        #m 5'], 4],
  ['64tass', 'a macro parameter as the name of a label', ['m       .macro', '\\1      nop', '        .endm', '        #m here', '        jmp here'], 4],
  ['64tass', 'a label of a segment named outside it', ['s       .segment', 'done    rts', '        .endm', '        #s', '        jmp done'], 4],
  // 64tass reads a bare name above the macro's definition as a label, which the definition then names again
  ['64tass', 'a macro called by its bare name above its definition', ['        nop', '        border', 'border  .macro', '        inc $d020', '        .endm'], 5],
  ['64tass', 'a label with the name of a macro defined above', ['m       .macro', '        nop', '        .endm', 'm:      rts', '        #m'], 6],
  ['64tass', 'a constant with the name of a macro defined above', ['m       .macro', '        nop', '        .endm', 'M = 3', '        #m'], 6],
];

// [tool, idiom, source lines after the origin, the source line (1-based) the build refuses]: values known
// only once the labels are placed, which the assemblers refuse and a block must not cut to their low bits
const OUT_OF_RANGE = [
  ['acme', 'a label above $FF in a byte list', ['lab     nop', '        !byte lab'], 3],
  ['acme', 'a label plus one in a byte list', ['lab     nop', '        !byte 1, lab+1'], 3],
  ['acme', 'a difference of labels below -128', ['a       nop', '        !fill 200', 'b       !byte a-b'], 4],
  ['acme', 'a word over $FFFF', ['lab     nop', '        !word lab*2'], 3],
  ['64tass', 'a label above $FF in a byte list', ['lab     nop', '        .byte lab'], 4],
  ['64tass', 'a label plus one in a byte list', ['lab     nop', '        .byte lab+1'], 4],
  ['64tass', 'a word over $FFFF', ['lab     nop', '        .word 1, lab*2'], 4],
];

test('a data value of labels that does not fit its byte or word stops the build, naming the source line', (t) => {
  for (const [tool, idiom, lines, line] of OUT_OF_RANGE) {
    const source = `${origin(tool)}\n${lines.join('\n')}\n`;
    if (TOOL_OF(tool).present()) assert.equal(theirs(tool, source), null, `${tool} builds the idiom "${idiom}"`);
    else t.diagnostic(`${idiom}: ${TOOL_OF(tool).missing}`);
    const r = ours(source);
    assert.deepEqual(r.problems, [], idiom);
    assert.equal(r.built.ok, false, `${idiom}: ${hex(r.built.bytes)}`);
    assert.deepEqual(r.built.errors.map((e) => /^\[line (\d+)\] .* which does not fit a byte/.exec(e)?.[1]), [String(line)], `${idiom}: ${r.built.errors}`);
    assert.equal(r.again.ok, false, `${idiom}, as text:\n${r.text}`);
  }
});

test('idioms of ACME and 64tass sources import and build to the bytes their assembler makes', (t) => {
  for (const [tool, idiom, lines] of SAME) {
    if (!TOOL_OF(tool).present()) { t.diagnostic(`${idiom}: ${TOOL_OF(tool).missing}`); continue; }
    const source = `${origin(tool)}\n${lines.join('\n')}\n`;
    const want = theirs(tool, source);
    assert.ok(want, `${tool} refuses the idiom "${idiom}":\n${source}`);
    const r = ours(source);
    assert.deepEqual(r.problems, [], idiom);
    assert.ok(r.built.ok, `${idiom}: ${r.built.errors.join('\n')}`);
    assert.equal(hex(r.built.bytes.slice(2)), hex(want), idiom);
    assert.ok(r.again.ok, `${idiom}, as text: ${r.again.errors.join('\n')}\n${r.text}`);
    assert.equal(hex(r.again.bytes), hex(r.built.bytes), `${idiom}, as text:\n${r.text}`);
    const l = loaded(source);
    for (const [how, b] of [['opened', l.built], ['read again', l.again]]) {
      assert.ok(b.ok, `Load .asm, ${how}: ${idiom}: ${b.errors.join('\n')}`);
      assert.equal(hex(b.bytes.slice(2)), hex(want), `Load .asm, ${how}: ${idiom}`);
    }
    assert.deepEqual(l.edited, l.whole, `Load .asm, edited: ${idiom}`);
  }
  if (!hasAcme() && !has64tass()) t.skip(`${MISSING_ACME}; ${MISSING_64TASS}`);
});

test('a 64tass source whose only directive is .align imports and builds to the bytes of 64tass', (t) => {
  if (!has64tass()) return t.skip(MISSING_64TASS);
  const source = '* = $c000\n        nop\n        .align 8\n        rts\n        .align 4, $ea\n        rts\n';
  const r = ours(source);
  assert.deepEqual(r.problems, []);
  assert.equal(hex(r.built.bytes), hex(assemble64tass(source)));
});

test('constants that name each other build nothing, as the assemblers refuse them, even where the names read as hex digits', () => {
  for (const names of [['a0', 'a1'], ['x0', 'x1']]) {
    const source = `* = $c000\n        lda #${names[0]}\n${names[0]} = ${names[1]}\n${names[1]} = ${names[0]}\n`;
    assert.equal(ours(source).built.ok, false, names.join(', '));
    assert.equal(loaded(source).built.ok, false, `Load .asm: ${names.join(', ')}`);
  }
});

test('an ACME macro called before its definition builds as acme builds the source with the definition first', (t) => {
  const definition = ['!macro twice .v {', '        lda #.v', '        sta $d020,x', '}'];
  const calls = ['        +twice 1', 'lbl     +twice <lbl'];
  const source = `${origin('acme')}\n${[...calls, ...definition].join('\n')}\n`;
  const r = ours(source);
  assert.deepEqual(r.problems, []);
  assert.ok(r.built.ok, r.built.errors.join('\n'));
  if (!hasAcme()) { t.skip(MISSING_ACME); return; }
  // acme itself wants the definition first
  assert.equal(theirs('acme', source), null);
  assert.equal(hex(r.built.bytes.slice(2)), hex(theirs('acme', `${origin('acme')}\n${[...definition, ...calls].join('\n')}\n`)));
});

const DATA = { 'x.bin': [0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48] };
// [tool, idiom, source lines after the origin] with the file x.bin beside the source
const WITH_FILES = [
  ['acme', 'a binary file where it stands', ['        nop', '        !bin "x.bin"', '        rts']],
  ['acme', 'a binary file after an origin of its own', ['        nop', '* = $1000', '        !binary "x.bin"', '        rts']],
  ['acme', 'a binary file with size, and with skip only', ['        !bin "x.bin", 4, 2', '        !bin "x.bin",,6', 'N = 3', '        !bin "x.bin", N']],
  ['64tass', 'a binary file with offset and length', ['        nop', '        .binary "x.bin", 2, 3', '        .binary "x.bin", 6', '        rts']],
  // acme fills with zeros what the file does not hold of the part asked for
  ['acme', 'a binary file shorter than the part asked for', ['        !bin "x.bin", 4, 6', '        !bin "x.bin", 3, 9', '        rts']],
  ['acme', 'a part of a binary file on each pass of a loop', ['!for i, 0, 2 {', '        !bin "x.bin", 2, i*2', '}', '        rts']],
];

// a foreign source in the text editor, and edits typed into it one after another
const EDITED = [
  '* = $c000', 'zp = $fb', '!zone one', 'first   ldx #3', '.l      lda zp,x', '        dex', '        bne .l', '!if 0 {', '        brk', '}',
  '!zone two', 'second  ldy #3', '.l      dey', '        bne .l', '        !byte 1, zp', '-       jmp -', '        rts',
].join('\n');
const EDITS = [
  ['an instruction changed', (t) => t.replace('lda zp,x', 'ldy zp,x')],
  ['a line added inside a zone', (t) => t.replace('        dex\n', '        dex\n        sta zp\n')],
  ['a line added in a branch not taken', (t) => t.replace('        brk\n', '        brk\n        nop\n')],
  ['a line removed', (t) => t.replace('        dey\n', '')],
  ['a branch to a label of the zone', (t) => t.replace('        rts', '        bne .l\n        rts')],
  ['a label added', (t) => t.replace('        !byte 1, zp', 'mid     !byte 1, zp')],
  ['the statement after a label changed', (t) => t.replace('second  ldy #3', 'second  lda zp')],
  ['a local label\'s statement changed', (t) => t.replace('.l      dey', '.l      dex')],
  ['a label renamed', (t) => t.replace('mid     !byte', 'mid2    !byte')],
  ['the constant changed', (t) => t.replace('zp = $fb', 'zp = $1000')],
  ['a zone removed', (t) => t.replace('!zone two\n', '')],
  ['a line that is not read', (t) => t.replace('        rts', '        lda nothere')],
  ['a line added after an anonymous label', (t) => t.replace('-       jmp -\n', '-       jmp -\n        bne -\n')],
];
// what only a reading of the whole program can write: the labels of "*" and paddings of another byte than zero
const LAID_OUT = ['* = $c000', 'start   ldx #3', '        dex', '        bne *-1', '        !align 15, 0, $ea', '        jmp *', '        rts'].join('\n');
const LAID_OUT_EDITS = [
  ['code added above the alignment', (t) => t.replace('        dex\n', '        dex\n        nop\n')],
  ['"*" typed into a line', (t) => t.replace('        rts', '        jmp *-3')],
  ['a line added above a line using "*"', (t) => t.replace('start   ldx #3\n', 'start   ldx #3\n        inx\n')],
  ['"*" edited away again', (t) => t.replace('        jmp *-3', '        jmp start')],
];

// code before the first origin, refused line by line, and lines added above and below it
const BEFORE = ['zp = $fb', '        nop', '        lda zp', '* = $c000', '        rts'].join('\n');
const BEFORE_EDITS = [
  ['a line added before the origin', (t) => t.replace('        nop\n', '        nop\n        inx\n')],
  ['a line added after it', (t) => t.replace('        rts', '        inx\n        rts')],
  ['a line before it removed', (t) => t.replace('        nop\n', '')],
];

test('edits in a foreign source read the program a whole reading of the text gives', () => {
  const look = (list) => list.map((b) => [b.mnemonic, b.rawOperand, b.labelName, b.validationError, b._srcLine]);
  for (const [first, edits] of [[EDITED, EDITS], [LAID_OUT, LAID_OUT_EDITS], [BEFORE, BEFORE_EDITS]]) {
    const { blocks, keep } = readOpenedText(first);
    keep(blocks);
    let text = first;
    let program = blocks;
    for (const [edit, change] of edits) {
      text = change(text);
      program = _expertBuildProgramFromText(text, program);
      const whole = _expertBuildProgramFromTextWhole(text, []);
      assert.deepEqual(look(program), look(whole), edit);
      assert.deepEqual(assembleBlocks(program), assembleBlocks(whole), edit);
    }
  }
});

test('a binary file the source names is placed where its line stands, in the part the line asks for', (t) => {
  for (const [tool, idiom, lines] of WITH_FILES) {
    if (!TOOL_OF(tool).present()) { t.diagnostic(`${idiom}: ${TOOL_OF(tool).missing}`); continue; }
    const source = `${origin(tool)}\n${lines.join('\n')}\n`;
    const want = theirs(tool, source, DATA);
    assert.ok(want, `${tool} refuses the idiom "${idiom}"`);
    const r = ours(source, DATA);
    assert.deepEqual(r.problems, [], idiom);
    assert.ok(r.built.ok, `${idiom}: ${r.built.errors.join('\n')}`);
    assert.equal(hex(r.built.bytes.slice(2)), hex(want), idiom);
    assert.equal(hex(r.again.bytes), hex(r.built.bytes), `${idiom}, as text`);
    const l = loaded(source, DATA);
    for (const [how, b] of [['opened', l.built], ['read again', l.again]]) {
      assert.ok(b.ok, `Load .asm, ${how}: ${idiom}: ${b.errors.join('\n')}`);
      assert.equal(hex(b.bytes.slice(2)), hex(want), `Load .asm, ${how}: ${idiom}`);
    }
  }
  // a file that is not there, or shorter than the part asked for (64tass), or than the bytes skipped: an error naming the line
  for (const [lines, message] of [
    [['        nop', '        !bin "gone.bin"'], 'Line 3: the file gone.bin beside the source cannot be read.'],
    [['        nop', '        !bin "x.bin", , 9'], 'Line 3: the line skips 9 bytes of x.bin, a file of 8 bytes.'],
    [['        nop', '        .binary "x.bin", 2, 7'], 'Line 3: the line asks for bytes 3-9 of x.bin, a file of 8 bytes.'],
    // a source file beside the source is not data: its text never becomes bytes
    [['        nop', '        !source "x.bin"'], 'Line 3: the file x.bin this line includes cannot be read.'],
    [['        nop', '        .include "x.bin"'], 'Line 3: the file x.bin this line includes cannot be read.'],
  ]) {
    const r = ours(`* = $c000\n${lines.join('\n')}\n`, DATA);
    assert.deepEqual(r.problems.map((p) => p.text), [message]);
    assert.equal(r.built.ok, false);
  }
});

test('idioms the import does not read are errors naming their source line, and the build refuses them', () => {
  for (const [tool, idiom, lines, line] of REFUSED) {
    const source = `${origin(tool)}\n${lines.join('\n')}\n`;
    const r = ours(source);
    const named = r.problems.filter((p) => p.line === line);
    assert.equal(named.length, 1, `${idiom}: ${JSON.stringify(r.problems)}`);
    assert.match(named[0].text, new RegExp(`^Line ${line}: `), idiom);
    // the error stands on the line's block, and nothing of the line is assembled
    const marked = r.blocks.filter((b) => b._srcLine === line - 1);
    assert.deepEqual(marked.map((b) => [b.isComment, b.validationError]), [[true, named[0].text]], idiom);
    assert.equal(r.built.ok, false, idiom);
    assert.ok(r.built.errors.some((e) => e.includes(named[0].text)), `${idiom}: ${r.built.errors.join('\n')}`);
    // Load .asm refuses it too, with the same message where the text reads as a foreign source
    const l = loaded(source);
    if (isForeignSource(source)) {
      assert.deepEqual(l.blocks.filter((b) => b._srcLine === line - 1).map((b) => b.validationError), [named[0].text], `Load .asm: ${idiom}`);
    }
    assert.equal(l.built.ok, false, `Load .asm: ${idiom}`);
    assert.equal(l.again.ok, false, `Load .asm, read again: ${idiom}`);
  }
});

// [tool, idiom, the whole source, the source line (1-based) the import refuses]: bytes before the first
// "* =", which 64tass puts at $0000 and acme refuses
const BEFORE_ORIGIN = [
  ['64tass', 'a table before the first origin', ['dirs    .byte 0,2,0,1', '* = $c000', '        lda dirs,x', '        rts'], 1],
  ['64tass', 'code before the first origin', ['        .cpu "6502"', 'zp = $fb', '        lda zp', '* = $c000', '        rts'], 3],
  ['acme', 'a table before the first origin', ['dirs    !byte 0,2,0,1', '* = $c000', '        lda dirs,x', '        rts'], 1],
  ['acme', 'a macro call before the first origin', ['!macro m {', '        nop', '}', '        +m', '* = $c000', '        rts'], 4],
  ['64tass', 'a macro call before the first origin', ['m       .macro', '        nop', '        .endm', '        #m', '* = $c000', '        rts'], 4],
];

test('bytes before the first origin are refused, naming the line', (t) => {
  for (const [tool, idiom, lines, line] of BEFORE_ORIGIN) {
    const source = `${lines.join('\n')}\n`;
    if (TOOL_OF(tool).present()) {
      const want = theirs(tool, source);
      // what the source's assembler makes of it: the bytes at $0000 (a file from there on), or nothing at all
      if (tool === 'acme') assert.equal(want, null, idiom);
      else assert.ok(want && want.length > 0xC000, `${tool}, ${idiom}: ${want?.length}`);
    } else t.diagnostic(`${idiom}: ${TOOL_OF(tool).missing}`);
    const r = ours(source);
    // the refused line comes first; a line naming a label lost with it follows, naming it
    assert.equal(r.problems[0].line, line, idiom);
    assert.match(r.problems[0].text, new RegExp(`^Line ${line}: .* stands before the first "\\* =" and has no address`), idiom);
    for (const p of r.problems.slice(1)) assert.match(p.text, new RegExp(`which is not read\\.$`), `${idiom}: ${p.text}`);
    assert.equal(r.built.ok, false, idiom);
    const l = loaded(source);
    assert.equal(l.built.ok, false, `Load .asm: ${idiom}`);
  }
  // names and constants before it make no bytes: read as they stand
  assert.deepEqual(importAsmSource('zp = $fb\nstart\n* = $c000\n        lda zp\n').problems, []);
});

test('the import tells how it read a source where the text leaves it open, once, naming the line', (t) => {
  const rows = [
    // lower-case text in a 64tass source: PETSCII, as 64tass -a builds it; the first such line is named
    ['* = $c000\n        .byte 0\n        .text "Hello"\n        .null "again"\n', [3]],
    ['* = $c000\n        .enc "screen"\n        .text "HI"\nmsg     .text "lower"\n', [4]],
    ['* = $c000\n        .text "CAPITALS ONLY"\n', []],
    ['* = $0801\n        .null $9e, format("%d", start)\nstart   .null "UPPER", start, "CASE"\n', []],
    ['* = $0801\n        .null $9e, format("%d", start)\nstart   .null "UPPER", format("%s", "x"), "lower"\n', [3]],
    // ACME text is ACME's, whatever its letters
    ['* = $c000\n        !text "hello"\n', []],
    // no word of either assembler: read as ACME's; the first line 64tass would build otherwise is named
    ['* = $c000\n        lda zp\n        lda zp2,x\n        rts\nzp = $fb\nzp2 = $fc\n', [2]],
    ['* = $c000\n        lda zp\n        rts\nzp = $fb\n        !byte 0\n', []],
    ['* = $c000\nzp = $fb\n        lda zp\n        lda far\nfar = $1234\n', []],
    // no "* =" at all: acme refuses the source, 64tass builds it at $0000; the first line of bytes is named
    ['zp = $fb\nstart   lda zp\n        !byte 1\n', [2]],
    ['BORDER = $d020\n        .cpu "6502"\nmsg     .text "HI"\n        rts\n', [3]],
    ['BORDER = $d020\nZP = $fb\n', []],
  ];
  for (const [source, lines] of rows) assert.deepEqual(importAsmSource(source).notes.map((n) => n.line), lines, source);
  assert.deepEqual(importAsmSource(rows[0][0]).notes.map((n) => n.text), ['Line 3 holds text with lower-case letters: the texts are read as PETSCII, as 64tass -a builds them.']);
  // the line named is one the other assembler builds otherwise
  const source = '* = $c000\n        lda zp\n        rts\nzp = $fb\n';
  if (hasAcme() && has64tass()) assert.notEqual(hex(theirs('acme', source)), hex(theirs('64tass', source)));
  else t.diagnostic(`${MISSING_ACME}; ${MISSING_64TASS}`);
});

test('macros the blocks cannot hold are written out at each call and named in the notice; the others stay macros', () => {
  const source = `${origin('acme')}\n!macro m .c {\n!if .c = 1 {\n        nop\n}\n}\n!macro k .v {\n        lda #.v\n}\n        +m 1\n        +k 2\n        +m 0\n`;
  const written = 'The blocks cannot hold these macros as macros, so they are written out at each call, as the assembler expands them: m.';
  const r = importAsmSource(source);
  assert.deepEqual([r.problems, r.notes], [[], [{ line: 10, text: written }]]);
  // k stays a macro with its call; m's calls are its body's blocks, on the line of each call
  assert.deepEqual(r.blocks.filter((b) => b.isMacroDefStart || b.isMacroInvoke).map((b) => [b.macroName ?? b.invokeMacroName, b._srcLine + 1]), [['k', 7], ['k', 11]]);
  assert.deepEqual(r.blocks.filter((b) => b.mnemonic === 'NOP').map((b) => b._srcLine + 1), [10]);
  assert.deepEqual(readOpenedText(source).notes, [{ line: 10, text: written }]);
});

test('a written-out macro whose condition needs a value not known at import is refused, naming the body\'s line', (t) => {
  const source = `${origin('acme')}\n!macro m .c {\n!if .c = 1 {\n        nop\n}\n}\nlab     rts\n        +m lab\n`;
  if (hasAcme()) assert.ok(theirs('acme', source), 'acme builds it');
  else t.diagnostic(MISSING_ACME);
  const r = ours(source);
  assert.deepEqual(r.problems, [{ line: 3, text: 'Line 3: the condition lab = 1 cannot be decided on import.' }]);
  // the error stands where the call's blocks stand, and nothing of the call is assembled
  assert.deepEqual(r.blocks.filter((b) => b.validationError).map((b) => b._srcLine + 1), [8]);
  assert.equal(r.built.ok, false);
  assert.equal(loaded(source).built.ok, false);
});

test('a written-out macro\'s power of a label given as its argument is refused, naming the body\'s line', () => {
  const source = `${origin('acme')}\n!macro clr .b {\n        lda #<((1<<.b)^255)\n}\nlab     +clr lab\n`;
  const r = ours(source);
  assert.deepEqual(r.problems, [{ line: 3, text: 'Line 3: the power <((1<<lab)^255) cannot be worked out on import.' }]);
  assert.deepEqual(r.blocks.filter((b) => b.validationError).map((b) => b._srcLine + 1), [5]);
  assert.equal(r.built.ok, false);
  assert.equal(loaded(source).built.ok, false);
});

test('a first pass that fails marks every line from there on as not read, never reads them with guessed scopes', () => {
  // the first pass stops at the condition it cannot decide (its message cannot be made)
  const source = '* = $c000\n        nop\n!if later {\n        nop\n}\n        jmp here\nhere    rts\n';
  const table = globalThis.translations.en;
  Object.defineProperty(table, 'importUndecided', { configurable: true, get() { throw new Error('no text'); } });
  let r;
  try {
    r = importAsmSource(source);
  } finally {
    installEnglish();
  }
  assert.deepEqual(r.problems.map((p) => p.line), [3, 4, 5, 6, 7]);
  assert.equal(r.problems[0].text, 'Line 3: !if is not read by the import.');
  assert.equal(assembleBlocks(r.blocks).ok, false);
});

test('labels named with hex letters are shown as names on the cards and in the listing, through both doors', () => {
  const source = '* = $c000\n        jsr add\n        lda fade,x\n        jsr a\n        jmp (cafe)\n        rts\nadd     nop\nfade    !byte 1\na       rts\ncafe    !word add\n';
  for (const [door, blocks] of [['Import ASM', importAsmSource(source).blocks], ['Load .asm', readOpenedText(source).blocks]]) {
    const shown = blocks.filter((b) => ['JSR', 'LDA', 'JMP'].includes(b.mnemonic)).map((b) => `${b.mnemonic} ${getAsmDisplayOperand(b)}`);
    assert.deepEqual(shown, ['JSR add', 'LDA fade,X', 'JSR a', 'JMP (cafe)'], door);
    const listing = withDocument(blocks, () => {
      const layout = getProgramLayout(assemblyInputs(blocks));
      return buildListing(layout, buildLabelMap(layout)).lines.join('\n');
    });
    for (const line of shown) assert.match(listing, new RegExp(`^\\s+${line.replace(/[()]/g, '\\$&')}$`, 'm'), `${door}:\n${listing}`);
  }
});

test('an imported program with names apart only in case, and a constant set twice, exports to what 64tass rebuilds', (t) => {
  const source = '* = $c000\nClear = $1000\nx = 1\nx = 1\nclear   nop\n        jmp Clear\n        jsr clear\n        lda #x\n        !byte <clear, x\n        rts\n';
  if (!hasAcme() || !has64tass()) { t.skip(`${MISSING_ACME}; ${MISSING_64TASS}`); return; }
  const want = theirs('acme', source);
  assert.ok(want, 'acme builds it');
  const { blocks, problems } = importAsmSource(source);
  assert.deepEqual(problems, []);
  const text = withDocument(blocks, () => buildAsmExportText(blocks, new Map(), { basicSys: false }));
  assert.equal(hex(assemble64tass(`${text}\n`).slice(2)), hex(want), text);
});

test('a program below the start line\'s end keeps its address with the start line off, and is moved behind it with the line on', (t) => {
  const source = '*=$02a7\n        inc $d020\n        rts\n';
  const { blocks, problems } = importAsmSource(source);
  assert.deepEqual(problems, []);
  const prg = (basicSys) => withDocument(blocks, () => [..._buildAutostartPrgCore(assemblyInputs(blocks, new Map(), { basicSys })).bytes]);
  const dir = mkdtempSync(join(tmpdir(), 'quorvel-idiom-'));
  try {
    writeFileSync(join(dir, 'in.a'), source);
    if (hasAcme() && spawnSync('acme', ['-f', 'cbm', '-o', 'out.prg', 'in.a'], { cwd: dir }).status === 0) {
      assert.equal(hex(prg(false)), hex([...readFileSync(join(dir, 'out.prg'))]));
    } else t.diagnostic(MISSING_ACME);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  // with the line: loaded at $0801, the code at $080D (the import's notice says so)
  const moved = prg(true);
  assert.equal(hex(moved.slice(0, 2)), '01 08');
  assert.equal(hex(moved.slice(2 + 0x080D - 0x0801)), 'EE 20 D0 60');
});

test('the messages say what is not read, in the words of the source', () => {
  const rows = [
    ['+border 2', 'Line 1: +border is not read by the import.'],
    ['        !byte $30 + (nothere % 10)', 'Line 1: nothere is not defined.'],
    ['!if later {\n nop\n}\nlater = 1', 'Line 1: the condition later cannot be decided on import.'],
    ['        lda #300', 'Line 1: 300 does not fit.'],
    ['        lda+3 $02', 'Line 1: lda+3 is not read by the import.'],
    ['        .byte 0\n        lda @l $02', 'Line 2: @l is not read by the import.'],
    ['        lda+1 $0100', 'Line 1: $0100 does not fit.'],
    ['        .byte 0\n        lda+2 $02', 'Line 2: lda+2 is not read by the import.'],
    ['        lda.w $02', 'Line 1: lda.w is not read by the import.'],
    ['        !scr "\\n"', 'Line 1: "\\n" is not read by the import.'],
    ['!macro m .a {\n nop\n}\n +m 1, 2', 'Line 4: parameters of the macro m: 1; arguments of the call: 2.'],
    ['!macro r .n {\n +r .n\n}\n +r 1', 'Line 4: the calls of the macro r nest more than 64 deep; the import writes out no deeper.'],
    ['!macro put {\n nop\n}\n!macro put .a {\n lda #.a\n}\n +put 1, 2', 'Line 7: parameters of the macro put: 0, 1; arguments of the call: 2.'],
    ['!macro m .c {\n* = .c\n!zone\n}\n +m $c100', 'Line 3: !zone is not read by the import.'],
    ['!macro m ~.v {\n .v = 5\n}', 'Line 2: the body of a macro sets .v; a macro\'s blocks set no names.'],
    // (a parameter without a dot is a global name acme sets at each call: read; one in parentheses is none)
    ['!macro m .a, (b) {\n}', 'Line 1: !macro m is not read by the import.'],
    ['!macro m {\n nop', 'Line 1: !macro is not read by the import.'],
    [' .cpu "6502"\nm .macro\n .text "\\1"\n .endm', 'Line 3: a macro parameter stands inside a text or a name; a macro\'s blocks put parameters into operands only.'],
    [' .cpu "6502"\nm .macro\n lda \\1\n .endm\n #m #5', 'Line 5: the argument #5 of the macro m cannot be given to its blocks as the assembler reads it.'],
    [' .cpu "6502"\nm .macro a="x,y"\n .endm', 'Line 2: .macro is not read by the import.'],
    [' .cpu "6502"\nm .macro\n .word \\1\n .endm\nx m *', 'Line 5: the argument * of the macro m cannot be given to its blocks as the assembler reads it.'],    // a name given another value, as ACME's !set and 64tass's .var may: also on a loop's second pass
    ['!set c = 1\n lda #c\n!set c = c + 1', 'Line 3: c gets a second value, which the blocks cannot hold (a name has one value in them).'],
    ['!for i, 0, 1 {\n!set c = i * 2\n}', 'Line 2: c gets a second value, which the blocks cannot hold (a name has one value in them).'],
    [' .cpu "6502"\n .for i = 0, i < 2, i += 1\nc .var i\n .next', 'Line 3: c gets a second value, which the blocks cannot hold (a name has one value in them).'],
  ];
  for (const [source, message] of rows) assert.deepEqual(importAsmSource(source).problems.map((p) => p.text), [message], source);
  // a macro called by its bare name keeps its line as written where it is not read
  const bare = importAsmSource(' .cpu "6502"\nm .macro\n .word \\1\n .endm\nx m * ; here').blocks.find((b) => b.validationError);
  assert.deepEqual([bare.commentText, bare.inlineComment], ['x m *', 'here']);
  // comments and blank lines are never problems
  assert.deepEqual(importAsmSource('; a comment\n\n   ; another\n').problems, []);
});

test('names of local labels stay as written where they are unique, and get a number where two scopes share one', () => {
  const { blocks } = importAsmSource('!zone a\n.l dex\n bne .l\n.only nop\n!zone b\n.l dey\n bne .l\nl rts\n jmp l\n');
  const labels = blocks.filter((b) => b.isLabel).map((b) => b.labelName);
  assert.deepEqual(labels, ['l_2', 'only', 'l_3', 'l']);
  assert.deepEqual(blocks.filter((b) => ['BNE', 'JMP'].includes(b.mnemonic)).map((b) => b.rawOperand), ['l_2', 'l_3', 'l']);
});

test('opened as text, a data list with a name nothing defines, or an expression a word list cannot hold, stops the build', () => {
  for (const line of ['!byte $30 + (nothere % 10)', '.byte 1, nothere*2', '.word 2*3', '!word $1000, 12ab']) {
    const r = assembleBlocks(parseExpertText(`* = $c000\n${line}`));
    assert.equal(r.ok, false, `${line}: ${hex(r.bytes)}`);
  }
});

test('the digits of a label\'s value written at import stop the build when the label has another number of digits', () => {
  const r = ours('* = $0801\n        .word (+), 10\n        .null $9e, format("%d", start)\n+       .word 0\nstart   rts\n');
  assert.ok(r.again.ok, r.text);
  assert.match(hex(r.again.bytes), /^01 08 .* 9E 32 30 36 31 00 /);
  for (const origin of ['$C000', '$0100']) {
    const moved = assembleBlocks(parseExpertText(r.text.replace('$0801', origin)));
    assert.equal(moved.ok, false, `${origin}: ${hex(moved.bytes)}`);
  }
});

test('long hostile lines are read in one pass each: a block or an error, never a throw', () => {
  const lines = [`lda ${' '.repeat(50000)}x`, `lda (${' '.repeat(50000)}`, `!if 1 {${' '.repeat(50000)}}x`, `!byte ${'"'.repeat(50001)}`,
    `x = ${'1+'.repeat(20000)}1`, `lda ${'('.repeat(20000)}`, `.l${' '.repeat(50000)}lda #1`, `x = ${'('.repeat(3000)}1${')'.repeat(3000)}`];
  for (const line of lines) {
    const r = importAsmSource(line);
    assert.ok(r.blocks.length >= 1 && r.blocks.length <= 2, line.slice(0, 20));
  }
});

test('the line break ending a source adds no blank line; blank lines inside it stay', () => {
  const kinds = (text) => importAsmSource(text).blocks.map((b) => b.mnemonic);
  assert.deepEqual(kinds('nop\nnop\n'), ['NOP', 'NOP']);
  assert.deepEqual(kinds('nop\r\nnop\r\n'), ['NOP', 'NOP']);
  assert.deepEqual(kinds('nop\n\nnop\n\n'), ['NOP', 'BLANK', 'NOP', 'BLANK']);
});

test('an include that is not read names its line and the file; a line of an included file names both lines', () => {
  const chain = Object.fromEntries(Array.from({ length: INCLUDE_MAX_DEPTH + 2 }, (_, k) => [`f${k}.asm`, `!src "f${k + 1}.asm"\n`]));
  const rows = [
    [{}, ['        !src "gone.asm"', '        nop'], ['Line 2: the file gone.asm this line includes cannot be read.']],
    // a name nothing else defines may come from the file not read: that line is listed first
    [{}, ['        jsr flash', '        !src "gone.asm"'], ['Line 3: the file gone.asm this line includes cannot be read.',
      'Line 2: flash is not defined here; the file that line 3 includes, which is not read, may define it.']],
    [{ 'm.asm': '        nop\n        lda nothere\n' }, ['        !src "m.asm"', '        lda #300'],
      ['Line 2, m.asm line 2: nothere is not defined.', 'Line 3: 300 does not fit.']],
    [{}, ['        !src <6502/std.a>'], ['Line 2: the library file <6502/std.a> is not read by the import; put the file beside the source and write its name in quotes.']],
    [{ 'loop.asm': '        nop\n        !src "loop.asm"\n' }, ['        !src "loop.asm"'], ['Line 2, loop.asm line 2: loop.asm includes itself (directly or through other files).']],
    [chain, ['        !src "f0.asm"'], [`Line 2, f${INCLUDE_MAX_DEPTH - 1}.asm line 1: f${INCLUDE_MAX_DEPTH}.asm is included more than ${INCLUDE_MAX_DEPTH} files deep.`]],
  ];
  for (const [files, lines, messages] of rows) {
    const source = `* = $c000\n${lines.join('\n')}\n`;
    if (hasAcme()) assert.equal(theirs('acme', source, files), null, `acme builds ${lines[0]}`);
    const r = ours(source, files);
    assert.deepEqual(r.problems.map((p) => p.text), messages, lines[0]);
    assert.equal(r.built.ok, false, lines[0]);
    // each message stands on a block of the line it counts on
    for (const p of r.problems) assert.ok(r.blocks.some((b) => b._srcLine === p.line - 1 && b.validationError === p.text), p.text);
  }
});

// the command lines C64 sources are built with: acme for a 6502 unless the source names another CPU
const ACME_PLAIN = ['-f', 'plain'];
const TASS_PLAIN = ['--quiet', '--no-warn', '--nostart'];
// [tool, flags, idiom, files beside the source, source lines after the origin]
const FORMS = [
  // a file beside the source, read where the line including it stands
  ['acme', ACME_PLAIN, 'a file of routines and constants beside the source', { 'macros.asm': 'ZP = $fb\nclr     lda #0\n        sta ZP\n        rts\n' },
    ['        jsr clr', '        !src "macros.asm"', '        lda ZP', '        sta ZP+1']],
  ['acme', ACME_PLAIN, 'an included file that includes another, and the same file twice', { 'a.asm': '!source "b.asm"\nA = 1\n', 'b.asm': '        !byte B\nB = 2\n' },
    ['        !source "a.asm"', '        lda #A+B', '        !src "b.asm"']],
  // acme reads every file beside the source; 64tass reads a file beside the file whose line includes it
  ['acme', ACME_PLAIN, 'a file in a folder that includes another of that folder', { 'lib/a.a': '        !src "lib/b.a"\nsub     lda #K\n        rts\n', 'lib/b.a': 'K = 7\n' },
    ['        jsr sub', '        !src "lib/a.a"']],
  ['64tass', TASS_PLAIN, 'a file in a folder that includes another and a binary file beside it', {
    'lib/a.s': '        .include "b.s"\n        .include "../top.s"\nsub     lda #K\n        rts\n        .binary "d.bin"\n', 'lib/b.s': 'K = 7\n', 'top.s': 'L = 8\n', 'lib/d.bin': [0x58, 0x59] },
    ['        jsr sub', '        .include "lib/a.s"', '        ldx #L']],
  ['64tass', TASS_PLAIN, 'a procedure from a library file', { 'lib.s': 'border  .proc\n        inc $d020\n        rts\n        .pend\nzp = $fb\n' },
    ['        jsr border', '        lda zp', '        .include "lib.s"']],
  ['64tass', TASS_PLAIN, 'a macro of a library file called by its bare name', { 'lib.s': 'zp = $fb\nclear   .macro\n        lda #0\n        sta \\1\n        .endm\n' },
    ['        .include "lib.s"', '        clear zp', '        clear $d020']],
  ['acme', ACME_PLAIN, 'a one-line default, then a condition on it', {}, ['!ifndef DEBUG { DEBUG = 0 }', '!if DEBUG = 1 {', '        inc $d020', '} else {', '        dec $d020', '}',
    '!ifdef DEBUG { LEVEL = DEBUG + 2 } else { LEVEL = 9 }', '!ifndef LEVEL { LEVEL = 7 }', '        lda #LEVEL']],
  ['acme', ACME_PLAIN, 'a label and distances from it, also as a branch target', {}, ['raster  lda $d012', '        cmp #$30', '        bne raster+2', '        beq raster-1+1',
    '        lda pudata+2-4,y', '        lda pudata-2+4,x', '        sta pudata+1*2', '        rts', 'pudata  !byte 1, 2, 3']],
  ['acme', ACME_PLAIN, 'values high byte first and wider values, as in a PSID header', {}, ['start   !text "PSID"', '        !be16 2, $7c', '        !be16 0, start, $1003',
    '        !be24 $123456', '        !24 $123456, start', '        !le24 $010203', '        !be32 $12345678', '        !32 7']],
  ['acme', ACME_PLAIN, 'a string constant as a text', {}, ['NAME = "hello"', '        !text NAME, 0', 'SID_NAME = "tune.sid"', '        nop']],
  ['acme', ACME_PLAIN, 'labels named like undocumented opcodes, and of a letter and hex digits', {}, ['slo     nop', '        jmp slo', 'sre', '        jmp sre', 'lax:    rts',
    '        jsr lax', 'd4001   nop', '        jmp d4001', '        lda d4001,x', '        jmp (d4001)', '        bne d4001', '        lda #<d4001', '        !word d4001']],
  ['acme', ACME_PLAIN, 'undocumented opcodes in a source that names the CPU that has them', {}, ['!cpu 6510', '        slo $fb', '        lax $fb']],
  ['acme', ACME_PLAIN, 'undocumented opcodes by the names ACME gives them', {}, ['!cpu 6510', '        asr #$0f', '        sbx #1', '        isc $fb', '        lxa #0']],
  ['64tass', TASS_PLAIN, 'undocumented opcodes by the other names 64tass takes', {}, ['        .cpu "6502i"', '        isb $fb', '        ins $1234', '        dcm $1000', '        asr #1', '        sbx #2']],
  ['acme', ACME_PLAIN, 'a zero-page name used above its definition stays absolute at every use', {}, ['        sta zp', 'zp = $fb', '        stx zp', '        lda zp,x', '        lda #zp']],
  ['acme', ACME_PLAIN, 'constants of a label further down', {}, ['PTR = buffer + 2', 'END = buffer', 'P2 = PTR + 1', '        lda PTR', '        ldx #<PTR', '        sta END,x',
    '        !word PTR, P2', 'buffer  !byte 0']],
  ['64tass', TASS_PLAIN, 'a label named like an undocumented opcode, and a constant of a label further down', {}, ['slo     nop', '        jmp slo',
    'PTR = buffer + 2', '        lda PTR', '        .word PTR', 'buffer  .byte 0']],
  ['64tass', TASS_PLAIN, 'string constants as a text and as a file name', DATA, ['NAME = "hi"', '        .text NAME', '        .null NAME', 'FILE = "x.bin"',
    '        .binary FILE, 2, 1', '        .binary FILE']],
  ['acme', ACME_PLAIN, 'names marked as addresses, one by one and in braces', {}, ['!addr zp = $fb', '!address {', 'ptr = $fc', '        screen = $0400', '}', '        lda zp',
    '        sta (ptr),y', '        sta screen']],
  ['acme', ACME_PLAIN, '"^" is the power, taken before the sign and from the right', {}, ['MASK = 2 ^ 3 + 2 ^ 0', '        lda #MASK', '        !byte 2^4-1, -2^2 & $ff, (2^3^2) & $ff, 2^3^2 >> 3']],
  // "!eof" ends the file it stands in; the file that includes it reads on
  ['acme', ACME_PLAIN, 'included files that end before their last line', { 'lib.a': '        !src "inner.a"\n        rts\n!eof\nnotes, no code\n', 'inner.a': '        inx\n!eof\n        brk\n' },
    ['        !src "lib.a"', '        nop', '        !src "inner.a"', '        dex']],
  ['acme', ACME_PLAIN, 'a file that guards itself with one-statement conditions', { 'lib.a': '!ifdef lib_a !eof\nlib_a = 1\n        inx\n' },
    ['        !src "lib.a"', '        !src "lib.a"', '!ifndef DEBUG lda #1', '!ifdef lib_a nop', '!ifdef nothere brk', '!ifdef lib_a WIDTH = 2', '        ldx #WIDTH', '        rts']],
  ['acme', ACME_PLAIN, 'a definition followed by statements after colons', {}, ['        ldx #0', 'ptr = * + 1: lda $1234,x', '        inc ptr', 'two = 2: nop: nop', '        lda #two']],
];

test('forms most real sources hold import and build to the bytes their assembler makes with the row\'s command line', async (t) => {
  for (const [tool, flags, idiom, files, lines] of FORMS) {
    if (!TOOLS[tool].present()) { t.diagnostic(`${idiom}: ${TOOLS[tool].missing}`); continue; }
    const source = `${origin(tool)}\n${lines.join('\n')}\n`;
    // the host is asked for the source files by the names the reading knows them by
    const asked = await readSourceIncludes(source, '/work/main.asm', () => (name) => (typeof files[name] === 'string' ? { text: files[name] } : { error: 'not there' }));
    assert.deepEqual([...asked.keys()].sort(), Object.keys(files).filter((f) => typeof files[f] === 'string').sort(), idiom);
    const want = theirs(tool, source, files, flags);
    assert.ok(want, `${tool} ${flags.join(' ')} refuses the idiom "${idiom}"`);
    const r = ours(source, files);
    assert.deepEqual(r.problems, [], idiom);
    assert.ok(r.built.ok, `${idiom}: ${r.built.errors.join('\n')}`);
    assert.equal(hex(r.built.bytes.slice(2)), hex(want), idiom);
    assert.equal(hex(r.again.bytes), hex(r.built.bytes), `${idiom}, as text:\n${r.text}`);
    // the blocks of an included file stand on the line including it; the lines after it keep their numbers
    assert.ok(r.blocks.every((b) => b._srcLine < lines.length + (tool === 'acme' ? 1 : 2)), idiom);
    const l = loaded(source, files);
    for (const [how, b] of [['opened', l.built], ['read again', l.again], ['edited', l.edited]]) {
      assert.ok(b.ok, `Load .asm, ${how}: ${idiom}: ${b.errors.join('\n')}`);
      assert.equal(hex(b.bytes.slice(2, 2 + want.length)), hex(want), `Load .asm, ${how}: ${idiom}`);
    }
  }
});

test('a line that is not read comes before the errors it causes, which name it', () => {
  const rows = [
    [['        jsr delay', '        nop', '!for i, 1, 3 {', 'delay   nop', '}', '        rts'],
      ['Line 4: !for would define delay of line 5 again on every pass, which the assembler refuses.', 'Line 2: delay stands on line 4, which is not read.']],
    // a label lost with its line never reappears as a number
    [['-       bpl cc2', '        lda #0', 'cc2     lda+3 $02', '        bne cc2', '        !word cc2'],
      ['Line 4: lda+3 is not read by the import.', 'Line 2: cc2 stands on line 4, which is not read.', 'Line 5: cc2 stands on line 4, which is not read.',
        'Line 6: cc2 stands on line 4, which is not read.']],
    [['        lda #NAME', 'NAME = "tune.sid"'], ['Line 2: NAME is not read by the import.']],
    // ACME wants a file name in quotes
    [['NAME = "x.bin"', '        !bin NAME'], ['Line 3: !bin is not read by the import.']],
  ];
  for (const [lines, messages] of rows) {
    const source = `* = $c000\n${lines.join('\n')}\n`;
    if (hasAcme()) assert.equal(theirs('acme', source, {}, ACME_PLAIN), null, `acme builds ${lines[0]}`);
    const r = ours(source);
    assert.deepEqual(r.problems.map((p) => p.text), messages, lines[0]);
    assert.equal(r.built.ok, false, lines[0]);
    assert.ok(r.built.errors.every((e) => !/\$CC2|Undefined label/i.test(e)), r.built.errors.join('\n'));
  }
});
