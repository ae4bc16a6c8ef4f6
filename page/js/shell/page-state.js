// The page-wide state the shell owns: tool paths and folders as the host last
// reported them, the program and build options of the settings dialog, the
// editor mode flags, and the area settings that the settings record carries
// for the editors (their areas read and change them here, then save).
import { viewOptions } from '../model/state.js';
import { tf } from './i18n.js';

export const pageState = {
  vicePath: '',
  exomizerPath: '',
  debuggerPath: '',
  // why each stored program cannot be started, as the host last said (null: it can)
  toolProblems: { vicePath: null, exomizerPath: null, debuggerPath: null },
  workingFolder: '',
  nqWorkingFolder: '',
  exomizerEnabled: false,
  debuggerJmp: true,
  debuggerWait: false,
  debuggerWaitMs: 3000,
  debuggerUnpause: false,
  get showMacroSource() {
    return viewOptions.showMacroSource;
  },
  set showMacroSource(value) {
    viewOptions.showMacroSource = !!value;
  },
  showRegionComments: true,
  showMemoryOverlays: true,
  blockPaletteSync: true,
  asmOutputBase: 'hex',
  /** the settings record as last read or saved */
  savedUiSettings: {},
  expertMode: false,
  orvaneMode: false,
  appVersionText: 'v?',
  /** block list zoom */
  blockScale: 0.9,
};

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

/** Puts every value back to its initial state (tests start from a fresh page). */
export function resetPageState() {
  Object.assign(pageState, {
    vicePath: '', exomizerPath: '', debuggerPath: '', workingFolder: '', nqWorkingFolder: '',
    toolProblems: { vicePath: null, exomizerPath: null, debuggerPath: null },
    exomizerEnabled: false, debuggerJmp: true, debuggerWait: false, debuggerWaitMs: 3000, debuggerUnpause: false,
    showMacroSource: false, showRegionComments: true, showMemoryOverlays: true, blockPaletteSync: true,
    asmOutputBase: 'hex', savedUiSettings: {}, expertMode: false, orvaneMode: false, appVersionText: 'v?', blockScale: 0.9,
  });
  Object.assign(editorSettings, EDITOR_SETTING_DEFAULTS);
  Object.assign(paletteChoice, { category: '', mnemonic: '', addressingMode: '' });
}

const TOOL_PROBLEM_KEYS = { missing: 'toolMissing', notAFile: 'toolNotAFile', notExecutable: 'toolNotExecutable' };

/**
 * Why a program cannot be started, in the interface language: the host's
 * `toolProblem` record ({tool, path, reason}); null for anything else.
 */
export function toolProblemText(problem) {
  const key = problem && typeof problem === 'object' ? TOOL_PROBLEM_KEYS[problem.reason] : undefined;
  return key ? tf(key, { tool: String(problem.tool ?? ''), path: String(problem.path ?? '') }) : null;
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
