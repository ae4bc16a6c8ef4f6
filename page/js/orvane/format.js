// The Orvane source formatter: indents blocks by two spaces per level and
// touches nothing but the blanks at the start and end of lines.

const OPENS = /^(?:sub|fn|for|while|loop|times|repeat|select|sprdef|chardef|type)(?![\w$])/;
const CLOSES = /^(?:end|endtype|next|until|else|case)(?![\w$])|^\}/;
const MIDDLE = /^(?:else|case)(?![\w$])/;
const IF_THEN = /^if(?![\w$])[\s\S]*(?:^|[^\w$])then$/;
const ASM_OPEN = /^asm\s*\{$/;

// The index where the line's comment starts (the length when it has none):
// in code the first "#" outside quotes not directly after the word "print",
// in assembly the first ";" outside quotes.
function commentAt(line, inAsm) {
  let quoted = false;
  for (let i = 0; i < line.length; i += 1) {
    const c = line[i];
    if (c === '"') quoted = !quoted;
    else if (!quoted && inAsm && c === ';') return i;
    else if (!quoted && !inAsm && c === '#' && !/(?:^|[^\w$])print$/i.test(line.slice(0, i))) return i;
  }
  return line.length;
}

/** The text formatted: every line trimmed and indented by its block depth. */
export function _nqFormatText(text) {
  let depth = 0;
  let inAsm = false;
  return String(text ?? '').split('\n').map((raw) => {
    const line = raw.trim();
    if (!line) return '';
    const code = line.slice(0, commentAt(line, inAsm)).trim().toLowerCase();
    if (CLOSES.test(code)) depth = Math.max(0, depth - 1);
    const out = '  '.repeat(depth) + line;
    if (OPENS.test(code) || IF_THEN.test(code) || ASM_OPEN.test(code) || MIDDLE.test(code)) depth += 1;
    if (ASM_OPEN.test(code)) inAsm = true;
    else if (code.startsWith('}')) inAsm = false;
    return out;
  }).join('\n');
}

const indentOf = (line) => line.length - line.trimStart().length;

/**
 * Where a position of the old text lands in the formatted one: the same line,
 * its column moved with the line's new indentation.
 */
export function nqCarryPosition(oldText, newText, pos) {
  const oldLines = oldText.split('\n');
  const newLines = newText.split('\n');
  let line = 0;
  let start = 0;
  while (line < oldLines.length - 1 && start + oldLines[line].length < pos) {
    start += oldLines[line].length + 1;
    line += 1;
  }
  const c = pos - start;
  const b = indentOf(oldLines[line]);
  const next = newLines[line] ?? '';
  const f = indentOf(next);
  const col = c <= b ? Math.min(c, f) : f + Math.min(c - b, next.length - f);
  let at = 0;
  for (let k = 0; k < line && k < newLines.length; k += 1) at += newLines[k].length + 1;
  return Math.min(at + col, newText.length);
}
