// The block cards: a card's box, its parts cloned from the template and
// written from its block, the cards of a far run made when it comes near,
// and a card asked for by its block id. It keeps one cache: what each filled
// card's drawing read of what other blocks define (names, CONST values,
// macros) and what its own block gave them then, noted whenever a card gets
// its parts (a card made anew starts without it); a change of what cards
// read refills only the cards that read it (list-patch.js).

import { doc } from '../model/state.js';
import { drawReading } from '../model/reads.js';
import { opcodeMap, addressingModes, modeText } from '../model/catalogue.js';
import { t } from '../shell/i18n.js';
import { call } from '../shell/hooks.js';
import { addKindColumn, kindFlagsWhere } from '../asm/kinds.js';
import { getCollapsedOperandText, getBlockModeCaption } from './block-texts.js';
import { regionTools } from './block-regions.js';
import { lazyRunOf, drawLazyRun } from './card-runs.js';
import { getCategoryTone } from './card-tones.js';
import { cardTemplate, cardTexts, cardParts, setText, setHidden, setAttr } from './card-template.js';
import { view } from './drawn-list.js';
import { listWatcher } from './near-cards.js';
import { showCardError, assembledCardError } from './card-marks.js';

// per filled card: whether its drawing read what other blocks define, and what its own block gave them then
const drawn = new WeakMap();

/** Whether a card's drawing read nothing of `changed` (READS_MACROS, READS_NAMES) and its own block still gives others what it gave then. */
export function drawnStands(card, b, changed) {
  const seen = drawn.get(card);
  return Boolean(seen) && !(seen.reads & changed) && seen.own === sharedPart(b);
}

// the kinds no run stops at: their cards hold no breakpoint
addKindColumn('takesBreakpoint', ['isOrgMacro', 'isRegionMacro', 'isEndRegionMacro', 'isComment', 'isConstMacro', 'isVarMacro',
  'isDefineMacro', 'isIfMacro', 'isElseMacro', 'isEndIfMacro', 'isMacroDefStart', 'isMacroDefEnd', 'isIncludeMacro'].map((f) => [f, false]));
const NO_BREAKPOINT = kindFlagsWhere((k) => !k.takesBreakpoint);

export const isInstruction = (b) => Boolean(opcodeMap[b?.mnemonic] && b?.addressingMode);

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

/** Writes a card's texts from its block: the folded operand, the mode, the inline comment, and the error or description. */
export function writeCardTexts(card, block, parts = cardParts(card)) {
  setText(parts.operand, getCollapsedOperandText(block));
  setText(parts.category, getBlockModeCaption(block));
  _renderBlockInlineComment(card, block, parts.comment);
  setText(parts.descLabel, '');
  showCardError(card, block, parts, assembledCardError(card));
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

/** Marks the selected cards; with `made`, a run whose cards were just made, only those. */
export function renderBlockSelection(made) {
  call('_renderBlockSelection', made);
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

/**
 * The card's own box: its marks and data, without its parts. A card far from
 * the visible part stays like this until it comes near (see `watcherOf`), so a
 * render makes one element per far card instead of a few dozen.
 */
export function cardShell(d, block, index) {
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
export function fillCard(d, card, block, index, labels) {
  const reads = drawReading(() => drawCard(d, card, block, index, labels));
  drawn.set(card, { reads, own: sharedPart(block) });
}

function drawCard(d, card, block, index, labels) {
  card.append(cardTemplate().cloneNode(true));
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
export function fillPendingCard(card) {
  if (!card.hasAttribute('data-pending')) return;
  card.removeAttribute('data-pending');
  const index = Number(card.dataset.index);
  const block = doc.program[index];
  // a card from before a structural change the list has not caught up with
  if (block && String(block.id ?? '') === card.dataset.blockId && cardTemplate()) {
    fillCard(card.ownerDocument, card, block, index, cardTexts());
  }
}

/** Which of `blocks` sit inside a folded region (of those blocks alone). */
export function hiddenBlocks(blocks) {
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
export function drawRun(run, program = doc.program) {
  const d = run.ownerDocument;
  const labels = cardTexts();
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
export function newCard(d, b, index, near, labels) {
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

/** Puts a new card for program[i] (`b`) in the place of `card`. */
export function remakeCard(d, card, b, i, near, labels, watcher) {
  const fresh = newCard(d, b, i, near, labels);
  const single = !card.parentNode?.classList?.contains('card-run');
  if (single) watcher?.unobserve(card);
  card.replaceWith(fresh);
  if (single) watcher?.observe(fresh);
  view.cardByIndex.set(i, fresh);
  if (b.id !== undefined) view.cardById.set(String(b.id), fresh);
}

/** What `b` gives other cards to read (its name, a CONST's value, a VAR's slot), or ''. */
export function sharedPart(b) {
  if (b.isLoopMacro || b.isForMacro) return `${b.isForMacro ? 'F' : 'L'} ${b.loopLabel ?? ''}`;
  if (b.isLabel) return `l ${b.labelName ?? ''}`;
  if (b.isConstMacro) return `C ${b.constName ?? ''} ${b.constValue ?? ''} ${b.rawOperand ?? ''} ${b.base ?? ''}`;
  if (b.isTableMacro) return `T ${b.tableName ?? ''}`;
  // a VAR's zero-page slot follows the VARs above it
  if (b.isVarMacro) return `V ${b.varName ?? ''} ${b.varSize ?? ''} ${b._varAddress ?? ''} ${b.validationError ?? ''}`;
  return '';
}
