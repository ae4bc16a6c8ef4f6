// The SID editor dialog: opening and closing, the pattern, speed, octave and
// playback controls, chords and arpeggios, the master volume and metronome,
// and the keyboard. The panel, the grid and the piano wire their own parts.
import { provide } from '../shell/hooks.js';
import { openerName } from '../shell/areas.js';
import { t } from '../shell/i18n.js';
import { bindText } from '../shell/bound-texts.js';
import { openModal, closeDialog } from '../shell/dialogs.js';
import {
  sidSong, _sidInit, _sidNewPattern, sidPatLabel, sidReadSpeed, _sidComputeBpm, sidChordNotes, sidArpeggioSteps,
  _SID_ROWS, SID_VOICES, SID_MAX_ITEMS,
} from './model.js';
import { sidAudio, _sidApplyMasterVolume, sidWarmUpAudio } from './audio.js';
import {
  sidPlayback, setSidPlaybackView, _sidPauseToggle, _sidStop, sidRestartIfRunning, _sidToggleMetronome,
  sidPreviewInstrument, sidPreviewNote, _sidPreviewChord, _sidPreviewArpeggio, _sidPreviewSelectedRow,
  _sidUpdatePauseButton,
} from './playback.js';
import { setupSidPanel, sidDrawAdsr, sidRefreshInstSelect, sidShowInstrument, sidShowInstrumentNames } from './panel.js';
import {
  setupSidGrid, sidRenderGrid, sidFocusGrid, sidHighlightRow, sidFlashRow, sidHandleKey,
  _sidHideCtxMenu, _sidCopySelection, _sidPasteSelection, _sidClearSelection, _sidInsertNoteAtSelection,
} from './grid.js';
import {
  setupSidVirtualKeyboard, _sidRenderVirtualKeyboard, _sidCloseVirtualKeyboard, sidLightKeys,
} from './vkbd.js';
import { setupSidFiles, sidUndoLoad } from './files.js';
import { setupWebSid } from './websid.js';

let doc = null;
/** Time between the steps of warming the waveforms once sound has started. */
const WARM_UP_STEP_MS = 30;
const byId = (id) => doc?.getElementById(id) ?? null;

export function sidRefreshPatternSelect() {
  const sel = byId('sid-pat-sel');
  if (!sel) return;
  sel.replaceChildren(...sidSong._sidPatterns.map((_, i) => {
    const o = doc.createElement('option');
    o.value = String(i);
    bindText(o, ['text'], 'sidPatternN', { n: sidPatLabel(i).slice(4) });
    return o;
  }));
  sel.value = String(sidSong._sidPat);
  const add = byId('sid-pat-add');
  if (add) add.disabled = sidSong._sidPatterns.length >= SID_MAX_ITEMS;
}

function showPattern(index) {
  sidSong._sidPat = index;
  const sel = byId('sid-pat-sel');
  if (sel) sel.value = String(index);
  sidRenderGrid();
}

/** Sets the keyboard octave (held to 0-7) and updates both octave displays and the piano. */
export function _sidSetOctave(octave) {
  const o = Math.max(0, Math.min(7, Math.trunc(Number(octave)) || 0));
  sidSong._sidOctave = o;
  for (const id of ['sid-octave-val', 'sid-vkbd-octave-val']) {
    const out = byId(id);
    if (out) out.textContent = String(o);
  }
  _sidRenderVirtualKeyboard();
}

export function _sidUpdateBpmDisplay() {
  const out = byId('sid-bpm');
  if (out) out.textContent = `${_sidComputeBpm(sidSong._sidSpeed)} BPM`;
}

const PLAY_LABEL = { playing: 'sidPause', paused: 'sidResume', idle: 'sidPlay' };

