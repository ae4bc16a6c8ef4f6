// The run mode of the split Run button: which of the four runs the button
// starts, kept in local storage, chosen from the menu beside the button.
import { call } from '../shell/hooks.js';
import { t } from '../shell/i18n.js';

export const RUN_MODES = Object.freeze(['prg', 'd64', 'ultimate', 'ultimate-d64']);
export const RUN_MODE_STORAGE_KEY = 'runMode';

// the menu entries, one per mode in RUN_MODES order
const ENTRY_IDS = { prg: 'run-prg-mode', d64: 'run-d64-mode', ultimate: 'run-ultimate-mode', 'ultimate-d64': 'run-ultimate-d64-mode' };
const LABEL_KEYS = { d64: 'runViaD64', ultimate: 'runOnUltimate', 'ultimate-d64': 'runD64OnHardware' };
// animations end by themselves; without one (reduced motion, no styles) the classes go after these times
const OPEN_MS = 200;
const CLOSE_MS = 160;

export const runModeState = { mode: 'prg' };

export const isRunMode = (value) => RUN_MODES.includes(value);

/** The Run button's label for a mode. */
export function getRunModeLabel(mode = runModeState.mode) {
  return t(LABEL_KEYS[mode] ?? 'runInEmulator');
}

const el = (id) => globalThis.document?.getElementById(id) ?? null;

/** Stores and shows the mode; a value that is not one of the four is ignored. */
export function setRunMode(mode) {
  if (!isRunMode(mode)) return;
  runModeState.mode = mode;
  try {
    globalThis.localStorage?.setItem(RUN_MODE_STORAGE_KEY, mode);
  } catch {
    // the mode then lasts for this run only
  }
  for (const [entryMode, id] of Object.entries(ENTRY_IDS)) {
    const entry = el(id);
    if (!entry) continue;
    entry.classList.toggle('active', entryMode === mode);
    entry.setAttribute('aria-checked', String(entryMode === mode));
  }
  const button = el('run-emulator');
  const label = getRunModeLabel(mode);
  const text = button?.querySelector('.run-label');
  if (text) text.textContent = label;
  button?.setAttribute('aria-label', label);
  call('syncMainToolbarTooltips');
}

/** Removes `className` when the element's animation ends, or after `ms` when none runs. */
function afterAnimation(node, className, ms, done) {
  let finished = false;
  const finish = () => {
    if (finished) return;
    finished = true;
    clearTimeout(timer);
    node.removeEventListener('animationend', finish);
    node.classList.remove(className);
    done?.();
  };
  const timer = setTimeout(finish, ms);
  node.addEventListener('animationend', finish);
}

/** Wires the run-mode menu once at start-up and restores the stored mode. */
export function setupRunModeDropdown(doc = document) {
  const arrow = doc.getElementById('run-mode-arrow');
  const menu = doc.getElementById('run-mode-menu');
  if (!arrow || !menu) return;
  let closing = false;

  const open = () => {
    menu.hidden = false;
    menu.classList.remove('menu-closing');
    menu.classList.add('menu-opening');
    arrow.setAttribute('aria-expanded', 'true');
    afterAnimation(menu, 'menu-opening', OPEN_MS);
  };
  const close = () => {
    if (closing || menu.hidden) return;
    closing = true;
    menu.classList.remove('menu-opening');
    menu.classList.add('menu-closing');
    arrow.setAttribute('aria-expanded', 'false');
    afterAnimation(menu, 'menu-closing', CLOSE_MS, () => {
      closing = false;
      menu.hidden = true;
    });
  };

  arrow.addEventListener('click', (ev) => {
    ev.stopPropagation();
    if (menu.hidden) open();
    else close();
  });
  doc.addEventListener('click', () => {
    if (!menu.hidden) close();
  });
  for (const [mode, id] of Object.entries(ENTRY_IDS)) {
    doc.getElementById(id)?.addEventListener('click', (ev) => {
      ev.stopPropagation();
      setRunMode(mode);
      close();
    });
  }

  let stored = null;
  try {
    stored = globalThis.localStorage?.getItem(RUN_MODE_STORAGE_KEY) ?? null;
  } catch {
    stored = null;
  }
  if (isRunMode(stored)) setRunMode(stored);
}
