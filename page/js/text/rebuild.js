// Rebuilding the block program from the text editor's text, carrying over
// what text cannot hold (loaded binary and SID bytes, included blocks, fold
// state, editor-insert tags), and the one entry through which the asset
// editors insert generated source into the program.

import { doc, getProgram, setProgram, viewOptions } from '../model/state.js';
import { parseUserMacros } from '../model/user-macros.js';
import { validateIncBinMacro } from '../asm/operands.js';
import { call, has } from '../shell/hooks.js';
import { pageState } from '../shell/page-state.js';
import { tf } from '../shell/i18n.js';
import { showViceToast } from '../shell/feedback.js';
import { getProgramLayout } from '../asm/layout.js';
import { detectMemoryOverlaps } from '../asm/memory.js';
import { formatAddress } from '../asm/numbers.js';
import { parseExpertText, _addSrcLineToBlocks } from './reader.js';
import { _blockToExpertLine, _blockToExpertSourceLine, _expertDefinedNames } from './writer.js';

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

/**
 * The old blocks whose rendering still stands at the same lines of the text,
 * as spans {first, end, block}: only blocks `wanted` says it needs. Editor
 * inserts may carry comments: the line with its inline comment counts too.
 */
function standingSpans(text, oldBlocks, wanted) {
  const lines = text.split('\n');
  const context = { names: _expertDefinedNames(oldBlocks) };
  const spans = [];
  let at = 0;
  for (const b of oldBlocks) {
    if (!b || typeof b !== 'object') continue;
    const rendering = _blockToExpertLine(b, context);
    const span = rendering.split('\n').length;
    if (wanted(b)) {
      const here = lines.slice(at, at + span).join('\n');
      if (here === rendering || here === _blockToExpertSourceLine(b, context)) spans.push({ first: at, end: at + span, block: b });
    }
    at += span;
  }
  return spans;
}

const spanOf = (spans, b) => (Number.isInteger(b._srcLine) ? spans.find((s) => b._srcLine >= s.first && b._srcLine < s.end) : undefined);

/**
 * What the text cannot hold of a block that still reads as it did: the tag
 * of an editor-inserted batch, and whether its card is folded (a block of a
 * line that changed shows its card open). REGION folds go by their names.
 */
function carryLineState(text, oldBlocks, newBlocks) {
  const tagged = oldBlocks.some((b) => b?._cgSource);
  const folded = oldBlocks.some((b) => b?.collapsed && !b.isRegionMacro);
  if (!tagged && !folded) {
    for (const b of newBlocks) if (!b.isRegionMacro) b.collapsed = false;
    return;
  }
  const spans = standingSpans(text, oldBlocks, (b) => Boolean(b._cgSource) || (Boolean(b.collapsed) && !b.isRegionMacro));
  for (const b of newBlocks) {
    const hit = spanOf(spans, b);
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

function carryAssetData(oldBlocks, newBlocks) {
  for (const [b, old] of pairByName(oldBlocks, newBlocks, 'isIncBinMacro', (x) => str(x.incBinFileName), (x) => hasBytes(x.incBinBytes))) {
    b.incBinBytes = old.incBinBytes;
    b.incBinFile = str(old.incBinFile);
    b.validationError = validateIncBinMacro(b.incBinBytes, b.incBinAddress);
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

/** A new block program read from `text`, with the state text cannot hold taken from `stateSource`. */
export function _expertBuildProgramFromText(text, stateSource = getProgram()) {
  const source = String(text ?? '');
  const old = Array.isArray(stateSource) ? stateSource : [];
  const blocks = parseExpertText(source);
  _addSrcLineToBlocks(source, blocks);
  _expertCopyRegionFoldState(old, blocks);
  carryLineState(source, old, blocks);
  carryAssetData(old, blocks);
  return blocks;
}

/** The program of the text editor's current source, with the document's state carried over. */
export function _expertBuildProgram() {
  return _expertBuildProgramFromText(call('_expertGetSourceText') ?? '', getProgram());
}

// the text is the document only while the text editor is shown and can hand its text over
const inTextMode = () => pageState.expertMode === true && has('_expertGetSourceText');

/** The program as the user sees it now: in text mode rebuilt from the text, which can be ahead of the blocks. */
export const currentProgram = () => (inTextMode() ? _expertBuildProgram() : getProgram());

const overlapKey = (o) => `${o.overlapStart}-${o.overlapEnd}-${o.regionA.label}-${o.regionB.label}`;

/** The memory overlaps of `program` with the active document's macros. */
function overlapsOf(program) {
  try {
    const options = { showMacroSource: viewOptions.showMacroSource };
    return detectMemoryOverlaps(getProgramLayout({ program, userMacros: doc.userMacros, options }));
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
  if (inTextMode()) call('_expertSyncFromProgram');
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
  if (inTextMode()) call('_expertSyncFromProgram');
  return base.length - kept.length;
}
