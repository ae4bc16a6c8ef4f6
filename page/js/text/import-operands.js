// Operands of a foreign source as the blocks hold them: an instruction's
// operand (renamed names, the zero-page form the source's assembler picks,
// branch targets), a constant's value or expression, and a macro call's
// arguments with the texts they may be given to the macro's blocks.

import { tf } from '../shell/i18n-lookup.js';
import { opcodeMap } from '../model/catalogue.js';
import { _importMakeInstruction } from '../asm/import-instruction.js';
import { nameVariantLookup } from '../asm/label-map.js';
import { evaluateExpression } from '../asm/expression.js';
import { buildOperandPreview } from '../asm/operands.js';
import { BRANCH_IMPORT_SET } from '../asm/layout.js';
import { _importMakeLabel, _importMakeConst, _importMakeMacroInvoke, _importMakeComment } from './import.js';
import { blockText } from './foreign-expr.js';
import { hex, indexed, splitItems } from './import-lines.js';
import { NameReader } from './import-names.js';

export class OperandReader extends NameReader {
  /** An instruction with its operand: names renamed, zero-page form where the value is a known byte, branch offsets from "*". */
  instruction(mnemonic, operand, info, index, force = null) {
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
    if (!isBranch && core !== '*') core = this.pcNamed(core, index, info.encoding);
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
    const v = this.value(core, state, index, info.encoding);
    if (!force && (pre === '' || post === ',X' || post === ',Y')) this.noteOtherDialect(core, v, info, index);
    // a word the blocks do not write (ACME's XOR) is fine where the value is known here
    if (r.error && v.value === undefined) return r;
    if (v.undefinedName) return { error: tf('importUndefinedName', { line: index + 1, name: v.undefinedName }) };
    if (v.error) return notRead(core);
    const text = (r.error ? core : r.text).trim();
    if (v.value === undefined && text !== '*' && !this.blockReadsAlike(core)) return notRead(core);
    const plainName = /^@?[A-Za-z_][A-Za-z0-9_]*(?:\s*[+-]\s*(?:\$[0-9a-fA-F]+|\d+))?$/.test(text);
    const plainNumber = /^(\$[0-9a-fA-F]+|%[01]+|\d+)$/.test(text);
    if (isBranch) {
      // a label named like a number wider than an address (`d4001`) keeps a distance of none, which makes it a name to the block
      if (plainName && !/[+-]/.test(text)) return [_importMakeInstruction(mnemonic, /^[0-9a-fA-F]{5,}$/.test(text) ? `${text}+$00` : text, BRANCH_IMPORT_SET)];
      if (v.value !== undefined && v.value >= 0 && v.value <= 0xFFFF) return [_importMakeInstruction(mnemonic, `$${hex(v.value, 4)}`, BRANCH_IMPORT_SET)];
      // a label and a distance from it (`bne raster+2`)
      const target = v.value === undefined && this.labelPlusOffset(text, core, state, index, info.encoding);
      if (target) return [_importMakeInstruction(mnemonic, target, BRANCH_IMPORT_SET)];
      return notRead(core);
    }
    let written = text;
    const sameInBlock = v.value !== undefined && !r.error && this.blockValue(text) === v.value;
    if (v.value !== undefined) {
      if (pre === '#') {
        // 64tass takes a negative immediate value only written as a number ("#-1", not "#0-1" or "#~0")
        const negative = v.value < 0 && !this.acme && !/^-\s*(?:\$[0-9a-fA-F]+|\d+|%[01]+)$/.test(core);
        if (negative || v.value < -128 || v.value > 255) return { error: tf('importOutOfRange', { line: index + 1, value: core }) };
        if (!plainNumber && !plainName && !sameInBlock) written = `$${hex(v.value & 0xFF, 2)}`;
      } else if (v.value < 0 || v.value > 0xFFFF) return { error: tf('importOutOfRange', { line: index + 1, value: core }) };
      else if (pre === '' && v.value <= 0xFF && !v.wide && !plainNumber) {
        // a known byte: the zero-page form, as the source's assembler picks it
        written = plainName ? `@b ${text.replace(/\s+/g, '')}` : `$${hex(v.value, 2)}`;
      } else if (pre === '' && v.value <= 0xFF && v.wide && !plainNumber) written = plainName ? text : `$${hex(v.value, 4)}`;
      else if (pre === '' && v.value <= 0xFF && plainNumber && !this.acme) written = `$${hex(v.value, 2)}`;
      else if (!plainNumber && !plainName && !sameInBlock) written = `$${hex(v.value, pre === '(' && post !== ')' ? 2 : 4)}`;
    }
    // an indirect zero-page operand is a byte whatever it is and-ed with
    const byteOf = pre === '(' && post !== ')' ? core.replace(/\s*&\s*(?:\$0*[fF]{2}|255)\s*$/, '') : core;
    if (v.value === undefined && !plainName) {
      const near = this.labelPlusOffset(text, byteOf, state, index, info.encoding);
      // the byte the source and-ed out of it: its low byte, which the block takes whole
      if (near) written = byteOf === core ? near : `<(${near})`;
    }
    if (force) {
      // the width written in the source: absolute, or zero page for a value that fits in it
      if (pre !== '' || (v.value === undefined && !plainName)) return notRead(operand);
      if (force === 'w') written = plainName ? text : `$${hex(v.value, 4)}`;
      else if (v.value > 0xFF) return { error: tf('importOutOfRange', { line: index + 1, value: core }) };
      else written = plainName ? `@b ${text.replace(/\s+/g, '')}` : `$${hex(v.value, 2)}`;
    }
    const refused = (b) => buildOperandPreview(b.addressingMode, b.rawOperand, b.base).error;
    let block = _importMakeInstruction(mnemonic, `${pre}${written}${post}`, BRANCH_IMPORT_SET);
    if (refused(block) && sameInBlock && written === text) {
      // an expression of constants the block's operand does not take: its value, in the form the source's assembler picks
      const wide = pre === '' && (v.value > 0xFF || v.wide);
      block = _importMakeInstruction(mnemonic, `${pre}$${hex(v.value & (pre === '#' ? 0xFF : 0xFFFF), wide ? 4 : 2)}${post}`, BRANCH_IMPORT_SET);
    }
    if (refused(block) && v.value === undefined && /^[0-9a-fA-F]+$/.test(written)) {
      // a label named like a number too wide for the block (`d4001`): a distance of none keeps it a name
      block = _importMakeInstruction(mnemonic, `${pre}${written}+$00${post}`, BRANCH_IMPORT_SET);
    }
    // an operand the block cannot hold is refused here, with its line, not later as a number in the wrong base
    if (refused(block)) return notRead(core);
    return [block];
  }

