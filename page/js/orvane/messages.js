// Compiler messages as the Orvane editor shows them: the text of a message
// and the source line it names.

// "line" (or the Hungarian "sor", or the word the interface language shows a
// compiler message's line with) as a word of its own, blanks, a number: the
// "sor" inside 'cursor2.bin' names no line
const LINE_OF_MESSAGE = /(?:^|[^\p{L}\p{N}_])(?:line|sor|zeile|línea|regel)\s*(\d+)/iu;

/** A message's text: a text as it is, else the `text` or `message` of a record. */
export function nqMessageText(entry) {
  if (typeof entry === 'string') return entry;
  if (entry && typeof entry === 'object') return String(entry.text ?? entry.message ?? '');
  return String(entry ?? '');
}

/**
 * The 0-based source line a message names, or -1. With the source's line
 * count a line past the end (of an included file, say) is the last line.
 */
export function nqMessageLine(entry, lineCount = Infinity) {
  const m = LINE_OF_MESSAGE.exec(nqMessageText(entry));
  if (!m) return -1;
  const line = Math.max(0, Number(m[1]) - 1);
  return Math.max(0, Math.min(line, lineCount - 1));
}
