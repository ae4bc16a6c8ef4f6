// The Debug button: the program built without crunching, its symbols,
// breakpoints and debug texts collected, and RetroDebugger started on it.
import { t } from '../shell/i18n.js';
import { pageState, bridgeMethod } from '../shell/page-state.js';
import { editorOf, editorShown } from '../shell/editors.js';
import { showViceToast, showWorkProgress, setWorkProgress, completeWorkProgress, hideWorkProgress } from '../shell/feedback.js';
import { doc, withProgram } from '../model/state.js';
import { isProgramEmpty } from '../model/blocks.js';
import { parseUserMacros } from '../model/user-macros.js';
import { getProgramLayout, assemblyInputs } from '../asm/layout.js';
import { runProgramSource } from '../asm/prg.js';
import { tabsState } from '../docs/tabs.js';
import { _normFilePath, _expertStartupFilePath } from '../docs/projects.js';
import { buildProgramPrgFromFiles } from '../build/program-image.js';
import { _collectDebuggerSymbols, _buildDebuggerSidecarPayload, _getDebuggerCodeOrigin, _getDebuggerLayoutOrigin } from './sidecars.js';
import { askHost, refuseRun, reportRunBuildFailure, runFileName } from './emulator-run.js';
import { _nqRunDebugger } from '../orvane/build-run.js';
import { _expertGetBreakpointLines } from '../text/editor-view.js';

/**
 * How the debugger starts the program: with the jump option off, not at all;
 * a program with a BASIC start line by the debugger's automatic start; any
 * other at its code origin.
 */
export function _debuggerStartOptions(hasBasicStart, origin, enabled = pageState.debuggerJmp) {
  if (!enabled) return { autoJmp: false };
  if (hasBasicStart) return { autoJmp: true };
  return { autoJmp: false, jmpAddress: origin };
}

// either slash, letter case kept: on Linux "Main.asm" and "main.asm" are two files
const samePath = (a, b) => _normFilePath(a) !== '' && _normFilePath(a) === _normFilePath(b);

// The text editor's breakpoint lines, and the source path of the start-up
// file when its program is the one debugged (its own tab, when open, has the lines).
function textBreakpoints(fromStartup) {
  let lines = editorOf('expert')?.breakpointLines() ?? _expertGetBreakpointLines();
  let sourcePath = '';
  const startupPath = fromStartup ? _expertStartupFilePath() : null;
  if (startupPath) {
    sourcePath = String(startupPath);
    const tab = tabsState.tabs.find((candidate) => samePath(candidate.filePath, sourcePath));
    if (Array.isArray(tab?.expertBreakpointLines)) lines = tab.expertBreakpointLines;
  }
  return { lines: Array.isArray(lines) ? lines : [], sourcePath };
}

/** Symbols, breakpoints and side texts of the program the debugger gets. */
export function collectDebuggerInputs(built) {
  const source = runProgramSource();
  const list = source?.program?.length ? source.program : doc.program;
  return withProgram(list, () => {
    const layout = getProgramLayout(assemblyInputs(doc.program, doc.userMacros), _getDebuggerLayoutOrigin(built));
    const { symbols, breakpoints: blockBreakpoints } = _collectDebuggerSymbols(layout);
    const { lines, sourcePath } = textBreakpoints(Boolean(source?.fromStartup));
    const breakpoints = editorShown('expert') ? (editorOf('expert')?.breakpointAddresses(layout, lines) ?? []) : blockBreakpoints;
    const sidecars = _buildDebuggerSidecarPayload(built, { force: true, layout, sourcePath });
    return { symbols, breakpoints, sidecars };
  }, parseUserMacros);
}

/** The Debug button. */
export async function runInDebugger() {
  if (editorShown('nq')) return _nqRunDebugger();
  if (refuseRun([
    [() => isProgramEmpty(), 'nothingToRunAddSomeInstructionsFirst'],
    [() => !pageState.debuggerPath, 'debuggerNotConfiguredMsg'],
    [() => !bridgeMethod('launchDebugger'), 'debuggerLaunchNotAvailable'],
  ])) return undefined;
  const launchDebugger = bridgeMethod('launchDebugger');
  showWorkProgress('workProgressDebug');
  setWorkProgress(20);
  let launched = false;
  try {
    // the debugger shows the program as it was written: never crunched
    const built = await buildProgramPrgFromFiles();
    if (!built?.ok) {
      reportRunBuildFailure(built);
      return undefined;
    }
    setWorkProgress(50);
    const origin = _getDebuggerCodeOrigin(built);
    const { symbols, breakpoints, sidecars } = collectDebuggerInputs(built);
    setWorkProgress(80);
    const payload = {
      bytes: Array.from(built.bytes),
      fileName: runFileName(),
      symbols,
      breakpoints,
      sidecars,
      ..._debuggerStartOptions(typeof built.sysAddress === 'number', origin),
      waitMs: pageState.debuggerWait ? pageState.debuggerWaitMs : 0,
    };
    if (pageState.debuggerUnpause) payload.unpause = true;
    const answer = await askHost(launchDebugger, payload);
    if (!answer?.ok) {
      showViceToast(answer?.error || t('debuggerLaunchFailed'), true);
      return undefined;
    }
    setWorkProgress(100);
    showViceToast(t('debuggerLaunched'));
    launched = true;
  } finally {
    if (launched) await completeWorkProgress('workProgressSuccessDebug');
    else hideWorkProgress();
  }
  return undefined;
}
