// The text editor on the page: a transparent text field over a highlighted
// copy of its lines. The field shows the source, or with folded regions a
// projection of it; every edit is mirrored into the full source. The DOM is
// derived from the module's state on every change; only the lines in and near
// the viewport are written into the overlay and the gutter, so a keystroke
// costs the same in a short and a long source.

import { getProgram, setProgram } from '../model/state.js';
import { parseUserMacros } from '../model/user-macros.js';
import { getMemoryUsage } from '../asm/memory.js';
import { call } from '../shell/hooks.js';
import { t, tf, currentLanguage } from '../shell/i18n-lookup.js';
import { bindText } from '../shell/bound-texts.js';
import { editorSettings, pageSetting } from '../shell/page-state.js';
import { _expertBuildProgramFromText, _expertStampRegionFoldSignatures, _expertCopyRegionFoldState } from './rebuild.js';
import { _expertProgramText } from './writer.js';
import {
  PositionMap, buildProjection, identityProjection, projectText, isReplayedInput, editRange, editTouchesHidden,
  overwriteVisibleLines, _expertSourceLineToVisibleLine, lineStarts, lineOfPos, regionsHiding,
} from './projection.js';
import { displayLineMarkup, escapeHtml } from './highlight.js';
import { hiddenLinesOfText, regionAroundLine, regionLinesOfText } from './regions.js';
import {
  completionEntries, completionEdit, formatSource, _expertEditLineComments, findMatches, findCounterText, paletteEntryForLine,
} from './aids.js';
import {
  assembleForErrors, _expertGetTransientTypingSourceLine, shiftErrorLines, validationStatus, toggledLines, blockCountOf,
  blockCountAfterChange,
} from './checks.js';
import { editBlockLimitText, editGrowthLimitText } from './limits.js';
import { originInfoText } from './origin-line.js';
import { _getEmbeddedBasicSysAddress } from '../asm/prg.js';
import {
  SURFACE_OPTIONS, OverlayWriter, gutterWidth, viewportLines, insertByCommand as insertText, writeGutter, CompletionPopup, placeCaret,
  historyCommand,
} from './surface.js';
import { saveUiSettings } from '../shell/settings.js';

const VALIDATE_DELAY_MS = 350;
// Beyond this the rebuild and assembly of a pause in typing take seconds, and
// the page would stop answering: such a source is checked when it is built.
const LIVE_CHECK_MAX_LINES = 40000;
// lines written above and below the viewport, so a small scroll needs no redraw
const OVERSCAN = 40;

const S = {
  source: '',
  projection: identityProjection(1),
  display: '',
  map: null,
  lines: null,
  lineCount: null,
  pending: null,
  errorLines: new Set(),
  breakpoints: [],
  region: null,
  // the blocks of a source, once counted, followed through the edits
  blocks: null,
  // the SYS address of the start line the program writes itself, or null
  ownSys: null,
  parseTimer: null,
  codeEdit: false,
  rendered: new OverlayWriter(SURFACE_OPTIONS.text.spacerClass),
  gutterRendered: { first: -1, last: -1, key: '' },
  foldKey: '',
  find: { visible: false, term: '', matches: [], idx: -1 },
};

const byId = (id) => globalThis.document?.getElementById(id) ?? null;
const field = () => byId('expert-editor');
const isTextField = (f) => Boolean(f) && f.tagName === 'TEXTAREA';

/** Whether the editor's panel is on screen. */
export const isEditorShown = () => {
  const panel = byId('expert-panel');
  return Boolean(panel && !panel.hidden && isTextField(field()));
};

// ---------- measures ----------

// The field's computed line height and top padding, read again when the
// font size or the panel changes (reading them after every edit would make
// the engine recompute the page's styles each time).
let measured = null;
function metrics() {
  if (measured) return measured;
  measured = measureField();
  return measured;
}
const forgetMetrics = () => {
  measured = null;
};

function measureField() {
  const f = field();
  const style = f ? globalThis.getComputedStyle(f) : null;
  const size = editorSettings.expertFontSize || 13.44;
  const lh = parseFloat(style?.lineHeight);
  const pad = parseFloat(style?.paddingTop);
  return { lineHeight: Number.isFinite(lh) && lh > 0 ? lh : Math.round(size * 1.6), padding: Number.isFinite(pad) ? pad : 16 };
}

// ---------- source, projection and position maps ----------

function sourceChanged() {
  S.map = null;
  S.lines = null;
  S.lineCount = null;
}

const sourceLines = () => (S.lines ??= S.source.split('\n'));

// the line count alone, without splitting the text
function sourceLineCount() {
  if (S.lines) return S.lines.length;
  if (S.lineCount === null) {
    let n = 1;
    for (let i = S.source.indexOf('\n'); i !== -1; i = S.source.indexOf('\n', i + 1)) n++;
    S.lineCount = n;
  }
  return S.lineCount;
}

// the source's lines read through the position map, one at a time
const lineView = (m) => ({ length: m.sourceStarts.length, at: (i) => m.sourceLine(i) });

function positionMap() {
  if (!S.map) S.map = new PositionMap(S.source, S.display, S.projection);
  return S.map;
}

/** The full source. It is kept up to date with every edit, so it also holds what the field cannot (a NUL). */
export function _expertGetSourceText() {
  const f = field();
  // the field changed by code without telling: take its lines first
  if (isTextField(f) && isEditorShown() && f.value !== S.display) _expertSyncSourceTextFromEditor();
  return S.source;
}

// the fold signatures of the program's folded regions
function foldedSignatures() {
  const program = getProgram();
  if (!program.some((b) => b?.isRegionMacro && b.regionCollapsed)) return null;
  _expertStampRegionFoldSignatures(program);
  return new Set(program.filter((b) => b?.isRegionMacro && b.regionCollapsed).map((b) => b._regionFoldSig));
}

