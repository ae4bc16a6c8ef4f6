// One row per block kind, keyed by the kind flag a block carries (at most one
// is true): what the assembler knows of the kind, in one place. Columns:
//   size(block)          bytes in the code stream, known before any label
//   encode(line, labels) the line's bytes or one error text
//   addressField         the field holding the kind's own data address
//   assetFile            the file fields a build needs filled, and the message
//   check(block)         the card check of the kind's fields: a message or ""
//   defaults(p, id, reg) the kind fields of a new block, from the palette's
//                        choices p ({text, base, mode, userMacros}), the new
//                        block's id and the register of a run-time condition
// A kind's palette items are in the catalogue (model/catalogue.js), its card
// and listing texts in the views.

import { mnemonicLibrary, categoryKeys } from '../model/catalogue.js';
import { t } from '../shell/i18n-lookup.js';
import { encodeTextMacro, encodePetsciiMacro } from './text-codes.js';
import {
  readFillCount, readMemBlockCount, validateTextMacroPosition, validateByteMacro, validateWordMacro, validateFillMacro,
  validateAlignMacro, validateStringMacroAddress, validateDataMacro, validateDefineMacro, validateIfMacro, validateTableMacro,
  validateIncBinMacro, validateSpriteInitMacro, validateSpritePosMacro, validateMemCpyMacro, validateMemSetMacro,
  validateColorMacroValue, validatePrintCharMacro, validateTextWithOffset,
} from './operands.js';
import { sanitizeLabelName, parseAddressValue } from './numbers.js';
import { fieldCheckOf } from './field-checks.js';
import {
  valueCount, readMapCopySize, mapCopyColorSection, readScoreDigits, cleanLoadFileName, runtimeCompareSize, regsSize,
  countThatFits, MAX_FILL_COUNT, MAX_MEM_COUNT,
} from './sizes.js';
import {
  none, encodeText, encodeByte, encodeString, encodeData, checkRawBytes, encodeWord, encodeFill, encodeAlign, encodeInstruction,
} from './directives.js';
import { graphicsGenerators as gfx } from './macros/graphics.js';
import { flowGenerators as flow } from './macros/flow.js';
import { systemGenerators as sys } from './macros/system.js';
import { deviceGenerators as dev } from './macros/devices.js';

const fixed = (n) => () => n;
const withText = (text, dflt) => {
  const v = text || dflt;
  return { rawOperand: v, operand: v };
};
const suffix = (id) => id.replace(/-/g, '').slice(0, 8);
const textSize = (b) => 5 * encodeTextMacro(b.rawOperand, b.textCharset || 'standard').length;
const asset = (file, name, message) => ({ file, name, message });
// callers skip ORG and INCLUDE header lines; given one, it is no instruction
const headerLine = encodeInstruction;

/**
 * @typedef {object} BlockKind
 * @property {string} flag
 * @property {(block: object) => number} size
 * @property {((line: object, labels: Map) => {ok: boolean, bytes?: number[], error?: string}) | null} encode
 *   null for the macro kinds, whose code generator is in `macroGenerators`
 * @property {string|null} addressField
 * @property {{file: string, name: string, message: string}|null} assetFile
 * @property {string[]} mnemonics the catalogue items that make the kind
 * @property {((p: object, id: string, reg?: string) => object) | null} defaults
 * @property {((block: object) => string) | null} check the card check of the kind's fields: a message or ""
 */

