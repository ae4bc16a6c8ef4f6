// Sprite, screen and graphics macro code: raster waits, character sets and
// definitions, box overlap, sprite collisions, set-up, position and
// animation, screen/colour map copies and the BCD score counter.

import { t, tf } from '../../shell/i18n-lookup.js';
import { parseMacroNumber } from '../readers.js';
import { readScoreDigits, mapCopyColorSection } from '../sizes.js';
import {
  ok, fail, orDefault, readNumber, readMacroNumber, readHexField, readDecimalField, readAddressOrName, readFlag, inRange, word, wrap,
} from './fields.js';

const spriteX = (n) => 0xD000 + 2 * n;
const spriteY = (n) => 0xD001 + 2 * n;

function waitRaster(line, labels) {
  const v = readMacroNumber(line.block.rasterLine, labels, 'hex', 'FF');
  if (!inRange(v, 0, 255)) return fail(t('compileWaitRasterByte'));
  return ok([0xAD, 0x12, 0xD0, 0xC9, v, 0xD0, 0xF9]);
}

function charset(line) {
  const lower = orDefault(line.block.charsetMode, 'lower') === 'lower';
  return ok([0xAD, 0x18, 0xD0, ...(lower ? [0x09, 0x02] : [0x29, 0xFD]), 0x8D, 0x18, 0xD0]);
}

function charDef(line, labels) {
  const b = line.block;
  const base = readAddressOrName(b.charDefBase, labels, 0x3800);
  // an expression below 0 would wrap round to the top of memory and on to $0000
  if (base === null || base < 0) return fail(t('chardefBaseMustBeAnAddress'));
  const index = readDecimalField(b.charDefIndex, '0');
  if (!inRange(index, 0, 255)) return fail(tf('macroErrCharIndex', { macro: 'CHARDEF' }));
  const target = base + 8 * index;
  if (target > 0xFFF8) return fail(tf('macroErrCharTarget', { macro: 'CHARDEF', addr: `$${target.toString(16)}` }));
  const parts = String(b.rawOperand ?? '').split(',').map((s) => s.trim()).filter((s) => s !== '');
  if (parts.length !== 8) return fail(tf('macroErrCharBytes', { macro: 'CHARDEF', count: parts.length }));
  const out = [];
  for (let k = 0; k < 8; k++) {
    const v = parseMacroNumber(parts[k], labels, b.base || 'hex');
    if (!inRange(v, 0, 255)) return fail(tf('macroErrCharByte', { macro: 'CHARDEF', n: k + 1, value: parts[k] }));
    out.push(0xA9, Math.trunc(v), 0x8D, ...word(target + k));
  }
  return ok(out);
}

function boxHit(line, labels) {
  const b = line.block;
  const b1 = readAddressOrName(b.boxHitBox1ZP, labels, 0xFB);
  const b2 = readAddressOrName(b.boxHitBox2ZP, labels, 0xF7);
  if (!inRange(b1, 0, 0xFC) || !inRange(b2, 0, 0xFC)) return fail(t('boxhitZpMustBeAnAddress'));
  const z = (v) => v & 0xFF;
  return ok([
    0xA5, z(b1 + 2), 0xC5, z(b2), 0x90, 0x16, // box 1 ends left of box 2
    0xA5, z(b2 + 2), 0xC5, z(b1), 0x90, 0x10, // box 2 ends left of box 1
    0xA5, z(b1 + 3), 0xC5, z(b2 + 1), 0x90, 0x0A, // box 1 ends above box 2
    0xA5, z(b2 + 3), 0xC5, z(b1 + 1), 0x90, 0x04, // box 2 ends above box 1
    0xA9, 0x01, 0xD0, 0x02, // overlap
    0xA9, 0x00,
  ]);
}

function spriteCol(line, labels) {
  const b = line.block;
  const n = readNumber(b.spriteNum, labels, 'dec', '0');
  if (!inRange(n, 0, 7)) return fail(t('spriteColSpriteNumberMustBe07'));
  const register = orDefault(b.colType, 'sprite') === 'background' ? 0x1F : 0x1E;
  return ok([0xAD, register, 0xD0, 0x29, 1 << n]);
}

