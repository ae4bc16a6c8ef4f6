// The label pass over one layout line: every label, loop, table, CONST, VAR,
// run-time jump target, automatic buffer and named data address it defines.

import { parseNumberByBase } from './numbers.js';
import { writeConstValue } from './consts.js';
import { LabelMap } from './label-map.js';
import { parseAddressValue, resolveProgramValueWithConst, _evalAsmExpression } from './readers.js';
import { getDeferredMacroAddressField, blockKind } from './kinds.js';

const wrap16 = (v) => ((Math.trunc(v) % 65536) + 65536) % 65536;

// "*" alone or with a decimal distance: the line's own address
const HERE_OFFSET = /^\*(?:\s*([+-])\s*(\d+))?$/;

// a label and a decimal offset, the usual CONST value after a number
const LABEL_OFFSET = /^([A-Za-z_][A-Za-z0-9_]*)\s*([+-])\s*(\d+)$/;
// names the expression reader takes as something else than a label: the line's address, pi and the functions
const NO_LABEL_NAMES = new Set(['i', 'pi', 'round', 'sin', 'cos', 'max', 'min', 'abs', 'lo', 'hi']);

/**
 * The value of "label+n" or "label-n" where the label is set and the map
 * holds only names in small letters, which the expression reader finds
 * as written; undefined for any other text, which the reader reads.
 */
function labelOffsetValue(raw, labels) {
  const m = LABEL_OFFSET.exec(raw);
  if (!m || !(labels instanceof LabelMap) || !labels.hasOnlyPlainNames() || NO_LABEL_NAMES.has(m[1]) || !labels.has(m[1])) return undefined;
  const v = labels.get(m[1]);
  if (typeof v !== 'number' || !Number.isFinite(v)) return undefined;
  const off = parseInt(m[3], 10);
  return m[2] === '+' ? v + off : v - off;
}

function constValueOf(block, address, labels) {
  const raw = String(block.rawOperand ?? '').trim();
  const m = HERE_OFFSET.exec(raw);
  if (m) return wrap16(m[1] === undefined ? address : address + (m[1] === '+' ? 1 : -1) * parseInt(m[2], 10));
  const n = parseNumberByBase(raw.startsWith('$') ? raw.slice(1) : raw, block.base || 'hex');
  if (n !== null) return n;
  const sum = labelOffsetValue(raw, labels);
  if (sum !== undefined) return (sum | 0) & 0xFFFF;
  const e = _evalAsmExpression(raw, labels, { i: address, I: address });
  return e === null ? null : (e | 0) & 0xFFFF;
}

function namedDataAddress(block, labels) {
  if (block.isTextMacro) {
    const x = resolveProgramValueWithConst(String(block.textX ?? ''), 'dec', labels) ?? 0;
    const y = resolveProgramValueWithConst(String(block.textY ?? ''), 'dec', labels) ?? 0;
    return 0x0400 + y * 40 + x;
  }
  const field = getDeferredMacroAddressField(block);
  if (!field) return null;
  const text = String(block[field] ?? '').trim();
  if (text === '') return 0xC000;
  // a label already defined above gives its address, as the data itself goes there
  return parseAddressValue(text, labels) ?? 0xC000;
}

// kinds that name their own line: the field holding the name and the offset from the line's address
const NAMED_AT = {
  isLabel: ['labelName', 0], isLoopMacro: ['loopLabel', 2], isForMacro: ['loopLabel', 2], isRuntimeElseMacro: ['runtimeIfElseLabel', 3],
  isRuntimeWhileMacro: ['whileStartLabel', 0], isRuntimeEndwMacro: ['whileEndLabel', 3], isRuntimeRepeatMacro: ['repeatStartLabel', 0],
};

// the kinds above whose name the user gives (the run-time jump targets are named by the product itself)
const USER_NAMED = new Set(['isLabel', 'isLoopMacro', 'isForMacro']);

