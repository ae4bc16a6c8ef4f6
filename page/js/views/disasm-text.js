// The disassembly of an assembled program, as a machine-code monitor shows it:
// every line that yields bytes in memory order, with the program's labels
// between the rows, data placed at fixed addresses as byte rows where the PRG
// puts it, the shared DELAY routine under its label and, when asked for, the
// BASIC start line first. Pure: lines are token lists ([class, text] pairs),
// the panels turn them into text nodes.

import { opcodeMap } from '../model/catalogue.js';
import { blockKind, kindFlagsWhere } from '../asm/kinds.js';
import { parseOriginValue, getSysAddressForOrigin, runAddressWithoutBasic } from '../asm/origin.js';
import { buildBasicSysStub, _programHasEmbeddedBasicAutostart } from '../asm/prg.js';
import { placedSectionOf } from '../asm/memory.js';
import { buildDelayHelperBytes, DELAY_HELPER_LABEL } from '../asm/delay.js';
import { getProgramLayout } from '../asm/layout.js';
import { buildLabelMap } from '../asm/labels.js';
import { compileLineBytes } from '../asm/encoder.js';
import { sameLabels } from './listing-update.js';

const SIZE_OF_MODE = {
  implied: 1, immediate: 2, zeroPage: 2, zeroPageX: 2, zeroPageY: 2, indirectX: 2, indirectY: 2, relative: 2,
  absolute: 3, absoluteX: 3, absoluteY: 3, indirect: 3,
};

/** Opcode byte -> {mnem, mode, size}; a byte no instruction uses is a one-byte ".BYTE". Built once. */
export const _REV_OP = (() => {
  const table = new Array(256).fill(null);
  for (const [mnem, modes] of Object.entries(opcodeMap)) {
    for (const [mode, op] of Object.entries(modes)) table[op] = Object.freeze({ mnem, mode, size: SIZE_OF_MODE[mode] });
  }
  return Object.freeze(table.map((e) => e ?? Object.freeze({ mnem: '.BYTE', mode: 'implied', size: 1 })));
})();

export const hex2 = (v) => `$${(v & 0xFF).toString(16).toUpperCase().padStart(2, '0')}`;
export const hex4 = (v) => `$${(((v % 0x10000) + 0x10000) % 0x10000).toString(16).toUpperCase().padStart(4, '0')}`;
const dump = (bytes) => bytes.map((v) => (v & 0xFF).toString(16).toUpperCase().padStart(2, '0')).join(' ');

/** The operand text of an instruction in `mode` at `address` whose operand bytes are `b1` and `b2`. */
function operandText(mode, address, b1, b2) {
  if (mode === 'implied' || b1 === undefined) return '';
  if (mode === 'relative') return hex4(address + 2 + (b1 < 128 ? b1 : b1 - 256));
  switch (mode) {
    case 'immediate': return `#${hex2(b1)}`;
    case 'zeroPage': return hex2(b1);
    case 'zeroPageX': return `${hex2(b1)},X`;
    case 'zeroPageY': return `${hex2(b1)},Y`;
    case 'indirectX': return `(${hex2(b1)},X)`;
    case 'indirectY': return `(${hex2(b1)}),Y`;
    default: break;
  }
  if (b2 === undefined) return '';
  const w = b1 + 256 * b2;
  switch (mode) {
    case 'absoluteX': return `${hex4(w)},X`;
    case 'absoluteY': return `${hex4(w)},Y`;
    case 'indirect': return `(${hex4(w)})`;
    default: return hex4(w);
  }
}

/**
 * Disassembles `bytes` placed at `baseAddr`: one row {address, bytes,
 * mnemonic, operand} per instruction; an instruction cut off by the end of
 * the input keeps the bytes it has and shows no operand.
 */
