// Assembly files and the assembly export: the text editor's Load, Save and
// Save as .asm, which keep the file's text exactly as typed; Import ASM, which
// reads a file of another assembler into a new tab as blocks; and Export ASM,
// which copies the flat listing of the program to the clipboard.

import { getProgram, setProgram, getUserMacros, doc as live, withProgram } from '../model/state.js';
import { parseUserMacros } from '../model/user-macros.js';
import { t, tf } from '../shell/i18n.js';
import { hostMessage } from '../shell/host-messages.js';
import { bridgeMethod, pageState } from '../shell/page-state.js';
import { editorShown } from '../shell/editors.js';
import { _addSrcLineToBlocks } from '../text/reader.js';
import { importAsmSteps, placeBinaries, isForeignSource } from '../text/import-source.js';
import {
  _expertBuildProgram, readOpenedText, prepareLineState, placeSourceBinaries,
} from '../text/rebuild.js';
import {
  _expertGetSourceText, _expertSetSourceText, _expertSyncSourceTextFromEditor, _expertTell, _expertSyncFromProgram,
  _expertSetBreakpointLines,
} from '../text/editor-view.js';
import {
  tabsState, _tabCreate, _tabSaveCurrent, _getActiveTab, _setCurrentFile, markTabClean, markTabDirty, renderTabBar,
  tabEditCount,
} from '../docs/tabs.js';
import { buildAsmExportText } from './asm-export.js';
import { reloadAllAssets, reloadIncBinBlocks, readSourceIncludes } from './asset-reload.js';
import { programLimitText } from '../docs/editor-limits.js';
import { prepareBlockTexts } from '../docs/history.js';
import { showViceToast } from '../shell/feedback.js';
import { nextTask, afterNextFrame, inTasks } from '../shell/tasks.js';
import { _historyResetCurrent } from '../docs/history.js';
import { closeControlMenu } from '../shell/menu.js';
import { renderProgram } from '../views/block-list.js';
import { basicSysEnabled } from '../views/origin-preview.js';
import { findOriginOrgBlock, parseOriginValue } from '../asm/origin.js';
import { autostartPlan } from '../asm/prg.js';
import { formatAddress } from '../asm/numbers.js';

const str = (v) => (v === undefined || v === null ? '' : String(v));
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const byId = (id) => globalThis.document?.getElementById(id) ?? null;
const lastComponent = (path) => str(path).replace(/\\/g, '/').split('/').pop();
const errorText = (err) => str(err?.message ?? err);
const textShown = () => editorShown('expert') === true && editorShown('nq') !== true;

/** The paths the text editor saves back without asking: assembly sources. */
export const isAsmPath = (path) => /\.(asm|s|a65|inc)$/i.test(str(path));

// tab id -> the .asm file that tab was last loaded from or saved to
const asmPaths = new Map();
// tab id -> the line break of the assembly file it was loaded from, when that is CR LF throughout
const crlfTabs = new Set();
const usesCrlf = (text) => text.includes('\r\n') && !/(^|[^\r])\n/.test(text) && !/\r(?!\n)/.test(text);

/** The .asm file the active tab was last loaded from or saved to; empty for an unsaved or imported document. */
export const _expertAsmFilePath = () => asmPaths.get(_getActiveTab()?.id) ?? '';

// ---------------------------------------------------------------- export

/** The export text of `program` as it stands. */
export function _buildUniversalAsmExportText() {
  return buildAsmExportText(getProgram(), getUserMacros(), {
    version: pageState.appVersionText || 'v?', remoteTitle: t('remoteMemoryData'), startLineTitle: t('asmExportStartLine'),
    errorWord: t('asmExportErrorWord'), basicSys: basicSysEnabled(),
  });
}

/** The export text of the document; in the text editor of the program its text describes. */
export function _getKickAsmExportText() {
  if (!textShown()) return _buildUniversalAsmExportText();
  const blocks = _expertBuildProgram();
  return withProgram(blocks, () => _buildUniversalAsmExportText(), parseUserMacros);
}

const feedback = { timer: null };

function flashButton(key, ms) {
  const button = byId('copy-asm');
  if (!button) return;
  clearTimeout(feedback.timer);
  button.textContent = t(key);
  feedback.timer = setTimeout(() => {
    button.textContent = t('copyAsm');
  }, ms);
}

/**
 * Export ASM: the export text to the clipboard. The menu closes as the entry is
 * chosen, so the result is told in a notice as well as on the menu button.
 */
