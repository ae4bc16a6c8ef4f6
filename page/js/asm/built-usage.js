// The memory a program's file uses: the program laid out where the autostart
// build puts its code (behind the BASIC start line, or off $0801 without it),
// with the start line that build puts in front. The memory map and its
// overlap check read it, so the addresses they name are the saved file's.

import { t } from '../shell/i18n-lookup.js';
import { getMemoryUsage, getCodeRuns } from './memory.js';
import { autostartPlan, generatedStartLineSpan } from './prg.js';
import { getProgramLayout } from './layout.js';
import { buildLabelMap } from './labels.js';
import { buildDelayHelperBytes, DELAY_HELPER_LABEL } from './delay.js';

/** The start line the build puts in front of `program` as a code run named for it, or null when it puts none. */
export function startLineRun(program, basicSys = true) {
  const line = Array.isArray(program) && program.length ? generatedStartLineSpan(program, basicSys) : null;
  return line && { ...line, name: t('memoryStartLine') };
}

/**
 * The memory usage of a layout at the built origin (with `labels`, its
 * label map, and `sections` when read already) and the start line `line` in
 * front of it. The shared DELAY wait routine the build places after the
 * code is code the file holds too. The usage notes where that line ends
 * (`startLineEnd`, null without one).
 */
export function usageWithStartLine(layout, line, labels = buildLabelMap(layout), sections = undefined) {
  const runs = getCodeRuns(layout);
  if (line) runs.unshift(line);
  const wait = labels.get(DELAY_HELPER_LABEL);
  if (typeof wait === 'number') runs.push({ address: wait, end: wait + buildDelayHelperBytes(wait).length - 1 });
  const usage = getMemoryUsage(layout, labels, sections, runs);
  usage.startLineEnd = line?.end ?? null;
  return usage;
}

/** The memory the program file of `inputs` uses with the start-line setting `basicSys`. */
export function builtMemoryUsageOf(inputs, basicSys = true) {
  const { origin } = autostartPlan(inputs.program, basicSys);
  return usageWithStartLine(getProgramLayout(inputs, origin), startLineRun(inputs.program, basicSys));
}
