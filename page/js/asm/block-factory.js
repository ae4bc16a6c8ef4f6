// The block factory: a block of any kind from a catalogue item and the
// palette's choices, and the normalisation of loaded programs, whose
// instruction operands are rebuilt from their raw text.

import { opcodeMap, branchMnemonics, findCatalogueItem } from '../model/catalogue.js';
import { newBlockId } from '../model/blocks.js';
import { t, tf } from '../shell/i18n-lookup.js';
import { buildOperandPreview } from './operands.js';
import { kindOfItem, kindOf } from './kinds.js';
import { ProgramConsts } from './consts.js';
import { expressionDepthError } from './expression.js';

/**
 * A new block for a catalogue item. `palette` ({category, text, mode, base,
 * userMacros}) holds the palette's current choices, read by the caller, and
 * the macros an INVOKE block may name.
 */
export function createBlockFromMnemonic(item, palette = {}) {
  const p = { ...palette };
  p.text = String(p.text ?? '').trim();
  p.base = p.base || 'hex';
  const id = newBlockId();
  const block = {
    id,
    category: p.category ?? '',
    mnemonic: item.mnemonic,
    operand: '',
    rawOperand: '',
    description: item.description ?? '',
    addressingMode: 'implied',
    base: 'hex',
    validationError: '',
    collapsed: true,
  };
  const defaults = item.mnemonic in opcodeMap ? null : kindOfItem(item)?.defaults;
  if (defaults && item.modes?.length === 1 && item.modes[0] === 'implied') {
    return Object.assign(block, defaults(p, id, item.runtimeIfReg));
  }
  const modes = item.modes || Object.keys(opcodeMap[item.mnemonic] || {});
  const mode = modes.includes(p.mode) ? p.mode : modes[0] || 'implied';
  const preview = buildOperandPreview(mode, p.text, p.base);
  return Object.assign(block, {
    addressingMode: mode,
    rawOperand: p.text,
    operand: preview.operand,
    validationError: preview.error,
    base: p.base,
  });
}

/**
 * A copy of a loaded record whose fields can all be read as text: a field
 * holding an object that cannot be (a foreign file's {"toString": null}) is
 * emptied. Lists (included blocks, file bytes) stay as they are.
 */
function readableCopy(b) {
  const copy = { ...b };
  for (const key in copy) {
    const v = copy[key];
    if (v === null || typeof v !== 'object' || Array.isArray(v)) continue;
    try {
      String(v);
    } catch {
      copy[key] = '';
    }
  }
  return copy;
}

/**
 * The card check of a loaded block's kind fields, its CONST names read in
 * `consts`: a message, "" when they are right, or null for a kind without one
 * (its stored message stays). A record the check cannot read gets a message too.
 */
export function checkKindFields(block, consts = null) {
  for (const key in block) {
    const deep = expressionDepthError(block[key]);
    if (deep) return deep;
  }
  const check = kindOf(block)?.check;
  if (!check) return null;
  try {
    return check(block, consts);
  } catch {
    const mnemonic = typeof block.mnemonic === 'string' && block.mnemonic.length <= 32 ? block.mnemonic : '?';
    return tf('blockRecordUnreadable', { mnemonic });
  }
}

/**
 * Shallow copies with every instruction operand rebuilt from its raw text,
 * mode and base, and the card checks run again on every other block, so that
 * a stored empty message is never taken on trust. With `from` and `to`, those
 * of the blocks only, read with the CONST values of all of them (an index of
 * which is kept on `holder` from one part to the next).
 */
export function normalizeProgramOperands(blocks, from = 0, to = undefined, holder = null) {
  if (!Array.isArray(blocks)) return [];
  const part = from || to !== undefined ? blocks.slice(from, to) : blocks;
  let consts = holder?.table;
  if (consts?.blocks !== blocks) {
    consts = new ProgramConsts(blocks);
    if (holder) holder.table = consts;
  }
  return part.map((b) => {
    if (!b || typeof b !== 'object') return b;
    const copy = readableCopy(b);
    if (opcodeMap[copy.mnemonic] && copy.addressingMode) {
      if (branchMnemonics.includes(copy.mnemonic) && copy.addressingMode !== 'relative') copy.addressingMode = 'relative';
      const preview = buildOperandPreview(copy.addressingMode, String(copy.rawOperand ?? '').trim(), copy.base || 'hex');
      if (!preview.error) copy.operand = preview.operand;
      copy.validationError = preview.error;
      return copy;
    }
    const error = checkKindFields(copy, consts);
    if (error !== null) copy.validationError = error;
    else if (copy.validationError !== undefined && typeof copy.validationError !== 'string') copy.validationError = copy.validationError ? t('invalidOperand') : '';
    return copy;
  });
}

export function collapseLoadedProgram(blocks) {
  const list = normalizeProgramOperands(blocks).map((b) => (b && typeof b === 'object' ? { ...b, collapsed: true } : b));
  for (const b of list) if (b?.isRegionMacro) b.regionCollapsed = true;
  for (const b of list) {
    if (b?.isNextMacro && b.nextLabel) {
      const loop = list.find((x) => x?.isLoopMacro && x.loopLabel === b.nextLabel);
      if (loop) b.nextReg = loop.loopReg || 'X';
    } else if (b?.isEndfMacro && b.nextLabel) {
      const f = list.find((x) => x?.isForMacro && x.loopLabel === b.nextLabel);
      if (f) {
        b.nextReg = f.loopReg || 'X';
        b.nextCount = f.loopCount || '0A';
      }
    }
  }
  return list;
}

export function getAsmDisplayOperand(block) {
  if (block?.rawOperand && block.addressingMode) {
    const p = buildOperandPreview(block.addressingMode, block.rawOperand, block.base || 'hex');
    if (!p.error) return p.operand;
  }
  return block?.operand || '';
}

/** The ENDREGION block that closes a region, the same whichever path makes it (palette, copy, import). */
export function makeEndRegionBlock() {
  return createBlockFromMnemonic(findCatalogueItem('ENDREGION').item, { category: 'Szerkezet', text: '', mode: 'implied', base: 'hex' });
}
