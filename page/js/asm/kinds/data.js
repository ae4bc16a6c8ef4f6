// The data kinds: text on the screen, bytes and words in the code stream, and
// the data written at an address of its own (strings, data, raw bytes and
// texts, PETSCII, binary files, SID tunes).

import {
  readFillCount, validateTextMacroPosition, validateByteMacro, validateWordMacro, validateFillMacro, validateAlignMacro,
  validateStringMacroAddress, validateDataMacro, validateIncBinMacro, validateTextWithOffset, validateTextCodes,
} from '../operands.js';
import { valueCount, countThatFits, MAX_FILL_COUNT, fillSizeError, alignSizeError } from '../sizes.js';
import {
  none, encodeText, encodeByte, encodeString, encodeData, checkRawBytes, checkRawText, checkPetscii, encodeWord, encodeFill, encodeAlign,
} from '../directives.js';
import { fixed, withText, textSize, asset, needsFile, validateSidPlacement, form } from './columns.js';

const INCBIN_FILE = asset('incBinFile', 'incBinFileName', 'incbinMacroNeedsFile');
const SID_FILE = asset('sidFile', 'sidFileName', 'sidMacroNeedsFile');

// the palette's example texts, which a new block also takes when the palette's text is empty
const SCREEN_TEXT = 'HELLO C64';
const BYTE_LIST = '169,0,141,32,208';
const STRING_TEXT = 'HELLO';

// a byte list typed in the palette is read in the palette's base; the examples are decimal
const listBase = (p) => (p.text && ['hex', 'dec', 'bin'].includes(p.base) ? p.base : 'dec');

