// Dragging blocks with the pointer: a palette item into the block list, or a
// card by its handle to another place in the list. A press arms the drag; it
// starts once the pointer has moved 5 px. The pointer is captured at the
// press, so events keep coming to the pressed element and what lies under
// the pointer is asked of the page.

import { doc } from '../model/state.js';
import { newBlockId } from '../model/blocks.js';
import { cardOfBlock, cardsDrawnCount } from '../views/block-list.js';
import { insertBlock, reorderBlock, cloneBlock } from './block-operations.js';

const START_DISTANCE = 5;
const GHOST_DX = 14;
const GHOST_DY = -10;

const dnd = {
  /** @type {{x: number, y: number, element: HTMLElement, state: object, label: string, pointerId: number}|null} */
  src: null,
  active: false,
  /** @type {HTMLElement|null} */
  ghost: null,
  /** @type {HTMLElement|null} the layer over the page that carries the drag's cursor */
  shield: null,
  /** what is dragged while the drag is active: {type 'palette', block} or {type 'program', index} */
  dragState: null,
  /** cards of the list in document order, read once per drag (the list is not rebuilt during one) */
  cards: null,
  cardsDrawn: -1,
  /** the drop index last drawn, so a move within one gap changes nothing */
  shown: null,
  /** @type {HTMLElement[]} elements carrying a drop mark */
  marked: [],
  /** @type {HTMLElement|null} the bar drawn over the page where a drop lands */
  bar: null,
};

const listEl = () => globalThis.document?.getElementById('program-list') ?? null;

/** What is being dragged, or null. */
export const getDragState = () => dnd.dragState;

function listCards() {
  // cards made since (a far run come near while the list scrolls) are read again
  if (!dnd.cards || dnd.cardsDrawn !== cardsDrawnCount()) {
    dnd.cards = [...(listEl()?.querySelectorAll('.asm-block') ?? [])];
    dnd.cardsDrawn = cardsDrawnCount();
  }
  return dnd.cards;
}

/**
 * Whether the middle of `card` lies below `y`. A card of a long list stands
 * in a run of cards that the browser does not lay out while it is out of
 * view: the run's own box answers for a run away from the pointer, so only
 * cards of the run under it are measured.
 */
function middleBelow(card, y) {
  const run = card.parentElement;
  if (run?.classList.contains('card-run')) {
    const box = run.getBoundingClientRect();
    if (box.top > y) return true;
    if (box.bottom < y) return false;
  }
  const r = card.getBoundingClientRect();
  return r.top + r.height / 2 > y;
}

/**
 * The program index a drop at pointer height `y` inserts at: that of the
 * first card whose middle lies below y, else the program length. The cards
 * stand in document order, top to bottom, so a binary search reads a few of
 * them instead of every one.
 */
export function getDropIndex(y, cards = listCards()) {
  let lo = 0;
  let hi = cards.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (middleBelow(cards[mid], y)) hi = mid;
    else lo = mid + 1;
  }
  if (lo >= cards.length) return doc.program.length;
  const index = Number(cards[lo].dataset.index);
  return Number.isInteger(index) ? index : doc.program.length;
}

export function clearDropIndicators() {
  for (const el of dnd.marked) el.classList.remove('drop-active', 'drop-before', 'drop-after');
  dnd.marked = [];
  dnd.shown = null;
  if (dnd.bar) dnd.bar.hidden = true;
  // marks made before this drag's list was read
  const list = listEl();
  if (list?.classList.contains('drop-active')) list.classList.remove('drop-active');
}

// A card marked as the drop place carries a class only: the bar itself is one
// element over the page. A mark drawn on the card (a shadow) made the browser
// work out the painted extent of the whole list anew at every change of place.
const BAR_HEIGHT = 4;

/** Puts the bar on the marked card's top or bottom edge, where it is now on screen. */
function placeBar() {
  const bar = dnd.bar;
  const el = dnd.marked[0];
  if (!bar || !el || el.id === 'program-list') return;
  const r = el.getBoundingClientRect();
  const top = el.classList.contains('drop-before') ? r.top : r.bottom - BAR_HEIGHT;
  bar.style.left = `${r.left}px`;
  bar.style.top = `${top}px`;
  bar.style.width = `${r.width}px`;
  bar.hidden = false;
}

function mark(el, cls) {
  el.classList.add(cls);
  dnd.marked.push(el);
  placeBar();
}

/** Draws where a drop at `drop` lands: a bar before the first card or after the block above. */
export function highlightDropTarget(drop) {
  if (dnd.shown === drop && dnd.marked.length) return;
  clearDropIndicators();
  dnd.shown = drop;
  const list = listEl();
  const cards = listCards();
  if (!cards.length) {
    if (list) mark(list, 'drop-active');
    return;
  }
  if (drop <= 0) {
    mark(cards[0], 'drop-before');
    return;
  }
  const above = doc.program[drop - 1];
  // a block inside a folded region has no card: the bar goes after the last card
  const card = above ? cardOfBlock(String(above.id)) : null;
  mark(card?.isConnected && card.dataset.index === String(drop - 1) ? card : cards[cards.length - 1], 'drop-after');
}

