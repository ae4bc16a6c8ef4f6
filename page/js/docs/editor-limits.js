// What a text editor opens. The host's open dialogs refuse a bigger source
// before it is read; a project member is read by path, so its text is checked
// here before an editor gets it. Beyond these the window would stall for
// seconds and the page's memory grow by gigabytes.
import { tf } from '../shell/i18n.js';

export const EDITOR_MAX_LINES = 100000;
export const EDITOR_MAX_CHARS = 8 * 1024 * 1024;

/** Why `text` cannot be opened in an editor, in the interface language; null when it can. */
export function editorLimitText(text) {
  const source = String(text ?? '');
  let lines = source.length > 0 && !source.endsWith('\n') ? 1 : 0;
  for (let at = source.indexOf('\n'); at !== -1; at = source.indexOf('\n', at + 1)) {
    lines++;
    if (lines > EDITOR_MAX_LINES) break;
  }
  if (lines > EDITOR_MAX_LINES) return tf('fileTooManyLines', { max: EDITOR_MAX_LINES });
  if (source.length > EDITOR_MAX_CHARS) return tf('fileTooLargeForEditor', { max: EDITOR_MAX_CHARS / 1048576 });
  return null;
}

// A program file holds at most this many blocks: the host refuses to open a
// bigger one. A source read into more blocks is refused as well, or its
// program could be saved but never opened again.
export const PROGRAM_MAX_BLOCKS = 50000;

/** Why a source read into `count` blocks cannot be opened, in the interface language; null when it can. */
export function programLimitText(count) {
  return count > PROGRAM_MAX_BLOCKS ? tf('programTooManyBlocks', { count, max: PROGRAM_MAX_BLOCKS }) : null;
}
