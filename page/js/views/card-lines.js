// Where the block of a card stands in a layout: the first of its lines. It
// keeps one cache: where the last block asked for was found (its layout,
// program index and line), the start of the next search; a search in
// another layout starts anew from the block's share of the list.

import { doc } from '../model/state.js';
import { blockLines } from './assembly-inputs.js';

// The layout line of a card's block (program[index]). The lines stand in program
// order, each block's together: the block is looked for around where the line of
// the card last found puts it, so marking the cards near the view costs their own
// lines, not an index of the whole layout, which every structural edit makes anew.
// A block not found nearby (one inside a macro definition has no line) is looked
// up in that index.
const LINE_SEARCH = 256;
const lastFound = { layout: null, index: 0, line: 0 };

/** The first line of `block` (program[index]) in the layout of `assembly`, or undefined when it has none. */
export function lineIndexOf(assembly, block, index) {
  const { layout } = assembly;
  const { lines } = layout;
  const hint = lastFound.layout === layout ? lastFound.line + index - lastFound.index
    : Math.round((index * lines.length) / Math.max(1, doc.program.length));
  for (let d = 0; d <= LINE_SEARCH; d++) {
    const k = lines[hint + d]?.block === block ? hint + d : lines[hint - d]?.block === block ? hint - d : -1;
    if (k < 0) continue;
    let first = k;
    while (first > 0 && lines[first - 1].block === block) first -= 1;
    Object.assign(lastFound, { layout, index, line: first });
    return first;
  }
  return blockLines(layout).first.get(block);
}
