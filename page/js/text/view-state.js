// The text editor's state and what every part of it reads: the field, its
// measures, the source and the projection shown of it (with folded regions),
// the position maps between the two, and the lines near the viewport.

import { getProgram } from '../model/state.js';
import { pageState } from '../shell/page-state.js';
import { _expertStampRegionFoldSignatures } from './rebuild.js';
import { PositionMap, buildProjection, identityProjection, projectText } from './projection.js';
import { hiddenLinesOfText } from './regions.js';
import { SURFACE_OPTIONS, OverlayWriter, viewportLines, insertByCommand as insertText } from './surface.js';

// lines written above and below the viewport, so a small scroll needs no redraw
export const OVERSCAN = 40;

export const S = {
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
  // the count of the blocks of an opened text, made while the page is idle: its text and the counter
  counting: null,
  countTimer: null,
  codeEdit: false,
  rendered: new OverlayWriter(SURFACE_OPTIONS.text.spacerClass),
  gutterRendered: { first: -1, last: -1, key: '' },
  foldKey: '',
  // what a source's lines say of its regions (its region lines, the lines naming a region), read from
  // them once and carried through edits that touch none
  regionRows: null,
  // the region around the caret as last found, with what it was found from
  regionAround: null,
  // text: the displayed text the matches were found in
  find: { visible: false, term: '', matches: [], idx: -1, text: null },
};

export const byId = (id) => globalThis.document?.getElementById(id) ?? null;
export const field = () => byId('expert-editor');
export const isTextField = (f) => Boolean(f) && f.tagName === 'TEXTAREA';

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
export function metrics() {
  if (measured) return measured;
  measured = measureField();
  return measured;
}
export const forgetMetrics = () => {
  measured = null;
};

function measureField() {
  const f = field();
  const style = f ? globalThis.getComputedStyle(f) : null;
  const size = pageState.editorSettings.expertFontSize || 13.44;
  const lh = parseFloat(style?.lineHeight);
  const pad = parseFloat(style?.paddingTop);
  return { lineHeight: Number.isFinite(lh) && lh > 0 ? lh : Math.round(size * 1.6), padding: Number.isFinite(pad) ? pad : 16 };
}

// ---------- source, projection and position maps ----------

export function sourceChanged() {
  S.map = null;
  S.lines = null;
  S.lineCount = null;
}

export const sourceLines = () => (S.lines ??= S.source.split('\n'));

// the line count alone, without splitting the text
export function sourceLineCount() {
  if (S.map) return S.map.sourceStarts.length;
  if (S.lines) return S.lines.length;
  if (S.lineCount === null) {
    let n = 1;
    for (let i = S.source.indexOf('\n'); i !== -1; i = S.source.indexOf('\n', i + 1)) n++;
    S.lineCount = n;
  }
  return S.lineCount;
}

export function positionMap() {
  if (!S.map) S.map = new PositionMap(S.source, S.display, S.projection);
  return S.map;
}

/** The lines the field shows, read one at a time from the text the editor keeps: `{count, at(i)}`. */
export function displayLines() {
  const m = positionMap();
  const starts = m.displayStarts;
  const end = (i) => (i + 1 < starts.length ? starts[i + 1] - 1 : m.display.length);
  return { count: starts.length, at: (i) => m.display.slice(starts[i], end(i)) };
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
  const folded = pageState.editorSettings.expertHlEnabled && isEditorShown() ? foldedSignatures() : null;
  const hidden = folded ? hiddenLinesOfText(sourceLines(), folded) : null;
  const before = S.projection;
  const count = sourceLineCount();
  S.projection = hidden && hidden.size ? buildProjection(count, hidden) : identityProjection(count);
  const display = S.projection.active ? projectText(sourceLines(), S.projection) : S.source;
  const mappingChanged = before.active !== S.projection.active || before.displayToSource.length !== S.projection.displayToSource.length;
  // S.display mirrors the field: every write goes through here, every edit is read into it
  const previous = S.display;
  S.display = display;
  // with nothing hidden the source's line starts, when known, serve the new map
  const starts = !S.projection.active && S.map?.source === S.source ? S.map.sourceStarts : null;
  S.map = starts ? new PositionMap(S.source, display, S.projection, starts) : null;
  const f = field();
  if (!isTextField(f)) return;
  const textChanged = previous !== display;
  if (textChanged) {
    f.value = display;
    // what the field holds (it may refuse a character, a NUL): edits are read against it
    S.display = f.value;
    S.map = null;
  }
  if (sourceSelStart !== null && (textChanged || mappingChanged)) {
    const m = positionMap();
    f.setSelectionRange(m.toDisplay(sourceSelStart), m.toDisplay(sourceSelEnd ?? sourceSelStart));
  }
}

// The field's scroll position and height as last read. Reading them right
// after an edit would make the engine lay the page out at once, inside the
// keystroke; they change only by scrolling (which reports itself) or resizing.
let viewCache = null;
export function fieldView(f) {
  if (!viewCache && f) viewCache = { top: f.scrollTop, left: f.scrollLeft, height: f.clientHeight };
  return viewCache ?? { top: 0, left: 0, height: 0 };
}
export const forgetFieldView = () => {
  viewCache = null;
};

export function visibleRange(totalLines) {
  const sizes = metrics();
  const { first, last } = viewportLines(fieldView(field()), sizes, totalLines, OVERSCAN);
  return { first, last, lineHeight: sizes.lineHeight, padding: sizes.padding };
}

export function caretSourceLine() {
  const f = field();
  if (!isTextField(f)) return 0;
  const m = positionMap();
  return m.sourceLineOf(m.toSource(f.selectionStart));
}

// Code edits go through the field's editing command, so its undo keeps them.
// With lines hidden the edit is written over the visible lines in order.
// Where the page has no editing command the text is written directly and the
// field is told of it as of any input.
export function insertByCommand(text) {
  S.codeEdit = S.projection.active;
  const f = field();
  try {
    insertText(f, text, () => f.dispatchEvent(new f.ownerDocument.defaultView.Event('input')));
  } finally {
    S.codeEdit = false;
  }
}