/** @type {[string, (block: object) => number, Function|null, object?][]} flag, size, encode, other columns */
const ROWS = [
  // lines without code
  ['isBlankLine', fixed(0), none],
  ['isLabel', fixed(0), none, { defaults: (p) => ({ isLabel: true, labelName: p.text ? sanitizeLabelName(p.text) : 'start', base: p.base }) }],
  ['isComment', fixed(0), none, { defaults: (p) => ({ isComment: true, ...withText(p.text, t('commentDefault')), base: 'comment' }) }],
  ['isAnonymousLabel', fixed(0), none],
  ['isRegionMacro', fixed(0), none, { defaults: (p) => ({ isRegionMacro: true, regionName: p.text || 'region', regionCollapsed: false, ...withText(p.text, 'region'), collapsed: false }) }],
  ['isEndRegionMacro', fixed(0), none, { defaults: () => ({ isEndRegionMacro: true, collapsed: false }) }],
  ['isMacroDefStart', fixed(0), none, { defaults: (p) => ({ isMacroDefStart: true, macroName: p.text || 'my_macro', macroParams: '', ...withText(p.text, 'my_macro') }) }],
  ['isMacroDefEnd', fixed(0), none, { defaults: () => ({ isMacroDefEnd: true }) }],
  ['isDefineMacro', fixed(0), none, { check: (b) => validateDefineMacro(b.defineSymbol), defaults: (p) => ({ isDefineMacro: true, defineSymbol: p.text || 'DEBUG', ...withText(p.text, 'DEBUG'), validationError: validateDefineMacro(p.text || 'DEBUG') }) }],
  ['isIfMacro', fixed(0), none, { check: (b) => validateIfMacro(b.ifCondition), defaults: (p) => ({ isIfMacro: true, ifCondition: p.text || 'DEBUG', ...withText(p.text, 'DEBUG'), validationError: validateIfMacro(p.text || 'DEBUG') }) }],
  ['isElseMacro', fixed(0), none, { defaults: () => ({ isElseMacro: true }) }],
  ['isEndIfMacro', fixed(0), none, { defaults: () => ({ isEndIfMacro: true }) }],
  ['isConstMacro', fixed(0), none, { defaults: () => ({ isConstMacro: true, constName: 'MY_CONST', constValue: 0, rawOperand: '0000', operand: '0000' }) }],
  ['isVarMacro', fixed(0), none, { defaults: () => ({ isVarMacro: true, varName: 'my_var', varSize: 1 }) }],
  ['isTableMacro', fixed(0), none, { check: (b) => validateTableMacro(b.tableName, b.tableAddress), defaults: () => ({ isTableMacro: true, tableName: 'table1', tableAddress: 'C000' }) }],
  ['isOrgMacro', fixed(0), headerLine, { defaults: () => ({ isOrgMacro: true, orgAddress: '0900', collapsed: false }) }],
  ['isIncludeMacro', fixed(0), headerLine, { check: validateAssetMacroHasFile, assetFile: asset('includeFile', 'includeFileName', 'includeMacroNeedsFile'), defaults: () => ({ isIncludeMacro: true, includeFile: '', includeFileName: '', includeAddress: '', includedBlocks: [], validationError: t('includeMacroNeedsFile') }) }],
  // data
  ['isTextMacro', textSize, encodeText, { check: (b) => validateTextMacroPosition(b.textX, b.textY, b.rawOperand), defaults: (p) => {
      const f = { isTextMacro: true, textX: 0, textY: 0, textCharset: 'upper', ...withText(p.text, 'HELLO C64'), base: 'text' };
      f.validationError = validateTextMacroPosition(0, 0, f.rawOperand);
      return f;
    } }],
  ['isByteMacro', (b) => valueCount(b.rawOperand), encodeByte, { check: (b) => validateByteMacro(b.rawOperand, b.base || 'dec'), defaults: (p) => ({ isByteMacro: true, ...withText(p.text, '169,0,141,32,208'), base: 'dec', validationError: validateByteMacro(p.text || '169,0,141,32,208', 'dec') }) }],
  ['isWordMacro', (b) => 2 * valueCount(b.rawOperand), encodeWord, { check: (b) => validateWordMacro(b.rawOperand, b.base || 'dec'), defaults: (p) => ({ isWordMacro: true, ...withText(p.text, '1000,2000'), base: 'dec', validationError: validateWordMacro(p.text || '1000,2000', 'dec') }) }],
  ['isFillMacro', (b) => countThatFits(readFillCount(b.rawOperand, b.base), MAX_FILL_COUNT), encodeFill, { check: (b) => validateFillMacro(b.rawOperand, b.base || 'dec'), defaults: (p) => ({ isFillMacro: true, ...withText(p.text, '256,0'), base: 'dec', validationError: validateFillMacro(p.text || '256,0', 'dec') }) }],
  // ALIGN's size depends on its address: the layout computes it
  ['isAlignMacro', fixed(0), encodeAlign, { check: (b) => validateAlignMacro(b.rawOperand, b.base || 'hex'), defaults: (p) => ({ isAlignMacro: true, ...withText(p.text, '64'), base: p.base, validationError: validateAlignMacro(p.text || '64', p.base) }) }],
  ['isStringMacro', textSize, encodeString, { check: (b) => validateStringMacroAddress(b.stringAddress) || validateTextWithOffset(b.rawOperand, b.charOffset), addressField: 'stringAddress', defaults: (p) => ({ isStringMacro: true, stringAddress: 'C000', textCharset: 'upper', ...withText(p.text, 'HELLO'), base: 'string', validationError: validateStringMacroAddress('C000') }) }],
  ['isDataMacro', (b) => 5 * valueCount(b.rawOperand), encodeData, { check: (b) => validateDataMacro(b.rawOperand, b.dataAddress, b.base || 'dec'), addressField: 'dataAddress', defaults: (p) => ({ isDataMacro: true, dataAddress: 'C000', ...withText(p.text, '0'), base: 'dec', validationError: validateDataMacro(p.text || '0', 'C000', 'dec') }) }],
  // placed data: written at its own address by the PRG builder
  ['isRawBytesMacro', fixed(0), checkRawBytes, { check: (b) => validateDataMacro(b.rawOperand, b.rawBytesAddress, b.base || 'dec'), addressField: 'rawBytesAddress', defaults: (p) => ({ isRawBytesMacro: true, rawBytesAddress: 'C000', ...withText(p.text, '0'), base: 'dec', validationError: validateDataMacro(p.text || '0', 'C000', 'dec') }) }],
  ['isRawTextMacro', fixed(0), none, { check: (b) => validateStringMacroAddress(b.rawTextAddress) || validateTextWithOffset(b.rawOperand, b.charOffset), addressField: 'rawTextAddress', defaults: (p) => ({ isRawTextMacro: true, rawTextAddress: 'C000', textCharset: 'upper', ...withText(p.text, 'HELLO'), base: 'string', validationError: validateStringMacroAddress('C000') }) }],
  ['isPetsciiMacro', fixed(0), none, { check: (b) => validateStringMacroAddress(b.petsciiAddress), addressField: 'petsciiAddress', defaults: (p) => ({ isPetsciiMacro: true, petsciiAddress: 'C000', petsciiNullTerminated: false, petsciiCharset: 'upper', ...withText(p.text, 'HELLO'), base: 'string', validationError: validateStringMacroAddress('C000') }) }],
  ['isIncBinMacro', fixed(0), none, { check: (b) => validateAssetMacroHasFile(b) || validateIncBinMacro(b.incBinBytes, b.incBinAddress), assetFile: asset('incBinFile', 'incBinFileName', 'incbinMacroNeedsFile'), defaults: () => ({ isIncBinMacro: true, incBinFile: '', incBinFileName: '', incBinAddress: '$C000', incBinBytes: [], validationError: t('incbinMacroNeedsFile') }) }],
  ['isSidMacro', fixed(0), none, { check: (b) => validateAssetMacroHasFile(b) || validateSidPlacement(b), assetFile: asset('sidFile', 'sidFileName', 'sidMacroNeedsFile'), defaults: () => ({
      isSidMacro: true, sidFile: '', sidFileName: '', sidTitle: '', sidAuthor: '', sidLoadAddress: 0, sidInitAddress: 0,
      sidPlayAddress: 0, sidBytes: [], sidCustomAddress: '', validationError: t('sidMacroNeedsFile'),
    }) }],
  // graphics
  ['isCharsetMacro', fixed(8), gfx.isCharsetMacro, { defaults: () => ({ isCharsetMacro: true, charsetMode: 'lower' }) }],
  ['isCharDefMacro', fixed(40), gfx.isCharDefMacro, { defaults: () => ({ isCharDefMacro: true, charDefBase: '$3800', charDefIndex: '65', rawOperand: '$18,$3C,$66,$7E,$66,$66,$66,$00', operand: '' }) }],
  ['isBoxHitMacro', fixed(30), gfx.isBoxHitMacro, { defaults: () => ({ isBoxHitMacro: true, boxHitBox1ZP: '$FB', boxHitBox2ZP: '$F7' }) }],
  ['isWaitRasterMacro', fixed(7), gfx.isWaitRasterMacro, { defaults: () => ({ isWaitRasterMacro: true, rasterLine: 'FF' }) }],
  ['isSpriteColMacro', fixed(5), gfx.isSpriteColMacro, { defaults: () => ({ isSpriteColMacro: true, spriteNum: '0', colType: 'sprite' }) }],
  ['isMapCopyMacro', (b) => {
    const n = readMapCopySize(b);
    const s = 2 + 9 * Math.floor(n / 256) + (n % 256 ? 11 : 0);
    return mapCopyColorSection(b) ? 2 * s : s;
  }, gfx.isMapCopyMacro, { defaults: () => ({ isMapCopyMacro: true, mapCopySrc: 'C000', mapCopyDst: '0400', mapCopySize: 1000, mapCopyCombined: false, mapCopyColorSrc: '', mapCopyColorDst: 'D800' }) }],
  ['isMapCopy16Macro', fixed(304), gfx.isMapCopy16Macro, { defaults: () => ({ isMapCopy16Macro: true, map16Src: '3000', map16Col: 12, map16Row: 4, map16ScreenDst: '0400', map16ColorSrc: '', map16ColorDst: 'D800' }) }],
  ['isSpriteAnimMacro', fixed(19), gfx.isSpriteAnimMacro, { defaults: () => ({ isSpriteAnimMacro: true, animSpriteNum: 0, animFrameListAddr: 'C100', animFrameCount: 4, animFrameZP: 'FB' }) }],
  ['isScoreBcdMacro', (b) => 3 + 29 * ((readScoreDigits(b) ?? 4) / 2), gfx.isScoreBcdMacro, { defaults: () => ({ isScoreBcdMacro: true, scoreBcdAddr: 'C200', scoreDigits: 4, scoreAddPoints: '100', scoreScreenAddr: '0400' }) }],
  ['isSpriteInitMacro', fixed(26), gfx.isSpriteInitMacro, { check: (b) => validateSpriteInitMacro(b.spriteNum, b.spriteColor, b.spriteDataPage), defaults: () => ({ isSpriteInitMacro: true, spriteNum: '0', spriteColor: '7', spriteDataPage: '21', spriteMulticolor: false }) }],
  ['isSpritePosMacro', fixed(18), gfx.isSpritePosMacro, { check: (b) => validateSpritePosMacro(b.spriteNum, b.spriteX, b.spriteY), defaults: () => ({ isSpritePosMacro: true, spriteNum: '0', spriteX: '152', spriteY: '100' }) }],
  // devices and expansions
  ['isJoystickMacro', fixed(27), dev.isJoystickMacro, { defaults: () => ({ isJoystickMacro: true, joyPort: '2', joySpriteNum: '0' }) }],
  ['isMouseMacro', fixed(142), dev.isMouseMacro, { defaults: () => ({ isMouseMacro: true, mousePort: '2', mouseSpriteNum: '0', mousePotXZP: 'FD', mousePotYZP: 'FE' }) }],
  ['isTurboSetMacro', fixed(5), dev.isTurboSetMacro, { defaults: () => ({ isTurboSetMacro: true, turboSpeed: '7', turboBadline: '0' }) }],
  ['isSuperCpuDetectMacro', fixed(5), dev.isSuperCpuDetectMacro, { defaults: () => ({ isSuperCpuDetectMacro: true }) }],
  ['isTurboEnableMacro', fixed(5), dev.isTurboEnableMacro, { defaults: () => ({ isTurboEnableMacro: true, turboEnableMode: 'on' }) }],
  ['isReuCheckMacro', fixed(34), dev.isReuCheckMacro, { defaults: () => ({ isReuCheckMacro: true }) }],
  ['isReuTransferMacro', fixed(40), dev.isReuTransferMacro, { defaults: () => ({ isReuTransferMacro: true, reuC64Addr: 'C000', reuExpAddr: '0000', reuBank: '0', reuLength: '0100' }) }],
  ['isLoadFileMacro', (b) => 28 + Math.max(1, cleanLoadFileName(b.loadFileName).length)
    + (String(b.loadFileAddress ?? '').trim() !== '' ? 4 : 0), dev.isLoadFileMacro, { defaults: () => ({ isLoadFileMacro: true, loadFileName: 'DATA', loadFileDevice: '8', loadFileAddress: '', loadFileErrorLabel: '' }) }],
  ['isExoDecrunchMacro', fixed(19), dev.isExoDecrunchMacro, { defaults: () => ({ isExoDecrunchMacro: true, exoDepackerAddr: 'B000' }) }],
  // loops, flow and registers
  ['isLoopMacro', fixed(2), flow.isLoopMacro, { defaults: () => ({ isLoopMacro: true, loopReg: 'X', loopCount: '0A', loopLabel: '' }) }],
  ['isNextMacro', fixed(3), flow.isNextMacro, { defaults: () => ({ isNextMacro: true, nextLabel: '', nextReg: 'X' }) }],
  ['isForMacro', fixed(2), flow.isForMacro, { defaults: () => ({ isForMacro: true, loopReg: 'X', loopCount: '0A', loopLabel: '' }) }],
  ['isEndfMacro', fixed(5), flow.isEndfMacro, { defaults: () => ({ isEndfMacro: true, nextLabel: '', nextReg: 'X', nextCount: '0A' }) }],
  ['isPushMacro', (b) => regsSize(b.pushRegs), flow.isPushMacro, { defaults: () => ({ isPushMacro: true, pushRegs: 'A' }) }],
  ['isPullMacro', (b) => regsSize(b.pullRegs), flow.isPullMacro, { defaults: () => ({ isPullMacro: true, pullRegs: 'A' }) }],
  ['isEndMacro', fixed(1), flow.isEndMacro, { defaults: () => ({ isEndMacro: true }) }],
  ['isRuntimeIfMacro', runtimeCompareSize, flow.isRuntimeIfMacro, { defaults: (p, id, reg) => ({
      isRuntimeIfMacro: true, runtimeIfReg: reg, runtimeIfOp: '==', runtimeIfElseLabel: `_if_else_${suffix(id)}`,
      runtimeIfEndLabel: `_if_end_${suffix(id)}`, rawOperand: '#$00', operand: '#$00',
    }) }],
  ['isRuntimeElseMacro', fixed(3), flow.isRuntimeElseMacro],
  ['isRuntimeEndIfMacro', fixed(0), none],
  ['isRuntimeWhileMacro', runtimeCompareSize, flow.isRuntimeWhileMacro, { defaults: (p, id, reg) => ({
      isRuntimeWhileMacro: true, runtimeIfReg: reg, runtimeIfOp: '==', whileStartLabel: `_while_start_${suffix(id)}`,
      whileEndLabel: `_while_end_${suffix(id)}`, rawOperand: '#$00', operand: '#$00',
    }) }],
  ['isRuntimeEndwMacro', fixed(3), flow.isRuntimeEndwMacro, { defaults: () => ({ isRuntimeEndwMacro: true }) }],
  ['isRuntimeRepeatMacro', fixed(0), none, { defaults: (p, id) => ({ isRuntimeRepeatMacro: true, repeatStartLabel: `_repeat_start_${suffix(id)}` }) }],
  ['isRuntimeUntilMacro', runtimeCompareSize, flow.isRuntimeUntilMacro, { defaults: (p, id, reg) => ({ isRuntimeUntilMacro: true, runtimeIfReg: reg, runtimeIfOp: '==', rawOperand: '#$00', operand: '#$00' }) }],
  // memory, output and system
  ['isMemCpyMacro', (b) => {
    const s = countThatFits(readMemBlockCount(b.memcpySize, b.base), MAX_MEM_COUNT);
    return 11 * Math.floor(s / 256) + (s % 256 ? 13 : 0);
  }, sys.isMemCpyMacro, { check: (b) => validateMemCpyMacro(b.memcpySrc, b.memcpyDst, b.memcpySize, b.base || 'hex'), defaults: () => ({ isMemCpyMacro: true, memcpySrc: 'C000', memcpyDst: '0400', memcpySize: '$0100' }) }],
  ['isMemSetMacro', (b) => {
    const s = countThatFits(readMemBlockCount(b.memsetSize, b.base), MAX_MEM_COUNT);
    return s === 0 ? 0 : 2 + 8 * Math.floor(s / 256) + (s % 256 ? 10 : 0);
  }, sys.isMemSetMacro, { check: (b) => validateMemSetMacro(b.memsetDst, b.memsetValue, b.memsetSize, b.base || 'hex'), defaults: () => ({ isMemSetMacro: true, memsetDst: '0400', memsetValue: '$20', memsetSize: '03E8' }) }],
  ['isPrintMacro', (b) => 17 + encodePetsciiMacro(b.rawOperand, b.printCharset || 'upper').length, sys.isPrintMacro, { defaults: () => ({ isPrintMacro: true, printCharset: 'upper', rawOperand: 'HELLO', operand: 'HELLO' }) }],
  ['isPrintCharMacro', fixed(5), sys.isPrintCharMacro, { check: (b) => validatePrintCharMacro(b.rawOperand), defaults: () => ({ isPrintCharMacro: true, rawOperand: '$41', operand: '$41' }) }],
  ['isPrintHexMacro', (b) => {
    // read exactly as the generator reads it
    const reg = String(b.printReg || b.rawOperand || 'A').toUpperCase();
    return reg === 'X' || reg === 'Y' ? 31 : 30;
  }, sys.isPrintHexMacro, { defaults: () => ({ isPrintHexMacro: true, printReg: 'A', rawOperand: 'A', operand: 'A' }) }],
  ['isClearScreenMacro', fixed(5), sys.isClearScreenMacro, { defaults: () => ({ isClearScreenMacro: true, isWaitKeyMacro: false }) }],
  ['isWaitKeyMacro', fixed(7), sys.isWaitKeyMacro, { defaults: () => ({ isWaitKeyMacro: true, isClearScreenMacro: false }) }],
  ['isDelayMacro', fixed(5), sys.isDelayMacro, { defaults: () => ({ isDelayMacro: true, delayFrames: 8, rawOperand: '8', operand: '8', base: 'dec' }) }],
  ['isSetBorderMacro', fixed(5), sys.isSetBorderMacro, { check: (b) => validateColorMacroValue(b.colorValue), defaults: () => ({ isSetBorderMacro: true, isSetBgMacro: false, colorValue: '00', rawOperand: '00', operand: '00' }) }],
  ['isSetBgMacro', fixed(5), sys.isSetBgMacro, { check: (b) => validateColorMacroValue(b.colorValue), defaults: () => ({ isSetBgMacro: true, isSetBorderMacro: false, colorValue: '00', rawOperand: '00', operand: '00' }) }],
  ['isIrqSetupMacro', fixed(46), sys.isIrqSetupMacro, { defaults: () => ({ isIrqSetupMacro: true, irqHandler: 'my_irq', irqRaster: 'FA' }) }],
  ['isRandMacro', fixed(15), sys.isRandMacro, { defaults: () => ({ isRandMacro: true, randSeed: '$FB' }) }],
  // an invocation is expanded by the layout; its size is its macro's body
  ['isMacroInvoke', fixed(0), null, { defaults: (p) => {
      const macros = p.userMacros instanceof Map ? p.userMacros : new Map();
      const first = macros.keys().next();
      const name = first.done ? '' : first.value;
      return { isMacroInvoke: true, invokeMacroName: name, invokeArgs: '', validationError: macros.size ? '' : t('noMacrosDefinedYet') };
    } }],
];

