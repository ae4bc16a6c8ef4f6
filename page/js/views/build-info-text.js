// What the build information dialog says about a program: origin, end and
// size, the errors a build of it reports, its labels, constants and the
// macro kinds it uses; for an Orvane build, the compiler's memory map. Pure:
// a list of sections {label, rows}, the dialog draws them as plain text.

import { t, tf } from '../shell/i18n-lookup.js';
import { blockKind, addKindColumn, kindFlagsWhere } from '../asm/kinds.js';
import { getProgramLayout } from '../asm/layout.js';
import { buildLabelMap } from '../asm/labels.js';
import { parseNumberByBase } from '../asm/numbers.js';
import { _buildAutostartPrgCore } from '../asm/prg.js';
import { codeOriginOf } from './disasm-text.js';

/** "$" and at least four upper-case hex digits; an absent number counts as 0. */
const addressText = (v) => `$${(Number.isFinite(Number(v)) ? Math.trunc(Number(v)) : 0).toString(16).toUpperCase().padStart(4, '0')}`;

const value = (key, text, note = '') => ({ kind: 'value', key: String(key ?? ''), value: String(text ?? ''), note: String(note ?? '') });
const message = (text) => ({ kind: 'message', text: String(text ?? '') });
const error = (text) => ({ kind: 'error', text: String(text ?? '') });
// An Orvane compiler message, {line, text}, with the line it names before it; a plain text as it is.
const compilerError = (e) => (e && typeof e === 'object' ? error((Number.isInteger(e.line) ? tf('nqMsgAtLine', { line: e.line }) : '') + String(e.text ?? '')) : error(e));

// REU transfers share one flag; their mnemonic tells them apart
const REU_KEYS = { REU_STASH: 'ReuStash', REU_FETCH: 'ReuFetch', REU_SWAP: 'ReuSwap' };
// the macro kinds the summary counts (REU transfers by their mnemonic, above)
addKindColumn('countedInBuild', ['isTextMacro', 'isStringMacro', 'isDataMacro', 'isRawBytesMacro', 'isRawTextMacro', 'isLoopMacro', 'isNextMacro',
  'isForMacro', 'isEndfMacro', 'isSpriteInitMacro', 'isSpritePosMacro', 'isJoystickMacro', 'isMouseMacro', 'isSpriteColMacro', 'isIncBinMacro',
  'isSidMacro', 'isLoadFileMacro', 'isExoDecrunchMacro', 'isWaitRasterMacro', 'isDelayMacro', 'isReuCheckMacro', 'isTurboSetMacro',
  'isTurboEnableMacro', 'isSuperCpuDetectMacro', 'isMapCopyMacro', 'isMapCopy16Macro', 'isSpriteAnimMacro', 'isScoreBcdMacro',
  'isCharDefMacro', 'isBoxHitMacro'].map((f) => [f, true]));
const COUNTED = new Set(kindFlagsWhere((k) => k.countedInBuild));

function macroKey(kind, block) {
  if (kind === 'isReuTransferMacro') return REU_KEYS[String(block.mnemonic ?? '').toUpperCase()] ?? null;
  if (!COUNTED.has(kind)) return null;
  return kind.replace(/^is/, '').replace(/Macro$/, '');
}

function constText(block) {
  const raw = String(block.rawOperand ?? '').trim();
  const v = parseNumberByBase(raw.replace(/^\$/, ''), block.base || 'hex');
  return v === null ? raw || '?' : addressText(v);
}

