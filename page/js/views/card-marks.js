// The cards' error marks: what the assembly of the whole program says about
// each card's block (an operand naming no label, a line the assembler
// refuses), shown on the card beside its block's own check. It keeps one
// cache: the message of each card as last found and the assembly the cards
// near the view were last marked with. A card made anew has no message until
// it is marked; an assembly kept from that one (an edit of plain
// instructions) marks again only the cards of the lines compiled again, any
// other marks every card near the view anew.

import { doc } from '../model/state.js';
import { getBlockDescription } from './block-texts.js';
import { sharedAssembly, indexLinesAfterFrame } from './assembly-inputs.js';
import { assembledError } from './assembled-errors.js';
import { cardParts, setText, setHidden, setAttr } from './card-template.js';
import { view } from './drawn-list.js';
import { near } from './near-cards.js';

const marks = {
  /** @type {WeakMap<HTMLElement, string>} what the assembly says about each card's block, as last found */
  byCard: new WeakMap(),
  /** the assembly the cards near the view were last marked with */
  assembly: null,
};

/** The message the assembly gave a card's block when it was last marked, or ''. */
export const assembledCardError = (card) => marks.byCard.get(card) ?? '';

/**
 * Writes a card's error: its block's own check, else what the assembly says.
 * The card is marked, its operand field too, the description gives way to
 * the message in the error colour, and a folded card shows the message on its
 * top line.
 */
export function showCardError(card, block, parts, assembled) {
  const message = String(block.validationError ?? '') || assembled;
  card.classList.toggle('has-error', message !== '');
  setText(parts.mark, message ? `⚠ ${message}` : '');
  setHidden(parts.mark, message === '');
  if (message) setAttr(parts.mark, 'title', message);
  else parts.mark.removeAttribute('title');
  parts.desc.classList.toggle('is-error', message !== '');
  setText(parts.desc, message || getBlockDescription(block));
  const input = parts.field.querySelector('input[data-field="rawOperand"]') ?? card.querySelector('.block-controls input[data-field="rawOperand"]');
  if (input) {
    input.classList.toggle('is-invalid', message !== '');
    if (message) setAttr(input, 'aria-invalid', 'true');
    else input.removeAttribute('aria-invalid');
  }
}

export function markCard(assembly, card) {
  if (!card.isConnected || card.hasAttribute('data-pending') || !card.firstElementChild) return;
  const index = Number(card.dataset.index);
  const block = doc.program[index];
  if (!block || String(block.id ?? '') !== card.dataset.blockId) return;
  const error = assembledError(assembly, block, index);
  marks.byCard.set(card, error);
  showCardError(card, block, cardParts(card), error);
}

let marksDue = false;

/**
 * Marks the cards near the visible part with what the program's assembly
 * says about them, once the edit that asked has refreshed the views (the
 * assembly is then the program's own). Cards farther away are marked when
 * they come near.
 */
export function scheduleCardMarks() {
  if (marksDue) return;
  marksDue = true;
  queueMicrotask(() => {
    marksDue = false;
    markNearCards();
  });
}

function markNearCards() {
  if (!doc.program.length || !view.list?.isConnected) return;
  const assembly = sharedAssembly();
  const all = !near.watcher;
  const before = marks.assembly;
  marks.assembly = assembly;
  // kept from that one with its labels and the other lines' bytes (edits of plain
  // instructions): only the cards of the lines compiled again can read otherwise
  if (before && assembly.previous === before && assembly.labels === before.labels && assembly.changed) {
    const { lines } = assembly.layout;
    for (const i of assembly.changed) {
      const card = view.cardById.get(String(lines[i].block.id));
      if (card && (all || near.indexes.has(Number(card.dataset.index)))) markCard(assembly, card);
    }
    return;
  }
  for (const [i, card] of view.cardByIndex) if (all || near.indexes.has(i)) markCard(assembly, card);
  // the layout's index of lines by block, which the next keystroke's assembly starts from,
  // is made after the frame that shows the edit
  indexLinesAfterFrame(assembly.layout, () => marks.assembly?.layout === assembly.layout);
}
