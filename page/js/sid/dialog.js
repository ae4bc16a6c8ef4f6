// The SID editor dialog: opening and closing, the instrument panel with its
// envelope graph, patterns and speed, the harmony tools, the previews, the
// play controls and the master volume. The grid, the piano, the sound and
// the song model live in modules of their own beside this one.
import { call, provide } from '../shell/hooks.js';
import { t } from '../shell/i18n.js';
import {
  sid, sidResetSong, _sidNewInst, _sidNewPattern, sidInstLabel, sidPatternLabel, sidCurrentInst, sidCellInst, sidSetOctave,
  sidWriteNoteAtCursor, sidChordNotes, sidArpeggioSteps, sidWriteChord, sidWriteArpeggio, _sidComputeBpm, sidParseSpeed,
  sidAdsrBox, sidAdsrPoints, sidPickAdsrHandle, sidDragAdsrHandle, _SID_VOICES,
} from './model.js';
import {
  _sidEnsureAudio, _sidPlayInst, _sidNoteFreq, _sidApplyMasterVolume, sidPlayNote, setSidMasterVolume, sidMasterVolume,
} from './audio.js';
import {
  player, setSidPlaybackView, _sidPauseToggle, _sidStop, _sidUpdatePauseButton, sidRestartIfRunning,
} from './playback.js';
import {
  buildSidGrid, renderSidGrid, focusSidGrid, sidHighlightRow, sidFlashRow, sidHandleKey, _sidCopySelection, _sidPasteSelection,
  _sidClearSelection, _sidHideCtxMenu,
} from './grid.js';
import {
  setupSidVirtualKeyboard, _sidRenderVirtualKeyboard, _sidOpenVirtualKeyboard, _sidCloseVirtualKeyboard, sidLightKeys,
  sidVirtualKeyboardOpen,
} from './vkbd.js';

const CHECKS = ['tri', 'saw', 'pul', 'noi', 'lp', 'bp', 'hp'];
const SLIDERS = ['pw', 'a', 'd', 's', 'r', 'cut', 'res', 'vol'];
/** Sliders with a number shown beside them. */
const NUMBERED = ['pw', 'a', 'd', 's', 'r'];

let doc = null;
const el = (id) => doc?.getElementById(id) ?? null;

function option(text, value) {
  const o = doc.createElement('option');
  o.textContent = text;
  o.value = value;
  return o;
}

// ---------------------------------------------------------------- instrument panel

function refreshInstSelect() {
  const sel = el('sid-inst-sel');
  if (!sel) return;
  sel.textContent = '';
  sid._sidInsts.forEach((inst, i) => sel.append(option(sidInstLabel(inst, i), String(i))));
  sel.value = String(sid._sidInst);
}

function refreshPatternSelect() {
  const sel = el('sid-pat-sel');
  if (!sel) return;
  if (sel.options.length !== sid._sidPatterns.length) {
    sel.textContent = '';
    sid._sidPatterns.forEach((_, i) => sel.append(option(sidPatternLabel(i), String(i))));
  }
  sel.value = String(sid._sidPat);
}

function showNumbers(inst) {
  for (const key of NUMBERED) {
    const num = el(`sid-${key}-val`);
    if (num) num.textContent = String(inst[key]);
  }
}

/** Shows the current instrument's values in the panel and redraws the graph. */
export function sidRenderInstrumentPanel() {
  const inst = sidCurrentInst();
  for (const key of CHECKS) {
    const box = el(`sid-${key}`);
    if (box) box.checked = !!inst[key];
  }
  for (const key of SLIDERS) {
    const slider = el(`sid-${key}`);
    if (slider) slider.value = String(inst[key]);
  }
  const name = el('sid-inst-name');
  if (name && name.value !== inst.name) name.value = inst.name;
  showNumbers(inst);
  sidDrawEnvelope();
}

// ---------------------------------------------------------------- envelope graph

