// What an editor holds. The host's open dialogs refuse a bigger file; an edit
// that would make a text bigger is not made, so that whatever an editor holds
// can be saved and opened again. The text field lays its whole text out again
// when it takes a file and on every keystroke: beyond these opening or typing
// would hold the window for more than a fifth of a second.
import { tf } from '../shell/i18n-lookup.js';

export const EDITOR_MAX_LINES = 5000;
export const EDITOR_MAX_CHARS = 256 * 1024;

/** The most blocks a program holds: the host opens no program file of more. */
export const PROGRAM_MAX_BLOCKS = 50000;

/** Why an edit that would leave `count` blocks is not made, in the interface language; null when it can be. */
export function editBlockLimitText(count) {
  return count > PROGRAM_MAX_BLOCKS ? tf('editTooManyBlocks', { count, max: PROGRAM_MAX_BLOCKS }) : null;
}

const breaks = (text) => {
  let n = 0;
  for (let at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1)) n++;
  return n;
};

/**
 * Why replacing `removed` by `inserted` in a text of `lines` lines and
 * `chars` characters is not made, in the interface language; null when it
 * can be. A text already beyond the limits (a long program written out) is
 * still edited, but never made longer.
 */
export function editGrowthLimitText(lines, chars, removed, inserted) {
  const linesAfter = lines - breaks(removed) + breaks(inserted);
  const charsAfter = chars - removed.length + inserted.length;
  const tooLong = (linesAfter > EDITOR_MAX_LINES && linesAfter > lines) || (charsAfter > EDITOR_MAX_CHARS && charsAfter > chars);
  return tooLong ? tf('editTooLong', { lines: EDITOR_MAX_LINES, kib: EDITOR_MAX_CHARS / 1024 }) : null;
}
