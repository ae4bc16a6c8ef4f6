// The instruction palette: category, mnemonic, mode, base and operand
// choices, the item's description card, the item list with its search, the
// KERNAL suggestions of JSR and JMP, and adding the chosen item to the
// program (or, in text mode, as a source line after the caret's line).
// The pure parts (field state, card, item lines, search) are exported apart
// from the DOM that shows them.

import { doc } from '../model/state.js';
import {
  addressingModes, categoryKeys, mnemonicLibrary, modeText, getCategoryLabel, getItemDescription, kernalRoutines,
  findCatalogueItem, getMnemonicExpertHint,
} from '../model/catalogue.js';
import { createBlockFromMnemonic } from '../asm/block-factory.js';
import { kindOfItem } from '../asm/kinds.js';
import { buildOperandPreview, formatTextMacroPreview, formatByteMacroPreview } from '../asm/operands.js';
import { _blockToExpertLine } from '../text/writer.js';
import { getOperandPlaceholder } from '../views/operand-placeholder.js';
import { cardOfBlock, renderProgram } from '../views/block-list.js';
import { t, tf, getCurrentLanguage } from '../shell/i18n.js';
import { pageState, pageChoice, PAGE_STATE_DEFAULTS } from '../shell/page-state.js';
import { editorOf, editorShown } from '../shell/editors.js';
import { insertBlock, _setBlockSelection, _renderBlockSelection } from './block-operations.js';
import { startMouseDnd } from './block-dnd.js';
import { renderOriginPreview } from '../views/origin-preview.js';
import { documentConsts } from '../model/document-consts.js';
import { saveUiSettings } from '../shell/settings.js';

// ---------------------------------------------------------------- pure parts

const TEXTUAL = new Set(['TEXT', 'BYTE', 'STRING', 'DATA', 'RAWBYTES', 'RAWTEXT', 'PETSCII', 'COMMENT']);
const NO_OPERAND = new Set(['TABLE', 'INCBIN', 'INCLUDE']);

/** The 19 KERNAL routines as suggestions {value, label} in the current language. */
export function kernalSuggestions(lang = getCurrentLanguage()) {
  return kernalRoutines.map((r) => ({ value: r.addr, label: `${r.addr}  ${r.name} – ${r[lang] || r.en}` }));
}

/** Suggestions whose label holds `text`, case-blind (all for an empty text). */
export function filterSuggestions(list, text) {
  const q = String(text ?? '').toLowerCase();
  return q === '' ? list.slice() : list.filter((s) => s.label.toLowerCase().includes(q));
}

/**
 * How the operand field shows for an item and a mode: {modesHidden,
 * operandHidden, enabled, placeholder, clear, suggestions}.
 */
export function operandFieldState(item, modeKey, base, lang = getCurrentLanguage()) {
  const mn = item?.mnemonic ?? '';
  const state = {
    modesHidden: !item || mn === 'COMMENT' || (item.modes?.length ?? 0) <= 1,
    operandHidden: mn === 'TABLE',
    enabled: false,
    placeholder: t('paletteSelectMnemonicFirst'),
    clear: false,
    suggestions: mn === 'JSR' || mn === 'JMP' ? kernalSuggestions(lang) : [],
  };
  const mode = addressingModes[modeKey];
  if (!item || !mode) return state;
  state.enabled = !NO_OPERAND.has(mn) && (mode.needsOperand || TEXTUAL.has(mn));
  // the text and data kinds show their example
  const example = kindOfItem(item)?.example;
  state.placeholder = example ? tf('paletteOperandExample', { example }) : getOperandPlaceholder(mode, base);
  state.clear = !mode.needsOperand && !TEXTUAL.has(mn);
  return state;
}

const CARD_NOTES = {
  TEXT: ['macroAddrScreenXY'], BYTE: ['macroAddrCurrentAddr'], STRING: ['macroAddrTextRuntime'], RAWBYTES: ['macroAddrRawBytes'],
  INCBIN: ['macroAddrIncbin', 'macroAddrBrowseAfter'], INCLUDE: ['macroAddrInclude', 'macroAddrBrowseProjectAfter'],
  RAWTEXT: ['macroAddrRawText'], COMMENT: ['macroAddrComment'],
};

