// Number forms, the expression language and the readers built on them. Every
// operand and macro field of a block program is read through these, so that
// what a card accepts is what the assembler uses.

import { t, tf } from '../shell/i18n-lookup.js';

export const IDENT_RE = /^[A-Za-z_][A-Za-z0-9_]*$/;
export const isIdentifier = (s) => typeof s === 'string' && IDENT_RE.test(s);

const dropHash = (s) => (s.startsWith('#') ? s.slice(1) : s);
const dropDollar = (s) => (s.startsWith('$') ? s.slice(1) : s);

/** Reads one number form in a base ("$", "%" and "0x" win in every base); null when unreadable. */
export function parseNumberByBase(text, base) {
  if (text === null || text === undefined) return null;
  let s = dropHash(String(text).trim());
  if (s === '') return null;
  if (s[0] === '%') return /^%[01]+$/.test(s) ? parseInt(s.slice(1), 2) : null;
  if (s[0] === '$') return /^\$[0-9a-fA-F]+$/.test(s) ? parseInt(s.slice(1), 16) : null;
  if (/^0[xX]/.test(s)) return /^0[xX][0-9a-fA-F]+$/.test(s) ? parseInt(s.slice(2), 16) : null;
  if (base === 'bin') return /^[01]+$/.test(s) ? parseInt(s, 2) : null;
  if (base === 'hex') return /^[0-9a-fA-F]+$/.test(s) ? parseInt(s, 16) : null;
  return /^-?\d+$/.test(s) ? parseInt(s, 10) : null;
}

export function getNumberFormatError(base) {
  if (base === 'bin') return t('inBinaryModeUseOnly0And1CharactersOption');
  if (base === 'hex') return t('inHexModeUseOnly09AndAFCharactersOptiona');
  return t('inDecimalModeProvideOnlyWholeNumbersBina');
}

// ---------------------------------------------------------------- CONST values

// CONST names are read from a block list: during an assembly the program
// being assembled, otherwise the one the page names (the program being edited).
let constBlocks = () => [];
// the list of the innermost withProgramConsts, so that nested calls cost nothing
let scopedBlocks = null;
// name (lower case) -> value of the scoped list, built on the first lookup: one
// lookup per name however many operands name a CONST
let scopedIndex = null;

/** Names the block list whose CONST values the field readers use outside an assembly. */
export function useProgramConsts(source) {
  constBlocks = typeof source === 'function' ? source : () => source ?? [];
}

/**
 * Runs work() with the CONST values of `blocks`; without a list, with the
 * current ones. A `holder` (the label map or the layout of one assembly of
 * `blocks`) keeps the CONST index for the next call with the same holder, so
 * that callers going line by line read the program's CONST blocks once.
 */
export function withProgramConsts(blocks, work, holder = null) {
  if (!Array.isArray(blocks) || blocks === scopedBlocks) return work();
  const saved = [constBlocks, scopedBlocks, scopedIndex];
  constBlocks = () => blocks;
  scopedBlocks = blocks;
  const kept = holder?._constIndex;
  scopedIndex = kept && kept.blocks === blocks ? kept.index : null;
  try {
    return work();
  } finally {
    if (holder && scopedIndex && Object.isExtensible(holder)) holder._constIndex = { blocks, index: scopedIndex };
    [constBlocks, scopedBlocks, scopedIndex] = saved;
  }
}

/** The value a CONST block gives, or null when its value cannot be read. */
function constBlockValue(block) {
  if (typeof block.constValue === 'number' && Number.isFinite(block.constValue)) return block.constValue;
  const raw = dropDollar(String(block.rawOperand ?? '').trim());
  return parseNumberByBase(raw, block.base || 'hex');
}

// the first readable CONST of each name wins, as a scan from the top finds it
function constIndexOf(blocks) {
  const index = new Map();
  for (const block of blocks) {
    if (!block?.isConstMacro || typeof block.constName !== 'string') continue;
    const key = block.constName.toLowerCase();
    if (index.has(key)) continue;
    const v = constBlockValue(block);
    if (v !== null) index.set(key, v);
  }
  return index;
}

export function resolveProgramConstValue(name) {
  if (name === null || name === undefined) return null;
  const key = dropHash(String(name).trim()).toLowerCase();
  if (key === '') return null;
  if (scopedBlocks !== null) {
    if (scopedIndex === null) scopedIndex = constIndexOf(scopedBlocks);
    return scopedIndex.get(key) ?? null;
  }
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
  const names = [];
  for (const block of constBlocks()) {
    if (block?.isConstMacro && block.constName && !names.includes(block.constName)) names.push(block.constName);
  }
  return names;
}

