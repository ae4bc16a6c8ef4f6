// The program panel: one card per visible block, REGION groups as indented
// wrappers that fold, breakpoints and selection marks. A render told which
// blocks a change took out and put in (`renderProgram({at, removed, added})`)
// replaces those cards only, places whole REGION groups pasted like other
// blocks, and refills the other cards whose texts read what changed (CONST
// values, names, macros). The list is drawn anew by a render told nothing (a
// load), by a change that takes or puts a blank line, REGION, ENDREGION, macro
// definition, INCLUDE, DEFINE or ORG block other than a pasted whole group, and
// when the list's length crosses the point where its cards begin or cease to
// stand in runs. A field edit refreshes its card's texts. A long list stands
// its cards in runs and draws the runs near the view only, keeping what stands at the
// middle of the view in place as they are drawn. Areas built elsewhere
// (editors inside the cards, block operations, drag and drop, the minimap)
// are reached through hooks and may be absent.
//
// Its parts, each with the one cache it keeps: the cards (block-cards.js),
// their template (card-template.js), their tones (card-tones.js), the list as
// drawn (drawn-list.js), the cards near the view (near-cards.js), the error
// marks (card-marks.js, with assembled-errors.js and card-lines.js), the
// change in place (list-patch.js) and the events (list-events.js). This module
// keeps one record of the renders: how many were made (work a render left to
// later tasks gives way to a later render), whether the last one left its
// listing and marks to later tasks, and the blocks edited while its cards are
// made over tasks; each render starts its own part of it anew.

import { doc } from '../model/state.js';
import { addressingModes } from '../model/catalogue.js';
import { buildOperandPreview } from '../asm/operands.js';
import { renderOriginPreview } from './origin-preview.js';
import { t } from '../shell/i18n.js';
import { call } from '../shell/hooks.js';
import { shouldShowBinForBlock } from './block-texts.js';
import { getOperandPlaceholder } from './operand-placeholder.js';
import { renderAsmOutput, renderAsmOutputInSteps, applyAsmHighlight, holdListingScroll } from './listing.js';
import { sharedAssembly, blockLines } from './assembly-inputs.js';
import { renderMemoryMap } from './memory-view.js';
import { afterNextFrame, nextTask } from '../shell/tasks.js';
import { _blockScheduleMinimapRedraw } from './minimap-panes.js';
import {
  RUNS_FROM, LAZY_FROM, MERGE_FROM, forgetRuns, cardSizes, shownCount, runPlacer, splitMerged, waitsInRun,
  isMergedBox, noteLazyRuns, cardsInSteps,
} from './card-runs.js';
import { prepareTemplate, cardTexts } from './card-template.js';
import { view, forgetCards, matchRegions } from './drawn-list.js';
import { near, watcherOf, holdView, nearTest, listWatcher } from './near-cards.js';
import { markCard, scheduleCardMarks } from './card-marks.js';
import { definedTwiceError } from './assembled-errors.js';
import {
  isInstruction, writeCardTexts, renderBlockSelection, fillPendingCard, hiddenBlocks, drawRun, newCard, remakeCard,
} from './block-cards.js';
import { patchList, refillCards, fillNewCards, noteShared } from './list-patch.js';
import { setupListEvents } from './list-events.js';

export { renderBlockSelection, cardOfBlock, _renderBlockInlineComment } from './block-cards.js';
export { drawnCardOfBlock, cardsDrawnCount } from './drawn-list.js';
export { getCategoryTone } from './card-tones.js';

const rendering = {
  /** the renders made so far: a later one draws its own listing */
  count: 0,
  /** the list was drawn without its listing and marks: the next render draws all of it */
  listingDue: false,
  /** @type {Set<number>|null} while a render makes its cards over tasks: the program indexes edited meanwhile */
  edited: null,
};

const listEl = () => globalThis.document?.getElementById('program-list') ?? null;

