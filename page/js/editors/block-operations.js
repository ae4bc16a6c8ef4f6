// The structural operations on the active document's block list: insert,
// delete, move, reorder, folding, the selection and the block clipboard.
// Each works on `doc.program` in place, marks the document changed where the
// program changed, rebuilds the macro table and re-renders the list through
// the block views' entry points.

import { doc } from '../model/state.js';
import { newBlockId } from '../model/blocks.js';
import { parseUserMacros } from '../model/user-macros.js';
import { makeEndRegionBlock } from '../asm/block-factory.js';
import { LOOP_COUNT_DEFAULT } from '../asm/macros/flow.js';
import { call } from '../shell/hooks.js';
import { editorOf, editorShown } from '../shell/editors.js';
import { t } from '../shell/i18n.js';
import { cardOfBlock, drawnCardOfBlock } from '../views/block-list.js';
import { _blockDrawMinimap } from '../views/minimap-panes.js';
import { markTabDirty } from '../docs/tabs.js';

const isInt = (v) => Number.isInteger(v);
const validIndex = (i) => isInt(i) && i >= 0 && i < doc.program.length;
// the block editor's list, as registered
const blockList = () => editorOf('block');
const inOtherEditor = () => editorShown('expert') === true || editorShown('nq') === true;

function changed() {
  markTabDirty();
}

/** `change` tells the list which splice of the program it shows: {at, removed, added}. */
function rebuildAndRender(change) {
  parseUserMacros();
  blockList()?.render(change);
}

/** A deep copy of a block that still carries the original's id. */
export function cloneBlock(block) {
  try {
    return structuredClone(block);
  } catch {
    // a record holding something that cannot be cloned (a function): its data survives as JSON
    return JSON.parse(JSON.stringify(block));
  }
}

/** Inserts `items` at `at` in place with one splice (in slices for very long lists). */
function spliceIn(list, at, items) {
  const SLICE = 20000;
  if (items.length <= SLICE) {
    list.splice(at, 0, ...items);
    return;
  }
  const tail = list.splice(at);
  for (let k = 0; k < items.length; k += SLICE) list.push(...items.slice(k, k + SLICE));
  for (let k = 0; k < tail.length; k += SLICE) list.push(...tail.slice(k, k + SLICE));
}

/**
 * Removes every block whose id is in `ids`, in place; returns the splice it
 * made when the removed blocks stood together ({at, removed, added: 0}), else null.
 */
function removeIds(ids) {
  const program = doc.program;
  let w = 0;
  let first = -1;
  let last = -1;
  for (let r = 0; r < program.length; r++) {
    const b = program[r];
    if (!ids.has(b?.id)) program[w++] = b;
    else {
      if (first < 0) first = r;
      last = r;
    }
  }
  const removed = program.length - w;
  program.length = w;
  return removed && last - first + 1 === removed ? { at: first, removed, added: 0 } : null;
}

// ---------------------------------------------------------------- regions

export const isRegionBlock = (b, loose) => Boolean(b?.isRegionMacro || (loose && b?.mnemonic === 'REGION'));
const isEndRegionBlock = (b, loose) => Boolean(b?.isEndRegionMacro || (loose && b?.mnemonic === 'ENDREGION'));

/**
 * The index of the ENDREGION that closes the REGION at `index`, or -1. The
 * keyboard clipboard knows blocks by their flags; the menu (`loose`) also by
 * their mnemonic.
 */
export function regionEnd(program, index, loose = false) {
  let depth = 0;
  for (let i = index; i < program.length; i++) {
    if (isRegionBlock(program[i], loose)) depth += 1;
    else if (isEndRegionBlock(program[i], loose)) {
      depth -= 1;
      if (depth === 0) return i;
    }
  }
  return -1;
}

/** A deep copy of the REGION at `index` and its group (keyboard: the REGION alone when unmatched). */
export function _handleRegionClipboard(index) {
  const program = doc.program;
  const end = regionEnd(program, index);
  return (end < 0 ? [program[index]] : program.slice(index, end + 1)).map(cloneBlock);
}

/** The menu's copy of a region group: an unmatched REGION is closed with a new ENDREGION. */
export function regionGroupCopy(index) {
  const program = doc.program;
  const end = regionEnd(program, index, true);
  if (end < 0) return [cloneBlock(program[index]), makeEndRegionBlock()];
  return program.slice(index, end + 1).map(cloneBlock);
}

