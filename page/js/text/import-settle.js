// What an import settles after its blocks are made: the bytes of the binary
// files put in place, constants moved after the labels they name, the order
// of the problems, and what can only be written once the program is laid out
// (an alignment padded with another byte, the digits of a label's value).

import { tf } from '../shell/i18n-lookup.js';
import { _importMakeComment, _importMakeByte, _importMakeFill, _importMakeAlign, _importBaseBlock } from './import.js';
import { nameVariantLookup } from '../asm/label-map.js';
import { evaluateExpression } from '../asm/expression.js';
import { getProgramLayout, assemblyInputs } from '../asm/layout.js';
import { buildLabelMap } from '../asm/labels.js';
import { hex } from './import-lines.js';

/**
 * Puts the bytes of the files the import names where their lines stand: each
 * mark `binary` left, once the caller has read its file into `incBinBytes`,
 * becomes a BYTE block of the part the line asks for. A mark whose file was
 * not read, or is shorter than the part, becomes an error naming the line.
 * Changes `blocks` and `problems` in place.
 */
export function placeBinaries(blocks, problems) {
  for (let k = 0; k < blocks.length; k++) {
    const mark = blocks[k];
    if (!mark?.importInPlace) continue;
    const { skip, size, line, pad } = mark.importInPlace;
    let bytes = Array.isArray(mark.incBinBytes) ? mark.incBinBytes : [];
    if (pad && bytes.length && skip + size > bytes.length) bytes = [...bytes, ...new Array(skip + size - bytes.length).fill(0)];
    const at = problems.findIndex((p) => p.line === line);
    let placed;
    if (bytes.length === 0) {
      placed = _importMakeComment(mark.incBinFileName);
      placed.validationError = tf('importBinaryUnread', { line, file: mark.incBinFileName });
    } else if (skip + (size ?? 0) > bytes.length || (size === null && skip >= bytes.length)) {
      // the part asked for, counted from 1 as a user counts the file's bytes
      placed = _importMakeComment(mark.incBinFileName);
      const file = { line, file: mark.incBinFileName, length: bytes.length };
      placed.validationError = size === null
        ? tf('importBinaryPastEnd', { ...file, skip })
        : tf('importBinaryTooShort', { ...file, from: skip + 1, to: skip + size });
    } else {
      const part = bytes.slice(skip, size === null ? bytes.length : skip + size);
      placed = _importMakeByte(part.map((v) => `$${hex(v & 0xFF, 2)}`).join(','));
    }
    placed._srcLine = mark._srcLine;
    if (mark.inlineComment !== undefined) placed.inlineComment = mark.inlineComment;
    blocks[k] = placed;
    if (at >= 0) problems.splice(at, 1);
    if (placed.validationError) problems.push({ line, text: placed.validationError });
  }
  settleImport(blocks, problems);
  problems.sort(causesFirst);
}

// rounds of moving constants behind the names they read: a chain of constants each naming the next
// one down takes one round; constants that name others in both directions take a few more
const MOST_CONST_ROUNDS = 8;

/**
 * A constant whose value names a label further down (`PTR = buffer + 2`
 * above `buffer`) goes after that label's line, where the label map can give
 * it its value (the assemblers read the source twice); it counts on that
 * line from then on. Changes `blocks` in place.
 */
