// The plain run in VICE, the Run button that starts the run of the chosen
// mode, and the VICE status line of the settings dialog.
import { call } from '../shell/hooks.js';
import { t, tf } from '../shell/i18n.js';
import { pageState, bridgeMethod, toolProblemText } from '../shell/page-state.js';
import { editorOf, editorShown } from '../shell/editors.js';
import { updateVicePathPreview } from '../shell/settings-dialog.js';
import {
  showViceToast, showWorkProgress, setWorkProgress, completeWorkProgress, hideWorkProgress, showCompileErrorDialog,
} from '../shell/feedback.js';
import { isProgramEmpty } from '../model/blocks.js';
import { buildRunPrgForCurrentMode } from '../build/run-program.js';
import { _buildDebuggerSidecarPayload } from './sidecars.js';
import { runModeState } from './run-mode.js';

const statusLine = () => globalThis.document?.getElementById('emulator-status') ?? null;

/** The name of the program's file in the work folder. */
export const runFileName = () => `c64-quorvel-${Date.now()}.prg`;

/** The last element of a path, backslashes read as slashes; the whole path when that element is empty. */
export function launchedFileName(path) {
  const text = String(path ?? '');
  return text.replace(/\\/g, '/').split('/').pop() || text;
}

/** A host call whose rejection (a plain text) reads as a failed answer. */
export async function askHost(method, payload) {
  try {
    return await method(payload);
  } catch (err) {
    return { ok: false, error: typeof err === 'string' ? err : err?.message };
  }
}

/**
 * A build that failed: assembler errors open their list; any other text goes
 * into the status line and, so that the user sees it, into an error notice.
 */
export function reportRunBuildFailure(result) {
  if (Array.isArray(result?.errors) && result.errors.length) {
    showCompileErrorDialog(result.errors);
    return;
  }
  const text = result?.error ? String(result.error) : '';
  const status = statusLine();
  if (status) status.textContent = text;
  if (text) showViceToast(text, true);
}

/** Checks that come before any build: an error notice and false when one fails. */
export function refuseRun(checks) {
  for (const [failed, key] of checks) {
    if (failed()) {
      showViceToast(t(key), true);
      return true;
    }
  }
  return false;
}

/** The "prg" run: build, then start VICE on the program. */
export async function runInEmulator() {
  if (refuseRun([
    [() => isProgramEmpty(), 'nothingToRunAddSomeInstructionsFirst'],
    [() => !pageState.vicePath, 'viceIsNotConfiguredSelectItInTheMenuFirs'],
    [() => !bridgeMethod('launchVice'), 'viceLaunchIsNotAvailable'],
  ])) return;
  const launchVice = bridgeMethod('launchVice');
  showWorkProgress('workProgressRun');
  setWorkProgress(20);
  let launched = false;
  try {
    const result = await buildRunPrgForCurrentMode();
    if (!result?.ok) {
      reportRunBuildFailure(result);
      return;
    }
    setWorkProgress(72);
    const sidecars = editorShown('nq') ? (result.sidecars ?? null) : _buildDebuggerSidecarPayload(result);
    const answer = await askHost(launchVice, { bytes: Array.from(result.bytes), fileName: runFileName(), sidecars });
    if (!answer?.ok) {
      showViceToast(answer?.error || t('launchingViceFailed'), true);
      return;
    }
    setWorkProgress(100);
    updateVicePathPreview(answer.vicePath || pageState.vicePath);
    showViceToast(launchedFileName(answer.filePath), false, { viceLaunch: true });
    launched = true;
  } finally {
    if (launched) await completeWorkProgress('workProgressSuccessRun');
    else hideWorkProgress();
  }
}

// the runs of the other modes, which their areas provide
const OTHER_RUNS = { d64: 'runViaD64', ultimate: 'runOnUltimate', 'ultimate-d64': 'runUltimateD64' };

/** The Run button: the Orvane editor's own run, or the run of the chosen mode. */
export function runButtonClicked() {
  const mode = runModeState.mode;
  if (editorShown('nq')) return editorOf('nq')?.run(mode);
  const other = OTHER_RUNS[mode];
  if (!other) return runInEmulator();
  return call(other);
}

/** Rewrites the VICE status line of the settings dialog. */
export function updateEmulatorStatus() {
  const status = statusLine();
  if (!status) return;
  let text;
  if (!globalThis.window?.electronAPI) text = t('viceLaunchingIsAvailableOnlyInsideTheEle');
  else if (pageState.vicePath) text = toolProblemText(pageState.toolProblems.vicePath) ?? tf('viceReady', { path: pageState.vicePath });
  else text = t('chooseTheViceExecutableFirstThenUseRunIn');
  status.textContent = text;
  status.title = text;
}
