// Helpers the kind descriptors of every family share.

import { t } from '../../shell/i18n-lookup.js';
import { encodeTextMacro } from '../text-codes.js';
import { parseAddressValue } from '../readers.js';
import { encodeInstruction } from '../directives.js';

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
