// The rebuild from text: fold state, editor-insert tags and loaded file data
// carried over; and the generated-source insert of the asset editors.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installEnglish, resetDocument } from '../support/asm-env.js';
import { doc } from '../../../page/js/model/state.js';
import { provide, resetHooks } from '../../../page/js/shell/hooks.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import {
  _expertBuildProgramFromText, _expertBuildProgramFromTextInSteps, _expertBuildProgramFromTextWhole, readOpenedText, _expertStampRegionFoldSignatures, _expertCopyRegionFoldState, exportAsmToBlocks, _expertRemoveTaggedBlocks,
  prepareLineState,
} from '../../../page/js/text/rebuild.js';
import { _expertProgramText } from '../../../page/js/text/writer.js';
import { parseExpertText } from '../../../page/js/text/reader.js';
import { readSourceLines, readSourceLinesInSteps } from '../../../page/js/text/import-source.js';
import { standInEditors, restoreEditors } from '../support/stand-in-editors.js';

beforeEach(() => {
  installEnglish();
  resetDocument();
  resetHooks();
  restoreEditors();
  pageState.expertMode = false;
});

const regions = (list) => list.filter((b) => b.isRegionMacro);

test('fold signatures: parent, name in lower case, occurrence among siblings', () => {
  const blocks = parseExpertText('.region Main\n.region Init\n.endregion\n.endregion\n.region main\n.region\n.endregion\n.endregion\n.endregion');
  _expertStampRegionFoldSignatures(blocks);
  assert.deepEqual(regions(blocks).map((b) => b._regionFoldSig), ['/main#1', '/main#1/init#1', '/main#2', '/main#2/region#1']);
});

test('a folded region stays folded after edits elsewhere; a rename unfolds it; same names keep their own state', () => {
  const old = parseExpertText('.region Sprites\n.endregion\n.region Sprites\n.endregion');
  old[0].regionCollapsed = true;
  let rebuilt = _expertBuildProgramFromText('    NOP\n.region Sprites\n.endregion\n.region Sprites\n.endregion', old);
  assert.deepEqual(regions(rebuilt).map((b) => [b.regionCollapsed, b.collapsed]), [[true, true], [false, false]]);
  rebuilt = _expertBuildProgramFromText('.region Sprites2\n.endregion', old);
  assert.equal(regions(rebuilt)[0].regionCollapsed, false);
  const target = parseExpertText('.region Sprites\n.endregion');
  _expertCopyRegionFoldState(old, target);
  assert.equal(target[0].regionCollapsed, true);
});

test('an inserted batch keeps its tag where its lines still stand, and loses it only there', () => {
  const program = [...parseExpertText('* = $C000\n    NOP'), ...parseExpertText('.byte 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\n    RTS')];
  program.slice(2).forEach((b) => { b._cgSource = 'curve-editor'; });
  const text = _expertProgramText(program);
  const tagged = (list) => list.map((b) => b._cgSource || '-');
  // a BYTE block of 20 values is three lines: all three blocks carry the tag
  assert.deepEqual(tagged(_expertBuildProgramFromText(`${text}\n    INX`, program)), ['-', '-', 'curve-editor', 'curve-editor', 'curve-editor', 'curve-editor', '-']);
  const edited = text.replace('$09, $0A', '$09, $FF');
  assert.deepEqual(tagged(_expertBuildProgramFromText(edited, program)), ['-', '-', '-', '-', '-', 'curve-editor']);
  assert.deepEqual(tagged(_expertBuildProgramFromText(`    INX\n${text}`, program)), ['-', '-', '-', '-', '-', '-', '-']);
});

const incbin = (name, bytes, address = '$C000') => ({ ...parseExpertText(`.incbin "${name}"`)[0], incBinBytes: bytes, incBinFile: `/p/${name}`, incBinAddress: address });

