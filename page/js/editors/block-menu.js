// The block list's right-click menu: copy, cut, paste before or after, duplicate
// and delete, on the selection (a lone REGION counts as its whole group),
// sharing the page's block clipboard with the keyboard shortcuts.

import { doc } from '../model/state.js';
import { editorOf, editorShown } from '../shell/editors.js';
import { t } from '../shell/i18n.js';
import {
  cloneBlock, regionEnd, regionGroupCopy, isRegionBlock, selectedIndices, setCopiedBlock, copiedList, getCopiedBlock,
  insertCopies, insertBlock, freshCopies, removeBlocks, _setBlockSelection,
} from './block-operations.js';

const EDGE = 8;
const FALLBACK_SIZE = { width: 180, height: 230 };

// [action, key, key for a region (a lone REGION block or a copied region)]
const ENTRIES = [
  ['copy', 'blockMenuCopy', 'blockMenuCopyRegion'],
  ['cut', 'blockMenuCut', 'blockMenuCutRegion'],
  ['paste-before', 'blockMenuPasteBefore', 'blockMenuPasteRegionBefore'],
  ['paste-after', 'blockMenuPasteAfter', 'blockMenuPasteRegionAfter'],
  ['duplicate', 'blockMenuDuplicate', 'blockMenuDuplicateRegion'],
  ['delete', 'blockMenuDelete'],
];

// 13 x 13 line drawings, one path each
const ICONS = {
  copy: 'M4.5 4.5h6v7h-6zM2.5 9V1.5h6',
  cut: 'M3.5 10.5a1.5 1.5 0 1 0 0 .01M9.5 10.5a1.5 1.5 0 1 0 0 .01M4.5 9.5l6-8M8.5 9.5l-6-8',
  'paste-before': 'M2.5 3.5h8v8h-8zM6.5 0.5v5M4.5 3.5l2 2 2-2',
  'paste-after': 'M2.5 1.5h8v8h-8zM6.5 7.5v5M4.5 10.5l2 2 2-2',
  duplicate: 'M1.5 1.5h7v7h-7zM4.5 4.5h7v7h-7z',
  delete: 'M2 3.5h9M5 3.5v-2h3v2M3.5 3.5l.5 8h5l.5-8',
};

/** The menu's labels: [action, label] in order; `regionBlock` and `listClipboard` choose the region wordings. */
export function menuEntries(regionBlock, listClipboard) {
  return ENTRIES.map(([action, key, regionKey]) => {
    const region = action.startsWith('paste') ? listClipboard : regionBlock && action !== 'delete';
    return [action, t(region && regionKey ? regionKey : key)];
  });
}

/** Where a menu of `width` x `height` opens for a press at (x, y): inside the window by 8 px. */
export function placeMenu(x, y, width, height, winWidth, winHeight) {
  const w = width || FALLBACK_SIZE.width;
  const h = height || FALLBACK_SIZE.height;
  let left = x;
  let top = y;
  if (left + w > winWidth - EDGE) left = winWidth - w - EDGE;
  if (top + h > winHeight - EDGE) top = winHeight - h - EDGE;
  return { left: Math.max(EDGE, left), top: Math.max(EDGE, top) };
}

const menu = { el: null, index: -1, pressed: false };

function icon(d, action) {
  const svg = d.createElementNS('http://www.w3.org/2000/svg', 'svg');
  svg.setAttribute('class', 'block-ctx-icon');
  svg.setAttribute('width', '13');
  svg.setAttribute('height', '13');
  svg.setAttribute('viewBox', '0 0 13 13');
  svg.setAttribute('aria-hidden', 'true');
  const path = d.createElementNS('http://www.w3.org/2000/svg', 'path');
  path.setAttribute('d', ICONS[action]);
  svg.append(path);
  return svg;
}

function menuElement(d) {
  if (menu.el?.isConnected) return menu.el;
  const el = d.createElement('div');
  el.id = 'block-ctx-menu';
  el.className = 'block-ctx-menu';
  el.setAttribute('role', 'menu');
  el.hidden = true;
  // a press after a right click may come as a mouse press only: the engine can
  // take it for a second button of the pointer still held by the right click
  for (const type of ['pointerdown', 'mousedown']) {
    el.addEventListener(type, () => {
      menu.pressed = true;
    });
  }
  el.addEventListener('click', onMenuClick);
  d.body.append(el);
  menu.el = el;
  return el;
}

function onMenuClick(event) {
  const item = event.target.closest?.('.block-ctx-item');
  // a click without a press in the menu is the stray release of the right click that opened it
  if (!item || (!menu.pressed && event.detail !== 0)) return;
  event.stopPropagation();
  if (item.classList.contains('block-ctx-item--disabled')) return;
  const index = menu.index;
  _hideBlockCtxMenu();
  _handleBlockCtxAction(item.dataset.action, index);
}