/** Draws the current instrument's envelope on its canvas. */
export function sidDrawEnvelope() {
  const canvas = el('sid-adsr-canvas');
  let g = null;
  try {
    g = canvas?.getContext?.('2d') ?? null;
  } catch {
    g = null;
  }
  if (!g) return;
  const { width, height } = canvas;
  const box = sidAdsrBox(width, height);
  const p = sidAdsrPoints(sidCurrentInst(), width, height);
  const style = doc.defaultView.getComputedStyle(canvas);
  const line = style.getPropertyValue('--sid-env-line').trim() || '#4a7fd4';
  const grid = style.getPropertyValue('--sid-env-grid').trim() || 'rgba(128,128,128,0.25)';
  g.clearRect(0, 0, width, height);
  g.strokeStyle = grid;
  g.lineWidth = 1;
  g.beginPath();
  for (let i = 0; i < 5; i++) {
    const y = box.top + ((box.bottom - box.top) * i) / 4;
    g.moveTo(box.left, y);
    g.lineTo(box.right, y);
  }
  for (let i = 1; i < 4; i++) {
    g.moveTo(box.left + box.q * i, box.top);
    g.lineTo(box.left + box.q * i, box.bottom);
  }
  g.stroke();
  const outline = [p.start, p.a, p.d, p.s, p.r];
  g.beginPath();
  g.moveTo(outline[0].x, outline[0].y);
  for (const pt of outline.slice(1)) g.lineTo(pt.x, pt.y);
  g.closePath();
  g.globalAlpha = 0.2;
  g.fillStyle = line;
  g.fill();
  g.globalAlpha = 1;
  g.strokeStyle = line;
  g.lineWidth = 2;
  g.stroke();
  g.fillStyle = line;
  g.font = '10px sans-serif';
  g.textAlign = 'center';
  for (const h of ['a', 'd', 's', 'r']) {
    g.beginPath();
    g.arc(p[h].x, p[h].y, 5, 0, Math.PI * 2);
    g.fill();
    g.fillText(h.toUpperCase(), p[h].x, height - 5);
  }
}

function canvasPoint(canvas, ev) {
  const rect = canvas.getBoundingClientRect();
  const sx = rect.width ? canvas.width / rect.width : 1;
  const sy = rect.height ? canvas.height / rect.height : 1;
  return { x: (ev.clientX - rect.left) * sx, y: (ev.clientY - rect.top) * sy };
}

function bindEnvelopeDrag() {
  const canvas = el('sid-adsr-canvas');
  if (!canvas) return;
  let drag = null;
  canvas.addEventListener('pointerdown', (ev) => {
    if (ev.button !== 0) return;
    const { x, y } = canvasPoint(canvas, ev);
    const handle = sidPickAdsrHandle(sidCurrentInst(), canvas.width, canvas.height, x, y);
    if (!handle) return;
    drag = { handle, id: ev.pointerId };
    canvas.setPointerCapture?.(ev.pointerId);
    ev.preventDefault();
  });
  canvas.addEventListener('pointermove', (ev) => {
    if (!drag || ev.pointerId !== drag.id) return;
    const { x, y } = canvasPoint(canvas, ev);
    Object.assign(sidCurrentInst(), sidDragAdsrHandle(drag.handle, canvas.width, canvas.height, x, y));
    sidRenderInstrumentPanel();
  });
  const end = (ev) => { if (drag && ev.pointerId === drag.id) drag = null; };
  canvas.addEventListener('pointerup', end);
  canvas.addEventListener('pointercancel', end);
}