/** The play button: a pause symbol while playing, a play triangle otherwise (the style sheet shows one by the state). */
function updatePlayButton(state) {
  const button = byId('sid-play');
  if (!button) return;
  const known = Object.prototype.hasOwnProperty.call(PLAY_LABEL, state) ? state : 'idle';
  button.dataset.state = known;
  button.setAttribute('aria-label', t(PLAY_LABEL[known]));
  button.removeAttribute('title');
}

/** The chord the harmony controls describe, or null when it reaches above the top note. */
export function _sidGetChordNotes() {
  const root = Number(byId('sid-chord-root')?.value ?? 0);
  const octave = Number(byId('sid-chord-octave')?.value ?? 4);
  return sidChordNotes(octave, root, byId('sid-chord-type')?.value ?? 'major');
}

const arpDirection = () => byId('sid-arp-direction')?.value ?? 'up';
const arpLength = () => Number(byId('sid-arp-length')?.value ?? 8) || 8;

/** The chord's first three notes into the cursor row's three voices. */
export function _sidInsertChord() {
  const notes = _sidGetChordNotes();
  if (!notes) return;
  const { row } = sidSong._sidSel;
  const pat = sidSong._sidPatterns[sidSong._sidPat];
  for (let v = 0; v < SID_VOICES; v++) pat[v][row] = { note: notes[v], inst: sidSong._sidInst };
  sidSong._sidSelAnchor = null;
  sidRenderGrid();
  sidFocusGrid();
}

/** The arpeggio down the cursor's voice from the cursor row, stopping at the last row. */
export function _sidInsertArpeggio() {
  const notes = _sidGetChordNotes();
  if (!notes) return;
  const { voice, row } = sidSong._sidSel;
  const pat = sidSong._sidPatterns[sidSong._sidPat];
  const steps = sidArpeggioSteps(notes, arpDirection(), Math.min(arpLength(), _SID_ROWS - row));
  steps.forEach((note, k) => { pat[voice][row + k] = { note, inst: sidSong._sidInst }; });
  sidSong._sidSelAnchor = null;
  sidRenderGrid();
  sidFocusGrid();
}

function readMasterVolume() {
  const input = byId('sid-master-vol');
  const n = Number(input?.value);
  const value = Number.isFinite(n) ? Math.max(0, Math.min(100, n)) : 0;
  const out = byId('sid-master-vol-val');
  if (out) out.textContent = String(value);
  _sidApplyMasterVolume(value / 100);
}

function showMetronome(on) {
  const button = byId('sid-metronome');
  if (!button) return;
  button.setAttribute('aria-pressed', on ? 'true' : 'false');
  button.classList.toggle('sid-metronome-on', on);
}

// The song and the controls are made ready ahead of the first opening, while the page has
// nothing else to do, in small steps a task each: the opening then only shows the dialog.
// Whatever is not ready when the user opens it is done then.
const READY_STEPS = [
  () => {
    _sidInit();
    sidRefreshInstSelect();
    sidShowInstrument();
  },
  () => {
    sidRefreshPatternSelect();
    sidRenderGrid();
    _sidSetOctave(sidSong._sidOctave);
  },
  () => {
    _sidUpdatePauseButton();
    const vol = byId('sid-master-vol');
    if (vol) vol.value = '60';
    readMasterVolume();
    const speed = byId('sid-speed');
    if (speed) speed.value = String(sidSong._sidSpeed);
    _sidUpdateBpmDisplay();
  },
  () => {
    // laid out once, unseen: the engine keeps what it learnt (fonts, text sizes, the style of
    // each kind of control), so the first opening costs what a later one does
    const dialog = byId('sid-editor-dialog');
    if (!dialog || dialog.open) return;
    dialog.classList.add('sid-unseen-layout');
    void dialog.offsetHeight;
    dialog.classList.remove('sid-unseen-layout');
  },
];
/** Time after start-up before the first step, and between the steps. */
const READY_AFTER_MS = 1500;
const READY_STEP_MS = 50;
/** A step waits while the user is typing or pointing: input this recent puts it off. */
const READY_QUIET_MS = 1000;
let readySteps = 0;
let lastInput = 0;