const commentPreview = (text) => (text ? `; ${text}` : t('newCommentPlaceholder'));

/**
 * The description card of an item in a mode with the operand `text`:
 * {title, syntax, description, notes, example, error}; null without both.
 * Notes are translation texts (markup by design); the rest is plain text.
 */
export function describeItem(item, modeKey, text, base) {
  if (!item || !addressingModes[modeKey]) return null;
  const mn = item.mnemonic;
  const value = String(text ?? '').trim();
  const card = {
    title: mn, syntax: getMnemonicExpertHint(item, modeKey), description: getItemDescription(item),
    notes: (CARD_NOTES[mn] ?? []).map((key) => t(key)), example: '', error: '',
  };
  if (mn === 'TEXT' || mn === 'STRING' || mn === 'RAWTEXT') card.example = formatTextMacroPreview(value).preview;
  else if (mn === 'BYTE' || mn === 'RAWBYTES') {
    ({ preview: card.example, error: card.error } = formatByteMacroPreview(value, base, documentConsts));
    // the example list of an empty field is decimal: no error before the user types
    if (value === '') card.error = '';
  }
  else if (mn === 'COMMENT') card.example = commentPreview(value);
  else if (!CARD_NOTES[mn]) {
    card.notes = [
      `${t('addressingLabel')}: ${modeText(modeKey, 'label')}. ${modeText(modeKey, 'help')}`,
      `${t('allowedModesLabel')}: ${(item.modes ?? []).map((m) => modeText(m, 'label')).join(', ')}`,
    ];
    const p = buildOperandPreview(modeKey, value, base);
    // an operand not typed yet is no error: the card says what to type, not what is wrong
    card.example = value === '' ? '' : p.text;
    card.error = value === '' ? '' : p.error;
  }
  return card;
}

const LINE_CAPTIONS = {
  TEXT: 'paletteScreenXY', BYTE: 'paletteByteArray', STRING: 'paletteAbsAddr', DATA: 'paletteAbsAddr', RAWBYTES: 'paletteRawBytes',
  RAWTEXT: 'paletteRawText', INCBIN: 'paletteBinAtAddr', INCLUDE: 'paletteIncludeProj', SID: 'paletteSidHeader', COMMENT: 'paletteComment',
};
const CAPTION_ONLY = new Set(['INCBIN', 'INCLUDE', 'SID']);

/** The one-line description of a list item for the chosen mode, operand text and base. */
export function itemLine(item, chosenMode, text, base) {
  const mn = item.mnemonic;
  const value = String(text ?? '').trim();
  const mode = item.modes?.includes(chosenMode) ? chosenMode : item.modes?.[0] ?? 'implied';
  const key = LINE_CAPTIONS[mn];
  if (key && CAPTION_ONLY.has(mn)) return t(key);
  const caption = key ? t(key) : modeText(mode, 'label');
  let preview;
  if (mn === 'COMMENT') preview = commentPreview(value);
  else if (mn === 'TEXT' || mn === 'STRING' || mn === 'RAWTEXT') preview = formatTextMacroPreview(value).preview;
  else if (mn === 'BYTE' || mn === 'DATA' || mn === 'RAWBYTES') preview = formatByteMacroPreview(value, base, documentConsts).preview;
  else if (value === '' && addressingModes[mode]?.needsOperand) return caption;
  else preview = buildOperandPreview(mode, value, base).text;
  return `${caption} | ${preview}`;
}

/**
 * Search over every category: 3 for a mnemonic equal to the query, 2 for one
 * starting with it, 1 for one holding it, 0 when only the description or the
 * category's name holds it; the 0s go when anything scored higher. Equal
 * scores keep catalogue order. User macros whose name holds the query follow
 * as INVOKE entries. Entries: {category, item, mnemonic, description, macro?}.
 */
