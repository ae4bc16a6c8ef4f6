// The program as flat assembly text for other assemblers: no macros and no
// directives of our own, everything in memory order, every byte of code as an
// instruction or a .byte/.word line, and the data placed at fixed addresses at
// the end. It describes the program file Save PRG writes: the BASIC start line
// as its bytes when the build puts one in, the code at the addresses the build
// gives it, and only the placed data the file carries (what the code writes
// while it runs is its code's business). 64tass with the flags the header names
// makes the same file. Pure: the text is a function of the blocks, their
// macros, the start-line setting and the texts of the header.
//
// Other assemblers shorten an operand below $100 to zero page, so a 3-byte
// instruction with such an operand goes out as its bytes with the instruction
// in a comment, and names never stand in that place.

import { getProgramLayout, assemblyInputs } from '../asm/layout.js';
import { buildLabelMap } from '../asm/labels.js';
import { compileLineBytes } from '../asm/encoder.js';
import { placedSectionOf } from '../asm/memory.js';
import { blockKind, kindFlagsWhere } from '../asm/kinds.js';
import { parseNumberByBase } from '../asm/numbers.js';
import { _evalAsmExpression } from '../asm/readers.js';
import { resolveAutostartPlan, placedDataChunks } from '../asm/prg.js';
import { hasMacroPlaceholder } from '../asm/validation.js';
import { mnemonicLibrary, opcodeMap } from '../model/catalogue.js';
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
// the undocumented opcodes: 64tass reads them once told the processor has them
const UNDOCUMENTED = new Set((mnemonicLibrary.Illegalis ?? []).map((item) => item.mnemonic));
const CPU_LINE = '    .cpu "6502i"';
// the command the header names; the text is 64tass's dialect (acme, for one, reads !byte, not .byte)
const ASSEMBLE_LINE = '; Assemble with: 64tass --cbm-prg -o program.prg program.asm';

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

/**
 * The names that go out under another name: 64tass reads names without
 * regard to case, so a name that differs from an earlier one only in case
 * gets a number ("clear" beside "Clear" becomes "clear_2").
 */
function namesApart(names) {
  const first = new Map();
  const renamed = new Map();
  const taken = new Set(names.map((n) => n.toLowerCase()));
  for (const name of names) {
    if (!PLAIN_NAME.test(name) || renamed.has(name)) continue;
    const low = name.toLowerCase();
    if (!first.has(low)) first.set(low, name);
    if (first.get(low) === name) continue;
    let n = 2;
    let out;
    do out = `${name}_${n++}`; while (taken.has(out.toLowerCase()));
    taken.add(out.toLowerCase());
    renamed.set(name, out);
  }
  return renamed;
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
  // a name 64tass would assemble into another opcode goes out as the bytes
  if (opcodeMap[e.mnem]?.[e.mode] !== row.bytes[0]) return { text: `${byteLines(row.bytes)[0]} ; ${row.mnemonic} ${row.operand}`.trimEnd() };
  if (ABSOLUTE_MODES.has(e.mode) && (row.bytes[1] | (row.bytes[2] << 8)) < 0x100) {
    return { text: `${byteLines(row.bytes)[0]} ; ${row.mnemonic} ${row.operand}` };
  }
  const m = /\$([0-9A-F]{4})/.exec(row.operand);
  if (!m) return { text: `${INDENT}${row.mnemonic}${row.operand ? ` ${row.operand}` : ''}` };
  return { mnemonic: row.mnemonic, before: row.operand.slice(0, m.index), address: parseInt(m[1], 16),
    after: row.operand.slice(m.index + 5), hex: `$${m[1]}` };
}

/**
 * The export text of a program. `version` is the version text of the first
 * line, `remoteTitle` the title of the placed data, `startLineTitle` the
 * comment over the BASIC start line, `errorWord` the word before the message
 * of a line that does not assemble (all in the interface language);
 * `basicSys` is the start-line setting the program file is built with.
 */
export function buildAsmExportText(program, userMacros, {
  version = 'v?', remoteTitle = 'Remote memory data', startLineTitle = 'BASIC start line', errorWord = 'error', basicSys = true,
} = {}) {
  const inputs = assemblyInputs(program, userMacros, { basicSys });
  return exportText(inputs, { version, remoteTitle, startLineTitle, errorWord, basicSys });
}

/** The BASIC start line as its bytes, under a comment that reads it. */
function startLineRows(plan, title) {
  if (!plan.startLine) return [];
  return [`; ${title}: 10 SYS ${plan.sysAddress}`, '* = $0801', ...byteLines([...plan.startLine.subarray(2)])];
}

