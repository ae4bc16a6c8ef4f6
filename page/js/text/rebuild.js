// Rebuilding the block program from the text editor's text, carrying over
// what text cannot hold (loaded binary and SID bytes, included blocks, fold
// state, editor-insert tags), and the one entry through which the asset
// editors insert generated source into the program.

import { doc, getProgram, setProgram, viewOptions } from '../model/state.js';
import { parseUserMacros } from '../model/user-macros.js';
import { validateIncBinMacro } from '../asm/operands.js';
import { checkKindFields } from '../asm/block-factory.js';
import { kindOf } from '../asm/kinds.js';
import { ProgramConsts } from '../asm/consts.js';
import { call } from '../shell/hooks.js';
import { editorOf, editorShown } from '../shell/editors.js';
import { tf, getCurrentLanguage } from '../shell/i18n.js';
import { showViceToast } from '../shell/feedback.js';
import { builtMemoryUsageOf } from '../asm/built-usage.js';
import { pageSetting } from '../shell/page-state.js';
import { formatAddress } from '../asm/numbers.js';
import {
  parseExpertText, _addSrcLineToBlocks, readExpertLines, lineReadsContext, copyLineBlocks, copyLineBlocksInSteps,
} from './reader.js';
import { _blockToExpertLine, _blockToExpertSourceLine, _expertDefinedNames } from './writer.js';
import {
  isForeignSource, readSourceLines, readSourceLinesInSteps, placeBinaries, sourceIncludesOf,
} from './import-source.js';
import { readRenamedLines } from './source-rename.js';

const str = (v) => (v === undefined || v === null ? '' : String(v));
const lastComponent = (p) => str(p).split(/[\\/]/).pop();
const stem = (p) => lastComponent(p).replace(/\.[^.]*$/, '');
const hasBytes = (list) => Array.isArray(list) && list.length > 0;

/** Writes `_regionFoldSig` on every REGION block: parent signature, "/", name, "#", occurrence. */
export function _expertStampRegionFoldSignatures(blocks) {
  if (!Array.isArray(blocks)) return;
  const stack = [{ sig: '', counts: new Map() }];
  for (const b of blocks) {
    if (!b || typeof b !== 'object') continue;
    if (b.isRegionMacro) {
      const parent = stack[stack.length - 1];
      const name = str(b.regionName).trim().toLowerCase() || 'region';
      const n = (parent.counts.get(name) || 0) + 1;
      parent.counts.set(name, n);
      b._regionFoldSig = `${parent.sig}/${name}#${n}`;
      stack.push({ sig: b._regionFoldSig, counts: new Map() });
    } else if (b.isEndRegionMacro && stack.length > 1) {
      stack.pop();
    }
  }
}

/** Gives every REGION of the target the fold state of the source region with the same signature. */
export function _expertCopyRegionFoldState(sourceBlocks, targetBlocks) {
  _expertStampRegionFoldSignatures(sourceBlocks);
  _expertStampRegionFoldSignatures(targetBlocks);
  const folded = new Map();
  for (const b of sourceBlocks || []) if (b?.isRegionMacro && !folded.has(b._regionFoldSig)) folded.set(b._regionFoldSig, Boolean(b.regionCollapsed));
  for (const b of targetBlocks || []) {
    if (b?.isRegionMacro && folded.has(b._regionFoldSig)) {
      b.regionCollapsed = folded.get(b._regionFoldSig);
      b.collapsed = b.regionCollapsed;
    }
  }
}

// The renderings of old blocks, kept while the block and the program's names
// stay as they were: the text editor's program is the same list keystroke
// after keystroke, and writing every block out again would cost as much as
// the text itself.
let renderings = new WeakMap();
let renderedNames = null;

const sameNames = (a, b) => a !== null && a.size === b.size && [...a].every((n) => b.has(n));

function renderingOf(b, context, cache) {
  const keys = Object.keys(b);
  const kept = cache.get(b);
  if (kept && kept.keys.length === keys.length && kept.keys.every((k, i) => k === keys[i] && b[k] === kept.values[i])) return kept;
  const line = _blockToExpertLine(b, context);
  const made = { keys, values: keys.map((k) => b[k]), line, source: _blockToExpertSourceLine(b, context), span: line.split('\n').length };
  cache.set(b, made);
  return made;
}

// old blocks compared with the text between two pauses of a rebuild in steps
const COMPARED_PER_STEP = 512;

