// The name dropdown under a card's text field: one element on the page body,
// shared by every field that offers names, and one set of page-level watchers
// (press, scroll, Escape, focus leaving) attached while it is open. A press on
// a name writes it into the field and reports an input event, so the field's
// own binding stores it; the field keeps the focus.

const GAP = 4;

const state = {
  /** @type {HTMLElement|null} */
  dropdown: null,
  /** @type {HTMLInputElement|null} the field it is open for */
  owner: null,
  pointerOver: false,
  watching: false,
  /** the field's box when last placed */
  box: '',
  /** @type {IntersectionObserver|null} reports the field leaving that box */
  moved: null,
  /** @type {ResizeObserver|null} reports the field changing its size */
  resized: null,
  /** the dropdown element and the names its items were made for, or null */
  shown: null,
};

/** Whether two lists hold the same names in the same order. */
const sameNames = (a, b) => a.length === b.length && a.every((name, i) => name === b[i]);

/** The items a field offers, kept by the card render for fields whose items are known at render. */
const renderItems = new WeakMap();

function place() {
  const { dropdown, owner } = state;
  if (!dropdown || !owner) return;
  const view = owner.ownerDocument.defaultView;
  const r = owner.getBoundingClientRect();
  state.box = `${r.left},${r.bottom},${r.width}`;
  const left = r.left + (view?.scrollX ?? 0);
  const top = r.bottom + (view?.scrollY ?? 0) + GAP;
  dropdown.style.left = `${left}px`;
  dropdown.style.top = `${top}px`;
  dropdown.style.width = `${r.width}px`;
  // a positioned or bordered page body shifts the box: measure once and make up the difference
  const d = dropdown.getBoundingClientRect();
  const dx = r.left - d.left;
  const dy = r.bottom + GAP - d.top;
  if (dx || dy) {
    dropdown.style.left = `${left + dx}px`;
    dropdown.style.top = `${top + dy}px`;
  }
}

// The card around the field can move without a scroll: the list lays out
// cards that come near the visible part, a card above it gains or loses a
// line, a panel beside it is resized. Nothing runs while nothing moves: an
// observer whose root is shrunk to the field's own box reports the field
// leaving that box, another its size changing, the window its own resize;
// each places the dropdown again and watches the new box.
function follow() {
  place();
  watchBox();
}

/** Watches the box the field stands in now (a field not shown is watched by its size alone). */
function watchBox(threshold = 1) {
  state.moved?.disconnect();
  state.moved = null;
  const { owner } = state;
  const view = owner?.ownerDocument.defaultView;
  if (!owner || !view?.IntersectionObserver) return;
  const r = owner.getBoundingClientRect();
  if (!r.width || !r.height) return;
  const root = owner.ownerDocument.documentElement;
  const inset = [r.top, root.clientWidth - r.right, root.clientHeight - r.bottom, r.left];
  const rootMargin = inset.map((v) => `${-Math.floor(v)}px`).join(' ');
  const observer = new view.IntersectionObserver((entries) => {
    if (state.moved !== observer) return;
    const b = owner.getBoundingClientRect();
    const ratio = entries[entries.length - 1].intersectionRatio;
    if (`${b.left},${b.bottom},${b.width}` !== state.box) follow();
    // not moved: the part of the field its scrolling boxes let show is what a move changes
    else if (Math.abs(ratio - threshold) > 1e-3) watchBox(ratio);
  }, { rootMargin, threshold });
  state.moved = observer;
  observer.observe(owner);
}

function onOutsidePress(event) {
  const target = event.target;
  if (state.dropdown?.contains(target) || target === state.owner) return;
  closeLabelPicker();
}
function onKey(event) {
  if (event.key === 'Escape' && event.target === state.owner) closeLabelPicker();
}
function onFocusOut(event) {
  if (event.target === state.owner && !state.pointerOver) closeLabelPicker();
}