/**
 * Recomputes the projection and the field's text. The hidden lines follow
 * the folded REGION blocks of the program, found by fold signature in the
 * text; with nothing folded the text is not read again.
 */
export function _expertRefreshProjection(sourceSelStart = null, sourceSelEnd = sourceSelStart) {
  const folded = editorSettings.expertHlEnabled && isEditorShown() ? foldedSignatures() : null;
  const hidden = folded ? hiddenLinesOfText(sourceLines(), folded) : null;
  const before = S.projection;
  const count = sourceLineCount();
  S.projection = hidden && hidden.size ? buildProjection(count, hidden) : identityProjection(count);
  const display = S.projection.active ? projectText(sourceLines(), S.projection) : S.source;
  const mappingChanged = before.active !== S.projection.active || before.displayToSource.length !== S.projection.displayToSource.length;
  // S.display mirrors the field: every write goes through here, every edit is read into it
  const previous = S.display;
  S.display = display;
  S.map = null;
  const f = field();
  if (!isTextField(f)) return;
  const textChanged = previous !== display;
  if (textChanged) {
    f.value = display;
    // what the field holds (it may refuse a character, a NUL): edits are read against it
    S.display = f.value;
  }
  if (sourceSelStart !== null && (textChanged || mappingChanged)) {
    const m = positionMap();
    f.setSelectionRange(m.toDisplay(sourceSelStart), m.toDisplay(sourceSelEnd ?? sourceSelStart));
  }
}

/** Brings the source up to date after the field changed; returns the new source caret or null. */
export function _expertSyncSourceTextFromEditor(editMeta = null) {
  const f = field();
  if (!isTextField(f)) return null;
  const now = f.value;
  let caret = null;
  if (!S.projection.active) {
    S.source = now;
    caret = { start: f.selectionStart, end: f.selectionEnd };
  } else if (editMeta && isReplayedInput(editMeta.inputType)) {
    caret = replayOnSource(editMeta, now, f);
  } else {
    S.source = overwriteVisibleLines(S.source, now, S.projection);
  }
  S.display = now;
  sourceChanged();
  return caret;
}

// The edit in the folded view, replayed on the source at the mapped range.
// What was inserted is read from the field (it normalises line ends), so the
// source gets exactly the characters the user sees.
function replayOnSource(meta, now, f) {
  const oldLength = meta.displayLength;
  const range = editRange(S.source, meta);
  let insert = range.insert;
  let from = range.from;
  let to = range.to;
  if (range.insert !== '' || meta.inputType.startsWith('insert')) {
    const kept = oldLength - Math.max(meta.displayStart, meta.displayEnd);
    insert = now.slice(Math.min(meta.displayStart, meta.displayEnd), now.length - kept);
  } else if (!['deleteContentBackward', 'deleteContentForward'].includes(meta.inputType) && meta.sourceStart === meta.sourceEnd) {
    // a word or line deletion at a caret: the field says how much went
    const at = f.selectionStart;
    const map = meta.map;
    from = map.toSource(at);
    to = map.toSource(at + (oldLength - now.length));
  }
  S.source = S.source.slice(0, from) + insert + S.source.slice(to);
  const caret = from + insert.length;
  return { start: caret, end: caret };
}

// ---------- the edit chain ----------

function captureEditMeta(inputType, data) {
  const f = field();
  const m = positionMap();
  const ds = f.selectionStart;
  const de = f.selectionEnd;
  const sourceStart = m.toSource(ds);
  const sourceEnd = m.toSource(de);
  return {
    inputType: String(inputType ?? ''),
    data: data ?? '',
    displayStart: ds,
    displayEnd: de,
    displayLength: S.display.length,
    sourceStart,
    sourceEnd,
    lineCount: m.sourceStarts.length,
    startLine: m.sourceLineOf(sourceStart),
    endLine: m.sourceLineOf(sourceEnd),
    map: m,
  };
}

const REGION_WORD = /region/i;

// Whether an edit can move or change a fold button: lines came or went, or
// an edited line was or is a region line. Typing inside other lines cannot.
function editMovesFolds(meta) {
  if (!meta || sourceLineCount() !== meta.lineCount) return true;
  const before = meta.map.source.slice(meta.map.sourceStarts[meta.startLine], meta.map.sourceStarts[meta.endLine + 1] ?? meta.map.source.length);
  if (REGION_WORD.test(before)) return true;
  const now = positionMap();
  for (let l = meta.startLine; l <= meta.endLine && l < now.sourceStarts.length; l++) if (REGION_WORD.test(now.sourceLine(l))) return true;
  return false;
}

const HISTORY_TYPES = new Set(['historyUndo', 'historyRedo', 'insertReplacementText']);

function onBeforeInput(ev) {
  if (!isEditorShown()) return;
  // the field's own history holds displayed texts: with lines hidden it would overwrite the wrong lines
  if (S.projection.active && HISTORY_TYPES.has(ev.inputType)) {
    ev.preventDefault();
    return;
  }
  const data = ev.data ?? ev.dataTransfer?.getData?.('text/plain') ?? '';
  const meta = captureEditMeta(ev.inputType, data);
  if (S.codeEdit) meta.inputType = 'codeOverwrite';
  else if (S.projection.active && (editTouchesHidden(S.source, S.projection, meta) || wordDeleteAtFold(meta))) {
    ev.preventDefault();
    unfoldForEdit(meta);
    return;
  }
  if (!editFitsProgram(ev.inputType, data, meta)) {
    ev.preventDefault();
    return;
  }
  S.pending = meta;
}

// the blocks of the source: as the last reading of the whole text found them
// (the check after a pause in typing, a program written out), followed
// through the edits since; counted here only when no reading was made
function sourceBlockCount() {
  if (S.blocks?.source !== S.source) S.blocks = { source: S.source, count: blockCountOf(S.source) };
  return S.blocks.count;
}

