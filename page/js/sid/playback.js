// Previews and row-stepping playback. The song plays one row per timer tick
// through the page's own synthesis; in "all" the SID player (another area)
// is tried first and, when it plays, the ticks only move the highlight.
// The dialog hands in its view (pattern shown, row highlight, lit keys, play
// button), so the stepping rules run in Node without a page.
import { call } from '../shell/hooks.js';
import { sidSong, _SID_ROWS, sidCellInstrument, sidArpeggioSteps } from './model.js';
import { _sidEnsureAudio, sidPlayNote, sidMetronomeClick } from './audio.js';

const noView = {
  showPattern() {},
  highlightRow() {},
  lightKeys() {},
  updatePlayButton() {},
};

export const sidPlayback = {
  _sidPlayMode: 'all',
  _sidTimer: null,
  _sidRow: 0,
  _sidPlayPat: 0,
  _sidPaused: false,
  _sidPlaybackUsingWebSid: false,
  _sidMetronomeEnabled: false,
  view: noView,
};

/** The dialog's view of playback; without one, playback changes only the song state. */
export function setSidPlaybackView(view) {
  sidPlayback.view = { ...noView, ...view };
}

/** Seconds per row on the row timer: never below 40 ms. */
export const sidRowSeconds = (speed = sidSong._sidSpeed) => Math.max(0.04, speed / 50);
/** Seconds per row in previews. */
const previewRowSeconds = () => Math.max(sidSong._sidSpeed, 1) / 50;

const currentInst = () => sidSong._sidInsts[sidSong._sidInst] ?? sidSong._sidInsts[0];

function stopTimer() {
  if (sidPlayback._sidTimer !== null) clearInterval(sidPlayback._sidTimer);
  sidPlayback._sidTimer = null;
}

/** Plays every filled cell of `row` with its own instrument, `hold` seconds each; returns the notes. */
function playRow(pattern, row, hold) {
  const notes = [];
  for (let v = 0; v < pattern.length; v++) {
    const cell = pattern[v][row];
    if (cell.note === null) continue;
    sidPlayNote(sidCellInstrument(sidSong, cell), cell.note, 0.02, hold);
    notes.push(cell.note);
  }
  return notes;
}

function showPlayPattern() {
  if (sidSong._sidPat !== sidPlayback._sidPlayPat) {
    sidSong._sidPat = sidPlayback._sidPlayPat;
    sidPlayback.view.showPattern(sidSong._sidPat);
  }
}

/** One row of playback: sound (audio-graph path), click, highlight, then the next row. */
export function sidTick() {
  const p = sidPlayback;
  const pattern = sidSong._sidPatterns[p._sidPlayPat] ?? sidSong._sidPatterns[sidSong._sidPat];
  const row = p._sidRow;
  if (!p._sidPlaybackUsingWebSid && pattern) playRow(pattern, row, sidRowSeconds());
  if (p._sidMetronomeEnabled && row % 4 === 0) sidMetronomeClick((row / 4) % 4 === 0);
  p.view.highlightRow(row);
  p._sidRow = row + 1;
  if (p._sidRow >= _SID_ROWS) {
    p._sidRow = 0;
    if (p._sidPlayMode === 'all') {
      p._sidPlayPat = (p._sidPlayPat + 1) % Math.max(1, sidSong._sidPatterns.length);
      showPlayPattern();
    }
  }
}

/** The player's answer: true, false, or a promise of either (an exception is false). */
function tryWebSid(name) {
  try {
    const answer = call(name);
    if (answer && typeof answer.then === 'function') return answer.then((ok) => ok === true, () => false);
    return answer === true;
  } catch {
    return false;
  }
}

// each start takes a number, so a player answer that comes after a newer start or a stop is dropped
let startNumber = 0;

export const sidIsPlaying = () => !sidPlayback._sidPaused
  && (sidPlayback._sidTimer !== null || sidPlayback._sidPlaybackUsingWebSid);

/** 'playing', 'paused' or 'idle', as the play button shows it. */
export function sidPlayState() {
  if (sidPlayback._sidPaused) return 'paused';
  return sidIsPlaying() ? 'playing' : 'idle';
}

