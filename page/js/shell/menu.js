// The main menu: a disclosure under the "Menu" button whose panel slides in
// and out. The open state is driven here rather than by the native <details>
// toggle, so the closing animation can run before the panel disappears.
import { call } from './hooks.js';

export const MENU_OPEN_MS = 160;
export const MENU_CLOSE_MS = 120;
/** Delay before an entry closes the menu, so the entry's own handler runs first. */
export const MENU_ENTRY_CLOSE_DELAY_MS = 80;

/**
 * Controls inside the panel that leave the menu open when pressed; opening a
 * program closes it itself, and only when a program was loaded.
 */
const KEEPS_MENU_OPEN = '#theme-picker, #zoom-in, #zoom-out, #crt-toggle, #load-project';

let menu = null;
let closing = false;
/** whether the opening animation this module started still runs */
let opening = false;
let pendingCallbacks = [];
let openTimer = null;
let closeTimer = null;

function runCallbacks(list) {
  for (const fn of list) {
    if (typeof fn === 'function') fn();
  }
}

/** While the guided tour shows the open menu and allows no closing, nothing may close it. */
function tourHoldsMenu() {
  if (call('tourHoldsMenu') === true) return true;
  return globalThis._tourMenuOpened === true && globalThis._tourAllowOverlayClose === false;
}

export function isMenuOpen() {
  return !!menu?.open;
}

/** Opens the main menu with its opening animation. */
export function openControlMenu() {
  if (!menu || (menu.open && !closing)) return;
  // Opened again during the closing animation: the close is called off (its
  // timer would shut the menu just opened) and its follow-ups run now.
  clearTimeout(closeTimer);
  const calledOff = closing ? pendingCallbacks : [];
  if (closing) pendingCallbacks = [];
  closing = false;
  menu.classList.remove('menu-closing');
  menu.open = true;
  menu.querySelector('.control-menu-trigger')?.setAttribute('aria-expanded', 'true');
  menu.classList.add('menu-opening');
  clearTimeout(openTimer);
  opening = true;
  openTimer = setTimeout(() => {
    opening = false;
    menu?.classList.remove('menu-opening');
  }, MENU_OPEN_MS);
  runCallbacks(calledOff);
}

/**
 * Lets an opening menu stand at once. What is placed beside its controls (the
 * theme picker, a select's list) is placed from where they stand once the
 * menu is open, not from where they pass while it slides in; a picker placed
 * inside the moving panel would also be placed against the panel.
 */
export function settleControlMenu() {
  if (!opening || !menu) return;
  opening = false;
  clearTimeout(openTimer);
  menu.classList.remove('menu-opening');
}

/**
 * Closes the main menu after its closing animation, then calls `onDone`.
 * A request while the animation runs adds its callback and changes nothing
 * else; with the menu closed, or held open by the tour, `onDone` runs at once.
 * @param {() => void} [onDone]
 */
export function closeControlMenu(onDone) {
  if (!menu || !menu.open || tourHoldsMenu()) {
    runCallbacks([onDone]);
    return;
  }
  pendingCallbacks.push(onDone);
  if (closing) return;
  closing = true;
  opening = false;
  clearTimeout(openTimer);
  menu.classList.remove('menu-opening');
  menu.classList.add('menu-closing');
  closeTimer = setTimeout(() => {
    closing = false;
    if (menu) {
      menu.classList.remove('menu-closing');
      menu.open = false;
      menu.querySelector('.control-menu-trigger')?.setAttribute('aria-expanded', 'false');
    }
    const done = pendingCallbacks;
    pendingCallbacks = [];
    runCallbacks(done);
  }, MENU_CLOSE_MS);
}

/** Wires the menu button, entry clicks, outside clicks and Escape. */
export function setupMainMenu(doc = document) {
  menu = doc.getElementById('control-menu');
  closing = false;
  opening = false;
  pendingCallbacks = [];
  if (!menu) return;
  const trigger = menu.querySelector('.control-menu-trigger');
  const panel = menu.querySelector('.control-menu-panel');
  trigger?.setAttribute('aria-expanded', menu.open ? 'true' : 'false');

  trigger?.addEventListener('click', (ev) => {
    ev.preventDefault();
    if (tourHoldsMenu()) return;
    if (menu.open && !closing) closeControlMenu();
    else openControlMenu();
  });

  // a select pressed while the menu slides in opens its list where the select will stand
  // (other controls are left in place under the pointer until they are clicked)
  const onSelect = (ev) => { if (ev.target?.closest?.('select')) settleControlMenu(); };
  panel?.addEventListener('pointerdown', onSelect, true);
  panel?.addEventListener('keydown', onSelect, true);

  panel?.addEventListener('click', (ev) => {
    const entry = ev.target.closest('button, a');
    if (!entry || !panel.contains(entry) || entry.closest(KEEPS_MENU_OPEN)) return;
    setTimeout(() => closeControlMenu(), MENU_ENTRY_CLOSE_DELAY_MS);
  });

  // A click anywhere outside closes it. Toolbar buttons marked data-closes-menu
  // also call closeControlMenu with their own follow-up; the second request
  // during the animation only adds that callback.
  doc.addEventListener('click', (ev) => {
    if (menu.open && !menu.contains(ev.target)) closeControlMenu();
  });

  menu.addEventListener('keydown', (ev) => {
    if (ev.key !== 'Escape' || !menu.open) return;
    ev.preventDefault();
    closeControlMenu(() => trigger?.focus());
  });
}
