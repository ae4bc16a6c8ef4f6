// The CONST values of a block program: which value a CONST name gives, read
// by the field readers (readers.js) and by the card texts. No table is held
// aside: every reader is given the one it reads.

import { noteOthersRead, READS_NAMES } from '../model/reads.js';
import { ListedConsts } from '../model/document-consts.js';
import { parseNumberByBase, dropHash, dropDollar } from './numbers.js';

// The CONST values an assembly reads are those of the table its inputs carry
// (`inputs.consts`, see ProgramConsts); the label map made from a layout
// carries the same table (`labels.consts`), so a field reader given the labels
// reads the CONST values of the same program. Before the labels exist (sizes,
// card checks) the caller gives the table itself.

// How many times the label pass gave a CONST block that had no value one: a
// table indexed before such a write indexes its list again (a CONST of an
// expression has its value once the labels it reads are known).
let constWrites = 0;

/**
 * The CONST values of one block list as it stands: a name gives the first
 * readable CONST of that name from the top. The index (name -> that block) is
 * made on the first lookup, so a table nobody asks costs nothing; the value is
 * read from the block, so the values the label pass writes are read at once.
 * A table stands for one state of its list: an edit of the program is read
 * through a new one.
 */
export class ProgramConsts {
  constructor(blocks) {
    this.blocks = Array.isArray(blocks) ? blocks : [];
    // name (lower case) -> the block giving its value: one lookup per name however many operands name a CONST
    this.index = null;
    // CONST block -> its place in the list
    this.places = null;
    this.madeAt = -1;
  }

  /** The value of a lower-case name, or null. */
  value(key) {
    if (this.index === null || this.madeAt !== constWrites) this.indexBlocks();
    const block = this.index.get(key);
    if (block === undefined) return null;
    const v = constBlockValue(block);
    if (v !== null) return v;
    // the block lost its value since: the next readable one of the name gives it
    this.indexBlocks();
    const next = this.index.get(key);
    return next === undefined ? null : constBlockValue(next);
  }

  indexBlocks() {
    const index = new Map();
    const places = new Map();
    const { blocks } = this;
    for (let i = 0; i < blocks.length; i++) {
      const block = blocks[i];
      if (!block?.isConstMacro || typeof block.constName !== 'string') continue;
      places.set(block, i);
      const key = block.constName.toLowerCase();
      if (!index.has(key) && constBlockValue(block) !== null) index.set(key, block);
    }
    this.index = index;
    this.places = places;
    this.madeAt = constWrites;
  }

  /** `block`, which gave no value, gives one now (the write numbered constWrites): the index takes it in place. */
  tookValue(block) {
    if (this.index === null || this.madeAt !== constWrites - 1) return;
    this.madeAt = constWrites;
    const place = this.places.get(block);
    if (place === undefined) return;
    const key = block.constName.toLowerCase();
    const held = this.index.get(key);
    if (held === undefined || this.places.get(held) > place) this.index.set(key, block);
  }
}

/** Gives a CONST block the value the label pass read for it; the tables read it from then on (`consts`, the pass's table, takes it in place). */
export function writeConstValue(block, v, consts) {
  if (block.constValue === v) return;
  const had = constBlockValue(block) !== null;
  block.constValue = v;
  if (had) return;
  constWrites++;
  if (consts instanceof ProgramConsts) consts.tookValue(block);
}

const carriedConsts = (inputs) => (inputs?.consts instanceof ProgramConsts && inputs.consts.blocks === inputs.program
  ? inputs.consts : null);

/** The CONST table of assembly inputs: the one they carry, else a new one of their program. */
export function constsOf(inputs) {
  return carriedConsts(inputs) ?? new ProgramConsts(inputs?.program);
}

/** The value a CONST block gives, or null when its value cannot be read. */
function constBlockValue(block) {
  if (typeof block.constValue === 'number' && Number.isFinite(block.constValue)) return block.constValue;
  const raw = dropDollar(String(block.rawOperand ?? '').trim());
  return parseNumberByBase(raw, block.base || 'hex');
}

/** The value of a lower-case name in a list read as it stands: the first readable CONST of that name from the top, or null. */
function listedValue(blocks, key) {
  for (const block of blocks) {
    if (!block?.isConstMacro || typeof block.constName !== 'string') continue;
    if (block.constName.toLowerCase() !== key) continue;
    const v = constBlockValue(block);
    if (v !== null) return v;
  }
  return null;
}

const isTable = (x) => x instanceof ProgramConsts || x instanceof ListedConsts;

/**
 * The CONST table of the names a field reader is given: the table itself, or
 * the one a label map carries (the table of the assembly it was made for).
 */
export const constsIn = (names) => (isTable(names) ? names : names?.consts ?? null);

/** The label map of the names a field reader is given, or null when they are a CONST table alone. */
export const labelsIn = (names) => (isTable(names) ? null : names ?? null);

/** The value a CONST name gives in `consts` (a table of CONST values, or the names holding one), or null. */
export function resolveProgramConstValue(name, consts) {
  if (name === null || name === undefined) return null;
  const key = dropHash(String(name).trim()).toLowerCase();
  if (key === '') return null;
  noteOthersRead(READS_NAMES);
  const table = constsIn(consts);
  if (table instanceof ListedConsts) return listedValue(table.blocks, key);
  return table?.value(key) ?? null;
}

/** The CONST names of `consts` (a table of CONST values), each spelling once, in order. */
export function getProgramConstNames(consts) {
  noteOthersRead(READS_NAMES);
  const names = [];
  for (const block of consts?.blocks ?? []) {
    if (block?.isConstMacro && block.constName && !names.includes(block.constName)) names.push(block.constName);
  }
  return names;
}
