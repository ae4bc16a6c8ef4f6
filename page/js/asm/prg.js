// The PRG image: the full assembler run (asset check, layout, labels,
// encoding in address sections, data placed at fixed addresses, the shared
// DELAY routine) and the autostart build with its BASIC start line.

import { collectUserMacros } from '../model/user-macros.js';
import { t, tf } from '../shell/i18n-lookup.js';
import { parseAddressValue, parseNumberByBase, formatAddress, withInputConsts } from './numbers.js';
import { parseByteMacro } from './operands.js';
import { validateAssetMacroHasFile, blockKind, blockKinds, kindFlagsWhere } from './kinds.js';
import { encodePetsciiMacro } from './text-codes.js';
import { buildDelayHelperBytes, DELAY_HELPER_LABEL } from './delay.js';
import { parseOriginValue, getSysAddressForOrigin, runAddressWithoutBasic } from './origin.js';
import { hasMacroPlaceholder } from './validation.js';
import { getProgramLayout, assemblyInputs } from './layout.js';
import { buildLabelMap, sidDataAddress } from './labels.js';
import { compileLineBytes } from './encoder.js';
import { offsetScreenCodes } from './memory.js';


// Which program the autostart build uses when the text editor or a project is
// open; the text editor and the project code provide these.
const programSources = { isExpertMode: () => false, getStartupProgram: () => null, buildExpertProgram: () => null };
export function setProgramSources(sources) {
  Object.assign(programSources, sources);
}

const pad3 = (n) => String(n).padStart(3, '0');

// Errors name their listing line through `options.listingIndex(layout, labels)`,
// the block-to-lines index (key -> {firstLine, lastLine}) of the listing of
// that layout; it is computed once, when the first error needs it.
function listingTags(inputs, laidOut) {
  let index;
  return (key, position) => {
    if (index === undefined) index = inputs.options.listingIndex ? inputs.options.listingIndex(...laidOut()) || null : null;
    return tagFor(index, key, position);
  };
}

function tagFor(index, key, position) {
  const range = index && key !== undefined ? (index instanceof Map ? index.get(key) : index[key]) : null;
  if (range && Number.isInteger(range.firstLine)) return { tag: `L${pad3(range.firstLine + 1)}`, asmLine: range.firstLine + 1 };
  return { tag: `P${pad3(position)}`, asmLine: null };
}

const sourceLineOf = (b) => (Number.isInteger(b?._srcLine) ? b._srcLine : null);

function blockEntry(tags, block, position, message) {
  const { tag, asmLine } = tags(block.id, position);
  return { text: `[${tag}] ${block.mnemonic || '?'} — ${message}`, asmLine, sourceLine: sourceLineOf(block) };
}

function lineEntry(tags, line, position, message) {
  const b = line.block;
  const key = b._fromInclude || (b._fromMacro ? b._invokeBlockId : b.id);
  const { tag, asmLine } = tags(key, position);
  const address = `$${(line.address & 0xFFFF).toString(16).toUpperCase().padStart(4, '0')}`;
  const operand = b.operand ? ` ${b.operand}` : '';
  return { text: `[${tag}] ${address}  ${b.mnemonic || '?'}${operand} — ${message}`, asmLine, sourceLine: sourceLineOf(b) };
}

const failure = (errors) => ({ ok: false, error: errors[0].text, errors });

// data written at its own address rather than into the code stream
const PLACED_KINDS = new Set(kindFlagsWhere((k) => k.loadedApart));
// the kinds that need a file
const ASSET_KINDS = new Set([...blockKinds.values()].filter((k) => k.assetFile).map((k) => k.flag));
// lines that put nothing into the code stream and are not encoded (origins among them)
const UNENCODED_KINDS = new Set(kindFlagsWhere((k) => !k.encoded));

const kindOf = (line) => (line.kind === undefined ? blockKind(line.block) : line.kind);
// an origin, or the address a macro's call goes back to: a new section of the code stream
const startsSection = (line) => kindOf(line) === 'isOrgMacro' || (kindOf(line) === null && Boolean(line.block._isRestoreAddress));

/**
 * Whether a build encodes the line and so can fail on it: labels, comments,
 * origins and the like put nothing into the code stream, and a macro body's
 * lines with a placeholder are encoded only where the macro is called.
 */
