// The text editor on the page: a transparent text field over a highlighted
// copy of its lines. The field shows the source, or with folded regions a
// projection of it; every edit is mirrored into the full source. The DOM is
// derived from the editor's state on every change; only the lines in and near
// the viewport are written into the overlay and the gutter, so a keystroke
// costs the same in a short and a long source. This module holds the edit
// chain, the checks, the status line and the wiring; the state and measures
// are in view-state.js, the drawing in overlay.js, and folds, completion and
// find in modules of their own.

import { getProgram, setProgram } from '../model/state.js';
import { parseUserMacros } from '../model/user-macros.js';
import { call } from '../shell/hooks.js';
import { editorOf } from '../shell/editors.js';
import { t, tf } from '../shell/i18n-lookup.js';
import { bindText } from '../shell/bound-texts.js';
import { pageState, pageSetting } from '../shell/page-state.js';
import { _expertBuildProgramFromText, _expertBuildProgramFromTextInSteps } from './rebuild.js';
import { _expertProgramText } from './writer.js';
import {
  PositionMap, identityProjection, editedProjection, fieldEdit, editedLineStarts, isReplayedInput, editRange, editTouchesHidden, overwriteVisibleLines, _expertSourceLineToVisibleLine,
  lineStarts, lineOfPos,
} from './projection.js';
import { formatSource, _expertEditLineComments, paletteEntryForLine } from './aids.js';
import {
  assemblySteps, _expertGetTransientTypingSourceLine, shiftErrorLines, shiftBreakpointLines, validationStatus, toggledLines, blockCountOf,
  blockCountAfterChange, blockCountAfterEdit, blockCounter,
} from './checks.js';
import { editBlockLimitText, editGrowthLimitText } from './limits.js';
import { originInfoText } from './origin-line.js';
import { _getEmbeddedBasicSysAddress } from '../asm/prg.js';
import { SURFACE_OPTIONS, placeCaret, historyCommand } from './surface.js';
import { saveUiSettings } from '../shell/settings.js';
import {
  OVERSCAN, S, byId, field, isTextField, isEditorShown, metrics, forgetMetrics, sourceChanged, sourceLines, sourceLineCount,
  positionMap, _expertRefreshProjection, forgetFieldView, visibleRange, caretSourceLine, insertByCommand,
} from './view-state.js';
import { setToggleLook } from './pane-controls.js';
import { _expertApplyHighlight, syncScroll, _expertApplyLineNumbers, _expertUpdateLineNumbers } from './overlay.js';
import {
  REGION_WORD, editMovesFolds, wordDeleteAtFold, unfoldForEdit, updateRegionHighlight, _expertUpdateRegionFolds, onFoldPress,
  _expertToggleAllRegions, carryRegionRows,
} from './folds.js';
import { popup, _expertAcVisible, _expertAcHide, _expertAcUpdate, _expertAcMove, _expertAcCommit } from './completion.js';
import { _expertFindOpen, _expertFindClose, _expertFindExecute, _expertFindNavigate } from './find.js';

// the editor's parts, reached through this module by the rest of the page
export { isEditorShown, _expertRefreshProjection } from './view-state.js';
export { _expertApplyHighlight, _expertApplyLineNumbers, _expertUpdateLineNumbers } from './overlay.js';
export { _expertResetRegionHighlight, _expertUpdateRegionFolds, _expertToggleAllRegions } from './folds.js';
export { _expertAcVisible, _expertAcHide, _expertAcUpdate, _expertAcMove, _expertAcCommit } from './completion.js';
export { _expertFindOpen, _expertFindClose, _expertFindExecute, _expertFindNavigate } from './find.js';

const VALIDATE_DELAY_MS = 350;
// Beyond this the rebuild and assembly of a pause in typing take seconds, and
// the page would stop answering: such a source is checked when it is built.
const LIVE_CHECK_MAX_LINES = 40000;



