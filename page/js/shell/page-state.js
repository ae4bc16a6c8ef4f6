// The page-wide state the shell owns: tool paths and folders as the host last
// reported them, the program and build options of the settings dialog, the
// editor mode flags, and the area settings that the settings record carries
// for the editors (their areas read and change them here, then save).
import { viewOptions } from '../model/state.js';
import { t, tf } from './i18n.js';
import { editorShown, markEditorShown } from './editors.js';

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
});

// a fresh copy of the defaults: nested records are the state's own, never the frozen ones
const initialPageState = () => structuredClone(PAGE_STATE_DEFAULTS);

export const pageState = Object.defineProperties(initialPageState(), {
  // the listing options of the assembler hold this one
  showMacroSource: {
    get: () => viewOptions.showMacroSource,
    set: (value) => {
      viewOptions.showMacroSource = !!value;
    },
    enumerable: true,
  },
  ...Object.fromEntries([['expertMode', 'expert'], ['orvaneMode', 'nq']].map(([key, mode]) => [key, {
    get: () => editorShown(mode),
    set: (value) => markEditorShown(mode, !!value),
    enumerable: true,
  }])),
});

/**
 * Settings of the text and Orvane editors and the minimaps, with their initial
 * values. The editors keep their live state here so that the record can be
 * written whether or not an editor has been shown yet.
 */
export const EDITOR_SETTING_DEFAULTS = Object.freeze({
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
});

export const editorSettings = { ...EDITOR_SETTING_DEFAULTS };

/**
 * The palette choice the record restored. The palette fills its lists after
 * the record is applied; it takes these as its preferred choices, and the
 * record keeps them until the palette shows a choice of its own.
 */
export const paletteChoice = { category: '', mnemonic: '', addressingMode: '' };

/**
 * The check box that shows each on/off setting. A box is a view of the state:
 * once bound, its `checked` reads and writes `pageState`, and a click on it
 * writes the state before any of its listeners run. Start-up binds every box
 * and shows the restored settings in them; a box first met later (a page
 * whose start-up did not run) hands the state the value it shows.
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

// the elements whose properties are views of the state, and the prototypes that hold those views
const boundViews = new WeakSet();
const viewPrototypes = new WeakSet();
const isBound = (element) => boundViews.has(element);

// the element's own accessor of `prop`, which a bound control's accessor hides
function nativeAccessor(element, prop) {
  for (let proto = Object.getPrototypeOf(element); proto; proto = Object.getPrototypeOf(proto)) {
    if (viewPrototypes.has(proto)) continue;
    const own = Object.getOwnPropertyDescriptor(proto, prop);
    if (own?.set) return own;
  }
  return null;
}

/**
 * Makes the properties `reads` names of `element` views of the state: reading
 * one calls its reader, writing one shows the value and hands the state what
 * is shown (`take`); the user's change (`events`) reaches the state before any
 * listener of the element runs. The accessors sit on a prototype of the
 * element's own, so the element's other properties stay as they are.
 */
function bindView(element, reads, { take, events }) {
  const views = {};
  for (const [prop, read] of Object.entries(reads)) {
    const native = nativeAccessor(element, prop);
    if (!native) return false;
    views[prop] = {
      configurable: true,
      get: read,
      set: (value) => {
        native.set.call(element, value);
        take();
      },
    };
  }
  const proto = Object.create(Object.getPrototypeOf(element), views);
  viewPrototypes.add(proto);
  Object.setPrototypeOf(element, proto);
  boundViews.add(element);
  for (const type of events) element.addEventListener(type, take, { capture: true });
  return true;
}

function bindBox(box, key, adopt) {
  const native = nativeAccessor(box, 'checked');
  if (!native) return;
  const take = () => {
    pageState[key] = !!native.get.call(box);
  };
  // a click toggles the box itself
  bindView(box, { checked: () => !!pageState[key] }, { take, events: ['click', 'input', 'change'] });
  if (adopt) take();
  else native.set.call(box, !!pageState[key]);
}

function boxOf(key, adopt) {
  const box = globalThis.document?.getElementById?.(SETTING_BOXES[key]) ?? null;
  if (box && !isBound(box)) bindBox(box, key, adopt);
  return box;
}