export function laterConstsAfterTheirLabels(blocks) {
  const consts = blocks.filter((b) => b.isConstMacro && /[A-Za-z_]/.test(String(b.rawOperand ?? '').replace(/\$[0-9A-Fa-f]+|%[01]+/g, '')));
  const namesOf = new Map(consts.map((c) => [c, new Set(String(c.rawOperand).match(/(?<![\w$%@])[A-Za-z_][A-Za-z0-9_]*/g) || [])]));
  // a constant moved behind another one may land in front of a third that names it (`a = b`, `b = c`,
  // `c = 1`, as the assemblers read them in any order): the moves go on until none is left, the last
  // constants first, a few rounds at most (constants that name each other have no order to find)
  for (let round = 0; round < MOST_CONST_ROUNDS; round++) {
    let moved = false;
    for (const c of consts.slice().reverse()) {
      const at = blocks.indexOf(c);
      const names = namesOf.get(c);
      let last = -1;
      blocks.forEach((b, k) => {
        if (k > at && ((b.isLabel && names.has(b.labelName)) || (b.isConstMacro && names.has(b.constName)))) last = k;
      });
      if (last < 0) continue;
      // after every block of the label's line
      while (last + 1 < blocks.length && blocks[last + 1]._srcLine === blocks[last]._srcLine) last++;
      blocks.splice(at, 1);
      blocks.splice(last, 0, c);
      c._srcLine = blocks[last - 1]._srcLine;
      moved = true;
    }
    if (!moved) return;
  }
}

/** The order of an import's problems: by line, except that an error a line not read causes follows that line. */
export function causesFirst(a, b) {
  return (a.after ?? a.line) - (b.after ?? b.line) || (a.after !== undefined) - (b.after !== undefined) || a.line - b.line;
}

/** The decimal digits of `expr`, a value of `count` digits, each a byte expression; the first one has no value when the count is another. */
function digitBytes(expr, count) {
  const lo = count === 1 ? 0 : 10 ** (count - 1);
  const hi = 10 ** count - 1;
  const guard = `0/(1+(((${expr})-${lo})>>31)+((${hi}-(${expr}))>>31))`;
  return Array.from({ length: count }, (_, k) => `$30+((((${expr})/${10 ** (count - 1 - k)})|0)%$A)${k === 0 ? `+${guard}` : ''}`);
}

/**
 * What an import can only write once its program is laid out, with the
 * addresses the build gives its labels: an alignment padded with another
 * byte than zero becomes a FILL of the count it needs where it stands, and
 * the digits of a label's value are written as expressions of that label
 * for the number of digits it has (a build where the label has another
 * number of digits stops with an error on the line). Changes `blocks` and
 * `problems` in place.
 */
export function settleImport(blocks, problems) {
  if (!blocks.some((b) => b.importAlign || b.importDigits)) return;
  let lines = [];
  let labels = new Map();
  try {
    const layout = getProgramLayout(assemblyInputs(blocks));
    lines = layout.lines;
    labels = buildLabelMap(layout);
  } catch {
    // a program that cannot be laid out: each line stays an error
  }
  const sizes = new Map(lines.map((l) => [l.block, l.size]));
  for (let k = 0; k < blocks.length; k++) {
    const mark = blocks[k];
    if (!mark?.importAlign && !mark?.importDigits) continue;
    const { line } = mark.importAlign ?? mark.importDigits;
    let placed = null;
    if (mark.importAlign) {
      const size = sizes.get(mark);
      if (size === 0) placed = _importMakeAlign(mark.rawOperand);
      else if (size > 0) placed = _importMakeFill(`${size},${mark.importAlign.fill}`);
    } else {
      const list = [];
      for (const b of mark.importDigits.bytes) {
        if (typeof b === 'number') { list.push(`$${hex(b, 2)}`); continue; }
        const v = evaluateExpression(b.digits, (name) => nameVariantLookup(labels, name));
        if (!Number.isInteger(v) || v < 0 || v > 0xFFFFFFFF) { list.length = 0; break; }
        list.push(...digitBytes(b.digits, String(v).length));
      }
      if (list.length) placed = _importBaseBlock('BYTE', { operand: list.join(','), rawOperand: list.join(','), base: 'dec', isByteMacro: true });
    }
    const at = problems.findIndex((p) => p.line === line && p.text === mark.validationError);
    if (placed && at >= 0) problems.splice(at, 1);
    else {
      // not settled: the line stays an error, as any line the import does not read
      placed = _importMakeComment((mark.importAlign ?? mark.importDigits).code);
      placed.validationError = mark.validationError;
    }
    placed._srcLine = mark._srcLine;
    if (mark.inlineComment !== undefined) placed.inlineComment = mark.inlineComment;
    blocks[k] = placed;
  }
}
