// Block field editing: every change made in a block card goes through
// updateProgramBlock(index, field, value). The value is stored, normalised
// and checked by one ordered table of rules (the first rule that matches
// ends the edit; the operand rule normalises and lets the later rules run),
// and each rule names the views it refreshes. The rules themselves touch no
// page element: editBlock() applies them and reports what to refresh, so they
// run the same in a test.

import { doc } from '../model/state.js';
import { parseUserMacros } from '../model/user-macros.js';
import { t, tf } from '../shell/i18n.js';
import { isKindFlag, kindOf } from '../asm/kinds.js';
import { sanitizeLabelName, parseNumberByBase, isIdentifier } from '../asm/numbers.js';
import { parseAddressValue } from '../asm/readers.js';
import { parsePetsciiCharValue } from '../asm/text-codes.js';
import { buildOperandPreview, splitFillParams, parseFillMacro, validateConstMacro } from '../asm/operands.js';
import { renderProgram, renderBlockPreview, drawnCardOfBlock } from '../views/block-list.js';
import { renderAsmOutput, noteBlockEdited } from '../views/listing.js';
import { renderOriginPreview } from '../views/origin-preview.js';
import { markTabDirty } from '../docs/tabs.js';
import { closeLike } from './block-operations.js';
import { getMnemonicModes } from '../views/block-texts.js';
import { documentConsts } from '../model/document-consts.js';

// ---------------------------------------------------------------- value forms

/** Any value as text: null and undefined are empty, a value that cannot be written as text too. */
export function str(value) {
  if (value === null || value === undefined) return '';
  try {
    return String(value);
  } catch {
    return '';
  }
}
const trimmed = (v) => str(v).trim();
const dropDollar = (s) => (s.startsWith('$') ? s.slice(1) : s);
const upperHex = (v, width = 0) => v.toString(16).toUpperCase().padStart(width, '0');
const hex4 = (v) => upperHex(v, 4);

/** A number in a base: hex upper case (padded to `hexWidth`), binary (padded to `binWidth`) or decimal. */
export function writeInBase(v, base, hexWidth = 0, binWidth = 0) {
  if (base === 'hex') return upperHex(v, hexWidth);
  if (base === 'bin') return v.toString(2).padStart(binWidth, '0');
  return String(v);
}

/**
 * A list of values typed in one base, written in another: each plain number in
 * `range` is converted, every other item (a name, "<label", an expression, a
 * number out of range) is kept as typed.
 */
export function convertList(raw, from, to, range, hexWidth, binWidth) {
  return str(raw).split(',').map((s) => s.trim()).filter((s) => s !== '').map((item) => {
    const v = parseNumberByBase(item, from);
    return v !== null && v >= range[0] && v <= range[1] ? writeInBase(v, to, hexWidth, binWidth) : item;
  }).join(',');
}

// FILL reads each piece as an expression first, so plain decimal digits mean
// a decimal number in every base; a converted piece is written in the form
// the reader takes back as the same number ("$" before hex digits that are
// all decimal digits, "%" before bits).
const FILL_NUMBER = /^(\$[0-9a-fA-F]+|%[01]+|0[xX][0-9a-fA-F]+|[0-9a-fA-F]+)$/;

/** FILL's count and value written in another base, each as the same number; expressions and names stay. */
function convertFill(raw, from, to) {
  const parts = splitFillParams(raw);
  if (parts.length !== 2) return str(raw);
  const conv = (s, width) => {
    const v = FILL_NUMBER.test(s) ? parseFillMacro(`${s},0`, from)?.count : null;
    if (!Number.isInteger(v) || v < 0) return s;
    if (to === 'dec') return String(v);
    if (to === 'bin') return `%${v.toString(2).padStart(width * 4, '0')}`;
    const digits = upperHex(v, width);
    return /^\d+$/.test(digits) ? `$${digits}` : digits;
  };
  return `${conv(parts[0], 0)},${conv(parts[1], 2)}`;
}

