// The page-wide state the shell owns: tool paths and folders as the host last
// reported them, the program and build options of the settings dialog, the
// editor mode flags, and the area settings that the settings record carries
// for the editors (their areas read and change them here, then save).
import { viewOptions } from '../model/state.js';
import { t, tf } from './i18n.js';
import { editorShown, markEditorShown, resetEditors } from './editors.js';

/** The number bases the palette and the block list can write numbers in. */
export const NUMBER_BASES = Object.freeze(['hex', 'bin', 'dec']);

/**
 * The initial value of every page setting and value the shell keeps: the state
 * starts from these, and so does every key the settings record lacks.
 */
export const PAGE_STATE_DEFAULTS = Object.freeze({
  vicePath: '',
  exomizerPath: '',
  debuggerPath: '',
  // why each stored program cannot be started, as the host last said (null: it can)
  toolProblems: Object.freeze({ vicePath: null, exomizerPath: null, debuggerPath: null }),
  workingFolder: '',
  nqWorkingFolder: '',
  exomizerEnabled: false,
  exomizerBorderFlash: true,
  debuggerJmp: true,
  debuggerWait: false,
  debuggerWaitMs: 3000,
  debuggerUnpause: false,
  showMacroSource: false,
  showRegionComments: true,
  showMemoryOverlays: true,
  blockPaletteSync: true,
  asmOutputBase: 'hex',
  // the program starts with a BASIC line that calls it
  basicSys: true,
  // the monitor and disassembly show that BASIC line
  showBasicStub: false,
  writeDebugSidecars: false,
  nqAsmSidecar: false,
  autoSnapshotEnabled: true,
  // how the palette and the block list write numbers: one of NUMBER_BASES
  numberBase: 'hex',
  // the sample the menu offers to load ('' when the stored one is not offered)
  sample: 'basic-colors',
  memoryPanelOpen: false,
  // the output view tab: 'asm', 'monitor', 'both', 'disasm' or 'toolkit'
  outputMode: 'asm',
  // the colour theme as stored (any stored value is kept) and the CRT look, each stored under its own key
  theme: 'light',
  crtMode: false,
  /** the settings record as last read or saved */
  savedUiSettings: Object.freeze({}),
  // the text editor and the Orvane editor are shown (the editor registry holds these)
  expertMode: false,
  orvaneMode: false,
  appVersionText: 'v?',
  /** block list zoom */
  blockScale: 0.9,
  /**
   * The palette's category, item and mode: as the settings record restored
   * them until the palette shows a choice of its own, then the one it shows.
   */
  paletteChoice: Object.freeze({ category: '', mnemonic: '', addressingMode: '' }),
  /**
   * Settings of the text and Orvane editors and the minimaps. The editors keep
   * their live state here so that the record can be written whether or not an
   * editor has been shown yet.
   */
  editorSettings: Object.freeze({
    expertHlEnabled: true,
    expertPaletteSyncEnabled: true,
    expertRegionSelectionEnabled: true,
    expertAutocompleteEnabled: true,
    expertPaletteVisible: false,
    expertDisasmVisible: false,
    expertDisasmWidth: 340,
    // room for the build map's lines beside a disassembly line with a name in it
    nqDisasmWidth: 660,
    nqDisasmPaneWidth: 370,
    nqCommandListHeight: 220,
    nqProjectSymbolsHeight: 190,
    nqProjectVisible: true,
    nqCommandsVisible: false,
    nqOutputVisible: true,
    nqAutocompleteEnabled: true,
    nqExplicit: false,
    nqFontSize: 14,
    expertMonitorVisible: false,
    expertProjectVisible: false,
    expertProjectSymbolsHeight: 160,
    expertFontSize: 13.44,
    expertLineNumbers: false,
    expertMinimap: false,
    blockMinimap: false,
  }),
});

/**
 * The check box that shows each on/off setting. The box and the state are
 * bound both ways: a change of the state is shown in the box, and the user's
 * click reaches the state before any listener of the box runs. Start-up binds
 * every box and shows the restored settings in them; a box first met when the
 * setting is read (a page whose start-up did not run) hands the state the
 * value it shows.
 */
