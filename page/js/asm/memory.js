// Memory written apart from the code stream (deferred data sections), the
// merged used ranges of a layout and the overlaps between regions.

import { addLayoutLabels, sidDataAddress } from './label-pass.js';
import { formatAddress } from './numbers.js';
import { LabelMap } from './label-map.js';
import { parseAddressValue, resolveProgramValueWithConst } from './readers.js';
import { encodeTextMacro, encodePetsciiMacro } from './text-codes.js';
import { parseByteMacro } from './operands.js';
import { t } from '../shell/i18n-lookup.js';
import { kindFlagsWhere } from './kinds.js';
import { rawTextOffset } from './directives.js';


/** Screen codes of a STRING or RAWTEXT block with its character offset added (a CONST of `consts`). */
export function offsetScreenCodes(block, consts) {
  const off = rawTextOffset(block, consts);
  return encodeTextMacro(block.rawOperand, block.textCharset || 'standard').map((c) => (c + off) & 0xFF);
}

const addressOr = (text, labels) => parseAddressValue(text, labels) ?? 0xC000;
const quoted = (b) => `"${b.rawOperand ?? ''}"`;

/**
 * The sections of a layout by address, then in program order. `labels`, when
 * given, is the layout's label map (buildLabelMap's): read instead of a label
 * pass of their own where it holds the same names, in a layout with no DELAY.
 */
export function getDeferredMemorySections(layout, labels = null) {
  let map = labels && layout.hasDelayLine === false ? labels : null;
  if (!map) {
    map = new LabelMap();
    map.consts = layout.inputs?.consts ?? null;
    for (const line of layout.lines) addLayoutLabels(map, line);
  }
  const sections = [];
  let ordered = true;
  for (const line of layout.lines) {
    if (line.conditionallySkipped) continue;
    const s = placedSectionOf(line.block, map);
    if (!s) continue;
    if (sections.length && s.address < sections[sections.length - 1].address) ordered = false;
    sections.push(s);
  }
  return ordered ? sections : sections.map((s, i) => [s, i]).sort((a, b) => a[0].address - b[0].address || a[1] - b[1]).map(([s]) => s);
}

// A loaded file's bytes are replaced, never changed in place: the cleaned
// copy of each is made once, not at every keystroke of a program holding it.
const cleanLoaded = new WeakMap();

/** The bytes of a loaded file (INCBIN, SID tune) as the PRG builder writes them (shared: read them, never change them). */
function loadedBytes(list) {
  if (!Array.isArray(list)) return [];
  const known = cleanLoaded.get(list);
  if (known?.length === list.length) return known.bytes;
  const bytes = list.filter((v) => Number.isFinite(v)).map((v) => (v | 0) & 0xFF);
  cleanLoaded.set(list, { length: list.length, bytes });
  return bytes;
}

/** The kinds that write memory apart from the code stream (see placedSectionOf). */
export const PLACED_KINDS = kindFlagsWhere((k) => k.writesApart);

/** Whether the block writes memory apart from the code stream. */
export const placesData = (b) => PLACED_KINDS.some((f) => b?.[f]);

/**
 * The memory a block writes apart from the code stream, read as the PRG
 * builder reads it: {type, address, end, bytes, label}; null for other kinds.
 * Every view that places such data (memory map, monitor, disassembly) uses it.
 */
export function placedSectionOf(b, labels) {
  let s = null;
  if (b.isTextMacro) {
    const x = resolveProgramValueWithConst(String(b.textX ?? ''), 'dec', labels) ?? 0;
    const y = resolveProgramValueWithConst(String(b.textY ?? ''), 'dec', labels) ?? 0;
    s = { type: 'text', address: 0x0400 + y * 40 + x, bytes: encodeTextMacro(b.rawOperand, b.textCharset || 'standard'),
      label: `TEXT ${quoted(b)} -> ${t('memoryScreenTarget')} (${b.textX ?? 0}, ${b.textY ?? 0})` };
  } else if (b.isStringMacro) {
    const address = addressOr(b.stringAddress, labels);
    s = { type: 'string', address, bytes: offsetScreenCodes(b, labels), label: `STRING ${quoted(b)} -> ${formatAddress(address)}` };
  } else if (b.isDataMacro || b.isRawBytesMacro) {
    const address = addressOr(b.isDataMacro ? b.dataAddress : b.rawBytesAddress, labels);
    const kind = b.isDataMacro ? 'DATA' : 'RAWBYTES';
    s = { type: kind.toLowerCase(), address, bytes: parseByteMacro(b.rawOperand, b.base || 'dec', labels),
      label: `${kind} ${b.rawOperand ?? ''} -> ${formatAddress(address)}` };
  } else if (b.isIncBinMacro) {
    const address = parseAddressValue(b.incBinAddress) ?? 0xC000;
    const bytes = loadedBytes(b.incBinBytes);
    return { type: 'incbin', address, end: address + bytes.length - 1, bytes,
      label: `INCBIN "${b.incBinFileName ?? ''}" -> ${formatAddress(address)}` };
  } else if (b.isRawTextMacro) {
    const address = addressOr(b.rawTextAddress, labels);
    s = { type: 'rawtext', address, bytes: offsetScreenCodes(b, labels), label: `RAWTEXT ${quoted(b)} -> ${formatAddress(address)}` };
  } else if (b.isPetsciiMacro) {
    const address = addressOr(b.petsciiAddress, labels);
    const bytes = encodePetsciiMacro(b.rawOperand, b.petsciiCharset || 'upper');
    if (b.petsciiNullTerminated) bytes.push(0);
    s = { type: 'petscii', address, bytes, label: `PETSCII ${quoted(b)} -> ${formatAddress(address)}` };
  } else if (b.isSidMacro) {
    // where the PRG builder puts the tune; one loaded nowhere is left out there too
    const address = sidDataAddress(b);
    if (!(address > 0) || !Array.isArray(b.sidBytes)) return null;
    const bytes = loadedBytes(b.sidBytes);
    return { type: 'sid', address, end: address + bytes.length - 1, bytes, label: `SID "${b.sidFileName ?? ''}" -> ${formatAddress(address)}` };
  }
  if (!s) return null;
  const bytes = s.bytes.filter((v) => Number.isFinite(v)).map((v) => (v | 0) & 0xFF);
  return { type: s.type, address: s.address, end: s.address + bytes.length - 1, bytes, label: s.label };
}