export function _disasmBytes(bytes, baseAddr) {
  const list = Array.from(bytes ?? [], (v) => Number(v) & 0xFF);
  const rows = [];
  for (let at = 0; at < list.length;) {
    const op = list[at];
    const e = _REV_OP[op];
    const own = list.slice(at, at + e.size);
    const address = baseAddr + at;
    const operand = e.mnem === '.BYTE' ? hex2(op) : own.length < e.size ? '' : operandText(e.mode, address, own[1], own[2]);
    rows.push({ address, bytes: own, mnemonic: e.mnem, operand });
    at += e.size;
  }
  return rows;
}

// ---------------------------------------------------------------- origin and start line

/**
 * Where the program's code lands in the PRG: behind the generated start line
 * ($080D for an ORG $0801 program), $C000 for $0801 without one, else the
 * origin; null when the program writes its own start line.
 */
export function codeOriginOf(program, basicSys) {
  if (_programHasEmbeddedBasicAutostart(program)) return null;
  const origin = parseOriginValue(program).value;
  return basicSys ? getSysAddressForOrigin(origin) : runAddressWithoutBasic(origin);
}

/** The BASIC start line of a PRG image (load address first) as {address: $0801, bytes}, or null. */
export function _extractBasicStubSection(prg) {
  const image = Array.from(prg ?? [], (v) => Number(v) & 0xFF);
  if (image.length < 9) return null;
  if ((image[0] | (image[1] << 8)) !== 0x0801 || image[6] !== 0x9E) return null;
  const link = image[2] | (image[3] << 8);
  if (link <= 0x0801) return null;
  const span = link - 0x0801 + 2;
  if (2 + span > image.length) return null;
  return { address: 0x0801, bytes: image.slice(2, 2 + span) };
}

/** The start line the PRG builder generates for `program`, when the settings show it; else null. */
export function generatedStubSection(program, { basicSys, showStub }) {
  if (!showStub || !basicSys || !program?.length) return null;
  const origin = codeOriginOf(program, basicSys);
  return origin === null ? null : _extractBasicStubSection(buildBasicSysStub(origin));
}

/**
 * One assembly shared by the monitor and the disassembly: the layout at
 * `origin` (the program's own origin for null), its label map and each
 * line's bytes, compiled once when first asked for.
 */
export function assembleAt(inputs, origin) {
  const layout = getProgramLayout(inputs, origin ?? undefined);
  return assemblyOf(layout, buildLabelMap(layout));
}

/** The assembly of a layout and its labels; `memo` holds line bytes already compiled (by line index). */
export function assemblyOf(layout, labels, memo = new Array(layout.lines.length)) {
  const compiled = (index) => {
    let r = memo[index];
    if (!r) {
      r = compileLineBytes(layout.lines[index], labels, layout.inputs);
      memo[index] = r;
    }
    return r;
  };
  return { layout, labels, compiled, memo };
}

/**
 * What the monitor and the disassembly show for assembly inputs: the
 * assembly at the code origin and the generated start line when `showStub`.
 */
export function codeOriginAssembly(inputs, showStub) {
  const basicSys = inputs.options?.basicSys ?? true;
  return {
    assembly: assembleAt(inputs, codeOriginOf(inputs.program, basicSys)),
    stub: generatedStubSection(inputs.program, { basicSys, showStub }),
  };
}

// ---------------------------------------------------------------- rows as tokens

const label = (name) => [['asm-tok-label', `${name}:`]];
const comment = (text) => [['asm-tok-comment', text]];

function row(address, bytes, mnemonic, operand, width) {
  const tokens = [['dsm-addr', hex4(address)], [null, '  '], ['dsm-bytes', dump(bytes).padEnd(width)], [null, '  '],
    ['asm-tok-mnemonic', mnemonic]];
  if (operand) tokens.push([null, '  '], ['asm-tok-operand', operand]);
  return tokens;
}

