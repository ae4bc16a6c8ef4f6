// The block factory: a block of any kind from a catalogue item and the
// palette's choices, and the normalisation of loaded programs, whose
// instruction operands are rebuilt from their raw text.

import { t } from '../shell/i18n-lookup.js';
import { opcodeMap, branchMnemonics } from '../model/catalogue.js';
import { newBlockId } from '../model/blocks.js';
import { sanitizeLabelName } from './numbers.js';
import {
  buildOperandPreview, validateTextMacroPosition, validateByteMacro, validateWordMacro, validateFillMacro,
  validateAlignMacro, validateStringMacroAddress, validateDataMacro, validateDefineMacro, validateIfMacro,
} from './operands.js';

const withText = (text, dflt) => {
  const v = text || dflt;
  return { rawOperand: v, operand: v };
};

/**
 * Kind fields and the common fields that differ, per palette mnemonic.
 * `p` is the palette state: {text, base, mode}; `id` the new block's id.
 */
const kindDefaults = {
  TEXT: (p) => {
    const f = { isTextMacro: true, textX: 0, textY: 0, textCharset: 'upper', ...withText(p.text, 'HELLO C64'), base: 'text' };
    f.validationError = validateTextMacroPosition(0, 0, f.rawOperand);
    return f;
  },
  BYTE: (p) => ({ isByteMacro: true, ...withText(p.text, '169,0,141,32,208'), base: 'dec', validationError: validateByteMacro(p.text || '169,0,141,32,208', 'dec') }),
  WORD: (p) => ({ isWordMacro: true, ...withText(p.text, '1000,2000'), base: 'dec', validationError: validateWordMacro(p.text || '1000,2000', 'dec') }),
  FILL: (p) => ({ isFillMacro: true, ...withText(p.text, '256,0'), base: 'dec', validationError: validateFillMacro(p.text || '256,0', 'dec') }),
  ALIGN: (p) => ({ isAlignMacro: true, ...withText(p.text, '64'), base: p.base, validationError: validateAlignMacro(p.text || '64', p.base) }),
  TABLE: () => ({ isTableMacro: true, tableName: 'table1', tableAddress: 'C000' }),
  STRING: (p) => ({ isStringMacro: true, stringAddress: 'C000', textCharset: 'upper', ...withText(p.text, 'HELLO'), base: 'string', validationError: validateStringMacroAddress('C000') }),
  DATA: (p) => ({ isDataMacro: true, dataAddress: 'C000', ...withText(p.text, '0'), base: 'dec', validationError: validateDataMacro(p.text || '0', 'C000', 'dec') }),
  RAWBYTES: (p) => ({ isRawBytesMacro: true, rawBytesAddress: 'C000', ...withText(p.text, '0'), base: 'dec', validationError: validateDataMacro(p.text || '0', 'C000', 'dec') }),
  RAWTEXT: (p) => ({ isRawTextMacro: true, rawTextAddress: 'C000', textCharset: 'upper', ...withText(p.text, 'HELLO'), base: 'string', validationError: validateStringMacroAddress('C000') }),
  PETSCII: (p) => ({ isPetsciiMacro: true, petsciiAddress: 'C000', petsciiNullTerminated: false, petsciiCharset: 'upper', ...withText(p.text, 'HELLO'), base: 'string', validationError: validateStringMacroAddress('C000') }),
  CHARSET: () => ({ isCharsetMacro: true, charsetMode: 'lower' }),
  CHARDEF: () => ({ isCharDefMacro: true, charDefBase: '$3800', charDefIndex: '65', rawOperand: '$18,$3C,$66,$7E,$66,$66,$66,$00', operand: '' }),
  BOX_HIT: () => ({ isBoxHitMacro: true, boxHitBox1ZP: '$FB', boxHitBox2ZP: '$F7' }),
  INCBIN: () => ({ isIncBinMacro: true, incBinFile: '', incBinFileName: '', incBinAddress: '$C000', incBinBytes: [], validationError: t('incbinMacroNeedsFile') }),
  SID: () => ({
    isSidMacro: true, sidFile: '', sidFileName: '', sidTitle: '', sidAuthor: '', sidLoadAddress: 0, sidInitAddress: 0,
    sidPlayAddress: 0, sidBytes: [], sidCustomAddress: '', validationError: t('sidMacroNeedsFile'),
  }),
  INCLUDE: () => ({ isIncludeMacro: true, includeFile: '', includeFileName: '', includeAddress: '', includedBlocks: [], validationError: t('includeMacroNeedsFile') }),
  LOOP: () => ({ isLoopMacro: true, loopReg: 'X', loopCount: '0A', loopLabel: '' }),
  NEXT: () => ({ isNextMacro: true, nextLabel: '', nextReg: 'X' }),
  FOR: () => ({ isForMacro: true, loopReg: 'X', loopCount: '0A', loopLabel: '' }),
  ENDF: () => ({ isEndfMacro: true, nextLabel: '', nextReg: 'X', nextCount: '0A' }),
  PUSH: () => ({ isPushMacro: true, pushRegs: 'A' }),
  PULL: () => ({ isPullMacro: true, pullRegs: 'A' }),
  END: () => ({ isEndMacro: true }),
  MACRO: (p) => ({ isMacroDefStart: true, macroName: p.text || 'my_macro', macroParams: '', ...withText(p.text, 'my_macro') }),
  ENDM: () => ({ isMacroDefEnd: true }),
  INVOKE: (p) => {
    const macros = p.userMacros instanceof Map ? p.userMacros : new Map();
    const first = macros.keys().next();
    const name = first.done ? '' : first.value;
    return { isMacroInvoke: true, invokeMacroName: name, invokeArgs: '', validationError: macros.size ? '' : t('noMacrosDefinedYet') };
  },
  SPRITE_INIT: () => ({ isSpriteInitMacro: true, spriteNum: '0', spriteColor: '7', spriteDataPage: '21', spriteMulticolor: false }),
  SPRITE_POS: () => ({ isSpritePosMacro: true, spriteNum: '0', spriteX: '152', spriteY: '100' }),
  WAIT_RASTER: () => ({ isWaitRasterMacro: true, rasterLine: 'FF' }),
  DELAY: () => ({ isDelayMacro: true, delayFrames: 8, rawOperand: '8', operand: '8', base: 'dec' }),
  JOYSTICK: () => ({ isJoystickMacro: true, joyPort: '2', joySpriteNum: '0' }),
  MOUSE: () => ({ isMouseMacro: true, mousePort: '2', mouseSpriteNum: '0', mousePotXZP: 'FD', mousePotYZP: 'FE' }),
  SPRITE_COL: () => ({ isSpriteColMacro: true, spriteNum: '0', colType: 'sprite' }),
  MAP_COPY: () => ({ isMapCopyMacro: true, mapCopySrc: 'C000', mapCopyDst: '0400', mapCopySize: 1000, mapCopyCombined: false, mapCopyColorSrc: '', mapCopyColorDst: 'D800' }),
  MAP_COPY16X16: () => ({ isMapCopy16Macro: true, map16Src: '3000', map16Col: 12, map16Row: 4, map16ScreenDst: '0400', map16ColorSrc: '', map16ColorDst: 'D800' }),
  SPRITE_ANIM: () => ({ isSpriteAnimMacro: true, animSpriteNum: 0, animFrameListAddr: 'C100', animFrameCount: 4, animFrameZP: 'FB' }),
  SCORE_BCD: () => ({ isScoreBcdMacro: true, scoreBcdAddr: 'C200', scoreDigits: 4, scoreAddPoints: '100', scoreScreenAddr: '0400' }),
  LOADFILE: () => ({ isLoadFileMacro: true, loadFileName: 'DATA', loadFileDevice: '8', loadFileAddress: '', loadFileErrorLabel: '' }),
  EXODECRUNCH: () => ({ isExoDecrunchMacro: true, exoDepackerAddr: 'B000' }),
  REU_CHECK: () => ({ isReuCheckMacro: true }),
  REU_STASH: () => ({ isReuTransferMacro: true, reuC64Addr: 'C000', reuExpAddr: '0000', reuBank: '0', reuLength: '0100' }),
  TURBO_SET: () => ({ isTurboSetMacro: true, turboSpeed: '7', turboBadline: '0' }),
  SUPERCPU_DETECT: () => ({ isSuperCpuDetectMacro: true }),
  TURBO_ENABLE: () => ({ isTurboEnableMacro: true, turboEnableMode: 'on' }),
  DEFINE: (p) => ({ isDefineMacro: true, defineSymbol: p.text || 'DEBUG', ...withText(p.text, 'DEBUG'), validationError: validateDefineMacro(p.text || 'DEBUG') }),
  IF: (p) => ({ isIfMacro: true, ifCondition: p.text || 'DEBUG', ...withText(p.text, 'DEBUG'), validationError: validateIfMacro(p.text || 'DEBUG') }),
  ELSE: () => ({ isElseMacro: true }),
  ENDIF: () => ({ isEndIfMacro: true }),
  CONST: () => ({ isConstMacro: true, constName: 'MY_CONST', constValue: 0, rawOperand: '0000', operand: '0000' }),
  VAR: () => ({ isVarMacro: true, varName: 'my_var', varSize: 1 }),
  IF_A: (p, id, reg) => ({
    isRuntimeIfMacro: true, runtimeIfReg: reg, runtimeIfOp: '==', runtimeIfElseLabel: `_if_else_${suffix(id)}`,
    runtimeIfEndLabel: `_if_end_${suffix(id)}`, rawOperand: '#$00', operand: '#$00',
  }),
  WHILE_A: (p, id, reg) => ({
    isRuntimeWhileMacro: true, runtimeIfReg: reg, runtimeIfOp: '==', whileStartLabel: `_while_start_${suffix(id)}`,
    whileEndLabel: `_while_end_${suffix(id)}`, rawOperand: '#$00', operand: '#$00',
  }),
  ENDW: () => ({ isRuntimeEndwMacro: true }),
  REPEAT: (p, id) => ({ isRuntimeRepeatMacro: true, repeatStartLabel: `_repeat_start_${suffix(id)}` }),
  UNTIL_A: (p, id, reg) => ({ isRuntimeUntilMacro: true, runtimeIfReg: reg, runtimeIfOp: '==', rawOperand: '#$00', operand: '#$00' }),
  MEMCPY: () => ({ isMemCpyMacro: true, memcpySrc: 'C000', memcpyDst: '0400', memcpySize: '$0100' }),
  // 1000 bytes: the screen at $0400. The size is read in the block's base (hex).
  MEMSET: () => ({ isMemSetMacro: true, memsetDst: '0400', memsetValue: '$20', memsetSize: '03E8' }),
  PRINT: () => ({ isPrintMacro: true, printCharset: 'upper', rawOperand: 'HELLO', operand: 'HELLO' }),
  PRINT_CHAR: () => ({ isPrintCharMacro: true, rawOperand: '$41', operand: '$41' }),
  PRINT_HEX: () => ({ isPrintHexMacro: true, printReg: 'A', rawOperand: 'A', operand: 'A' }),
  CLEAR_SCREEN: () => ({ isClearScreenMacro: true, isWaitKeyMacro: false }),
  WAIT_KEY: () => ({ isWaitKeyMacro: true, isClearScreenMacro: false }),
  SET_BORDER: () => ({ isSetBorderMacro: true, isSetBgMacro: false, colorValue: '00', rawOperand: '00', operand: '00' }),
  SET_BG: () => ({ isSetBgMacro: true, isSetBorderMacro: false, colorValue: '00', rawOperand: '00', operand: '00' }),
  IRQ_SETUP: () => ({ isIrqSetupMacro: true, irqHandler: 'my_irq', irqRaster: 'FA' }),
  RAND: () => ({ isRandMacro: true, randSeed: '$FB' }),
  ORG: () => ({ isOrgMacro: true, orgAddress: '0900', collapsed: false }),
  LABEL: (p) => ({ isLabel: true, labelName: p.text ? sanitizeLabelName(p.text) : 'start', base: p.base }),
  COMMENT: (p) => ({ isComment: true, ...withText(p.text, t('commentDefault')), base: 'comment' }),
  REGION: (p) => ({ isRegionMacro: true, regionName: p.text || 'region', regionCollapsed: false, ...withText(p.text, 'region'), collapsed: false }),
  ENDREGION: () => ({ isEndRegionMacro: true, collapsed: false }),
};
for (const r of ['X', 'Y']) {
  kindDefaults[`IF_${r}`] = kindDefaults.IF_A;
  kindDefaults[`WHILE_${r}`] = kindDefaults.WHILE_A;
  kindDefaults[`UNTIL_${r}`] = kindDefaults.UNTIL_A;
}
kindDefaults.REU_FETCH = kindDefaults.REU_STASH;
kindDefaults.REU_SWAP = kindDefaults.REU_STASH;