// An insertion that would make the text longer than the editor holds, or the
// program hold more blocks than a program file holds, is not made, and the
// status says why: saved, such a text could never be opened again.
function editFitsProgram(inputType, data, meta) {
  if (!inputType.startsWith('insert')) return true;
  const insert = inputType === 'insertLineBreak' || inputType === 'insertParagraph' ? '\n' : String(data).replace(/\r\n?/g, '\n');
  const from = Math.min(meta.sourceStart, meta.sourceEnd);
  const to = Math.max(meta.sourceStart, meta.sourceEnd);
  const refusal = editGrowthLimitText(sourceLineCount(), S.source.length, S.source.slice(from, to), insert)
    ?? editBlockLimitText(blockCountAfterChange(S.source, sourceBlockCount(), S.source.slice(0, from) + insert + S.source.slice(to)));
  if (!refusal) return true;
  // a check still waiting for the edits before would put its status over the refusal
  clearTimeout(S.parseTimer);
  S.parseTimer = null;
  _expertSetStatus(refusal, 'error');
  return false;
}

// a word or line deletion at a caret that stands next to hidden lines
function wordDeleteAtFold(meta) {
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
function unfoldForEdit(meta) {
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

function onInput() {
  if (!isEditorShown()) return;
  const meta = S.pending;
  S.pending = null;
  const before = S.source;
  const caret = _expertSyncSourceTextFromEditor(meta);
  if (S.blocks?.source === before) S.blocks = { source: S.source, count: blockCountAfterChange(before, S.blocks.count, S.source) };
  if (meta) {
    const shifted = shiftErrorLines(S.errorLines, meta, sourceLineCount());
    S.errorLines = shifted;
  }
  const foldsMayMove = editMovesFolds(meta);
  // typing inside a line cannot change which lines are hidden: the projection stands
  if (foldsMayMove || !S.projection.active) _expertRefreshProjection(caret ? caret.start : null, caret ? caret.end : null);
  afterEdit(foldsMayMove);
}

// what every change of the text is followed by
function afterEdit(foldsMayMove = true) {
  call('markTabDirty');
  call('_expertScheduleIncludeReload');
  _expertApplyHighlight();
  if (foldsMayMove) _expertUpdateRegionFolds();
  scheduleValidation();
  renderExpertOriginInfo();
  _expertAcUpdate();
  _expertUpdateCaret();
}

// Code edits go through the field's editing command, so its undo keeps them.
// With lines hidden the edit is written over the visible lines in order.
function insertByCommand(text) {
  S.codeEdit = S.projection.active;
  try {
    insertText(field(), text, onInput);
  } finally {
    S.codeEdit = false;
  }
}

/** Inserts `line` as a new line below the caret's line; the caret ends at its end. */
export function _expertInsertLine(line) {
  const f = field();
  if (!isTextField(f)) return;
  const end = f.value.indexOf('\n', f.selectionEnd);
  const at = end < 0 ? f.value.length : end;
  f.focus();
  f.setSelectionRange(at, at);
  insertByCommand(`\n${String(line ?? '').replace(/\r/g, '')}`);
}

// ---------- highlighting ----------

// The field's scroll position and height as last read. Reading them right
// after an edit would make the engine lay the page out at once, inside the
// keystroke; they change only by scrolling (which reports itself) or resizing.
let viewCache = null;
function fieldView(f) {
  if (!viewCache && f) viewCache = { top: f.scrollTop, left: f.scrollLeft, height: f.clientHeight };
  return viewCache ?? { top: 0, left: 0, height: 0 };
}
const forgetFieldView = () => {
  viewCache = null;
};

function visibleRange(totalLines) {
  const sizes = metrics();
  const { first, last } = viewportLines(fieldView(field()), sizes, totalLines, OVERSCAN);
  return { first, last, lineHeight: sizes.lineHeight, padding: sizes.padding };
}

function errorDisplayLines() {
  const out = new Set();
  for (const line of S.errorLines) {
    const v = _expertSourceLineToVisibleLine(S.projection, line);
    if (v !== -1) out.add(v);
  }
  return out;
}

function marksByLine(starts, first, last) {
  const { visible, term, matches, idx } = S.find;
  const out = new Map();
  if (!visible || !term || !matches.length) return out;
  const lo = starts[first];
  const hi = last + 1 < starts.length ? starts[last + 1] : Infinity;
  for (let k = 0; k < matches.length; k++) {
    const m = matches[k];
    if (m.end <= lo || m.start >= hi) continue;
    const line = lineOfPos(starts, m.start);
    if (!out.has(line)) out.set(line, []);
    out.get(line).push({ start: m.start - starts[line], end: m.end - starts[line], current: k === idx });
  }
  return out;
}

/** Redraws the overlay (the lines in and near the viewport), region band, folds and gutter. */
export function _expertApplyHighlight() {
  const code = byId('expert-hl-code');
  if (!code) return;
  const m = positionMap();
  const starts = m.displayStarts;
  const total = starts.length;
  const { first, last, lineHeight } = visibleRange(total);
  // the written lines alone, indexed by display line
  const lines = [];
  S.display.slice(starts[first], last + 1 < total ? starts[last + 1] : S.display.length).split('\n')
    .forEach((line, k) => { lines[first + k] = line; });
  const spacerHeights = [first * lineHeight, Math.max(0, total - 1 - last) * lineHeight];
  if (!editorSettings.expertHlEnabled) {
    S.rendered.writePlain(code, first, last, escapeHtml(lines.slice(first, last + 1).join('\n')), spacerHeights);
  } else {
    const errors = errorDisplayLines();
    const marks = marksByLine(starts, first, last);
    const region = S.region;
    const bracketLines = new Set();
    if (region) {
      for (const l of [region.start, region.end]) {
        const d = S.projection.sourceToDisplay[l];
        if (d !== undefined && d !== -1) bracketLines.add(d);
      }
    }
    const markups = [];
    for (let d = first; d <= last; d++) {
      markups.push(displayLineMarkup(lines[d], { error: errors.has(d), bracket: bracketLines.has(d), marks: marks.get(d), last: d === total - 1 }));
    }
    S.rendered.write(code, first, last, markups, spacerHeights);
  }
  renderRegionBand();
  if (editorSettings.expertLineNumbers) _expertUpdateLineNumbers();
  syncScroll();
  call('_expertDrawMinimap');
}

function renderRegionBand() {
  const band = byId('expert-region-bg');
  if (!band) return;
  const r = S.region;
  const a = r ? S.projection.sourceToDisplay[r.start] : -1;
  const b = r ? S.projection.sourceToDisplay[r.end] : -1;
  if (!r || !editorSettings.expertHlEnabled || a === -1 || b === -1 || a === undefined || b === undefined) {
    band.hidden = true;
    return;
  }
  const { lineHeight } = metrics();
  band.hidden = false;
  // the band lies in the overlay's moving layer, which starts below the top padding
  band.style.top = `${a * lineHeight}px`;
  band.style.height = `${(b - a + 1) * lineHeight}px`;
}

function syncScroll() {
  const f = field();
  if (!f) return;
  const { left: x, top: y } = fieldView(f);
  const layer = byId('expert-hl-layer');
  if (layer) layer.style.transform = `translate(${-x}px, ${-y}px)`;
  for (const id of ['expert-region-folds-inner', 'expert-line-numbers-inner']) {
    const inner = byId(id);
    if (inner) inner.style.transform = `translateY(${-y}px)`;
  }
}

function onScroll() {
  forgetFieldView();
  syncScroll();
  const total = positionMap().displayStarts.length;
  const { first, last } = visibleRange(total);
  const r = S.rendered;
  // redraw once the viewport leaves the written lines
  if (first < r.first || last > r.last || (first > r.first + OVERSCAN / 2 && r.first >= 0) || last < r.last - OVERSCAN / 2) {
    _expertApplyHighlight();
  } else if (editorSettings.expertLineNumbers) {
    _expertUpdateLineNumbers();
  }
  _expertAcHide();
  _expertUpdateCaret();
  call('_expertDrawMinimap');
}

// ---------- region around the caret, folds and fold-all ----------

function caretSourceLine() {
  const f = field();
  if (!isTextField(f)) return 0;
  const m = positionMap();
  return m.sourceLineOf(m.toSource(f.selectionStart));
}

function updateRegionHighlight() {
  const next = editorSettings.expertRegionSelectionEnabled ? regionAroundLine(lineView(positionMap()), caretSourceLine()) : null;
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

/** The fold buttons of the visible region lines. */
export function _expertUpdateRegionFolds() {
  const column = byId('expert-region-folds-inner');
  if (!column || !isEditorShown()) return;
  const program = getProgram();
  _expertStampRegionFoldSignatures(program);
  const bySig = new Map();
  program.forEach((b, index) => {
    if (b?.isRegionMacro && !bySig.has(b._regionFoldSig)) bySig.set(b._regionFoldSig, { index, folded: Boolean(b.regionCollapsed) });
  });
  const { lineHeight, padding } = metrics();
  const rows = [];
  for (const r of regionLinesOfText(sourceLines())) {
    const d = S.projection.sourceToDisplay[r.line];
    if (d === -1 || d === undefined) continue;
    const state = bySig.get(r.sig);
    rows.push({ ...r, d, folded: Boolean(state?.folded) });
  }
  const key = `${lineHeight}|${padding}|${currentLanguage()}|${rows.map((r) => `${r.d}:${r.sig}:${r.folded}:${r.name}`).join(',')}`;
  if (key === S.foldKey) return;
  S.foldKey = key;
  column.replaceChildren(...rows.map((r) => {
    const button = globalThis.document.createElement('button');
    button.type = 'button';
    button.className = `expert-region-fold-btn${r.folded ? ' expert-region-fold-btn--collapsed' : ''}`;
    button.textContent = r.folded ? '\u25B8' : '\u25BE';
    const label = `${t(r.folded ? 'expand' : 'collapse')} ${r.name}`.trim();
    button.setAttribute('aria-label', label);
    button.title = label;
    button.dataset.sig = r.sig;
    button.style.top = `${padding + r.d * lineHeight}px`;
    button.style.height = `${Math.max(12, Math.round(lineHeight - 2))}px`;
    return button;
  }));
}

function onFoldPress(ev) {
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

// ---------- gutter ----------

/** Shows or hides the line-number gutter as the setting says. */
export function _expertApplyLineNumbers() {
  const wrap = byId('expert-editor-wrap');
  const gutter = byId('expert-line-numbers');
  const on = Boolean(editorSettings.expertLineNumbers);
  wrap?.classList.toggle('expert-show-ln', on);
  if (gutter) gutter.hidden = !on;
  const button = byId('expert-line-numbers-btn');
  if (button) setToggleLook(button, on);
  S.gutterRendered.key = '';
  if (on) _expertUpdateLineNumbers();
}

/** The gutter's numbers (source numbers, so they skip folded lines) for the lines in and near the viewport. */
export function _expertUpdateLineNumbers() {
  const wrap = byId('expert-editor-wrap');
  const inner = byId('expert-line-numbers-inner');
  if (!wrap || !inner || !editorSettings.expertLineNumbers) return;
  const total = S.projection.displayToSource.length || positionMap().displayStarts.length;
  const width = gutterWidth(Math.max(sourceLineCount(), total), editorSettings.expertFontSize);
  wrap.style.setProperty('--expert-ln-w', `${width}px`);
  const { first, last, lineHeight, padding } = visibleRange(total);
  const bps = new Set(S.breakpoints);
  const key = `${first}|${last}|${lineHeight}|${padding}|${total}|${S.projection.active ? S.projection.displayToSource.join(',') : ''}|${S.breakpoints.join(',')}|${currentLanguage()}`;
  if (key === S.gutterRendered.key) return;
  S.gutterRendered = { first, last, key };
  const lines = [];
  for (let d = first; d <= last; d++) lines.push(S.projection.active ? S.projection.displayToSource[d] : d);
  writeGutter(inner, padding + first * lineHeight, lines, bps, t('breakpointToggle'));
}

function onGutterPress(ev) {
  const button = ev.target.closest?.('.bp-toggle');
  if (!button) return;
  ev.preventDefault();
  _setBreakpointLine('expert', Number(button.dataset.line));
}

// ---------- breakpoints ----------

/** The breakpoint lines of an editor: "nq" the Orvane editor's, anything else the text editor's. */
export function _getTabBreakpointLines(kind) {
  if (kind === 'nq') return (call('_nqGetBreakpointLines') ?? []).slice();
  return S.breakpoints.slice();
}

/** Toggles one breakpoint line of an editor and redraws it. */
export function _setBreakpointLine(kind, line) {
  const next = toggledLines(_getTabBreakpointLines(kind), line);
  if (kind === 'nq') {
    // an Orvane source's breakpoints are no part of its text: the document stays as saved
    call('_nqSetBreakpointLines', next);
    call('_nqRedraw');
    return;
  }
  S.breakpoints = next;
  call('markTabDirty');
  _expertUpdateLineNumbers();
}

export const _expertGetBreakpointLines = () => S.breakpoints.slice();

export function _expertSetBreakpointLines(lines) {
  S.breakpoints = toggledLines((Array.isArray(lines) ? lines : []).filter(Number.isInteger), NaN);
  if (isEditorShown()) _expertUpdateLineNumbers();
}

// ---------- validation ----------

/** Sets the status line's text and type ("ok" or "error"). */
export function _expertSetStatus(text, type) {
  const status = byId('expert-status');
  if (!status) return;
  status.textContent = String(text ?? '');
  status.className = `expert-status${type ? ` expert-status--${type}` : ''}`;
}

/**
 * Tells the user what came of their action on the file (saved, not loaded, not
 * saved). A check still waiting runs first, so that its status does not come over it.
 */
export function _expertTell(text, type) {
  if (S.parseTimer !== null) {
    clearTimeout(S.parseTimer);
    runValidation();
  }
  _expertSetStatus(text, type);
}

function scheduleValidation() {
  if (!isEditorShown()) return;
  clearTimeout(S.parseTimer);
  S.parseTimer = setTimeout(runValidation, VALIDATE_DELAY_MS);
}

/** Schedules a validation 350 ms from now (the pending one is dropped); only while the editor is shown. */
export function _expertValidate() {
  if (!isEditorShown()) return;
  _expertApplyHighlight();
  scheduleValidation();
}

const basicSysOn = () => pageSetting('basicSys');

/** Validates the source now: error marks, status and the panes that show the program. */
export function runValidation() {
  S.parseTimer = null;
  try {
    const text = _expertGetSourceText();
    const lineCount = sourceLineCount();
    if (lineCount > LIVE_CHECK_MAX_LINES) {
      S.errorLines = new Set();
      _expertSetStatus(tf('expertTooLargeToCheck', { lines: lineCount }), 'error');
      return;
    }
    const f = field();
    const caret = isTextField(f) ? positionMap().toSource(f.selectionStart) : -1;
    const transient = caret >= 0 ? _expertGetTransientTypingSourceLine(text, caret) : -1;
    const blocks = _expertBuildProgramFromText(text, getProgram());
    S.blocks = { source: text, count: blocks.length };
    const ownSys = _getEmbeddedBasicSysAddress(blocks);
    if (ownSys !== S.ownSys) {
      S.ownSys = ownSys;
      renderExpertOriginInfo();
    }
    const errors = assembleForErrors(blocks, { basicSys: basicSysOn(), withLayout: (layout) => call('renderMemoryMap', getMemoryUsage(layout)) })
      .filter((e) => e.line !== transient);
    const next = new Set(errors.map((e) => e.line).filter(Number.isInteger));
    const changed = next.size !== S.errorLines.size || [...next].some((l) => !S.errorLines.has(l));
    S.errorLines = next;
    if (changed) _expertApplyHighlight();
    const status = validationStatus(errors, blocks.length);
    _expertSetStatus(status.text, status.type);
    call('_expertRenderSidePanes');
    call('_expertRenderSymbols');
  } catch (err) {
    _expertSetStatus(String(err?.message ?? err), 'error');
  }
}

export const _expertGetErrorLines = () => [...S.errorLines];

// ---------- status bar: origin, cursor, caret ----------

/** The origin text of the status bar. */
export function renderExpertOriginInfo() {
  const info = byId('expert-origin-info');
  if (!info) return;
  const { text, warn } = originInfoText(_expertGetSourceText(), basicSysOn(), S.ownSys);
  info.textContent = text;
  info.className = `expert-origin-info${warn ? ' expert-origin-info--warn' : ''}`;
}

/** Cursor status and the region around the caret. */
export function _expertUpdateCursor() {
  const f = field();
  const pos = byId('expert-cursor-pos');
  if (!isTextField(f)) return;
  updateRegionHighlight();
  if (pos) {
    const starts = positionMap().displayStarts;
    const line = lineOfPos(starts, f.selectionStart);
    const col = f.selectionStart - starts[line];
    const region = editorSettings.expertRegionSelectionEnabled && S.region ? `  ·  ${S.region.name}` : '';
    bindText(pos, ['text'], 'editorCursorPosRegion', { line: line + 1, col: col + 1, region });
  }
  if (editorSettings.expertPaletteSyncEnabled) {
    const m = positionMap();
    const line = lineOfPos(m.displayStarts, f.selectionStart);
    const entry = paletteEntryForLine(S.display.slice(m.displayStarts[line], m.displayStarts[line + 1] ?? S.display.length));
    // the palette shows the catalogue entry of the caret's line
    if (entry) showPaletteEntry(entry);
  }
  _expertUpdateCaret();
}

function showPaletteEntry({ mnemonic, category }) {
  const categories = byId('category-select');
  const mnemonics = byId('mnemonic-select');
  if (!categories || !mnemonics) return;
  if (categories.value !== category) {
    categories.value = category;
    call('syncMnemonicMenu');
  }
  if (mnemonics.value !== mnemonic && [...mnemonics.options].some((o) => o.value === mnemonic)) {
    mnemonics.value = mnemonic;
    call('syncAddressingModes');
  }
  call('_highlightPaletteItemByMnemonic', mnemonic, 'auto');
}

// key release, click and selection change come in bursts: one update a frame
let cursorFrame = 0;
function scheduleCursorUpdate() {
  if (cursorFrame) return;
  const raf = globalThis.requestAnimationFrame ?? ((fn) => setTimeout(fn, 16));
  cursorFrame = raf(() => {
    cursorFrame = 0;
    _expertUpdateCursor();
  });
}

/** The field's own caret is the visible one: the drawn caret stays hidden. */
export function _expertUpdateCaret() {
  placeCaret(byId('expert-caret'), SURFACE_OPTIONS.text, { field: field() });
}

/** Selects a source line (through the projection) and scrolls it a third down the view. */
export function _expertGotoSourceLine(line, options = {}) {
  const f = field();
  if (!isTextField(f)) return false;
  const lines = sourceLines();
  const n = Math.max(0, Math.min(Number.isInteger(line) ? line : 0, lines.length - 1));
  const starts = lineStarts(S.source);
  const start = starts[n];
  const end = start + lines[n].replace(/\s+$/, '').length;
  const m = positionMap();
  f.setSelectionRange(m.toDisplay(start), m.toDisplay(end));
  if (options?.focus !== false) f.focus();
  const { lineHeight, padding } = metrics();
  const d = Math.max(0, _expertSourceLineToVisibleLine(S.projection, n));
  f.scrollTop = Math.max(0, padding + d * lineHeight - f.clientHeight / 3);
  forgetFieldView();
  _expertUpdateCursor();
  return true;
}

// ---------- zoom ----------

/** Applies the font size: line height, field, overlay and gutter, fold buttons. */
export function _applyExpertFontSize() {
  const wrap = byId('expert-editor-wrap');
  if (!wrap) return;
  const size = editorSettings.expertFontSize;
  wrap.style.setProperty('--expert-font-size', `${size}px`);
  wrap.style.setProperty('--expert-line-height', `${Math.round(1.6 * size)}px`);
  forgetMetrics();
  forgetFieldView();
  S.foldKey = '';
  S.gutterRendered.key = '';
  _expertUpdateRegionFolds();
}

/** Zooms by `delta` px within 8..28, then saves the settings. */
export function _expertZoom(delta) {
  const size = Math.min(28, Math.max(8, (editorSettings.expertFontSize || 13.44) + delta));
  editorSettings.expertFontSize = size;
  _applyExpertFontSize();
  _expertApplyHighlight();
  _expertUpdateLineNumbers();
  saveUiSettings();
}

// ---------- completion ----------

const popup = new CompletionPopup({
  id: 'expert-ac', className: 'expert-autocomplete', rowClass: 'expert-ac-item',
  onPick: (item) => insertCompletion(item.value, item.kind),
});

export const _expertAcVisible = () => popup.visible;

export function _expertAcHide() {
  popup.hide();
}

function caretLineBefore() {
  const at = field().selectionStart;
  const start = S.display.lastIndexOf('\n', at - 1) + 1;
  return { start, before: S.display.slice(start, at) };
}

/** Shows the completion entries for the text before the caret, or hides the list. */
export function _expertAcUpdate() {
  const f = field();
  if (!editorSettings.expertAutocompleteEnabled || !isTextField(f) || f.selectionStart !== f.selectionEnd) {
    _expertAcHide();
    return;
  }
  const items = completionEntries(caretLineBefore().before, S.display);
  if (!items) {
    _expertAcHide();
    return;
  }
  placeAcList(popup.show(items), f);
}

function placeAcList(list, f) {
  const rect = f.getBoundingClientRect();
  const { lineHeight, padding } = metrics();
  const linesBefore = lineOfPos(positionMap().displayStarts, f.selectionStart);
  const lineTop = rect.top + padding + linesBefore * lineHeight - f.scrollTop;
  list.style.visibility = 'hidden';
  const width = list.offsetWidth || 220;
  const height = list.offsetHeight || 200;
  let x = rect.left + 8;
  let y = lineTop + lineHeight + 4;
  const win = globalThis.window ?? globalThis;
  if (x + width > win.innerWidth - 8) x = win.innerWidth - width - 8;
  if (y + height > win.innerHeight - 8) y = lineTop - height - 2;
  list.style.left = `${x}px`;
  list.style.top = `${Math.max(8, y)}px`;
  list.style.visibility = '';
}

/** Moves the active entry by `dir` with wrap-around. */
export function _expertAcMove(dir) {
  popup.move(dir);
}

/** Accepts the active entry (the first when none is active); true when something was inserted. */
export function _expertAcCommit() {
  const item = popup.chosen();
  return item ? insertCompletion(item.value, item.kind) : false;
}

function insertCompletion(value, kind) {
  const f = field();
  const { start, before } = caretLineBefore();
  const edit = completionEdit(before, value, kind);
  if (!edit) return false;
  f.setSelectionRange(start + edit.from, f.selectionStart);
  insertByCommand(edit.insert);
  _expertAcHide();
  return true;
}

// ---------- formatter and line comments ----------

/** Formats the whole source; says so when nothing changes. */
export function _expertFormatSource() {
  try {
    const f = field();
    const source = _expertGetSourceText();
    const result = formatSource(source);
    if (result === source) {
      _expertSetStatus(t('alreadyFormatted'), 'ok');
      return;
    }
    const m = positionMap();
    const selStart = Math.min(m.toSource(f.selectionStart), result.length);
    const selEnd = Math.min(m.toSource(f.selectionEnd), result.length);
    S.source = result;
    sourceChanged();
    _expertRefreshProjection(selStart, selEnd);
    call('markTabDirty');
    _expertApplyHighlight();
    _expertUpdateRegionFolds();
    scheduleValidation();
    _expertSetStatus(t('formatted'), 'ok');
  } catch (err) {
    _expertSetStatus(`${t('formatError')}: ${err?.message ?? err}`, 'error');
  }
}

/** Comments (or uncomments) the selected lines of the field. */
export function _expertApplyLineComment(uncomment) {
  const f = field();
  if (!isTextField(f)) return;
  const text = f.value;
  const r = _expertEditLineComments(text, f.selectionStart, f.selectionEnd, uncomment);
  const from = r.selectionStart;
  const oldTo = text.length - (r.text.length - r.selectionEnd);
  f.setSelectionRange(from, oldTo);
  insertByCommand(r.text.slice(from, r.selectionEnd));
  f.setSelectionRange(from, r.selectionEnd);
}

// ---------- find ----------

function setToggleLook(button, on) {
  button.classList.toggle('expert-hl-toggle--on', on);
  button.setAttribute('aria-pressed', String(on));
}

function scrollToDisplayPos(pos) {
  const f = field();
  const { lineHeight, padding } = metrics();
  const line = lineOfPos(positionMap().displayStarts, pos);
  f.scrollTop = Math.max(0, padding + line * lineHeight - f.clientHeight / 2);
  forgetFieldView();
}

function renderFindCounter() {
  const counter = byId('expert-find-counter');
  if (!counter) return;
  const { term, matches, idx } = S.find;
  counter.textContent = findCounterText(term, matches, idx, currentLanguage());
  counter.classList.toggle('expert-find-counter--none', Boolean(term) && !matches.length);
}

/** Opens the find bar with the selection as term (when short and on one line). */
export function _expertFindOpen() {
  const bar = byId('expert-find-bar');
  const input = byId('expert-find-input');
  const f = field();
  if (!bar || !input || !isTextField(f)) return;
  S.find.visible = true;
  bar.hidden = false;
  const button = byId('expert-find-btn');
  if (button) setToggleLook(button, true);
  const selected = f.value.slice(f.selectionStart, f.selectionEnd);
  if (selected.length >= 1 && selected.length <= 79 && !selected.includes('\n')) input.value = selected;
  input.focus();
  input.select();
  _expertFindExecute();
}

/** Closes the find bar and forgets its term and matches. */
export function _expertFindClose() {
  const bar = byId('expert-find-bar');
  if (bar) bar.hidden = true;
  const button = byId('expert-find-btn');
  if (button) setToggleLook(button, false);
  Object.assign(S.find, { visible: false, term: '', matches: [], idx: -1 });
  renderFindCounter();
  _expertApplyHighlight();
  field()?.focus();
}

/** Searches the displayed text for the input's term; selects and centres the first match. */
export function _expertFindExecute() {
  const input = byId('expert-find-input');
  const f = field();
  if (!input || !isTextField(f)) return;
  S.find.term = input.value;
  S.find.matches = findMatches(f.value, S.find.term);
  S.find.idx = S.find.matches.length ? 0 : -1;
  if (S.find.idx === 0) {
    const m = S.find.matches[0];
    f.setSelectionRange(m.start, m.end);
    scrollToDisplayPos(m.start);
  }
  renderFindCounter();
  _expertApplyHighlight();
}

/** Goes to the next (1) or previous (-1) match, wrapping around. */
export function _expertFindNavigate(dir) {
  const { matches } = S.find;
  const f = field();
  if (!matches.length || !isTextField(f)) return;
  S.find.idx = (S.find.idx + dir + matches.length) % matches.length;
  const m = matches[S.find.idx];
  // the focus stays in the find bar: a second Enter must not type over the selected match
  f.setSelectionRange(m.start, m.end);
  scrollToDisplayPos(m.start);
  renderFindCounter();
  _expertApplyHighlight();
}

// ---------- keys and events ----------

function onKeyDown(ev) {
  const mod = ev.ctrlKey || ev.metaKey;
  const key = String(ev.key);
  if (mod && key.toLowerCase() === 'f' && !ev.altKey) {
    ev.preventDefault();
    _expertFindOpen();
    return;
  }
  if (mod && (key === '/' || key === '?' || ev.code === 'Slash')) {
    ev.preventDefault();
    _expertApplyLineComment(ev.shiftKey);
    return;
  }
  // The field's own undo and redo, run here so that every platform key path
  // reaches them; with lines hidden they are refused, since the field's history
  // holds displayed texts and would write them over the wrong lines.
  const history = historyCommand(ev);
  if (history) {
    ev.preventDefault();
    if (S.projection.active) return;
    globalThis.document.execCommand(history);
    return;
  }
  if (key === 'Escape' && S.find.visible) {
    ev.preventDefault();
    _expertFindClose();
    return;
  }
  if (_expertAcVisible()) {
    if (key === 'ArrowDown' || key === 'ArrowUp') {
      ev.preventDefault();
      _expertAcMove(key === 'ArrowDown' ? 1 : -1);
      return;
    }
    if (key === 'Enter' || key === 'Tab') {
      if (_expertAcCommit()) ev.preventDefault();
      return;
    }
    if (key === 'Escape') {
      ev.preventDefault();
      _expertAcHide();
      return;
    }
  }
  if (key === 'Tab' && !mod && !ev.altKey && !ev.shiftKey) {
    ev.preventDefault();
    insertByCommand('  ');
  }
}

function onFindKey(ev) {
  if (ev.key === 'Enter') {
    ev.preventDefault();
    _expertFindNavigate(ev.shiftKey ? -1 : 1);
  } else if (ev.key === 'Escape') {
    ev.preventDefault();
    _expertFindClose();
  }
}

// ---------- the source as a whole ----------

function resetView() {
  S.rendered.reset();
  S.gutterRendered.key = '';
  S.foldKey = '';
}

/** Replaces the source (a tab restored, a file loaded): view, folds, origin and validation follow. */
export function _expertSetSourceText(text) {
  S.source = String(text ?? '').replace(/\r\n?/g, '\n');
  sourceChanged();
  S.errorLines = new Set();
  S.region = null;
  // the status spoke of the text before
  _expertSetStatus('', '');
  resetView();
  S.projection = identityProjection(sourceLineCount());
  // the field is written whatever it holds
  S.display = null;
  _expertRefreshProjection();
  if (!isEditorShown()) return;
  _expertApplyHighlight();
  _expertUpdateRegionFolds();
  renderExpertOriginInfo();
  scheduleValidation();
}

/** Empties the editor. */
export function _expertClearSource() {
  _expertSetSourceText('');
}

/**
 * Fills the editor with the program written out, then reads the program back
 * from that text, so the program always says what the text says (and the
 * blocks carry the source lines the caret and the breakpoints map to).
 */
export function _expertSyncFromProgram() {
  _expertAcHide();
  const before = getProgram();
  _expertSetSourceText(_expertProgramText(before));
  // an empty program writes an empty text, which would read back as one blank line
  const blocks = before.length > 0 ? _expertBuildProgramFromText(S.source, before) : [];
  if (blocks.length > 0) {
    setProgram(blocks);
    parseUserMacros();
    S.blocks = { source: S.source, count: blocks.length };
  }
  S.foldKey = '';
  _expertRefreshProjection();
  if (!isEditorShown()) return;
  _expertApplyHighlight();
  _expertUpdateRegionFolds();
}

/** The source line (0-based) of the field's caret, through the folded view. */
export function _expertCaretSourceLine() {
  return caretSourceLine();
}

/** Shows or hides the editor's panel. */
export function showTextEditorPanel(on) {
  const panel = byId('expert-panel');
  if (!panel) return;
  panel.hidden = !on;
  globalThis.document.body.classList.toggle('expert-mode', Boolean(on));
  if (!on) {
    clearTimeout(S.parseTimer);
    _expertAcHide();
    return;
  }
  forgetMetrics();
  forgetFieldView();
  _applyExpertFontSize();
  _expertApplyLineNumbers();
  _expertRefreshProjection();
  resetView();
  _expertApplyHighlight();
  _expertUpdateRegionFolds();
  renderExpertOriginInfo();
  _expertUpdateCursor();
  scheduleValidation();
}

// ---------- wiring ----------

function bindToolbar(doc) {
  const on = (id, fn) => doc.getElementById(id)?.addEventListener('click', fn);
  on('expert-region-fold-all-btn', () => {
    _expertToggleAllRegions();
    field()?.focus();
  });
  on('expert-breakpoints-btn', () => {
    editorSettings.expertLineNumbers = true;
    _expertApplyLineNumbers();
    setToggleLook(doc.getElementById('expert-breakpoints-btn'), true);
  });
  on('expert-find-btn', () => (S.find.visible ? _expertFindClose() : _expertFindOpen()));
  on('expert-zoom-in-btn', () => _expertZoom(1));
  on('expert-zoom-out-btn', () => _expertZoom(-1));
  on('expert-format-btn', _expertFormatSource);
  on('expert-find-prev', () => _expertFindNavigate(-1));
  on('expert-find-next', () => _expertFindNavigate(1));
  on('expert-find-close', _expertFindClose);
}

/** Wires the field, the overlay's companions and the find bar. */
export function setupTextEditorView(doc = globalThis.document) {
  const f = doc.getElementById('expert-editor');
  if (!isTextField(f)) return;
  f.placeholder = t('expertEditorPlaceholder');
  f.addEventListener('beforeinput', onBeforeInput);
  f.addEventListener('input', onInput);
  f.addEventListener('blur', () => {
    setTimeout(_expertAcHide, 0);
    _expertUpdateCaret();
  });
  f.addEventListener('keydown', onKeyDown);
  for (const type of ['keyup', 'click', 'select', 'focus']) f.addEventListener(type, scheduleCursorUpdate);
  f.addEventListener('scroll', onScroll);
  doc.addEventListener('selectionchange', () => {
    if (doc.activeElement === f) scheduleCursorUpdate();
  });
  doc.addEventListener('pointerdown', (ev) => {
    if (!_expertAcVisible()) return;
    if (ev.target === f || popup.el.contains(ev.target)) return;
    _expertAcHide();
  }, true);
  doc.getElementById('expert-region-folds')?.addEventListener('mousedown', onFoldPress);
  doc.getElementById('expert-line-numbers')?.addEventListener('mousedown', onGutterPress);
  const input = doc.getElementById('expert-find-input');
  input?.addEventListener('input', _expertFindExecute);
  input?.addEventListener('keydown', onFindKey);
  bindToolbar(doc);
  globalThis.addEventListener?.('resize', () => {
    forgetFieldView();
    if (isEditorShown()) _expertApplyHighlight();
  });
}

/** The module's state, for tests. */
export const _expertViewState = () => ({ source: S.source, projection: S.projection, display: S.display, errors: [...S.errorLines], breakpoints: S.breakpoints.slice() });