export function searchPalette(query, macros = doc.userMacros) {
  const q = String(query ?? '').trim().toLowerCase();
  if (q === '') return [];
  const scored = [];
  for (const category of categoryKeys) {
    const shownCategory = getCategoryLabel(category).toLowerCase();
    for (const item of mnemonicLibrary[category]) {
      const mn = item.mnemonic.toLowerCase();
      let score = -1;
      if (mn === q) score = 3;
      else if (mn.startsWith(q)) score = 2;
      else if (mn.includes(q)) score = 1;
      else if (getItemDescription(item).toLowerCase().includes(q) || shownCategory.includes(q)) score = 0;
      if (score >= 0) scored.push({ score, entry: { category, item, mnemonic: item.mnemonic, description: getItemDescription(item) } });
    }
  }
  const best = scored.reduce((m, s) => Math.max(m, s.score), -1);
  const kept = best >= 1 ? scored.filter((s) => s.score >= 1) : scored;
  // Array.prototype.sort is stable: equal scores keep catalogue order
  kept.sort((a, b) => b.score - a.score);
  const entries = kept.map((s) => s.entry);
  const invoke = mnemonicLibrary.Makrok.find((it) => it.mnemonic === 'INVOKE');
  const names = macros instanceof Map ? [...macros.keys()] : [];
  for (const name of names) {
    if (String(name).toLowerCase().includes(q)) {
      entries.push({ category: 'Makrok', item: invoke, mnemonic: `INVOKE: ${name}`, description: t('callUserMacro'), macro: String(name) });
    }
  }
  return entries;
}

// ---------------------------------------------------------------- controls

const byId = (id) => globalThis.document?.getElementById(id) ?? null;
const controls = () => ({
  category: byId('category-select'),
  mnemonic: byId('mnemonic-select'),
  mode: byId('addressing-select'),
  modeField: byId('addressing-field'),
  operand: byId('operand-input'),
  card: byId('mnemonic-description'),
  search: byId('palette-search'),
  list: byId('palette-list'),
});

/** The chosen number base, "hex" when none is. */
export function getSelectedBase() {
  return pageChoice('numberBase') || PAGE_STATE_DEFAULTS.numberBase;
}

/** The catalogue item the category and mnemonic selects show, or null. */
export function getSelectedMnemonic() {
  const c = controls();
  const items = mnemonicLibrary[c.category?.value] ?? [];
  return items.find((it) => it.mnemonic === c.mnemonic?.value) ?? null;
}

// the choices as last saved (before the change being handled), else as the record restored them
const kept = (key) => {
  const saved = pageState.savedUiSettings?.[key];
  return typeof saved === 'string' && saved !== '' ? saved : pageState.paletteChoice[key];
};

function fillSelect(select, options, wanted) {
  if (!select) return;
  const d = select.ownerDocument;
  select.replaceChildren(...options.map(([value, text]) => {
    const o = d.createElement('option');
    o.value = value;
    o.textContent = text;
    return o;
  }));
  if (options.length) select.value = options.some(([v]) => v === wanted) ? wanted : options[0][0];
}

/** Fills the category select once at start-up and chooses the starting category. */
export function fillCategorySelect() {
  const select = controls().category;
  const wanted = select?.value || pageState.paletteChoice.category;
  fillSelect(select, categoryKeys.map((key) => [key, getCategoryLabel(key)]), wanted);
}

/** Renames the categories in the current language; the chosen key stays. */
export function refreshCategoryOptions() {
  const select = controls().category;
  if (!select) return;
  if (!select.options.length) {
    fillCategorySelect();
    return;
  }
  for (const o of select.options) o.textContent = getCategoryLabel(o.value);
}

/** Renames the addressing modes in the current language; the chosen mode stays. */
export function refreshModeOptions() {
  const select = controls().mode;
  if (!select) return;
  for (const o of select.options) o.textContent = modeText(o.value, 'label');
}

function fillMnemonicSelect(category, endShownAsEnd = false) {
  const items = mnemonicLibrary[category] ?? [];
  const shown = (mn) => (mn === 'END' && !endShownAsEnd ? '.end' : mn);
  fillSelect(controls().mnemonic, items.map((it) => [it.mnemonic, shown(it.mnemonic)]), kept('mnemonic'));
}