/**
 * The old blocks whose rendering still stands at the same lines of the text,
 * as spans {first, end, block}: only blocks `wanted` says it needs. Editor
 * inserts may carry comments: the line with its inline comment counts too.
 * Pauses every few hundred blocks; the renderings it makes go to the cache
 * of the names it started with, whatever is compared meanwhile.
 */
function* standingSpans(lines, oldBlocks, wanted) {
  const context = { names: _expertDefinedNames(oldBlocks) };
  if (!sameNames(renderedNames, context.names)) {
    renderings = new WeakMap();
    renderedNames = context.names;
  }
  const cache = renderings;
  const spans = [];
  let at = 0;
  let k = 0;
  for (const b of oldBlocks) {
    if (++k % COMPARED_PER_STEP === 0) yield;
    if (!b || typeof b !== 'object') continue;
    const { line, source, span } = renderingOf(b, context, cache);
    if (wanted(b)) {
      const here = span === 1 ? lines[at] : lines.slice(at, at + span).join('\n');
      if (here === line || here === source) spans.push({ first: at, end: at + span, block: b });
    }
    at += span;
  }
  return spans;
}

// the span of each line the spans cover
function spansByLine(spans) {
  const byLine = new Map();
  for (const s of spans) for (let l = s.first; l < s.end; l++) if (!byLine.has(l)) byLine.set(l, s);
  return byLine;
}

/** What a generator of work in steps returns, its steps run in one go. */
const finished = (steps) => {
  for (;;) {
    const { done, value } = steps.next();
    if (done) return value;
  }
};

const holdsLineState = (blocks) => blocks.some((b) => b?._cgSource || (b?.collapsed && !b.isRegionMacro));

/**
 * Writes out the blocks of `program` ahead of the first rebuild from its
 * text, which compares them with the lines to carry their state: a long
 * open does it in a task of its own, not in the check after a pause.
 */
export function prepareLineState(program) {
  if (Array.isArray(program) && holdsLineState(program)) finished(standingSpans([], program, () => false));
}

/**
 * What the text cannot hold of a block that still reads as it did: the tag
 * of an editor-inserted batch, and whether its card is folded (a block of a
 * line that changed shows its card open). REGION folds go by their names.
 */
function* carryLineState(lines, oldBlocks, newBlocks) {
  if (!holdsLineState(oldBlocks)) {
    for (const b of newBlocks) if (!b.isRegionMacro) b.collapsed = false;
    return;
  }
  const spans = spansByLine(yield* standingSpans(lines, oldBlocks, (b) => Boolean(b._cgSource) || (Boolean(b.collapsed) && !b.isRegionMacro)));
  for (const b of newBlocks) {
    const hit = Number.isInteger(b._srcLine) ? spans.get(b._srcLine) : undefined;
    if (hit?.block._cgSource && !b._cgSource) b._cgSource = hit.block._cgSource;
    if (!b.isRegionMacro) b.collapsed = Boolean(hit?.block.collapsed);
  }
}

/**
 * Pairs the new blocks of one kind with the old ones that carry data: the
 * n-th new block of a name takes the n-th old block of that name, so two
 * lines naming one file each keep their own data.
 */
function pairByName(oldBlocks, newBlocks, isKind, keyOf, hasData) {
  const pools = new Map();
  for (const b of oldBlocks) {
    if (!b?.[isKind] || !hasData(b)) continue;
    const k = keyOf(b);
    if (!pools.has(k)) pools.set(k, []);
    pools.get(k).push(b);
  }
  const used = new Map();
  const pairs = [];
  for (const b of newBlocks) {
    if (!b?.[isKind]) continue;
    const k = keyOf(b);
    if (k === '' || !pools.has(k)) continue;
    const n = used.get(k) || 0;
    used.set(k, n + 1);
    const pool = pools.get(k);
    pairs.push([b, pool[Math.min(n, pool.length - 1)]]);
  }
  return pairs;
}

function includeMatches(a, b) {
  const tests = [
    [lastComponent(a.includeFile), lastComponent(b.includeFile)],
    [str(a.includeFileName), str(b.includeFileName)],
    [stem(a.includeFile), stem(b.includeFile)],
    [stem(a.includeFileName), stem(b.includeFileName)],
  ];
  return tests.some(([x, y]) => x !== '' && y !== '' && x === y);
}

// the error a binary block holds that its address does not explain: the reading of its file failed
const readFailure = (b) => (validateIncBinMacro([], b.incBinAddress) === '' ? str(b.validationError) : '');

