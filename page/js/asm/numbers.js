// Number forms, the expression language and the readers built on them. Every
// operand and macro field of a block program is read through these, so that
// what a card accepts is what the assembler uses.

import { t, tf } from '../shell/i18n-lookup.js';
import { noteOthersRead, READS_NAMES } from '../model/reads.js';

export const IDENT_RE = /^[A-Za-z_][A-Za-z0-9_]*$/;
export const isIdentifier = (s) => typeof s === 'string' && IDENT_RE.test(s);

/** A field's value as text ("" for none); a text is taken as it is, with no conversion. */
export const textOf = (v) => (typeof v === 'string' ? v : String(v ?? ''));

const dropHash = (s) => (s.startsWith('#') ? s.slice(1) : s);
const dropDollar = (s) => (s.startsWith('$') ? s.slice(1) : s);

// the number forms, made once: a literal in a function is a new object on every call
const PERCENT_BIN = /^%[01]+$/;
const DOLLAR_HEX = /^\$[0-9a-fA-F]+$/;
const ZERO_X_HEX = /^0[xX][0-9a-fA-F]+$/;
const BIN_DIGITS = /^[01]+$/;
const HEX_DIGITS = /^[0-9a-fA-F]+$/;
const DEC_DIGITS = /^\d+$/;
const SIGNED_DEC = /^-?\d+$/;
const HEX_UP_TO_4 = /^[0-9a-fA-F]{1,4}$/;
const HEX_PREFIX = /^(\$|0x)/i;
const HEX_LETTER = /[a-fA-F]/;

/**
 * The value of `s` from `from` on read as digits of `radix` (2, 10 or 16):
 * -1 when there is none or one is no such digit, -2 when there are more than
 * add up exactly here (the regular reading takes those).
 */
function digitsAt(s, from, radix) {
  const n = s.length - from;
  if (n < 1) return -1;
  if (n > 12) return -2;
  let v = 0;
  for (let i = from; i < s.length; i++) {
    const c = s.charCodeAt(i);
    const lower = c | 32;
    const d = c >= 48 && c <= 57 ? c - 48 : lower >= 97 && lower <= 102 ? lower - 87 : 99;
    if (d >= radix) return -1;
    v = v * radix + d;
  }
  return v;
}

/** Reads one number form in a base ("$", "%" and "0x" win in every base); null when unreadable. */
export function parseNumberByBase(text, base) {
  if (text === null || text === undefined) return null;
  const s = dropHash((typeof text === 'string' ? text : String(text)).trim());
  if (s === '') return null;
  const c = s[0];
  if (c === '%') return PERCENT_BIN.test(s) ? parseInt(s.slice(1), 2) : null;
  if (c === '$') {
    const v = digitsAt(s, 1, 16);
    if (v !== -2) return v === -1 ? null : v;
    return DOLLAR_HEX.test(s) ? parseInt(s.slice(1), 16) : null;
  }
  if (c === '0' && (s[1] === 'x' || s[1] === 'X')) return ZERO_X_HEX.test(s) ? parseInt(s.slice(2), 16) : null;
  if (base === 'bin') return BIN_DIGITS.test(s) ? parseInt(s, 2) : null;
  const radix = base === 'hex' ? 16 : 10;
  // a minus sign only before decimal digits
  const minus = radix === 10 && c === '-';
  const v = digitsAt(s, minus ? 1 : 0, radix);
  if (v === -1) return null;
  if (v !== -2) return minus ? -v : v;
  if (radix === 16) return HEX_DIGITS.test(s) ? parseInt(s, 16) : null;
  return SIGNED_DEC.test(s) ? parseInt(s, 10) : null;
}

export function getNumberFormatError(base) {
  if (base === 'bin') return t('inBinaryModeUseOnly0And1CharactersOption');
  if (base === 'hex') return t('inHexModeUseOnly09AndAFCharactersOptiona');
  return t('inDecimalModeProvideOnlyWholeNumbersBina');
}

// ---------------------------------------------------------------- CONST values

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

/** Runs work() with the CONST values of `blocks`; without a list, with the current ones. */
export const withProgramConsts = (blocks, work) => withInputConsts({ program: blocks }, work);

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

