// A change of the program applied to the drawn block list in place: the
// cards of the blocks taken out go, those of the blocks put in take their
// place, the cards after them are renumbered, and the cards whose texts read
// what changed are made anew. It keeps one cache: what the cards read of
// other blocks (the user macros, the names and CONST values in program
// order) as of the last assembly, noted after every render; a change that
// leaves it as it was leaves the other cards as they are. The cards a change
// adds near the view wait in a list of their own until its assembly has
// given the new blocks their values (fillNewCards), which empties it.

import { doc } from '../model/state.js';
import { READS_MACROS, READS_NAMES } from '../model/reads.js';
import { addKindColumn, kindFlagsWhere } from '../asm/kinds.js';
import { isRegionOpen, isRegionClose } from './block-regions.js';
import { RUNS_FROM, RUN_LENGTH, LAZY_FROM, cardSizes, runPlacer, lazyRunOf, noteLazyRuns, buildCards, placeCards } from './card-runs.js';
import { templateIn, cardTexts } from './card-template.js';
import { view, matchRegions } from './drawn-list.js';
import { near, NEAR_SLACK, listWatcher } from './near-cards.js';
import { cardShell, fillCard, hiddenBlocks, drawRun, newCard, remakeCard, sharedPart, drawnStands } from './block-cards.js';

/** What the cards read of other blocks (see sharedKeys), as of the last assembly. */
let shared = { macros: '', names: '' };
/** [card, block, index] of the cards a change in place added near the view, filled after its assembly */
let unfilled = [];

// Kinds whose presence or place changes what other cards show or where they
// stand (the region structure and folding, macro bodies, included and
// defined names, the origin): a change holding one renders the whole list.
addKindColumn('redrawsList', ['isRegionMacro', 'isEndRegionMacro', 'isBlankLine', 'isMacroDefStart', 'isMacroDefEnd', 'isIncludeMacro',
  'isDefineMacro', 'isOrgMacro'].map((f) => [f, true]));
const SHARED_KINDS = kindFlagsWhere((k) => k.redrawsList);
const standsAlone = (b) => Boolean(b) && typeof b === 'object' && !SHARED_KINDS.some((f) => b[f]) && !isRegionOpen(b) && !isRegionClose(b);

/**
 * What cards read of other blocks: the user macros (names, parameters, body
 * sizes), and in program order the names the pickers offer and the CONST
 * values the texts resolve. A change that leaves a part as it was leaves the
 * cards that read it as they are. The values are those the last assembly
 * gave: a CONST's, which may follow a label, and a VAR's slot.
 */
function sharedKeys(program) {
  const macros = [];
  if (doc.userMacros instanceof Map) {
    for (const [name, m] of doc.userMacros) macros.push(JSON.stringify([name, m?.params ?? null, Array.isArray(m?.body) ? m.body.length : 0]));
  }
  const names = [];
  for (const b of program) {
    const part = b ? sharedPart(b) : '';
    if (part) names.push(part);
  }
  return { macros: macros.join('\n'), names: names.join('\n') };
}

/**
 * Applies a splice of the program to the drawn list: the cards of the removed
 * blocks go, those of the added ones (a moved block keeps its card) take
 * their place, and the cards after them are renumbered. Returns false, having
 * changed nothing, when the change does not fit what was drawn or may change
 * other cards; the caller then renders the whole list.
 */
