// The toolbar and pane controls both text editors share (the text editor's
// and the Orvane editor's): a toggle's look, and a resizer dragged with the
// pointer or moved with the arrow keys, whose new size is saved with the
// settings record.
import { saveUiSettings } from '../shell/settings.js';
import { KEY_STEP } from './pane-limits.js';

const byId = (id) => globalThis.document?.getElementById(id) ?? null;
const save = () => saveUiSettings();

/**
 * A toolbar toggle's look: the on class and the pressed state. The editor
 * switches of the main toolbar mark themselves with `active` instead.
 */
export function setToggleLook(id, on, onClass = 'expert-hl-toggle--on') {
  const button = byId(id);
  if (!button) return;
  button.classList.toggle(onClass, Boolean(on));
  button.setAttribute('aria-pressed', String(Boolean(on)));
}

/**
 * Drags a resizer with the pointer held captured: `size(start, event)` gives
 * the clamped size for the pointer's place, `apply` shows it at once, and the
 * settings are saved when the pointer is let go.
 */
export function bindDrag(handle, { read, size, apply }) {
  if (!handle) return;
  let start = null;
  handle.addEventListener('pointerdown', (ev) => {
    if (ev.button !== undefined && ev.button !== 0) return;
    ev.preventDefault();
    start = { value: read(), x: ev.clientX, y: ev.clientY };
    handle.setPointerCapture?.(ev.pointerId);
    handle.classList.add('is-dragging');
  });
  handle.addEventListener('pointermove', (ev) => {
    if (!start) return;
    apply(size(start, ev));
  });
  const end = (ev) => {
    if (!start) return;
    start = null;
    handle.releasePointerCapture?.(ev.pointerId);
    handle.classList.remove('is-dragging');
    save();
  };
  handle.addEventListener('pointerup', end);
  handle.addEventListener('pointercancel', end);
}

/** Arrow keys on a focused resizer: `grow` is the key that adds 16 px; each change is saved. */
export function bindKeys(handle, { read, clampTo, apply, grow }) {
  if (!handle) return;
  handle.addEventListener('keydown', (ev) => {
    if (ev.key !== 'ArrowUp' && ev.key !== 'ArrowDown') return;
    ev.preventDefault();
    const step = ev.key === grow ? KEY_STEP : -KEY_STEP;
    apply(clampTo(read() + step));
    save();
  });
}