const WIDE_MODES = new Set(['absolute', 'absoluteX', 'absoluteY', 'indirect']);

// ---------------------------------------------------------------- the operand rule

function setOperand(b) {
  b.operand = trimmed(b.rawOperand);
}

/** A list's base change ([0, max] the range of its values), then the operand as typed. */
const listOperand = (max, hexWidth, binWidth) => (b, ctx) => {
  if (ctx.field === 'base' && ctx.prevBase !== b.base) b.rawOperand = convertList(b.rawOperand, ctx.prevBase, b.base, [0, max], hexWidth, binWidth);
  setOperand(b);
};

/**
 * The operand rule's own steps of the kinds whose card edits their operand
 * text: the base change of their list or number, and the fields that follow
 * the text. The kind's own check then gives the card its message, the same a
 * loaded program and a build get (a step that returns a message gives it
 * instead).
 */
const OPERAND_STEPS = new Map([
  ['isTextMacro', setOperand],
  ['isByteMacro', listOperand(255, 2, 8)],
  ['isStringMacro', setOperand],
  ['isDataMacro', listOperand(255, 2, 8)],
  ['isRawBytesMacro', listOperand(255, 2, 8)],
  ['isIncBinMacro', () => {}],
  ['isRawTextMacro', setOperand],
  ['isPetsciiMacro', setOperand],
  ['isWordMacro', listOperand(0xFFFF, 0, 16)],
  ['isFillMacro', (b, ctx) => {
    if (ctx.field === 'base' && ctx.prevBase !== b.base) b.rawOperand = convertFill(b.rawOperand, ctx.prevBase, b.base);
    setOperand(b);
  }],
  ['isAlignMacro', (b, ctx) => {
    if (ctx.field === 'base' && ctx.prevBase !== b.base) {
      const s = trimmed(b.rawOperand);
      const v = parseNumberByBase(dropDollar(s), ctx.prevBase);
      if (v !== null && v >= 0) b.rawOperand = writeInBase(v, b.base);
    }
    setOperand(b);
  }],
  ['isDefineMacro', (b) => {
    setOperand(b);
    b.defineSymbol = b.operand;
  }],
  ['isConstMacro', (b, ctx) => {
    if (ctx.field === 'base' && ctx.prevBase !== b.base) {
      const v = parseNumberByBase(dropDollar(trimmed(b.rawOperand)), ctx.prevBase);
      if (v !== null && v >= 0) b.rawOperand = b.base === 'hex' ? hex4(v) : writeInBase(v, b.base, 0, v > 255 ? 16 : 8);
    }
    setOperand(b);
    const v = parseNumberByBase(dropDollar(b.operand), b.base);
    if (v === null) delete b.constValue;
    else b.constValue = v;
    // a CONST kind has no check: its value may be an expression only the layout reads
    return validateConstMacro(b.constName, b.rawOperand, b.base);
  }],
  ['isRuntimeIfMacro', setOperand],
  ['isRuntimeWhileMacro', setOperand],
  ['isRuntimeUntilMacro', setOperand],
  ['isPrintMacro', setOperand],
  ['isPrintCharMacro', (b) => {
    setOperand(b);
    b.printCharValue = parsePetsciiCharValue(b.operand, documentConsts);
  }],
  ['isPrintHexMacro', (b) => {
    setOperand(b);
    b.printReg = b.operand.toUpperCase() || 'A';
  }],
  ['isIfMacro', (b) => {
    setOperand(b);
    b.ifCondition = b.operand;
  }],
]);

