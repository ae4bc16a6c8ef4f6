// Import of a whole source of another assembler (ACME or 64tass style) into
// blocks. Each line is read through the same reader as the text editor's, but
// first with what only the whole source knows: the values of its constants
// (so that a zero-page name gives the zero-page form, as those assemblers
// build it), its zones and procedures (local labels of two scopes get names
// of their own), its conditions (the branch taken), and its text encodings.
// A line that holds code and is not read becomes an error naming the line,
// never a silent comment. Pure: the text in, the blocks and the problems out.
//
// This module owns the doors: the whole source in steps, the files it
// includes, and the text editor's reading again of the lines an edit changed.
// The reading itself is `SourceReader` (import-reader.js), built in layers
// along the directive table (import-directives.js).

import { _splitAsmLineComment } from './quoting.js';
import { newReadContext } from './reader.js';
import { unrollLoops } from './import-loops.js';
import { writeOutMacros } from './import-writeout.js';
import { INCLUDE_LINE, besideFile, isUndocumented } from './import-lines.js';
import { dialectOf, dialectCount, dialectVote, definesNothing, sameDefinition } from './import-dialect.js';
import { SourceReader } from './import-reader.js';

export { isForeignSource } from './import-dialect.js';
export { placeBinaries } from './import-settle.js';

/**
 * Reads a foreign assembly source in steps: the generator pauses after each
 * `perStep` lines it has gone through (three times over the source), so that a
 * caller can let the page answer between steps; it returns what
 * `importAsmSource` returns.
 */
export function* importAsmSteps(text, perStep = Infinity, files = null) {
  const lines = textLines(text);
  // each line's code and comment apart, a step's lines at a time
  const parsed = [];
  for (let index = 0; index < lines.length; index++) {
    if (index > 0 && index % perStep === 0) yield;
    parsed.push(sourceLine(lines[index]));
  }
  if (perStep < lines.length) yield;
  const reader = yield* scannedReader(withIncludedLines(parsed, files), perStep);
  return yield* reader.build(perStep);
}

