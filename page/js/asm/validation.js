// Live validation of a block as the cards and the encoder see it: the
// instruction operand is checked again, macro placeholders inside a macro
// body are left for the invocation.

import { opcodeMap, opcodeIndex } from '../model/catalogue.js';
import { tf } from '../shell/i18n-lookup.js';
import { operandError } from './operands.js';
import { undefinedOperandName } from './readers.js';

const PLACEHOLDER_RE = /\{[A-Za-z_][A-Za-z0-9_]*\}/;
export const hasMacroPlaceholder = (text) => PLACEHOLDER_RE.test(String(text ?? ''));

export function getLiveValidationError(block) {
  if (block && (opcodeIndex.has(block.mnemonic) || opcodeMap[block.mnemonic]) && block.addressingMode) {
    if ((block._macroSourceBlock || block._fromMacroDef) && hasMacroPlaceholder(block.rawOperand)) {
      block.validationError = '';
      return '';
    }
    const error = operandError(block.addressingMode, block.rawOperand ?? '', block.base || 'hex');
    // written only when it changes: a build leaves the records of a correct program untouched
    if (block.validationError !== error) block.validationError = error;
    return error;
  }
  return block?.validationError || '';
}


/**
 * The message for an instruction whose operand names what neither a label
 * of `labels` nor a CONST defines, or ''. The operand check alone cannot see
 * this: it needs the labels of the whole program.
 */
export function undefinedNameError(block, labels) {
  if (!block || !opcodeMap[block.mnemonic] || !block.addressingMode || block.addressingMode === 'implied') return '';
  if ((block._macroSourceBlock || block._fromMacroDef) && hasMacroPlaceholder(block.rawOperand)) return '';
  const name = undefinedOperandName(block.rawOperand, labels, block.base || 'hex');
  return name === null ? '' : tf('undefinedLabel', { label: name });
}