function carryAssetData(oldBlocks, newBlocks) {
  for (const [b, old] of pairByName(oldBlocks, newBlocks, 'isIncBinMacro', (x) => str(x.incBinFileName), (x) => hasBytes(x.incBinBytes) || readFailure(x) !== '')) {
    // a file that could not be read stays an error on its line until it is read again
    const failure = hasBytes(old.incBinBytes) ? '' : readFailure(old);
    b.incBinBytes = failure ? [] : old.incBinBytes;
    b.incBinFile = str(old.incBinFile);
    b.validationError = validateIncBinMacro(b.incBinBytes, b.incBinAddress) || failure;
  }
  for (const [b, old] of pairByName(oldBlocks, newBlocks, 'isSidMacro', (x) => str(x.sidFileName), (x) => hasBytes(x.sidBytes))) {
    b.sidBytes = old.sidBytes;
    b.sidFile = str(old.sidFile);
    b.sidTitle = str(old.sidTitle);
    b.sidAuthor = str(old.sidAuthor);
    b.sidLoadAddress = old.sidLoadAddress || 0;
    b.sidInitAddress = old.sidInitAddress || 0;
    b.sidPlayAddress = old.sidPlayAddress || 0;
    if (str(b.sidCustomAddress) === '') b.sidCustomAddress = str(old.sidCustomAddress);
    b.validationError = str(old.validationError);
  }
  const includes = oldBlocks.filter((x) => x?.isIncludeMacro && hasBytes(x.includedBlocks));
  const taken = new Map();
  for (const b of newBlocks) {
    if (!b?.isIncludeMacro || (str(b.includeFile) === '' && str(b.includeFileName) === '')) continue;
    // like files, a second line naming the same library takes the next old block that matches
    const candidates = includes.filter((x) => includeMatches(x, b));
    if (!candidates.length) continue;
    const key = candidates[0];
    const n = taken.get(key) || 0;
    taken.set(key, n + 1);
    const old = candidates[Math.min(n, candidates.length - 1)];
    b.includedBlocks = old.includedBlocks;
    b.includeFile = str(old.includeFile) || str(b.includeFile);
    b.includeFileName = str(old.includeFileName) || str(b.includeFileName);
    if (str(b.includeAddress) === '') b.includeAddress = str(old.includeAddress);
    b.validationError = str(old.validationError);
  }
}

// The lines last read and their blocks as read, kept for the next reading of
// the same document: a keystroke changes a line or a few, and only those are
// read again. The document is known by its program lists: the one the text
// was last read against and the ones made from it.
// A source of another assembler is read as a whole: `memo` is what its next reading starts from.
const lastRead = { lines: null, perLine: null, owners: new WeakSet(), language: '', translations: null, memo: null };

const sameReading = (stateSource) => lastRead.lines !== null && lastRead.owners.has(stateSource)
  && lastRead.language === getCurrentLanguage() && lastRead.translations === globalThis.translations;

function changedRange(before, after) {
  const most = Math.min(before.length, after.length);
  let head = 0;
  while (head < most && before[head] === after[head]) head++;
  let tail = 0;
  while (tail < most - head && before[before.length - 1 - tail] === after[after.length - 1 - tail]) tail++;
  return { head, tail };
}

const anyReadsContext = (lines, from, to) => {
  for (let i = from; i < to; i++) if (lineReadsContext(lines[i])) return true;
  return false;
};

/** The blocks of every line of `lines`, read again only where they differ from the last reading of this document. */
function linesRead(lines, stateSource) {
  const last = lastRead;
  if (sameReading(stateSource) && last.memo === null) {
    const { head, tail } = changedRange(last.lines, lines);
    // a line of a runtime loop or condition reads (or is read by) the lines around it: all are read again
    if (!anyReadsContext(last.lines, head, last.lines.length - tail) && !anyReadsContext(lines, head, lines.length - tail)) {
      const middle = readExpertLines(lines, head, lines.length - tail);
      return [...last.perLine.slice(0, head), ...middle, ...last.perLine.slice(last.lines.length - tail)];
    }
  } else {
    last.owners = new WeakSet();
  }
  return readExpertLines(lines);
}

// the lines a whole reading of a foreign source goes through between two pauses
const SOURCE_LINES_PER_STEP = 100;

/**
 * The blocks of every line of a foreign source, read again only where an edit
 * allows it; a whole reading pauses between its steps. A reading left before
 * its end (a newer edit) leaves no memory of the document: the next one reads
 * the whole source again.
 */
