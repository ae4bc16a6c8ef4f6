import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { makeDefaultOrgBlock, isProgramEmpty } from '../../../page/js/model/blocks.js';
import {
  createBlockFromMnemonic, normalizeProgramOperands, collapseLoadedProgram, getAsmDisplayOperand,
} from '../../../page/js/asm/block-factory.js';
import { findCatalogueItem, categoryKeys, mnemonicLibrary } from '../../../page/js/model/catalogue.js';
import { doc, withProgram } from '../../../page/js/model/state.js';
import { getProgramLayout } from '../../../page/js/asm/layout.js';
import { buildLabelMap } from '../../../page/js/asm/labels.js';
import { compileLineBytes } from '../../../page/js/asm/encoder.js';
import { validateMemSetMacro, validateMemCpyMacro } from '../../../page/js/asm/operands.js';
import { installEnglish, resetDocument, inputs } from '../support/asm-env.js';

beforeEach(() => {
  installEnglish();
  resetDocument();
});

const make = (mnemonic, palette = {}) => createBlockFromMnemonic(findCatalogueItem(mnemonic).item, { category: 'Makrok', base: 'hex', userMacros: doc.userMacros, ...palette });

// Kind defaults from the palette with an empty operand field: the fields that matter per kind.
const defaults = {
  TEXT: { isTextMacro: true, rawOperand: 'HELLO C64', textX: 0, textY: 0, textCharset: 'upper', base: 'text', validationError: '' },
  BYTE: { rawOperand: '169,0,141,32,208', base: 'dec' }, WORD: { rawOperand: '1000,2000', base: 'dec' },
  FILL: { rawOperand: '256,0', base: 'dec', validationError: '' }, ALIGN: { rawOperand: '64', base: 'hex' },
  TABLE: { tableName: 'table1', tableAddress: 'C000' }, STRING: { stringAddress: 'C000', rawOperand: 'HELLO', base: 'string' },
  DATA: { dataAddress: 'C000', rawOperand: '0', base: 'dec' }, RAWBYTES: { rawBytesAddress: 'C000' },
  RAWTEXT: { rawTextAddress: 'C000', base: 'string' }, PETSCII: { petsciiAddress: 'C000', petsciiNullTerminated: false, petsciiCharset: 'upper' },
  CHARSET: { charsetMode: 'lower' }, CHARDEF: { charDefBase: '$3800', charDefIndex: '65', rawOperand: '$18,$3C,$66,$7E,$66,$66,$66,$00', operand: '' },
  BOX_HIT: { boxHitBox1ZP: '$FB', boxHitBox2ZP: '$F7' },
  INCBIN: { incBinAddress: '$C000', incBinBytes: [], validationError: 'INCBIN macro needs a file to include.' },
  SID: { sidCustomAddress: '', sidLoadAddress: 0, validationError: 'SID macro needs a .sid file to load.' },
  INCLUDE: { includeAddress: '', includedBlocks: [], validationError: 'INCLUDE macro needs a file to include.' },
  LOOP: { loopReg: 'X', loopCount: '0A', loopLabel: '' }, NEXT: { nextLabel: '', nextReg: 'X' },
  FOR: { loopReg: 'X', loopCount: '0A' }, ENDF: { nextCount: '0A' }, PUSH: { pushRegs: 'A' }, PULL: { pullRegs: 'A' },
  END: { isEndMacro: true }, MACRO: { macroName: 'my_macro', macroParams: '', rawOperand: 'my_macro' }, ENDM: { isMacroDefEnd: true },
  SPRITE_INIT: { spriteNum: '0', spriteColor: '7', spriteDataPage: '21', spriteMulticolor: false },
  SPRITE_POS: { spriteX: '152', spriteY: '100' }, WAIT_RASTER: { rasterLine: 'FF' },
  DELAY: { delayFrames: 8, rawOperand: '8', base: 'dec' }, JOYSTICK: { joyPort: '2', joySpriteNum: '0' },
  MOUSE: { mousePotXZP: 'FD', mousePotYZP: 'FE' }, SPRITE_COL: { colType: 'sprite' },
  MAP_COPY: { mapCopySize: 1000, mapCopyCombined: false, mapCopyColorDst: 'D800' }, MAP_COPY16X16: { map16Col: 12, map16Row: 4 },
  SPRITE_ANIM: { animFrameCount: 4, animFrameZP: 'FB' }, SCORE_BCD: { scoreDigits: 4, scoreAddPoints: '100' },
  LOADFILE: { loadFileName: 'DATA', loadFileDevice: '8' }, EXODECRUNCH: { exoDepackerAddr: 'B000' },
  REU_CHECK: { isReuCheckMacro: true }, REU_STASH: { reuLength: '0100', reuBank: '0' }, REU_SWAP: { isReuTransferMacro: true },
  TURBO_SET: { turboSpeed: '7', turboBadline: '0' }, SUPERCPU_DETECT: { isSuperCpuDetectMacro: true },
  TURBO_ENABLE: { turboEnableMode: 'on' }, DEFINE: { defineSymbol: 'DEBUG', validationError: '' }, IF: { ifCondition: 'DEBUG' },
  ELSE: { isElseMacro: true }, ENDIF: { isEndIfMacro: true }, CONST: { constName: 'MY_CONST', constValue: 0, rawOperand: '0000' },
  VAR: { varName: 'my_var', varSize: 1 }, IF_Y: { runtimeIfReg: 'Y', runtimeIfOp: '==', rawOperand: '#$00' },
  WHILE_X: { runtimeIfReg: 'X' }, ENDW: { isRuntimeEndwMacro: true }, UNTIL_A: { runtimeIfReg: 'A', rawOperand: '#$00' },
  MEMCPY: { memcpySrc: 'C000', memcpyDst: '0400', memcpySize: '$0100' }, MEMSET: { memsetDst: '0400', memsetValue: '$20', memsetSize: '03E8' },
  PRINT: { printCharset: 'upper', rawOperand: 'HELLO' }, PRINT_CHAR: { rawOperand: '$41' }, PRINT_HEX: { printReg: 'A' },
  CLEAR_SCREEN: { isClearScreenMacro: true, isWaitKeyMacro: false }, WAIT_KEY: { isWaitKeyMacro: true, isClearScreenMacro: false },
  SET_BORDER: { colorValue: '00', isSetBgMacro: false }, SET_BG: { isSetBgMacro: true, isSetBorderMacro: false },
  IRQ_SETUP: { irqHandler: 'my_irq', irqRaster: 'FA' }, RAND: { randSeed: '$FB' }, ORG: { orgAddress: '0900', collapsed: false },
  LABEL: { labelName: 'start' }, COMMENT: { rawOperand: 'new comment', base: 'comment' },
  REGION: { regionName: 'region', regionCollapsed: false, collapsed: false }, ENDREGION: { collapsed: false },
};

