// The layout after a structural edit (blocks inserted, deleted, moved or
// pasted), made from the layout before it: the lines above the edit stand as
// they stood, the new blocks are laid out, and the lines below move by the
// distance the edit made until a line that sets the address (an ORG, a
// TABLE) or until the distance is back to nothing. A VAR taken in, out or
// moved gives the VARs their zero-page slots again. It answers only where
// that gives the lines a whole layout gives; otherwise null, and the caller
// lays the program out again. Each line takes the address step a whole
// layout takes (layout.js).
//
// The one cache: `shiftable`, the layouts found to hold nothing a shift
// cannot follow, kept while the layout lives; a layout made anew is looked
// at again on its first shift.

import { blockKind, getInstructionSize, invokedMacroName, kindFlagsWhere } from './kinds.js';
import { formatAddress, parseNumberByBase } from './numbers.js';
import { resolveProgramConstValue, constsOf, ProgramConsts } from './consts.js';
import { assemblyInputs, assignVar, FIRST_VAR_SLOT, addressSetBy, lineStart, lineSize } from './layout.js';
import { findOriginOrgBlock } from './origin.js';
import { changedRun } from '../model/blocks.js';

// Instructions and the kinds laid out on one line of their own whose size is
// their own: taking one in or out moves the lines after it and changes nothing
// else of the layout.
const SELF_CONTAINED = new Set([null, ...kindFlagsWhere((k) => k.selfContained)]);

// Kinds that decide which lines are laid out: with one anywhere the layout is made whole.
const CONDITIONAL = new Set(kindFlagsWhere((k) => k.conditional));

// Layouts found to hold no IF, no automatic buffer and no CONST that moves with
// the lines. A layout kept through edits in place stays so: an edit of such a
// block lays the program out anew.
const shiftable = new WeakSet();

/** Whether a CONST's value reads its address or a label: lines read it, and it moves with the lines. */
function placeBoundConst(b) {
  const raw = String(b.rawOperand ?? '').trim();
  return raw.startsWith('*') || parseNumberByBase(raw.startsWith('$') ? raw.slice(1) : raw, b.base || 'hex') === null;
}

/**
 * A test of the blocks taken in or out: whether each is self-contained, a
 * VAR (noted in `found.vars`: the slots are given again) or a CONST of a
 * plain number (its name noted in `found.consts`: the values the lines read
 * by that name must stand).
 */
function takenTest(userMacros, found) {
  return (b) => {
    if (!b || typeof b !== 'object' || b._autoBufferLabel || invokedMacroName(b, userMacros) !== null) return false;
    const kind = blockKind(b);
    if (SELF_CONTAINED.has(kind)) return true;
    if (kind === 'isVarMacro') {
      found.vars = true;
      return true;
    }
    if (kind !== 'isConstMacro' || placeBoundConst(b)) return false;
    if (typeof b.constName === 'string') found.consts.add(b.constName.toLowerCase());
    return true;
  };
}

/** Whether each CONST name of `names` reads the same value (or none) in the block list `a` as in `b` (whose table is `bConsts`). */
function sameConstValues(a, b, bConsts, names) {
  const read = (consts) => [...names].map((name) => resolveProgramConstValue(name, consts));
  const x = read(new ProgramConsts(a));
  const y = read(bConsts?.blocks === b ? bConsts : new ProgramConsts(b));
  return x.every((v, i) => Object.is(v, y[i]));
}

/** Whether the program's blocks 0..end (exclusive) leave a macro definition open. */
function inDefinition(program, end) {
  let open = false;
  for (let k = 0; k < end; k++) {
    const b = program[k];
    if (b?.isMacroDefStart) open = true;
    else if (b?.isMacroDefEnd) open = false;
  }
  return open;
}

/**
 * The layout of `inputs` made from `before`, the layout of the blocks
 * `blocksBefore` (the records laid out then, in order) with the same macros
 * and options, or null. Every block taken in or out must be self-contained
 * and laid out on one line of its own, a VAR, or a CONST of a plain number
 * that leaves every CONST name reading the value it read; a program with IF
 * blocks, automatic buffers or a CONST whose value moves with the lines is
 * laid out whole.
 */
export function shiftedLayout(before, blocksBefore, inputs) {
  const { program, userMacros } = inputs;
  return shifted(before, blocksBefore, program, userMacros ?? new Map(), inputs, constsOf(inputs));
}

