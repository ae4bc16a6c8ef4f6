// The bytes of the runnable program of the active document: the one source
// for the Run button in every run mode and for the PRG, cartridge and disk
// builds. Block and text programs are assembled here, and crunched with
// exomizer when the setting asks for it; the Orvane editor builds its own.
import { t } from '../shell/i18n.js';
import { pageState, bridgeMethod } from '../shell/page-state.js';
import { editorOf, editorShown } from '../shell/editors.js';
import { workProgress, showWorkProgress, hideWorkProgress, INDETERMINATE_CLASS } from '../shell/feedback.js';
import { buildProgramPrgFromFiles } from './program-image.js';

const isOpen = (dialog) => Boolean(dialog && (dialog.open || dialog.hasAttribute?.('open')));

// The crunching step shows itself in the progress dialog: in a dialog a run
// has open already, or in one of its own that it closes again.
function showCrunching() {
  const dialog = workProgress.dialog;
  if (!isOpen(dialog)) {
    showWorkProgress('workProgressExomizerCompress', { indeterminate: true });
    return true;
  }
  if (workProgress.subtitle) workProgress.subtitle.textContent = t('workProgressExomizerCompress');
  const bar = workProgress.bar;
  if (bar) {
    bar.classList.add(INDETERMINATE_CLASS);
    bar.style.width = '';
  }
  return false;
}

async function crunch(built) {
  if (!pageState.exomizerPath) return { ok: false, error: t('exomizerNotConfiguredMsg') };
  const buildExomizerPrg = bridgeMethod('buildExomizerPrg');
  if (!buildExomizerPrg) return { ok: false, error: t('exomizerLaunchNotAvailable') };
  const opened = showCrunching();
  try {
    let answer;
    try {
      answer = await buildExomizerPrg({ bytes: Array.from(built.bytes), fileName: `c64-quorvel-${Date.now()}.prg` });
    } catch (err) {
      // a refused call is a failed packing too
      answer = { ok: false, error: typeof err === 'string' ? err : err?.message };
    }
    if (!answer?.ok) return { ok: false, error: answer?.error || t('exomizerLaunchFailed') };
    const out = {
      ok: true,
      bytes: Uint8Array.from(answer.bytes ?? []),
      exomizerPath: answer.exomizerPath,
      filePath: answer.filePath,
    };
    // the packed program starts itself; the address is the unpacked program's
    if (built.sysAddress !== undefined) out.sysAddress = built.sysAddress;
    // and loads where the decruncher does: the debug files name the unpacked program's addresses
    if (built.bytes?.length >= 2) out.unpackedLoadAddress = built.bytes[0] | (built.bytes[1] << 8);
    return out;
  } finally {
    if (opened) hideWorkProgress();
  }
}

/**
 * RunPrgResult: {ok: true, bytes, sysAddress?, sidecars?, exomizerPath?, filePath?,
 * unpackedLoadAddress?} (the last three for a crunched program) or {ok: false}
 * with `errors` (assembler errors) or `error` (a text) or neither.
 */
export async function buildRunPrgForCurrentMode() {
  if (editorShown('nq')) {
    const built = await editorOf('nq')?.buildPrg();
    return built && typeof built === 'object' ? built : { ok: false };
  }
  const built = await buildProgramPrgFromFiles();
  if (!built.ok || !pageState.exomizerEnabled) return built;
  return crunch(built);
}
