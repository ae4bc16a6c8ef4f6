// The symbols list under the project tree: the current document's regions,
// macros and labels, each a click away. In the text editor it is scanned from
// the source text, so typing shows at once; in the block editor it is taken
// from the program. Every redraw scans anew; the rows are built again only
// when the names change.
import { t } from '../shell/i18n.js';
import { call } from '../shell/hooks.js';
import { pageState, editorSettings } from '../shell/page-state.js';
import { doc as live } from '../model/state.js';
import { projIcon } from './project-icons.js';

const ID = '[A-Za-z_][A-Za-z0-9_]*';
const REGION = /^\s*\.region\s+([^;]*?)\s*(?:;.*)?$/i;
const MACRO = new RegExp(`^\\s*\\.macro\\s+(${ID})(?=\\s|\\(|$)`, 'i');
const LABEL = new RegExp(`^(${ID})\\s*:\\s*(?:;.*)?$`);
const DATA_LABEL = new RegExp(
  `^\\s*\\.(?:petscii|string|rawtext|rawbytes|data|table|incbin|byte|fill|word)\\b.*:(${ID})\\s*(?:;.*)?$`, 'i');

/**
 * What a source line declares: {group: 'regions' | 'macros' | 'labels', name},
 * or null. The first matching rule wins, so a region line is only a region.
 */
export function symbolOfLine(line) {
  // a quick look first: most lines are instructions
  const text = String(line);
  if (text.includes('.')) {
    const region = REGION.exec(text);
    if (region && region[1] !== '') return { group: 'regions', name: region[1] };
    const macro = MACRO.exec(text);
    if (macro) return { group: 'macros', name: macro[1] };
  }
  if (!text.includes(':')) return null;
  const label = LABEL.exec(text) ?? DATA_LABEL.exec(text);
  return label ? { group: 'labels', name: label[1] } : null;
}

export const GROUPS = [['regions', 'projRegions', 'region'], ['macros', 'projMacros', 'macro'], ['labels', 'projLabels', 'label']];

/** The symbols of a source text, each with its 0-based line. */
export function symbolsOfText(text) {
  const found = { regions: [], macros: [], labels: [] };
  const lines = String(text ?? '').split('\n');
  for (let i = 0; i < lines.length; i++) {
    const symbol = symbolOfLine(lines[i].endsWith('\r') ? lines[i].slice(0, -1) : lines[i]);
    if (symbol) found[symbol.group].push({ name: symbol.name, line: i });
  }
  return found;
}

const nonBlank = (v) => typeof v === 'string' && v.trim() !== '';

/** The symbols of a block program, each with its block. */
export function symbolsOfBlocks(program) {
  const blocks = Array.isArray(program) ? program.filter((b) => b && typeof b === 'object') : [];
  const named = (test, field) => blocks.filter((b) => b[test] && nonBlank(b[field])).map((b) => ({ name: b[field], block: b }));
  return {
    regions: named('isRegionMacro', 'regionName'),
    macros: named('isMacroDefStart', 'macroName'),
    labels: [
      ...named('isLabel', 'labelName'),
      ...blocks.filter((b) => nonBlank(b.macroLabel)).map((b) => ({ name: b.macroLabel.trim(), block: b })),
    ],
  };
}

const textShown = () => pageState.expertMode === true && pageState.orvaneMode !== true;

// The first source line that declares `name` in `group`, or -1.
function declaringLine(group, name) {
  const lines = String(call('_expertGetSourceText') ?? '').split('\n');
  return lines.findIndex((line) => {
    const symbol = symbolOfLine(line.replace(/\r$/, ''));
    return symbol !== null && symbol.group === group && symbol.name === name;
  });
}

function pick(group, item) {
  if (textShown()) {
    const line = Number.isInteger(item.line) ? item.line : declaringLine(group, item.name);
    if (line >= 0) call('_expertGotoSourceLine', line);
    return;
  }
  if (!item.block?.id) return;
  call('selectBlockInAsm', item.block.id);
  const index = live.program.findIndex((b) => b?.id === item.block.id);
  const card = index < 0 ? null : globalThis.document?.querySelector(`#program-list [data-index="${index}"]`);
  card?.scrollIntoView?.({ block: 'nearest', behavior: 'smooth' });
}

function applyHeight(list) {
  const h = Number(editorSettings.expertProjectSymbolsHeight);
  list.style.height = `${Number.isFinite(h) ? Math.min(1200, Math.max(48, h)) : 160}px`;
}

// What the list shows: the items in row order and the key of their names.
// A redraw whose names are the same (most edits) only takes the new lines.
const shown = { list: null, key: null, items: [] };

function onPick(ev) {
  const row = ev.target?.closest?.('.expert-symbol');
  if (!row) return;
  if (ev.type === 'keydown') {
    if (ev.key !== 'Enter' && ev.key !== ' ') return;
    ev.preventDefault();
  }
  const item = shown.items[Number(row.dataset.index)];
  if (item) pick(item.group, item);
}

function listen(list) {
  if (shown.list === list) return;
  shown.list = list;
  shown.key = null;
  list.addEventListener('click', onPick);
  list.addEventListener('keydown', onPick);
}

function drawRows(list, items) {
  const doc = list.ownerDocument;
  const icons = Object.fromEntries(GROUPS.map(([, , icon]) => [icon, projIcon(doc, icon)]));
  const nodes = [];
  let group = null;
  items.forEach((item, index) => {
    if (item.group !== group) {
      group = item.group;
      const title = doc.createElement('div');
      title.className = 'expert-symbols-heading';
      title.textContent = t(item.heading);
      nodes.push(title);
    }
    const row = doc.createElement('div');
    row.className = `expert-symbol expert-symbol--${item.icon}`;
    row.setAttribute('role', 'button');
    row.tabIndex = 0;
    row.dataset.index = String(index);
    const name = doc.createElement('span');
    name.textContent = item.name;
    row.append(icons[item.icon].cloneNode(true), name);
    nodes.push(row);
  });
  if (nodes.length === 0) {
    const hint = doc.createElement('div');
    hint.className = 'expert-project-hint';
    hint.textContent = t('projAddFileHint');
    nodes.push(hint);
  }
  list.replaceChildren(...nodes);
}

/** Draws the symbols list of the current document into the project panel (nothing while the panel is hidden). */
export function _expertRenderSymbols() {
  const list = globalThis.document?.getElementById('expert-project-symbols');
  if (!list) return;
  const panel = list.closest('#expert-project-panel');
  if (panel?.hidden) return;
  listen(list);
  const found = textShown() ? symbolsOfText(call('_expertGetSourceText')) : symbolsOfBlocks(live.program);
  const items = [];
  for (const [group, heading, icon] of GROUPS) {
    for (const item of found[group]) items.push({ ...item, group, heading, icon });
  }
  const key = [t('projRegions'), t('projAddFileHint'), ...items.map((i) => `${i.group}\u0000${i.name}`)].join('\u0001');
  shown.items = items;
  if (key !== shown.key || list.childElementCount === 0) {
    drawRows(list, items);
    shown.key = key;
  }
  const splitter = list.ownerDocument.getElementById('expert-project-splitter');
  if (splitter) splitter.hidden = false;
  applyHeight(list);
}
