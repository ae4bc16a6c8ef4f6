// Fixed texts and small rules of the output panel: the toolkit's PETSCII
// reference (its words from the translation table) and the zoom steps of the
// block list.

const CONTROL_CODES = [
  [5, 'White text'], [13, 'Return'], [14, 'Switch to lowercase'], [17, 'Cursor down'], [18, 'Reverse on'], [19, 'Home'],
  [20, 'Delete'], [28, 'Red text'], [29, 'Cursor right'], [30, 'Green text'], [31, 'Blue text'], [129, 'Orange text'],
  [142, 'Switch to uppercase'], [144, 'Black text'], [145, 'Cursor up'], [146, 'Reverse off'], [147, 'Clear screen'],
  [148, 'Insert'], [149, 'Brown text'], [150, 'Light red text'], [151, 'Dark gray text'], [152, 'Medium gray text'],
  [153, 'Light green text'], [154, 'Light blue text'], [155, 'Light gray text'], [156, 'Purple text'], [157, 'Cursor left'],
  [158, 'Yellow text'], [159, 'Cyan text'],
];

const PRINTABLE = [
  ['32-64', 'Space, digits, punctuation'], ['65-90', 'A-Z (uppercase mode)'], ['91-95', '[ £ ] ↑ ←'],
  ['96-127', 'Graphics characters'], ['160-191', 'Shifted graphics'], ['192-223', 'Same as 96-127'],
];

const RULE = '═'.repeat(32);

/**
 * The toolkit's reference, line by line: [the fixed start, the key of the
 * table's words that end it (none for a line of signs), those words in English].
 */
export function toolkitReferenceLines() {
  const codes = CONTROL_CODES.map(([n, meaning]) => [`${String(n).padStart(3)}   $${n.toString(16).toUpperCase().padStart(2, '0')}   `, `petsciiCode${n}`, meaning]);
  const ranges = PRINTABLE.map(([range, text]) => [range.padEnd(9), /[a-z]/i.test(text) ? `petsciiRange${range.split('-')[0]}` : null, text]);
  return [['', 'petsciiControlHeading', 'COMMON PETSCII CONTROL CODES'], [RULE], [''], ...codes,
    [''], ['', 'petsciiPrintableHeading', 'PRINTABLE CHARACTERS'], [RULE], [''], ...ranges];
}

/** The toolkit's reference text in English: the common PETSCII control codes and the printable ranges. */
export function toolkitReferenceText() {
  return toolkitReferenceLines().map(([start, , words = '']) => start + words).join('\n');
}

export const ZOOM_MIN = 0.72;
export const ZOOM_MAX = 1.25;

/** The zoom after a step of `delta`: two decimals, within 0.72..1.25. */
export function nextZoom(scale, delta) {
  const v = Math.round((Number(scale) + Number(delta)) * 100) / 100;
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, Number.isFinite(v) ? v : 0.9));
}
