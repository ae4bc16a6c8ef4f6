// The editors a tab can be shown in. Each editor registers one adapter here
// (the registry sits with the shell so the settings record and the translator
// can reach it); the tabs, the settings, the translator and start-up go through
// the adapters, so an editor plugs in by adding its adapter and nothing else.
// What other areas ask of one editor (its text, its file, its build) is an
// operation of its adapter too, reached as `editorOf(mode)?.getText()`.

/**
 * @typedef {object} EditorAdapter
 * @property {string} mode the tab record's `editorMode` for this editor
 * @property {() => boolean} [isShown] whether this editor is on screen; an adapter without it is the
 *   editor a tab falls back to when no other one is shown (the block editor)
 * @property {(how?: {leavingTab?: boolean}) => void} [hide] takes the editor off screen; `leavingTab`: its tab was
 *   left and keeps what the editor showed, and the globals hold the next tab's program, which the editor leaves alone
 * @property {(tab: object) => void} saveInto copies the editor's live state into the active tab's record
 * @property {(tab: object) => void} restoreFrom shows the editor with the record's state (the others are hidden)
 * @property {(tab: object) => void} [follow] every editor, whatever the tab's mode: the tab became active
 * @property {(tab: object) => void} [startNew] a new empty tab opened while this editor is shown
 * @property {(tab: object) => void} [clear] forgets the record's state of this editor; empties the editor when shown
 * @property {(tab: object, active: boolean) => boolean} hasContent whether the tab holds anything of this editor's,
 *   whatever editor shows it (closing a changed tab then asks first)
 * @property {(tab: object, active: boolean) => boolean} [isModified] for an editor keeping a document of its own in
 *   the tab (not the tab's program): whether that document changed since it was last saved or loaded
 * @property {(tab: object) => void} [markModified] an edit was made in this editor, shown with the active tab; an editor
 *   without it edits the tab's program
 * @property {(options?: {saveAs?: boolean}) => Promise<boolean>} [saveModified] saves this editor's own document of the
 *   active tab, showing it in this editor (with `saveAs`, always to a file the user picks); resolves whether it was written
 * @property {() => (string | null)} [unsavedProjectName] the shown name of this editor's project while it has
 *   unsaved changes, else null
 * @property {() => Promise<boolean>} [saveProject] saves this editor's project; resolves whether it was written
 * @property {string} [settingsFlag] the settings key that says this editor was the one shown
 * @property {string[]} [settingsKeys] the keys of the settings record this editor reads
 * @property {(record: object, shown: boolean) => void} [applySettings] takes the saved settings at start-up
 * @property {Array<[string, string]>} [translationBindings] [element id, text key] pairs named by aria-label
 * @property {(shown: boolean) => void} [onLanguageChange] redraws the texts the editor renders itself. The translator
 *   calls it for every registered editor on each pass (at start-up and on each language change), after the page's
 *   bound texts; `shown` says whether the editor is on screen (the fallback editor: whether no other one is). Texts
 *   seen only with the editor are redrawn when shown; texts on screen in other editors too (the block editor's
 *   palette, the mode label, the Orvane monitor's hint) are redrawn whatever `shown` says.
 * @property {() => void} [onTabsChanged] the tab list changed, when shown
 * @property {(page: Document) => void} [start] wires the editor at start-up
 * @property {() => void} [reset] puts the editor's own state (its wiring to the page, a drag or a request under
 *   way, what it keeps per tab) back as a fresh page has it; the page's reset calls it for every registered editor
 *
 * The operations of the block editor, for the edits made on its list:
 * @property {(change?: object) => (void | Promise<void>)} [render] draws the list again (`change`: the splice
 *   of the program it shows, {at, removed, added}, or {listing: false})
 * @property {(blockId: string, event?: Event, keepSelection?: boolean) => void} [selectBlock] selects a block's card
 *
 * The operations of the text editors (the text editor, the Orvane editor), for the areas that work on their text:
 * @property {() => void} [show] puts the editor on screen (the others leave it)
 * @property {() => string} [getText] the editor's text as shown
 * @property {(text: string) => void} [setText] shows `text` in the editor
 * @property {() => void} [syncFromProgram] writes the tab's program out as the editor's text
 * @property {(line: number, options?: {focus: boolean}) => void} [gotoLine] shows a 0-based line with the caret on it
 * @property {(line: string) => void} [insertLine] a source line after the caret's line
 * @property {() => (number[] | null)} [breakpointLines] the gutter's breakpoint lines of the active tab
 * @property {(layout: object, lines: number[]) => number[]} [breakpointAddresses] where each breakpoint line stops
 * @property {() => void} [drawMinimap] draws the minimap beside the text again
 * @property {() => void} [renderSidePanes] draws the monitor and disassembly panes beside the text again
 * @property {() => void} [applyPaneSettings] shows the panes and toolbar toggles as the editor's settings say
 *
 * The text editor's own:
 * @property {() => void} [updateOriginInfo] rewrites the line that shows where the program starts
 * @property {() => string} [asmFilePath] the assembly file the active tab's text is saved to ('' when none)
 * @property {(filePath: string, content: string, name?: string) => Promise<string>} [loadAsmFromPath] an assembly
 *   file opened in a new tab bound to it (the project tree opens its .asm members so)
 *
 * The Orvane editor's own:
 * @property {(path: string) => void} [setFile] the file the editor's text is saved to
 * @property {() => Promise<object>} [buildPrg] builds the text into a program file's bytes
 * @property {(mode: string) => Promise<void>} [run] builds and runs the text in the run mode
 * @property {() => object} [memoryUsage] for an editor that builds a document of its own (the Orvane editor): the
 *   memory its last build takes, which the memory panel shows while the editor is shown, whatever else draws it
 * @property {(source: string) => void} [applyD64LoadAddresses] gives the disk image's extras the addresses
 *   the source loads them at
 * @property {() => void} [showMemoryUsage] draws the memory panel from the last build
 * @property {() => (object | null)} [lastResult] the compile command's last answer as the editor keeps it (null
 *   before the first build)
 * @property {() => void} [redraw] draws the text, its colours and its gutter again
 * @property {() => void} [focus] puts the keyboard into the text
 * @property {(lines: number[]) => void} [setBreakpointLines] the gutter's breakpoints (0-based lines)
 * @property {(dirty: boolean) => void} [setDirty] marks the text changed since its last save, or not
 * @property {(text: string | (() => string), isError?: boolean) => void} [setStatus] the status line's text (a
 *   function is asked again on each language change)
 * @property {() => void} [renderCommandReference] draws the command reference in the interface language
 * @property {() => void} [renderProjectFiles] draws the project panel's list of files
 * @property {() => void} [renderProjectSymbols] draws the project panel's symbols of the text
 * @property {(persist?: boolean) => void} [applyLeftViews] shows the side panels by their flags (false: not saved)
 * @property {() => Promise<void>} [openProject] asks for a project file and opens it
 * @property {() => boolean} [hasProject] whether a project is open
 * @property {() => void} [resetProject] forgets the open project and its last build (closing it)
 * @property {(tab: object) => boolean} [isProjectTab] whether the tab is the project's start-up tab or holds one of
 *   its files
 */

