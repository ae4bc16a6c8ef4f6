// The active document as its program file has it: the assembly placed where
// the build puts the code (behind the BASIC start line, or off $0801 without
// it) and the memory that file uses, start line included. The listing, the
// memory map and its overlap check read these, so every address they show
// is one the saved program holds.

import { doc } from '../model/state.js';
import { startLineRun, usageWithStartLine } from '../asm/built-usage.js';
import { sharedAssembly } from './assembly-inputs.js';
import { codeOriginOf } from './disasm-text.js';
import { basicSysEnabled } from './origin-preview.js';
import { placedSections } from './placed-sections.js';

/** The active document's assembly at the address its program file has the code; an empty program at its own origin. */
export function builtAssembly() {
  const { program } = doc;
  return sharedAssembly(program.length ? codeOriginOf(program, basicSysEnabled()) : null);
}

/** The start line the build puts in front of the active document's program, as a named code run, or null. */
export const activeStartLineRun = () => startLineRun(doc.program, basicSysEnabled());

/**
 * The memory the active document's program file uses, from `assembly` (its
 * builtAssembly) and `line` (its activeStartLineRun): the start line, the
 * code runs and the placed data, with their overlaps.
 */
export function builtMemoryUsage(assembly = builtAssembly(), line = activeStartLineRun()) {
  return usageWithStartLine(assembly.layout, line, assembly.labels, placedSections(assembly));
}
