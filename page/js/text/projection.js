// The text editor's folded view of the source: which source lines a folded
// region hides, the maps between displayed and source lines and positions,
// and the replay of an edit made in the folded view onto the full source.
// Everything here is a pure function of its arguments.

/** Offsets of the first character of every line of `text`. */
export function lineStarts(text) {
  const starts = [0];
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) starts.push(i + 1);
  return starts;
}

/**
 * The one edit of the field that made `after` from `before`: what stood from
 * `from` was replaced, and the caret now stands at `caret`, after what was put
 * in. Returns the range of `before` replaced and its new text, or null when
 * the two texts do not differ that way.
 * @returns {{from: number, to: number, insert: string} | null}
 */
export function fieldEdit(before, after, from, caret) {
  const a = Math.min(from, caret);
  const b = caret - (after.length - before.length);
  if (a < 0 || b < a || b > before.length || caret > after.length) return null;
  if (before.slice(0, a) !== after.slice(0, a) || before.slice(b) !== after.slice(caret)) return null;
  return { from: a, to: b, insert: after.slice(a, caret) };
}

/**
 * The line starts of a text after `edit` (a `fieldEdit`), made from `starts`,
 * the line starts before it, which are changed in place: only the inserted
 * text is read, and no new list is made while the lines stay the same ones,
 * so typing costs the same in a short and a long text.
 */
export function editedLineStarts(starts, edit) {
  const delta = edit.insert.length - (edit.to - edit.from);
  const first = lineOfPos(starts, edit.from);
  const last = lineOfPos(starts, edit.to);
  const added = [];
  for (let i = edit.insert.indexOf('\n'); i !== -1; i = edit.insert.indexOf('\n', i + 1)) added.push(edit.from + i + 1);
  if (delta) for (let k = last + 1; k < starts.length; k++) starts[k] += delta;
  return added.length || last > first ? starts.slice(0, first + 1).concat(added, starts.slice(last + 1)) : starts;
}

/** The index of the line holding offset `pos` (binary search over the line starts). */
export function lineOfPos(starts, pos) {
  let lo = 0;
  let hi = starts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid] <= pos) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/** Offset where line `line` of `text` begins (the text's length past its last line). */
export function _expertLineStartIndex(text, line) {
  let at = 0;
  for (let n = 0; n < line; n++) {
    const next = text.indexOf('\n', at);
    if (next === -1) return text.length;
    at = next + 1;
  }
  return at;
}

const lineEnd = (text, starts, line) => (line + 1 < starts.length ? starts[line + 1] - 1 : text.length);

/**
 * The maps of a projection with `hidden` lines left out of `lineCount` source lines.
 * @returns {{displayToSource: number[], sourceToDisplay: number[], active: boolean}}
 */
export function buildProjection(lineCount, hidden) {
  const displayToSource = [];
  const sourceToDisplay = new Array(lineCount);
  for (let s = 0; s < lineCount; s++) {
    if (hidden && hidden.has(s)) sourceToDisplay[s] = -1;
    else {
      sourceToDisplay[s] = displayToSource.length;
      displayToSource.push(s);
    }
  }
  return { displayToSource, sourceToDisplay, active: displayToSource.length < lineCount };
}

/**
 * The projection after an edit of shown lines that hides and shows nothing
 * anew: source lines `first` to `last` (all shown) became `last - first + 1
 * + delta` shown lines. The lines below keep what they were, moved by `delta`.
 */
export function editedProjection(projection, first, last, delta) {
  const { sourceToDisplay: s2d, displayToSource: d2s } = projection;
  const d0 = s2d[first];
  const made = last - first + 1 + delta;
  const sourceToDisplay = s2d.slice(0, first);
  for (let i = 0; i < made; i++) sourceToDisplay.push(d0 + i);
  for (let s = last + 1; s < s2d.length; s++) sourceToDisplay.push(s2d[s] === -1 ? -1 : s2d[s] + delta);
  const displayToSource = d2s.slice(0, d0);
  for (let i = 0; i < made; i++) displayToSource.push(first + i);
  for (let d = d0 + last - first + 1; d < d2s.length; d++) displayToSource.push(d2s[d] + delta);
  return { displayToSource, sourceToDisplay, active: projection.active };
}

