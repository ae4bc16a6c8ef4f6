// Run via D64: the run program goes onto a disk image with the D64 export
// dialog's extra files, and VICE starts it from drive 8. The dialog's
// confirm button does the sending; this opens it in its run variant.
import { pageState, bridgeMethod } from '../shell/page-state.js';
import { isProgramEmpty } from '../model/blocks.js';
import { buildRunPrgForCurrentMode } from '../build/run-program.js';
import { openD64ExportDialog } from '../build/d64-export.js';
import { refuseRun, reportRunBuildFailure } from './emulator-run.js';

/** The Run button in the "d64" mode. */
export async function runViaD64() {
  if (refuseRun([
    [() => isProgramEmpty(), 'nothingToRunAddSomeInstructionsFirst'],
    [() => !pageState.vicePath, 'viceIsNotConfiguredSelectItInTheMenuFirs'],
    [() => !bridgeMethod('runD64'), 'd64RunIsNotAvailable'],
  ])) return;
  const built = await buildRunPrgForCurrentMode();
  if (!built?.ok) {
    reportRunBuildFailure(built);
    return;
  }
  // a run sends no side texts, also not those a cancelled Build D64 left behind
  await openD64ExportDialog(built.bytes, null, true);
}
