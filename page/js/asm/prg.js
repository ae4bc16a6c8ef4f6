// The PRG image: the full assembler run (asset check, layout, labels,
// encoding in address sections, data placed at fixed addresses, the shared
// DELAY routine) and the autostart build with its BASIC start line.

import { collectUserMacros } from '../model/user-macros.js';
import { t, tf } from '../shell/i18n-lookup.js';
import { parseNumberByBase, formatAddress } from './numbers.js';
import { parseAddressValue } from './readers.js';
import { parseByteMacro, parseFillMacro } from './operands.js';
import { validateAssetMacroHasFile, unbuiltAssetError, blockKind, blockKinds, kindFlagsWhere } from './kinds.js';
import { encodePetsciiMacro } from './text-codes.js';
import { buildDelayHelperBytes, DELAY_HELPER_LABEL } from './delay.js';
import { parseOriginValue, getSysAddressForOrigin, runAddressWithoutBasic } from './origin.js';
import { hasMacroPlaceholder } from './validation.js';
import { getProgramLayout, assemblyInputs } from './layout.js';
import { buildLabelMap, sidDataAddress, duplicateDefinitions, duplicateLabelMessages } from './labels.js';
import { compileLineBytes } from './encoder.js';
import { offsetScreenCodes } from './memory.js';


// Which program the autostart build uses when the text editor or a project is
// open; the text editor and the project code provide these.
const programSources = {
  isExpertMode: () => false, getStartupProgram: () => null, buildExpertProgram: () => null, readExpertFiles: async () => {},
};
export function setProgramSources(sources) {
  Object.assign(programSources, sources);
}

/**
 * Reads the files the text editor's text names again before its program is
 * built, so that a file that appeared or changed since the last edit is
 * built as it now is; nothing while the text editor is not shown.
 */