  /**
   * A source with no word of either assembler's own is read as ACME's; where
   * an address operand would be built otherwise by 64tass (a name set to a
   * zero-page value further down: absolute for ACME, zero page for 64tass),
   * the import says so once, naming the first such line.
   */
  noteOtherDialect(core, v, info, index) {
    if (!this.acme || this.evident || this.dialectNoted || v.value !== undefined) return;
    const other = this.value(core, info.state, index, info.encoding, true);
    if (other.value === undefined || other.value < 0 || other.value > 0xFF || other.wide) return;
    this.dialectNoted = true;
    this.notes.push({ line: index + 1, text: tf('importReadAsAcme', { line: index + 1 }) });
  }

  /**
   * "label + expression of constants" (`pudata+2-4`) as the label and one
   * distance, the form a block reads; null for anything else. The distance is
   * everything after the label taken as a whole, so only operators that bind
   * at least as tightly as "+" may stand in it.
   */
  labelPlusOffset(text, core, state, index, encoding) {
    const m = /^([.@]?[A-Za-z_][A-Za-z0-9_]*)\s*([+-].+)$/.exec(core);
    if (!m) return null;
    const k = this.resolve(m[1], state);
    if (!k || this.consts.has(k)) return null;
    const toks = this.tokens(m[2], encoding);
    if (!toks || toks.some((t) => t.t === 'op' && !['+', '-', '*', '/'].includes(t.v))) return null;
    const v = this.value(`0${m[2]}`, state, index, encoding);
    if (v.value === undefined || !Number.isInteger(v.value) || Math.abs(v.value) > 0xFFFF) return null;
    const distance = Math.abs(v.value);
    return `${this.names.get(k) ?? m[1]}${v.value < 0 ? '-' : '+'}$${hex(distance, distance > 0xFF ? 4 : 2)}`;
  }

