// The second pass over a foreign source: each line's blocks, with its
// statements dispatched through the directive table's data, no-code and
// refused rows, instructions and the text editor's own forms; and the
// settling of macro calls once every body is read. The top layer of the reader.

import { tf } from '../shell/i18n-lookup.js';
import { _importMakeComment, _importMakeBlank, _importMakeLabel, _importMakeMacroDefStart, _importMakeMacroDefEnd } from './import.js';
import { readExpertLines, newReadContext } from './reader.js';
import { chooseArguments } from './import-macros.js';
import { isMnemonic, catalogueMnemonic, splitLabel, statementsOf } from './import-lines.js';
import { directiveOf, DATA, NO_CODE, REFUSED } from './import-directives.js';
import { laterConstsAfterTheirLabels, causesFirst, settleImport } from './import-settle.js';
import { StructureReader } from './import-structure.js';

// blocks that put bytes where they stand
const makesBytes = (b) => (isMnemonic(b.mnemonic) && !b.isComment) || b.isByteMacro || b.isWordMacro || b.isFillMacro || b.isAlignMacro || b.isIncBinMacro || b.isMacroInvoke;

export class SourceReader extends StructureReader {
  *build(perStep) {
    this.finalNames();
    this.macroParamNames();
    const blocks = [];
    const problems = [];
    const ctx = newReadContext();
    for (let index = 0; index < this.lines.length; index++) {
      if (index > 0 && index % perStep === 0) yield;
      const out = this.lineOut(index, ctx);
      blocks.push(...out.blocks);
      problems.push(...out.problems);
    }
    if (this.macros.size) this.settleCalls(blocks, problems);
    if (this.lostDefined.size) this.markLostReferences(blocks, problems);
    laterConstsAfterTheirLabels(blocks);
    if (problems.some((p) => p.after !== undefined)) problems.sort(causesFirst);
    const placed = this.withPcLabels(blocks);
    this.hasLaidOut = placed.some((b) => b.importAlign || b.importDigits);
    if (!placed.some((b) => b.importInPlace)) settleImport(placed, problems);
    // the blocks of an included file's lines stand on the line that includes it
    if (this.hasIncludes) for (const b of placed) b._srcLine = this.lines[b._srcLine]?.blockLine ?? this.ownLine(b._srcLine);
    return { blocks: placed, problems, notes: this.notes };
  }

  /** The blocks of line `index` and its problems: an error on a line names the line. */
  lineOut(index, ctx) {
    const line = this.lines[index];
    const info = this.info[index] || { state: { zone: 0, cheap: 0, blocks: [] }, encoding: 'raw' };
    const problems = [];
    let made;
    try {
      // ACME reads a macro's body where it is first called
      if (info.inMacro && this.acme) this.evalAt = this.firstCall(info.inMacro);
      made = this.lineBlocks(line, info, index, ctx);
    } catch {
      made = { error: tf('importNotRead', { line: index + 1, form: line.code.split(/\s/)[0] }) };
    } finally {
      this.evalAt = undefined;
    }
    if (!made.error && index < this.firstOrigin && !info.inMacro && made.some(makesBytes)) {
      made = { error: tf('importBeforeOrigin', { line: index + 1, form: splitLabel(line.code, this.acme).rest.split(/\s/)[0] || line.code }) };
    }
    // a source that never sets "*" has no address of its own (acme refuses it, 64tass builds it at $0000):
    // its code goes where a program without an origin starts, and the import says so, naming the first line
    if (!made.error && this.firstOrigin < 0 && !this.originNoted && !info.inMacro && made.some(makesBytes)) {
      this.originNoted = true;
      const at = this.ownLine(index) + 1;
      this.notes.push({ line: at, text: tf('importNoOrigin', { line: at }) });
    }
    if (made.error) {
      // a name a line not read defines: the errors it causes say so, and follow that line's
      if (info.defKey && !info.skip) this.lostDefined.set(this.names.get(info.defKey) ?? info.label ?? info.assign?.name, index);
      made.error = this.lostNameError(made.error, line.code, index);
      const b = _importMakeComment(this.shownCode(index));
      b.validationError = made.error;
      if (line.commentPrefix) b.inlineComment = line.commentText;
      problems.push(this.causes.has(index)
        ? { line: index + 1, text: made.error, after: this.ownLine(this.causes.get(index)) + 1 }
        : { line: index + 1, text: made.error });
      made = [b];
    }
    for (const b of made) {
      if (b.importInPlace || b.importDigits || b.importAlign) problems.push({ line: index + 1, text: b.validationError });
      else if (b.validationError && problems[problems.length - 1]?.line !== index + 1) {
        b.validationError = tf('importLineError', { line: index + 1, message: b.validationError });
        problems.push({ line: index + 1, text: b.validationError });
      }
      b._srcLine = index;
    }
    if (this.hasIncludes) this.inIncludedFile(line, index, made, problems);
    if (info.inMacro) info.inMacro.blocks.push(...made);
    return { blocks: made, problems };
  }