function mnemonicsOf(flag) {
  const out = [];
  for (const key of categoryKeys) for (const item of mnemonicLibrary[key]) if (item[flag] === true) out.push(item.mnemonic);
  return out;
}

// The directive and structure kinds encode themselves; the macro kinds go
// through their code generator, which `registerMacroGenerator` may replace.
const MACRO_FAMILIES = new Set([...Object.values(gfx), ...Object.values(flow), ...Object.values(sys), ...Object.values(dev)]);

/** @type {Map<string, BlockKind>} */
export const blockKinds = new Map(ROWS.map(([flag, size, encode, more = {}]) => [flag, {
  flag, size, encode: MACRO_FAMILIES.has(encode) ? null : encode, addressField: more.addressField ?? null,
  assetFile: more.assetFile ?? null, mnemonics: mnemonicsOf(flag), defaults: more.defaults ?? null,
  check: more.check ?? fieldCheckOf(flag),
}]));

/**
 * Code generators of the macro kinds, keyed by kind flag: (line, labels) ->
 * LineBytesResult; the encode column of those rows. A kind without one is
 * refused with a clear message.
 */
export const macroGenerators = new Map(ROWS.filter((r) => MACRO_FAMILIES.has(r[2])).map(([flag, , encode]) => [flag, encode]));
export function registerMacroGenerator(flag, generate) {
  macroGenerators.set(flag, generate);
}

