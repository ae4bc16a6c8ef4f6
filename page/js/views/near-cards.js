// Which cards of the block list are near its visible part. It keeps one
// cache: the list's watcher and the program indexes of the cards it last
// reported near, started anew when a render draws into another list (and
// shifted by a change made in place, list-patch.js).

import { view } from './drawn-list.js';

export const near = {
  /** @type {{list: HTMLElement, io: IntersectionObserver}|null} watches which cards are near the visible part */
  watcher: null,
  /** program indices of the cards near the visible part, as last reported */
  indexes: new Set(),
};

// Cards far from the visible part of the list are rendered as their own box
// only (`data-pending`, `data-far`), and get their parts, texts and editor when
// they come near: a render makes and styles a few dozen whole cards instead of
// every part of every card. Cards near the visible part are always painted
// (`data-near`): the browser's skipping of unseen content left a card blank
// after a drag until the pointer passed over it.
const NEAR_MARGIN = '100% 0px';
const FIRST_NEAR = 24;
export const NEAR_SLACK = 8;

/**
 * The watcher of the cards near the visible part of `list`, made for the
 * first render into it, which reports its entries to `seen(entries)`; null
 * where the page has no IntersectionObserver.
 */
export function watcherOf(list, seen) {
  const IO = globalThis.IntersectionObserver;
  if (!IO) return null;
  if (near.watcher?.list !== list) {
    near.indexes = new Set();
    const io = new IO(seen, { root: list, rootMargin: NEAR_MARGIN });
    near.watcher = { list, io };
  }
  return near.watcher.io;
}

/** The watcher of the list the last render drew into, or null. */
export const listWatcher = () => (near.watcher?.list === view.list ? near.watcher.io : null);

/**
 * Notes what stands at the middle of the visible part of `list` (a card, else
 * the run there) and where; answers a function that scrolls it back there after
 * the cards around it were made or filled, or null if nothing stands there.
 */
export function holdView(list) {
  const d = list.ownerDocument;
  if (!d.elementFromPoint) return null;
  const box = list.getBoundingClientRect();
  const x = box.left + box.width / 2;
  let anchor = null;
  // the middle may fall in a gap between cards: a few points around it
  for (const dy of [0, -12, 12, -24, 24]) {
    const hit = d.elementFromPoint(x, box.top + box.height / 2 + dy);
    anchor = list.contains(hit) && hit !== list ? (hit.closest('.asm-block') ?? hit.closest('.card-run') ?? hit) : null;
    if (anchor) break;
  }
  if (!anchor) return null;
  const top = anchor.getBoundingClientRect().top;
  return () => {
    if (!anchor.isConnected) return;
    const moved = anchor.getBoundingClientRect().top - top;
    if (Math.abs(moved) >= 1) list.scrollTop += moved;
  };
}

/** Whether a card starts near the visible part: (program index, how many cards were built before it) -> boolean. */
export function nearTest() {
  let lo = Infinity;
  let hi = -Infinity;
  for (const i of near.indexes) {
    if (i < lo) lo = i;
    if (i > hi) hi = i;
  }
  return (index, ordinal) => ordinal < FIRST_NEAR || (index >= lo - NEAR_SLACK && index <= hi + NEAR_SLACK);
}