describe('block factory', () => {
  test('every catalogue item makes a block with the ten common fields', () => {
    for (const key of categoryKeys) {
      for (const item of mnemonicLibrary[key]) {
        const b = createBlockFromMnemonic(item, { category: key, base: 'hex', text: '' });
        assert.match(b.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
        for (const f of ['category', 'mnemonic', 'operand', 'rawOperand', 'description', 'addressingMode', 'base', 'validationError']) {
          assert.equal(typeof b[f], 'string', `${item.mnemonic}.${f}`);
        }
        assert.equal(b.category, key);
        const flags = Object.keys(b).filter((k) => /^is[A-Z]/.test(k) && b[k] === true);
        assert.ok(flags.length <= 1, `${item.mnemonic} carries ${flags}`);
      }
    }
  });
  for (const [mnemonic, fields] of Object.entries(defaults)) {
    test(`${mnemonic} defaults`, () => {
      const b = make(mnemonic);
      assert.deepEqual(Object.fromEntries(Object.keys(fields).map((k) => [k, b[k]])), fields);
    });
  }
  test('palette text, labels and errors at creation', () => {
    assert.equal(make('TEXT', { text: 'X'.repeat(41) }).validationError, 'TEXT macro would run past the right edge of the row.');
    assert.equal(make('LABEL', { text: '1st loop' }).labelName, 'st_loop');
    assert.equal(make('JMP', { mode: 'absoluteX', text: 'C000' }).addressingMode, 'absolute');
    const lda = make('LDA', { mode: 'immediate', text: '1FF' });
    assert.equal(lda.validationError, 'This mode expects a value between 0 and 255.');
    assert.equal(make('COMMENT', { text: 'hi' }).rawOperand, 'hi');
  });
  test('a byte list typed in the palette is read in its base, and its message names its own kind', () => {
    for (const m of ['BYTE', 'DATA', 'RAWBYTES']) {
      for (const [base, text] of [['hex', 'EA,FF'], ['dec', '234,255'], ['bin', '11101010,11111111']]) {
        const b = make(m, { text, base });
        assert.deepEqual([b.base, b.validationError], [base, ''], `${m} ${base}`);
        if (m !== 'BYTE') continue;
        doc.program = [b];
        const layout = getProgramLayout(inputs());
        assert.deepEqual(compileLineBytes(layout.lines[0], buildLabelMap(layout)).bytes, [0xEA, 0xFF], base);
      }
      assert.equal(make(m, { text: 'EA,QQ!', base: 'hex' }).validationError, `${m} macro only accepts hex bytes separated by commas, for example FF,00,8D.`);
      assert.equal(make(m, { text: '', base: 'hex' }).base, 'dec', 'the decimal example stays decimal');
    }
  });

  test('run-time IF labels take the block id', () => {
    const a = make('IF_A');
    const b = make('IF_A');
    assert.notEqual(a.runtimeIfElseLabel, b.runtimeIfElseLabel);
    assert.equal(a.runtimeIfElseLabel, `_if_else_${a.id.slice(0, 8)}`);
    assert.equal(a.runtimeIfEndLabel, `_if_end_${a.id.slice(0, 8)}`);
    assert.equal(make('REPEAT').repeatStartLabel.length, '_repeat_start_'.length + 8);
  });
  test('INVOKE names the first defined macro', () => {
    assert.deepEqual([make('INVOKE').invokeMacroName, make('INVOKE').validationError], ['', 'No macros defined yet']);
    doc.userMacros = new Map([['draw', { params: [], body: [] }], ['clear', { params: [], body: [] }]]);
    assert.deepEqual([make('INVOKE').invokeMacroName, make('INVOKE').validationError], ['draw', '']);
  });
  test('the default ORG block', () => {
    const org = makeDefaultOrgBlock();
    assert.equal(org.orgAddress, '0801');
    assert.equal(org.isOrgMacro, true);
    assert.equal(org.collapsed, false);
  });
});

test('emptiness', () => {
  const org = { isOrgMacro: true };
  assert.equal(isProgramEmpty([org]), true);
  assert.equal(isProgramEmpty([org, { isComment: true }, { isRegionMacro: true }, { isEndRegionMacro: true }, { isDefineMacro: true }]), true);
  assert.equal(isProgramEmpty([{ mnemonic: 'NOP' }]), true);
  assert.equal(isProgramEmpty([org, { mnemonic: 'NOP' }]), false);
});

test('normalising loaded programs', () => {
  const saved = [
    { mnemonic: 'BNE', addressingMode: 'absolute', rawOperand: 'loop', operand: 'loop' },
    { mnemonic: 'LDA', addressingMode: 'immediate', rawOperand: '1FF', operand: '#$01', base: 'hex' },
    { mnemonic: 'STA', addressingMode: 'absolute', rawOperand: ' d020 ', operand: '' },
    { isLabel: true, labelName: 'x' },
  ];
  const out = normalizeProgramOperands(saved);
  assert.equal(out[0].addressingMode, 'relative');
  assert.equal(out[1].operand, '#$01');
  assert.equal(out[1].validationError, 'This mode expects a value between 0 and 255.');
  assert.equal(out[2].operand, '$D020');
  assert.equal(saved[0].addressingMode, 'absolute', 'the input is not changed');
  assert.deepEqual(normalizeProgramOperands(undefined), []);
  const partial = normalizeProgramOperands([{ mnemonic: 'LDA', addressingMode: 'immediate', operand: '#1' }, { mnemonic: 'LDA' }, null]);
  assert.deepEqual([partial[0].operand, partial[0].validationError], ['#1', 'This addressing mode requires an operand.']);
  assert.deepEqual(partial.slice(1), [{ mnemonic: 'LDA' }, null]);
  const loaded = collapseLoadedProgram([
    { isLoopMacro: true, loopLabel: 'l1', loopReg: 'Y' }, { isNextMacro: true, nextLabel: 'l1', nextReg: 'X' },
    { isForMacro: true, loopLabel: 'f1', loopCount: '20' }, { isEndfMacro: true, nextLabel: 'f1' }, { isRegionMacro: true },
  ]);
  assert.equal(loaded[1].nextReg, 'Y');
  assert.deepEqual([loaded[3].nextReg, loaded[3].nextCount], ['X', '20']);
  assert.equal(loaded[4].regionCollapsed, true);
  assert.ok(loaded.every((b) => b.collapsed));
  assert.equal(getAsmDisplayOperand({ rawOperand: 'FB', addressingMode: 'indirectY', base: 'hex' }), '($FB),Y');
  assert.equal(getAsmDisplayOperand({ rawOperand: 'zz!', addressingMode: 'absolute', operand: 'kept' }), 'kept');
});

test('swapping another program in restores both globals, also when the work throws', () => {
  const mine = [{ id: 'a' }];
  const macros = new Map([['m', { params: [], body: [] }]]);
  doc.program = mine;
  doc.userMacros = macros;
  const other = [{ id: 'b' }];
  assert.equal(withProgram(other, (p) => p[0].id), 'b');
  assert.throws(() => withProgram(other, () => {
    assert.equal(doc.program, other);
    throw new Error('boom');
  }), /boom/);
  assert.equal(doc.program, mine);
  assert.equal(doc.userMacros, macros);
});

test('MEMSET and MEMCPY fields mean the same to the check, the size table and the encoder', () => {
  const memset = make('MEMSET');
  const decimal = { ...make('MEMCPY'), base: 'dec', memcpySrc: '49152', memcpyDst: '1024', memcpySize: '1000' };
  assert.equal(validateMemSetMacro(memset.memsetDst, memset.memsetValue, memset.memsetSize, memset.base), '');
  assert.equal(validateMemCpyMacro(decimal.memcpySrc, decimal.memcpyDst, decimal.memcpySize, decimal.base), '');
  doc.program = [makeDefaultOrgBlock(), memset, decimal];
  const layout = getProgramLayout(inputs());
  const labels = buildLabelMap(layout);
  const [, set, copy] = layout.lines;
  const setBytes = compileLineBytes(set, labels, inputs()).bytes;
  // the palette default fills the 1,000 bytes of the screen: three pages and a remainder of $E8
  assert.equal(set.size, 36);
  assert.deepEqual(setBytes.slice(0, 2), [0xA9, 0x20]);
  assert.deepEqual(setBytes.slice(-10), [0xA2, 0x00, 0x9D, 0x00, 0x07, 0xE8, 0xE0, 0xE8, 0xD0, 0xF8]);
  assert.equal(copy.size, 11 * 3 + 13);
  assert.equal(compileLineBytes(copy, labels, inputs()).bytes.length, copy.size);
});