/** Binds the box of `key` in the page, once, showing the state; returns it (null when the page has none). */
export const settingBox = (key) => boxOf(key, false);

/** The on/off setting `key`; a box of the page not bound yet hands it the value it shows. */
export function pageSetting(key) {
  boxOf(key, true);
  return !!pageState[key];
}

// The elements of a control, with the property that shows the state and how
// the state is read from what they show; the radios of a group share one value.
const CONTROL_KINDS = {
  radios: (name) => {
    const radios = [...(globalThis.document?.querySelectorAll?.(`input[type="radio"][name="${name}"]`) ?? [])];
    const checked = (radio) => nativeAccessor(radio, 'checked').get.call(radio);
    return {
      elements: radios,
      prop: 'checked',
      shown: () => radios.find(checked)?.value ?? '',
      read: (radio, value) => radio.value === value,
      show: (value) => {
        for (const radio of radios) nativeAccessor(radio, 'checked').set.call(radio, radio.value === value);
      },
      events: ['click', 'input', 'change'],
    };
  },
  select: (id) => {
    const select = globalThis.document?.getElementById?.(id) ?? null;
    return {
      elements: select ? [select] : [],
      prop: 'value',
      also: ['selectedIndex'],
      shown: () => nativeAccessor(select, 'value').get.call(select),
      read: (_select, value) => value,
      show: (value) => nativeAccessor(select, 'value').set.call(select, value),
      events: ['input', 'change'],
    };
  },
  details: (id) => {
    const details = globalThis.document?.getElementById?.(id) ?? null;
    return {
      elements: details ? [details] : [],
      prop: 'open',
      shown: () => !!nativeAccessor(details, 'open').get.call(details),
      read: (_details, value) => !!value,
      show: (value) => nativeAccessor(details, 'open').set.call(details, !!value),
      events: ['toggle'],
    };
  },
};

function controlOf(key, adopt) {
  const [[kind, name]] = Object.entries(SETTING_CONTROLS[key]);
  const control = CONTROL_KINDS[kind](name);
  if (control.elements.length === 0) return null;
  const unbound = control.elements.filter((element) => !isBound(element));
  const take = () => {
    pageState[key] = control.shown();
  };
  for (const element of unbound) {
    const reads = { [control.prop]: () => control.read(element, pageState[key]) };
    // other ways of changing what the element shows, read as the element has them
    for (const prop of control.also ?? []) reads[prop] = () => nativeAccessor(element, prop).get.call(element);
    bindView(element, reads, { take, events: control.events });
  }
  if (!adopt) control.show(pageState[key]);
  // a select shows nothing for a value it does not offer; the state says so too
  if (!adopt || unbound.length) take();
  return control;
}

/** Binds the control of `key` in the page (once) and shows the state in it; false when the page has none. */
export const settingControl = (key) => controlOf(key, false) !== null;

/** The setting `key` that a control shows; a control of the page not bound yet hands it the value it shows. */
export function pageChoice(key) {
  controlOf(key, true);
  return pageState[key];
}

/** Sets the setting `key` and shows it in its control. */
export function setPageChoice(key, value) {
  pageState[key] = value;
  controlOf(key, false);
}

/** Puts every value back to its initial state (tests start from a fresh page). */
export function resetPageState() {
  Object.assign(pageState, initialPageState());
  Object.assign(editorSettings, EDITOR_SETTING_DEFAULTS);
  Object.assign(paletteChoice, { category: '', mnemonic: '', addressingMode: '' });
}

// how each area's own state goes back to a fresh page's, with the record it is kept in
const areaResets = [];

/**
 * Registers how an area's own state (its timers, caches, wiring, questions open)
 * goes back to a fresh page's; `owner` is the state record the area exports, if any.
 */
export function resetsWithPage(reset, owner = null) {
  areaResets.push({ reset, owner });
}

/**
 * Puts the state of every area loaded so far back as a fresh page has it, or
 * only that of the areas owning the records given (tests start each case from one).
 */
export function resetAreas(...owners) {
  for (const { reset, owner } of areaResets) if (owners.length === 0 || owners.includes(owner)) reset();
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