/** What the watcher of `list` reports: the cards and runs that came near the visible part get their parts and marks, those that left it lose the mark. */
function nearCardsSeen(list, entries) {
  const drawn = [];
  // cards made or filled above the view grow from their estimated height to their own
  const nearNow = entries.some((e) => e.isIntersecting);
  const held = nearNow ? holdView(list) : null;
  const top = nearNow ? list.getBoundingClientRect().top : 0;
  for (const e of entries) {
    // a box of far runs gives way to its runs, which the watcher reports on in turn
    if (e.isIntersecting && isMergedBox(e.target)) splitMerged(e.target, listWatcher());
    else if (e.isIntersecting && drawRun(e.target)) drawn.push(e.target);
    // a long list is watched by its runs of cards, a short one card by card
    const inRun = e.target.classList.contains('card-run');
    // a run near the view and starting above it is laid out here, where holdView makes up for
    // its new height, not when it is scrolled into view: the browser lays out a run it skips
    // only once it is seen, and it would push down what stands below it
    if (inRun) e.target.toggleAttribute('data-near', e.isIntersecting && e.boundingClientRect?.top < top);
    const cards = inRun ? e.target.children : [e.target];
    for (const card of cards) {
      const index = Number(card.dataset.index);
      if (e.isIntersecting) {
        near.indexes.add(index);
        delete card.dataset.far;
        card.dataset.near = '';
        fillPendingCard(card);
        // while a long open lays out its listing the cards near the view are marked after it
        if (doc.program.length && !rendering.listingDue) markCard(sharedAssembly(), card);
      } else {
        near.indexes.delete(index);
        delete card.dataset.near;
      }
    }
  }
  held?.();
  for (const run of drawn) renderBlockSelection(run);
}

/** Refreshes the texts of the card of program[index] after a field edit. */
export function renderBlockPreview(index) {
  const block = doc.program[index];
  if (!block) return;
  const made = view.cardByIndex.get(index);
  const card = made?.isConnected && made.dataset.blockId === String(block.id) ? made : null;
  // a block of a far run has no card yet: it is checked all the same, and drawn so later
  if (!card && !waitsInRun(String(block.id)) && !rendering.edited) return;
  // the cards are being made: the card is written once they are shown
  rendering.edited?.add(index);
  if (isInstruction(block)) {
    const p = buildOperandPreview(block.addressingMode, block.rawOperand ?? '', block.base || 'hex');
    block.validationError = p.error;
    if (p.operand) block.operand = p.operand;
  }
  // a card far from view gets its texts when it is filled
  if (card?.firstElementChild) {
    writeCardTexts(card, block);
    if (isInstruction(block)) showModeChoice(card, block);
  }
  scheduleCardMarks();
}

/**
 * Brings the mode select, the format choice and the operand's hint of an
 * instruction card to the block's mode where an edit chose another one; the
 * controls stay in place, so the field being typed in keeps its focus.
 */
function showModeChoice(card, block) {
  const select = card.querySelector('.block-controls select.block-mode');
  if (!select || select.value === block.addressingMode) return;
  const mode = addressingModes[block.addressingMode];
  if (![...select.options].some((o) => o.value === block.addressingMode) || !mode) return;
  select.value = block.addressingMode;
  const base = block.base || 'hex';
  for (const radio of card.querySelectorAll('.block-controls .block-base')) {
    radio.parentElement.hidden = !(radio.value !== 'bin' || shouldShowBinForBlock(block, mode) || radio.value === base);
  }
  const input = card.querySelector('.block-controls input[data-field="rawOperand"]');
  if (input) input.placeholder = getOperandPlaceholder(mode, base);
}

/** Selects a block from anywhere and highlights its listing lines. */
export function selectBlockInAsm(blockId, event, preserveSelection = false) {
  const index = doc.program.findIndex((b) => b?.id === blockId);
  if (!preserveSelection) {
    call('_setBlockSelection', [blockId], index);
  }
  renderBlockSelection();
  applyAsmHighlight(blockId);
  if (index >= 0) call('_syncPaletteToBlock', blockId);
}

/**
 * Rebuilds the list and refreshes every view derived from the program.
 * `change`, when given, says that since the last render `removed` blocks at
 * `at` gave way to `added` ones (a splice): the list then only replaces
 * those cards, when the change lets every other card stay as it is.
 * `{ listing: false }` (an open of a long program) rebuilds the list and
 * draws the listing, and marks the cards with what the assembly says, once
 * the cards are on screen; it then resolves when that is done, or left to a
 * render made meanwhile.
 */
export function renderProgram(change) {
  const cards = holdListingScroll(() => renderList(change));
  if (change?.listing === false) return listingAfterCards(cards);
  return undefined;
}

// a long program opened gets its cards made over tasks of this many blocks
const BLOCKS_PER_TASK = 2000;

async function listingAfterCards(cards) {
  const drawn = rendering.count;
  if (cards && !(await cards)) return;
  await afterNextFrame();
  if (rendering.count !== drawn) return;
  // made over a few tasks: a render made meanwhile draws all of it
  await renderAsmOutputInSteps();
  if (rendering.count !== drawn) return;
  rendering.listingDue = false;
  // the marks read an index of each block's line and the names defined twice:
  // made a task each, then the cards near the view are marked in a task of their own
  const assembly = sharedAssembly();
  for (const index of [() => blockLines(assembly.layout), () => definedTwiceError(assembly, null)]) {
    await nextTask();
    if (rendering.count !== drawn) return;
    index();
  }
  await nextTask();
  if (rendering.count === drawn) scheduleCardMarks();
}

