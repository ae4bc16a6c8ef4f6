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
// middle of the view in place as they are drawn. Card events are delegated to
// the list, so a card carries no listeners of its own. Areas built elsewhere
// (editors inside the cards, block operations, drag and drop, the minimap)
// are reached through hooks and may be absent.

import { doc } from '../model/state.js';
import { drawReading, READS_MACROS, READS_NAMES } from '../model/reads.js';
import { opcodeMap, addressingModes, modeText } from '../model/catalogue.js';
import { buildOperandPreview } from '../asm/operands.js';
import { renderOriginPreview } from './origin-preview.js';
import { t } from '../shell/i18n.js';
import { call } from '../shell/hooks.js';
import { getCollapsedOperandText, getBlockModeCaption, getBlockDescription, shouldShowBinForBlock } from './block-texts.js';
import { getOperandPlaceholder } from './operand-placeholder.js';
import { renderAsmOutput, renderAsmOutputInSteps, applyAsmHighlight, holdListingScroll } from './listing.js';
import { sharedAssembly, blockLines } from './assembly-inputs.js';
import { validateAssetMacroHasFile, addKindColumn, kindFlagsWhere } from '../asm/kinds.js';
import { isEncodedLine } from '../asm/prg.js';
import { duplicateLabelMessages } from '../asm/labels.js';
import { renderMemoryMap } from './memory-view.js';
import { afterNextFrame, nextTask } from '../shell/tasks.js';
import { _blockScheduleMinimapRedraw } from './minimap-panes.js';
import { isRegionOpen, isRegionClose, regionTools, unfoldRegion, copyRegion, pasteRegion, selectRegionInListing } from './block-regions.js';
import {
  RUNS_FROM, RUN_LENGTH, LAZY_FROM, MERGE_FROM, forgetRuns, cardSizes, shownCount, runPlacer, splitMerged, lazyRunOf, waitsInRun,
  isMergedBox, noteLazyRuns, drawLazyRun, buildCards, cardsInSteps, placeCards,
} from './card-runs.js';

// ---------------------------------------------------------------- tones

const TONES = [
  [['adatmozgas'], 'data'],
  [['aritmetika', 'logika', 'shiftesrotate'], 'math'],
  [['ugras'], 'jump'],
  [['rendszer'], 'system'],
  [['regiszter'], 'register'],
  [['stack'], 'stack'],
  [['makro'], 'macro'],
  [['illegalis'], 'illegal'],
  [['szerkezet'], 'structure'],
];

const toneOf = new Map();

/** The colour tone of a palette category key. */
export function getCategoryTone(category) {
  const key = String(category ?? '').toLowerCase();
  let tone = toneOf.get(key);
  if (tone === undefined) {
    tone = TONES.find(([words]) => words.some((w) => key.includes(w)))?.[1] ?? 'default';
    // a program has a handful of categories: each is looked up once
    if (toneOf.size < 256) toneOf.set(key, tone);
  }
  return tone;
}

// ---------------------------------------------------------------- state of the last render

const view = {
  /** @type {Map<number, HTMLElement>} card of each program index */
  cardByIndex: new Map(),
  /** @type {Map<string, HTMLElement>} card of each block id */
  cardById: new Map(),
  /** REGION index -> matching ENDREGION index, and back */
  regionMatch: new Map(),
  endRegionMatch: new Map(),
  wired: null,
  /** @type {{list: HTMLElement, io: IntersectionObserver}|null} watches which cards are near the visible part */
  watcher: null,
  /** program indices of the cards near the visible part, as last reported */
  near: new Set(),
  /** the texts every card carries, as of the last render */
  labels: null,
  /** the list the last render drew into, its blocks in program order, and how */
  list: null,
  blocks: null,
  /** cards drawn (blocks neither hidden nor blank), and whether they stand in runs */
  shown: 0,
  runs: false,
  /** what the cards read of other blocks (see sharedKeys) */
  shared: { macros: '', names: '' },
  /** [card, block, index] of the cards a change in place added near the view, filled after its assembly */
  unfilled: [],
  /** whether runs far from view hold no cards (see LAZY_FROM) */
  lazyList: false,
  /** counts the cards made after a render (a run drawn when it came near) */
  drawnCount: 0,
  /** @type {Set<number>|null} while a render makes its cards over tasks: the program indexes edited meanwhile */
  edited: null,
};

// Cards far from the visible part of the list are rendered as their own box
// only (`data-pending`, `data-far`), and get their parts, texts and editor when
// they come near: a render makes and styles a few dozen whole cards instead of
// every part of every card. Cards near the visible part are always painted
// (`data-near`): the browser's skipping of unseen content left a card blank
// after a drag until the pointer passed over it.
const NEAR_MARGIN = '100% 0px';
const FIRST_NEAR = 24;
const NEAR_SLACK = 8;