export function patchList(list, d, change) {
  unfilled = [];
  const old = view.blocks;
  const program = doc.program;
  if (!change || typeof change !== 'object' || view.list !== list || !old || !templateIn(d)) return false;
  const { at, removed, added } = change;
  if (![at, removed, added].every((n) => Number.isInteger(n) && n >= 0)) return false;
  const delta = added - removed;
  if (at + removed > old.length || old.length + delta !== program.length || !program.length) return false;
  for (let i = 0; i < at; i++) if (old[i] !== program[i]) return false;
  for (let i = at + removed; i < old.length; i++) if (old[i] !== program[i + delta]) return false;
  const gone = old.slice(at, at + removed);
  const come = program.slice(at, at + added);
  // pasted blocks may hold whole REGION groups
  if (!gone.every(standsAlone) || !(come.every(standsAlone) || (removed === 0 && closedGroups(come)))) return false;
  const hidden = hiddenBlocks(come);
  const shownDelta = come.filter((b, k) => !hidden[k]).length - removed;
  // a short list whose cards would now stand in runs or lazy runs, or the reverse
  const watched = near.watcher?.list === list;
  if ((view.shown + shownDelta >= RUNS_FROM) !== view.runs || (watched && view.shown + shownDelta >= LAZY_FROM) !== view.lazyList) return false;
  // the cards of far runs the change takes or stands beside are made first, numbered as the list stood
  for (const b of [old[at - 1], ...gone, old[at + removed]]) {
    const run = b?.id === undefined ? null : lazyRunOf(String(b.id), listWatcher());
    if (run) drawRun(run, old);
  }
  const reuse = new Map();
  for (let k = 0; k < removed; k++) {
    const card = view.cardByIndex.get(at + k);
    if (!card?.isConnected || card.dataset.blockId !== String(gone[k].id ?? '')) return false;
    reuse.set(gone[k], card);
  }
  // the new cards follow the card above, or precede the one below: a REGION
  // above opens its wrapper, an ENDREGION below closes one
  const above = at > 0 ? view.cardByIndex.get(at - 1) : null;
  const below = view.cardByIndex.get(at + removed) ?? null;
  const anchor = above?.isConnected && !isRegionOpen(old[at - 1]) ? { after: above }
    : below?.isConnected && !isRegionClose(old[at + removed]) ? { before: below } : null;
  if (!anchor) return false;
  // read before the list changes, so the layout it asks for is that of the frame shown
  const inView = anchor.after && added > 1 ? cardsShownBelow(list, anchor.after) : Infinity;

  for (const card of reuse.values()) {
    const parent = card.parentNode;
    card.remove();
    if (parent?.classList?.contains('card-run') && !parent.firstChild) parent.remove();
  }
  // at a place near the view, the first new cards are (as many as were near, and no more than the view
  // can show below the card they follow); the rest wait for the watcher
  const watcher = near.watcher?.list === list ? near.watcher.io : null;
  const placeNear = near.indexes.has(at - 1) || near.indexes.has(at + removed);
  const budget = Math.min(near.indexes.size + NEAR_SLACK, inView);
  const nearAt = (k) => !watcher || (placeNear && k < budget);
  near.indexes = shiftIndexes(near.indexes, at, removed, delta);
  // an ENDREGION card names its REGION: the pairs are those of the program now
  matchRegions(program);
  const labels = cardTexts();
  const parent = (anchor.after ?? anchor.before).parentNode;
  const split = parent.classList.contains('card-run') && (come.length > RUN_LENGTH || !come.every(standsAlone));
  const built = [];
  const lazy = split && view.lazyList;
  cardSizes(list);
  const place = runPlacer(d, split, lazy ? (b, index) => newCard(d, b, index, false, labels) : null, built);
  const cardOf = (b, index, ordinal) => {
    const card = reuse.get(b);
    if (!card) {
      if (!nearAt(ordinal)) return lazy && !b.isRegionMacro ? null : newCard(d, b, index, false, labels);
      // filled once the assembly has given the new blocks their values (see fillNewCards)
      near.indexes.add(index);
      const shell = cardShell(d, b, index);
      unfilled.push([shell, b, index]);
      return shell;
    }
    // a moved card keeps its parts, or stays empty until it comes near
    card.setAttribute('data-index', String(index));
    if (card.firstChild || !nearAt(ordinal)) return card;
    card.removeAttribute('data-pending');
    card.removeAttribute('data-far');
    fillCard(d, card, b, index, labels);
    card.setAttribute('data-near', '');
    near.indexes.add(index);
    return card;
  };
  const { root } = buildCards(d, come, at, hidden, cardOf, place, built);
  noteLazyRuns(place);
  const cards = built.map(([, card]) => card);
  placeCards(d, anchor, root, place.runs?.map((run) => run.el) ?? null, cards, watcher);

  const byIndex = new Map();
  for (const [i, card] of view.cardByIndex) {
    if (i < at) byIndex.set(i, card);
    else if (i >= at + removed) {
      if (delta) renumberCard(card, i + delta);
      byIndex.set(i + delta, card);
    }
  }
  cards.forEach((card, k) => byIndex.set(built[k][0], card));
  view.cardByIndex = byIndex;
  for (const b of gone) view.cardById.delete(String(b.id));
  cards.forEach((card, k) => {
    const b = program[built[k][0]];
    if (b.id !== undefined) view.cardById.set(String(b.id), card);
  });
  Object.assign(view, { blocks: program.slice(), shown: view.shown + shownDelta });
  return true;
}

