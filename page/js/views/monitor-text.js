// The memory monitor: the C64 memory an assembled program fills, as a
// machine-code monitor dumps it (rows of eight bytes with their address and
// characters). It holds every byte the PRG holds (code, placed data, SID
// tunes, the shared DELAY routine, the start line when shown) and the bytes
// TEXT, STRING and DATA blocks write at run time. Pure.

import { formatAddress } from '../asm/numbers.js';
import { getDeferredMemorySections } from '../asm/memory.js';
import { sidDataAddress } from '../asm/labels.js';
import { buildDelayHelperBytes, DELAY_HELPER_LABEL } from '../asm/delay.js';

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

const put = (image, address, bytes) => {
  for (let i = 0; i < bytes.length; i++) image.set(address + i, Number(bytes[i]) & 0xFF);
};

/**
 * The memory image of an assembly ({layout, labels, compiled(index)}), in the
 * order a later write wins: code, placed data by start address, SID tunes,
 * the DELAY routine, the start line.
 */
export function monitorImage(assembly, stub = null) {
  const { layout, labels, compiled } = assembly;
  const image = new Map();
  layout.lines.forEach((line, index) => {
    const b = line.block;
    if (b.isLabel || b.isComment || line.conditionallySkipped) return;
    const r = compiled(index);
    if (r.ok && r.bytes.length) put(image, line.address, r.bytes);
  });
  for (const s of getDeferredMemorySections(layout)) put(image, s.address, s.bytes);
  for (const line of layout.lines) {
    const b = line.block;
    if (line.conditionallySkipped || !b.isSidMacro || !Array.isArray(b.sidBytes)) continue;
    const address = sidDataAddress(b);
    if (address > 0) put(image, address, b.sidBytes);
  }
  const helper = labels.get(DELAY_HELPER_LABEL);
  if (Number.isFinite(helper)) put(image, helper, buildDelayHelperBytes(helper));
  if (stub && Array.isArray(stub.bytes) && Number.isFinite(stub.address)) put(image, stub.address, stub.bytes);
  return image;
}

/** The monitor lines of an assembly, the layout's origin shown for an empty image. */
export function buildMonitorLines(assembly, stub = null) {
  return monitorLines(monitorImage(assembly, stub), assembly.layout.origin?.value ?? 0);
}