export async function copyAsmToClipboard() {
  closeControlMenu();
  try {
    const text = _getKickAsmExportText();
    const clipboard = globalThis.navigator?.clipboard;
    if (!clipboard?.writeText) throw new Error('no clipboard');
    await clipboard.writeText(text);
    flashButton('asmCopied', 1400);
    showViceToast(t('asmCopied'));
    return true;
  } catch (err) {
    console.error('Export ASM failed', err);
    flashButton('copyFailed', 1800);
    showViceToast(t('copyFailed'), true);
    return false;
  }
}

// ---------------------------------------------------------------- save and load

/** Save .asm (`saveAs` always asks for the file). */
export async function _expertSaveAsm(saveAs = false) {
  const save = bridgeMethod('saveAsmFile');
  if (!save) {
    _expertTell(`${t('zksrcSaveError')}: ${t('asmFilesDesktopOnly')}`, 'error');
    return;
  }
  try {
    _expertSyncSourceTextFromEditor();
    const tab = _getActiveTab();
    // the editor holds line feeds; a file written with CR LF gets them back
    const text = str(_expertGetSourceText());
    const content = tab && crlfTabs.has(tab.id) ? text.replace(/\n/g, '\r\n') : text;
    const current = str(tab?.filePath);
    const path = !saveAs && isAsmPath(current) ? current : '';
    const edits = tabEditCount(tab);
    const result = await save(path, content);
    if (!isRecord(result) || result.canceled) return;
    if (!result.ok) {
      _expertTell(`${t('zksrcSaveError')}: ${hostMessage(str(result.error))}`, 'error');
      return;
    }
    const written = str(result.filePath);
    const name = lastComponent(written);
    if (tab) asmPaths.set(tab.id, written);
    // an edit made while the file was written is not in it
    const unchanged = tabEditCount(tab) === edits;
    if (tab && tab === _getActiveTab()) {
      _setCurrentFile(name, name, written);
      if (unchanged) markTabClean();
    } else if (tab) Object.assign(tab, { name, filePath: written, dirty: tab.dirty && !unchanged });
    _expertTell(`${t('zksrcSavedStatus')}: ${name}`, 'ok');
  } catch (err) {
    _expertTell(`${t('zksrcSaveError')}: ${errorText(err)}`, 'error');
  }
}

// The tab and the editor each get their own copy of blocks read from a file, written out once.
function copiesOf(blocks) {
  const copy = JSON.stringify(blocks);
  return { tab: JSON.parse(copy), live: JSON.parse(copy) };
}

// blocks of an imported source copied in one task, and written out for the undo history
const BLOCKS_PER_TASK = 2000;
const TEXTS_PER_TASK = 1000;

// The same, a few thousand blocks a task.
async function copiesInTasks(blocks) {
  const copies = { tab: [], live: [] };
  await inTasks(blocks.length, BLOCKS_PER_TASK, (from, to) => {
    const { tab, live: own } = copiesOf(blocks.slice(from, to));
    for (let i = 0; i < tab.length; i++) {
      copies.tab.push(tab[i]);
      copies.live.push(own[i]);
    }
  });
  return copies;
}

// A new active tab holding the `copies` of the blocks: the current tab's state is kept first.
function openTab(name, filePath, copies, expertText) {
  _tabSaveCurrent();
  const tab = _tabCreate(name);
  Object.assign(tab, { filePath, program: copies.tab, userMacros: [], expertText });
  tabsState.tabs.push(tab);
  tabsState.activeTabId = tab.id;
  _expertSetBreakpointLines([]);
  setProgram(copies.live);
  live.userMacros = new Map();
  live.selectedBlockId = null;
  live.selectedBlockIds = new Set();
  live.selectionAnchorIndex = -1;
  return tab;
}

// the views drawn from the program: the block list and the listing (the list draws the listing too)
const renderProgramViews = () => renderProgram();
// the cards now, the listing once they are on screen (resolves then)
const renderCardsFirst = () => renderProgram({ listing: false });

// `draw`: what of the program's views is drawn now (none: the caller draws them after the text is drawn); resolves what it returns
function finishOpen(draw = renderProgramViews) {
  parseUserMacros();
  renderTabBar();
  const drawing = draw?.();
  markTabClean();
  _historyResetCurrent();
  return drawing;
}

function checkPayload(filePath, content) {
  if (!str(filePath) || typeof content !== 'string') throw new Error('Invalid ASM source payload');
}

// A source read into more blocks than a program file holds opens no tab.
function refuseTooManyBlocks(blocks) {
  const tooMany = programLimitText(blocks.length);
  if (tooMany) throw new Error(tooMany);
}