/** Whether a field name is one of the kind flags of the table. */
export const isKindFlag = (key) => blockKinds.has(key);

/** The block's kind flag (the one kind flag that is true), or null for a plain instruction. */
export function blockKind(block) {
  // every kind flag begins with "is": other fields are passed over before their value is read
  for (const key in block) if (key.charCodeAt(0) === 105 && key.charCodeAt(1) === 115 && block[key] === true && key !== 'isMacroInvoke' && isKindFlag(key)) return key;
  if (block.isMacroInvoke) return 'isMacroInvoke';
  return null;
}

/** The row of the block's kind, or null for a plain instruction or an invocation. */
export function kindOf(block) {
  const flag = blockKind(block);
  return flag === null ? null : blockKinds.get(flag) ?? null;
}

/** The field that holds a data block's target address, or null. */
export function getDeferredMacroAddressField(block) {
  if (!block) return null;
  for (const field of ADDRESS_FIELDS) if (block[field.flag]) return field.name;
  return null;
}
const ADDRESS_FIELDS = ROWS.filter((r) => r[3]?.addressField).map(([flag, , , more]) => ({ flag, name: more.addressField }));

const TWO_BYTE_MODES = new Set(['immediate', 'zeroPage', 'zeroPageX', 'relative', 'indirectX', 'indirectY', 'zeroPageY']);

