// The inputs the views assemble the active document with: its blocks, its
// macro table and the options the page's settings and check boxes hold.

import { doc, viewOptions } from '../model/state.js';
import { ProgramConsts } from '../asm/consts.js';
import { blockKind, getInstructionSize, invokedMacroName, kindFlagsWhere } from '../asm/kinds.js';
import { buildLabelMap } from '../asm/labels.js';
import { buildListing } from './listing-text.js';
import { basicSysEnabled } from './origin-preview.js';
import { pageSetting } from '../shell/page-state.js';
import { afterNextFrame } from '../shell/tasks.js';
import { assembleAt, assemblyOf } from './disasm-text.js';
import { placedLayout, shiftedLayout } from '../asm/shifted-layout.js';


/** The listing's region comments setting. */
export const regionCommentsEnabled = () => pageSetting('showRegionComments');

/** Build errors name their line in the listing of the same layout, drawn with the page's settings. */
const listingIndex = (layout, labels) => buildListing(layout, labels, { showRegionComments: regionCommentsEnabled() }).ranges;

/**
 * The active document's inputs, its CONST values with them: a table of the
 * program as it stands now, indexed when an assembly first reads a CONST (the
 * shared assembly is made once per change, and its passes read that table).
 * @returns {import('../asm/layout.js').AssemblyInputs}
 */
export function activeAssemblyInputs() {
  return {
    program: doc.program,
    userMacros: doc.userMacros,
    options: { showMacroSource: viewOptions.showMacroSource, basicSys: basicSysEnabled(), listingIndex },
    consts: new ProgramConsts(doc.program),
  };
}

// ---------------------------------------------------------------- one assembly per change

// Every view of the active document (listing, memory map, monitor,
// disassembly) reads the same assembly. It is made once per change of the
// program: the listing's refresh, which every edit ends in, counts a change;
// the key also holds the inputs' identity and options, so a setting or a
// document switch never reads another program's assembly.
let revision = 0;
/** `carried`: the edits in place since the memo `from`; a memo keeps the one it was made after, up to CHAIN memos back. */
let memo = { key: null, byOrigin: new Map(), blocks: null, carried: null };
/** The memo before the last change and the blocks that change edited in place, while it may be kept. */
let carried = null;
/** How many changes back an assembly at an origin not asked for since is kept from. */
const CHAIN = 4;
/** The memo before changes that only took blocks in or out or moved them, none changed in place: {from}, or null. */
let shiftable = null;

/**
 * Marks the active program as changed: the next assembly asked for is made
 * anew. `editedInPlace` (a Set of block records) tells that nothing else
 * changed since the last assembly: when those blocks keep their kind and
 * size, the layout is kept and only their lines are compiled again.
 */
export function noteProgramChange(editedInPlace = null) {
  revision += 1;
  // blocks that came, went or moved and none changed in place, since the memo (one change or more)
  const first = memo.key?.revision === revision - 1;
  if (editedInPlace === null || editedInPlace.size) shiftable = null;
  else if (first) shiftable = { from: memo };
  else if (shiftable?.from !== memo) shiftable = null;
  if (!editedInPlace?.size) carried = null;
  // two changes before the next assembly: both sets of edited blocks count
  else if (carried?.from === memo) carried = { from: memo, edited: new Set([...carried.edited, ...editedInPlace]) };
  else carried = { from: memo, edited: editedInPlace };
}

function memoFor(inputs) {
  const { program, userMacros, options = {} } = inputs;
  const key = memo.key;
  if (!key || key.revision !== revision || key.program !== program || key.userMacros !== userMacros
    || key.showMacroSource !== options.showMacroSource || key.basicSys !== options.basicSys) {
    memo = {
      key: { revision, program, userMacros, showMacroSource: options.showMacroSource, basicSys: options.basicSys },
      byOrigin: new Map(),
      blocks: null,
      carried,
    };
    carried = null;
    // the memos kept for later changes are a few
    let c = memo.carried;
    for (let depth = 1; c && depth < CHAIN; depth++) c = c.from.carried;
    if (c) c.from.carried = null;
  }
  return memo.byOrigin;
}

// Kinds whose fields move other blocks, give other blocks values or sizes,
// or decide which blocks are laid out: an edit of one lays the program out anew.
const LAYS_OUT_OTHERS = new Set(kindFlagsWhere((k) => k.laysOutOthers));

/** Per layout (never changed once made): the first line of each block and the blocks laid out on more than one line. */
const linesOfBlocks = new WeakMap();

/** The first line of each block of `layout` ({first: Map}) and the blocks on more than one line ({more: Set}), indexed once per layout. */
export function blockLines(layout) {
  let index = linesOfBlocks.get(layout);
  if (!index) {
    index = { first: new Map(), more: new Set() };
    const { lines } = layout;
    for (let i = 0; i < lines.length; i++) {
      const b = lines[i].block;
      if (index.first.has(b)) index.more.add(b);
      else index.first.set(b, i);
    }
    linesOfBlocks.set(layout, index);
  }
  return index;
}

// the layout whose index of lines is to be made after the next frame
let indexDue = null;

/** Makes the index of lines of `layout` (blockLines) after the next frame, if `wanted()` then still asks for it. */
export function indexLinesAfterFrame(layout, wanted) {
  if (indexDue === layout) return;
  indexDue = layout;
  afterNextFrame().then(() => {
    if (indexDue !== layout) return;
    indexDue = null;
    if (wanted()) blockLines(layout);
  });
}

