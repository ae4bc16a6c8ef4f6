// The output panes beside the block list: the memory monitor and the
// disassembly (also the text editor's panes), the view tabs that choose what
// the output panel shows, the toolkit reference, the block list zoom and the
// build information dialog. The texts come from pure modules; this one puts
// them into the page as text and redraws only the lines that changed.

import { doc } from '../model/state.js';
import { collectUserMacros } from '../model/user-macros.js';
import { t } from '../shell/i18n-lookup.js';
import { call, has } from '../shell/hooks.js';
import { pageState } from '../shell/page-state.js';
import { openModal, closeDialog } from '../shell/dialogs.js';
import { assemblyInputs } from '../asm/layout.js';
import { _expertBuildProgram } from '../text/rebuild.js';
import { activeAssemblyInputs } from './assembly-inputs.js';
import { codeOriginAssembly, buildDisasmLines } from './disasm-text.js';
import { buildMonitorLines } from './monitor-text.js';
import { buildInfoSections, orvaneBuildInfoSections } from './build-info-text.js';
import { toolkitReferenceText, nextZoom } from './output-texts.js';

const byId = (id) => globalThis.document?.getElementById(id) ?? null;

// ---------------------------------------------------------------- drawing lines

/** What each panel shows: its line keys in order, one child element per line. */
const drawnKeys = new WeakMap();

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

/**
 * Shows token lines in `panel`, one element per line: the lines equal to
 * what is shown at both ends are kept and only the rest are replaced.
 */
export function drawTokenLines(panel, lines) {
  const d = panel.ownerDocument;
  let drawn = drawnKeys.get(panel);
  if (!drawn || panel.childNodes.length !== drawn.length) {
    panel.replaceChildren();
    drawn = [];
  }
  const keys = lines.map(keyOf);
  let head = 0;
  const max = Math.min(keys.length, drawn.length);
  while (head < max && drawn[head] === keys[head]) head += 1;
  let tail = 0;
  while (tail < max - head && drawn[drawn.length - 1 - tail] === keys[keys.length - 1 - tail]) tail += 1;
  const children = panel.childNodes;
  const before = tail ? children[drawn.length - tail] : null;
  for (let i = drawn.length - tail - 1; i >= head; i--) children[i].remove();
  const frag = d.createDocumentFragment();
  for (let i = head; i < keys.length - tail; i++) frag.append(lineElement(d, lines[i]));
  panel.insertBefore(frag, before);
  drawnKeys.set(panel, keys);
}

const plain = (text) => [[null, text]];

/** The text a panel shows, one line per line element, non-breaking spaces as blanks. */
export function panelText(panel) {
  if (!panel) return '';
  const lines = drawnKeys.has(panel) ? [...panel.children].map((e) => e.textContent) : [panel.textContent];
  return lines.join('\n').replace(/\u00A0/g, ' ');
}

// ---------------------------------------------------------------- monitor and disassembly

const showStubEnabled = () => Boolean(byId('show-basic-stub-toggle')?.checked);

/** Lines of a failure: the panel's own error text. */
const failureLines = (e) => [[['asm-tok-comment', `; Error: ${e?.message ?? e}`]]];

// A panel that is not shown is left stale and drawn when it is shown or copied.
const stale = { monitor: true, disasm: true };

const isShown = (which) => {
  const mode = getSelectedOutputMode();
  return which === 'monitor' ? mode === 'monitor' || mode === 'both' : mode === 'disasm';
};

function drawBlockPanes(which) {
  const panels = which.map((w) => [w, byId(w === 'monitor' ? 'monitor-output' : 'disasm-output')]).filter(([, el]) => el);
  if (!panels.length) return;
  let shared = null;
  const assembly = () => {
    shared ??= codeOriginAssembly(activeAssemblyInputs(), showStubEnabled());
    return shared;
  };
  for (const [w, panel] of panels) {
    let lines;
    try {
      if (w === 'disasm' && !doc.program.length) lines = [[['asm-tok-comment', `; ${t('disassemblyWillAppearHere')}`]]];
      else if (w === 'disasm') lines = buildDisasmLines(assembly().assembly, assembly().stub);
      else lines = buildMonitorLines(assembly().assembly, assembly().stub).map(plain);
    } catch (e) {
      lines = failureLines(e);
    }
    drawTokenLines(panel, lines);
    stale[w] = false;
  }
}

