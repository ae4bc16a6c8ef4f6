// Macro blocks and small programs around them for the macro code tests: a
// block per kind with the fields its card stores, the code bytes of a
// program at $C000, and its PRG.
import { doc } from '../../../page/js/model/state.js';
import { parseUserMacros } from '../../../page/js/model/user-macros.js';
import { getProgramLayout } from '../../../page/js/asm/layout.js';
import { buildLabelMap } from '../../../page/js/asm/labels.js';
import { compileLineBytes } from '../../../page/js/asm/encoder.js';
import { assembleProgramToPrg } from '../../../page/js/asm/prg.js';
import { resetDocument, inputs } from './asm-env.js';
import * as B from './blocks.js';

/** A block of a macro kind: its mnemonic, its kind flag and its fields. */
export const kind = (mnemonic, flag, fields = {}) => ({ ...B.ins(mnemonic), [flag]: true, ...fields });

export const ifBlock = (reg, op, operand, name) => kind(`IF_${reg}`, 'isRuntimeIfMacro', {
  runtimeIfReg: reg, runtimeIfOp: op, rawOperand: operand, runtimeIfElseLabel: `${name}_else`, runtimeIfEndLabel: `${name}_end`,
});
export const elseBlock = (name) => kind('ELSE', 'isRuntimeElseMacro', { runtimeIfElseLabel: `${name}_else`, runtimeIfEndLabel: `${name}_end` });
export const endifBlock = (name, hasElse = true) => kind('ENDIF', 'isRuntimeEndIfMacro', {
  runtimeIfElseLabel: `${name}_else`, runtimeIfEndLabel: `${name}_end`, hasElse,
});
export const whileBlock = (reg, op, operand, name) => kind(`WHILE_${reg}`, 'isRuntimeWhileMacro', {
  runtimeIfReg: reg, runtimeIfOp: op, rawOperand: operand, whileStartLabel: `${name}_ws`, whileEndLabel: `${name}_we`,
});
export const endwBlock = (name) => kind('ENDW', 'isRuntimeEndwMacro', { whileStartLabel: `${name}_ws`, whileEndLabel: `${name}_we` });
export const repeatBlock = (name) => kind('REPEAT', 'isRuntimeRepeatMacro', { repeatStartLabel: `${name}_rs` });
export const untilBlock = (reg, op, operand, name) => kind(`UNTIL_${reg}`, 'isRuntimeUntilMacro', {
  runtimeIfReg: reg, runtimeIfOp: op, rawOperand: operand, repeatStartLabel: `${name}_rs`,
});

function laidOut(blocks, origin) {
  resetDocument();
  doc.program = [B.org(origin), ...blocks];
  parseUserMacros();
  const layout = getProgramLayout(inputs());
  return { layout, labels: buildLabelMap(layout) };
}

/** The code stream of a program at `origin`; throws with the first error. */
export function codeBytes(blocks, origin = 'C000') {
  const { layout, labels } = laidOut(blocks, origin);
  const out = [];
  for (const line of layout.lines.slice(1)) {
    const r = compileLineBytes(line, labels, inputs());
    if (!r.ok) throw new Error(`${line.block.mnemonic}: ${r.error}`);
    out.push(...r.bytes);
  }
  return out;
}

/** The encoder's error for `block` inside a program at `origin`, '' when it compiles. */
export function lineError(blocks, block, origin = 'C000') {
  const { layout, labels } = laidOut(blocks, origin);
  const line = layout.lines.find((l) => l.block === block);
  const r = compileLineBytes(line, labels, inputs());
  return r.ok ? '' : r.error;
}

/** The PRG of a program at `origin`; throws with the build's errors. */
export function prgOf(blocks, origin = 'C000') {
  resetDocument();
  doc.program = [B.org(origin), ...blocks];
  parseUserMacros();
  const r = assembleProgramToPrg(inputs());
  if (!r.ok) throw new Error(r.errors.map((e) => e.text).join('\n'));
  return r.bytes;
}
