// The names of a foreign source: its scopes (ACME's zones and cheap labels,
// 64tass's blocks, procedures and macro parameters), the definitions the
// first pass records, the values of expressions with the constants known on
// a line, anonymous labels and "*", the names the blocks finally hold, and
// the names lost with a line that is not read. The bottom layer of the reader.

import { tf } from '../shell/i18n-lookup.js';
import { _importMakeComment, _importMakeLabel } from './import.js';
import { tokenize, evaluate, hasAcmePower } from './foreign-expr.js';
import { ACME_ADDR_PREFIX } from './import-directives.js';
import { UNDOCUMENTED_CPU, ASSIGN, charCode, hex, splitLabel, unquoted } from './import-lines.js';

// ---------------------------------------------------------------- scopes

/** The scope a defined name belongs to, from the scope state of its line. */
export function scopeOf(name, state, acme) {
  if (acme) {
    if (name[0] === '.') return `z${state.zone}`;
    if (name[0] === '@') return `c${state.cheap}`;
    return 'g';
  }
  if (name[0] === '_') return `c${state.cheap}`;
  return state.blocks.length ? `b${state.blocks[state.blocks.length - 1]}` : 'g';
}

/** The scopes a reference is looked up in, innermost first (a 64tass macro's parameters first of all in its body). */
function lookupScopes(name, state, acme) {
  if (acme || name[0] === '_') return [scopeOf(name, state, acme)];
  const scopes = [...state.blocks.slice().reverse().map((b) => `b${b}`), 'g'];
  return state.macro ? [`m${state.macro}`, ...scopes] : scopes;
}

