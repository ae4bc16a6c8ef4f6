// The layout pass: expands macro definitions, invocations and included files,
// gives VAR blocks their zero-page slots, marks inactive conditional branches
// and walks the address cursor over every line. No labels, no bytes.

import { newTransientId } from '../model/blocks.js';
import { isOpcodeMnemonic } from '../model/catalogue.js';
import { t } from '../shell/i18n-lookup.js';
import { formatAddress } from './numbers.js';
import { constsOf } from './consts.js';
import { parseAddressValue, resolveProgramValueWithConst } from './readers.js';
import { encodeTextMacro, encodePetsciiMacro } from './text-codes.js';
import { parseOriginValue, findOriginOrgBlock } from './origin.js';
import { parseByteMacro } from './operands.js';
import { getInstructionSize, getDeferredMacroAddressField, blockKind, invokedMacroName } from './kinds.js';
import { readAlignBoundary, isAlignBoundary } from './sizes.js';

export { getDeferredMacroAddressField };
import { readInstructionOperand, decorateOperand } from './import-instruction.js';

export const BRANCH_IMPORT_SET = ['BEQ', 'BNE', 'BCC', 'BCS', 'BMI', 'BPL', 'BVC', 'BVS', 'BRA'];

// the first eight characters of an id without its hyphens (a UUID has none among its first eight)
const idPart = (id) => {
  const s = String(id ?? '');
  const head = s.slice(0, 8);
  return head.includes('-') ? s.replace(/-/g, '').slice(0, 8) : head;
};

export function makeMacroBufferLabel(invokeId, param) {
  return `__buf_${idPart(invokeId) || 'invk'}_${String(param ?? '').replace(/[^A-Za-z0-9_]/g, '_') || 'buf'}`;
}