function bindInstrumentPanel() {
  el('sid-inst-sel')?.addEventListener('change', (ev) => {
    const i = Number(ev.target.value);
    if (sid._sidInsts[i]) sid._sidInst = i;
    sidRenderInstrumentPanel();
  });
  for (const key of CHECKS) {
    el(`sid-${key}`)?.addEventListener('change', (ev) => {
      sidCurrentInst()[key] = ev.target.checked;
      sidDrawEnvelope();
    });
  }
  for (const key of SLIDERS) {
    el(`sid-${key}`)?.addEventListener('input', (ev) => {
      const n = Number(ev.target.value);
      if (!Number.isFinite(n)) return;
      const inst = sidCurrentInst();
      inst[key] = Math.round(n);
      showNumbers(inst);
      sidDrawEnvelope();
    });
  }
  el('sid-inst-name')?.addEventListener('input', (ev) => {
    sidCurrentInst().name = ev.target.value;
    const option = el('sid-inst-sel')?.options[sid._sidInst];
    if (option) option.textContent = sidInstLabel(sidCurrentInst(), sid._sidInst);
  });
  el('sid-inst-add')?.addEventListener('click', () => {
    sid._sidInsts.push(_sidNewInst(`${t('sidNewInstrumentName')} ${sid._sidInsts.length + 1}`));
    sid._sidInst = sid._sidInsts.length - 1;
    refreshInstSelect();
    sidRenderInstrumentPanel();
  });
  el('sid-preview')?.addEventListener('click', () => sidPlayNote(sidCurrentInst(), 57, 0.02, 0.5));
  bindEnvelopeDrag();
}

// ---------------------------------------------------------------- notes, octave, harmony

/** Writes a note at the cursor with the current instrument, plays it and repaints. */
export function _sidInsertNoteAtSelection(note, advance) {
  sidWriteNoteAtCursor(note, advance);
  sidPlayNote(sidCurrentInst(), note, 0.01, 0.25);
  sidLightKeys([note], 120);
  renderSidGrid();
}

/** Clamps and shows the octave in both displays and redraws the piano. */
export function _sidSetOctave(octave) {
  sidSetOctave(octave);
  for (const id of ['sid-oct-val', 'sid-vkbd-oct-val']) {
    const display = el(id);
    if (display) display.textContent = String(sid._sidOctave);
  }
  _sidRenderVirtualKeyboard();
}

/** The chosen chord's notes, or null when any would be 96 or more. */
export function _sidGetChordNotes() {
  const octave = Number(el('sid-chord-octave')?.value ?? 4);
  const root = Number(el('sid-chord-root')?.value ?? 0);
  return sidChordNotes(Number.isFinite(octave) ? octave : 4, Number.isFinite(root) ? root : 0, el('sid-chord-type')?.value);
}

function arpeggioSteps() {
  const length = Number(el('sid-arp-length')?.value ?? 8);
  return sidArpeggioSteps(_sidGetChordNotes(), el('sid-arp-direction')?.value ?? 'up', Number.isFinite(length) ? length : 8);
}

export function _sidInsertChord() {
  if (!sidWriteChord(_sidGetChordNotes())) return;
  renderSidGrid();
  focusSidGrid();
}

export function _sidInsertArpeggio() {
  if (!sidWriteArpeggio(arpeggioSteps())) return;
  renderSidGrid();
  focusSidGrid();
}

export function _sidPreviewChord() {
  const notes = _sidGetChordNotes();
  const ctx = _sidEnsureAudio();
  if (!notes) return;
  if (ctx) for (const n of notes) _sidPlayInst(sidCurrentInst(), _sidNoteFreq(n), ctx.currentTime + 0.02, 0.7);
  if (sidVirtualKeyboardOpen()) sidLightKeys(notes, 280);
}

export function _sidPreviewArpeggio() {
  const steps = arpeggioSteps();
  const ctx = _sidEnsureAudio();
  steps.forEach((n, k) => {
    if (ctx) _sidPlayInst(sidCurrentInst(), _sidNoteFreq(n), ctx.currentTime + 0.02 + 0.12 * k, Math.max(0.08, 0.12 * 0.9));
    setTimeout(() => sidLightKeys([n], 120), 20 + 120 * k);
  });
}

