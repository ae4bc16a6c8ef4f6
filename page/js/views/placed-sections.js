// The data an assembly places at fixed addresses, read once per assembly and
// shared by the memory map and the monitor. An assembly kept from the one
// before with the same labels, whose edited lines place no data, has the
// sections of that one: a keystroke in an instruction reads none again.

import { getDeferredMemorySections, placesData } from '../asm/memory.js';

/** The sections of `assembly` ({layout, labels, ...}), by address then in program order, as getDeferredMemorySections reads them. */
export function placedSections(assembly) {
  if (!assembly.sections) {
    const { previous: prev, layout, labels, changed } = assembly;
    const same = prev?.sections && prev.layout === layout && prev.labels === labels && changed
      && [...changed].every((i) => !placesData(layout.lines[i].block));
    assembly.sections = same ? prev.sections : getDeferredMemorySections(layout, labels);
  }
  return assembly.sections;
}