test('loaded data is carried over by name; the n-th line of a name takes the n-th old block', () => {
  const old = [incbin('a.bin', [1, 2]), { ...incbin('a.bin', [3, 4, 5]), validationError: 'stale' }, incbin('b.bin', [])];
  const rebuilt = _expertBuildProgramFromText('.incbin "a.bin", $2000\n.incbin "a.bin"\n.incbin "b.bin"\n.incbin "a.bin", $FFFF', old);
  assert.deepEqual(rebuilt.map((b) => b.incBinBytes), [[1, 2], [3, 4, 5], [], [3, 4, 5]]);
  assert.equal(rebuilt[0].incBinFile, '/p/a.bin');
  assert.equal(rebuilt[0].incBinAddress, '$2000');
  assert.equal(rebuilt[3].validationError, '', 'the new address is checked again');

  const sid = { ...parseExpertText('.sid "m.sid"')[0], sidBytes: [1], sidFile: '/p/m.sid', sidTitle: 'T', sidAuthor: 'A', sidLoadAddress: 4096, sidInitAddress: 4096, sidPlayAddress: 4099, sidCustomAddress: '2000' };
  const [moved, kept] = _expertBuildProgramFromText('.sid "m.sid", $3000\n.sid "m.sid"', [sid]);
  assert.deepEqual([moved.sidCustomAddress, moved.sidTitle, moved.sidPlayAddress, kept.sidCustomAddress], ['3000', 'T', 4099, '2000']);

  const lib = { ...parseExpertText('.include "lib"')[0], includeFile: '/p/lib.json', includeFileName: 'lib', includeAddress: '', includedBlocks: [{ mnemonic: 'INX' }] };
  const hello = { ...parseExpertText('.include "hello"')[0], includeFile: '/q/hello.asm', includeFileName: 'hello', includedBlocks: [{ mnemonic: 'INY' }] };
  const inc = _expertBuildProgramFromText('.include "lib"\n.include "hello.asm", $2000\n.include "other"', [lib, hello]);
  assert.deepEqual(inc.map((b) => b.includedBlocks.map((x) => x.mnemonic)), [['INX'], ['INY'], []]);
  assert.deepEqual([inc[1].includeFile, inc[1].includeFileName, inc[1].includeAddress], ['/q/hello.asm', 'hello', '2000']);
});

function wireEditor(text) {
  const calls = [];
  const editor = { text };
  provide({
    markTabDirty: () => calls.push('dirty'),
    renderProgram: () => calls.push('render'),
  });
  standInEditors({
    expert: {
      getText: () => editor.text,
      syncFromProgram: () => {
        calls.push('sync');
        editor.text = _expertProgramText(doc.program);
      },
    },
  });
  return { calls, editor };
}

test('exportAsmToBlocks appends tagged blocks; an empty text changes nothing', () => {
  const { calls } = wireEditor('');
  doc.program = parseExpertText('* = $C000');
  assert.equal(exportAsmToBlocks('', 'curve-editor'), 0);
  assert.equal(exportAsmToBlocks(null), 0);
  assert.deepEqual(calls, []);
  assert.equal(exportAsmToBlocks('.macro m\n.endm\ncurve: .byte 1, 2', 'curve-editor'), 4);
  assert.deepEqual(doc.program.map((b) => b._cgSource || '-'), ['-', 'curve-editor', 'curve-editor', 'curve-editor', 'curve-editor']);
  assert.ok(doc.userMacros.has('m'));
  assert.deepEqual(calls, ['dirty', 'render']);
});

test('without a text editor to ask, text mode appends to the program as it stands', () => {
  pageState.expertMode = true;
  doc.program = parseExpertText('* = $C000');
  assert.equal(exportAsmToBlocks('    NOP'), 1);
  assert.equal(doc.program.length, 2);
});

test('in text mode an insert keeps what was typed since the last rebuild, and a replaced insert goes', () => {
  pageState.expertMode = true;
  const { calls, editor } = wireEditor('* = $C000');
  doc.program = parseExpertText(editor.text);
  exportAsmToBlocks('.byte 1', 'curve-editor');
  editor.text += '\n    INX ; typed';
  // the editor inserts again: remove its earlier batch, then insert the new one
  assert.equal(_expertRemoveTaggedBlocks('curve-editor'), 1);
  exportAsmToBlocks('.byte 2', 'curve-editor');
  assert.equal(editor.text, '* = $C000\n    INX ; typed\n.byte $02');
  assert.ok(calls.includes('sync'));
});