/** Data rows of 8 bytes from `address`; `operandOf(k)` gives row k's operand. */
function dataRows(bytes, address, mnemonic, operandOf) {
  const width = bytes.length <= 8 ? 8 : 23;
  const out = [];
  for (let k = 0; k * 8 < bytes.length; k++) {
    out.push(row(address + 8 * k, bytes.slice(8 * k, 8 * k + 8), mnemonic, operandOf(k), width));
  }
  return out;
}

const byteList = (bytes) => bytes.map(hex2).join(', ');

/** The display lines of a start line: its label, rows of 8 bytes and an empty line; none for null. */
export function _buildBasicStubDisasmLines(section) {
  if (!section || !Array.isArray(section.bytes)) return [];
  const out = [label('basic_stub')];
  for (let k = 0; k * 8 < section.bytes.length; k++) {
    const part = section.bytes.slice(8 * k, 8 * k + 8);
    out.push(row(section.address + 8 * k, part, '.BYTE', byteList(part), 8));
  }
  out.push([]);
  return out;
}

// ---------------------------------------------------------------- memory order

// the kinds with a section of their own sort where their data goes
const TARGET_SORTED = new Set(kindFlagsWhere((k) => k.writesApart));
const kindOfLine = (line) => (line.kind === undefined ? blockKind(line.block) : line.kind);

/** A layout line's memory-order key: its layout address (lines without one sort last). */
export function _layoutLineSortAddress(line) {
  return Number.isFinite(line?.address) ? line.address : Infinity;
}

/** As `_layoutLineSortAddress`, but data blocks sort at the place their data goes, read as the PRG builder reads it. */
export function _disasmLineSortAddress(line, labels) {
  if (TARGET_SORTED.has(kindOfLine(line))) {
    const s = placedSectionOf(line.block, labels);
    if (s) return s.address;
  }
  return _layoutLineSortAddress(line);
}

const byKeyThenIndex = (ka, kb, a, b) => (ka === kb ? a.index - b.index : ka < kb ? -1 : 1);

/** Memory order of {line, index} records: layout address, then layout index. */
export function _compareLayoutLineRefs(a, b) {
  return byKeyThenIndex(_layoutLineSortAddress(a.line), _layoutLineSortAddress(b.line), a, b);
}

/** The disassembly's order of {line, index} records: sort address, then layout index. */
export function _compareDisasmLayoutLineRefs(a, b, labels) {
  return byKeyThenIndex(_disasmLineSortAddress(a.line, labels), _disasmLineSortAddress(b.line, labels), a, b);
}

// ---------------------------------------------------------------- the disassembly

const SKIPPED_KINDS = new Set(kindFlagsWhere((k) => k.leftOutOfCode));

function kept(line) {
  const b = line.block;
  if (line.conditionallySkipped || b._isSavedAddress || b._isRestoreAddress || b._macroSourceBlock || b._syntheticMacroLabel) return false;
  return !SKIPPED_KINDS.has(kindOfLine(line));
}

const INCBIN_SHOWN = 256;
const DATA_ROW_KINDS = { isByteMacro: 1, isFillMacro: 1, isWordMacro: 2 };

function operandItems(block) {
  const text = String(block.operand || block.rawOperand || '');
  return text.split(',').map((s) => s.trim());
}

/** The rows of one compiled line that puts `bytes` into the code stream. */
function codeRows(line, bytes) {
  const b = line.block;
  const kind = kindOfLine(line);
  if (kind === null && typeof b.mnemonic === 'string' && Object.hasOwn(opcodeMap, b.mnemonic)) {
    const mode = b.addressingMode in SIZE_OF_MODE ? b.addressingMode : _REV_OP[bytes[0]].mode;
    return [row(line.address, bytes, b.mnemonic, operandText(mode, line.address, bytes[1], bytes[2]), 8)];
  }
  const per = DATA_ROW_KINDS[kind];
  if (per) {
    const items = operandItems(b);
    const perRow = 8 / per;
    return dataRows(bytes, line.address, String(b.mnemonic || 'BYTE'), (k) => items.slice(perRow * k, perRow * k + perRow)
      .filter((s) => s !== '').join(', '));
  }
  return _disasmBytes(bytes, line.address).map((r) => row(r.address, r.bytes, r.mnemonic, r.operand, 8));
}

