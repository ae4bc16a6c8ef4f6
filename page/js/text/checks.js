// Live validation of the text editor's source and its breakpoint lines: the
// assembly of a rebuilt block program with an error per failing line, the
// line being typed that is not judged yet, the error marks that follow an
// edit, the status text; breakpoint lists, their transfer between lines and
// blocks, and the addresses the debugger stops at; how many blocks a text
// makes, followed through edits line by line.

import { withProgram, getUserMacros } from '../model/state.js';
import { parseUserMacros } from '../model/user-macros.js';
import { t, tf } from '../shell/i18n-lookup.js';
import { assemblyInputs, getProgramLayout } from '../asm/layout.js';
import { buildLabelMap, duplicateDefinitions, duplicateLabelMessages } from '../asm/labels.js';
import { compileLineBytes } from '../asm/encoder.js';
import { builtMemoryUsageOf, startLineRun, usageWithStartLine } from '../asm/built-usage.js';
import { autostartPlan } from '../asm/prg.js';
import { blockKind, kindFlagsWhere } from '../asm/kinds.js';
import { _blockToExpertLine, _expertDefinedNames } from './writer.js';
import { readExpertLines, newReadContext } from './reader.js';
import { _EXPERT_MNEM_SET, _DIRECTIVE_TO_MNEM } from './vocabulary.js';
import { lineOfPos } from './projection.js';

// lines that put no bytes anywhere and are not assembled on their own
const NOT_ASSEMBLED = new Set(kindFlagsWhere((k) => !k.encoded));

function assembledLine(line) {
  const b = line?.block;
  if (!b || line.conditionallySkipped || b._isSavedAddress || b._isRestoreAddress) return false;
  return !NOT_ASSEMBLED.has(line.kind === undefined ? blockKind(b) : line.kind);
}

const srcLineOf = (b) => (Number.isInteger(b?._srcLine) ? b._srcLine : null);

/**
 * Assembles `blocks` as the program (swapped in and restored in every case)
 * and returns the errors, each {message, line} with the block's source line.
 * `withUsage(usage)` runs while the blocks are the program, with the memory
 * the program file uses (the memory map is drawn from there).
 * @returns {{message: string, line: number | null}[]}
 */
export function assembleForErrors(blocks, options = {}) {
  const steps = assemblySteps(blocks, options);
  for (;;) {
    const { done, value } = steps.next();
    if (done) return value;
  }
}

// lines of the program encoded between two pauses of an assembly in steps
const LINES_PER_STEP = 64;

/**
 * The assembly of `assembleForErrors` as a generator that pauses between
 * its parts (and every few dozen lines of the encoding), so that a caller
 * may spread it over several tasks; it returns the same errors. The blocks
 * are the program only within each part, never across a pause.
 */
export function* assemblySteps(blocks, { basicSys = true, withUsage = null } = {}) {
  const asProgram = (work) => withProgram(blocks, work, parseUserMacros);
  const inputs = asProgram((program) => assemblyInputs(program, getUserMacros(), { basicSys }));
  yield;
  const layout = getProgramLayout(inputs);
  yield;
  const labels = buildLabelMap(layout);
  yield;
  const errors = [];
  const lines = layout.lines;
  for (let k = 0; k < lines.length; k++) {
    const line = lines[k];
    if (assembledLine(line)) {
      const r = compileLineBytes(line, labels, layout.inputs);
      if (!r.ok) errors.push({ message: String(r.error), line: srcLineOf(line.block) });
    }
    if (k % LINES_PER_STEP === LINES_PER_STEP - 1) yield;
  }
  yield;
  asProgram((program) => {
    const twice = duplicateDefinitions(labels);
    if (twice.length) {
      const messages = duplicateLabelMessages(labels, program);
      for (const { again } of twice) errors.push({ message: messages.get(again), line: srcLineOf(again) });
    }
  });
  if (withUsage) {
    yield;
    const usage = asProgram(() => fileUsageOf(layout, labels, basicSys));
    yield;
    asProgram(() => withUsage(usage));
  }
  if (errors.length === 0) {
    for (const line of layout.lines) {
      const message = line.block?.validationError;
      if (typeof message === 'string' && message !== '') errors.push({ message, line: srcLineOf(line.block) });
    }
  }
  return errors;
}

/**
 * The memory the program file of a layout's inputs uses. Where the file's
 * code starts at the program's own origin, the file is laid out just as the
 * check laid it out, and its layout and labels serve; elsewhere (behind a
 * start line the build puts in front) it is laid out again there.
 */
export function fileUsageOf(layout, labels, basicSys = true) {
  const { program } = layout.inputs;
  if (autostartPlan(program, basicSys).origin !== layout.start) return builtMemoryUsageOf(layout.inputs, basicSys);
  return usageWithStartLine(layout, startLineRun(program, basicSys), labels);
}