test('a card keeps its fold where its line reads back to the same block; the block of an edited line opens', () => {
  const old = parseExpertText('* = $C000\nstart:\n    LDA #$01\n    STA $D020\n.byte $01, $02\n    RTS');
  old.forEach((b, k) => { b.collapsed = k % 2 === 1; });
  const text = _expertProgramText(old).replace('STA $D020', 'STA $D021');
  const rebuilt = _expertBuildProgramFromText(text, old);
  assert.deepEqual(rebuilt.map((b) => [b.mnemonic, b.collapsed]),
    [['ORG', false], ['LABEL', true], ['LDA', false], ['STA', false], ['BYTE', false], ['RTS', true]]);
  // nothing folded: every card open, as before
  assert.ok(_expertBuildProgramFromText(text, parseExpertText(text).map((b) => ({ ...b, collapsed: false }))).every((b) => b.collapsed === false));
  // blocks written out ahead (a long open), then changed or not before the rebuild: the folds read as without
  const changes = [['nothing', () => {}], ['a card folded', (blocks) => { blocks[2].collapsed = true; }],
    ['a card opened', (blocks) => { blocks[5].collapsed = false; }],
    ['the folded card of the edited line set to read as it does now', (blocks) => { Object.assign(blocks[3], { rawOperand: 'D021', operand: '$D021' }); }], ['a label renamed', (blocks) => { blocks[1].labelName = 'begin'; }],
    ['a jump to the label added', (blocks) => { blocks.splice(5, 0, { ...parseExpertText('    JMP start')[0], collapsed: true }); }]];
  for (const [name, change] of changes) {
    const folds = (prepared) => {
      const blocks = structuredClone(old);
      if (prepared) prepareLineState(blocks);
      change(blocks);
      return _expertBuildProgramFromText(text, blocks).map((b) => [b.mnemonic, b.collapsed]);
    };
    assert.deepEqual(folds(true), folds(false), name);
  }
});

test('a rebuild in steps keeps the folds a rebuild in one go keeps, whatever program is written out during its pauses', () => {
  // a jump to a name of hex digits is written as the name only where the program defines it
  const text = ['* = $C000', ...Array(1500).fill('    NOP'), 'cafe:', '    JMP cafe', '    RTS'].join('\n');
  const old = parseExpertText(text);
  for (const b of old) b.collapsed = b.mnemonic === 'JMP' || b.mnemonic === 'RTS';
  old.find((b) => b.mnemonic === 'JMP').base = 'hex';
  const edited = text.replace('    NOP', '    INX');
  const folds = (program) => program.filter((b) => b.collapsed).map((b) => b.mnemonic);
  const once = _expertBuildProgramFromText(edited, old);
  assert.deepEqual(folds(once), ['JMP', 'RTS']);
  // the same blocks without the label: there the jump reads "$CAFE"
  const other = old.filter((b) => b.labelName !== 'cafe');
  const steps = _expertBuildProgramFromTextInSteps(edited, old);
  let r = steps.next();
  for (; !r.done; r = steps.next()) prepareLineState(other);
  assert.deepEqual(folds(r.value), folds(once));
  assert.deepEqual(folds(_expertBuildProgramFromText(edited, old)), folds(once), 'the rebuild after it');
});

// Ids are new on every reading, and the runtime structures' labels are made from them:
// both are numbered in order of first appearance, so two readings of one text compare equal.
function comparable(blocks) {
  const numbers = new Map();
  const number = (v) => {
    if (!numbers.has(v)) numbers.set(v, numbers.size);
    return `#${numbers.get(v)}`;
  };
  return blocks.map((b) => Object.fromEntries(Object.entries(b).map(([k, v]) => {
    if (k === 'id') return [k, number(v)];
    if (typeof v === 'string') return [k, v.replace(/_(while_start|while_end|repeat_start|if_else|if_end)_([0-9a-f]{8})/g, (m, w, x) => `_${w}_${number(x)}`)];
    return [k, v];
  })));
}