/** @type {EditorAdapter[]} */
const adapters = [];

const NEEDED = ['saveInto', 'restoreFrom', 'hasContent'];

/** Registers an editor; a second adapter for one mode, or one missing a needed function, throws. */
export function registerEditor(adapter) {
  if (!adapter || typeof adapter.mode !== 'string' || adapter.mode === '') throw new Error('An editor adapter needs a mode');
  if (adapters.some((a) => a.mode === adapter.mode)) throw new Error(`The editor "${adapter.mode}" is registered twice`);
  for (const name of NEEDED) {
    if (typeof adapter[name] !== 'function') throw new Error(`The editor "${adapter.mode}" has no ${name}`);
  }
  if (!adapter.isShown && adapters.some((a) => !a.isShown)) throw new Error('Only one editor can be the fallback editor');
  adapters.push(adapter);
}

/** The registered editors in registration order. */
export function editors() {
  return adapters;
}

const fallbackEditor = () => adapters.find((a) => !a.isShown) ?? null;

/** The adapter of `mode`; an unknown mode gets the fallback editor. */
export function editorFor(mode) {
  return adapters.find((a) => a.mode === mode) ?? fallbackEditor();
}

/** The registered editor of `mode`, or null (a page test registers only the editors it needs). */
export function editorOf(mode) {
  return adapters.find((a) => a.mode === mode) ?? null;
}

/** The editor now on screen: the first registered one that says so, else the fallback editor. */
export function shownEditor() {
  return adapters.find((a) => a.isShown?.() === true) ?? fallbackEditor();
}

/** The editors now on screen (the fallback editor never counts). */
export function shownEditors() {
  return adapters.filter((a) => a.isShown?.() === true);
}

// the modes of the editors on screen beside the block list
const shownModes = new Set();

/** Whether the editor of `mode` is on screen (the block list, shown under the others, is never marked). */
export const editorShown = (mode) => shownModes.has(mode);

/** Marks the editor of `mode` as on screen or off it; the editor's show and hide call it. */
export function markEditorShown(mode, on) {
  if (on) shownModes.add(mode);
  else shownModes.delete(mode);
}

/** Puts every registered editor's own state back as a fresh page has it. */
export function resetEditors() {
  for (const adapter of adapters) adapter.reset?.();
}

/** Forgets every adapter (tests register their own). */
export function resetEditorsForTests() {
  adapters.length = 0;
}