export function _sidPreviewSelectedRow() {
  const row = sid._sidSel.row;
  const seconds = Math.max(sid._sidSpeed, 1) / 50;
  const pat = sid._sidPatterns[sid._sidPat];
  const ctx = _sidEnsureAudio();
  const notes = [];
  for (let v = 0; v < _SID_VOICES; v++) {
    const cell = pat[v][row];
    if (cell.note === null) continue;
    notes.push(cell.note);
    if (ctx) _sidPlayInst(sidCellInst(cell), _sidNoteFreq(cell.note), ctx.currentTime + 0.02, seconds);
  }
  sidLightKeys(notes, Math.max(120, seconds * 1000));
  sidFlashRow(row, Math.max(120, seconds * 1000));
}

// ---------------------------------------------------------------- patterns, speed, play

function showPattern() {
  refreshPatternSelect();
  renderSidGrid();
}

function updateBpm() {
  const bpm = el('sid-bpm');
  if (bpm) bpm.textContent = `${_sidComputeBpm(sid._sidSpeed)} BPM`;
}

export const _sidUpdateBpmDisplay = updateBpm;

const PLAY_LOOKS = {
  playing: ['⏸', 'sidPause'],
  paused: ['▶', 'sidResume'],
  idle: ['▶', 'sidPlay'],
};

function showPlayButton(state) {
  const btn = el('sid-play');
  if (!btn) return;
  const [symbol, key] = PLAY_LOOKS[state] ?? PLAY_LOOKS.idle;
  btn.dataset.state = state;
  btn.setAttribute('aria-label', t(key));
  btn.removeAttribute('title');
  let span = btn.querySelector('span');
  if (!span) {
    span = doc.createElement('span');
    span.setAttribute('aria-hidden', 'true');
    btn.append(span);
  }
  span.textContent = symbol;
}

export function _sidToggleMetronome() {
  player._sidMetronomeEnabled = !player._sidMetronomeEnabled;
  const btn = el('sid-metronome');
  if (btn) {
    btn.setAttribute('aria-pressed', String(player._sidMetronomeEnabled));
    btn.classList.toggle('sid-metronome-on', player._sidMetronomeEnabled);
  }
}

function readMasterVolume(input) {
  const n = Number(input.value);
  const percent = Number.isFinite(n) ? Math.max(0, Math.min(100, n)) : 0;
  setSidMasterVolume(percent / 100);
  const num = el('sid-master-vol-val');
  if (num) num.textContent = String(Math.round(percent));
  _sidApplyMasterVolume();
  try { call('_webSidSetVolume', sidMasterVolume() * 1.6); } catch { /* the player keeps its volume */ }
}