/** @type {import('../kinds.js').KindDescriptor[]} */
export const dataKinds = [
  {
    flag: 'isTextMacro', selfContained: true, size: textSize, encode: encodeText,
    fields: { textX: form.position, textY: form.position },
    writesApart: true, example: SCREEN_TEXT,
    check: (b, consts) => validateTextMacroPosition(b.textX, b.textY, b.rawOperand, consts) || validateTextCodes(b.rawOperand),
    defaults: (p) => ({ isTextMacro: true, textX: 0, textY: 0, textCharset: 'upper', ...withText(p.text, SCREEN_TEXT), base: 'text' }),
  },
  // BYTE and FILL values may name labels
  {
    flag: 'isByteMacro', selfContained: true, size: (b) => valueCount(b.rawOperand), encode: encodeByte, readsLabels: true, example: BYTE_LIST,
    check: (b, consts) => validateByteMacro(b.rawOperand, b.base || 'dec', consts),
    defaults: (p) => ({ isByteMacro: true, ...withText(p.text, BYTE_LIST), base: listBase(p) }),
  },
  {
    flag: 'isWordMacro', selfContained: true, size: (b) => 2 * valueCount(b.rawOperand), encode: encodeWord,
    check: (b) => validateWordMacro(b.rawOperand, b.base || 'dec'),
    defaults: (p) => ({ isWordMacro: true, ...withText(p.text, '1000,2000'), base: 'dec' }),
  },
  {
    flag: 'isFillMacro', selfContained: true, size: (b, consts) => countThatFits(readFillCount(b.rawOperand, b.base, consts), MAX_FILL_COUNT), encode: encodeFill, readsLabels: true,
    sizeCheck: fillSizeError,
    check: (b, consts) => validateFillMacro(b.rawOperand, b.base || 'dec', consts),
    defaults: (p) => ({ isFillMacro: true, ...withText(p.text, '256,0'), base: 'dec' }),
  },
  // ALIGN's size depends on its address: the layout computes it
  {
    flag: 'isAlignMacro', size: fixed(0), encode: encodeAlign, laysOutOthers: true, readsPlace: true,
    sizeCheck: alignSizeError,
    check: (b, consts) => validateAlignMacro(b.rawOperand, b.base || 'hex', consts),
    defaults: (p) => ({ isAlignMacro: true, ...withText(p.text, '64'), base: p.base }),
  },
  {
    flag: 'isStringMacro', selfContained: true, size: textSize, encode: encodeString, addressField: 'stringAddress',
    fields: { stringAddress: form.typed },
    writesApart: true, example: STRING_TEXT,
    check: (b, consts) => validateStringMacroAddress(b.stringAddress) || validateTextCodes(b.rawOperand)
      || validateTextWithOffset(b.rawOperand, b.charOffset, consts),
    defaults: (p) => ({ isStringMacro: true, stringAddress: 'C000', textCharset: 'upper', ...withText(p.text, STRING_TEXT), base: 'string' }),
  },
  {
    flag: 'isDataMacro', selfContained: true, size: (b) => 5 * valueCount(b.rawOperand), encode: encodeData, addressField: 'dataAddress',
    fields: { dataAddress: form.typed },
    writesApart: true, example: BYTE_LIST,
    check: (b, consts) => validateDataMacro(b.rawOperand, b.dataAddress, b.base || 'dec', consts),
    defaults: (p) => ({ isDataMacro: true, dataAddress: 'C000', ...withText(p.text, '0'), base: listBase(p) }),
  },
  // placed data: written at its own address by the PRG builder
  {
    flag: 'isRawBytesMacro', selfContained: true, size: fixed(0), encode: checkRawBytes, addressField: 'rawBytesAddress',
    fields: { rawBytesAddress: form.typed },
    writesApart: true, loadedApart: true, example: BYTE_LIST,
    check: (b, consts) => validateDataMacro(b.rawOperand, b.rawBytesAddress, b.base || 'dec', consts, 'RAWBYTES'),
    defaults: (p) => ({ isRawBytesMacro: true, rawBytesAddress: 'C000', ...withText(p.text, '0'), base: listBase(p) }),
  },
  {
    flag: 'isRawTextMacro', selfContained: true, size: fixed(0), encode: checkRawText, addressField: 'rawTextAddress',
    fields: { rawTextAddress: form.typed },
    writesApart: true, loadedApart: true, example: STRING_TEXT,
    check: (b, consts) => validateStringMacroAddress(b.rawTextAddress) || validateTextCodes(b.rawOperand)
      || validateTextWithOffset(b.rawOperand, b.charOffset, consts),
    defaults: (p) => ({ isRawTextMacro: true, rawTextAddress: 'C000', textCharset: 'upper', ...withText(p.text, STRING_TEXT), base: 'string' }),
  },
  {
    flag: 'isPetsciiMacro', selfContained: true, size: fixed(0), encode: checkPetscii, addressField: 'petsciiAddress',
    fields: { petsciiAddress: form.typed },
    writesApart: true, loadedApart: true, example: STRING_TEXT,
    check: (b) => validateStringMacroAddress(b.petsciiAddress) || validateTextCodes(b.rawOperand, true),
    defaults: (p) => ({
      isPetsciiMacro: true, petsciiAddress: 'C000', petsciiNullTerminated: false, petsciiCharset: 'upper', ...withText(p.text, STRING_TEXT),
      base: 'string',
    }),
  },
  {
    flag: 'isIncBinMacro', selfContained: true, size: fixed(0), encode: none, assetFile: INCBIN_FILE,
    fields: { incBinAddress: form.typed, incBinFile: form.typed, incBinFileName: form.typed, incBinBytes: form.typed },
    writesApart: true, loadedApart: true,
    check: (b) => needsFile(b, INCBIN_FILE) || validateIncBinMacro(b.incBinBytes, b.incBinAddress),
    defaults: () => ({
      isIncBinMacro: true, incBinFile: '', incBinFileName: '', incBinAddress: '$C000', incBinBytes: [],
    }),
  },
  {
    flag: 'isSidMacro', size: fixed(0), encode: none, assetFile: SID_FILE,
    fields: { sidFile: form.typed, sidFileName: form.typed },
    writesApart: true, loadedApart: true,
    check: (b) => needsFile(b, SID_FILE) || validateSidPlacement(b),
    defaults: () => ({
      isSidMacro: true, sidFile: '', sidFileName: '', sidTitle: '', sidAuthor: '', sidLoadAddress: 0, sidInitAddress: 0,
      sidPlayAddress: 0, sidBytes: [], sidCustomAddress: '',
    }),
  },
];
