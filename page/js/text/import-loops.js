// Repeat loops of a foreign source, written out pass by pass before the
// source is read: ACME's `!for`, 64tass's `.rept`, `.for` and their scoped
// forms `.brept` and `.bfor`. The blocks hold no loop of this kind, so the
// import gives the body once per pass, the loop variable put in as a number,
// which builds the bytes the assembler makes. A loop whose passes the import
// cannot settle (a label, a value defined further down, a macro's parameter),
// one that would write out too much, or one whose body the assembler refuses
// to repeat (a label defined on every pass) is left as it stands: the reader
// then refuses its line with the reason kept here. Pure: lines in, lines out.

import { tf } from '../shell/i18n-lookup.js';
import { opcodeMap } from '../model/catalogue.js';
import { tokenize, evaluate } from './foreign-expr.js';
import { PROGRAM_MAX_BLOCKS } from './limits.js';

// the most lines all loops of a source may write out (and the most passes of one loop): no more than a program holds blocks
export const LOOP_MAX_LINES = PROGRAM_MAX_BLOCKS;

const NAME = '[.@]?[A-Za-z_][A-Za-z0-9_]*';
const ACME_FOR = new RegExp(`^(?:(${NAME}:?|[-+]+)\\s+)?!for\\s+(${NAME})\\s*,(.*?)\\{(.*)$`, 'i');
const TASS_LOOP = /^(?:([A-Za-z_][A-Za-z0-9_]*):?\s+)?\.(rept|brept|for|bfor)\b\s*(.*)$/i;
const TASS_OPENS = /^(?:[A-Za-z_][A-Za-z0-9_]*:?\s+)?\.(?:rept|brept|for|bfor|while|bwhile)\b/i;
const TASS_CLOSES = /^\.(next|endrept|endfor|endwhile)$/i;
const TASS_CLOSER = { rept: /^\.(?:next|endrept)$/i, brept: /^\.(?:next|endrept)$/i, for: /^\.(?:next|endfor)$/i, bfor: /^\.(?:next|endfor)$/i };
const ASSIGNMENT = new RegExp(`^(?:!set\\s+)?(${NAME})\\s*(?:=|:=|\\.equ\\s|\\.var\\s|equ\\s)\\s*(.*)$`, 'i');
// what a body may not hold more than once: a macro's definition, the end of the source
const NOT_REPEATED_ACME = /^(!(?:macro|eof|endoffile))\b/i;
const NOT_REPEATED_TASS = /^(?:[A-Za-z_][A-Za-z0-9_]*:?\s+)?(\.(?:macro|segment|function|end))\b/i;

const isMnemonic = (w) => Object.hasOwn(opcodeMap, String(w).toUpperCase());
const unquoted = (code) => code.replace(/"[^"]*"?|'[^']*'?/g, '""');

// one piece of a list: quoted texts, parentheses (two deep) and anything but a comma
const PIECE = /(?:"[^"]*"|'[^']*'|\((?:[^()]|\([^()]*\))*\)|[^,"'()])+/g;

/** Pieces of a list split at commas outside quotes and parentheses; none where they do not close. */
export function splitArgs(text) {
  const pieces = text.match(PIECE) || [];
  return pieces.join(',') === text ? pieces.map((p) => p.trim()) : [];
}

/**
 * The lines of a source with its repeat loops written out: {lines, settle}.
 * `lines` are the reader's lines ({code, commentText, commentPrefix} and
 * where they come from); `acme` says whose source it is. A written-out line
 * keeps the line it was written from (`own`, or `from` in an included file),
 * so that an error names that line, and carries `blockLine`, the line of the
 * outermost loop, where its blocks stand in the text editor. `settle(reader)`,
 * once the reader's first pass is done, gives each refused loop its reason
 * and adds the notice of the loops written out.
 */