export function resolveProgramConstValue(name) {
  if (name === null || name === undefined) return null;
  const key = dropHash(String(name).trim()).toLowerCase();
  if (key === '') return null;
  noteOthersRead(READS_NAMES);
  if (constsInUse !== null) return constsInUse.value(key);
  for (const block of constBlocks()) {
    if (!block?.isConstMacro || typeof block.constName !== 'string') continue;
    if (block.constName.toLowerCase() !== key) continue;
    const v = constBlockValue(block);
    if (v !== null) return v;
  }
  return null;
}
export const lookupProgramConstValue = resolveProgramConstValue;

export function getProgramConstNames() {
  noteOthersRead(READS_NAMES);
  const names = [];
  for (const block of constsInUse?.blocks ?? constBlocks()) {
    if (block?.isConstMacro && block.constName && !names.includes(block.constName)) names.push(block.constName);
  }
  return names;
}

// ---------------------------------------------------------------- lookups

const has = (map, k) => map && typeof map.has === 'function' && map.has(k);

/** Exact name, then lower case, then upper case. */
export function nameVariantLookup(map, name) {
  if (!map || typeof name !== 'string') return undefined;
  if (has(map, name)) return map.get(name);
  const lower = name.toLowerCase();
  if (has(map, lower)) return map.get(lower);
  const upper = name.toUpperCase();
  if (has(map, upper)) return map.get(upper);
  return undefined;
}

const addVariants = (idx, name, v) => {
  if (typeof name !== 'string') return;
  idx.set(name, v);
  idx.set(name.toLowerCase(), v);
  idx.set(name.toUpperCase(), v);
};

/** Every label reachable as written, in lower and in upper case; a later label wins. Cached on a LabelMap. */
function labelVariantIndex(labels) {
  if (!labels) return null;
  if (labels._variantIndex && !labels._variantDirty) return labels._variantIndex;
  const idx = new Map();
  for (const [name, v] of labels) addVariants(idx, name, v);
  if (labels instanceof LabelMap) {
    labels._variantIndex = idx;
    labels._variantDirty = false;
  }
  return idx;
}

const NOT_FOUND = Symbol('not found');
const isAscii = (s) => {
  for (let i = 0; i < s.length; i++) if (s.charCodeAt(i) > 127) return false;
  return true;
};
// ASCII without capital letters: a name that is its own lower case
const isPlainName = (s) => {
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c > 127 || (c >= 65 && c <= 90)) return false;
  }
  return true;
};
const isVariantOf = (name, q) => name === q || name.toLowerCase() === q || name.toUpperCase() === q;

/**
 * The value of the latest label that `q` names as written, in lower or in
 * upper case (the lookup of labelVariantIndex), or NOT_FOUND. A LabelMap of
 * ASCII names answers from its names grouped by lower case, which grows by
 * one entry per new label and needs no rebuild when a value changes.
 */
function labelVariantLookup(labels, q) {
  if (labels instanceof LabelMap && labels.hasOnlyPlainNames()) {
    // every name is ASCII without capitals: the one that q can spell is q in lower case
    const name = q.toLowerCase();
    return labels.has(name) && (name === q || name.toUpperCase() === q) ? labels.get(name) : NOT_FOUND;
  }
  const groups = labels instanceof LabelMap ? labels.caseGroups() : null;
  if (groups) {
    const g = groups.get(q.toLowerCase());
    if (g === undefined) return NOT_FOUND;
    if (typeof g === 'string') return isVariantOf(g, q) ? labels.get(g) : NOT_FOUND;
    for (let k = g.length - 1; k >= 0; k--) if (isVariantOf(g[k], q)) return labels.get(g[k]);
    return NOT_FOUND;
  }
  const idx = labelVariantIndex(labels);
  return idx && idx.has(q) ? idx.get(q) : NOT_FOUND;
}

/** Name to value map of an assembly; remembers how its names are found in any case until changed. */
export class LabelMap extends Map {
  constructor(entries) {
    super();
    // every field from the start: all label maps share one shape, whichever of them a lookup filled
    this._variantIndex = null;
    this._variantDirty = true;
    this._groups = null;
    this._nonAscii = false;
    this._plainNames = true;
    // the addresses of the anonymous labels, set by the label pass
    this._anonAddrs = null;
    // the label pass's record of who defined each name, and the names defined again with another value
    this._definitions = null;
    this._duplicates = null;
    if (entries) for (const [k, v] of entries) this.set(k, v);
  }