export function _sidUpdatePauseButton() {
  sidPlayback.view.updatePlayButton(sidPlayState());
}

/** Starts playback from the first pattern (reset) or resumes where it paused. */
export function _sidPlay(reset = true) {
  const p = sidPlayback;
  stopTimer();
  if (reset) {
    tryWebSid('_webSidPause');
    p._sidPlayPat = 0;
    p._sidRow = 0;
    showPlayPattern();
  }
  p._sidPaused = false;
  const mine = ++startNumber;
  let answer = false;
  if (p._sidPlayMode === 'all') {
    answer = reset || !p._sidPlaybackUsingWebSid ? tryWebSid('_webSidPlayCurrent') : tryWebSid('_webSidResume');
  }
  if (answer === true || answer === false) {
    startRows(answer);
    return;
  }
  // the player answers later (it builds and loads the song): the rows start with its answer
  p._sidPlaybackUsingWebSid = true;
  _sidUpdatePauseButton();
  answer.then((ok) => {
    if (mine === startNumber && !p._sidPaused) startRows(ok);
  });
}

function startRows(usingPlayer) {
  const p = sidPlayback;
  p._sidPlaybackUsingWebSid = usingPlayer;
  if (!usingPlayer) _sidEnsureAudio();
  showPlayPattern();
  sidTick();
  p._sidTimer = setInterval(sidTick, Math.round(sidRowSeconds() * 1000));
  _sidUpdatePauseButton();
}

/** The play button: resume when paused, pause when playing, else play from the start. */
export function _sidPauseToggle() {
  const p = sidPlayback;
  if (p._sidPaused) {
    _sidPlay(false);
  } else if (sidIsPlaying()) {
    startNumber++;
    stopTimer();
    if (p._sidPlaybackUsingWebSid) tryWebSid('_webSidPause');
    p._sidPaused = true;
    _sidUpdatePauseButton();
  } else {
    _sidPlay(true);
  }
}

export function _sidStop() {
  const p = sidPlayback;
  startNumber++;
  stopTimer();
  p._sidPaused = false;
  p._sidPlaybackUsingWebSid = false;
  tryWebSid('_webSidPause');
  p.view.highlightRow(null);
  _sidUpdatePauseButton();
}

/** A new speed or play mode restarts a running row timer from the start. */
export function sidRestartIfRunning() {
  if (sidPlayback._sidTimer !== null) _sidPlay(true);
}

export function _sidToggleMetronome() {
  sidPlayback._sidMetronomeEnabled = !sidPlayback._sidMetronomeEnabled;
  return sidPlayback._sidMetronomeEnabled;
}

// ---------- previews ----------

export function sidPreviewInstrument() {
  sidPlayNote(currentInst(), 57, 0.02, 0.5);
}

export function sidPreviewNote(note) {
  sidPlayNote(currentInst(), note, 0.01, 0.25);
}

export function _sidPreviewChord(notes) {
  if (!notes) return;
  for (const note of notes) sidPlayNote(currentInst(), note, 0.02, 0.7);
  sidPlayback.view.lightKeys(notes, 280, 0);
}

export function _sidPreviewArpeggio(notes, direction, length) {
  if (!notes) return;
  const steps = sidArpeggioSteps(notes, direction, length);
  const hold = Math.max(0.08, 0.12 * 0.9);
  steps.forEach((note, k) => {
    sidPlayNote(currentInst(), note, 0.02 + 0.12 * k, hold);
    sidPlayback.view.lightKeys([note], 120, Math.round((0.02 + 0.12 * k) * 1000));
  });
}

/** Plays the cursor row; returns how long its highlight stays, in ms. */
export function _sidPreviewSelectedRow() {
  const pattern = sidSong._sidPatterns[sidSong._sidPat];
  const rowTime = previewRowSeconds();
  const notes = playRow(pattern, sidSong._sidSel.row, rowTime);
  sidPlayback.view.lightKeys(notes, 120, 0);
  return Math.max(120, rowTime * 1000);
}
