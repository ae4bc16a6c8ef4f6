// Memory, output and system macro code: block copies and fills, output
// through CHROUT, key waits, frame delays through the shared wait routine,
// colours, the raster interrupt set-up and the random number generator.

import { t, tf } from '../../shell/i18n-lookup.js';
import { parseMacroAddress, parseMacroCountOrSize } from '../readers.js';
import { readMemBlockCount, validateTextCodes } from '../operands.js';
import { constsIn } from '../consts.js';
import { encodePetsciiMacro, parsePetsciiCharValue } from '../text-codes.js';
import { parseDelayFrameCount, DELAY_HELPER_LABEL } from '../delay.js';
import { formatAddress } from '../numbers.js';
import { ok, fail, orDefault, readMacroNumber, inRange, labelValue, word, compilePrintHexA } from './fields.js';

/** What MEMCPY and MEMSET use for an empty field; the views show the same. */
export const MEM_FIELD_DEFAULTS = { memcpySrc: 'C000', memcpyDst: '0400', memsetDst: '0400', memsetValue: '0' };

// Counts are read without labels, as the layout read them for the size.
function memCpy(line, labels) {
  const b = line.block;
  const base = b.base || 'hex';
  const size = readMemBlockCount(b.memcpySize, base, constsIn(labels));
  const src = parseMacroAddress(orDefault(b.memcpySrc, MEM_FIELD_DEFAULTS.memcpySrc), labels, base);
  const dst = parseMacroAddress(orDefault(b.memcpyDst, MEM_FIELD_DEFAULTS.memcpyDst), labels, base);
  if (!(size > 0) || src === null || dst === null) return fail(tf('macroErrMemcpy', { macro: 'MEMCPY' }));
  const out = [];
  const pages = Math.floor(size / 256);
  for (let p = 0; p < pages; p++) out.push(0xA2, 0x00, 0xBD, ...word(src + 256 * p), 0x9D, ...word(dst + 256 * p), 0xE8, 0xD0, 0xF7);
  const rest = size % 256;
  if (rest) out.push(0xA2, 0x00, 0xBD, ...word(src + 256 * pages), 0x9D, ...word(dst + 256 * pages), 0xE8, 0xE0, rest, 0xD0, 0xF5);
  return ok(out);
}

function memSet(line, labels) {
  const b = line.block;
  const base = b.base || 'hex';
  const size = readMemBlockCount(b.memsetSize, base, constsIn(labels));
  const dst = parseMacroAddress(orDefault(b.memsetDst, MEM_FIELD_DEFAULTS.memsetDst), labels, base);
  if (!(size > 0) || dst === null) return fail(tf('macroErrMemset', { macro: 'MEMSET' }));
  const value = parseMacroCountOrSize(orDefault(b.memsetValue, MEM_FIELD_DEFAULTS.memsetValue), labels, base);
  if (!inRange(value, 0, 255)) return fail(tf('macroErrByteValue', { macro: 'MEMSET' }));
  const out = [0xA9, Math.trunc(value)];
  const pages = Math.floor(size / 256);
  for (let p = 0; p < pages; p++) out.push(0xA2, 0x00, 0x9D, ...word(dst + 256 * p), 0xE8, 0xD0, 0xFA);
  const rest = size % 256;
  if (rest) out.push(0xA2, 0x00, 0x9D, ...word(dst + 256 * pages), 0xE8, 0xE0, rest, 0xD0, 0xF8);
  return ok(out);
}

/** The text sits inside the code, jumped over, and is printed up to its 0. */
function print(line) {
  const b = line.block;
  const codeless = validateTextCodes(b.rawOperand, true);
  if (codeless) return fail(codeless);
  const text = encodePetsciiMacro(b.rawOperand, b.printCharset || 'upper');
  if (text.length > 255) return fail(tf('macroErrTextTooLong', { macro: 'PRINT', length: text.length }));
  const a = line.address;
  return ok([0x4C, ...word(a + 3 + text.length + 1), ...text, 0x00,
    0xA2, 0x00, 0xBD, ...word(a + 3), 0xF0, 0x06, 0x20, 0xD2, 0xFF, 0xE8, 0xD0, 0xF5]);
}