/** The rows of a block whose data goes to a fixed address (INCBIN, SID, RAWBYTES, RAWTEXT, PETSCII). */
function placedRows(line, labels) {
  const b = line.block;
  const s = placedSectionOf(b, labels);
  if (!s) return null;
  // a loaded file shows its first bytes
  if (s.type === 'incbin' || s.type === 'sid') {
    const name = String((s.type === 'sid' ? b.sidFileName : b.incBinFileName) || '?');
    if (!s.bytes.length) return [[['dsm-addr', hex4(s.address)], [null, '  '], ['asm-tok-comment', `; ${s.type.toUpperCase()} "${name}" (not loaded)`]]];
    const shown = s.bytes.slice(0, INCBIN_SHOWN);
    const out = dataRows(shown, s.address, '.BYTE', (k) => byteList(shown.slice(8 * k, 8 * k + 8)));
    if (s.bytes.length > INCBIN_SHOWN) out.push(comment(`; ... ${s.bytes.length - INCBIN_SHOWN} more bytes (${name})`));
    return out;
  }
  return dataRows(s.bytes, s.address, '.BYTE', (k) => byteList(s.bytes.slice(8 * k, 8 * k + 8)));
}

const PLACED_KINDS = new Set(kindFlagsWhere((k) => k.loadedApart));

/**
 * The disassembly lines of an assembly ({layout, labels, compiled(index)}),
 * the start-line rows of `stub` first. An exception ends the lines with
 * "; Error: " and its text, keeping what was built.
 */
export function buildDisasmLines(assembly, stub = null) {
  return disasmView(null, assembly, stub).lines;
}

const stubKeyOf = (stub) => (stub && Array.isArray(stub.bytes) ? `${stub.address}:${stub.bytes.join(',')}` : '');

/**
 * The disassembly of `assembly` as a view that a later one may be made from:
 * {lines, ...}. Given the view `prev` of an assembly with the same layout and
 * labels (one kept after edits in place), only the lines whose bytes were
 * compiled again get new rows; anything else builds the whole disassembly.
 * The lines are those buildDisasmLines gives.
 */
export function disasmView(prev, assembly, stub = null) {
  const stubKey = stubKeyOf(stub);
  if (prev?.parts && prev.layout === assembly.layout && prev.stubKey === stubKey && sameLabels(prev.labels, assembly.labels)) {
    try {
      const next = updatedParts(prev, assembly);
      if (next) return next;
    } catch {
      // the whole disassembly says what failed
    }
  }
  const out = _buildBasicStubDisasmLines(stub);
  const head = out.length;
  let parts = null;
  try {
    parts = disasmParts(assembly, out);
  } catch (e) {
    out.push(comment(`; Error: ${e?.message ?? e}`));
  }
  // a disassembly cut short by an error is made whole again next time
  return { lines: out, parts, head, layout: assembly.layout, labels: assembly.labels, names: parts && namesOf(assembly.labels), assembly, stubKey };
}

/** Address -> the last label name with that value. */
function namesOf(labels) {
  const names = new Map();
  for (const [name, value] of labels) if (Number.isFinite(value)) names.set(value, name);
  return names;
}

/** The rows of one part: the DELAY routine (no line), else one kept layout line with its compiled `result`. */
function partRows(part, labels, names) {
  if (!part.line) {
    const helper = labels.get(DELAY_HELPER_LABEL);
    return [label(DELAY_HELPER_LABEL), ..._disasmBytes(buildDelayHelperBytes(helper), helper).map((r) => row(r.address, r.bytes, r.mnemonic, r.operand, 8))];
  }
  const r = part.result;
  if (!r.ok) return [];
  if (PLACED_KINDS.has(kindOfLine(part.line))) return placedRows(part.line, labels) ?? [];
  if (!r.bytes.length) return [];
  const name = names.get(part.line.address);
  const rows = codeRows(part.line, r.bytes);
  return name === undefined ? rows : [label(name), ...rows];
}