// ---------------------------------------------------------------- fresh copies

const idSuffix = (id) => String(id).replace(/-/g, '').slice(0, 8);

// the run-time structures whose labels are made from their own id, and the fields the closing blocks share
const RUNTIME_LABELS = [
  ['isRuntimeIfMacro', [['runtimeIfElseLabel', '_if_else_'], ['runtimeIfEndLabel', '_if_end_']]],
  ['isRuntimeWhileMacro', [['whileStartLabel', '_while_start_'], ['whileEndLabel', '_while_end_']]],
  ['isRuntimeRepeatMacro', [['repeatStartLabel', '_repeat_start_']]],
];
const RUNTIME_FIELDS = ['runtimeIfElseLabel', 'runtimeIfEndLabel', 'whileStartLabel', 'whileEndLabel', 'repeatStartLabel'];

function smallestFree(prefix, taken) {
  let n = 1;
  while (taken.has(`${prefix}${n}`)) n += 1;
  return `${prefix}${n}`;
}

/**
 * Gives pasted copies labels of their own. A copied IF/WHILE/REPEAT takes
 * labels made from its new id, and the ELSE/ENDIF/ENDW/UNTIL copies of the
 * same paste follow it; otherwise the original's branches would land in the
 * copy, since the label map keeps the last definition. A copied LOOP/FOR whose
 * label the program already has takes the next free one, its NEXT/ENDF
 * copies following; a label the program lacks is kept.
 */
function relabelCopies(copies, program) {
  const runtime = new Map();
  for (const c of copies) {
    for (const [flag, fields] of RUNTIME_LABELS) {
      if (!c[flag]) continue;
      for (const [field, prefix] of fields) {
        const fresh = `${prefix}${idSuffix(c.id)}`;
        if (typeof c[field] === 'string' && c[field] !== '') runtime.set(c[field], fresh);
        c[field] = fresh;
      }
    }
  }
  const inProgram = new Set();
  for (const b of program) if ((b?.isLoopMacro || b?.isForMacro) && b.loopLabel) inProgram.add(b.loopLabel);
  const taken = new Set(inProgram);
  for (const c of copies) if ((c.isLoopMacro || c.isForMacro) && c.loopLabel) taken.add(c.loopLabel);
  const loops = new Map();
  for (const c of copies) {
    if (!c.isLoopMacro && !c.isForMacro) {
      if ((c.isNextMacro || c.isEndfMacro) && loops.has(c.nextLabel)) c.nextLabel = loops.get(c.nextLabel);
      for (const field of RUNTIME_FIELDS) if (runtime.has(c[field])) c[field] = runtime.get(c[field]);
      continue;
    }
    if (!c.loopLabel || !inProgram.has(c.loopLabel)) {
      loops.delete(c.loopLabel);
      continue;
    }
    const fresh = smallestFree(c.isForMacro ? 'for' : 'loop', taken);
    taken.add(fresh);
    loops.set(c.loopLabel, fresh);
    c.loopLabel = fresh;
  }
}

/**
 * Copies of clipboard blocks ready to insert into `program`: deep, with fresh
 * ids and labels of their own; a leading REGION is renamed "copy of …" (the
 * first name no REGION of the program carries) and unfolded.
 */
export function freshCopies(blocks, program = doc.program) {
  const copies = blocks.filter((b) => b && typeof b === 'object').map((b) => {
    const c = cloneBlock(b);
    c.id = newBlockId();
    return c;
  });
  const first = copies[0];
  if (first?.isRegionMacro) {
    const names = new Set();
    for (const b of program) if (b?.isRegionMacro) names.add(b.regionName);
    const wanted = `copy of ${first.regionName || 'region'}`;
    let name = wanted;
    for (let n = 2; names.has(name); n++) name = `${wanted} ${n}`;
    first.regionName = name;
    first.regionCollapsed = false;
    first.collapsed = false;
  }
  relabelCopies(copies, program);
  return copies;
}

// ---------------------------------------------------------------- insert, delete, move

function lastBefore(program, index, test) {
  for (let i = Math.min(index, program.length) - 1; i >= 0; i--) if (test(program[i])) return program[i];
  return null;
}