/**
 * The source line being typed, which validation leaves unjudged: a dot and a
 * name that is no directive yet, or one to three letters that are no
 * mnemonic yet. -1 when the caret's line is anything else.
 */
export function _expertGetTransientTypingSourceLine(sourceText, caretSourcePos) {
  const at = Math.max(0, caretSourcePos);
  // the caret's line counted without copying the text before it
  let line = 0;
  for (let i = sourceText.indexOf('\n'); i !== -1 && i < at; i = sourceText.indexOf('\n', i + 1)) line++;
  const start = at > 0 ? sourceText.lastIndexOf('\n', at - 1) + 1 : 0;
  const endAt = sourceText.indexOf('\n', start);
  const text = sourceText.slice(start, endAt === -1 ? sourceText.length : endAt).trim();
  let m = /^\.([A-Za-z_][A-Za-z0-9_]*)$/.exec(text);
  if (m && !_DIRECTIVE_TO_MNEM.has(m[1].toLowerCase())) return line;
  m = /^[A-Za-z]{1,3}$/.exec(text);
  if (m && !_EXPERT_MNEM_SET.has(text.toUpperCase())) return line;
  return -1;
}

/**
 * The error lines after an edit, before the next validation: `meta` is the
 * edit record (line count and the selection's source lines before the edit).
 * Inserted lines push the marks below the edit down; removed lines drop the
 * marks inside the removed range and pull the ones below up.
 */
export function shiftErrorLines(errorLines, meta, lineCountNow) {
  if (!errorLines || errorLines.size === 0 || !meta) return errorLines;
  const delta = lineCountNow - meta.lineCount;
  if (delta === 0) return errorLines;
  const first = Math.min(meta.startLine, meta.endLine);
  const last = Math.max(meta.startLine, meta.endLine);
  const out = new Set();
  for (const line of errorLines) {
    if (delta > 0) out.add(line > first ? line + delta : line);
    else if (line <= first) out.add(line);
    else if (line > last) out.add(line + delta);
  }
  return out;
}

/** The status after a validation: the first error and how many more, or the block count and OK. */
export function validationStatus(errors, blockCount) {
  if (errors.length) {
    const more = errors.length - 1;
    return { text: more > 0 ? `${errors[0].message} ${tf('expertMoreErrors', { n: more })}` : errors[0].message, type: 'error' };
  }
  return { text: `${blockCount} ${t(blockCount === 1 ? 'expertBlock1' : 'expertBlockN')} : OK`, type: 'ok' };
}

// ---------- breakpoints ----------

/** The list with `line` added when absent or removed when present: integers only, ascending. */
export function toggledLines(list, line) {
  const set = new Set((Array.isArray(list) ? list : []).filter(Number.isInteger));
  if (set.has(line)) set.delete(line);
  else if (Number.isInteger(line)) set.add(line);
  return [...set].sort((a, b) => a - b);
}

const lineBreaks = (text) => {
  let n = 0;
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) n++;
  return n;
};

/**
 * The breakpoint lines after an edit of the text: `edit` ({from, to, insert})
 * replaced a range of `before`, whose line starts are `starts`. A breakpoint
 * stays with its line's text: lines below an edit that adds or removes lines
 * move with it, a line the edit only changes keeps its breakpoint where the
 * line now begins, and a line the edit removes whole loses it. An edit that
 * leaves the number of lines as it was moves none.
 */
export function shiftBreakpointLines(lines, before, starts, edit) {
  const { from, to, insert } = edit;
  const firstLine = lineOfPos(starts, from);
  const delta = lineBreaks(insert) - lineBreaks(before.slice(from, to));
  // lines rewritten in place (commented, formatted, typed in) keep their breakpoints
  if (delta === 0) return toggledLines(lines, NaN);
  const out = [];
  for (const line of lines) {
    const start = starts[line];
    if (start === undefined) continue;
    const end = line + 1 < starts.length ? starts[line + 1] - 1 : before.length;
    if (to <= start) out.push(line + delta); // below the edit (or typed in front of it)
    else if (from >= end || from > start) out.push(line); // above it, or its beginning stays
    else if (to > end || (to === end && from < start)) continue; // removed whole, with a line break
    else out.push(firstLine + lineBreaks(insert)); // its beginning replaced: it follows the inserted text
  }
  return toggledLines(out, NaN);
}

/** The source lines of the blocks' breakpoints in the text the editor is given for them. */
export function _breakpointLinesFromBlocks(blocks) {
  const list = Array.isArray(blocks) ? blocks : [];
  // writing every block out costs as much as the text itself: not without a breakpoint
  if (!list.some((b) => b?.isBreakpoint)) return [];
  const context = { names: _expertDefinedNames(list) };
  const out = [];
  let line = 0;
  for (const b of list) {
    if (b?.isBreakpoint) out.push(line);
    line += Math.max(1, _blockToExpertLine(b, context).split('\n').length);
  }
  return out;
}

