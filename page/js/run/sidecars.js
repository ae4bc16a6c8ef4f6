// The debugger's side files of a block or text program: the XML debug
// information (.dbg) that RetroDebugger reads, the assembler-style symbol
// file (.sym) and the VICE monitor label file (.vs), all made from the
// assembler's layout. The texts are pure functions of the layout; only the
// source path and the program origin come from the page.
import { pageSetting } from '../shell/page-state.js';
import { doc } from '../model/state.js';
import { parseAddressValue } from '../asm/readers.js';
import { getProgramLayout, assemblyInputs } from '../asm/layout.js';
import { parseOriginValue } from '../asm/origin.js';
import { _programHasEmbeddedBasicAutostart } from '../asm/prg.js';
import { _getActiveTab } from '../docs/tabs.js';
import { _normalizeIncludeBlockSource } from '../editors/asset-reload.js';
import { _expertAsmFilePath } from '../editors/asm-files.js';

const word = (value) => ((Math.trunc(value) % 0x10000) + 0x10000) % 0x10000;
const hex4 = (value) => word(value).toString(16).padStart(4, '0');

/** "$" and four lower-case hex digits of the value modulo 65536 ($c000). */
export const _formatDebuggerAddress = (value) => `$${hex4(value)}`;
export const _formatDebuggerSymbolAddress = _formatDebuggerAddress;