function renderList(change) {
  rendering.count += 1;
  rendering.edited = null;
  const list = listEl();
  const d = globalThis.document;
  renderOriginPreview();
  call('_removeProgramPickers');
  if (list && !rendering.listingDue && patchList(list, d, change)) {
    renderAsmOutput(true);
    // a CONST that follows a moved label, or a name pasted, shows in other cards too: those are made anew
    const changed = noteShared();
    if (changed) refillCards(d, changed);
    fillNewCards(d);
    finishRender();
    return;
  }
  const program = doc.program;
  forgetCards();
  forgetRuns();
  if (list) setupListEvents(list, renderProgram);

  if (!program.length) {
    if (list) {
      const empty = d.createElement('div');
      empty.className = 'empty-state';
      empty.textContent = t('emptyState');
      list.replaceChildren(empty);
    }
    renderAsmOutput();
    renderMemoryMap();
    finishRender();
    return;
  }

  if (list) {
    prepareTemplate(d);
    const labels = cardTexts();
    matchRegions(program);
    // which blocks sit inside a folded region
    const hidden = hiddenBlocks(program);
    const watcher = watcherOf(list, (entries) => nearCardsSeen(list, entries));
    watcher?.disconnect();
    const count = shownCount(program, hidden, MERGE_FROM);
    const lazy = Boolean(watcher) && count >= LAZY_FROM;
    const cards = [];
    cardSizes(list);
    const place = runPlacer(d, count >= RUNS_FROM, lazy ? (b, i) => newCard(d, b, i, false, labels) : null, cards, lazy && count >= MERGE_FROM);
    const nearAt = watcher ? nearTest() : () => true;
    const cardOf = (b, i, ordinal) => (nearAt(i, ordinal) || !lazy || b.isRegionMacro ? newCard(d, b, i, nearAt(i, ordinal), labels) : null);
    const build = cardsInSteps(d, program, 0, hidden, cardOf, place, cards);
    const show = ({ root, shown }) => {
      noteLazyRuns(place);
      const built = [];
      for (const [i, card] of cards) {
        built.push(card);
        view.cardByIndex.set(i, card);
        const b = program[i];
        if (b.id !== undefined) view.cardById.set(String(b.id), card);
      }
      list.replaceChildren(root);
      // the cards near the view stay so until the watcher reports on the new
      // cards: a second render before that builds the same cards whole
      near.indexes = new Set([...near.indexes].filter((i) => view.cardByIndex.has(i)));
      if (watcher) for (const el of place.runs?.map((run) => run.el) ?? built) watcher.observe(el);
      Object.assign(view, { list, blocks: program.slice(), shown, runs: Boolean(place.runs), lazyList: lazy });
    };
    // a long program opened: the list shown before stays until its cards are made
    if (change?.listing === false && program.length > BLOCKS_PER_TASK) return cardsInTasks(build, show);
    show(build.step(Infinity));
  }
  endRender(change?.listing !== false);
  return undefined;
}

// the cards' parts a render without its listing leaves to later tasks: whether the listing is drawn now
function endRender(listing) {
  rendering.listingDue = !listing;
  if (listing) renderAsmOutput();
  noteShared();
  finishRender(listing);
}

/**
 * Makes the cards of `build` over several tasks, then shows them (`show`);
 * resolves true then, or false, leaving the list to it, when another render
 * ran meanwhile. A field edited before the cards are shown is drawn as it
 * now reads (see renderBlockPreview).
 */
async function cardsInTasks(build, show) {
  const own = rendering.count;
  // the list shown before is no longer the program's: a render made meanwhile draws all of it
  view.blocks = null;
  rendering.listingDue = true;
  rendering.edited = new Set();
  for (;;) {
    await nextTask();
    if (rendering.count !== own) return false;
    const done = build.step(BLOCKS_PER_TASK);
    if (!done) continue;
    // the cards go into the list in a task of their own
    await nextTask();
    if (rendering.count !== own) return false;
    show(done);
    const { edited } = rendering;
    rendering.edited = null;
    // a card made before its block was edited is made anew, with the fields as they now read
    const watcher = listWatcher();
    for (const i of edited) {
      const card = view.cardByIndex.get(i);
      if (card?.firstChild) remakeCard(card.ownerDocument, card, doc.program[i], i, true, cardTexts(), watcher);
      renderBlockPreview(i);
    }
    endRender(false);
    return true;
  }
}

// `marks` false: the cards are marked once the listing is drawn
function finishRender(marks = true) {
  if (marks) scheduleCardMarks();
  renderBlockSelection();
  call('_expertRenderSymbols');
  requestAnimationFrame(() => _blockScheduleMinimapRedraw());
}
