// Block records: their ids, the default ORG block and the emptiness test.
// Blocks of a catalogue item are made in asm/block-factory.js.

import { doc } from './state.js';

/** A random version-4 UUID in lower case. */
export function newBlockId() {
  const c = globalThis.crypto;
  if (c?.randomUUID) {
    try {
      return c.randomUUID();
    } catch {
      // not a secure context: build it from random bytes below
    }
  }
  const b = new Uint8Array(16);
  if (c?.getRandomValues) c.getRandomValues(b);
  else for (let i = 0; i < 16; i++) b[i] = Math.floor(Math.random() * 256);
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = [...b].map((x) => x.toString(16).padStart(2, '0')).join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

let transientCount = 0;

/**
 * An id for a block that lives only inside one build (a macro body's copy, a synthetic label): unique for
 * the page's lifetime and never equal to a stored block's UUID, at a fraction of a UUID's cost.
 */
export function newTransientId() {
  transientCount += 1;
  return `~${transientCount.toString(36)}`;
}

export function makeDefaultOrgBlock() {
  return {
    id: newBlockId(),
    category: 'Makrok',
    mnemonic: 'ORG',
    operand: '',
    rawOperand: '',
    description: 'Fordítási cím beállítása',
    addressingMode: 'implied',
    base: 'hex',
    validationError: '',
    collapsed: false,
    isOrgMacro: true,
    orgAddress: '0801',
  };
}

const EMPTY_KINDS = ['isOrgMacro', 'isRegionMacro', 'isEndRegionMacro', 'isComment', 'isDefineMacro'];

export function isProgramEmpty(blocks = doc.program) {
  const list = blocks || [];
  if (!list.some((b) => b?.isOrgMacro)) return true;
  return list.every((b) => EMPTY_KINDS.some((f) => b?.[f]));
}

const identical = (a, b) => a === b;

/**
 * Where two lists (of blocks, of their texts, of layout lines) differ,
 * compared item by item from both ends: `head` items alike before the run,
 * `tail` alike after it; null when the lists are alike. Items are alike when
 * they are the same, or as `alike(before item, after item)` says, and at the
 * end as `alikeAtEnd` says (items after an insertion may differ by a shift).
 */
export function changedRun(before, after, alike = identical, alikeAtEnd = alike) {
  const most = Math.min(before.length, after.length);
  let head = 0;
  while (head < most && alike(before[head], after[head])) head++;
  if (head === before.length && head === after.length) return null;
  let tail = 0;
  while (tail < most - head && alikeAtEnd(before[before.length - 1 - tail], after[after.length - 1 - tail])) tail++;
  return { head, tail };
}