/** An instruction's operand: its mode, base and text give the operand and the message. */
function instructionOperand(b, ctx) {
  // a "#" typed before the operand asks for the immediate form: the mode follows the text
  if (ctx.field === 'rawOperand' && b.addressingMode !== 'immediate' && trimmed(b.rawOperand).startsWith('#')
    && getMnemonicModes(b.mnemonic).includes('immediate')) {
    b.addressingMode = 'immediate';
  }
  const mode = b.addressingMode;
  const text = trimmed(b.rawOperand);
  if (ctx.field === 'base' && text !== '') {
    const v = parseNumberByBase(text, ctx.prevBase);
    if (v !== null && v >= 0) b.rawOperand = writeInBase(v, b.base, 0, WIDE_MODES.has(mode) ? 16 : 8);
  }
  if (ctx.field === 'addressingMode' && b.base === 'bin' && mode !== 'immediate') {
    b.base = 'hex';
    const v = parseNumberByBase(text, 'bin');
    if (v !== null && v >= 0) b.rawOperand = upperHex(v);
  }
  const p = buildOperandPreview(mode, b.rawOperand, b.base || 'hex');
  b.operand = p.operand;
  b.validationError = p.error;
}

// the kinds without operand text take the instruction's rule, which leaves them without a message
function operandRule(b, ctx) {
  const step = OPERAND_STEPS.get(kindOf(b)?.flag);
  if (!step) {
    instructionOperand(b, ctx);
    return;
  }
  const own = step(b, ctx);
  if (typeof own === 'string') b.validationError = own;
  else kindCheck(b);
}

// ---------------------------------------------------------------- the rules

const CARD = 'card';
const LISTING = 'listing';
const ORIGIN = 'origin';
const LIST = 'list';
const CL = [CARD, LISTING];

const isAny = (...flags) => (b) => flags.some((f) => b[f]);
const fieldIn = (...fields) => (ctx) => fields.includes(ctx.field);

const sanitize = (field) => (b) => {
  b[field] = sanitizeLabelName(b[field]);
};
const clearError = (b) => {
  b.validationError = '';
};
/** The kind's own check of its fields, as a loaded program is checked, with the document's CONST values. */
const kindCheck = (b) => {
  b.validationError = kindOf(b)?.check?.(b, documentConsts) ?? '';
};

const hexDigits4 = (s) => s.replace(/[^0-9a-fA-F]/g, '').toUpperCase().slice(0, 4);

/** ORG's address in the block's base, stored as hex digits. */
function orgAddress(b) {
  const s = trimmed(b.orgAddress);
  const base = b.base || 'hex';
  if (base === 'dec' || base === 'bin') {
    if (s === '') return '0900';
    const digits = base === 'dec' ? (/^\d+/.exec(s)?.[0] ?? '') : s.replace(/[^01]/g, '');
    if (digits === '') return str(b.orgAddress);
    return hex4(parseInt(digits, base === 'dec' ? 10 : 2));
  }
  return hexDigits4(s) || '0900';
}

/** The first block of a kind whose `loopLabel` is the label. */
const loopOf = (program, flag, label) => program.find((x) => x?.[flag] && x.loopLabel === label);

/** The NEXT or ENDF blocks of the edited LOOP or FOR (the first one of its label) follow it. */
function followLoop(b, c) {
  const label = str(b.loopLabel);
  const flag = b.isForMacro ? 'isForMacro' : 'isLoopMacro';
  if (label === '' || loopOf(c.program, flag, label) !== b) return;
  const closer = b.isForMacro ? 'isEndfMacro' : 'isNextMacro';
  c.program.forEach((x, i) => {
    if (!x?.[closer] || str(x.nextLabel) !== label) return;
    closeLike(x, b);
    c.out.rewritten.push(i);
  });
}

/** Whether the edited field is one of the block's own kind (its `fields` column). */
const ownField = (b, c) => {
  const fields = kindOf(b)?.fields;
  return fields !== undefined && Object.hasOwn(fields, c.field);
};

/** The card rule of a field of the block's own kind: the value is stored in the kind's form for it, then the kind's check gives the message. */
function ownFieldEdit(b, c) {
  b[c.field] = kindOf(b).fields[c.field](b[c.field], b, documentConsts);
  kindCheck(b);
}

/**
 * @typedef {object} EditContext
 * @property {object[]} program
 * @property {number} index
 * @property {string} field
 * @property {string} prevBase the block's base before the edit
 * @property {string} prevConstName the CONST name before the edit
 * @property {EditOutcome} out
 */