function watcherOf(list) {
  const IO = globalThis.IntersectionObserver;
  if (!IO) return null;
  if (view.watcher?.list !== list) {
    view.near = new Set();
    const io = new IO((entries) => {
      const drawn = [];
      // cards made or filled above the view grow from their estimated height to their own
      const near = entries.some((e) => e.isIntersecting);
      const held = near ? holdView(list) : null;
      const top = near ? list.getBoundingClientRect().top : 0;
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
            view.near.add(index);
            delete card.dataset.far;
            card.dataset.near = '';
            fillPendingCard(card);
            // while a long open lays out its listing the cards near the view are marked after it
            if (doc.program.length && !listingDue) markCard(sharedAssembly(), card);
          } else {
            view.near.delete(index);
            delete card.dataset.near;
          }
        }
      }
      held?.();
      for (const run of drawn) renderBlockSelection(run);
    }, { root: list, rootMargin: NEAR_MARGIN });
    view.watcher = { list, io };
  }
  return view.watcher.io;
}

/** The watcher of the list the last render drew into, or null. */
const listWatcher = () => (view.watcher?.list === view.list ? view.watcher.io : null);

/**
 * Notes what stands at the middle of the visible part of `list` (a card, else
 * the run there) and where; answers a function that scrolls it back there after
 * the cards around it were made or filled, or null if nothing stands there.
 */
