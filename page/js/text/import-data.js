// The data rows of the directive table: lists of values of one to four bytes,
// texts in the source's encodings, fills, alignments, hex digits, binary files
// and included files, each read into the blocks that put the same bytes.

import { tf } from '../shell/i18n-lookup.js';
import {
  _importMakeByte, _importMakeWord, _importMakeFill, _importMakeAlign, _importBaseBlock, _importMakeOrigin, _importMakeIncBin, _importMakeComment,
} from './import.js';
import { besideFile, charCode, hex, splitItems } from './import-lines.js';
import { OperandReader } from './import-operands.js';

const notRead = (index, form) => ({ error: tf('importNotRead', { line: index + 1, form }) });

export class DataReader extends OperandReader {
  /**
   * A list of values of `size` bytes each (1 to 4, low byte first): numbers
   * where the value is known here, the expressions of labels as written.
   * `signed`: values from -128 to 127 only; `less`: taken from each value
   * (a return address list stores each address less one).
   */
  dataList(args, size, info, index, word, { signed = false, less = 0, bigEndian = false, wrap = false } = {}) {
    const items = splitItems(args);
    if (!items || !items.length || items.some((s) => s === '')) return { error: tf('importNotRead', { line: index + 1, form: word }) };
    const pieces = [];
    let known = true;
    for (const written of items) {
      let item = this.anonRef(written, index);
      if (item.error) return item;
      item = this.pcNamed(item, index, info.encoding);
      if (/^"[^"]{2,}"$|^'[^']{2,}'$/.test(item)) return { error: tf('importNotRead', { line: index + 1, form: item }) };
      const v = this.value(item, info.state, index, info.encoding);
      if (v.undefinedName) return { error: tf('importUndefinedName', { line: index + 1, name: v.undefinedName }) };
      if (v.error) return { error: tf('importNotRead', { line: index + 1, form: item }) };
      if (v.value !== undefined) {
        const span = 2 ** (8 * size);
        const value = wrap ? (((v.value - less) % span) + span) % span : v.value - less;
        // ACME takes a negative value in any list; 64tass only in a list of signed values
        const [min, max] = signed ? [-span / 2, span / 2 - 1] : [this.acme ? -span / 2 : 0, span - 1];
        if (value < min || value > max) return { error: tf('importOutOfRange', { line: index + 1, value: item }) };
        pieces.push({ value: value < 0 ? value + span : value });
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
    if (less) for (const p of pieces) if (p.expr !== undefined) p.expr = `(${p.expr})-${less}`;
    // values wider than a word, or high byte first: a BYTE list of their bytes
    if (size > 2 || bigEndian) {
      const bytes = (p) => (p.value !== undefined
        ? Array.from({ length: size }, (_, k) => `$${hex(Math.floor(p.value / 256 ** k) & 0xFF, 2)}`)
        : [`<(${p.expr})`, size === 2 ? `(${p.expr})>>8` : `>(${p.expr})`, `<((${p.expr})>>16)`, `>((${p.expr})>>16)`].slice(0, size));
      const list = pieces.flatMap((p) => (bigEndian ? bytes(p).reverse() : bytes(p))).join(',');
      return [_importBaseBlock('BYTE', { operand: list, rawOperand: list, base: known ? 'hex' : 'dec', isByteMacro: true })];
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

  /**
   * Quoted texts, byte values and 64tass's decimal digits of a value
   * (`format("%d", value)`) as one BYTE block, each character in `encoding`.
   * `nullEnd`: a zero after them; `end` "shift": the last byte with bit 7
   * set, "length": their count before them. The digits of a value that needs
   * the labels are put in once the program is laid out (`settleImport`).
   */
  textBytes(args, encoding, nullEnd, info, index, word, end = '') {
    const items = splitItems(args);
    const notRead = (form) => ({ error: tf('importNotRead', { line: index + 1, form }) });
    if (!items || !items.length || items.some((s) => s === '')) return notRead(word);
    const bytes = []; // numbers, and {digits: expression} for the digits of a label's value
    for (const item of items) {
      const named = this.strings.size ? this.stringOf(item, info.state) : null;
      const q = /^"([^"]*)"$/.exec(item) || /^'([^']*)'$/.exec(item) || (named !== null ? [item, named] : null);
      if (q) {
        for (const ch of q[1]) {
          const c = charCode(ch, encoding);
          if (c === null) return notRead(item);
          bytes.push(c);
        }
        continue;
      }
      const f = this.acme ? null : /^format\s*\(\s*"%d"\s*,(.+)\)$/i.exec(item);
      const v = this.value(f ? f[1] : item, info.state, index, encoding);
      if (v.undefinedName) return { error: tf('importUndefinedName', { line: index + 1, name: v.undefinedName }) };
      if (f && v.value !== undefined) {
        for (const ch of String(v.value)) bytes.push(charCode(ch, encoding));
        continue;
      }
      if (f && v.unknown && this.blockReadsAlike(f[1])) {
        const r = this.rewrite(f[1], info.state, index, encoding);
        if (r.error) return r;
        bytes.push({ digits: r.text.replace(/\s+/g, ''), item });
        continue;
      }
      if (v.value === undefined) return notRead(item);
      if (v.value < -128 || v.value > 255) return { error: tf('importOutOfRange', { line: index + 1, value: item }) };
      bytes.push(v.value & 0xFF);
    }
    if (nullEnd) bytes.push(0);
    const digits = bytes.filter((b) => typeof b !== 'number');
    if (end && digits.length) return notRead(word);
    if (end === 'shift' && bytes.length) bytes[bytes.length - 1] |= 0x80;
    if (end === 'length') {
      if (bytes.length > 255) return { error: tf('importOutOfRange', { line: index + 1, value: word }) };
      bytes.unshift(bytes.length);
    }
    if (!bytes.length) return [];
    if (digits.length) {
      const list = bytes.map((b) => (typeof b === 'number' ? `$${hex(b, 2)}` : b.digits)).join(',');
      const block = _importBaseBlock('BYTE', { operand: list, rawOperand: list, base: 'dec', isByteMacro: true });
      block.importDigits = { bytes, line: index + 1, code: `${word} ${args}` };
      block.validationError = tf('importNotRead', { line: index + 1, form: digits[0].item });
      return [block];
    }
    return [_importMakeByte(bytes.map((v) => `$${hex(v, 2)}`).join(','))];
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
    // 64tass takes a string constant for the file's name; ACME wants the quotes
    const named = items && !this.acme && this.stringOf(items[0], info.state);
    const file = items && (/^"([^"]+)"$/.exec(items[0]) || (named ? [items[0], named] : null));
    if (!file || items.length > 3) return notRead();
    const nums = [];
    for (const item of items.slice(1)) {
      if (item === '') { nums.push(undefined); continue; }
      const v = this.value(item, info.state, index);
      if (v.value === undefined || v.value < 0) return notRead();
      nums.push(v.value);
    }
    const [size, skip] = word === '.binary' ? [nums[1], nums[0]] : [nums[0], nums[1]];
    const name = this.acme ? file[1] : besideFile(file[1], this.lines[index]?.from?.file);
    const mark = _importMakeIncBin(name, 'C000');
    // ACME fills the part a file does not hold with zeros
    mark.importInPlace = { skip: skip ?? 0, size: size ?? null, line: index + 1, ...(this.acme && size !== undefined ? { pad: true } : {}) };
    mark.validationError = tf('importBinaryUnread', { line: index + 1, file: name });
    return [mark];
  }

  /** `!hex` / `!h`: pairs of hex digits, in groups apart or together. */
  hexBytes({ args, rest, index }) {
    const pairs = args.split(/\s+/);
    if (!pairs.every((p) => /^(?:[0-9a-fA-F]{2})+$/.test(p))) return notRead(index, rest);
    return [_importMakeByte(pairs.join('').match(/../g).map((h) => `$${h.toUpperCase()}`).join(','))];
  }

  /** 64tass's `.text`; null for its other form (`.text a, b, c` of names), which the text editor's own reader reads. */
  tassText({ args, info, index, word }) {
    if (!/^"/.test(args) && /^\w+\s*,\s*\w+\s*,/.test(args)) return null;
    return this.textBytes(args, info.encoding, false, info, index, word);
  }

  /** `!fill count[, value]` and `.fill`: a FILL block. */
  fill({ args, rest, info, index, word }) {
    const items = splitItems(args);
    if (!items || items.length < 1 || items.length > 2) return notRead(index, word);
    const values = [];
    for (const item of items) {
      const v = this.value(item, info.state, index, info.encoding);
      if (v.value === undefined) return v.undefinedName ? { error: tf('importUndefinedName', { line: index + 1, name: v.undefinedName }) } : notRead(index, item);
      values.push(v.value);
    }
    if (values[0] < 0 || values[0] > 0x10000 || (values.length > 1 && (values[1] < -128 || values[1] > 255))) return notRead(index, rest);
    return [_importMakeFill(`${values[0]},${(values[1] ?? 0) & 0xFF}`)];
  }

  /** `!align and, equal[, fill]` and `.align boundary[, fill]`: an ALIGN block, or a mark settled once the program is laid out. */
  align({ args, rest, info, index, word }) {
    const items = splitItems(args);
    if (!items) return notRead(index, word);
    const nums = items.map((it) => this.value(it, info.state, index).value);
    if (nums.some((v) => v === undefined)) return notRead(index, rest);
    let boundary;
    let fill;
    if (word === '.align') {
      if (nums.length > 2) return notRead(index, rest);
      [boundary, fill = 0] = nums;
    } else {
      // ACME pads until the address and-ed with the first value is the second; without a third value it fills with NOP
      if (nums.length < 2 || nums.length > 3 || nums[1] !== 0) return notRead(index, rest);
      boundary = nums[0] + 1;
      fill = nums[2] ?? 0xEA;
    }
    if (boundary < 1 || boundary > 0x10000 || (boundary & (boundary - 1)) !== 0 || fill < -128 || fill > 255) return notRead(index, rest);
    const align = _importMakeAlign(String(boundary));
    if (fill === 0) return [align];
    // an ALIGN block pads with zeros: the padding becomes a FILL of that count once the program is laid out
    align.importAlign = { fill: fill & 0xFF, line: index + 1, code: rest };
    align.validationError = tf('importNotRead', { line: index + 1, form: rest });
    return [align];
  }

  /** Another source file: its lines follow this one; one that is not read leaves its code missing, never silently. */
  include({ rest, index, word }) {
    const line = this.lines[index];
    if (line.includes && rest === line.code) {
      // the file's text goes with the line, so that the text editor's next reading of the source has it
      const note = _importMakeComment(rest);
      note._sourceInclude = { ...line.includes };
      return [note];
    }
    const why = line.includeError;
    if (!why || rest !== line.code) return notRead(index, word);
    return { error: tf(why.key, { line: index + 1, file: why.file, max: why.max, reason: why.reason ? ` ${why.reason}` : '' }) };
  }

  /** `* = address`: an ORG block. */
  origin(rest, address, info, index) {
    const v = this.value(address, info.state, index);
    if (v.value === undefined || v.value < 0 || v.value > 0xFFFF) return notRead(index, rest);
    return [_importMakeOrigin([rest, hex(v.value, 4), undefined])];
  }
}
