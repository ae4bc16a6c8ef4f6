// The listing after an edit: the lines an edit touched made anew, the rest
// kept from the listing before, or null where only a whole listing is right.
// It keeps no cache of its own: what it starts from is the listing before
// (listing-text.js makes it and keeps it on the listing itself).

import { changedRun } from '../model/blocks.js';
import { kindFlagsWhere } from '../asm/kinds.js';
import { appendLines, appendSections, constValues, isInstructionBlock, lineText, listingOf, or } from './listing-text.js';

/** Whether two label maps hold the same names, values and anonymous label addresses. */
export function sameLabels(a, b) {
  if (a === b) return true;
  if (!(a instanceof Map) || !(b instanceof Map) || a.size !== b.size) return false;
  const other = b.entries();
  for (const [k, v] of a) {
    const [k2, v2] = other.next().value;
    if (k !== k2 || !Object.is(v, v2)) return false;
  }
  const x = a._anonAddrs ?? [];
  const y = b._anonAddrs ?? [];
  return x.length === y.length && x.every((v, i) => v === y[i]);
}

// Lines whose text reads the label map or their own address: redone when the
// labels or the addresses changed. A VAR's line reads its slot, which follows
// the VARs above it: redone when a VAR came, went or changed.
const READS_LABELS = kindFlagsWhere((k) => k.readsLabels);
const READS_PLACE = kindFlagsWhere((k) => k.readsPlace);

/** Whether one of `flags` is set on `b`. */
function flagged(b, flags) {
  for (let k = 0; k < flags.length; k++) if (b[flags[k]]) return true;
  return false;
}

// Kinds whose text other lines read (names, values, region names, the
// conditions of IF) may stand among the new lines when the lines that read
// them are redone (labels, VAR slots), the region names follow the groups, or
// the CONST values the other lines read are compared (constValues); one of
// the others among the new lines rebuilds the whole listing.
const REFUSED_AMONG_NEW = kindFlagsWhere((k) => k.readByOthers === 'all');


/** The names a line reads another value for, or no value, in map `b` than in map `a`. */
function changedNames(a, b) {
  const out = [];
  for (const [k, v] of a) if (!Object.is(b.get(k), v) || !b.has(k)) out.push(k);
  for (const k of b.keys()) if (!a.has(k)) out.push(k);
  return out;
}

/**
 * The label names a line may read otherwise from `b` than from `a`, or null
 * for every name (the anonymous labels moved). A name is read in any case
 * and the later of two spellings wins: names spelt in two cases count too.
 */
function changedLabels(a, b) {
  const x = a._anonAddrs ?? [];
  const y = b._anonAddrs ?? [];
  if (x.length !== y.length || x.some((v, i) => v !== y[i])) return null;
  const out = changedNames(a, b);
  for (const map of [a, b]) {
    const seen = new Set();
    for (const k of map.keys()) {
      const low = String(k).toLowerCase();
      if (seen.has(low)) out.push(k);
      seen.add(low);
    }
  }
  return out;
}

/**
 * The label names defined in one map and not in the other, or null for every
 * name (the anonymous labels came or went). An instruction's line reads
 * whether the names of its operand are defined, never their values.
 */
function definedOtherwise(a, b) {
  if ((a._anonAddrs ?? []).length !== (b._anonAddrs ?? []).length) return null;
  const out = [];
  for (const [k, v] of a) if ((v === undefined) !== (b.get(k) === undefined)) out.push(k);
  for (const [k, v] of b) if (v !== undefined && !a.has(k)) out.push(k);
  return out;
}