/** The block's size in bytes; invocations count the body of their macro in `userMacros`. */
export function getInstructionSize(block, userMacros, seen = null, known = undefined) {
  const b = block || {};
  if (b._isMacroInvokeHeader || b._macroSourceBlock || b._isSavedAddress || b._isRestoreAddress) return 0;
  const kind = known === undefined ? blockKind(b) : known;
  if (kind && kind !== 'isMacroInvoke') return blockKinds.get(kind).size(b);
  const name = invokedMacroName(b, userMacros);
  if (name !== null) return bodySize(name, userMacros, seen);
  if (kind === 'isMacroInvoke') return 0;
  if (b.addressingMode === 'implied') return 1;
  if (TWO_BYTE_MODES.has(b.addressingMode)) return 2;
  return 3;
}

// Apart from getInstructionSize, which every build calls once per line: the engine makes room for
// what a closure captures on every call of the function that holds it, whether it is made or not.
function bodySize(name, userMacros, seen) {
  if (seen?.has(name)) return 0; // a macro that invokes itself is refused by the encoder
  const inner = new Set(seen).add(name);
  const body = userMacros.get(name)?.body;
  return Array.isArray(body) ? body.reduce((n, x) => n + getInstructionSize(x, userMacros, inner), 0) : 0;
}

