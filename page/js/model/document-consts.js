// The active document's CONST table. The cards, the palette, the card texts
// and the text writer read a CONST name in the document's list as it stands
// at each lookup, so a block edited in place is read at once; the field
// readers read it as they read any table they are given (asm/consts.js).

import { doc } from './state.js';

/**
 * The CONST values of a list read as it stands at each lookup, with no index:
 * for a list edited in place between lookups, as the page's document is while
 * its cards are edited and checked.
 */
export class ListedConsts {
  /** `list`: a function giving the block list as it stands. */
  constructor(list) {
    this.list = list;
  }

  get blocks() {
    const blocks = this.list();
    return Array.isArray(blocks) ? blocks : [];
  }
}

/** The active document's CONST values, as its list stands at each lookup. */
export const documentConsts = new ListedConsts(() => doc.program);