/** Opens the menu at the event's pointer position for the block at `index`. */
export function _showBlockCtxMenu(event, index) {
  const block = Number.isInteger(index) ? doc.program[index] : null;
  if (!block) return;
  if (!doc.selectedBlockIds.has(block.id)) editorOf('block')?.selectBlock(block.id, event, false);
  const d = globalThis.document;
  const el = menuElement(d);
  menu.index = index;
  menu.pressed = false;
  const listClipboard = Array.isArray(getCopiedBlock());
  const empty = copiedList().length === 0;
  const items = [];
  for (const [action, label] of menuEntries(isRegionBlock(block, true), listClipboard)) {
    if (action === 'delete') {
      const sep = d.createElement('div');
      sep.className = 'block-ctx-sep';
      sep.setAttribute('role', 'separator');
      items.push(sep);
    }
    const b = d.createElement('button');
    b.type = 'button';
    b.className = 'block-ctx-item';
    b.dataset.action = action;
    b.setAttribute('role', 'menuitem');
    if (action === 'delete') b.classList.add('block-ctx-item--danger');
    if (empty && action.startsWith('paste')) {
      b.classList.add('block-ctx-item--disabled');
      b.setAttribute('aria-disabled', 'true');
    }
    const text = d.createElement('span');
    text.textContent = label;
    b.append(icon(d, action), text);
    items.push(b);
  }
  el.replaceChildren(...items);
  // measured present but unseen at the corner, then placed
  el.style.visibility = 'hidden';
  el.style.left = '0px';
  el.style.top = '0px';
  el.hidden = false;
  const rect = el.getBoundingClientRect();
  const win = d.defaultView;
  const at = placeMenu(event?.clientX ?? 0, event?.clientY ?? 0, rect.width, rect.height, win?.innerWidth ?? 0, win?.innerHeight ?? 0);
  el.style.left = `${at.left}px`;
  el.style.top = `${at.top}px`;
  el.style.visibility = 'visible';
}

export function _hideBlockCtxMenu() {
  if (menu.el) menu.el.hidden = true;
  menu.pressed = false;
}

/** The page's context-menu event (the shell has kept the browser's menu for text fields). */
export function onPageContextMenu(event) {
  const card = editorShown('expert') ? null : event?.target?.closest?.('.asm-block[data-index]');
  const index = card ? Number(card.dataset.index) : -1;
  const block = doc.program[index];
  // a card from before a change the list has not caught up with
  if (!card || !block || String(block.id) !== card.dataset.blockId) {
    _hideBlockCtxMenu();
    return;
  }
  _showBlockCtxMenu(event, index);
}

// ---------------------------------------------------------------- actions

/** The copies the menu works on: a lone REGION's group, else each selected block (the clicked one when none is). */
function selectedCopies(index) {
  const program = doc.program;
  const indices = selectedIndices();
  if (!indices.length) indices.push(index);
  if (indices.length === 1 && isRegionBlock(program[indices[0]], true)) return { indices, copies: regionGroupCopy(indices[0]) };
  return { indices, copies: indices.map((i) => cloneBlock(program[i])) };
}

function pasteAt(at) {
  const list = copiedList();
  if (!list.length) return;
  if (Array.isArray(getCopiedBlock())) {
    insertCopies(list, at);
    return;
  }
  const [copy] = freshCopies(list);
  insertBlock(at, copy);
  _setBlockSelection([copy.id], at);
}

/** Runs one menu action for the block at `index`. */
export function _handleBlockCtxAction(action, index) {
  const program = doc.program;
  const block = Number.isInteger(index) ? program[index] : null;
  if (!block) return;
  switch (action) {
    case 'copy':
    case 'cut': {
      const { copies } = selectedCopies(index);
      setCopiedBlock(copies.length > 1 || isRegionBlock(block, true) ? copies : copies[0]);
      if (action === 'cut') removeBlocks(copies);
      return;
    }
    case 'paste-before':
      pasteAt(index);
      return;
    case 'paste-after': {
      if (!isRegionBlock(block, true)) {
        pasteAt(index + 1);
        return;
      }
      const end = regionEnd(program, index, true);
      pasteAt(end < 0 ? program.length : end + 1);
      return;
    }
    case 'duplicate': {
      const { indices, copies } = selectedCopies(index);
      let at = indices[indices.length - 1] + 1;
      if (indices.length === 1 && isRegionBlock(program[indices[0]], true)) {
        const end = regionEnd(program, indices[0], true);
        at = end < 0 ? index + 1 : end + 1;
      }
      insertCopies(copies, at);
      return;
    }
    case 'delete': {
      const indices = selectedIndices();
      if (indices.length === 1 && isRegionBlock(program[indices[0]], true)) {
        const end = regionEnd(program, indices[0], true);
        removeBlocks(program.slice(indices[0], end < 0 ? indices[0] + 1 : end + 1));
      } else removeBlocks((indices.length ? indices : [index]).map((i) => program[i]));
      return;
    }
    default:
  }
}

/** Hides the menu on a press outside it, seen before any other handler. */
export function setupBlockCtxMenu(d = globalThis.document) {
  const outside = (event) => {
    if (menu.el && !menu.el.hidden && !menu.el.contains(event.target)) _hideBlockCtxMenu();
  };
  d?.addEventListener('pointerdown', outside, true);
  d?.addEventListener('mousedown', outside, true);
}
