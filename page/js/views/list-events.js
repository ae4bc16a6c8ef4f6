// The block list's events, one set on the list for all its cards: a card
// carries no listeners of its own. Clicks on a card's tools, text typed and
// choices made in its controls, focus and the drag handle reach the block
// editing areas, which may be absent. It keeps one cache: the list the events
// are set on, so a render into the same list sets none again; a render into
// another list sets them there.

import { doc } from '../model/state.js';
import { call } from '../shell/hooks.js';
import { unfoldRegion, copyRegion, pasteRegion, selectRegionInListing } from './block-regions.js';
import { view } from './drawn-list.js';
import { cardOfBlock } from './block-cards.js';

// the list the events are set on, and the render that redraws it after an unfold or a paste
const wired = { list: null, render: () => {} };

const markTabDirty = () => call('markTabDirty');

/** Stores a value typed or chosen in a card (the block editing area normalises and checks it). */
function updateField(index, field, value) {
  call('updateProgramBlock', index, field, value);
}

function pasteRegionAfter(index) {
  const pasted = pasteRegion(index, view.regionMatch.get(index));
  if (!pasted) return;
  const { at, copies } = pasted;
  markTabDirty();
  wired.render({ at, removed: 0, added: copies.length });
  requestAnimationFrame(() => cardOfBlock(String(copies[0].id))?.scrollIntoView({ behavior: 'smooth', block: 'nearest' }));
}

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
      wired.render();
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

/** Sets the card events on `list` once; `render` redraws the list (told a change made in place, as renderProgram is). */
export function setupListEvents(list, render) {
  wired.render = render;
  if (wired.list === list) return;
  wired.list = list;
  list.addEventListener('click', onClick);
  list.addEventListener('input', onInput);
  list.addEventListener('change', onChange);
  list.addEventListener('focusin', onFocusIn);
  list.addEventListener('pointerdown', onPointerDown);
}