// ---------------------------------------------------------------- lookups

const has = (map, k) => map && typeof map.has === 'function' && map.has(k);

/** Exact name, then lower case, then upper case. */
export function nameVariantLookup(map, name) {
  if (!map || typeof name !== 'string') return undefined;
  for (const k of [name, name.toLowerCase(), name.toUpperCase()]) if (has(map, k)) return map.get(k);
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

/** Name to value map of an assembly; remembers its label-variant index until changed. */
export class LabelMap extends Map {
  set(k, v) {
    // a new name is the latest, so its variants win: the index grows in place
    if (this._variantIndex && !this._variantDirty && !super.has(k)) addVariants(this._variantIndex, k, v);
    else this._variantDirty = true;
    return super.set(k, v);
  }

  delete(k) {
    this._variantDirty = true;
    return super.delete(k);
  }

  clear() {
    this._variantDirty = true;
    super.clear();
  }
}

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

class ExprError extends Error {}
const fail = () => {
  throw new ExprError();
};
const toInt32 = (v) => v | 0;
const WORD_CHAR = /[A-Za-z0-9_]/;
const HEX_ONLY = /^[0-9a-fA-F]+$/;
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

function tokenize(src) {
  const toks = [];
  const n = src.length;
  const identAt = (p) => matchAt(IDENT_AT, src, p);
  const dollarNameAt = (p) => {
    if (src[p] !== '$') return null;
    const id = identAt(p + 1);
    return id && !HEX_ONLY.test(id) ? id : null;
  };
  const isPrefixAt = (p) => {
    let q = p + 1;
    while (q < n && /\s/.test(src[q])) q++;
    const c = src[q];
    return c === '(' || (c !== undefined && /[A-Za-z_]/.test(c)) || dollarNameAt(q) !== null;
  };
  const endLiteral = (p) => {
    if (p < n && WORD_CHAR.test(src[p])) fail();
    return p;
  };
  let i = 0;
  while (i < n) {
    const c = src[i];
    if (/\s/.test(c)) {
      i++;
      continue;
    }
    if (c === '$') {
      const name = dollarNameAt(i);
      if (name) {
        toks.push({ k: 'name', v: name });
        i += 1 + name.length;
        continue;
      }
      if ((src[i + 1] === '<' || src[i + 1] === '>') && src[i + 2] === '(') {
        i++;
        continue;
      }
      const m = matchAt(HEX_AT, src, i + 1);
      if (!m) fail();
      toks.push({ k: 'num', v: parseInt(m, 16) });
      i = endLiteral(i + 1 + m.length);
      continue;
    }
    if (c === '<' || c === '>') {
      if (isPrefixAt(i)) {
        toks.push({ k: 'prefix', v: c });
        i++;
        continue;
      }
      if (src[i + 1] === c) {
        if (isPrefixAt(i + 1)) fail();
        toks.push({ k: 'op', v: c + c });
        i += 2;
        continue;
      }
      fail();
    }
    if (c === '%') {
      if (src[i + 1] === '0' || src[i + 1] === '1') {
        const m = matchAt(BIN_AT, src, i + 1);
        toks.push({ k: 'num', v: parseInt(m, 2) });
        i = endLiteral(i + 1 + m.length);
        continue;
      }
      toks.push({ k: 'op', v: '%' });
      i++;
      continue;
    }
    if (c === '0' && (src[i + 1] === 'x' || src[i + 1] === 'X') && /[0-9a-fA-F]/.test(src[i + 2] || '')) {
      const m = matchAt(HEX_AT, src, i + 2);
      toks.push({ k: 'num', v: parseInt(m, 16) });
      i = endLiteral(i + 2 + m.length);
      continue;
    }
    if (/[0-9]/.test(c)) {
      const m = matchAt(DEC_AT, src, i);
      toks.push({ k: 'num', v: parseFloat(m) });
      i = endLiteral(i + m.length);
      continue;
    }
    if (/[A-Za-z_]/.test(c)) {
      const id = identAt(i);
      toks.push({ k: 'name', v: id });
      i += id.length;
      continue;
    }
    if ('()+-*/&|^~,'.includes(c)) {
      toks.push({ k: 'op', v: c });
      i++;
      continue;
    }
    fail();
  }
  return toks;
}

const finite = (v) => (Number.isFinite(v) ? v : fail());

function evaluate(src, resolve) {
  if (exceedsExpressionDepth(src)) fail();
  const toks = tokenize(src);
  if (toks.length === 0) fail();
  let p = 0;
  let depth = 0;
  // every recursive step passes here: the reader never goes deeper than the limit
  const nested = (read) => {
    if (++depth > MAX_EXPRESSION_DEPTH) fail();
    try {
      return read();
    } finally {
      depth--;
    }
  };
  const peek = () => toks[p];
  const isOp = (v) => toks[p] && toks[p].k === 'op' && toks[p].v === v;
  const expect = (v) => (isOp(v) ? p++ : fail());

  const binary = (next, ops, apply) => () => {
    let left = next();
    while (toks[p] && toks[p].k === 'op' && ops.includes(toks[p].v)) {
      const op = toks[p++].v;
      left = finite(apply(op, left, next()));
    }
    return left;
  };
  const parseUnary = () => {
    if (isOp('-')) return p++, finite(-nested(parseUnary));
    if (isOp('+')) return p++, nested(parseUnary);
    if (isOp('~')) return p++, ~toInt32(nested(parseUnary));
    return parsePrimary();
  };
  const parseMul = binary(parseUnary, ['*', '/', '%'], (op, a, b) => {
    if (op === '*') return a * b;
    if (b === 0) fail();
    return op === '/' ? a / b : a % b;
  });
  const parseAdd = binary(parseMul, ['+', '-'], (op, a, b) => (op === '+' ? a + b : a - b));
  const parseShift = binary(parseAdd, ['<<', '>>'], (op, a, b) => (op === '<<' ? toInt32(a) << toInt32(b) : toInt32(a) >> toInt32(b)));
  const parseAnd = binary(parseShift, ['&'], (op, a, b) => toInt32(a) & toInt32(b));
  const parseXor = binary(parseAnd, ['^'], (op, a, b) => toInt32(a) ^ toInt32(b));
  const parseOr = binary(parseXor, ['|'], (op, a, b) => toInt32(a) | toInt32(b));

  const lookupName = (name) => {
    if (name.toUpperCase() === 'PI') return Math.PI;
    if (reservedFunction(name)) fail();
    const v = resolve(name);
    return typeof v === 'number' && Number.isFinite(v) ? v : fail();
  };
  const callFunction = (fn) => {
    expect('(');
    const args = [];
    if (!isOp(')')) {
      args.push(nested(parseOr));
      while (isOp(',')) {
        p++;
        args.push(nested(parseOr));
      }
    }
    expect(')');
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
  };
  const parsePrimary = () => {
    const tok = peek();
    if (!tok) fail();
    if (tok.k === 'num') return p++, tok.v;
    if (tok.k === 'op' && tok.v === '(') {
      p++;
      const v = nested(parseOr);
      expect(')');
      return v;
    }
    if (tok.k === 'prefix') {
      p++;
      let v;
      if (isOp('(')) {
        p++;
        v = nested(parseOr);
        expect(')');
      } else if (peek() && peek().k === 'name') {
        v = lookupName(toks[p++].v);
      } else fail();
      const i32 = toInt32(v);
      return tok.v === '<' ? i32 & 255 : (i32 >> 8) & 255;
    }
    if (tok.k === 'name') {
      p++;
      const fn = reservedFunction(tok.v);
      if (fn) return callFunction(fn);
      return lookupName(tok.v);
    }
    return fail();
  };

  const value = parseOr();
  if (p !== toks.length) fail();
  return finite(value);
}

/**
 * Evaluates an expression; `resolve(name)` binds names (undefined when
 * unbound). Returns a number or null.
 */
export function evaluateExpression(text, resolve) {
  if (text === null || text === undefined) return null;
  const s = dropHash(String(text).trim());
  if (s.trim() === '') return null;
  try {
    return evaluate(s, resolve);
  } catch (e) {
    if (e instanceof ExprError) return null;
    throw e;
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
  const idx = labelVariantIndex(labels);
  let varIdx = null;
  if (vars) {
    varIdx = new Map();
    for (const [name, v] of Object.entries(vars)) addVariants(varIdx, name, v);
  }
  return (name) => {
    if (varIdx && varIdx.has(name)) return varIdx.get(name);
    if (idx && idx.has(name)) return idx.get(name);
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
  if (/^(\$|0x)/i.test(s)) return parseMacroNumber(s, labels, 'hex');
  if (/^[0-9a-fA-F]+$/.test(s) && /[a-fA-F]/.test(s)) return parseMacroNumber(s, labels, 'hex');
  if (/^\d+$/.test(s)) return parseInt(s, preferredBase === 'hex' ? 16 : 10);
  const e = _evalAsmExpression(s, labels, null);
  if (e !== null) return e;
  return parseMacroNumber(s, labels, preferredBase === 'dec' ? 'dec' : 'hex');
}

/** The page's address reader: "$"/"0x" hex, 1-4 hex digits hex, longer digit runs decimal, else a label. */
export function parseAddressValue(text, labels) {
  if (text === null || text === undefined) return null;
  const s = String(text).trim();
  if (s === '') return null;
  if (/^\$[0-9a-fA-F]+$/.test(s)) return parseInt(s.slice(1), 16);
  if (/^0[xX][0-9a-fA-F]+$/.test(s)) return parseInt(s.slice(2), 16);
  if (/^[0-9a-fA-F]{1,4}$/.test(s)) return parseInt(s, 16);
  if (/^\d+$/.test(s)) return parseInt(s, 10);
  if (isIdentifier(s) && has(labels, s)) return labels.get(s);
  return null;
}

export function parseMacroAddress(text, labels, preferredBase = 'hex') {
  if (text === null || text === undefined) return null;
  const s = String(text).trim();
  if (s === '') return null;
  if (preferredBase === 'dec' && /^\d+$/.test(s)) return parseInt(s, 10);
  const v = parseAddressValue(s, labels);
  if (v !== null) return v;
  return resolveProgramConstValue(s);
}

// ---------------------------------------------------------------- instruction operands

const lowByte = (v) => toInt32(v) & 255;
const highByte = (v) => (toInt32(v) >> 8) & 255;

function readByteSelector(rest, labels, base) {
  if (has(labels, rest)) return labels.get(rest);
  const lit = /^\d+$/.test(rest) ? parseInt(rest, 10) : parseNumberByBase(rest, base);
  if (lit !== null) return lit;
  const c = resolveProgramConstValue(rest);
  if (c !== null) return c;
  return evaluateExpression(rest, nameVariantResolver(labels));
}

export function resolveNumericOperand(block, labels) {
  const raw = String(block?.rawOperand ?? '');
  const base = block?.base || 'hex';
  const failure = () => ({ ok: false, error: tf('operandNotResolvable', { mnemonic: block?.mnemonic ?? '' }) });
  if (raw !== '' && has(labels, raw)) return { ok: true, value: labels.get(raw) };
  const m = /^([A-Za-z_][A-Za-z0-9_]*)\s*([+-])\s*(\d+|\$[0-9a-fA-F]+)$/.exec(raw);
  if (m) {
    if (!has(labels, m[1])) return failure();
    const off = m[3][0] === '$' ? parseInt(m[3].slice(1), 16) : parseInt(m[3], 10);
    const v = labels.get(m[1]) + (m[2] === '+' ? off : -off);
    return { ok: true, value: ((v % 65536) + 65536) % 65536 };
  }
  const text = dropHash(raw.trim()).trim();
  if (text === '') return failure();
  if (text[0] === '<' || text[0] === '>') {
    const v = readByteSelector(text.slice(1).trim(), labels, base);
    if (v === null || v === undefined || !Number.isFinite(v)) return failure();
    return { ok: true, value: text[0] === '<' ? lowByte(v) : highByte(v) };
  }
  let v = parseNumberByBase(text, base);
  if (v === null && has(labels, text)) v = labels.get(text);
  if (v === null) v = evaluateExpression(text, nameVariantResolver(labels));
  if (v === null || !Number.isFinite(v)) return failure();
  return { ok: true, value: v };
}

export function resolveRelativeOperand(block, address, labels) {
  const raw = String(block?.rawOperand ?? '').trim();
  const mnemonic = block?.mnemonic ?? '';
  if (raw === '*') return { ok: true, value: 0xFE };
  const fromTarget = (target, key, params) => {
    const off = target - (address + 2);
    if (off < -128 || off > 127) return { ok: false, error: tf(key, params) };
    return { ok: true, value: off & 0xFF };
  };
  if (raw !== '' && has(labels, raw)) return fromTarget(labels.get(raw), 'branchLabelTooFar', { label: raw, mnemonic });
  const n = parseNumberByBase(raw, block?.base || 'hex');
  if (n === null) return { ok: false, error: tf('branchOperandInvalid', { mnemonic }) };
  if (n >= -128 && n <= 127) return { ok: true, value: n & 0xFF };
  return fromTarget(n, 'branchTargetOutOfRange', { mnemonic });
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
