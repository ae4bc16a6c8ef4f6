// The block list as the last render drew it. It keeps one cache: the card of
// each program index and of each block id, the list and the blocks the cards
// were drawn from, how many cards it shows and how they stand (in runs, lazy
// runs), and the REGION pairs of the program they show. A whole render starts
// it anew; a change made in place (list-patch.js) and a far run drawn when it
// comes near (block-cards.js) bring it up to date.

import { isRegionOpen, isRegionClose } from './block-regions.js';

export const view = {
  /** @type {Map<number, HTMLElement>} card of each program index */
  cardByIndex: new Map(),
  /** @type {Map<string, HTMLElement>} card of each block id */
  cardById: new Map(),
  /** REGION index -> matching ENDREGION index, and back */
  regionMatch: new Map(),
  endRegionMatch: new Map(),
  /** the list the last render drew into, its blocks in program order, and how */
  list: null,
  blocks: null,
  /** cards drawn (blocks neither hidden nor blank), and whether they stand in runs */
  shown: 0,
  runs: false,
  /** whether runs far from view hold no cards (see LAZY_FROM) */
  lazyList: false,
  /** counts the cards made after a render (a run drawn when it came near) */
  drawnCount: 0,
};

/** Forgets the cards drawn before: a whole render draws them anew. */
export function forgetCards() {
  view.cardByIndex = new Map();
  view.cardById = new Map();
  view.drawnCount += 1;
  view.blocks = null;
}

/** Pairs every REGION with its ENDREGION in one pass (depth counting both ways gives the same pairs). */
export function matchRegions(program) {
  const open = [];
  view.regionMatch = new Map();
  view.endRegionMatch = new Map();
  program.forEach((b, i) => {
    if (isRegionOpen(b)) open.push(i);
    else if (isRegionClose(b) && open.length) {
      const r = open.pop();
      view.regionMatch.set(r, i);
      view.endRegionMatch.set(i, r);
    }
  });
}

/** The card of a block id if it is made (see cardOfBlock), else null. */
export const drawnCardOfBlock = (id) => view.cardById.get(id) ?? null;

/** A count that changes whenever cards are made outside a render (a far run drawn). */
export const cardsDrawnCount = () => view.drawnCount;