/** One copy section: full pages with their own loops, then the remainder. */
function copySection(src, dst, size) {
  const out = [0xA2, 0x00];
  const pages = Math.floor(size / 256);
  for (let p = 0; p < pages; p++) out.push(0xBD, ...word(src + 256 * p), 0x9D, ...word(dst + 256 * p), 0xE8, 0xD0, 0xF7);
  const rest = size % 256;
  if (rest) out.push(0xBD, ...word(src + 256 * pages), 0x9D, ...word(dst + 256 * pages), 0xE8, 0xE0, rest, 0xD0, 0xF5);
  return out;
}

const address16 = (v) => (inRange(v, 0, 0xFFFF) ? v : null);

function mapCopy(line) {
  const b = line.block;
  const src = address16(readHexField(b.mapCopySrc, 'C000'));
  if (src === null) return fail(t('mapCopyInvalidSourceAddress'));
  const dst = address16(readHexField(b.mapCopyDst, '0400'));
  if (dst === null) return fail(t('mapCopyInvalidDestinationAddress'));
  const raw = readDecimalField(b.mapCopySize, '1000');
  const size = raw === 0 ? 1000 : raw;
  if (!inRange(size, 1, 65536)) return fail(t('mapCopySizeMustBe165536'));
  const out = copySection(src, dst, size);
  const colour = mapCopyColorSection(b);
  if (colour) out.push(...copySection(colour.src, colour.dst, size));
  return ok(out);
}

function mapCopy16(line) {
  const b = line.block;
  const src = address16(readHexField(b.map16Src, '3000'));
  if (src === null) return fail(t('mapCopyInvalidSourceAddress'));
  const screen = address16(readHexField(b.map16ScreenDst, '0400'));
  if (screen === null) return fail(t('mapCopyInvalidDestinationAddress'));
  const colSrc = address16(readHexField(b.map16ColorSrc, (wrap(src + 0x100)).toString(16)));
  if (colSrc === null) return fail(t('mapCopyInvalidSourceAddress'));
  const colDst = address16(readHexField(b.map16ColorDst, 'D800'));
  if (colDst === null) return fail(t('mapCopyInvalidDestinationAddress'));
  const col = readDecimalField(b.map16Col, '12');
  const row = readDecimalField(b.map16Row, '4');
  if (!inRange(col, 0, 24) || !inRange(row, 0, 9)) return fail(t('mapCopy16PositionRange'));
  const out = [];
  for (let k = 0; k < 16; k++) {
    const at = 40 * (row + k) + col;
    out.push(0xA2, 0x00, 0xBD, ...word(src + 16 * k), 0x9D, ...word(screen + at), 0xBD, ...word(colSrc + 16 * k),
      0x9D, ...word(colDst + at), 0xE8, 0xE0, 0x10, 0xD0, 0xEF);
  }
  return ok(out);
}

function spriteAnim(line, labels) {
  const b = line.block;
  const n = readNumber(b.animSpriteNum, labels, 'dec', '0');
  if (!inRange(n, 0, 7)) return fail(t('spriteAnimSpriteNumberMustBe07'));
  const count = readNumber(b.animFrameCount, labels, 'dec', '4');
  if (!inRange(count, 1, 255)) return fail(t('spriteAnimFrameCountMustBe1255'));
  const z = readNumber(orDefault(b.animFrameZP, 'FB').replace(/^\$/, ''), labels, 'hex', 'FB');
  if (!inRange(z, 0, 0xFF)) return fail(t('spriteAnimZpCounterMustBe00Ff'));
  const list = address16(readHexField(b.animFrameListAddr, 'C100'));
  if (list === null) return fail(t('spriteAnimInvalidFrameListAddress'));
  return ok([0xE6, z, 0xA5, z, 0xC9, count, 0x90, 0x04, 0xA9, 0x00, 0x85, z, 0xAA, 0xBD, ...word(list), 0x8D, 0xF8 + n, 0x07]);
}