/** Redraws the shown panes of the monitor and the disassembly from one assembly; hidden ones wait. */
export function renderMonitorAndDisasm() {
  const which = [];
  for (const w of ['monitor', 'disasm']) {
    if (isShown(w)) which.push(w);
    else stale[w] = true;
  }
  drawBlockPanes(which);
}

export function renderMonitorOutput() {
  if (isShown('monitor')) drawBlockPanes(['monitor']);
  else stale.monitor = true;
}

export function renderDisasmOutput() {
  if (isShown('disasm')) drawBlockPanes(['disasm']);
  else stale.disasm = true;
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
  renderTextPane('expert-disasm-output', ({ assembly, stub }) => buildDisasmLines(assembly, stub));
}

export function _expertRenderMonitor() {
  renderTextPane('expert-monitor-output', ({ assembly, stub }) => buildMonitorLines(assembly, stub).map(plain));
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

export const OUTPUT_MODES = ['asm', 'monitor', 'both', 'disasm', 'toolkit'];
// the tabs are the page's own markup: found once per page, not by a search of
// the whole page at every keystroke
let tabsFound = { doc: null, list: [] };
const tabs = () => {
  const d = globalThis.document;
  if (tabsFound.doc !== d || !tabsFound.list[0]?.isConnected) tabsFound = { doc: d, list: [...(d?.querySelectorAll('.view-mode-tab') ?? [])] };
  return tabsFound.list;
};

export function getSelectedOutputMode() {
  return tabs().find((tab) => tab.classList.contains('active'))?.dataset.mode || 'asm';
}

function showStack(mode) {
  const stack = byId('output-stack');
  if (stack) stack.dataset.mode = mode;
  if ((mode === 'monitor' || mode === 'both') && stale.monitor) drawBlockPanes(['monitor']);
  if (mode === 'disasm' && stale.disasm) drawBlockPanes(['disasm']);
}

function buildToolkitPalette() {
  try {
    call('_buildToolkitPalette');
  } catch {
    // the swatches are a convenience; the reference text stands without them
  }
}

export function setOutputMode(mode) {
  const chosen = OUTPUT_MODES.includes(mode) ? mode : 'asm';
  for (const tab of tabs()) {
    const on = tab.dataset.mode === chosen;
    tab.classList.toggle('active', on);
    tab.setAttribute('aria-selected', on ? 'true' : 'false');
  }
  showStack(chosen);
  if (chosen === 'toolkit') buildToolkitPalette();
  call('saveUiSettings');
}

export function renderOutputMode() {
  const mode = getSelectedOutputMode();
  // the markup marks the ASM tab; a restored mode may have marked another one
  if (!tabs().some((tab) => tab.classList.contains('active'))) setOutputMode('asm');
  else showStack(mode);
  call('saveUiSettings');
}

// ---------------------------------------------------------------- zoom

export function applyZoom() {
  byId('program-list')?.style.setProperty('--block-scale', String(pageState.blockScale));
}

export function adjustZoom(delta) {
  pageState.blockScale = nextZoom(pageState.blockScale, delta);
  applyZoom();
  call('saveUiSettings');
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
  if (pageState.orvaneMode) return orvaneBuildInfoSections(call('_nqGetLastResult'));
  const options = { ...activeAssemblyInputs().options };
  try {
    const blocks = pageState.expertMode && has('_expertGetSourceText') ? _expertBuildProgram() : doc.program;
    return buildInfoSections(assemblyInputs(blocks, blocks === doc.program ? doc.userMacros : collectUserMacros(blocks), options));
  } catch (e) {
    return [{ label: '', rows: [{ kind: 'error', text: `Error: ${e?.message ?? e}` }] }];
  }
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
  setTimeout(buildToolkitPalette, 0);
  const reference = page.getElementById('toolkit-reference');
  if (reference) reference.textContent = toolkitReferenceText();
  for (const id of ['expert-disasm-btn', 'expert-monitor-btn']) {
    // the pane is shown by the text editor's own handler first
    page.getElementById(id)?.addEventListener('click', () => setTimeout(_expertRenderSidePanes, 0));
  }
}