const QUOTE_OR_ESCAPE = /["'\\]/;

/** The trimmed, non-empty pieces between commas. */
function splitAtCommas(s) {
  const out = [];
  let from = 0;
  for (;;) {
    const at = s.indexOf(',', from);
    const piece = (at < 0 ? s.slice(from) : s.slice(from, at)).trim();
    if (piece !== '') out.push(piece);
    if (at < 0) return out;
    from = at + 1;
  }
}

/** An invocation's arguments, split and unquoted; a text without quotes needs no unquoting. */
function invocationArgs(text) {
  const args = splitMacroInvokeArgs(text);
  return QUOTE_OR_ESCAPE.test(String(text ?? '')) ? args.map(normalizeMacroInvokeArg) : args;
}

/** Commas separate arguments except inside quotes; a backslash keeps the next character literal. */
export function splitMacroInvokeArgs(text) {
  const s = String(text ?? '');
  // without quotes or backslashes every comma separates
  if (!QUOTE_OR_ESCAPE.test(s)) return splitAtCommas(s);
  const args = [];
  let cur = '';
  let quote = null;
  for (let i = 0; i < s.length; i++) {
    const ch = s[i];
    if (ch === '\\' && i + 1 < s.length) {
      cur += ch + s[++i];
      continue;
    }
    if (quote) {
      if (ch === quote) quote = null;
      cur += ch;
    } else if (ch === '"' || ch === "'") {
      quote = ch;
      cur += ch;
    } else if (ch === ',') {
      args.push(cur.trim());
      cur = '';
    } else cur += ch;
  }
  args.push(cur.trim());
  return args.filter((a) => a !== '');
}

export function normalizeMacroInvokeArg(arg) {
  const a = String(arg ?? '');
  if (a.length >= 2 && (a[0] === '"' || a[0] === "'") && a[a.length - 1] === a[0]) return a.slice(1, -1);
  return a;
}

// a letter, digit or "_": what may not stand right before or after a whole word
const isWordCode = (c) => (c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c === 95;

/** Every occurrence of `word` with no word character right before or after it, replaced by `repl` (taken literally). */
export function replaceWholeWord(text, word, repl) {
  let at = text.indexOf(word);
  if (at < 0 || word === '') return text;
  let out = '';
  let from = 0;
  while (at >= 0) {
    const end = at + word.length;
    if ((at === 0 || !isWordCode(text.charCodeAt(at - 1))) && (end >= text.length || !isWordCode(text.charCodeAt(end)))) {
      out += text.slice(from, at) + repl;
      from = end;
      at = text.indexOf(word, end);
    } else at = text.indexOf(word, at + 1);
  }
  return from === 0 ? text : out + text.slice(from);
}

function synthLabel(name, extra = {}) {
  return {
    id: newTransientId(), isLabel: true, labelName: name, mnemonic: 'LABEL', addressingMode: 'implied', base: 'hex',
    operand: name, rawOperand: name, validationError: '', _syntheticMacroLabel: true, ...extra,
  };
}

/**
 * The record the copies of a body block are made from: the same fields in the same order as
 * { id, _fromMacro, _invokeBlockId, ...block }. Made by the JSON reader, which keeps every field in
 * the record itself (a spread past the first few puts the rest in a second record), so each copy is
 * one record and its fields are read at once; the values are the block's own, set after.
 */
function copyTemplate(b) {
  const keys = ['id', '_fromMacro', '_invokeBlockId', ...Object.keys(b)];
  // a field the reader cannot name (a symbol) is copied the plain way
  if (Object.getOwnPropertySymbols(b).length) return { id: '', _fromMacro: '', _invokeBlockId: '', ...b };
  const t = JSON.parse(`{${[...new Set(keys)].map((k) => `${JSON.stringify(k)}:null`).join(',')}}`);
  t.id = '';
  t._fromMacro = '';
  t._invokeBlockId = '';
  for (const k of Object.keys(b)) t[k] = b[k];
  return t;
}

// The jump targets of the run-time IF, WHILE and REPEAT, named by the product: inside a macro body
// they are the macro's own, like its labels, or every invocation would branch into the last one.
const RUNTIME_LABEL_FIELDS = ['runtimeIfElseLabel', 'runtimeIfEndLabel', 'whileStartLabel', 'whileEndLabel', 'repeatStartLabel'];

// Fields that SET_BORDER, SET_BG and PRINT_HEX keep equal to the operand text, and read first.
const OPERAND_TWINS = ['colorValue', 'printReg'];

/**
 * What every invocation of one macro shares: read on the macro's first invocation in a layout, and
 * kept for the next layouts for as long as its parameters and its body blocks are the same (a body
 * block's fields are edited in place: see `stillPrepared`).
 */
function prepareMacro(macro) {
  const rawParams = Array.isArray(macro?.params) ? [...macro.params] : [];
  const rawBody = Array.isArray(macro?.body) ? [...macro.body] : [];
  const params = rawParams.filter((p) => typeof p === 'string' && p !== '');
  const body = rawBody.filter((b) => b && typeof b === 'object');
  // a field the template cannot name (a symbol) leaves the macro to be read again in each layout
  const plainFields = body.every((b) => !Object.getOwnPropertySymbols(b).length);
  const locals = new Set();
  const runtimeLocals = new Set();
  for (const b of body) {
    if (b.isLabel && typeof b.labelName === 'string' && b.labelName) locals.add(b.labelName);
    if ((b.isLoopMacro || b.isForMacro) && typeof b.loopLabel === 'string' && b.loopLabel) locals.add(b.loopLabel);
    if (b.isRuntimeIfMacro || b.isRuntimeWhileMacro || b.isRuntimeRepeatMacro) {
      for (const f of RUNTIME_LABEL_FIELDS) if (typeof b[f] === 'string' && b[f]) runtimeLocals.add(b[f]);
    }
  }
  const bufferParams = new Set(params.filter((p) => body.some((b) => {
    const f = getDeferredMacroAddressField(b);
    return f && String(b[f] ?? '').trim() === p;
  })));
  return {
    params, body, locals, localNames: [...locals], runtimeLocals, bufferParams, braces: params.map((p) => `{${p}}`), operandReadings: new Map(),
    // of each body block: its data address field, whether it is an instruction, and its kind
    addressFields: body.map(getDeferredMacroAddressField), instructions: body.map((b) => isOpcodeMnemonic(b.mnemonic)), kinds: body.map(blockKind),
    // of each body block, the record its copies are made from: the same fields in the same order as
    // { id, _fromMacro, _invokeBlockId, ...block }, which a plain copy of one object makes many times faster
    templates: body.map(copyTemplate),
    // Without local labels or buffers, the body's texts depend on the arguments' text alone: the
    // texts of each arguments' text, made once (see substitutedBody). Bounded like operandReadings.
    expansions: locals.size || bufferParams.size ? null : new Map(),
    // whether a copy of the body outlives the layout (see `kept`)
    kept: false,
    // what the macro was read from, to see later that it is unchanged: its lists as they were, and the
    // number of fields of each body block (the values are the templates')
    rawParams, rawBody, fieldCounts: body.map((b) => Object.keys(b).length), plainFields,
    // Of each invocation, the lines it made (its header and its body's copies), given again to the next
    // layouts while the invocation's fields are the same (see `expandInvocation`): its copies depend on them
    // alone (its local labels on its id). Not for a macro with buffers, whose addresses the layout writes in.
    made: bufferParams.size || !plainFields ? null : new WeakMap(),
  };
}

/** Whether each field of `b` is in `copy` with the same value, and `copy` has `count` fields of `b`'s. */
function sameFields(copy, b, count) {
  let n = 0;
  for (const k in b) {
    if (copy[k] !== b[k] || !(k in copy)) return false;
    n++;
  }
  return n === count;
}

/** Whether a macro is as it was when `p` was read from it: the same parameters and body blocks, each with the same fields. */
function stillPrepared(p, macro) {
  if (!p.plainFields) return false;
  const params = Array.isArray(macro?.params) ? macro.params : [];
  const body = Array.isArray(macro?.body) ? macro.body : [];
  if (params.length !== p.rawParams.length || body.length !== p.rawBody.length) return false;
  for (let i = 0; i < params.length; i++) if (params[i] !== p.rawParams[i]) return false;
  for (let i = 0; i < body.length; i++) if (body[i] !== p.rawBody[i]) return false;
  for (let k = 0; k < p.body.length; k++) if (!sameFields(p.templates[k], p.body[k], p.fieldCounts[k])) return false;
  return true;
}

// Parameter substitution of one text; a text without the name is left alone: most fields of a body name no parameter.
function substitute(paramRes, text) {
  if (!paramRes.length || !text) return text;
  let s = String(text);
  for (const p of paramRes) {
    if (!s.includes(p.name)) continue;
    if (s.includes(p.brace)) s = s.split(p.brace).join(p.arg);
    s = replaceWholeWord(s, p.name, p.repl);
  }
  return s;
}

// Operand rewriting: parameters, then the macro's local labels.
function rewrite(paramRes, localRes, text) {
  let s = substitute(paramRes, text);
  if (!s) return s;
  s = String(s);
  for (const l of localRes) s = replaceWholeWord(s, l.name, l.repl);
  return s;
}

const NO_LOCALS = [];

// An operand text read as assembly, once per layout for each mnemonic and text: invocations
// pass the same arguments again and again. The readings are copied from, never changed.
// The tables stay small: texts that never come again (a label per invocation) are let go.
function readOperandOnce(readings, mnemonic, text) {
  let texts = readings.get(mnemonic);
  if (!texts) {
    texts = new Map();
    readings.set(mnemonic, texts);
  }
  let r = texts.get(text);
  if (!r) {
    r = readInstructionOperand(mnemonic, text, BRANCH_IMPORT_SET, true);
    if (texts.size >= 1024) texts.clear();
    texts.set(text, r);
  }
  return r;
}

// The engine drops compiled code that reads a shape of object no live object has, and the
// copies an expansion makes are let go with their layout. One copy of each body block and one
// invocation header outlive it, so that the next layout's copies have shapes the code knows.
const kept = { header: null, copies: new WeakMap() };

/**
 * The texts the arguments give each body block of one invocation: of each block, null when it has
 * no operand and no data address, else {field, rawOperand, operand, addressingMode, base, read}
 * (`read`: the operand was read again as assembly, which sets the mode and the base too).
 */
function substitutedBody(prepared, paramRes, localRes) {
  const { body, params } = prepared;
  const out = new Array(body.length);
  for (let k = 0; k < body.length; k++) {
    const b = body[k];
    const field = prepared.addressFields[k];
    if (!field && !b.rawOperand && !params.length) {
      out[k] = null;
      continue;
    }
    const s = { field: field ? substitute(paramRes, b[field]) : undefined, rawOperand: b.rawOperand, operand: b.operand, addressingMode: b.addressingMode, base: b.base, read: false };
    if (b.rawOperand) {
      s.rawOperand = rewrite(paramRes, localRes, b.rawOperand);
      // most blocks show their operand as typed: the same text is rewritten once
      s.operand = b.operand === b.rawOperand ? s.rawOperand : rewrite(paramRes, localRes, b.operand);
      if (s.rawOperand !== b.rawOperand && prepared.instructions[k]) {
        // the mode's notation around the argument: a pointer or an index stays one, whatever the display text holds
        const text = decorateOperand(b.addressingMode, s.rawOperand);
        const r = readOperandOnce(prepared.operandReadings, b.mnemonic, text);
        s.addressingMode = r.addressingMode;
        s.rawOperand = r.rawOperand;
        s.operand = r.operand;
        s.base = r.base;
        s.read = true;
      }
    } else if (params.length) {
      s.operand = substitute(paramRes, b.operand);
    }
    out[k] = s;
  }
  return out;
}

/** The body texts of one invocation: made for its arguments, or taken from an earlier invocation with the same arguments. */
function bodyTextsOf(inv, prepared) {
  const { expansions } = prepared;
  const key = expansions ? String(inv.invokeArgs ?? '') : '';
  let texts = expansions ? expansions.get(key) : undefined;
  if (texts) return texts;
  const { params, bufferParams } = prepared;
  const args = invocationArgs(inv.invokeArgs);
  const paramRes = params.map((p, i) => ({
    name: p, brace: prepared.braces[i], arg: args[i] ?? '', repl: bufferParams.has(p) ? makeMacroBufferLabel(inv.id, p) : args[i] ?? '',
  }));
  // the suffix that makes the macro's own labels this invocation's
  const suffix = localSuffix(inv, prepared);
  const localRes = prepared.localNames.length ? prepared.localNames.map((l) => ({ name: l, repl: l + suffix })) : NO_LOCALS;
  texts = substitutedBody(prepared, paramRes, localRes);
  if (expansions) {
    if (expansions.size >= 1024) expansions.clear();
    expansions.set(key, texts);
  }
  return texts;
}

const localSuffix = (inv, prepared) => (prepared.locals.size || prepared.runtimeLocals.size ? `__m${idPart(inv.id)}` : '');

function expandInvocation(inv, name, prepared, st, kind) {
  const { made } = prepared;
  const before = made ? made.get(inv) : undefined;
  // the invocation's lines of the last layout, when its fields are the same (once in a layout: a record
  // that stands twice in a program gets lines of its own the second time)
  if (before && before.layout !== st.serial && sameFields(before.header, inv, before.fields)) {
    before.layout = st.serial;
    place(st, before.header, kind);
    const { copies } = before;
    for (let k = 0; k < copies.length; k++) place(st, copies[k], prepared.kinds[k]);
    return;
  }
  const id = inv.id;
  const { body, locals, runtimeLocals, bufferParams, templates } = prepared;
  const texts = bodyTextsOf(inv, prepared);
  const suffix = localSuffix(inv, prepared);

  const header = { _isMacroInvokeHeader: true, ...inv };
  header._isMacroInvokeHeader = true;
  const first = !prepared.kept;
  if (first) {
    prepared.kept = true;
    kept.header = header;
  }
  // the header has the invocation's fields and so its kind
  place(st, header, kind);
  const copies = made ? new Array(body.length) : null;
  for (let k = 0; k < body.length; k++) {
    const b = body[k];
    const c = { ...templates[k] };
    c.id = newTransientId();
    c._fromMacro = name;
    c._invokeBlockId = id;
    if (b.isLabel && locals.has(b.labelName)) c.labelName = b.labelName + suffix;
    const s = texts[k];
    if (s) {
      const field = prepared.addressFields[k];
      if (field) {
        c[field] = s.field;
        if (bufferParams.has(String(b[field] ?? '').trim())) c._autoBufferLabel = c[field];
      }
      if (b.rawOperand) {
        c.rawOperand = s.rawOperand;
        c.operand = s.operand;
        if (s.read) {
          c.addressingMode = s.addressingMode;
          c.base = s.base;
        }
        // a field its card writes together with the operand goes on saying the same
        for (const f of OPERAND_TWINS) if (b[f] === b.rawOperand) c[f] = s.rawOperand;
      } else if (prepared.params.length) {
        c.operand = s.operand;
      }
    }
    if ((b.isLoopMacro || b.isForMacro) && locals.has(b.loopLabel)) c.loopLabel = b.loopLabel + suffix;
    if ((b.isNextMacro || b.isEndfMacro) && locals.has(b.nextLabel)) c.nextLabel = b.nextLabel + suffix;
    if (runtimeLocals.size) for (const f of RUNTIME_LABEL_FIELDS) if (runtimeLocals.has(b[f])) c[f] = b[f] + suffix;
    if (first) kept.copies.set(b, c);
    if (copies) copies[k] = c;
    // a copy has its body block's fields and so its kind
    place(st, c, prepared.kinds[k]);
  }
  if (made && (!before || before.layout !== st.serial)) made.set(inv, { layout: st.serial, header, copies, fields: Object.keys(inv).length });
}

// the shared parts of each macro record, from the last layout that invoked it
const preparedMacros = new WeakMap();

/** The macro's shared parts: on its first invocation in one layout, those of the last layout if it is unchanged, else made anew. */
function preparedOf(prepared, macro) {
  let p = prepared.get(macro);
  if (!p) {
    const keep = macro !== null && typeof macro === 'object';
    p = keep ? preparedMacros.get(macro) : undefined;
    if (!p || !stillPrepared(p, macro)) {
      p = prepareMacro(macro);
      if (keep) preparedMacros.set(macro, p);
    }
    prepared.set(macro, p);
  }
  return p;
}

function expandInclude(inc, st, showSource) {
  place(st, inc);
  const blocks = Array.isArray(inc.includedBlocks) ? inc.includedBlocks : [];
  if (!blocks.length) return;
  const address = String(inc.includeAddress ?? '').trim();
  const placed = address !== '';
  if (placed) {
    place(st, { id: newTransientId(), _isSavedAddress: true });
    place(st, {
      id: newTransientId(), mnemonic: 'ORG', addressingMode: 'implied', base: 'hex', operand: '', rawOperand: '', validationError: '',
      isOrgMacro: true, orgAddress: address.replace(/^\$/, '').toUpperCase().padStart(4, '0'), _fromInclude: inc.id,
    });
  }
  let inDef = false;
  let subroutine = false;
  for (const b of blocks) {
    if (!b || b.isOrgMacro) continue;
    if (b.isMacroDefStart) {
      inDef = true;
      const name = String(b.macroName ?? '').trim();
      subroutine = placed && String(b.macroParams ?? '').trim() === '';
      if (showSource) place(st, { ...b, _macroSourceBlock: true, _fromInclude: inc.id });
      if (subroutine && name) place(st, synthLabel(name, { _fromInclude: inc.id }));
    } else if (b.isMacroDefEnd) {
      inDef = false;
      if (showSource) place(st, { ...b, _macroSourceBlock: true, _fromInclude: inc.id });
    } else if (inDef) {
      if (subroutine) place(st, { ...b, _fromInclude: inc.id });
      else if (showSource) place(st, { ...b, _macroSourceBlock: true, _fromInclude: inc.id });
    } else {
      place(st, { ...b, _fromInclude: inc.id });
    }
  }
  if (placed) place(st, { id: newTransientId(), _isRestoreAddress: true });
}

/**
 * Expands a program block after block into the layout `st`, each block
 * laid out as it comes: macro definitions, invocations and included files. Shows every block record of the program,
 * with its index and its kind, to `visit` (when given): one pass over the records.
 */
function expandProgram(program, userMacros, showSource, visit, st) {
  const prepared = new Map();
  let inDef = false;
  let defName = null;
  let defHasParams = false;
  for (let k = 0; k < program.length; k++) {
    const b = program[k];
    if (!b || typeof b !== 'object') continue;
    // the kind is read once for the visitor and for the line
    const kind = blockKind(b);
    if (visit) visit(b, k, kind);
    if (b.isMacroDefStart) {
      inDef = true;
      defName = String(b.macroName ?? '').trim() || null;
      defHasParams = String(b.macroParams ?? '').trim() !== '';
      if (defName && !defHasParams) place(st, synthLabel(defName));
      if (showSource) place(st, b);
    } else if (b.isMacroDefEnd) {
      inDef = false;
      if (showSource) place(st, b);
    } else if (inDef) {
      if (!defHasParams) place(st, { ...b, _fromMacroDef: defName ?? undefined });
      else if (showSource) place(st, { ...b, _macroSourceBlock: true, _fromMacroDef: defName ?? undefined });
    } else if (b.isIncludeMacro) {
      expandInclude(b, st, showSource);
    } else {
      const name = invokedMacroName(b, userMacros);
      if (name !== null) expandInvocation(b, name, preparedOf(prepared, userMacros.get(name)), st, kind);
      else place(st, b, kind);
    }
  }
}

// A laid-out line. Made by a constructor, not a literal: once many records of one literal outlive a
// collection, the engine makes that literal's records in the old generation from then on, and a
// layout's lines, which mostly live no longer than the build that made them, then fill it build after
// build and are collected at far greater cost. Made by a constructor they are collected young.
class LayoutLine {
  constructor(block, kind, size, address, end, conditionallySkipped) {
    this.block = block;
    this.kind = kind;
    this.size = size;
    this.address = address;
    this.end = end;
    this.conditionallySkipped = conditionallySkipped;
  }
}

/** Lays out one expanded block (of kind `known`, when the caller read it) at the cursor of the layout `st`: its line, and the cursor after it. */
function place(st, b, known) {
  if (b.isVarMacro && b.varName) st.varCursor = assignVar(b, st.varCursor, st.consts);
  if (b._autoBufferLabel) st.buffered.push(b);
  // the kind is read once here; the label pass, the encoder and the PRG builder use line.kind
  const kind = known === undefined ? blockKind(b) : known;
  const { frames } = st;
  let skipped = false;
  if (kind === 'isIfMacro') {
    st.symbols ??= definedSymbols(st.program);
    frames.push({ active: st.symbols.has(String(b.ifCondition ?? '').trim()), inElse: false });
  } else if (kind === 'isElseMacro') {
    if (frames.length) frames[frames.length - 1].inElse = true;
  } else if (kind === 'isEndIfMacro') frames.pop();
  else skipped = frames.length > 0 && frames.some((f) => (f.inElse ? f.active : !f.active));

  let { cursor } = st;
  let size = 0;
  if (skipped) {
    // laid out where it stands, with no size
  } else if (kind === null && b._isSavedAddress) {
    st.saved = cursor;
  } else if (kind === null && b._isRestoreAddress) {
    if (st.saved !== null) {
      cursor = st.saved;
      st.saved = null;
    }
  } else {
    cursor = lineStart(kind, b, cursor, st.originOrg, st.originOverride);
    size = lineSize(kind, b, cursor, getInstructionSize(b, st.userMacros, st.macroSizes, kind, st.consts), st.consts);
  }
  // every line has the same fields, skipped or not
  const end = cursor + size - 1;
  st.lines[st.count++] = new LayoutLine(b, kind, size, cursor, end, skipped);
  if (end > st.highest) st.highest = end;
  if (!skipped) {
    if (b.isAnonymousLabel) st.anonymous.push(cursor);
    if (b.isDelayMacro) st.hasDelayLine = true;
  }
  st.cursor = cursor + size;
}

// The address step of one line, the same for a whole layout and for the
// layouts shifted or placed from one (shifted-layout.js).

/** The address an ORG or a TABLE line moves the cursor to, or null: a line of another kind, or one whose address does not read. */
export function addressSetBy(kind, b) {
  if (kind === 'isOrgMacro') return parseAddressValue(b.orgAddress);
  if (kind === 'isTableMacro') return parseAddressValue(b.tableAddress);
  return null;
}

/**
 * Where a line of `kind` starts with the cursor at `cursor`: where its ORG or
 * TABLE sets it, else at the cursor. The origin's ORG (`originOrg`) of a
 * program placed at `floor` moves the cursor no lower than that.
 */
export function lineStart(kind, b, cursor, originOrg, floor) {
  const v = addressSetBy(kind, b);
  if (v === null) return cursor;
  return b === originOrg && v < floor ? floor : v;
}

/** The size of a line of `kind` (`size` as its kind counts it) starting at `address`: an ALIGN fills up to its boundary. */
export function lineSize(kind, b, address, size, consts) {
  if (kind !== 'isAlignMacro') return size;
  const boundary = readAlignBoundary(b, consts);
  return isAlignBoundary(boundary) ? (address % boundary === 0 ? 0 : boundary - (address % boundary)) : size;
}

/** The symbols of the program's DEFINE blocks (those inside macro definitions too). */
function definedSymbols(program) {
  const symbols = new Set();
  for (const b of program) {
    if (b && typeof b === 'object' && b.isDefineMacro) {
      for (const s of String(b.defineSymbol ?? '').split(',')) if (s.trim()) symbols.add(s.trim());
    }
  }
  return symbols;
}

/** The zero-page slot the first VAR of a program takes. */
export const FIRST_VAR_SLOT = 0x02;

/** A VAR block's zero-page slot from `cursor` on, its size a number or a CONST of `consts`; the cursor after it. */
export function assignVar(b, cursor, consts) {
  const text = b.varSize === undefined || b.varSize === null || String(b.varSize).trim() === '' ? '1' : String(b.varSize);
  const size = resolveProgramValueWithConst(text, 'dec', consts);
  if (size === null || !Number.isInteger(size) || size < 1 || size > 255) {
    b.validationError = t('compileVarSizeRange');
    b._varAddress = undefined;
  } else if (cursor + size > 0xFF) {
    b.validationError = t('compileVarZpOutOfSpace');
    b._varAddress = undefined;
  } else {
    b._varAddress = cursor;
    b.validationError = '';
    return cursor + size;
  }
  return cursor;
}

function dataLength(b, consts) {
  if (b.isPetsciiMacro) return encodePetsciiMacro(b.rawOperand, b.petsciiCharset || 'upper').length + (b.petsciiNullTerminated ? 1 : 0);
  if (b.isStringMacro || b.isRawTextMacro) return encodeTextMacro(b.rawOperand, b.textCharset || 'standard').length;
  return parseByteMacro(b.rawOperand, b.base || 'dec', consts).length;
}

const NO_MACROS = new Map();

/**
 * The inputs of one assembly: the block list, its user macros (name ->
 * {params, body}) and the options the page sets.
 * @typedef {{program: object[], userMacros?: Map<string, {params: string[], body: object[]}>,
 *   options?: {showMacroSource?: boolean, basicSys?: boolean, listingIndex?: Function},
 *   consts?: import('./consts.js').ProgramConsts}} AssemblyInputs
 */

/**
 * The inputs with every part present: an empty macro table and no options
 * when left out, and the program's CONST values (`consts`, a table of the
 * program that every pass of one assembly reads: the one given, or a new one).
 */
export function assemblyInputs(program, userMacros = NO_MACROS, options = {}, consts = null) {
  const blocks = Array.isArray(program) ? program : [];
  return {
    program: blocks,
    userMacros: userMacros instanceof Map ? userMacros : NO_MACROS,
    options,
    consts: constsOf({ program: blocks, consts }),
  };
}

const complete = (inputs) => assemblyInputs(inputs?.program, inputs?.userMacros, inputs?.options ?? {}, inputs?.consts);

/**
 * Lays out a program. With `originOverride` the program starts there, and
 * the ORG that gave the program its origin is not laid out below it. The
 * layout keeps its inputs (`layout.inputs`) for the label pass and the encoder.
 */
export function getProgramLayout(inputs, originOverride, visit) {
  const input = complete(inputs);
  return layOut(input, originOverride, visit);
}

let layouts = 0;

// The layout reads each block record while it is at hand: a large program is
// far bigger than the processor's caches, and every further pass over its
// records would fetch them from memory again.
function layOut(inputs, originOverride, visit) {
  const { program, userMacros } = inputs;
  const hasOverride = typeof originOverride === 'number' && Number.isFinite(originOverride);
  const origin = hasOverride ? { value: originOverride, text: formatAddress(originOverride), error: '' } : parseOriginValue(program);
  // the state of one layout, read and moved on by `place` for every expanded block
  const st = {
    // this layout's number, which an invocation's kept lines note when they are laid out
    serial: ++layouts,
    program,
    userMacros,
    // the CONST values the sizes and the VAR slots read
    consts: inputs.consts,
    originOverride: hasOverride ? originOverride : null,
    originOrg: hasOverride ? findOriginOrgBlock(program) : null,
    // the DEFINE symbols, read when the first IF asks
    symbols: null,
    // the sizes of the macro bodies an invocation counts, each walked once in a layout
    macroSizes: new Map(),
    // one line per expanded block, laid out as the expansion makes it: no list of the expanded blocks is kept
    // beside the lines; most blocks make one line each, so there is room for those from the start
    lines: new Array(program.length),
    count: 0,
    frames: [],
    anonymous: [],
    buffered: [],
    hasDelayLine: false,
    highest: -Infinity,
    varCursor: FIRST_VAR_SLOT,
    cursor: origin.value,
    saved: null,
  };
  expandProgram(program, userMacros, Boolean(inputs.options.showMacroSource), visit, st);
  const { lines, anonymous, buffered, highest, hasDelayLine } = st;
  lines.length = st.count;

  // Automatic buffers of macro invocations go right after the highest byte of code.
  let buffer = lines.length ? highest + 1 : origin.value;
  for (const b of buffered) {
    const field = getDeferredMacroAddressField(b);
    if (!field) continue;
    b._autoBufferAddress = buffer;
    b[field] = `$${buffer.toString(16).toUpperCase().padStart(4, '0')}`;
    buffer += dataLength(b, inputs.consts);
  }

  return {
    origin, lines, start: origin.value, end: lines.length ? lines[lines.length - 1].end : origin.value - 1, inputs,
    // read by the label pass: the addresses of the anonymous labels in order, and whether a DELAY line is laid out
    anonymousAddresses: anonymous.sort((x, y) => x - y), hasDelayLine,
  };
}
