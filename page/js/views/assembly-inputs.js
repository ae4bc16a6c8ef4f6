// The inputs the views assemble the active document with: its blocks, its
// macro table and the options the page's settings and check boxes hold.

import { doc, viewOptions } from '../model/state.js';
import { useProgramConsts } from '../asm/numbers.js';
import { buildListing } from './listing-text.js';
import { basicSysEnabled } from './origin-preview.js';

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