/**
 * The assembly at `place` ('own' or an origin) of the memo the edits in place
 * since then start from, with those edits: {from, edited}, or null.
 */
function carriedAssembly(place) {
  const edited = new Set();
  for (let c = memo.carried; c; c = c.from.carried) {
    for (const b of c.edited) edited.add(b);
    const from = c.from.byOrigin.get(place);
    if (from) return { from, blocks: c.from.blocks, key: c.from.key, edited };
  }
  return null;
}

/**
 * The previous assembly at `place` kept for a program whose blocks are the
 * same records in the same order, where only the blocks edited in place
 * changed and each is laid out on one line of its own with its kind and size
 * unchanged: the addresses of every line stand. The labels are read again;
 * the bytes of the other lines are kept when only plain instructions changed
 * and the labels are the same. Null otherwise. The result names the assembly
 * it was kept from (`previous`) and the lines edited (`changed`), so the
 * views made from that one may redo only those lines.
 */
function keptAssembly(inputs, place) {
  const found = carriedAssembly(place);
  if (!found) return null;
  const { from: own, blocks, key, edited } = found;
  const { program, userMacros, options = {} } = inputs;
  if (!blocks || key.program !== program || key.userMacros !== userMacros || key.showMacroSource !== options.showMacroSource
    || key.basicSys !== options.basicSys || blocks.length !== program.length) return null;
  for (let i = 0; i < program.length; i++) if (blocks[i] !== program[i]) return null;
  const { layout } = own;
  const { first, more } = blockLines(layout);
  const at = new Map();
  for (const b of edited) {
    const i = first.get(b);
    if (i === undefined || more.has(b)) return null;
    at.set(b, i);
  }
  const same = [...at].every(([b, i]) => {
    const line = layout.lines[i];
    const kind = blockKind(b);
    return kind === line.kind && !LAYS_OUT_OTHERS.has(kind) && !line.conditionallySkipped && !b._autoBufferLabel
      && invokedMacroName(b, userMacros) === null && getInstructionSize(b, userMacros, undefined, kind, inputs.consts) === line.size;
  });
  if (!same) return null;
  // a plain instruction defines no name and its bytes are read by no other line:
  // with only those edited the labels and the others' bytes stand
  const plain = [...at.keys()].every((b) => blockKind(b) === null);
  const labels = plain ? own.labels : buildLabelMap(layout);
  const kept = plain ? own.memo.slice() : new Array(layout.lines.length);
  for (const i of at.values()) kept[i] = undefined;
  // one step back only: the assemblies before are not held
  own.previous = null;
  return Object.assign(assemblyOf(layout, labels, kept), { previous: own, changed: new Set(at.values()) });
}

const sameList = (a, b) => a === b || (Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((x, i) => x === b[i]));

/** Whether two macro tables (the list edits read the table anew) hold the same macros: names, parameters and body records. */
function sameMacros(a, b) {
  if (a === b) return true;
  if (!(a instanceof Map) || !(b instanceof Map) || a.size !== b.size) return false;
  for (const [name, m] of a) {
    const n = b.get(name);
    if (!n || !sameList(m.params, n.params) || !sameList(m.body, n.body)) return false;
  }
  return true;
}

/**
 * The assembly at `place` after changes that only took blocks in or out or
 * moved them, its layout made from the one before them; null when that
 * layout cannot be made so.
 */
function shiftedAssembly(inputs, place) {
  const from = shiftable?.from;
  const before = from?.byOrigin.get(place);
  if (!before || !from.blocks) return null;
  const { userMacros, options = {} } = inputs;
  const { key } = from;
  if (!sameMacros(key.userMacros, userMacros) || key.showMacroSource !== options.showMacroSource || key.basicSys !== options.basicSys) return null;
  const layout = shiftedLayout(before.layout, from.blocks, inputs);
  return layout && assemblyOf(layout, buildLabelMap(layout));
}

/** The assembly at the origin `place` made from `own`, the same program's at its own origin; null when it cannot be made so. */
function movedAssembly(own, place) {
  const layout = own && placedLayout(own.layout, place);
  return layout && assemblyOf(layout, buildLabelMap(layout));
}

/** The assembly at `place` ('own' or an origin), made once per change and origin; `own`, when given, is the one at the own origin. */
function placedAssembly(inputs, byOrigin, place, own = null) {
  let made = byOrigin.get(place);
  if (!made) {
    // the edits that kept no layout at the own origin keep none at another
    made = (own && !own.previous ? null : keptAssembly(inputs, place)) || movedAssembly(own, place) || shiftedAssembly(inputs, place)
      || assembleAt(inputs, place === 'own' ? null : place);
    byOrigin.set(place, made);
    memo.blocks ??= inputs.program.slice();
  }
  return made;
}

/**
 * The active document's assembly placed at `origin` (its own origin for
 * null): {layout, labels, compiled(index)}, each line's bytes compiled once
 * when first asked for. Made once per change and origin, then shared.
 */
export function sharedAssembly(origin = null) {
  const inputs = activeAssemblyInputs();
  const byOrigin = memoFor(inputs);
  const own = placedAssembly(inputs, byOrigin, 'own');
  // the code origin is most often the program's own: the same layout then
  if (origin === null || origin === own.layout.origin.value) return own;
  return placedAssembly(inputs, byOrigin, origin, own);
}

/** The layout of the active document at its own origin, shared with the other views. */
export const sharedLayout = () => sharedAssembly(null).layout;
