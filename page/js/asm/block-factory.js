// The block factory: a block of any kind from a catalogue item and the
// palette's choices, and the normalisation of loaded programs, whose
// instruction operands are rebuilt from their raw text.

import { opcodeMap, branchMnemonics, findCatalogueItem } from '../model/catalogue.js';
import { newBlockId } from '../model/blocks.js';
import { buildOperandPreview } from './operands.js';
import { blockKinds } from './kinds.js';

/** The kind row of a catalogue item: the one kind flag the item carries. */
function kindOfItem(item) {
  for (const key in item) if (item[key] === true && blockKinds.has(key)) return blockKinds.get(key);
  return null;
}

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

/** Shallow copies with every instruction operand rebuilt from its raw text, mode and base. */
export function normalizeProgramOperands(blocks) {
  if (!Array.isArray(blocks)) return [];
  return blocks.map((b) => {
    if (!b || typeof b !== 'object') return b;
    const copy = { ...b };
    if (opcodeMap[copy.mnemonic] && copy.addressingMode) {
      if (branchMnemonics.includes(copy.mnemonic) && copy.addressingMode !== 'relative') copy.addressingMode = 'relative';
      const preview = buildOperandPreview(copy.addressingMode, String(copy.rawOperand ?? '').trim(), copy.base || 'hex');
      if (!preview.error) copy.operand = preview.operand;
      copy.validationError = preview.error;
    }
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