/**
 * The rules, in order: [number, condition (block, ctx), effect (block, ctx), refreshes].
 * The operand rule is applied between rules 6 and 7 and does not end the edit.
 * @type {[number, (b: object, ctx: EditContext) => boolean, (b: object, ctx: EditContext) => void, string[]][]}
 */
export const FIELD_RULES = [
  [1, (b, c) => c.field === 'labelName', (b) => {
    sanitize('labelName')(b);
    parseUserMacros();
  }, CL],
  [2, (b, c) => c.field === 'macroName', (b) => {
    sanitize('macroName')(b);
    parseUserMacros();
  }, CL],
  [3, (b, c) => c.field === 'invokeMacroName', (b) => {
    const name = str(b.invokeMacroName);
    b.validationError = doc.userMacros.has(name) ? '' : tf('macroNotFound', { name });
  }, CL],
  [4, (b, c) => isAny('isSetBorderMacro', 'isSetBgMacro')(b) && fieldIn('rawOperand', 'colorValue')(c), (b, c) => {
    const v = trimmed(b[c.field]);
    b.rawOperand = v;
    b.colorValue = v;
    b.operand = v;
    kindCheck(b);
  }, [LISTING]],
  // the layout gives a VAR its zero-page slot, or refuses it one: the card shows what the listing's layout wrote
  [5, (b, c) => b.isVarMacro && ownField(b, c), ownFieldEdit, [LISTING, CARD]],
  [6, (b, c) => b.isComment && c.field === 'rawOperand', setOperand, CL],
  // a LOOP or FOR counts with the register (and a FOR to the count) its NEXT or ENDF uses: those follow it
  [7, (b, c) => (b.isLoopMacro || b.isForMacro) && fieldIn('loopReg', 'loopCount', 'base')(c), (b, c) => {
    if (c.field !== 'base') ownFieldEdit(b, c);
    followLoop(b, c);
  }, CL],
  [8, ownField, ownFieldEdit, CL],
  [9, (b, c) => b.isNextMacro && c.field === 'nextLabel', (b, c) => {
    sanitize('nextLabel')(b);
    const loop = loopOf(c.program, 'isLoopMacro', b.nextLabel);
    if (loop) b.nextReg = loop.loopReg || 'X';
    clearError(b);
  }, CL],
  [10, (b, c) => b.isEndfMacro && c.field === 'nextLabel', (b, c) => {
    sanitize('nextLabel')(b);
    const loop = loopOf(c.program, 'isForMacro', b.nextLabel);
    if (loop) closeLike(b, loop);
    clearError(b);
  }, CL],
  // the message may say why the file could not be read: moving the blocks keeps it
  [11, (b, c) => b.isIncludeMacro && c.field === 'includeAddress', (b) => {
    b.includeAddress = hexDigits4(str(b.includeAddress));
  }, CL],
  [12, (b, c) => b.isOrgMacro && c.field === 'orgAddress', (b) => {
    b.orgAddress = orgAddress(b);
  }, [CARD, ORIGIN, LISTING]],
  [13, (b, c) => b.isSidMacro && c.field === 'sidCustomAddress', (b, c) => {
    kindCheck(b);
    c.out.sidInfo = true;
  }, CL],
  [14, (b, c) => b.isConstMacro && c.field === 'constName', (b, c) => renameConst(b, c), CL],
  [15, (b, c) => b.isMacroDefStart && c.field === 'macroParams', () => parseUserMacros(), CL],
  [16, (b, c) => b.isMacroInvoke && c.field === 'invokeArgs', () => {}, CL],
  [17, (b, c) => b.isRegionMacro && c.field === 'regionName', (b, c) => {
    b.regionName = str(b.regionName);
    b.operand = b.regionName;
    b.rawOperand = b.regionName;
    c.out.regionRenamed = true;
  }, CL],
  [18, (b, c) => fieldIn('rawOperand', 'base')(c), () => {}, CL],
  [19, (b, c) => fieldIn('macroLabel', 'charOffset')(c), (b, c) => {
    if (c.field === 'charOffset' && (b.isStringMacro || b.isRawTextMacro)) {
      kindCheck(b);
      c.out.refresh.push(CARD);
    }
  }, [LISTING]],
];

