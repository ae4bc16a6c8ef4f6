// The declared entry points between page areas. Every name one area calls in
// another through the hook registry (hooks.js) is listed here once: the area
// that owns it, its signature, and whether the page may run without it. An
// area that is not built yet is "optional": calling it returns what
// `whenMissing` gives, which is the only stand-in for it anywhere in the page.
// A "required" name belongs to an area that is built; start-up fails loudly
// when nobody provides one.
import { t } from './i18n.js';
import { pageState } from './page-state.js';

/**
 * @typedef {object} EntryPoint
 * @property {string} area owning area
 * @property {string} signature JSDoc-style type of the function
 * @property {boolean} optional whether the page may run with no provider
 * @property {(...args: any[]) => any} whenMissing what a call returns with no provider
 */

const nothing = () => undefined;

/** @returns {EntryPoint} */
const required = (area, signature) => ({ area, signature, optional: false, whenMissing: nothing });
/** @returns {EntryPoint} */
const optional = (area, signature, whenMissing = nothing) => ({ area, signature, optional: true, whenMissing });

const byId = (id) => globalThis.document?.getElementById(id) ?? null;

// the output view chosen, while the output panes are not wired in
const markedOutputMode = () => pageState.outputMode;

// the owning areas, as the list of names still owed prints them
const [SHELL, TABS, VIEWS, EDITING, OUTPUT, HISTORY, PROJECTS, TEXT, ORVANE, RUN, TOURS, TOOLS, SID_PLAYER] = [
  'shell', 'tabs', 'block views', 'block editing', 'output panes', 'history', 'projects', 'text editor',
  'Orvane editor', 'run modes', 'tutorials', 'graphics and sound editors', 'SID player',
];

const ASSETS = 'asset reloads';
const DISKS = 'disk images';
const HARDWARE = 'C64 Ultimate';
const V = '() => void';

