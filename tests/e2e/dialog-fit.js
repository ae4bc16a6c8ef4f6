// What a user sees of an editor dialog at a given window size: the script below,
// run in the page, lists every place where a control lies outside the window or
// its dialog, where the dialog or its body scrolls sideways, where the title bar is
// out of sight, where a control's tooltip would run past the dialog's side, and
// where an entry of the dialog's open "Files" menu is clipped. Below it, the
// steps the layout tests take: a window size, a language, a dialog opened and
// closed.
// An element inside one of the dialog's own scroll areas (a canvas or a song grid
// that is meant to scroll) is held to that area instead, and needs only to be
// reachable by scrolling it.

import assert from 'node:assert/strict';
import { keys, ESCAPE, shot } from './gfx-session.js';

/** Runs with [dialog id, CSS of the dialog's own scroll areas]; returns a list of fault texts. */
export const DIALOG_FIT_FAULTS = `const [id, scrollAreas] = arguments;
  const dialog = document.getElementById(id);
  const faults = [];
  if (!dialog || !dialog.open) return ['dialog ' + id + ' is not open'];
  const name = (el) => el.id ? '#' + el.id : el.tagName.toLowerCase() + (el.className && typeof el.className === 'string' ? '.' + el.className.trim().split(/\\s+/).join('.') : '')
    + (el.textContent.trim() ? ' "' + el.textContent.trim().slice(0, 24) + '"' : '');
  const box = (el) => el.getBoundingClientRect();
  const inside = (r, o, slack = 1) => r.left >= o.left - slack && r.top >= o.top - slack && r.right <= o.right + slack && r.bottom <= o.bottom + slack;
  const win = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
  const d = box(dialog);
  if (!inside(d, win)) faults.push('the dialog ' + [d.left, d.top, d.right, d.bottom].map(Math.round).join(',') + ' leaves the window ' + innerWidth + 'x' + innerHeight);
  const head = dialog.querySelector(':scope > .tool-hdr');
  if (head && !inside(box(head), win)) faults.push('the title bar is outside the window');
  if (dialog.scrollTop !== 0) faults.push('the dialog itself is scrolled by ' + dialog.scrollTop + ' px');
  for (const el of [dialog, ...dialog.querySelectorAll(':scope > .tool-body')]) {
    if (el.scrollWidth > el.clientWidth + 1) faults.push(name(el) + ' scrolls sideways (' + el.scrollWidth + ' > ' + el.clientWidth + ')');
  }
  const areas = scrollAreas ? [...dialog.querySelectorAll(scrollAreas)] : [];
  const controls = dialog.querySelectorAll('button, input, select, textarea, canvas, label, .tool-title, [role="button"]');
  for (const el of controls) {
    if (!el.getClientRects().length || getComputedStyle(el).visibility === 'hidden') continue;
    if (el.closest('dialog') !== dialog) continue;
    if (el.closest('.ed-file-menu[hidden], [hidden]')) continue;
    const r = box(el);
    if (r.width === 0 && r.height === 0) continue;
    const area = areas.find((a) => a !== el && a.contains(el));
    const within = area ? box(area) : d;
    if (area) {
      // reachable by scrolling the area: no further out than its scrolled content
      const a = box(area);
      const reach = { left: a.left - area.scrollLeft, top: a.top - area.scrollTop,
        right: a.left - area.scrollLeft + area.scrollWidth, bottom: a.top - area.scrollTop + area.scrollHeight };
      if (!inside(r, reach)) faults.push(name(el) + ' lies beyond the scroll area ' + name(area));
      continue;
    }
    if (!inside(r, within) || !inside(r, win)) {
      faults.push(name(el) + ' at ' + [r.left, r.top, r.right, r.bottom].map(Math.round).join(',') + ' lies outside the '
        + (inside(r, win) ? 'dialog' : 'window'));
    }
  }
  // a tooltip drawn from a control's label stays inside the dialog, sideways
  for (const el of dialog.querySelectorAll('button[aria-label], summary[aria-label]')) {
    if (!el.getClientRects().length || el.closest('dialog') !== dialog || el.closest('[hidden]')) continue;
    // as the pointer resting on it would show it
    el.dispatchEvent(new PointerEvent('pointerover', { bubbles: true }));
    const tip = getComputedStyle(el, '::after');
    if (!tip.content || tip.content === 'none' || tip.position !== 'absolute') continue;
    const r = box(el);
    const width = parseFloat(tip.width);
    const left = tip.left !== 'auto' ? r.left + parseFloat(tip.left) : r.right - parseFloat(tip.right) - width;
    if (left < d.left - 1 || left + width > d.right + 1) {
      faults.push('the tooltip of ' + name(el) + ' runs past the ' + (left < d.left ? 'left' : 'right') + ' edge of the dialog');
    }
  }
  for (const menu of dialog.querySelectorAll('.ed-file-menu:not([hidden])')) {
    for (const item of menu.querySelectorAll('button')) {
      if (!item.getClientRects().length) continue;
      const r = box(item);
      if (item.scrollWidth > item.clientWidth + 1) faults.push('menu entry "' + item.textContent.trim() + '" is cut off');
      if (!inside(r, d) || !inside(r, win) || !inside(r, box(menu))) faults.push('menu entry "' + item.textContent.trim() + '" lies outside the dialog');
    }
    if (menu.scrollWidth > menu.clientWidth + 1) faults.push('the Files menu scrolls sideways');
  }
  return faults;`;

