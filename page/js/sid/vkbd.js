// The on-screen piano: two octaves from the keyboard octave's C. A key
// inserts its note at the tracker cursor (or only plays it) and lights up;
// the panel moves by its title bar and stays inside the window.
import { clampDialogPosition } from '../shell/dialogs.js';
import { sidSong, SID_NOTE_LIMIT, _sidNoteName } from './model.js';

const WHITE = [0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23];
const WHITE_STEP = 48;
/** Black keys: semitone and left offset. */
const BLACK = [[1, 34], [3, 82], [6, 178], [8, 226], [10, 274], [13, 370], [15, 418], [18, 514], [20, 562], [22, 610]];

let doc = null;
let onKey = () => {};
const byId = (id) => doc?.getElementById(id) ?? null;

/** The keys to draw at `octave`: {note, black, left}; notes of 96 or more are left out. */
export function sidVkbdKeys(octave) {
  const base = octave * 12;
  const keys = [
    ...WHITE.map((semi, i) => ({ note: base + semi, black: false, left: i * WHITE_STEP })),
    ...BLACK.map(([semi, left]) => ({ note: base + semi, black: true, left })),
  ];
  return keys.filter((k) => k.note < SID_NOTE_LIMIT);
}

export function _sidRenderVirtualKeyboard() {
  const host = byId('sid-vkbd-keys');
  if (!host) return;
  const buttons = sidVkbdKeys(sidSong._sidOctave).map((k) => {
    const b = doc.createElement('button');
    b.type = 'button';
    b.className = k.black ? 'sid-vkbd-key sid-vkbd-black' : 'sid-vkbd-key sid-vkbd-white';
    b.dataset.note = String(k.note);
    b.style.left = `${k.left}px`;
    b.textContent = _sidNoteName(k.note);
    return b;
  });
  host.replaceChildren(...buttons);
}

/** Lights the keys of `notes` for `ms`, starting `delay` ms from now. */
export function sidLightKeys(notes, ms, delay = 0) {
  const dialog = byId('sid-virtual-keyboard-dialog');
  if (!dialog?.open || notes.length === 0) return;
  const light = () => {
    for (const note of notes) {
      const key = dialog.querySelector(`.sid-vkbd-key[data-note="${note}"]`);
      if (!key) continue;
      key.classList.add('sid-key-lit');
      setTimeout(() => key.classList.remove('sid-key-lit'), ms);
    }
  };
  if (delay > 0) setTimeout(light, delay);
  else light();
}

function place(dialog, left, top) {
  const rect = dialog.getBoundingClientRect();
  const win = doc.defaultView;
  const pos = clampDialogPosition(left, top, rect.width, rect.height, win.innerWidth, win.innerHeight);
  dialog.style.position = 'fixed';
  dialog.style.margin = '0';
  dialog.style.left = `${pos.left}px`;
  dialog.style.top = `${pos.top}px`;
}

export function _sidOpenVirtualKeyboard() {
  const dialog = byId('sid-virtual-keyboard-dialog');
  if (!dialog) return;
  _sidRenderVirtualKeyboard();
  const insert = byId('sid-vkbd-insert');
  if (insert) insert.checked = sidSong._sidVkbdInsertMode;
  if (!dialog.open) {
    dialog.show();
    if (!dialog.dataset.moved) {
      const rect = dialog.getBoundingClientRect();
      const win = doc.defaultView;
      place(dialog, (win.innerWidth - rect.width) / 2, win.innerHeight - rect.height - 24);
    }
  }
}

export function _sidCloseVirtualKeyboard() {
  const dialog = byId('sid-virtual-keyboard-dialog');
  if (dialog?.open) dialog.close();
}

function bindDrag(dialog, bar) {
  let drag = null;
  bar.addEventListener('pointerdown', (ev) => {
    if (ev.button !== 0 || ev.target.closest('button, input, label, select')) return;
    const rect = dialog.getBoundingClientRect();
    drag = { id: ev.pointerId, dx: ev.clientX - rect.left, dy: ev.clientY - rect.top };
    bar.setPointerCapture?.(ev.pointerId);
    ev.preventDefault();
  });
  bar.addEventListener('pointermove', (ev) => {
    if (!drag || ev.pointerId !== drag.id) return;
    place(dialog, ev.clientX - drag.dx, ev.clientY - drag.dy);
    dialog.dataset.moved = '1';
  });
  const end = () => { drag = null; };
  bar.addEventListener('pointerup', end);
  bar.addEventListener('pointercancel', end);
}

/** Binds the piano's keys, octave buttons, insert switch and title bar; `keyPressed(note)` handles a key. */
export function setupSidVirtualKeyboard(page, { keyPressed, setOctave }) {
  doc = page;
  onKey = keyPressed;
  const dialog = byId('sid-virtual-keyboard-dialog');
  if (!dialog) return;
  byId('sid-virtual-keyboard')?.addEventListener('click', _sidOpenVirtualKeyboard);
  byId('sid-vkbd-close')?.addEventListener('click', _sidCloseVirtualKeyboard);
  byId('sid-vkbd-oct-down')?.addEventListener('click', () => setOctave(sidSong._sidOctave - 1));
  byId('sid-vkbd-oct-up')?.addEventListener('click', () => setOctave(sidSong._sidOctave + 1));
  byId('sid-vkbd-insert')?.addEventListener('change', (ev) => { sidSong._sidVkbdInsertMode = ev.target.checked; });
  byId('sid-vkbd-keys')?.addEventListener('click', (ev) => {
    const key = ev.target.closest?.('.sid-vkbd-key');
    if (!key) return;
    const note = Number(key.dataset.note);
    onKey(note);
    sidLightKeys([note], 120);
  });
  const bar = dialog.querySelector('.tool-hdr');
  if (bar) bindDrag(dialog, bar);
}