/**
 * What lies under the pointer below the drag's own layers (the layer over
 * the page, the bar and the ghost): the pointer is captured, so the events
 * do not say. The page is asked for every element at the point, top first;
 * making the layer transparent for one hit test instead had the browser work
 * out anew where the whole page takes pointer events, at every move.
 */
function elementUnder(d, x, y) {
  if (typeof d?.elementsFromPoint === 'function') {
    const own = [dnd.shield, dnd.bar, dnd.ghost];
    return d.elementsFromPoint(x, y).find((el) => !own.includes(el)) ?? null;
  }
  const shield = dnd.shield;
  if (shield) shield.style.pointerEvents = 'none';
  try {
    return d?.elementFromPoint?.(x, y) ?? null;
  } finally {
    if (shield) shield.style.pointerEvents = '';
  }
}

function overList(x, y) {
  const list = listEl();
  const under = elementUnder(globalThis.document, x, y);
  return Boolean(list && under && list.contains(under));
}

// The wheel turns the list under the layer, so a drag can reach a far place.
function onShieldWheel(event) {
  const list = listEl();
  if (!list || !overList(event.clientX, event.clientY)) return;
  const unit = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? list.clientHeight : 1;
  list.scrollBy?.(event.deltaX * unit, event.deltaY * unit);
  // the bar follows its card
  placeBar();
}

// The drag's cursor, and the guard against selecting text while dragging, sit
// on one layer over the page: a rule on the body would restyle every card of
// a long list at the start and at the end of each drag.
function makeShield(d) {
  const shield = d.createElement('div');
  shield.className = 'dnd-shield';
  shield.addEventListener('wheel', onShieldWheel, { passive: true });
  return shield;
}

function begin() {
  const d = globalThis.document;
  dnd.active = true;
  dnd.dragState = dnd.src.state;
  dnd.cards = null;
  dnd.src.element?.classList.add('dragging');
  d.body.classList.add('dnd-active');
  const ghost = d.createElement('div');
  ghost.className = 'dnd-ghost';
  ghost.textContent = dnd.src.label ?? '';
  dnd.shield = makeShield(d);
  dnd.bar = d.createElement('div');
  dnd.bar.className = 'dnd-drop-bar';
  dnd.bar.hidden = true;
  d.body.append(dnd.shield, dnd.bar, ghost);
  dnd.ghost = ghost;
}

function finish() {
  clearDropIndicators();
  dnd.ghost?.remove();
  dnd.shield?.remove();
  dnd.bar?.remove();
  dnd.shield = null;
  dnd.bar = null;
  dnd.src?.element?.classList.remove('dragging');
  globalThis.document?.body.classList.remove('dnd-active');
  dnd.ghost = null;
  dnd.dragState = null;
  dnd.active = false;
  dnd.src = null;
  dnd.cards = null;
}

/** Arms a drag at a primary-button press on `element`, carrying `state`, shown as `label`. */
export function startMouseDnd(event, element, state, label) {
  if (!event || event.button !== 0) return;
  event.preventDefault?.();
  try {
    event.target?.setPointerCapture?.(event.pointerId);
  } catch {
    // a pointer that is already gone: the drag still follows the document's events
  }
  if (dnd.active) finish();
  dnd.src = { x: event.clientX, y: event.clientY, element, state, label: String(label ?? ''), pointerId: event.pointerId };
}

function onMove(event) {
  const src = dnd.src;
  if (!src || (src.pointerId !== undefined && event.pointerId !== undefined && event.pointerId !== src.pointerId)) return;
  if (!dnd.active) {
    if (Math.abs(event.clientX - src.x) < START_DISTANCE && Math.abs(event.clientY - src.y) < START_DISTANCE) return;
    begin();
  }
  dnd.ghost.style.left = `${event.clientX + GHOST_DX}px`;
  dnd.ghost.style.top = `${event.clientY + GHOST_DY}px`;
  if (overList(event.clientX, event.clientY)) highlightDropTarget(getDropIndex(event.clientY));
  else clearDropIndicators();
}

function drop(event) {
  const state = dnd.dragState;
  if (!overList(event.clientX, event.clientY)) return;
  const at = getDropIndex(event.clientY);
  clearDropIndicators();
  if (state?.type === 'palette' && state.block) {
    const block = cloneBlock(state.block);
    block.id = newBlockId();
    insertBlock(at, block);
  } else if (state?.type === 'program') {
    // the card must still show the block it was pressed on
    const source = state.index;
    const card = dnd.src.element;
    if (!card?.dataset?.blockId || String(doc.program[source]?.id) === card.dataset.blockId) reorderBlock(source, at);
  }
}

function onUp(event) {
  if (!dnd.src) return;
  try {
    if (dnd.active) drop(event);
  } finally {
    finish();
  }
}

function onCancel() {
  if (dnd.src) finish();
}

let installed = false;

/** Installs the document's pointer handlers once. */
export function setupMouseDnd(d = globalThis.document) {
  if (installed || !d) return;
  installed = true;
  d.addEventListener('pointermove', onMove);
  d.addEventListener('pointerup', onUp);
  d.addEventListener('pointercancel', onCancel);
}

/** Drops a drag under way and the wiring to the last page. */
export function resetBlockDrag() {
  installed = false;
  finish();
}