/** The text with &, <, > and the double quote escaped for the XML file. */
export function _escapeXmlText(value) {
  return String(value ?? '').replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

const isFiniteNumber = (v) => typeof v === 'number' && Number.isFinite(v);

/**
 * The program's symbols and block breakpoints from a layout: {symbols:
 * [{name, address}] sorted by address then name, names unique (the first
 * address wins); breakpoints: addresses in layout order}.
 */
export function _collectDebuggerSymbols(layout) {
  const found = new Map();
  // names met only on lines of an inactive IF branch: listed, but the active branch's own
  // definition takes their place (the assembler defines the active one)
  const inactive = new Set();
  let skipped = false;
  const add = (name, address) => {
    const key = String(name ?? '').trim();
    if (key === '' || !isFiniteNumber(address)) return;
    if (found.has(key) && (skipped || !inactive.has(key))) return;
    found.set(key, word(address));
    if (skipped) inactive.add(key);
    else inactive.delete(key);
  };
  const breakpoints = [];
  for (const line of layout?.lines ?? []) {
    const b = line?.block;
    if (!b) continue;
    const at = line.address;
    skipped = Boolean(line.conditionallySkipped);
    if (b.isLabel) add(b.labelName, at);
    if (b.isLoopMacro || b.isForMacro) add(b.loopLabel, at + 2);
    if (b._autoBufferLabel) add(b._autoBufferLabel, at);
    if (b.isTableMacro) add(b.tableName, at);
    if (b.isConstMacro) {
      // a value naming a label sees only the labels gathered before it
      add(b.constName, isFiniteNumber(b.constValue) ? b.constValue : parseAddressValue(b.rawOperand, found));
    }
    if (b.isVarMacro && typeof b._varAddress === 'number') add(b.varName, b._varAddress);
    if (b.isBreakpoint && isFiniteNumber(at)) breakpoints.push(word(at));
  }
  const symbols = [...found].map(([name, address]) => ({ name, address }));
  symbols.sort((a, b) => a.address - b.address || a.name.localeCompare(b.name));
  return { symbols, breakpoints };
}

/** The active tab's file name with its last extension removed. */
function withoutExtension(name) {
  const dot = name.lastIndexOf('.');
  const slash = Math.max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
  return dot > slash ? name.slice(0, dot) : name;
}

/** The assembly source the debugger shows: the text editor's file, else the tab's, with ".asm" for its extension. */
export function _getDebuggerPrimarySourcePath() {
  const tab = _getActiveTab();
  const path = String(_expertAsmFilePath() || tab?.filePath || '');
  if (path !== '') {
    // an assembly source by any of the names the text editor opens (ACME's ".a" too) is the source itself
    if (/\.(asm|s|a|a65|inc)$/i.test(path)) return path;
    // a path without an extension keeps its name
    const stem = withoutExtension(path);
    return stem === path ? path : `${stem}.asm`;
  }
  const stem = withoutExtension(String(tab?.name || tab?._untitledName || 'program'));
  return stem === '' ? 'program.asm' : `${stem}.asm`;
}

/**
 * Where the debugger starts the program: the run program's SYS address, else
 * its load address (a crunched program's before it was packed: the packed
 * file loads where its decruncher does), else the program origin ($0801
 * taken as $C000).
 */
export function _getDebuggerCodeOrigin(built) {
  if (typeof built?.sysAddress === 'number') return built.sysAddress;
  if (typeof built?.unpackedLoadAddress === 'number') return built.unpackedLoadAddress;
  const bytes = built?.bytes;
  if (bytes && bytes.length >= 2) return bytes[0] | (bytes[1] << 8);
  const origin = parseOriginValue(doc.program).value;
  return origin === 0x0801 ? 0xC000 : origin;
}

/**
 * The address the program's lines were assembled at: the code origin, except
 * for a program that writes its own BASIC start line, which is assembled at
 * its ORG (the start line included) and only entered at the SYS address.
 */
export function _getDebuggerLayoutOrigin(built, blocks = doc.program) {
  const origin = _getDebuggerCodeOrigin(built);
  if (typeof built?.sysAddress === 'number' && _programHasEmbeddedBasicAutostart(blocks)) return parseOriginValue(blocks).value;
  return origin;
}

const fileNameOf = (path) => String(path).split(/[\\/]/).pop();

// The file an included block came from, or '' for the program's own blocks.
function includeSourceOf(block, includes) {
  if (!block._fromInclude) return '';
  const include = includes.get(block._fromInclude);
  if (!include) return '';
  return String(_normalizeIncludeBlockSource(include) || include.includeFileName || '');
}

/** The Segment blocks of the layout: [{name, entries}] in the order of their first entry, and the sources. */
function segmentBlocks(layout, origin, primary) {
  const includes = new Map(doc.program.filter((b) => b?.isIncludeMacro).map((b) => [b.id, b]));
  const sources = [];
  const sourceIndex = new Map();
  const groups = new Map();
  for (const line of layout?.lines ?? []) {
    if (!line?.block || line.conditionallySkipped || !(line.size > 0)) continue;
    const source = includeSourceOf(line.block, includes) || primary;
    if (!sourceIndex.has(source)) {
      sourceIndex.set(source, sources.length);
      sources.push(source);
    }
    const index = sourceIndex.get(source);
    let name;
    if (source === primary) name = isFiniteNumber(origin) && line.address < origin ? 'BASIC Stub' : 'Main';
    else name = withoutExtension(fileNameOf(source)) || 'Program';
    const srcLine = typeof line.block._srcLine === 'number' ? line.block._srcLine + 1 : index + 1;
    const end = isFiniteNumber(line.end) ? line.end : line.address + line.size - 1;
    const entry = `${_formatDebuggerAddress(line.address)},${_formatDebuggerAddress(end)},${index},${srcLine},1,${srcLine},1`;
    if (!groups.has(name)) groups.set(name, []);
    groups.get(name).push(entry);
  }
  return { sources, groups };
}

/** The {dbg, sym, vs} texts of a layout. */
export function _buildDebuggerSidecarTexts(layout, origin, sourcePath = '') {
  const primary = sourcePath || _getDebuggerPrimarySourcePath();
  const { sources, groups } = segmentBlocks(layout, origin, primary);
  const { symbols } = _collectDebuggerSymbols(layout);
  const pad = (n, text) => `${' '.repeat(n)}${text}`;
  const lines = ['<C64debugger version="1.0">', pad(3, '<Sources values="INDEX,FILE">')];
  sources.forEach((source, i) => lines.push(pad(6, `${i},${_escapeXmlText(source)}`)));
  lines.push(pad(3, '</Sources>'), '', pad(3, '<Segment name="Default" dest="" values="START,END,FILE_IDX,LINE1,COL1,LINE2,COL2">'));
  for (const [name, entries] of groups) {
    lines.push(pad(6, `<Block name="${_escapeXmlText(name)}">`));
    for (const entry of entries) lines.push(pad(9, entry));
    lines.push(pad(6, '</Block>'));
  }
  lines.push(pad(3, '</Segment>'), '', pad(3, '<Labels values="SEGMENT,ADDRESS,NAME">'));
  for (const s of symbols) lines.push(pad(6, `Default,${_formatDebuggerSymbolAddress(s.address)},${_escapeXmlText(s.name)}`));
  lines.push(
    pad(3, '</Labels>'),
    pad(3, '<Breakpoints values="SEGMENT,ADDRESS,ARGUMENT">'), pad(3, '</Breakpoints>'),
    pad(3, '<Watchpoints values="SEGMENT,ADDRESS,SIZE,FORMAT">'), pad(3, '</Watchpoints>'),
    '</C64debugger>',
  );
  return {
    dbg: lines.join('\n'),
    sym: symbols.map((s) => `.label ${s.name}=${_formatDebuggerSymbolAddress(s.address)}`).join('\n'),
    vs: symbols.map((s) => `al C:${hex4(s.address)} .${s.name}`).join('\n'),
  };
}

const sidecarsWanted = () => pageSetting('writeDebugSidecars');

/**
 * The side texts for a run program, or null when the write-sidecars setting
 * is off (unless `force`) or making them fails.
 */
export function _buildDebuggerSidecarPayload(built, { force = false, layout = null, sourcePath = '' } = {}) {
  if (!force && !sidecarsWanted()) return null;
  try {
    const origin = _getDebuggerCodeOrigin(built);
    const laidOut = layout ?? getProgramLayout(assemblyInputs(doc.program, doc.userMacros), _getDebuggerLayoutOrigin(built));
    return _buildDebuggerSidecarTexts(laidOut, origin, sourcePath);
  } catch (err) {
    console.error('Making the debugger files failed', err);
    return null;
  }
}
