// The first pass over a foreign source: its structure rows (conditions,
// zones, procedures and blocks, macro definitions, bodies that are not read,
// encodings, the end of a file), the names each line defines and the
// constants it sets. Every structure open at a line stands on one stack,
// `open`, for both assemblers; each line keeps the scope state it is read in.

import { tf } from '../shell/i18n-lookup.js';
import { mnemonicLibrary, opcodeMap } from '../model/catalogue.js';
import { acmeMacroParams, tassMacroParams, tassNumberedCount, tassBodyCode } from './import-macros.js';
import { ASSIGN, INCLUDE_LINE, splitItems, splitLabel } from './import-lines.js';
import { scopeOf, snapshot } from './import-names.js';
import { directiveOf, closesBody, NO_CODE } from './import-directives.js';
import { DataReader } from './import-data.js';

// 64tass's conditions on a value's sign, as comparisons
const TASS_SIGN_TEST = { ifeq: '== 0', ifne: '!= 0', ifpl: '>= 0', ifmi: '< 0' };

// the blocks' own words: a block whose word is a macro's name is expanded as a call of it
const BLOCK_WORDS = new Set([...Object.values(mnemonicLibrary).flat().map((item) => item.mnemonic), ...Object.keys(opcodeMap),
  'LABEL', 'COMMENT', 'BLANK', 'ORG', 'CONST', 'BYTE', 'WORD', 'FILL', 'ALIGN', 'INCBIN', 'MACRO', 'ENDM', 'INVOKE']);

export class StructureReader extends DataReader {
  *scan(perStep) {
    this.plain = this.petsciiLine >= 0 ? 'tassPetscii' : 'raw';
    const state = { zone: 0, cheap: 0, blocks: [], encoding: this.plain };
    this.nextBlock = 0;
    // every structure open at the line: ACME's braces ({kind: if, zone, macro or addr}), 64tass's conditions (if)
    // and scopes (scope: .proc, .block, a macro's body), and a body read no further (body) on top
    this.open = [];
    this.ended = false;
    this.fileEnd = -1; // the lines of an included file after its "!eof" are skipped up to here
    for (let index = 0; index < this.lines.length; index++) {
      if (index > 0 && index % perStep === 0) yield;
      this.scanAt = index;
      const line = this.lines[index];
      const info = { state: snapshot(state), skip: false, encoding: state.encoding };
      this.info[index] = info;
      const body = this.openBody();
      if (this.openMacro) {
        info.inMacro = this.openMacro;
        // 64tass puts a parameter's text in place: the body reads the parameter's name there
        if (this.openMacro.tass && !body && !this.ended && line.code.includes('\\')) {
          const r = tassBodyCode(line.code, (p) => this.openMacro.params.find((q) => q.written.toLowerCase() === p.toLowerCase() || String(q.number) === p)?.name ?? null);
          if (r.error) {
            info.error = r.error === 'text' ? tf('importMacroParamText', { line: index + 1 }) : tf('importNotRead', { line: index + 1, form: line.code.split(/\s/)[0] });
            continue;
          }
          line.code = r.code;
        }
      }
      // 64tass calls a macro by its bare name too: the line reads as the call written with "#"
      const bare = this.acme ? null : this.bareCall(line.code, state);
      if (bare !== null) {
        line.written ??= line.code;
        line.code = bare;
      }
      const code = line.code;
      if (this.ended || index < this.fileEnd) { info.skip = true; continue; }
      if (code === '') continue;
      if (body) {
        info.skip = true;
        this.skipInBody(body, code);
        continue;
      }
      const s = { line, code, info, index, state, ...this.wordOf(code) };
      const row = s.word ? directiveOf(s.word, this.acme, true) : null;
      if (row?.always && row.handler(this, s, row)) continue;
      if (this.acme && this.bracedBody(s)) continue;
      if (!this.active()) { info.skip = true; continue; }
      let m;
      if (this.acme && (m = /^(?:[.@]?[A-Za-z_]\w*\s+)?\+([A-Za-z_][A-Za-z0-9_]*)/.exec(code)) && !this.openMacro) this.acmeCalls.push({ name: m[1], index });
      if (row && !row.always && row.handler(this, s, row)) continue;
      if (this.firstOrigin < 0 && /^\*\s*=/.test(splitLabel(code, this.acme).rest)) this.firstOrigin = index;
      if (info.inMacro && (info.error = this.bodyRefusal(code, index))) continue;
      this.scanDefinitions(code, state, index, info);
      if (info.inMacro && info.defKey && (info.label || info.anon)) info.inMacro.labelKeys.push(info.defKey);
    }
    this.macrosRead();
    this.dropUnusedProcs();
  }