const bcd = (x) => 16 * Math.floor(x / 10) + (x % 10);

function scoreBcd(line) {
  const b = line.block;
  const at = address16(readHexField(b.scoreBcdAddr, 'C200'));
  if (at === null) return fail(t('scoreBcdInvalidBcdStorageAddress'));
  const bytes = (readScoreDigits(b) ?? 4) / 2;
  const screen = address16(readHexField(b.scoreScreenAddr, '0400'));
  if (screen === null) return fail(t('scoreBcdInvalidScreenAddress'));
  const read = readDecimalField(b.scoreAddPoints, '100');
  const points = read === null || read < 0 ? 0 : read % 1000000;
  const add = [bcd(points % 100), bcd(Math.floor(points / 100) % 100), bcd(Math.floor(points / 10000) % 100)];
  const out = [0xF8, 0x18];
  for (let i = 0; i < bytes; i++) out.push(0xAD, ...word(at + i), 0x69, add[i], 0x8D, ...word(at + i));
  out.push(0xD8);
  for (let i = bytes - 1; i >= 0; i--) {
    const w = screen + 2 * (bytes - 1 - i);
    out.push(0xAD, ...word(at + i), 0x48, 0x4A, 0x4A, 0x4A, 0x4A, 0x09, 0x30, 0x8D, ...word(w),
      0x68, 0x29, 0x0F, 0x09, 0x30, 0x8D, ...word(w + 1));
  }
  return ok(out);
}

function spriteInit(line, labels) {
  const b = line.block;
  const n = readMacroNumber(b.spriteNum, labels, 'dec', '0');
  if (!inRange(n, 0, 7)) return fail(t('compileSpriteInitSpriteRange'));
  const colour = readMacroNumber(b.spriteColor, labels, 'dec', '7');
  if (!inRange(colour, 0, 15)) return fail(t('compileSpriteInitColorRange'));
  const page = readMacroNumber(b.spriteDataPage, labels, 'hex', '21');
  if (!inRange(page, 0, 255)) return fail(t('compileSpriteInitPageByte'));
  const m = 1 << n;
  const multi = readFlag(b.spriteMulticolor) ? [0x09, m] : [0x29, m ^ 0xFF];
  return ok([0xA9, page, 0x8D, 0xF8 + n, 0x07, 0xAD, 0x15, 0xD0, 0x09, m, 0x8D, 0x15, 0xD0,
    0xAD, 0x1C, 0xD0, ...multi, 0x8D, 0x1C, 0xD0, 0xA9, colour, 0x8D, 0x27 + n, 0xD0]);
}

function spritePos(line, labels) {
  const b = line.block;
  const n = readMacroNumber(b.spriteNum, labels, 'dec', '0');
  if (!inRange(n, 0, 7)) return fail(t('compileSpritePosSpriteRange'));
  const x = readMacroNumber(b.spriteX, labels, 'dec', '152');
  if (!inRange(x, 0, 319)) return fail(t('compileSpritePosXRange'));
  const y = readMacroNumber(b.spriteY, labels, 'dec', '100');
  if (!inRange(y, 0, 255)) return fail(t('compileSpritePosYRange'));
  const m = 1 << n;
  const msb = x > 255 ? [0x09, m] : [0x29, m ^ 0xFF];
  return ok([0xA9, x & 0xFF, 0x8D, ...word(spriteX(n)), 0xAD, 0x10, 0xD0, ...msb, 0x8D, 0x10, 0xD0, 0xA9, y, 0x8D, ...word(spriteY(n))]);
}

export const graphicsGenerators = {
  isWaitRasterMacro: waitRaster,
  isCharsetMacro: charset,
  isCharDefMacro: charDef,
  isBoxHitMacro: boxHit,
  isSpriteColMacro: spriteCol,
  isMapCopyMacro: mapCopy,
  isMapCopy16Macro: mapCopy16,
  isSpriteAnimMacro: spriteAnim,
  isScoreBcdMacro: scoreBcd,
  isSpriteInitMacro: spriteInit,
  isSpritePosMacro: spritePos,
};