function printChar(line, labels) {
  const raw = line.block.rawOperand;
  const v = parsePetsciiCharValue(raw, labels);
  if (!inRange(v, 0, 255)) return fail(tf('macroErrUnresolved', { macro: 'PRINT_CHAR', value: raw ?? '' }));
  return ok([0xA9, v, 0x20, 0xD2, 0xFF]);
}

function printHex(line) {
  const b = line.block;
  // read exactly as the size table reads it
  const reg = String(b.printReg || b.rawOperand || 'A').toUpperCase();
  if (reg === 'A') return ok(compilePrintHexA());
  if (reg === 'X') return ok(compilePrintHexA([0x8A]));
  if (reg === 'Y') return ok(compilePrintHexA([0x98]));
  return fail(tf('macroErrRegisterAXY', { macro: 'PRINT_HEX' }));
}

/** The frame count of a DELAY block whose field is empty. */
export const DELAY_FRAMES_DEFAULT = '1';

function delay(line, labels) {
  const b = line.block;
  const frames = parseDelayFrameCount(orDefault(b.delayFrames, DELAY_FRAMES_DEFAULT), labels);
  if (frames === null) return fail(tf('macroErrDelayValue', { macro: 'DELAY' }));
  const h = labelValue(labels, DELAY_HELPER_LABEL);
  const noRoomAfter = labels?._delayHelperNoRoom;
  if (h === null) return fail(noRoomAfter ? tf('delayHelperNoRoom', { addr: formatAddress(noRoomAfter) }) : t('compileDelayHelperUnavailable'));
  return ok([0xA2, frames, 0x20, ...word(h)]);
}

function colour(register) {
  return (line, labels) => {
    const b = line.block;
    const text = orDefault(b.colorValue, '') || orDefault(b.rawOperand, '0');
    const v = readMacroNumber(text, labels, 'hex', '0');
    if (!inRange(v, 0, 15)) return fail(tf('macroErrColour', { macro: b.mnemonic }));
    return ok([0xA9, v, 0x8D, register, 0xD0]);
  };
}

function irqSetup(line, labels) {
  const b = line.block;
  const name = String(b.irqHandler ?? '').trim();
  const handler = labelValue(labels, name);
  if (handler === null) return fail(tf('compileIrqHandlerNotFound', { label: name || '?' }));
  const raster = readMacroNumber(b.irqRaster, labels, 'hex', 'FA');
  if (!inRange(raster, 0, 255)) return fail(t('compileIrqRasterRange'));
  const [low, high] = word(handler);
  return ok([
    0x78,
    0xA9, low, 0x8D, 0x14, 0x03,
    0xA9, high, 0x8D, 0x15, 0x03,
    0xA9, raster, 0x8D, 0x12, 0xD0,
    0xAD, 0x11, 0xD0, 0x29, 0x7F, 0x8D, 0x11, 0xD0,
    0xA9, 0x01, 0x8D, 0x19, 0xD0,
    0xAD, 0x1A, 0xD0, 0x09, 0x01, 0x8D, 0x1A, 0xD0,
    0xA9, 0x7F, 0x8D, 0x0D, 0xDC,
    0xAD, 0x0D, 0xDC,
    0x58,
  ]);
}

function rand(line, labels) {
  const k = parseMacroAddress(orDefault(line.block.randSeed, '$FB'), labels, 'hex');
  if (!inRange(k, 0, 0xFFFF)) return fail(tf('macroErrSeedAddress', { macro: 'RAND' }));
  return ok([0xAD, ...word(k), 0xD0, 0x02, 0xA9, 0xA5, 0x0A, 0x90, 0x02, 0x49, 0x1D, 0x8D, ...word(k)]);
}

export const systemGenerators = {
  isMemCpyMacro: memCpy,
  isMemSetMacro: memSet,
  isPrintMacro: print,
  isPrintCharMacro: printChar,
  isPrintHexMacro: printHex,
  isClearScreenMacro: () => ok([0xA9, 0x93, 0x20, 0xD2, 0xFF]),
  isWaitKeyMacro: () => ok([0x20, 0xE4, 0xFF, 0xC9, 0x00, 0xF0, 0xF9]),
  isDelayMacro: delay,
  isSetBorderMacro: colour(0x20),
  isSetBgMacro: colour(0x21),
  isIrqSetupMacro: irqSetup,
  isRandMacro: rand,
};
