// The Orvane editor's output column: the build output (the build map, or the
// errors), the disassembly of the generated code with the program's names,
// and the memory monitor of its bytes. All of it is drawn from the compile
// command's last answer, which this module keeps.
import { t, tf } from '../shell/i18n.js';
import { pageSetting } from '../shell/page-state.js';
import { bindText, unbindText } from '../shell/bound-texts.js';
import { _disasmBytes, _extractBasicStubSection, _buildBasicStubDisasmLines } from '../views/disasm-text.js';
import { _formatMonitorMemory } from '../views/monitor-text.js';
import { copyDisasmSourceToClipboard } from '../views/output-panes.js';
import { _nqEsc } from './highlight.js';
import { nqView } from './panel.js';
import { nqMessageText, nqMessageLine } from './messages.js';
import { mergeMemoryRanges } from '../asm/memory.js';
import { renderMemoryMap } from '../views/memory-view.js';
import { _nqGotoLine } from './editor-view.js';
import { _getActiveTab } from '../docs/tabs.js';

// Each document keeps its own last build, so a tab never shows another tab's
// code: the answer belongs to the tab that was active when it came.
const builds = new WeakMap();
const WITHOUT_TAB = {};
const owner = () => _getActiveTab() ?? WITHOUT_TAB;

/**
 * The last answer of the compile command for the document shown, successful
 * or not; null before its first build and after a project closes.
 */
export const nqBuild = {
  get last() {
    return builds.get(owner()) ?? null;
  },
  set last(response) {
    if (response === null || response === undefined) builds.delete(owner());
    else builds.set(owner(), response);
  },
};

const byId = (id) => globalThis.document?.getElementById(id) ?? null;
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);
const list = (v) => (Array.isArray(v) ? v : []);

export const _nqGetLastResult = () => nqBuild.last;
export function _nqClearLastResult() {
  nqBuild.last = null;
  _nqRenderMonitorAndDisasm();
}

/**
 * Shows compile messages in the build output, in the error colour, one to
 * a line. A message naming a source line takes the editor there when
 * clicked (or chosen with Enter or Space), as the error list's entries do.
 */
export function _nqSetBuildErrors(messages, lineCount = Infinity) {
  const out = byId('nq-build-output');
  if (!out) return;
  unbindText(out);
  const doc = out.ownerDocument;
  const rows = [];
  for (const message of messages) {
    const text = nqMessageText(message);
    const row = doc.createElement('span');
    row.className = 'nq-build-message';
    row.textContent = text;
    const line = nqMessageLine(message, lineCount);
    if (line !== -1) {
      row.classList.add('navigable');
      row.tabIndex = 0;
      const choose = () => {
        for (const other of rows) other.classList.toggle('selected', other === row);
        _nqGotoLine(line);
      };
      row.addEventListener('click', choose);
      row.addEventListener('keydown', (ev) => {
        if (ev.key !== 'Enter' && ev.key !== ' ') return;
        ev.preventDefault();
        choose();
      });
    }
    rows.push(row);
  }
  out.replaceChildren(...rows.flatMap((row, k) => (k ? ['\n', row] : [row])));
  out.classList.add('nq-build-output--error');
}

/** The build output before any build: "Ready." in the interface language. */
export function _nqSetBuildReady() {
  const out = byId('nq-build-output');
  if (!out) return;
  bindText(out, ['text'], 'nqReady');
  out.classList.remove('nq-build-output--error');
}

/** Sets the build output's text, in the error colour when `error`. */
export function _nqSetBuildOutput(text, error = false) {
  const out = byId('nq-build-output');
  if (!out) return;
  unbindText(out);
  out.textContent = String(text ?? '');
  out.classList.toggle('nq-build-output--error', Boolean(error));
}

// "$" and the value (0 when missing) in upper-case hexadecimal, `w` digits
const hex = (v, w = 4) => `$${(Number(v) || 0).toString(16).toUpperCase().padStart(w, '0')}`;
const pad = (name) => String(name ?? '').padEnd(16);
const byteHex = (v) => (Number(v) & 0xFF).toString(16).toUpperCase().padStart(2, '0');

const SLOTS = [['plot', 'plotZp'], ['line', 'lineZp'], ['rect', 'rectZp'], ['data', 'dataZp']];

