// One descriptor per block kind, keyed by the kind flag a block carries (at
// most one is true). The descriptors are written by family in kinds/*.js;
// each names its columns:
//   size(block, consts)  bytes in the code stream, known before any label
//                        (a CONST name is read in `consts`, the program's
//                        CONST table)
//   encode(line, labels) the line's bytes or one error text (the macro kinds'
//                        code generators are kept in `macroGenerators`)
//   example              the operand text the palette shows as an example,
//                        or null
//   addressField         the field holding the kind's own data address
//   assetFile            the file fields a build needs filled, and the message;
//                        with `unbuilt`, why a build cannot take the file named
//   check(block, consts) the card check of the kind's fields: a message or ""
//   checkedWhenRead      the check also runs on a line of the assembly text as
//                        soon as it is read, so its card shows the message at
//                        once: for a kind whose check says just what its build
//                        refuses and whose line may lay out no code to carry
//                        the build's message to the card (a VAR has none)
//   fields               the kind's own fields a card edits, each with the
//                        form a typed value is stored in (`form` in
//                        kinds/columns.js); the card stores an edit of one in
//                        its form, then runs `check`
//   defaults(p, id, reg) the kind fields of a new block, from the palette's
//                        choices p ({text, base, mode, userMacros, consts}), the new
//                        block's id and the register of a run-time condition;
//                        a kind with a check gives the new block its message
//   what the kind reads and what reads it, for the views that redo part of
//   their work after an edit:
//   laysOutOthers        its fields move other blocks, give them values or
//                        sizes, or decide which blocks are laid out
//   readByOthers         other lines read its text: 'around' (the lines that
//                        read it are redone), 'all' (the listing is made
//                        anew) or false
//   readsLabels          its listing text reads the label map
//   readsPlace           its listing text reads its own address
//   patchable            its listing text may be redone alone (false: it
//                        follows the lines around it)
//   where its bytes go and which readers pass it over:
//   encoded              a build encodes the line (false: it puts nothing
//                        into the code stream and a build cannot fail on it)
//   writesApart          it writes memory apart from the code stream, a
//                        section placedSectionOf reads (the screen, a data
//                        address, a loaded file)
//   loadedApart          the program file carries its data at an address of
//                        its own and the code stream nothing
//   leftOutOfCode        the disassembly and the exported source leave the
//                        line out: it writes and names nothing there
//   onlyArranges         it only arranges the program's text (comments,
//                        blank lines, region marks)
//   conditional          it decides which lines are laid out
//   selfContained        it is laid out on one line of its own and its size
//                        is its own: taken in or out, it moves the lines
//                        after it and changes nothing else of the layout
//   sizeCheck(block, consts) why its count or boundary leaves its size unknown
//                        before labels exist, or "": checked before its
//                        bytes are made
// The views and editors add their own columns by kind (`addKindColumn`): the
// listing text, the card texts and the card editor, what the card list and
// the minimap and build summary make of it, its line in the assembly text and
// the forms the text reader reads it from (VIEW_COLUMNS). A kind's palette items
// are in the catalogue (model/catalogue.js).

import { mnemonicLibrary, categoryKeys, isOpcodeMnemonic } from '../model/catalogue.js';
import { fieldCheckOf } from './field-checks.js';
import { graphicsGenerators as gfx } from './macros/graphics.js';
import { flowGenerators as flow } from './macros/flow.js';
import { systemGenerators as sys } from './macros/system.js';
import { deviceGenerators as dev } from './macros/devices.js';
import { needsFile } from './kinds/columns.js';
import { structureKinds } from './kinds/structure.js';
import { dataKinds } from './kinds/data.js';
import { graphicsKinds } from './kinds/graphics.js';
import { deviceKinds } from './kinds/devices.js';
import { flowKinds } from './kinds/flow.js';
import { systemKinds } from './kinds/system.js';
import { invocationKinds } from './kinds/invocation.js';

export { validateSidPlacement } from './kinds/columns.js';