  set(k, v) {
    // one lookup: the size tells whether the name is new
    const before = this.size;
    super.set(k, v);
    const added = this.size !== before;
    // a new name is the latest, so its variants win: the index grows in place
    if (this._variantIndex && !this._variantDirty && added) addVariants(this._variantIndex, k, v);
    else this._variantDirty = true;
    if (added && this._groups) this.group(k);
    if (added && this._plainNames !== false && typeof k === 'string' && !isPlainName(k)) this._plainNames = false;
    return this;
  }

  /** Whether every name set so far is ASCII without capital letters (the usual program). */
  hasOnlyPlainNames() {
    return this._plainNames !== false;
  }

  delete(k) {
    this._variantDirty = true;
    this._groups = null;
    return super.delete(k);
  }

  clear() {
    this._variantDirty = true;
    this._groups = null;
    super.clear();
  }

  /** Lower-case name -> the names of that spelling in the order they came; null when a name is not ASCII. */
  caseGroups() {
    if (!this._groups && !this._nonAscii) {
      this._groups = new Map();
      for (const k of this.keys()) if (!this.group(k)) break;
    }
    return this._groups ?? null;
  }

  group(k) {
    if (typeof k !== 'string') return true;
    // the case of other alphabets does not keep to one spelling per group: those maps use the full index
    if (!isAscii(k)) {
      this._nonAscii = true;
      this._groups = null;
      return false;
    }
    const key = k.toLowerCase();
    const g = this._groups.get(key);
    if (g === undefined) this._groups.set(key, k);
    else if (typeof g === 'string') this._groups.set(key, [g, k]);
    else g.push(k);
    return true;
  }
}

// One label map held for as long as the page runs: the engine drops compiled code that reads
// a shape of object no live object has, and every map of one assembly is let go after it.
const KEPT_SHAPE = new LabelMap();
export const _keptLabelMapShape = () => KEPT_SHAPE;

// ---------------------------------------------------------------- expressions

/**
 * How deep an expression may nest: brackets, function calls and prefix signs
 * (-, +, ~, <, >) each add a level. Far above anything written by hand; a
 * deeper expression is refused rather than read.
 */
export const MAX_EXPRESSION_DEPTH = 256;

/**
 * Whether a text nests deeper than MAX_EXPRESSION_DEPTH: the bracket depth
 * plus the longest run of prefix signs, an upper bound on the reader's depth.
 */
export function exceedsExpressionDepth(text) {
  if (typeof text !== 'string' || text.length <= MAX_EXPRESSION_DEPTH) return false;
  let depth = 0;
  let prefixes = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 40) depth++; // (
    else if (c === 41) depth = Math.max(0, depth - 1); // )
    if (c === 45 || c === 43 || c === 126 || c === 60 || c === 62) prefixes++; // - + ~ < >
    else if (c !== 32 && c !== 9 && c !== 40) prefixes = 0;
    if (depth + prefixes > MAX_EXPRESSION_DEPTH) return true;
  }
  return false;
}

/** The nesting error of a field's text, or "". */
export function expressionDepthError(text) {
  return exceedsExpressionDepth(text) ? tf('expressionTooDeep', { limit: MAX_EXPRESSION_DEPTH }) : '';
}

// A failed reading throws this one object: no stack trace is taken for an
// expression that is simply not readable.
const FAILED = Object.freeze({ failed: true });
const fail = () => {
  throw FAILED;
};
const toInt32 = (v) => v | 0;
const WORD_CHAR = /[A-Za-z0-9_]/;
const HEX_ONLY = /^[0-9a-fA-F]+$/;
const SPACE = /\s/;
const DIGIT = /[0-9]/;
const HEX_DIGIT = /[0-9a-fA-F]/;
const NAME_START = /[A-Za-z_]/;
const FUNCS_ANY_CASE = ['round', 'sin', 'cos', 'max', 'min', 'abs'];

function reservedFunction(name) {
  if (FUNCS_ANY_CASE.includes(name.toLowerCase())) return name.toLowerCase();
  if (name === 'lo' || name === 'hi') return name;
  return null;
}