/** Fills the mnemonic select from the chosen category, then the modes and the item list. */
export function syncMnemonicMenu() {
  const c = controls();
  if (!c.category) return;
  if (!mnemonicLibrary[c.category.value]) c.category.value = categoryKeys[0];
  fillMnemonicSelect(c.category.value);
  syncAddressingModes();
  renderPaletteItems();
}

/** Fills the mode select for the chosen item (the kept mode when it has it), then the field and the card. */
export function syncAddressingModes() {
  const c = controls();
  const item = getSelectedMnemonic();
  if (!item) {
    c.mode?.replaceChildren();
    c.card?.replaceChildren();
    c.list?.replaceChildren();
    updateOperandField();
    return;
  }
  fillSelect(c.mode, (item.modes ?? []).map((m) => [m, modeText(m, 'label')]), kept('addressingMode'));
  updateOperandField();
  renderMnemonicDescription();
}

export function handleAddressingChange() {
  updateOperandField();
  renderMnemonicDescription();
}

/** The base also decides how the block list shows numbers. */
export function handleBaseChange() {
  updateOperandField();
  renderMnemonicDescription();
  renderPaletteItems();
  renderProgram();
  renderOriginPreview();
  saveUiSettings();
}

/** Shows, enables and hints the operand field for the chosen item and mode. */
export function updateOperandField() {
  const c = controls();
  // the state holds the choice shown; a select left empty keeps the one before
  for (const [key, select] of [['category', c.category], ['mnemonic', c.mnemonic], ['addressingMode', c.mode]]) {
    if (select?.value) pageState.paletteChoice[key] = select.value;
  }
  const item = getSelectedMnemonic();
  const mode = c.mode?.value ?? '';
  const state = operandFieldState(item, mode, getSelectedBase());
  dropdown.suggestions = state.suggestions;
  closeOperandDropdown();
  if (c.modeField) c.modeField.hidden = state.modesHidden;
  const operandField = c.operand?.closest('.field');
  if (operandField) operandField.hidden = state.operandHidden;
  if (!c.operand) return;
  c.operand.disabled = !state.enabled;
  c.operand.placeholder = state.placeholder;
  if (state.clear) c.operand.value = '';
}

function cardSection(d, caption, text, mono) {
  const out = [];
  if (caption) {
    const h = d.createElement('div');
    h.className = 'mnemonic-card-caption';
    h.textContent = caption;
    out.push(h);
  }
  const p = d.createElement(mono ? 'code' : 'p');
  p.className = mono ? 'mnemonic-card-code' : 'mnemonic-card-text';
  p.textContent = text;
  out.push(p);
  return out;
}

// The card as last drawn: its texts and its first node. A block put into the
// program asks for the card again with nothing of it changed; the card is then
// left as it stands, not made and painted anew.
const drawnCard = { card: null, key: '', first: null };

/** The description card of the chosen item and mode. */
export function renderMnemonicDescription() {
  const c = controls();
  if (!c.card) return;
  const model = describeItem(getSelectedMnemonic(), c.mode?.value, c.operand?.value, getSelectedBase());
  const key = JSON.stringify([model, ...['mnemonicSyntaxLabel', 'mnemonicDescriptionLabel', 'mnemonicExampleLabel'].map((k) => t(k))]);
  if (drawnCard.card === c.card && drawnCard.key === key && drawnCard.first === c.card.firstChild) return;
  Object.assign(drawnCard, { card: c.card, key: '', first: null });
  if (!model) {
    c.card.replaceChildren();
    return;
  }
  const d = c.card.ownerDocument;
  const parts = [];
  const title = d.createElement('strong');
  title.className = 'mnemonic-card-title';
  title.textContent = model.title;
  parts.push(title);
  if (model.syntax) parts.push(...cardSection(d, t('mnemonicSyntaxLabel'), model.syntax, true));
  parts.push(...cardSection(d, t('mnemonicDescriptionLabel'), model.description, false));
  for (const note of model.notes) {
    const p = d.createElement('p');
    p.className = 'mnemonic-card-note';
    // note lines are translation texts, some with markup by design
    p.innerHTML = note;
    parts.push(p);
  }
  if (model.example) parts.push(...cardSection(d, t('mnemonicExampleLabel'), model.example, true));
  if (model.error) {
    const e = d.createElement('p');
    e.className = 'error-text';
    e.textContent = model.error;
    parts.push(e);
  }
  c.card.replaceChildren(...parts);
  Object.assign(drawnCard, { key, first: c.card.firstChild });
}