/**
 * How many cards can stand between `card` and the bottom of the visible part
 * of `list` at most (each as short as a folded card), or Infinity when the
 * list or the cards have no size yet.
 */
function cardsShownBelow(list, card) {
  const { folded, gap } = cardSizes(list);
  const box = list.getBoundingClientRect();
  if (!(box.height > 0) || !(folded > 0)) return Infinity;
  const top = Math.max(card.getBoundingClientRect().bottom, box.top);
  return Math.max(0, Math.ceil((box.bottom - top) / (folded + gap))) + 1;
}

/** Whether `blocks` hold REGION groups that all close among them (a REGION or ENDREGION known by its name alone is not taken). */
function closedGroups(blocks) {
  let depth = 0;
  for (const b of blocks) {
    if (!b || typeof b !== 'object') return false;
    if (b.isRegionMacro) depth += 1;
    else if (b.isEndRegionMacro) {
      depth -= 1;
      if (depth < 0) return false;
    } else if (!standsAlone(b)) return false;
  }
  return depth === 0;
}

/**
 * Makes the filled cards anew, after a change of what cards read of other
 * blocks (names, CONST values, macros): those near the view get their parts
 * again, the others wait as empty cards until they come near, as after a
 * whole render.
 */
export function refillCards(d, changed) {
  const labels = cardTexts();
  const watcher = listWatcher();
  for (const [i, card] of view.cardByIndex) {
    const b = doc.program[i];
    if (!card.firstChild || !b) continue;
    // a card that read nothing of what changed, and whose own value or slot stands, shows what it showed
    if (drawnStands(card, b, changed)) continue;
    remakeCard(d, card, b, i, near.indexes.has(i) || !watcher, labels, watcher);
  }
}

/** Fills the cards a change in place added near the view, after its assembly: each is built once, with the names and values as they now are. */
export function fillNewCards(d) {
  const labels = cardTexts();
  for (const [card, b, index] of unfilled) {
    fillCard(d, card, b, index, labels);
    card.setAttribute('data-near', '');
  }
  unfilled = [];
}

/** Notes what the cards read of other blocks after an assembly; answers which of it changed (READS_MACROS, READS_NAMES). */
export function noteShared() {
  const before = shared;
  shared = sharedKeys(doc.program);
  return (shared.macros === before.macros ? 0 : READS_MACROS) | (shared.names === before.names ? 0 : READS_NAMES);
}

/** Program indexes after a splice of `removed` blocks at `at` by `removed + delta` others (those removed drop out). */
function shiftIndexes(indexes, at, removed, delta) {
  const out = new Set();
  for (const i of indexes) {
    if (i < at) out.add(i);
    else if (i >= at + removed) out.add(i + delta);
  }
  return out;
}

function renumberCard(card, index) {
  card.setAttribute('data-index', String(index));
  if (card.classList.contains('region-header')) card.querySelector('.region-topline-btns')?.setAttribute('data-index', String(index));
}