  /**
   * Whether a block reads an expression whose value needs the labels as the
   * source's assembler does: no "*" (the place of a data item), and no
   * division or remainder, which the assemblers take in whole numbers.
   */
  blockReadsAlike(text) {
    const toks = this.tokens(text, 'raw');
    // (an octal number, which the blocks would read as "&" and a decimal number, and a bank byte count as not alike)
    return Boolean(toks) && !toks.some((k) => k.t === 'pc' || (k.t === 'op' && ['/', '%', '//'].includes(k.v)) || k.text?.[0] === '&' || k.v === '`');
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

  /** The block of `name = value`: a label for "*", else a constant, its value or its expression of labels; or {error}. */
  assignment(info, index) {
    const { name, expr } = info.assign;
    // a string constant lives on in the lines that use it
    if (info.stringConst) return [_importMakeComment(`${name} = ${expr}`)];
    const final = this.names.get(info.defKey) ?? name;
    if (expr === '*') return [_importMakeLabel(final)];
    if (info.constValue) return [this.constBlock(final, expr, info.constValue.value)];
    // a value that needs the labels: the block keeps the expression, read with the label map
    const here = this.pcNamed(expr, index);
    const r = this.rewrite(here, info.state, index, info.encoding);
    if (r.error) return r;
    const v = this.value(here, info.state, index);
    if (v.error || !this.blockReadsAlike(here)) return { error: tf('importNotRead', { line: index + 1, form: expr }) };
    // a name spelt in hex digits alone (`ptr = fade`) would read as that number: in parentheses it stays a name
    return [_importMakeConst(final, /^[0-9A-Fa-f]+$/.test(r.text.trim()) ? `(${r.text.trim()})` : r.text)];
  }

  constBlock(name, expr, value) {
    const written = expr.trim();
    if (/^(\$[0-9a-fA-F]+|%[01]+|\d+)$/.test(written)) return _importMakeConst(name, written);
    return _importMakeConst(name, value >= 0 && /\$/.test(written) ? `$${hex(value, value > 0xFF ? 4 : 2)}` : String(value));
  }

  /**
   * The parameter names each macro's blocks take: the names its parameters
   * read as. A macro without parameters gets one that nothing names: the
   * blocks assemble a macro without parameters where it is defined, as a
   * subroutine, where the source's assembler puts its code only where it is called.
   */
  macroParamNames() {
    let words = null;
    for (const def of this.macros.values()) {
      def.names = def.params.map((p) => this.names.get(p.key) ?? p.name ?? p.written.replace(/^\./, ''));
      if (def.names.length) continue;
      let unused = 'noargs';
      words ??= new Set(this.lines.flatMap((l) => l.code.match(/[A-Za-z_][A-Za-z0-9_]*/g) || []).map((w) => w.toLowerCase()));
      for (let n = 2; words.has(unused); n++) unused = `noargs${n}`;
      def.names = [unused];
    }
  }

  /** A statement that calls a macro: {name, args, written}; null for any other. */
  macroCallOf(rest) {
    const m = this.acme ? /^\+([A-Za-z_][A-Za-z0-9_]*)(?:\s+(.*))?$/.exec(rest) : /^([#.])([A-Za-z_][A-Za-z0-9_]*)(?:\s+(.*))?$/.exec(rest);
    if (!m) return null;
    if (this.acme) return { name: m[1], args: m[2] ?? '', written: `+${m[1]}` };
    const key = m[2].toLowerCase();
    if (m[1] === '.' && !this.macros.has(key) && !this.refusedMacros.has(key)) return null;
    return { name: m[2], args: m[3] ?? '', written: `${m[1]}${m[2]}` };
  }

  /**
   * An INVOKE block for a macro call; its arguments' texts are chosen once
   * the macro's body is read (`settleCalls`). A call inside a macro's body is
   * refused: the blocks expand a macro one level deep.
   */
  invocation(call, info, index) {
    const key = this.acme ? call.name : call.name.toLowerCase();
    const def = this.macros.get(key);
    const line = index + 1;
    if (!def) {
      if (this.refusedMacros.has(key)) return { error: tf('importLostName', { line, name: call.name, at: this.ownLine(this.refusedMacros.get(key)) + 1 }) };
      return { error: tf('importNotRead', { line, form: call.written }) };
    }
    if (info.inMacro) return { error: tf('importMacroNested', { line, name: call.name }) };
    const items = call.args.trim() === '' ? [] : splitItems(call.args);
    // 64tass passes a call's arguments as they are: more than the body names, or fewer, are fine;
    // one left out or empty takes the parameter's default value
    const given = (k) => (items[k] === '' || items[k] === undefined ? def.params[k]?.value ?? items[k] : items[k]);
    if (!items || (this.acme && items.length !== def.params.length) || items.some((a, k) => given(k) === '')) {
      return { error: tf('importMacroArgCount', { line, name: call.name, count: def.params.length, given: items ? items.length : '?' }) };
    }
    const args = [];
    for (let k = 0; k < def.params.length; k++) {
      const written = given(k);
      if (written === undefined) {
        args.push({ candidates: [''], missing: true, given: items.length, written: '' });
        continue;
      }
      const a = this.argument(written, call, info, index);
      if (a.error) return a;
      args.push(a);
    }
    const block = _importMakeMacroInvoke(def.name, '');
    block.importCall = { def, args };
    return [block];
  }

  /**
   * One argument of a call with the texts it may be given to the macro's
   * blocks in, best first: as written, as the value the import knows, with
   * the zero-page width, in parentheses. {candidates, value, wide, written} or {error}.
   */
  argument(written, call, info, index) {
    let item = written.trim();
    // a reference parameter reads the caller's name: its value, where the body only reads it
    if (this.acme && item[0] === '~') item = item.slice(1).trim();
    // 64tass puts the text in place: its "*" would be the address of the body's line, not of the call
    const textOnly = !this.acme && (/,/.test(item) || (this.tokens(item, info.encoding) || []).some((k) => k.t === 'pc'));
    if (/^["'#]/.test(item) || textOnly) return { error: tf('importMacroArgument', { line: index + 1, arg: written, name: call.name }) };
    item = this.anonRef(item, index);
    if (item.error) return item;
    item = this.pcNamed(item, index, info.encoding);
    const v = this.value(item, info.state, index, info.encoding);
    if (v.undefinedName) return { error: tf('importUndefinedName', { line: index + 1, name: v.undefinedName }) };
    if (v.error) return { error: tf('importNotRead', { line: index + 1, form: item }) };
    const r = this.rewrite(item, info.state, index, info.encoding);
    if (r.error && v.value === undefined) return r;
    const text = r.error ? null : r.text.trim();
    const candidates = [];
    if (v.value !== undefined) {
      if (v.value < 0 || v.value > 0xFFFF) return { error: tf('importOutOfRange', { line: index + 1, value: written }) };
      const byte = v.value <= 0xFF && !v.wide;
      const number = `$${hex(v.value, byte ? 2 : 4)}`;
      if (/^(\$[0-9a-fA-F]+|%[01]+|\d+)$/.test(item) && (this.acme || !byte || !/^\$0/.test(item))) candidates.push(item);
      if (text && /^[A-Za-z_][A-Za-z0-9_]*$/.test(text)) candidates.push(text);
      candidates.push(number);
      if (byte) candidates.push(`@b ${number}`);
    } else if (!this.blockReadsAlike(item)) return { error: tf('importNotRead', { line: index + 1, form: item }) };
    if (text) candidates.push(text, `(${text})`);
    return { candidates: [...new Set(candidates)], value: v.value, wide: Boolean(v.wide), text, written };
  }
}
