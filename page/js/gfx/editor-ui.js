// Controls every graphics editor shares: the "Files" menus, the small tool
// drop-downs, the toolkit palette, copying text, flashing a button's caption,
// reading a chosen file, and the modal opening of an editor dialog.
import { t, tf } from '../shell/i18n.js';
import { showViceToast } from '../shell/feedback.js';
import { openModal } from '../shell/dialogs.js';
import { _C64_COLORS, fillColorSelect, colourNameKey } from './palettes.js';
import { bindText } from '../shell/bound-texts.js';

/** Copies text to the clipboard; a refusal is ignored. */
export function copyText(text) {
  try {
    return Promise.resolve(globalThis.navigator?.clipboard?.writeText(text)).catch(() => {});
  } catch {
    return Promise.resolve();
  }
}

const flashing = new WeakMap();

/** Shows a translation as the button's caption for `ms`, then its own caption again. */
export function flashCaption(button, key, ms) {
  if (!button) return;
  const prior = flashing.get(button);
  if (prior) clearTimeout(prior.timer);
  const caption = prior ? prior.caption : button.textContent;
  button.textContent = t(key);
  flashing.set(button, {
    caption,
    timer: setTimeout(() => {
      button.textContent = caption;
      flashing.delete(button);
    }, ms),
  });
}

/**
 * A menu opens rightwards from its button; where that would run past the right
 * side of its dialog (a button near the close button) it opens leftwards instead.
 */
function keepInsideDialog(menu) {
  const dialog = menu.closest('dialog');
  menu.classList.remove('opens-left');
  if (!dialog) return;
  if (menu.getBoundingClientRect().right > dialog.getBoundingClientRect().right) menu.classList.add('opens-left');
}

/**
 * Wires the `.ed-file` menus of `root`: the button opens its menu and closes
 * the others, a second click closes it, a menu entry closes the menu after its
 * own work, and a click elsewhere or Escape closes every menu. A menu is wired once, so
 * an editor may wire its own dialog again after the page did.
 */
export function _setupFileMenus(root = document) {
  const doc = root.ownerDocument ?? root;
  const menus = () => [...doc.querySelectorAll('.ed-file-menu')];
  const closeAll = () => {
    for (const menu of menus()) {
      menu.hidden = true;
      menu.closest('.ed-file')?.querySelector('.ed-file-btn')?.setAttribute('aria-expanded', 'false');
    }
  };
  for (const wrap of root.querySelectorAll('.ed-file')) {
    const button = wrap.querySelector('.ed-file-btn');
    const menu = wrap.querySelector('.ed-file-menu');
    if (!button || !menu || wrap.dataset.menuBound) continue;
    wrap.dataset.menuBound = '1';
    button.setAttribute('aria-expanded', 'false');
    button.addEventListener('click', (ev) => {
      ev.stopPropagation();
      const wasOpen = !menu.hidden;
      closeAll();
      menu.hidden = wasOpen;
      button.setAttribute('aria-expanded', wasOpen ? 'false' : 'true');
      if (!wasOpen) keepInsideDialog(menu);
    });
    menu.addEventListener('click', (ev) => {
      ev.stopPropagation();
      // the item's own handler has run (it sits below the menu); then the menu closes
      if (ev.target.closest?.('button')) closeAll();
    });
  }
  if (!doc.documentElement.dataset.fileMenusBound) {
    doc.documentElement.dataset.fileMenusBound = '1';
    doc.addEventListener('click', closeAll);
    // Escape closes an open menu and nothing else: seen before the editor's own keys
    // and before the dialog would take it as its cancel
    doc.addEventListener('keydown', (ev) => {
      if (ev.key !== 'Escape') return;
      const open = menus().find((menu) => !menu.hidden);
      if (!open) return;
      ev.preventDefault();
      ev.stopPropagation();
      closeAll();
      open.closest('.ed-file')?.querySelector('.ed-file-btn')?.focus();
    }, true);
  }
}

export function _toolDropdownSetOpen(buttonId, menuId, open, doc = document) {
  const menu = doc.getElementById(menuId);
  if (menu) menu.hidden = !open;
  doc.getElementById(buttonId)?.setAttribute('aria-expanded', open ? 'true' : 'false');
}

export function _toolDropdownSyncActive(menuId, itemAttr, value, doc = document) {
  for (const item of doc.getElementById(menuId)?.querySelectorAll(`[${itemAttr}]`) ?? []) {
    item.classList.toggle('is-active', item.getAttribute(itemAttr) === String(value));
  }
}

/** The toolkit tab's 16 colour swatches; built once, a click copies the colour's number. */
export function _buildToolkitPalette(doc = document) {
  const grid = doc.getElementById('toolkit-palette');
  if (!grid || grid.childElementCount > 0) return;
  _C64_COLORS.forEach(({ hex }, i) => {
    const swatch = doc.createElement('div');
    swatch.className = 'toolkit-swatch';
    swatch.style.background = hex;
    swatch.setAttribute('role', 'button');
    swatch.tabIndex = 0;
    const named = { n: i, colour: { key: colourNameKey(i) } };
    bindText(swatch, ['aria-label', 'title'], 'gfxColourNumbered', named);
    const caption = doc.createElement('span');
    bindText(caption, ['text'], 'gfxColourNumbered', named);
    swatch.append(caption);
    swatch.addEventListener('click', () => copyText(String(i)));
    swatch.addEventListener('keydown', (ev) => {
      if (ev.key !== 'Enter' && ev.key !== ' ') return;
      ev.preventDefault();
      swatch.click();
    });
    grid.append(swatch);
  });
}