// the pieces of an operand `rewrite` reads: a character constant, a number, a name (64tass: also one inside named blocks)
const NAME = /(["'])([^"'])\1|\$[0-9A-Za-z_]+|0[xX][0-9a-fA-F]+|%[01.#]+|\d+|[.@]?[A-Za-z_][A-Za-z0-9_]*/g;
const TASS_NAME = new RegExp(`${NAME.source}(?:\\.[A-Za-z_][A-Za-z0-9_]*)*`, 'g');

export const snapshot = (s) => ({ zone: s.zone, cheap: s.cheap, blocks: s.blocks.slice(), macro: s.macro });


// a 64tass text line: lower-case letters in it mean the source is built as PETSCII (64tass -a),
// for plain ASCII lower-case letters show as graphics on a C64
const TASS_LOWER_TEXT = /^(?:[A-Za-z_][A-Za-z0-9_]*:?\s+)?\.(?:text|null|shift|ptext)\s/i;

/**
 * The quoted texts a 64tass line writes as they stand: not the pieces between
 * them (`"A", name, "B"`), nor a string a function takes (format("%d", start)
 * writes digits, whatever the letters of its pattern).
 */
function writtenTexts(code) {
  const texts = [];
  const calls = [];
  for (let i = 0; i < code.length; i++) {
    const ch = code[i];
    if (ch === '"' || ch === "'") {
      const end = code.indexOf(ch, i + 1);
      if (end < 0) break;
      if (ch === '"' && !calls.includes(true)) texts.push(code.slice(i + 1, end));
      i = end;
    } else if (ch === '(') calls.push(/[A-Za-z0-9_]$/.test(code.slice(0, i)));
    else if (ch === ')') calls.pop();
  }
  return texts;
}

export class NameReader {
  constructor(lines, acme) {
    this.lines = acme ? lines.map((l) => (ACME_ADDR_PREFIX.test(l.code) ? { ...l, code: l.code.replace(ACME_ADDR_PREFIX, '') } : l)) : lines;
    this.acme = acme;
    this.defs = new Map(); // scope \0 name -> {name, kind, line}
    this.consts = new Map(); // scope \0 name -> {value, wide}
    this.strings = new Map(); // scope \0 name -> the text of a string constant
    // names defined only on lines that are not read: name as the blocks write it -> the index of that line
    this.lost = new Map();
    this.lostDefined = new Map();
    this.causes = new Map(); // index of a line whose error a lost name causes -> the index of the line that lost it
    this.info = new Array(lines.length);
    // anonymous labels get names no word of the source starts with: {index, run, name} in source order
    this.anons = [];
    const words = lines.map((l) => l.code).join('\n');
    this.anonPrefix = 'anon';
    while (new RegExp(`\\b${this.anonPrefix}\\d`).test(words)) this.anonPrefix += 'x';
    // the address of a line whose expressions use "*": a label of its own at the line's start
    this.pcPrefix = 'here';
    while (new RegExp(`\\b${this.pcPrefix}\\d`, 'i').test(words)) this.pcPrefix += 'x';
    this.pcLines = new Set();
    this.lineLabel = null;
    // what the import tells beside the lines it does not read: {line, text}
    this.notes = [];
    this.scanAt = 0;
    // the first line setting "*": bytes before it have no address of the source's (64tass puts them at $0000, acme refuses them)
    this.firstOrigin = -1;
    this.petsciiLine = acme ? -1 : lines.findIndex((l) => TASS_LOWER_TEXT.test(l.code) && writtenTexts(l.code).some((t) => /[a-z]/.test(t)));
    if (this.petsciiLine >= 0) this.notes.push({ line: this.petsciiLine + 1, text: tf('importPetsciiText', { line: this.petsciiLine + 1 }) });
    this.hasIncludes = lines.some((l) => l.from);
    // without a CPU line that names them, a word like "slo" standing alone is a label
    this.undocumented = lines.some((l) => UNDOCUMENTED_CPU.test(l.code));
    // the source's macros by name (64tass's in lower case), those whose definition is not read, and ACME's calls
    this.macros = new Map();
    this.refusedMacros = new Map();
    this.openMacro = null;
    this.acmeCalls = [];
    // the lines where a macro's definition opens, where the source is assembled
    this.macroHeads = [];
  }

  /**
   * The name an anonymous reference on line `index` stands for, or null.
   * ACME: "-" and "--" are labels of their own, each the nearest of its kind
   * back ("-") or ahead ("+"). 64tass: one sign of each; "--" is the second
   * "-" back, "++" the second "+" ahead.
   */
  anonName(run, index) {
    const sign = run[0];
    const back = sign === '-';
    const kind = this.acme ? run : sign;
    let count = this.acme ? 1 : run.length;
    const list = back ? this.anons.slice().reverse() : this.anons;
    const macro = this.info[index]?.inMacro;
    for (const a of list) {
      if (a.run !== kind || (back ? a.index > index : a.index <= index) || a.macro !== macro) continue;
      if (--count === 0) return a.name;
    }
    return null;
  }

  /** A reference that is only an anonymous label's signs, as the name it stands for; anything else as it is; {error} when no such label is there. */
  anonRef(text, index) {
    const m = /^\s*(\++|-+)\s*$/.exec(text);
    if (m) {
      const name = this.anonName(m[1], index);
      return name ?? { error: tf('importUndefinedName', { line: index + 1, name: m[1] }) };
    }
    // in an expression an anonymous label stands in parentheses: "(+)", "<(-)"
    let missing = null;
    const out = text.replace(/\(\s*(\++|-+)\s*\)/g, (all, run) => {
      const name = this.anonName(run, index);
      missing ??= name ? null : run;
      return `(${name})`;
    });
    return missing ? { error: tf('importUndefinedName', { line: index + 1, name: missing }) } : out;
  }

  /**
   * `text` with each "*" that stands for the current address replaced by the
   * name of a label at the start of line `index` (made once per line, and
   * put before the line's blocks by `withPcLabels`); the line's own label where it has one.
   */
  pcNamed(text, index, encoding = 'raw') {
    const pcs = (this.tokens(text, encoding) || []).filter((k) => k.t === 'pc');
    if (!pcs.length) return text;
    if (this.lineLabel?.index === index) return this.replacePc(text, pcs, this.lineLabel.name);
    const name = `${this.pcPrefix}${index + 1}`;
    if (!this.pcLines.has(index)) {
      this.pcLines.add(index);
      const k = this.key('g', name);
      this.defs.set(k, { name, kind: 'label', line: index });
      this.names.set(k, name);
    }
    return this.replacePc(text, pcs, name);
  }

  replacePc(text, pcs, name) {
    let out = text;
    for (const k of pcs.reverse()) out = `${out.slice(0, k.at)}${name}${out.slice(k.at + 1)}`;
    return out;
  }

  /** `blocks` with the labels `pcNamed` made, each before the first block of its line (none before a line not read). */
  withPcLabels(blocks) {
    if (!this.pcLines.size) return blocks;
    const out = [];
    let last = -1;
    for (const b of blocks) {
      if (b._srcLine !== last && this.pcLines.has(b._srcLine) && !(b.isComment && b.validationError)) {
        const label = _importMakeLabel(`${this.pcPrefix}${b._srcLine + 1}`);
        label._srcLine = b._srcLine;
        out.push(label);
      }
      last = b._srcLine;
      out.push(b);
    }
    return out;
  }

  // 64tass reads names without regard to case, ACME as written
  key(scope, name) { return `${scope}\u0000${this.acme ? name : name.toLowerCase()}`; }

  define(name, state, kind, line) {
    const k = this.key(scopeOf(name, state, this.acme), name);
    if (!this.defs.has(k)) this.defs.set(k, { name, kind, line });
    return k;
  }

  /** The definition key a reference finds, or null. `beforeOnly`: only names defined on earlier lines. */
  resolve(name, state, beforeLine) {
    if (!this.acme && /^[A-Za-z_]\w*(?:\.[A-Za-z_]\w*)+$/.test(name)) return this.resolveMember(name.split('.'), state, beforeLine);
    for (const scope of lookupScopes(name, state, this.acme)) {
      const k = this.key(scope, name);
      const d = this.defs.get(k);
      if (d && (beforeLine === undefined || d.line < beforeLine)) return k;
    }
    return null;
  }

  /** 64tass: the definition key of a name inside the named blocks `path` leads through, or null. */
  resolveMember([first, ...members], state, beforeLine) {
    let k = this.resolve(first, state, beforeLine);
    for (const name of members) {
      const block = k === null ? undefined : this.scopeNamed?.get(k);
      if (block === undefined) return null;
      k = this.key(`b${block}`, name);
      if (!this.defs.has(k)) return null;
    }
    return k;
  }

  /** Tokens of an expression in the source's notation, with its character constants in `encoding`. */
  tokens(text, encoding) {
    return tokenize(text, { acme: this.acme, charCode: (c) => charCode(c, encoding) });
  }

  /**
   * The value of an expression on line `index` with the constants known
   * there: {value, wide} or {unknown} or {undefinedName} or {error}.
   * `later`: constants defined further down count too.
   */
  value(text, state, index, encoding = 'raw', later = !this.acme) {
    const toks = this.tokens(text, encoding);
    if (!toks) return { error: true };
    // a string constant has no number's value
    if (this.strings.size && toks.some((k) => k.t === 'name' && this.stringOf(k.v, state) !== null)) return { error: true };
    let wide = toks.some((k) => k.t === 'num' && /^\$0[0-9a-fA-F]{2,}$/.test(k.text));
    const r = evaluate(toks, (name) => {
      if (/^(lo|hi)$/i.test(name)) return undefined;
      const k = this.resolve(name, state);
      if (!k) return null;
      const c = this.consts.get(k);
      // 64tass reads the whole source again until the values settle: a constant defined further down counts too;
      // ACME reads a macro's body where it is called
      if (c && (later || this.defs.get(k).line < (this.evalAt ?? index))) {
        // ACME keeps the width it gave a name before its definition: absolute at every use
        wide ||= c.wide || (this.acme && !later && this.usedBefore(name, this.defs.get(k).line));
        return c.value;
      }
      return undefined;
    });
    return r.value !== undefined ? { value: r.value, wide: this.acme && wide } : r;
  }

  /** Whether a statement above line `line` names `name` (a name of the whole source; a local one never counts). */
  usedBefore(name, line) {
    if (!this.firstUse) {
      this.firstUse = new Map();
      this.lines.forEach((l, index) => {
        const rest = splitLabel(unquoted(l.code), this.acme, this.undocumented).rest;
        for (const w of rest.match(/(?<![\w.@$%])[A-Za-z_][A-Za-z0-9_]*/g) || []) if (!this.firstUse.has(w)) this.firstUse.set(w, index);
      });
    }
    return (this.firstUse.get(name) ?? Infinity) < line;
  }

  /** The text of the string constant `name` stands for; null when it is none. */
  stringOf(name, state) {
    const k = this.resolve(name, state);
    return k !== null && this.strings.has(k) ? this.strings.get(k) : null;
  }

  /** The names blocks hold: a local name defined in more than one scope, or beside a global of the same name, gets a number. */
  finalNames() {
    const byBase = new Map();
    for (const [k, d] of this.defs) {
      const base = d.name.replace(/^\./, '');
      const same = this.acme ? base : base.toLowerCase();
      if (!byBase.has(same)) byBase.set(same, []);
      byBase.get(same).push(k);
    }
    const taken = new Set(byBase.keys());
    const names = new Map();
    for (const keys of byBase.values()) {
      const base = this.defs.get(keys[0]).name.replace(/^\./, '');
      if (keys.length === 1) { names.set(keys[0], base); continue; }
      let n = 1;
      // the global name keeps its name; without one, the first local does
      const keeps = keys.find((k) => k.startsWith('g\u0000')) ?? keys[0];
      keys.forEach((k) => {
        if (k === keeps) { names.set(k, base); return; }
        let name;
        do name = `${base}_${++n}`; while (taken.has(this.acme ? name : name.toLowerCase()));
        taken.add(this.acme ? name : name.toLowerCase());
        names.set(k, name);
      });
    }
    this.names = names;
  }

  /**
   * An operand or list item with its names renamed and its character
   * constants as numbers; {text} or {error}.
   */
  rewrite(text, state, index, encoding) {
    // the blocks' "^" is the exclusive or: ACME's power has no block form, only its value known here
    if (this.acme && hasAcmePower(this.tokens(text, encoding))) return { error: tf('importPowerUnknown', { line: index + 1, form: text.trim() }) };
    let error = null;
    const names = this.acme ? NAME : TASS_NAME;
    let out = text.replace(names, (tok, q, ch, offset) => {
      if (q) {
        const code = charCode(ch, encoding);
        if (code === null) { error ||= tf('importNotRead', { line: index + 1, form: tok }); return tok; }
        return `$${hex(code, 2)}`;
      }
      if (!/^[.@A-Za-z_]/.test(tok)) return tok;
      if (this.acme && /^(and|or|xor|div|mod|not)$/i.test(tok)) {
        error ||= tf('importNotRead', { line: index + 1, form: tok });
        return tok;
      }
      if (/^(lo|hi)$/i.test(tok) && /^\s*\(/.test(text.slice(offset + tok.length))) return tok;
      const k = this.resolve(tok, state);
      if (!k) { error ||= tf('importUndefinedName', { line: index + 1, name: tok }); return tok; }
      return this.names.get(k) ?? tok.replace(/^\./, '');
    });
    if (error) return { error };
    // ACME's "!" is the complement the blocks write "~"
    if (this.acme) out = out.replace(/!(?!=)/g, '~');
    // both assemblers take the low or high byte of all that follows: "<a+1" is "<(a+1)" for them
    const m = /^\s*([<>])\s*(.+)$/.exec(out);
    return { text: m && !/^[A-Za-z_@][A-Za-z0-9_]*$/.test(m[2].trim()) ? `${m[1]}(${m[2].trim()})` : out };
  }

  /** The code of line `index` as the source writes it, for the comment a line not read becomes. */
  shownCode(index) {
    const line = this.lines[index];
    return line.written ?? line.code;
  }

  /** The index of the source's own line that line `index` of the reading is or is included by. */
  ownLine(index) {
    const line = this.lines[index];
    return line?.from?.at ?? line?.own ?? index;
  }

  /** An error of line `index` that a name lost with another line causes, told as that; any other error as it is. */
  lostNameError(error, code, index) {
    // the first include whose file is not read may define any name nothing else does
    this.unreadInclude ??= this.lines.findIndex((l, k) => l.includeError && !this.info[k]?.skip);
    if (!this.lost.size && this.unreadInclude < 0) return error;
    for (const name of new Set(unquoted(code).match(/[A-Za-z_][A-Za-z0-9_]*/g) || [])) {
      if (error !== tf('importUndefinedName', { line: index + 1, name })) continue;
      const at = this.lost.get(name) ?? this.unreadInclude;
      if (at < 0) continue;
      this.causes.set(index, at);
      const key = this.lost.has(name) ? 'importLostName' : 'importMaybeIncluded';
      return tf(key, { line: index + 1, name, at: this.ownLine(at) + 1 });
    }
    return error;
  }

  /**
   * The blocks that name a label or constant whose own line is not read: each
   * becomes an error on its line, listed after the line that lost the name
   * (the name would otherwise be undefined in the build, or read as a number).
   */
  markLostReferences(blocks, problems) {
    for (let k = 0; k < blocks.length; k++) {
      const b = blocks[k];
      if (b.validationError || b.isComment || b.isLabel || b.isAnonymousLabel) continue;
      const words = String(b.rawOperand ?? '').match(/(?<![\w$%@])[A-Za-z_][A-Za-z0-9_]*/g) || [];
      const name = words.find((w) => this.lostDefined.has(w));
      if (name === undefined) continue;
      const index = b._srcLine;
      const line = this.ownLine(index) + 1;
      const after = this.ownLine(this.lostDefined.get(name)) + 1;
      const note = _importMakeComment(this.shownCode(index));
      note.validationError = tf('importLostName', { line, name, at: after });
      note._srcLine = index;
      blocks[k] = note;
      problems.push({ line, text: note.validationError, after });
    }
  }

  /** Notes the name a line inside a body that is not read (`!for`, `.rept`) defines, as lost with the line that opens the body. */
  noteLostName(code, opener) {
    const assign = ASSIGN.exec(code);
    const name = assign ? assign[1] : splitLabel(code, this.acme, this.undocumented).label;
    if (name && !this.lost.has(name.replace(/^\./, ''))) this.lost.set(name.replace(/^\./, ''), opener);
  }

  /** For each word the statements of the source use (labels left out), the lines that use it. */
  wordLines() {
    const words = new Map();
    for (let index = 0; index < this.lines.length; index++) {
      const info = this.info[index];
      if (!info || info.skip) continue;
      const code = this.lines[index].code.replace(/"[^"]*"|'[^']*'/g, '');
      for (const w of new Set(splitLabel(code, this.acme, this.undocumented).rest.match(/[A-Za-z_][A-Za-z0-9_]*/g)?.map((x) => (this.acme ? x : x.toLowerCase())) || [])) {
        if (!words.has(w)) words.set(w, []);
        words.get(w).push(index);
      }
    }
    return words;
  }
}