function bindTracker() {
  el('sid-pat-sel')?.addEventListener('change', (ev) => {
    const i = Number(ev.target.value);
    if (sid._sidPatterns[i]) sid._sidPat = i;
    renderSidGrid();
  });
  el('sid-pat-add')?.addEventListener('click', () => {
    sid._sidPatterns.push(_sidNewPattern());
    sid._sidPat = sid._sidPatterns.length - 1;
    showPattern();
  });
  const speed = el('sid-speed');
  speed?.addEventListener('input', () => {
    sid._sidSpeed = sidParseSpeed(speed.value);
    updateBpm();
    sidRestartIfRunning();
  });
  // the field shows the speed in use once the typing is done
  speed?.addEventListener('change', () => {
    sid._sidSpeed = sidParseSpeed(speed.value);
    speed.value = String(sid._sidSpeed);
    updateBpm();
  });
  el('sid-play-mode')?.addEventListener('change', (ev) => {
    player._sidPlayMode = ev.target.value === 'current' ? 'current' : 'all';
    sidRestartIfRunning();
  });
  el('sid-oct-down')?.addEventListener('click', () => _sidSetOctave(sid._sidOctave - 1));
  el('sid-oct-up')?.addEventListener('click', () => _sidSetOctave(sid._sidOctave + 1));
  el('sid-row-preview')?.addEventListener('click', _sidPreviewSelectedRow);
  el('sid-play')?.addEventListener('click', _sidPauseToggle);
  el('sid-stop')?.addEventListener('click', _sidStop);
  el('sid-metronome')?.addEventListener('click', _sidToggleMetronome);
  el('sid-virtual-keyboard')?.addEventListener('click', _sidOpenVirtualKeyboard);
  el('sid-voice-copy')?.addEventListener('click', () => { _sidCopySelection(); focusSidGrid(); });
  el('sid-voice-paste')?.addEventListener('click', () => { _sidPasteSelection(); focusSidGrid(); });
  el('sid-clear')?.addEventListener('click', () => { _sidClearSelection(); focusSidGrid(); });
  el('sid-chord-add')?.addEventListener('click', _sidInsertChord);
  el('sid-chord-preview')?.addEventListener('click', _sidPreviewChord);
  el('sid-arp-add')?.addEventListener('click', _sidInsertArpeggio);
  el('sid-arp-preview')?.addEventListener('click', _sidPreviewArpeggio);
  const vol = el('sid-master-vol');
  vol?.addEventListener('input', () => readMasterVolume(vol));
}

// ---------------------------------------------------------------- opening and closing

/** The first opening starts the song and draws everything; later openings keep it. */
export function _sidInit() {
  if (sid.initialised) return;
  sidResetSong(t('sidNewInstrumentName'));
  refreshInstSelect();
  refreshPatternSelect();
  sidRenderInstrumentPanel();
  renderSidGrid();
  _sidSetOctave(sid._sidOctave);
  const speed = el('sid-speed');
  if (speed) speed.value = String(sid._sidSpeed);
  updateBpm();
  _sidUpdatePauseButton();
  const vol = el('sid-master-vol');
  if (vol) {
    vol.value = '60';
    readMasterVolume(vol);
  }
}

/** Opens the editor as a modal dialog (the toolbar button has already closed the menu). */
export function openSidEditor() {
  const dialog = el('sid-editor-dialog');
  if (!dialog) return;
  _sidInit();
  // the play button's label follows a language chosen since the last opening
  _sidUpdatePauseButton();
  if (dialog.hasAttribute('open')) return;
  try {
    dialog.showModal();
  } catch {
    dialog.setAttribute('open', '');
  }
  focusSidGrid();
}

function onEditorClosed() {
  _sidCloseVirtualKeyboard();
  _sidHideCtxMenu();
  _sidStop();
}

/** Wires every control of the SID editor; call once at page start-up. */
export function setupSidEditor(page = document) {
  doc = page;
  const dialog = el('sid-editor-dialog');
  if (!dialog || dialog.dataset.sidBound) return;
  dialog.dataset.sidBound = '1';
  buildSidGrid(doc, { insertNote: _sidInsertNoteAtSelection, setOctave: _sidSetOctave });
  setupSidVirtualKeyboard(doc, {
    key: (note) => {
      if (sid._sidVkbdInsertMode) _sidInsertNoteAtSelection(note, true);
      else {
        sidPlayNote(sidCurrentInst(), note, 0.01, 0.25);
        sidLightKeys([note], 120);
      }
    },
    setOctave: _sidSetOctave,
  });
  bindInstrumentPanel();
  bindTracker();
  setSidPlaybackView({ showPattern, highlightRow: sidHighlightRow, updateButton: showPlayButton });
  dialog.addEventListener('keydown', (ev) => {
    if (sidHandleKey(ev)) {
      ev.preventDefault();
      ev.stopPropagation();
    }
  });
  dialog.addEventListener('close', onEditorClosed);
  provide({
    'open:sid-editor-dialog': openSidEditor,
    _sidStop,
  });
}
