// Properties of the writer and the reader together: the text is a fixed point,
// the program read back assembles to the same bytes, labels and errors, the
// rebuild keeps what text cannot hold, and no input makes the reader throw.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { installEnglish } from '../support/asm-env.js';
import { _expertProgramText } from '../../../page/js/text/writer.js';
import { parseExpertText, _addSrcLineToBlocks } from '../../../page/js/text/reader.js';
import { _expertBuildProgramFromText } from '../../../page/js/text/rebuild.js';
import { assembleBlocks, withDocument } from './support/assemble.js';
import { programArb, comparable, withDocumentedLosses, meaningForms } from './support/programs.js';
import * as B from '../support/blocks.js';

before(installEnglish);

const SEED = 20261212;
const write = (blocks) => withDocument(blocks, () => _expertProgramText(blocks));

test('fixed point: writing what was read gives the same text', () => {
  fc.assert(fc.property(programArb, (blocks) => {
    const text = write(blocks);
    const again = write(parseExpertText(text));
    assert.equal(again, text);
  }), { seed: SEED, numRuns: 300 });
});

test('same program: the text read back assembles to the same bytes, labels and errors', () => {
  fc.assert(fc.property(programArb, (blocks) => {
    const before = comparable(assembleBlocks(withDocumentedLosses(blocks)));
    const after = comparable(assembleBlocks(_expertBuildProgramFromText(write(blocks), blocks)));
    assert.deepEqual(after.errors, before.errors);
    assert.deepEqual(after.bytes, before.bytes);
    assert.deepEqual(after.labels, before.labels);
    assert.deepEqual(after.flow, before.flow);
  }), { seed: SEED, numRuns: 300 });
});

test('carry-over: the rebuild keeps loaded bytes, SID fields, included blocks, folds and tags', () => {
  fc.assert(fc.property(programArb, (blocks) => {
    const rebuilt = _expertBuildProgramFromText(write(blocks), blocks);
    const pick = (list, flag, fields) => list.filter((b) => b[flag]).map((b) => fields.map((f) => JSON.stringify(b[f])).join('|'));
    assert.deepEqual(pick(rebuilt, 'isIncBinMacro', ['incBinBytes', 'incBinFile']), pick(blocks, 'isIncBinMacro', ['incBinBytes', 'incBinFile']));
    const sid = ['sidBytes', 'sidFile', 'sidTitle', 'sidAuthor', 'sidLoadAddress', 'sidInitAddress', 'sidPlayAddress'];
    assert.deepEqual(pick(rebuilt, 'isSidMacro', sid), pick(blocks, 'isSidMacro', sid));
    assert.deepEqual(pick(rebuilt, 'isIncludeMacro', ['includedBlocks', 'includeFile']), pick(blocks, 'isIncludeMacro', ['includedBlocks', 'includeFile']));
    assert.deepEqual(pick(rebuilt, 'isRegionMacro', ['regionCollapsed']), pick(blocks, 'isRegionMacro', ['regionCollapsed']));
    // every block of a tagged batch keeps its tag (a BYTE block may have become several)
    const tags = (list) => list.map((b) => b._cgSource || '').filter((t, k, all) => k === 0 || t !== all[k - 1]);
    assert.deepEqual(tags(rebuilt.filter((b) => !b.isComment || b.inlineComment === undefined)), tags(blocks));
  }), { seed: SEED, numRuns: 200 });
});

test('block, text, block: each form that once changed its meaning reads back to the same block', () => {
  const fields = ['mnemonic', 'addressingMode', 'rawOperand', 'base', 'pushRegs', 'macroParams', 'invokeArgs', 'charOffset'];
  const same = (b) => Object.fromEntries(fields.filter((f) => b[f] !== undefined && b[f] !== '').map((f) => [f, b[f]]));
  fc.assert(fc.property(fc.oneof(...meaningForms()), (made) => {
    const list = Array.isArray(made) ? made : [made];
    const blocks = [B.label('top'), B.label('end'), ...list];
    const back = parseExpertText(write(blocks));
    assert.deepEqual(back.slice(2).map(same), list.map(same), write(blocks));
  }), { seed: SEED, numRuns: 100 });
});