const OPERAND_RULE_AFTER = 6;
const OPERAND_FIELDS = new Set(['rawOperand', 'base', 'addressingMode']);

// ---------------------------------------------------------------- CONST rename

// The blocks that refer to a CONST by its name are taken once, when a rename
// starts (the name field gains focus, or a first rename without one), and
// only those follow the name while it is typed: a name passing through another
// symbol's name, or "start" while the field is empty, takes no one else.
let renameSession = null;

/** Starts a rename session of the CONST block at `index` (its name field gained focus). */
export function beginConstRename(index, program = doc.program) {
  const b = program[index];
  renameSession = null;
  if (!b?.isConstMacro) return;
  const name = str(b.constName);
  const refs = new Set();
  if (name !== '') program.forEach((x, i) => {
    if (i !== index && x && str(x.rawOperand) === name) refs.add(x);
  });
  renameSession = { block: b, refs };
}

/** Ends the rename session (the list was rebuilt). */
export function endConstRename() {
  renameSession = null;
}

function renameConst(b, c) {
  b.constName = sanitizeLabelName(b.constName);
  b.validationError = validateConstMacro(b.constName, b.rawOperand, b.base);
  const prev = c.prevConstName;
  const next = b.constName;
  if (!prev || !next || prev === next) return;
  if (renameSession?.block !== b) {
    b.constName = prev;
    beginConstRename(c.index, c.program);
    b.constName = next;
  }
  c.program.forEach((x, i) => {
    if (!x || x === b || !renameSession.refs.has(x) || str(x.rawOperand) !== prev) return;
    x.rawOperand = next;
    const p = buildOperandPreview(x.addressingMode, next, x.base || 'hex');
    x.operand = p.operand;
    x.validationError = p.error;
    c.out.rewritten.push(i);
  });
}

// ---------------------------------------------------------------- the operation

/**
 * @typedef {object} EditOutcome
 * @property {number} rule the rule that ended the edit (0: the final full re-render)
 * @property {string[]} refresh the views to refresh, in order: card, listing, origin, list
 * @property {number[]} rewritten indices of other blocks whose operand was rewritten (CONST rename)
 * @property {boolean} [regionRenamed] the matching ENDREGION shows the new name
 * @property {boolean} [sidInfo] the SID information line follows the custom address
 */

// fields a card may not write: the record's identity, its kind and the
// assembler's working annotations
const isWritableField = (field) => typeof field === 'string' && isIdentifier(field) && !field.startsWith('_')
  && field !== 'id' && !isKindFlag(field) && !(field in Object.prototype);

/**
 * The value as stored: text fields of every kind hold text; lists (file
 * bytes), numbers and truth values stay; a record that cannot be read as text
 * is stored as an empty text.
 */
function storedValue(field, value) {
  if (OPERAND_FIELDS.has(field)) return str(value);
  if (value !== null && typeof value === 'object' && !Array.isArray(value)) return str(value);
  return value;
}

/**
 * Applies one field edit to `doc.program` and returns what to refresh, or
 * null when there is no block at the index or the field is not one a card
 * writes. Touches no page element.
 */