function readyStep() {
  if (readySteps < READY_STEPS.length) READY_STEPS[readySteps++]();
  return readySteps < READY_STEPS.length;
}

function firstOpening() {
  // the last step only prepares the engine for the opening: once opening, it has no use
  while (readySteps < READY_STEPS.length - 1) readyStep();
  readySteps = READY_STEPS.length;
}

function readyAtIdle(win) {
  const watching = new win.AbortController();
  const next = (ms) => win.setTimeout(() => {
    const quiet = win.performance.now() - lastInput;
    if (readySteps >= READY_STEPS.length) watching.abort();
    else if (quiet < READY_QUIET_MS) next(READY_QUIET_MS - quiet);
    else if (readyStep()) next(READY_STEP_MS);
    else watching.abort();
  }, ms);
  for (const type of ['keydown', 'pointerdown', 'wheel']) {
    win.addEventListener(type, () => { lastInput = win.performance.now(); },
      { capture: true, passive: true, signal: watching.signal });
  }
  next(READY_AFTER_MS);
}

/** Opens the editor (the toolbar's button); a song not made ready yet is made now. */
export function openSidEditor() {
  const dialog = byId('sid-editor-dialog');
  if (!dialog) return;
  firstOpening();
  openModal(dialog);
  // a canvas drawn while its dialog was closed shows blank once the dialog opens again:
  // the envelope is drawn anew when the dialog shows. Opening makes no sound output: the
  // engine's set-up holds the page for up to a second or more, so it waits for the first note.
  dialog.ownerDocument.defaultView?.requestAnimationFrame(() => sidDrawAdsr());
  sidFocusGrid();
}

/** Closing keeps the song: the piano closes and playback stops. */
function closeSidEditor() {
  _sidCloseVirtualKeyboard();
  _sidHideCtxMenu();
  _sidStop();
  closeDialog(byId('sid-editor-dialog'));
}

/** Shows a song that replaced the old one: its first instrument and pattern. */
function refreshSong() {
  sidPlayback._sidPlayPat = 0;
  const mode = byId('sid-play-mode');
  if (mode) mode.value = sidPlayback._sidPlayMode;
  sidRefreshInstSelect();
  sidShowInstrument();
  sidRefreshPatternSelect();
  sidRenderGrid();
}

function onPreviewRow() {
  const ms = _sidPreviewSelectedRow();
  sidFlashRow(sidSong._sidSel.row, ms);
}

function bindClick(id, fn) {
  byId(id)?.addEventListener('click', fn);
}

function bindControls() {
  bindClick('sid-close', closeSidEditor);
  bindClick('sid-pat-add', () => {
    if (sidSong._sidPatterns.length >= SID_MAX_ITEMS) return;
    sidSong._sidPatterns.push(_sidNewPattern());
    sidRefreshPatternSelect();
    showPattern(sidSong._sidPatterns.length - 1);
  });
  byId('sid-pat-sel')?.addEventListener('change', (ev) => {
    const i = Number(ev.target.value);
    if (Number.isInteger(i) && sidSong._sidPatterns[i]) showPattern(i);
  });
  byId('sid-speed')?.addEventListener('change', (ev) => {
    sidSong._sidSpeed = sidReadSpeed(ev.target.value);
    ev.target.value = String(sidSong._sidSpeed);
    _sidUpdateBpmDisplay();
    sidRestartIfRunning();
  });
  byId('sid-play-mode')?.addEventListener('change', (ev) => {
    sidPlayback._sidPlayMode = ev.target.value === 'current' ? 'current' : 'all';
    sidRestartIfRunning();
  });
  bindClick('sid-oct-down', () => _sidSetOctave(sidSong._sidOctave - 1));
  bindClick('sid-oct-up', () => _sidSetOctave(sidSong._sidOctave + 1));
  bindClick('sid-row-preview', onPreviewRow);
  bindClick('sid-play', _sidPauseToggle);
  bindClick('sid-stop', _sidStop);
  bindClick('sid-metronome', () => showMetronome(_sidToggleMetronome()));
  byId('sid-master-vol')?.addEventListener('input', readMasterVolume);
  bindClick('sid-voice-copy', _sidCopySelection);
  bindClick('sid-voice-paste', _sidPasteSelection);
  bindClick('sid-clear', _sidClearSelection);
  bindClick('sid-chord-add', _sidInsertChord);
  bindClick('sid-arp-add', _sidInsertArpeggio);
  bindClick('sid-chord-preview', () => _sidPreviewChord(_sidGetChordNotes()));
  bindClick('sid-arp-preview', () => _sidPreviewArpeggio(_sidGetChordNotes(), arpDirection(), arpLength()));
}

