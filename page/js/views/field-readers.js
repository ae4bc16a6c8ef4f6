// Field values as the encoder reads them, for display. A card, a caption or
// a listing line that shows a count, an address or a default shows exactly
// what the PRG will hold, so every reading here goes through the readers and
// the defaults of the macro generators. A CONST name is read in the table the
// caller gives (`consts`: the CONST table, or the label map carrying it).

import { parseNumberByBase } from '../asm/numbers.js';
import { parseMacroAddress, parseMacroCountOrSize } from '../asm/readers.js';
import { readMemBlockCount } from '../asm/operands.js';
import { orDefault } from '../asm/macros/fields.js';
import { LOOP_COUNT_DEFAULT, readForCount } from '../asm/macros/flow.js';
import { MEM_FIELD_DEFAULTS, DELAY_FRAMES_DEFAULT } from '../asm/macros/system.js';
import { formatDelayFramesValue, parseDelayFrameCount } from '../asm/delay.js';
import { constsIn } from '../asm/consts.js';

export { orDefault };

const hexDigits = (v, width) => (Math.trunc(v) & 0xFFFF).toString(16).toUpperCase().padStart(width, '0');
const upperText = (text) => String(text ?? '').trim().toUpperCase();

/**
 * Hex digits (no "$") of a MEMCPY/MEMSET address read in the block's base;
 * a name that only labels can resolve is shown as written.
 */
export function memAddressDigits(block, field, consts) {
  const text = orDefault(block[field], MEM_FIELD_DEFAULTS[field]);
  const v = parseMacroAddress(text, constsIn(consts), block.base || 'hex');
  return v === null || !Number.isFinite(v) ? upperText(text).replace(/^\$/, '') : hexDigits(v, 4);
}

/** Hex digits of a MEMCPY/MEMSET length, read as the size table reads it. */
export function memSizeDigits(block, field, consts) {
  const v = readMemBlockCount(block[field], block.base || 'hex', constsIn(consts));
  return v === null ? upperText(block[field]).replace(/^\$/, '') : hexDigits(v, 4);
}

/** The MEMSET fill value: "$" and two hex digits, or a name as written. */
export function memSetValueText(block, consts) {
  const text = orDefault(block.memsetValue, MEM_FIELD_DEFAULTS.memsetValue);
  const v = parseMacroCountOrSize(text, constsIn(consts), block.base || 'hex');
  if (v !== null && Number.isFinite(v)) return `$${hexDigits(v, 2)}`;
  return text;
}

/** A LOOP count as LDX/LDY loads it: "$HH", or the raw text when unreadable. */
export function loopCountText(block) {
  const raw = orDefault(block.loopCount, LOOP_COUNT_DEFAULT);
  const v = parseNumberByBase(raw, block.base || 'hex');
  return v === null ? raw.toUpperCase() : `$${Math.trunc(v).toString(16).toUpperCase().padStart(2, '0')}`;
}

/** A FOR/ENDF bound as the comparison uses it: "$HH", or the raw text. */
export function forCountText(text, base) {
  const v = readForCount(text, base);
  return v === null ? orDefault(text, LOOP_COUNT_DEFAULT).toUpperCase() : `$${v.toString(16).toUpperCase().padStart(2, '0')}`;
}

/**
 * The DELAY display text of the count the encoder uses; a count the encoder
 * refuses (0, 300, an unknown name) is shown as typed, never as a count it
 * would not assemble.
 */
export function delayFramesText(block, consts) {
  const text = orDefault(block.delayFrames, DELAY_FRAMES_DEFAULT);
  return parseDelayFrameCount(text, consts) === null ? text : formatDelayFramesValue(text, consts);
}
