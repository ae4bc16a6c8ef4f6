// Drawing of the memory usage: the two memory strips (the 64 KiB address
// space with the C64's areas, the used ranges and the overlaps), the memory
// map (one row per area with its use, and the overlap report) and the
// overlap badge on the memory panel's summary line. Every text goes into the
// page as plain text.

import { t, tf } from '../shell/i18n.js';
import { memorySegments, getMemorySegmentLabel, getMemorySegmentNote, isRomOrIoSegment } from '../model/catalogue.js';
import { formatAddress } from '../asm/numbers.js';
import { countRangeBytes } from '../asm/memory.js';
import { builtMemoryUsage } from './built-memory.js';
import { shownEditors } from '../shell/editors.js';

const SPACE = 65536;
const pct = (n) => `${(n / SPACE) * 100}%`;
const segmentSize = (s) => s.end - s.start + 1;

function el(d, tag, className, text) {
  const e = d.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

/** The overlap count text without the sign: "1 overlap found", "3 overlaps found". */
function overlapCountText(n) {
  return `${n} ${n === 1 ? t('memoryOverlapSingle') : t('memoryOverlapMultiple')}`;
}

// A strip drawn again keeps its nodes: the areas get their new texts, and of
// the bars those whose range or overlap and text are the same stay where
// they stand: an edit that grows the code by a byte makes one bar anew and
// moves none of the others, not one per placed section.
const barKeys = new WeakMap();

/** The bars of `container` by key, to be taken in order. */
function barPool(container) {
  const pool = new Map();
  for (const node of container.children) {
    const key = barKeys.get(node);
    if (key === undefined) continue;
    const list = pool.get(key);
    if (list) list.push(node);
    else pool.set(key, [node]);
  }
  return pool;
}

/** Makes `container` hold the bars `items` ({key, make}) in order: the bars of the same keys stay, the others go. */
function placeBars(container, items) {
  // a node put in by other code than this has no key: the container is drawn afresh
  if ([...container.children].some((node) => !barKeys.has(node))) container.replaceChildren();
  const pool = barPool(container);
  const nodes = items.map(({ key, make }) => {
    const node = pool.get(key)?.shift() ?? make();
    barKeys.set(node, key);
    return node;
  });
  for (const list of pool.values()) for (const node of list) node.remove();
  let at = container.firstChild;
  for (const node of nodes) {
    if (node === at) at = at.nextSibling;
    else container.insertBefore(node, at);
  }
}

/** The track of a strip drawn before in `host` (with its axis after it), or null. */
function drawnTrack(host) {
  const [track, axis] = host.children;
  const ok = host.children.length === 2 && track.classList.contains('memory-strip-track') && axis.classList.contains('memory-strip-axis')
    && track.firstElementChild?.classList.contains('memory-strip-base') && track.firstElementChild.children.length === memorySegments.length
    && track.children[1]?.classList.contains('memory-strip-overlays');
  return ok ? track : null;
}

/** The track and axis of a strip, its areas without their texts and no bar. */
function newTrack(d, host) {
  const track = el(d, 'div', 'memory-strip-track');
  const base = el(d, 'div', 'memory-strip-base');
  for (const seg of memorySegments) {
    const block = el(d, 'div', `memory-strip-segment is-${seg.kind}`);
    block.style.width = pct(segmentSize(seg));
    base.append(block);
  }
  track.append(base, el(d, 'div', 'memory-strip-overlays'));
  const axis = el(d, 'div', 'memory-strip-axis');
  axis.append(el(d, 'span', '', '$0000'), el(d, 'span', '', '$FFFF'));
  host.replaceChildren(track, axis);
  return track;
}

function drawStrip(d, host, usage) {
  const track = drawnTrack(host) ?? newTrack(d, host);
  const [base, overlays] = track.children;
  memorySegments.forEach((seg, i) => {
    const used = countRangeBytes(usage.mergedOccupied, seg.start, seg.end);
    let tip = `${getMemorySegmentLabel(seg)}: ${formatAddress(seg.start)} - ${formatAddress(seg.end)}`;
    if (used > 0) tip += ` | ${t('memoryOccupied')} ${used} byte`;
    const block = base.children[i];
    if (block.getAttribute('aria-label') !== tip) block.setAttribute('aria-label', tip);
  });
  placeBars(overlays, usage.mergedOccupied.map((r) => ({
    key: `${r.start} ${r.end} ${r.label ?? ''}`,
    make: () => {
      const node = el(d, 'div', 'memory-strip-overlay');
      node.style.left = pct(r.start);
      node.style.width = pct(r.end - r.start + 1);
      node.setAttribute('aria-label', r.label ?? '');
      return node;
    },
  })));
  let collisions = track.children[2] ?? null;
  if (!usage.overlaps.length) {
    collisions?.remove();
    return;
  }
  if (!collisions) {
    collisions = el(d, 'div', 'memory-strip-collisions');
    track.append(collisions);
  }
  placeBars(collisions, usage.overlaps.map((o) => {
    const text = `⚠ ${o.bytes} ${t('memoryOverlapBytes')}: ${o.regionA.label} ↔ ${o.regionB.label}`;
    return {
      key: `${o.overlapStart} ${o.bytes} ${text}`,
      make: () => {
        const c = el(d, 'div', 'memory-strip-collision');
        c.style.left = `${Math.max(0, (o.overlapStart / SPACE) * 100)}%`;
        c.style.width = `${Math.max(0.2, (o.bytes / SPACE) * 100)}%`;
        c.setAttribute('aria-label', text);
        return c;
      },
    };
  }));
}

/** Draws both memory strips from `usage` (the current program's when absent). */
export function renderMemoryStrip(usage) {
  const d = globalThis.document;
  const top = d?.getElementById('memory-strip-top');
  const bottom = d?.getElementById('memory-strip');
  if (!top || !bottom) return;
  const u = usage ?? builtMemoryUsage();
  drawStrip(d, top, u);
  drawStrip(d, bottom, u);
}

function summaryPart(d, className, children) {
  const s = el(d, 'summary', className);
  s.append(...children);
  return s;
}

function overlapPanel(d, overlaps, count) {
  const details = el(d, 'details', 'memory-segment memory-overlap-panel');
  details.open = true;
  const titleGroup = el(d, 'span', 'memory-title-group');
  titleGroup.append(el(d, 'strong', 'memory-title', `⚠️ ${t('memoryOverlapTitle')}`), el(d, 'span', 'memory-count', overlapCountText(count)));
  const side = el(d, 'span', 'memory-side');
  side.append(el(d, 'span', 'error-text', t('memoryOverlapWarning')), el(d, 'span', 'memory-toggle-icon', '▾'));
  details.append(summaryPart(d, 'memory-meta is-overlap', [titleGroup, side]));
  const content = el(d, 'div', 'memory-content');
  const list = el(d, 'ul', 'memory-overlap-list');
  for (const o of overlaps) {
    const item = el(d, 'li', 'memory-overlap-item');
    item.append(
      el(d, 'span', 'memory-overlap-zone', `${formatAddress(o.overlapStart)}–${formatAddress(o.overlapEnd)}\u00a0(${o.bytes}\u00a0byte)`),
      el(d, 'span', 'memory-overlap-parties', `${o.regionA.label} ↔ ${o.regionB.label}`),
    );
    list.append(item);
  }
  content.append(list);
  if (count > overlaps.length) content.append(el(d, 'p', 'memory-overlap-more', tf('memoryOverlapMore', { count: count - overlaps.length })));
  details.append(content);
  return details;
}

function segmentRow(d, seg, ranges) {
  const size = segmentSize(seg);
  const used = countRangeBytes(ranges, seg.start, seg.end);
  const percent = Math.min(100, Math.max(0, (used / size) * 100));
  const details = el(d, 'details', 'memory-segment');
  details.open = used > 0;
  let status;
  if (used > 0) status = `${used} byte ${t('memoryOccupied')}`;
  else if (seg.kind === 'ram') status = t('memorySegmentStatusFree');
  else status = seg.kind === 'rom' ? 'ROM' : 'IO';
  details.append(summaryPart(d, `memory-meta is-${seg.kind}`, [
    el(d, 'strong', 'memory-segment-label', getMemorySegmentLabel(seg)),
    el(d, 'span', 'memory-range', `${formatAddress(seg.start)} - ${formatAddress(seg.end)}`),
    el(d, 'span', 'memory-status', status),
    el(d, 'span', 'memory-toggle-icon', '▾'),
  ]));
  const content = el(d, 'div', 'memory-content');
  const bar = el(d, 'div', used > 0 ? 'memory-bar has-program' : 'memory-bar');
  const fill = el(d, 'div', 'memory-bar-fill');
  fill.style.width = `${percent}%`;
  bar.append(fill);
  content.append(bar, el(d, 'p', 'memory-note', getMemorySegmentNote(seg)));
  if (used > 0) {
    const parts = ranges
      .filter((r) => r.end >= seg.start && r.start <= seg.end)
      .map((r) => `${formatAddress(Math.max(r.start, seg.start))} - ${formatAddress(Math.min(r.end, seg.end))}`);
    content.append(el(d, 'p', 'memory-used', `${t('memoryUsedRange')}: ${parts.join(', ')} (${used} byte)`));
    if (isRomOrIoSegment(seg)) content.append(el(d, 'p', 'error-text', t('memorySensitive')));
  } else if (seg.kind === 'ram') {
    content.append(el(d, 'p', 'memory-free', `${t('memoryFreeInSegment')}: ${size - used} byte`));
  } else {
    content.append(el(d, 'p', 'memory-free', t('memoryNoUsage')));
  }
  details.append(content);
  return details;
}

// The map drawn again keeps the rows whose texts stand: an edit that grows the
// code by a byte makes the row of the area the code is in anew, not the
// twenty others. A row's key holds all it shows: the language, the area, and
// the parts of the used ranges that fall in it. A kept row is opened or
// closed as a new one would be.
function drawMap(d, map, u, n) {
  const language = globalThis.currentLanguage;
  const items = [];
  if (n > 0) {
    const overlaps = u.overlaps.map((o) => [o.overlapStart, o.overlapEnd, o.bytes, o.regionA.label, o.regionB.label]);
    items.push({ key: JSON.stringify(['overlaps', language, n, overlaps]), make: () => overlapPanel(d, u.overlaps, n), open: true });
  }
  for (const seg of memorySegments) {
    const inside = u.mergedOccupied.filter((r) => r.end >= seg.start && r.start <= seg.end)
      .map((r) => [Math.max(r.start, seg.start), Math.min(r.end, seg.end)]);
    const used = countRangeBytes(u.mergedOccupied, seg.start, seg.end);
    items.push({ key: JSON.stringify([language, seg.kind, seg.start, seg.end, used, inside]), make: () => segmentRow(d, seg, u.mergedOccupied), open: used > 0 });
  }
  placeBars(map, items);
  items.forEach((item, i) => {
    const row = map.children[i];
    if (row.open !== item.open) row.open = item.open;
  });
}

let lastDrawn = null;

/** What the drawing depends on: the same key means the same drawing. `ranges` is the key of the usage's ranges (usageKey). */
function drawingKey(d, ranges) {
  return `${JSON.stringify([globalThis.currentLanguage, d.getElementById('memory-map')?.childElementCount])}${ranges}`;
}

/** The used ranges and overlaps of a usage as text. */
const usageKey = (u) => JSON.stringify([u.mergedOccupied.map((r) => [r.start, r.end, r.label]),
  u.overlaps.map((o) => [o.overlapStart, o.overlapEnd, o.regionA.label, o.regionB.label]), u.overlapCount]);

/**
 * Draws the memory map, the overlap badge and the strips from `usage`; without
 * one it lays out the current program itself. While an editor that builds a
 * document of its own is shown (the Orvane editor), the panel shows that
 * build's memory, whoever asks for a drawing (a tab switch redraws the tab's
 * block program too).
 */
export function renderMemoryMap(usage) {
  const d = globalThis.document;
  if (!d) return;
  const own = shownEditors().find((editor) => typeof editor.memoryUsage === 'function');
  const u = own?.memoryUsage() ?? usage ?? builtMemoryUsage();
  // the usage the map was drawn from, given again (an edit that moved no byte): nothing to compare
  const language = globalThis.currentLanguage;
  const rows = d.getElementById('memory-map')?.childElementCount;
  if (lastDrawn && lastDrawn.doc === d && lastDrawn.usage === u && lastDrawn.language === language && lastDrawn.rows === rows) return;
  // a keystroke that moves no byte leaves the map as it is
  const ranges = usageKey(u);
  const key = drawingKey(d, ranges);
  if (lastDrawn && lastDrawn.doc === d && lastDrawn.key === key) {
    Object.assign(lastDrawn, { usage: u, language, rows });
    return;
  }
  lastDrawn = { doc: d, key: null };
  const map = d.getElementById('memory-map');
  const badge = d.getElementById('memory-overlap-badge');
  // a usage made elsewhere (a compiled program's map) lists all its overlaps
  const n = u.overlapCount ?? u.overlaps.length;
  if (badge) {
    badge.textContent = n > 0 ? `⚠ ${overlapCountText(n)}` : '';
    badge.hidden = n === 0;
  }
  if (map) drawMap(d, map, u, n);
  renderMemoryStrip(u);
  Object.assign(lastDrawn, { key: drawingKey(d, ranges), usage: u, language, rows: map?.childElementCount });
}
