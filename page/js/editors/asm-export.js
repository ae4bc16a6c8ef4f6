// The program as flat assembly text for other assemblers: no macros and no
// directives of our own, everything in memory order, every byte of code as an
// instruction or a .byte/.word line, and the data placed at fixed addresses at
// the end. Pure: the text is a function of the blocks, their macros and the
// two texts of the header.
//
// Other assemblers shorten an operand below $100 to zero page, so a 3-byte
// instruction with such an operand goes out as its bytes with the instruction
// in a comment, and names never stand in that place.

import { getProgramLayout } from '../asm/layout.js';
import { buildLabelMap, sidDataAddress } from '../asm/labels.js';
import { compileLineBytes } from '../asm/encoder.js';
import { getDeferredMemorySections } from '../asm/memory.js';
import { blockKind, kindFlagsWhere } from '../asm/kinds.js';
import { parseNumberByBase, _evalAsmExpression, withInputConsts } from '../asm/numbers.js';
import { buildDelayHelperBytes, DELAY_HELPER_LABEL } from '../asm/delay.js';
import { hasMacroPlaceholder } from '../asm/validation.js';
import { _disasmBytes, _REV_OP } from '../views/disasm-text.js';

const INDENT = '    ';
const hex2 = (v) => `$${((v | 0) & 0xFF).toString(16).toUpperCase().padStart(2, '0')}`;
const hex4 = (v) => `$${((v | 0) & 0xFFFF).toString(16).toUpperCase().padStart(4, '0')}`;
const str = (v) => (v === undefined || v === null ? '' : String(v));
// names another assembler reads as global symbols (a leading "_" is local to the previous label there)
const PLAIN_NAME = /^[A-Za-z][A-Za-z0-9_]*$/;

// layout lines that write nothing of their own
const LEFT_OUT_KINDS = new Set(kindFlagsWhere((k) => k.leftOutOfCode));
// data placed at its own address: its bytes come with the placed data at the end
const PLACED_ONLY_KINDS = new Set(kindFlagsWhere((k) => k.loadedApart));
const ABSOLUTE_MODES = new Set(['absolute', 'absoluteX', 'absoluteY']);

/**
 * The ".byte" lines of a BYTE list: `perLine` values a line behind `indent`.
 * Low/high references, %bits and names stay as written, hex becomes "$" and
 * upper-case digits, a number in `base` its low byte in hex; anything else is
 * evaluated with `labels`, or stays as written when that fails.
 */
export function _formatByteMacroAsmLines(raw, base, labels, perLine = 8, indent = INDENT) {
  const pieces = str(raw).split(',').map((p) => p.trim()).filter((p) => p !== '');
  const items = pieces.map((p) => {
    if (/^[<>][A-Za-z_][A-Za-z0-9_]*$/.test(p) || /^%[01]+$/.test(p)) return p;
    const hex = /^(?:\$|0x)([0-9A-Fa-f]+)$/.exec(p);
    if (hex) return `$${hex[1].toUpperCase()}`;
    const n = parseNumberByBase(p, base || 'dec');
    if (n !== null) return hex2(n);
    if (/^[A-Za-z_][A-Za-z0-9_]*$/.test(p)) {
      // the list keeps a name's low byte; other assemblers refuse a name above a byte unless told so
      const v = labels?.get?.(p);
      return typeof v === 'number' && (v < 0 || v > 0xFF) ? `<${p}` : p;
    }
    const v = _evalAsmExpression(p, labels);
    return typeof v === 'number' && Number.isFinite(v) ? hex2(v) : p;
  });
  const lines = [];
  for (let i = 0; i < items.length; i += perLine) lines.push(`${indent}.byte ${items.slice(i, i + perLine).join(', ')}`);
  return lines;
}

const byteLines = (bytes, perLine = 16) => {
  const lines = [];
  for (let i = 0; i < bytes.length; i += perLine) lines.push(`${INDENT}.byte ${bytes.slice(i, i + perLine).map(hex2).join(', ')}`);
  return lines;
};

function wordLines(bytes) {
  const words = [];
  for (let i = 0; i + 1 < bytes.length; i += 2) words.push(hex4(bytes[i] | (bytes[i + 1] << 8)));
  const lines = [];
  for (let i = 0; i < words.length; i += 8) lines.push(`${INDENT}.word ${words.slice(i, i + 8).join(', ')}`);
  if (bytes.length % 2) lines.push(...byteLines(bytes.slice(-1)));
  return lines;
}

