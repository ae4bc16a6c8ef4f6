// The expressions of other assemblers' sources, read while a source is
// imported: numbers, names, "*", character constants, the arithmetic and
// bit operators, low and high byte, and the comparisons of conditions. The
// import decides with it what the source's assembler decides while reading
// (a constant's value, a zero-page operand, the branch of a condition); the
// blocks keep their own expressions where labels are involved.

const NAME_START = /[A-Za-z_.@]/;
const NAME_PART = /[A-Za-z0-9_]/;
const HEX = /\$([0-9a-fA-F]+)(?![A-Za-z0-9_])/y;
const HEX_0X = /0[xX]([0-9a-fA-F]+)(?![A-Za-z0-9_])/y;
const BIN = /%([01.#]+)(?![A-Za-z0-9_])/y;
const OCT = /&([0-7]+)(?![A-Za-z0-9_])/y;
const DEC = /\d+(?![A-Za-z0-9_.])/y;
const CHAR = /(["'])([^"'\\])\1/y;
const PAIR = /<<|>>|<=|>=|<>|!=|==|&&|\|\||\*\*/y;
const WORD_OPERATORS = { and: '&', or: '|', xor: '^^', div: '//', mod: '%', not: '~' };

/**
 * The tokens of an expression, or null for text the import does not read.
 * `acme` picks that assembler's meaning of "^": the power, read as "**".
 */
export function tokenize(text, { acme = false, charCode = (c) => c.codePointAt(0) } = {}) {
  const tokens = [];
  const s = String(text ?? '');
  let i = 0;
  const prevIsValue = () => {
    const p = tokens[tokens.length - 1];
    return p !== undefined && (p.t === 'num' || p.t === 'name' || p.t === 'pc' || p.v === ')');
  };
  const at = (re) => {
    re.lastIndex = i;
    return re.exec(s);
  };
  while (i < s.length) {
    const c = s[i];
    if (c === ' ' || c === '\t') { i++; continue; }
    let m;
    if ((m = at(HEX))) { tokens.push({ t: 'num', v: parseInt(m[1], 16), text: m[0] }); i += m[0].length; continue; }
    if ((m = at(HEX_0X))) { tokens.push({ t: 'num', v: parseInt(m[1], 16), text: m[0] }); i += m[0].length; continue; }
    if (c === '%' && !prevIsValue() && (m = at(BIN))) {
      tokens.push({ t: 'num', v: parseInt(m[1].replace(/\./g, '0').replace(/#/g, '1'), 2), text: m[0] });
      i += m[0].length;
      continue;
    }
    if (acme && c === '&' && !prevIsValue() && (m = at(OCT))) { tokens.push({ t: 'num', v: parseInt(m[1], 8), text: m[0] }); i += m[0].length; continue; }
    if ((m = at(DEC))) { tokens.push({ t: 'num', v: parseInt(m[0], 10), text: m[0] }); i += m[0].length; continue; }
    if ((m = at(CHAR))) {
      const code = charCode(m[2]);
      if (code === null || code === undefined) return null;
      tokens.push({ t: 'num', v: code, text: m[0], char: true });
      i += m[0].length;
      continue;
    }
    if (NAME_START.test(c)) {
      let j = i + 1;
      while (j < s.length && NAME_PART.test(s[j])) j++;
      // 64tass: a name inside a named block or procedure, reached through its name (`blk.v`)
      while (!acme && s[j] === '.' && /[A-Za-z_]/.test(s[j + 1] ?? '')) for (j++; j < s.length && NAME_PART.test(s[j]); j++);
      const word = s.slice(i, j);
      if (word === '.' || word === '@') return null;
      const op = WORD_OPERATORS[word.toLowerCase()];
      if (op && acme) tokens.push({ t: 'op', v: op });
      else tokens.push({ t: 'name', v: word });
      i = j;
      continue;
    }
    if (c === '*' && !prevIsValue() && s[i + 1] !== '*') { tokens.push({ t: 'pc', v: '*', at: i }); i++; continue; }
    if ((m = at(PAIR))) { tokens.push({ t: 'op', v: m[0] }); i += 2; continue; }
    if ('+-*/%&|^~!<>=()'.includes(c) || (c === '`' && !acme)) {
      if (c === '^' && acme) { tokens.push({ t: 'op', v: '**', acme: true }); i++; continue; }
      // ACME's "!" is the bitwise complement, not a logical not
      tokens.push({ t: 'op', v: c === '!' && acme ? '~' : c });
      i++;
      continue;
    }
    return null;
  }
  return tokens;
}

/** Whether a token list holds ACME's power "^", which the blocks' own "^" (exclusive or) does not mean. */
export const hasAcmePower = (tokens) => Boolean(tokens?.some((k) => k.t === 'op' && k.acme && k.v === '**'));

/**
 * ACME's power: whole numbers of 64 bits, which wrap past the top (`2^64` is
 * 0); a negative exponent is an error there. A result these numbers do not
 * hold exactly is not worked out.
 */
function acmePower(base, exponent) {
  if (exponent < 0) throw new Error('exponent');
  // by squaring, each step cut to 64 bits: a huge exponent takes few steps
  let result = 1n;
  let b = BigInt.asUintN(64, BigInt(base));
  for (let e = BigInt(exponent); e > 0n; e >>= 1n) {
    if (e & 1n) result = BigInt.asUintN(64, result * b);
    b = BigInt.asUintN(64, b * b);
  }
  const v = Number(BigInt.asIntN(64, result));
  if (!Number.isSafeInteger(v)) throw new Error('range');
  return v;
}

/** Whether a token list holds "*", a name of the given set, or anything not a number. */
export const tokenNames = (tokens) => tokens.filter((k) => k.t === 'name').map((k) => k.v);

// binary operators, loosest first
const LEVELS = [
  ['||'], ['&&'], ['|'], ['^^', '^'], ['&'], ['=', '==', '!=', '<>'], ['<', '>', '<=', '>='], ['<<', '>>'], ['+', '-'], ['*', '/', '//', '%'], ['**'],
];

class Unknown extends Error {}

/**
 * The binary operators of `levels` (loosest first) over `operand`, each
 * pair joined by `combine(op, left, right)`; `next()` takes the next token.
 * Returns {binary, group}: `group` reads the rest of "( expression )" once
 * its "(" is taken.
 */
function operatorReader(levels, peek, next, operand, combine) {
  const binary = (level) => {
    if (level >= levels.length) return operand();
    let left = binary(level + 1);
    while (peek()?.t === 'op' && levels[level].includes(peek().v)) {
      const op = next().v;
      left = combine(op, left, binary(level + 1));
    }
    return left;
  };
  const group = () => {
    const v = binary(0);
    if (peek()?.t !== 'op' || next().v !== ')') throw new Error('paren');
    return v;
  };
  return { binary, group };
}

/**
 * The value of a token list: `lookup(name)` gives a number, or undefined for
 * a name without a known value (a label); `pc` is the current address or
 * undefined. Integer arithmetic as the assemblers do it. Returns
 * {value} or {unknown: true} (a name or "*" without a value) or {error: true}.
 */
export function evaluate(tokens, lookup, pc) {
  let i = 0;
  let unknown = false;
  const peek = () => tokens[i];
  const isOp = (v) => peek()?.t === 'op' && peek().v === v;
  function unary() {
    const k = peek();
    if (!k) throw new Error('end');
    if (k.t === 'op' && ['-', '+', '~', '!', '<', '>', '`'].includes(k.v)) {
      i++;
      const v = unary();
      switch (k.v) {
        case '-': return -v;
        case '+': return v;
        case '~': return ~v;
        case '!': return v ? 0 : 1;
        case '<': return v & 0xFF;
        case '`': return (v >> 16) & 0xFF;
        default: return (v >> 8) & 0xFF;
      }
    }
    return power();
  }
  function power() {
    const base = primary();
    if (isOp('**')) {
      const { acme } = tokens[i++];
      const e = unary();
      if (acme) return unknown ? 0 : acmePower(base, e);
      return e < 0 ? 0 : Math.trunc(base ** e);
    }
    return base;
  }
  function primary() {
    const k = tokens[i++];
    if (!k) throw new Error('end');
    if (k.t === 'num') return k.v;
    if (k.t === 'pc') {
      if (pc === undefined) { unknown = true; return 0; }
      return pc;
    }
    if (k.t === 'name') {
      const fn = k.v.toLowerCase();
      if ((fn === 'lo' || fn === 'hi' || fn === '<' || fn === '>') && isOp('(')) {
        const v = primary();
        return fn === 'lo' ? v & 0xFF : (v >> 8) & 0xFF;
      }
      const v = lookup(k.v);
      if (v === undefined) { unknown = true; return 0; }
      if (v === null) throw new Unknown(k.v);
      return v;
    }
    if (k.t === 'op' && k.v === '(') return group();
    throw new Error('token');
  }
  const { binary, group } = operatorReader(LEVELS, peek, () => tokens[i++], unary, apply);
  function apply(op, a, b) {
    switch (op) {
      case '+': return a + b;
      case '-': return a - b;
      case '*': return a * b;
      case '/': case '//':
        if (b === 0) { if (unknown) return 0; throw new Error('div'); }
        return Math.trunc(a / b);
      case '%':
        if (b === 0) { if (unknown) return 0; throw new Error('div'); }
        return a % b;
      case '&': return a & b;
      case '|': return a | b;
      case '^': case '^^': return a ^ b;
      case '<<': return a << b;
      case '>>': return a >> b;
      case '=': case '==': return a === b ? 1 : 0;
      case '!=': case '<>': return a !== b ? 1 : 0;
      case '<': return a < b ? 1 : 0;
      case '>': return a > b ? 1 : 0;
      case '<=': return a <= b ? 1 : 0;
      case '>=': return a >= b ? 1 : 0;
      case '&&': return a && b ? 1 : 0;
      case '||': return a || b ? 1 : 0;
      default: throw new Error('op');
    }
  }
  try {
    if (!tokens || tokens.length === 0) return { error: true };
    const value = binary(0);
    if (i !== tokens.length) return { error: true };
    return unknown ? { unknown: true } : { value };
  } catch (e) {
    if (e instanceof Unknown) return { undefinedName: e.message };
    return { error: true };
  }
}

const BLOCK_LEVELS = [['|'], ['^^', '^'], ['&'], ['<<', '>>'], ['+', '-'], ['*', '/', '//', '%']];
const ANY = [-Infinity, Infinity];

/** The least and greatest value an operation can give, from those of its two sides. */
function bounds(op, [a, b], [c, d]) {
  const known = c === d;
  switch (op) {
    case '+': return [a + c, b + d];
    case '-': return [a - d, b - c];
    case '*': {
      const p = [a * c, a * d, b * c, b * d].map((v) => (Number.isNaN(v) ? 0 : v));
      return [Math.min(...p), Math.max(...p)];
    }
    case '/': case '//':
      return known && c > 0 ? [Math.trunc(a / c), Math.trunc(b / c)] : ANY;
    case '%':
      if (!known || c === 0) return ANY;
      return a >= 0 ? [0, Math.min(b, Math.abs(c) - 1)] : [-(Math.abs(c) - 1), Math.abs(c) - 1];
    case '&':
      if (a >= 0 && c >= 0) return [0, Math.min(b, d)];
      return known && c >= 0 ? [0, c] : ANY;
    default: return ANY;
  }
}

/**
 * An expression of numbers, names and arithmetic written in the blocks' own
 * language, every operation in parentheses, with the meaning the token list
 * has for the source's assembler: a division keeps the whole number (the
 * blocks divide exactly, the assemblers do not). `name(n)` gives
 * {text, lo, hi}: the name a block holds and the least and greatest value it
 * can have. Returns {text, lo, hi}, the bounds of the whole; null for what
 * this does not write: "*", comparisons, powers, low and high byte and the
 * logical operators.
 */
export function blockText(tokens, name) {
  let i = 0;
  const peek = () => tokens[i];
  const isOp = (v) => peek()?.t === 'op' && peek().v === v;
  function primary() {
    const k = tokens[i++];
    if (!k) throw new Error('end');
    if (k.t === 'num') return { text: `$${k.v.toString(16).toUpperCase()}`, lo: k.v, hi: k.v };
    if (k.t === 'name' && !isOp('(')) return name(k.v);
    if (k.t === 'op' && k.v === '-') {
      const v = primary();
      return { text: `(-${v.text})`, lo: -v.hi, hi: -v.lo };
    }
    if (k.t === 'op' && k.v === '(') return group();
    throw new Error('token');
  }
  function combine(op, left, right) {
    let text;
    if (op === '/' || op === '//') text = `((${left.text}/${right.text})|0)`;
    else if (op === '^^' || op === '^') text = `(${left.text}^${right.text})`;
    // "%" before a number would be read as a binary number
    else text = `(${left.text}${op}(${right.text}))`;
    const [lo, hi] = bounds(op, [left.lo, left.hi], [right.lo, right.hi]);
    return { text, lo, hi };
  }
  const { binary, group } = operatorReader(BLOCK_LEVELS, peek, () => tokens[i++], primary, combine);
  try {
    if (!tokens || tokens.length === 0) return null;
    const v = binary(0);
    return i === tokens.length ? v : null;
  } catch {
    return null;
  }
}