const hostileLine = fc.oneof(
  fc.string({ maxLength: 60 }),
  fc.string({ unit: fc.constantFrom('(', ')', ' ', '"', '\\', ';', '$', ',', 'x', '.', '\0', '\r', '\t', ':', '#', '{', '}', '!', '-', '+'), maxLength: 80 }),
  fc.constantFrom('.byte', '.text 1, 2, "', '!align 255', '* = 99999', '.while A==#1', '.endw', '.endif', '.else', '}', ':', '.:', '.macro', '.memset addr=,value=,size='),
);

test('robustness: any text is read without throwing, with in-range, non-decreasing source lines', () => {
  fc.assert(fc.property(fc.array(hostileLine, { maxLength: 12 }), fc.constantFrom('\n', '\r\n', '\n\r'), (lines, eol) => {
    const text = lines.join(eol);
    const blocks = parseExpertText(text);
    _addSrcLineToBlocks(text, blocks);
    const count = text.split('\n').length;
    let last = 0;
    for (const b of blocks) {
      assert.ok(Number.isInteger(b._srcLine) && b._srcLine >= last && b._srcLine < count);
      last = b._srcLine;
    }
  }), { seed: SEED, numRuns: 400 });
});

test('robustness: one 100,000-character line of any repeated piece is read', () => {
  for (const piece of ['(', ' ', '"', '\\', 'a', '$', ',', '+ ', 'LDA ', '.byte ', ';', '!', '.text 1,1,"']) {
    const line = piece.repeat(Math.ceil(100000 / piece.length));
    for (const text of [line, `    LDA ${line}`, `.data $C000, ${line}`, `x: ${line}`]) {
      const blocks = parseExpertText(text);
      assert.ok(blocks.length >= 1);
    }
  }
});

// Programs the properties once shrank to; each must keep passing both.
test('regressions found by the properties', () => {
  const k = (mnemonic, fields) => ({ ...B.ins(mnemonic), ...fields });
  const programs = [
    [k('MEMCPY', { isMemCpyMacro: true, memcpySrc: 'C000', memcpyDst: 'beef', memcpySize: 'A0' })],
    [k('FILL', { isFillMacro: true, rawOperand: '10,0', base: 'bin' })],
    [k('PETSCII', { isPetsciiMacro: true, rawOperand: ' ', petsciiAddress: '0400', petsciiCharset: 'upper' })],
    [k('ALIGN', { isAlignMacro: true, rawOperand: '64', base: 'bin' })],
    [B.org('99999'), B.ins('NOP')],
    [k('SET_BORDER', { isSetBorderMacro: true, colorValue: '2' })],
    [B.label('beef'), B.ins('STA', 'zeroPage', 'beef', 'hex'), B.ins('STA', 'indirectY', 'add', 'dec')],
    [B.label('add'), B.ins('LDA', 'zeroPage', 'add', 'dec'), B.ins('BNE', 'relative', '-3', 'dec')],
    [{ ...B.anon('-'), inlineComment: 'note', _cgSource: 'curve-editor' }, { ...B.ins('BLANK'), isBlankLine: true, inlineComment: 'x ; y' }],
    [B.bytes('1,2,counter', 'dec'), B.label('counter')],
  ];
  for (const list of programs) {
    const blocks = [B.org('C000'), ...list, B.ins('RTS')];
    const text = write(blocks);
    assert.equal(write(parseExpertText(text)), text);
    const rebuilt = _expertBuildProgramFromText(text, blocks);
    assert.deepEqual(comparable(assembleBlocks(rebuilt)), comparable(assembleBlocks(blocks)), text);
    assert.deepEqual(rebuilt.map((b) => b._cgSource || ''), blocks.map((b) => b._cgSource || ''));
  }
});
