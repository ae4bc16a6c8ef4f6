// The memory, output and system kinds: MEMCPY and MEMSET, printing, the
// screen and keyboard, delays, colours, the raster interrupt and random
// numbers. Their code comes from the system code generators.

import { encodePetsciiMacro } from '../text-codes.js';
import {
  readMemBlockCount, validateMemCpyMacro, validateMemSetMacro, validateColorMacroValue, validatePrintCharMacro, validateTextCodes,
  validateIrqRaster,
} from '../operands.js';
import { countThatFits, MAX_MEM_COUNT, memSizeError } from '../sizes.js';
import { systemGenerators as sys } from '../macros/system.js';
import { fixed, form } from './columns.js';

/** @type {import('../kinds.js').KindDescriptor[]} */
export const systemKinds = [
  {
    flag: 'isMemCpyMacro',
    fields: { memcpySrc: form.typed, memcpyDst: form.typed, memcpySize: form.typed },
    sizeCheck: memSizeError('MEMCPY', 'memcpySize'),
    size: (b, consts) => {
      const s = countThatFits(readMemBlockCount(b.memcpySize, b.base, consts), MAX_MEM_COUNT);
      return 11 * Math.floor(s / 256) + (s % 256 ? 13 : 0);
    },
    encode: sys.isMemCpyMacro,
    check: (b, consts) => validateMemCpyMacro(b.memcpySrc, b.memcpyDst, b.memcpySize, b.base || 'hex', consts),
    defaults: () => ({ isMemCpyMacro: true, memcpySrc: 'C000', memcpyDst: '0400', memcpySize: '$0100' }),
  },
  {
    flag: 'isMemSetMacro',
    fields: { memsetDst: form.typed, memsetValue: form.typed, memsetSize: form.typed },
    sizeCheck: memSizeError('MEMSET', 'memsetSize'),
    size: (b, consts) => {
      const s = countThatFits(readMemBlockCount(b.memsetSize, b.base, consts), MAX_MEM_COUNT);
      return s === 0 ? 0 : 2 + 8 * Math.floor(s / 256) + (s % 256 ? 10 : 0);
    },
    encode: sys.isMemSetMacro,
    check: (b, consts) => validateMemSetMacro(b.memsetDst, b.memsetValue, b.memsetSize, b.base || 'hex', consts),
    defaults: () => ({ isMemSetMacro: true, memsetDst: '0400', memsetValue: '$20', memsetSize: '03E8' }),
  },
  {
    flag: 'isPrintMacro', size: (b) => 17 + encodePetsciiMacro(b.rawOperand, b.printCharset || 'upper').length, encode: sys.isPrintMacro,
    check: (b) => validateTextCodes(b.rawOperand, true),
    defaults: () => ({ isPrintMacro: true, printCharset: 'upper', rawOperand: 'HELLO', operand: 'HELLO' }),
  },
  {
    flag: 'isPrintCharMacro', size: fixed(5), encode: sys.isPrintCharMacro, check: (b) => validatePrintCharMacro(b.rawOperand),
    defaults: () => ({ isPrintCharMacro: true, rawOperand: '$41', operand: '$41' }),
  },
  {
    flag: 'isPrintHexMacro',
    size: (b) => {
      // read exactly as the generator reads it
      const reg = String(b.printReg || b.rawOperand || 'A').toUpperCase();
      return reg === 'X' || reg === 'Y' ? 31 : 30;
    },
    encode: sys.isPrintHexMacro,
    defaults: () => ({ isPrintHexMacro: true, printReg: 'A', rawOperand: 'A', operand: 'A' }),
  },
  { flag: 'isClearScreenMacro', size: fixed(5), encode: sys.isClearScreenMacro, defaults: () => ({ isClearScreenMacro: true, isWaitKeyMacro: false }) },
  { flag: 'isWaitKeyMacro', size: fixed(7), encode: sys.isWaitKeyMacro, defaults: () => ({ isWaitKeyMacro: true, isClearScreenMacro: false }) },
  {
    flag: 'isDelayMacro', size: fixed(5), encode: sys.isDelayMacro,
    fields: { delayFrames: form.trimmed },
    defaults: () => ({ isDelayMacro: true, delayFrames: 8, rawOperand: '8', operand: '8', base: 'dec' }),
  },
  {
    flag: 'isSetBorderMacro', size: fixed(5), encode: sys.isSetBorderMacro, check: (b, consts) => validateColorMacroValue(b.colorValue, consts),
    defaults: () => ({ isSetBorderMacro: true, isSetBgMacro: false, colorValue: '00', rawOperand: '00', operand: '00' }),
  },
  {
    flag: 'isSetBgMacro', size: fixed(5), encode: sys.isSetBgMacro, check: (b, consts) => validateColorMacroValue(b.colorValue, consts),
    defaults: () => ({ isSetBgMacro: true, isSetBorderMacro: false, colorValue: '00', rawOperand: '00', operand: '00' }),
  },
  {
    flag: 'isIrqSetupMacro', size: fixed(46), encode: sys.isIrqSetupMacro, check: (b, consts) => validateIrqRaster(b.irqRaster, consts),
    checkedWhenRead: true, fields: { irqHandler: form.labelOrNone, irqRaster: form.typed },
    defaults: () => ({ isIrqSetupMacro: true, irqHandler: 'my_irq', irqRaster: 'FA' }),
  },
  {
    flag: 'isRandMacro', size: fixed(15), encode: sys.isRandMacro, defaults: () => ({ isRandMacro: true, randSeed: '$FB' }),
    fields: { randSeed: form.typed },
  },
];