// The files the blocks name, read relative to the assembly file, into the tab that opened it.
async function readNamedFiles(tab, filePath) {
  const blocks = getProgram();
  // a source naming no file has nothing to draw again
  if (!(await reloadAllAssets(blocks, filePath))) return;
  if (_getActiveTab() === tab && getProgram() === blocks) {
    parseUserMacros();
    renderProgramViews();
  } else {
    // the user went on meanwhile: the tab keeps what was read
    tab.program = JSON.parse(JSON.stringify(blocks));
  }
}

/**
 * Opens an assembly file in a new tab bound to it; resolves the tab's name.
 * A long source keeps the page answering: the text is read into blocks in
 * one task and shown in the next; in the text editor the block list (hidden
 * behind it) and the listing are drawn once the text is on screen.
 */
export async function _expertLoadAsmFromPath(filePath, content, sourceName) {
  checkPayload(filePath, content);
  const name = str(sourceName) || lastComponent(filePath);
  // the files a foreign source includes are read from beside it, their lines in place
  const files = isForeignSource(content) ? await readSourceIncludes(content, filePath) : null;
  const { blocks, keep, notes } = readOpenedText(content, files);
  loadNote = notes.map((n) => n.text).join(' ');
  refuseTooManyBlocks(blocks);
  _addSrcLineToBlocks(content, blocks);
  // the binary files a foreign source names go where their lines stand, read from beside it
  const binaries = blocks.filter((b) => b.importInPlace);
  if (binaries.length) {
    await reloadIncBinBlocks(binaries, filePath);
    // in the block editor the blocks are the program: a file not read stays an error on its line
    placeSourceBinaries(blocks, [], !textShown());
  }
  await nextTask();
  const tab = openTab(name, filePath, copiesOf(blocks), content);
  // the check after the open reads no line again
  keep(getProgram());
  if (usesCrlf(content)) crlfTabs.add(tab.id);
  asmPaths.set(tab.id, filePath);
  _setCurrentFile(name, name, filePath);
  if (!textShown()) {
    finishOpen();
    await readNamedFiles(tab, filePath);
    return name;
  }
  _expertSetSourceText(content);
  // validation, the file reload and the status follow as after an edit
  const field = byId('expert-editor');
  const view = field?.ownerDocument?.defaultView;
  if (view) field.dispatchEvent(new view.Event('input'));
  finishOpen(null);
  await afterNextFrame();
  // another tab shown meanwhile drew its own program
  if (_getActiveTab() === tab) renderProgramViews();
  await nextTask();
  // the check after a pause then finds the blocks written out
  if (_getActiveTab() === tab) prepareLineState(getProgram());
  return name;
}

// what the last Load .asm tells of how it read its source
let loadNote = '';

// lines of a foreign source read in one task (each is gone through three times)
const IMPORT_LINES_PER_TASK = 500;

// The blocks of a foreign source and the lines it does not read, some hundred lines a task.
async function importedBlocks(content, files) {
  const steps = importAsmSteps(content, IMPORT_LINES_PER_TASK, files);
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
    await nextTask();
  }
}

// The lines of a foreign source the import does not read, told at once (each is an error on its card too).
const SHOWN_PROBLEMS = 8;
// whether the last import told of lines it did not read, or of how it read the source (its status then stays on screen)
let importTold = false;
function tellUnreadLines(problems, notes = []) {
  const told = notes.map((n) => n.text).join(' ');
  importTold = problems.length > 0 || told !== '';
  if (!problems.length) {
    if (told) importNote(told);
    return;
  }
  const list = problems.slice(0, SHOWN_PROBLEMS).map((p) => p.text).join(' ');
  const notRead = tf('importLinesNotRead', { count: problems.length, list: problems.length > SHOWN_PROBLEMS ? `${list} …` : list });
  importProblem(told ? `${notRead} ${told}` : notRead);
}

// A program whose source places it below $080D is moved there behind the start line: the user is told how to keep its address.
function importedPlaceNotes(blocks) {
  if (!findOriginOrgBlock(blocks)) return [];
  const origin = parseOriginValue(blocks).value;
  const plan = autostartPlan(blocks, basicSysEnabled());
  if (!plan.startLine || plan.origin === origin) return [];
  return [{ text: tf('importMovedBehindStartLine', { origin: formatAddress(origin), moved: formatAddress(plan.origin) }) }];
}

/**
 * Imports an assembly file of another assembler into a new untitled tab;
 * resolves the tab's name. A long source keeps the page answering: it is
 * read some hundred lines a task, its blocks copied and written out for the
 * undo history a few thousand a task, and the tab opens only when all of it
 * is done, with the text or the cards; the rest of the views follow once
 * they are on screen.
 */
