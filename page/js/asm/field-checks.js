// The card checks of the hardware and run-time macro fields, one row per
// checked field: (field, reader, default, range, message key). A block is
// checked row by row and reports the first row that fails; the block cards
// run the rows of the edited kind after every edit, and a loaded program runs
// the same rows (the `check` column of the kind table).

import { t } from '../shell/i18n-lookup.js';
import { isIdentifier } from './numbers.js';
import { resolveProgramNumericValue, parseAddressValue } from './readers.js';

const text = (v) => (v === undefined || v === null ? '' : String(v).trim());

/**
 * How a field's text becomes a number. `missing` says what a text without a
 * value means: 0 (it counts as 0), 'fail' (the row fails) or 'pass'.
 */
const READERS = {
  // a number in the base, a "$", "0x" or "%" number, or a CONST
  dec: { read: (s, consts) => resolveProgramNumericValue(s, consts, 'dec'), missing: 0 },
  hex: { read: (s, consts) => resolveProgramNumericValue(s, consts, 'hex'), missing: 0 },
  // the leading hexadecimal digits (after one "$"); none is invalid
  hexDigits: { read: (s) => {
    const m = /^[0-9a-fA-F]+/.exec(s.startsWith('$') ? s.slice(1) : s);
    return m ? parseInt(m[0], 16) : null;
  }, missing: 'fail' },
  // the leading decimal digits; none is not a number
  decDigits: { read: (s) => {
    const m = /^\d+/.exec(s);
    return m ? parseInt(m[0], 10) : null;
  }, missing: 'fail' },
  // a plain address, else a CONST or expression; a name that is no CONST may
  // still be a label, which only the assembly knows
  address: { read: (s, consts) => parseAddressValue(s) ?? resolveProgramNumericValue(s, consts, 'hex'), missing: (s) => (isIdentifier(s) ? 'pass' : 'fail') },
  // a size: a text that is no number is left to the generator
  decNumber: { read: (s) => (/^-?\d+$/.test(s) ? parseInt(s, 10) : null), missing: 'pass' },
};

/**
 * @typedef {object} FieldCheck
 * @property {string} field
 * @property {keyof READERS} reader
 * @property {string|((block: object) => string)|null} dflt used when the field is empty (or, with `onlyWhenMissing`, absent)
 * @property {[number, number]} range inclusive
 * @property {string} message translation key
 * @property {boolean} [onlyWhenMissing] an empty text is read as it stands
 */
const row = (field, reader, dflt, range, message, more = {}) => ({ field, reader, dflt, range, message, ...more });
const BYTE = [0, 255];
const WORD = [0, 0xFFFF];
const SPRITE = [0, 7];

