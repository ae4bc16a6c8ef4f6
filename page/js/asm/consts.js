// The CONST values of a block program: which value a CONST name gives, read
// by the field readers (readers.js) and by the card texts.

import { noteOthersRead, READS_NAMES } from '../model/reads.js';
import { parseNumberByBase, dropHash, dropDollar } from './numbers.js';

// The CONST values an assembly reads are those of the table its inputs carry
// (`inputs.consts`, see ProgramConsts): an entry point of the assembler puts
// that table in use for the work it does, and the field readers below read the
// table in use. Outside an assembly they read the block list the page names.
let constBlocks = () => [];
// the table of the innermost assembly entry point, or null outside one
let constsInUse = null;

/** Names the block list whose CONST values the field readers use outside an assembly. */
export function useProgramConsts(source) {
  constBlocks = typeof source === 'function' ? source : () => source ?? [];
}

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

/** Gives a CONST block the value the label pass read for it; the tables read it from then on. */
export function writeConstValue(block, v) {
  if (block.constValue === v) return;
  const had = constBlockValue(block) !== null;
  block.constValue = v;
  if (had) return;
  constWrites++;
  constsInUse?.tookValue(block);
}

const carriedConsts = (inputs) => (inputs?.consts instanceof ProgramConsts && inputs.consts.blocks === inputs.program
  ? inputs.consts : null);

/**
 * The CONST table of assembly inputs: the one they carry; else, inside the
 * work of their program, the table in use; else a new one of their program.
 */
export function constsOf(inputs) {
  const carried = carriedConsts(inputs);
  if (carried) return carried;
  return constsInUse !== null && constsInUse.blocks === inputs?.program ? constsInUse : new ProgramConsts(inputs?.program);
}

/**
 * Runs work() with the CONST values of the assembly inputs `inputs` (their
 * table, see constsOf). Inside the work of the same table nothing changes:
 * nested calls cost nothing. Inputs without a program leave the values in
 * use as they are.
 */
export function withInputConsts(inputs, work) {
  if (!Array.isArray(inputs?.program)) return work();
  const table = constsOf(inputs);
  if (table === constsInUse) return work();
  const saved = constsInUse;
  constsInUse = table;
  try {
    return work();
  } finally {
    constsInUse = saved;
  }
}

/** Whether the CONST values of `inputs` are the ones in use (or they have no program): a call needs no withInputConsts. */
export function programConstsInUse(inputs) {
  if (!Array.isArray(inputs?.program)) return true;
  const carried = carriedConsts(inputs);
  return carried ? carried === constsInUse : inputs.program === constsInUse?.blocks;
}

/** The value a CONST block gives, or null when its value cannot be read. */
function constBlockValue(block) {
  if (typeof block.constValue === 'number' && Number.isFinite(block.constValue)) return block.constValue;
  const raw = dropDollar(String(block.rawOperand ?? '').trim());
  return parseNumberByBase(raw, block.base || 'hex');
}

/**
 * The value a CONST name gives, or null: read from `consts` (a ProgramConsts)
 * when the caller names the table, else from the table in use.
 */
export function resolveProgramConstValue(name, consts = null) {
  if (name === null || name === undefined) return null;
  const key = dropHash(String(name).trim()).toLowerCase();
  if (key === '') return null;
  noteOthersRead(READS_NAMES);
  const table = consts ?? constsInUse;
  if (table !== null) return table.value(key);
  for (const block of constBlocks()) {
    if (!block?.isConstMacro || typeof block.constName !== 'string') continue;
    if (block.constName.toLowerCase() !== key) continue;
    const v = constBlockValue(block);
    if (v !== null) return v;
  }
  return null;
}

/** The CONST names of `consts` (a ProgramConsts), else of the table in use, each spelling once, in order. */
export function getProgramConstNames(consts = null) {
  noteOthersRead(READS_NAMES);
  const names = [];
  for (const block of (consts ?? constsInUse)?.blocks ?? constBlocks()) {
    if (block?.isConstMacro && block.constName && !names.includes(block.constName)) names.push(block.constName);
  }
  return names;
}