// Makes each edit of the table on `lines` and rebuilds `program` from the text after it, each
// rebuild compared with a whole reading of the same text.
function editsReadAsWhole(lines, start, edits) {
  let program = start;
  for (const [name, edit] of edits) {
    edit(lines);
    const text = lines.join('\n');
    const whole = _expertBuildProgramFromTextWhole(text, program);
    program = _expertBuildProgramFromText(text, program);
    assert.deepEqual(comparable(program), comparable(whole), name);
  }
}

test('reading only the lines an edit changed gives the program a whole reading gives, after every edit of a table', () => {
  const start = ['* = $C000', '.region Main', 'start:', '    LDA #$01 ; one', '.while X != #0', '    DEX', '.endw', '.loop X, 10, lp',
    '    NOP', '.next lp', '.repeat', '    INY', '.until Y == #5', '.if A == #1', '    INX', '.else', '    DEX', '.endif',
    '.incbin "a.bin", $2000', '.endregion', '    RTS', '    RTS'];
  const edits = [
    ['a character typed into an instruction', (l) => { l[3] = '    LDA #$012 ; one'; }],
    ['a line inserted inside the while', (l) => { l.splice(5, 0, '    INX'); }],
    ['a line removed', (l) => { l.splice(5, 1); }],
    ['the loop count changed', (l) => { l[7] = '.loop Y, 12, lp'; }],
    ['a line after the loop end edited', (l) => { l[10] = '.repeat'; l[11] = '    INY ; more'; }],
    ['an instruction typed into a while line', (l) => { l[4] = '    LDA #$02'; }],
    ['the while back', (l) => { l[4] = '.while X != #0'; }],
    ['a line typed between two equal lines', (l) => { l.splice(l.length - 1, 0, '    RTS'); }],
    ['an unknown directive typed', (l) => { l[2] = '.bogus'; }],
    ['the region renamed', (l) => { l[1] = '.region Other'; }],
    ['the incbin moved', (l) => { l[18] = '.incbin "a.bin", $3000'; }],
    ['nothing changed', () => {}],
    ['lines pasted at the top', (l) => { l.unshift('    NOP', '.byte 1, 2, 3', 'top:'); }],
    ['an endif removed', (l) => { l.splice(l.indexOf('.endif'), 1); }],
    ['all but one line cut', (l) => { l.splice(1); }],
    ['the whole text back', (l) => { l.splice(0, l.length, ...start); }],
  ];
  const lines = start.slice();
  const program = _expertBuildProgramFromText(lines.join('\n'), []);
  program[1].regionCollapsed = true;
  program.find((b) => b.isIncBinMacro).incBinBytes = [1, 2, 3];
  program.find((b) => b.mnemonic === 'LDA').collapsed = true;
  program.find((b) => b.mnemonic === 'DEX')._cgSource = 'curve-editor';
  editsReadAsWhole(lines, program, edits);
});

test('after a first pass that failed, the lines below the failure stay not read through every edit, as a whole reading leaves them', () => {
  // the first pass stops at the condition it cannot decide (its message cannot be made)
  const lines = ['* = $c000', '        nop', '!if later {', '        nop', '}', '', '        rts'];
  Object.defineProperty(globalThis.translations.en, 'importUndecided', { configurable: true, get() { throw new Error('no text'); } });
  try {
    const program = _expertBuildProgramFromText(lines.join('\n'), []);
    editsReadAsWhole(lines, program, [
      ['an instruction typed on the empty line', (l) => { l[5] = '        lda #1'; }],
      ['a line inserted', (l) => { l.splice(6, 0, '        inx'); }],
    ]);
  } finally {
    installEnglish();
  }
});

