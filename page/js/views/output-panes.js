// The output panes beside the block list: the memory monitor and the
// disassembly (also the text editor's panes), the view tabs that choose what
// the output panel shows, the toolkit reference, the block list zoom and the
// build information dialog. The texts come from pure modules; this one puts
// them into the page as text and redraws only the lines that changed.

import { doc } from '../model/state.js';
import { collectUserMacros } from '../model/user-macros.js';
import { t } from '../shell/i18n-lookup.js';
import { bindText } from '../shell/bound-texts.js';
import { pageState, pageSetting } from '../shell/page-state.js';
import { OUTPUT_MODES, markOutputTab, saveUiSettings } from '../shell/settings.js';
import { editorShown, editorOf } from '../shell/editors.js';
import { openModal, closeDialog } from '../shell/dialogs.js';
import { assemblyInputs } from '../asm/layout.js';
import { _expertBuildProgram } from '../text/rebuild.js';
import { activeAssemblyInputs, sharedAssembly } from './assembly-inputs.js';
import { codeOriginAssembly, codeOriginOf, generatedStubSection, disasmView } from './disasm-text.js';
import { monitorView } from './monitor-text.js';
import { buildInfoSections, orvaneBuildInfoSections } from './build-info-text.js';
import { toolkitReferenceLines, nextZoom } from './output-texts.js';

const byId = (id) => globalThis.document?.getElementById(id) ?? null;

// ---------------------------------------------------------------- drawing lines

// A panel holds its whole text as token lines but shows only the rows in view
// (and a screenful around them): an empty element above and one below stand
// in for the other rows, so the panel scrolls as if it held them all. A row
// equal to the one drawn at its place is kept; only the rest are replaced.
// The rows stand in a box between the two, painted on a layer of its own (as
// the listing's), so a scroll or a text that grows repaints the box alone.

/** Per panel: {lines, first, keys, nodes, rowHeight, frame, above, below}; `nodes` are the drawn rows from line `first`. */
const panes = new WeakMap();

/** Rows drawn beyond each edge of the view, and the rows drawn while a panel has no height yet. */
const OVERSCAN = 40;
const ROWS_WITHOUT_HEIGHT = 120;
const PAD = 8;

const keyOf = (tokens) => tokens.map((tk) => `${tk[0] ?? ''}\u0001${tk[1]}`).join('\u0002');

function lineElement(d, tokens) {
  const line = d.createElement('span');
  line.className = 'output-line';
  for (const [cls, text] of tokens) {
    if (!cls) {
      line.append(text);
      continue;
    }
    const span = d.createElement('span');
    span.className = cls;
    span.textContent = text;
    line.append(span);
  }
  // an empty line still takes its height
  if (!tokens.length) line.append('');
  return line;
}

function paneOf(panel) {
  let st = panes.get(panel);
  if (!st) {
    st = { lines: [], first: 0, keys: [], nodes: [], rowHeight: 0, frame: 0, above: null, box: null, below: null };
    panes.set(panel, st);
    const redraw = () => {
      if (st.frame) return;
      st.frame = (globalThis.requestAnimationFrame ?? ((f) => setTimeout(f, 16)))(() => {
        st.frame = 0;
        drawWindow(panel, st);
      });
    };
    panel.addEventListener('scroll', redraw, { passive: true });
    if (typeof globalThis.ResizeObserver === 'function') new globalThis.ResizeObserver(redraw).observe(panel);
  }
  return st;
}

/** The lines first..last (exclusive) that the panel's view and its margins show. */
function windowOf(panel, st) {
  const n = st.lines.length;
  const height = panel.clientHeight;
  if (!(height > 0) || !(st.rowHeight > 0)) return [0, Math.min(n, ROWS_WITHOUT_HEIGHT)];
  const top = Math.floor(Math.max(0, panel.scrollTop - PAD) / st.rowHeight);
  const first = Math.max(0, Math.min(top, n) - OVERSCAN);
  return [first, Math.min(n, top + Math.ceil(height / st.rowHeight) + OVERSCAN)];
}