/** @type {Record<string, EntryPoint>} */
const DECLARED = {
  // shell
  syncMainToolbarTooltips: required(SHELL, V),
  saveUiSettings: required(SHELL, V),
  getVicePath: required(SHELL, '() => string'),

  // tabs
  getActiveTabName: required(TABS, '() => string | null'),
  markTabDirty: required(TABS, V),
  renderTabBar: required(TABS, V),
  _tabNew: required(TABS, '() => object'),

  // block views
  renderProgram: required(VIEWS, '(change?: {at: number, removed: number, added: number} | {listing: false}) => void | Promise<void>'),
  renderAsmOutput: required(VIEWS, V),
  scrollAsmOutputToLine: required(VIEWS, '(line: number) => void'),
  selectBlockInAsm: required(VIEWS, '(blockId: string, event?: Event, preserveSelection?: boolean) => void'),
  cardOfBlock: required(VIEWS, '(blockId: string) => HTMLElement|null'),
  renderMemoryMap: required(VIEWS, V),
  renderOriginPreview: required(VIEWS, V),
  renderEmulatorRunHint: required(VIEWS, V),
  updateOriginPreview: required(VIEWS, V),
  updateRunHint: required(VIEWS, V),

  // block editing: palette, field editors, drag and drop, clipboard, minimap
  updateMnemonicDescription: required(EDITING, V),
  syncMnemonicMenu: required(EDITING, V),
  syncAddressingModes: required(EDITING, V),
  _highlightPaletteItemByMnemonic: required(EDITING, "(mnemonic: string, behavior?: 'smooth' | 'auto') => void"),
  _syncPaletteToBlock: required(EDITING, '(blockId: string, force?: boolean) => void'),
  deleteBlock: required(EDITING, '(index: number) => void'),
  moveBlock: required(EDITING, '(index: number, step: -1 | 1) => void'),
  toggleRegionCollapsed: required(EDITING, '(index: number) => void'),
  toggleBlockCollapsed: required(EDITING, '(index: number) => void'),
  _setBlockSelection: required(EDITING, '(ids: string[], anchorIndex?: number) => void'),
  _renderBlockSelection: required(EDITING, V),
  _selectBlockFromPointer: required(EDITING, '(blockId: string, event: PointerEvent) => void'),
  clearBlockSelection: required(EDITING, V),
  updateProgramBlock: required(EDITING, '(index: number, field: string, value: unknown) => void'),
  renderBlockEditor: required(EDITING, '(card: HTMLElement, block: object, index: number) => void'),
  _removeProgramPickers: required(EDITING, V),
  changeBlockBase: required(EDITING, "(card: HTMLElement, index: number, base: 'hex' | 'dec' | 'bin') => void"),
  _onBlockFieldFocus: required(EDITING, '(input: HTMLElement, index: number) => void'),
  startMouseDnd: required(EDITING, '(event: PointerEvent, element: HTMLElement, dragState: object, label: string) => void'),
  _copySelectedBlocks: required(EDITING, '(cut?: boolean) => void'),
  _pasteCopiedBlocks: required(EDITING, V),
  freshBlockCopies: required(EDITING, '(blocks: object[], program?: object[]) => object[]'),
  applyZoom: optional(EDITING, V),
  _blockDrawMinimap: optional(EDITING, V),
  _blockApplyMinimap: optional(EDITING, V),

  // output panes (monitor and disassembly)
  getSelectedOutputMode: optional(OUTPUT, "() => 'asm' | 'monitor' | 'both' | 'disasm' | 'toolkit'", markedOutputMode),
  renderOutputMode: optional(OUTPUT, V),
  renderMonitorAndDisasm: optional(OUTPUT, V),

  // undo history
  _historyResetCurrent: required(HISTORY, V),
  _historyScheduleObserve: required(HISTORY, V),
  _historySyncCurrent: required(HISTORY, V),
  // a pending capture taken at once, before the document is saved or left
  _historyFlush: required(HISTORY, V),

  // program files: the assets a loaded program names, read again relative to its file
  // each reads into the list it is given, never into another document's
  reloadIncludeBlocks: optional(ASSETS, '(blocks: ProgramBlock[], filePath: string) => Promise<void>'),
  reloadIncBinBlocks: optional(ASSETS, '(blocks: ProgramBlock[], filePath: string) => Promise<void>'),
  reloadSidBlocks: optional(ASSETS, '(blocks: ProgramBlock[], filePath: string) => Promise<void>'),
  // the text editor's: its files read again a moment after the last edit of the text
  _expertScheduleIncludeReload: optional(ASSETS, V),

  // projects and snapshots
  // the tab's automatic snapshot, 2.5 s after the last change of a burst
  _scheduleProjectSnapshot: optional(PROJECTS, '(tabId: number) => void'),
  // the snapshot file of a tab, and carrying its list over when a save gives the tab another one
  _projectSnapshotFilePath: optional(PROJECTS, '(tab: EditorTab) => Promise<string | null>', async () => null),
  _migrateProjectSnapshotHistory: optional(PROJECTS, '(fromPath: string, toPath: string) => Promise<void>'),
  _clearProjectSnapshotTimer: optional(PROJECTS, '(tabId: number) => void'),
  isProjectTreeShown: optional(PROJECTS, '() => boolean', () => false),
  renderProjectTree: optional(PROJECTS, V),
  // the symbols list under the project tree: the current document's regions, macros and labels
  _expertRenderSymbols: optional(PROJECTS, V),

  // the text editor
  applyExpertPaneSettings: optional(TEXT, V),
  _expertDrawMinimap: optional(TEXT, V),
  _expertRenderSidePanes: optional(TEXT, V),
  _expertUpdateOriginInfo: optional(TEXT, V),
  _expertAsmFilePath: optional(TEXT, '() => string', () => ''),
  // an assembly file opened in a new tab bound to it (the project tree opens its .asm members so)
  _expertLoadAsmFromPath: optional(TEXT, '(filePath: string, content: string, name?: string) => Promise<string>'),

  // the Orvane editor
  applyOrvaneSettings: optional(ORVANE, V),
  // the last answer of the compile command as the editor keeps it (null before the first build)
  _nqGetLastResult: optional(ORVANE, '() => object | null', () => null),
  _nqDrawMinimap: optional(ORVANE, V),
  _nqRenderProjectSymbols: optional(ORVANE, V),
  _nqFocus: optional(ORVANE, V, () => byId('nq-editor')?.focus()),
  _nqGetBreakpointLines: optional(ORVANE, '() => number[]', () => []),
  _nqGotoLine: optional(ORVANE, '(line: number) => void'),
  _nqRedraw: optional(ORVANE, V),
  _nqRenderCommandReference: optional(ORVANE, V),
  _nqRenderMonitorAndDisasm: optional(ORVANE, V),
  // the memory panel drawn from the last Orvane build
  _nqShowMemoryUsage: optional(ORVANE, V),
  _nqRenderProjectFiles: optional(ORVANE, V),
  _nqSetBreakpointLines: optional(ORVANE, '(lines: number[]) => void'),
  _nqSetDirty: optional(ORVANE, '(dirty: boolean) => void'),
  _nqSetStatus: optional(ORVANE, '(text: string | (() => string), isError?: boolean) => void'),
  // the panel's side panels by their flags (closing a project passes false: not saved)
  _nqApplyLeftViews: optional(ORVANE, '(persist?: boolean) => void'),
  // the Orvane editor's own save, which the program save hands over to while it is shown
  _nqSave: optional(ORVANE, '() => Promise<boolean>', async () => false),
  // the Orvane editor's project commands, which the menu's project entries hand over to while it is shown
  _nqOpenProject: optional(ORVANE, '() => Promise<void>'),
  _nqSaveProject: optional(ORVANE, '() => Promise<boolean>'),
  // "Close project" in the Orvane editor: whether it has a project open, and forgetting it
  // (its project record, the last build answer, its project view's flag)
  _nqHasProject: optional(ORVANE, '() => boolean', () => false),
  _nqResetProject: optional(ORVANE, V),
  _nqIsProjectTab: optional(ORVANE, '(tab: object) => boolean', () => false),

  // build and run
  _buildDebuggerSidecarPayload: optional(RUN, '(built: RunPrgResult) => DebuggerSidecars | null', () => null),
  _debuggerStartOptions: optional(RUN,
    '(hasBasicStart: boolean, origin: number, enabled?: boolean) => {autoJmp: boolean, jmpAddress?: number}'),
  getRunModeLabel: optional(RUN, '() => string', () => t('runInEmulator')),
  getRunMode: optional(RUN, "() => 'prg' | 'd64' | 'ultimate' | 'ultimate-d64'", () => 'prg'),
  setRunMode: optional(RUN, '(mode: string) => void'),
  updateEmulatorStatus: optional(RUN, V),
  // the runs of the Run button's other modes (the button says they are not available without them)
  runViaD64: optional(DISKS, '() => Promise<void>'),
  // the D64 export dialog for a program: false saves the image, true runs it in VICE, "ultimate" on hardware
  openD64ExportDialog: optional(DISKS, "(prgBytes: Uint8Array, sidecars?: object | null, runMode?: boolean | 'ultimate') => Promise<void>"),
  // the D64 export settings a program file keeps, and taking them from a loaded file
  _d64PayloadSettings: optional(DISKS, '() => {diskName: string, progName: string, extras: object[]}',
    () => ({ diskName: '', progName: '', extras: [] })),
  // the D64 export settings record itself, for editors that hand over an extra file and the Orvane
  // editor, which gives the extras the addresses its source loads them at
  _d64ExportState: optional(DISKS, '() => object | null', () => null),
  _d64ApplyPayloadSettings: optional(DISKS, '(d64: object | null, baseDir: string) => void'),
  runOnUltimate: optional(HARDWARE, '() => Promise<void>'),
  runUltimateD64: optional(HARDWARE, '() => Promise<void>'),


  // tutorials
  tourHoldsMenu: optional(TOURS, '() => boolean', () => false),
  // the guided tour, driven by the browser's Start button and by the tour card's buttons
  _tourStart: optional(TOURS, '(steps: object[], lessonId: string, interactive?: boolean) => void'),
  _tourShowStep: optional(TOURS, '(index: number) => void'),
  _tourEnd: optional(TOURS, V),
  // what the card's buttons and the overlay need to know of the running tour
  _tourState: optional(TOURS,
    '() => {active: boolean, step: number, count: number, interactive: boolean, allowOverlayClose: boolean}',
    () => ({ active: false, step: 0, count: 0, interactive: false, allowOverlayClose: true })),
  // a scroll or resize during a tour asks for one re-placement of the lit frame and the card per frame
  _tourRequestPlacement: optional(TOURS, V),


  // the SID player plays the song as exported; without it the editor's own synthesis plays
  _webSidPlayCurrent: optional(SID_PLAYER, '() => boolean', () => false),
  _webSidResume: optional(SID_PLAYER, '() => boolean', () => false),
  _webSidPause: optional(SID_PLAYER, V),
  _webSidSetVolume: optional(SID_PLAYER, '(volume: number) => void'),
};

/** Dialogs a toolbar button opens (data-opens); the tool's area may take its button over. */
export const TOOL_DIALOG_IDS = [
  'c64-chrrom-dialog', 'char-editor-dialog', 'charset-canvas-dialog', 'curve-gen-dialog', 'hires-editor-dialog',
  'map-editor-dialog', 'sid-editor-dialog', 'sprite-editor-dialog',
];

/** The name under which a tool's area opens its dialog from the toolbar. */
export const openerName = (dialogId) => `open:${dialogId}`;

// with no opener the shell shows the plain dialog (the caller passes its own way to)
for (const id of TOOL_DIALOG_IDS) {
  DECLARED[openerName(id)] = optional(TOOLS, '(openPlain: () => void) => void', (openPlain) => openPlain());
}

/** Every declared entry point by name (frozen). */
export const ENTRY_POINTS = Object.freeze(DECLARED);

/** The declaration of `name`, or null. */
export function entryPoint(name) {
  return Object.prototype.hasOwnProperty.call(ENTRY_POINTS, name) ? ENTRY_POINTS[name] : null;
}