/** The nearest block above `index` that `open` marks and no `close` block in between has matched. */
function nearestUnmatched(program, index, open, close) {
  let depth = 0;
  for (let i = Math.min(index, program.length) - 1; i >= 0; i--) {
    const b = program[i];
    if (close(b)) depth += 1;
    else if (open(b)) {
      if (depth === 0) return b;
      depth -= 1;
    }
  }
  return null;
}

/** A NEXT or ENDF takes its LOOP's or FOR's register; an ENDF the FOR's count too, in the FOR's base, so that it reads it alike. */
export function closeLike(closer, loop) {
  closer.nextReg = loop.loopReg || 'X';
  if (closer.isEndfMacro) {
    closer.nextCount = loop.loopCount || LOOP_COUNT_DEFAULT;
    closer.base = loop.base || 'hex';
  }
}

/** Names a new loop block and links a closing block to the structure above it. */
function linkNewBlock(program, index, block) {
  if (block.isLoopMacro && !block.loopLabel) {
    const taken = new Set(program.filter((b) => b?.isLoopMacro).map((b) => b.loopLabel));
    block.loopLabel = smallestFree('loop', taken);
  } else if (block.isNextMacro && !block.nextLabel) {
    const loop = lastBefore(program, index, (b) => b?.isLoopMacro);
    if (loop) {
      block.nextLabel = loop.loopLabel;
      closeLike(block, loop);
    }
  } else if (block.isForMacro && !block.loopLabel) {
    const taken = new Set(program.filter((b) => b?.isForMacro || b?.isLoopMacro).map((b) => b.loopLabel));
    block.loopLabel = smallestFree('for', taken);
  } else if (block.isEndfMacro && !block.nextLabel) {
    const loop = lastBefore(program, index, (b) => b?.isForMacro);
    if (loop) {
      block.nextLabel = loop.loopLabel;
      closeLike(block, loop);
    }
  } else if (block.isRuntimeEndwMacro && !block.whileStartLabel) {
    // the palette's ENDW carries no labels: without them no WHILE…ENDW could assemble
    const w = nearestUnmatched(program, index, (b) => b?.isRuntimeWhileMacro, (b) => b?.isRuntimeEndwMacro);
    if (w) {
      block.whileStartLabel = w.whileStartLabel;
      block.whileEndLabel = w.whileEndLabel;
    }
  } else if (block.isRuntimeUntilMacro && !block.repeatStartLabel) {
    const r = nearestUnmatched(program, index, (b) => b?.isRuntimeRepeatMacro, (b) => b?.isRuntimeUntilMacro);
    if (r) block.repeatStartLabel = r.repeatStartLabel;
  } else if ((block.isElseMacro || block.isEndIfMacro) && !block.runtimeIfEndLabel) {
    linkRuntimeIfClose(program, index, block);
  }
}

/**
 * The palette's one ELSE and ENDIF: below an open run-time IF they become
 * that IF's own, as the text reader reads `.else` and `.endif`; elsewhere
 * they stay conditional assembly's.
 */
function linkRuntimeIfClose(program, index, block) {
  const open = nearestUnmatched(program, index, (b) => b?.isRuntimeIfMacro, (b) => b?.isRuntimeEndIfMacro);
  if (!open) return;
  const labels = { runtimeIfElseLabel: open.runtimeIfElseLabel, runtimeIfEndLabel: open.runtimeIfEndLabel };
  const ours = (b) => b?.runtimeIfEndLabel === labels.runtimeIfEndLabel;
  if (block.isElseMacro) {
    delete block.isElseMacro;
    Object.assign(block, { isRuntimeElseMacro: true }, labels);
    // an ENDIF already below no longer places the ELSE's label itself
    const endif = program.slice(index).find((b) => b?.isRuntimeEndIfMacro && ours(b));
    if (endif) endif.hasElse = true;
  } else {
    delete block.isEndIfMacro;
    const start = program.indexOf(open);
    const hasElse = program.slice(start + 1, index).some((b) => b?.isRuntimeElseMacro && ours(b));
    Object.assign(block, { isRuntimeEndIfMacro: true, hasElse }, labels);
  }
}

/** Inserts `block` at `index` (0 to the length), naming and linking loops; the caller selects it. */
export function insertBlock(index, block) {
  const program = doc.program;
  if (!block || typeof block !== 'object' || !isInt(index) || index < 0 || index > program.length) return;
  changed();
  linkNewBlock(program, index, block);
  program.splice(index, 0, block);
  const operand = globalThis.document?.getElementById('operand-input');
  if (operand) operand.value = '';
  call('updateMnemonicDescription');
  rebuildAndRender({ at: index, removed: 0, added: 1 });
}

