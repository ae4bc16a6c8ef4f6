// A label renamed in a foreign source, read again by its lines alone: the
// line that defines it and the instructions and data that name it, with the
// names and scopes of the last reading. A key that renames a label would
// otherwise read the whole source again.

import { sourceLine } from './import-source.js';
import { isUndocumented, splitLabel } from './import-lines.js';
import { definesNothing, dialectVote } from './import-dialect.js';
import { newReadContext } from './reader.js';

// a global name: no local, cheap-local or anonymous scope to follow
const PLAIN_NAME = /^[A-Za-z][A-Za-z0-9_]*$/;
const MADE_NAME = /^(?:anon|here)x*\d/i;
const MNEMONIC_FIRST = /^[A-Za-z]{3}(?:\s|$)/;
// words of lines whose reading takes a name's value (addresses laid out, bytes counted, text)
const DATA_LIST = /^(?:!(?:byte|by|08|8|word|wo|16|le16)|\.(?:byte|word))(?:\s|$)/i;
// ACME's zone title, which is no name of the program's
const ZONE_TITLE = /^!(?:zone|zn)\s+[A-Za-z_][A-Za-z0-9_]*$/i;

const sameName = (acme) => (acme ? (n) => n : (n) => n.toLowerCase());

// the line a rename changed, as its old and new names with its old definition; null for any other edit
function renameOf(memo, lines) {
  const { reader, lines: before } = memo;
  // (the reading's lines are the source's, one for one)
  if (before.length !== lines.length || reader.lines.length !== lines.length) return null;
  let at = -1;
  for (let i = 0; i < lines.length; i++) {
    if (before[i] === lines[i]) continue;
    if (at >= 0) return null;
    at = i;
  }
  if (at < 0) return null;
  const was = reader.lines[at];
  const now = sourceLine(lines[at]);
  const a = splitLabel(was.code, reader.acme, reader.undocumented);
  const b = splitLabel(now.code, reader.acme, reader.undocumented);
  if (!PLAIN_NAME.test(a.label ?? '') || !PLAIN_NAME.test(b.label ?? '') || a.rest !== b.rest || !definesNothing({ code: a.rest })) return null;
  // the reading names anonymous labels and lines using "*" with a word no name of the source starts with
  if ([a.label, b.label].some((name) => MADE_NAME.test(name))) return null;
  if (!reader.undocumented && [a.label, b.label].some((w) => isUndocumented(w.slice(0, 3)))) return null;
  if (dialectVote(was.code) !== dialectVote(now.code)) return null;
  const info = reader.info[at];
  const def = info?.defKey ? reader.defs.get(info.defKey) : null;
  if (!def || def.kind !== 'label' || def.line !== at || def.name !== a.label || !info.defKey.startsWith('g\u0000') || info.skip || info.error || info.inMacro) return null;
  return { at, now, from: a.label, to: b.label, info };
}

/**
 * The blocks of every line after an edit that renamed a global label of a
 * foreign source, read from the lines it touches alone; `memo` (the last
 * reading's) then describes the new lines. Null, with `memo` as it was, for
 * any other edit and wherever the rename may change more than those lines:
 * the whole source is then read again.
 */
export function readRenamedLines(memo, lines) {
  const reader = memo?.reader;
  if (!reader || reader.failed || reader.hasDropped || memo.laidOut || reader.hasIncludes || reader.unreadInclude >= 0) return null;
  if (reader.macros.size || reader.refusedMacros.size || reader.lost.size || reader.lostDefined.size || !reader.names) return null;
  const rename = renameOf(memo, lines);
  if (!rename) return null;
  const { at, now, from, to, info } = rename;
  const same = sameName(reader.acme);
  // the new name is no other name of the reading, nor a name it gave a local; the old one is this line's alone
  for (const [k, d] of reader.defs) {
    const name = same(d.name.replace(/^\./, ''));
    if (name === same(to) || (name === same(from) && k !== info.defKey)) return null;
  }
  for (const name of reader.names.values()) if (same(name) === same(to)) return null;
  // the lines naming either name: instructions, lists of bytes or words and zone titles, read with their line alone
  const named = new RegExp(`(?<![\\w.@])(?:${from}|${to})(?!\\w)`, reader.acme ? '' : 'i');
  // (the names looked for as text first: most lines hold neither)
  const words = [same(from), same(to)];
  const again = [at];
  for (let i = 0; i < reader.lines.length; i++) {
    const { code } = reader.lines[i];
    const text = reader.acme ? code : code.toLowerCase();
    if (i === at || !words.some((w) => text.includes(w)) || !named.test(code)) continue;
    const { rest } = splitLabel(reader.lines[i].code, reader.acme, reader.undocumented);
    const read = (definesNothing({ code: rest }) && (MNEMONIC_FIRST.test(rest) || DATA_LIST.test(rest))) || (reader.acme && ZONE_TITLE.test(rest));
    if (!read || reader.info[i]?.inMacro) return null;
    again.push(i);
  }
  // "*" in a line gives it a label of the reading's own
  if (again.some((i) => reader.pcLines.has(i) || (i === at ? now : reader.lines[i]).code.includes('*'))) return null;

  // the name's entries change place in the reading's tables: nothing reads them in order once the names are given
  const key = `${info.defKey.slice(0, info.defKey.indexOf('\u0000'))}\u0000${same(to)}`;
  const def = reader.defs.get(info.defKey);
  const put = (line, lineInfo, [oldKey, newKey], d, name) => {
    reader.defs.delete(oldKey);
    reader.defs.set(newKey, d);
    reader.names.delete(oldKey);
    reader.names.set(newKey, name);
    reader.lines[at] = line;
    reader.info[at] = lineInfo;
  };
  const was = reader.lines[at];
  put(now, { ...info, label: to, defKey: key }, [info.defKey, key], { ...def, name: to }, to);
  const read = again.map((i) => reader.lineOut(i, newReadContext()).blocks);
  if (reader.lostDefined.size || read.some((list) => list.some((b) => b.importAlign || b.importDigits))) {
    put(was, info, [key, info.defKey], def, from);
    reader.lostDefined.clear();
    return null;
  }
  const perLine = memo.perLine.slice();
  again.forEach((i, k) => { perLine[i] = read[k]; });
  Object.assign(memo, { lines: lines.slice(), perLine });
  return perLine;
}
