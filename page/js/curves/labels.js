// The label the curve editor suggests for a curve. Only a label that is itself
// one of the suggestions is replaced, so a label the user typed survives.

const SUGGESTIONS = {
  sine: 'sinusTable', cosine: 'cosineTable', linear: 'linearTable',
  easeInQuad: 'easeInTable', easeInCubic: 'easeInTable',
  easeOutQuad: 'easeOutTable', easeOutCubic: 'easeOutTable',
  easeInOutQuad: 'easeInOutTable', easeInOutCubic: 'easeInOutTable',
  triangle: 'triangleTable', sawtooth: 'sawtoothTable', square: 'squareTable',
  easeInBounce: 'bounceTable', easeOutBounce: 'bounceTable', easeInOutBounce: 'bounceTable',
};
const REPLACEABLE = new Set([...Object.values(SUGGESTIONS), 'table']);

/** The label to show after choosing `curve`, or null to keep `current`. */
export function _cgSuggestLabel(current, curve) {
  if (!REPLACEABLE.has(String(current ?? '').trim())) return null;
  return SUGGESTIONS[curve] ?? 'table';
}
