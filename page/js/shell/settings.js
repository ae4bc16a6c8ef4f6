// The UI settings record: 51 settings of the page written whole to local
// storage on every change and copied to the host, so they survive a cleared
// web storage. At start-up the host's copy is asked for first; when it holds
// anything it wins over local storage, and only then is the record saved.
import { call } from './hooks.js';
import { pageState, bridgeMethod, PAGE_STATE_DEFAULTS, SETTING_BOXES, resetsWithPage, SETTING_CONTROLS,
  settingControl, pageChoice, NUMBER_BASES } from './page-state.js';
import { getEditorDialogPositions, setEditorDialogPositions } from './dialogs.js';
import { editors, editorShown } from './editors.js';
import { tf } from './i18n.js';
import { showViceToast } from './feedback.js';

export const UI_SETTINGS_KEY = 'c64-ui-settings';
export const OUTPUT_MODES = ['asm', 'monitor', 'both', 'disasm', 'toolkit'];

/** How long start-up waits for the host's copy before going on with local storage. */
export const HOST_SETTINGS_WAIT_MS = 3000;

const el = (id) => globalThis.document?.getElementById(id) ?? null;
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const isFiniteNumber = (v) => typeof v === 'number' && Number.isFinite(v);
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

/** The record's keys in the order they are written, each with the state it is written from. */
const RECORD = [
  // an unfilled palette keeps the choice the record restored
  ...['category', 'mnemonic', 'addressingMode'].map((key) => [key, () => pageState.paletteChoice[key]]),
  ['numberBase', () => pageChoice('numberBase') || PAGE_STATE_DEFAULTS.numberBase],
  ['outputMode', () => String(pageState.outputMode)],
  ['zoom', () => pageState.blockScale],
  ['sample', () => pageChoice('sample') || PAGE_STATE_DEFAULTS.sample],
  ['memoryPanelOpen', () => !!pageChoice('memoryPanelOpen')],
  ...['basicSys', 'showBasicStub', 'writeDebugSidecars', 'nqAsmSidecar', 'exomizerBorderFlash']
    .map((key) => [key, () => pageState[key]]),
  ['expertMode', () => editorShown('expert')],
  ['orvaneMode', () => editorShown('nq')],
  ...[
    'expertHlEnabled', 'expertPaletteSyncEnabled', 'expertRegionSelectionEnabled', 'expertAutocompleteEnabled',
    'expertPaletteVisible', 'expertDisasmVisible', 'expertDisasmWidth', 'nqDisasmWidth', 'nqDisasmPaneWidth',
    'nqCommandListHeight', 'nqProjectSymbolsHeight', 'nqProjectVisible', 'nqCommandsVisible', 'nqOutputVisible',
    'nqAutocompleteEnabled', 'nqExplicit', 'nqFontSize', 'expertMonitorVisible', 'expertProjectVisible',
    'expertProjectSymbolsHeight',
  ].map((key) => [key, () => pageState.editorSettings[key]]),
  ...['showMacroSource', 'showRegionComments', 'showMemoryOverlays', 'blockPaletteSync', 'asmOutputBase',
    'exomizerEnabled', 'debuggerJmp', 'debuggerWait', 'debuggerWaitMs', 'debuggerUnpause']
    .map((key) => [key, () => pageState[key]]),
  ...['expertFontSize', 'expertLineNumbers', 'expertMinimap', 'blockMinimap'].map((key) => [key, () => pageState.editorSettings[key]]),
  ['autoSnapshotEnabled', () => pageState.autoSnapshotEnabled],
  ['editorDialogPositions', () => ({ ...getEditorDialogPositions() })],
];

export const UI_SETTINGS_KEYS = RECORD.map(([key]) => key);

/** The stored record; an absent or unreadable value is an empty record. */
export function readUiSettings() {
  try {
    const parsed = JSON.parse(globalThis.localStorage?.getItem(UI_SETTINGS_KEY) ?? '{}');
    return isRecord(parsed) ? parsed : {};
  } catch {
    return {};
  }
}

function writeLocal(record) {
  try {
    globalThis.localStorage?.setItem(UI_SETTINGS_KEY, JSON.stringify(record));
  } catch {
    // a full or refused storage keeps the host's copy as the only one
  }
}

/** The record as the current state gives it, all 51 keys in their order. */
export function buildUiSettings() {
  const record = {};
  for (const [key, read] of RECORD) record[key] = read();
  return record;
}

// Saves wait until start-up has chosen the record: an earlier save would send
// the initial state to the host and overwrite the copy it is about to read.
let settingsChosen = false;

/** Writes the whole record to local storage and sends it to the host (not awaited). */
export function saveUiSettings() {
  if (!settingsChosen) return;
  const record = buildUiSettings();
  writeLocal(record);
  pageState.savedUiSettings = record;
  const send = bridgeMethod('saveUiSettingsGlobal');
  if (!send) return;
  // the local copy stands either way; the user learns that the host's did not
  const failed = (error) => {
    const why = String(error?.message ?? error ?? '').replace(/^settings not saved:\s*/i, '');
    showViceToast(tf('settingsNotSaved', { error: why }), true);
  };
  try {
    Promise.resolve(send(record)).catch(failed);
  } catch (error) {
    failed(error);
  }
}

function askHost(get, waitMs) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(null), waitMs);
    const done = (value) => {
      clearTimeout(timer);
      resolve(value);
    };
    try {
      Promise.resolve(get()).then(done, () => done(null));
    } catch {
      done(null);
    }
  });
}

/**
 * Asks the host for its copy of the settings record (null when there is no host, it fails or it
 * does not answer within `waitMs`). Start-up asks first thing, so the answer travels while the
 * page wires its areas.
 */
