// The loop, flow and register kinds: LOOP/NEXT, FOR/ENDF, PUSH/PULL, END and
// the run-time IF, WHILE and REPEAT. Their code comes from the flow code
// generators; the run-time conditions name labels of their own, made from the
// new block's id.

import { runtimeCompareSize, regsSize } from '../sizes.js';
import { none } from '../directives.js';
import { flowGenerators as flow } from '../macros/flow.js';
import { fixed, suffix, form } from './columns.js';

/** @type {import('../kinds.js').KindDescriptor[]} */
export const flowKinds = [
  {
    flag: 'isLoopMacro', selfContained: true, size: fixed(2), encode: flow.isLoopMacro,
    defaults: () => ({ isLoopMacro: true, loopReg: 'X', loopCount: '0A', loopLabel: '' }),
    fields: { loopReg: form.typed, loopCount: form.typed, loopLabel: form.label },
  },
  { flag: 'isNextMacro', selfContained: true, size: fixed(3), encode: flow.isNextMacro, defaults: () => ({ isNextMacro: true, nextLabel: '', nextReg: 'X' }) },
  {
    flag: 'isForMacro', selfContained: true, size: fixed(2), encode: flow.isForMacro,
    defaults: () => ({ isForMacro: true, loopReg: 'X', loopCount: '0A', loopLabel: '' }),
    fields: { loopReg: form.typed, loopCount: form.typed, loopLabel: form.label },
  },
  { flag: 'isEndfMacro', selfContained: true, size: fixed(5), encode: flow.isEndfMacro, defaults: () => ({ isEndfMacro: true, nextLabel: '', nextReg: 'X', nextCount: '0A' }) },
  {
    flag: 'isPushMacro', selfContained: true, size: (b) => regsSize(b.pushRegs), encode: flow.isPushMacro,
    defaults: () => ({ isPushMacro: true, pushRegs: 'A' }),
    fields: { pushRegs: form.registers },
  },
  {
    flag: 'isPullMacro', selfContained: true, size: (b) => regsSize(b.pullRegs), encode: flow.isPullMacro,
    defaults: () => ({ isPullMacro: true, pullRegs: 'A' }),
    fields: { pullRegs: form.registers },
  },
  { flag: 'isEndMacro', size: fixed(1), encode: flow.isEndMacro, defaults: () => ({ isEndMacro: true }) },
  {
    flag: 'isRuntimeIfMacro', size: runtimeCompareSize, encode: flow.isRuntimeIfMacro,
    fields: { runtimeIfOp: form.typed, runtimeIfReg: form.typed },
    defaults: (p, id, reg) => ({
      isRuntimeIfMacro: true, runtimeIfReg: reg, runtimeIfOp: '==', runtimeIfElseLabel: `_if_else_${suffix(id)}`,
      runtimeIfEndLabel: `_if_end_${suffix(id)}`, rawOperand: '#$00', operand: '#$00',
    }),
  },
  { flag: 'isRuntimeElseMacro', size: fixed(3), encode: flow.isRuntimeElseMacro },
  { flag: 'isRuntimeEndIfMacro', size: fixed(0), encode: none },
  {
    flag: 'isRuntimeWhileMacro', size: runtimeCompareSize, encode: flow.isRuntimeWhileMacro,
    defaults: (p, id, reg) => ({
      isRuntimeWhileMacro: true, runtimeIfReg: reg, runtimeIfOp: '==', whileStartLabel: `_while_start_${suffix(id)}`,
      whileEndLabel: `_while_end_${suffix(id)}`, rawOperand: '#$00', operand: '#$00',
    }),
  },
  { flag: 'isRuntimeEndwMacro', size: fixed(3), encode: flow.isRuntimeEndwMacro, defaults: () => ({ isRuntimeEndwMacro: true }) },
  {
    flag: 'isRuntimeRepeatMacro', size: fixed(0), encode: none,
    defaults: (p, id) => ({ isRuntimeRepeatMacro: true, repeatStartLabel: `_repeat_start_${suffix(id)}` }),
  },
  {
    flag: 'isRuntimeUntilMacro', size: runtimeCompareSize, encode: flow.isRuntimeUntilMacro,
    defaults: (p, id, reg) => ({ isRuntimeUntilMacro: true, runtimeIfReg: reg, runtimeIfOp: '==', rawOperand: '#$00', operand: '#$00' }),
  },
];
