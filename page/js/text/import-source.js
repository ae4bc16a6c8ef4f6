// Import of a whole source of another assembler (ACME or 64tass style) into
// blocks. Each line is read through the same reader as the text editor's, but
// first with what only the whole source knows: the values of its constants
// (so that a zero-page name gives the zero-page form, as those assemblers
// build it), its zones and procedures (local labels of two scopes get names
// of their own), its conditions (the branch taken), and its text encodings.
// A line that holds code and is not read becomes an error naming the line,
// never a silent comment. Pure: the text in, the blocks and the problems out.

import { tf } from '../shell/i18n-lookup.js';
import { opcodeMap } from '../model/catalogue.js';
import { _importMakeInstruction } from '../asm/import-instruction.js';
import { BRANCH_IMPORT_SET } from '../asm/layout.js';
import { _splitAsmLineComment } from './quoting.js';
import { readExpertLines, newReadContext } from './reader.js';
import {
  _importMakeComment, _importMakeBlank, _importMakeLabel, _importMakeConst, _importMakeByte,
  _importMakeWord, _importMakeFill, _importMakeAlign, _importBaseBlock, _importMakeOrigin, _importMakeIncBin,
} from './import.js';
import { tokenize, evaluate, blockText } from './foreign-expr.js';
import { evaluateExpression, nameVariantLookup } from '../asm/numbers.js';
import { buildOperandPreview } from '../asm/operands.js';

const isMnemonic = (w) => Object.hasOwn(opcodeMap, String(w).toUpperCase());
const hex = (v, n) => v.toString(16).toUpperCase().padStart(n, '0');

// ---------------------------------------------------------------- text encodings

const ENCODINGS = {
  raw: (c) => c,
  // screen codes as each assembler makes them from its source text
  acmeScreen: (c) => (c === 0x40 ? 0 : c >= 0x5B && c <= 0x5F ? c - 0x40 : c === 0x60 ? 0x40 : c >= 0x61 && c <= 0x7A ? c - 0x60 : c),
  acmePetscii: (c) => (c >= 0x41 && c <= 0x5A ? c + 0x80 : c >= 0x61 && c <= 0x7A ? c - 0x20 : c),
  tassScreen: (c) => (c >= 0x40 && c <= 0x5F ? c - 0x40 : c >= 0x60 && c <= 0x7E ? c - 0x20 : c),
};

/** The code of one printable character in an encoding; null for any other character. */
function charCode(ch, encoding) {
  const c = ch.codePointAt(0);
  if (c < 0x20 || c > 0x7E || ch === '\\') return null;
  return ENCODINGS[encoding](c);
}

// ---------------------------------------------------------------- splitting

/** Pieces of a list, split at commas outside quotes and parentheses; null when the quotes or parentheses do not close. */
function splitItems(text) {
  const items = [];
  let depth = 0;
  let quote = '';
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (quote) {
      if (ch === quote) quote = '';
    } else if (ch === '"' || ch === "'") quote = ch;
    else if (ch === '(') depth++;
    else if (ch === ')') depth--;
    else if (ch === ',' && depth === 0) {
      items.push(text.slice(start, i).trim());
      start = i + 1;
    }
    if (depth < 0) return null;
  }
  if (quote || depth !== 0) return null;
  items.push(text.slice(start).trim());
  return items;
}

const LABEL_COLON = /^([.@]?[A-Za-z_][A-Za-z0-9_]*):(?!=)\s*(.*)$/;
const FIRST_WORD = /^([.@]?[A-Za-z_][A-Za-z0-9_]*)(?:\s+(.*))?$/;
const ASSIGN = /^([.@]?[A-Za-z_][A-Za-z0-9_]*)\s*(?:=|:=|\.equ\s|\.var\s|equ\s)\s*(.*)$/i;

/** A line's code as {label, anon, rest}: the name it defines (as written) and what follows. */
function splitLabel(code, acme) {
  let m;
  if ((m = /^(\++|-+)(?:\s+(.*))?$/.exec(code))) return { anon: m[1], rest: (m[2] || '').trim() };
  if ((m = LABEL_COLON.exec(code))) return { label: m[1], rest: m[2].trim() };
  if ((m = FIRST_WORD.exec(code))) {
    const word = m[1];
    if (word[0] === '.' && !acme) return { rest: code };
    if (word[0] !== '.' && word[0] !== '@' && isMnemonic(word) && word.length === 3) return { rest: code };
    return { label: word, rest: (m[2] || '').trim() };
  }
  return { rest: code };
}

/** "operand , X" split at its last comma into [, the operand, the register]; null without an index register. */
function indexed(operand) {
  const comma = operand.lastIndexOf(',');
  if (comma < 0 || !/^\s*[xXyY]$/.test(operand.slice(comma + 1))) return null;
  return [operand, operand.slice(0, comma), operand.slice(comma + 1).trim()];
}

// ---------------------------------------------------------------- scopes

/** The scope a defined name belongs to, from the scope state of its line. */
function scopeOf(name, state, acme) {
  if (acme) {
    if (name[0] === '.') return `z${state.zone}`;
    if (name[0] === '@') return `c${state.cheap}`;
    return 'g';
  }
  if (name[0] === '_') return `c${state.cheap}`;
  return state.blocks.length ? `b${state.blocks[state.blocks.length - 1]}` : 'g';
}

/** The scopes a reference is looked up in, innermost first. */
function lookupScopes(name, state, acme) {
  if (acme || name[0] === '_') return [scopeOf(name, state, acme)];
  return [...state.blocks.slice().reverse().map((b) => `b${b}`), 'g'];
}

const snapshot = (s) => ({ zone: s.zone, cheap: s.cheap, blocks: s.blocks.slice() });

// ---------------------------------------------------------------- the reader

const NO_CODE_ACME = /^!(?:to|sl|symbollist|cpu\s+(?:6502|6510)\b|warn|info|debug)\b/i;
const NO_CODE_TASS = /^\.(?:cpu\s+"(?:6502|6502i|6510)"|warn|cerror\b|cwarn\b|page\b|endp\b|as\b|xs\b|autsiz\b|mansiz\b)/i;
const ACME_STRUCT_OPEN = /^!(?:macro|for|do|while)\b/i;
const TASS_BODY_OPEN = /^\.(macro|segment|function|rept|for|bfor|brept|while|bwhile|struct|union|comment)\b/i;
const TASS_BODY_CLOSE = {
  macro: /^\.(?:endm|endmacro)\b/i, segment: /^\.(?:endm|endsegment)\b/i, function: /^\.(?:endf|endfunction)\b/i,
  rept: /^\.(?:next|endrept)\b/i, for: /^\.(?:next|endfor)\b/i, bfor: /^\.(?:next|endfor)\b/i, brept: /^\.(?:next|endrept)\b/i,
  while: /^\.(?:next|endwhile)\b/i, bwhile: /^\.(?:next|endwhile)\b/i, struct: /^\.ends\b/i, union: /^\.endu\b/i, comment: /^\.endc\b/i,
};

