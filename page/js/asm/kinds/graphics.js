// The graphics kinds: character sets and characters, sprites, raster waits,
// screen map copies and the BCD score. Their code comes from the graphics
// code generators.

import { validateSpriteInitMacro, validateSpritePosMacro } from '../operands.js';
import { readMapCopySize, mapCopyColorSection, readScoreDigits, scoreDigitsError } from '../sizes.js';
import { graphicsGenerators as gfx } from '../macros/graphics.js';
import { fixed, form } from './columns.js';

/** @type {import('../kinds.js').KindDescriptor[]} */
export const graphicsKinds = [
  {
    flag: 'isCharsetMacro', size: fixed(8), encode: gfx.isCharsetMacro, defaults: () => ({ isCharsetMacro: true, charsetMode: 'lower' }),
    fields: { charsetMode: form.either('lower', 'upper') },
  },
  {
    flag: 'isCharDefMacro', size: fixed(40), encode: gfx.isCharDefMacro,
    fields: { charDefBase: form.typed, charDefIndex: form.typed },
    defaults: () => ({ isCharDefMacro: true, charDefBase: '$3800', charDefIndex: '65', rawOperand: '$18,$3C,$66,$7E,$66,$66,$66,$00', operand: '' }),
  },
  {
    flag: 'isBoxHitMacro', size: fixed(30), encode: gfx.isBoxHitMacro,
    defaults: () => ({ isBoxHitMacro: true, boxHitBox1ZP: '$FB', boxHitBox2ZP: '$F7' }),
    fields: { boxHitBox1ZP: form.typed, boxHitBox2ZP: form.typed },
  },
  {
    flag: 'isWaitRasterMacro', size: fixed(7), encode: gfx.isWaitRasterMacro,
    defaults: () => ({ isWaitRasterMacro: true, rasterLine: 'FF' }),
    fields: { rasterLine: form.typed },
  },
  {
    flag: 'isSpriteColMacro', size: fixed(5), encode: gfx.isSpriteColMacro,
    defaults: () => ({ isSpriteColMacro: true, spriteNum: '0', colType: 'sprite' }),
    fields: { spriteNum: form.typed, colType: form.typed },
  },
  {
    flag: 'isMapCopyMacro',
    fields: {
      mapCopySrc: form.typed, mapCopyDst: form.typed, mapCopySize: form.typed, mapCopyCombined: form.typed, mapCopyColorSrc: form.typed,
      mapCopyColorDst: form.typed,
    },
    size: (b) => {
      const n = readMapCopySize(b);
      const s = 2 + 9 * Math.floor(n / 256) + (n % 256 ? 11 : 0);
      return mapCopyColorSection(b) ? 2 * s : s;
    },
    encode: gfx.isMapCopyMacro,
    defaults: () => ({
      isMapCopyMacro: true, mapCopySrc: 'C000', mapCopyDst: '0400', mapCopySize: 1000, mapCopyCombined: false, mapCopyColorSrc: '',
      mapCopyColorDst: 'D800',
    }),
  },
  {
    flag: 'isMapCopy16Macro', size: fixed(304), encode: gfx.isMapCopy16Macro,
    fields: {
      map16Src: form.typed, map16ScreenDst: form.typed, map16Col: form.typed, map16Row: form.typed, map16ColorSrc: form.typed,
      map16ColorDst: form.typed,
    },
    defaults: () => ({ isMapCopy16Macro: true, map16Src: '3000', map16Col: 12, map16Row: 4, map16ScreenDst: '0400', map16ColorSrc: '', map16ColorDst: 'D800' }),
  },
  {
    flag: 'isSpriteAnimMacro', size: fixed(19), encode: gfx.isSpriteAnimMacro,
    fields: { animSpriteNum: form.typed, animFrameCount: form.typed, animFrameListAddr: form.typed, animFrameZP: form.typed },
    defaults: () => ({ isSpriteAnimMacro: true, animSpriteNum: 0, animFrameListAddr: 'C100', animFrameCount: 4, animFrameZP: 'FB' }),
  },
  {
    flag: 'isScoreBcdMacro', size: (b) => 3 + 29 * ((readScoreDigits(b) ?? 4) / 2), encode: gfx.isScoreBcdMacro,
    fields: { scoreBcdAddr: form.typed, scoreDigits: form.typed, scoreAddPoints: form.typed, scoreScreenAddr: form.typed },
    sizeCheck: scoreDigitsError,
    defaults: () => ({ isScoreBcdMacro: true, scoreBcdAddr: 'C200', scoreDigits: 4, scoreAddPoints: '100', scoreScreenAddr: '0400' }),
  },
  {
    flag: 'isSpriteInitMacro', size: fixed(26), encode: gfx.isSpriteInitMacro,
    fields: { spriteNum: form.typed, spriteColor: form.typed, spriteDataPage: form.typed, spriteMulticolor: form.typed },
    check: (b, consts) => validateSpriteInitMacro(b.spriteNum, b.spriteColor, b.spriteDataPage, consts),
    defaults: () => ({ isSpriteInitMacro: true, spriteNum: '0', spriteColor: '7', spriteDataPage: '21', spriteMulticolor: false }),
  },
  {
    flag: 'isSpritePosMacro', size: fixed(18), encode: gfx.isSpritePosMacro,
    fields: { spriteNum: form.typed, spriteX: form.typed, spriteY: form.typed },
    check: (b, consts) => validateSpritePosMacro(b.spriteNum, b.spriteX, b.spriteY, consts),
    defaults: () => ({ isSpritePosMacro: true, spriteNum: '0', spriteX: '152', spriteY: '100' }),
  },
];