/**
 * A kind as its family file writes it: the flag, size and encode columns, and
 * the others where the kind has them.
 * @typedef {object} KindDescriptor
 * @property {string} flag
 * @property {(block: object, consts?: object) => number} size
 * @property {Function|null} encode
 * @property {string} [example]
 * @property {string} [addressField]
 * @property {{file: string, name: string, message: string, unbuilt: ((block: object) => string)|null}} [assetFile]
 * @property {(p: object, id: string, reg?: string) => object} [defaults]
 * @property {(block: object, consts?: object) => string} [check]
 * @property {boolean} [checkedWhenRead]
 * @property {Object<string, (value: any, block: object, consts?: object) => any>} [fields]
 * @property {boolean} [laysOutOthers]
 * @property {'around'|'all'|false} [readByOthers]
 * @property {boolean} [readsLabels]
 * @property {boolean} [readsPlace]
 * @property {boolean} [patchable]
 * @property {boolean} [encoded]
 * @property {boolean} [writesApart]
 * @property {boolean} [loadedApart]
 * @property {boolean} [leftOutOfCode]
 * @property {boolean} [onlyArranges]
 * @property {boolean} [conditional]
 * @property {boolean} [selfContained]
 * @property {(block: object, consts?: object) => string} [sizeCheck]
 */

/**
 * @typedef {object} BlockKind
 * @property {string} flag
 * @property {(block: object, consts?: object) => number} size
 * @property {((line: object, labels: Map) => {ok: boolean, bytes?: number[], error?: string}) | null} encode
 *   null for the macro kinds, whose code generator is in `macroGenerators`
 * @property {string|null} example
 * @property {string|null} addressField
 * @property {{file: string, name: string, message: string, unbuilt: ((block: object) => string)|null}|null} assetFile
 * @property {string[]} mnemonics the catalogue items that make the kind
 * @property {((p: object, id: string, reg?: string) => object) | null} defaults
 * @property {((block: object, consts?: object) => string) | null} check the card check of the kind's fields: a message or ""
 * @property {boolean} checkedWhenRead
 * @property {Readonly<Object<string, (value: any, block: object, consts?: object) => any>>} fields the kind's own fields a card
 *   edits, each with the form it is stored in
 * @property {boolean} laysOutOthers
 * @property {'around'|'all'|false} readByOthers
 * @property {boolean} readsLabels
 * @property {boolean} readsPlace
 * @property {boolean} patchable
 * @property {boolean} encoded
 * @property {boolean} writesApart
 * @property {boolean} loadedApart
 * @property {boolean} leftOutOfCode
 * @property {boolean} onlyArranges
 * @property {boolean} conditional
 * @property {boolean} selfContained
 * @property {((block: object) => string) | null} sizeCheck
 */

const DESCRIPTORS = [...structureKinds, ...dataKinds, ...graphicsKinds, ...deviceKinds, ...flowKinds, ...systemKinds, ...invocationKinds];

function mnemonicsOf(flag) {
  const out = [];
  for (const key of categoryKeys) for (const item of mnemonicLibrary[key]) if (item[flag] === true) out.push(item.mnemonic);
  return out;
}

// The directive and structure kinds encode themselves; the macro kinds go
// through their code generator, which `registerMacroGenerator` may replace.
const MACRO_FAMILIES = new Set([...Object.values(gfx), ...Object.values(flow), ...Object.values(sys), ...Object.values(dev)]);

// what a kind has in each view column until its area says otherwise
const VIEW_COLUMN_STARTS = {
  listing: undefined, card: undefined, editor: undefined, takesBreakpoint: true, redrawsList: false, offersBin: null,
  baseChange: null, barRole: 'instruction', countedInBuild: false, textLine: undefined, textForms: [],
};

/** A new block's fields with the message of its kind's check (the CONST values of the palette's `p.consts`), as a card shows it after an edit. */
function checkedDefaults(make, check) {
  if (!make || !check) return make ?? null;
  return (p, id, reg) => {
    const fields = make(p, id, reg);
    fields.validationError = check(fields, p.consts ?? null);
    return fields;
  };
}

/** @type {Map<string, BlockKind>} */
export const blockKinds = new Map(DESCRIPTORS.map((d) => [d.flag, {
  flag: d.flag, size: d.size, encode: MACRO_FAMILIES.has(d.encode) ? null : d.encode, addressField: d.addressField ?? null,
  assetFile: d.assetFile ?? null, mnemonics: mnemonicsOf(d.flag), example: d.example ?? null, defaults: checkedDefaults(d.defaults, d.check ?? fieldCheckOf(d.flag)),
  check: d.check ?? fieldCheckOf(d.flag), checkedWhenRead: d.checkedWhenRead ?? false, fields: Object.freeze({ ...d.fields }), laysOutOthers: d.laysOutOthers ?? false, readByOthers: d.readByOthers ?? false,
  readsLabels: d.readsLabels ?? false, readsPlace: d.readsPlace ?? false, patchable: d.patchable ?? true,
  encoded: d.encoded ?? true, writesApart: d.writesApart ?? false, loadedApart: d.loadedApart ?? false,
  leftOutOfCode: d.leftOutOfCode ?? false, onlyArranges: d.onlyArranges ?? false, conditional: d.conditional ?? false,
  selfContained: d.selfContained ?? false, sizeCheck: d.sizeCheck ?? null,
  // added by the views and editors (addKindColumn)
  ...VIEW_COLUMN_STARTS,
}]));