const TASS_WORD = /^\.(?:byte|word|addr|text|null|enc|proc|pend|block|bend|binary|fill|cpu|if|ifdef|ifndef|elsif|else|endif|fi|char|rta|dword|long|ptext|shift)\b/i;

/**
 * Which assembler wrote the source: ACME when its "!" words outnumber 64tass's
 * dotted ones. A dotted word is ACME's local label where it stands before an
 * instruction or as an instruction's operand (`.fill sta (ptr),y`,
 * `bne .fill`): 64tass reads neither. A name starting with "_" defined more
 * than once is 64tass's cheap local label, which ACME would refuse.
 */
function dialectOf(codes) {
  let acme = 0;
  let tass = 0;
  const cheap = new Set();
  for (const code of codes) {
    const under = /^(_[A-Za-z0-9_]*)(?::|\s|$)/.exec(code);
    if (under && !ASSIGN.test(code)) {
      if (cheap.has(under[1])) tass++;
      cheap.add(under[1]);
    }
    if (!code.includes('!') && !code.includes('.')) continue;
    const m = /^(\S+)(?:\s+(\S+))?/.exec(code);
    const [first, second = ''] = m ? [m[1], m[2] ?? ''] : ['', ''];
    if (/^![A-Za-z0-9]/.test(first) || (!isMnemonic(first) && /^![A-Za-z0-9]/.test(second))) acme++;
    else if (/^\.[A-Za-z_]/.test(first) && /^[A-Za-z]{3}$/.test(second) && isMnemonic(second)) acme++;
    else if (isMnemonic(first) && /^\.[A-Za-z_]\w*$/.test(second)) acme++;
    else if (TASS_WORD.test(first) || (!isMnemonic(first) && TASS_WORD.test(second))) tass++;
  }
  return acme >= tass && acme > 0 ? 'acme' : tass > 0 ? 'tass' : 'acme';
}

/**
 * Reads a foreign assembly source in steps: the generator pauses after each
 * `perStep` lines it has gone through (twice over the source), so that a
 * caller can let the page answer between steps; it returns what
 * `importAsmSource` returns.
 */
export function* importAsmSteps(text, perStep = Infinity) {
  const lines = String(text ?? '').split('\n');
  // the line break that ends the file's last line starts no line of its own
  if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
  const parsed = lines.map((raw) => {
    try {
      const { code, commentText, commentPrefix } = _splitAsmLineComment(raw);
      return { raw, code: code.trim(), commentText, commentPrefix };
    } catch {
      return { raw, code: raw.trim(), commentText: '', commentPrefix: '' };
    }
  });
  const acme = dialectOf(parsed.map((p) => p.code)) === 'acme';
  const reader = new SourceReader(parsed, acme);
  try {
    yield* reader.scan(perStep);
  } catch {
    // a scan that failed leaves the lines it did not reach to the line reader
  }
  return yield* reader.build(perStep);
}

/**
 * Reads a foreign assembly source. Returns {blocks, problems}: the problems
 * are {line (1-based), text}, one for each line that is not read; the block
 * of such a line carries the same text as its error. Never throws.
 */
export function importAsmSource(text) {
  const steps = importAsmSteps(text);
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}

class SourceReader {
  constructor(lines, acme) {
    this.lines = lines;
    this.acme = acme;
    this.defs = new Map(); // scope \0 name -> {name, kind, line}
    this.consts = new Map(); // scope \0 name -> {value, wide}
    this.info = new Array(lines.length);
    // anonymous labels get names no word of the source starts with: {index, run, name} in source order
    this.anons = [];
    const words = lines.map((l) => l.code).join('\n');
    this.anonPrefix = 'anon';
    while (new RegExp(`\\b${this.anonPrefix}\\d`).test(words)) this.anonPrefix += 'x';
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
    for (const a of list) {
      if (a.run !== kind || (back ? a.index > index : a.index <= index)) continue;
      if (--count === 0) return a.name;
    }
    return null;
  }

  /** A reference that is only an anonymous label's signs, as the name it stands for; anything else as it is; {error} when no such label is there. */
  anonRef(text, index) {
    const m = /^\s*(\++|-+)\s*$/.exec(text);
    if (!m) return text;
    const name = this.anonName(m[1], index);
    return name ?? { error: tf('importUndefinedName', { line: index + 1, name: m[1] }) };
  }

  key(scope, name) { return `${scope}\u0000${name}`; }

  define(name, state, kind, line) {
    const k = this.key(scopeOf(name, state, this.acme), name);
    if (!this.defs.has(k)) this.defs.set(k, { name, kind, line });
    return k;
  }

  /** The definition key a reference finds, or null. `beforeOnly`: only names defined on earlier lines. */
  resolve(name, state, beforeLine) {
    for (const scope of lookupScopes(name, state, this.acme)) {
      const k = this.key(scope, name);
      const d = this.defs.get(k);
      if (d && (beforeLine === undefined || d.line < beforeLine)) return k;
    }
    return null;
  }

  /** Tokens of an expression in the source's notation, with its character constants in `encoding`. */
  tokens(text, encoding) {
    return tokenize(text, { acme: this.acme, charCode: (c) => charCode(c, encoding) });
  }

  /** The value of an expression on line `index` with the constants known there: {value, wide} or {unknown} or {undefinedName} or {error}. */
  value(text, state, index, encoding = 'raw') {
    const toks = this.tokens(text, encoding);
    if (!toks) return { error: true };
    let wide = toks.some((k) => k.t === 'num' && /^\$0[0-9a-fA-F]{2,}$/.test(k.text));
    const r = evaluate(toks, (name) => {
      if (/^(lo|hi)$/i.test(name)) return undefined;
      const k = this.resolve(name, state);
      if (!k) return null;
      const c = this.consts.get(k);
      // 64tass reads the whole source again until the values settle: a constant defined further down counts too
      if (c && (!this.acme || this.defs.get(k).line < index)) {
        wide ||= c.wide;
        return c.value;
      }
      return undefined;
    });
    return r.value !== undefined ? { value: r.value, wide: this.acme && wide } : r;
  }