function watch(on) {
  const d = state.owner?.ownerDocument ?? state.dropdown?.ownerDocument;
  if (!d || state.watching === on) return;
  state.watching = on;
  const method = on ? 'addEventListener' : 'removeEventListener';
  d[method]('pointerdown', onOutsidePress, true);
  d[method]('keydown', onKey, true);
  d[method]('focusout', onFocusOut, true);
  // scrolling anywhere (the list, the page) moves the field
  const view = d.defaultView;
  view?.[method]('scroll', follow, true);
  view?.[method]('resize', follow);
  state.resized?.disconnect();
  state.moved?.disconnect();
  state.resized = null;
  state.moved = null;
  if (!on) return;
  watchBox();
  if (view?.ResizeObserver) {
    let first = true;
    state.resized = new view.ResizeObserver(() => {
      if (first) first = false;
      else follow();
    });
    state.resized.observe(state.owner);
  }
}

function choose(event) {
  const item = event.target.closest?.('.label-picker-item');
  const owner = state.owner;
  event.preventDefault();
  if (!item || !owner) return;
  owner.value = item.textContent;
  owner.dispatchEvent(new owner.ownerDocument.defaultView.Event('input', { bubbles: true }));
  closeLabelPicker();
  owner.focus();
}

function dropdownOf(d) {
  if (state.dropdown && state.dropdown.ownerDocument === d && state.dropdown.isConnected) return state.dropdown;
  const el = d.createElement('div');
  el.className = 'label-picker-dropdown';
  el.setAttribute('role', 'listbox');
  el.hidden = true;
  el.addEventListener('pointerdown', choose);
  // the field keeps the focus
  el.addEventListener('mousedown', (e) => e.preventDefault());
  el.addEventListener('pointerenter', () => { state.pointerOver = true; });
  el.addEventListener('pointerleave', () => { state.pointerOver = false; });
  d.body.append(el);
  state.dropdown = el;
  return el;
}

/** Opens the dropdown under `input` with `items` (nothing opens for an empty list). */
export function openLabelPicker(input, items) {
  if (!input?.ownerDocument?.body) return;
  if (!items.length) {
    closeLabelPicker();
    return;
  }
  const d = input.ownerDocument;
  const el = dropdownOf(d);
  if (state.owner !== input) watch(false);
  state.owner = input;
  // a long program offers thousands of names: the items made for the same names stay,
  // so that focusing one field after another does not make and lay them out again
  if (state.shown?.el !== el || !sameNames(state.shown.items, items)) {
    el.replaceChildren(...items.map((name) => {
      const item = d.createElement('div');
      item.className = 'label-picker-item';
      item.setAttribute('role', 'option');
      item.textContent = name;
      return item;
    }));
    state.shown = { el, items: items.slice() };
  }
  el.hidden = false;
  place();
  watch(true);
}

/** Hides the dropdown and stops its watchers. */
export function closeLabelPicker() {
  watch(false);
  if (state.dropdown) state.dropdown.hidden = true;
  state.owner = null;
  state.pointerOver = false;
}

/** Whether the dropdown is open, and for which field. */
export const labelPickerOwner = () => state.owner;

/**
 * Marks `input` as a field that offers names: the chevron class, the wrapper
 * and the kind of list (`kind`: "const", "operand", "loop", "for"); `items`
 * when the list is known now. The list itself opens on focus.
 */
export function attachLabelPicker(input, kind, items = null) {
  if (!input) return null;
  input.classList.add('has-label-picker');
  input.dataset.picker = kind;
  if (items) renderItems.set(input, items);
  if (!input.parentElement?.classList.contains('label-picker-wrap')) {
    const wrap = input.ownerDocument.createElement('span');
    wrap.className = 'label-picker-wrap';
    input.replaceWith(wrap);
    wrap.append(input);
  }
  input.parentElement.classList.add('with-chevron');
  return { closeDropdown: closeLabelPicker, dropdown: dropdownOf(input.ownerDocument) };
}

/** The list a field was given at render, or null. */
export const itemsAtRender = (input) => renderItems.get(input) ?? null;
