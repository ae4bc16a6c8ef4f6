// The memory monitor: the C64 memory an assembled program fills, as a
// machine-code monitor dumps it (rows of eight bytes with their address and
// characters). It holds every byte the PRG holds (code, placed data, SID
// tunes, the shared DELAY routine, the start line when shown) and the bytes
// TEXT, STRING and DATA blocks write at run time. Pure.

import { formatAddress } from '../asm/numbers.js';
import { buildDelayHelperBytes, DELAY_HELPER_LABEL } from '../asm/delay.js';
import { placedSections } from './placed-sections.js';

/** A gap of up to this many addresses between two used ones stays inside one run of rows. */
const SEGMENT_GAP = 256;

const cell = (v) => (v === undefined ? '..' : v.toString(16).toUpperCase().padStart(2, '0'));
const char = (v) => (v === undefined ? ' ' : v >= 0x20 && v <= 0x7E ? String.fromCharCode(v) : '.');

/**
 * The rows of a memory image (address -> byte) as lines; an empty image
 * gives ">" and the fallback address.
 */
export function monitorLines(image, fallback = 0) {
  if (!image.size) return [`>${formatAddress(fallback)}`];
  const used = [...image.keys()].sort((a, b) => a - b);
  const lines = [];
  let start = 0;
  for (let i = 1; i <= used.length; i++) {
    if (i < used.length && used[i] - used[i - 1] <= SEGMENT_GAP) continue;
    if (lines.length) lines.push('');
    const last = used[i - 1];
    for (let a = used[start] - (used[start] % 8); a <= last; a += 8) {
      const values = [];
      for (let k = 0; k < 8; k++) values.push(image.get(a + k));
      lines.push(`>${formatAddress(a)}  ${values.map(cell).join(' ')}  |${values.map(char).join('')}|`);
    }
    start = i;
  }
  return lines;
}

/** The monitor text of a memory image. */
export function _formatMonitorMemory(image, fallback = 0) {
  return monitorLines(image instanceof Map ? image : new Map(), fallback).join('\n');
}

/**
 * Writes the memory of an assembly ({layout, labels, compiled(index)}) with
 * `put(address, bytes, line)`, in the order a later write wins: code (with
 * its layout line's index), placed data by start address, SID tunes, the
 * DELAY routine, the start line.
 */
function writeMemory(assembly, stub, put) {
  const { layout, labels, compiled } = assembly;
  layout.lines.forEach((line, index) => {
    const b = line.block;
    if (b.isLabel || b.isComment || line.conditionallySkipped) return;
    const r = compiled(index);
    if (r.ok && r.bytes.length) put(line.address, r.bytes, index);
  });
  // the placed data, SID tunes among it
  for (const s of placedSections(assembly)) put(s.address, s.bytes);
  const helper = labels.get(DELAY_HELPER_LABEL);
  if (Number.isFinite(helper)) put(helper, buildDelayHelperBytes(helper));
  if (stub && Array.isArray(stub.bytes) && Number.isFinite(stub.address)) put(stub.address, stub.bytes);
}

/** The memory image of an assembly: address -> byte. */
export function monitorImage(assembly, stub = null) {
  const image = new Map();
  writeMemory(assembly, stub, (address, bytes) => {
    for (let i = 0; i < bytes.length; i++) image.set(address + i, Number(bytes[i]) & 0xFF);
  });
  return image;
}

/** The monitor lines of an assembly, the layout's origin shown for an empty image. */
export function buildMonitorLines(assembly, stub = null) {
  return monitorView(null, assembly, stub).lines;
}

// ---------------------------------------------------------------- a view kept from edit to edit

const SPACE = 0x10000;

/**
 * The image as one cell per address of the 64 KiB (-1: not written) and the
 * layout line whose code wrote each cell last (-1: none, or a later write of
 * anything else); null when a write falls outside them.
 */
function memoryCells(assembly, stub) {
  const cells = new Int16Array(SPACE).fill(-1);
  const owner = new Int32Array(SPACE).fill(-1);
  let inside = true;
  writeMemory(assembly, stub, (address, bytes, line = -1) => {
    for (let i = 0; i < bytes.length; i++) {
      const a = address + i;
      if (Number.isInteger(a) && a >= 0 && a < SPACE) {
        cells[a] = Number(bytes[i]) & 0xFF;
        owner[a] = line;
      } else inside = false;
    }
  });
  return inside ? { cells, owner } : null;
}

const rowText = (cells, a) => {
  const values = [];
  for (let k = 0; k < 8; k++) values.push(cells[a + k] < 0 ? undefined : cells[a + k]);
  return `>${formatAddress(a)}  ${values.map(cell).join(' ')}  |${values.map(char).join('')}|`;
};

