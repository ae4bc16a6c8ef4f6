// Playing through the SID player: the song's own player program assembled
// and wrapped as a PSID tune, outside .sid files the user picks, and the
// small dialog shown while an outside file plays. The player itself is the
// pair of page scripts under lib/websid/ (globals SIDBackendAdapter and
// ScriptNodePlayer); without them the editor keeps its own synthesis.
import { provide } from '../shell/hooks.js';
import { t, tf } from '../shell/i18n.js';
import { showViceToast } from '../shell/feedback.js';
import { doc as state, withProgram } from '../model/state.js';
import { parseUserMacros } from '../model/user-macros.js';
import { assembleProgramToPrg } from '../asm/prg.js';
import { parseExpertText } from '../text/reader.js';
import { _sidExportAsmPlayable } from './export.js';
import { sidAudio } from './audio.js';
import { _sidStop } from './playback.js';
import { resetsWithPage } from '../shell/page-state.js';

export const PSID_HEADER_SIZE = 0x7c;
export const PREVIEW_INIT = 0xc000;
export const PREVIEW_NAME = 'ZK SID preview';
const LOAD_OPTIONS = Object.freeze({ track: -1, timeout: -1, traceSID: false });

export const webSid = {
  _webSidInitPromise: null,
  _webSidReady: false,
  _webSidBlobUrl: null,
  _webSidActive: false,
  loaded: false,
};

// every start and every pause takes a new number: a load that finishes after
// the user has stopped (or started something else) does not start playing
let generation = 0;
let page = null;

const host = () => globalThis.window ?? globalThis;
const player = () => host().ScriptNodePlayer.getInstance();

/** Both player objects are there. */
export function _webSidAvailable() {
  return typeof host().SIDBackendAdapter === 'function' && Boolean(host().ScriptNodePlayer);
}

/** Starts the player once per page; a failure is kept, a missing library is asked again next time. */
export function _webSidInit() {
  if (webSid._webSidInitPromise) return webSid._webSidInitPromise;
  if (!_webSidAvailable()) return Promise.resolve(false);
  webSid._webSidInitPromise = (async () => {
    try {
      const adapter = new (host().SIDBackendAdapter)();
      const ok = await host().ScriptNodePlayer.initialize(adapter, () => { webSid._webSidActive = false; });
      webSid._webSidReady = ok === true;
      if (!webSid._webSidReady) console.warn('The SID player did not start.');
    } catch (err) {
      console.warn('The SID player did not start:', err);
      webSid._webSidReady = false;
    }
    return webSid._webSidReady;
  })();
  return webSid._webSidInitPromise;
}

/** The text's UTF-8 bytes, cut on a character boundary so that at most `limit` bytes remain. */
function fieldBytes(text, limit) {
  const encoder = new TextEncoder();
  const out = [];
  for (const ch of [...String(text ?? '')].slice(0, limit)) {
    const bytes = encoder.encode(ch);
    if (out.length + bytes.length > limit) break;
    out.push(...bytes);
  }
  return out;
}

/** A version 2 PSID tune (PAL, 6581) holding `prg`, whose first two bytes give the load address. */
export function _buildPsidBytes(prg, initAddress, playAddress, name) {
  const data = Uint8Array.from(prg ?? [], (b) => b & 0xff);
  const out = new Uint8Array(PSID_HEADER_SIZE + data.length);
  const word = (at, v) => { out[at] = (v >> 8) & 0xff; out[at + 1] = v & 0xff; };
  out.set([0x50, 0x53, 0x49, 0x44], 0);
  word(0x04, 2);
  word(0x06, PSID_HEADER_SIZE);
  word(0x08, 0);
  word(0x0a, initAddress);
  word(0x0c, playAddress);
  word(0x0e, 1);
  word(0x10, 1);
  out.set(fieldBytes(name, 31), 0x16);
  out.set(fieldBytes('Quorvel', 31), 0x36);
  out.set(fieldBytes('2026', 31), 0x56);
  word(0x76, 0x0014);
  out.set(data, PSID_HEADER_SIZE);
  return out;
}

/**
 * The song's player program as a PRG (from $080D through the tables after
 * $C000), or null when it does not build. The document's program and macros
 * are swapped out for the build and put back however it ends.
 */
export function _buildSidPreviewPrg() {
  try {
    const blocks = parseExpertText(_sidExportAsmPlayable());
    return withProgram(blocks, () => {
      const built = assembleProgramToPrg({ program: state.program, userMacros: state.userMacros });
      if (!built?.ok) {
        console.warn('The SID preview did not build:', built?.errors);
        return null;
      }
      return Uint8Array.from(built.bytes);
    }, parseUserMacros);
  } catch (err) {
    console.warn('The SID preview did not build:', err);
    return null;
  }
}

function applyVolume(volume = sidAudio._sidMasterVol * 1.6) {
  try {
    player().setVolume(volume);
  } catch {
    // a player without volume control plays at its own level
  }
}