test('a text read on opening is the last reading of the program it opens into: rebuilds after edits give what a whole reading gives', () => {
  const start = ['* = $C000', 'ab:', '    NOP', 'cd:', '.data $C100, ab, cd', '.if A == #1', '    INX', '.endif', '    RTS'];
  const opened = readOpenedText(start.join('\n'));
  assert.deepEqual(comparable(opened.blocks), comparable(parseExpertText(start.join('\n'))));
  assert.equal(opened.blocks.find((b) => b.isDataMacro).base, 'dec', 'the list reads the names the text defines');
  // the editor holds its own copy of the blocks read, as an opened tab does
  const program = JSON.parse(JSON.stringify(opened.blocks));
  opened.keep(program);
  const edits = [
    ['nothing changed', () => {}],
    ['a name the list reads removed', (l) => { l.splice(3, 1); }],
    ['the name back', (l) => { l.splice(3, 0, 'cd:'); }],
    ['a line typed inside the condition', (l) => { l.splice(6, 0, '    INY'); }],
    ['an instruction changed', (l) => { l[2] = '    LDA #$01'; }],
  ];
  editsReadAsWhole(start.slice(), program, edits);
});

// An ACME source of `count` lines: zones of a routine each, with a local loop, data and a call of the next one.
function acmeSource(count) {
  const out = ['*= $c000'];
  for (let n = 0; out.length < count - 2; n++) {
    out.push(`!zone part${n}`, `part${n}:`, '        ldx #$00', '.loop:  lda $0400,x', '        sta $d800,x ; copy', '        inx',
      '        bne .loop', `        jsr part${n + 1}`, '        !byte 1,2,3,4', `        lda #<table${n}`, `table${n}: !word $ffd2`, '        rts');
  }
  out.length = count - 2;
  out.push(`part${out.filter((l) => /^part\d+:$/.test(l)).length}:`, '        rts');
  return out;
}

test('a foreign source read in steps gives the blocks, errors and notes of a reading at once', () => {
  const sources = [
    ['macros and a loop', ['*= $c000', '!macro store .v, .a {', '        lda #.v', '        sta .a', '}', '!for i, 0, 2 {',
      '        +store i, $0400+i', '}', 'start:  +store 1, $d020', '        jmp start']],
    ['a long source', acmeSource(600)],
    ['lines not read', ['*= $c000', 'start:  lda nowhere', '        !bogus 1', '        lda #$100', '        bne start', '        rts']],
  ];
  for (const [name, lines] of sources) {
    const once = readSourceLines(lines);
    const steps = readSourceLinesInSteps(lines, null, null, 3);
    let pauses = 0;
    let r = steps.next();
    for (; !r.done; r = steps.next()) pauses++;
    assert.ok(pauses >= lines.length / 3, `${name}: pauses as it reads`);
    assert.deepEqual(r.value.perLine.map((list) => list.length), once.perLine.map((list) => list.length), name);
    assert.deepEqual(comparable(r.value.perLine.flat()), comparable(once.perLine.flat()), name);
    assert.deepEqual(r.value.memo.reader.notes, once.memo.reader.notes, name);
  }
});

test('a rename in a long foreign source is checked in steps; an edit made meanwhile leaves its own program, and the readings after it stay right', () => {
  const lines = acmeSource(1200);
  const text = () => lines.join('\n');
  const at = lines.indexOf('part7:');
  const opened = _expertBuildProgramFromText(text(), []);
  // a name defined on another line too: the whole source is read again
  lines[at] = 'part8:';
  const stale = _expertBuildProgramFromTextInSteps(text(), opened);
  let pauses = 0;
  while (!stale.next().done) pauses++;
  // three passes over the lines, each a hundred lines a step at most
  assert.ok(pauses >= lines.length / 100, `${pauses} pauses`);
  // the same rename, left before its reading is done for a newer edit
  lines[at] = 'part7:';
  const left = _expertBuildProgramFromTextInSteps(text(), opened);
  for (let k = 0; k < 8; k++) assert.equal(left.next().done, false);
  let program = opened;
  const edits = [
    ['the newer edit', (l) => { l[at] = 'part7y:'; }],
    ['an instruction changed after it', (l) => { l[at + 1] = '        ldx #$01'; }],
    ['a line typed after it', (l) => { l.splice(at + 2, 0, '        nop'); }],
    ['the name back', (l) => { l[at] = 'part7:'; }],
  ];
  for (const [name, edit] of edits) {
    edit(lines);
    const whole = _expertBuildProgramFromTextWhole(text(), program);
    program = _expertBuildProgramFromText(text(), program);
    assert.deepEqual(comparable(program), comparable(whole), name);
  }
  assert.ok(program.some((b) => b.labelName === 'part7') && !program.some((b) => b.labelName === 'part7y'));
});