function drawWindow(panel, st) {
  const d = panel.ownerDocument;
  if (panel.firstChild !== st.above || panel.lastChild !== st.below || panel.childNodes.length !== 3 || st.box.childNodes.length !== st.nodes.length) {
    // a new panel, or something else wrote into it: start over
    const span = (className) => Object.assign(d.createElement('span'), { className });
    st.above = span('output-spacer');
    st.box = span('output-rows');
    st.below = span('output-spacer');
    panel.replaceChildren(st.above, st.box, st.below);
    st.nodes = [];
    st.keys = [];
  }
  const [first, last] = windowOf(panel, st);
  const kept = new Map();
  st.nodes.forEach((node, k) => {
    const at = st.first + k;
    if (at >= first && at < last && st.keys[k] === keyOf(st.lines[at])) kept.set(at, node);
    else node.remove();
  });
  const nodes = [];
  const keys = [];
  let frag = null;
  for (let at = first; at < last; at++) {
    let node = kept.get(at);
    if (node) {
      if (frag) st.box.insertBefore(frag, node);
      frag = null;
    } else {
      node = lineElement(d, st.lines[at]);
      (frag ??= d.createDocumentFragment()).append(node);
    }
    nodes.push(node);
    keys.push(keyOf(st.lines[at]));
  }
  if (frag) st.box.append(frag);
  Object.assign(st, { first, nodes, keys });
  if (!(st.rowHeight > 0) && nodes.length) {
    const h = nodes[0].getBoundingClientRect().height;
    if (h > 0) {
      st.rowHeight = h;
      // the first measure may show that fewer rows were wanted, or more
      drawWindow(panel, st);
      return;
    }
  }
  const h = st.rowHeight > 0 ? st.rowHeight : 0;
  setHeight(st.above, first * h);
  setHeight(st.below, (st.lines.length - last) * h);
}

/** A style written, even unchanged, costs the panel a new layout: only changes are written. */
function setHeight(el, px) {
  const value = `${px}px`;
  if (el.style.height !== value) el.style.height = value;
}

/**
 * Shows token lines in `panel`: the panel keeps them all and draws the rows
 * in view, keeping the drawn rows that did not change.
 */
export function drawTokenLines(panel, lines) {
  const st = paneOf(panel);
  st.lines = lines;
  drawWindow(panel, st);
}

const plain = (text) => [[null, text]];

const lineText = (tokens) => tokens.map((tk) => tk[1]).join('');

/** The text a panel holds, one line per line, non-breaking spaces as blanks. */
export function panelText(panel) {
  if (!panel) return '';
  const st = panes.get(panel);
  const text = st ? st.lines.map(lineText).join('\n') : panel.textContent;
  return text.replace(/\u00A0/g, ' ');
}

// ---------------------------------------------------------------- monitor and disassembly

const showStubEnabled = () => pageSetting('showBasicStub');

/** Lines of a failure: the panel's own error text. */
const failureLines = (e) => [[['asm-tok-comment', `; Error: ${e?.message ?? e}`]]];

// A panel that is not shown is left stale and drawn when it is shown or copied.
const stale = { monitor: true, disasm: true };

const isShown = (which) => {
  const mode = getSelectedOutputMode();
  return which === 'monitor' ? mode === 'monitor' || mode === 'both' : mode === 'disasm';
};

/** The assembly both panes show: the document's, placed at its code origin, and the start line. */
function paneAssembly() {
  const inputs = activeAssemblyInputs();
  const basicSys = inputs.options.basicSys ?? true;
  const origin = codeOriginOf(inputs.program, basicSys);
  return { assembly: sharedAssembly(origin), stub: generatedStubSection(inputs.program, { basicSys, showStub: showStubEnabled() }) };
}

// Each pane keeps the view it drew last: the next assembly, kept from the
// one drawn after edits in place, redoes only the rows those edits changed.
/** Per panel: {view, lines}; `lines` are the view's lines as token lines. */
const views = new WeakMap();

/** The token lines of `assembly` for `panel` (disassembly or monitor), made from what it drew last where they may be. */
function paneLines(panel, which, { assembly, stub }) {
  const before = views.get(panel);
  if (which === 'disasm') {
    const view = disasmView(before?.view ?? null, assembly, stub);
    views.set(panel, { view, lines: view.lines });
    return view.lines;
  }
  const view = monitorView(before?.view ?? null, assembly, stub);
  let lines;
  if (before && view.lines === before.view.lines) lines = before.lines;
  else if (before && view.lines.length === before.lines.length && before.view.cells && view.cells) {
    // the rows formatted again are the ones replaced
    lines = before.lines.slice();
    view.lines.forEach((text, i) => {
      if (text !== before.view.lines[i]) lines[i] = plain(text);
    });
  } else lines = view.lines.map(plain);
  views.set(panel, { view, lines });
  return lines;
}

function drawBlockPanes(which) {
  const panels = which.map((w) => [w, byId(w === 'monitor' ? 'monitor-output' : 'disasm-output')]).filter(([, el]) => el);
  if (!panels.length) return;
  let shared = null;
  const assembly = () => {
    shared ??= paneAssembly();
    return shared;
  };
  for (const [w, panel] of panels) {
    let lines;
    try {
      if (w === 'disasm' && !doc.program.length) lines = [[['asm-tok-comment', `; ${t('disassemblyWillAppearHere')}`]]];
      else lines = paneLines(panel, w, assembly());
    } catch (e) {
      lines = failureLines(e);
    }
    if (lines !== views.get(panel)?.lines) views.delete(panel);
    drawTokenLines(panel, lines);
    stale[w] = false;
  }
}