function* sourceRead(lines, stateSource) {
  const same = sameReading(stateSource) && lastRead.memo !== null;
  if (!same) lastRead.owners = new WeakSet();
  // a label renamed: its line and the lines naming it are read again, not the whole source
  const renamed = same ? readRenamedLines(lastRead.memo, lines) : null;
  if (renamed) return renamed;
  const steps = readSourceLinesInSteps(lines, same ? lastRead.memo : null, sourceIncludesOf(stateSource), SOURCE_LINES_PER_STEP);
  let r = steps.next();
  if (!r.done) {
    // the memory may have been changed by the reading of the changed lines before it gave up
    lastRead.owners = new WeakSet();
    lastRead.memo = null;
  }
  while (!r.done) {
    yield;
    r = steps.next();
  }
  lastRead.memo = r.value.memo;
  return r.value.perLine;
}

/**
 * Puts the bytes of the binary files a foreign source names where their
 * lines stand: the bytes read into its marks, or placed by the reading
 * before (`old`). A mark whose file is not read yet stays, an error naming
 * its line, for the file to be read into it; with `all`, it becomes that
 * error on a comment.
 */
export function placeSourceBinaries(blocks, old = [], all = false) {
  const before = new Map();
  for (const b of old) if (b?._placedBinary && !before.has(b._placedBinary.file)) before.set(b._placedBinary.file, b._placedBinary.bytes);
  const at = [];
  blocks.forEach((b, k) => {
    if (!b?.importInPlace) return;
    if (!hasBytes(b.incBinBytes) && before.has(b.incBinFileName)) b.incBinBytes = before.get(b.incBinFileName);
    if (all || hasBytes(b.incBinBytes)) at.push(k);
  });
  const part = at.map((k) => blocks[k]);
  placeBinaries(part, []);
  at.forEach((k, i) => {
    if (hasBytes(blocks[k].incBinBytes)) part[i]._placedBinary = { file: blocks[k].incBinFileName, bytes: blocks[k].incBinBytes };
    blocks[k] = part[i];
  });
  return blocks;
}

/**
 * The blocks of a text opened as a new document, every line read (as
 * parseExpertText reads them). `keep(program)` then makes this reading the
 * last one of the document whose editor holds `program`, so that the first
 * rebuild after the open reads only the lines changed since, not the whole
 * text again. `files`: the files a foreign source includes, by name as
 * written; the program keeps them for the readings after.
 */
export function readOpenedText(text, files = null) {
  const lines = String(text ?? '').split('\n');
  const foreign = isForeignSource(text, lines);
  const whole = foreign ? readSourceLines(lines, null, files) : { perLine: readExpertLines(lines), memo: null };
  const read = { lines, perLine: whole.perLine, memo: whole.memo, language: getCurrentLanguage(), translations: globalThis.translations };
  const keep = (program) => {
    if (Array.isArray(program)) Object.assign(lastRead, read, { owners: new WeakSet([program]) });
  };
  const blocks = copyLineBlocks(read.perLine);
  // checked as a rebuild from the text checks them: the block editor shows the blocks at once
  if (!foreign) checkReadBlocks(blocks);
  // how the reading went where the text left it open (a loop written out), for the user to be told
  return { blocks, keep, notes: whole.memo?.reader?.notes ?? [] };
}

/** The blocks of `source`'s lines, the lines read again only where the text changed since the last call for this document. */
function* readProgram(lines, stateSource, foreign) {
  const perLine = foreign ? yield* sourceRead(lines, stateSource) : linesRead(lines, stateSource);
  if (!foreign) lastRead.memo = null;
  Object.assign(lastRead, { lines, perLine, language: getCurrentLanguage(), translations: globalThis.translations });
  lastRead.owners.add(stateSource);
  yield;
  const blocks = yield* copyLineBlocksInSteps(perLine);
  lastRead.owners.add(blocks);
  return blocks;
}

/**
 * The card check of the blocks read without a message of their own whose
 * kind says so (its `checkedWhenRead` column), with the CONST values of the
 * whole text, as a loaded program is checked: the card shows what the build
 * will refuse as soon as the line is read.
 */
function checkReadBlocks(blocks) {
  const consts = new ProgramConsts(blocks);
  for (const b of blocks) {
    if (!b || b.validationError || !kindOf(b)?.checkedWhenRead) continue;
    const error = checkKindFields(b, consts);
    if (error) b.validationError = error;
  }
}

