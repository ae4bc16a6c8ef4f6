// How many bytes each block occupies in the code stream, known from the block
// alone before any label exists. The encoder emits exactly this many bytes
// for every line it accepts; counts that need labels are refused instead.

import { t, tf } from '../shell/i18n-lookup.js';
import { readFillCount, readMemBlockCount, splitFillParams } from './operands.js';
import { parseNumberByBase } from './numbers.js';
import { resolveProgramValueWithConst } from './readers.js';
import { readHexField, readFlag, inRange } from './macros/fields.js';

export const valueCount = (raw) => String(raw ?? '').split(',').map((s) => s.trim()).filter((s) => s !== '').length;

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

export function runtimeCompareSize(block) {
  const c = String(block.rawOperand ?? '').trim().startsWith('#') ? 2 : 3;
  const op = block.runtimeIfOp === '=' || !block.runtimeIfOp ? '==' : block.runtimeIfOp;
  return c + (op === '<=' || op === '>' ? 4 : 2);
}

/** PUSH/PULL register letters, upper-cased; "A" when empty. */
export function readRegisterLetters(regs) {
  const s = String(regs ?? '');
  return s.trim() === '' ? 'A' : s.toUpperCase();
}

export function regsSize(regs) {
  let n = 0;
  for (const ch of readRegisterLetters(regs)) n += ch === 'A' ? 1 : ch === 'X' || ch === 'Y' ? 2 : 0;
  return n;
}

// Why a block's size cannot be known before labels exist, or "": the encoder
// refuses such blocks so that later addresses never shift under the bytes.
// One check per kind whose count or boundary decides its size (the kinds'
// `sizeCheck` column).

export function fillSizeError(b, consts) {
  // a count alone ("FILL 3") lacks its value: say so rather than call the count unknown
  if (splitFillParams(b.rawOperand).length !== 2) return t('fillMacroNeedsExactlyTwoParametersCountV');
  const count = readFillCount(b.rawOperand, b.base, consts);
  if (count === null) return tf('countMustBeKnownBeforeLayout', { mnemonic: 'FILL' });
  return count > MAX_FILL_COUNT ? t('fillCountMustBeBetween1And65536') : '';
}

/** The size check of MEMCPY or MEMSET, whose count is the field `field`. */
export const memSizeError = (mnemonic, field) => (b, consts) => {
  const count = readMemBlockCount(b[field], b.base, consts);
  if (count === null) return tf('countMustBeKnownBeforeLayout', { mnemonic });
  return count > MAX_MEM_COUNT ? t('lengthMustBe0001Ffff') : '';
};

export function alignSizeError(b, consts) {
  const boundary = readAlignBoundary(b, consts);
  return boundary !== null && boundary >= 1 && !isAlignBoundary(boundary) ? t('alignBoundaryMustBeBetween1And65536') : '';
}

export const scoreDigitsError = (b) => (readScoreDigits(b) === null ? tf('scoreDigitsInvalid', {}) : '');

// Counts that fit in the 64 KiB of the machine; the size table gives a
// larger count no bytes, and the encoder refuses the block before it
// allocates anything.
export const MAX_FILL_COUNT = 0x10000;
export const MAX_MEM_COUNT = 0xFFFF;
export const MAX_ALIGN_BOUNDARY = 0x10000;

/** A count read for the size table: the count when it fits, 0 otherwise. */
export const countThatFits = (count, max) => (Number.isInteger(count) && count > 0 && count <= max ? count : 0);

/** Whether an ALIGN boundary can be laid out: a whole number from 1 to 65536. */
export const isAlignBoundary = (v) => Number.isInteger(v) && v >= 1 && v <= MAX_ALIGN_BOUNDARY;

/**
 * ALIGN's boundary: a number in the block's base, or a CONST name of `consts`.
 * A "$" prefix means hexadecimal in every base, as the ALIGN check reads it.
 */
export function readAlignBoundary(block, consts) {
  const raw = String(block?.rawOperand ?? '').trim();
  const base = block?.base || 'hex';
  const v = parseNumberByBase(raw, base);
  if (v !== null) return v;
  return resolveProgramValueWithConst(raw, base, consts);
}