/**
 * Code generators of the macro kinds, keyed by kind flag: (line, labels) ->
 * LineBytesResult; the encode column of those kinds. A kind without one is
 * refused with a clear message.
 */
export const macroGenerators = new Map(DESCRIPTORS.filter((d) => MACRO_FAMILIES.has(d.encode)).map((d) => [d.flag, d.encode]));
export function registerMacroGenerator(flag, generate) {
  macroGenerators.set(flag, generate);
}

/**
 * The columns the views and editors add to every kind, each from its own
 * area: the listing text, the card texts and the card editor; on a card,
 * whether it takes a breakpoint, whether a change holding it draws the list
 * anew and whether its number format offers BIN (null: its addressing mode
 * decides); the editor's steps when the number format changes; the colour
 * role of its minimap bar; whether the build summary counts it; its line in
 * the assembly text (`textLine`) and the forms of the lines the text reader
 * makes it from (`textForms`).
 */
export const VIEW_COLUMNS = Object.keys(VIEW_COLUMN_STARTS);

// the [flag, column] pairs an area has given a value
const columnsGiven = new Set();

/**
 * Adds a view's or an editor's column to the kinds of `entries` ([flag,
 * value] pairs or a Map). A flag that names no kind, or a column that is not
 * one of VIEW_COLUMNS, throws: a table cannot speak of a kind that is gone.
 * A second, different value for the same kind and column throws too: two
 * areas never decide the same thing. The same value again is no change (an
 * area set up twice).
 */
export function addKindColumn(column, entries) {
  if (!VIEW_COLUMNS.includes(column)) throw new Error(`no kind column "${column}"`);
  for (const [flag, value] of entries) {
    const kind = blockKinds.get(flag);
    if (!kind) throw new Error(`the ${column} column names "${flag}", which is no block kind`);
    const key = `${flag} ${column}`;
    if (columnsGiven.has(key) && kind[column] !== value) throw new Error(`the ${column} column of "${flag}" is given twice`);
    columnsGiven.add(key);
    kind[column] = value;
  }
}

/** Why the block's count or boundary leaves its size unknown before labels exist (its kind's size check), or "". */
export const getSizeError = (block, consts) => kindOf(block ?? {})?.sizeCheck?.(block, consts) ?? '';

/** The flags of the kinds whose descriptor says `test`, in table order. */
export const kindFlagsWhere = (test) => [...blockKinds.values()].filter(test).map((k) => k.flag);

/** The row of a catalogue item's kind (the one kind flag the item carries), or null for an instruction. */
export function kindOfItem(item) {
  for (const key in item) if (item[key] === true && blockKinds.has(key)) return blockKinds.get(key);
  return null;
}

/** Whether a field name is one of the kind flags of the table. */
export const isKindFlag = (key) => blockKinds.has(key);

/** The block's kind flag (the one kind flag that is true), or null for a plain instruction. */
export function blockKind(block) {
  // every kind flag begins with "is": other fields are passed over before their value is read
  for (const key in block) if (key.charCodeAt(0) === 105 && key.charCodeAt(1) === 115 && block[key] === true && key !== 'isMacroInvoke' && isKindFlag(key)) return key;
  if (block.isMacroInvoke) return 'isMacroInvoke';
  return null;
}

/** The row of the block's kind, or null for a plain instruction or an invocation. */
export function kindOf(block) {
  const flag = blockKind(block);
  return flag === null ? null : blockKinds.get(flag) ?? null;
}

/** The field that holds a data block's target address, or null. */
export function getDeferredMacroAddressField(block) {
  if (!block) return null;
  for (const field of ADDRESS_FIELDS) if (block[field.flag]) return field.name;
  return null;
}
const ADDRESS_FIELDS = DESCRIPTORS.filter((d) => d.addressField).map((d) => ({ flag: d.flag, name: d.addressField }));