// ---------------------------------------------------------------- item list

const listState = { drawnMode: '', search: false };

function itemButton(d, mnemonic, description) {
  const template = d.getElementById('palette-item-template');
  let button = template?.content?.firstElementChild?.cloneNode(true);
  if (!button) {
    button = d.createElement('button');
    button.className = 'palette-item';
    const a = d.createElement('span');
    a.className = 'palette-mnemonic';
    const b = d.createElement('span');
    b.className = 'palette-description';
    button.append(a, b);
  }
  button.type = 'button';
  button.querySelector('.palette-mnemonic').textContent = mnemonic;
  button.querySelector('.palette-description').textContent = description;
  return button;
}

/** The item list of the chosen category, or the search results while the search box holds text. */
export function renderPaletteItems() {
  const c = controls();
  if (!c.list) return;
  const query = c.search?.value ?? '';
  if (query.trim() !== '') {
    renderSearchResults(query);
    return;
  }
  listState.search = false;
  listState.drawnMode = c.mode?.value ?? '';
  const d = c.list.ownerDocument;
  const text = c.operand?.value ?? '';
  const base = getSelectedBase();
  const category = c.category?.value;
  const items = (mnemonicLibrary[category] ?? []).map((item) => {
    const b = itemButton(d, item.mnemonic, itemLine(item, listState.drawnMode, text, base));
    b.dataset.mnemonic = item.mnemonic;
    b.dataset.category = category;
    return b;
  });
  c.list.replaceChildren(...items);
  _highlightActivePaletteItem();
}

/** The search results for `query`, grouped under their categories' names. */
export function renderSearchResults(query) {
  const c = controls();
  if (!c.list) return;
  if (String(query ?? '').trim() === '') {
    renderPaletteItems();
    return;
  }
  listState.search = true;
  listState.drawnMode = c.mode?.value ?? '';
  const d = c.list.ownerDocument;
  const entries = searchPalette(query);
  if (!entries.length) {
    const p = d.createElement('p');
    p.className = 'palette-no-results';
    p.textContent = t('noResults');
    c.list.replaceChildren(p);
    return;
  }
  const out = [];
  let previous = null;
  for (const e of entries) {
    if (e.category !== previous) {
      const h = d.createElement('div');
      h.className = 'palette-search-group';
      h.textContent = getCategoryLabel(e.category);
      out.push(h);
      previous = e.category;
    }
    const b = itemButton(d, e.mnemonic, e.description);
    b.dataset.mnemonic = e.item.mnemonic;
    b.dataset.category = e.category;
    b.dataset.search = '';
    if (e.macro !== undefined) b.dataset.macro = e.macro;
    out.push(b);
  }
  c.list.replaceChildren(...out);
  _highlightActivePaletteItem();
}

/** Marks the first list item of `mnemonic` and scrolls it into view. */
export function _highlightPaletteItemByMnemonic(mnemonic, behavior = 'smooth') {
  const list = controls().list;
  if (!list) return;
  for (const el of list.querySelectorAll('.palette-item--active')) el.classList.remove('palette-item--active');
  const item = [...list.querySelectorAll('.palette-item')].find((el) => el.dataset.mnemonic === mnemonic);
  if (!item) return;
  item.classList.add('palette-item--active');
  item.scrollIntoView?.({ block: 'nearest', behavior });
}

export function _highlightActivePaletteItem() {
  const id = doc.selectedBlockId;
  const block = id ? doc.program.find((b) => b?.id === id) : null;
  if (block) _highlightPaletteItemByMnemonic(block.mnemonic);
}

function makeBlock(item, category) {
  const c = controls();
  return createBlockFromMnemonic(item, {
    category, text: c.operand?.value ?? '', mode: c.mode?.value ?? '', base: getSelectedBase(), userMacros: doc.userMacros,
    consts: documentConsts,
  });
}

