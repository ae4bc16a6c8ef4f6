// The macros of a foreign source, as the import reads them: the head of an
// ACME or 64tass macro definition, 64tass's textual parameters in a body's
// lines, and the text each argument of a call is given in, so that the
// macro's blocks expand to the bytes the source's assembler makes. Pure.

import { opcodeMap, isOpcodeMnemonic } from '../model/catalogue.js';
import { evaluateExpression } from '../asm/expression.js';
import { buildOperandPreview } from '../asm/operands.js';
import { readInstructionOperand, decorateOperand } from '../asm/import-instruction.js';
import { BRANCH_IMPORT_SET, replaceWholeWord } from '../asm/layout.js';

/**
 * The parameters of `!macro name .a, ~.b {`: [{name, ref}] (the name as
 * written, with its dot), or null when one is not a local name. `any`
 * takes the other names ACME takes too, each marked `written`: `@a`, local
 * to the call as `.a` is, and a global name (`global`), which each call sets.
 */
export function acmeMacroParams(text, any = false) {
  const list = String(text ?? '').trim();
  if (list === '') return [];
  const params = [];
  for (const piece of list.split(',')) {
    const m = (any ? /^(~?)\s*([.@]?[A-Za-z_][A-Za-z0-9_]*)$/ : /^(~?)\s*(\.[A-Za-z_][A-Za-z0-9_]*)$/).exec(piece.trim());
    if (!m) return null;
    const param = { name: m[2], ref: m[1] === '~' };
    if (m[2][0] !== '.') Object.assign(param, { written: true, global: m[2][0] !== '@' });
    params.push(param);
  }
  return params;
}

/**
 * The parameters of `name .macro a, b = 1`: [{name, value}], `value` the
 * text a call that leaves the parameter out or empty gives it (null for
 * none); null when one is no name.
 */
export function tassMacroParams(text) {
  const list = String(text ?? '').trim();
  if (list === '') return [];
  const params = [];
  for (const piece of list.split(',')) {
    const m = /^([A-Za-z_][A-Za-z0-9_]*)(?:\s*=\s*(\S.*))?$/.exec(piece.trim());
    if (!m) return null;
    params.push({ name: m[1], value: m[2]?.trim() ?? null });
  }
  return params;
}

// a 64tass parameter in a body: \name, \{name}, \1 to \9, \@ (the call's own number)
const TASS_PARAM = /\\(?:\{([A-Za-z_][A-Za-z0-9_]*)\}|([1-9])|(@)|([A-Za-z_][A-Za-z0-9_]*))/y;

/** The numbered parameters a 64tass body names (\1 ...): the highest number, 0 for none. */
export function tassNumberedCount(codes) {
  let most = 0;
  for (const code of codes) for (const m of code.matchAll(new RegExp(TASS_PARAM.source, 'g'))) if (m[2]) most = Math.max(most, Number(m[2]));
  return most;
}

/**
 * A 64tass body line with each parameter replaced by the name `nameOf`
 * gives it (`nameOf(written)`: the name for "p" or "1", or null when the
 * macro has no such parameter); "\@" right after a name is left out, as
 * the blocks give each call's labels their own suffix. {code} or {error}:
 * "text" for a parameter inside quotes or joined to a name, "unknown" for a
 * parameter the macro does not have.
 */
export function tassBodyCode(code, nameOf) {
  let error = null;
  let quote = '';
  let out = '';
  for (let i = 0; i < code.length; i++) {
    const ch = code[i];
    if (quote) {
      if (ch === quote) quote = '';
      else if (ch === '\\') error ??= 'text';
      out += ch;
      continue;
    }
    if (ch === '"' || ch === "'") { quote = ch; out += ch; continue; }
    if (ch !== '\\') { out += ch; continue; }
    TASS_PARAM.lastIndex = i;
    const m = TASS_PARAM.exec(code);
    if (!m) { error ??= 'text'; out += ch; continue; }
    i += m[0].length - 1;
    const before = out.length ? out[out.length - 1] : '';
    const after = code[i + 1] ?? '';
    if (m[3]) {
      // a label made unique per call: the blocks' own local suffix does that
      if (!/[A-Za-z0-9_]/.test(before)) error ??= 'text';
      continue;
    }
    const name = nameOf(m[1] ?? m[2] ?? m[4]);
    if (name === null) { error ??= 'unknown'; continue; }
    // a parameter that is part of a longer name, or names the line's label, builds a name the blocks cannot
    if (out.trim() === '' || /[A-Za-z0-9_]/.test(before) || (m[1] === undefined && m[2] === undefined ? false : /[A-Za-z0-9_]/.test(after))) error ??= 'text';
    out += name;
  }
  return error ? { error } : { code: out };
}

// ---------------------------------------------------------------- the arguments of a call

const ZERO_PAGE_OF = { absolute: 'zeroPage', absoluteX: 'zeroPageX', absoluteY: 'zeroPageY', zeroPage: 'zeroPage', zeroPageX: 'zeroPageX', zeroPageY: 'zeroPageY' };
const ABSOLUTE_OF = { zeroPage: 'absolute', zeroPageX: 'absoluteX', zeroPageY: 'absoluteY', absolute: 'absolute', absoluteX: 'absoluteX', absoluteY: 'absoluteY' };
const WORD_CHARS = /[A-Za-z0-9_]+/g;

// a stand-in value for a label, whose address the import does not know: the same for the same name
function standIn(name) {
  let h = 0;
  for (let i = 0; i < name.length; i++) h = (h * 31 + name.charCodeAt(i)) & 0x3FFF;
  return 0x1000 + h * 3 + 1;
}

