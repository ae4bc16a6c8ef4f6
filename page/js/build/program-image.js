// The one place the build area asks the assembler for the PRG image of the
// current document (the text editor's program or the project's start-up file
// where they apply, with the BASIC start line when it is switched on).
import { buildAutostartPrgForEmulator, readProgramFilesAgain } from '../asm/prg.js';
import { activeAssemblyInputs } from '../views/assembly-inputs.js';

/** {ok, bytes, sysAddress} or {ok: false, error, errors}. */
export function buildProgramPrg() {
  return buildAutostartPrgForEmulator(activeAssemblyInputs());
}

/** The PRG image built after the files the program names are read again (see `readProgramFilesAgain`). */
export async function buildProgramPrgFromFiles() {
  try {
    await readProgramFilesAgain();
  } catch (err) {
    // what was read before stays: the build says what is missing
    console.error('Reading the files of the program again failed', err);
  }
  return buildProgramPrg();
}
