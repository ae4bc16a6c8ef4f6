// The place of the shared DELAY routine: the first free RAM gap after the
// code, found by the label pass.

import { getDeferredMemorySections, getCodeRuns } from './memory.js';
import { sidDataAddress } from './label-pass.js';
import { DELAY_HELPER_LABEL, DELAY_HELPER_SIZE } from './delay.js';

const IO_START = 0xD000;
const IO_END = 0xDFFF;
// The ROMs a program sees while it has not switched them off: a routine
// that starts below one of them must not run into it, as the CPU would read
// the ROM there. A program whose code lies in such an area has switched it
// off itself, and the routine may follow it there.
const ROMS = [{ start: 0xA000, end: 0xBFFF }, { start: 0xE000, end: 0xFFFF }];

/**
 * Places the shared DELAY routine in the first free RAM gap after the code:
 * clear of every code run, data section and SID tune, never in the I/O area,
 * never in a ROM area the code does not reach into, and never past $FFFF.
 * Without such a gap the label stays undefined and `_delayHelperNoRoom`
 * holds the first address after the program, so the DELAY lines report it.
 */
export function appendDelayHelperLabel(labels, layout) {
  const hasDelayLine = layout.hasDelayLine ?? layout.lines.some((l) => l.block?.isDelayMacro && !l.conditionallySkipped);
  if (!hasDelayLine) return;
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
  const after = at;
  for (const rom of ROMS) if (after < rom.start) taken.push(rom);
  // ranges in address order: moving past one can land only in a later one, so one pass finds the gap
  taken.sort((x, y) => x.start - y.start);
  for (const r of taken) {
    if (r.start <= at + DELAY_HELPER_SIZE - 1 && r.end >= at) at = r.end + 1;
  }
  if (at + DELAY_HELPER_SIZE > 0x10000) labels._delayHelperNoRoom = after;
  else labels.set(DELAY_HELPER_LABEL, at);
}