/** Sets every block's `isBreakpoint` from the text editor's breakpoint lines. */
export function _applyExpertBreakpointsToBlocks(blocks, lines) {
  const set = new Set(Array.isArray(lines) ? lines : []);
  for (const b of blocks || []) {
    if (b && typeof b === 'object') b.isBreakpoint = Number.isInteger(b._srcLine) && set.has(b._srcLine);
  }
}

/**
 * Where the debugger stops for each breakpoint line: the first executable
 * layout line read from that source line, else the first one read from a
 * later line; lines with neither give nothing.
 */
export function _breakpointAddressForSourceLines(layout, sourceLines) {
  const executable = (layout?.lines || []).filter((l) => l.size > 0 && !l.conditionallySkipped && Number.isInteger(l.block?._srcLine));
  const out = [];
  for (const line of sourceLines || []) {
    const hit = executable.find((l) => l.block._srcLine === line) ?? executable.find((l) => l.block._srcLine > line);
    if (hit) out.push(hit.address & 0xFFFF);
  }
  return out;
}

const DBG_ROW = /^\s*\$?([0-9a-f]{1,4}),\$?([0-9a-f]{1,4}),(\d+),(\d+),/i;

/**
 * The addresses of Orvane breakpoint lines, from the rows of the build's debug
 * sidecar text that belong to the compiled file (file 0; code of an included
 * file has lines of that file).
 */
export function _nqBreakpointAddresses(build, sourceLines) {
  const rows = [];
  for (const text of String(build?.debug?.dbg ?? '').split(/\r?\n/)) {
    const m = DBG_ROW.exec(text);
    if (m && Number(m[3]) === 0) rows.push({ address: parseInt(m[1], 16), line: Number(m[4]) - 1 });
  }
  const out = [];
  for (const line of sourceLines || []) {
    // else the next line that has code, wherever the compiler placed it (a subroutine behind the main program)
    const next = rows.reduce((least, r) => (r.line > line && r.line < least ? r.line : least), Infinity);
    const hit = rows.find((r) => r.line === line) ?? rows.find((r) => r.line === next);
    if (hit) out.push(hit.address & 0xFFFF);
  }
  return out;
}

// ---------- blocks of a text ----------

const linesBlockCount = (lines) => readExpertLines(lines).reduce((sum, blocks) => sum + blocks.length, 0);

/** How many blocks the program read from `text` holds. */
export const blockCountOf = (text) => linesBlockCount(String(text ?? '').split('\n'));

/**
 * The blocks of `text` counted a few lines at a time: each call of the
 * returned function reads some lines, more while `more()` says so, and
 * gives the count of the whole text once every line is read, else null.
 * The count is the one `blockCountOf` gives.
 */
export function blockCounter(text) {
  const lines = String(text ?? '').split('\n');
  const ctx = newReadContext();
  let at = 0;
  let count = 0;
  return (more) => {
    // a few lines at least on every call, so that the count always gets on
    do {
      const to = Math.min(lines.length, at + 32);
      for (const blocks of readExpertLines(lines, at, to, ctx)) count += blocks.length;
      at = to;
    } while (at < lines.length && more());
    return at === lines.length ? count : null;
  };
}

// the equal head and tail of two texts are compared in pieces this long first
const CHUNK = 4096;

/**
 * How many blocks `after` makes, given `count`, the blocks of `before`: only
 * the lines between the texts' equal head and tail are read, so an edit
 * costs what it changed, not what the text holds.
 */
export function blockCountAfterChange(before, count, after) {
  const min = Math.min(before.length, after.length);
  let head = 0;
  while (head + CHUNK <= min && before.slice(head, head + CHUNK) === after.slice(head, head + CHUNK)) head += CHUNK;
  while (head < min && before.charCodeAt(head) === after.charCodeAt(head)) head++;
  let tail = 0;
  const endEqual = (n) => before.slice(before.length - tail - n, before.length - tail) === after.slice(after.length - tail - n, after.length - tail);
  while (tail + CHUNK <= min - head && endEqual(CHUNK)) tail += CHUNK;
  while (tail < min - head && before.charCodeAt(before.length - 1 - tail) === after.charCodeAt(after.length - 1 - tail)) tail++;
  if (head === before.length && head === after.length) return count;
  return blockCountAfterEdit(before, count, head, before.length - tail, after.slice(head, after.length - tail));
}

/**
 * How many blocks the text makes once `before[from, to)` is replaced by
 * `insert`, given `count`, the blocks of `before`: only the whole lines the
 * edit touches are read.
 */
export function blockCountAfterEdit(before, count, from, to, insert) {
  const start = before.lastIndexOf('\n', from - 1) + 1;
  const nl = before.indexOf('\n', to);
  const end = nl === -1 ? before.length : nl;
  const oldLines = before.slice(start, end).split('\n');
  const newLines = (before.slice(start, from) + insert + before.slice(to, end)).split('\n');
  return count - linesBlockCount(oldLines) + linesBlockCount(newLines);
}
