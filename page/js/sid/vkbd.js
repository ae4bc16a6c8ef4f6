// The on-screen piano: two octaves from the current octave's C, played or
// written into the tracker by pointer. It floats inside the SID editor and is
// moved by its title bar.
import { sid, _sidNoteName, _SID_NOTE_LIMIT } from './model.js';

/** White keys: semitones above the first C, 48 units apart. */
export const SID_WHITE_KEYS = [0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23];
/** Black keys: semitones and their left offsets. */
export const SID_BLACK_KEYS = [[1, 34], [3, 82], [6, 178], [8, 226], [10, 274], [13, 370], [15, 418], [18, 514], [20, 562], [22, 610]];
export const SID_WHITE_WIDTH = 48;
const MARGIN = 8;

/** The keys drawn at an octave: {note, left, black}; notes of 96 or more are left out. */
export function sidKeyboardLayout(octave) {
  const base = octave * 12;
  const keys = [
    ...SID_WHITE_KEYS.map((semi, i) => ({ note: base + semi, left: i * SID_WHITE_WIDTH, black: false })),
    ...SID_BLACK_KEYS.map(([semi, left]) => ({ note: base + semi, left, black: true })),
  ];
  return keys.filter((k) => k.note < _SID_NOTE_LIMIT);
}

let doc = null;
let onKey = () => {};

/** Draws the keys of the current octave. */
export function _sidRenderVirtualKeyboard() {
  const box = doc?.getElementById('sid-vkbd-keys');
  if (!box) return;
  box.textContent = '';
  for (const k of sidKeyboardLayout(sid._sidOctave)) {
    const key = doc.createElement('button');
    key.type = 'button';
    key.className = k.black ? 'sid-vkey sid-vkey-black' : 'sid-vkey sid-vkey-white';
    key.dataset.note = String(k.note);
    key.style.left = `${k.left}px`;
    key.tabIndex = -1;
    const label = doc.createElement('span');
    label.textContent = _sidNoteName(k.note);
    key.append(label);
    box.append(key);
  }
}

/** Lights the keys of the notes for `ms` milliseconds (those not drawn are skipped). */
export function sidLightKeys(notes, ms) {
  const box = doc?.getElementById('sid-vkbd-keys');
  if (!box) return;
  for (const note of notes) {
    const key = box.querySelector(`[data-note="${note}"]`);
    if (!key) continue;
    key.classList.add('sid-vkey-lit');
    setTimeout(() => key.classList.remove('sid-vkey-lit'), ms);
  }
}

const dialog = () => doc?.getElementById('sid-virtual-keyboard-dialog');

export const sidVirtualKeyboardOpen = () => !!dialog()?.hasAttribute('open');

function place(dlg, left, top) {
  const win = doc.defaultView;
  const rect = dlg.getBoundingClientRect();
  const clamp = (v, size, view) => Math.max(MARGIN, Math.min(v, view - size - MARGIN));
  dlg.style.position = 'fixed';
  dlg.style.margin = '0';
  dlg.style.left = `${Math.round(clamp(left, rect.width, win.innerWidth))}px`;
  dlg.style.top = `${Math.round(clamp(top, rect.height, win.innerHeight))}px`;
}

export function _sidOpenVirtualKeyboard() {
  const dlg = dialog();
  if (!dlg) return;
  _sidRenderVirtualKeyboard();
  if (!dlg.hasAttribute('open')) {
    if (typeof dlg.show === 'function') dlg.show();
    else dlg.setAttribute('open', '');
    if (!dlg.dataset.placed) {
      const win = doc.defaultView;
      const rect = dlg.getBoundingClientRect();
      place(dlg, (win.innerWidth - rect.width) / 2, win.innerHeight - rect.height - 24);
      dlg.dataset.placed = '1';
    }
  }
}

export function _sidCloseVirtualKeyboard() {
  const dlg = dialog();
  if (!dlg?.hasAttribute('open')) return;
  if (typeof dlg.close === 'function') dlg.close();
  else dlg.removeAttribute('open');
}

function bindDrag(dlg) {
  const handle = dlg.querySelector('.tool-hdr');
  if (!handle) return;
  let drag = null;
  handle.addEventListener('pointerdown', (ev) => {
    if (ev.button !== 0 || ev.target.closest('button, input, select, label')) return;
    const rect = dlg.getBoundingClientRect();
    drag = { id: ev.pointerId, dx: ev.clientX - rect.left, dy: ev.clientY - rect.top };
    handle.setPointerCapture?.(ev.pointerId);
    ev.preventDefault();
  });
  handle.addEventListener('pointermove', (ev) => {
    if (drag && ev.pointerId === drag.id) place(dlg, ev.clientX - drag.dx, ev.clientY - drag.dy);
  });
  const end = (ev) => { if (drag && ev.pointerId === drag.id) drag = null; };
  handle.addEventListener('pointerup', end);
  handle.addEventListener('pointercancel', end);
}

/**
 * Wires the piano: `h.key(note)` runs for a pressed key (and lights it), `h.setOctave(octave)`
 * for its octave buttons.
 */
export function setupSidVirtualKeyboard(page, h) {
  doc = page;
  onKey = h.key;
  const dlg = dialog();
  if (!dlg || dlg.dataset.sidBound) return;
  dlg.dataset.sidBound = '1';
  // it lives inside the editor, so the modal editor does not make it inert
  const editor = doc.getElementById('sid-editor-dialog');
  if (editor && !editor.contains(dlg)) editor.append(dlg);
  bindDrag(dlg);
  doc.getElementById('sid-vkbd-close')?.addEventListener('click', _sidCloseVirtualKeyboard);
  doc.getElementById('sid-vkbd-oct-down')?.addEventListener('click', () => h.setOctave(sid._sidOctave - 1));
  doc.getElementById('sid-vkbd-oct-up')?.addEventListener('click', () => h.setOctave(sid._sidOctave + 1));
  const insert = doc.getElementById('sid-vkbd-insert');
  if (insert) {
    insert.checked = sid._sidVkbdInsertMode;
    insert.addEventListener('change', () => { sid._sidVkbdInsertMode = insert.checked; });
  }
  doc.getElementById('sid-vkbd-keys')?.addEventListener('pointerdown', (ev) => {
    const key = ev.target.closest?.('.sid-vkey');
    if (!key || ev.button !== 0) return;
    ev.preventDefault();
    onKey(Number(key.dataset.note));
  });
}