export function unrollLoops(lines, acme) {
  if (!lines.some((l) => (acme ? /!for\b/i : /\.b?(?:rept|for)\b/i).test(l.code))) return { lines, settle: () => {} };
  const source = lines;
  // every line says which line of the source it stands for (kept only where a loop is written out)
  lines = source.map((line, j) => (line.from || line.own !== undefined ? line : { ...line, own: j, ownAdded: true }));
  const own = (line) => line.from?.at ?? line.own;
  const consts = constantsOf(lines, acme);
  const out = [];
  const unrolled = [];
  const budget = { left: LOOP_MAX_LINES };
  let k = 0;
  while (k < lines.length) {
    const loop = loopAt(lines, k, acme);
    if (!loop) { out.push(lines[k]); k++; continue; }
    const made = writeOut(loop, lines, acme, (name) => consts(name, k), own(lines[k]), budget, unrolled);
    if (made.refused) {
      // left as it stands: the reader refuses its first line, with this reason
      out.push(...refusedLoop(loop, lines, made.refused, acme));
    } else out.push(...made.lines);
    k = loop.end + 1;
  }
  if (!unrolled.length) {
    // the reading's line numbers are the source's: its lines stay as they were, a refused loop's marked
    const kept = out.map((line) => (line.ownAdded ? withoutOwn(line) : line));
    return { lines: kept, settle: settleRefusals() };
  }
  const settle = (reader) => {
    settleRefusals()(reader);
    // the lines' numbers are no longer the reading's: the reader counts them as it does those of included files
    reader.hasIncludes = true;
    const at = [...new Set(unrolled)].sort((a, b) => a - b);
    reader.notes.push({ line: at[0] + 1, text: tf('importLoopsUnrolled', { lines: at.map((n) => n + 1).join(', ') }) });
    // a line of a loop's body refused on several passes is one problem: the first pass's
    onlyOnce(reader, new Set(out.filter((l) => l.blockLine !== undefined && !l.from).map((l) => l.own + 1)));
  };
  return { lines: out, settle };
}

function withoutOwn(line) {
  const copy = { ...line };
  delete copy.own;
  delete copy.ownAdded;
  return copy;
}

// what the reader's first pass knows of a line it only went past
const PLAIN_INFO = new Set(['state', 'skip', 'encoding']);

/** The refused loops' reasons, put on their first lines where the reader refuses them (a loop in a branch not taken stays unread, not refused). */
function settleRefusals() {
  return (reader) => {
    // the reader's lines: the calls of macros written out since stand among them
    reader.lines.forEach((line, k) => {
      const info = reader.info[k];
      if (!line.loopRefusal || !info) return;
      if (info.error) info.error = tf(line.loopRefusal.key, { line: k + 1, ...line.loopRefusal.params });
      // left as the first pass found it, without an error: the loop stands where nothing is assembled
      else if (Object.keys(info).every((key) => PLAIN_INFO.has(key))) info.skip = true;
    });
  };
}

/** The problems of the reader's readings, each told once, and one for each line of `bodies`, the lines of loops' bodies. */
function onlyOnce(reader, bodies) {
  const build = reader.build;
  reader.build = function* built(perStep) {
    const r = yield* build.call(reader, perStep);
    const seen = new Set();
    r.problems = r.problems.filter((p) => {
      const key = bodies.has(p.line) ? `${p.line}` : `${p.line}\u0000${p.text}`;
      if (seen.has(key)) return false;
      seen.add(key);
      return true;
    });
    return r;
  };
}

/**
 * The value of a constant `name` as the loop on line `at` sees it: set once
 * in the whole source to a value of numbers and such constants, for ACME
 * above that line (64tass reads the source again until the values settle);
 * undefined otherwise.
 */
function constantsOf(lines, acme) {
  const defs = new Map();
  lines.forEach((line, index) => {
    const m = ASSIGNMENT.exec(line.code);
    if (!m || m[2].trim() === '*') return;
    const key = acme ? m[1] : m[1].toLowerCase();
    if (!defs.has(key)) defs.set(key, []);
    defs.get(key).push({ expr: m[2].trim(), index });
  });
  const valueOf = (name, at, seen = new Set()) => {
    const key = acme ? name : name.toLowerCase();
    const list = defs.get(key);
    if (!list || list.length !== 1 || (acme && list[0].index >= at) || seen.has(key)) return undefined;
    seen.add(key);
    const v = evaluateWith(list[0].expr, acme, (n) => valueOf(n, list[0].index, seen));
    seen.delete(key);
    return v;
  };
  return valueOf;
}