// sticky readers: each token is matched where it starts, never on a copy of the rest
const IDENT_AT = /[A-Za-z_][A-Za-z0-9_]*/y;
const HEX_AT = /[0-9a-fA-F]+/y;
const BIN_AT = /[01]+/y;
const DEC_AT = /\d+(\.\d+)?/y;
function matchAt(re, src, p) {
  re.lastIndex = p;
  const m = re.exec(src);
  return m ? m[0] : null;
}

const finite = (v) => (Number.isFinite(v) ? v : fail());

// token kinds
const NUM = 0;
const NAME = 1;
const OP = 2;
const PREFIX = 3;

// the binary operators by level, the loosest first
const BINARY_LEVELS = [['|'], ['^'], ['&'], ['<<', '>>'], ['+', '-'], ['*', '/', '%']];

function applyBinary(op, a, b) {
  switch (op) {
    case '|': return toInt32(a) | toInt32(b);
    case '^': return toInt32(a) ^ toInt32(b);
    case '&': return toInt32(a) & toInt32(b);
    case '<<': return toInt32(a) << toInt32(b);
    case '>>': return toInt32(a) >> toInt32(b);
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    default:
      if (b === 0) fail();
      return op === '/' ? a / b : a % b;
  }
}

/**
 * One reading of one expression. The tokens are kept in two arrays that the
 * next reading reuses, and the grammar is a set of methods rather than
 * closures made for each text: an operand costs no allocation beyond its tokens.
 */
class ExpressionReader {
  constructor() {
    this.kinds = [];
    this.values = [];
    this.count = 0;
    this.p = 0;
    this.depth = 0;
    this.resolve = null;
  }

  push(kind, value) {
    this.kinds[this.count] = kind;
    this.values[this.count] = value;
    this.count++;
  }

  dollarNameAt(src, p) {
    if (src[p] !== '$') return null;
    const id = matchAt(IDENT_AT, src, p + 1);
    return id && !HEX_ONLY.test(id) ? id : null;
  }

  isPrefixAt(src, p) {
    let q = p + 1;
    while (q < src.length && SPACE.test(src[q])) q++;
    const c = src[q];
    return c === '(' || (c !== undefined && NAME_START.test(c)) || this.dollarNameAt(src, q) !== null;
  }

  tokenize(src) {
    const n = src.length;
    const endLiteral = (p) => {
      if (p < n && WORD_CHAR.test(src[p])) fail();
      return p;
    };
    this.count = 0;
    let i = 0;
    while (i < n) {
      const c = src[i];
      if (SPACE.test(c)) {
        i++;
        continue;
      }
      if (c === '$') {
        const name = this.dollarNameAt(src, i);
        if (name) {
          this.push(NAME, name);
          i += 1 + name.length;
          continue;
        }
        if ((src[i + 1] === '<' || src[i + 1] === '>') && src[i + 2] === '(') {
          i++;
          continue;
        }
        const m = matchAt(HEX_AT, src, i + 1);
        if (!m) fail();
        this.push(NUM, parseInt(m, 16));
        i = endLiteral(i + 1 + m.length);
        continue;
      }
      if (c === '<' || c === '>') {
        if (this.isPrefixAt(src, i)) {
          this.push(PREFIX, c);
          i++;
          continue;
        }
        if (src[i + 1] === c) {
          if (this.isPrefixAt(src, i + 1)) fail();
          this.push(OP, c + c);
          i += 2;
          continue;
        }
        fail();
      }
      if (c === '%') {
        if (src[i + 1] === '0' || src[i + 1] === '1') {
          const m = matchAt(BIN_AT, src, i + 1);
          this.push(NUM, parseInt(m, 2));
          i = endLiteral(i + 1 + m.length);
          continue;
        }
        this.push(OP, '%');
        i++;
        continue;
      }
      if (c === '0' && (src[i + 1] === 'x' || src[i + 1] === 'X') && HEX_DIGIT.test(src[i + 2] || '')) {
        const m = matchAt(HEX_AT, src, i + 2);
        this.push(NUM, parseInt(m, 16));
        i = endLiteral(i + 2 + m.length);
        continue;
      }
      if (DIGIT.test(c)) {
        const m = matchAt(DEC_AT, src, i);
        this.push(NUM, parseFloat(m));
        i = endLiteral(i + m.length);
        continue;
      }
      if (NAME_START.test(c)) {
        const id = matchAt(IDENT_AT, src, i);
        this.push(NAME, id);
        i += id.length;
        continue;
      }
      if ('()+-*/&|^~,'.includes(c)) {
        this.push(OP, c);
        i++;
        continue;
      }
      fail();
    }
  }