export async function readProgramFilesAgain() {
  if (programSources.isExpertMode()) await programSources.readExpertFiles();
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

// A block read from a source file is named by its line there, where the user
// looks for it; a copy from an included file or a macro keeps the tag of the
// block that brought it in.
function placeTag(b, tag) {
  const line = b._fromInclude || b._fromMacro ? null : sourceLineOf(b);
  return line === null ? tag : tf('placeLine', { n: line + 1 });
}

function blockEntry(tags, block, position, message) {
  const { tag, asmLine } = tags(block.id, position);
  return { text: `[${placeTag(block, tag)}] ${block.mnemonic || '?'} — ${message}`, asmLine, sourceLine: sourceLineOf(block) };
}

function lineEntry(tags, line, position, message) {
  const b = line.block;
  const key = b._fromInclude || (b._fromMacro ? b._invokeBlockId : b.id);
  const { tag, asmLine } = tags(key, position);
  const address = `$${(line.address & 0xFFFF).toString(16).toUpperCase().padStart(4, '0')}`;
  const operand = b.operand ? ` ${b.operand}` : '';
  return { text: `[${placeTag(b, tag)}] ${address}  ${b.mnemonic || '?'}${operand} — ${message}`, asmLine, sourceLine: sourceLineOf(b) };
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
      chunks.push({ address: parseAddressValue(b.rawTextAddress, labels) ?? 0xC000, bytes: offsetScreenCodes(b, labels), line });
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
    return assemble(input, originOverride);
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
    const asset = kind !== null && ASSET_KINDS.has(kind) ? validateAssetMacroHasFile(b) || unbuiltAssetError(b) : '';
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
  if (duplicateDefinitions(labels).length) {
    // a name defined twice is listed where its second definition stands
    const messages = duplicateLabelMessages(labels, inputs.program);
    const again = new Set(duplicateDefinitions(labels).map((d) => d.again));
    lines.forEach((line, i) => {
      if (again.has(line.block)) errors.push({ position: i + 1, ...blockEntry(tags, line.block, i + 1, messages.get(line.block)) });
    });
  }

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

// lines that only arrange the program's text, or only name a value, may stand between the start line's bytes
const SKIPPED_BEFORE_STUB = [...kindFlagsWhere((k) => k.onlyArranges), 'isLabel', 'isAnonymousLabel', 'isConstMacro'];

const SYS_TOKEN = 0x9E;
const isDigit = (v) => v >= 0x30 && v <= 0x39;
// far more than a start line needs; a longer run of data is no start line
const MOST_START_LINE_BYTES = 512;
const MOST_START_LINES = 16;

/**
 * Whether `values`, the bytes from $0801 on (null for a byte whose value is
 * not known before assembly), begin with a BASIC program that starts the
 * machine code: lines of a link, a line number (up to 63999) and tokens
 * ended by 00, one of which ends in SYS, optional blanks and the digits of
 * an address. The first such line counts; earlier lines may hold anything;
 * the links are not checked, as BASIC links a loaded program anew.
 * Answers {sysAddress} (null while a digit is not known), or null.
 */
export function findOwnStartLine(values) {
  const at = (i) => (i < values.length ? values[i] : undefined);
  let pos = 0;
  for (let n = 0; n < MOST_START_LINES; n++) {
    const [linkLow, linkHigh, numLow, numHigh] = [at(pos), at(pos + 1), at(pos + 2), at(pos + 3)];
    if (linkHigh === undefined || numHigh === undefined || (linkLow === 0 && linkHigh === 0)) return null;
    if (numLow !== null && numHigh !== null && numLow + 256 * numHigh > 63999) return null;
    let end = pos + 4;
    while (end < values.length && values[end] !== 0 && end - pos < 256) end++;
    if (values[end] !== 0) return null;
    const sys = sysAtLineEnd(values, pos + 4, end);
    if (sys !== undefined) return { sysAddress: sys };
    pos = end + 1;
  }
  return null;
}

// The address of a line's tokens (from..end) that end in SYS, blanks and digits: a number,
// null when a digit is not known, undefined when the line ends otherwise.
function sysAtLineEnd(values, from, end) {
  let i = end;
  while (i > from && (values[i - 1] === null || isDigit(values[i - 1]))) i--;
  const digitsFrom = i;
  if (digitsFrom === end) return undefined;
  while (i > from && values[i - 1] === 0x20) i--;
  if (i === from || values[i - 1] !== SYS_TOKEN) return undefined;
  const digits = values.slice(digitsFrom, end);
  if (digits.includes(null)) return null;
  const n = parseInt(String.fromCharCode(...digits), 10);
  return n <= 0xFFFF ? n : undefined;
}

/**
 * The bytes a program's data right after its ORG $0801 puts there (null: not
 * known before assembly), or null: BYTE and WORD blocks, FILL blocks, and an
 * ORG further on, whose gap the program file fills with zeros (a start line
 * written without its closing zeros, the code's ORG after it).
 */
function startLineValues(blocks) {
  if (!Array.isArray(blocks) || blocks.length < 2) return null;
  const orgAt = blocks.findIndex((b) => b?.isOrgMacro && parseAddressValue(b.orgAddress) === 0x0801);
  if (orgAt < 0) return null;
  const values = [];
  for (let i = orgAt + 1; i < blocks.length && values.length < MOST_START_LINE_BYTES; i++) {
    const b = blocks[i];
    if (SKIPPED_BEFORE_STUB.some((f) => b?.[f])) continue;
    if (b?.isOrgMacro) {
      // a gap up to a later address reads as zeros; an ORG back ends the bytes
      const to = parseAddressValue(b.orgAddress);
      if (to === null || to < 0x0801 + values.length) break;
      while (values.length < Math.min(to - 0x0801, MOST_START_LINE_BYTES)) values.push(0);
      continue;
    }
    if (b?.isFillMacro) {
      const fill = parseFillMacro(b.rawOperand, b.base || 'dec');
      const count = fill && Number.isFinite(fill.count) ? Math.trunc(fill.count) : null;
      if (count === null || count < 0) break;
      const known = Number.isFinite(fill.value);
      for (let k = 0; k < count && values.length < MOST_START_LINE_BYTES; k++) values.push(known ? Math.trunc(fill.value) & 0xFF : null);
      continue;
    }
    const word = Boolean(b?.isWordMacro);
    if (!b?.isByteMacro && !word) break;
    for (const part of String(b.rawOperand ?? '').split(',')) {
      const text = part.trim();
      if (text === '') continue;
      // the block's own base, so a start line typed in decimal is found too
      const v = parseNumberByBase(text, b.base || 'hex');
      const known = v !== null && v >= 0 && v <= (word ? 0xFFFF : 0xFF);
      if (word) values.push(known ? v & 0xFF : null, known ? v >> 8 : null);
      else values.push(known ? v : null);
    }
  }
  return values.length ? values : null;
}

/** The SYS address of a start line the program writes itself in BYTE or WORD blocks after ORG $0801, or null (also while it is not known before assembly). */
export function _getEmbeddedBasicSysAddress(blocks) {
  const values = startLineValues(blocks);
  return (values && findOwnStartLine(values)?.sysAddress) ?? null;
}

/** Whether the program writes its own start line after ORG $0801, its address known or not before assembly. */
export function _programHasEmbeddedBasicAutostart(blocks) {
  const values = startLineValues(blocks);
  return values !== null && findOwnStartLine(values) !== null;
}

/** The SYS address of the start line a built PRG carries at $0801, or null. */
function builtStartLine(prg) {
  const load = prg[0] | (prg[1] << 8);
  const from = 2 + 0x0801 - load;
  if (load > 0x0801 || prg.length <= from) return null;
  return findOwnStartLine(Array.from(prg.subarray(from, from + MOST_START_LINE_BYTES)))?.sysAddress ?? null;
}

/**
 * How the autostart build lays a program out: the origin its code is built
 * at, and the start line it puts in front (the line's file, load address
 * first) or null, when the program has its own (`own`) or the setting is off.
 */
export function autostartPlan(program, basicSys = true, ownLine = _programHasEmbeddedBasicAutostart(program)) {
  const origin = parseOriginValue(program).value;
  // `sysAddress` of a line of the program's own is null while its digits are known only after assembly
  if (ownLine) return { origin, startLine: null, sysAddress: _getEmbeddedBasicSysAddress(program), own: true };
  if (!basicSys) return { origin: runAddressWithoutBasic(origin), startLine: null, sysAddress: null };
  const sys = getSysAddressForOrigin(origin);
  return { origin: sys, startLine: buildBasicSysStub(sys), sysAddress: sys };
}

/**
 * Where the BASIC start line the autostart build puts in front of `program`
 * lies in memory ({address: $0801, end}, its closing zeros included), or
 * null when it puts none (the program writes its own, or the setting is off).
 */
export function generatedStartLineSpan(program, basicSys = true) {
  const { startLine } = autostartPlan(program, basicSys);
  // the line's file less its two load-address bytes
  return startLine ? { address: 0x0801, end: 0x0801 + startLine.length - 3 } : null;
}

/**
 * The plan the program file is built by, for `inputs` and the start-line
 * setting, with the build of a program that writes its own start line
 * (`built`, or null). Whether the bytes at $0801 are a start line is known
 * only once labels and expressions have their values: when they are none,
 * the program is planned as any other. The build and Export ASM both ask
 * here, so the text and the file stay one program.
 */
export function resolveAutostartPlan(inputs, basicSys = true) {
  const plan = autostartPlan(inputs.program, basicSys);
  if (!plan.own) return { plan, built: null };
  // built unchanged; the address is read from the bytes, where expressions and labels have their values
  const r = assembleProgramToPrg(inputs, plan.origin);
  if (!r.ok) return { plan, built: r };
  const sys = builtStartLine(r.bytes) ?? plan.sysAddress;
  if (sys !== null) return { plan: { ...plan, sysAddress: sys }, built: { ...r, sysAddress: sys } };
  return { plan: autostartPlan(inputs.program, basicSys, false), built: null };
}

/** The autostart build of a program; `options.basicSys` (on when absent) adds the BASIC start line. */
export function _buildAutostartPrgCore(inputs) {
  const { plan, built } = resolveAutostartPlan(inputs, inputs?.options?.basicSys ?? true);
  if (built) return built;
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