// The program is laid out where a build puts its code (behind the generated
// start line when there is one), so that origin, end and labels are the
// addresses the PRG holds, as in the disassembly and the errors.
function summarise(inputs) {
  const layout = getProgramLayout(inputs, codeOriginOf(inputs.program, inputs.options?.basicSys ?? true) ?? undefined);
  const labels = buildLabelMap(layout);
  const active = layout.lines.filter((l) => !l.conditionallySkipped);
  const origin = layout.lines.length ? layout.lines[0].address : 0;
  let size = 0;
  let end = origin;
  for (const l of active) {
    if (!(l.size > 0)) continue;
    size += l.size;
    end = Math.max(end, l.address + l.size);
  }
  const labelRows = [];
  const constRows = [];
  const counts = new Map();
  for (const l of active) {
    const b = l.block;
    const kind = l.kind === undefined ? blockKind(b) : l.kind;
    if (kind === 'isLabel' && b.labelName) labelRows.push(value(b.labelName, addressText(l.address)));
    else if (kind === 'isLoopMacro' && b.loopLabel) labelRows.push(value(b.loopLabel, addressText(l.address + 2)));
    else if (kind === 'isVarMacro' && b.varName && Number.isFinite(b._varAddress)) {
      labelRows.push(value(b.varName, `$${b._varAddress.toString(16).toUpperCase().padStart(2, '0')}`));
    } else if (kind === 'isConstMacro' && b.constName) constRows.push(value(b.constName, constText(b)));
    const key = kind ? macroKey(kind, b) : null;
    if (key) counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  return { labels, origin, size, end, labelRows, constRows, counts };
}

/**
 * The sections of a block program's build information. `inputs` are the
 * assembly inputs (program, user macros, options with `basicSys`); the
 * errors are those a build of the program reports, texts and tags included.
 */
export function buildInfoSections(inputs) {
  try {
    const s = summarise(inputs);
    const built = _buildAutostartPrgCore(inputs);
    const errors = built.ok ? [] : (built.errors ?? [{ text: built.error }]).map((e) => error(e?.text ?? e));
    const summary = [value(t('buildInfoOrigin'), addressText(s.origin)),
      value(t('buildInfoEnd'), addressText(s.end > s.origin ? s.end - 1 : s.origin)),
      value(t('buildInfoSize'), tf('nqMapBytes', { n: s.size }))];
    const macroRows = [...s.counts].map(([key, n]) => value(key, `${n}×`));
    if (!errors.length && !s.labelRows.length && !s.constRows.length && !macroRows.length) summary.push(message(t('buildInfoNoErrors')));
    return [
      { label: t('buildInfoTitle'), rows: summary },
      { label: t('buildInfoErrors'), rows: errors },
      { label: t('buildInfoLabels'), rows: s.labelRows },
      { label: t('buildInfoConsts'), rows: s.constRows },
      { label: t('buildInfoMacros'), rows: macroRows },
    ].filter((section) => section.rows.length);
  } catch (e) {
    return [{ label: '', rows: [error(`Error: ${e?.message ?? e}`)] }];
  }
}

const list = (v) => (Array.isArray(v) ? v : []);
const byteCount = (v) => (v && typeof v.length === 'number' ? v.length : 0);

/** The sections of an Orvane build's information, from the compile command's last answer (null before any). */
export function orvaneBuildInfoSections(result) {
  const map = result && typeof result === 'object' ? result.map : null;
  if (!map || typeof map !== 'object') return [{ label: '', rows: [message(t('nqBuildInfoBuildFirst'))] }];
  const codeSize = Number.isFinite(Number(map.codeSize)) ? Number(map.codeSize) : 0;
  const load = Number(map.loadAddress) || 0;
  const crunched = result.outputPrg !== undefined && result.outputPrg !== null;
  const summary = [
    value(t('buildInfoOrigin'), addressText(load)),
    value(t('buildInfoEnd'), addressText(load + Math.max(0, codeSize - 1))),
    value(t('buildInfoSize'), tf('nqMapBytes', { n: codeSize })),
    value(t('nqBuildInfoPrgSize'), tf('nqMapBytes', { n: byteCount(crunched ? result.outputPrg : result.prg) }), crunched ? 'Exomizer' : ''),
  ];
  const errors = result.ok === false
    ? (Array.isArray(result.errors) ? result.errors : result.error !== undefined ? [result.error] : []).map(compilerError)
    : [];
  const named = (entries, note) => list(entries).map((e) => value(e?.name, addressText(e?.address), note(e)));
  return [
    { label: t('nqBuildInfoSummary'), rows: summary },
    { label: t('buildInfoErrors'), rows: errors },
    { label: t('nqBuildInfoVariables'), rows: named(map.variables, (e) => e?.type ?? '') },
    { label: t('nqBuildInfoArrays'), rows: named(map.arrays, (e) => (e?.size !== undefined ? tf('nqMapBytes', { n: e.size }) : '')) },
    { label: t('nqBuildInfoSubroutines'), rows: named(map.subroutines, () => '') },
    { label: t('buildInfoLabels'), rows: named(map.labels, () => '') },
  ].filter((section) => section.rows.length);
}