const isWordCode = (c) => (c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c === 95;
const isWord = (s) => s.length > 0 && [...s].every((ch) => isWordCode(ch.charCodeAt(0)));

/** Whether `text` holds one of `wanted` (lower case) as a whole word, in any case. */
function holdsWord(text, wanted) {
  let start = -1;
  for (let i = 0; i <= text.length; i++) {
    if (i < text.length && isWordCode(text.charCodeAt(i))) {
      if (start < 0) start = i;
    } else if (start >= 0) {
      if (wanted.has(text.slice(start, i).toLowerCase())) return true;
      start = -1;
    }
  }
  return false;
}

/**
 * A test of whether a block names one of `names` in one of its texts (any
 * case, as a whole word); null when `names` is empty. A name of other
 * characters than letters, digits and "_" is taken as named everywhere.
 */
function namingTest(names) {
  if (!names.length) return null;
  const wanted = new Set(names.map((n) => String(n).toLowerCase()));
  if (![...wanted].every(isWord)) return () => true;
  return (b) => {
    for (const key in b) if (typeof b[key] === 'string' && holdsWord(b[key], wanted)) return true;
    return false;
  };
}

/** Whether any of `lines` outside [from, to) passes `names`. */
function namedOutside(lines, from, to, names) {
  for (let i = 0; i < lines.length; i++) {
    if (i === from) i = to;
    if (i >= lines.length) break;
    if (names(lines[i].block)) return true;
  }
  return false;
}

const sameLine = (a, b, shift) => a.block === b.block && a.size === b.size && a.address + shift === b.address
  && Boolean(a.conditionallySkipped) === Boolean(b.conditionallySkipped);

/** Whether REGION and ENDREGION blocks of `lines[from..to)` close among themselves. */
function closedRegions(lines, from, to) {
  let depth = 0;
  for (let i = from; i < to; i++) {
    const b = lines[i].block;
    if (b.isRegionMacro) depth += 1;
    else if (b.isEndRegionMacro && --depth < 0) return false;
  }
  return depth === 0;
}

/**
 * The listing of `layout` made from `previous` (a listing of the layout
 * before): the lines at the start that stand as they stood and those at the
 * end that only moved by one distance keep their texts, except texts that
 * read addresses or labels that changed; the lines between, and those of the
 * blocks in `edited` (records changed in place since then), are made anew.
 * It answers null, and the caller builds the whole listing, when a line
 * between is read by other lines (a DEFINE, an IF …), when a line kept
 * names a CONST whose value changed, came or went, when placed data would
 * move or be renamed, or when the settings or language differ. `unmoved`
 * tells that no line changed its address or size. `editedLines`, when
 * given, are the indices of the lines of the blocks in `edited` in `layout`.
 */
export function updateListing(previous, layout, labels, { showRegionComments = true } = {}, edited = new Set(), editedLines = null) {
  const made = previous?.made;
  if (!made?.consts || made.showRegionComments !== showRegionComments || made.language !== globalThis.currentLanguage) return null;
  // the layout the previous listing was made at, kept through edits in place that moved
  // nothing and defined no other name: only the edited lines are made anew
  if (editedLines?.size && layout === made.layout && sameLabels(made.labels, labels)) {
    const patched = patchedLines(previous, layout, labels, [...editedLines].sort((x, y) => x - y), made.consts);
    if (patched) return patched;
  }
  const before = made.layout.lines;
  const now = layout.lines;
  // the lines at the end moved by one distance
  const shift = now.length && before.length ? now[now.length - 1].address - before[before.length - 1].address : 0;
  const run = changedRun(before, now, (a, b) => !edited.has(b.block) && sameLine(a, b, 0),
    (a, b) => !edited.has(b.block) && sameLine(a, b, shift));
  if (!run) return previous;
  const { head, tail } = run;
  const oldEnd = before.length - tail;
  const newEnd = now.length - tail;
  const renamed = !sameLabels(made.labels, labels);
  let constAmongNew = false;
  for (const lines of [[before, head, oldEnd], [now, head, newEnd]]) {
    const [list, from, to] = lines;
    for (let i = from; i < to; i++) {
      if (REFUSED_AMONG_NEW.some((f) => list[i].block[f])) return null;
      if (list[i].block.isConstMacro) constAmongNew = true;
    }
    if (!closedRegions(list, from, to)) return null;
  }
  // a CONST among the new lines, or one whose value reads its address or a label, may give
  // a name another value, or a value where it had none: the lines that name it read it.
  // With none of those, every CONST stands where it stood and reads what it read.
  const consts = constAmongNew || renamed || shift !== 0 || newEnd !== oldEnd ? constValues(layout.inputs?.consts ?? null) : made.consts;
  const namesConst = namingTest(changedNames(made.consts, consts));
  if (namesConst && namedOutside(now, head, newEnd, namesConst)) return null;
  if (!renamed) {
    const patched = patchedInPlace(previous, layout, labels, head, newEnd, oldEnd, shift, consts);
    if (patched) return patched;
  }
  // placed data is listed under its line's number, at addresses read with the labels;
  // a line that reads labels is redone when it names one that reads otherwise now
  const relabelled = renamed ? changedLabels(made.labels, labels) : [];
  const namesLabel = relabelled === null ? () => true : namingTest(relabelled);
  const redefined = renamed ? definedOtherwise(made.labels, labels) : [];
  const namesDefined = redefined === null ? () => true : namingTest(redefined);
  const readsRenamed = (b, placed) => (placed || flagged(b, READS_LABELS)
    ? namesLabel !== null && namesLabel(b)
    : namesDefined !== null && isInstructionBlock(b) && namesDefined(b));
  // a VAR among the lines taken out or made anew may give the VARs after it other slots
  const slotsMoved = [[before, head, oldEnd], [now, head, newEnd]].some(([list, from, to]) => {
    for (let i = from; i < to; i++) if (list[i].block.isVarMacro) return true;
    return false;
  });
  const stale = (b, after, renumbered, placed) => (renumbered && placed) || (after && moved && flagged(b, READS_PLACE))
    || (after && slotsMoved && b.isVarMacro) || readsRenamed(b, placed);
  const moved = shift !== 0 || newEnd !== oldEnd || slotsMoved || before.slice(head, oldEnd).some((a, k) => !sameLine(a, now[head + k], 0));
  // with no data placed apart and no VAR slot moved, every line kept or made anew has as many
  // lines as it had: the texts are made when read, and the panel reads the rows it draws
  if (!slotsMoved && made.placed === false) {
    const lazy = lazyListing(previous, layout, labels, showRegionComments, { head, newEnd, oldEnd, consts, stale });
    if (lazy) {
      lazy.unmoved = !moved;
      return lazy;
    }
  }
  // the names of the REGIONs still open where the new lines start
  const regionNames = [];
  for (let i = 0; i < head; i++) {
    const b = now[i].block;
    if (b.isRegionMacro) regionNames.push(or(b.regionName, 'region'));
    else if (b.isEndRegionMacro) regionNames.pop();
  }
  const ctx = { labels, showRegionComments, sections: [], endRegionName: 'region' };
  const old = previous.lines;
  const spans = { first: new Int32Array(now.length), count: new Int32Array(now.length), placed: new Array(now.length).fill(null) };
  const lines = [];
  const redo = (i) => {
    const b = now[i].block;
    if (b.isRegionMacro) regionNames.push(or(b.regionName, 'region'));
    else if (b.isEndRegionMacro) ctx.endRegionName = regionNames.length ? regionNames.pop() : 'region';
    const text = lineText(now[i], i + 1, ctx);
    return text === null || text === undefined ? 0 : appendLines(lines, text);
  };
  const keep = (i, j) => {
    const from = made.spans.first[j];
    const n = made.spans.count[j];
    for (let k = from; k < from + n; k++) lines.push(old[k]);
    return n;
  };
  const sections = [];
  for (let i = 0; i < now.length; i++) {
    spans.first[i] = lines.length;
    const j = i < head ? i : i - newEnd + oldEnd;
    const placed = made.spans.placed[j];
    const kept = (i < head || i >= newEnd) && !stale(now[i].block, i >= head, i !== j, Boolean(placed));
    if (kept) {
      spans.count[i] = keep(i, j);
      spans.placed[i] = placed;
    } else {
      const count = ctx.sections.length;
      spans.count[i] = redo(i);
      if (ctx.sections.length > count) spans.placed[i] = ctx.sections[count];
    }
    if (spans.placed[i]) sections.push(spans.placed[i]);
  }
  appendSections(lines, sections);
  const listing = listingOf(lines, null, { layout, labels, showRegionComments, spans, consts, placed: sections.length > 0 });
  // no byte moved: the memory in use is as it was
  listing.unmoved = !moved;
  return listing;
}

/** The last of the lines `lo`..`hi` - 1 whose text starts at or before listing line `k` (`first` as in a listing's spans). */
function lineOfText(first, lo, hi, k) {
  while (lo < hi - 1) {
    const m = (lo + hi) >> 1;
    if (first[m] <= k) lo = m;
    else hi = m;
  }
  return lo;
}

/**
 * The listing `updateListing` makes when no line places data apart, with its
 * texts made when read: the lines before `head` and from `newEnd` stand where
 * the previous listing has them (those from `newEnd` moved by one distance),
 * and a line `stale(block, after the new lines, renumbered, placed)` says is
 * stale is made anew when read. A line made anew has as many lines as before
 * (what it reads of its address and the labels is one line), so where each
 * line stands is known before its text. The lines between `head` and
 * `newEnd` are made now; null when one of them places data apart.
 */
function lazyListing(previous, layout, labels, showRegionComments, { head, newEnd, oldEnd, consts, stale }) {
  const now = layout.lines;
  const before = previous.made.layout.lines;
  const { spans: was } = previous.made;
  // the previous listing's own lines: a chain of listings made when read ends here
  const old = previous.fillIn();
  const ctx = { labels, showRegionComments, sections: [], endRegionName: 'region' };
  // an ENDREGION among the new lines names the REGION still open above it
  const regionNames = [];
  if (now.slice(head, newEnd).some((line) => line.block.isEndRegionMacro)) {
    for (let i = 0; i < head; i++) {
      const b = now[i].block;
      if (b.isRegionMacro) regionNames.push(or(b.regionName, 'region'));
      else if (b.isEndRegionMacro) regionNames.pop();
    }
  }
  const made = [];
  const count = new Int32Array(now.length);
  const first = new Int32Array(now.length);
  const base = head < before.length ? was.first[head] : old.length;
  for (let i = head; i < newEnd; i++) {
    const b = now[i].block;
    if (b.isRegionMacro) regionNames.push(or(b.regionName, 'region'));
    else if (b.isEndRegionMacro) ctx.endRegionName = regionNames.length ? regionNames.pop() : 'region';
    first[i] = base + made.length;
    const text = lineText(now[i], i + 1, ctx);
    count[i] = text === null || text === undefined ? 0 : appendLines(made, text);
  }
  if (ctx.sections.length) return null;
  const oldEnd0 = oldEnd < before.length ? was.first[oldEnd] : old.length;
  const shift = base + made.length - oldEnd0;
  first.set(was.first.subarray(0, head));
  count.set(was.count.subarray(0, head));
  count.set(was.count.subarray(oldEnd), newEnd);
  for (let i = newEnd; i < now.length; i++) first[i] = was.first[i - newEnd + oldEnd] + shift;
  // texts made anew by line, and a context of their own: the lines made when read read no neighbours
  const fresh = new Map();
  const readCtx = { labels, showRegionComments, sections: [], endRegionName: 'region' };
  const remade = (i) => {
    let texts = fresh.get(i);
    if (!texts) {
      const text = lineText(now[i], i + 1, readCtx);
      texts = text === null || text === undefined ? [] : text.split('\n');
      fresh.set(i, texts);
    }
    return texts;
  };
  const total = old.length + shift;
  const at = (k) => {
    if (k < 0 || k >= total) return undefined;
    if (k >= base && k < base + made.length) return made[k - base];
    const tail = k >= base;
    const from = tail ? k - shift : k;
    const j = tail ? lineOfText(was.first, oldEnd, before.length, from) : lineOfText(was.first, 0, head, from);
    const i = tail ? j - oldEnd + newEnd : j;
    return stale(now[i].block, tail, i !== j, false) ? remade(i)[from - was.first[j]] : old[from];
  };
  const all = () => {
    const lines = new Array(total);
    for (let i = 0; i < now.length; i++) {
      const n = count[i];
      if (!n) continue;
      const at0 = first[i];
      if (i >= head && i < newEnd) {
        for (let k = 0; k < n; k++) lines[at0 + k] = made[at0 - base + k];
        continue;
      }
      const j = i < head ? i : i - newEnd + oldEnd;
      if (stale(now[i].block, i >= head, i !== j, false)) {
        const texts = remade(i);
        for (let k = 0; k < n; k++) lines[at0 + k] = texts[k];
      } else {
        const from = was.first[j];
        for (let k = 0; k < n; k++) lines[at0 + k] = old[from + k];
      }
    }
    return lines;
  };
  return listingOf(null, null, { layout, labels, showRegionComments, spans: { first, count, placed: [] }, consts, placed: false },
    new Map(), { count: total, at, all });
}

// Kinds whose text depends on the lines around them or places data in the appendix.
const NOT_PATCHED = kindFlagsWhere((k) => !k.patchable || k.writesApart);

/**
 * The common keystroke: the lines head..newEnd are the same blocks at the same
 * addresses and sizes as before (blocks edited in place), no label changed,
 * and each of them still makes as many listing lines as it made. Their lines
 * are replaced in a copy of the previous lines; the index and the appendix
 * stand. Null when that does not hold.
 */
function patchedInPlace(previous, layout, labels, head, newEnd, oldEnd, shift, consts) {
  const { made } = previous;
  if (shift !== 0 || newEnd !== oldEnd || made.layout.lines.length !== layout.lines.length) return null;
  const redone = [];
  for (let i = head; i < newEnd; i++) redone.push(i);
  return patchedLines(previous, layout, labels, redone, consts);
}

/** The listing with the texts of the layout lines `redone` made anew, the others kept; null as for patchedInPlace. */
function patchedLines(previous, layout, labels, redone, consts) {
  const { made } = previous;
  const before = made.layout.lines;
  const now = layout.lines;
  for (const i of redone) {
    const b = now[i].block;
    if (!sameLine(before[i], now[i], 0) || made.spans.placed[i] || NOT_PATCHED.some((f) => b[f])) return null;
  }
  const ctx = { labels, showRegionComments: made.showRegionComments, sections: [], endRegionName: 'region' };
  const lines = previous.lines.slice();
  for (const i of redone) {
    const text = lineText(now[i], i + 1, ctx);
    const fresh = text === null || text === undefined ? [] : text.split('\n');
    if (fresh.length !== made.spans.count[i] || ctx.sections.length) return null;
    for (let k = 0; k < fresh.length; k++) lines[made.spans.first[i] + k] = fresh[k];
  }
  const listing = listingOf(lines, previous.madeRanges, { ...made, layout, labels, consts }, previous.found);
  listing.unmoved = true;
  return listing;
}