export function isEncodedLine(line) {
  const b = line.block;
  const kind = kindOf(line);
  // a plain instruction, unless it is the address a macro's call or an included file saves or goes back to
  if (kind === null) {
    if (b._isSavedAddress || b._isRestoreAddress) return false;
  } else if (UNENCODED_KINDS.has(kind)) return false;
  return !((b._fromMacroDef || b._macroSourceBlock) && hasMacroPlaceholder(b.rawOperand));
}

/**
 * The data the program file carries at addresses of its own, in the order the
 * build writes it (a later chunk overwrites an earlier one where they meet):
 * the placed lines' data, then the shared DELAY routine. Each chunk is
 * {address, bytes, line}; the routine's has no line.
 */
export function placedDataChunks(layout, labels) {
  const placed = layout.lines.filter((line) => !line.conditionallySkipped && line.kind !== null && PLACED_KINDS.has(kindOf(line)));
  return withDelayRoutine(placedChunks(placed, labels), labels);
}

function withDelayRoutine(chunks, labels) {
  // the label is there only when a DELAY line is and the routine has room
  const h = labels.get(DELAY_HELPER_LABEL);
  if (typeof h === 'number') chunks.push({ address: h, bytes: buildDelayHelperBytes(h), line: null });
  return chunks;
}

/** The data of the placed lines (found by the encoding pass), each at its own address. */
function placedChunks(placed, labels) {
  const chunks = [];
  for (const line of placed) {
    const kind = kindOf(line);
    const b = line.block;
    if (kind === 'isRawBytesMacro') {
      const values = parseByteMacro(b.rawOperand, b.base || 'dec', labels);
      chunks.push({ address: parseAddressValue(b.rawBytesAddress, labels) ?? 0xC000, bytes: values.map((v) => (Math.trunc(v) | 0) & 0xFF), line });
    } else if (kind === 'isRawTextMacro') {
      chunks.push({ address: parseAddressValue(b.rawTextAddress, labels) ?? 0xC000, bytes: offsetScreenCodes(b), line });
    } else if (kind === 'isPetsciiMacro') {
      const bytes = encodePetsciiMacro(b.rawOperand, b.petsciiCharset || 'upper');
      if (b.petsciiNullTerminated) bytes.push(0);
      chunks.push({ address: parseAddressValue(b.petsciiAddress, labels) ?? 0xC000, bytes, line });
    } else if (kind === 'isIncBinMacro') {
      chunks.push({ address: parseAddressValue(b.incBinAddress) ?? 0xC000, bytes: Array.isArray(b.incBinBytes) ? b.incBinBytes : [], line });
    } else {
      const address = sidDataAddress(b);
      if (address > 0 && Array.isArray(b.sidBytes)) chunks.push({ address, bytes: b.sidBytes, line });
    }
  }
  return chunks.filter((c) => c.bytes.length > 0);
}

/** The bytes of one run of addresses, in a buffer that doubles as it fills. */
const newSection = (address) => ({ address, bytes: EMPTY, length: 0 });
const EMPTY = new Uint8Array(0);

function append(section, values) {
  const end = section.length + values.length;
  if (end > section.bytes.length) {
    const grown = new Uint8Array(Math.max(256, 2 * section.bytes.length, end));
    grown.set(section.bytes.subarray(0, section.length));
    section.bytes = grown;
  }
  for (let k = 0; k < values.length; k++) section.bytes[section.length + k] = values[k];
  section.length = end;
}

/** Builds a program into a PRG; `originOverride` replaces its origin. */
export function assembleProgramToPrg(inputs, originOverride) {
  const input = assemblyInputs(inputs?.program, inputs?.userMacros, inputs?.options ?? {}, inputs?.consts);
  try {
    return withInputConsts(input, () => assemble(input, originOverride));
  } catch {
    // a record the loader never passed (one that cannot even be read as text) stops the build with a message
    return failure([{ text: t('programRecordUnreadable'), asmLine: null, sourceLine: null }]);
  }
}