/** The full source. It is kept up to date with every edit, so it also holds what the field cannot (a NUL). */
export function _expertGetSourceText() {
  const f = field();
  // the field changed by code without telling: take its lines first
  if (isTextField(f) && isEditorShown() && f.value !== S.display) _expertSyncSourceTextFromEditor();
  return S.source;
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
  const startLine = m.sourceLineOf(sourceStart);
  const endLine = m.sourceLineOf(sourceEnd);
  return {
    inputType: String(inputType ?? ''),
    data: data ?? '',
    displayStart: ds,
    displayEnd: de,
    displayLength: S.display.length,
    sourceStart,
    sourceEnd,
    lineCount: m.sourceStarts.length,
    startLine,
    endLine,
    // the lines the edit starts and ends in, as they were
    touched: m.source.slice(m.sourceStarts[startLine], m.sourceStarts[endLine + 1] ?? m.source.length),
    map: m,
  };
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
// (the check after a pause in typing, a program written out, the count made
// after an open), followed through the edits since; counted here only when
// no reading was made, or the count after the open is not done yet
function sourceBlockCount() {
  if (S.blocks?.source !== S.source) {
    const count = S.counting?.text === S.source ? S.counting.count(() => true) : blockCountOf(S.source);
    S.blocks = { source: S.source, count };
    S.counting = null;
  }
  return S.blocks.count;
}

// Work spread over tasks while the page is idle: a task works for at most
// this long, so that a key pressed meanwhile waits no longer.
const STEP_MS = 8;
const withinStep = () => {
  const end = globalThis.performance.now() + STEP_MS;
  return () => globalThis.performance.now() < end;
};

// The blocks of an opened text are counted a few lines at a time while the
// page is idle, so the first key typed into it costs what any other does.
function prepareBlockCount() {
  clearTimeout(S.countTimer);
  S.countTimer = null;
  const text = S.source;
  if (S.blocks?.source === text) return;
  const counting = { text, count: blockCounter(text) };
  S.counting = counting;
  const step = () => {
    S.countTimer = null;
    if (S.counting !== counting) return;
    // an edit came first (its key finished the count, which now follows the edits), or a reading counted them
    const count = S.source !== text || S.blocks?.source === text ? undefined : counting.count(withinStep());
    if (count === null) {
      S.countTimer = setTimeout(step, 0);
      return;
    }
    if (count !== undefined) S.blocks = { source: text, count };
    S.counting = null;
  };
  S.countTimer = setTimeout(step, 0);
}

// An insertion that would make the text longer than the editor holds, or the
// program hold more blocks than a program file holds, is not made, and the
// status says why: saved, such a text could never be opened again.
function editFitsProgram(inputType, data, meta) {
  if (!inputType.startsWith('insert')) return true;
  const insert = inputType === 'insertLineBreak' || inputType === 'insertParagraph' ? '\n' : String(data).replace(/\r\n?/g, '\n');
  const from = Math.min(meta.sourceStart, meta.sourceEnd);
  const to = Math.max(meta.sourceStart, meta.sourceEnd);
  let refusal = editGrowthLimitText(sourceLineCount(), S.source.length, S.source.slice(from, to), insert);
  if (!refusal) {
    const count = blockCountAfterEdit(S.source, sourceBlockCount(), from, to, insert);
    refusal = editBlockLimitText(count);
    // the count of the text this edit makes, for the input that follows it
    meta.blocksAfter = { source: S.source, from, to, insert, count };
  }
  if (!refusal) return true;
  // a check still waiting for the edits before would put its status over the refusal
  clearTimeout(S.parseTimer);
  S.parseTimer = null;
  _expertSetStatus(refusal, 'error');
  return false;
}


function onInput() {
  if (!isEditorShown()) return;
  const meta = S.pending;
  S.pending = null;
  const before = S.source;
  const caret = _expertSyncSourceTextFromEditor(meta);
  if (S.breakpoints.length) followBreakpoints(before, meta, caret);
  const edited = followEdit(before, meta, caret);
  if (meta) {
    const shifted = shiftErrorLines(S.errorLines, meta, sourceLineCount());
    S.errorLines = shifted;
  }
  // lines that came or went beside the region lines move the folds below them, nothing else
  if (edited && !edited.regions) carryRegionRows(before, edited);
  const foldsMayMove = editMovesFolds(meta);
  // typing inside a line cannot change which lines are hidden, nor lines that come or go beside the
  // region lines: the projection stands, or was carried with the map
  const carried = edited && !edited.regions && S.map?.source === S.source;
  if (carried && !S.projection.active) {
    S.projection = identityProjection(sourceLineCount());
    S.map = new PositionMap(S.source, S.display, S.projection, S.map.sourceStarts);
  } else if (!carried && (foldsMayMove || !S.projection.active)) {
    _expertRefreshProjection(caret ? caret.start : null, caret ? caret.end : null);
  }
  afterEdit(foldsMayMove);
}

// The line starts and the block count of the text before, carried through
// the field's edit: only the lines it touched are read. Returns the source
// lines the edit replaced, how many it added, and whether a region line was
// among them or among the lines it made (null when the edit is not known).
function followEdit(before, meta, caret) {
  const counted = S.blocks?.source === before;
  const edit = meta && caret && meta.map.source === before
    ? fieldEdit(before, S.source, Math.min(meta.sourceStart, meta.sourceEnd), caret.start) : null;
  const edited = edit ? editedLines(before, meta.map.sourceStarts, edit) : null;
  if (edit) S.map = carriedMap(meta, edit, edited);
  if (counted) {
    const known = meta?.blocksAfter;
    const count = known && edit && known.source === before && known.from === edit.from && known.to === edit.to && known.insert === edit.insert
      ? known.count
      : edit ? blockCountAfterEdit(before, S.blocks.count, edit.from, edit.to, edit.insert) : blockCountAfterChange(before, S.blocks.count, S.source);
    S.blocks = { source: S.source, count };
  }
  return edited;
}

// The breakpoints move with the lines they were set on, as the error marks do.
function followBreakpoints(before, meta, caret) {
  const edit = meta && caret && meta.map.source === before
    ? fieldEdit(before, S.source, Math.min(meta.sourceStart, meta.sourceEnd), caret.start) : null;
  if (edit) S.breakpoints = shiftBreakpointLines(S.breakpoints, before, meta.map.sourceStarts, edit);
}

function editedLines(before, starts, edit) {
  const first = lineOfPos(starts, edit.from);
  const last = lineOfPos(starts, edit.to);
  let added = 0;
  for (let i = edit.insert.indexOf('\n'); i !== -1; i = edit.insert.indexOf('\n', i + 1)) added++;
  const from = starts[first];
  const to = starts[last + 1] ?? before.length;
  const regions = REGION_WORD.test(before.slice(from, to)) || REGION_WORD.test(S.source.slice(from, to + S.source.length - before.length));
  return { first, last, delta: added - (last - first), regions };
}

// The position map after the edit, from the one the edit was made against.
// With lines hidden the displayed text's line starts are carried through the
// field's own edit as well, and an edit that adds or removes lines beside
// the region lines carries the folded view: the lines below keep what they
// were. Any other edit of lines is followed by a new projection, which makes
// its map afresh.
function carriedMap(meta, edit, edited) {
  const lineCount = meta.map.sourceStarts.length;
  const sourceStarts = editedLineStarts(meta.map.sourceStarts, edit);
  if (!S.projection.active) return new PositionMap(S.source, S.display, S.projection, sourceStarts);
  const shown = meta.map.display;
  const f = field();
  const displayEdit = shown !== null && S.display !== shown
    ? fieldEdit(shown, S.display, Math.min(meta.displayStart, meta.displayEnd), f.selectionStart) : null;
  if (!displayEdit) return null;
  if (displayEdit.insert.includes('\n') || shown.slice(displayEdit.from, displayEdit.to).includes('\n')) {
    if (edited.regions || meta.map.projection !== S.projection || sourceStarts.length - lineCount !== edited.delta) return null;
    S.projection = editedProjection(S.projection, edited.first, edited.last, edited.delta);
  } else if (sourceStarts.length !== lineCount) {
    return null;
  }
  return new PositionMap(S.source, S.display, S.projection, sourceStarts, editedLineStarts(meta.map.displayStarts, displayEdit));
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



function onScroll() {
  forgetFieldView();
  syncScroll();
  const total = positionMap().displayStarts.length;
  const { first, last } = visibleRange(total);
  const r = S.rendered;
  // redraw once the viewport leaves the written lines
  if (first < r.first || last > r.last || (first > r.first + OVERSCAN / 2 && r.first >= 0) || last < r.last - OVERSCAN / 2) {
    _expertApplyHighlight();
    _expertUpdateRegionFolds();
  } else if (pageState.editorSettings.expertLineNumbers) {
    _expertUpdateLineNumbers();
  }
  _expertAcHide();
  _expertUpdateCaret();
  editorOf('expert')?.drawMinimap();
}

// ---------- region around the caret, folds and fold-all ----------



// ---------- gutter ----------


function onGutterPress(ev) {
  const button = ev.target.closest?.('.bp-toggle');
  if (!button) return;
  ev.preventDefault();
  _setBreakpointLine('expert', Number(button.dataset.line));
}

// ---------- breakpoints ----------

/** The breakpoint lines of an editor: "nq" the Orvane editor's, anything else the text editor's. */
export function _getTabBreakpointLines(kind) {
  if (kind === 'nq') return (editorOf('nq')?.breakpointLines() ?? []).slice();
  return S.breakpoints.slice();
}

/** Toggles one breakpoint line of an editor and redraws it. */
export function _setBreakpointLine(kind, line) {
  const next = toggledLines(_getTabBreakpointLines(kind), line);
  if (kind === 'nq') {
    // an Orvane source's breakpoints are no part of its text: the document stays as saved
    editorOf('nq')?.setBreakpointLines(next);
    editorOf('nq')?.redraw();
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
  S.parseTimer = setTimeout(validateInSteps, VALIDATE_DELAY_MS);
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
  const steps = checkSteps();
  while (!steps.next().done);
}

// After a pause in typing the check runs in tasks of a few milliseconds
// each (the reading of the text, the assembly in parts, the marks and the
// panes), so that a key pressed meanwhile waits for one of them only; an
// edit in between drops the rest, and its own check follows its pause.
function validateInSteps() {
  const steps = checkSteps();
  const step = () => {
    S.parseTimer = null;
    const more = withinStep();
    do if (steps.next().done) return;
    while (more());
    S.parseTimer = setTimeout(step, 0);
  };
  step();
}

// The check of the text as steps: the text read and assembled a part at a
// time, then its problems shown, then the panes. A text changed between two
// steps (by code that asked for no check) is checked again from the start.
function* checkSteps() {
  const read = yield* readForValidation();
  if (!read) return;
  if (read.stale) {
    yield* checkSteps();
    return;
  }
  const stale = () => read.text !== S.source;
  let errors;
  try {
    // the memory map names the addresses of the program file, as the block editor's does
    const assembly = assemblySteps(read.blocks, { basicSys: basicSysOn(), withUsage: (usage) => call('renderMemoryMap', usage) });
    for (;;) {
      yield;
      if (stale()) break;
      const r = assembly.next();
      if (r.done) {
        errors = r.value;
        break;
      }
    }
  } catch (err) {
    _expertSetStatus(String(err?.message ?? err), 'error');
    return;
  }
  if (!stale()) yield;
  if (stale()) {
    yield* checkSteps();
    return;
  }
  try {
    showValidation(read, errors);
    yield;
    editorOf('expert')?.renderSidePanes();
    yield;
    call('_expertRenderSymbols');
  } catch (err) {
    _expertSetStatus(String(err?.message ?? err), 'error');
  }
}

// The program read from the text, in steps; null when the text is not
// checked, or not read; "stale" when the text changed meanwhile.
function* readForValidation() {
  try {
    const text = _expertGetSourceText();
    const lineCount = sourceLineCount();
    if (lineCount > LIVE_CHECK_MAX_LINES) {
      S.errorLines = new Set();
      _expertSetStatus(tf('expertTooLargeToCheck', { lines: lineCount }), 'error');
      return null;
    }
    const f = field();
    const caret = isTextField(f) ? positionMap().toSource(f.selectionStart) : -1;
    const transient = caret >= 0 ? _expertGetTransientTypingSourceLine(text, caret) : -1;
    const building = _expertBuildProgramFromTextInSteps(text, getProgram());
    let blocks;
    for (let r = building.next(); ; r = building.next()) {
      if (r.done) {
        blocks = r.value;
        break;
      }
      yield;
      if (S.source !== text) return { stale: true };
    }
    S.blocks = { source: text, count: blocks.length };
    const ownSys = _getEmbeddedBasicSysAddress(blocks);
    if (ownSys !== S.ownSys) {
      S.ownSys = ownSys;
      renderExpertOriginInfo();
    }
    return { text, transient, blocks };
  } catch (err) {
    _expertSetStatus(String(err?.message ?? err), 'error');
    return null;
  }
}

// The problems of the assembled program: error marks and status.
function showValidation({ transient, blocks }, found) {
  const errors = found.filter((e) => e.line !== transient);
  const next = new Set(errors.map((e) => e.line).filter(Number.isInteger));
  const changed = next.size !== S.errorLines.size || [...next].some((l) => !S.errorLines.has(l));
  S.errorLines = next;
  if (changed) _expertApplyHighlight();
  const status = validationStatus(errors, blocks.length);
  _expertSetStatus(status.text, status.type);
}

export const _expertGetErrorLines = () => [...S.errorLines];

// ---------- status bar: origin, cursor, caret ----------

/** The origin text of the status bar. */
export function renderExpertOriginInfo() {
  const info = byId('expert-origin-info');
  if (!info) return;
  const { text, warn } = originInfoText(_expertGetSourceText(), basicSysOn(), S.ownSys);
  // written only when it changes: every keystroke asks, and a write would restyle the status bar
  if (info.textContent !== text) info.textContent = text;
  const className = `expert-origin-info${warn ? ' expert-origin-info--warn' : ''}`;
  if (info.className !== className) info.className = className;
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
    const region = pageState.editorSettings.expertRegionSelectionEnabled && S.region ? `  ·  ${S.region.name}` : '';
    bindText(pos, ['text'], 'editorCursorPosRegion', { line: line + 1, col: col + 1, region });
  }
  if (pageState.editorSettings.expertPaletteSyncEnabled) {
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
  // a cursor move within the entry the palette shows (every keystroke) leaves the palette be
  const shown = byId('palette-list')?.querySelector('.palette-item--active')?.dataset.mnemonic;
  if (categories.value === category && mnemonics.value === mnemonic && shown === mnemonic) return;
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
    // a frame asked for by the text field before the block editor came back
    // (a slow frame) leaves the palette and the status bar be
    if (isEditorShown()) _expertUpdateCursor();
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
  const size = pageState.editorSettings.expertFontSize;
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
  const size = Math.min(28, Math.max(8, (pageState.editorSettings.expertFontSize || 13.44) + delta));
  pageState.editorSettings.expertFontSize = size;
  _applyExpertFontSize();
  _expertApplyHighlight();
  _expertUpdateLineNumbers();
  saveUiSettings();
}

// ---------- completion ----------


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
  prepareBlockCount();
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
    pageState.editorSettings.expertLineNumbers = true;
    _expertApplyLineNumbers();
    setToggleLook('expert-breakpoints-btn', true);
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
    if (!isEditorShown()) return;
    _expertApplyHighlight();
    _expertUpdateRegionFolds();
  });
}

/** The module's state, for tests. */
export const _expertViewState = () => ({ source: S.source, projection: S.projection, display: S.display, errors: [...S.errorLines], breakpoints: S.breakpoints.slice() });