  /**
   * A line's directive word in lower case (ACME: a "!" word, after a label
   * where one stands, or a closing brace; 64tass: the word after its label)
   * with {label, rest} for 64tass; no word for any other line.
   */
  wordOf(code) {
    if (this.acme) {
      const m = code[0] === '}' ? ['}', '}'] : /^(?:[.@]?[A-Za-z_]\w*:?\s+)?(![A-Za-z0-9_]+)/.exec(code);
      return { word: m ? m[1].toLowerCase() : '' };
    }
    const { label, rest } = splitLabel(code, false, this.undocumented);
    const m = /^\.[A-Za-z0-9_]+/.exec(rest);
    return { word: m ? m[0].toLowerCase() : '', label, rest };
  }

  // ---------------------------------------------------------------- the stack of open structures

  /** Whether the line stands where the source is assembled: no condition around it decided against it. */
  active() {
    return this.open.every((o) => o.active !== false);
  }

  /** The body read no further that the line stands in, if any: it is always on top. */
  openBody() {
    const top = this.open[this.open.length - 1];
    return top?.kind === 'body' ? top : null;
  }

  /** Takes the innermost open structure of `kind` off the stack; undefined when none is open. */
  closeInnermost(kind) {
    for (let k = this.open.length - 1; k >= 0; k--) if (this.open[k].kind === kind) return this.open.splice(k, 1)[0];
    return undefined;
  }

  /** The scope numbers of the 64tass blocks open, outermost first, as the line's state keeps them. */
  scopesOpen(state) {
    state.blocks = this.open.filter((o) => o.kind === 'scope').map((o) => o.block);
  }

  /**
   * Opens a body read no further: the lines up to `row`'s closing word, or
   * up to the brace closing ACME's (`row` null). `refused`: the index of the
   * line that opens it, when its names are lost with it.
   */
  openBodyOf(row, refused) {
    this.open.push(row ? { kind: 'body', row, refused } : { kind: 'body', depth: 1, refused });
  }

  skipInBody(body, code) {
    if (body.refused !== undefined) this.noteLostName(code, body.refused);
    if (body.row) {
      if (closesBody(body.row, code)) this.open.pop();
    } else {
      body.depth += (code.match(/\{/g) || []).length - (code.match(/\}/g) || []).length;
      if (body.depth <= 0) this.open.pop();
    }
  }

  // ---------------------------------------------------------------- ACME's structure rows

  /**
   * "}" closes the innermost braces; "} else {" turns the condition they
   * belong to, and "} else if", "} else ifdef", "} else ifndef" turn it to a
   * condition of their own, taken only where no branch before was.
   */
  closeBraces({ code, info, index, state }) {
    const elseIf = /^\}\s*else\s+if(n?def)?\s+(.*?)\s*\{(.*)$/i.exec(code);
    if (elseIf) {
      const top = this.open[this.open.length - 1];
      info.structure = true;
      // (a branch closed on its own line only: the one-line form stays unread)
      if (top?.kind !== 'if' || elseIf[3].trim() !== '') {
        info.error = tf('importNotRead', { line: index + 1, form: '} else if' });
        return true;
      }
      if (!top.decided || top.taken || !top.parentActive) {
        top.active = false;
        return true;
      }
      const decided = this.condition(elseIf[1], elseIf[2], state, index);
      if (decided === null) info.error = tf('importUndecided', { line: index + 1, condition: elseIf[2] });
      top.decided = decided !== null;
      top.taken = decided === true;
      top.active = decided === true;
      return true;
    }
    if (/^\}\s*else\s*\{$/i.test(code)) {
      const top = this.open[this.open.length - 1];
      if (top && top.kind === 'if') {
        top.active = top.decided && !top.taken && top.parentActive;
        top.taken = true;
      }
      info.structure = true;
      return true;
    }
    if (code !== '}') return false;
    const top = this.open.pop();
    if (top && top.kind === 'zone') state.zone = top.zone;
    if (top?.kind === 'macro') {
      state.zone = top.zone;
      state.cheap++;
      this.endMacro(index, info);
    }
    info.structure = true;
    if (!top) info.error = tf('importNotRead', { line: index + 1, form: '}' });
    return true;
  }

