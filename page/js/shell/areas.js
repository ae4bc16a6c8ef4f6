// The declared entry points between page areas. Every name one area calls in
// another through the hook registry (hooks.js) is listed here once: the area
// that owns it and its signature. Every one is required: start-up stops with
// the names nobody provides, so a lost provider is never answered by a
// stand-in. What another area asks of one editor is no entry point but an
// operation of the editor's adapter (shell/editors.js).

/**
 * @typedef {object} EntryPoint
 * @property {string} area owning area
 * @property {string} signature JSDoc-style type of the function
 */

/** @returns {EntryPoint} */
const required = (area, signature) => ({ area, signature });

// the owning areas, as the list of names still owed prints them
const [SHELL, TABS, VIEWS, EDITING, OUTPUT, HISTORY, PROJECTS, RUN, TOURS, TOOLS, SID_PLAYER] = [
  'shell', 'tabs', 'block views', 'block editing', 'output panes', 'history', 'projects',
  'run modes', 'tutorials', 'graphics and sound editors', 'SID player',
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
  applyZoom: required(EDITING, V),
  _blockDrawMinimap: required(EDITING, V),
  _blockApplyMinimap: required(EDITING, V),

  // output panes (monitor and disassembly)
  renderOutputMode: required(OUTPUT, V),
  renderMonitorAndDisasm: required(OUTPUT, V),

  // undo history
  _historyResetCurrent: required(HISTORY, V),
  _historyScheduleObserve: required(HISTORY, V),
  _historySyncCurrent: required(HISTORY, V),
  // a pending capture taken at once, before the document is saved or left
  _historyFlush: required(HISTORY, V),

  // program files: the assets a loaded program names, read again relative to its file
  // each reads into the list it is given, never into another document's
  reloadIncludeBlocks: required(ASSETS, '(blocks: ProgramBlock[], filePath: string) => Promise<void>'),
  reloadIncBinBlocks: required(ASSETS, '(blocks: ProgramBlock[], filePath: string) => Promise<void>'),
  reloadSidBlocks: required(ASSETS, '(blocks: ProgramBlock[], filePath: string) => Promise<void>'),
  // the text editor's: its files read again a moment after the last edit of the text
  _expertScheduleIncludeReload: required(ASSETS, V),

  // projects and snapshots
  // the tab's automatic snapshot, 2.5 s after the last change of a burst
  _scheduleProjectSnapshot: required(PROJECTS, '(tabId: number) => void'),
  // the snapshot file of a tab, and carrying its list over when a save gives the tab another one
  _projectSnapshotFilePath: required(PROJECTS, '(tab: EditorTab) => Promise<string | null>'),
  _migrateProjectSnapshotHistory: required(PROJECTS, '(fromPath: string, toPath: string) => Promise<void>'),
  _clearProjectSnapshotTimer: required(PROJECTS, '(tabId: number) => void'),
  isProjectTreeShown: required(PROJECTS, '() => boolean'),
  renderProjectTree: required(PROJECTS, V),
  // the symbols list under the project tree: the current document's regions, macros and labels
  _expertRenderSymbols: required(PROJECTS, V),

  // build and run
  _buildDebuggerSidecarPayload: required(RUN, '(built: RunPrgResult) => DebuggerSidecars | null'),
  _debuggerStartOptions: required(RUN,
    '(hasBasicStart: boolean, origin: number, enabled?: boolean) => {autoJmp: boolean, jmpAddress?: number}'),
  getRunModeLabel: required(RUN, '() => string'),
  getRunMode: required(RUN, "() => 'prg' | 'd64' | 'ultimate' | 'ultimate-d64'"),
  setRunMode: required(RUN, '(mode: string) => void'),
  updateEmulatorStatus: required(RUN, V),
  // the runs of the Run button's other modes
  runViaD64: required(DISKS, '() => Promise<void>'),
  // the D64 export dialog for a program: false saves the image, true runs it in VICE, "ultimate" on hardware
  openD64ExportDialog: required(DISKS, "(prgBytes: Uint8Array, sidecars?: object | null, runMode?: boolean | 'ultimate') => Promise<void>"),
  // the D64 export settings a program file keeps, and taking them from a loaded file
  _d64PayloadSettings: required(DISKS, '() => {diskName: string, progName: string, extras: object[]}'),
  // the D64 export settings record itself, for editors that hand over an extra file and the Orvane
  // editor, which gives the extras the addresses its source loads them at
  _d64ExportState: required(DISKS, '() => object | null'),
  _d64ApplyPayloadSettings: required(DISKS, '(d64: object | null, baseDir: string) => void'),
  runOnUltimate: required(HARDWARE, '() => Promise<void>'),
  runUltimateD64: required(HARDWARE, '() => Promise<void>'),

  // tutorials
  tourHoldsMenu: required(TOURS, '() => boolean'),
  // the guided tour, driven by the browser's Start button and by the tour card's buttons
  _tourStart: required(TOURS, '(steps: object[], lessonId: string, interactive?: boolean) => void'),
  _tourShowStep: required(TOURS, '(index: number) => void'),
  _tourEnd: required(TOURS, V),
  // what the card's buttons and the overlay need to know of the running tour
  _tourState: required(TOURS,
    '() => {active: boolean, step: number, count: number, interactive: boolean, allowOverlayClose: boolean}'),
  // a scroll or resize during a tour asks for one re-placement of the lit frame and the card per frame
  _tourRequestPlacement: required(TOURS, V),

  // the SID player plays the song as exported; when it answers false the editor's own synthesis plays
  _webSidPlayCurrent: required(SID_PLAYER, '() => boolean'),
  _webSidResume: required(SID_PLAYER, '() => boolean'),
  _webSidPause: required(SID_PLAYER, V),
  _webSidSetVolume: required(SID_PLAYER, '(volume: number) => void'),
};

/** Dialogs a toolbar button opens (data-opens); the tool's area may take its button over. */
export const TOOL_DIALOG_IDS = [
  'c64-chrrom-dialog', 'char-editor-dialog', 'charset-canvas-dialog', 'curve-gen-dialog', 'hires-editor-dialog',
  'map-editor-dialog', 'sid-editor-dialog', 'sprite-editor-dialog',
];

/** The name under which a tool's area opens its dialog from the toolbar. */
export const openerName = (dialogId) => `open:${dialogId}`;

// the opener is given the shell's own way to show the plain dialog
for (const id of TOOL_DIALOG_IDS) {
  DECLARED[openerName(id)] = required(TOOLS, '(openPlain: () => void) => void');
}

/** Every declared entry point by name (frozen). */
export const ENTRY_POINTS = Object.freeze(DECLARED);

/** The declaration of `name`, or null. */
export function entryPoint(name) {
  return Object.prototype.hasOwnProperty.call(ENTRY_POINTS, name) ? ENTRY_POINTS[name] : null;
}
