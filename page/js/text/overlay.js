// What the text editor draws beside its field: the highlighted lines in and
// near the viewport (with error, region and find marks), the region band, the
// layers' scroll position and the line-number gutter.

import { editorOf } from '../shell/editors.js';
import { t, currentLanguage } from '../shell/i18n-lookup.js';
import { pageState } from '../shell/page-state.js';
import { _expertSourceLineToVisibleLine, lineOfPos } from './projection.js';
import { displayLineMarkup, escapeHtml } from './highlight.js';
import { gutterWidth, writeGutter } from './surface.js';
import {
  S, byId, field, metrics, positionMap, sourceLineCount, fieldView, visibleRange,
} from './view-state.js';
import { setToggleLook } from './pane-controls.js';
import { findMatches, findCounterText } from './aids.js';

function errorDisplayLines() {
  const out = new Set();
  for (const line of S.errorLines) {
    const v = _expertSourceLineToVisibleLine(S.projection, line);
    if (v !== -1) out.add(v);
  }
  return out;
}

/** The find bar's counter: the current match and the total, or that there is none. */
export function renderFindCounter() {
  const counter = byId('expert-find-counter');
  if (!counter) return;
  const { term, matches, idx } = S.find;
  counter.textContent = findCounterText(term, matches, idx, currentLanguage());
  counter.classList.toggle('expert-find-counter--none', Boolean(term) && !matches.length);
}

// Matches found in another text than the one shown (typed in since, or a region
// folded or opened) are found again, so that the marks and the counter stand on
// the text as it is; the current match keeps its number where it still can.
export function refindChangedText() {
  const find = S.find;
  if (!find.visible || !find.term || find.text === S.display || typeof S.display !== 'string') return;
  find.text = S.display;
  find.matches = findMatches(S.display, find.term);
  find.idx = find.matches.length ? Math.min(Math.max(find.idx, 0), find.matches.length - 1) : -1;
  renderFindCounter();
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
  refindChangedText();
  const m = positionMap();
  const starts = m.displayStarts;
  const total = starts.length;
  const { first, last, lineHeight } = visibleRange(total);
  // the written lines alone, indexed by display line
  const lines = [];
  S.display.slice(starts[first], last + 1 < total ? starts[last + 1] : S.display.length).split('\n')
    .forEach((line, k) => { lines[first + k] = line; });
  // nothing below the written lines: the overlay's layer is moved, not scrolled, so its height shows
  // nothing, and a height that followed the line count would make the engine paint the layer anew
  // at every Enter
  const spacerHeights = [first * lineHeight, 0];
  if (!pageState.editorSettings.expertHlEnabled) {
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
    S.rendered.write(code, first, last, markups, spacerHeights, total);
  }
  renderRegionBand();
  if (pageState.editorSettings.expertLineNumbers) _expertUpdateLineNumbers();
  syncScroll();
  editorOf('expert')?.drawMinimap();
}

export function renderRegionBand() {
  const band = byId('expert-region-bg');
  if (!band) return;
  const r = S.region;
  const a = r ? S.projection.sourceToDisplay[r.start] : -1;
  const b = r ? S.projection.sourceToDisplay[r.end] : -1;
  if (!r || !pageState.editorSettings.expertHlEnabled || a === -1 || b === -1 || a === undefined || b === undefined) {
    if (!band.hidden) band.hidden = true;
    return;
  }
  const { lineHeight } = metrics();
  band.hidden = false;
  // the band lies in the overlay's moving layer, which starts below the top padding
  band.style.top = `${a * lineHeight}px`;
  band.style.height = `${(b - a + 1) * lineHeight}px`;
}

export function syncScroll() {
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

/** Shows or hides the line-number gutter as the setting says. */
export function _expertApplyLineNumbers() {
  const wrap = byId('expert-editor-wrap');
  const gutter = byId('expert-line-numbers');
  const on = Boolean(pageState.editorSettings.expertLineNumbers);
  wrap?.classList.toggle('expert-show-ln', on);
  if (gutter) gutter.hidden = !on;
  setToggleLook('expert-line-numbers-btn', on);
  S.gutterRendered.key = '';
  if (on) _expertUpdateLineNumbers();
}

/** The gutter's numbers (source numbers, so they skip folded lines) for the lines in and near the viewport. */
export function _expertUpdateLineNumbers() {
  const wrap = byId('expert-editor-wrap');
  const inner = byId('expert-line-numbers-inner');
  if (!wrap || !inner || !pageState.editorSettings.expertLineNumbers) return;
  const total = S.projection.displayToSource.length || positionMap().displayStarts.length;
  const width = gutterWidth(Math.max(sourceLineCount(), total), pageState.editorSettings.expertFontSize);
  // written only when it changes: a write of the inline style may restyle the editor
  if (wrap.style.getPropertyValue('--expert-ln-w') !== `${width}px`) wrap.style.setProperty('--expert-ln-w', `${width}px`);
  const { first, last, lineHeight, padding } = visibleRange(total);
  const bps = new Set(S.breakpoints);
  const lines = [];
  for (let d = first; d <= last; d++) lines.push(S.projection.active ? S.projection.displayToSource[d] : d);
  // the numbers written, not the whole projection: a keystroke compares a screenful
  const key = `${first}|${last}|${lineHeight}|${padding}|${total}|${lines.join(',')}|${S.breakpoints.join(',')}|${currentLanguage()}`;
  if (key === S.gutterRendered.key) return;
  S.gutterRendered = { first, last, key };
  writeGutter(inner, padding + first * lineHeight, lines, bps, t('breakpointToggle'));
}
