// The inputs the views assemble the active document with: its blocks, its
// macro table and the options the page's settings and check boxes hold.

import { doc, viewOptions } from '../model/state.js';
import { useProgramConsts } from '../asm/numbers.js';
import { buildListing } from './listing-text.js';
import { basicSysEnabled } from './origin-preview.js';
import { assembleAt } from './disasm-text.js';

// the cards check their fields against the active document's CONST values
useProgramConsts(() => doc.program);

/** The listing's region comments setting (on when the page has no such box). */
export function regionCommentsEnabled() {
  const el = globalThis.document?.getElementById('region-comments-toggle');
  return el ? Boolean(el.checked) : true;
}

/** Build errors name their line in the listing of the same layout, drawn with the page's settings. */
const listingIndex = (layout, labels) => buildListing(layout, labels, { showRegionComments: regionCommentsEnabled() }).ranges;

/** @returns {import('../asm/layout.js').AssemblyInputs} */
export function activeAssemblyInputs() {
  return {
    program: doc.program,
    userMacros: doc.userMacros,
    options: { showMacroSource: viewOptions.showMacroSource, basicSys: basicSysEnabled(), listingIndex },
  };
}

// ---------------------------------------------------------------- one assembly per change

// Every view of the active document (listing, memory map, monitor,
// disassembly) reads the same assembly. It is made once per change of the
// program: the listing's refresh, which every edit ends in, counts a change;
// the key also holds the inputs' identity and options, so a setting or a
// document switch never reads another program's assembly.
let revision = 0;
let memo = { key: null, byOrigin: new Map() };

/** Marks the active program as changed: the next assembly asked for is made anew. */
export function noteProgramChange() {
  revision += 1;
}

function memoFor(inputs) {
  const { program, userMacros, options = {} } = inputs;
  const key = memo.key;
  if (!key || key.revision !== revision || key.program !== program || key.userMacros !== userMacros
    || key.showMacroSource !== options.showMacroSource || key.basicSys !== options.basicSys) {
    memo = {
      key: { revision, program, userMacros, showMacroSource: options.showMacroSource, basicSys: options.basicSys },
      byOrigin: new Map(),
    };
  }
  return memo.byOrigin;
}

/**
 * The active document's assembly placed at `origin` (its own origin for
 * null): {layout, labels, compiled(index)}, each line's bytes compiled once
 * when first asked for. Made once per change and origin, then shared.
 */
export function sharedAssembly(origin = null) {
  const inputs = activeAssemblyInputs();
  const byOrigin = memoFor(inputs);
  const own = byOrigin.get('own') ?? assembleAt(inputs, null);
  byOrigin.set('own', own);
  // the code origin is most often the program's own: the same layout then
  if (origin === null || origin === own.layout.origin.value) return own;
  let placed = byOrigin.get(origin);
  if (!placed) {
    placed = assembleAt(inputs, origin);
    byOrigin.set(origin, placed);
  }
  return placed;
}

/** The layout of the active document at its own origin, shared with the other views. */
export const sharedLayout = () => sharedAssembly(null).layout;