function isLeftOut(line, kind) {
  const b = line.block;
  if (line.conditionallySkipped || b._isSavedAddress || b._isRestoreAddress) return true;
  if (b._isMacroInvokeHeader || b._macroSourceBlock || b.isMacroDefStart || b.isMacroDefEnd) return true;
  // the body of a macro without parameters is code where it stands; one with parameters is only a pattern
  if (b._fromMacroDef && hasMacroPlaceholder(b.rawOperand)) return true;
  return LEFT_OUT_KINDS.has(kind);
}

/** The equate text of a CONST: its value as four hex digits, else its text. */
function constText(b, labels) {
  const raw = str(b.rawOperand).trim();
  const n = parseNumberByBase(raw.startsWith('$') ? raw.slice(1) : raw, b.base || 'hex');
  const value = n !== null ? n : labels.get(b.constName);
  if (typeof value === 'number' && Number.isFinite(value)) return `${b.constName} = ${hex4(value)}`;
  return `${b.constName} = ${raw || '?'}`;
}

// An instruction row as text; `operand` holds a {address} slot where a label may stand.
function instructionRow(row) {
  const e = _REV_OP[row.bytes[0]];
  if (row.mnemonic === '.BYTE' || row.bytes.length < e.size) return { text: byteLines(row.bytes)[0] };
  if (ABSOLUTE_MODES.has(e.mode) && (row.bytes[1] | (row.bytes[2] << 8)) < 0x100) {
    return { text: `${byteLines(row.bytes)[0]} ; ${row.mnemonic} ${row.operand}` };
  }
  const m = /\$([0-9A-F]{4})/.exec(row.operand);
  if (!m) return { text: `${INDENT}${row.mnemonic}${row.operand ? ` ${row.operand}` : ''}` };
  return { mnemonic: row.mnemonic, before: row.operand.slice(0, m.index), address: parseInt(m[1], 16),
    after: row.operand.slice(m.index + 5), hex: `$${m[1]}` };
}

/**
 * The export text of a program. `header` is the version text of the first
 * line, `remoteTitle` the title of the placed data, `errorWord` the word before
 * the message of a line that does not assemble (both in the interface language).
 */
export function buildAsmExportText(program, userMacros, { version = 'v?', remoteTitle = 'Remote memory data', errorWord = 'error' } = {}) {
  const inputs = { program: Array.isArray(program) ? program : [], userMacros: userMacros instanceof Map ? userMacros : new Map() };
  return withInputConsts(inputs, () => exportText(inputs, version, remoteTitle, errorWord));
}

