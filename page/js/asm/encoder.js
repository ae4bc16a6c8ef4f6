// The block encoder: one layout line to the bytes it puts into the code
// stream, or one error text. The kind table (kinds.js) names the encoder of
// each kind; macro kinds go to their generators through `macroGenerators`.

import { tf } from '../shell/i18n-lookup.js';
import { withProgramConsts } from './numbers.js';
import { getLiveValidationError, hasMacroPlaceholder } from './validation.js';
import { getSizeError } from './sizes.js';
import { blockKind, blockKinds, macroGenerators, registerMacroGenerator } from './kinds.js';
import { none, encodeInstruction } from './directives.js';

const fail = (error) => ({ ok: false, error });

export { macroGenerators, registerMacroGenerator };

/**
 * The bytes of one layout line, given the label map built from the same
 * layout and the inputs of that layout (`layout.inputs`).
 */
export function compileLineBytes(line, labels, inputs) {
  return withProgramConsts(inputs?.program, () => encodeLine(line, labels, inputs?.userMacros ?? NO_MACROS));
}

const NO_MACROS = new Map();

function encodeLine(line, labels, userMacros) {
  const b = line?.block;
  if (!b || line.conditionallySkipped || b._isMacroInvokeHeader || b._macroSourceBlock) return none();
  if (b.isMacroInvoke) {
    const name = String(b.invokeMacroName ?? '');
    // a defined macro reaches here only from inside a macro body or an included file
    if (name && userMacros.has(name)) return fail(tf('layoutNestedInvoke', { name }));
    return fail(tf('compileUnknownMacro', { name: name || '?' }));
  }
  if (b._fromMacroDef && hasMacroPlaceholder(b.rawOperand)) return none();
  if (b.isLabel || b.isComment || b.isAnonymousLabel || b.isBlankLine) return none();
  const error = getLiveValidationError(b);
  if (error) {
    if (hasMacroPlaceholder(b.rawOperand)) return fail(tf('compileUnresolvedMacroParam', { mnemonic: b.mnemonic, operand: b.rawOperand }));
    return fail(tf('compileInvalidOperand', { mnemonic: b.mnemonic }));
  }
  const sizeError = getSizeError(b);
  if (sizeError) return fail(sizeError);
  // a block carries one kind flag, so the dispatch order of the kinds never matters
  const kind = blockKind(b);
  if (kind) {
    const own = blockKinds.get(kind)?.encode;
    if (own) return own(line, labels);
    const generate = macroGenerators.get(kind);
    if (!generate) return fail(tf('compileMacroNotAvailable', { mnemonic: b.mnemonic }));
    return generate(line, labels);
  }
  if (typeof b.mnemonic === 'string' && userMacros.has(b.mnemonic)) return fail(tf('layoutNestedInvoke', { name: b.mnemonic }));
  return encodeInstruction(line, labels);
}
