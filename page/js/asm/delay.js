// The shared DELAY routine: its label, its bytes and the frame-count reader.
// Its place in memory is chosen by delay-place.js.

import { isIdentifier } from './numbers.js';
import { resolveProgramConstValue } from './consts.js';
import { parseMacroNumber } from './readers.js';

export const DELAY_HELPER_LABEL = '__delay_wait_frames';
export const DELAY_HELPER_SIZE = 34;

/** The frame count of a DELAY field, 1 to 255, read with `names` (see readers.js); null otherwise. */
export function parseDelayFrameCount(text, names) {
  const s = String(text ?? '').trim();
  const v = parseMacroNumber(s, names, 'dec');
  if (v !== null && v >= 1 && v <= 255) return v;
  if (isIdentifier(s)) {
    const c = resolveProgramConstValue(s, names);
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

/** The frame count as the card shows it; a CONST is read in `consts`. */
export function formatDelayFramesValue(text, consts) {
  const s = String(text ?? '1').trim();
  const word = (n) => `${n} ${n === 1 ? 'frame' : 'frames'}`;
  if (isIdentifier(s)) {
    const c = resolveProgramConstValue(s, consts);
    return c === null ? s : word(c);
  }
  const m = /^\d+/.exec(s);
  let n = m ? parseInt(m[0], 10) : 0;
  if (n < 1) n = 1;
  if (n > 255) n = 255;
  return word(n);
}