/** The check rows of each kind flag, in the order they are reported. */
export const FIELD_CHECKS = new Map([
  ['isJoystickMacro', [
    row('joyPort', 'dec', '2', [1, 2], 'portMustBe1Or2'),
    row('joySpriteNum', 'dec', null, SPRITE, 'spriteNumberMustBe07'),
  ]],
  ['isMouseMacro', [
    row('mousePort', 'dec', '2', [1, 2], 'portMustBe1Or2'),
    row('mouseSpriteNum', 'dec', null, SPRITE, 'spriteNumberMustBe07'),
    row('mousePotXZP', 'hex', 'FD', BYTE, 'zpXMustBeAHexByte00Ff'),
    row('mousePotYZP', 'hex', 'FE', BYTE, 'zpYMustBeAHexByte00Ff'),
  ]],
  ['isSpriteColMacro', [row('spriteNum', 'dec', null, SPRITE, 'spriteNumberMustBe07')]],
  ['isMapCopyMacro', [
    row('mapCopySrc', 'hexDigits', 'C000', WORD, 'invalidSourceAddress'),
    row('mapCopyDst', 'hexDigits', '0400', WORD, 'invalidDestinationAddress'),
    row('mapCopySize', 'decNumber', '1000', [1, 65000], 'sizeMustBe165000'),
  ]],
  ['isMapCopy16Macro', [
    row('map16Src', 'hexDigits', '3000', WORD, 'invalidSourceAddress'),
    row('map16ScreenDst', 'hexDigits', '0400', WORD, 'invalidDestinationAddress'),
    row('map16ColorSrc', 'hexDigits', (b) => {
      const src = READERS.hexDigits.read(text(b.map16Src) || '3000');
      return (((src ?? 0) + 0x100) % 0x10000).toString(16);
    }, WORD, 'invalidSourceAddress'),
    row('map16ColorDst', 'hexDigits', 'D800', WORD, 'invalidDestinationAddress'),
    row('map16Col', 'decDigits', '12', [0, 24], 'mapCopy16PositionRange', { onlyWhenMissing: true }),
    row('map16Row', 'decDigits', '4', [0, 9], 'mapCopy16PositionRange', { onlyWhenMissing: true }),
  ]],
  ['isSpriteAnimMacro', [
    row('animSpriteNum', 'dec', '0', SPRITE, 'spriteNumberMustBe07'),
    row('animFrameCount', 'dec', '4', [1, 255], 'frameCountMustBe1255'),
    row('animFrameZP', 'hex', 'FB', BYTE, 'zpMustBe00Ff'),
    row('animFrameListAddr', 'hexDigits', 'C100', WORD, 'invalidFrameListAddress'),
  ]],
  ['isScoreBcdMacro', [
    row('scoreBcdAddr', 'hexDigits', 'C200', WORD, 'invalidBcdAddress'),
    row('scoreScreenAddr', 'hexDigits', '0400', WORD, 'invalidScreenAddress'),
    row('scoreAddPoints', 'dec', '100', [0, Infinity], 'addValueMustBe0'),
  ]],
  ['isCharDefMacro', [row('charDefBase', 'address', '$3800', [0, 0xFFF8], 'chardefBaseMustBeAnAddress')]],
  ['isBoxHitMacro', [
    row('boxHitBox1ZP', 'address', '$FB', [0, 0xFC], 'boxhitZpMustBeAnAddress'),
    row('boxHitBox2ZP', 'address', '$F7', [0, 0xFC], 'boxhitZpMustBeAnAddress'),
  ]],
  ['isWaitRasterMacro', [row('rasterLine', 'hex', null, BYTE, 'rasterLineMustBeAHexByte00Ff')]],
  ['isTurboSetMacro', [row('turboSpeed', 'decDigits', '7', [0, 15], 'turboSpeedMustBe015')]],
  ['isReuTransferMacro', [
    row('reuC64Addr', 'hexDigits', 'C000', WORD, 'c64AddressMustBe0000Ffff'),
    row('reuExpAddr', 'hexDigits', '0000', WORD, 'reuAddressMustBe0000Ffff'),
    row('reuBank', 'dec', '0', SPRITE, 'reuBankMustBe07'),
    row('reuLength', 'hexDigits', '0100', [1, 0xFFFF], 'lengthMustBe0001Ffff'),
  ]],
]);

/** Whether one row passes for the block, its CONST names read in `consts`. */
function passes(block, r, consts) {
  const raw = block[r.field];
  const absent = raw === undefined || raw === null;
  let s = text(raw);
  if (r.dflt !== null && (r.onlyWhenMissing ? absent : s === '')) s = typeof r.dflt === 'function' ? r.dflt(block) : r.dflt;
  const reader = READERS[r.reader];
  let v = s === '' ? null : reader.read(s, consts);
  if (v === null || !Number.isFinite(v)) {
    const missing = typeof reader.missing === 'function' ? reader.missing(s) : reader.missing;
    if (missing === 'pass') return true;
    if (missing === 'fail') return false;
    v = missing;
  }
  return v >= r.range[0] && v <= r.range[1];
}

/** The message of the first failing row, or "" when every row passes. */
export function runFieldChecks(block, rows, consts = null) {
  for (const r of rows) if (!passes(block, r, consts)) return t(r.message);
  return '';
}

/** The card check of a kind with check rows, or null for a kind without. */
export function fieldCheckOf(flag) {
  const rows = FIELD_CHECKS.get(flag);
  return rows ? (block, consts) => runFieldChecks(block, rows, consts) : null;
}