  // ---------------------------------------------------------------- first pass: structure, names, constants

  *scan(perStep) {
    const state = { zone: 0, cheap: 0, blocks: [], encoding: 'raw' };
    let nextBlock = 0;
    const braces = []; // ACME: {kind, active, taken, zone}
    const tassIfs = []; // 64tass: {active, taken, parentActive}
    let skipUntil = null; // a body read no further: {close: RegExp} or {brace: depth}
    const active = () => braces.every((b) => b.active !== false) && tassIfs.every((c) => c.active);
    let ended = false;
    for (let index = 0; index < this.lines.length; index++) {
      if (index > 0 && index % perStep === 0) yield;
      const line = this.lines[index];
      const info = { state: snapshot(state), skip: false, encoding: state.encoding };
      this.info[index] = info;
      const code = line.code;
      if (ended) { info.skip = true; continue; }
      if (code === '') continue;
      if (skipUntil) {
        info.skip = true;
        if (skipUntil.close) {
          if (skipUntil.close.test(code)) skipUntil = null;
        } else {
          skipUntil.depth += (code.match(/\{/g) || []).length - (code.match(/\}/g) || []).length;
          if (skipUntil.depth <= 0) skipUntil = null;
        }
        continue;
      }
      // ---- ACME braces
      if (this.acme) {
        let m;
        if (/^\}\s*else\s*\{$/i.test(code)) {
          const top = braces[braces.length - 1];
          if (top && top.kind === 'if') {
            top.active = top.decided && !top.taken && top.parentActive;
            top.taken = true;
          }
          info.structure = true;
          continue;
        }
        if (code === '}') {
          const top = braces.pop();
          if (top && top.kind === 'zone') state.zone = top.zone;
          info.structure = true;
          if (!top) info.error = tf('importNotRead', { line: index + 1, form: '}' });
          continue;
        }
        if ((m = /^!if(n?def)?\s+(.*?)\s*\{(.*)$/i.exec(code))) {
          const parentActive = active();
          const decided = this.condition(m[1], m[2], state, index);
          info.structure = true;
          if (parentActive && decided === null) info.error = tf('importUndecided', { line: index + 1, condition: m[2] });
          const body = m[3].trim();
          if (body !== '') {
            // the one-line form: !if c { a } [else { b }]
            const one = /^(.*?)\}\s*(?:else\s*\{(.*)\})?$/i.exec(body);
            if (!one) { info.error ||= tf('importNotRead', { line: index + 1, form: '!if' }); continue; }
            const chosen = decided === null ? null : decided ? one[1] : one[2];
            if (parentActive && chosen && chosen.trim()) info.inline = chosen.trim();
            continue;
          }
          braces.push({ kind: 'if', decided: decided !== null, taken: decided === true, parentActive, active: decided === true && parentActive });
          continue;
        }
        if ((m = /^!(?:zone|zn)\b\s*([A-Za-z_][A-Za-z0-9_]*)?\s*(\{)?$/i.exec(code))) {
          info.structure = true;
          if (!active()) continue;
          if (m[2]) braces.push({ kind: 'zone', zone: state.zone });
          state.zone = ++nextBlock;
          state.cheap++;
          info.state = snapshot(state);
          continue;
        }
        if (/\{\s*$/.test(code) && (ACME_STRUCT_OPEN.test(code) || /^[.@]?\w+\s+!(?:macro|for|do|while)\b/i.test(code) || /^!/.test(code))) {
          if (active()) info.error = tf('importNotRead', { line: index + 1, form: code.split(/\s/)[0] });
          skipUntil = { depth: 1 };
          continue;
        }
        if (!active()) { info.skip = true; continue; }
        if (/^!(?:eof|endoffile)\b/i.test(code)) { info.structure = true; ended = true; continue; }
      } else {
        // ---- 64tass conditions, blocks and bodies
        let m;
        const { label, rest } = splitLabel(code, false);
        const word = rest;
        if ((m = /^\.(if|ifdef|ifndef|elsif|else|endif|fi)\b\s*(.*)$/i.exec(word)) && !this.runtimeCondition(m[1], m[2], state)) {
          info.structure = true;
          const kind = m[1].toLowerCase();
          if (kind === 'if' || kind === 'ifdef' || kind === 'ifndef') {
            const parentActive = active();
            const decided = this.condition(kind === 'if' ? null : kind.slice(2), m[2], state, index);
            if (parentActive && decided === null) info.error = tf('importUndecided', { line: index + 1, condition: m[2] });
            tassIfs.push({ parentActive, decided: decided !== null, taken: decided === true, active: decided === true && parentActive });
          } else if (kind === 'elsif' || kind === 'else') {
            const top = tassIfs[tassIfs.length - 1];
            if (!top) { info.error = tf('importNotRead', { line: index + 1, form: `.${kind}` }); continue; }
            if (kind === 'else') {
              top.active = top.decided && !top.taken && top.parentActive;
              top.taken = true;
            } else {
              const decided = top.taken ? false : this.condition(null, m[2], state, index);
              if (top.parentActive && !top.taken && decided === null) info.error = tf('importUndecided', { line: index + 1, condition: m[2] });
              top.decided &&= decided !== null;
              top.active = decided === true && top.parentActive && top.decided;
              top.taken ||= decided === true;
            }
          } else if (!tassIfs.pop()) info.error = tf('importNotRead', { line: index + 1, form: `.${kind}` });
          continue;
        }
        if (!active()) { info.skip = true; continue; }
        if ((m = TASS_BODY_OPEN.exec(word))) {
          const kind = m[1].toLowerCase();
          if (kind !== 'comment') info.error = tf('importNotRead', { line: index + 1, form: `.${kind}` });
          else info.structure = true;
          skipUntil = { close: TASS_BODY_CLOSE[kind] };
          continue;
        }
        if (/^\.(?:proc|block)\b/i.test(word)) {
          if (label) {
            this.define(label, state, 'label', index);
            info.label = label;
          }
          state.blocks.push(++nextBlock);
          state.cheap++;
          info.structure = true;
          info.opens = { block: nextBlock, proc: /^\.proc/i.test(word), name: label || null, from: index };
          continue;
        }
        if (/^\.(?:pend|endproc|bend|endblock)\b/i.test(word)) {
          const closed = state.blocks.pop();
          state.cheap++;
          info.structure = true;
          if (closed === undefined) info.error = tf('importNotRead', { line: index + 1, form: word.split(/\s/)[0] });
          else info.closes = closed;
          continue;
        }
        if ((m = /^\.enc(?:oding)?\s+"?([A-Za-z]+)"?$/i.exec(word))) {
          info.structure = true;
          const enc = m[1].toLowerCase();
          if (enc === 'screen') state.encoding = 'tassScreen';
          else if (enc === 'none') state.encoding = 'raw';
          else info.error = tf('importNotRead', { line: index + 1, form: word });
          continue;
        }
        if (/^\.end$/i.test(word)) { info.structure = true; ended = true; continue; }
      }
      this.scanDefinitions(code, state, index, info);
    }
    this.dropUnusedProcs();
  }

  /** A 64tass `.if` that is the text editor's runtime condition on a register. */
  runtimeCondition(kind, rest, state) {
    if (!/^(?:if|else|endif)$/i.test(kind)) return false;
    if (/^else$|^endif$/i.test(kind)) return false;
    const m = /^([AXYaxy])\s+(==|!=|<=|>=|=|<|>)\s+/.exec(rest);
    return Boolean(m) && !this.resolve(m[1], state);
  }

  /** true/false for a condition the import decides, null otherwise. `def`: "def" or "ndef" for the defined-name tests. */
  condition(def, text, state, index) {
    if (def) {
      const name = text.trim();
      if (!/^[.@]?[A-Za-z_][A-Za-z0-9_]*$/.test(name)) return null;
      const known = Boolean(this.resolve(name, state, index));
      return def.toLowerCase() === 'def' ? known : !known;
    }
    const r = this.value(text, state, index);
    return r.value === undefined ? null : r.value !== 0;
  }

  /** Records the names a line defines and the constants it sets. */
  scanDefinitions(code, state, index, info) {
    const assign = ASSIGN.exec(code);
    if (assign && !/^[*]/.test(code)) {
      const name = assign[1];
      const expr = assign[2].trim();
      info.assign = { name, expr };
      if (expr === '*') {
        info.defKey = this.define(name, state, 'label', index);
        if (!/^[.@_]/.test(name)) state.cheap++;
        return;
      }
      const r = this.value(expr, state, index);
      const k = this.key(scopeOf(name, state, this.acme), name);
      const before = this.consts.get(k);
      if (before && r.value !== undefined && before.value !== r.value) {
        info.error = tf('importNotRead', { line: index + 1, form: `${name} =` });
        return;
      }
      info.defKey = this.define(name, state, 'const', index);
      if (r.value !== undefined) {
        this.consts.set(info.defKey, { value: r.value, wide: r.wide });
        info.constValue = r;
      }
      return;
    }
    const split = splitLabel(code, this.acme);
    if (split.anon) {
      if (!this.acme && split.anon.length > 1) {
        info.error = tf('importNotRead', { line: index + 1, form: split.anon });
        return;
      }
      const name = `${this.anonPrefix}${this.anons.length + 1}`;
      this.anons.push({ index, run: split.anon, name });
      info.anon = name;
      info.defKey = this.define(name, state, 'label', index);
    }
    if (split.label) {
      info.label = split.label;
      info.defKey = this.define(split.label, state, 'label', index);
      if (!/^[.@_]/.test(split.label)) {
        state.cheap++;
        info.state = snapshot(state);
      }
    }
  }

  /** 64tass leaves out a procedure nothing calls: its lines are read as comments. */
  dropUnusedProcs() {
    const opened = [];
    let used = null;
    for (let index = 0; index < this.lines.length; index++) {
      const info = this.info[index];
      if (!info) continue;
      if (info.opens) opened.push(info.opens);
      if (info.closes !== undefined) {
        const o = opened.pop();
        if (!o || !o.proc || !o.name) continue;
        used ??= this.wordLines();
        const lines = used.get(o.name) || [];
        if (!lines.some((k) => k < o.from || k > index)) {
          for (let k = o.from; k <= index; k++) this.info[k].dropped = true;
        }
      }
    }
  }

  /** For each word the statements of the source use (labels left out), the lines that use it. */
  wordLines() {
    const words = new Map();
    for (let index = 0; index < this.lines.length; index++) {
      const info = this.info[index];
      if (!info || info.skip) continue;
      const code = this.lines[index].code.replace(/"[^"]*"|'[^']*'/g, '');
      for (const w of new Set(splitLabel(code, this.acme).rest.match(/[A-Za-z_][A-Za-z0-9_]*/g) || [])) {
        if (!words.has(w)) words.set(w, []);
        words.get(w).push(index);
      }
    }
    return words;
  }

  // ---------------------------------------------------------------- names in blocks

  /** The names blocks hold: a local name defined in more than one scope, or beside a global of the same name, gets a number. */
  finalNames() {
    const byBase = new Map();
    for (const [k, d] of this.defs) {
      const base = d.name.replace(/^\./, '');
      if (!byBase.has(base)) byBase.set(base, []);
      byBase.get(base).push(k);
    }
    const taken = new Set(byBase.keys());
    const names = new Map();
    for (const [base, keys] of byBase) {
      if (keys.length === 1) { names.set(keys[0], base); continue; }
      let n = 1;
      // the global name keeps its name; without one, the first local does
      const keeps = keys.find((k) => k.startsWith('g\u0000')) ?? keys[0];
      keys.forEach((k) => {
        if (k === keeps) { names.set(k, base); return; }
        let name;
        do name = `${base}_${++n}`; while (taken.has(name));
        taken.add(name);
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
    let error = null;
    const out = text.replace(/(["'])([^"'])\1|\$[0-9A-Za-z_]+|0[xX][0-9a-fA-F]+|%[01.#]+|\d+|[.@]?[A-Za-z_][A-Za-z0-9_]*/g, (tok, q, ch, offset) => {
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
    // both assemblers take the low or high byte of all that follows: "<a+1" is "<(a+1)" for them
    const m = /^\s*([<>])\s*(.+)$/.exec(out);
    return { text: m && !/^[A-Za-z_@][A-Za-z0-9_]*$/.test(m[2].trim()) ? `${m[1]}(${m[2].trim()})` : out };
  }

  // ---------------------------------------------------------------- second pass: blocks

  *build(perStep) {
    this.finalNames();
    const blocks = [];
    const problems = [];
    const ctx = newReadContext();
    for (let index = 0; index < this.lines.length; index++) {
      if (index > 0 && index % perStep === 0) yield;
      const line = this.lines[index];
      const info = this.info[index] || { state: { zone: 0, cheap: 0, blocks: [] }, encoding: 'raw' };
      let made;
      try {
        made = this.lineBlocks(line, info, index, ctx);
      } catch {
        made = { error: tf('importNotRead', { line: index + 1, form: line.code.split(/\s/)[0] }) };
      }
      if (made.error) {
        const b = _importMakeComment(line.code);
        b.validationError = made.error;
        if (line.commentPrefix) b.inlineComment = line.commentText;
        problems.push({ line: index + 1, text: made.error });
        made = [b];
      }
      for (const b of made) {
        if (b.importInPlace) problems.push({ line: index + 1, text: b.validationError });
        else if (b.validationError && problems[problems.length - 1]?.line !== index + 1) {
          b.validationError = tf('importLineError', { line: index + 1, message: b.validationError });
          problems.push({ line: index + 1, text: b.validationError });
        }
        b._srcLine = index;
      }
      blocks.push(...made);
    }
    return { blocks, problems };
  }

  /** The blocks of one line, or {error}. */
  lineBlocks(line, info, index, ctx) {
    const { code, commentText, commentPrefix } = line;
    const withNote = (blocks) => {
      if (!commentPrefix) return blocks;
      if (blocks.length) blocks[blocks.length - 1].inlineComment = commentText;
      else blocks.push(_importMakeComment(commentText));
      return blocks;
    };
    if (code === '') return commentPrefix ? [_importMakeComment(commentText)] : [_importMakeBlank()];
    if (info.inline !== undefined && !info.skip && !info.dropped && !info.error) return withNote(this.statement(info.inline, info, index, ctx));
    // lines not assembled (a branch not taken, a procedure nothing calls) and structure lines stay as comments
    if (info.skip || info.dropped || (info.structure && !info.error && !info.opens)) {
      return [_importMakeComment(commentPrefix ? `${code} ; ${commentText}` : code)];
    }
    if (info.error) return { error: info.error };
    if (info.opens) {
      const blocks = info.label ? [_importMakeLabel(this.names.get(this.resolve(info.label, info.state)) ?? info.label)] : [];
      return withNote([...blocks, _importMakeComment(code.slice(code.indexOf('.')))]);
    }
    const state = info.state;
    if (info.assign) {
      const { name, expr } = info.assign;
      const final = this.names.get(info.defKey) ?? name;
      if (expr === '*') return withNote([_importMakeLabel(final)]);
      if (info.constValue) return withNote([this.constBlock(final, expr, info.constValue.value)]);
      // a value that needs the labels: the block keeps the expression, read with the label map
      const r = this.rewrite(expr, state, index, info.encoding);
      if (r.error) return r;
      const v = this.value(expr, state, index);
      if (v.error) return { error: tf('importNotRead', { line: index + 1, form: expr }) };
      if (/\*/.test(expr.replace(/\*\*/g, '')) && this.tokens(expr, 'raw')?.some((k) => k.t === 'pc')) {
        return { error: tf('importNotRead', { line: index + 1, form: expr }) };
      }
      return withNote([_importMakeConst(final, r.text)]);
    }
    const blocks = [];
    const split = splitLabel(code, this.acme);
    let rest = code;
    if (split.anon) {
      blocks.push(_importMakeLabel(this.names.get(info.defKey) ?? info.anon));
      rest = split.rest;
    } else if (split.label && info.label) {
      const k = this.resolve(split.label, state);
      blocks.push(_importMakeLabel(this.names.get(k) ?? split.label.replace(/^\./, '')));
      rest = split.rest;
    }
    if (rest === '') return withNote(blocks);
    const made = this.statement(rest, info, index, ctx);
    // a first word followed by no instruction or directive: the line as a whole is not read
    if (made.error && blocks.length && !/^[!.A-Za-z*+-]/.test(rest)) return { error: tf('importNotRead', { line: index + 1, form: code.split(/\s/)[0] }) };
    if (made.error) return made;
    return withNote([...blocks, ...made]);
  }

  constBlock(name, expr, value) {
    const written = expr.trim();
    if (/^(\$[0-9a-fA-F]+|%[01]+|\d+)$/.test(written)) return _importMakeConst(name, written);
    return _importMakeConst(name, value >= 0 && /\$/.test(written) ? `$${hex(value, value > 0xFF ? 4 : 2)}` : String(value));
  }

  /** The blocks of a statement without its label: a directive, an instruction, or a form of the text editor's reader. */
  statement(rest, info, index, ctx) {
    const state = info.state;
    const notRead = (form) => ({ error: tf('importNotRead', { line: index + 1, form }) });
    let m;
    if ((m = /^\*\s*=\s*(.+)$/.exec(rest))) {
      const v = this.value(m[1], state, index);
      if (v.value === undefined || v.value < 0 || v.value > 0xFFFF) return notRead(rest);
      return [_importMakeOrigin([rest, hex(v.value, 4), undefined])];
    }
    const word = (/^[!.]?[A-Za-z0-9_]+/.exec(rest) || [''])[0].toLowerCase();
    const args = rest.slice(word.length).trim();
    if (this.acme && rest[0] === '+') return notRead(rest.split(/\s/)[0]);
    if (this.acme ? NO_CODE_ACME.test(rest) : NO_CODE_TASS.test(rest)) return [_importMakeComment(rest)];
    switch (word) {
      case '!byte': case '!by': case '!08': case '!8': case '.byte':
        return this.dataList(args, 1, info, index, word);
      case '!word': case '!wo': case '!16': case '!le16': case '.word': case '.addr':
        return this.dataList(args, 2, info, index, word);
      case '!text': case '!tx': case '!raw':
        return this.textBytes(args, 'raw', false, info, index, word);
      case '!scr': case '!screen':
        return this.textBytes(args, 'acmeScreen', false, info, index, word);
      case '!pet':
        return this.textBytes(args, 'acmePetscii', false, info, index, word);
      case '.text':
        if (!/^"/.test(args) && /^\w+\s*,\s*\w+\s*,/.test(args)) break;
        return this.textBytes(args, info.encoding, false, info, index, word);
      case '.null':
        return this.textBytes(args, info.encoding, true, info, index, word);
      case '!fill': case '!fi': case '.fill': {
        const items = splitItems(args);
        if (!items || items.length < 1 || items.length > 2) return notRead(word);
        const values = [];
        for (const item of items) {
          const v = this.value(item, state, index, info.encoding);
          if (v.value === undefined) return v.undefinedName ? { error: tf('importUndefinedName', { line: index + 1, name: v.undefinedName }) } : notRead(item);
          values.push(v.value);
        }
        if (values[0] < 0 || values[0] > 0x10000 || (values.length > 1 && (values[1] < -128 || values[1] > 255))) return notRead(rest);
        return [_importMakeFill(`${values[0]},${(values[1] ?? 0) & 0xFF}`)];
      }
      case '!align': case '.align': {
        const items = splitItems(args);
        if (!items) return notRead(word);
        const nums = items.map((it) => this.value(it, state, index).value);
        if (nums.some((v) => v === undefined)) return notRead(rest);
        let boundary;
        if (word === '.align') {
          if (nums.length > 2 || (nums[1] ?? 0) !== 0) return notRead(rest);
          boundary = nums[0];
        } else {
          // without a third value ACME fills with NOP, which an ALIGN block does not make
          if (nums.length !== 3 || nums[1] !== 0 || nums[2] !== 0) return notRead(rest);
          boundary = nums[0] + 1;
        }
        if (boundary < 1 || boundary > 0x10000 || (boundary & (boundary - 1)) !== 0) return notRead(rest);
        return [_importMakeAlign(String(boundary))];
      }
      // another file is read by its own import: its lines would be read here without this source's names and scopes
      case '!source': case '!src':
      case '!bin': case '!binary': case '!bi': case '.binary':
        return this.binary(args, word, info, index);
      default:
    }
    if (/^[!]/.test(rest)) return notRead(word || rest);
    if (!this.acme && /^\.(?:char|dword|long|rta|ptext|shift|shiftl|lint|sint|offs|logical|here|virtual|endv|section|send|dsection|dstruct|dunion|cdef|edef|var|option|eor|seed)\b/i.test(rest)) {
      return notRead(word);
    }
    if ((m = /^([A-Za-z]{3})(?:\s+(.*))?$/.exec(rest)) && isMnemonic(m[1])) {
      return this.instruction(m[1].toUpperCase(), (m[2] || '').trim(), info, index);
    }
    const made = this.dialect(rest, ctx);
    // code no form reads (a dotted word keeps the text editor's "unknown directive")
    if (made.length === 1 && made[0].isComment && (!made[0].validationError || rest[0] !== '.')) return notRead(word || rest.split(/\s/)[0]);
    return made;
  }

  /**
   * `!bin "file"[, size[, skip]]` and `.binary "file"[, skip[, size]]`: a
   * file's bytes where the line stands. The reader sees no file: it leaves a
   * mark that names the file (an INCBIN block the caller reads it into,
   * `placeBinaries`), and the mark is an error until the bytes are placed.
   */
  binary(args, word, info, index) {
    const notRead = () => ({ error: tf('importNotRead', { line: index + 1, form: word }) });
    const items = splitItems(args);
    const file = items && /^"([^"]+)"$/.exec(items[0]);
    if (!file || items.length > 3) return notRead();
    const nums = [];
    for (const item of items.slice(1)) {
      if (item === '') { nums.push(undefined); continue; }
      const v = this.value(item, info.state, index);
      if (v.value === undefined || v.value < 0) return notRead();
      nums.push(v.value);
    }
    const [size, skip] = word === '.binary' ? [nums[1], nums[0]] : [nums[0], nums[1]];
    const mark = _importMakeIncBin(file[1], 'C000');
    mark.importInPlace = { skip: skip ?? 0, size: size ?? null, line: index + 1 };
    mark.validationError = tf('importBinaryUnread', { line: index + 1, file: file[1] });
    return [mark];
  }

  /** A line the text editor's own reader reads. */
  dialect(text, ctx) {
    return readExpertLines([text], 0, 1, ctx)[0];
  }

  /** Quoted texts and byte values as one BYTE block, each character in `encoding`; a zero after it for `.null`. */
  textBytes(args, encoding, nullEnd, info, index, word) {
    const items = splitItems(args);
    if (!items || !items.length || items.some((s) => s === '')) return { error: tf('importNotRead', { line: index + 1, form: word }) };
    const bytes = [];
    for (const item of items) {
      const q = /^"([^"]*)"$/.exec(item) || /^'([^']*)'$/.exec(item);
      if (q) {
        for (const ch of q[1]) {
          const c = charCode(ch, encoding);
          if (c === null) return { error: tf('importNotRead', { line: index + 1, form: item }) };
          bytes.push(c);
        }
        continue;
      }
      const v = this.value(item, info.state, index, encoding);
      if (v.value === undefined) return v.undefinedName ? { error: tf('importUndefinedName', { line: index + 1, name: v.undefinedName }) } : { error: tf('importNotRead', { line: index + 1, form: item }) };
      if (v.value < -128 || v.value > 255) return { error: tf('importOutOfRange', { line: index + 1, value: item }) };
      bytes.push(v.value & 0xFF);
    }
    if (nullEnd) bytes.push(0);
    if (!bytes.length) return [];
    return [_importMakeByte(bytes.map((v) => `$${hex(v, 2)}`).join(','))];
  }

  /** A byte (size 1) or word (size 2) list: numbers where the value is known here, the expressions of labels as written. */
  dataList(args, size, info, index, word) {
    const items = splitItems(args);
    if (!items || !items.length || items.some((s) => s === '')) return { error: tf('importNotRead', { line: index + 1, form: word }) };
    const pieces = [];
    let known = true;
    for (const written of items) {
      const item = this.anonRef(written, index);
      if (item.error) return item;
      if (/^"[^"]{2,}"$|^'[^']{2,}'$/.test(item)) return { error: tf('importNotRead', { line: index + 1, form: item }) };
      const v = this.value(item, info.state, index, info.encoding);
      if (v.undefinedName) return { error: tf('importUndefinedName', { line: index + 1, name: v.undefinedName }) };
      if (v.error) return { error: tf('importNotRead', { line: index + 1, form: item }) };
      if (v.value !== undefined) {
        const max = size === 1 ? 0xFF : 0xFFFF;
        if (v.value < -(max + 1) / 2 || v.value > max) return { error: tf('importOutOfRange', { line: index + 1, value: item }) };
        pieces.push({ value: v.value & max });
        continue;
      }
      if (!this.blockReadsAlike(item)) {
        const text = this.wholeNumberText(item, info.state, index, info.encoding, size === 1 ? -128 : -32768, size === 1 ? 0xFF : 0xFFFF);
        if (text === null) return { error: tf('importNotRead', { line: index + 1, form: item }) };
        pieces.push({ expr: text });
        known = false;
        continue;
      }
      const r = this.rewrite(item, info.state, index, info.encoding);
      if (r.error) return r;
      if (r.text.includes(',')) return { error: tf('importNotRead', { line: index + 1, form: item }) };
      const expr = r.text.replace(/\s+/g, '');
      // a bare name in a byte list is its low byte to the blocks: in parentheses the build checks that it fits, as the assemblers do
      pieces.push({ expr: size === 1 && /^[A-Za-z_][A-Za-z0-9_]*$/.test(expr) ? `(${expr})` : expr });
      known = false;
    }
    if (known) {
      const digits = pieces.map((p) => `$${hex(p.value, size * 2)}`).join(',');
      return [size === 1 ? _importMakeByte(digits) : _importMakeWord(digits)];
    }
    // a list with label values is a BYTE list in decimal, where every number keeps its "$"
    const list = pieces.flatMap((p) => {
      if (p.value !== undefined) return size === 1 ? [`$${hex(p.value, 2)}`] : [`$${hex(p.value & 0xFF, 2)}`, `$${hex(p.value >> 8, 2)}`];
      // the high byte as a shift, which the build checks to fit a byte: a word over $FFFF is refused, not cut
      return size === 1 ? [p.expr] : [`<(${p.expr})`, `(${p.expr})>>8`];
    }).join(',');
    return [_importBaseBlock('BYTE', { operand: list, rawOperand: list, base: 'dec', isByteMacro: true })];
  }

  /** An instruction with its operand: names renamed, zero-page form where the value is a known byte, branch offsets from "*". */
  instruction(mnemonic, operand, info, index) {
    const state = info.state;
    const notRead = (form) => ({ error: tf('importNotRead', { line: index + 1, form }) });
    if (operand === '') return [_importMakeInstruction(mnemonic, '', BRANCH_IMPORT_SET)];
    const isBranch = BRANCH_IMPORT_SET.includes(mnemonic);
    let m;
    let pre = '';
    let post = '';
    let core = operand;
    if ((m = /^#(.*)$/.exec(operand))) { pre = '#'; core = m[1].trim(); }
    else if ((m = /^\((.*),\s*([xX])\s*\)$/.exec(operand))) { pre = '('; post = ',X)'; core = m[1].trim(); }
    else if ((m = /^\((.*)\)\s*,\s*([yY])$/.exec(operand)) && this.wrapped(operand.slice(0, operand.lastIndexOf(')') + 1))) { pre = '('; post = '),Y'; core = m[1].trim(); }
    else if ((m = indexed(operand))) { post = `,${m[2].toUpperCase()}`; core = m[1].trim(); }
    else if (/^\(/.test(operand) && this.wrapped(operand)) {
      if (!opcodeMap[mnemonic]?.indirect) return notRead(operand);
      pre = '(';
      post = ')';
      core = operand.slice(1, -1).trim();
    }
    if (/^[AaXxYy]$/.test(core) && pre === '' && post === '' && /^(ASL|LSR|ROL|ROR)$/.test(mnemonic) && /^a$/i.test(core)) {
      return [_importMakeInstruction(mnemonic, '', BRANCH_IMPORT_SET)];
    }
    if (core === '') return notRead(operand);
    core = this.anonRef(core, index);
    if (core.error) return core;
    if (isBranch) {
      if (core === '*') return [_importMakeInstruction(mnemonic, core, BRANCH_IMPORT_SET)];
      if ((m = /^\*\s*([+-])\s*(.+)$/.exec(core))) {
        const v = this.value(m[2], state, index, info.encoding);
        if (v.value === undefined) return v.undefinedName ? { error: tf('importUndefinedName', { line: index + 1, name: v.undefinedName }) } : notRead(core);
        const offset = (m[1] === '+' ? v.value : -v.value) - 2;
        if (offset < -128 || offset > 127) return notRead(core);
        return [_importMakeInstruction(mnemonic, String(offset), BRANCH_IMPORT_SET)];
      }
    }
    const tokens = this.tokens(core, info.encoding);
    if (!tokens) return notRead(core);
    const r = this.rewrite(core, state, index, info.encoding);
    if (r.error) return r;
    const v = this.value(core, state, index, info.encoding);
    if (v.undefinedName) return { error: tf('importUndefinedName', { line: index + 1, name: v.undefinedName }) };
    if (v.error) return notRead(core);
    const text = r.text.trim();
    if (v.value === undefined && text !== '*' && !this.blockReadsAlike(core)) return notRead(core);
    const plainName = /^@?[A-Za-z_][A-Za-z0-9_]*(?:\s*[+-]\s*(?:\$[0-9a-fA-F]+|\d+))?$/.test(text);
    const plainNumber = /^(\$[0-9a-fA-F]+|%[01]+|\d+)$/.test(text);
    if (isBranch) {
      if (plainName && !/[+-]/.test(text)) return [_importMakeInstruction(mnemonic, text, BRANCH_IMPORT_SET)];
      if (v.value !== undefined && v.value >= 0 && v.value <= 0xFFFF) return [_importMakeInstruction(mnemonic, `$${hex(v.value, 4)}`, BRANCH_IMPORT_SET)];
      return notRead(core);
    }
    let written = text;
    const sameInBlock = v.value !== undefined && this.blockValue(text) === v.value;
    if (v.value !== undefined) {
      if (pre === '#') {
        if (v.value < -128 || v.value > 255) return { error: tf('importOutOfRange', { line: index + 1, value: core }) };
        if (!plainNumber && !plainName && !sameInBlock) written = `$${hex(v.value & 0xFF, 2)}`;
      } else if (v.value < 0 || v.value > 0xFFFF) return { error: tf('importOutOfRange', { line: index + 1, value: core }) };
      else if (pre === '' && v.value <= 0xFF && !v.wide && !plainNumber) {
        // a known byte: the zero-page form, as the source's assembler picks it
        written = plainName ? `@b ${text.replace(/\s+/g, '')}` : `$${hex(v.value, 2)}`;
      } else if (pre === '' && v.value <= 0xFF && v.wide && !plainNumber) written = plainName ? text : `$${hex(v.value, 4)}`;
      else if (pre === '' && v.value <= 0xFF && plainNumber && !this.acme) written = `$${hex(v.value, 2)}`;
      else if (!plainNumber && !plainName && !sameInBlock) written = `$${hex(v.value, pre === '(' && post !== ')' ? 2 : 4)}`;
    }
    if (v.value === undefined && !plainName) written = this.labelPlusOffset(text, core, state, index, info.encoding) ?? written;
    const refused = (b) => buildOperandPreview(b.addressingMode, b.rawOperand, b.base).error;
    let block = _importMakeInstruction(mnemonic, `${pre}${written}${post}`, BRANCH_IMPORT_SET);
    if (refused(block) && sameInBlock && written === text) {
      // an expression of constants the block's operand does not take: its value, in the form the source's assembler picks
      const wide = pre === '' && (v.value > 0xFF || v.wide);
      block = _importMakeInstruction(mnemonic, `${pre}$${hex(v.value & 0xFFFF, wide ? 4 : 2)}${post}`, BRANCH_IMPORT_SET);
    }
    // an operand the block cannot hold is refused here, with its line, not later as a number in the wrong base
    if (refused(block)) return notRead(core);
    return [block];
  }

  /** "label + expression of constants" as the label and one number, the form a block reads; null for anything else. */
  labelPlusOffset(text, core, state, index, encoding) {
    const m = /^([.@]?[A-Za-z_][A-Za-z0-9_]*)\s*([+-])\s*(.+)$/.exec(core);
    if (!m) return null;
    const k = this.resolve(m[1], state);
    if (!k || this.consts.has(k)) return null;
    const v = this.value(m[3], state, index, encoding);
    if (v.value === undefined || v.value < 0 || v.value > 0xFFFF) return null;
    return `${this.names.get(k) ?? m[1]}${m[2]}$${hex(v.value, v.value > 0xFF ? 4 : 2)}`;
  }

  /**
   * Whether a block reads an expression whose value needs the labels as the
   * source's assembler does: no "*" (the place of a data item), and no
   * division or remainder, which the assemblers take in whole numbers.
   */
  blockReadsAlike(text) {
    const toks = this.tokens(text, 'raw');
    return Boolean(toks) && !toks.some((k) => k.t === 'pc' || (k.t === 'op' && ['/', '%', '//'].includes(k.v)));
  }

  /**
   * An expression with a division or remainder of labels, in the blocks'
   * language with the whole-number division the source's assembler makes
   * (`$30 + start / 100 % 10`); null where that cannot be written, or where
   * some address could give a value outside `[lo, hi]`, which the assembler
   * refuses and a block would cut short.
   */
  wholeNumberText(item, state, index, encoding, lo, hi) {
    const toks = this.tokens(item, encoding);
    if (!toks || toks.some((k) => k.t === 'pc') || (this.acme && /\b(?:and|or|xor|div|mod|not)\b/i.test(item))) return null;
    const r = blockText(toks, (name) => {
      const k = this.resolve(name, state);
      if (!k) throw new Error(name);
      const c = this.consts.get(k);
      if (!c || (this.acme && this.defs.get(k).line >= index)) return { text: this.names.get(k) ?? name.replace(/^\./, ''), lo: 0, hi: 0xFFFF };
      return { text: c.value < 0 ? `(-$${hex(-c.value, 4)})` : `$${hex(c.value, 4)}`, lo: c.value, hi: c.value };
    });
    return r && r.lo >= lo && r.hi <= hi ? r.text : null;
  }

  /** The value the block gives an expression of constants (its own language, the constants as its CONST blocks hold them). */
  blockValue(text) {
    if (!this.constsByName) {
      this.constsByName = new Map();
      for (const [k, c] of this.consts) this.constsByName.set(this.names.get(k) ?? this.defs.get(k).name, c.value);
    }
    const v = evaluateExpression(text, (name) => nameVariantLookup(this.constsByName, name));
    return v === null || !Number.isFinite(v) ? null : Math.trunc(v);
  }

  /** Whether the "(" that opens `text` closes at its end. */
  wrapped(text) {
    if (text[0] !== '(' || text[text.length - 1] !== ')') return false;
    let depth = 0;
    for (let i = 0; i < text.length; i++) {
      if (text[i] === '(') depth++;
      else if (text[i] === ')' && --depth === 0 && i < text.length - 1) return false;
    }
    return true;
  }
}

/**
 * Puts the bytes of the files the import names where their lines stand: each
 * mark `binary` left, once the caller has read its file into `incBinBytes`,
 * becomes a BYTE block of the part the line asks for. A mark whose file was
 * not read, or is shorter than the part, becomes an error naming the line.
 * Changes `blocks` and `problems` in place.
 */
export function placeBinaries(blocks, problems) {
  for (let k = 0; k < blocks.length; k++) {
    const mark = blocks[k];
    if (!mark?.importInPlace) continue;
    const { skip, size, line } = mark.importInPlace;
    const bytes = Array.isArray(mark.incBinBytes) ? mark.incBinBytes : [];
    const at = problems.findIndex((p) => p.line === line);
    let placed;
    if (bytes.length === 0) {
      placed = _importMakeComment(mark.incBinFileName);
      placed.validationError = tf('importBinaryUnread', { line, file: mark.incBinFileName });
    } else if (skip + (size ?? 0) > bytes.length || (size === null && skip >= bytes.length)) {
      placed = _importMakeComment(mark.incBinFileName);
      placed.validationError = tf('importOutOfRange', { line, value: mark.incBinFileName });
    } else {
      const part = bytes.slice(skip, size === null ? bytes.length : skip + size);
      placed = _importMakeByte(part.map((v) => `$${hex(v & 0xFF, 2)}`).join(','));
    }
    placed._srcLine = mark._srcLine;
    if (mark.inlineComment !== undefined) placed.inlineComment = mark.inlineComment;
    blocks[k] = placed;
    if (at >= 0) problems.splice(at, 1);
    if (placed.validationError) problems.push({ line, text: placed.validationError });
  }
  problems.sort((a, b) => a.line - b.line);
}
