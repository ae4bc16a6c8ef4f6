// Tool dialogs (the asset editors, the SID editor, the curve generator) float
// above the page and can be moved by their headers. Each remembers where the
// user left it; the positions are part of the settings record.
import { call } from './hooks.js';
import { openerName } from './areas.js';
import { closeControlMenu } from './menu.js';

/** Each movable dialog with the header that serves as its handle. */
export const DRAGGABLE_DIALOGS = [
  ['c64-chrrom-dialog', '.c64-chrrom-hdr'],
  ['char-editor-dialog', '.ce-hdr'],
  ['charset-canvas-dialog', '.cc-hdr'],
  ['map-editor-dialog', '.me-hdr'],
  ['hires-editor-dialog', '.hg-hdr'],
  ['sprite-editor-dialog', '.se-hdr'],
  ['sid-editor-dialog', '.sid-hdr'],
  ['curve-gen-dialog', '.cg-hdr'],
];

/** Distance every dialog keeps from the window's edges. */
export const DIALOG_MARGIN = 8;

/** Pressing on these inside a header works the control instead of starting a drag. */
const NOT_A_HANDLE = 'button, input, select, textarea, label, .ed-file-menu';

/** Saved top-left corners by dialog id: { [id]: { left, top } }. */
let _editorDialogPositions = {};

export function getEditorDialogPositions() {
  return _editorDialogPositions;
}

/** Replaces the saved positions (the settings record restores them at start-up). */
export function setEditorDialogPositions(positions) {
  _editorDialogPositions = positions && typeof positions === 'object' && !Array.isArray(positions) ? { ...positions } : {};
}

/**
 * Clamps a dialog's top-left corner so it keeps `margin` from every edge of
 * the window. A dialog larger than the window keeps its top-left corner in
 * view, since its header is the only handle to move it back.
 * @returns {{left: number, top: number}}
 */
export function clampDialogPosition(left, top, width, height, viewWidth, viewHeight, margin = DIALOG_MARGIN) {
  const clampAxis = (value, size, view) => Math.max(margin, Math.min(value, view - size - margin));
  return { left: clampAxis(left, width, viewWidth), top: clampAxis(top, height, viewHeight) };
}

/** A saved position is usable only with finite numbers for both corners. */
export function savedPosition(id) {
  const pos = _editorDialogPositions[id];
  return pos && Number.isFinite(pos.left) && Number.isFinite(pos.top) ? pos : null;
}

function afterFrames(n, fn) {
  const raf = globalThis.requestAnimationFrame ?? ((cb) => setTimeout(cb, 16));
  if (n <= 0) fn();
  else raf(() => afterFrames(n - 1, fn));
}

function pin(dialog, left, top) {
  dialog.style.position = 'fixed';
  dialog.style.margin = '0';
  dialog.style.left = `${left}px`;
  dialog.style.top = `${top}px`;
}

/** Places a dialog that has just opened: at its saved spot, clamped, or centred. */
export function placeDialog(dialog) {
  const rect = dialog.getBoundingClientRect();
  const vw = window.innerWidth;
  const vh = window.innerHeight;
  const saved = savedPosition(dialog.id);
  const want = saved ?? { left: (vw - rect.width) / 2, top: (vh - rect.height) / 2 };
  const pos = clampDialogPosition(want.left, want.top, rect.width, rect.height, vw, vh);
  pin(dialog, pos.left, pos.top);
  dialog.setAttribute('data-placed', '');
}

