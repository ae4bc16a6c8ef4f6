// Helpers the kind descriptors of every family share.

import { t } from '../../shell/i18n-lookup.js';
import { encodeTextMacro } from '../text-codes.js';
import { parseAddressValue, resolveProgramNumericValue } from '../readers.js';
import { encodeInstruction } from '../directives.js';
import { sanitizeLabelName } from '../numbers.js';

/** A size that does not depend on the block's fields. */
export const fixed = (n) => () => n;
/** The operand fields of a new block: the palette's text, else `dflt`. */
export const withText = (text, dflt) => {
  const v = text || dflt;
  return { rawOperand: v, operand: v };
};
/** The part of a block id that names a new block's own labels. */
export const suffix = (id) => id.replace(/-/g, '').slice(0, 8);
/** Five bytes per character written on the screen. */
export const textSize = (b) => 5 * encodeTextMacro(b.rawOperand, b.textCharset || 'standard').length;
/**
 * The file fields a build needs filled and the message when both are empty;
 * `unbuilt(block)`, where given, says why a build cannot take what a named
 * file should give (a kind that encodes nothing fails nowhere else), or "".
 */
export const asset = (file, name, message, unbuilt = null) => ({ file, name, message, unbuilt });
// callers skip ORG and INCLUDE header lines; given one, it is no instruction
export const headerLine = encodeInstruction;

const blankField = (s) => s === null || s === undefined || String(s).trim() === '';
/** The "needs a file" message of an asset kind (`a`: its assetFile column) whose file fields are both empty, or "". */
export const needsFile = (block, a) => (blankField(block[a.file]) && blankField(block[a.name]) ? t(a.message) : '');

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

// How a card stores what is typed into a field of the kind (the `fields`
// column): a form takes the value as typed, the block and the program's CONST
// values, and gives the value stored.

/** Any value as text: null and undefined are empty, a value that cannot be written as text too. */
function typedText(value) {
  if (value === null || value === undefined) return '';
  try {
    return String(value);
  } catch {
    return '';
  }
}
const hex4 = (v) => v.toString(16).toUpperCase().padStart(4, '0');

export const form = {
  /** Stored as typed. */
  typed: (v) => v,
  /** The text without the spaces around it. */
  trimmed: (v) => typedText(v).trim(),
  /** Upper case. */
  upper: (v) => typedText(v).toUpperCase(),
  /** A label name: other characters become "_", leading digits go, "start" when nothing is left. */
  label: (v) => sanitizeLabelName(v),
  /** A label the block may go without: a blank text stays blank (so it can be cleared), any other as `label`. */
  labelOrNone: (v) => (typedText(v).trim() === '' ? '' : sanitizeLabelName(v)),
  /** Registers: upper case, only A, X and Y kept in typed order, "A" when none. */
  registers: (v) => typedText(v).toUpperCase().replace(/[^AXY]/g, '') || 'A',
  /** A screen position: a number or a CONST, 0 when it reads as neither. */
  position: (v, b, consts) => {
    const n = resolveProgramNumericValue(typedText(v), consts, 'dec');
    return Number.isInteger(n) ? n : 0;
  },
  /** An address typed in the block's base, kept as four hex digits: the leading decimal digits in dec, the first four hex digits otherwise. */
  hexAddress: (v, b) => {
    const s = typedText(v).trim();
    if (b.base === 'dec') {
      const m = /^\d+/.exec(s);
      return m ? hex4(parseInt(m[0], 10)) : '';
    }
    return s.replace(/[^0-9a-fA-F]/g, '').toUpperCase().slice(0, 4);
  },
  /** A file name the disk drive takes: printable upper case, none of the characters a drive treats apart, at most 16. */
  diskName: (v) => typedText(v).toUpperCase().replace(/[^\x20-\x7e]/g, '').replace(/[",/\\:*?<>|]/g, '').slice(0, 16),
  /** One of two words, the first unless the second is typed. */
  either: (first, second) => (v) => (typedText(v) === second ? second : first),
};