/** Encodes one line of a build into its state `st`: its bytes into the current section, or its error. */
function encodeInto(st, line, i) {
  const b = line.block;
  if (!line.conditionallySkipped && line.kind !== null && PLACED_KINDS.has(kindOf(line))) st.placed.push(line);
  const missing = st.withoutFile.size ? st.withoutFile.get(b) : undefined;
  if (missing) {
    // listed where the line stands, tagged as the block
    st.errors.push({ position: i + 1, ...blockEntry(st.tags, b, missing.position, missing.message) });
    st.withoutFile.delete(b);
    return;
  }
  if (!isEncodedLine(line)) {
    if (startsSection(line)) {
      st.current = newSection(line.address);
      st.sections.push(st.current);
    }
    return;
  }
  const r = compileLineBytes(line, st.labels, st.inputs);
  if (!r.ok) {
    st.errors.push({ position: i + 1, ...lineEntry(st.tags, line, i + 1, r.error) });
    return;
  }
  if (r.bytes.length !== line.size) {
    const message = tf('compileSizeMismatch', { mnemonic: b.mnemonic, bytes: r.bytes.length, size: line.size });
    st.errors.push({ position: i + 1, ...lineEntry(st.tags, line, i + 1, message) });
    return;
  }
  if (!r.bytes.length) return;
  // a TABLE or an included file moves the cursor without an ORG line
  let { current } = st;
  if (line.address !== current.address + current.length) {
    current = newSection(line.address);
    st.current = current;
    st.sections.push(current);
  }
  append(current, r.bytes);
}

function assemble(inputs, originOverride) {
  // the layout shows each record once: blocks that need a file are noted as it passes
  const assetFound = [];
  const layout = getProgramLayout(inputs, originOverride, (b, k, kind) => {
    // only a kind that needs a file is asked for one; a comment flag of another value than true still counts
    const asset = kind !== null && ASSET_KINDS.has(kind) ? validateAssetMacroHasFile(b) : '';
    const message = asset || ((kind === null || kind === 'isComment') && b.isComment && b.validationError ? b.validationError : '');
    if (message) assetFound.push({ b, position: k + 1, message });
  });
  const labels = buildLabelMap(layout);
  const tags = listingTags(inputs, () => [layout, labels]);
  // a block without its file stops the build, and so does every other line that fails: all are reported at once
  const st = {
    labels, inputs, tags, errors: [], withoutFile: new Map(assetFound.map((f) => [f.b, f])), sections: [], current: newSection(layout.origin.value),
    placed: [],
  };
  st.sections.push(st.current);
  const { lines } = layout;
  for (let i = 0; i < lines.length; i++) encodeInto(st, lines[i], i);
  const { errors, withoutFile, sections } = st;

  const chunks = withDelayRoutine(placedChunks(st.placed, labels), labels);
  for (const { b, position, message } of withoutFile.values()) errors.push({ position: -1, ...blockEntry(tags, b, position, message) });
  if (errors.length) return failure(errors.sort((x, y) => x.position - y.position).map(({ position, ...entry }) => entry));

  const parts = [];
  for (const section of sections) if (section.length) parts.push({ address: section.address, bytes: section.bytes.subarray(0, section.length) });
  parts.push(...chunks);
  const origin = layout.origin.value;
  if (!parts.length) return { ok: true, bytes: new Uint8Array([origin & 0xFF, (origin >> 8) & 0xFF]) };
  let low = Infinity;
  let high = -Infinity;
  for (const p of parts) {
    low = Math.min(low, p.address);
    high = Math.max(high, p.address + p.bytes.length - 1);
  }
  if (high > 0xFFFF) return failure([{ text: tf('prgImageTooLarge', { addr: formatAddress(high) }), asmLine: null, sourceLine: null }]);
  const file = new Uint8Array(2 + high - low + 1);
  file[0] = low & 0xFF;
  file[1] = low >> 8;
  for (const p of parts) file.set(p.bytes instanceof Uint8Array ? p.bytes : p.bytes.map((v) => v & 0xFF), 2 + p.address - low);
  return { ok: true, bytes: file };
}

/** The BASIC line "10 SYS<address>" as a file loading at $0801. */
export function buildBasicSysStub(sysAddress) {
  const digits = [...String(sysAddress)].map((c) => c.charCodeAt(0));
  const link = 0x0801 + 6 + digits.length;
  return new Uint8Array([0x01, 0x08, link & 0xFF, link >> 8, 0x0A, 0x00, 0x9E, ...digits, 0x00, 0x00, 0x00]);
}

// lines that only arrange the program's text may stand between the start line's bytes
const SKIPPED_BEFORE_STUB = kindFlagsWhere((k) => k.onlyArranges);

