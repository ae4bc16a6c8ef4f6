// The block encoder: one layout line to the bytes it puts into the code
// stream, or one error text. The kind table (kinds.js) names the encoder of
// each kind; macro kinds go to their generators through `macroGenerators`.

import { tf } from '../shell/i18n-lookup.js';
import { constsIn } from './consts.js';
import { exceedsExpressionDepth, MAX_EXPRESSION_DEPTH } from './expression.js';
import { getLiveValidationError, hasMacroPlaceholder } from './validation.js';
import { blockKind, blockKinds, invokedMacroName, macroGenerators, registerMacroGenerator } from './kinds.js';
import { none, encodeInstruction } from './directives.js';

const fail = (error) => ({ ok: false, error });

export { macroGenerators, registerMacroGenerator };

/**
 * The bytes of one layout line, given the label map built from the same
 * layout (which carries the CONST values of its program) and the inputs of
 * that layout (`layout.inputs`).
 */
export function compileLineBytes(line, labels, inputs) {
  try {
    const r = encodeLine(line, labels, inputs?.userMacros ?? NO_MACROS);
    // a field deeper than the expression reader goes is why its line failed: say so
    if (!r.ok && line?.block && nestsTooDeep(line.block)) return fail(tf('expressionTooDeep', { limit: MAX_EXPRESSION_DEPTH }));
    return r;
  } catch {
    // a record no editor makes (a foreign or hand-edited file) fails on its own line
    return fail(tf('blockRecordUnreadable', { mnemonic: mnemonicOf(line?.block) }));
  }
}

const mnemonicOf = (b) => (typeof b?.mnemonic === 'string' && b.mnemonic.length <= 32 ? b.mnemonic : '?');

/** Whether any text field of the block nests deeper than the expression reader goes. */
function nestsTooDeep(b) {
  for (const key in b) if (exceedsExpressionDepth(b[key])) return true;
  return false;
}

/** Bytes a line may put into the code stream: all of it fits in 64 KiB. */
const fitsInMemory = (size) => Number.isInteger(size) && size >= 0 && size <= 0x10000;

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
    // the check's own message says what is wrong with the operand
    const invalid = tf('compileInvalidOperand', { mnemonic: b.mnemonic });
    return fail(invalid.includes(error) ? invalid : `${invalid} ${error}`);
  }
  const kind = line.kind === undefined ? blockKind(b) : line.kind;
  // the size was read before the labels: so is its check, with the CONST values alone
  const sizeError = kind !== null ? blockKinds.get(kind)?.sizeCheck?.(b, constsIn(labels)) ?? '' : '';
  if (sizeError) return fail(sizeError);
  if (line.size !== undefined && !fitsInMemory(line.size)) return fail(tf('blockTooLarge', { mnemonic: mnemonicOf(b) }));
  // a block carries one kind flag, so the dispatch order of the kinds never matters
  if (kind) {
    const own = blockKinds.get(kind)?.encode;
    if (own) return own(line, labels);
    const generate = macroGenerators.get(kind);
    if (!generate) return fail(tf('compileMacroNotAvailable', { mnemonic: b.mnemonic }));
    return generate(line, labels);
  }
  if (invokedMacroName(b, userMacros) !== null) return fail(tf('layoutNestedInvoke', { name: b.mnemonic }));
  return encodeInstruction(line, labels);
}