// The window sizes the layout tests use: the usual one and the least the window takes.
export const SIZES = [[1600, 980], [1200, 760]];

/** Sets the window's inner size. */
export async function setSize(driver, [width, height]) {
  await driver.request('POST', driver.sessionPath('/window/rect'), { width, height });
  await driver.waitFor(`return innerWidth === ${width} && innerHeight === ${height}`, 5000);
}

/** Switches the page's language as its select does. */
export async function setLanguage(driver, lang) {
  await driver.exec(`const s = document.getElementById('language-select'); s.value = '${lang}';
    s.dispatchEvent(new Event('change', { bubbles: true })); return true;`);
  await driver.nextFrames();
}

/** Opens a dialog by its button and waits until it stands placed. */
export async function openDialog(driver, opener, id) {
  await driver.click(`#${opener}`);
  await driver.waitFor(`const d = document.getElementById('${id}');
    return d.open && (!d.hasAttribute('data-drag-bound') || d.hasAttribute('data-placed'));`);
  await driver.nextFrames();
}

/** Closes a dialog by Escape, or by its close button when Escape left it open. */
export async function closeDialog(driver, id) {
  await driver.exec(`document.querySelectorAll('#${id} .ed-file-menu').forEach((m) => { m.hidden = true; }); return true;`);
  await keys(driver, [ESCAPE]);
  if (await driver.exec(`return document.getElementById('${id}').open`)) {
    await driver.click(`#${id} > .tool-hdr .dialog-close`);
  }
  await driver.waitFor(`return !document.getElementById('${id}').open`);
}

/** The box of the element `css` finds. */
export const rectOf = (driver, css) => driver.exec(`const r = document.querySelector(${JSON.stringify(css)}).getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };`);

// [opener, dialog, the dialog's own scroll areas] of every asset editor
const EDITOR_DIALOGS = [
  ['c64-chrrom-btn', 'c64-chrrom-dialog', ''],
  ['char-editor-btn', 'char-editor-dialog', ''],
  ['charset-canvas-btn', 'charset-canvas-dialog', ''],
  ['map-editor-btn', 'map-editor-dialog', '.me-canvas-wrap'],
  ['hires-editor-btn', 'hires-editor-dialog', '.hg-canvas-wrap'],
  ['sprite-editor-btn', 'sprite-editor-dialog', ''],
  ['sid-editor-btn', 'sid-editor-dialog', '.sid-tracker-wrap'],
  ['curve-gen-btn', 'curve-gen-dialog', '.cg-output'],
];

/**
 * Opens every asset editor's dialog in `lang` at both window sizes in the app `driver` (each
 * dialog is closed again), with its "Files" menu open where it has one, keeps each as a
 * screenshot, and fails with every place that does not fit.
 */
export async function editorDialogsFit(driver, lang) {
  const found = {};
  await setLanguage(driver, lang);
  for (const size of SIZES) {
    await setSize(driver, size);
    for (const [opener, id, areas] of EDITOR_DIALOGS) {
      const where = `${id} ${size.join('x')} ${lang}`;
      await openDialog(driver, opener, id);
      const faults = await driver.exec(DIALOG_FIT_FAULTS, [id, areas]);
      const fileBtn = await driver.exec(`return !!document.querySelector('#${id} .ed-file-btn')`);
      if (fileBtn) {
        await driver.pointerClick(`#${id} .ed-file-btn`);
        faults.push(...(await driver.exec(DIALOG_FIT_FAULTS, [id, areas])).filter((f) => !faults.includes(f)));
      }
      await shot(driver, `layout-${id}-${size.join('x')}-${lang}.png`);
      if (faults.length) found[where] = faults;
      await closeDialog(driver, id);
    }
  }
  assert.deepEqual(found, {});
  assert.deepEqual(driver.consoleErrors(), []);
}