function exportText(inputs, version, remoteTitle, errorWord) {
  const head = [`; Generated by C64 Quorvel ${version}`, ';'];
  const layout = getProgramLayout(inputs);
  if (!layout.lines.length) return [...head, ';', `* = ${layout.origin.text}`].join('\n');
  const labels = buildLabelMap(layout);
  const equates = new Set();
  for (const line of layout.lines) {
    const b = line.block;
    if (b.isConstMacro && b.constName) equates.add(b.constName);
    if (b.isVarMacro && b.varName) equates.add(b.varName);
  }
  const namesAt = new Map();
  for (const [name, address] of labels) {
    if (typeof address !== 'number' || !Number.isFinite(address)) continue;
    if (!namesAt.has(address)) namesAt.set(address, []);
    namesAt.get(address).push(name);
  }

  const body = [];
  const written = new Set();
  let current = null;
  const setOrigin = (a) => {
    if (typeof a !== 'number' || !Number.isFinite(a) || a === current) return;
    body.push(`* = ${hex4(a)}`);
    current = a;
  };
  const writeLabels = (a) => {
    for (const name of namesAt.get(a) ?? []) {
      if (equates.has(name) || written.has(name) || !PLAIN_NAME.test(name)) continue;
      written.add(name);
      body.push(`${name}:`);
    }
  };
  const at = (a) => {
    setOrigin(a);
    writeLabels(a);
  };
  // a name other assemblers would read as local to the label before it stays a comment
  const defineName = (name) => {
    if (written.has(name)) return;
    written.add(name);
    body.push(PLAIN_NAME.test(name) ? `${name}:` : `; ${name}:`);
  };

  const ordered = layout.lines.map((line, i) => [line, i])
    .sort((x, y) => (typeof x[0].address === 'number' ? x[0].address : Infinity) - (typeof y[0].address === 'number' ? y[0].address : Infinity) || x[1] - y[1])
    .map(([line]) => line);
  for (const line of ordered) {
    const b = line.block;
    const kind = line.kind === undefined ? blockKind(b) : line.kind;
    if (isLeftOut(line, kind) || PLACED_ONLY_KINDS.has(kind)) continue;
    // an equate of a name other assemblers read as local stays a comment; its uses are written as values
    const equate = (name, text) => body.push(PLAIN_NAME.test(name) ? text : `; ${text}`);
    if (kind === 'isConstMacro') {
      if (b.constName) equate(b.constName, constText(b, labels));
    } else if (kind === 'isVarMacro') {
      if (b.varName && typeof b._varAddress === 'number') equate(b.varName, `${b.varName} = ${hex4(b._varAddress)}`);
    } else if (kind === 'isTableMacro') {
      const own = labels.get(b.tableName);
      if (b.tableName) {
        setOrigin(typeof own === 'number' ? own : line.address);
        defineName(b.tableName);
      }
    } else if (kind === 'isLabel') {
      at(line.address);
      defineName(str(b.labelName) || 'label');
    } else if (kind === 'isAnonymousLabel') {
      setOrigin(line.address);
      body.push('-');
    } else if (kind === 'isBlankLine') {
      body.push('');
    } else {
      writeCode(line, kind);
    }
  }

  function writeCode(line, kind) {
    const r = compileLineBytes(line, labels, layout.inputs);
    if (!r.ok) {
      body.push(`; ${errorWord}: ${str(r.error).replace(/\s+/g, ' ').trim()}`);
      return;
    }
    const bytes = Array.from(r.bytes, (v) => v & 0xFF);
    at(line.address);
    if (!bytes.length) return;
    const b = line.block;
    // a list naming what the text leaves undefined is written as its bytes (see below)
    if (kind === 'isByteMacro') body.push({ list: _formatByteMacroAsmLines(b.rawOperand, b.base || 'dec', labels), bytes });
    else if (kind === 'isWordMacro') body.push(...wordLines(bytes));
    else if (kind === 'isFillMacro' || kind === 'isAlignMacro') body.push(...byteLines(bytes));
    else {
      _disasmBytes(bytes, line.address).forEach((row, i) => {
        if (i > 0) writeLabels(row.address);
        body.push(instructionRow(row));
      });
    }
    current = line.address + bytes.length;
  }

  // a name stands for an address only where the text defines it
  const nameFor = (address) => {
    const names = namesAt.get(address) ?? [];
    const preferred = names.find((n) => !equates.has(n)) ?? names[0];
    if (preferred === undefined) return null;
    return PLAIN_NAME.test(preferred) && (written.has(preferred) || equates.has(preferred)) ? preferred : null;
  };
  // every name the text uses is one it defines: a BYTE list that names another is written as its values
  const defined = (name) => PLAIN_NAME.test(name) && (written.has(name) || equates.has(name));
  const lines = body.map((row) => {
    if (typeof row === 'string') return row;
    if (row.text !== undefined) return row.text;
    if (row.list !== undefined) {
      const named = row.list.flatMap((l) => [...l.slice(INDENT.length + '.byte '.length).matchAll(/(?<![$%0-9A-Za-z_])[A-Za-z_][A-Za-z0-9_]*/g)].map((m) => m[0]));
      return (named.every(defined) ? row.list : byteLines(row.bytes, 8)).join('\n');
    }
    return `${INDENT}${row.mnemonic} ${row.before}${nameFor(row.address) ?? row.hex}${row.after}`;
  });

  const sections = placedSections(layout, labels);
  if (sections.length) {
    lines.push('', `; ${remoteTitle}`);
    for (const s of sections) {
      lines.push(`* = ${hex4(s.address)}`);
      if (s.label) lines.push(`; ${s.label}`);
      lines.push(...byteLines(s.bytes));
    }
  }
  return [...head, ';', ...lines].join('\n').replace(/[ \t]+$/gm, '').trimEnd();
}

// The placed data, with the tunes and the shared DELAY routine that the program image holds too.
function placedSections(layout, labels) {
  const sections = getDeferredMemorySections(layout).map((s) => ({ ...s }));
  for (const line of layout.lines) {
    const b = line.block;
    if (line.conditionallySkipped || !b.isSidMacro) continue;
    const address = sidDataAddress(b);
    if (address > 0 && Array.isArray(b.sidBytes) && b.sidBytes.length) {
      sections.push({ type: 'sid', address, bytes: b.sidBytes.map((v) => v & 0xFF), label: `SID "${str(b.sidFileName)}"` });
    }
  }
  const helper = labels.get(DELAY_HELPER_LABEL);
  if (typeof helper === 'number') sections.push({ type: 'delay', address: helper, bytes: Array.from(buildDelayHelperBytes(helper)), label: 'DELAY' });
  return sections.filter((s) => s.bytes.length > 0)
    .map((s, i) => [s, i])
    .sort((x, y) => x[0].address - y[0].address || str(x[0].type).localeCompare(str(y[0].type)) || x[1] - y[1])
    .map(([s]) => s);
}