export function editBlock(index, field, value) {
  const program = doc.program;
  const b = Number.isInteger(index) && index >= 0 ? program[index] : undefined;
  if (!b || typeof b !== 'object' || !isWritableField(field)) return null;
  const out = { rule: 0, refresh: [], rewritten: [] };
  const ctx = { program, index, field, prevBase: b.base || 'hex', prevConstName: str(b.constName), out };
  b[field] = storedValue(field, value);
  for (const [n, when, effect, refresh] of FIELD_RULES) {
    if (n > OPERAND_RULE_AFTER && OPERAND_FIELDS.has(field) && !ctx.operandDone) {
      ctx.operandDone = true;
      operandRule(b, ctx);
    }
    if (!when(b, ctx)) continue;
    out.rule = n;
    effect(b, ctx);
    out.refresh = [...refresh, ...out.refresh];
    return out;
  }
  if (OPERAND_FIELDS.has(field) && !ctx.operandDone) operandRule(b, ctx);
  out.refresh = [LIST];
  return out;
}

const REFRESHES = {
  [CARD]: (index) => renderBlockPreview(index),
  [LISTING]: () => renderAsmOutput(true),
  [ORIGIN]: () => renderOriginPreview(),
  [LIST]: () => renderProgram(),
};

/** The SID card's address line: the addresses text and whether the tune is moved from its header address. */
export function sidAddressLine(b) {
  const custom = trimmed(b?.sidCustomAddress) === '' ? null : parseAddressValue(dropDollar(trimmed(b.sidCustomAddress)));
  const load = Number(b?.sidLoadAddress) || 0;
  const offset = custom !== null && load ? custom - load : 0;
  const addr = (v) => (v ? `$${hex4(v & 0xFFFF)}` : '—');
  const shown = custom ?? load;
  const header = (v) => (Number(v) || 0 ? (Number(v) || 0) + offset : 0);
  const sep = ' \u00a0 ';
  return {
    text: [`Load: ${addr(shown)}`, `Init: ${addr(header(b?.sidInitAddress))}`, `Play: ${addr(header(b?.sidPlayAddress))}`].join(sep),
    relocated: offset !== 0,
  };
}

/** The SID card's information line for the block's custom address ("" without a title). */
export function sidInfoText(b) {
  if (!b?.sidTitle) return '';
  const { text, relocated } = sidAddressLine(b);
  return relocated ? `${text} (relocated)` : text;
}

/** Writes the address line into the SID card's line element (its text, then the accent "(relocated)" note). */
export function writeSidInfo(line, b) {
  const { text, relocated } = sidAddressLine(b);
  const d = line.ownerDocument;
  const parts = [d.createTextNode(text)];
  if (relocated) {
    const note = d.createElement('small');
    note.className = 'sid-relocated';
    note.textContent = t('sidRelocated');
    parts.push(d.createTextNode(' '), note);
  }
  line.replaceChildren(...parts);
}

/** The field-editing entry point of the block cards. */
export function updateProgramBlock(index, field, value) {
  const out = editBlock(index, field, value);
  if (!out) return;
  markTabDirty();
  const program = doc.program;
  noteBlockEdited(program[index]);
  for (const i of out.rewritten) noteBlockEdited(program[i]);
  for (const i of out.rewritten) {
    const input = drawnCardOfBlock(String(program[i].id))?.querySelector('.block-operand');
    if (input && input !== globalThis.document?.activeElement) input.value = str(program[i].rawOperand);
    renderBlockPreview(i);
  }
  if (out.regionRenamed) {
    const b = program[index];
    const end = regionEndOf(program, index);
    const input = end === -1 ? null : drawnCardOfBlock(String(program[end].id))?.querySelector('.block-operand');
    if (input) input.value = b.regionName || 'region';
  }
  if (out.sidInfo) {
    const line = drawnCardOfBlock(String(program[index].id))?.querySelector('[data-sid-info]');
    if (line) writeSidInfo(line, program[index]);
  }
  for (const r of out.refresh) REFRESHES[r](index);
}

/** The ENDREGION that closes the REGION at `index`, or -1. */
function regionEndOf(program, index) {
  let depth = 0;
  for (let i = index; i < program.length; i++) {
    const b = program[i];
    if (b?.isRegionMacro) depth += 1;
    else if (b?.isEndRegionMacro) {
      depth -= 1;
      if (depth === 0) return i;
    }
  }
  return -1;
}
