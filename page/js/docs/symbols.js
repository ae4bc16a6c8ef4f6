// The symbols list under the project tree: the current document's regions,
// macros and labels, each a click away. In the text editor it is scanned from
// the source text, so typing shows at once; in the block editor it is taken
// from the program. Every redraw scans anew; the rows are built again only
// when the names change.
import { t } from '../shell/i18n.js';
import { call } from '../shell/hooks.js';
import { pageState } from '../shell/page-state.js';
import { editorOf, editorShown } from '../shell/editors.js';
import { doc as live } from '../model/state.js';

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

const textShown = () => editorShown('expert') === true && editorShown('nq') !== true;

// The first source line that declares `name` in `group`, or -1.
function declaringLine(group, name) {
  const lines = String(editorOf('expert')?.getText() ?? '').split('\n');
  return lines.findIndex((line) => {
    const symbol = symbolOfLine(line.replace(/\r$/, ''));
    return symbol !== null && symbol.group === group && symbol.name === name;
  });
}

function pick(group, item) {
  if (textShown()) {
    const line = Number.isInteger(item.line) ? item.line : declaringLine(group, item.name);
    if (line >= 0) editorOf('expert')?.gotoLine(line);
    return;
  }
  if (!item.block?.id) return;
  call('selectBlockInAsm', item.block.id);
  const card = live.program.some((b) => b?.id === item.block.id) ? call('cardOfBlock', item.block.id) : null;
  card?.scrollIntoView?.({ block: 'nearest', behavior: 'smooth' });
}

function applyHeight(list) {
  const h = Number(pageState.editorSettings.expertProjectSymbolsHeight);
  const height = `${Number.isFinite(h) ? Math.min(1200, Math.max(48, h)) : 160}px`;
  if (list.style.height !== height) list.style.height = height;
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

// The list's rows as plain records: a heading per group, then its items.
function rowsOf(items) {
  const rows = [];
  let group = null;
  items.forEach((item, index) => {
    if (item.group !== group) {
      group = item.group;
      rows.push({ cls: 'expert-symbols-heading', text: t(item.heading), index: -1 });
    }
    rows.push({ cls: `expert-symbol expert-symbol--${item.icon}`, text: item.name, index });
  });
  if (rows.length === 0) rows.push({ cls: 'expert-project-hint', text: t('projAddFileHint'), index: -1 });
  return rows;
}

// Brings the list's elements in line with the rows, place by place: a renamed
// or added symbol touches its own row and the ones after it, nothing is built twice.
function syncRows(list, rows) {
  const doc = list.ownerDocument;
  const nodes = list.children;
  for (let k = 0; k < rows.length; k++) {
    const { cls, text, index } = rows[k];
    let node = nodes[k];
    if (!node) {
      node = doc.createElement('div');
      list.append(node);
    }
    if (node.className !== cls) node.className = cls;
    if (node.textContent !== text) node.textContent = text;
    const place = index < 0 ? null : String(index);
    if (node.dataset.index !== place) {
      if (place === null) {
        delete node.dataset.index;
        node.removeAttribute('role');
        node.removeAttribute('tabindex');
      } else {
        node.dataset.index = place;
        node.setAttribute('role', 'button');
        node.tabIndex = 0;
      }
    }
  }
  while (nodes.length > rows.length) list.lastElementChild.remove();
}

/** Draws the symbols list of the current document into the project panel (nothing while it is hidden). */
export function _expertRenderSymbols() {
  const list = globalThis.document?.getElementById('expert-project-symbols');
  // a hidden list waits: showing the panel draws it
  if (!list || list.closest('[hidden]')) return;
  listen(list);
  const found = textShown() ? symbolsOfText(editorOf('expert')?.getText()) : symbolsOfBlocks(live.program);
  const items = [];
  for (const [group, heading, icon] of GROUPS) {
    for (const item of found[group]) items.push({ ...item, group, heading, icon });
  }
  const key = [t('projRegions'), t('projAddFileHint'), ...items.map((i) => `${i.group}\u0000${i.name}`)].join('\u0001');
  shown.items = items;
  if (key !== shown.key || list.childElementCount === 0) {
    syncRows(list, rowsOf(items));
    shown.key = key;
  }
  const splitter = list.ownerDocument.getElementById('expert-project-splitter');
  if (splitter?.hidden) splitter.hidden = false;
  applyHeight(list);
}