// The program read from the text as a generator that pauses between its
// passes (and within the copy of the blocks read), so that a caller may
// spread it over several tasks.
function* buildFrom(source, stateSource, read) {
  const old = Array.isArray(stateSource) ? stateSource : [];
  const lines = source.split('\n');
  const foreign = isForeignSource(source, lines);
  yield;
  const blocks = yield* read(lines, old, foreign);
  yield;
  _addSrcLineToBlocks(source, blocks);
  yield;
  _expertCopyRegionFoldState(old, blocks);
  yield;
  yield* carryLineState(lines, old, blocks);
  yield;
  carryAssetData(old, blocks);
  if (!foreign) checkReadBlocks(blocks);
  return foreign ? placeSourceBinaries(blocks, old) : blocks;
}

/** A new block program read from `text`, with the state text cannot hold taken from `stateSource`. */
export function _expertBuildProgramFromText(text, stateSource = getProgram()) {
  return finished(buildFrom(String(text ?? ''), stateSource, readProgram));
}

/**
 * `_expertBuildProgramFromText` as a generator that pauses between the parts
 * of its work; it returns the same program. `stateSource` is read at the
 * start and the reading kept for the next one at the second part.
 */
export function _expertBuildProgramFromTextInSteps(text, stateSource = getProgram()) {
  return buildFrom(String(text ?? ''), stateSource, readProgram);
}

/** The same program with every line read again, whatever was read before (the reference of the reading by changes). */
export function _expertBuildProgramFromTextWhole(text, stateSource = getProgram()) {
  // eslint-disable-next-line require-yield
  return finished(buildFrom(String(text ?? ''), stateSource, function* whole(lines, old, foreign) {
    return copyLineBlocks(foreign ? readSourceLines(lines, null, sourceIncludesOf(old)).perLine : readExpertLines(lines));
  }));
}

/** The program of the text editor's current source, with the document's state carried over. */
export function _expertBuildProgram() {
  return _expertBuildProgramFromText(editorOf('expert')?.getText() ?? '', getProgram());
}

// the text is the document while the text editor is shown
const inTextMode = () => editorShown('expert') === true;

/** The program as the user sees it now: in text mode rebuilt from the text, which can be ahead of the blocks. */
export const currentProgram = () => (inTextMode() ? _expertBuildProgram() : getProgram());

const overlapKey = (o) => `${o.overlapStart}-${o.overlapEnd}-${o.regionA.label}-${o.regionB.label}`;

/** The memory overlaps of `program` with the active document's macros, at the addresses its program file has. */
function overlapsOf(program) {
  try {
    const options = { showMacroSource: viewOptions.showMacroSource };
    return builtMemoryUsageOf({ program, userMacros: doc.userMacros, options }, pageSetting('basicSys')).overlaps;
  } catch {
    return [];
  }
}

/**
 * Appends the blocks of generated source to the program and returns how many;
 * `insertTag` marks them so that a later insert by the same editor can find
 * and replace them. When the new blocks overlap what the program already holds,
 * an error notice names the first new overlap; it comes after the caller's own
 * notice of the insert, so the user sees it.
 */
export function exportAsmToBlocks(asmText, insertTag) {
  if (asmText === undefined || asmText === null || String(asmText) === '') return 0;
  const blocks = parseExpertText(String(asmText));
  if (!blocks.length) return 0;
  if (insertTag) for (const b of blocks) b._cgSource = insertTag;
  // in text mode the program can lag behind what was typed: rebuild it from the text first
  const base = currentProgram();
  const before = new Set(overlapsOf(base).map(overlapKey));
  setProgram([...base, ...blocks]);
  call('markTabDirty');
  parseUserMacros();
  call('renderProgram');
  if (inTextMode()) editorOf('expert')?.syncFromProgram();
  const added = overlapsOf(getProgram()).filter((o) => !before.has(overlapKey(o)));
  if (added.length) {
    const o = added[0];
    const where = `${o.regionA.label} \u2194 ${o.regionB.label}`;
    queueMicrotask(() => showViceToast(tf('insertOverlap', {
      where, from: formatAddress(o.overlapStart), to: formatAddress(o.overlapEnd),
    }), true));
  }
  return blocks.length;
}

/**
 * Removes an earlier insert of an editor (the blocks tagged `insertTag`) before
 * it inserts again. In text mode the program is first rebuilt from the text and
 * the text regenerated afterwards, so neither typed text nor the removal is lost.
 */
export function _expertRemoveTaggedBlocks(insertTag) {
  const base = currentProgram();
  const kept = base.filter((b) => b?._cgSource !== insertTag);
  setProgram(kept);
  if (inTextMode()) editorOf('expert')?.syncFromProgram();
  return base.length - kept.length;
}