export async function _importAsmFromPath(filePath, content, sourceName) {
  checkPayload(filePath, content);
  const name = str(sourceName) || lastComponent(filePath);
  // the files it includes are read from beside it first: their lines go where the include lines stand
  const { blocks, problems, notes = [] } = await importedBlocks(content, await readSourceIncludes(content, filePath));
  // the binary files it names go where their lines stand: read from beside the source first
  const binaries = blocks.filter((b) => b.importInPlace);
  if (binaries.length) {
    await reloadIncBinBlocks(binaries, filePath);
    placeBinaries(blocks, problems);
  }
  refuseTooManyBlocks(blocks);
  const copies = await copiesInTasks(blocks);
  // the undo history's first state of the editor's copy is made here, and read when the tab opens
  await inTasks(copies.live.length, TEXTS_PER_TASK, (from, to) => prepareBlockTexts(copies.live, from, to));
  await nextTask();
  const tab = openTab(name, null, copies, '');
  asmPaths.delete(tab.id);
  _setCurrentFile(name, name, null);
  const text = textShown();
  if (text) _expertSyncFromProgram();
  const drawing = finishOpen(text ? null : renderCardsFirst);
  // the imported document exists nowhere else as a program of its own: it stays modified until it is saved
  markTabDirty();
  await drawing;
  if (text) {
    await afterNextFrame();
    // another tab shown meanwhile drew its own program
    if (_getActiveTab() === tab) renderProgramViews();
  }
  tellUnreadLines(problems, [...notes, ...importedPlaceNotes(copies.live)]);
  // the files it names lie beside it, though the tab has no file of its own
  await readNamedFiles(tab, filePath);
  return name;
}

// Into blocks (`intoBlocks`) the host reads a larger source than the text editor holds: the
// block list draws only the cards in view.
async function chooseAsm(intoBlocks = false) {
  const choose = bridgeMethod('chooseAsmFile');
  if (!choose) throw new Error(t('asmFilesDesktopOnly'));
  return intoBlocks ? choose(true) : choose();
}

/** Load .asm. */
export async function _expertLoadAsm() {
  try {
    const result = await chooseAsm();
    if (!isRecord(result) || result.canceled) return;
    if (!result.ok) {
      _expertTell(`${t('zksrcLoadError')}: ${hostMessage(str(result.error))}`, 'error');
      return;
    }
    const name = await _expertLoadAsmFromPath(str(result.filePath), result.content);
    // how the source was read goes with it: in the block editor as a notice too
    if (loadNote && !textShown()) importNote(loadNote);
    // (told after the check of the text opened, which would otherwise come over it)
    if (loadNote) _expertTell(`${t('zksrcLoadedStatus')}: ${name}. ${loadNote}`, 'ok');
    else _expertTell(`${t('zksrcLoadedStatus')}: ${name}`, 'ok');
  } catch (err) {
    _expertTell(`${t('zksrcLoadError')}: ${errorText(err)}`, 'error');
  }
}

// In the block editor the status line lies in the settings dialog: the failure is shown as a notice too.
function importProblem(text) {
  if (textShown()) _expertTell(text, 'error');
  else {
    showViceToast(text, true);
    blockStatus(text);
  }
}

// How the import read the source (not a failure): the same places as a failure.
function importNote(text) {
  if (textShown()) _expertTell(text, 'ok');
  else {
    showViceToast(text, false);
    blockStatus(text);
  }
}

function blockStatus(text) {
  const status = byId('emulator-status');
  if (status) status.textContent = text;
}

/** Import ASM. */
export async function importAsmFile() {
  closeControlMenu();
  try {
    // shown as text, the imported program goes into the text editor and keeps to its limits
    const result = await chooseAsm(!textShown());
    if (!isRecord(result) || result.canceled) return;
    if (!result.ok) {
      importProblem(`${t('zksrcLoadError')}: ${hostMessage(str(result.error))}`);
      return;
    }
    const name = await _importAsmFromPath(str(result.filePath), result.content);
    // a clean import replaces what the last one told
    if (importTold) return;
    if (textShown()) _expertTell(`${t('zksrcLoadedStatus')}: ${name}`, 'ok');
    else blockStatus(`${t('zksrcLoadedStatus')}: ${name}`);
  } catch (err) {
    importProblem(`${t('zksrcLoadError')}: ${errorText(err)}`);
  }
}

/** The main menu's Import ASM and Export ASM entries. */
export function setupAsmFiles(page = globalThis.document) {
  page?.getElementById('copy-asm')?.addEventListener('click', () => { copyAsmToClipboard(); });
  page?.getElementById('import-asm')?.addEventListener('click', () => { importAsmFile(); });
}

/** Forgets the files of the tabs' texts and their line ends, as a fresh page has none. */
export function resetAsmFiles() {
  asmPaths.clear();
  crlfTabs.clear();
}
