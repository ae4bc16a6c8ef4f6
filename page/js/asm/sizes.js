// How many bytes each block occupies in the code stream, known from the block
// alone before any label exists. The encoder emits exactly this many bytes
// for every line it accepts; counts that need labels are refused instead.

import { doc } from '../model/state.js';
import { tf } from '../shell/i18n-lookup.js';
import { encodeTextMacro, encodePetsciiMacro } from './text-encoders.js';
import { readFillCount, readMemBlockCount } from './operands.js';

const valueCount = (raw) => String(raw ?? '').split(',').map((s) => s.trim()).filter((s) => s !== '').length;

/** MAP_COPY's byte count: a number, 1000 when absent, 0 or unreadable. */
export function readMapCopySize(block) {
  const n = Number(block?.mapCopySize);
  return Number.isFinite(n) && n > 0 ? Math.trunc(n) : 1000;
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

function regsSize(regs) {
  let n = 0;
  for (const ch of String(regs ?? 'A').toUpperCase()) n += ch === 'A' ? 1 : ch === 'X' || ch === 'Y' ? 2 : 0;
  return n;
}

/** The macro an invocation block expands, or null. */
export function invokedMacroName(block) {
  if (block?.isMacroInvoke) return doc.userMacros.has(block.invokeMacroName) ? block.invokeMacroName : null;
  return typeof block?.mnemonic === 'string' && doc.userMacros.has(block.mnemonic) ? block.mnemonic : null;
}

export function getInstructionSize(block, seen = new Set()) {
  const b = block || {};
  if (b.isBlankLine || b._isMacroInvokeHeader || b._macroSourceBlock || b._isSavedAddress || b._isRestoreAddress) return 0;
  if (b.isLabel || b.isComment || b.isAnonymousLabel) return 0;
  if (b.isTextMacro) return 5 * encodeTextMacro(b.rawOperand, b.textCharset || 'standard').length;
  if (b.isByteMacro) return valueCount(b.rawOperand);
  if (b.isStringMacro) return 5 * encodeTextMacro(b.rawOperand, b.textCharset || 'standard').length;
  if (b.isDataMacro) return 5 * valueCount(b.rawOperand);
  if (b.isRawBytesMacro || b.isRawTextMacro || b.isPetsciiMacro) return 0;
  if (b.isCharsetMacro) return 8;
  if (b.isCharDefMacro) return 40;
  if (b.isBoxHitMacro) return 30;
  if (b.isIncBinMacro || b.isSidMacro || b.isIncludeMacro) return 0;
  if (b.isJoystickMacro) return 27;
  if (b.isMouseMacro) return 142;
  if (b.isWaitRasterMacro) return 7;
  if (b.isTurboSetMacro || b.isSuperCpuDetectMacro || b.isTurboEnableMacro || b.isSpriteColMacro) return 5;
  if (b.isMapCopyMacro) {
    const n = readMapCopySize(b);
    const s = 2 + 9 * Math.floor(n / 256) + (n % 256 ? 11 : 0);
    return b.mapCopyCombined || String(b.mapCopyColorSrc ?? '').trim() !== '' ? 2 * s : s;
  }
  if (b.isMapCopy16Macro) return 304;
  if (b.isSpriteAnimMacro) return 19;
  if (b.isScoreBcdMacro) return 3 + 29 * ((readScoreDigits(b) ?? 4) / 2);
  if (b.isSpriteInitMacro) return 26;
  if (b.isLoadFileMacro) {
    const l = cleanLoadFileName(b.loadFileName).length;
    return 28 + Math.max(1, l) + (String(b.loadFileAddress ?? '').trim() !== '' ? 4 : 0);
  }
  if (b.isExoDecrunchMacro) return 19;
  if (b.isSpritePosMacro) return 18;
  if (b.isReuCheckMacro) return 34;
  if (b.isReuTransferMacro) return 40;
  if (b.isLoopMacro) return 2;
  if (b.isNextMacro) return 3;
  if (b.isForMacro) return 2;
  if (b.isEndfMacro) return 5;
  if (b.isPushMacro) return regsSize(b.pushRegs);
  if (b.isPullMacro) return regsSize(b.pullRegs);
  if (b.isEndMacro) return 1;
  if (b.isWordMacro) return 2 * valueCount(b.rawOperand);
  if (b.isFillMacro) return Math.max(0, readFillCount(b.rawOperand, b.base) ?? 0);
  if (b.isAlignMacro || b.isTableMacro || b.isOrgMacro) return 0;
  if (b.isDefineMacro || b.isIfMacro || b.isElseMacro || b.isEndIfMacro || b.isConstMacro || b.isVarMacro) return 0;
  if (b.isRuntimeIfMacro) return runtimeCompareSize(b);
  if (b.isRuntimeElseMacro) return 3;
  if (b.isRuntimeEndIfMacro) return 0;
  if (b.isRuntimeWhileMacro) return runtimeCompareSize(b);
  if (b.isRuntimeEndwMacro) return 3;
  if (b.isRuntimeRepeatMacro) return 0;
  if (b.isRuntimeUntilMacro) return runtimeCompareSize(b);
  if (b.isMemCpyMacro) {
    const s = Math.max(0, readMemBlockCount(b.memcpySize, b.base) ?? 0);
    return 11 * Math.floor(s / 256) + (s % 256 ? 13 : 0);
  }
  if (b.isMemSetMacro) {
    const s = Math.max(0, readMemBlockCount(b.memsetSize, b.base) ?? 0);
    return s === 0 ? 0 : 2 + 8 * Math.floor(s / 256) + (s % 256 ? 10 : 0);
  }
  if (b.isPrintMacro) return 17 + encodePetsciiMacro(b.rawOperand, b.printCharset || 'upper').length;
  if (b.isPrintCharMacro) return 5;
  if (b.isPrintHexMacro) {
    const reg = String(b.printReg || b.rawOperand || 'A').toUpperCase();
    return reg === 'X' || reg === 'Y' ? 31 : 30;
  }
  if (b.isClearScreenMacro) return 5;
  if (b.isWaitKeyMacro) return 7;
  if (b.isDelayMacro) return 5;
  if (b.isSetBorderMacro || b.isSetBgMacro) return 5;
  if (b.isIrqSetupMacro) return 46;
  if (b.isRandMacro) return 15;
  if (b.isMacroDefStart || b.isMacroDefEnd || b.isRegionMacro || b.isEndRegionMacro) return 0;
  const name = invokedMacroName(b);
  if (name !== null) {
    if (seen.has(name)) return 0; // a macro that invokes itself is refused by the encoder
    const inner = new Set(seen).add(name);
    return doc.userMacros.get(name).body.reduce((n, x) => n + getInstructionSize(x, inner), 0);
  }
  if (b.isMacroInvoke) return 0;
  if (b.addressingMode === 'implied') return 1;
  if (['immediate', 'zeroPage', 'zeroPageX', 'relative', 'indirectX', 'indirectY', 'zeroPageY'].includes(b.addressingMode)) return 2;
  return 3;
}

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
