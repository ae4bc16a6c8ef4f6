// Document paths as the page compares them: one file, one key, whichever
// slashes and steps its path was written with.

/**
 * The key of every comparison of document paths: backslashes as "/", runs of
 * "/" as one, "." and ".." steps taken. Letter case is kept: on Linux
 * "Game.asm" and "game.asm" are two files.
 */
export function _normFilePath(path) {
  if (path === undefined || path === null) return '';
  const text = String(path).replace(/\\/g, '/').replace(/\/{2,}/g, '/');
  if (!/(^|\/)\.\.?(\/|$)/.test(text)) return text;
  const out = [];
  for (const part of text.split('/')) {
    if (part === '.') continue;
    // above "/" there is nothing: "/../etc" is "/etc"
    if (part === '..' && out.length === 1 && out[0] === '') continue;
    if (part === '..' && out.length > 0 && out.at(-1) !== '..' && out.at(-1) !== '') out.pop();
    else out.push(part);
  }
  return out.join('/');
}
