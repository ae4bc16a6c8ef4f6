// The data an assembly places at fixed addresses, read once per assembly and
// shared by the memory map and the monitor. An assembly made from the one
// before reads again only what may read otherwise: kept through edits in
// place with the same labels, the sections stand when no edited line places
// data; with its layout made after a structural edit, a block's section is
// read again when the block is new or names a label whose value changed.

import { getDeferredMemorySections, placedSectionOf, placesData } from '../asm/memory.js';
import { renamedLabels, namingTest } from './listing-text.js';

/** The sections of `assembly` ({layout, labels, ...}), by address then in program order, as getDeferredMemorySections reads them. */
export function placedSections(assembly) {
  assembly.sections ??= sectionsOf(assembly);
  return assembly.sections;
}

function sectionsOf(assembly) {
  const { previous: prev, layout, labels, changed } = assembly;
  const same = prev?.sections && prev.layout === layout && prev.labels === labels && changed
    && [...changed].every((i) => !placesData(layout.lines[i].block));
  if (same) {
    Object.assign(assembly, { sectionByBlock: prev.sectionByBlock, sectionsLanguage: prev.sectionsLanguage });
    return prev.sections;
  }
  const language = globalThis.currentLanguage;
  // the blocks' sections are read with the assembly's labels only in a layout with no DELAY
  if (layout.hasDelayLine !== false) return getDeferredMemorySections(layout, labels);
  const from = assembly.shiftedFrom;
  const kept = from?.sectionByBlock && from.sectionsLanguage === language ? from.sectionByBlock : null;
  // a section reads no anonymous label
  const renamed = kept ? renamedLabels(from.labels, labels) : null;
  const namesRenamed = renamed ? namingTest(renamed) : null;
  const mine = new Map();
  const sections = getDeferredMemorySections(layout, labels, (b, known) => {
    if (!placesData(b)) return null;
    const s = renamed && kept.has(b) && !namesRenamed?.(b) ? kept.get(b) : placedSectionOf(b, known);
    if (s) mine.set(b, s);
    return s;
  });
  Object.assign(assembly, { sectionByBlock: mine, sectionsLanguage: language });
  return sections;
}
