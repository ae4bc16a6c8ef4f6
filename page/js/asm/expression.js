// The expression language of operands and macro fields: numbers in every
// form, names, the operators and functions; a text is read to a number or
// refused, never thrown on.

import { tf } from '../shell/i18n-lookup.js';
import { dropHash, HEX_DIGITS } from './numbers.js';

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
const SPACE = /\s/;
const DIGIT = /[0-9]/;
const HEX_DIGIT = /[0-9a-fA-F]/;
const NAME_START = /[A-Za-z_]/;
const FUNCS_ANY_CASE = ['round', 'sin', 'cos', 'max', 'min', 'abs'];

/** The function a name calls in an expression (lower case for those read in any case), or null. */
export function reservedFunction(name) {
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
    return id && !HEX_DIGITS.test(id) ? id : null;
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
