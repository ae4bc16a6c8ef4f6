// Build PRG and Build CRT: the program of the current editor mode written to
// a file the user picks in the host's save dialog. The outcome goes to the
// status line of the settings dialog, a failure to a notice as well; build
// errors open the error list.
import { call } from '../shell/hooks.js';
import { t, tf } from '../shell/i18n.js';
import { hostMessage } from '../shell/host-messages.js';
import { bridgeMethod } from '../shell/page-state.js';
import { editorShown } from '../shell/editors.js';
import { showViceToast, showCompileErrorDialog } from '../shell/feedback.js';
import { getActiveTabName } from '../docs/tabs.js';
import { buildRunPrgForCurrentMode } from './run-program.js';
import { buildProgramPrgFromFiles } from './program-image.js';
import { buildMagicDeskCrt, magicDeskRoomAt, MAGIC_DESK_MAX_PAYLOAD, MAGIC_DESK_DEFAULT_NAME } from './magic-desk.js';

function setStatus(text) {
  const status = globalThis.document?.getElementById('emulator-status');
  if (status) status.textContent = text;
}

// A save that did not happen: the status line sits in the settings dialog,
// out of sight, so the notice says it where the user is looking.
function saveFailed(text) {
  setStatus(text);
  showViceToast(text, true);
}

/** The last element of a path, "/" and "\" both separating. */
export function lastPathElement(path) {
  return String(path ?? '').split(/[\\/]/).pop();
}

/** The name Build CRT suggests: the tab's name without its last extension, and ".crt". */
export function suggestedCrtName(tabName) {
  const name = tabName || 'program';
  const dot = name.lastIndexOf('.');
  return `${dot >= 0 ? name.slice(0, dot) : name}.crt`;
}

// A failed build: the error list, or the error as a notice; the status line
// says that nothing was saved (`statusText`), so no older text stays there.
function reportBuildFailure(result, statusText) {
  setStatus(statusText);
  if (Array.isArray(result.errors) && result.errors.length) {
    showCompileErrorDialog(result.errors);
    return;
  }
  if (result.error) showViceToast(result.error, true);
}

async function ask(method, payload) {
  try {
    return await method(payload);
  } catch (err) {
    return { ok: false, error: typeof err === 'string' ? err : err?.message };
  }
}

export async function savePrgToFile() {
  const result = await buildRunPrgForCurrentMode();
  if (!result?.ok) {
    reportBuildFailure(result ?? {}, t('savePrgFailed'));
    return;
  }
  const savePrg = bridgeMethod('savePrg');
  if (!savePrg) {
    saveFailed(t('savePrgFailed'));
    return;
  }
  const sidecars = editorShown('nq') ? (result.sidecars ?? null) : (call('_buildDebuggerSidecarPayload', result) ?? null);
  const answer = await ask(savePrg, { bytes: Array.from(result.bytes), sidecars });
  if (answer?.canceled) return;
  if (!answer?.ok) {
    saveFailed(answer?.error ? hostMessage(String(answer.error)) : t('savePrgFailed'));
    return;
  }
  setStatus(`${t('savePrgSuccess')}: ${lastPathElement(answer.filePath)}`);
}

/**
 * Checks a program for the cartridge: the body must fit in the banks and,
 * once copied, in RAM at its load address. Answers the refusal text or null.
 */
export function crtRefusal(bodyLength, loadAddress) {
  if (bodyLength > MAGIC_DESK_MAX_PAYLOAD) return tf('saveCrtTooLarge', { size: bodyLength, max: MAGIC_DESK_MAX_PAYLOAD });
  const room = magicDeskRoomAt(loadAddress);
  if (bodyLength > room) return tf('saveCrtTooLarge', { size: bodyLength, max: room });
  return null;
}

export async function saveCrtToFile() {
  const saveCrt = bridgeMethod('saveCrt');
  if (!saveCrt) {
    saveFailed(t('saveCrtFailed'));
    return;
  }
  // block and text programs go onto the cartridge uncrunched
  const result = editorShown('nq') ? await buildRunPrgForCurrentMode() : await buildProgramPrgFromFiles();
  if (!result?.ok) {
    reportBuildFailure(result ?? {}, result?.error || t('saveCrtFailed'));
    return;
  }
  const bytes = result.bytes;
  if (!bytes || bytes.length <= 2) {
    saveFailed(t('saveCrtEmpty'));
    return;
  }
  const load = bytes[0] + 256 * bytes[1];
  const body = Uint8Array.from(bytes.subarray ? bytes.subarray(2) : bytes.slice(2));
  const entry = typeof result.sysAddress === 'number' && result.sysAddress > 0 ? result.sysAddress : load;
  const refusal = crtRefusal(body.length, load);
  if (refusal) {
    saveFailed(refusal);
    return;
  }
  let image;
  try {
    image = buildMagicDeskCrt(body, load, entry, MAGIC_DESK_DEFAULT_NAME);
  } catch (err) {
    saveFailed(err?.message || t('saveCrtFailed'));
    return;
  }
  const fileName = suggestedCrtName(getActiveTabName());
  const answer = await ask(saveCrt, { bytes: Array.from(image), fileName });
  if (answer?.canceled) return;
  if (!answer?.ok) {
    saveFailed(answer?.error ? hostMessage(String(answer.error)) : t('saveCrtFailed'));
    return;
  }
  setStatus(`${t('saveCrtSuccess')}: ${lastPathElement(answer.filePath) || fileName}`);
}