  read(src, resolve) {
    if (exceedsExpressionDepth(src)) fail();
    this.tokenize(src);
    if (this.count === 0) fail();
    this.p = 0;
    this.depth = 0;
    this.resolve = resolve;
    const value = this.parseOr();
    if (this.p !== this.count) fail();
    return finite(value);
  }

  // a reading that held a huge text lets its token arrays go
  release() {
    this.resolve = null;
    if (this.kinds.length > 4096) {
      this.kinds = [];
      this.values = [];
    }
  }

  isOp(v) {
    return this.p < this.count && this.kinds[this.p] === OP && this.values[this.p] === v;
  }

  expect(v) {
    if (!this.isOp(v)) fail();
    this.p++;
  }

  // every recursive step passes here: the reader never goes deeper than the limit
  nested(read) {
    if (++this.depth > MAX_EXPRESSION_DEPTH) fail();
    const v = read.call(this);
    this.depth--;
    return v;
  }

  parseUnary() {
    if (this.isOp('-')) {
      this.p++;
      return finite(-this.nested(this.parseUnary));
    }
    if (this.isOp('+')) {
      this.p++;
      return this.nested(this.parseUnary);
    }
    if (this.isOp('~')) {
      this.p++;
      return ~toInt32(this.nested(this.parseUnary));
    }
    return this.parsePrimary();
  }

  // one binary level and, through it, every tighter one: operands and operators from left to right
  parseLevel(level) {
    if (level === BINARY_LEVELS.length) return this.parseUnary();
    const ops = BINARY_LEVELS[level];
    let left = this.parseLevel(level + 1);
    while (this.p < this.count && this.kinds[this.p] === OP && ops.includes(this.values[this.p])) {
      const op = this.values[this.p++];
      left = finite(applyBinary(op, left, this.parseLevel(level + 1)));
    }
    return left;
  }

  parseOr() {
    return this.parseLevel(0);
  }

  lookupName(name) {
    if (name.toUpperCase() === 'PI') return Math.PI;
    if (reservedFunction(name)) fail();
    const v = this.resolve(name);
    return typeof v === 'number' && Number.isFinite(v) ? v : fail();
  }

  callFunction(fn) {
    this.expect('(');
    const args = [];
    if (!this.isOp(')')) {
      args.push(this.nested(this.parseOr));
      while (this.isOp(',')) {
        this.p++;
        args.push(this.nested(this.parseOr));
      }
    }
    this.expect(')');
    if (args.length === 0) fail();
    const x = args[0];
    switch (fn) {
      case 'round': return Math.floor(x + 0.5);
      case 'sin': return finite(Math.sin(x));
      case 'cos': return finite(Math.cos(x));
      case 'abs': return Math.abs(x);
      case 'max': return args.reduce((a, b) => Math.max(a, b));
      case 'min': return args.reduce((a, b) => Math.min(a, b));
      case 'lo': return toInt32(x) & 255;
      default: return (toInt32(x) >> 8) & 255;
    }
  }

  parsePrimary() {
    if (this.p >= this.count) fail();
    const kind = this.kinds[this.p];
    const v = this.values[this.p];
    if (kind === NUM) {
      this.p++;
      return v;
    }
    if (kind === OP && v === '(') {
      this.p++;
      const inner = this.nested(this.parseOr);
      this.expect(')');
      return inner;
    }
    if (kind === PREFIX) {
      this.p++;
      let value;
      if (this.isOp('(')) {
        this.p++;
        value = this.nested(this.parseOr);
        this.expect(')');
      } else if (this.p < this.count && this.kinds[this.p] === NAME) {
        value = this.lookupName(this.values[this.p++]);
      } else fail();
      const i32 = toInt32(value);
      return v === '<' ? i32 & 255 : (i32 >> 8) & 255;
    }
    if (kind === NAME) {
      this.p++;
      const fn = reservedFunction(v);
      if (fn) return this.callFunction(fn);
      return this.lookupName(v);
    }
    return fail();
  }
}

