// The one place the build area asks the assembler for the PRG image of the
// current document (the text editor's program or the project's start-up file
// where they apply, with the BASIC start line when it is switched on).
import { buildAutostartPrgForEmulator } from '../asm/prg.js';
import { activeAssemblyInputs } from '../views/assembly-inputs.js';

/** {ok, bytes, sysAddress} or {ok: false, error, errors}. */
export function buildProgramPrg() {
  return buildAutostartPrgForEmulator(activeAssemblyInputs());
}
