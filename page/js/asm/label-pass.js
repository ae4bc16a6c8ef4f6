// The label pass over one layout line: every label, loop, table, CONST, VAR,
// run-time jump target, automatic buffer and named data address it defines.

import {
  parseAddressValue, parseNumberByBase, resolveProgramValueWithConst, _evalAsmExpression,
} from './numbers.js';
import { getDeferredMacroAddressField } from './kinds.js';

const wrap16 = (v) => ((Math.trunc(v) % 65536) + 65536) % 65536;

function constValueOf(block, address, labels) {
  const raw = String(block.rawOperand ?? '').trim();
  const m = /^\*\s*([+-])\s*(\d+)$/.exec(raw);
  if (m) return wrap16(address + (m[1] === '+' ? 1 : -1) * parseInt(m[2], 10));
  const n = parseNumberByBase(raw.startsWith('$') ? raw.slice(1) : raw, block.base || 'hex');
  if (n !== null) return n;
  const e = _evalAsmExpression(raw, labels, { i: address, I: address });
  return e === null ? null : (e | 0) & 0xFFFF;
}

function namedDataAddress(block, labels) {
  if (block.isTextMacro) {
    const x = resolveProgramValueWithConst(String(block.textX ?? ''), 'dec') ?? 0;
    const y = resolveProgramValueWithConst(String(block.textY ?? ''), 'dec') ?? 0;
    return 0x0400 + y * 40 + x;
  }
  const field = getDeferredMacroAddressField(block);
  if (!field) return null;
  const text = String(block[field] ?? '').trim();
  if (text === '') return 0xC000;
  // a label already defined above gives its address, as the data itself goes there
  return parseAddressValue(text, labels) ?? 0xC000;
}

export function addLayoutLabels(labels, line) {
  if (line.conditionallySkipped) return;
  const b = line.block;
  const a = line.address;
  if (b.isLabel) {
    if (b.labelName) labels.set(b.labelName, a);
  } else if (b.isLoopMacro || b.isForMacro) {
    if (b.loopLabel) labels.set(b.loopLabel, a + 2);
  } else if (b.isTableMacro) {
    if (b.tableName) labels.set(b.tableName, parseAddressValue(b.tableAddress) ?? a);
  } else if (b.isConstMacro) {
    if (b.constName) {
      const v = constValueOf(b, a, labels);
      if (v !== null) {
        labels.set(b.constName, v);
        b.constValue = v;
      }
    }
  } else if (b.isVarMacro) {
    if (b.varName && typeof b._varAddress === 'number') labels.set(b.varName, b._varAddress);
  } else if (b.isRuntimeElseMacro) {
    if (b.runtimeIfElseLabel) labels.set(b.runtimeIfElseLabel, a + 3);
  } else if (b.isRuntimeEndIfMacro) {
    if (b.runtimeIfEndLabel) labels.set(b.runtimeIfEndLabel, a);
    if (!b.hasElse && b.runtimeIfElseLabel) labels.set(b.runtimeIfElseLabel, a);
  } else if (b.isRuntimeWhileMacro) {
    if (b.whileStartLabel) labels.set(b.whileStartLabel, a);
  } else if (b.isRuntimeEndwMacro) {
    if (b.whileEndLabel) labels.set(b.whileEndLabel, a + 3);
  } else if (b.isRuntimeRepeatMacro) {
    if (b.repeatStartLabel) labels.set(b.repeatStartLabel, a);
  }
  if (b._autoBufferLabel) labels.set(b._autoBufferLabel, typeof b._autoBufferAddress === 'number' ? b._autoBufferAddress : a);
  const name = String(b.macroLabel ?? '').trim();
  if (name) {
    const v = namedDataAddress(b, labels);
    if (v !== null) labels.set(name, v);
  }
}

/** Where a SID block's tune data goes: its custom address when readable, else the tune's load address. */
export function sidDataAddress(block) {
  const custom = String(block.sidCustomAddress ?? '').trim().replace(/^\$/, '');
  return (custom !== '' ? parseAddressValue(custom) : null) ?? Number(block.sidLoadAddress);
}