const suffix = (id) => id.replace(/-/g, '').slice(0, 8);

/**
 * A new block for a catalogue item. `palette` ({category, text, mode, base,
 * userMacros}) holds the palette's current choices, read by the caller, and
 * the macros an INVOKE block may name.
 */
export function createBlockFromMnemonic(item, palette = {}) {
  const p = { ...palette };
  p.text = String(p.text ?? '').trim();
  p.base = p.base || 'hex';
  const id = newBlockId();
  const block = {
    id,
    category: p.category ?? '',
    mnemonic: item.mnemonic,
    operand: '',
    rawOperand: '',
    description: item.description ?? '',
    addressingMode: 'implied',
    base: 'hex',
    validationError: '',
    collapsed: true,
  };
  const kind = kindDefaults[item.mnemonic];
  if (kind && item.modes?.length === 1 && item.modes[0] === 'implied' && !opcodeMap[item.mnemonic]) {
    return Object.assign(block, kind(p, id, item.runtimeIfReg));
  }
  const modes = item.modes || Object.keys(opcodeMap[item.mnemonic] || {});
  const mode = modes.includes(p.mode) ? p.mode : modes[0] || 'implied';
  const preview = buildOperandPreview(mode, p.text, p.base);
  return Object.assign(block, {
    addressingMode: mode,
    rawOperand: p.text,
    operand: preview.operand,
    validationError: preview.error,
    base: p.base,
  });
}