// An edit marks the shown panes and draws them once after the frame that
// shows the edit, so a keystroke pays for the listing only; edits within
// one frame share one drawing.
/** The number of the drawing waiting (0: none); each one gets a new number. */
let pending = 0;
let drawings = 0;

const afterFrame = (fn) => (globalThis.requestAnimationFrame ?? ((f) => setTimeout(f, 0)))(() => setTimeout(fn, 0));
/** A frame may not come (a hidden window): the panes are drawn after this long at the latest. */
const LATEST_MS = 100;

/** Draws now the panes an edit marked (the copy button and tests need them current). */
export function flushOutputPanes() {
  pending = 0;
  const which = ['monitor', 'disasm'].filter((w) => stale[w] && isShown(w));
  if (which.length) drawBlockPanes(which);
}

function schedule(which) {
  for (const w of which) stale[w] = true;
  if (pending || !which.some(isShown)) return;
  drawings += 1;
  pending = drawings;
  const mine = drawings;
  const run = () => {
    if (pending === mine) flushOutputPanes();
  };
  afterFrame(run);
  setTimeout(run, LATEST_MS);
}

/** The program changed: the shown panes of the monitor and the disassembly are drawn after this frame; hidden ones wait. */
export function renderMonitorAndDisasm() {
  schedule(['monitor', 'disasm']);
}

export function renderMonitorOutput() {
  schedule(['monitor']);
}

export function renderDisasmOutput() {
  schedule(['disasm']);
}

// ---------------------------------------------------------------- the text editor's panes

/** The assembly inputs of the program the text editor's text describes. */
function textEditorInputs() {
  const blocks = _expertBuildProgram();
  return assemblyInputs(blocks, collectUserMacros(blocks), { ...activeAssemblyInputs().options });
}

function renderTextPane(id, build) {
  const panel = byId(id);
  if (!panel) return;
  let lines;
  try {
    lines = build(codeOriginAssembly(textEditorInputs(), showStubEnabled()));
  } catch (e) {
    lines = plain(String(e?.message ?? e)).map((tk) => [tk]);
  }
  drawTokenLines(panel, lines);
}

export function _expertRenderDisasm() {
  renderTextPane('expert-disasm-output', ({ assembly, stub }) => disasmView(null, assembly, stub).lines);
}

export function _expertRenderMonitor() {
  renderTextPane('expert-monitor-output', ({ assembly, stub }) => monitorView(null, assembly, stub).lines.map(plain));
}

/** Redraws the text editor's panes that are shown. */
export function _expertRenderSidePanes() {
  if (byId('expert-disasm-pane') && !byId('expert-disasm-pane').hidden) _expertRenderDisasm();
  if (byId('expert-monitor-pane') && !byId('expert-monitor-pane').hidden) _expertRenderMonitor();
}

// ---------------------------------------------------------------- copying

/**
 * Copies a disassembly panel's text (the given element, else the text
 * editor's pane when `forExpert`, else the block view's) to the clipboard.
 */
export async function copyDisasmSourceToClipboard(forExpert = false, element = null) {
  let panel = element;
  if (!panel) {
    panel = byId(forExpert ? 'expert-disasm-output' : 'disasm-output');
    if (!forExpert && stale.disasm) drawBlockPanes(['disasm']);
    else if (forExpert) _expertRenderDisasm();
  }
  const text = panelText(panel);
  try {
    await globalThis.navigator.clipboard.writeText(text);
  } catch (e) {
    console.warn('Copying the disassembly failed', e);
  }
  return text;
}

// ---------------------------------------------------------------- view tabs

export function getSelectedOutputMode() {
  return pageState.outputMode;
}

function showStack(mode) {
  const stack = byId('output-stack');
  if (stack) stack.dataset.mode = mode;
  for (const w of ['monitor', 'disasm']) {
    if (!isShown(w)) continue;
    const panel = byId(`${w}-output`);
    // a pane drawn while hidden had no height: its rows in view are drawn now
    if (stale[w]) drawBlockPanes([w]);
    else if (panel && panes.has(panel)) drawWindow(panel, panes.get(panel));
  }
}

export function setOutputMode(mode) {
  const chosen = OUTPUT_MODES.includes(mode) ? mode : 'asm';
  markOutputTab(chosen);
  showStack(chosen);
  saveUiSettings();
}

export function renderOutputMode() {
  const mode = getSelectedOutputMode();
  markOutputTab(mode);
  showStack(mode);
  saveUiSettings();
}

// ---------------------------------------------------------------- zoom

export function applyZoom() {
  byId('program-list')?.style.setProperty('--block-scale', String(pageState.blockScale));
}

