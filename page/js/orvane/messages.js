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