/** Offers `bytes` to the player under a new temporary URL (the previous one is revoked). */
function loadBytes(bytes) {
  if (webSid._webSidBlobUrl) URL.revokeObjectURL(webSid._webSidBlobUrl);
  webSid._webSidBlobUrl = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  webSid.loaded = false;
  return player().loadMusicFromURL(webSid._webSidBlobUrl, { ...LOAD_OPTIONS });
}

function startPlaying() {
  player().resume();
  webSid._webSidActive = true;
  applyVolume();
}

/** Plays the song as exported; answers whether the player took it (else the synthesis plays). */
export async function _webSidPlayCurrent() {
  const mine = ++generation;
  try {
    if (!(await _webSidInit())) return false;
    const prg = _buildSidPreviewPrg();
    if (!prg || prg.length < 3) return false;
    const ok = await loadBytes(_buildPsidBytes(prg, PREVIEW_INIT, 0, PREVIEW_NAME));
    if (ok === false || mine !== generation) return false;
    webSid.loaded = true;
    startPlaying();
    return true;
  } catch (err) {
    console.warn('The SID player could not play the song:', err);
    return false;
  }
}

/** Continues the loaded tune where it paused. */
export function _webSidResume() {
  if (!webSid._webSidReady || !webSid.loaded) return false;
  try {
    generation++;
    startPlaying();
    return true;
  } catch (err) {
    console.warn('The SID player could not resume:', err);
    return false;
  }
}

export function _webSidPause() {
  generation++;
  if (!webSid._webSidActive) return;
  try {
    player().pause();
  } catch {
    // a player that cannot pause has stopped anyway
  }
  webSid._webSidActive = false;
  _webSidHideExternalDialog();
}

export function _webSidSetVolume(volume) {
  if (!webSid._webSidReady) return;
  applyVolume(volume);
}

const byId = (id) => page?.getElementById(id) ?? null;

export function _webSidShowExternalDialog(fileName) {
  const dialog = byId('websid-play-dialog');
  if (!dialog) return;
  const file = byId('websid-play-file');
  if (file) file.textContent = String(fileName ?? '');
  if (dialog.open) return;
  try {
    dialog.showModal();
  } catch {
    dialog.show();
  }
}

export function _webSidHideExternalDialog() {
  const dialog = byId('websid-play-dialog');
  if (dialog?.open) dialog.close();
}

const isTag = (bytes, tag) => tag.split('').every((c, i) => bytes[i] === c.charCodeAt(0));

/** Plays an outside .sid file; every failure is an error notice. */
export async function _webSidPlayFileBytes(bytes, fileName) {
  // a chosen file's bytes are copied as they are: a byte at a time a big file held the page
  const data = bytes instanceof Uint8Array ? bytes.slice() : Uint8Array.from(bytes ?? [], (b) => b & 0xff);
  const name = String(fileName ?? '');
  if (data.length < PSID_HEADER_SIZE) {
    showViceToast(t('sidFileTooSmall'), true);
    return false;
  }
  if (!isTag(data, 'PSID') && !isTag(data, 'RSID')) {
    showViceToast(tf('sidNotPsid', { name }), true);
    return false;
  }
  _sidStop();
  const mine = ++generation;
  if (!(await _webSidInit())) {
    showViceToast(t('sidPlayerUnavailable'), true);
    return false;
  }
  let loading;
  try {
    loading = loadBytes(data);
  } catch (err) {
    showViceToast(tf('sidPlayErrorDetail', { message: err?.message ?? String(err) }), true);
    return false;
  }
  let ok;
  try {
    ok = await loading;
  } catch {
    showViceToast(t('sidLoadError'), true);
    return false;
  }
  if (ok === false) {
    showViceToast(tf('sidLoadFailed', { name }), true);
    return false;
  }
  webSid.loaded = true;
  if (mine !== generation) return false;
  try {
    startPlaying();
  } catch {
    showViceToast(t('sidPlayError'), true);
    return false;
  }
  _webSidShowExternalDialog(name);
  return true;
}

/** Wires the outside-playback dialog and registers the player for the editor's playback. */
export function setupWebSid(root = document) {
  page = root;
  // Stop (and Escape) closes the dialog even when the tune has already ended on its own
  const stop = () => {
    _webSidPause();
    _webSidHideExternalDialog();
  };
  byId('websid-play-stop')?.addEventListener('click', stop);
  byId('websid-play-dialog')?.addEventListener('cancel', (ev) => {
    ev.preventDefault();
    stop();
  });
  provide({ _webSidPlayCurrent, _webSidResume, _webSidPause, _webSidSetVolume });
}

// Forgets the player's state (tests).
resetsWithPage(() => {
  Object.assign(webSid, { _webSidInitPromise: null, _webSidReady: false, _webSidBlobUrl: null, _webSidActive: false, loaded: false });
  generation = 0;
});
