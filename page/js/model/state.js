// The active document's shared state. The views hand `program` and
// `userMacros` to the assembler as its inputs; code that must run against
// another block list swaps both through withProgram(), which puts them back
// however the work ends.

export const doc = {
  /** @type {object[]} the active document's blocks */
  program: [],
  /** @type {Map<string, {params: string[], body: object[]}>} user macros in definition order */
  userMacros: new Map(),
  /** id of the selected block, or null */
  selectedBlockId: null,
  /** @type {Set<string>} ids of every selected block */
  selectedBlockIds: new Set(),
  /** index of the shift-click anchor, or -1 */
  selectionAnchorIndex: -1,
};

/** Listing options the views pass to the assembler (set by the page's settings). */
export const viewOptions = {
  /** show parameterised macro bodies and MACRO/ENDM lines as zero-size source lines */
  showMacroSource: false,
};

export function getProgram() {
  return doc.program;
}

export function setProgram(blocks) {
  doc.program = Array.isArray(blocks) ? blocks : [];
}

export function getUserMacros() {
  return doc.userMacros;
}

export function setUserMacros(macros) {
  doc.userMacros = macros instanceof Map ? macros : new Map();
}

/**
 * Runs work(blocks) with `blocks` as the current program. `prepare` runs after
 * the swap (the assembler passes parseUserMacros so the macro table matches
 * the swapped-in list). Both globals are restored in every case.
 */
export function withProgram(blocks, work, prepare) {
  const savedProgram = doc.program;
  const savedMacros = doc.userMacros;
  try {
    setProgram(blocks);
    setUserMacros(new Map());
    if (prepare) prepare();
    return work(doc.program);
  } finally {
    doc.program = savedProgram;
    doc.userMacros = savedMacros;
  }
}
