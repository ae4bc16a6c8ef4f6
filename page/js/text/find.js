// The text editor's find bar: the term searched in the displayed text, the
// matches counted and gone through, each selected and centred in the view.

import { lineOfPos } from './projection.js';
import { findMatches } from './aids.js';
import { S, byId, field, isTextField, metrics, positionMap, forgetFieldView } from './view-state.js';
import { setToggleLook } from './pane-controls.js';
import { _expertApplyHighlight, renderFindCounter, refindChangedText } from './overlay.js';

function scrollToDisplayPos(pos) {
  const f = field();
  const { lineHeight, padding } = metrics();
  const line = lineOfPos(positionMap().displayStarts, pos);
  f.scrollTop = Math.max(0, padding + line * lineHeight - f.clientHeight / 2);
  forgetFieldView();
}

/** Opens the find bar with the selection as term (when short and on one line). */
export function _expertFindOpen() {
  const bar = byId('expert-find-bar');
  const input = byId('expert-find-input');
  const f = field();
  if (!bar || !input || !isTextField(f)) return;
  S.find.visible = true;
  bar.hidden = false;
  setToggleLook('expert-find-btn', true);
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
  setToggleLook('expert-find-btn', false);
  Object.assign(S.find, { visible: false, term: '', matches: [], idx: -1, text: null });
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
  S.find.text = f.value;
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
  refindChangedText();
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