export const SETTING_BOXES = Object.freeze({
  basicSys: 'basic-sys-toggle',
  showBasicStub: 'show-basic-stub-toggle',
  writeDebugSidecars: 'write-debug-sidecars-toggle',
  nqAsmSidecar: 'nq-asm-sidecar-toggle',
  exomizerBorderFlash: 'exomizer-border-flash',
  autoSnapshotEnabled: 'auto-snapshot-toggle',
  showMacroSource: 'macro-source-toggle',
  showRegionComments: 'region-comments-toggle',
  showMemoryOverlays: 'memory-overlays-toggle',
  blockPaletteSync: 'block-desc-sync-toggle',
  exomizerEnabled: 'run-exomizer-toggle',
  debuggerJmp: 'dbg-jmp',
  debuggerWait: 'dbg-wait',
  debuggerUnpause: 'dbg-unpause',
});

/**
 * The control that shows each setting other than on/off, bound like the boxes:
 * the number base's radios (the state is the checked one's value), the sample
 * select (its value) and the memory panel (open or closed).
 */
export const SETTING_CONTROLS = Object.freeze({
  numberBase: { radios: 'number-base' },
  sample: { select: 'sample-select' },
  memoryPanelOpen: { details: 'global-memory-details' },
});

const CONTROLS = {
  ...Object.fromEntries(Object.entries(SETTING_BOXES).map(([key, id]) => [key, { box: id }])),
  ...SETTING_CONTROLS,
};

// a fresh copy of the defaults: nested records are the state's own, never the frozen ones
const initialPageState = () => structuredClone(PAGE_STATE_DEFAULTS);

// The values of the settings a control shows. The listing option is the
// assembler's (`viewOptions`); the others are kept here.
const held = Object.fromEntries(Object.keys(CONTROLS).map((key) => [key, PAGE_STATE_DEFAULTS[key]]));
const keep = (key, value) => {
  if (key === 'showMacroSource') viewOptions.showMacroSource = !!value;
  else held[key] = value;
};
const heldValue = (key) => (key === 'showMacroSource' ? viewOptions.showMacroSource : held[key]);

export const pageState = Object.defineProperties(initialPageState(), {
  ...Object.fromEntries(Object.keys(CONTROLS).map((key) => [key, {
    get: () => heldValue(key),
    set: (value) => {
      keep(key, value);
      showSetting(key);
    },
    enumerable: true,
  }])),
  ...Object.fromEntries([['expertMode', 'expert'], ['orvaneMode', 'nq']].map(([key, mode]) => [key, {
    get: () => editorShown(mode),
    set: (value) => markEditorShown(mode, !!value),
    enumerable: true,
  }])),
});

const byId = (id) => globalThis.document?.getElementById?.(id) ?? null;

// Each kind of control: its elements in the page, the value they show, how a
// value is shown, and the events by which the user changes it. A select or a
// radio group shows nothing for a value it does not offer (`offers`).
const CONTROL_KINDS = {
  box: (id) => {
    const box = byId(id);
    return box && {
      elements: [box],
      shown: () => !!box.checked,
      show: (value) => {
        box.checked = !!value;
      },
      // a click toggles the box itself
      events: ['click', 'input', 'change'],
    };
  },
  radios: (name) => {
    const radios = [...(globalThis.document?.querySelectorAll?.(`input[type="radio"][name="${name}"]`) ?? [])];
    return radios.length === 0 ? null : {
      elements: radios,
      shown: () => radios.find((radio) => radio.checked)?.value ?? '',
      show: (value) => {
        for (const radio of radios) radio.checked = radio.value === value;
      },
      events: ['click', 'input', 'change'],
      offers: true,
    };
  },
  select: (id) => {
    const select = byId(id);
    return select && {
      elements: [select],
      shown: () => select.value,
      show: (value) => {
        select.value = value;
      },
      events: ['input', 'change'],
      offers: true,
    };
  },
  details: (id) => {
    const details = byId(id);
    return details && {
      elements: [details],
      shown: () => !!details.open,
      show: (value) => {
        details.open = !!value;
      },
      events: ['toggle'],
    };
  },
};

// the elements whose user changes reach the state
const boundElements = new WeakSet();

/**
 * The control of `key` in the page, or null. Its elements not met before are
 * bound: the user's change reaches the state before any other listener of the
 * element runs. `met` tells whether any of them was met only now.
 */
function controlOf(key) {
  const [[kind, name]] = Object.entries(CONTROLS[key]);
  const control = CONTROL_KINDS[kind](name);
  if (!control) return null;
  const take = () => keep(key, control.shown());
  control.met = false;
  for (const element of control.elements) {
    if (boundElements.has(element)) continue;
    boundElements.add(element);
    for (const type of control.events) element.addEventListener(type, take, { capture: true });
    control.met = true;
  }
  return control;
}

