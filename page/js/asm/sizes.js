// How many bytes each block occupies in the code stream, known from the block
// alone before any label exists. The encoder emits exactly this many bytes
// for every line it accepts; counts that need labels are refused instead.

import { tf } from '../shell/i18n-lookup.js';
import { encodeTextMacro, encodePetsciiMacro } from './text-codes.js';
import { readFillCount, readMemBlockCount } from './operands.js';
import { readHexField, readFlag, inRange } from './macros/fields.js';

const valueCount = (raw) => String(raw ?? '').split(',').map((s) => s.trim()).filter((s) => s !== '').length;

/** MAP_COPY's byte count: a number, 1000 when absent, 0 or unreadable. */
export function readMapCopySize(block) {
  const n = Number(block?.mapCopySize);
  return Number.isFinite(n) && n > 0 ? Math.trunc(n) : 1000;
}

const address16 = (v) => (inRange(v, 0, 0xFFFF) ? v : null);

/**
 * MAP_COPY's colour section ({src, dst}), or null when there is none or one
 * of its addresses cannot be read: then the block copies the map alone.
 */
export function mapCopyColorSection(block) {
  const dst = address16(readHexField(block.mapCopyColorDst, 'D800'));
  let src = null;
  if (readFlag(block.mapCopyCombined)) {
    const s = address16(readHexField(block.mapCopySrc, 'C000'));
    src = s === null ? null : (s + readMapCopySize(block)) % 0x10000;
  } else if (String(block.mapCopyColorSrc ?? '').trim() !== '') src = address16(readHexField(block.mapCopyColorSrc));
  return src === null || dst === null ? null : { src, dst };
}

/** SCORE_BCD's digit count: 2, 4 or 6 (4 when absent); null for any other value. */
export function readScoreDigits(block) {
  const v = block?.scoreDigits;
  if (v === undefined || v === null || v === '') return 4;
  const d = Number(v);
  return d === 2 || d === 4 || d === 6 ? d : null;
}

/** LOADFILE's name as the KERNAL gets it: upper case, printable ASCII, at most 16 characters. */
export function cleanLoadFileName(name) {
  return String(name ?? '').toUpperCase().replace(/[^\x20-\x7E]/g, '').slice(0, 16);
}

function runtimeCompareSize(block) {
  const c = String(block.rawOperand ?? '').trim().startsWith('#') ? 2 : 3;
  const op = block.runtimeIfOp === '=' || !block.runtimeIfOp ? '==' : block.runtimeIfOp;
  return c + (op === '<=' || op === '>' ? 4 : 2);
}

/** PUSH/PULL register letters, upper-cased; "A" when empty. */
export function readRegisterLetters(regs) {
  const s = String(regs ?? '');
  return s.trim() === '' ? 'A' : s.toUpperCase();
}

function regsSize(regs) {
  let n = 0;
  for (const ch of readRegisterLetters(regs)) n += ch === 'A' ? 1 : ch === 'X' || ch === 'Y' ? 2 : 0;
  return n;
}

/** The macro an invocation block expands, or null. */
export function invokedMacroName(block, userMacros) {
  if (!userMacros) return null;
  if (block?.isMacroInvoke) return userMacros.has(block.invokeMacroName) ? block.invokeMacroName : null;
  return typeof block?.mnemonic === 'string' && userMacros.has(block.mnemonic) ? block.mnemonic : null;
}

const fixed = (n) => () => n;
const compareSize = (b) => runtimeCompareSize(b);