// the reader not in use; a resolver that reads an expression itself gets a reader of its own
let idleReader = new ExpressionReader();

/**
 * Evaluates an expression; `resolve(name)` binds names (undefined when
 * unbound). Returns a number or null.
 */
export function evaluateExpression(text, resolve) {
  if (text === null || text === undefined) return null;
  const s = dropHash(String(text).trim());
  if (s.trim() === '') return null;
  const reader = idleReader ?? new ExpressionReader();
  idleReader = null;
  try {
    return reader.read(s, resolve);
  } catch (e) {
    if (e === FAILED) return null;
    throw e;
  } finally {
    reader.release();
    idleReader = reader;
  }
}

const constResolver = (name) => resolveProgramConstValue(name) ?? undefined;

function nameVariantResolver(labels) {
  return (name) => {
    const v = nameVariantLookup(labels, name);
    return v !== undefined ? v : constResolver(name);
  };
}

/** Label-variant lookup: variables (entered after the labels) win, then labels, then CONST values. */
export function labelVariantResolver(labels, vars) {
  const varNames = vars ? Object.keys(vars) : null;
  return (name) => {
    if (varNames) {
      // the latest variable that the name spells, as for labels
      for (let k = varNames.length - 1; k >= 0; k--) if (isVariantOf(varNames[k], name)) return vars[varNames[k]];
    }
    if (labels) {
      const v = labelVariantLookup(labels, name);
      if (v !== NOT_FOUND) return v;
    }
    return constResolver(name);
  };
}

/** Expression with the label-variant lookup and optional variables (i, I). */
export function _evalAsmExpression(expr, labels, vars) {
  return evaluateExpression(expr, labelVariantResolver(labels, vars));
}
export const evaluateFillExpression = _evalAsmExpression;

// ---------------------------------------------------------------- field readers

export function resolveProgramValueWithConst(text, base = 'hex') {
  if (text === null || text === undefined) return null;
  let s = String(text).trim();
  if (s === '') return null;
  s = dropHash(s);
  if (base === 'hex') s = dropDollar(s);
  const v = parseNumberByBase(s, base);
  if (v !== null) return v;
  return isIdentifier(s) ? resolveProgramConstValue(s) : null;
}

export function parseMacroNumber(text, labels, base = 'hex') {
  if (text === null || text === undefined) return null;
  let s = String(text).trim();
  if (s === '') return null;
  s = dropHash(s);
  const v = parseNumberByBase(base === 'hex' ? dropDollar(s) : s, base);
  if (v !== null) return v;
  if (isIdentifier(s)) {
    const l = nameVariantLookup(labels, s);
    if (typeof l === 'number') return l;
    return resolveProgramConstValue(s);
  }
  return evaluateExpression(s, nameVariantResolver(labels));
}

export function resolveProgramNumericValue(text, labels, base = 'hex') {
  if (text === null || text === undefined || String(text).trim() === '') return null;
  if (labels) {
    const v = parseMacroNumber(text, labels, base);
    if (v !== null) return v;
  }
  return resolveProgramValueWithConst(text, base);
}

export function parseMacroCountOrSize(text, labels, preferredBase = 'dec') {
  if (text === null || text === undefined) return null;
  const s = dropHash(String(text).trim());
  if (s === '') return null;
  if (HEX_PREFIX.test(s)) return parseMacroNumber(s, labels, 'hex');
  if (HEX_DIGITS.test(s) && HEX_LETTER.test(s)) return parseMacroNumber(s, labels, 'hex');
  if (DEC_DIGITS.test(s)) return parseInt(s, preferredBase === 'hex' ? 16 : 10);
  const e = _evalAsmExpression(s, labels, null);
  if (e !== null) return e;
  return parseMacroNumber(s, labels, preferredBase === 'dec' ? 'dec' : 'hex');
}