function chooseMnemonic(mnemonic) {
  const select = controls().mnemonic;
  if (select && [...select.options].some((o) => o.value === mnemonic)) select.value = mnemonic;
}

function onListClick(event) {
  const button = event.target.closest?.('.palette-item');
  if (!button) return;
  const c = controls();
  if (button.dataset.search !== undefined && c.category) {
    c.category.value = button.dataset.category;
    syncMnemonicMenu();
  }
  chooseMnemonic(button.dataset.mnemonic);
  syncAddressingModes();
}

function onListPointerDown(event) {
  const button = event.target.closest?.('.palette-item');
  if (!button || event.button !== 0) return;
  const c = controls();
  const category = button.dataset.category;
  const drawnMode = listState.drawnMode;
  if (button.dataset.search !== undefined && c.category) {
    c.category.value = category;
    fillMnemonicSelect(category, true);
  }
  chooseMnemonic(button.dataset.mnemonic);
  syncAddressingModes();
  const item = getSelectedMnemonic();
  if (!item) return;
  if (item.modes?.includes(drawnMode) && c.mode) {
    c.mode.value = drawnMode;
    updateOperandField();
  }
  renderMnemonicDescription();
  const block = makeBlock(item, category);
  if (button.dataset.macro !== undefined) block.invokeMacroName = button.dataset.macro;
  startMouseDnd(event, button, { type: 'palette', block }, item.mnemonic);
}

// ---------------------------------------------------------------- following the selection, adding

/** Points the palette at a block of the program (also with following off when forced). */
export function _syncPaletteToBlock(blockId, force = false) {
  if (editorShown('expert') || (!pageState.blockPaletteSync && !force)) return;
  const c = controls();
  if ((c.search?.value ?? '').trim() !== '' || !c.category || !c.mnemonic) return;
  const block = doc.program.find((b) => b?.id === blockId);
  if (!block) return;
  const category = findCatalogueItem(block.mnemonic)?.category ?? 'Szerkezet';
  if (c.category.value !== category) {
    c.category.value = category;
    syncMnemonicMenu();
  } else {
    _highlightActivePaletteItem();
  }
  const inCategory = (mnemonicLibrary[category] ?? []).some((it) => it.mnemonic === block.mnemonic);
  if (inCategory && c.mnemonic.value !== block.mnemonic) {
    c.mnemonic.value = block.mnemonic;
    syncAddressingModes();
  } else {
    renderMnemonicDescription();
  }
}

/** The add button: the chosen item after the selected block (or at the end), selected and in view. */
export function addSelectedBlock() {
  const item = getSelectedMnemonic();
  if (!item) return;
  const category = controls().category?.value ?? '';
  if (editorShown('expert')) {
    editorOf('expert')?.insertLine(_blockToExpertLine(makeBlock(item, category)));
    return;
  }
  const program = doc.program;
  const selected = doc.selectedBlockId ? program.findIndex((b) => b?.id === doc.selectedBlockId) : -1;
  const index = selected >= 0 ? selected + 1 : program.length;
  const block = makeBlock(item, category);
  insertBlock(index, block);
  _setBlockSelection([block.id], index);
  _syncPaletteToBlock(block.id, true);
  const raf = globalThis.requestAnimationFrame ?? ((fn) => setTimeout(fn, 16));
  raf(() => {
    _renderBlockSelection();
    cardOfBlock(block.id)?.scrollIntoView?.({ block: 'nearest', behavior: 'smooth' });
  });
}

// ---------------------------------------------------------------- operand suggestions

const dropdown = { el: null, suggestions: [], shown: [], active: -1, blurTimer: 0 };

function markActive() {
  const items = dropdown.el?.children ?? [];
  for (let k = 0; k < items.length; k++) items[k].classList.toggle('active', k === dropdown.active);
  items[dropdown.active]?.scrollIntoView?.({ block: 'nearest' });
}

export function closeOperandDropdown() {
  dropdown.active = -1;
  dropdown.shown = [];
  if (dropdown.el) {
    dropdown.el.hidden = true;
    dropdown.el.replaceChildren();
  }
}

