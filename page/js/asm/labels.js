// The label map of one assembly: every label of a layout, the anonymous
// labels and the place of the shared DELAY routine.

import { LabelMap, _collectAnonLabels, withInputConsts } from './numbers.js';
import { addLayoutLabels, sidDataAddress } from './label-pass.js';
import { appendDelayHelperLabel } from './delay-place.js';

export { addLayoutLabels, sidDataAddress, appendDelayHelperLabel };

/** The full sequence every assembler user follows; `anon` and `delay` can be left out. */
export function buildLabelMap(layout, options = {}) {
  return withInputConsts(layout.inputs, () => labelMapOf(layout, options));
}

function labelMapOf(layout, { anon = true, delay = true }) {
  const labels = new LabelMap();
  for (const line of layout.lines) addLayoutLabels(labels, line);
  if (anon) labels._anonAddrs = Array.isArray(layout.anonymousAddresses) ? layout.anonymousAddresses : _collectAnonLabels(layout);
  if (delay) appendDelayHelperLabel(labels, layout);
  return labels;
}