/** The page's address reader: "$"/"0x" hex, 1-4 hex digits hex, longer digit runs decimal, else a label. */
export function parseAddressValue(text, labels) {
  if (text === null || text === undefined) return null;
  const s = String(text).trim();
  if (s === '') return null;
  if (DOLLAR_HEX.test(s)) return parseInt(s.slice(1), 16);
  if (ZERO_X_HEX.test(s)) return parseInt(s.slice(2), 16);
  if (HEX_UP_TO_4.test(s)) return parseInt(s, 16);
  if (DEC_DIGITS.test(s)) return parseInt(s, 10);
  if (isIdentifier(s) && has(labels, s)) return labels.get(s);
  return null;
}

export function parseMacroAddress(text, labels, preferredBase = 'hex') {
  if (text === null || text === undefined) return null;
  const s = String(text).trim();
  if (s === '') return null;
  if (preferredBase === 'dec' && DEC_DIGITS.test(s)) return parseInt(s, 10);
  const v = parseAddressValue(s, labels);
  if (v !== null) return v;
  return resolveProgramConstValue(s);
}

// ---------------------------------------------------------------- instruction operands

const lowByte = (v) => toInt32(v) & 255;
const highByte = (v) => (toInt32(v) >> 8) & 255;

const NAME_PLUS_OFFSET = /^([A-Za-z_][A-Za-z0-9_]*)\s*([+-])\s*(\d+|\$[0-9a-fA-F]+)$/;

/**
 * "name+n" or "name-n" where a label has that very spelling: the value the
 * expression reader gives it, read at once; undefined for any other text.
 */
function labelPlusOffset(text, labels) {
  const m = NAME_PLUS_OFFSET.exec(text);
  if (!m || reservedFunction(m[1]) || m[1].toUpperCase() === 'PI' || !has(labels, m[1])) return undefined;
  const v = labels.get(m[1]);
  if (typeof v !== 'number' || !Number.isFinite(v)) return undefined;
  const off = m[3][0] === '$' ? parseInt(m[3].slice(1), 16) : parseInt(m[3], 10);
  return m[2] === '+' ? v + off : v - off;
}

function readByteSelector(rest, labels, base) {
  if (has(labels, rest)) return labels.get(rest);
  const lit = DEC_DIGITS.test(rest) ? parseInt(rest, 10) : parseNumberByBase(rest, base);
  if (lit !== null) return lit;
  const c = resolveProgramConstValue(rest);
  if (c !== null) return c;
  return labelPlusOffset(rest, labels) ?? evaluateExpression(rest, nameVariantResolver(labels));
}
const OPERAND_NAME = /(^|[^A-Za-z0-9_$%.])([A-Za-z_][A-Za-z0-9_]*)/g;
const INDEX_REGISTER = /,\s*[XYxy]\s*\)?\s*$/;

/**
 * The first name in an instruction operand that neither the label map (in
 * any of its spellings) nor a CONST defines, or null: the reason an operand
 * that names a label does not resolve. Hex digits read as a number in the
 * base, the index register and the expression functions are no names.
 */
export function undefinedOperandName(text, labels, base = 'hex') {
  const s = String(text ?? '').replace(INDEX_REGISTER, '');
  for (const m of s.matchAll(OPERAND_NAME)) {
    const name = m[2];
    if (reservedFunction(name) || name.toUpperCase() === 'PI') continue;
    if (base === 'hex' && HEX_ONLY.test(name)) continue;
    if (nameVariantLookup(labels, name) !== undefined || resolveProgramConstValue(name) !== null) continue;
    return name;
  }
  return null;
}

/** A resolver's message, followed by the undefined name that made the operand fail when there is one. */
function namingUndefined(message, block, labels) {
  const name = undefinedOperandName(block?.rawOperand, labels, block?.base || 'hex');
  return name === null ? message : `${message} ${tf('undefinedLabel', { label: name })}`;
}

const unresolvable = (block, labels) => ({
  ok: false,
  error: namingUndefined(tf('operandNotResolvable', { mnemonic: block?.mnemonic ?? '' }), block, labels),
});

/**
 * The value of an instruction's operand. `checked` is the number the
 * operand check read from the same text, when it read one: a label of that
 * very name still wins, and no other reading of the text applies.
 */