function holdView(list) {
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
function nearTest() {
  let lo = Infinity;
  let hi = -Infinity;
  for (const i of view.near) {
    if (i < lo) lo = i;
    if (i > hi) hi = i;
  }
  return (index, ordinal) => ordinal < FIRST_NEAR || (index >= lo - NEAR_SLACK && index <= hi + NEAR_SLACK);
}

/** The copied REGION group: one value for the whole page, never saved. */

const listEl = () => globalThis.document?.getElementById('program-list') ?? null;
const markTabDirty = () => call('markTabDirty');

// the kinds no run stops at: their cards hold no breakpoint
addKindColumn('takesBreakpoint', ['isOrgMacro', 'isRegionMacro', 'isEndRegionMacro', 'isComment', 'isConstMacro', 'isVarMacro',
  'isDefineMacro', 'isIfMacro', 'isElseMacro', 'isEndIfMacro', 'isMacroDefStart', 'isMacroDefEnd', 'isIncludeMacro'].map((f) => [f, false]));
const NO_BREAKPOINT = kindFlagsWhere((k) => !k.takesBreakpoint);


/** Pairs every REGION with its ENDREGION in one pass (depth counting both ways gives the same pairs). */
function matchRegions(program) {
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

// ---------------------------------------------------------------- card template

/** The parts every card is cloned from, with the texts all cards share (so a card only writes its own). */
let template = null;
let templateKey = '';
// per filled card: whether its drawing read what other blocks define, and what its own block gave them then
const drawn = new WeakMap();

function makeTemplate(d, labels) {
  const el = (tag, className, text) => {
    const e = d.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  };
  const button = (className, glyph, action) => {
    const b = el('button', `block-btn ${className}`, glyph);
    b.type = 'button';
    b.dataset.action = action;
    return b;
  };
  const handle = el('div', 'drag-handle', '≡');
  handle.setAttribute('aria-label', labels.drag);
  const main = el('div', 'block-main');
  const top = el('div', 'block-topline');
  const titles = el('div', 'block-title-group');
  const comment = el('span', 'block-inline-comment');
  comment.hidden = true;
  const mark = el('span', 'block-error-mark');
  mark.hidden = true;
  titles.append(el('span', 'block-mnemonic'), el('span', 'collapsed-operand'), el('span', 'block-category'), comment, mark);
  const toggle = button('collapse-toggle', '▾', 'collapse');
  toggle.setAttribute('aria-label', labels.collapse);
  top.append(titles, toggle);
  const body = el('div', 'block-body');
  const inner = el('div', 'block-body-inner');
  const controls = el('div', 'block-controls');
  const field = el('label', 'inline-field');
  const input = el('input', 'block-operand');
  input.type = 'text';
  input.spellcheck = false;
  field.append(el('span', 'inline-field-caption', 'Operandus'), input);
  controls.append(field);
  inner.append(controls, el('span', 'block-description-label'), el('p', 'block-description'));
  body.append(inner);
  main.append(top, body);
  const actions = el('div', 'block-actions');
  // the waste-bin drawing is the button's own mask (style sheet): no elements per card
  const buttons = [button('bp-toggle', '●', 'breakpoint'), button('move-up', '↑', 'move-up'), button('move-down', '↓', 'move-down'),
    button('delete', undefined, 'delete')];
  [labels.breakpoint, labels.up, labels.down, labels.remove].forEach((label, k) => buttons[k].setAttribute('aria-label', label));
  actions.append(...buttons);
  const parts = d.createDocumentFragment();
  parts.append(handle, main, actions);
  return parts;
}

function setText(el, text) {
  if (el && el.textContent !== text) el.textContent = text;
}

/** An element shown or hidden: only a change is written, so a keystroke leaves the card's other parts as they were. */
function setHidden(el, hidden) {
  if (el.hidden !== hidden) el.hidden = hidden;
}

function setAttr(el, name, value) {
  if (el.getAttribute(name) !== value) el.setAttribute(name, value);
}

// ---------------------------------------------------------------- card texts

/** Shows or hides a card's inline comment marker. */
export function _renderBlockInlineComment(card, block, marker = card?.querySelector('.block-inline-comment')) {
  if (!marker) return;
  const text = String(block?.inlineComment ?? '').trim();
  if (!text) {
    setHidden(marker, true);
    setText(marker, '');
    marker.removeAttribute('title');
    return;
  }
  setHidden(marker, false);
  setText(marker, `; ${text}`);
  // the whole comment, for a line that is cut off
  setAttr(marker, 'title', text);
}

/** The parts of a card the render writes, found by position (cheaper than a search per part). */
function cardParts(card) {
  const [handle, main, actions] = card.children;
  const [top, body] = main.children;
  const titles = top.firstElementChild;
  const toggle = top.lastElementChild;
  const [mnemonic, operand, category, comment, mark] = titles.children;
  const [controls, descLabel, desc] = body.firstElementChild.children;
  const field = controls.firstElementChild;
  return { handle, actions, top, toggle, mnemonic, operand, category, comment, mark, descLabel, desc, field };
}

function writeCardTexts(card, block, parts = cardParts(card)) {
  setText(parts.operand, getCollapsedOperandText(block));
  setText(parts.category, getBlockModeCaption(block));
  _renderBlockInlineComment(card, block, parts.comment);
  setText(parts.descLabel, '');
  showCardError(card, block, parts, cardErrors.get(card) ?? '');
}

// ---------------------------------------------------------------- errors on the cards

// What the assembly of the whole program says about a card's block (an
// operand naming no label, a line the assembler refuses), as last found.
const cardErrors = new WeakMap();

/**
 * Writes a card's error: its block's own check, else what the assembly says.
 * The card is marked, its operand field too, the description gives way to
 * the message in the error colour, and a folded card shows the message on its
 * top line.
 */
function showCardError(card, block, parts, assembled) {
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

// The layout line of a card's block (program[index]). The lines stand in program
// order, each block's together: the block is looked for around where the line of
// the card last found puts it, so marking the cards near the view costs their own
// lines, not an index of the whole layout, which every structural edit makes anew.
// A block not found nearby (one inside a macro definition has no line) is looked
// up in that index.
const LINE_SEARCH = 256;
const lastFound = { layout: null, index: 0, line: 0 };

function lineIndexOf(assembly, block, index) {
  const { layout } = assembly;
  const { lines } = layout;
  const hint = lastFound.layout === layout ? lastFound.line + index - lastFound.index
    : Math.round((index * lines.length) / Math.max(1, doc.program.length));
  for (let d = 0; d <= LINE_SEARCH; d++) {
    const k = lines[hint + d]?.block === block ? hint + d : lines[hint - d]?.block === block ? hint - d : -1;
    if (k < 0) continue;
    let first = k;
    while (first > 0 && lines[first - 1].block === block) first -= 1;
    Object.assign(lastFound, { layout, index, line: first });
    return first;
  }
  return blockLines(layout).first.get(block);
}

// the messages of the names defined twice, read once per label map
const twiceIn = new WeakMap();

function definedTwiceError(assembly, block) {
  let messages = twiceIn.get(assembly.labels);
  if (!messages) {
    messages = duplicateLabelMessages(assembly.labels, doc.program);
    twiceIn.set(assembly.labels, messages);
  }
  return messages.get(block) ?? '';
}

/** What the assembly says about `block`: a missing file, a name it defines again, else the failure of its own line, else ''. */
function assembledError(assembly, block, index) {
  const missing = validateAssetMacroHasFile(block);
  if (missing) return missing;
  const twice = definedTwiceError(assembly, block);
  if (twice) return twice;
  const i = lineIndexOf(assembly, block, index);
  if (i === undefined || !isEncodedLine(assembly.layout.lines[i])) return '';
  const r = assembly.compiled(i);
  return r.ok ? '' : String(r.error ?? '');
}

function markCard(assembly, card) {
  if (!card.isConnected || card.hasAttribute('data-pending') || !card.firstElementChild) return;
  const index = Number(card.dataset.index);
  const block = doc.program[index];
  if (!block || String(block.id ?? '') !== card.dataset.blockId) return;
  const error = assembledError(assembly, block, index);
  cardErrors.set(card, error);
  showCardError(card, block, cardParts(card), error);
}

let marksDue = false;

/**
 * Marks the cards near the visible part with what the program's assembly
 * says about them, once the edit that asked has refreshed the views (the
 * assembly is then the program's own). Cards farther away are marked when
 * they come near.
 */
function scheduleCardMarks() {
  if (marksDue) return;
  marksDue = true;
  queueMicrotask(() => {
    marksDue = false;
    markNearCards();
  });
}

/** The assembly the cards near the view were last marked with. */
let markedWith = null;

function markNearCards() {
  if (!doc.program.length || !view.list?.isConnected) return;
  const assembly = sharedAssembly();
  const all = !view.watcher;
  const before = markedWith;
  markedWith = assembly;
  // kept from that one with its labels and the other lines' bytes (edits of plain
  // instructions): only the cards of the lines compiled again can read otherwise
  if (before && assembly.previous === before && assembly.labels === before.labels && assembly.changed) {
    const { lines } = assembly.layout;
    for (const i of assembly.changed) {
      const card = view.cardById.get(String(lines[i].block.id));
      if (card && (all || view.near.has(Number(card.dataset.index)))) markCard(assembly, card);
    }
    return;
  }
  for (const [i, card] of view.cardByIndex) if (all || view.near.has(i)) markCard(assembly, card);
  indexAfterFrame(assembly.layout);
}

// the layout's index of lines by block, which the next keystroke's assembly starts from,
// is made after the frame that shows the edit
let indexDue = null;

function indexAfterFrame(layout) {
  if (indexDue === layout) return;
  indexDue = layout;
  afterNextFrame().then(() => {
    if (indexDue !== layout) return;
    indexDue = null;
    if (markedWith?.layout === layout) blockLines(layout);
  });
}

const isInstruction = (b) => Boolean(opcodeMap[b?.mnemonic] && b?.addressingMode);

/** Refreshes the texts of the card of program[index] after a field edit. */
export function renderBlockPreview(index) {
  const block = doc.program[index];
  if (!block) return;
  const made = view.cardByIndex.get(index);
  const card = made?.isConnected && made.dataset.blockId === String(block.id) ? made : null;
  // a block of a far run has no card yet: it is checked all the same, and drawn so later
  if (!card && !waitsInRun(String(block.id)) && !view.edited) return;
  // the cards are being made: the card is written once they are shown
  view.edited?.add(index);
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

// ---------------------------------------------------------------- field edits

/** Stores a value typed or chosen in a card (the block editing area normalises and checks it). */
function updateField(index, field, value) {
  call('updateProgramBlock', index, field, value);
}

function setupInlineField(field, block, index) {
  const [caption, input] = field.children;
  if (block.isRegionMacro) {
    caption.textContent = t('regionName');
    input.value = block.regionName || 'region';
    input.placeholder = t('forExampleInitSection');
    input.dataset.field = 'regionName';
    return;
  }
  if (block.isEndRegionMacro) {
    caption.textContent = t('region');
    const r = view.endRegionMatch.get(index);
    input.value = r === undefined ? '' : (doc.program[r].regionName || 'region');
    input.disabled = true;
    return;
  }
  // a plain instruction keeps its operand field until the card editors take over
  const mode = addressingModes[block.addressingMode];
  if (isInstruction(block) && mode?.needsOperand) {
    caption.textContent = modeText(block.addressingMode, 'label');
    input.value = block.rawOperand ?? '';
    input.dataset.field = 'rawOperand';
    return;
  }
  field.hidden = true;
}

function pasteRegionAfter(index) {
  const pasted = pasteRegion(index, view.regionMatch.get(index));
  if (!pasted) return;
  const { at, copies } = pasted;
  markTabDirty();
  renderProgram({ at, removed: 0, added: copies.length });
  requestAnimationFrame(() => cardOfBlock(String(copies[0].id))?.scrollIntoView({ behavior: 'smooth', block: 'nearest' }));
}

// ---------------------------------------------------------------- selection

/** Marks the selected cards; with `made`, a run whose cards were just made, only those. */
export function renderBlockSelection(made) {
  call('_renderBlockSelection', made);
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
 * The card of a block id (absent for hidden blocks). A card not made yet, in
 * a run far from view, is made with the rest of its run.
 */
export function cardOfBlock(id) {
  const card = view.cardById.get(id);
  if (card) return card;
  const run = lazyRunOf(id, listWatcher());
  if (!run || !drawRun(run)) return null;
  // laid out at once, even far from view: the card is asked for to be scrolled to or focused,
  // and the browser gives no place to the new cards of a run it skips
  run.style.setProperty('content-visibility', 'visible');
  renderBlockSelection(run);
  return view.cardById.get(id) ?? null;
}

/** The card of a block id if it is made (see cardOfBlock), else null. */
export const drawnCardOfBlock = (id) => view.cardById.get(id) ?? null;

/** A count that changes whenever cards are made outside a render (a far run drawn). */
export const cardsDrawnCount = () => view.drawnCount;

// ---------------------------------------------------------------- render

/** Texts every card carries, looked up once per render. */
function cardLabels() {
  return {
    breakpoint: t('breakpointToggle'), expand: t('expand'), collapse: t('collapse'), drag: t('dragBlock'),
    up: t('moveUp'), down: t('moveDown'), remove: t('delete'),
  };
}

/**
 * The card's own box: its marks and data, without its parts. A card far from
 * the visible part stays like this until it comes near (see `watcherOf`), so a
 * render makes one element per far card instead of a few dozen.
 */
function cardShell(d, block, index) {
  const card = d.createElement('article');
  card.className = 'asm-block';
  // attributes written directly: cheaper than the dataset map, once per card
  const set = (name, value) => card.setAttribute(name, value);
  set('role', 'listitem');
  set('data-index', String(index));
  set('data-block-id', String(block.id ?? ''));
  set('data-category-tone', getCategoryTone(block.category));
  set('data-collapsed', block.collapsed ? 'true' : 'false');
  if (block.isConstMacro) set('data-macro-kind', 'const');
  else if (block.isVarMacro) set('data-macro-kind', 'var');
  if (block.isMacroDefStart) set('data-block-kind', 'macro-def-start');
  else if (block.isMacroDefEnd) set('data-block-kind', 'macro-def-end');
  else if (block.isLabel) set('data-block-kind', 'label');
  if (block.isRegionMacro) card.classList.add('region-header');
  if (block.isEndRegionMacro) card.classList.add('region-endblock');
  if (block.isBreakpoint && !NO_BREAKPOINT.some((f) => block[f])) card.classList.add('has-breakpoint');
  return card;
}

/** Gives a card its parts: texts, tools, inline field and the editor of its kind. */
function fillCard(d, card, block, index, labels) {
  const reads = drawReading(() => drawCard(d, card, block, index, labels));
  drawn.set(card, { reads, own: sharedPart(block) });
}

function drawCard(d, card, block, index, labels) {
  card.append(template.cloneNode(true));
  const parts = cardParts(card);
  const bp = parts.actions.firstElementChild;
  if (NO_BREAKPOINT.some((f) => block[f])) bp.remove();
  else if (block.isBreakpoint) bp.classList.add('bp-active');

  parts.mnemonic.textContent = block.mnemonic ?? '';
  writeCardTexts(card, block, parts);

  const folded = block.isRegionMacro ? Boolean(block.regionCollapsed) : Boolean(block.collapsed);
  if (folded) {
    parts.toggle.textContent = '▸';
    parts.toggle.setAttribute('aria-label', labels.expand);
  }
  if (block.isRegionMacro) parts.toggle.before(regionTools(d, index));

  setupInlineField(parts.field, block, index);
  // the card editors of each kind add their controls and bindings here
  call('renderBlockEditor', card, block, index);
}

/** Fills a card left empty by the render, once it comes near the visible part. */
function fillPendingCard(card) {
  if (!card.hasAttribute('data-pending')) return;
  card.removeAttribute('data-pending');
  const index = Number(card.dataset.index);
  const block = doc.program[index];
  // a card from before a structural change the list has not caught up with
  if (block && String(block.id ?? '') === card.dataset.blockId && template) {
    fillCard(card.ownerDocument, card, block, index, view.labels ?? cardLabels());
  }
}

/** Which of `blocks` sit inside a folded region (of those blocks alone). */
function hiddenBlocks(blocks) {
  const hidden = new Array(blocks.length).fill(false);
  const open = [];
  let foldedDepth = 0;
  blocks.forEach((b, i) => {
    hidden[i] = foldedDepth > 0;
    if (b?.isRegionMacro) {
      open.push(Boolean(b.regionCollapsed));
      if (b.regionCollapsed) foldedDepth += 1;
    } else if (b?.isEndRegionMacro && open.length) {
      if (open.pop()) foldedDepth -= 1;
    }
  });
  return hidden;
}

/**
 * Makes the cards of a lazy run, empty until they come near (the watcher
 * reports on the run), numbered as in `program`; a block no longer in it gets
 * none. Answers whether the run was lazy.
 */
function drawRun(run, program = doc.program) {
  const d = run.ownerDocument;
  const labels = view.labels ?? cardLabels();
  const drew = drawLazyRun(run, program, (b, index) => {
    const card = newCard(d, b, index, false, labels);
    view.cardByIndex.set(index, card);
    if (b.id !== undefined) view.cardById.set(String(b.id), card);
    return card;
  });
  if (drew) view.drawnCount += 1;
  return drew;
}

/** A new card for program[index]: with its parts when `near`, else empty until it comes near. */
function newCard(d, b, index, near, labels) {
  const card = cardShell(d, b, index);
  if (near) {
    fillCard(d, card, b, index, labels);
    card.setAttribute('data-near', '');
  } else {
    card.setAttribute('data-pending', '');
    card.setAttribute('data-far', '');
  }
  return card;
}

// ---------------------------------------------------------------- a change in place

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

/** What `b` gives other cards to read (its name, a CONST's value, a VAR's slot), or ''. */
function sharedPart(b) {
  if (b.isLoopMacro || b.isForMacro) return `${b.isForMacro ? 'F' : 'L'} ${b.loopLabel ?? ''}`;
  if (b.isLabel) return `l ${b.labelName ?? ''}`;
  if (b.isConstMacro) return `C ${b.constName ?? ''} ${b.constValue ?? ''} ${b.rawOperand ?? ''} ${b.base ?? ''}`;
  if (b.isTableMacro) return `T ${b.tableName ?? ''}`;
  // a VAR's zero-page slot follows the VARs above it
  if (b.isVarMacro) return `V ${b.varName ?? ''} ${b.varSize ?? ''} ${b._varAddress ?? ''} ${b.validationError ?? ''}`;
  return '';
}

/**
 * Applies a splice of the program to the drawn list: the cards of the removed
 * blocks go, those of the added ones (a moved block keeps its card) take
 * their place, and the cards after them are renumbered. Returns false, having
 * changed nothing, when the change does not fit what was drawn or may change
 * other cards; the caller then renders the whole list.
 */
function patchList(list, d, change) {
  const old = view.blocks;
  const program = doc.program;
  if (!change || typeof change !== 'object' || view.list !== list || !old || !template || template.ownerDocument !== d) return false;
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
  const watched = view.watcher?.list === list;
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
  const watcher = view.watcher?.list === list ? view.watcher.io : null;
  const placeNear = view.near.has(at - 1) || view.near.has(at + removed);
  const budget = Math.min(view.near.size + NEAR_SLACK, inView);
  const near = (k) => !watcher || (placeNear && k < budget);
  view.near = shiftIndexes(view.near, at, removed, delta);
  // an ENDREGION card names its REGION: the pairs are those of the program now
  matchRegions(program);
  const labels = view.labels ?? cardLabels();
  const parent = (anchor.after ?? anchor.before).parentNode;
  const split = parent.classList.contains('card-run') && (come.length > RUN_LENGTH || !come.every(standsAlone));
  const built = [];
  const lazy = split && view.lazyList;
  cardSizes(list);
  const place = runPlacer(d, split, lazy ? (b, index) => newCard(d, b, index, false, labels) : null, built);
  const cardOf = (b, index, ordinal) => {
    const card = reuse.get(b);
    if (!card) {
      if (!near(ordinal)) return lazy && !b.isRegionMacro ? null : newCard(d, b, index, false, labels);
      // filled once the assembly has given the new blocks their values (see fillNewCards)
      view.near.add(index);
      const shell = cardShell(d, b, index);
      view.unfilled.push([shell, b, index]);
      return shell;
    }
    // a moved card keeps its parts, or stays empty until it comes near
    card.setAttribute('data-index', String(index));
    if (card.firstChild || !near(ordinal)) return card;
    card.removeAttribute('data-pending');
    card.removeAttribute('data-far');
    fillCard(d, card, b, index, labels);
    card.setAttribute('data-near', '');
    view.near.add(index);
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
function refillCards(d, changed) {
  const labels = view.labels ?? cardLabels();
  const watcher = listWatcher();
  for (const [i, card] of view.cardByIndex) {
    const b = doc.program[i];
    if (!card.firstChild || !b) continue;
    // a card that read nothing of what changed, and whose own value or slot stands, shows what it showed
    const seen = drawn.get(card);
    if (seen && !(seen.reads & changed) && seen.own === sharedPart(b)) continue;
    remakeCard(d, card, b, i, view.near.has(i) || !watcher, labels, watcher);
  }
}

/** Puts a new card for program[i] (`b`) in the place of `card`. */
function remakeCard(d, card, b, i, near, labels, watcher) {
  const fresh = newCard(d, b, i, near, labels);
  const single = !card.parentNode?.classList?.contains('card-run');
  if (single) watcher?.unobserve(card);
  card.replaceWith(fresh);
  if (single) watcher?.observe(fresh);
  view.cardByIndex.set(i, fresh);
  if (b.id !== undefined) view.cardById.set(String(b.id), fresh);
}

/** Fills the cards a change in place added near the view, after its assembly: each is built once, with the names and values as they now are. */
function fillNewCards(d) {
  const labels = view.labels ?? cardLabels();
  for (const [card, b, index] of view.unfilled) {
    fillCard(d, card, b, index, labels);
    card.setAttribute('data-near', '');
  }
  view.unfilled = [];
}

/** Notes what the cards read of other blocks after an assembly; answers which of it changed (READS_MACROS, READS_NAMES). */
function noteShared() {
  const before = view.shared;
  view.shared = sharedKeys(doc.program);
  return (view.shared.macros === before.macros ? 0 : READS_MACROS) | (view.shared.names === before.names ? 0 : READS_NAMES);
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

// the renders made so far: a later one draws its own listing
let renders = 0;
// the list was drawn without its listing and marks: the next render draws all of it
let listingDue = false;

// a long program opened gets its cards made over tasks of this many blocks
const BLOCKS_PER_TASK = 2000;

async function listingAfterCards(cards) {
  const drawn = renders;
  if (cards && !(await cards)) return;
  await afterNextFrame();
  if (renders !== drawn) return;
  // made over a few tasks: a render made meanwhile draws all of it
  await renderAsmOutputInSteps();
  if (renders !== drawn) return;
  listingDue = false;
  // the marks read an index of each block's line and the names defined twice:
  // made a task each, then the cards near the view are marked in a task of their own
  const assembly = sharedAssembly();
  for (const index of [() => blockLines(assembly.layout), () => definedTwiceError(assembly, null)]) {
    await nextTask();
    if (renders !== drawn) return;
    index();
  }
  await nextTask();
  if (renders === drawn) scheduleCardMarks();
}

function renderList(change) {
  renders += 1;
  view.edited = null;
  const list = listEl();
  const d = globalThis.document;
  renderOriginPreview();
  call('_removeProgramPickers');
  view.unfilled = [];
  if (list && !listingDue && patchList(list, d, change)) {
    renderAsmOutput(true);
    // a CONST that follows a moved label, or a name pasted, shows in other cards too: those are made anew
    const changed = noteShared();
    if (changed) refillCards(d, changed);
    fillNewCards(d);
    finishRender();
    return;
  }
  const program = doc.program;
  view.cardByIndex = new Map();
  view.cardById = new Map();
  forgetRuns();
  view.drawnCount += 1;
  view.blocks = null;
  if (list) setupListEvents(list);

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
    const labels = cardLabels();
    view.labels = labels;
    const key = Object.values(labels).join('\n');
    if (!template || template.ownerDocument !== d || templateKey !== key) {
      template = makeTemplate(d, labels);
      templateKey = key;
    }
    matchRegions(program);
    // which blocks sit inside a folded region
    const hidden = hiddenBlocks(program);
    const watcher = watcherOf(list);
    watcher?.disconnect();
    const count = shownCount(program, hidden, MERGE_FROM);
    const lazy = Boolean(watcher) && count >= LAZY_FROM;
    const cards = [];
    cardSizes(list);
    const place = runPlacer(d, count >= RUNS_FROM, lazy ? (b, i) => newCard(d, b, i, false, labels) : null, cards, lazy && count >= MERGE_FROM);
    const near = watcher ? nearTest() : () => true;
    const cardOf = (b, i, ordinal) => (near(i, ordinal) || !lazy || b.isRegionMacro ? newCard(d, b, i, near(i, ordinal), labels) : null);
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
      view.near = new Set([...view.near].filter((i) => view.cardByIndex.has(i)));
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
  listingDue = !listing;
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
  const own = renders;
  // the list shown before is no longer the program's: a render made meanwhile draws all of it
  view.blocks = null;
  listingDue = true;
  view.edited = new Set();
  for (;;) {
    await nextTask();
    if (renders !== own) return false;
    const done = build.step(BLOCKS_PER_TASK);
    if (!done) continue;
    // the cards go into the list in a task of their own
    await nextTask();
    if (renders !== own) return false;
    show(done);
    const { edited } = view;
    view.edited = null;
    // a card made before its block was edited is made anew, with the fields as they now read
    const watcher = listWatcher();
    for (const i of edited) {
      const card = view.cardByIndex.get(i);
      if (card?.firstChild) remakeCard(card.ownerDocument, card, doc.program[i], i, true, view.labels, watcher);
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

// ---------------------------------------------------------------- events (one set on the list)

function cardContext(target) {
  const card = target?.closest?.('.asm-block');
  if (!card) return null;
  const index = Number(card.dataset.index);
  const block = doc.program[index];
  // a card from before a structural change the list has not caught up with
  if (!block || String(block.id ?? '') !== card.dataset.blockId) return null;
  return { card, index, block };
}

function toggleCollapsed(index, block) {
  if (block.isRegionMacro) {
    call('toggleRegionCollapsed', index);
  } else {
    call('toggleBlockCollapsed', index);
  }
}

function onClick(event) {
  const ctx = cardContext(event.target);
  if (!ctx) return;
  const { card, index, block } = ctx;
  const action = event.target.closest('[data-action]')?.dataset.action;
  switch (action) {
    case 'collapse': toggleCollapsed(index, block); return;
    case 'breakpoint': {
      block.isBreakpoint = !block.isBreakpoint;
      event.target.closest('.bp-toggle').classList.toggle('bp-active', Boolean(block.isBreakpoint));
      card.classList.toggle('has-breakpoint', Boolean(block.isBreakpoint));
      markTabDirty();
      return;
    }
    case 'move-up': call('moveBlock', index, -1); return;
    case 'move-down': call('moveBlock', index, 1); return;
    case 'delete': call('deleteBlock', index); return;
    case 'region-expand-all':
      unfoldRegion(index, view.regionMatch.get(index));
      renderProgram();
      return;
    case 'region-select-asm': selectRegionInListing(index, view.regionMatch.get(index)); return;
    case 'region-copy': copyRegion(index, view.regionMatch.get(index), event.target.closest('button')); return;
    case 'region-paste': pasteRegionAfter(index); return;
    default: break;
  }
  if (event.target.closest('button, input, select, textarea')) return;
  call('_selectBlockFromPointer', block.id, event);
  if (!event.shiftKey && !event.ctrlKey && !event.metaKey) {
    const desc = card.querySelector('.block-description');
    if (desc && desc.textContent.trim() !== '') {
      const sel = card.ownerDocument.defaultView?.getSelection();
      if (sel) {
        const range = card.ownerDocument.createRange();
        range.selectNodeContents(desc);
        sel.removeAllRanges();
        sel.addRange(range);
      }
    }
  }
}

// Every control of a card names the field it writes in `data-field`; text
// reports on input, selects, check boxes and radios on change. `data-upper`
// stores the text in upper case; a check box stores `data-on`/`data-off`
// when it has them, else true or false. The format radios change the block's
// base through the editing area, which converts the card's fields first.
const isTextControl = (el) => el.matches?.('textarea, input:not([type="checkbox"]):not([type="radio"])');

// `data-int` stores the text read as a whole number (that value when it is
// none); `data-also` names a second field written with the same value.
function controlValue(el) {
  const d = el.dataset;
  if (d.int !== undefined) {
    const v = parseInt(el.value, 10);
    return Number.isNaN(v) ? Number(d.int) : v;
  }
  return d.upper !== undefined ? el.value.toUpperCase() : el.value;
}

function writeControl(index, el, value) {
  updateField(index, el.dataset.field, value);
  if (el.dataset.also) updateField(index, el.dataset.also, value);
}

function onInput(event) {
  const input = event.target;
  if (!input.dataset?.field || !isTextControl(input)) return;
  const ctx = cardContext(input);
  if (ctx) writeControl(ctx.index, input, controlValue(input));
}

function onChange(event) {
  const el = event.target;
  if (isTextControl(el)) return;
  const ctx = cardContext(el);
  if (!ctx) return;
  if (el.matches('input.block-base')) {
    if (el.checked) call('changeBlockBase', ctx.card, ctx.index, el.value);
    return;
  }
  const field = el.dataset?.field;
  if (!field) return;
  if (el.type === 'checkbox') {
    const d = el.dataset;
    updateField(ctx.index, field, el.checked ? (d.on ?? true) : (d.off ?? false));
  } else writeControl(ctx.index, el, controlValue(el));
}

function onFocusIn(event) {
  const ctx = cardContext(event.target);
  if (ctx && event.target.dataset?.field) call('_onBlockFieldFocus', event.target, ctx.index);
}

function onPointerDown(event) {
  const handle = event.target.closest?.('.drag-handle');
  if (!handle) return;
  const ctx = cardContext(handle);
  if (ctx) call('startMouseDnd', event, ctx.card, { type: 'program', index: ctx.index }, ctx.block.mnemonic);
}

function setupListEvents(list) {
  if (view.wired === list) return;
  view.wired = list;
  list.addEventListener('click', onClick);
  list.addEventListener('input', onInput);
  list.addEventListener('change', onChange);
  list.addEventListener('focusin', onFocusIn);
  list.addEventListener('pointerdown', onPointerDown);
}
