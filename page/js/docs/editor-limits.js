// What a text editor opens (the limits themselves: text/limits.js). The
// host's open dialogs refuse a bigger source before it is read; a project
// member is read by path, so its text is checked here before an editor gets it.
import { tf } from '../shell/i18n.js';
import { EDITOR_MAX_LINES, EDITOR_MAX_CHARS, PROGRAM_MAX_BLOCKS } from '../text/limits.js';

export { EDITOR_MAX_LINES, EDITOR_MAX_CHARS };

/** Why `text` cannot be opened in an editor, in the interface language; null when it can. */
export function editorLimitText(text) {
  const source = String(text ?? '');
  let lines = source.length > 0 && !source.endsWith('\n') ? 1 : 0;
  for (let at = source.indexOf('\n'); at !== -1; at = source.indexOf('\n', at + 1)) {
    lines++;
    if (lines > EDITOR_MAX_LINES) break;
  }
  if (lines > EDITOR_MAX_LINES) return tf('fileTooManyLines', { max: EDITOR_MAX_LINES });
  if (source.length > EDITOR_MAX_CHARS) return tf('fileTooLargeForEditor', { max: EDITOR_MAX_CHARS / 1024 });
  return null;
}

// A program file holds at most PROGRAM_MAX_BLOCKS blocks: the host refuses to
// open a bigger one. A source read into more blocks is refused as well (and
// the text editor makes no edit that would make more), or the program could
// be saved but never opened again.
export { PROGRAM_MAX_BLOCKS };

/** Why a source read into `count` blocks cannot be opened, in the interface language; null when it can. */
export function programLimitText(count) {
  return count > PROGRAM_MAX_BLOCKS ? tf('programTooManyBlocks', { count, max: PROGRAM_MAX_BLOCKS }) : null;
}