/**
 * Sets a name the user defined, noting where: a name defined before with
 * another value is a duplicate (the later value is set all the same, so the
 * rest of the assembly reads as before). A macro body shown as its source
 * and the label the product gives a macro are no definitions of the user's.
 */
function define(labels, name, value, block) {
  const size = labels.size;
  labels.set(name, value);
  if (block._macroSourceBlock || block._syntheticMacroLabel) return;
  const defs = (labels._definitions ??= new Definitions());
  // a name the map did not hold has no definition before it
  const first = labels.size !== size ? -1 : defs.firstOf(name);
  if (first < 0) defs.add(name, block, value);
  else if (defs.values[first] !== value && defs.blocks[first] !== block) (labels._duplicates ??= []).push({ name, first: defs.blocks[first], again: block });
}

/**
 * The user's definitions in the order they come. Where each name was first
 * defined is looked up only for a name the label map held already, which
 * most programs never have: the index of first definitions is made then.
 */
class Definitions {
  constructor() {
    this.names = [];
    this.blocks = [];
    this.values = [];
    this.first = null;
  }

  add(name, block, value) {
    if (this.first && !this.first.has(name)) this.first.set(name, this.names.length);
    this.names.push(name);
    this.blocks.push(block);
    this.values.push(value);
  }

  /** The place of the name's first definition, or -1. */
  firstOf(name) {
    if (!this.first) {
      this.first = new Map();
      for (let i = 0; i < this.names.length; i++) if (!this.first.has(this.names[i])) this.first.set(this.names[i], i);
    }
    return this.first.get(name) ?? -1;
  }
}

/** The names a label map's program defines twice with different values: [{name, first, again}] (the defining blocks), in program order. */
export const duplicateDefinitions = (labels) => labels?._duplicates ?? [];

export function addLayoutLabels(labels, line) {
  if (line.conditionallySkipped) return;
  const b = line.block;
  const a = line.address;
  const kind = line.kind === undefined ? blockKind(b) : line.kind;
  // plain instructions and the layout's own lines define nothing
  if (kind === null) return;
  const named = NAMED_AT[kind];
  if (named) {
    const name = b[named[0]];
    if (name && USER_NAMED.has(kind)) define(labels, name, a + named[1], b);
    else if (name) labels.set(name, a + named[1]);
  } else if (kind === 'isTableMacro') {
    if (b.tableName) define(labels, b.tableName, parseAddressValue(b.tableAddress) ?? a, b);
  } else if (kind === 'isConstMacro') {
    if (b.constName) {
      const v = constValueOf(b, a, labels);
      if (v !== null) {
        define(labels, b.constName, v, b);
        writeConstValue(b, v, labels.consts);
      }
    }
  } else if (kind === 'isVarMacro') {
    if (b.varName && typeof b._varAddress === 'number') define(labels, b.varName, b._varAddress, b);
  } else if (kind === 'isRuntimeEndIfMacro') {
    if (b.runtimeIfEndLabel) labels.set(b.runtimeIfEndLabel, a);
    // the false branch lands here unless an ELSE of the IF came before: whether one did is read from the
    // program, not from the ENDIF's note of it, which a deleted, pasted or moved ELSE leaves behind
    if (b.runtimeIfElseLabel && !labels.has(b.runtimeIfElseLabel)) labels.set(b.runtimeIfElseLabel, a);
  }
  if (b._autoBufferLabel) labels.set(b._autoBufferLabel, typeof b._autoBufferAddress === 'number' ? b._autoBufferAddress : a);
  if (b.macroLabel) {
    const name = String(b.macroLabel).trim();
    if (name) {
      const v = namedDataAddress(b, labels);
      if (v !== null) define(labels, name, v, b);
    }
  }
}

/** Where a SID block's tune data goes: its custom address when readable, else the tune's load address. */
export function sidDataAddress(block) {
  const custom = String(block.sidCustomAddress ?? '').trim().replace(/^\$/, '');
  return (custom !== '' ? parseAddressValue(custom) : null) ?? Number(block.sidLoadAddress);
}

