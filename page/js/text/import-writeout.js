// Macros of a foreign source that the blocks cannot hold as macros, written
// out at each call before the source is read a second time: a macro whose
// body sets "*" or a name, decides a condition or counts a loop by a
// parameter, takes ACME's power of a parameter or an instruction's
// whole-number division of one, or calls a macro; one defined more than once (ACME picks the
// definition by the call's number of arguments); and one given an argument no
// block operand holds (wider than a word). Its definition stays as comments;
// each call becomes the body's lines
// as the assembler expands them there. ACME gives a macro its arguments as
// values, and its `.labels`, `@labels` and anonymous labels to each call
// apart; 64tass puts an argument's text in place of its parameter, and the
// labels of a `.macro` are its call's own. Macros the blocks can hold stay
// MACRO and INVOKE blocks. Pure: lines in, lines out.

import { tf } from '../shell/i18n-lookup.js';
import { isOpcodeMnemonic } from '../model/catalogue.js';
import { tokenize, evaluate } from './foreign-expr.js';
import { acmeMacroParams, tassMacroParams } from './import-macros.js';
import { LOOP_MAX_LINES, splitArgs } from './import-loops.js';

// how deep written-out calls may nest (a macro calling itself without end stops here), and how many lines all calls may write
export const MACRO_MAX_DEPTH = 64;
export const MACRO_MAX_LINES = LOOP_MAX_LINES;

