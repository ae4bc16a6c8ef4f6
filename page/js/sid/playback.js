// Row-stepping playback of the song: a page timer walks the rows of the play
// pattern, playing each row through the editor's synthesis, or, in mode
// "all", lets the SID player area play the exported song while the timer
// only moves the row highlight. The dialog tells this module how to show
// the pattern, the playing row and the play button's state.
import { call } from '../shell/hooks.js';
import { sid, _SID_ROWS, _SID_VOICES, sidCellInst } from './model.js';
import { _sidEnsureAudio, _sidPlayInst, _sidNoteFreq, sidMetronomeClick } from './audio.js';

/** Playback state under the editor's names. */
export const player = {
  _sidPlayMode: 'all',
  _sidTimer: null,
  _sidRow: 0,
  _sidPlayPat: 0,
  _sidPaused: false,
  _sidPlaybackUsingWebSid: false,
  _sidMetronomeEnabled: false,
};

const noop = () => {};
let view = { showPattern: noop, highlightRow: noop, updateButton: noop };
// every start and stop begins a new run; an answer of the SID player that
// arrives after a newer run began is ignored
let run = 0;

/** Connects the dialog: showPattern(), highlightRow(row or null), updateButton(state). */
export function setSidPlaybackView(v) {
  view = { showPattern: v.showPattern ?? noop, highlightRow: v.highlightRow ?? noop, updateButton: v.updateButton ?? noop };
}

/** Rows every this many seconds: speed frames at 50 frames a second, never faster than 40 ms. */
export const sidRowSeconds = () => Math.max(0.04, sid._sidSpeed / 50);

/** "playing", "paused" or "idle", for the play button. */
export function sidPlaybackState() {
  if (player._sidPaused) return 'paused';
  if (player._sidTimer !== null || player._sidPlaybackUsingWebSid) return 'playing';
  return 'idle';
}

export function _sidUpdatePauseButton() {
  view.updateButton(sidPlaybackState());
}

// A call into the SID player area: true, false or a promise of either. A
// missing player, a failure or an exception all mean "not playing there".
function trySidPlayer(name) {
  try {
    const answer = call(name);
    if (answer && typeof answer.then === 'function') return answer.then((ok) => ok === true, () => false);
    return answer === true;
  } catch (err) {
    console.warn(`SID editor: the SID player failed (${name})`, err);
    return false;
  }
}

function pauseSidPlayer() {
  try { call('_webSidPause'); } catch { /* the player is already quiet */ }
}

function stopTimer() {
  if (player._sidTimer !== null) clearInterval(player._sidTimer);
  player._sidTimer = null;
}

function playPattern() {
  return sid._sidPatterns[player._sidPlayPat] ?? sid._sidPatterns[sid._sidPat] ?? sid._sidPatterns[0];
}

/** One row: its notes (synthesis path), the metronome, the highlight, then the next row. */
export function sidTick() {
  const row = player._sidRow;
  const pat = playPattern();
  if (!player._sidPlaybackUsingWebSid && pat) {
    const ctx = _sidEnsureAudio();
    if (ctx) {
      const hold = sidRowSeconds();
      for (let v = 0; v < _SID_VOICES; v++) {
        const cell = pat[v][row];
        if (cell.note !== null) _sidPlayInst(sidCellInst(cell), _sidNoteFreq(cell.note), ctx.currentTime + 0.02, hold);
      }
    }
  }
  if (player._sidMetronomeEnabled && row % 4 === 0) sidMetronomeClick((row / 4) % 4 === 0);
  view.highlightRow(row);
  player._sidRow = row + 1;
  if (player._sidRow >= _SID_ROWS) {
    player._sidRow = 0;
    if (player._sidPlayMode === 'all') {
      player._sidPlayPat = (player._sidPlayPat + 1) % Math.max(1, sid._sidPatterns.length);
      if (player._sidPlayPat !== sid._sidPat) {
        sid._sidPat = player._sidPlayPat;
        view.showPattern();
      }
    }
  }
}

function startRows(usingSidPlayer) {
  player._sidPlaybackUsingWebSid = usingSidPlayer;
  if (!usingSidPlayer) _sidEnsureAudio();
  if (sid._sidPatterns[player._sidPlayPat] && sid._sidPat !== player._sidPlayPat) {
    sid._sidPat = player._sidPlayPat;
    view.showPattern();
  }
  sidTick();
  player._sidTimer = setInterval(sidTick, sidRowSeconds() * 1000);
  _sidUpdatePauseButton();
}

/**
 * Starts playback; with reset from the first row of the first pattern (in
 * both modes), without it from where a pause left it.
 */
export function _sidPlay(reset = true) {
  stopTimer();
  const thisRun = ++run;
  if (reset) {
    pauseSidPlayer();
    player._sidPlayPat = 0;
    sid._sidPat = 0;
    player._sidRow = 0;
    view.showPattern();
  }
  player._sidPaused = false;
  if (player._sidPlayMode !== 'all') {
    startRows(false);
    return;
  }
  const answer = reset || !player._sidPlaybackUsingWebSid ? trySidPlayer('_webSidPlayCurrent') : trySidPlayer('_webSidResume');
  if (typeof answer === 'boolean') {
    startRows(answer);
    return;
  }
  answer.then((ok) => {
    if (thisRun === run && !player._sidPaused) startRows(ok);
  });
}

/** Play button: resume when paused, pause when playing, otherwise play from the start. */
export function _sidPauseToggle() {
  if (player._sidPaused) {
    _sidPlay(false);
    return;
  }
  if (player._sidTimer !== null || player._sidPlaybackUsingWebSid) {
    stopTimer();
    run++;
    if (player._sidPlaybackUsingWebSid) pauseSidPlayer();
    player._sidPaused = true;
    _sidUpdatePauseButton();
    return;
  }
  _sidPlay(true);
}

/** Stops everything: timer, pause, the SID player, the row highlight. */
export function _sidStop() {
  stopTimer();
  run++;
  player._sidPaused = false;
  player._sidPlaybackUsingWebSid = false;
  pauseSidPlayer();
  view.highlightRow(null);
  _sidUpdatePauseButton();
}

/** A change of mode or speed while rows are stepping starts over from the beginning. */
export function sidRestartIfRunning() {
  if (player._sidTimer !== null) _sidPlay(true);
}

/** Back to the start state (tests, a new song). */
export function sidResetPlayback() {
  stopTimer();
  run++;
  Object.assign(player, {
    _sidPlayMode: 'all', _sidRow: 0, _sidPlayPat: 0, _sidPaused: false, _sidPlaybackUsingWebSid: false, _sidMetronomeEnabled: false,
  });
}