  /**
   * The problems of a line read with included files are counted on the
   * source's own lines: one of an included file names that file and its line
   * after the line of the source that includes it.
   */
  inIncludedFile(line, index, made, problems) {
    const { from } = line;
    const at = (from ? from.at : line.own) + 1;
    const read = tf('importLineError', { line: index + 1, message: '' });
    for (const p of problems) {
      const message = p.text.startsWith(read) ? p.text.slice(read.length) : p.text;
      const text = from ? tf('importIncludedLine', { line: at, file: from.file, inner: from.line, message }) : tf('importLineError', { line: at, message });
      for (const b of made) if (b.validationError === p.text) b.validationError = text;
      Object.assign(p, { line: at, text });
    }
    for (const b of made) for (const mark of [b.importInPlace, b.importDigits, b.importAlign]) if (mark) mark.line = at;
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
    if (info.macroDef && !info.error) return withNote([_importMakeMacroDefStart(info.macroDef.name, info.macroDef.names.join(', '))]);
    if (info.macroEnd) {
      if (!info.label) return withNote([_importMakeMacroDefEnd()]);
      const label = _importMakeLabel(this.names.get(info.defKey) ?? info.label);
      info.macroEnd.blocks.push(label);
      return withNote([label, _importMakeMacroDefEnd()]);
    }
    if (info.inline !== undefined && !info.skip && !info.dropped && !info.error) {
      const made = info.assign ? this.assignment(info, index) : this.statement(info.inline, info, index, ctx);
      return made.error ? made : withNote(made);
    }
    if (info.zoneLabel && !info.skip && !info.error) return withNote([_importMakeLabel(this.names.get(info.defKey) ?? info.label), _importMakeComment(code.slice(code.indexOf('!')))]);
    // lines not assembled (a branch not taken, a procedure nothing calls) and structure lines stay as comments
    if (info.skip || info.dropped || (info.structure && !info.error && !info.opens)) {
      const shown = this.shownCode(index);
      return [_importMakeComment(commentPrefix ? `${shown} ; ${commentText}` : shown)];
    }
    if (info.error) return { error: info.error };
    if (info.opens) {
      const blocks = info.label ? [_importMakeLabel(this.names.get(this.resolve(info.label, info.state)) ?? info.label)] : [];
      return withNote([...blocks, _importMakeComment(code.slice(code.indexOf('.')))]);
    }
    const state = info.state;
    if (info.assign) {
      const made = this.assignment(info, index);
      for (const part of made.error ? [] : info.then ?? []) {
        const one = part === '' ? { error: tf('importNotRead', { line: index + 1, form: code }) } : this.statement(part, info, index, ctx);
        if (one.error) return one;
        made.push(...one);
      }
      return made.error ? made : withNote(made);
    }
    const blocks = [];
    const split = splitLabel(code, this.acme, this.undocumented);
    let rest = code;
    if (split.anon) {
      blocks.push(_importMakeLabel(this.names.get(info.defKey) ?? info.anon));
      rest = split.rest;
      this.lineLabel = { index, name: info.anon };
    } else if (split.label && info.label) {
      const k = this.resolve(split.label, state);
      blocks.push(_importMakeLabel(this.names.get(k) ?? split.label.replace(/^\./, '')));
      rest = split.rest;
      this.lineLabel = { index, name: split.label };
    }
    if (rest === '') return withNote(blocks);
    const parts = statementsOf(rest);
    if (parts) {
      // ACME reads statements one after another; 64tass takes no colon there
      if (!this.acme || parts.some((p) => p === '')) return { error: tf('importNotRead', { line: index + 1, form: rest }) };
      const all = [];
      for (const part of parts) {
        const one = this.statement(part, info, index, ctx);
        if (one.error) return one;
        all.push(...one);
      }
      return withNote([...blocks, ...all]);
    }
    const made = this.statement(rest, info, index, ctx);
    // a first word followed by no instruction or directive: the line as a whole is not read
    if (made.error && blocks.length && !/^[!.#A-Za-z*+-]/.test(rest)) return { error: tf('importNotRead', { line: index + 1, form: code.split(/\s/)[0] }) };
    if (made.error) return made;
    // a label before a line that is not read: neither is assembled (`l0 .l nop`)
    if (blocks.length && made.length === 1 && made[0].isComment && made[0].validationError) {
      return { error: tf('importLineError', { line: index + 1, message: made[0].validationError }) };
    }
    return withNote([...blocks, ...made]);
  }

  /** The blocks of a statement without its label: a directive, an instruction, or a form of the text editor's reader. */
  statement(rest, info, index, ctx) {
    const notRead = (form) => ({ error: tf('importNotRead', { line: index + 1, form }) });
    let m;
    if ((m = /^\*\s*=\s*(.+)$/.exec(rest))) return this.origin(rest, m[1], info, index);
    const word = (/^[!.]?[A-Za-z0-9_]+/.exec(rest) || [''])[0].toLowerCase();
    const args = rest.slice(word.length).trim();
    const call = this.macroCallOf(rest);
    if (call) return this.invocation(call, info, index);
    if (this.acme && rest[0] === '+') return notRead(rest.split(/\s/)[0]);
    const row = word ? directiveOf(word, this.acme, false) : null;
    if (row?.phase === NO_CODE && (!row.args || row.args.test(args))) return [_importMakeComment(rest)];
    if (row?.phase === DATA) {
      const made = row.handler(this, { rest, word, args, info, index }, row);
      if (made) return made;
    }
    if (row?.phase === REFUSED) return notRead(word);
    if (/^[!]/.test(rest)) return notRead(word || rest);
    // an operand of a width the source asks for: ACME's "lda+1"/"lda+2", 64tass's "lda @b"/"lda @w"
    if ((m = (this.acme ? /^([A-Za-z]{3})\+(\d)\s+(.*)$/ : /^([A-Za-z]{3})\s+@([A-Za-z])\s+(.*)$/).exec(rest)) && isMnemonic(m[1])) {
      const force = { 1: 'b', 2: 'w', b: 'b', w: 'w' }[m[2].toLowerCase()];
      if (!force) return notRead(this.acme ? `${m[1]}+${m[2]}` : `@${m[2]}`);
      return this.instruction(catalogueMnemonic(m[1]), m[3].trim(), info, index, force);
    }
    if ((m = /^([A-Za-z]{3})(?:\s+(.*))?$/.exec(rest)) && isMnemonic(m[1])) {
      return this.instruction(catalogueMnemonic(m[1]), (m[2] || '').trim(), info, index);
    }
    // a mnemonic with a suffix of another notation ("lda+2" in 64tass, "lda.w")
    if ((m = /^([A-Za-z]{3})[+.]\S*/.exec(rest)) && isMnemonic(m[1])) return notRead(m[0]);
    const made = this.dialect(rest, ctx);
    // code no form reads (a dotted word keeps the text editor's "unknown directive")
    if (made.length === 1 && made[0].isComment && (!made[0].validationError || rest[0] !== '.')) return notRead(word || rest.split(/\s/)[0]);
    return made;
  }

  /** A line the text editor's own reader reads. */
  dialect(text, ctx) {
    return readExpertLines([text], 0, 1, ctx)[0];
  }

  /**
   * Gives each macro call its arguments' texts: those with which the
   * macro's blocks build the call as the source's assembler does. A call
   * no texts build alike becomes an error naming its line and the argument.
   */
  settleCalls(blocks, problems) {
    const consts = {};
    for (const [k, c] of this.consts) consts[this.names.get(k) ?? this.defs.get(k).name] = c.value;
    let refused = false;
    for (let i = 0; i < blocks.length; i++) {
      const b = blocks[i];
      if (!b.importCall) continue;
      const { def, args } = b.importCall;
      delete b.importCall;
      const chosen = chooseArguments({ params: def.params.length ? def.names : [], body: def.blocks }, args, consts, !this.acme);
      if (Array.isArray(chosen)) {
        b.invokeArgs = chosen.join(', ');
        continue;
      }
      const index = b._srcLine;
      const error = _importMakeComment(this.shownCode(index));
      const arg = args[chosen.failed];
      error.validationError = arg.missing
        ? tf('importMacroArgCount', { line: index + 1, name: def.name, count: def.params.length, given: arg.given })
        : tf('importMacroArgument', { line: index + 1, arg: arg.written, name: def.name });
      error._srcLine = index;
      if (b.inlineComment !== undefined) error.inlineComment = b.inlineComment;
      const problem = { line: index + 1, text: error.validationError };
      if (this.hasIncludes) this.inIncludedFile(this.lines[index], index, [error], [problem]);
      // the line's other blocks (its label) go with it: a line not read is not assembled
      let from = i;
      while (from > 0 && blocks[from - 1]._srcLine === index) from--;
      let to = i + 1;
      while (to < blocks.length && blocks[to]._srcLine === index) to++;
      blocks.splice(from, to - from, error);
      i = from;
      problems.push(problem);
      refused = true;
    }
    if (refused) problems.sort(causesFirst);
  }
}