export function resolveNumericOperand(block, labels, checked = null) {
  const raw = textOf(block?.rawOperand);
  const base = block?.base || 'hex';
  if (raw !== '' && has(labels, raw)) return { ok: true, value: labels.get(raw) };
  if (checked !== null) return { ok: true, value: checked };
  const m = NAME_PLUS_OFFSET.exec(raw);
  if (m) {
    if (!has(labels, m[1])) return unresolvable(block, labels);
    const off = m[3][0] === '$' ? parseInt(m[3].slice(1), 16) : parseInt(m[3], 10);
    const v = labels.get(m[1]) + (m[2] === '+' ? off : -off);
    return { ok: true, value: ((v % 65536) + 65536) % 65536 };
  }
  const text = dropHash(raw.trim()).trim();
  if (text === '') return unresolvable(block, labels);
  if (text[0] === '<' || text[0] === '>') {
    const v = readByteSelector(text.slice(1).trim(), labels, base);
    if (v === null || v === undefined || !Number.isFinite(v)) return unresolvable(block, labels);
    return { ok: true, value: text[0] === '<' ? lowByte(v) : highByte(v) };
  }
  let v = parseNumberByBase(text, base);
  if (v === null && has(labels, text)) v = labels.get(text);
  if (v === null) v = evaluateExpression(text, nameVariantResolver(labels));
  if (v === null || !Number.isFinite(v)) return unresolvable(block, labels);
  return { ok: true, value: v };
}

export function resolveRelativeOperand(block, address, labels) {
  const raw = textOf(block?.rawOperand).trim();
  const mnemonic = block?.mnemonic ?? '';
  if (raw === '*') return { ok: true, value: 0xFE };
  // "*" and a distance from it, as "*-1" or "*+$10": the branch's own address is "*"
  const here = /^\*\s*([+-].*)$/.exec(raw);
  if (here) {
    const target = _evalAsmExpression(`${address}${here[1]}`, labels);
    if (typeof target !== 'number' || !Number.isFinite(target)) return { ok: false, error: tf('branchOperandInvalid', { mnemonic }) };
    const off = target - (address + 2);
    if (off < -128 || off > 127) return { ok: false, error: tf('branchTargetOutOfRange', { mnemonic }) };
    return { ok: true, value: off & 0xFF };
  }
  if (raw !== '' && has(labels, raw)) {
    const off = labels.get(raw) - (address + 2);
    if (off < -128 || off > 127) return { ok: false, error: tf('branchLabelTooFar', { label: raw, mnemonic }) };
    return { ok: true, value: off & 0xFF };
  }
  const n = parseNumberByBase(raw, block?.base || 'hex');
  if (n === null) return { ok: false, error: namingUndefined(tf('branchOperandInvalid', { mnemonic }), block, labels) };
  if (n >= -128 && n <= 127) return { ok: true, value: n & 0xFF };
  const off = n - (address + 2);
  if (off < -128 || off > 127) return { ok: false, error: tf('branchTargetOutOfRange', { mnemonic }) };
  return { ok: true, value: off & 0xFF };
}

// ---------------------------------------------------------------- anonymous labels

export function _collectAnonLabels(layout) {
  const out = [];
  for (const line of layout?.lines || []) {
    if (line.block?.isAnonymousLabel && !line.conditionallySkipped) out.push(line.address);
  }
  return out.sort((a, b) => a - b);
}

export function _resolveAnonymousLabel(op, address, list) {
  if (!Array.isArray(list) || list.length === 0) return null;
  // first index whose address is above `address` (upper bound)
  let lo = 0;
  let hi = list.length;
  const target = op === '-' ? address - 1 : address;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (list[mid] <= target) lo = mid + 1;
    else hi = mid;
  }
  if (op === '-') return lo > 0 ? list[lo - 1] : null;
  if (op === '+') return lo < list.length ? list[lo] : null;
  return null;
}

// ---------------------------------------------------------------- names and addresses

export function sanitizeLabelName(text) {
  const s = String(text ?? '').replace(/[^A-Za-z0-9_]/g, '_').replace(/^[0-9]+/, '');
  return s === '' ? 'start' : s;
}

export function formatAddress(value) {
  if (value < 0) return `-${formatAddress(-value)}`;
  return `$${Math.trunc(value).toString(16).toUpperCase().padStart(4, '0')}`;
}
