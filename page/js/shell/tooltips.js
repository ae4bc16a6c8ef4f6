// Tooltips are drawn by the style sheet from accessible labels, so a control
// must not also carry a native title (the browser would show a second,
// unstyled tooltip after a delay of its own).

/** The asset editor dialogs whose buttons get their tooltips from accessible labels. */
export const EDITOR_TOOLTIP_DIALOGS = [
  'c64-chrrom-dialog', 'char-editor-dialog', 'map-editor-dialog',
  'hires-editor-dialog', 'sprite-editor-dialog', 'sid-editor-dialog',
];

/** Moves an element's title into its accessible label (when they differ) and drops the title. */
export function moveTitleToLabel(el) {
  const title = el.getAttribute('title');
  if (title === null) return;
  if (title !== '' && el.getAttribute('aria-label') !== title) el.setAttribute('aria-label', title);
  el.removeAttribute('title');
}

function moveTitlesIn(root, selector) {
  if (!root) return;
  for (const el of root.querySelectorAll(selector)) moveTitleToLabel(el);
}

/** Every button of the main toolbar, the menu's entries included. */
export function syncMainToolbarTooltips(doc = document) {
  moveTitlesIn(doc.getElementById('main-toolbar'), 'button, summary, [title]');
}

/** Every button of the six asset editor dialogs. */
export function syncEditorDialogTooltips(doc = document) {
  for (const id of EDITOR_TOOLTIP_DIALOGS) moveTitlesIn(doc.getElementById(id), 'button, [title]');
}

/** Every control of the page: used after the appliers so no native title is left anywhere. */
export function syncAllTooltips(doc = document) {
  moveTitlesIn(doc.body, 'button[title], summary[title], a[title], input[title], select[title], textarea[title], label[title]');
}

/**
 * Keeps the tooltips of an editor dialog's controls inside the dialog: a tooltip
 * hangs from its control's right edge, and from the left edge where it would run
 * past the dialog's left side (a tool or swatch near that side), or from the
 * right edge again where hanging from the left would run past the right side.
 * The side is chosen when the pointer or the focus reaches the control.
 */
export function keepDialogTooltipsInside(doc = document) {
  const place = (ev) => {
    const el = ev.target?.closest?.('button[aria-label], summary[aria-label]');
    const dialog = el?.closest('.tool-dialog');
    if (!dialog) return;
    const width = parseFloat(doc.defaultView.getComputedStyle(el, '::after').width);
    if (!Number.isFinite(width)) return;
    const r = el.getBoundingClientRect();
    const d = dialog.getBoundingClientRect();
    const fromRight = r.right - width >= d.left;
    const fromLeft = r.left + width <= d.right;
    el.dataset.tipSide = !fromRight && fromLeft ? 'start' : fromRight && !fromLeft ? 'end' : '';
  };
  doc.addEventListener('pointerover', place, true);
  doc.addEventListener('focusin', place, true);
}