/** The kept lines in memory order as parts {line, index, key, result, rows}, their rows appended to `out`. */
function disasmParts(assembly, out) {
  const { layout, labels, compiled } = assembly;
  const names = namesOf(labels);
  const parts = [];
  layout.lines.forEach((line, index) => {
    if (kept(line)) parts.push({ line, index, key: _disasmLineSortAddress(line, labels) });
  });
  const helper = labels.get(DELAY_HELPER_LABEL);
  if (Number.isFinite(helper)) parts.push({ line: null, index: layout.lines.length, key: helper });
  parts.sort((a, b) => byKeyThenIndex(a.key, b.key, a, b));
  for (const part of parts) {
    if (part.line) part.result = compiled(part.index);
    part.rows = partRows(part, labels, names);
    for (const r of part.rows) out.push(r);
  }
  return parts;
}

const sameBytes = (a, b) => a.ok === b.ok && (!a.ok || (a.bytes.length === b.bytes.length && a.bytes.every((v, i) => v === b.bytes[i])));

/**
 * The view of `assembly` made from `prev` (same layout and labels): a line
 * compiled again gets new rows unless it was not edited and its bytes are
 * the same. Null when an edited line's data moved elsewhere in memory.
 */
function updatedParts(prev, assembly) {
  const { labels, compiled } = assembly;
  // the lines edited since the assembly `prev` was made of, when known
  const edited = assembly.previous === prev.assembly ? assembly.changed : null;
  const parts = prev.parts.slice();
  const redone = [];
  // kept with that one's labels and the other lines' bytes: only the edited lines' parts are read
  const only = edited && labels === prev.assembly.labels ? partsOfLines(prev, edited) : null;
  for (let n = 0; n < (only ? only.length : parts.length); n++) {
    const k = only ? only[n] : n;
    const part = parts[k];
    if (!part.line) continue;
    const result = compiled(part.index);
    if (result === part.result) continue;
    if (edited && !edited.has(part.index) && sameBytes(result, part.result)) {
      parts[k] = { ...part, result };
      continue;
    }
    if (_disasmLineSortAddress(part.line, labels) !== part.key) return null;
    const next = { ...part, result };
    next.rows = partRows(next, labels, prev.names);
    parts[k] = next;
    redone.push(k);
  }
  let lines;
  if (redone.every((k) => parts[k].rows.length === prev.parts[k].rows.length)) {
    // rows replaced in place
    lines = prev.lines.slice();
    if (redone.length) {
      let at = prev.head;
      let k = 0;
      for (const i of redone) {
        for (; k < i; k++) at += parts[k].rows.length;
        parts[i].rows.forEach((r, j) => { lines[at + j] = r; });
      }
    }
  } else {
    lines = prev.lines.slice(0, prev.head);
    for (const part of parts) for (const r of part.rows) lines.push(r);
  }
  return { ...prev, lines, parts, labels, assembly };
}

/** The parts of the layout lines `indices` (a set), in memory order; the index of the parts is made once per layout and kept by the views made from it. */
function partsOfLines(view, indices) {
  if (!view.partOf) {
    view.partOf = new Map();
    view.parts.forEach((part, k) => {
      if (part.line) view.partOf.set(part.index, k);
    });
  }
  const out = [];
  for (const i of indices) {
    const k = view.partOf.get(i);
    if (k !== undefined) out.push(k);
  }
  return out.sort((a, b) => a - b);
}

/** The plain text of token lines. */
export const linesText = (lines) => lines.map((tokens) => tokens.map((tk) => tk[1]).join('')).join('\n');