export function askHostUiSettings(waitMs = HOST_SETTINGS_WAIT_MS) {
  const get = bridgeMethod('getUiSettings');
  return get ? askHost(get, waitMs) : Promise.resolve(null);
}

/**
 * Start-up restore: the host's copy when it holds at least one key, else local
 * storage; the chosen record is written to local storage, applied, and saved.
 * `hostAnswer` is the host's copy asked for earlier (askHostUiSettings).
 */
export async function applySavedUiSettings({ waitMs = HOST_SETTINGS_WAIT_MS, hostAnswer = null } = {}) {
  let record = readUiSettings();
  const host = await (hostAnswer ?? askHostUiSettings(waitMs));
  if (isRecord(host) && Object.keys(host).length > 0) {
    record = host;
    writeLocal(host);
  }
  pageState.savedUiSettings = record;
  settingsChosen = true;
  _applyUiSettingsToDOM();
}

// "When present": an absent key keeps the initial value.
function flagWhenPresent(s, key, target, prop = key) {
  if (s[key] !== undefined) target[prop] = !!s[key];
}

function applyNumber(s, key, lo, hi) {
  if (isFiniteNumber(s[key])) pageState.editorSettings[key] = clamp(s[key], lo, hi);
}

// flags an absent key leaves as they are; any other flag is its initial value
// unless the record plainly says otherwise
const KEPT_WHEN_ABSENT = new Set(['showMacroSource', 'showRegionComments', 'showMemoryOverlays', 'blockPaletteSync',
  'debuggerJmp', 'debuggerWait', 'debuggerUnpause']);

function flagFrom(s, key) {
  const value = s[key];
  if (KEPT_WHEN_ABSENT.has(key)) return value === undefined ? pageState[key] : !!value;
  return PAGE_STATE_DEFAULTS[key] ? value !== false : !!value;
}

function setPressed(id, on) {
  const button = el(id);
  if (!button) return;
  button.setAttribute('aria-pressed', on ? 'true' : 'false');
  button.classList.toggle('is-off', !on);
}

/** Sets the output view to `mode` and marks its tab active, every other one inactive. */
export function markOutputTab(mode) {
  pageState.outputMode = mode;
  for (const tab of globalThis.document?.querySelectorAll('.view-mode-tab') ?? []) {
    const on = tab.dataset.mode === mode;
    tab.classList.toggle('active', on);
    tab.setAttribute('aria-selected', on ? 'true' : 'false');
  }
}

/** Mirrors the memory overlay flag into the body attribute the style sheet reads. */
export function applyMemoryOverlayAttribute() {
  globalThis.document?.body?.setAttribute('data-memory-overlays', pageState.showMemoryOverlays ? '1' : '0');
}

/** Applies `savedUiSettings` to the state and the controls, then saves the whole record. */
export function _applyUiSettingsToDOM() {
  const s = isRecord(pageState.savedUiSettings) ? pageState.savedUiSettings : {};

  setEditorDialogPositions(isRecord(s.editorDialogPositions) ? s.editorDialogPositions : {});
  if (typeof s.sample === 'string' && s.sample !== '') pageState.sample = s.sample;
  if (isFiniteNumber(s.zoom)) pageState.blockScale = clamp(s.zoom, 0.72, 1.25);
  pageState.numberBase = NUMBER_BASES.includes(s.numberBase) ? s.numberBase : PAGE_STATE_DEFAULTS.numberBase;
  if (s.outputMode !== undefined) markOutputTab(OUTPUT_MODES.includes(s.outputMode) ? s.outputMode : 'asm');
  pageState.memoryPanelOpen = !!s.memoryPanelOpen;
  for (const key of Object.keys(SETTING_CONTROLS)) settingControl(key);

  for (const key of Object.keys(SETTING_BOXES)) pageState[key] = flagFrom(s, key);
  applyMemoryOverlayAttribute();
  if (typeof s.asmOutputBase === 'string' && s.asmOutputBase !== '') pageState.asmOutputBase = s.asmOutputBase;

  applyNumber(s, 'expertFontSize', 8, 28);
  for (const [key, button] of [['expertLineNumbers', null], ['expertMinimap', 'expert-minimap-btn'], ['blockMinimap', 'block-minimap-btn']]) {
    if (s[key]) {
      pageState.editorSettings[key] = true;
      if (button) setPressed(button, true);
    }
  }
  if (s.blockMinimap) call('_blockApplyMinimap');
  applyNumber(s, 'expertProjectSymbolsHeight', 48, 1200);
  flagWhenPresent(s, 'expertAutocompleteEnabled', pageState.editorSettings);
  flagWhenPresent(s, 'expertRegionSelectionEnabled', pageState.editorSettings);

  // the palette fills its lists later; it takes these as its preferred choices
  const choice = pageState.paletteChoice;
  for (const key of Object.keys(choice)) choice[key] = typeof s[key] === 'string' ? s[key] : '';
  const category = el('category-select');
  if (category && choice.category && [...category.options].some((o) => o.value === choice.category)) {
    category.value = choice.category;
  }

  // each editor takes its settings; the one the record says was shown is shown again
  const shown = editors().find((e) => e.settingsFlag && s[e.settingsFlag]);
  for (const editor of editors()) editor.applySettings?.(s, editor === shown);

  saveUiSettings();
}

/** Small appliers the editors' settings share with the record's own. */
export const settingAppliers = { isFiniteNumber, clamp, setPressed, flagWhenPresent, applyNumber };

// Forgets that start-up chose a record (tests start from a fresh page).
resetsWithPage(() => {
  settingsChosen = false;
});
