// The label map of one assembly: every label of a layout, the anonymous
// labels and the place of the shared DELAY routine.

import { LabelMap, _collectAnonLabels } from './label-map.js';
import { addLayoutLabels, sidDataAddress, duplicateDefinitions } from './label-pass.js';
import { tf } from '../shell/i18n-lookup.js';
import { appendDelayHelperLabel } from './delay-place.js';

export { addLayoutLabels, sidDataAddress, appendDelayHelperLabel, duplicateDefinitions };

/**
 * The full sequence every assembler user follows; `anon` and `delay` can be
 * left out. The map carries the CONST values of the layout's program
 * (`labels.consts`), which the field readers given the map read.
 */
export function buildLabelMap(layout, { anon = true, delay = true } = {}) {
  const labels = new LabelMap();
  labels.consts = layout.inputs?.consts ?? null;
  for (const line of layout.lines) addLayoutLabels(labels, line);
  if (anon) labels._anonAddrs = Array.isArray(layout.anonymousAddresses) ? layout.anonymousAddresses : _collectAnonLabels(layout);
  if (delay) appendDelayHelperLabel(labels, layout);
  return labels;
}

/**
 * The message of each block that defines a name the program defines twice
 * with different values (both definitions get it), naming both places: the
 * source line of a block read from text, else the block's position in
 * `program`. An empty map for the usual program.
 * @returns {Map<object, string>}
 */
export function duplicateLabelMessages(labels, program) {
  const found = duplicateDefinitions(labels);
  const out = new Map();
  if (!found.length) return out;
  const list = Array.isArray(program) ? program : [];
  const positions = new Map(list.map((b, i) => [b, i]));
  const byId = new Map(list.map((b, i) => [b?.id, i]));
  // a line of a macro's expansion or an included file stands where the block that brought it in stands
  const topOf = (b) => {
    const id = b._fromInclude || (b._fromMacro ? b._invokeBlockId : null);
    return id ? (list[byId.get(id)] ?? b) : b;
  };
  // both places by their source lines when both have one, else both by their blocks
  const placeOf = (defining, byLine) => {
    const b = topOf(defining);
    if (byLine) return tf('placeLine', { n: b._srcLine + 1 });
    const at = positions.get(b) ?? byId.get(b.id);
    return tf('placeBlock', { n: at === undefined ? '?' : at + 1 });
  };
  for (const { name, first, again } of found) {
    const byLine = Number.isInteger(topOf(first)._srcLine) && Number.isInteger(topOf(again)._srcLine);
    const message = tf('labelDefinedTwice', { label: name, first: placeOf(first, byLine), second: placeOf(again, byLine) });
    if (!out.has(first)) out.set(first, message);
    if (!out.has(again)) out.set(again, message);
  }
  return out;
}
