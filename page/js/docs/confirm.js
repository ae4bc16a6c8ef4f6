// The page's modal yes/no question. One question is open at a time: asking
// again while one is open answers the earlier one "no" and takes its place.
import { openModal, closeDialog } from '../shell/dialogs.js';
import { resetsWithPage } from '../shell/page-state.js';
const el = (id) => globalThis.document?.getElementById(id) ?? null;

let pending = null;
let bound = false;

function answer(value) {
  const resolve = pending;
  pending = null;
  const dialog = el('app-confirm-dialog');
  closeDialog(dialog);
  resolve?.(value);
}

function bind() {
  if (bound) return;
  const dialog = el('app-confirm-dialog');
  if (!dialog) return;
  bound = true;
  el('app-confirm-yes')?.addEventListener('click', () => answer(true));
  el('app-confirm-no')?.addEventListener('click', () => answer(false));
  // Escape answers "no"; the dialog closes through answer() like every other way out
  dialog.addEventListener('cancel', (ev) => {
    ev.preventDefault();
    answer(false);
  });
  dialog.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape') {
      ev.preventDefault();
      answer(false);
    }
  });
}

/** Asks `message`; resolves true for yes, false for no or Escape. */
export function _showConfirm(message) {
  bind();
  const dialog = el('app-confirm-dialog');
  if (!dialog) return Promise.resolve(false);
  if (pending) {
    const earlier = pending;
    pending = null;
    earlier(false);
  }
  const text = el('app-confirm-message');
  if (text) text.textContent = String(message ?? '');
  return new Promise((resolve) => {
    pending = resolve;
    openModal(dialog);
  });
}

/**
 * Shows `message` with the one OK button (the question's Cancel hidden while
 * it is open); resolves when it is closed.
 */
export function _showMessage(message) {
  const no = el('app-confirm-no');
  const wasHidden = no ? no.hidden : true;
  if (no) no.hidden = true;
  return _showConfirm(message).finally(() => {
    if (no) no.hidden = wasHidden;
  });
}

// Forgets the bindings (tests load a fresh page each time).
resetsWithPage(() => {
  pending = null;
  bound = false;
});