let lastIdentity = null;
/** The identity projection of a text with `lineCount` lines (the last one is kept: a keystroke rarely adds a line). */
export function identityProjection(lineCount) {
  if (!lastIdentity || lastIdentity.displayToSource.length !== lineCount) lastIdentity = buildProjection(lineCount, null);
  return lastIdentity;
}

/** The displayed text: the source lines the projection shows, in order. */
export function projectText(sourceLines, projection) {
  if (!projection.active) return sourceLines.join('\n');
  return projection.displayToSource.map((s) => sourceLines[s]).join('\n');
}

/** The visible line for a source line: itself, else the nearest visible above, else below, else -1. */
export function _expertSourceLineToVisibleLine(projection, line) {
  if (!projection.active) return line;
  const map = projection.sourceToDisplay;
  if (line >= 0 && line < map.length && map[line] !== -1) return map[line];
  for (let s = Math.min(line, map.length) - 1; s >= 0; s--) if (map[s] !== -1) return map[s];
  for (let s = Math.max(line + 1, 0); s < map.length; s++) if (map[s] !== -1) return map[s];
  return -1;
}

/**
 * Position maps between the displayed text and the source. Build one per
 * (source, display, projection) and ask it many times.
 */
export class PositionMap {
  /**
   * `sourceStarts` and `displayStarts`, when given, are the line starts of
   * the source and of the displayed text already known (`editedLineStarts`).
   */
  constructor(sourceText, displayText, projection, sourceStarts = null, displayStarts = null) {
    this.source = sourceText;
    this.display = displayText;
    this.projection = projection;
    this.sourceStarts = sourceStarts ?? lineStarts(sourceText);
    this.displayStarts = projection.active ? displayStarts ?? lineStarts(displayText) : this.sourceStarts;
  }

  /** Display offset to source offset; the column is kept, limited to the source line's length. */
  toSource(pos) {
    if (!this.projection.active) return Math.max(0, Math.min(pos, this.source.length));
    const p = Math.max(0, Math.min(pos, this.display.length));
    const dLine = lineOfPos(this.displayStarts, p);
    const col = p - this.displayStarts[dLine];
    const sLine = this.projection.displayToSource[dLine] ?? this.sourceStarts.length - 1;
    const start = this.sourceStarts[sLine];
    return start + Math.min(col, lineEnd(this.source, this.sourceStarts, sLine) - start);
  }

  /** Source offset to display offset; a hidden line goes to the visible line above (column 0), else below. */
  toDisplay(pos) {
    if (!this.projection.active) return Math.max(0, Math.min(pos, this.display.length));
    const p = Math.max(0, Math.min(pos, this.source.length));
    const sLine = lineOfPos(this.sourceStarts, p);
    const map = this.projection.sourceToDisplay;
    if (map[sLine] !== -1) return this.displayStarts[map[sLine]] + (p - this.sourceStarts[sLine]);
    for (let s = sLine - 1; s >= 0; s--) if (map[s] !== -1) return this.displayStarts[map[s]];
    for (let s = sLine + 1; s < map.length; s++) if (map[s] !== -1) return this.displayStarts[map[s]];
    return this.display.length;
  }

  /** The text of source line `line`. */
  sourceLine(line) {
    const start = this.sourceStarts[line];
    return start === undefined ? undefined : this.source.slice(start, lineEnd(this.source, this.sourceStarts, line));
  }

  sourceLineOf(pos) {
    return lineOfPos(this.sourceStarts, Math.max(0, Math.min(pos, this.source.length)));
  }
}

const INSERTING = new Set(['insertText', 'insertCompositionText', 'insertFromPaste', 'insertFromDrop']);
const LINE_BREAKS = new Set(['insertLineBreak', 'insertParagraph']);

/** Whether an input of this type is replayed on the source (any other type overwrites the visible lines). */
export const isReplayedInput = (type) => INSERTING.has(type) || LINE_BREAKS.has(type) || String(type).startsWith('delete');