test('a renamed label is read again by its lines alone, and the program is the one a whole reading gives', () => {
  const acme = acmeSource(1200);
  // a call of the name the first rename gives, an error until then
  acme.splice(acme.indexOf('part3:') + 1, 0, '        jsr part7x');
  const anons = ['*= $c000', 'start:  lda #0', '-       inx', '        bne -', '        jmp start', '        !byte 1'];
  const tass = ['* = $c000', 'Start   lda #0', '        jmp start', '        .word START, 0', '        .text "hi"', 'loop    inx', '        bne loop', '        rts'];
  const cases = [
    // source, the edit, whether only the renamed lines are read
    [acme, 'a call becomes an error, another one right', (l) => { l[l.indexOf('part7:')] = 'part7x:'; }, true],
    [acme, 'the name back', (l) => { l[l.indexOf('part7x:')] = 'part7:'; }, true],
    [acme, 'a label with data on its line', (l) => { l[l.indexOf('table9: !word $ffd2')] = 'tbl9: !word $ffd2'; }, true],
    [acme, 'an instruction changed after the renames', (l) => { l[l.indexOf('tbl9: !word $ffd2') - 1] = '        lda #>table9'; }, true],
    [acme, 'a name defined on another line', (l) => { l[l.indexOf('part7:')] = 'part8:'; }, false],
    [acme, 'the name back from a second definition', (l) => { l[l.indexOf('part8:')] = 'part7:'; }, false],
    [acme, 'the name a local is given', (l) => { l[l.indexOf('part7:')] = 'loop_5:'; }, false],
    [acme, 'a local label', (l) => { l[l.indexOf('.loop:  lda $0400,x')] = '.lp:  lda $0400,x'; }, false],
    [anons, 'the name the reading gives an anonymous label', (l) => { l[1] = 'anon1:  lda #0'; }, false],
    [anons, 'and back', (l) => { l[1] = 'start:  lda #0'; }, false],
    [tass, 'names read in any case', (l) => { l[1] = 'Begin   lda #0'; }, true],
    [tass, 'a name a condition reads', (l) => { l.splice(6, 0, '        .if begin > $c000', '        nop', '        .endif'); l[1] = 'Start   lda #0'; }, false],
    [tass, 'renamed with the condition there', (l) => { l[1] = 'Begin   lda #0'; }, false],
  ];
  let program = [];
  let source = null;
  for (const [lines, name, edit, byLines] of cases) {
    if (lines !== source) {
      source = lines;
      program = _expertBuildProgramFromText(lines.join('\n'), []);
    }
    edit(lines);
    const text = lines.join('\n');
    const whole = _expertBuildProgramFromTextWhole(text, program);
    const steps = _expertBuildProgramFromTextInSteps(text, program);
    let pauses = 0;
    let r = steps.next();
    for (; !r.done; r = steps.next()) pauses++;
    program = r.value;
    assert.deepEqual(comparable(program), comparable(whole), name);
    // a whole reading pauses every hundred lines; one by lines reads them in one go
    if (lines === acme) assert.equal(pauses < lines.length / 100, byLines, `${name}: ${pauses} pauses`);
  }
  assert.ok(program.some((b) => b.labelName === 'Begin'));
});