/** 64tass's low and high byte take all that follows them: `>tab-1` is `>(tab-1)`. */
function byteOfAllThatFollows(text) {
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if ((ch !== '<' && ch !== '>') || /[<>=]/.test(text[i + 1] ?? '') || /[<>]/.test(text[i - 1] ?? '')) continue;
    const before = text.slice(0, i).trimEnd();
    if (before !== '' && !/[-+*/&|^(,#~!]$/.test(before)) continue;
    return `${text.slice(0, i + 1)}(${byteOfAllThatFollows(text.slice(i + 1))})`;
  }
  return text;
}

const substituted = (text, texts) => texts.reduce((s, [name, arg]) => replaceWholeWord(s, name, arg), String(text ?? ''));
const itemsOf = (text) => String(text ?? '').split(',');
const withoutWidth = (text) => text.replace(/^@b\s+/, '');

/**
 * Picks, for each argument of one call, the first of its candidate texts
 * with which the macro's blocks expand as the source's assembler builds the
 * call: each operand and data item the same value, each instruction the same
 * width (zero page where the assembler picks it). Returns the texts, or
 * {failed: k}, the index of the first argument no candidate gives.
 *
 * `macro`: {params (the blocks' parameter names), body (the body's blocks)};
 * `args`: per parameter {candidates, value (a number when known), wide
 * (written four digits wide, which ACME keeps absolute), text (as written,
 * in the blocks' notation)}; `consts`: name ->
 * value of the source's constants; `textual`: the assembler puts the
 * argument's text in place (64tass) rather than its value (ACME).
 */
export function chooseArguments(macro, args, consts, textual) {
  const { params, body } = macro;
  const forbidden = new Set([...params, ...body.filter((b) => b.isLabel).map((b) => b.labelName)]);
  const uses = params.map((p) => body.filter((b) => b.rawOperand && new RegExp(`(?<![A-Za-z0-9_])${p}(?![A-Za-z0-9_])`).test(b.rawOperand)));
  const chosen = args.map((a) => a.candidates[0]);
  for (let k = 0; k < params.length; k++) {
    const fits = (text) => {
      if ((text.match(WORD_CHARS) || []).some((w) => forbidden.has(w))) return false;
      const texts = params.map((p, j) => [p, j === k ? text : chosen[j]]);
      return uses[k].every((b) => sameBuild(b, texts, args, params, consts, textual));
    };
    const pick = args[k].candidates.find(fits);
    if (pick === undefined) return { failed: k };
    chosen[k] = pick;
  }
  return chosen;
}

/** Whether a body block, its parameters given `texts`, builds as the source's assembler builds it. */
function sameBuild(b, texts, args, params, consts, textual) {
  const known = (name) => (Object.hasOwn(consts, name) ? consts[name] : undefined);
  const guess = (name) => known(name) ?? standIn(name);
  const argValue = (j, lookup) => args[j].value ?? evaluateExpression(withoutWidth(texts[j][1]), lookup);
  // the value an item has when the assembler builds it, with labels at stand-in addresses (`lookup`) or unknown
  const expected = (item, lookup) => {
    if (textual) return evaluateExpression(byteOfAllThatFollows(substituted(item, texts.map(([p], j) => [p, args[j].text ?? withoutWidth(texts[j][1])]))), lookup);
    return evaluateExpression(item, (name) => {
      const j = params.indexOf(name);
      return j >= 0 ? argValue(j, lookup) ?? undefined : lookup(name);
    });
  };
  const got = (item) => evaluateExpression(withoutWidth(substituted(item, texts)), guess);
  const isInstruction = isOpcodeMnemonic(b.mnemonic) && !b.isComment;
  const items = isInstruction ? [b.rawOperand] : itemsOf(b.rawOperand);
  for (const item of items) {
    const want = expected(item, guess);
    if (want !== null && want !== got(item)) return false;
  }
  if (!isInstruction || BRANCH_IMPORT_SET.includes(b.mnemonic)) return true;
  // an argument written four digits wide, which ACME keeps a word
  const wide = texts.some(([p], j) => args[j].wide && new RegExp(`(?<![A-Za-z0-9_])${p}(?![A-Za-z0-9_])`).test(b.rawOperand));
  if (b.addressingMode === 'indirectX' || b.addressingMode === 'indirectY') {
    // a pointer in the zero page: a known address above it is refused by the assembler
    const value = expected(b.rawOperand, known);
    if (wide || (value !== null && (value < 0 || value > 0xFF))) return false;
  }
  if (b.addressingMode === 'immediate') {
    // a known value that does not fit a byte, which the assembler refuses (ACME takes one down to -128)
    const value = expected(b.rawOperand, known);
    if (wide || (value !== null && (value < (textual ? 0 : -128) || value > 0xFF))) return false;
  }
  const read = readInstructionOperand(b.mnemonic, decorateOperand(b.addressingMode, substituted(b.rawOperand, texts)), BRANCH_IMPORT_SET, true);
  if (buildOperandPreview(read.addressingMode, read.rawOperand, read.base).error) return false;
  if (!ZERO_PAGE_OF[b.addressingMode]) return read.addressingMode === b.addressingMode;
  // the width: zero page where the value is known when the line is built and fits a byte
  const value = expected(b.rawOperand, known);
  const zeroPage = value !== null && value >= 0 && value <= 0xFF && !wide && opcodeMap[b.mnemonic]?.[ZERO_PAGE_OF[b.addressingMode]] !== undefined;
  return read.addressingMode === (zeroPage ? ZERO_PAGE_OF[b.addressingMode] : ABSOLUTE_OF[b.addressingMode]);
}