/** Removes the block at `index`; a REGION goes alone. */
export function deleteBlock(index) {
  if (!validIndex(index)) return;
  changed();
  doc.program.splice(index, 1);
  rebuildAndRender({ at: index, removed: 1, added: 0 });
}

/** Swaps the block at `index` with its neighbour `offset` (-1 or +1) away. */
export function moveBlock(index, offset) {
  const target = index + offset;
  if (!validIndex(index) || !validIndex(target) || Math.abs(offset) !== 1) return;
  const program = doc.program;
  [program[index], program[target]] = [program[target], program[index]];
  changed();
  rebuildAndRender({ at: Math.min(index, target), removed: 2, added: 2 });
}

/** Moves the block at `source` to the drop position `drop` (0 to the length). */
export function reorderBlock(source, drop) {
  const program = doc.program;
  if (!validIndex(source) || !isInt(drop) || drop < 0 || drop > program.length) return;
  if (drop === source || drop === source + 1) {
    blockList()?.render();
    return;
  }
  const [block] = program.splice(source, 1);
  const to = source < drop ? drop - 1 : drop;
  program.splice(to, 0, block);
  changed();
  // the blocks from the source to the target changed places
  const at = Math.min(source, to);
  const span = Math.abs(source - to) + 1;
  rebuildAndRender({ at, removed: span, added: span });
}

// ---------------------------------------------------------------- folding

function cardAt(index) {
  const block = doc.program[index];
  const card = block ? cardOfBlock(block.id) : null;
  return card?.isConnected && card.dataset.index === String(index) ? card : null;
}

/** Folds or unfolds one card; a rendered card changes in place. */
export function toggleBlockCollapsed(index) {
  if (!validIndex(index)) return;
  const block = doc.program[index];
  block.collapsed = !block.collapsed;
  const card = cardAt(index);
  if (!card) {
    blockList()?.render();
    return;
  }
  card.dataset.collapsed = block.collapsed ? 'true' : 'false';
  const toggle = card.querySelector('.collapse-toggle');
  if (toggle) {
    toggle.textContent = block.collapsed ? '▸' : '▾';
    toggle.setAttribute('aria-label', t(block.collapsed ? 'expand' : 'collapse'));
    toggle.removeAttribute('title');
  }
  globalThis.requestAnimationFrame?.(() => _blockDrawMinimap());
}

/** Folds or unfolds a REGION; the text editor refreshes its own view in text mode. */
export function toggleRegionCollapsed(index) {
  if (!validIndex(index)) return;
  const block = doc.program[index];
  block.regionCollapsed = !block.regionCollapsed;
  block.collapsed = block.regionCollapsed;
  if (!editorShown('expert')) blockList()?.render();
}

function setAllCollapsed(on) {
  for (const b of doc.program) {
    if (!b) continue;
    b.collapsed = on;
    if (b.isRegionMacro) b.regionCollapsed = on;
  }
  blockList()?.render();
}
export const collapseAllBlocks = () => setAllCollapsed(true);
export const expandAllBlocks = () => setAllCollapsed(false);

// ---------------------------------------------------------------- selection

export const getSelectedBlockIds = () => [...doc.selectedBlockIds];

/**
 * Marks the cards of the selected blocks (a card made later is marked then);
 * with `made`, an element whose cards were just made, only those: no other
 * card changed.
 */
export function _renderBlockSelection(made = null) {
  const ids = doc.selectedBlockIds;
  if (made) {
    for (const card of made.children) if (ids.has(card.dataset.blockId)) card.classList.add('asm-block--selected');
    return;
  }
  const list = globalThis.document?.getElementById('program-list');
  for (const card of list?.querySelectorAll('.asm-block--selected') ?? []) {
    if (!ids.has(card.dataset.blockId)) card.classList.remove('asm-block--selected');
  }
  for (const id of ids) drawnCardOfBlock(id)?.classList.add('asm-block--selected');
}