export function adjustZoom(delta) {
  pageState.blockScale = nextZoom(pageState.blockScale, delta);
  applyZoom();
  saveUiSettings();
}

// ---------------------------------------------------------------- build information

function sectionElement(d, section) {
  const wrap = d.createElement('section');
  wrap.className = 'build-info-section';
  if (section.label) {
    const h = d.createElement('h3');
    h.className = 'build-info-label';
    h.textContent = section.label;
    wrap.append(h);
  }
  const table = d.createElement('table');
  table.className = 'build-info-table';
  for (const r of section.rows) {
    const tr = d.createElement('tr');
    if (r.kind === 'value') {
      for (const [cls, text] of [['build-info-key', r.key], ['build-info-value', r.value], ['build-info-note', r.note]]) {
        const td = d.createElement('td');
        td.className = cls;
        td.textContent = text;
        tr.append(td);
      }
    } else {
      const td = d.createElement('td');
      td.colSpan = 3;
      td.className = r.kind === 'error' ? 'build-info-message build-info-error' : 'build-info-message';
      td.textContent = r.text;
      tr.append(td);
    }
    table.append(tr);
  }
  wrap.append(table);
  return wrap;
}

/** The sections the dialog shows for the active document. */
export function currentBuildInfoSections() {
  if (editorShown('nq')) return orvaneBuildInfoSections(editorOf('nq')?.lastResult() ?? null);
  const options = { ...activeAssemblyInputs().options };
  try {
    const blocks = editorShown('expert') ? _expertBuildProgram() : doc.program;
    return buildInfoSections(assemblyInputs(blocks, blocks === doc.program ? doc.userMacros : collectUserMacros(blocks), options));
  } catch (e) {
    return [{ label: '', rows: [{ kind: 'error', text: `Error: ${e?.message ?? e}` }] }];
  }
}

// The reference's words are bound texts, so a language change writes them anew; codes and signs stay.
function writeToolkitReference(pre) {
  const nodes = toolkitReferenceLines().flatMap(([start, key, words = ''], i) => {
    const line = i ? ['\n'] : [];
    if (!key) return [...line, start + words];
    const span = pre.ownerDocument.createElement('span');
    bindText(span, ['text'], key);
    return [...line, start, span];
  });
  pre.replaceChildren(...nodes);
}

export function showBuildInfoDialog() {
  const dialog = byId('build-info-dialog');
  const content = byId('build-info-content');
  if (!dialog || !content) return;
  const title = byId('build-info-title');
  if (title) title.textContent = t('buildInfoTitle');
  const d = content.ownerDocument;
  content.replaceChildren(...currentBuildInfoSections().map((s) => sectionElement(d, s)));
  openModal(dialog);
}

// ---------------------------------------------------------------- wiring

/** Wires the tabs, zoom, copy and build information controls; call once at start-up. */
export function setupOutputPanes(page) {
  stale.monitor = true;
  stale.disasm = true;
  for (const tab of page.querySelectorAll('.view-mode-tab')) tab.addEventListener('click', () => setOutputMode(tab.dataset.mode));
  page.getElementById('zoom-out')?.addEventListener('click', () => adjustZoom(-0.08));
  page.getElementById('zoom-in')?.addEventListener('click', () => adjustZoom(0.08));
  for (const id of ['build-info-btn', 'expert-build-info-btn']) page.getElementById(id)?.addEventListener('click', () => showBuildInfoDialog());
  const dialog = page.getElementById('build-info-dialog');
  page.getElementById('build-info-close')?.addEventListener('click', () => closeDialog(dialog));
  dialog?.addEventListener('click', (ev) => {
    if (ev.target === dialog) closeDialog(dialog);
  });
  page.getElementById('disasm-copy-source-btn')?.addEventListener('click', () => copyDisasmSourceToClipboard(false));
  page.getElementById('expert-disasm-copy-source-btn')?.addEventListener('click', () => copyDisasmSourceToClipboard(true));
  page.getElementById('nq-disasm-copy-source-btn')?.addEventListener('click', () => copyDisasmSourceToClipboard(false, page.getElementById('nq-disasm-output')));
  for (const id of ['basic-sys-toggle', 'show-basic-stub-toggle']) {
    page.getElementById(id)?.addEventListener('change', () => {
      renderMonitorAndDisasm();
      _expertRenderSidePanes();
    });
  }
  // the palette is asked for once after start-up, when its area has registered
  const reference = page.getElementById('toolkit-reference');
  if (reference) writeToolkitReference(reference);
  for (const id of ['expert-disasm-btn', 'expert-monitor-btn']) {
    // the pane is shown by the text editor's own handler first
    page.getElementById(id)?.addEventListener('click', () => setTimeout(_expertRenderSidePanes, 0));
  }
}