function bindDialog(dialog) {
  dialog.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape') {
      // Escape hides the menu first, and closes the editor the way its close button does
      // (a cell entry keeps its own Escape and never lets it through)
      ev.preventDefault();
      ev.stopPropagation();
      if (!byId('sid-ctx-menu')?.hidden) _sidHideCtxMenu();
      else if (ev.target?.closest?.('#sid-virtual-keyboard-dialog')) _sidCloseVirtualKeyboard();
      else closeSidEditor();
      return;
    }
    const undoKey = (ev.ctrlKey || ev.metaKey) && !ev.shiftKey && ev.key.toLowerCase() === 'z';
    // a key the editor used is not the page's too (Ctrl+C must not also copy blocks)
    if ((undoKey && !ev.target?.closest?.('input[type="text"], textarea') && sidUndoLoad()) || sidHandleKey(ev)) {
      ev.preventDefault();
      ev.stopPropagation();
    }
  });
  dialog.addEventListener('cancel', (ev) => ev.preventDefault());
  // however the dialog closes, the piano closes and playback stops with it
  dialog.addEventListener('close', () => {
    _sidCloseVirtualKeyboard();
    _sidHideCtxMenu();
    _sidStop();
  });
}

/** Wires every control of the SID editor and registers its entry points. */
export function setupSidEditor(page = document) {
  doc = page;
  const dialog = byId('sid-editor-dialog');
  if (!dialog) return;
  setSidPlaybackView({
    showPattern,
    highlightRow: sidHighlightRow,
    lightKeys: sidLightKeys,
    updatePlayButton,
  });
  setupSidPanel(doc, { onPreview: sidPreviewInstrument });
  setupSidGrid(doc, { onOctave: _sidSetOctave });
  setupSidVirtualKeyboard(doc, {
    setOctave: _sidSetOctave,
    keyPressed(note) {
      if (sidSong._sidVkbdInsertMode) _sidInsertNoteAtSelection(note, true);
      else sidPreviewNote(note);
    },
  });
  bindControls();
  bindDialog(dialog);
  setupWebSid(doc);
  setupSidFiles(doc, { refreshSong, close: closeSidEditor });
  // the play button's label follows its state and a default instrument name is kept without a
  // language, so a new language is written here rather than by the page's table
  if (typeof MutationObserver === 'function') {
    new MutationObserver(() => {
      _sidUpdatePauseButton();
      sidShowInstrumentNames();
    }).observe(doc.documentElement, { attributes: true, attributeFilter: ['lang'] });
  }
  provide({
    [openerName('sid-editor-dialog')]: () => openSidEditor(),
  });
  const win = doc.defaultView;
  if (win?.performance && win.AbortController) readyAtIdle(win);
  // the master gain starts at the control's default until the dialog is first opened
  sidAudio._sidMasterVol = 0.6;
  // once the first note has started the sound output, the other waveforms are made one a
  // task, a little apart, so the page stays free to draw and to take keys in between
  sidAudio.afterStart = () => setTimeout(
    () => sidWarmUpAudio((step) => setTimeout(step, WARM_UP_STEP_MS)), WARM_UP_STEP_MS);
}