/** The SYS address of a start line the program writes itself in BYTE blocks after ORG $0801, or null. */
export function _getEmbeddedBasicSysAddress(blocks) {
  if (!Array.isArray(blocks) || blocks.length < 2) return null;
  const orgAt = blocks.findIndex((b) => b?.isOrgMacro && parseAddressValue(b.orgAddress) === 0x0801);
  if (orgAt < 0) return null;
  const values = [];
  const done = () => values.length >= 16 || values.some((v, i) => i >= 5 && v === 0);
  for (let i = orgAt + 1; i < blocks.length && !done(); i++) {
    const b = blocks[i];
    if (SKIPPED_BEFORE_STUB.some((f) => b?.[f])) continue;
    if (!b?.isByteMacro) return null;
    for (const part of String(b.rawOperand ?? '').split(',')) {
      if (done()) break;
      const text = part.trim();
      if (text === '') continue;
      // the block's own base, so a start line typed in decimal is found too
      const v = parseNumberByBase(text, b.base || 'hex');
      if (v === null || v < 0 || v > 255) return null;
      values.push(v);
    }
  }
  if (!(values[0] === 0x0B || values[0] === 0x0C) || values[1] !== 0x08 || values[2] !== 0x0A || values[3] !== 0x00 || values[4] !== 0x9E) return null;
  let i = 5;
  if (values[i] === 0x20) i++;
  let digits = '';
  while (values[i] >= 0x30 && values[i] <= 0x39) digits += String.fromCharCode(values[i++]);
  if (digits === '' || values[i] !== 0x00) return null;
  const n = parseInt(digits, 10);
  return n <= 0xFFFF ? n : null;
}

export const _programHasEmbeddedBasicAutostart = (blocks) => _getEmbeddedBasicSysAddress(blocks) !== null;

/**
 * How the autostart build lays a program out: the origin its code is built
 * at, and the start line it puts in front (the line's file, load address
 * first) or null, when the program has its own or the setting is off.
 */
export function autostartPlan(program, basicSys = true) {
  const origin = parseOriginValue(program).value;
  const embedded = _getEmbeddedBasicSysAddress(program);
  if (embedded !== null) return { origin, startLine: null, sysAddress: embedded };
  if (!basicSys) return { origin: runAddressWithoutBasic(origin), startLine: null, sysAddress: null };
  const sys = getSysAddressForOrigin(origin);
  return { origin: sys, startLine: buildBasicSysStub(sys), sysAddress: sys };
}

/** The autostart build of a program; `options.basicSys` (on when absent) adds the BASIC start line. */
export function _buildAutostartPrgCore(inputs) {
  const plan = autostartPlan(inputs.program, inputs?.options?.basicSys ?? true);
  if (!plan.startLine) {
    const r = assembleProgramToPrg(inputs, plan.origin);
    return r.ok && plan.sysAddress !== null ? { ...r, sysAddress: plan.sysAddress } : r;
  }
  const sys = plan.origin;
  const code = assembleProgramToPrg(inputs, sys);
  if (!code.ok) return code;
  const stub = plan.startLine;
  const stubEnd = 0x0801 + stub.length - 2;
  const load = code.bytes[0] | (code.bytes[1] << 8);
  const image = code.bytes.subarray(2);
  // Sections keep their own addresses; nothing may land on the start line.
  if (image.length && load < stubEnd) {
    return failure([{ text: tf('prgImageBelowStartLine', { addr: formatAddress(load), end: formatAddress(stubEnd) }), asmLine: null, sourceLine: null }]);
  }
  const start = image.length ? load : sys;
  const file = new Uint8Array(2 + (start - 0x0801) + image.length);
  file.set(stub, 0);
  file.set(image, 2 + start - 0x0801);
  return { ok: true, bytes: file, sysAddress: sys };
}

/**
 * Chooses the program to run (start-up file, text editor or the block list
 * of `inputs`) and builds it with the options of `inputs`.
 */
export function buildAutostartPrgForEmulator(inputs) {
  const list = runProgramSource()?.program;
  if (list) return _buildAutostartPrgCore(assemblyInputs(list, collectUserMacros(list), inputs?.options ?? {}));
  return _buildAutostartPrgCore(inputs);
}

/**
 * The block list a run builds in place of the document's: the project's
 * start-up file ({program, fromStartup: true}), else the program of the text
 * editor's text; null when the document's own list applies.
 */
export function runProgramSource() {
  const startup = programSources.getStartupProgram();
  if (startup) return { program: startup, fromStartup: true };
  const text = programSources.isExpertMode() ? programSources.buildExpertProgram() : null;
  return text ? { program: text, fromStartup: false } : null;
}

