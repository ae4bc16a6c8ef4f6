// Regions as the text editor sees them in its lines: the region around the
// caret, and every region line with the fold signature that finds its REGION
// block (the same signature the rebuild stamps on blocks).

import { lineOfPos } from './projection.js';

const REGION = /^\s*\.region(?:\s+(.*))?$/i;
const END_REGION = /^\s*\.endregion\b/i;

const codeOf = (line) => {
  const semi = line.indexOf(';');
  return (semi === -1 ? line : line.slice(0, semi)).trim();
};

/**
 * The region around `caretLine`: the innermost open region there (a .region
 * line is its own region, an .endregion line the region it closes), with
 * its matching end. Null when there is none or it has no end. The scan goes
 * up from the caret and down to the end, so it reads the region's lines only.
 * `lines` is a list, or anything with a length and at(index).
 * @returns {{start: number, end: number, name: string} | null}
 */
export function regionAroundLine(lines, caretLine) {
  if (caretLine < 0 || caretLine >= lines.length) return null;
  let start = -1;
  if (REGION.test(lines.at(caretLine))) start = caretLine;
  else {
    // an .endregion line belongs to the region it closes: the innermost one open above it
    let depth = 0;
    for (let i = END_REGION.test(lines.at(caretLine)) ? caretLine - 1 : caretLine; i >= 0 && start === -1; i--) {
      if (END_REGION.test(lines.at(i))) depth++;
      else if (REGION.test(lines.at(i))) {
        if (depth === 0) start = i;
        else depth--;
      }
    }
  }
  if (start === -1) return null;
  const name = String(REGION.exec(lines.at(start))[1] ?? '').trim();
  let depth = 0;
  for (let i = start + 1; i < lines.length; i++) {
    if (REGION.test(lines.at(i))) depth++;
    else if (END_REGION.test(lines.at(i))) {
      if (depth === 0) return { start, end: i, name };
      depth--;
    }
  }
  return null;
}

/** The lines of `text`, whose line starts are `starts`, that name a region (or mention one), in order: one search of the text. */
export function regionWordLines(text, starts) {
  const picked = [];
  const word = /region/gi;
  for (let hit = word.exec(text); hit; hit = word.exec(text)) {
    const line = lineOfPos(starts, hit.index);
    picked.push(line);
    word.lastIndex = starts[line + 1] ?? text.length;
  }
  return picked;
}

/**
 * The region around `caretLine` of `text`, whose line starts are `starts`, as
 * `regionAroundLine` finds it; only the lines naming a region (`words`, as
 * `regionWordLines` gives them, found afresh when not given) and the caret's
 * are read, so a long text without regions costs one search.
 */
export function regionAroundLineOfText(text, starts, caretLine, words = regionWordLines(text, starts)) {
  if (!words.length) return null;
  const picked = words.slice();
  let at = picked.findIndex((line) => line >= caretLine);
  if (at === -1) at = picked.length;
  if (picked[at] !== caretLine) picked.splice(at, 0, caretLine);
  const lineText = (line) => text.slice(starts[line], (starts[line + 1] ?? text.length + 1) - 1);
  const r = regionAroundLine({ length: picked.length, at: (i) => lineText(picked[i]) }, at);
  return r && { ...r, start: picked[r.start], end: picked[r.end] };
}

/**
 * Every .region line of the source with its name and fold signature: the
 * parent's signature, "/", the name in lower case ("region" when none), "#"
 * and its place among the parent's regions of that name.
 * @returns {{line: number, name: string, sig: string}[]}
 */
export function regionLinesOfText(lines) {
  const out = [];
  walkRegions(lines, {
    region: (line, name, sig) => out.push({ line, name, sig }),
  });
  return out;
}

// Calls region(line, name, sig), endRegion(line) and other(line) in text order.
function walkRegions(lines, { region, endRegion = () => {}, other = () => {} }) {
  const stack = [{ sig: '', counts: new Map() }];
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const code = line.includes('.') ? codeOf(line) : '';
    const found = code[0] === '.' ? /^\.region(?:\s+(.*))?$/i.exec(code) : null;
    if (found) {
      const name = String(found[1] ?? '').trim();
      const parent = stack[stack.length - 1];
      const key = name.toLowerCase() || 'region';
      const n = (parent.counts.get(key) || 0) + 1;
      parent.counts.set(key, n);
      const sig = `${parent.sig}/${key}#${n}`;
      region(i, name, sig);
      stack.push({ sig, counts: new Map() });
    } else if (code[0] === '.' && /^\.endregion\b/i.test(code) && stack.length > 1) {
      endRegion(i);
      stack.pop();
    } else {
      other(i);
    }
  }
}

/**
 * The lines that folded regions hide, the folded ones named by signature: a
 * folded region's body and its .endregion; its own .region line stays unless
 * an outer folded region hides it.
 * @returns {Set<number>}
 */
export function hiddenLinesOfText(lines, foldedSigs) {
  const hidden = new Set();
  const folded = [];
  let depth = 0;
  walkRegions(lines, {
    region: (line, name, sig) => {
      if (depth > 0) hidden.add(line);
      const isFolded = foldedSigs.has(sig);
      folded.push(isFolded);
      if (isFolded) depth++;
    },
    endRegion: (line) => {
      if (depth > 0) hidden.add(line);
      if (folded.pop()) depth--;
    },
    other: (line) => {
      if (depth > 0) hidden.add(line);
    },
  });
  return hidden;
}
