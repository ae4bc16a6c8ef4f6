// The text editor's regions: the one around the caret, the fold buttons of the
// region lines, folding one or all, and the edits that reach into folded lines.

import { getProgram, setProgram } from '../model/state.js';
import { call } from '../shell/hooks.js';
import { t, currentLanguage } from '../shell/i18n-lookup.js';
import { pageState } from '../shell/page-state.js';
import { _expertBuildProgramFromText, _expertStampRegionFoldSignatures, _expertCopyRegionFoldState } from './rebuild.js';
import { editRange, lineStarts, lineOfPos, regionsHiding } from './projection.js';
import { regionAroundLineOfText, regionLinesOfText, regionWordLines } from './regions.js';
import {
  S, byId, field, isEditorShown, sourceLines, sourceLineCount, positionMap, _expertRefreshProjection,
  caretSourceLine, visibleRange,
} from './view-state.js';
import { _expertApplyHighlight, renderRegionBand } from './overlay.js';
import { buttonOrNew } from './surface.js';

// a line that names a region (or merely mentions one)
export const REGION_WORD = /region/i;

// Whether an edit can move or change a fold button: lines came or went, or
// an edited line was or is a region line. Typing inside other lines cannot.
export function editMovesFolds(meta) {
  if (!meta || sourceLineCount() !== meta.lineCount) return true;
  if (REGION_WORD.test(meta.touched)) return true;
  const now = positionMap();
  for (let l = meta.startLine; l <= meta.endLine && l < now.sourceStarts.length; l++) if (REGION_WORD.test(now.sourceLine(l))) return true;
  return false;
}

// a word or line deletion at a caret that stands next to hidden lines
export function wordDeleteAtFold(meta) {
  const type = meta.inputType;
  if (!type.startsWith('delete') || meta.sourceStart !== meta.sourceEnd) return false;
  if (type === 'deleteContentBackward' || type === 'deleteContentForward') return false;
  const line = meta.startLine;
  const map = S.projection.sourceToDisplay;
  return (line > 0 && map[line - 1] === -1) || (line + 1 < map.length && map[line + 1] === -1);
}

// An edit that would reach into folded lines first unfolds the regions
// concerned; a caret edit is then made again on what the user now sees, a
// selection is shown with the lines it really covers.
export function unfoldForEdit(meta) {
  const blocks = _expertBuildProgramFromText(S.source, getProgram());
  const range = editRange(S.source, meta) ?? { from: meta.sourceStart, to: meta.sourceEnd };
  const starts = lineStarts(S.source);
  const first = lineOfPos(starts, range.from);
  const last = Math.min(lineOfPos(starts, range.to) + 1, starts.length - 1);
  const lines = [];
  for (let s = Math.max(0, first - 1); s <= last; s++) if (S.projection.sourceToDisplay[s] === -1) lines.push(s);
  for (const region of regionsHiding(blocks, lines)) {
    region.regionCollapsed = false;
    region.collapsed = false;
  }
  setProgram(blocks);
  call('renderProgram');
  _expertRefreshProjection(meta.sourceStart, meta.sourceEnd);
  _expertApplyHighlight();
  _expertUpdateRegionFolds();
  if (meta.sourceStart !== meta.sourceEnd) return;
  const doc = globalThis.document;
  const type = meta.inputType;
  if (type === 'deleteContentBackward') doc.execCommand('delete');
  else if (type === 'deleteContentForward') doc.execCommand('forwardDelete');
  else if (type === 'insertLineBreak' || type === 'insertParagraph') doc.execCommand('insertText', false, '\n');
  else if (type.startsWith('insert') && meta.data) doc.execCommand('insertText', false, meta.data);
}

export function updateRegionHighlight() {
  const next = pageState.editorSettings.expertRegionSelectionEnabled ? regionAroundCaret() : null;
  const same = (a, b) => (a === b) || (a && b && a.start === b.start && a.end === b.end && a.name === b.name);
  if (!same(next, S.region)) {
    S.region = next;
    _expertApplyHighlight();
  }
}

/** Forgets the region around the caret. */
export function _expertResetRegionHighlight() {
  S.region = null;
  renderRegionBand();
}

// What the source's lines say of its regions, read from them once per text:
// the region lines ({line, name, sig}) and the lines naming a region at all.
function regionLines() {
  if (S.regionRows?.source !== S.source) S.regionRows = { source: S.source, rows: null, words: null };
  return S.regionRows;
}
const regionRows = () => (regionLines().rows ??= regionLinesOfText(sourceLines()));
const regionWords = () => (regionLines().words ??= regionWordLines(S.source, positionMap().sourceStarts));

// The region around the caret's line, found again only when that line, the
// line count or the region lines changed: typing within a line that names
// no region leaves the lines naming one as they were read (an edit of such a
// line has them read afresh).
function regionAroundCaret() {
  const m = positionMap();
  const words = regionWords();
  const line = caretSourceLine();
  const kept = S.regionAround;
  if (kept && kept.rows === S.regionRows && kept.words === words && kept.size === words.length && kept.line === line
    && kept.count === m.sourceStarts.length) return kept.region;
  const region = regionAroundLineOfText(m.source, m.sourceStarts, line, words);
  S.regionAround = { rows: S.regionRows, words, size: words.length, line, count: m.sourceStarts.length, region };
  return region;
}