/** The macro an invocation block expands, or null. */
export function invokedMacroName(block, userMacros) {
  if (!userMacros) return null;
  if (block?.isMacroInvoke) return userMacros.has(block.invokeMacroName) ? block.invokeMacroName : null;
  return typeof block?.mnemonic === 'string' && userMacros.has(block.mnemonic) ? block.mnemonic : null;
}

/** The "needs a file" message of an asset kind whose file fields are both empty, or "". */
export function validateAssetMacroHasFile(block) {
  if (!block) return '';
  for (let i = 0; i < ASSET_KINDS.length; i++) {
    const { flag, assetFile: a } = ASSET_KINDS[i];
    if (block[flag]) return blankField(block[a.file]) && blankField(block[a.name]) ? t(a.message) : '';
  }
  return '';
}
/**
 * A SID block's tune must land somewhere: with bytes but neither a readable
 * custom address nor a header load address, the data would be left out of
 * the program without a word.
 */
export function validateSidPlacement(block) {
  if (!block?.isSidMacro || !Array.isArray(block.sidBytes) || block.sidBytes.length === 0) return '';
  const custom = String(block.sidCustomAddress ?? '').trim().replace(/^\$/, '');
  const address = (custom !== '' ? parseAddressValue(custom) : null) ?? Number(block.sidLoadAddress);
  return Number.isInteger(address) && address > 0 && address <= 0xFFFF ? '' : t('sidNeedsLoadAddress');
}

const blankField = (s) => s === null || s === undefined || String(s).trim() === '';
// checked on every block of every build: the few asset kinds are tested directly
const ASSET_KINDS = [...blockKinds.values()].filter((k) => k.assetFile);
