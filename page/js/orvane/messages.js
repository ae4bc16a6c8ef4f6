// Compiler messages as the Orvane editor shows them: the text of a message
// and the source line it names. The compiler answers each message as a record
// {line, text}, the line (counted from 1) beside the text and null when it
// names none; a plain text (a failed call, say) names no line.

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
  const line = entry && typeof entry === 'object' ? entry.line : null;
  if (!Number.isInteger(line)) return -1;
  return Math.max(0, Math.min(Math.max(0, line - 1), lineCount - 1));
}

const lineKey = (entry) => (entry && typeof entry === 'object' && Number.isInteger(entry.line) ? entry.line : Infinity);

/**
 * Messages in the order of the lines they name, as a reader goes through the
 * source: those of one line keep their order, those naming none come last.
 */
export function nqMessagesByLine(messages) {
  return [...messages].sort((a, b) => {
    const [x, y] = [lineKey(a), lineKey(b)];
    return x === y ? 0 : x < y ? -1 : 1;
  });
}