/** The build map as text; with `verbose` also the internal slots and a hex dump of the code. */
export function _nqFormatMap(map, verbose = nqView.verbose) {
  if (!isRecord(map)) return t('nqBuildSuccessful');
  const out = [`${t('nqBuildSuccessful')} — ${tf('nqMapCodeBytes', { n: map.codeSize ?? 0 })}`, `${t('nqLoadAddress')}: ${hex(map.loadAddress)}`];
  const section = (title, entries, line) => {
    if (!list(entries).length) return;
    out.push('', title, ...list(entries).map(line));
  };
  section(t('nqMapVariables'), map.variables, (v) => `  ${pad(v?.name)} ${hex(v?.address, 2)}  ${v?.type ?? ''}`);
  section(t('nqMapSubroutines'), map.subroutines, (s) => `  ${pad(s?.name)} ${hex(s?.address)}`);
  section(t('nqMapArrays'), map.arrays, (a) => `  ${pad(a?.name)} ${hex(a?.address)}  ${tf('nqMapBytes', { n: a?.size ?? 0 })}`);
  if (verbose) {
    const internal = isRecord(map.internal) ? map.internal : {};
    out.push('', t('nqMapInternal'));
    const slots = SLOTS.filter(([, key]) => isNumber(internal[key]));
    if (slots.length) for (const [name, key] of slots) out.push(`  ${pad(name)} ZP:${hex(internal[key], 2)}`);
    else out.push(`  ${t('nqMapNone')}`);
    if (isNumber(internal.sinTableAddress)) out.push(`  ${pad(t('nqMapSinTable'))} ${hex(internal.sinTableAddress)}`);
    const code = list(map.codeBytes);
    out.push('', tf('nqMapHexDump', { n: code.length }));
    for (let at = 0; at < code.length; at += 16) {
      out.push(`  ${hex((Number(map.loadAddress) || 0) + at)}  ${code.slice(at, at + 16).map(byteHex).join(' ')}`);
    }
  }
  return out.join('\n');
}

/** The BASIC start line of the answer's PRG when the settings show it, else null. */
export function _getNqBasicStubSection(result) {
  if (!pageSetting('showBasicStub')) return null;
  return _extractBasicStubSection(list(result?.prg));
}

const LABEL_LINE = /^\s*\.label\s+([A-Za-z_][A-Za-z0-9_]*)\s*=\s*\$([0-9a-f]{1,4})\s*$/i;

/**
 * The names of addresses: the symbol text's `.label` lines first, then the
 * map's labels and subroutines. Address -> names in the order found; the
 * first is the address's preferred name.
 */
export function nqAddressNames(result) {
  const names = new Map();
  const add = (address, name) => {
    const at = address & 0xFFFF;
    const known = names.get(at);
    if (!known) names.set(at, [name]);
    else if (!known.includes(name)) known.push(name);
  };
  for (const line of String(result?.debug?.sym ?? '').split(/\r?\n/)) {
    const m = LABEL_LINE.exec(line);
    if (m) add(parseInt(m[2], 16), m[1]);
  }
  for (const entry of [...list(result?.map?.labels), ...list(result?.map?.subroutines)]) {
    if (entry?.name && isNumber(entry.address)) add(entry.address, String(entry.name));
  }
  return names;
}

const span = (cls, text) => `<span class="${cls}">${_nqEsc(text)}</span>`;

/**
 * The disassembly lines of an answer as markup, or null when it holds no
 * code or the build failed. Every four-digit operand address with a name shows the name.
 */
export function nqDisassemblyMarkup(result, stub = null) {
  // a failed build's image is not the program: its calls of what is missing go to $0000
  if (result?.ok === false) return null;
  const map = result?.map;
  const code = list(map?.codeBytes);
  if (!code.length || !isNumber(map?.loadAddress)) return null;
  const names = nqAddressNames(result);
  const lines = _buildBasicStubDisasmLines(stub).map((tokens) => tokens.map(([cls, text]) => (cls ? span(cls, text) : _nqEsc(text))).join(''));
  for (const row of _disasmBytes(code, map.loadAddress)) {
    for (const name of names.get(row.address & 0xFFFF) ?? []) lines.push(span('asm-tok-label', `${name}:`));
    let line = `${span('dsm-addr', hex(row.address))}  ${span('dsm-bytes', row.bytes.map(byteHex).join(' ').padEnd(9))}  ${span('asm-tok-mnemonic', row.mnemonic)}`;
    if (row.operand) {
      const operand = row.operand.replace(/\$([0-9A-F]{4})(?![0-9A-F])/gi, (all, digits) => names.get(parseInt(digits, 16))?.[0] ?? all);
      line += `  ${span('asm-tok-operand', operand)}`;
    }
    lines.push(line);
  }
  return lines.join('\n');
}