/** The lines of a text; the line break that ends its last line starts no line of its own. */
function textLines(text) {
  const lines = String(text ?? '').split('\n');
  if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

// ---------------------------------------------------------------- included files

// how deep files include files, and how many lines all of them add, before an include is refused
export const INCLUDE_MAX_DEPTH = 16;
export const INCLUDE_MAX_LINES = 100000;

/** The file an include line names: {word, name} for a quoted name, {word, library} for ACME's <name>; null for any other line. */
function includeOf(code) {
  const m = INCLUDE_LINE.exec(code);
  if (!m) return null;
  const arg = m[2].trim();
  let q;
  if ((q = /^"([^"]+)"$/.exec(arg))) return { word: m[1], name: q[1] };
  if ((q = /^<([^>]+)>$/.exec(arg))) return { word: m[1], library: q[1] };
  return null;
}

/**
 * The name the file an include line names is read and known by: ACME reads
 * it beside the source, 64tass beside the file whose line includes it
 * (`includer`, itself known by such a name; none for the source's own lines).
 */
export const includeKey = (inc, includer) => (inc.word.toLowerCase() === '.include' ? besideFile(inc.name, includer) : inc.name);

/** The names (as `includeKey` gives them) of the files a source's include lines name in quotes, each once, in source order. */
export function includedFileNames(text, includer = '') {
  const names = [];
  for (const raw of textLines(text)) {
    const inc = includeOf(sourceLine(raw).code);
    const name = inc?.name && includeKey(inc, includer);
    if (name && !names.includes(name)) names.push(name);
  }
  return names;
}

/**
 * The lines of a source with the lines of each file it includes after the
 * include line, as the assemblers read them there. `files` maps a name as
 * written to {text} or {error} (what the host answered). A line from a file
 * carries `from`: the file, its line there (1-based), the index of the
 * source's own line that includes it and the `span` whose `end` is the index
 * after the file's last line. An include that is not read keeps why
 * in `includeError` (its line then refuses); one that is read, the file's
 * name and text in `includes`.
 */
function withIncludedLines(parsed, files) {
  if (!parsed.some((l) => INCLUDE_LINE.test(l.code))) return parsed;
  const out = [];
  let added = 0;
  // the source's own lines keep their numbers, which the reading's indices no longer are
  parsed.forEach((line, k) => { line.own = k; });
  const expand = (lines, stack) => {
    lines.forEach((line, k) => {
      out.push(line);
      const inc = includeOf(line.code);
      if (!inc) return;
      if (inc.library) { line.includeError = { key: 'importIncludeLibrary', file: `<${inc.library}>` }; return; }
      const file = includeKey(inc, line.from?.file);
      const reply = files?.get?.(file);
      if (stack.includes(file)) line.includeError = { key: 'importIncludeLoop', file };
      else if (stack.length >= INCLUDE_MAX_DEPTH) line.includeError = { key: 'importIncludeDepth', file, max: INCLUDE_MAX_DEPTH };
      else if (typeof reply?.text !== 'string') line.includeError = { key: 'importIncludeUnread', file, reason: String(reply?.error ?? '') };
      if (line.includeError) return;
      const text = textLines(reply.text);
      if (added + text.length > INCLUDE_MAX_LINES) { line.includeError = { key: 'importIncludeTooLong', file, max: INCLUDE_MAX_LINES }; return; }
      added += text.length;
      line.includes = { file, text: reply.text };
      const at = line.from?.at ?? k;
      // where the file's lines end, with the lines of the files it includes: ACME's "!eof" ends only this file
      const span = { end: 0 };
      expand(text.map((raw, j) => ({ ...sourceLine(raw), from: { file, line: j + 1, at, span } })), [...stack, file]);
      span.end = out.length;
    });
  };
  expand(parsed, []);
  return out;
}

/** The files a reading of a source included, as its blocks keep them: the map `withIncludedLines` reads them from. */
export function sourceIncludesOf(blocks) {
  const files = new Map();
  for (const b of Array.isArray(blocks) ? blocks : []) {
    const inc = b?._sourceInclude;
    if (inc && typeof inc.file === 'string' && typeof inc.text === 'string' && !files.has(inc.file)) files.set(inc.file, { text: inc.text });
  }
  return files;
}

/** One line of a source as the reader takes it: its code trimmed and its comment. */
function sourceLine(raw) {
  try {
    const { code, commentText, commentPrefix } = _splitAsmLineComment(raw);
    return { raw, code: code.trim(), commentText, commentPrefix };
  } catch {
    return { raw, code: raw.trim(), commentText: '', commentPrefix: '' };
  }
}

function* scannedReader(parsed, perStep) {
  const codes = parsed.map((p) => p.code);
  const acme = dialectOf(codes) === 'acme';
  // repeat loops are read written out, pass by pass
  const loops = unrollLoops(parsed, acme);
  // the first pass reads copies of 64tass lines: it puts a macro's parameter names into its body's lines
  let reader = yield* scanned(acme ? loops.lines : loops.lines.map((l) => ({ ...l })), acme, perStep);
  // macros the blocks cannot hold are written out at each call, and the source read again
  const macros = !reader.failed && writeOutMacros(loops.lines, acme, reader);
  // and the loops their bodies count by their parameters written out in turn
  const more = macros ? unrollLoops(macros.lines, acme) : null;
  if (macros) {
    reader = yield* scanned(more.lines, acme, perStep);
    macros.settle(reader);
    more.settle(reader);
  }
  reader.evident = dialectCount(codes).some((n) => n > 0);
  loops.settle(reader);
  return reader;
}

function* scanned(lines, acme, perStep) {
  const reader = new SourceReader(lines, acme);
  try {
    yield* reader.scan(perStep);
  } catch {
    // a scan that failed knows neither the names nor the scopes from its line on: those lines are not read
    reader.failedFrom(reader.scanAt);
    reader.failed = true;
  }
  return reader;
}

/** The blocks of each line of a reading, by line. */
function blocksByLine(count, blocks) {
  const perLine = Array.from({ length: count }, () => []);
  for (const b of blocks) perLine[b._srcLine]?.push(b);
  return perLine;
}

/**
 * The text editor's reading of a foreign source, every line kept (the line
 * break ending the text too): {perLine, memo}, the blocks of each line and
 * what the next reading of the same document starts from. With `memo`, an
 * edit that changed only lines defining nothing and opening or closing
 * nothing reads just those lines again, with the names and scopes read
 * before; any other edit reads the whole source again.
 */
export function readSourceLines(lines, memo = null, files = null) {
  const steps = readSourceLinesInSteps(lines, memo, files);
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}

/**
 * `readSourceLines` as a generator that pauses after each `perStep` lines of
 * a whole reading (an edit read again line by line takes no pause); it
 * returns the same reading. Nothing of `memo` is changed before it returns,
 * except by a reading again of the changed lines that cannot be completed:
 * then `memo` no longer describes its lines, and is not to be used again.
 */
export function* readSourceLinesInSteps(lines, memo = null, files = null, perStep = Infinity) {
  const again = memo && rereadLines(memo, lines);
  if (again) return { perLine: again, memo };
  const parsed = [];
  for (let index = 0; index < lines.length; index++) {
    if (index > 0 && index % perStep === 0) yield;
    parsed.push(sourceLine(lines[index]));
  }
  const reader = yield* scannedReader(withIncludedLines(parsed, files), perStep);
  const r = yield* reader.build(perStep);
  const perLine = blocksByLine(lines.length, r.blocks);
  // paddings and digits are written from the whole program's layout: any edit may move them
  const laidOut = reader.hasLaidOut;
  return { perLine, memo: { reader, lines: lines.slice(), perLine, laidOut } };
}

// the lines of `memo` read again where `lines` differs from them; null when the whole source must be read
function rereadLines(memo, lines) {
  const { reader, lines: before } = memo;
  const most = Math.min(before.length, lines.length);
  let head = 0;
  while (head < most && before[head] === lines[head]) head++;
  let tail = 0;
  while (tail < most - head && before[before.length - 1 - tail] === lines[lines.length - 1 - tail]) tail++;
  const oldTo = before.length - tail;
  const newTo = lines.length - tail;
  const delta = newTo - oldTo;
  const parsed = lines.slice(head, newTo).map(sourceLine);
  // a reading whose first pass failed knows no scopes from there on: its lines are read again only as a whole
  if (reader.failed) return null;
  // the lines of included files stand between the source's own: its line numbers are not the reader's
  if (reader.hasDropped || memo.laidOut || reader.hasIncludes || reader.unreadInclude >= 0) return null;
  // a macro's calls are read with its whole body
  if (reader.macros.size || reader.refusedMacros.size) return null;
  // the labels of lines that use "*" are put in by the whole reading, at their line numbers
  if (newTo - oldTo !== 0 && reader.pcLines.size) return null;
  const olds = reader.lines.slice(head, oldTo);
  // whether a word like "slo" is a label or an instruction is the whole reading's to say
  if (!reader.undocumented && [...olds, ...parsed].some((l) => isUndocumented(l.code.slice(0, 3)))) return null;
  // a line changed in place may keep the name it defines, with only its statement edited
  const inPlace = delta === 0 && olds.every((l, k) => sameDefinition(l, parsed[k], reader.acme));
  if (!inPlace && (!olds.every(definesNothing) || !parsed.every(definesNothing))) return null;
  // lines whose words speak for another assembler than before can tip which one the source is written for
  const votes = (list) => list.map((l) => dialectVote(l.code)).filter(Boolean).sort().join();
  if (votes(olds) !== votes(parsed)) {
    const codes = [...reader.lines.slice(0, head), ...parsed, ...reader.lines.slice(oldTo)].map((l) => l.code);
    if ((dialectOf(codes) === 'acme') !== reader.acme) return null;
  }
  let infos;
  if (delta === 0) infos = reader.info.slice(head, oldTo);
  else {
    // new lines take the state of the line above them, which must define nothing either
    const above = head > 0 ? reader.info[head - 1] : null;
    if (!above || !definesNothing(reader.lines[head - 1])) return null;
    // the messages of the lines below name their line numbers, which move
    if (memo.perLine.slice(oldTo).some((list) => list.some((b) => b.validationError))) return null;
    infos = parsed.map(() => ({ state: above.state, encoding: above.encoding, skip: above.skip, dropped: above.dropped }));
  }
  reader.lines.splice(head, oldTo - head, ...parsed);
  reader.info.splice(head, oldTo - head, ...infos);
  if (delta !== 0) {
    for (const a of reader.anons) if (a.index >= oldTo) a.index += delta;
    for (const d of reader.defs.values()) if (d.line >= oldTo) d.line += delta;
    if (reader.firstOrigin >= oldTo) reader.firstOrigin += delta;
  }
  const ctx = newReadContext();
  const middle = parsed.map((_, k) => reader.lineOut(head + k, ctx).blocks);
  if (middle.some((list, k) => reader.pcLines.has(head + k) || list.some((b) => b.importAlign || b.importDigits))) return null;
  const perLine = [...memo.perLine.slice(0, head), ...middle, ...memo.perLine.slice(oldTo)];
  if (delta !== 0) perLine.forEach((list, line) => { for (const b of list) b._srcLine = line; });
  Object.assign(memo, { lines: lines.slice(), perLine });
  return perLine;
}

// what a reading again of a renamed label's lines (source-rename.js) reads lines with
export { sourceLine };

/**
 * Reads a foreign assembly source. Returns {blocks, problems}: the problems
 * are {line (1-based), text}, one for each line that is not read; the block
 * of such a line carries the same text as its error. `files`: the files the
 * source includes, by name as written ({text} or {error}); the blocks of
 * their lines stand on the line that includes them. Never throws.
 */
export function importAsmSource(text, files = null) {
  const steps = importAsmSteps(text, Infinity, files);
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}
