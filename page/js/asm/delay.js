// The shared DELAY routine: its label, its bytes, the frame-count reader and
// the place the label pass gives it in the first free RAM gap after the code.

import { parseMacroNumber, isIdentifier, resolveProgramConstValue } from './numbers.js';
import { getDeferredMemorySections, getCodeRuns } from './memory.js';
import { sidDataAddress } from './label-pass.js';

export const DELAY_HELPER_LABEL = '__delay_wait_frames';
export const DELAY_HELPER_SIZE = 34;

export function parseDelayFrameCount(text, labels) {
  const s = String(text ?? '').trim();
  const v = parseMacroNumber(s, labels, 'dec');
  if (v !== null && v >= 1 && v <= 255) return v;
  if (isIdentifier(s)) {
    const c = resolveProgramConstValue(s);
    if (c !== null && c >= 1 && c <= 255) return c;
  }
  return null;
}

/** The shared frame-wait routine at `address`; the frame count arrives in X. */
export function buildDelayHelperBytes(address) {
  const c = (address + 33) & 0xFFFF;
  const lo = c & 0xFF;
  const hi = c >> 8;
  return [
    0x48, 0x8A, 0x48, 0x98, 0x48, // PHA TXA PHA TYA PHA
    0x8E, lo, hi, // STX count
    0xAD, 0x12, 0xD0, 0xC9, 0xFF, 0xD0, 0xF9, // wait for raster line 255
    0xAD, 0x12, 0xD0, 0xC9, 0xFF, 0xF0, 0xF9, // wait until it has passed
    0xCE, lo, hi, 0xD0, 0xED, // DEC count, BNE next frame
    0x68, 0xA8, 0x68, 0xAA, 0x68, 0x60, // PLA TAY PLA TAX PLA RTS
    0x00, // count cell
  ];
}

export function formatDelayFramesValue(text) {
  const s = String(text ?? '1').trim();
  const word = (n) => `${n} ${n === 1 ? 'frame' : 'frames'}`;
  if (isIdentifier(s)) {
    const c = resolveProgramConstValue(s);
    return c === null ? s : word(c);
  }
  const m = /^\d+/.exec(s);
  let n = m ? parseInt(m[0], 10) : 0;
  if (n < 1) n = 1;
  if (n > 255) n = 255;
  return word(n);
}


const IO_START = 0xD000;
const IO_END = 0xDFFF;

/**
 * Places the shared DELAY routine in the first free RAM gap after the code:
 * clear of every code run, data section and SID tune, never in the I/O area
 * and never past $FFFF. Without such a gap the label stays undefined and
 * `_delayHelperNoRoom` is set, so the DELAY lines report it.
 */
export function appendDelayHelperLabel(labels, layout) {
  if (!layout.lines.some((l) => l.block?.isDelayMacro && !l.conditionallySkipped)) return;
  const taken = [...getCodeRuns(layout), ...getDeferredMemorySections(layout).filter((s) => s.bytes.length)]
    .map((r) => ({ start: r.address, end: r.end }));
  for (const l of layout.lines) {
    const b = l.block;
    if (l.conditionallySkipped || !b.isSidMacro || !Array.isArray(b.sidBytes) || !b.sidBytes.length) continue;
    const address = sidDataAddress(b);
    if (address > 0) taken.push({ start: address, end: address + b.sidBytes.length - 1 });
  }
  taken.push({ start: IO_START, end: IO_END });
  let at = layout.end + 1;
  for (const l of layout.lines) if (!l.conditionallySkipped && l.size > 0 && l.end + 1 > at) at = l.end + 1;
  // moving past one range can land in another: repeat until nothing is in the way
  for (let moved = true; moved;) {
    moved = false;
    for (const r of taken) {
      if (r.start <= at + DELAY_HELPER_SIZE - 1 && r.end >= at) {
        at = r.end + 1;
        moved = true;
      }
    }
  }
  if (at + DELAY_HELPER_SIZE > 0x10000) labels._delayHelperNoRoom = true;
  else labels.set(DELAY_HELPER_LABEL, at);
}