/**
 * Carries what the text before an edit that touched no region line said of
 * its regions through it: source lines `first` to `last` became `last -
 * first + 1 + delta` lines, so the region lines below moved by `delta`.
 */
export function carryRegionRows(before, { last, delta }) {
  const kept = S.regionRows;
  if (kept?.source !== before) return;
  if (delta) {
    for (const row of kept.rows ?? []) if (row.line > last) row.line += delta;
    const words = kept.words ?? [];
    for (let k = 0; k < words.length; k++) if (words[k] > last) words[k] += delta;
  }
  kept.source = S.source;
}

/** The fold buttons of the region lines in and near the viewport (the lines the overlay writes). */
export function _expertUpdateRegionFolds() {
  const column = byId('expert-region-folds-inner');
  if (!column || !isEditorShown()) return;
  const { first, last, lineHeight, padding } = visibleRange(positionMap().displayStarts.length);
  const rows = [];
  for (const r of regionRows()) {
    const d = S.projection.sourceToDisplay[r.line];
    if (d !== -1 && d !== undefined && d >= first && d <= last) rows.push({ ...r, d });
  }
  if (rows.length) {
    const program = getProgram();
    _expertStampRegionFoldSignatures(program);
    const folded = new Map();
    for (const b of program) if (b?.isRegionMacro && !folded.has(b._regionFoldSig)) folded.set(b._regionFoldSig, Boolean(b.regionCollapsed));
    for (const r of rows) r.folded = folded.get(r.sig) === true;
  }
  const key = `${lineHeight}|${padding}|${currentLanguage()}|${rows.map((r) => `${r.d}:${r.sig}:${r.folded}:${r.name}`).join(',')}`;
  if (key === S.foldKey) return;
  S.foldKey = key;
  // the buttons there are relabelled and moved: scrolling and typing create few
  let button = column.firstElementChild;
  for (const r of rows) {
    button = buttonOrNew(column, button);
    const className = `expert-region-fold-btn${r.folded ? ' expert-region-fold-btn--collapsed' : ''}`;
    if (button.className !== className) button.className = className;
    const mark = r.folded ? '\u25B8' : '\u25BE';
    if (button.textContent !== mark) button.textContent = mark;
    const label = `${t(r.folded ? 'expand' : 'collapse')} ${r.name}`.trim();
    if (button.title !== label) {
      button.setAttribute('aria-label', label);
      button.title = label;
    }
    if (button.dataset.sig !== r.sig) button.dataset.sig = r.sig;
    const top = `${padding + r.d * lineHeight}px`;
    if (button.style.top !== top) button.style.top = top;
    const height = `${Math.max(12, Math.round(lineHeight - 2))}px`;
    if (button.style.height !== height) button.style.height = height;
    button = button.nextElementSibling;
  }
  while (column.childElementCount > rows.length) column.lastElementChild.remove();
}

export function onFoldPress(ev) {
  const button = ev.target.closest?.('.expert-region-fold-btn');
  if (!button) return;
  // the field keeps the focus and its selection
  ev.preventDefault();
  toggleFoldBySignature(button.dataset.sig);
}

function toggleFoldBySignature(sig) {
  const caretSource = positionMap().toSource(field().selectionStart);
  let program = getProgram();
  _expertStampRegionFoldSignatures(program);
  let index = program.findIndex((b) => b?.isRegionMacro && b._regionFoldSig === sig);
  if (index === -1) {
    // a region typed since the last rebuild: take the program from the text first
    const blocks = _expertBuildProgramFromText(S.source, program);
    _expertCopyRegionFoldState(program, blocks);
    setProgram(blocks);
    program = blocks;
    index = program.findIndex((b) => b?.isRegionMacro && b._regionFoldSig === sig);
    if (index === -1) return;
  }
  call('toggleRegionCollapsed', index);
  const block = getProgram()[index];
  if (block) block.collapsed = Boolean(block.regionCollapsed);
  _expertRefreshProjection(caretSource);
  _expertApplyHighlight();
  _expertUpdateRegionFolds();
  field().focus();
}

/** Folds every region when any is open, else opens them all. */
export function _expertToggleAllRegions() {
  const regions = getProgram().filter((b) => b?.isRegionMacro);
  const fold = regions.some((b) => !b.regionCollapsed);
  for (const b of regions) {
    b.regionCollapsed = fold;
    b.collapsed = fold;
  }
  call('markTabDirty');
  if (isEditorShown()) {
    const caretSource = positionMap().toSource(field().selectionStart);
    _expertRefreshProjection(caretSource);
    _expertApplyHighlight();
    _expertUpdateRegionFolds();
  } else {
    call('renderProgram');
  }
  const button = byId('expert-region-fold-all-btn');
  if (button) {
    button.classList.toggle('expert-hl-toggle--on', fold);
    button.setAttribute('aria-pressed', String(fold));
  }
}