function shifted(before, old, program, userMacros, inputs, consts) {
  const run = changedRun(old, program);
  if (!run) return null;
  const { head, tail } = run;
  const oldEnd = old.length - tail;
  const newEnd = program.length - tail;
  const found = { vars: false, consts: new Set() };
  const taken = takenTest(userMacros, found);
  for (let k = head; k < oldEnd; k++) if (!taken(old[k])) return null;
  for (let k = head; k < newEnd; k++) if (!taken(program[k])) return null;
  if (inDefinition(program, head)) return null;
  if (found.consts.size && !sameConstValues(old, program, consts, found.consts)) return null;

  const lines = before.lines;
  // the first line of the blocks taken out, or of the first block after the edit
  let at = lines.length;
  if (head < old.length) {
    at = -1;
    for (let i = 0; i < lines.length; i++) {
      if (lines[i].block === old[head]) {
        at = i;
        break;
      }
    }
    if (at < 0) return null;
  }
  const removed = oldEnd - head;
  for (let k = 0; k < removed; k++) if (lines[at + k]?.block !== old[head + k]) return null;
  if (!shiftable.has(before)) {
    for (const line of lines) {
      const b = line.block;
      if (CONDITIONAL.has(line.kind) || line.conditionallySkipped || b._autoBufferLabel || (line.kind === 'isConstMacro' && placeBoundConst(b))) return null;
    }
    shiftable.add(before);
  }

  const out = lines.slice(0, at);
  let cursor = at > 0 ? lines[at - 1].address + lines[at - 1].size : before.start;
  for (let k = head; k < newEnd; k++) {
    const b = program[k];
    const kind = blockKind(b);
    const size = getInstructionSize(b, userMacros, undefined, kind, consts);
    out.push({ block: b, kind, size, address: cursor, end: cursor + size - 1, conditionallySkipped: false });
    cursor += size;
  }
  let j = at + removed;
  for (; j < lines.length; j++) {
    const line = lines[j];
    const { kind } = line;
    // a line that sets the address stands where it stood, and so do the lines after it
    if (addressSetBy(kind, line.block) !== null) break;
    if (cursor === line.address) break;
    if (line.block._isSavedAddress || line.block._isRestoreAddress) return null;
    const size = lineSize(kind, line.block, cursor, line.size, consts);
    out.push({ block: line.block, kind, size, address: cursor, end: cursor + size - 1, conditionallySkipped: false });
    cursor += size;
  }
  for (; j < lines.length; j++) out.push(lines[j]);
  if (found.vars) {
    // each VAR's slot follows the VARs laid out above it
    let slot = FIRST_VAR_SLOT;
    for (const line of out) if (line.block.isVarMacro && line.block.varName) slot = assignVar(line.block, slot, consts);
  }

  const anonymous = [];
  for (const line of out) if (line.block.isAnonymousLabel) anonymous.push(line.address);
  const layout = {
    origin: before.origin,
    lines: out,
    start: before.start,
    end: out.length ? out[out.length - 1].end : before.origin.value - 1,
    inputs: assemblyInputs(program, inputs.userMacros, inputs.options ?? {}, consts),
    anonymousAddresses: anonymous.sort((x, y) => x - y),
    hasDelayLine: before.hasDelayLine,
  };
  // the blocks taken in are self-contained: the layout made holds what the one before held
  shiftable.add(layout);
  return layout;
}

/**
 * The layout of the same program placed at `origin` (a number), made from
 * `own`, its layout at its own origin: every line keeps its kind and size
 * and the cursor is walked again from `origin`, the origin's ORG, the other
 * ORGs, TABLEs and ALIGNs setting it as a layout sets it. From the first
 * line that stands where it stood, the lines are the same. Null where a
 * line's size could read an address (a CONST that moves with the lines,
 * automatic buffers, IF, an included file's saved address): the caller lays
 * the program out at `origin`.
 */
export function placedLayout(own, origin) {
  if (!Number.isInteger(origin) || own.origin.value === origin) return null;
  const { lines } = own;
  if (!shiftable.has(own)) {
    for (const line of lines) {
      const b = line.block;
      if (CONDITIONAL.has(line.kind) || line.conditionallySkipped || b._autoBufferLabel || b._isSavedAddress || b._isRestoreAddress
        || (line.kind === 'isConstMacro' && placeBoundConst(b))) return null;
    }
    shiftable.add(own);
  }
  const { consts } = own.inputs;
  const originOrg = findOriginOrgBlock(own.inputs.program);
  const out = new Array(lines.length);
  let cursor = origin;
  // the origin's ORG is placed otherwise at `origin`: no line before it stands for the others
  let passed = originOrg === null;
  let i = 0;
  for (; i < lines.length; i++) {
    const line = lines[i];
    const { kind, block: b } = line;
    cursor = lineStart(kind, b, cursor, originOrg, origin);
    const size = lineSize(kind, b, cursor, line.size, consts);
    if (b === originOrg) passed = true;
    // the cursor back where the own layout has it: this line and those after it stand
    if (passed && cursor === line.address && size === line.size) break;
    out[i] = { block: b, kind, size, address: cursor, end: cursor + size - 1, conditionallySkipped: false };
    cursor += size;
  }
  for (; i < lines.length; i++) out[i] = lines[i];
  const anonymous = [];
  for (const line of out) if (line.block.isAnonymousLabel) anonymous.push(line.address);
  const layout = {
    origin: { value: origin, text: formatAddress(origin), error: '' },
    lines: out,
    start: origin,
    end: out.length ? out[out.length - 1].end : origin - 1,
    inputs: own.inputs,
    anonymousAddresses: anonymous.sort((x, y) => x - y),
    hasDelayLine: own.hasDelayLine,
  };
  shiftable.add(layout);
  return layout;
}