const ACME_HEAD = /^!macro\s+([A-Za-z_][A-Za-z0-9_]*)\s*(.*?)\s*\{$/i;
const TASS_HEAD = /^([A-Za-z_][A-Za-z0-9_]*):?\s+\.(macro|segment)\b\s*(.*)$/i;
const TASS_CLOSE = { macro: /^\.(?:endm|endmacro)\b/i, segment: /^\.(?:endm|endsegment)\b/i };
const ACME_CALL = /^(?:([.@]?[A-Za-z_][A-Za-z0-9_]*|[-+]+)\s+)?\+([A-Za-z_][A-Za-z0-9_]*)(?:\s+(.*))?$/;
const TASS_CALL = /^(?:([A-Za-z_][A-Za-z0-9_]*):?\s+)?([#.])([A-Za-z_][A-Za-z0-9_]*)(?:\s+(.*))?$/;
const ASSIGN = /^([.@]?[A-Za-z_][A-Za-z0-9_]*)\s*(?:=|:=|\.equ\s|\.var\s|equ\s)\s*(.*)$/i;
const SETS_PC = /^(?:[.@]?[A-Za-z_][A-Za-z0-9_]*:?\s+)?\*\s*=/;
const ACME_IF = /^(?:\}\s*else\s*)?!if(n?def)?\s+(.*?)\s*\{/i;
const TASS_IF = /^\.(if|elsif|ifdef|ifndef|ifeq|ifne|ifpl|ifmi)\b\s*(.*)$/i;
const ACME_LOOP = /^(?:\S+\s+)?!for\s+(.*)\{/i;
const TASS_LOOP = /^(?:\S+\s+)?\.b?(?:rept|for)\b(.*)$/i;
// an argument ACME's value and its text in place agree on: a number, a name, a character
const ATOM = /^(?:\$[0-9a-fA-F]+|%[01.#]+|&[0-7]+|\d+|[.@]?[A-Za-z_][A-Za-z0-9_]*|"[^"\\]"|'[^'\\]')$/;

const unquoted = (code) => code.replace(/"[^"]*"?|'[^']*'?/g, '""');
const asComment = (line) => ({
  ...line, code: '', commentText: line.commentPrefix ? `${line.code} ; ${line.commentText}` : line.code, commentPrefix: ';',
});
const ownOf = (line) => line.from?.at ?? line.own;

/** The arguments of a call as written; null where its quotes or parentheses do not close. */
function argsOf(text) {
  const list = String(text ?? '').trim();
  if (list === '') return [];
  const pieces = splitArgs(list);
  return pieces.length ? pieces : null;
}

/** `code` with `fn(match)` put in place of each match of `re` outside quotes. */
function outsideQuotes(code, re, fn) {
  const parts = code.split(/("[^"]*"?|'[^']*'?)/);
  return parts.map((p, k) => (k % 2 ? p : p.replace(re, fn))).join('');
}

/** Whether `name` stands as an index register: `x` or `y` after the operand's last comma, at its end or before ")". */
const isIndexRegister = (name, before, after) => /^[xXyY]$/.test(name) && /,\s*$/.test(before) && /^\s*\)?\s*$/.test(after);

/** The value of an expression of numbers alone; undefined where it names anything. */
function numberOf(text, acme) {
  const tokens = tokenize(text, { acme });
  if (!tokens || tokens.some((t) => t.t === 'pc' || t.t === 'name')) return undefined;
  const r = evaluate(tokens, () => undefined);
  return Number.isInteger(r.value) ? r.value : undefined;
}

/**
 * The definitions the reader's first pass met where they are assembled
 * (`reader.macroHeads`), each {name, key, params, start, end, body, segment}.
 */
function definitionsOf(lines, acme, heads) {
  const defs = [];
  for (const start of heads) {
    const code = lines[start].code;
    if (acme) {
      const m = ACME_HEAD.exec(code);
      const params = m && acmeMacroParams(m[2], true);
      if (!params) continue;
      let depth = 1;
      let end = -1;
      for (let j = start + 1; j < lines.length && end < 0; j++) {
        const c = unquoted(lines[j].code);
        depth += (c.match(/\{/g) || []).length - (c.match(/\}/g) || []).length;
        if (depth <= 0) end = depth === 0 && lines[j].code === '}' ? j : -2;
      }
      if (end < 0) continue;
      defs.push({ name: m[1], key: m[1], params, start, end, body: lines.slice(start + 1, end) });
    } else {
      const m = TASS_HEAD.exec(code);
      const names = m && tassMacroParams(m[3]);
      if (!names) continue;
      const kind = m[2].toLowerCase();
      let end = start + 1;
      while (end < lines.length && !TASS_CLOSE[kind].test(lines[end].code)) end++;
      if (end >= lines.length) continue;
      defs.push({ name: m[1], key: m[1].toLowerCase(), params: names.map((name) => ({ name, ref: false })), start, end, body: lines.slice(start + 1, end), segment: kind === 'segment' });
    }
  }
  return defs;
}

/** A call on a line: {label, key, name, args (the pieces as written)}; null for any other line. */
function callOf(code, acme, keys) {
  if (acme) {
    const m = ACME_CALL.exec(code);
    if (!m || !keys.has(m[2])) return null;
    return { label: m[1] ?? null, key: m[2], name: m[2], args: argsOf(m[3]) };
  }
  const m = TASS_CALL.exec(code);
  if (!m || !keys.has(m[3].toLowerCase())) return null;
  return { label: m[1] ?? null, key: m[3].toLowerCase(), name: m[3], args: argsOf(m[4]) };
}

/** Whether some macro's body calls the macro `key`. */
const inBody = (key, defs, lines, acme, keys) => defs.some((d) => d.body.some((l) => callOf(l.code, acme, keys)?.key === key));

/**
 * Whether an ACME body names, in an instruction's operand, a global name that `defined` (every name the
 * source defines) does not hold and that is not one of the macro's parameters.
 */
function namesUndefined(def, defined) {
  const params = new Set(def.params.map((p) => p.name));
  return def.body.some((l) => {
    const m = /^(?:[.@]?[A-Za-z_][A-Za-z0-9_]*:?\s+|[-+]+\s+)?([A-Za-z]{3})\s+(.*)$/.exec(l.code);
    if (!m || !isOpcodeMnemonic(m[1].toUpperCase())) return false;
    const tokens = tokenize(m[2].replace(/^#/, '').replace(/^\(|\s*,\s*[xXyY]\s*\)?$|\)$/g, ''), { acme: true });
    return Boolean(tokens?.some((k) => k.t === 'name' && /^[A-Za-z_]/.test(k.v) && !params.has(k.v) && !defined.has(k.v)));
  });
}

/** Whether an ACME body line is a condition naming a name that `below` (name -> first line defining it) puts under the definition. */
function conditionNamesBelow(code, def, below) {
  const cond = ACME_IF.exec(code);
  if (!cond) return false;
  const params = new Set(def.params.map((p) => p.name));
  return (unquoted(cond[2]).match(/(?<![\w.@$%&])[A-Za-z_][A-Za-z0-9_]*/g) || []).some((w) => !params.has(w) && below.get(w) > def.end);
}

/** Whether an ACME instruction's operand divides or takes a remainder (`ora #(3 - (.bank % 4))`). */
function wholeNumberOperand(code) {
  const m = /^(?:[.@]?[A-Za-z_][A-Za-z0-9_]*:?\s+)?([A-Za-z]{3})\s+#?(.*)$/.exec(code);
  if (!m || !isOpcodeMnemonic(m[1].toUpperCase())) return false;
  const tokens = tokenize(m[2].replace(/\s*,\s*[xXyY]\s*\)?$/, ''), { acme: true });
  return Boolean(tokens?.some((k) => k.t === 'op' && ['/', '//', '%'].includes(k.v)));
}

/** Why a macro cannot stay a macro of the blocks, from its body alone; null when it can. */
function bodyReason(def, acme, keys) {
  // (64tass names its parameters by name or number, each after a backslash)
  const mentions = (text) => (acme
    ? def.params.some((p) => new RegExp(`(?<![\\w.@])${p.name.replace('.', '\\.')}(?!\\w)`).test(unquoted(text)))
    : /\\/.test(text));
  // parameters named `@a` or globally, which a block's macro does not name
  if (def.params.some((p) => p.written)) return 'params';
  for (const line of def.body) {
    const code = line.code;
    if (SETS_PC.test(code)) return 'pc';
    // a zone in braces, which a block's macro does not open: written out, it is the call's own
    if (acme && /^!(?:zone|zn)\b.*\{$/i.test(code)) return 'zone';
    // a name the body sets (once for the whole source, each call alike); a reference parameter set stays refused
    const set = ASSIGN.exec(acme ? code.replace(/^!set\s+/i, '') : code);
    if (set && set[2].trim() !== '*' && !def.params.some((p) => p.ref && p.name === set[1])) return 'sets';
    const cond = acme ? ACME_IF.exec(code) : TASS_IF.exec(code);
    if (cond && mentions(cond[2])) return 'condition';
    // a loop counted by a parameter, which is written out once its call's values are in place
    const loop = acme ? ACME_LOOP.exec(code) : TASS_LOOP.exec(code);
    if (loop && mentions(loop[1])) return 'loop';
    if (callOf(code, acme, keys)) return 'call';
    // ACME's power of a parameter, which no block writes, and an instruction's whole-number division or
    // remainder of one, which a block's operand does not make: their values are worked out at each call
    if (acme && mentions(code) && (unquoted(code).includes('^') || wholeNumberOperand(code))) return 'value';
  }
  return null;
}

/**
 * The lines of a source with the calls of the macros the blocks cannot hold
 * written out, or null when there are none. `reader` is the first pass over
 * `lines`: where macros are defined (`macroHeads`) and which lines are
 * assembled (`info`). Returns {lines, settle}: `settle(reader)`, once the
 * second pass is done, refuses the calls not written out, naming their
 * line, and adds the notice of the macros written out.
 */
export function writeOutMacros(lines, acme, reader) {
  const heads = reader.macroHeads ?? [];
  if (!heads.length) return null;
  // every line says which line of the source it stands for
  lines = lines.map((line, j) => (line.from || line.own !== undefined ? line : { ...line, own: j }));
  const defs = definitionsOf(lines, acme, heads);
  const groups = new Map();
  for (const def of defs) {
    if (!groups.has(def.key)) groups.set(def.key, []);
    groups.get(def.key).push(def);
  }
  const keys = new Set(groups.keys());
  const active = (k) => reader.info[k] && !reader.info[k].skip && !reader.info[k].inMacro;
  const out = new Set();
  for (const [key, list] of groups) {
    if (list.length > 1 || list.some((d) => bodyReason(d, acme, keys))) out.add(key);
  }
  // ACME reads a macro's body only where it is called: one never called names what it likes, and its
  // definition stays as comments where its body names a name the source defines nowhere
  if (acme) {
    const called = new Set(lines.map((line, k) => active(k) && callOf(line.code, acme, keys)).filter(Boolean).map((c) => c.key));
    const defined = new Set([...(reader.defs?.values() ?? [])].map((d) => d.name));
    for (const [key, list] of groups) {
      if (!called.has(key) && !inBody(key, defs, lines, acme, keys) && list.some((d) => namesUndefined(d, defined))) out.add(key);
    }
  }
  // ACME decides a body's condition where the macro is called: one that names a name defined only below the
  // definition (a setting given after the macro library) is worked out at each call
  if (acme) {
    const below = new Map();
    for (const d of reader.defs?.values() ?? []) if (/^[A-Za-z_]/.test(d.name)) below.set(d.name, Math.min(d.line, below.get(d.name) ?? Infinity));
    for (const def of defs) if (def.body.some((l) => conditionNamesBelow(l.code, def, below))) out.add(def.key);
  }
  // an argument wider than a word, which no operand of a block holds as the assembler's value
  if (acme) {
    lines.forEach((line, k) => {
      const call = active(k) && callOf(line.code, acme, keys);
      if (call && !out.has(call.key) && (call.args ?? []).some((a) => { const v = numberOf(a, acme); return v !== undefined && (v < 0 || v > 0xFFFF); })) out.add(call.key);
    });
  }
  // a global parameter keeps its last call's value for the lines after the calls, which the blocks cannot follow:
  // such a macro is written out only where the source names the parameter nowhere else, or passes it that very name
  if (acme) {
    const outside = new Set();
    const within = new Set(defs.flatMap((d) => Array.from({ length: d.end - d.start + 1 }, (_, j) => d.start + j)));
    // (an index register is no name)
    lines.forEach((line, k) => { if (!within.has(k)) for (const w of unquoted(line.code).replace(/,\s*[xXyY](?=\s*\)?\s*$)/, '').match(/(?<![!$%&\w.@])[.@]?[A-Za-z_][A-Za-z0-9_]*/g) || []) outside.add(w); });
    const calls = lines.map((line, k) => active(k) && callOf(line.code, acme, keys)).filter(Boolean);
    for (const [key, list] of groups) {
      const named = list.some((d) => d.params.some((p, j) => p.global && outside.has(p.name)
        && calls.some((c) => c.key === key && c.args?.length === d.params.length && c.args[j].replace(/^~/, '').trim() !== p.name)));
      if (named) out.delete(key);
    }
  }
  if (!out.size) return null;
  const inDefinition = new Set();
  for (const def of defs) if (out.has(def.key)) for (let j = def.start; j <= def.end; j++) inDefinition.add(j);
  const words = new Set(lines.flatMap((l) => l.code.match(/[A-Za-z_][A-Za-z0-9_]*/g) || []));
  let tag = 'm';
  const taken = (t) => { const re = new RegExp(`_${t}\\d+$`); return [...words].some((w) => re.test(w)); };
  while (taken(tag)) tag += 'm';
  const writer = {
    acme, groups, keys, out, tag, calls: 0, left: MACRO_MAX_LINES, written: [],
  };
  const result = [];
  let first = -1;
  lines.forEach((line, k) => {
    if (inDefinition.has(k)) { result.push(asComment(line)); return; }
    const call = active(k) && callOf(line.code, acme, keys);
    if (!call || !out.has(call.key)) { result.push(line); return; }
    const from = result.length;
    const named = writer.written.length;
    const refused = expand(writer, result, line, call, 0, ownOf(line));
    if (refused) {
      result.length = from;
      writer.written.length = named;
      // more lines than the import takes: told of the call the source makes
      if (refused.key === 'importMacroTooLong') refused.params.name = call.name;
      result.push({ ...line, macroRefusal: refused });
      return;
    }
    if (first < 0) first = ownOf(line);
  });
  const settle = (second) => {
    second.lines.forEach((line, k) => {
      const info = second.info[k];
      if (line.macroRefusal && info && !info.skip) info.error = tf(line.macroRefusal.key, { line: k + 1, ...line.macroRefusal.params });
    });
    // the lines' numbers are no longer the reading's: the reader counts them as it does those of included files
    second.hasIncludes = true;
    if (writer.written.length) second.notes.push({ line: first + 1, text: tf('importMacrosWrittenOut', { names: [...new Set(writer.written)].join(', ') }) });
  };
  return { lines: result, settle };
}

/** The definition of a call's macro that the assembler takes: ACME's by the number of arguments and which are references. */
function definitionFor(writer, call) {
  const list = writer.groups.get(call.key);
  if (!writer.acme) return list[0];
  return list.find((d) => d.params.length === call.args.length && d.params.every((p, j) => p.ref === call.args[j].startsWith('~'))) ?? null;
}

/**
 * Writes the lines of one call out into `sink`; returns why not (then
 * `sink` holds part of them), or null. `at` is the source line of the
 * outermost call, where the blocks stand.
 */
function expand(writer, sink, line, call, depth, at) {
  if (!call.args) return { key: 'importNotRead', params: { form: line.code } };
  const def = definitionFor(writer, call);
  if (!def) {
    const counts = [...new Set(writer.groups.get(call.key).map((d) => d.params.length))].join(', ');
    return { key: 'importMacroArgCount', params: { name: call.name, count: counts, given: call.args.length } };
  }
  if (depth >= MACRO_MAX_DEPTH) return { key: 'importMacroTooDeep', params: { name: call.name, max: MACRO_MAX_DEPTH } };
  const n = ++writer.calls;
  const stay = (l) => ({ ...l, blockLine: line.blockLine ?? at });
  const put = (l) => {
    sink.push(stay(l));
    return --writer.left < 0;
  };
  const tooLong = { key: 'importMacroTooLong', params: { name: call.name, max: MACRO_MAX_LINES } };
  const plain = (code) => ({ ...line, code, commentText: '', commentPrefix: '' });
  // a 64tass macro's labels are its call's own: a block of its own, named by the call's label
  const scoped = !writer.acme && !def.segment;
  if (call.label && !scoped && put(plain(call.label))) return tooLong;
  if (put(asComment(line))) return tooLong;
  let body;
  if (writer.acme) {
    const { lines, consts } = acmeBody(def, call, n, writer.tag);
    for (const code of consts) if (put(plain(code))) return tooLong;
    body = lines;
  } else body = tassBody(def, call, n);
  if (scoped && put(plain(call.label ? `${call.label} .block` : '.block'))) return tooLong;
  // calls in the body, written out in turn where the body's conditions of numbers alone do not leave them out
  const frames = [];
  const dead = () => frames.some((f) => f.dead);
  for (const l of body) {
    const code = l.code;
    if (writer.acme) {
      const m = /^(\}\s*else\s*)?!if(n?def)?\s+(.*?)\s*\{$/i.exec(code);
      if (/^\}\s*else\s*\{$/i.test(code)) { const f = frames[frames.length - 1]; if (f?.value !== undefined) f.dead = Boolean(f.value); }
      else if (m && !m[1]) { const v = m[2] ? undefined : numberOf(m[3], true); frames.push({ value: v, dead: v === 0 }); }
      else if (code === '}') frames.pop();
      else if (/\{$/.test(code)) frames.push({});
    } else {
      const m = /^\.(if|ifdef|ifndef|ifeq|ifne|ifpl|ifmi|elsif|else|endif|fi)\b\s*(.*)$/i.exec(code);
      const kind = m?.[1].toLowerCase();
      if (/^if(?:n?def|eq|ne|pl|mi)$/.test(kind)) frames.push({});
      else if (kind === 'if') { const v = numberOf(m[2], false); frames.push({ value: v, dead: v === 0, taken: Boolean(v) }); }
      else if (kind === 'elsif' || kind === 'else') {
        const f = frames[frames.length - 1];
        if (f && f.value !== undefined) {
          const v = kind === 'else' ? 1 : numberOf(m[2], false);
          f.dead = f.taken || v === 0;
          if (v === undefined) f.value = undefined;
          f.taken ||= Boolean(v);
        }
      } else if (kind === 'endif' || kind === 'fi') frames.pop();
    }
    // a zone opened in the body is the call's own, and would be the caller's once written out
    if (writer.acme && /^!(?:zone|zn)\b/i.test(code) && !/\{$/.test(code)) {
      if (put({ ...l, macroRefusal: { key: 'importNotRead', params: { form: code.split(/\s/)[0] } } })) return tooLong;
      continue;
    }
    const nested = !dead() && callOf(code, writer.acme, writer.keys);
    if (!nested || !writer.out.has(nested.key)) {
      if (put(l)) return tooLong;
      continue;
    }
    const from = sink.length;
    const refused = expand(writer, sink, stay(l), nested, depth + 1, at);
    // a call nested without end refuses the outermost call; one no definition takes is refused on its own line
    if (refused?.key === 'importMacroTooDeep' || refused?.key === 'importMacroTooLong') return refused;
    if (refused) {
      sink.length = from;
      if (put({ ...l, macroRefusal: refused })) return tooLong;
    }
  }
  if (scoped && put(plain('.bend'))) return tooLong;
  writer.written.push(def.name);
  return null;
}

/**
 * An ACME macro's body for call `n`: its parameters given the call's values
 * (an argument that is a number or a name in its place, any other as a name
 * of the call's own set to it), its local and anonymous labels named apart
 * for the call. {lines, consts}: `consts` the lines setting those names.
 */
function acmeBody(def, call, n, tag) {
  const own = (name) => `${name}_${tag}${n}`;
  const values = new Map();
  const consts = [];
  def.params.forEach((p, j) => {
    const arg = p.ref ? call.args[j].slice(1).trim() : call.args[j];
    const number = numberOf(arg, true);
    if (p.ref || ATOM.test(arg)) values.set(p.name, arg);
    else if (number !== undefined && number >= 0) values.set(p.name, String(number));
    else {
      values.set(p.name, own(p.name));
      consts.push(`${own(p.name)} = ${arg}`);
    }
  });
  // a global parameter's name is the call's value wherever the body names it: not as the line's first word, nor as an index register
  const globalNames = def.params.filter((p) => p.global).map((p) => p.name);
  const globals = globalNames.length ? new RegExp(`(?<![\\w.@$\\\\])(?:${globalNames.join('|')})(?!\\w)`, 'g') : null;
  const anons = anonymousNames(def.body, (k) => own(`.anon${k}`));
  const lines = def.body.map((l, i) => {
    // (a number in binary digits written "." and "#" stays as it is)
    let code = outsideQuotes(l.code, /%[01.#]+|(?<![\w.@$\\])[.@][A-Za-z_][A-Za-z0-9_]*(?!\w)/g, (name) => (name[0] === '%' ? name : values.has(name) ? values.get(name) : own(name)));
    if (globals) code = outsideQuotes(code, globals, (name, at, whole) => (at === 0 || isIndexRegister(name, whole.slice(0, at), whole.slice(at + name.length)) ? name : values.get(name)));
    code = anons(code, i);
    return { ...l, code };
  });
  return { lines, consts };
}

/**
 * The anonymous labels of a body as names: `(code, i)` gives line `i`'s code
 * with each anonymous label it defines or names (a whole operand, a whole
 * item of a list, or one in parentheses) as the name `nameOf(k)` of the
 * k-th label of the body; one named that the body does not define gets a
 * name nothing defines, as the assembler finds none.
 */
function anonymousNames(body, nameOf) {
  const defs = [];
  body.forEach((l, i) => {
    const m = /^([-+]+)(?:\s|$)/.exec(l.code);
    if (m) defs.push({ i, run: m[1] });
  });
  const find = (run, i) => {
    const list = run[0] === '-' ? defs.filter((d) => d.run === run && d.i <= i).reverse() : defs.filter((d) => d.run === run && d.i > i);
    return list.length ? nameOf(defs.indexOf(list[0])) : nameOf(`${run[0] === '-' ? 'b' : 'f'}${run.length}none`);
  };
  return (code, i) => {
    let out = code;
    let head = '';
    const def = /^([-+]+)(?=\s|$)/.exec(out);
    if (def) {
      head = nameOf(defs.findIndex((d) => d.i === i));
      out = out.slice(def[1].length);
    }
    const m = /^(\s*)(\S+)(\s+)(.*)$/.exec(out);
    if (m) {
      const [, lead, word, gap, operand] = m;
      let op = operand;
      if (/^[-+]+$/.test(op.trim())) op = find(op.trim(), i);
      else {
        op = op.replace(/\(\s*([-+]+)\s*\)/g, (all, run) => `(${find(run, i)})`);
        if (/^!(?:word|wo|16|le16|byte|by|08|8)$/i.test(word)) op = op.split(',').map((item) => (/^\s*[-+]+\s*$/.test(item) ? find(item.trim(), i) : item)).join(',');
      }
      out = `${lead}${word}${gap}${op}`;
    }
    return head ? `${head}${out.startsWith(' ') || out === '' ? '' : ' '}${out}` : out;
  };
}

/** A 64tass macro's body for call `n`: each parameter's text in its place, "\@" the call's number. */
function tassBody(def, call, n) {
  const textOf = (written) => {
    if (written === '@') return String(n);
    const k = /^[1-9]$/.test(written) ? Number(written) - 1 : def.params.findIndex((p) => p.name.toLowerCase() === written.toLowerCase());
    return k >= 0 ? (call.args[k] ?? '') : null;
  };
  return def.body.map((l) => ({
    ...l,
    code: l.code.replace(/\\(?:\{([A-Za-z_][A-Za-z0-9_]*)\}|([1-9@])|([A-Za-z_][A-Za-z0-9_]*))/g, (all, a, b, c) => textOf(a ?? b ?? c) ?? all),
  }));
}