const TWO_BYTE_MODES = new Set(['immediate', 'zeroPage', 'zeroPageX', 'relative', 'indirectX', 'indirectY', 'zeroPageY']);

/**
 * The block's size in bytes; invocations count the body of their macro in `userMacros`. `sizes`
 * keeps the macros' body sizes across the calls of one layout, in which no body changes. A count
 * that names a CONST reads it in `consts`, the program's CONST table.
 */
export function getInstructionSize(block, userMacros, sizes = null, known = undefined, consts = null) {
  const own = sizeOrInvoked(block, userMacros, known, consts);
  return typeof own === 'number' ? own : bodySize(own, userMacros, sizes, consts);
}

// The block's own size, or the name of the macro it invokes.
function sizeOrInvoked(block, userMacros, known, consts) {
  const b = block || {};
  if (b._isMacroInvokeHeader || b._macroSourceBlock || b._isSavedAddress || b._isRestoreAddress) return 0;
  const kind = known === undefined ? blockKind(b) : known;
  if (kind && kind !== 'isMacroInvoke') return blockKinds.get(kind).size(b, consts);
  const name = invokedMacroName(b, userMacros);
  if (name !== null) return name;
  if (kind === 'isMacroInvoke') return 0;
  if (b.addressingMode === 'implied') return 1;
  if (TWO_BYTE_MODES.has(b.addressingMode)) return 2;
  return 3;
}

const macroBody = (userMacros, name) => {
  const body = userMacros.get(name)?.body;
  return Array.isArray(body) ? body : [];
};

// Apart from getInstructionSize, which every build calls once per line: the engine makes room for
// what a closure captures on every call of the function that holds it, whether it is made or not.
// The macros a body invokes are walked with a stack of their own, each once: a chain of macros as
// deep as a program holds neither overflows the call stack nor is walked again at every level.
// A macro that invokes itself, at once or through others, counts nothing for that invocation: the
// encoder refuses it.
function bodySize(name, userMacros, sizes, consts) {
  const done = sizes ?? new Map();
  if (done.has(name)) return done.get(name);
  const onPath = new Set([name]);
  const stack = [{ name, body: macroBody(userMacros, name), at: 0, size: 0 }];
  for (;;) {
    const top = stack[stack.length - 1];
    if (top.at === top.body.length) {
      stack.pop();
      onPath.delete(top.name);
      done.set(top.name, top.size);
      if (stack.length === 0) return top.size;
      stack[stack.length - 1].size += top.size;
      continue;
    }
    const own = sizeOrInvoked(top.body[top.at++], userMacros, undefined, consts);
    if (typeof own === 'number') top.size += own;
    else if (done.has(own)) top.size += done.get(own);
    else if (!onPath.has(own)) {
      onPath.add(own);
      stack.push({ name: own, body: macroBody(userMacros, own), at: 0, size: 0 });
    }
  }
}

/**
 * The macro an invocation block expands, or null. Besides INVOKE, a block of
 * the older form invokes the macro its mnemonic names; a 6502 instruction or
 * a block of a kind of its own never does, so that a macro named END, PRINT
 * or NOP leaves the program's END, PRINT and NOP blocks what they are.
 */
export function invokedMacroName(block, userMacros) {
  if (!userMacros) return null;
  if (block?.isMacroInvoke) return userMacros.has(block.invokeMacroName) ? block.invokeMacroName : null;
  const name = block?.mnemonic;
  return typeof name === 'string' && userMacros.has(name) && !isOpcodeMnemonic(name) && blockKind(block) === null ? name : null;
}

/** Why a build stops at an asset block that names its file (one that could not be read, say), or "". */
export function unbuiltAssetError(block) {
  if (!block) return '';
  for (let i = 0; i < ASSET_KINDS.length; i++) {
    const { flag, assetFile } = ASSET_KINDS[i];
    if (block[flag]) return assetFile.unbuilt ? assetFile.unbuilt(block) : '';
  }
  return '';
}

/** The "needs a file" message of an asset kind whose file fields are both empty, or "". */
export function validateAssetMacroHasFile(block) {
  if (!block) return '';
  for (let i = 0; i < ASSET_KINDS.length; i++) {
    const { flag, assetFile } = ASSET_KINDS[i];
    if (block[flag]) return needsFile(block, assetFile);
  }
  return '';
}
// checked on every block of every build: the few asset kinds are tested directly
const ASSET_KINDS = [...blockKinds.values()].filter((k) => k.assetFile);
