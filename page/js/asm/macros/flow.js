// Loop, flow-control and register macro code. Jump targets are labels the
// label pass puts at fixed distances from the matching blocks; the offsets
// are computed here from the label map.

import { opcodeMap } from '../../model/catalogue.js';
import { t, tf } from '../../shell/i18n-lookup.js';
import { parseNumberByBase } from '../numbers.js';
import { parseAddressValue } from '../readers.js';
import { readRegisterLetters } from '../sizes.js';
import { ok, fail, orDefault, inRange, labelValue, branchOffset, word } from './fields.js';

const isY = (reg) => orDefault(reg, 'X').toUpperCase() === 'Y';

/** The count a LOOP, FOR or ENDF block uses while its count field is empty. */
export const LOOP_COUNT_DEFAULT = '0A';

/** FOR/ENDF counts: decimal in a "dec" block, binary digits in a "bin" one (the card's binary format), else hexadecimal digits, no prefixes. */
export function readForCount(text, base) {
  const s = orDefault(text, LOOP_COUNT_DEFAULT);
  if (base === 'dec') return /^\d+$/.test(s) ? parseInt(s, 10) : null;
  if (base === 'bin') return /^[01]+$/.test(s) ? parseInt(s, 2) : null;
  return /^[0-9a-fA-F]+$/.test(s) ? parseInt(s, 16) : null;
}

function loop(line) {
  const b = line.block;
  const count = parseNumberByBase(orDefault(b.loopCount, LOOP_COUNT_DEFAULT), b.base || 'hex');
  if (!inRange(count, 0, 255)) return fail(`LOOP: ${t('invalidOperand')}`);
  return ok([isY(b.loopReg) ? 0xA0 : 0xA2, count]);
}

function next(line, labels) {
  const b = line.block;
  const name = String(b.nextLabel ?? '').trim();
  if (!name) return fail(t('compileNextMissingLoop'));
  const target = labelValue(labels, name);
  if (target === null) return fail(tf('macroErrUnknownLabel', { macro: 'NEXT', name }));
  const off = target - (line.address + 3);
  if (off < -128 || off > 127) return fail(tf('macroErrLoopTooLong', { macro: 'NEXT', offset: off }));
  return ok([isY(b.nextReg) ? 0x88 : 0xCA, 0xD0, off & 0xFF]);
}

function forStart(line) {
  const b = line.block;
  if (!inRange(readForCount(b.loopCount, b.base), 0, 255)) return fail(tf('macroErrBadCount', { macro: 'FOR' }));
  return ok([isY(b.loopReg) ? 0xA0 : 0xA2, 0x00]);
}

function forEnd(line, labels) {
  const b = line.block;
  const name = String(b.nextLabel ?? '').trim();
  if (!name) return fail(t('compileEndfMissingFor'));
  const count = readForCount(b.nextCount, b.base);
  if (!inRange(count, 0, 255)) return fail(tf('macroErrBadLimit', { macro: 'ENDF' }));
  const target = labelValue(labels, name);
  if (target === null) return fail(tf('macroErrUnknownLabel', { macro: 'ENDF', name }));
  const off = target - (line.address + 5);
  if (off < -128 || off > 127) return fail(tf('macroErrLoopTooLong', { macro: 'ENDF', offset: off }));
  const y = isY(b.nextReg);
  return ok([y ? 0xC8 : 0xE8, y ? 0xC0 : 0xE0, count, 0xD0, off & 0xFF]);
}

const PUSH = { A: [0x48], X: [0x8A, 0x48], Y: [0x98, 0x48] };
const PULL = { A: [0x68], X: [0x68, 0xAA], Y: [0x68, 0xA8] };

function push(line) {
  const out = [];
  for (const ch of readRegisterLetters(line.block.pushRegs)) {
    if (!PUSH[ch]) return fail(tf('macroErrBadRegister', { macro: 'PUSH', register: ch }));
    out.push(...PUSH[ch]);
  }
  return ok(out);
}

function pull(line) {
  const out = [];
  for (const ch of [...readRegisterLetters(line.block.pullRegs)].reverse()) {
    if (!PULL[ch]) return fail(tf('macroErrBadRegister', { macro: 'PULL', register: ch }));
    out.push(...PULL[ch]);
  }
  return ok(out);
}

const COMPARE = { A: 'CMP', X: 'CPX', Y: 'CPY' };