function bindDialog(dialog, handle) {
  if (dialog.dataset.dragBound) return;
  dialog.dataset.dragBound = '1';

  // Whoever opens the dialog (its editor, the toolbar, a test), it is placed
  // two frames later, once its content has been laid out.
  if (typeof MutationObserver === 'function') {
    // Until then it stays invisible, so it never flashes at its default spot.
    new MutationObserver(() => {
      if (!dialog.hasAttribute('open')) return;
      dialog.removeAttribute('data-placed');
      afterFrames(2, () => placeDialog(dialog));
    }).observe(dialog, { attributes: true, attributeFilter: ['open'] });
  }

  // A dialog that grows while open (a larger zoom, a longer text) or a window that
  // shrinks moves the dialog back inside the window.
  const keepInside = () => {
    if (!dialog.open || !dialog.hasAttribute('data-placed')) return;
    const rect = dialog.getBoundingClientRect();
    const pos = clampDialogPosition(rect.left, rect.top, rect.width, rect.height, window.innerWidth, window.innerHeight);
    if (Math.abs(pos.left - rect.left) > 0.5 || Math.abs(pos.top - rect.top) > 0.5) pin(dialog, pos.left, pos.top);
  };
  // The move waits for the next frame: moving the observed dialog inside the
  // observer's own callback would leave its notifications undelivered.
  let moveQueued = false;
  const keepInsideNextFrame = () => {
    if (moveQueued) return;
    moveQueued = true;
    afterFrames(1, () => {
      moveQueued = false;
      keepInside();
    });
  };
  if (typeof ResizeObserver === 'function') new ResizeObserver(keepInsideNextFrame).observe(dialog);
  window.addEventListener('resize', keepInsideNextFrame);

  let drag = null;
  handle.addEventListener('pointerdown', (ev) => {
    if (ev.button !== 0 || ev.target.closest(NOT_A_HANDLE)) return;
    const rect = dialog.getBoundingClientRect();
    pin(dialog, rect.left, rect.top);
    drag = { id: ev.pointerId, dx: ev.clientX - rect.left, dy: ev.clientY - rect.top, w: rect.width, h: rect.height };
    handle.setPointerCapture?.(ev.pointerId);
    dialog.classList.add('dragging');
    ev.preventDefault();
  });
  handle.addEventListener('pointermove', (ev) => {
    if (!drag || ev.pointerId !== drag.id) return;
    const pos = clampDialogPosition(ev.clientX - drag.dx, ev.clientY - drag.dy, drag.w, drag.h, window.innerWidth, window.innerHeight);
    pin(dialog, pos.left, pos.top);
  });
  const end = (ev) => {
    if (!drag || ev.pointerId !== drag.id) return;
    drag = null;
    dialog.classList.remove('dragging');
    const rect = dialog.getBoundingClientRect();
    _editorDialogPositions[dialog.id] = { left: Math.round(rect.left), top: Math.round(rect.top) };
    call('saveUiSettings');
  };
  handle.addEventListener('pointerup', end);
  handle.addEventListener('pointercancel', end);
}

/** Makes the tool dialogs movable; binding twice does nothing. */
export function setupDraggableEditorDialogs(doc = document) {
  for (const [id, handleSelector] of DRAGGABLE_DIALOGS) {
    const dialog = doc.getElementById(id);
    const handle = dialog?.querySelector(handleSelector);
    if (dialog && handle) bindDialog(dialog, handle);
  }
}

/** Opens a dialog without making the rest of the page inert (tool dialogs are windows beside the work). */
export function openDialog(dialog) {
  if (!dialog || dialog.open) return;
  dialog.show();
}

/** Opens a dialog that holds the page until it is answered; an open one stays as it is. */
export function openModal(dialog) {
  if (!dialog || dialog.open) return;
  dialog.showModal();
  dialog.dataset.modal = 'true';
  dialog.addEventListener('close', () => delete dialog.dataset.modal, { once: true });
}

/** Whether a dialog opened by `openModal` is open: the page's own keys then stay still. */
export function modalDialogOpen(doc = document) {
  return !!doc.querySelector('dialog[open][data-modal="true"]');
}

/** Closes a dialog, modal or not; a closed one stays as it is. */
export function closeDialog(dialog) {
  if (!dialog || !dialog.open) return;
  dialog.close();
}

/**
 * Toolbar buttons with data-opens show their tool dialog unless the tool's
 * own area has taken the button over (it registers "open:<dialog id>").
 * Close buttons (.dialog-close) close the dialog they sit in.
 */
export function setupDialogOpeners(doc = document) {
  for (const button of doc.querySelectorAll('[data-opens]')) {
    button.addEventListener('click', () => {
      const id = button.dataset.opens;
      const openPlain = () => openDialog(doc.getElementById(id));
      const run = () => call(openerName(id), openPlain);
      closeControlMenu(run);
    });
  }
  for (const button of doc.querySelectorAll('dialog .dialog-close')) {
    button.addEventListener('click', () => closeDialog(button.closest('dialog')));
  }
}