/** Shallow copies with every instruction operand rebuilt from its raw text, mode and base. */
export function normalizeProgramOperands(blocks) {
  if (!Array.isArray(blocks)) return [];
  return blocks.map((b) => {
    if (!b || typeof b !== 'object') return b;
    const copy = { ...b };
    if (opcodeMap[copy.mnemonic] && copy.addressingMode) {
      if (branchMnemonics.includes(copy.mnemonic) && copy.addressingMode !== 'relative') copy.addressingMode = 'relative';
      const preview = buildOperandPreview(copy.addressingMode, String(copy.rawOperand ?? '').trim(), copy.base || 'hex');
      if (!preview.error) copy.operand = preview.operand;
      copy.validationError = preview.error;
    }
    return copy;
  });
}

export function collapseLoadedProgram(blocks) {
  const list = normalizeProgramOperands(blocks).map((b) => (b && typeof b === 'object' ? { ...b, collapsed: true } : b));
  for (const b of list) if (b?.isRegionMacro) b.regionCollapsed = true;
  for (const b of list) {
    if (b?.isNextMacro && b.nextLabel) {
      const loop = list.find((x) => x?.isLoopMacro && x.loopLabel === b.nextLabel);
      if (loop) b.nextReg = loop.loopReg || 'X';
    } else if (b?.isEndfMacro && b.nextLabel) {
      const f = list.find((x) => x?.isForMacro && x.loopLabel === b.nextLabel);
      if (f) {
        b.nextReg = f.loopReg || 'X';
        b.nextCount = f.loopCount || '0A';
      }
    }
  }
  return list;
}

export function getAsmDisplayOperand(block) {
  if (block?.rawOperand && block.addressingMode) {
    const p = buildOperandPreview(block.addressingMode, block.rawOperand, block.base || 'hex');
    if (!p.error) return p.operand;
  }
  return block?.operand || '';
}