/** Shows the setting `key` in its control; a value the control does not offer is not held either. */
function showSetting(key) {
  const control = controlOf(key);
  if (!control) return null;
  control.show(heldValue(key));
  if (control.offers) keep(key, control.shown());
  return control;
}

/** Reads the setting `key`; a control of the page met only now hands it the value it shows. */
function readSetting(key) {
  const control = controlOf(key);
  if (control?.met) keep(key, control.shown());
  return heldValue(key);
}

/** Binds the box of `key` in the page and shows the state in it; returns it (null when the page has none). */
export const settingBox = (key) => showSetting(key)?.elements[0] ?? null;

/** The on/off setting `key`; a box of the page not met yet hands it the value it shows. */
export const pageSetting = (key) => !!readSetting(key);

/** Binds the control of `key` in the page and shows the state in it; false when the page has none. */
export const settingControl = (key) => showSetting(key) !== null;

/** The setting `key` that a control shows; a control of the page not met yet hands it the value it shows. */
export const pageChoice = (key) => readSetting(key);

/** Sets the setting `key` and shows it in its control. */
export function setPageChoice(key, value) {
  pageState[key] = value;
}

// records the areas hold on to: put back in place
const HELD_RECORDS = ['editorSettings', 'paletteChoice'];

/** Puts every value back to its initial state (tests start from a fresh page). */
export function resetPageState() {
  const fresh = initialPageState();
  for (const key of HELD_RECORDS) {
    Object.assign(pageState[key], fresh[key]);
    delete fresh[key];
  }
  Object.assign(pageState, fresh);
}

// how each area's own state goes back to a fresh page's, with the record it is kept in
const areaResets = [];

/**
 * Registers how an area's own state (its timers, caches, wiring, questions open)
 * goes back to a fresh page's; `owner` is the state record the area exports, if any.
 * An editor's own state goes back through its adapter's `reset` instead.
 */
export function resetsWithPage(reset, owner = null) {
  areaResets.push({ reset, owner });
}

/**
 * Puts the state of every area loaded so far and of every registered editor
 * back as a fresh page has it, or only that of the areas owning the records
 * given (tests start each case from one).
 */
export function resetAreas(...owners) {
  for (const { reset, owner } of areaResets) if (owners.length === 0 || owners.includes(owner)) reset();
  if (owners.length === 0) resetEditors();
}

const TOOL_PROBLEM_KEYS = {
  missing: 'toolMissing',
  notAFile: 'toolNotAFile',
  notExecutable: 'toolNotExecutable',
  notAProgram: 'toolNotAProgram',
  otherMachine: 'toolOtherMachine',
  interpreterMissing: 'toolInterpreterMissing',
  interpreterNotAProgram: 'toolInterpreterNotAProgram',
  startFailed: 'toolStartFailed',
};

/**
 * Why a program cannot be started, in the interface language: the host's
 * `toolProblem` record ({tool, path, reason}, with the `interpreter` of a
 * script or the system's `detail`); null for anything else. The c1541 that
 * writes disk images is the one in VICE's folder, which the text says.
 */
export function toolProblemText(problem) {
  const key = problem && typeof problem === 'object' ? TOOL_PROBLEM_KEYS[problem.reason] : undefined;
  if (!key) return null;
  const field = (name) => String(problem[name] ?? '');
  const text = tf(key, { tool: field('tool'), path: field('path'), interpreter: field('interpreter'), detail: field('detail') });
  return problem.tool === 'c1541' ? `${text} ${t('toolC1541Beside')}` : text;
}

// An answer that names a program that cannot be started carries the reason;
// its error is said in the interface language wherever the caller shows it.
function inUserLanguage(answer) {
  const text = toolProblemText(answer?.toolProblem);
  return text === null ? answer : { ...answer, error: text };
}

/** The host's bridge method `name`, or null outside the desktop application. */
export function bridgeMethod(name) {
  const api = globalThis.window?.electronAPI;
  if (!api || typeof api[name] !== 'function') return null;
  const method = api[name].bind(api);
  return (...args) => {
    const result = method(...args);
    return typeof result?.then === 'function' ? result.then(inUserLanguage) : inUserLanguage(result);
  };
}
