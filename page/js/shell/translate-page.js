// Writes the translated texts into the page's static elements, driven by the
// binding tables, and handles the language select. Texts that other areas
// render themselves are re-rendered through their registered hooks; the
// editors redraw theirs through their adapters' onLanguageChange.
import { getCurrentLanguage, setCurrentLanguage, t, tf } from './i18n.js';
import { call } from './hooks.js';
import { editors, shownEditor } from './editors.js';
import {
  MAIN_BINDINGS, TOOLBAR_LABELS, SAMPLE_OPTIONS, EDITOR_BINDINGS, EDITOR_POSITIONAL,
  SID_ARP_DIRECTION_KEYS, SID_CHORD_TYPE_KEYS, MEMORY_LEGEND_KEYS,
} from './translation-bindings.js';
import { syncAllTooltips, syncEditorDialogTooltips, syncMainToolbarTooltips, moveTitleToLabel } from './tooltips.js';
import { updateThemeToggleLabel } from './theme.js';
import { rewriteBoundTexts } from './bound-texts.js';
import {
  updateWorkingFolderPreview, updateNqWorkingFolderPreview, updateVicePathPreview, updateExomizerPathPreview, updateDebuggerPathPreview,
} from './settings-dialog.js';
import { saveUiSettings } from './settings.js';

export const LANGUAGE_STORAGE_KEY = 'c64-block-language';

// the theme picker's entries by their value ("OLED" is the same in every language)
const THEME_KEYS = { light: 'themeLight', dark: 'themeDark' };

// A pass writes every text of the page (at start-up too, where the page already holds most of
// them): only a text that differs is written, so the engine redoes the style and layout of
// what changed and not of the whole page.
function setText(el, text) {
  if (el.childNodes.length !== 1 || el.firstChild.nodeType !== 3 || el.firstChild.data !== text) el.textContent = text;
}

function setAttr(el, name, text) {
  if (el.getAttribute(name) !== text) el.setAttribute(name, text);
}

function find(doc, selector) {
  try {
    return doc.querySelector(selector);
  } catch {
    return null;
  }
}

/**
 * Writes `text` into the properties of `el`. With `labelDropsTitle` (the
 * editors' form) writing the accessible label also removes the title.
 */
export function writeBinding(el, props, text, labelDropsTitle = false) {
  for (const prop of props) {
    if (prop === 'text') setText(el, text);
    else setAttr(el, prop, text);
  }
  if (labelDropsTitle && props.includes('aria-label')) el.removeAttribute('title');
}

function applyBindings(doc, rows, labelDropsTitle) {
  for (const [selector, props, key] of rows) {
    const el = find(doc, selector);
    if (el) writeBinding(el, props, t(key), labelDropsTitle);
  }
}

function setTextById(doc, id, text) {
  const el = doc.getElementById(id);
  if (el) setText(el, text);
}

/** Replaces the last text node of `el` (its label after an icon or swatch). */
function setLastText(el, text) {
  const nodes = [...el.childNodes].filter((n) => n.nodeType === 3 && n.textContent.trim() !== '');
  const last = nodes[nodes.length - 1];
  if (last) {
    if (last.textContent !== text) last.textContent = text;
  }
  else el.appendChild(el.ownerDocument.createTextNode(text));
}

/** Option texts of a select by position: one key per option. */
function setOptionTexts(select, keys, textOf = t) {
  if (!select) return;
  keys.forEach((key, i) => {
    if (select.options[i]) setText(select.options[i], textOf(key, i));
  });
}

/** Reads the stored language (English when none; an unknown code becomes Hungarian) and shows it. */
export function applySavedLanguage(doc = document) {
  let stored = null;
  try {
    stored = globalThis.localStorage?.getItem(LANGUAGE_STORAGE_KEY) ?? null;
  } catch {
    stored = null;
  }
  showLanguage(doc, setCurrentLanguage(stored ?? 'en'));
}

function showLanguage(doc, lang) {
  doc.documentElement.setAttribute('lang', lang);
  const select = doc.getElementById('language-select');
  if (select) select.value = lang;
}

/** The language select's change handler. */
export function handleLanguageChange(doc = document) {
  const select = doc.getElementById('language-select');
  const lang = setCurrentLanguage(select?.value);
  try {
    globalThis.localStorage?.setItem(LANGUAGE_STORAGE_KEY, lang);
  } catch {
    // the choice then lasts for this run only
  }
  showLanguage(doc, lang);
  applyTranslations(doc);
  // texts that their areas render themselves
  call('updateEmulatorStatus');
  call('updateOriginPreview');
  call('updateRunHint');
  call('renderTabBar');
  saveUiSettings();
}