/** Makes the selection exactly `ids` with the given anchor; the cards are left as they are. */
function selectIds(ids, anchorIndex) {
  const set = new Set();
  for (const id of Array.isArray(ids) ? ids : []) if (typeof id === 'string') set.add(id);
  doc.selectedBlockIds = set;
  doc.selectedBlockId = set.size ? set.values().next().value : null;
  doc.selectionAnchorIndex = isInt(anchorIndex) ? anchorIndex : -1;
}

/** Makes the selection exactly `ids` with the given anchor, then marks the cards. */
export function _setBlockSelection(ids, anchorIndex = -1) {
  selectIds(ids, anchorIndex);
  _renderBlockSelection();
}

export function clearBlockSelection() {
  doc.selectedBlockIds = new Set();
  doc.selectedBlockId = null;
  doc.selectionAnchorIndex = -1;
}

/** A click on a card: Shift takes the range from the anchor, Ctrl/Meta flips one block, else one block alone. */
export function _selectBlockFromPointer(blockId, event) {
  const program = doc.program;
  const index = program.findIndex((b) => b?.id === blockId);
  if (index < 0) return;
  const anchor = doc.selectionAnchorIndex;
  if (event?.shiftKey && isInt(anchor) && anchor >= 0 && anchor < program.length) {
    const [lo, hi] = anchor < index ? [anchor, index] : [index, anchor];
    _setBlockSelection(program.slice(lo, hi + 1).map((b) => b?.id), anchor);
  } else if (event?.ctrlKey || event?.metaKey) {
    const ids = [...doc.selectedBlockIds];
    const next = ids.includes(blockId) ? ids.filter((id) => id !== blockId) : [...ids, blockId];
    _setBlockSelection(next, index);
  } else {
    _setBlockSelection([blockId], index);
  }
  blockList()?.selectBlock(blockId, event, true);
}

/** Program indices of the selected blocks, in program order. */
export function selectedIndices() {
  const ids = doc.selectedBlockIds;
  const out = [];
  if (!ids.size) return out;
  doc.program.forEach((b, i) => {
    if (ids.has(b?.id)) out.push(i);
  });
  return out;
}

// ---------------------------------------------------------------- clipboard

// The block clipboard: one block, a list, or null. It belongs to the page, so
// it outlives a tab switch, and is never saved.
let copiedBlock = null;

export const getCopiedBlock = () => copiedBlock;
export function setCopiedBlock(value) {
  copiedBlock = value ?? null;
}
/** The clipboard as a list (empty when it holds nothing). */
export const copiedList = () => (copiedBlock === null ? [] : Array.isArray(copiedBlock) ? copiedBlock : [copiedBlock]);

/** Inserts fresh copies of `blocks` at `at`, selects them and renders once. */
export function insertCopies(blocks, at) {
  const program = doc.program;
  const copies = freshCopies(blocks, program);
  if (!copies.length) return [];
  const where = Math.max(0, Math.min(isInt(at) ? at : program.length, program.length));
  changed();
  spliceIn(program, where, copies);
  parseUserMacros();
  // the render marks the new cards selected
  selectIds(copies.map((c) => c.id), where);
  blockList()?.render({ at: where, removed: 0, added: copies.length });
  return copies;
}

/** Removes the program blocks whose ids `blocks` carry (copies keep them), then clears the selection. */
export function removeBlocks(blocks) {
  changed();
  const change = removeIds(new Set(blocks.map((c) => c?.id)));
  parseUserMacros();
  clearBlockSelection();
  blockList()?.render(change);
}

/** Ctrl+C / Ctrl+X: the selected blocks, or a lone REGION's whole group, to the clipboard. */
export function _copySelectedBlocks(cut = false) {
  if (inOtherEditor()) return;
  const indices = selectedIndices();
  if (!indices.length) return;
  const program = doc.program;
  const first = program[indices[0]];
  const source = indices.length === 1 && first.isRegionMacro ? _handleRegionClipboard(indices[0])
    : indices.map((i) => cloneBlock(program[i]));
  copiedBlock = source.length > 1 || first.isRegionMacro ? source : source[0];
  if (cut) removeBlocks(source);
}

/** Ctrl+V: fresh copies after the last selected block (or at the end), selected. */
export function _pasteCopiedBlocks() {
  if (inOtherEditor()) return;
  const list = copiedList();
  if (!list.length) return;
  const indices = selectedIndices();
  insertCopies(list, indices.length ? indices[indices.length - 1] + 1 : doc.program.length);
}