/** Merges overlapping or adjacent ranges; each merged range keeps the type and label of its first range. */
export function mergeMemoryRanges(ranges) {
  const valid = (ranges || []).filter((r) => Number.isFinite(r?.start) && Number.isFinite(r?.end) && r.end >= r.start);
  const sorted = valid.map((r, i) => [r, i]).sort((a, b) => a[0].start - b[0].start || a[1] - b[1]).map(([r]) => r);
  const out = [];
  for (const r of sorted) {
    const last = out[out.length - 1];
    if (last && r.start <= last.end + 1) last.end = Math.max(last.end, r.end);
    else out.push({ ...r });
  }
  return out;
}

export function countRangeBytes(ranges, start, end) {
  let n = 0;
  for (const r of ranges || []) {
    const lo = Math.max(r.start, start);
    const hi = Math.min(r.end, end);
    if (hi >= lo) n += hi - lo + 1;
  }
  return n;
}

/** Runs of consecutive code bytes in layout order; a gap or a jump back starts a new run. */
export function getCodeRuns(layout) {
  const runs = [];
  let run = null;
  for (const l of layout.lines) {
    const b = l.block;
    if (l.conditionallySkipped || b._isSavedAddress || b._isRestoreAddress || b._isMacroInvokeHeader) continue;
    if (b.isRawBytesMacro || b.isRawTextMacro || l.size <= 0) continue;
    if (run && l.address === run.end + 1) run.end = l.end;
    else {
      run = { address: l.address, end: l.end };
      runs.push(run);
    }
  }
  return runs;
}

/**
 * The most overlaps listed: stretches that all lie on one another overlap
 * pairwise (500 ORGs at one address are 124,750 pairs), so past this many
 * only the count goes on.
 */
export const OVERLAPS_LISTED = 1000;

/** The overlaps of the code runs and placed sections, at most OVERLAPS_LISTED of them, and how many there are in all. */
function sweepOverlaps(sections, runs) {
  const code = t('memoryOverlapCode');
  const regions = [
    ...runs.map((r) => ({ address: r.address, end: r.end, type: 'code', label: `${r.name ?? code} ${formatAddress(r.address)}–${formatAddress(r.end)}` })),
    ...sections.filter((s) => s.bytes.length).map((s) => ({ address: s.address, end: s.end, type: s.type, label: s.label })),
  ];
  // A sweep by start address: a region is compared only with the regions
  // still open where it starts, so a program with many placed sections costs
  // what its overlaps cost, not every pair. The pairs keep the region order.
  const order = [];
  regions.forEach((r, i) => {
    if (Number.isFinite(r.address) && Number.isFinite(r.end) && r.end >= r.address) order.push(i);
  });
  order.sort((a, b) => regions[a].address - regions[b].address || a - b);
  const pairs = [];
  let count = 0;
  let open = [];
  for (const i of order) {
    const start = regions[i].address;
    open = open.filter((j) => regions[j].end >= start);
    count += open.length;
    for (const j of open) {
      if (pairs.length === OVERLAPS_LISTED) break;
      pairs.push(j < i ? [j, i] : [i, j]);
    }
    open.push(i);
  }
  pairs.sort((p, q) => p[0] - q[0] || p[1] - q[1]);
  const overlaps = pairs.map(([i, j]) => {
    const a = regions[i];
    const b = regions[j];
    const start = Math.max(a.address, b.address);
    const end = Math.min(a.end, b.end);
    return { regionA: a, regionB: b, overlapStart: start, overlapEnd: end, bytes: end - start + 1 };
  });
  return { overlaps, count };
}

/** The overlaps of a layout's code runs and placed sections, in region order (at most OVERLAPS_LISTED). */
export function detectMemoryOverlaps(layout, sections = getDeferredMemorySections(layout), runs = getCodeRuns(layout)) {
  return sweepOverlaps(sections, runs).overlaps;
}

/**
 * Used ranges and overlaps of a layout (`labels`: its label map, as for
 * getDeferredMemorySections; `sections`: its sections, when read already).
 * Code counts as used run by run, so a gap between two ORG sections is
 * neither used nor a sensitive-range warning. `runs` are the code runs,
 * the layout's own unless given; a run with a `name` (the BASIC start line
 * a build puts in front) is labelled by it rather than as code.
 */
export function getMemoryUsage(layout, labels = null, sections = getDeferredMemorySections(layout, labels), runs = getCodeRuns(layout)) {
  const ranges = [];
  for (const r of runs) {
    ranges.push({ start: r.address, end: r.end, type: 'code', label: `${r.name ?? t('memoryOverlapCode')} ${formatAddress(r.address)} - ${formatAddress(r.end)}` });
  }
  for (const s of sections) if (s.bytes.length) ranges.push({ start: s.address, end: s.end, type: s.type, label: s.label });
  const { overlaps, count } = sweepOverlaps(sections, runs);
  return { mergedOccupied: mergeMemoryRanges(ranges), overlaps, overlapCount: count };
}