/** The value of an expression with `lookup` for its names; undefined where any name has none. */
function evaluateWith(text, acme, lookup) {
  const tokens = tokenize(text, { acme });
  // (a character's code depends on the text encoding where the line stands)
  if (!tokens || tokens.some((t) => t.t === 'pc' || t.char)) return undefined;
  const r = evaluate(tokens, (name) => lookup(name));
  return Number.isInteger(r.value) ? r.value : undefined;
}

/**
 * The loop that opens on line `k`: {kind, word, label, variable, args, body,
 * end}, `body` the lines between its first and last line (or the one line
 * of ACME's `!for … { … }` on one line), `end` the index of its last line;
 * null when no loop opens there or its end is not found.
 */
function loopAt(lines, k, acme) {
  const code = lines[k].code;
  if (acme) {
    const m = ACME_FOR.exec(code);
    if (!m) return null;
    const rest = m[4].trim();
    const base = { kind: 'for', word: '!for', label: m[1] ?? null, variable: m[2], args: splitArgs(m[3].trim()) };
    if (rest !== '') {
      // the one-line form: !for i, 0, 7 { !byte i }
      if (!rest.endsWith('}') || /[{}]/.test(unquoted(rest.slice(0, -1)))) return null;
      return { ...base, body: [{ ...lines[k], code: rest.slice(0, -1).trim(), commentText: '', commentPrefix: '' }], start: k, end: k, oneLine: true };
    }
    let depth = 1;
    for (let j = k + 1; j < lines.length; j++) {
      const c = unquoted(lines[j].code);
      depth += (c.match(/\{/g) || []).length - (c.match(/\}/g) || []).length;
      if (depth <= 0) return depth === 0 && lines[j].code === '}' ? { ...base, body: lines.slice(k + 1, j), start: k, end: j } : null;
    }
    return null;
  }
  const m = TASS_LOOP.exec(code);
  if (!m) return null;
  const kind = m[2].toLowerCase();
  let depth = 1;
  for (let j = k + 1; j < lines.length; j++) {
    const c = lines[j].code;
    if (TASS_OPENS.test(c)) depth++;
    else if (TASS_CLOSES.test(c) && --depth === 0) {
      if (!TASS_CLOSER[kind].test(c)) return null;
      return { kind, word: `.${kind}`, label: m[1] ?? null, args: m[3].trim(), body: lines.slice(k + 1, j), start: k, end: j };
    }
  }
  return null;
}

/** The values the loop variable takes, one a pass ([undefined, …] for a count), or {refused}. */
function passesOf(loop, acme, known) {
  const unsettled = { refused: { key: 'importLoopUnsettled', params: { form: loop.word } } };
  const tooMany = { refused: { key: 'importLoopTooLong', params: { form: loop.word, max: LOOP_MAX_LINES } } };
  if (acme) {
    const values = loop.args.map((a) => evaluateWith(a, true, known));
    if (loop.args.length < 1 || loop.args.length > 2 || values.some((v) => v === undefined)) return unsettled;
    // the old form counts from 1 to its one value
    const [from, to] = values.length === 1 ? [1, values[0]] : values;
    if (values.length === 1 && to < 1) return [];
    if (Math.abs(to - from) + 1 > LOOP_MAX_LINES) return tooMany;
    const step = to >= from ? 1 : -1;
    return Array.from({ length: Math.abs(to - from) + 1 }, (_, n) => from + n * step);
  }
  if (loop.kind === 'rept' || loop.kind === 'brept') {
    const count = evaluateWith(loop.args, false, known);
    if (count === undefined || count < 0) return unsettled;
    if (count > LOOP_MAX_LINES) return tooMany;
    return Array.from({ length: count }, () => undefined);
  }
  const over = /^([A-Za-z_][A-Za-z0-9_]*)\s+in\s+(.+)$/i.exec(loop.args);
  if (over) {
    loop.variable = over[1];
    const values = valuesIn(over[2].trim(), known);
    return values === null ? unsettled : values.length > LOOP_MAX_LINES ? tooMany : values;
  }
  // .for NAME = START, CONDITION, NAME += STEP
  const parts = splitArgs(loop.args);
  const init = parts.length === 3 && /^([A-Za-z_][A-Za-z0-9_]*)\s*:?=\s*(.+)$/.exec(parts[0]);
  const step = parts.length === 3 && /^([A-Za-z_][A-Za-z0-9_]*)\s*(\+|-|\*|<<|>>|\||&|:)?=\s*(.+)$/.exec(parts[2]);
  if (!init || !step || init[1].toLowerCase() !== step[1].toLowerCase()) return { refused: { key: 'importNotRead', params: { form: loop.word } } };
  loop.variable = init[1];
  const variable = init[1].toLowerCase();
  let value = evaluateWith(init[2], false, known);
  const values = [];
  for (;;) {
    if (value === undefined) return unsettled;
    const current = value;
    const withVariable = (name) => (name.toLowerCase() === variable ? current : known(name));
    const go = evaluateWith(parts[1], false, withVariable);
    if (go === undefined) return unsettled;
    if (!go) return values;
    if (values.length >= LOOP_MAX_LINES) return tooMany;
    values.push(current);
    const by = evaluateWith(step[3], false, withVariable);
    if (by === undefined) return unsettled;
    value = { '+': current + by, '-': current - by, '*': current * by, '<<': current << by, '>>': current >> by, '|': current | by, '&': current & by }[step[2]] ?? by;
  }
}