/** The lines of `cells` as monitorLines gives them, and the line of each row of 8 addresses (-1: none). */
function cellLines(cells) {
  const lines = [];
  const lineOfRow = new Int32Array(SPACE / 8).fill(-1);
  let end = -1;
  for (let a = 0; a < SPACE; a++) {
    if (cells[a] < 0) continue;
    // a gap of more than SEGMENT_GAP starts a new run of rows
    if (end >= 0 && a - end > SEGMENT_GAP) lines.push('');
    let row = a - (a % 8);
    if (end >= 0 && a - end <= SEGMENT_GAP) row = end - (end % 8) + 8;
    for (; row <= a; row += 8) {
      lineOfRow[row / 8] = lines.length;
      lines.push(rowText(cells, row));
    }
    end = a;
  }
  return { lines, lineOfRow };
}

/**
 * The monitor of `assembly` as a view that a later one may be made from:
 * {lines, ...}. Given the view `prev`, when the same addresses are written
 * only the rows whose bytes changed are formatted again. The lines are
 * those buildMonitorLines gives.
 */
export function monitorView(prev, assembly, stub = null) {
  const fallback = assembly.layout.origin?.value ?? 0;
  const stubKey = stub && Array.isArray(stub.bytes) ? `${stub.address}:${stub.bytes.join(',')}` : '';
  if (prev?.cells && prev.fallback === fallback && prev.stubKey === stubKey) {
    const view = editedLinesUpdate(prev, assembly);
    if (view) return view;
  }
  const made = memoryCells(assembly, stub);
  if (!made) return { lines: monitorLines(monitorImage(assembly, stub), fallback), cells: null };
  const { cells, owner } = made;
  if (prev?.cells && prev.fallback === fallback) {
    const lines = sameAddressesUpdate(prev, cells);
    if (lines) return { ...prev, lines, cells, owner, assembly, stubKey };
  }
  const { lines, lineOfRow } = cellLines(cells);
  return { lines: lines.length ? lines : [`>${formatAddress(fallback)}`], cells, owner, lineOfRow, fallback, assembly, stubKey };
}

/** Whether a compiled line writes memory (as writeMemory has it), and how many bytes. */
const written = (line, r) => (line.block.isLabel || line.block.isComment || line.conditionallySkipped || !r.ok ? 0 : r.bytes.length);

/**
 * The view of `assembly` made from `prev` when that assembly was kept from
 * the one `prev` shows with its labels and the other lines' bytes (edits of
 * plain instructions): each edited line writes as many bytes at its place as
 * it wrote, and only the cells it was the last to write change. Null when
 * that does not hold.
 */
function editedLinesUpdate(prev, assembly) {
  const before = prev.assembly;
  if (!before || !prev.owner || assembly.previous !== before || assembly.labels !== before.labels || !assembly.changed
    || assembly.layout !== before.layout) return null;
  const { lines: layoutLines } = assembly.layout;
  const writes = [];
  for (const i of assembly.changed) {
    const line = layoutLines[i];
    // what the line wrote is the one compiled then: the block has changed since
    const was = before.memo?.[i];
    const r = assembly.compiled(i);
    const n = written(line, r);
    if (!was || n !== written(line, was)) return null;
    if (n) writes.push([line.address, r.bytes, i]);
  }
  let cells = null;
  let lines = null;
  for (const [address, bytes, i] of writes) {
    for (let k = 0; k < bytes.length; k++) {
      const a = address + k;
      const v = Number(bytes[k]) & 0xFF;
      if (prev.owner[a] !== i || prev.cells[a] === v) continue;
      cells ??= prev.cells.slice();
      lines ??= prev.lines.slice();
      cells[a] = v;
      const row = a - (a % 8);
      lines[prev.lineOfRow[row / 8]] = rowText(cells, row);
    }
  }
  return { ...prev, lines: lines ?? prev.lines, cells: cells ?? prev.cells, assembly };
}

/** The lines of `prev` with the rows whose bytes changed formatted again; null when another address is written now. */
function sameAddressesUpdate(prev, cells) {
  let lines = null;
  for (let a = 0; a < SPACE; a++) {
    const was = prev.cells[a];
    if (was === cells[a]) continue;
    if (was < 0 || cells[a] < 0) return null;
    lines ??= prev.lines.slice();
    const row = a - (a % 8);
    lines[prev.lineOfRow[row / 8]] = rowText(cells, row);
  }
  return lines ?? prev.lines;
}