/** Writes every static text of the page in the current language. */
export function applyTranslations(doc = document) {
  const currentLanguage = getCurrentLanguage();
  doc.title = currentLanguage === 'hu' ? 'C64 Sarnith' : 'C64 Quorvel';

  applyBindings(doc, MAIN_BINDINGS, false);

  const editorLabels = editors().flatMap((editor) => editor.translationBindings ?? []);
  for (const [id, key] of [...TOOLBAR_LABELS, ...editorLabels]) {
    const el = doc.getElementById(id);
    if (el) setAttr(el, 'aria-label', t(key));
  }
  // every dialog's close button (x) is named the same
  for (const button of doc.querySelectorAll('dialog .dialog-close')) setAttr(button, 'aria-label', t('close'));

  syncMainToolbarTooltips(doc);
  for (const el of doc.querySelectorAll('#expert-toolbar button, #expert-project-header button')) moveTitleToLabel(el);

  // labels that depend on state
  const runButton = doc.getElementById('run-emulator');
  if (runButton) {
    // without the run modes wired in, the button runs a PRG: its label is plain "Run"
    const label = String(call('getRunModeLabel'));
    const text = runButton.querySelector('.run-label');
    if (text) setText(text, label);
    setAttr(runButton, 'aria-label', label);
  }
  const activeTab = call('getActiveTabName');
  setTextById(doc, 'project-snapshot-tab-name',
    activeTab ? String(activeTab) : t('snapshotCurrentProgram'));

  // path previews and the status line
  updateWorkingFolderPreview();
  updateNqWorkingFolderPreview();
  updateVicePathPreview();
  updateExomizerPathPreview();
  updateDebuggerPathPreview();
  call('updateEmulatorStatus');
  if (!call('getVicePath')) setTextById(doc, 'emulator-status', t('chooseViceStatusPending'));

  // texts placed by position
  doc.querySelectorAll('#memory-legend li').forEach((item, i) => {
    if (MEMORY_LEGEND_KEYS[i]) setLastText(item, t(MEMORY_LEGEND_KEYS[i]));
  });
  const themeText = doc.querySelector('#theme-toggle .chip-text');
  if (themeText) setText(themeText, t('themeToggle'));
  for (const option of doc.querySelectorAll('#theme-picker-panel [data-theme-value]')) {
    const key = THEME_KEYS[option.dataset.themeValue];
    if (key) setLastText(option, t(key));
  }
  const crtText = doc.querySelector('#crt-toggle .chip-text');
  if (crtText) setText(crtText, t('crtToggle'));
  setTextById(doc, 'sample-sr-only', t('sampleSrOnly'));
  setOptionTexts(doc.getElementById('sample-select'), SAMPLE_OPTIONS.map(([, key]) => key));

  updateThemeToggleLabel();
  _applyEditorTranslations(doc);
  // the appliers write a few titles; tooltips come from accessible labels only
  syncAllTooltips(doc);
  // each editor redraws the texts it renders itself, on screen or not as it knows best
  for (const editor of editors()) editor.onLanguageChange?.(editor.isShown ? editor.isShown() === true : shownEditor() === editor);
}

/** The same for the asset editors, the SID editor and the curve generator. */
export function _applyEditorTranslations(doc = document) {
  applyBindings(doc, EDITOR_BINDINGS, true);
  rewriteBoundTexts(doc);

  for (const button of doc.querySelectorAll('.ed-file-btn')) setText(button, t('edFilesBtn'));

  setOptionTexts(doc.getElementById('cg-sprite-num'), Array.from({ length: 8 }, (_, n) => n),
    (n) => tf('cgSpriteN', { n }));
  setOptionTexts(doc.getElementById('sid-arp-direction'), SID_ARP_DIRECTION_KEYS);
  setOptionTexts(doc.getElementById('sid-chord-type'), SID_CHORD_TYPE_KEYS);
  for (const [selector, keys] of EDITOR_POSITIONAL) {
    doc.querySelectorAll(selector).forEach((el, i) => {
      if (keys[i]) setText(el, t(keys[i]));
    });
  }

  syncEditorDialogTooltips(doc);
}