/** The values of `range(…)` or of a list in brackets, each known here (one more than a loop may make where there are more); null otherwise (a step of 0 too). */
function valuesIn(text, known) {
  const m = /^range\s*\((.*)\)$/i.exec(text) ?? /^\[(.*)\]$/.exec(text);
  if (!m) return null;
  const values = splitArgs(m[1]).map((a) => evaluateWith(a, false, known));
  if (!values.length || values.some((v) => v === undefined)) return null;
  if (text[0] === '[') return values;
  if (values.length > 3) return null;
  const [from, to, step = 1] = values.length === 1 ? [0, values[0]] : values;
  if (step === 0) return null;
  const out = [];
  for (let v = from; (step > 0 ? v < to : v > to) && out.length <= LOOP_MAX_LINES; v += step) out.push(v);
  return out;
}

/** `code` with the loop variable `name` as the number `value` in its expressions (not in quotes, not as an index register). */
function substitute(code, name, value, acme) {
  const text = value < 0 ? `(${value})` : String(value);
  const escaped = name.replace(/[.@]/g, '\\$&');
  const re = new RegExp(`"[^"]*"|'[^']*'|(?<![\\w.@$\\\\])${escaped}(?![\\w])`, acme ? 'g' : 'gi');
  return code.replace(re, (found, offset) => {
    if (found[0] === '"' || found[0] === "'") return found;
    if (/^[xy]$/i.test(name) && /,\s*$/.test(code.slice(0, offset)) && /^\s*\)?\s*$/.test(code.slice(offset + found.length))) return found;
    return text;
  });
}

/**
 * The lines of a loop left as it stands, its first line carrying why. The
 * reader skips a 64tass body up to the first word that closes one: the
 * loops nested in it stay as comments, so that its own last line closes it.
 */
function refusedLoop(loop, lines, refused, acme) {
  const body = lines.slice(loop.start + 1, loop.end).map((l) => (!acme && (TASS_OPENS.test(l.code) || TASS_CLOSES.test(l.code)) ? asComment(l) : l));
  return [{ ...lines[loop.start], loopRefusal: refused }, ...body, ...(loop.end > loop.start ? [lines[loop.end]] : [])];
}

/** A line that stands only as a comment: the loop's own lines, and a body that makes no pass. */
const asComment = (line) => ({
  ...line, code: '', commentText: line.commentPrefix ? `${line.code} ; ${line.commentText}` : line.code, commentPrefix: ';',
});

/** The name a line of a loop's body defines as a label, or null. */
function labelOf(code, acme) {
  if (ASSIGNMENT.test(code)) return null;
  const m = new RegExp(`^(${NAME})(?::|\\s|$)`).exec(code);
  if (!m) return null;
  const word = m[1];
  if (!acme && word[0] === '.') return null;
  if (acme && word[0] === '!') return null;
  if (word.length === 3 && isMnemonic(word)) return null;
  return word;
}

/**
 * The lines of a loop written out, or {refused}. `known` gives the constants
 * its counts may use; `at` is the source line of the outermost loop;
 * `budget.left` the lines all loops may still write; the first line of each
 * loop written out goes into `unrolled`.
 */