/** Files larger than this are refused before they are read: no editor file comes near it. */
export const MAX_EDITOR_FILE = 4 * 1024 * 1024;

/**
 * Opens the file input and hands the chosen file's bytes to `onBytes`; an unreadable
 * or oversized file gets an error notice and changes nothing.
 */
export function bindFileLoad(button, input, onBytes) {
  if (!button || !input) return;
  button.addEventListener('click', () => {
    input.value = '';
    input.click();
  });
  input.addEventListener('change', async () => {
    const file = input.files?.[0];
    input.value = '';
    if (!file) return;
    try {
      if (file.size > MAX_EDITOR_FILE) throw new Error(tf('byteCount', { n: file.size }));
      onBytes(new Uint8Array(await file.arrayBuffer()), file.name);
    } catch (err) {
      showViceToast(tf('gfxLoadFailed', { error: err?.message || String(err) }), true);
    }
  });
}

/** Tells why a chosen file was refused (`reason` a translation key and its values); nothing changed. */
export function refuseFile(reason) {
  showViceToast(tf('gfxLoadFailed', { error: tf(reason.key, reason.args ?? {}) }), true);
}

/**
 * A file load that asks `judge` first (the rules of load-checks.js): a refused
 * file is told with its reason and `load` never runs; otherwise `load` gets the
 * bytes to read (and the verdict), and a file that filled only part of the work
 * is told what was read. True when the file was loaded.
 */
export function judgedLoad(judge, load) {
  return (bytes, name) => {
    const verdict = judge(bytes, name);
    if (!verdict.ok) {
      refuseFile(verdict.reason);
      return false;
    }
    if (load(verdict.bytes, name, verdict) === false) return false;
    if (verdict.note) showViceToast(tf(verdict.note.key, verdict.note.args));
    return true;
  };
}

/**
 * One step back over a load, for an editor without an undo history of its own:
 * `capture` copies the editor's state as plain data, `restore` puts a copy back.
 * The state before the last load returns while the editor still holds what that
 * load gave; after any other change there is nothing to undo.
 */
export function createLoadUndo(capture, restore) {
  let before = null;
  let after = null;
  return {
    /** Runs `load` (false: it changed nothing) and remembers the state around it. */
    around(load) {
      const prior = capture();
      const result = load();
      if (result !== false) {
        before = prior;
        after = JSON.stringify(capture());
      }
      return result;
    },
    /** True when the state before the load came back. */
    undo() {
      if (!before || JSON.stringify(capture()) !== after) return false;
      restore(before);
      before = null;
      after = null;
      return true;
    },
  };
}

/** Opens an editor dialog modally (the toolbar has closed the control menu before). */
export function openEditorDialog(dialog, prepare) {
  prepare?.();
  openModal(dialog);
}

/** Builds a row of colour swatches in `_CE_COLORS`-independent markup; `onPick(i)` on a click. */
export function buildSwatches(container, colors, count, onPick) {
  if (!container) return;
  const doc = container.ownerDocument;
  container.replaceChildren(...Array.from({ length: count }, (_, i) => {
    const b = doc.createElement('button');
    b.type = 'button';
    b.className = 'gfx-swatch';
    b.dataset.color = String(i);
    b.style.background = colors[i];
    bindText(b, ['aria-label'], 'gfxColourNumbered', { n: i, colour: { key: colourNameKey(i) } });
    b.addEventListener('click', () => onPick(i));
    return b;
  }));
}

/** Marks the swatch of `value`. */
export function markSwatch(container, value) {
  for (const b of container?.children ?? []) b.classList.toggle('is-active', b.dataset.color === String(value));
}

const SHARED_COLOURS = ['bg', 'mc1', 'mc2'];

/**
 * Fills the shared colour selects of a painting editor (`<prefix>-bg-color`,
 * `-mc1-color`, `-mc2-color`) from its state `s`; a change calls `onChange(key, colour)`.
 */
export function bindSharedColourSelects(doc, prefix, s, onChange) {
  for (const key of SHARED_COLOURS) {
    const sel = doc.getElementById(`${prefix}-${key}-color`);
    if (!sel) continue;
    fillColorSelect(sel, s[key]);
    sel.addEventListener('change', () => onChange(key, Number(sel.value) & 15));
  }
}

/**
 * Sets the controls every painting editor has from its state `s`: the shared
 * colour selects, the palette's mark (`<prefix>-palette`), the active tool among
 * the buttons `tools` selects (`toolOf` reads a button's tool), and the
 * multicolour and grid boxes.
 */
export function syncPaintControls(doc, prefix, s, tools, toolOf) {
  const byId = (id) => doc.getElementById(`${prefix}-${id}`);
  for (const key of SHARED_COLOURS) {
    const sel = byId(`${key}-color`);
    if (sel) sel.value = String(s[key]);
  }
  markSwatch(byId('palette'), s.color);
  for (const b of doc.querySelectorAll(tools)) b.classList.toggle('is-active', toolOf(b) === s.tool);
  for (const [id, on] of [['multicolor', s.multicolor], ['grid', s.grid]]) {
    const box = byId(id);
    if (box) box.checked = on;
  }
}