  /** `!if`, `!ifdef`, `!ifndef` with braces (or on one line), and the one-statement form of the last two. */
  acmeCondition(s) {
    const { code, info, index, state, line } = s;
    let m;
    if ((m = /^!if(n?def)?\s+(.*?)\s*\{(.*)$/i.exec(code))) {
      const parentActive = this.active();
      const decided = this.condition(m[1], m[2], state, index);
      info.structure = true;
      if (parentActive && decided === null) info.error = tf('importUndecided', { line: index + 1, condition: m[2] });
      const body = m[3].trim();
      if (body !== '') {
        // the one-line form: !if c { a } [else { b }]
        const one = /^(.*?)\}\s*(?:else\s*\{(.*)\})?$/i.exec(body);
        if (!one) { info.error ||= tf('importNotRead', { line: index + 1, form: '!if' }); return true; }
        const chosen = decided === null ? null : decided ? one[1] : one[2];
        if (parentActive && chosen && chosen.trim()) {
          info.inline = chosen.trim();
          // the branch taken may define a name (`!ifndef X { X = 0 }`): later lines read it as they read a line of its own
          if (ASSIGN.test(info.inline) && !/^!/.test(info.inline)) this.scanDefinitions(info.inline, state, index, info);
        }
        return true;
      }
      this.open.push({ kind: 'if', decided: decided !== null, taken: decided === true, parentActive, active: decided === true && parentActive });
      return true;
    }
    if ((m = /^!if(n?def)\s+([.@]?[A-Za-z_][A-Za-z0-9_]*)\s+([^\s{].*)$/i.exec(code))) {
      // the one-statement form, as library files guard themselves: `!ifdef lib_a !eof`
      info.structure = true;
      if (!this.active()) return true;
      const decided = this.condition(m[1], m[2], state, index);
      if (decided === null) info.error = tf('importUndecided', { line: index + 1, condition: m[2] });
      else if (decided && /^!(?:eof|endoffile)$/i.test(m[3])) this.endOfFile({ line, info });
      else if (decided) {
        info.inline = m[3];
        if (ASSIGN.test(info.inline) && !/^!/.test(info.inline)) this.scanDefinitions(info.inline, state, index, info);
      }
      return true;
    }
    return false;
  }

  /** `!addr {`: braces whose definitions are read as they stand. */
  addressBraces({ code, info }) {
    if (!/^!addr(?:ess)?\s*\{$/i.test(code)) return false;
    info.structure = true;
    this.open.push({ kind: 'addr' });
    return true;
  }

  /** `!macro name params {` where the source is assembled: a macro's body is a zone of its own, and its parameters are names of that zone. */
  acmeMacro({ code, info, index, state }) {
    const m = /^!macro\s+([A-Za-z_][A-Za-z0-9_]*)\s*(.*?)\s*\{$/i.exec(code);
    if (!m || !this.active() || this.openMacro) return false;
    this.macroHeads.push(index);
    const params = acmeMacroParams(m[2]);
    info.structure = true;
    if (!params || this.macros.has(m[1]) || BLOCK_WORDS.has(m[1])) {
      info.error = tf('importNotRead', { line: index + 1, form: `!macro ${m[1]}` });
      this.refusedMacros.set(m[1], index);
      this.openBodyOf(null, index);
      return true;
    }
    this.open.push({ kind: 'macro', zone: state.zone });
    state.zone = ++this.nextBlock;
    state.cheap++;
    const def = this.startMacro(m[1], index, info);
    def.params = params.map((p) => ({ key: this.define(p.name, state, 'param', index), written: p.name }));
    return true;
  }

  /** `!zone [name] [{]`, with a label before it where the zone starts. */
  zone({ code, info, index, state }) {
    const m = /^(?:([.@]?[A-Za-z_][A-Za-z0-9_]*):?\s+)?!(?:zone|zn)\b\s*([A-Za-z_][A-Za-z0-9_]*)?\s*(\{)?$/i.exec(code);
    if (!m) return false;
    info.structure = true;
    // a zone in braces where nothing is assembled still closes with its own brace
    if (!this.active()) { if (m[3]) this.open.push({ kind: 'zone', zone: state.zone }); return true; }
    if (this.openMacro) {
      info.error = tf('importNotRead', { line: index + 1, form: code.split(/\s/)[0] });
      // its brace still closes with its own
      if (m[3]) this.open.push({ kind: 'zone', zone: state.zone });
      return true;
    }
    // a label before the zone (`name !zone name {`) is the address where the zone starts
    if (m[1]) {
      this.scanDefinitions(m[1], state, index, info);
      info.zoneLabel = true;
    }
    if (m[3]) this.open.push({ kind: 'zone', zone: state.zone });
    state.zone = ++this.nextBlock;
    state.cheap++;
    info.state = snapshot(state);
    return true;
  }

  /** A "!" word that opens braces and has no structure row (a loop left, a macro where none is read): refused with its body. */
  bracedBody({ code, info, index }) {
    if (!/\{\s*$/.test(code) || !/^!|^[.@]?\w+\s+!(?:macro|for|do|while)\b/i.test(code)) return false;
    if (this.active()) info.error = tf('importNotRead', { line: index + 1, form: code.split(/\s/)[0] });
    else info.skip = true;
    this.openBodyOf(null, info.error ? index : undefined);
    return true;
  }

  /** `!eof`: the rest of the file is not assembled (of an included file, only that file). */
  endOfFile({ code, line, info }) {
    if (code !== undefined && !/^!(?:eof|endoffile)\b/i.test(code)) return false;
    info.structure = true;
    if (line.from) this.fileEnd = line.from.span.end;
    else this.ended = true;
    return true;
  }

  /** `!convtab`: the table for "!text" and character constants from here on. */
  conversionTable({ code, info, index, state }) {
    const m = /^!(?:convtab|ct)\s+(\S+)$/i.exec(code);
    if (!m) return false;
    const enc = { raw: 'raw', pet: 'acmePetscii', scr: 'acmeScreen' }[m[1].toLowerCase()];
    info.structure = true;
    if (enc) state.encoding = enc;
    else info.error = tf('importNotRead', { line: index + 1, form: code });
    return true;
  }

  // ---------------------------------------------------------------- 64tass's structure rows

  /** The word that closes the macro open: a label on it is the body's last block, the address after the body, in each call. */
  closeMacro({ label, rest, info, index, state }) {
    if (!this.openMacro || !closesBody(this.openMacro.row, rest)) return false;
    if (label) {
      info.label = label;
      info.defKey = this.define(label, state, 'label', index);
      this.openMacro.labelKeys.push(info.defKey);
    }
    if (!this.openMacro.segment) {
      this.closeInnermost('scope');
      this.scopesOpen(state);
    }
    state.cheap++;
    state.macro = undefined;
    info.structure = true;
    this.endMacro(index, info);
    return true;
  }

  /**
   * `.if`, `.ifdef`, `.ifndef`, `.elsif`, `.else`, `.endif`/`.fi` (not the
   * text editor's runtime condition on a register), and `.ifeq`, `.ifne`,
   * `.ifpl`, `.ifmi`: a value zero, not zero, not below zero, below zero.
   */
  tassCondition({ rest, info, index, state }) {
    const m = /^\.(if|ifdef|ifndef|ifeq|ifne|ifpl|ifmi|elsif|else|endif|fi)\b\s*(.*)$/i.exec(rest);
    if (!m || this.runtimeCondition(m[1], m[2], state)) return false;
    info.structure = true;
    const kind = m[1].toLowerCase();
    const sign = TASS_SIGN_TEST[kind];
    if (kind === 'if' || kind === 'ifdef' || kind === 'ifndef' || sign) {
      const parentActive = this.active();
      const decided = sign ? this.condition(null, `(${m[2]}) ${sign}`, state, index) : this.condition(kind === 'if' ? null : kind.slice(2), m[2], state, index);
      if (parentActive && decided === null) info.error = tf('importUndecided', { line: index + 1, condition: m[2] });
      this.open.push({ kind: 'if', parentActive, decided: decided !== null, taken: decided === true, active: decided === true && parentActive });
    } else if (kind === 'elsif' || kind === 'else') {
      const top = this.open.findLast((o) => o.kind === 'if');
      if (!top) { info.error = tf('importNotRead', { line: index + 1, form: `.${kind}` }); return true; }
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
    } else if (!this.closeInnermost('if')) info.error = tf('importNotRead', { line: index + 1, form: `.${kind}` });
    return true;
  }

  /** `name .macro` / `name .segment`: a macro's definition; without a name, or inside another, refused with its body. */
  tassMacroOpen(s, row) {
    const { label, word, info, index, state } = s;
    if (!label || this.openMacro) return this.body(s, row);
    this.macroHeads.push(index);
    this.tassMacro(label, row, s.rest.slice(word.length).trimStart(), index, info, state, ++this.nextBlock);
    if (info.error) this.openBodyOf(row, index);
    return true;
  }

  /** A body the blocks have no form for: refused up to its closing word (`.comment`'s is skipped without an error). */
  body({ info, index, word }, row) {
    if (row.phase === NO_CODE) info.structure = true;
    else info.error = tf('importNotRead', { line: index + 1, form: word });
    this.openBodyOf(row, info.error ? index : undefined);
    return true;
  }

  /** `.proc` / `.block`: a scope of its own, with the label before it in the scope around it. */
  openScope({ label, word, info, index, state }) {
    this.open.push({ kind: 'scope', block: ++this.nextBlock });
    if (label) {
      // the names inside are reached through the label too (`label.name`)
      (this.scopeNamed ??= new Map()).set(this.define(label, state, 'label', index), this.nextBlock);
      info.label = label;
    }
    this.scopesOpen(state);
    state.cheap++;
    info.structure = true;
    info.opens = { block: this.nextBlock, proc: word === '.proc', name: label || null, from: index };
    return true;
  }

  closeScope({ word, info, index, state }) {
    const closed = this.closeInnermost('scope');
    this.scopesOpen(state);
    state.cheap++;
    info.structure = true;
    if (closed === undefined) info.error = tf('importNotRead', { line: index + 1, form: word });
    else info.closes = closed.block;
    return true;
  }

  /** `.enc "screen"` / `.enc "none"`: the encoding of texts and character constants from here on. */
  encoding({ rest, info, index, state }) {
    const m = /^\.enc(?:oding)?\s+"?([A-Za-z]+)"?$/i.exec(rest);
    if (!m) return false;
    info.structure = true;
    const enc = m[1].toLowerCase();
    if (enc === 'screen') state.encoding = this.plain === 'raw' ? 'tassScreen' : 'tassPetsciiScreen';
    else if (enc === 'none') state.encoding = this.plain;
    else info.error = tf('importNotRead', { line: index + 1, form: rest });
    return true;
  }

  /** `.end`: nothing after it is assembled. */
  end({ rest, info }) {
    if (!/^\.end$/i.test(rest)) return false;
    info.structure = true;
    this.ended = true;
    return true;
  }

  /** Opens the definition of macro `name` on line `index`: the lines up to its end are its body. */
  startMacro(name, index, info) {
    const def = { name, line: index, end: -1, params: [], labelKeys: [], blocks: [], tass: !this.acme, segment: false, row: null };
    this.macros.set(this.acme ? name : name.toLowerCase(), def);
    this.openMacro = def;
    info.macroDef = def;
    info.structure = true;
    return def;
  }

  endMacro(index, info) {
    this.openMacro.end = index;
    info.macroEnd = this.openMacro;
    delete info.inMacro;
    this.openMacro = null;
  }

  /**
   * `name .macro a, b` (or `.segment`): the parameters, named or numbered
   * (\1 ...), become names of a scope of the body's own, each a name no
   * word of the source has. A `.macro` body's labels are its own; a
   * `.segment`'s are the caller's.
   */
  tassMacro(name, row, list, index, info, state, block) {
    const params = tassMacroParams(list);
    info.structure = true;
    // a label of the same name in the same scope: 64tass takes a name once
    const scope = scopeOf(name, state, false);
    const label = this.defs.get(this.key(scope, name));
    if (!params || this.macros.has(name.toLowerCase()) || BLOCK_WORDS.has(name) || label) {
      info.error = label ? tf('importDefinedTwice', { line: index + 1, name, at: this.ownLine(label.line) + 1 }) : tf('importNotRead', { line: index + 1, form: row.words[0] });
      this.refusedMacros.set(name.toLowerCase(), index);
      return;
    }
    let end = index + 1;
    while (end < this.lines.length && !closesBody(row, this.lines[end].code)) end++;
    const count = Math.max(params.length, tassNumberedCount(this.lines.slice(index + 1, end).map((l) => l.code)));
    const def = this.startMacro(name, index, info);
    def.segment = row.words[0] === '.segment';
    def.row = row;
    def.scope = scope;
    def.blocksAround = state.blocks.slice();
    this.words ??= new Set(this.lines.flatMap((l) => l.code.match(/(?<![\\\w])[A-Za-z_][A-Za-z0-9_]*/g) || []).map((w) => w.toLowerCase()));
    for (let k = 0; k < count; k++) {
      const written = params[k]?.name ?? `p${k + 1}`;
      let name = written;
      for (let n = 2; this.words.has(name.toLowerCase()); n++) name = `${written}_${n}`;
      this.words.add(name.toLowerCase());
      const key = this.key(`m${block}`, name);
      this.defs.set(key, { name, kind: 'param', line: index });
      def.params.push({ key, written, number: k + 1, name, value: params[k]?.value ?? null });
    }
    if (!def.segment) {
      this.open.push({ kind: 'scope', block });
      this.scopesOpen(state);
    }
    state.cheap++;
    state.macro = block;
  }

  /**
   * A 64tass line that calls a macro by its bare name (`name 1, 2`, or after
   * a label `lbl name 1`) as the same call written with "#"; null for any
   * other line. 64tass reads a bare name as a call only where a macro of
   * that name is defined above the line, in the line's scope or one around
   * it; anywhere else the name is a label.
   */
  bareCall(code, state) {
    if ((!this.macros.size && !this.refusedMacros.size) || ASSIGN.test(code)) return null;
    const called = (name) => {
      const key = name.toLowerCase();
      const def = this.macros.get(key);
      if (def) return def.blocksAround.every((b, k) => state.blocks[k] === b);
      return this.refusedMacros.has(key);
    };
    const first = /^([A-Za-z_][A-Za-z0-9_]*)(?![^\s])\s*(.*)$/.exec(code);
    if (first) {
      // the name with a word of its own after it defines a macro of that name again, which is refused as such
      if (called(first[1]) && !/^\.(?:macro|segment)\b/i.test(first[2])) return `#${code}`;
    }
    const { label, anon, rest } = splitLabel(code, false, this.undocumented);
    const second = (label || anon) && /^([A-Za-z_][A-Za-z0-9_]*)(?![^\s])/.exec(rest);
    return second && called(second[1]) ? `${code.slice(0, code.length - rest.length)}#${rest}` : null;
  }

  /** Why a line of a macro's body is not read, or null: a macro's blocks set no names and place no code. */
  bodyRefusal(code, index) {
    const rest = splitLabel(code, this.acme, this.undocumented).rest;
    const assign = ASSIGN.exec(this.acme ? code.replace(/^!set\s+/i, '') : code);
    if (assign && assign[2].trim() !== '*') return tf('importMacroSets', { line: index + 1, name: assign[1] });
    if (/^\*\s*=/.test(rest) || INCLUDE_LINE.test(rest) || /^[!.](?:macro|segment)\b/i.test(rest)) return tf('importNotRead', { line: index + 1, form: rest.split(/\s/)[0] });
    return null;
  }

  /**
   * After the first pass: a macro still open at the end of the source is not
   * read, and a label its body defines for the whole source (ACME's global
   * label, a 64tass `.segment`'s) is refused where code outside the body names
   * it: the blocks give a macro's labels to each call.
   */
  macrosRead() {
    if (this.openMacro) {
      const def = this.openMacro;
      this.info[def.line].error = tf('importNotRead', { line: def.line + 1, form: this.lines[def.line].code.split(/\s/)[0] });
      this.openMacro = null;
    }
    let words = null;
    for (const def of this.macros.values()) {
      for (const k of def.labelKeys) {
        const local = this.acme ? !k.startsWith('g\u0000') : !def.segment;
        if (local || this.anons.some((a) => a.macro === def && this.key('g', a.name) === k)) continue;
        words ??= this.wordLines();
        const d = this.defs.get(k);
        const uses = words.get(this.acme ? d.name : d.name.toLowerCase()) || [];
        if (uses.some((at) => at < def.line || at > def.end)) {
          this.info[d.line].error = tf('importMacroGlobalLabel', { line: d.line + 1, name: d.name, macro: def.name });
        }
      }
    }
  }

  /** The index of the line of ACME's first call of a macro after its definition, where its body is read; undefined without one. */
  firstCall(def) {
    return this.acmeCalls.find((c) => c.name === def.name && c.index > def.end)?.index;
  }

  /** Every line with code from `from` on becomes an error: what the first pass did not take in is never read with guessed scopes. */
  failedFrom(from) {
    for (let index = from; index < this.lines.length; index++) {
      const code = this.lines[index].code;
      this.info[index] = { state: { zone: 0, cheap: 0, blocks: [] }, encoding: 'raw', skip: false };
      if (code !== '') this.info[index].error = tf('importNotRead', { line: index + 1, form: code.split(/\s/)[0] });
    }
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
    if (!this.acme && this.macros.size && (info.error = this.macroNamed(code, state, index))) return;
    // ACME's "!set" gives a name a value as "=" does; a second value for it is refused below
    const assign = ASSIGN.exec(this.acme ? code.replace(/^!set\s+/i, '') : code);
    if (assign && !/^[*]/.test(code)) {
      const name = assign[1];
      let expr = assign[2].trim();
      // ACME: statements may follow the definition after colons (`ptr = * + 1: jmp $1234`)
      const parts = this.acme ? splitItems(expr, ':') : null;
      if (parts && parts.length > 1) {
        expr = parts[0];
        info.then = parts.slice(1);
      }
      info.assign = { name, expr };
      if (expr === '*') {
        info.defKey = this.define(name, state, 'label', index);
        if (!/^[.@_]/.test(name)) state.cheap++;
        return;
      }
      if (/^"[^"]*"$|^'[^']{2,}'$/.test(expr)) {
        // a file name or a text, for the lines that take one (`!bin NAME`, `!text NAME`)
        info.defKey = this.define(name, state, 'const', index);
        this.strings.set(info.defKey, expr.slice(1, -1));
        info.stringConst = true;
        return;
      }
      const r = this.value(expr, state, index);
      const k = this.key(scopeOf(name, state, this.acme), name);
      const before = this.consts.get(k);
      if (before && r.value !== undefined && before.value !== r.value) {
        info.error = tf('importSecondValue', { line: index + 1, name });
        return;
      }
      info.defKey = this.define(name, state, 'const', index);
      if (r.value !== undefined) {
        this.consts.set(info.defKey, { value: r.value, wide: r.wide });
        info.constValue = r;
      }
      return;
    }
    const split = splitLabel(code, this.acme, this.undocumented);
    if (split.anon) {
      if (!this.acme && split.anon.length > 1) {
        info.error = tf('importNotRead', { line: index + 1, form: split.anon });
        return;
      }
      const name = `${this.anonPrefix}${this.anons.length + 1}`;
      this.anons.push({ index, run: split.anon, name, macro: info.inMacro });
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

  /** The error of a 64tass line defining a name a macro above it has in the same scope (64tass takes a name once); null for any other. */
  macroNamed(code, state, index) {
    const assign = ASSIGN.exec(code);
    const name = assign ? assign[1] : splitLabel(code, false, this.undocumented).label;
    const def = name && this.macros.get(name.toLowerCase());
    if (!def || def.line >= index || def.scope !== scopeOf(name, state, false)) return null;
    return tf('importDefinedTwice', { line: index + 1, name, at: this.ownLine(def.line) + 1 });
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
        const lines = used.get(this.acme ? o.name : o.name.toLowerCase()) || [];
        if (!lines.some((k) => k < o.from || k > index)) {
          for (let k = o.from; k <= index; k++) this.info[k].dropped = true;
          this.hasDropped = true;
        }
      }
    }
  }
}