function writeOut(loop, lines, acme, known, at, budget, unrolled) {
  const first = lines[loop.start];
  const passes = passesOf(loop, acme, known);
  if (passes.refused) return passes;
  const body = loop.body;
  const stay = (line) => ({ ...line, blockLine: line.blockLine ?? at });
  const out = [];
  const ownLine = (line) => line.from?.at ?? line.own;
  if (loop.label) out.push(stay({ ...first, code: loop.label, commentText: '', commentPrefix: '' }));
  out.push(stay(asComment(first)));
  if (passes.length === 0) {
    if (!loop.oneLine) out.push(...body.map((l) => stay(asComment(l))), stay(asComment(lines[loop.end])));
    unrolled.push(at);
    return { lines: out };
  }
  const scoped = loop.kind === 'brept' || loop.kind === 'bfor';
  const lastLine = (list) => (list.length ? list[list.length - 1] : first);
  for (let n = 0; n < passes.length; n++) {
    let pass = body.map((line) => (loop.variable && passes[n] !== undefined
      ? { ...line, code: substitute(line.code, loop.variable, passes[n], acme) } : { ...line }));
    // loops inside the body, written out with this pass's value
    const inner = [];
    for (let j = 0; j < pass.length;) {
      const nested = loopAt(pass, j, acme);
      if (!nested) { inner.push(pass[j]); j++; continue; }
      const made = writeOut(nested, pass, acme, known, at, budget, []);
      // too much written out inside: the outer loop is refused with it
      if (made.refused?.key === 'importLoopTooLong') return made;
      // a loop inside that is refused stays as it stands in each pass, where the reader refuses it
      if (made.refused) inner.push(...refusedLoop(nested, pass, made.refused, acme));
      else inner.push(...made.lines);
      j = nested.end + 1;
    }
    pass = inner;
    if (n === 0 && passes.length > 1) {
      const notRepeated = acme ? NOT_REPEATED_ACME : NOT_REPEATED_TASS;
      const bad = pass.find((l) => notRepeated.test(l.code));
      if (bad) return { refused: { key: 'importLoopBody', params: { form: loop.word, what: notRepeated.exec(bad.code)[1], at: ownLine(bad) + 1 } } };
      const again = scoped ? null : repeatedDefinition(pass, acme);
      if (again) return { refused: { key: 'importLoopLabel', params: { form: loop.word, name: again.name, at: ownLine(again.line) + 1 } } };
    }
    budget.left -= pass.length + (scoped ? 2 : 0);
    if (budget.left < 0) return { refused: { key: 'importLoopTooLong', params: { form: loop.word, max: LOOP_MAX_LINES } } };
    // a scoped loop's pass is a block of its own, whose labels are its own
    if (scoped) out.push(stay({ ...first, code: '.block', commentText: '', commentPrefix: '' }));
    out.push(...pass.map(stay));
    if (scoped) out.push(stay({ ...lastLine(pass), code: '.bend', commentText: '', commentPrefix: '' }));
  }
  if (!loop.oneLine) out.push(stay(asComment(lines[loop.end])));
  unrolled.push(at);
  return { lines: out };
}

/**
 * The first label a pass of a body defines that the next pass would define
 * again, as the assembler refuses it: {name, line}; null when there is none.
 * Anonymous labels are each pass's own; so are ACME's zone-local labels
 * after a `!zone` in the body, and 64tass's labels inside a `.block`.
 */
function repeatedDefinition(pass, acme) {
  let zoned = false;
  let depth = 0;
  for (const line of pass) {
    const code = line.code;
    if (acme && /^!(?:zone|zn)\b/i.test(code)) zoned = true;
    if (!acme && /^\.(?:block|proc)\b/i.test(code)) {
      // an unnamed block is a scope of each pass's own
      depth++;
      continue;
    }
    if (!acme && /^\.(?:bend|endblock|pend|endproc)\b/i.test(code)) { depth = Math.max(0, depth - 1); continue; }
    if (depth > 0) continue;
    const name = labelOf(code, acme);
    if (!name) continue;
    if (acme && zoned && name[0] === '.') continue;
    return { name, line };
  }
  return null;
}