/** Redraws the disassembly pane from an answer. */
export function _nqRenderDisassembly(result = nqBuild.last) {
  const out = byId('nq-disasm-output');
  if (!out) return;
  const markup = nqDisassemblyMarkup(result, _getNqBasicStubSection(result));
  if (markup === null) {
    bindText(out, ['text'], 'nqDisasmBuildHint');
    return;
  }
  unbindText(out);
  out.innerHTML = markup;
}

/** The monitor text of an answer: its start line (when shown) and code bytes; null without code. */
export function nqMonitorText(result, stub = null) {
  if (result?.ok === false) return null;
  const map = result?.map;
  const code = list(map?.codeBytes);
  if (!code.length || !isNumber(map?.loadAddress)) return null;
  const image = new Map();
  if (stub) stub.bytes.forEach((v, k) => image.set(stub.address + k, Number(v) & 0xFF));
  code.forEach((v, k) => image.set((map.loadAddress + k) & 0xFFFF, Number(v) & 0xFF));
  return _formatMonitorMemory(image, map.loadAddress);
}

/** Redraws the monitor pane from an answer. */
export function _nqRenderMonitor(result = nqBuild.last) {
  const out = byId('nq-monitor-output');
  if (!out) return;
  out.textContent = nqMonitorText(result, _getNqBasicStubSection(result)) ?? t('nqMonitorBuildHint');
}

/** Redraws the disassembly and the monitor from the last build. */
export function _nqRenderMonitorAndDisasm() {
  _nqRenderDisassembly();
  _nqRenderMonitor();
}

/** The build output of a successful answer: its map, and the crunching figures when it was crunched. */
export function nqBuildOutputText(result, label = '') {
  let text = _nqFormatMap(result?.map);
  if (Array.isArray(result?.outputPrg)) {
    text += `\nExomizer: ${list(result.prg).length} → ${result.outputPrg.length} bytes\n${result.exomizerFilePath ?? ''}`;
  }
  return label ? `${label}\n\n${text}` : text;
}

/** After the detailed map was switched: the output is redrawn when the last build succeeded. */
export function nqRedrawBuildMap() {
  if (nqBuild.last?.ok) _nqSetBuildOutput(nqBuildOutputText(nqBuild.last));
}

/**
 * The memory the built program takes, as the memory panel draws it: its
 * BASIC start line, its code and its arrays. Nothing before a successful
 * build.
 */
export function nqMemoryUsage(result = nqBuild.last) {
  const map = result?.ok ? result.map : null;
  if (!isRecord(map) || !isNumber(map.loadAddress)) return { mergedOccupied: [], overlaps: [] };
  const ranges = [];
  const add = (start, size, label) => {
    if (isNumber(start) && isNumber(size) && size > 0) ranges.push({ start, end: Math.min(0xFFFF, start + size - 1), type: 'code', label });
  };
  const prg = list(result.prg);
  const prgStart = prg.length >= 2 ? (Number(prg[0]) & 0xFF) | ((Number(prg[1]) & 0xFF) << 8) : map.loadAddress;
  if (prgStart < map.loadAddress) add(prgStart, map.loadAddress - prgStart, 'BASIC');
  add(map.loadAddress, Number(map.codeSize ?? list(map.codeBytes).length), `Orvane ${hex(map.loadAddress)}`);
  for (const a of list(map.arrays)) add(a?.address, a?.size, String(a?.name ?? ''));
  return { mergedOccupied: mergeMemoryRanges(ranges), overlaps: [] };
}

/** Draws the memory panel from the last build. */
export const _nqShowMemoryUsage = () => renderMemoryMap(nqMemoryUsage());

/** Binds the disassembly's copy button and the detailed map's redraw; once, at start-up (after the panel). */
export function setupOrvaneOutput(page = globalThis.document) {
  // the panes' first words, in the interface language until the first build writes them
  const fill = (id, key) => {
    const el = page?.getElementById(id);
    if (el && el.textContent === '') bindText(el, ['text'], key);
  };
  fill('nq-build-output', 'nqReady');
  fill('nq-disasm-output', 'nqDisasmBuildHint');
  page?.getElementById('nq-verbose-btn')?.addEventListener('click', nqRedrawBuildMap);
  page?.getElementById('nq-disasm-copy-source-btn')?.addEventListener('click', () => {
    copyDisasmSourceToClipboard(false, byId('nq-disasm-output'));
  });
}