/** Opens the suggestion list filtered by `filter`; with nothing to show it closes. */
export function openOperandDropdown(filter) {
  const el = dropdown.el;
  const input = controls().operand;
  const shown = filterSuggestions(dropdown.suggestions, filter);
  if (!el || !input || !shown.length) {
    closeOperandDropdown();
    return;
  }
  const d = el.ownerDocument;
  dropdown.shown = shown;
  dropdown.active = -1;
  el.replaceChildren(...shown.map((s) => {
    const row = d.createElement('div');
    row.className = 'operand-dropdown-item';
    row.dataset.value = s.value;
    row.textContent = s.label;
    return row;
  }));
  const r = input.getBoundingClientRect();
  const win = d.defaultView;
  el.style.left = `${r.left}px`;
  el.style.top = `${r.bottom + 4}px`;
  el.style.minWidth = `${r.width}px`;
  el.style.maxWidth = `${Math.min(600, (win?.innerWidth ?? 600) * 0.9)}px`;
  el.hidden = false;
}

function chooseSuggestion(value) {
  const input = controls().operand;
  if (input) input.value = value;
  renderMnemonicDescription();
  closeOperandDropdown();
}

function onOperandKey(event) {
  if (!dropdown.el || dropdown.el.hidden || !dropdown.shown.length) return;
  const last = dropdown.shown.length - 1;
  if (event.key === 'ArrowDown') dropdown.active = Math.min(dropdown.active + 1, last);
  else if (event.key === 'ArrowUp') dropdown.active = Math.max(dropdown.active - 1, 0);
  else if (event.key === 'Enter') {
    if (dropdown.active < 0) return;
    event.preventDefault();
    chooseSuggestion(dropdown.shown[dropdown.active].value);
    return;
  } else if (event.key === 'Escape') {
    event.preventDefault();
    closeOperandDropdown();
    return;
  } else return;
  event.preventDefault();
  markActive();
}

/** Makes the suggestion list (once, in the page body) and binds it to the operand field. */
export function setupOperandDropdown(d = globalThis.document) {
  const input = d?.getElementById('operand-input');
  if (!input || dropdown.el?.isConnected) return;
  const el = d.createElement('div');
  el.id = 'operand-dropdown';
  el.className = 'operand-dropdown';
  el.setAttribute('role', 'listbox');
  el.hidden = true;
  el.addEventListener('pointerdown', (event) => {
    const row = event.target.closest?.('.operand-dropdown-item');
    if (!row) return;
    event.preventDefault();
    chooseSuggestion(row.dataset.value);
  });
  d.body.append(el);
  dropdown.el = el;
  input.addEventListener('focus', () => openOperandDropdown(input.value));
  input.addEventListener('input', () => {
    renderMnemonicDescription();
    openOperandDropdown(input.value);
  });
  input.addEventListener('keydown', onOperandKey);
  input.addEventListener('blur', () => {
    clearTimeout(dropdown.blurTimer);
    // a press on an entry still counts
    dropdown.blurTimer = setTimeout(closeOperandDropdown, 150);
  });
}

/** Wires the palette's controls; call once at start-up. */
export function setupPalette(d = globalThis.document) {
  const c = controls();
  fillCategorySelect();
  const saved = () => saveUiSettings();
  c.category?.addEventListener('change', () => {
    syncMnemonicMenu();
    saved();
  });
  c.mnemonic?.addEventListener('change', () => {
    syncAddressingModes();
    saved();
  });
  c.mode?.addEventListener('change', () => {
    handleAddressingChange();
    saved();
  });
  for (const radio of d.querySelectorAll('input[name="number-base"]')) radio.addEventListener('change', handleBaseChange);
  const search = () => renderSearchResults(c.search.value);
  c.search?.addEventListener('input', search);
  c.search?.addEventListener('search', search);
  byId('add-selected')?.addEventListener('click', addSelectedBlock);
  c.list?.addEventListener('click', onListClick);
  c.list?.addEventListener('pointerdown', onListPointerDown);
  setupOperandDropdown(d);
}