function exportText(inputs, { version, remoteTitle, startLineTitle, errorWord, basicSys }) {
  const head = [`; Generated by C64 Quorvel ${version}`, ASSEMBLE_LINE, ';'];
  // the code stands where the program file has it: behind the start line, or moved off $0801 without one
  const { plan } = resolveAutostartPlan(inputs, basicSys);
  const layout = getProgramLayout(inputs, plan.origin);
  const stub = startLineRows(plan, startLineTitle);
  if (!layout.lines.length) return [...head, ';', ...stub, `* = ${hex4(plan.origin)}`].join('\n');
  const labels = buildLabelMap(layout);
  const equates = new Set();
  for (const line of layout.lines) {
    const b = line.block;
    if (b.isConstMacro && b.constName) equates.add(b.constName);
    if (b.isVarMacro && b.varName) equates.add(b.varName);
  }
  const renamed = namesApart([...labels.keys(), ...equates].filter((n) => typeof n === 'string'));
  const nameOut = (name) => renamed.get(name) ?? name;
  const namesIn = (text) => (renamed.size ? text.replace(/(?<![$%0-9A-Za-z_.])[A-Za-z_][A-Za-z0-9_]*/g, nameOut) : text);
  const namesAt = new Map();
  for (const [name, address] of labels) {
    if (typeof address !== 'number' || !Number.isFinite(address)) continue;
    if (!namesAt.has(address)) namesAt.set(address, []);
    namesAt.get(address).push(name);
  }

  const body = [...stub];
  const written = new Set();
  const constsOut = new Set();
  let current = plan.startLine ? 0x0801 + plan.startLine.length - 2 : null;
  let undocumented = false;
  const setOrigin = (a) => {
    if (typeof a !== 'number' || !Number.isFinite(a) || a === current) return;
    body.push(`* = ${hex4(a)}`);
    current = a;
  };
  const writeLabels = (a) => {
    for (const name of namesAt.get(a) ?? []) {
      if (equates.has(name) || written.has(name) || !PLAIN_NAME.test(name)) continue;
      written.add(name);
      body.push(`${nameOut(name)}:`);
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
    body.push(PLAIN_NAME.test(name) ? `${nameOut(name)}:` : `; ${name}:`);
  };

  for (const line of memoryOrder(layout.lines)) {
    const b = line.block;
    const kind = line.kind === undefined ? blockKind(b) : line.kind;
    if (isLeftOut(line, kind) || PLACED_ONLY_KINDS.has(kind)) continue;
    // an equate of a name other assemblers read as local stays a comment; its uses are written as values
    const equate = (name, text) => body.push(PLAIN_NAME.test(name) ? namesIn(text) : `; ${text}`);
    if (kind === 'isConstMacro') {
      // a constant set twice to one value (as ACME allows) goes out once: 64tass takes no second definition
      if (b.constName && !constsOut.has(b.constName)) equate(b.constName, constText(b, labels));
      constsOut.add(b.constName);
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
    else writeInstructions(bytes, line.address);
    current = line.address + bytes.length;
  }

  // code as instructions; the bytes its own flow never runs (a text kept in the code) as data
  function writeInstructions(bytes, address) {
    const starts = instructionStarts(bytes, address);
    let data = [];
    const flush = () => {
      body.push(...byteLines(data));
      data = [];
    };
    for (let at = 0; at < bytes.length;) {
      if (at > 0) {
        if (namesAt.has(address + at)) flush();
        writeLabels(address + at);
      }
      const size = _REV_OP[bytes[at]].size;
      if (!starts[at] || starts.subarray(at + 1, at + size).some((v) => v)) {
        data.push(bytes[at]);
        at += 1;
        continue;
      }
      flush();
      const [row] = _disasmBytes(bytes.slice(at, at + size), address + at);
      const out = instructionRow(row);
      if (UNDOCUMENTED.has(row.mnemonic) && !(out.text ?? '').includes('.byte')) undocumented = true;
      body.push(out);
      at += size;
    }
    flush();
  }

  // a name stands for an address only where the text defines it
  const nameFor = (address) => {
    const names = namesAt.get(address) ?? [];
    const preferred = names.find((n) => !equates.has(n)) ?? names[0];
    if (preferred === undefined) return null;
    return PLAIN_NAME.test(preferred) && (written.has(preferred) || equates.has(preferred)) ? nameOut(preferred) : null;
  };
  // every name the text uses is one it defines: a BYTE list that names another is written as its values
  const defined = (name) => PLAIN_NAME.test(name) && (written.has(name) || equates.has(name));
  const lines = body.map((row) => {
    if (typeof row === 'string') return row;
    if (row.text !== undefined) return row.text;
    if (row.list !== undefined) {
      const named = row.list.flatMap((l) => [...l.slice(INDENT.length + '.byte '.length).matchAll(/(?<![$%0-9A-Za-z_])[A-Za-z_][A-Za-z0-9_]*/g)].map((m) => m[0]));
      if (!named.every(defined)) return byteLines(row.bytes, 8).join('\n');
      return row.list.map((l) => `${l.slice(0, INDENT.length + '.byte '.length)}${namesIn(l.slice(INDENT.length + '.byte '.length))}`).join('\n');
    }
    return `${INDENT}${row.mnemonic} ${row.before}${nameFor(row.address) ?? row.hex}${row.after}`;
  });

  const sections = placedRuns(layout, labels);
  if (sections.length) {
    lines.push('', `; ${remoteTitle}`);
    for (const s of sections) {
      lines.push(`* = ${hex4(s.address)}`);
      if (s.label) lines.push(`; ${s.label}`);
      lines.push(...byteLines(s.bytes));
    }
  }
  return [...head, ';', ...(undocumented ? [CPU_LINE] : []), ...lines].join('\n').replace(/[ \t]+$/gm, '').trimEnd();
}

/**
 * The lines in memory order; but where code lands on code (an ORG back into
 * earlier code), in program order, so that the later line's bytes stay there
 * as they do in the program file.
 */
function memoryOrder(lines) {
  const address = (line) => (typeof line.address === 'number' ? line.address : Infinity);
  const sorted = lines.map((line, i) => [line, i]).sort((x, y) => address(x[0]) - address(y[0]) || x[1] - y[1]).map(([line]) => line);
  let end = -Infinity;
  for (const line of sorted) {
    if (!(line.size > 0) || line.conditionallySkipped || !Number.isFinite(line.address)) continue;
    if (line.address < end) return lines;
    end = line.address + line.size;
  }
  return sorted;
}

/**
 * Where instructions start in a piece of code at `address`, followed from its
 * first byte: each instruction's next, a branch's target and a jump's target
 * inside the piece. A jump, a return or a break ends a run, so what it jumps
 * over (a PRINT's text, a LOADFILE's name) is never read as instructions.
 */
function instructionStarts(bytes, address) {
  const starts = new Uint8Array(bytes.length);
  const todo = [0];
  while (todo.length) {
    let at = todo.pop();
    while (at >= 0 && at < bytes.length && !starts[at]) {
      const e = _REV_OP[bytes[at]];
      if (e.mnem === '.BYTE' || at + e.size > bytes.length) break;
      starts[at] = 1;
      const next = at + e.size;
      if (e.mode === 'relative') todo.push(next + ((bytes[at + 1] << 24) >> 24));
      if (e.mnem === 'JMP' && e.mode === 'absolute') todo.push((bytes[at + 1] | (bytes[at + 2] << 8)) - address);
      if (e.mnem === 'JMP' || e.mnem === 'RTS' || e.mnem === 'RTI' || e.mnem === 'BRK') break;
      at = next;
    }
  }
  return starts;
}

// The data the program file carries at addresses of its own, as runs of the
// bytes that stay there: where two pieces meet, the later one's, as in the build.
function placedRuns(layout, labels) {
  const chunks = placedDataChunks(layout, labels);
  const owner = new Int32Array(0x10000).fill(-1);
  chunks.forEach((c, i) => {
    for (let k = 0; k < c.bytes.length && c.address + k <= 0xFFFF; k++) owner[c.address + k] = i;
  });
  const runs = [];
  chunks.forEach((c, i) => {
    const label = c.line ? placedSectionOf(c.line.block, labels)?.label : 'DELAY';
    for (let k = 0; k < c.bytes.length;) {
      if (owner[c.address + k] !== i) {
        k += 1;
        continue;
      }
      const from = k;
      while (k < c.bytes.length && owner[c.address + k] === i) k += 1;
      runs.push({ address: c.address + from, bytes: Array.from(c.bytes.slice(from, k), (v) => (v | 0) & 0xFF), label });
    }
  });
  return runs.map((r, i) => [r, i]).sort((x, y) => x[0].address - y[0].address || x[1] - y[1]).map(([r]) => r);
}