// Size per kind flag; a block carries at most one true kind flag.
const SIZE_BY_KIND = {
  isBlankLine: fixed(0), isLabel: fixed(0), isComment: fixed(0), isAnonymousLabel: fixed(0),
  isTextMacro: (b) => 5 * encodeTextMacro(b.rawOperand, b.textCharset || 'standard').length,
  isByteMacro: (b) => valueCount(b.rawOperand),
  isStringMacro: (b) => 5 * encodeTextMacro(b.rawOperand, b.textCharset || 'standard').length,
  isDataMacro: (b) => 5 * valueCount(b.rawOperand),
  isRawBytesMacro: fixed(0), isRawTextMacro: fixed(0), isPetsciiMacro: fixed(0),
  isCharsetMacro: fixed(8), isCharDefMacro: fixed(40), isBoxHitMacro: fixed(30),
  isIncBinMacro: fixed(0), isSidMacro: fixed(0), isIncludeMacro: fixed(0),
  isJoystickMacro: fixed(27), isMouseMacro: fixed(142), isWaitRasterMacro: fixed(7),
  isTurboSetMacro: fixed(5), isSuperCpuDetectMacro: fixed(5), isTurboEnableMacro: fixed(5), isSpriteColMacro: fixed(5),
  isMapCopyMacro: (b) => {
    const n = readMapCopySize(b);
    const s = 2 + 9 * Math.floor(n / 256) + (n % 256 ? 11 : 0);
    return mapCopyColorSection(b) ? 2 * s : s;
  },
  isMapCopy16Macro: fixed(304), isSpriteAnimMacro: fixed(19),
  isScoreBcdMacro: (b) => 3 + 29 * ((readScoreDigits(b) ?? 4) / 2),
  isSpriteInitMacro: fixed(26),
  isLoadFileMacro: (b) => 28 + Math.max(1, cleanLoadFileName(b.loadFileName).length) + (String(b.loadFileAddress ?? '').trim() !== '' ? 4 : 0),
  isExoDecrunchMacro: fixed(19), isSpritePosMacro: fixed(18), isReuCheckMacro: fixed(34), isReuTransferMacro: fixed(40),
  isLoopMacro: fixed(2), isNextMacro: fixed(3), isForMacro: fixed(2), isEndfMacro: fixed(5),
  isPushMacro: (b) => regsSize(b.pushRegs), isPullMacro: (b) => regsSize(b.pullRegs), isEndMacro: fixed(1),
  isWordMacro: (b) => 2 * valueCount(b.rawOperand),
  isFillMacro: (b) => Math.max(0, readFillCount(b.rawOperand, b.base) ?? 0),
  isAlignMacro: fixed(0), isTableMacro: fixed(0), isOrgMacro: fixed(0),
  isDefineMacro: fixed(0), isIfMacro: fixed(0), isElseMacro: fixed(0), isEndIfMacro: fixed(0), isConstMacro: fixed(0), isVarMacro: fixed(0),
  isRuntimeIfMacro: compareSize, isRuntimeElseMacro: fixed(3), isRuntimeEndIfMacro: fixed(0),
  isRuntimeWhileMacro: compareSize, isRuntimeEndwMacro: fixed(3), isRuntimeRepeatMacro: fixed(0), isRuntimeUntilMacro: compareSize,
  isMemCpyMacro: (b) => {
    const s = Math.max(0, readMemBlockCount(b.memcpySize, b.base) ?? 0);
    return 11 * Math.floor(s / 256) + (s % 256 ? 13 : 0);
  },
  isMemSetMacro: (b) => {
    const s = Math.max(0, readMemBlockCount(b.memsetSize, b.base) ?? 0);
    return s === 0 ? 0 : 2 + 8 * Math.floor(s / 256) + (s % 256 ? 10 : 0);
  },
  isPrintMacro: (b) => 17 + encodePetsciiMacro(b.rawOperand, b.printCharset || 'upper').length,
  isPrintCharMacro: fixed(5),
  isPrintHexMacro: (b) => {
    const reg = String(b.printReg || b.rawOperand || 'A').toUpperCase();
    return reg === 'X' || reg === 'Y' ? 31 : 30;
  },
  isClearScreenMacro: fixed(5), isWaitKeyMacro: fixed(7), isDelayMacro: fixed(5), isSetBorderMacro: fixed(5), isSetBgMacro: fixed(5),
  isIrqSetupMacro: fixed(46), isRandMacro: fixed(15),
  isMacroDefStart: fixed(0), isMacroDefEnd: fixed(0), isRegionMacro: fixed(0), isEndRegionMacro: fixed(0),
};

/** The block's kind flag (the one "is..." field that is true), or null for a plain instruction. */
export function blockKind(block) {
  for (const key in block) {
    if (block[key] === true && key.charCodeAt(0) === 105 && key.charCodeAt(1) === 115 && SIZE_BY_KIND[key]) return key;
  }
  if (block.isMacroInvoke) return 'isMacroInvoke';
  return null;
}

/** The block's size in bytes; invocations count the body of their macro in `userMacros`. */
export function getInstructionSize(block, userMacros, seen = new Set()) {
  const b = block || {};
  if (b._isMacroInvokeHeader || b._macroSourceBlock || b._isSavedAddress || b._isRestoreAddress) return 0;
  const kind = blockKind(b);
  if (kind && kind !== 'isMacroInvoke') return SIZE_BY_KIND[kind](b);
  const name = invokedMacroName(b, userMacros);
  if (name !== null) {
    if (seen.has(name)) return 0; // a macro that invokes itself is refused by the encoder
    const inner = new Set(seen).add(name);
    return userMacros.get(name).body.reduce((n, x) => n + getInstructionSize(x, userMacros, inner), 0);
  }
  if (kind === 'isMacroInvoke') return 0;
  if (b.addressingMode === 'implied') return 1;
  if (TWO_BYTE_MODES.has(b.addressingMode)) return 2;
  return 3;
}

const TWO_BYTE_MODES = new Set(['immediate', 'zeroPage', 'zeroPageX', 'relative', 'indirectX', 'indirectY', 'zeroPageY']);

/**
 * Why a block's size cannot be known before labels exist, or "": the encoder
 * refuses such blocks so that later addresses never shift under the bytes.
 */
export function getSizeError(block) {
  const b = block || {};
  if (b.isFillMacro && readFillCount(b.rawOperand, b.base) === null) return tf('countMustBeKnownBeforeLayout', { mnemonic: 'FILL' });
  if (b.isMemCpyMacro && readMemBlockCount(b.memcpySize, b.base) === null) return tf('countMustBeKnownBeforeLayout', { mnemonic: 'MEMCPY' });
  if (b.isMemSetMacro && readMemBlockCount(b.memsetSize, b.base) === null) return tf('countMustBeKnownBeforeLayout', { mnemonic: 'MEMSET' });
  if (b.isScoreBcdMacro && readScoreDigits(b) === null) return tf('scoreDigitsInvalid', {});
  return '';
}