// The three run-time condition kinds: which label the branch goes to and
// which messages they use.
const CONDITIONS = {
  isRuntimeIfMacro: {
    target: 'runtimeIfElseLabel', missing: 'compileIfMissingEndif', unresolved: 'compileIfCannotResolveOperand',
    tooFar: 'compileIfBranchTooLarge', operator: 'compileIfOperatorNotSupported', range: 'compileIfValueRange',
  },
  isRuntimeWhileMacro: {
    target: 'whileEndLabel', missing: 'compileWhileMissingEndw', unresolved: 'compileLoopCannotResolveOperand',
    tooFar: 'compileLoopBranchTooLarge', operator: 'compileLoopOperatorNotSupported', range: 'compileLoopValueRange',
  },
  isRuntimeUntilMacro: {
    target: 'repeatStartLabel', missing: 'compileUntilMissingRepeat', unresolved: 'compileLoopCannotResolveOperand',
    tooFar: 'compileLoopBranchTooLarge', operator: 'compileLoopOperatorNotSupported', range: 'compileLoopValueRange',
  },
};

/**
 * Compare, then branch to the target when the condition is false (IF and
 * WHILE skip their body, UNTIL loops back). Comparisons are unsigned.
 */
function condition(kind) {
  const msg = CONDITIONS[kind];
  return (line, labels) => {
    const b = line.block;
    const reg = orDefault(b.runtimeIfReg, 'A').toUpperCase();
    const mnemonic = COMPARE[reg] || 'CMP';
    const operand = String(b.rawOperand ?? '').trim();
    let compare;
    if (operand.startsWith('#')) {
      const v = parseNumberByBase(operand, b.base || 'hex');
      if (v === null) return fail(tf(msg.unresolved, { operand }));
      // a register holds one byte: a wider value would be compared by its low byte alone
      if (!inRange(v, 0, 255)) return fail(tf(msg.range, { operand }));
      compare = [opcodeMap[mnemonic].immediate, v];
    } else {
      const v = parseAddressValue(operand, labels);
      if (!inRange(v, 0, 0xFFFF)) return fail(tf(msg.unresolved, { operand }));
      compare = [opcodeMap[mnemonic].absolute, ...word(v)];
    }
    const target = labelValue(labels, b[msg.target]);
    if (target === null) return fail(t(msg.missing));
    // read exactly as the size table reads it
    const op = b.runtimeIfOp === '=' || !b.runtimeIfOp ? '==' : b.runtimeIfOp;
    const f = line.address + compare.length;
    const single = { '==': 0xD0, '!=': 0xF0, '<': 0xB0, '>=': 0x90 };
    let branch;
    let worst;
    if (single[op] !== undefined) {
      worst = target - (f + 2);
      branch = [single[op], branchOffset(target, f + 2)];
    } else if (op === '<=') {
      worst = target - (f + 4);
      branch = [0xF0, 0x02, 0xB0, branchOffset(target, f + 4)];
    } else if (op === '>') {
      const o1 = target - (f + 2);
      const o2 = target - (f + 4);
      worst = Math.abs(o1) >= Math.abs(o2) ? o1 : o2;
      branch = [0xF0, branchOffset(target, f + 2), 0x90, branchOffset(target, f + 4)];
    } else return fail(tf(msg.operator, { op }));
    if (branch.includes(null)) return fail(tf(msg.tooFar, { offset: worst }));
    return ok([...compare, ...branch]);
  };
}

function jumpTo(field, missing) {
  return (line, labels) => {
    const target = labelValue(labels, line.block[field]);
    return target === null ? fail(t(missing)) : ok([0x4C, ...word(target)]);
  };
}

export const flowGenerators = {
  isLoopMacro: loop,
  isNextMacro: next,
  isForMacro: forStart,
  isEndfMacro: forEnd,
  isPushMacro: push,
  isPullMacro: pull,
  isEndMacro: () => ok([0x60]),
  isRuntimeIfMacro: condition('isRuntimeIfMacro'),
  isRuntimeWhileMacro: condition('isRuntimeWhileMacro'),
  isRuntimeUntilMacro: condition('isRuntimeUntilMacro'),
  isRuntimeElseMacro: jumpTo('runtimeIfEndLabel', 'compileElseMissingEndif'),
  isRuntimeEndwMacro: jumpTo('whileStartLabel', 'compileEndwMissingWhile'),
};