/**
 * The source range an edit changes and the text it puts there, from the edit
 * record captured before the field changed; null for an input type that is
 * not replayed.
 * @returns {{from: number, to: number, insert: string} | null}
 */
export function editRange(sourceText, meta) {
  const type = String(meta.inputType ?? '');
  const start = Math.min(meta.sourceStart, meta.sourceEnd);
  const end = Math.max(meta.sourceStart, meta.sourceEnd);
  if (INSERTING.has(type)) return { from: start, to: end, insert: String(meta.data ?? '') };
  if (LINE_BREAKS.has(type)) return { from: start, to: end, insert: '\n' };
  if (type === 'deleteContentBackward' && start === end) return { from: Math.max(0, start - 1), to: start, insert: '' };
  if (type === 'deleteContentForward' && start === end) return { from: start, to: Math.min(sourceText.length, start + 1), insert: '' };
  if (type.startsWith('delete')) return { from: start, to: end, insert: '' };
  return null;
}

/**
 * Replays an edit on the source. Returns the new source and the caret (end
 * of the inserted text, or the deletion point), or null when the input type
 * is not replayed.
 */
export function replayEdit(sourceText, meta) {
  const range = editRange(sourceText, meta);
  if (!range) return null;
  const text = sourceText.slice(0, range.from) + range.insert + sourceText.slice(range.to);
  const caret = range.from + range.insert.length;
  return { text, caret };
}

/**
 * Whether an edit in the folded view would reach into hidden lines: its
 * source range spans a hidden line, or it puts a line break at the end of a
 * line that hidden lines follow (the new line would be hidden).
 */
export function editTouchesHidden(sourceText, projection, meta) {
  if (!projection.active) return false;
  const range = editRange(sourceText, meta);
  if (!range) return false;
  // the line starts the edit record's map holds, when it is of this text
  const starts = meta.map?.source === sourceText ? meta.map.sourceStarts : lineStarts(sourceText);
  const first = lineOfPos(starts, range.from);
  const last = lineOfPos(starts, range.to);
  const map = projection.sourceToDisplay;
  for (let s = first; s <= last; s++) if (map[s] === -1) return true;
  if (range.insert.includes('\n') && range.from === lineEnd(sourceText, starts, first) && map[first + 1] === -1) return true;
  return false;
}

/**
 * Changes made by code (or input types that are not replayed): the visible
 * source lines are overwritten in order by the displayed lines, hidden lines
 * untouched. Extra displayed lines go after the last visible one; missing
 * ones leave their source lines out.
 */
export function overwriteVisibleLines(sourceText, displayText, projection) {
  if (!projection.active) return displayText;
  const source = sourceText.split('\n');
  const display = displayText.split('\n');
  const shown = projection.displayToSource;
  const out = [];
  let d = 0;
  for (let s = 0; s < source.length; s++) {
    if (projection.sourceToDisplay[s] === -1) {
      out.push(source[s]);
      continue;
    }
    if (d < display.length) out.push(display[d]);
    d++;
    if (s === shown[shown.length - 1]) while (d < display.length) out.push(display[d++]);
  }
  return out.join('\n');
}

/** The folded REGION blocks that hide any of `lines` (source lines), outermost first. */
export function regionsHiding(blocks, lines) {
  const wanted = new Set(lines);
  const found = new Set();
  const stack = [];
  for (const b of blocks || []) {
    if (!b || typeof b !== 'object') continue;
    const line = Number.isInteger(b._srcLine) ? b._srcLine : null;
    const hit = line !== null && wanted.has(line);
    if (b.isRegionMacro) {
      if (hit) for (const r of stack) if (r.regionCollapsed) found.add(r);
      stack.push(b);
    } else if (b.isEndRegionMacro && stack.length) {
      if (hit) for (const r of stack) if (r.regionCollapsed) found.add(r);
      stack.pop();
    } else if (hit) {
      for (const r of stack) if (r.regionCollapsed) found.add(r);
    }
  }
  return [...found];
}
