// The text editor's completion list: the entries for the text before the
// caret, placed under (or above) the caret's line, and the chosen one typed in.

import { pageState } from '../shell/page-state.js';
import { lineOfPos } from './projection.js';
import { completionEntries, completionEdit } from './aids.js';
import { CompletionPopup } from './surface.js';
import { S, field, isTextField, metrics, positionMap, insertByCommand } from './view-state.js';

export const popup = new CompletionPopup({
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
  if (!pageState.editorSettings.expertAutocompleteEnabled || !isTextField(f) || f.selectionStart !== f.selectionEnd) {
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
