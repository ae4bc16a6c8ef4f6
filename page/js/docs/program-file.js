// The program file: one document as JSON. The page builds the payload from
// the live document and applies a loaded one to the active tab; the host runs
// the dialogs and writes and reads the file.
//
// A loaded file is checked whole before anything changes: a file that is not
// a program, or one a hostile or broken writer made, is refused with a clear
// message and the tab stays as it was.
import { t, tf, getCurrentLanguage } from '../shell/i18n.js';
import { hostMessage } from '../shell/host-messages.js';
import { call } from '../shell/hooks.js';
import { bridgeMethod, pageState, pageChoice, setPageChoice, NUMBER_BASES, PAGE_STATE_DEFAULTS } from '../shell/page-state.js';
import { editorOf, editorShown } from '../shell/editors.js';
import { OUTPUT_MODES, markOutputTab, saveUiSettings } from '../shell/settings.js';
import { currentTheme } from '../shell/theme.js';
import { doc as live, setProgram, setUserMacros } from '../model/state.js';
import { makeDefaultOrgBlock, newBlockId } from '../model/blocks.js';
import { parseUserMacros } from '../model/user-macros.js';
import { normalizeProgramOperands } from '../asm/block-factory.js';
import { _expertBuildProgram } from '../text/rebuild.js';
import { _expertAcHide } from '../text/editor-view.js';
import {
  tabsState, _getActiveTab, _tabCreate, _tabHasContent, _tabActivate, _setCurrentFile, markTabClean, renderTabBar, updateWindowTitle,
  tabEditCount,
} from './tabs.js';
import { _normFilePath } from './file-paths.js';
import { _showConfirm } from './confirm.js';
import { showViceToast } from '../shell/feedback.js';
import { nextTask } from '../shell/tasks.js';
import { _historyResetCurrent, prepareBlockTexts } from './history.js';
import { closeControlMenu } from '../shell/menu.js';

export const APP_TAG = 'c64-quorvel';
export const RUN_MODES = ['prg', 'd64', 'ultimate', 'ultimate-d64'];
export { NUMBER_BASES };
export const ZOOM_RANGE = [0.72, 1.25];
/** Program files nest a few levels; the host refuses deeper files too. */
export const MAX_PAYLOAD_DEPTH = 512;

const el = (id) => globalThis.document?.getElementById(id) ?? null;
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const baseName = (path) => String(path).split(/[\\/]/).pop();
const folderOf = (path) => {
  const text = String(path ?? '');
  const cut = Math.max(text.lastIndexOf('/'), text.lastIndexOf('\\'));
  return cut < 0 ? '' : text.slice(0, cut);
};
const textShown = () => editorShown('expert') === true && editorShown('nq') !== true;

/** Whether a path names a program file (and not, say, the assembly source a tab was opened from). */
export const isProgramFilePath = (path) => /\.(json|c64zk)$/i.test(String(path ?? ''));

// A failure is shown as a notice as well: the status line lies in the
// settings dialog, where nobody would see it.
function setStatus(text, failed = false) {
  if (failed) showViceToast(text, true);
  const status = el('emulator-status');
  if (!status) return;
  status.textContent = text;
  status.title = text;
}

const errorText = (err) => (typeof err === 'string' ? err : err?.message ? String(err.message) : '');

// ---------- building ----------

function d64Settings() {
  const d64 = call('_d64PayloadSettings');
  const text = (v) => (typeof v === 'string' ? v : '');
  const extras = Array.isArray(d64?.extras) ? d64.extras.filter(isRecord) : [];
  return {
    diskName: text(d64?.diskName),
    progName: text(d64?.progName),
    extras: extras.map((x) => ({
      name: text(x.name),
      sourcePath: text(x.sourcePath),
      loadAddress: text(x.loadAddress),
      decompressAddress: text(x.decompressAddress),
      crunch: x.crunch === true,
    })),
  };
}

function uiSettings() {
  return {
    sample: pageChoice('sample') || PAGE_STATE_DEFAULTS.sample,
    outputMode: String(pageState.outputMode ?? 'asm'),
    numberBase: pageChoice('numberBase') || PAGE_STATE_DEFAULTS.numberBase,
    zoom: pageState.blockScale,
    language: getCurrentLanguage(),
    theme: currentTheme() || 'light',
    runMode: String(call('getRunMode') ?? 'prg'),
  };
}

/** The parts of a program file that are the page's, not a tab's: the view settings and the disk settings. */
export function snapshotPayloadSettings() {
  return { ui: uiSettings(), d64: d64Settings() };
}

/**
 * The active document's program file in parts: what goes before its blocks,
 * the blocks as the document holds them (still to be read again and stripped
 * with `programFileBlocks`) and what goes after them.
 */
export function projectPayloadParts() {
  const text = textShown();
  if (text) {
    // the document follows the text from here on
    const built = _expertBuildProgram();
    if (Array.isArray(built) && built.length > 0) setProgram(built);
  }
  const head = { version: 1, app: APP_TAG };
  if (text) head.expertText = String(editorOf('expert')?.getText() ?? '');
  return { head, blocks: live.program, tail: { ui: uiSettings(), d64: d64Settings() } };
}

/** Blocks as a program file keeps them: read again (all of them, or those from `from` to `to`), an included file's blocks left out. */
export function programFileBlocks(blocks, from = 0, to = undefined, holder = null) {
  // an included file's blocks are read again from the file on load
  return normalizeProgramOperands(blocks, from, to, holder).map((block) => {
    if (!block?.isIncludeMacro) return block;
    const kept = { ...block };
    delete kept.includedBlocks;
    return kept;
  });
}

/** The program file of the active document. */
export function getProjectPayload() {
  const { head, blocks, tail } = projectPayloadParts();
  return { ...head, program: programFileBlocks(blocks), ...tail };
}

// What the save dialog proposes: the tab's name as a program file, in the
// folder of its file when it has one. A tab opened from another kind of file (an assembly
// source) loses that file's extension, so its source is never proposed for
// the program.
function suggestedName(tab) {
  const name = tab?.name || 'program';
  let proposed = `${name}.json`;
  if (/\.(json|c64zk)$/i.test(name)) proposed = `${name.replace(/\.(json|c64zk)$/i, '')}.json`;
  else if (tab?.filePath && !isProgramFilePath(tab.filePath)) proposed = `${name.replace(/\.[^./\\]+$/, '')}.json`;
  // beside the document's own file when it has one
  const folder = tab?.filePath ? folderOf(tab.filePath) : '';
  return folder ? `${folder}/${proposed}` : proposed;
}

/**
 * Saves the active document as a program file: to its file, or to one the
 * user picks (always with `forceSaveAs`, and for a tab whose file is no
 * program file). Resolves true only when a file was written.
 */
export async function saveProjectToFile({ forceSaveAs = false } = {}) {
  // Save as keeps the file the source came from and writes the copy the user names
  if (editorShown('nq')) return Boolean(await editorOf('nq')?.saveModified({ saveAs: forceSaveAs }));
  const save = bridgeMethod('saveProject');
  if (!save) {
    setStatus(t('projectSaveFailed'), true);
    return false;
  }
  const tab = _getActiveTab();
  const current = tab?.filePath ?? '';
  const target = !forceSaveAs && isProgramFilePath(current) ? current : '';
  const snapshotBefore = tab ? await call('_projectSnapshotFilePath', tab) : null;
  let result;
  const edits = tabEditCount(tab);
  try {
    result = await save({ ...getProjectPayload(), _filePath: target, _defaultName: suggestedName(tab) });
  } catch (err) {
    setStatus(errorText(err) || t('projectSaveFailed'), true);
    return false;
  }
  if (!isRecord(result) || result.canceled) return false;
  if (!result.ok) {
    setStatus(typeof result.error === 'string' && result.error ? hostMessage(result.error) : t('projectSaveFailed'), true);
    return false;
  }
  const path = String(result.filePath ?? '');
  setStatus(`${t('projectSaved')}: ${path}`);
  if (tab && tab === _getActiveTab()) {
    _setCurrentFile(path, baseName(path), path);
    const snapshotAfter = await call('_projectSnapshotFilePath', tab);
    if (snapshotBefore && snapshotAfter && snapshotBefore !== snapshotAfter) {
      await call('_migrateProjectSnapshotHistory', snapshotBefore, snapshotAfter);
    }
    // an edit made while the file was written is not in it; the tab may have been left meanwhile
    if (tabEditCount(tab) === edits) markTabClean(tab);
  } else if (tab) {
    // the user went to another tab meanwhile: the saved one still takes its file
    Object.assign(tab, { name: baseName(path), filePath: path, dirty: tab.dirty && tabEditCount(tab) !== edits });
    renderTabBar();
  }
  return true;
}

// ---------- checking a loaded file ----------

const TEXT_FIELDS = new Set(['id', 'mnemonic', 'addressingMode', 'base', 'rawOperand', 'orgAddress', 'includeFile', 'incBinFile',
  'sidFile', 'macroName', 'regionName', 'invokeMacroName']);
const BYTE_FIELDS = new Set(['incBinBytes', 'sidBytes']);
const isFlagName = (name) => /^is[A-Z]/.test(name) || name === 'collapsed' || name === 'regionCollapsed';
const isByte = (v) => Number.isInteger(v) && v >= 0 && v <= 255;

// What a field of a block must hold, by its name: a file has thousands of blocks and few field names.
const FIELD_RULES = {
  text: (v) => typeof v === 'string',
  flag: (v) => typeof v === 'boolean',
  list: (v) => Array.isArray(v),
  bytes: (v) => Array.isArray(v),
};
const ruleByField = new Map();
function ruleOf(field) {
  let rule = ruleByField.get(field);
  if (rule !== undefined) return rule;
  if (TEXT_FIELDS.has(field)) rule = 'text';
  else if (isFlagName(field)) rule = 'flag';
  else if (field === 'includedBlocks') rule = 'list';
  else rule = BYTE_FIELDS.has(field) ? 'bytes' : null;
  // the names a hostile file makes up are checked every time, not kept
  if (ruleByField.size < 4096) ruleByField.set(field, rule);
  return rule;
}

// Deeper than the limit, walked without recursion so no file can exhaust the stack.
function nestedTooDeep(value, limit) {
  const values = [value];
  const depths = [1];
  while (values.length > 0) {
    const v = values.pop();
    const depth = depths.pop();
    if (v === null || typeof v !== 'object') continue;
    if (depth > limit) return true;
    if (Array.isArray(v)) {
      for (let i = 0; i < v.length; i++) {
        const child = v[i];
        if (child !== null && typeof child === 'object') {
          values.push(child);
          depths.push(depth + 1);
        }
      }
      continue;
    }
    for (const k in v) {
      if (!Object.hasOwn(v, k)) continue;
      const child = v[k];
      if (child !== null && typeof child === 'object') {
        values.push(child);
        depths.push(depth + 1);
      }
    }
  }
  return false;
}

function blockProblem(block, n) {
  if (!isRecord(block)) return tf('programFileBadBlock', { n });
  for (const field of Object.keys(block)) {
    const value = block[field];
    if (value === undefined || value === null) continue;
    const rule = ruleOf(field);
    if (rule === null) continue;
    if (!FIELD_RULES[rule](value)) return tf('programFileBadField', { n, field });
    if (rule === 'bytes' && !value.every(isByte)) return tf('programFileBadBytes', { n, field });
  }
  return null;
}

/** Why a payload cannot be loaded, or null when it can. */
export function programPayloadProblem(payload) {
  if (!isRecord(payload) || payload.app !== APP_TAG || !Array.isArray(payload.program)) return t('projectInvalid');
  if (nestedTooDeep(payload, MAX_PAYLOAD_DEPTH)) return tf('programFileTooDeep', { limit: MAX_PAYLOAD_DEPTH });
  for (let i = 0; i < payload.program.length; i++) {
    const problem = blockProblem(payload.program[i], i + 1);
    if (problem) return problem;
  }
  return null;
}

// ---------- applying ----------

const INCLUDE_EXTENSIONS = /\.(json|inc|asm|s)$/i;

const isFlatValue = (v) => v === null || typeof v === 'string' || typeof v === 'boolean'
  || (typeof v === 'number' && Number.isFinite(v) && !Object.is(v, -0));

/**
 * A copy of a block as a JSON round trip makes it. Most blocks hold texts,
 * numbers and flags only: those are copied field by field, many times
 * cheaper on a file of thousands of blocks; a block holding lists or records
 * (a loaded file's bytes, an included file's blocks) goes through JSON.
 */
export function copyOfBlock(block) {
  if (block !== null && typeof block === 'object' && Object.getPrototypeOf(block) === Object.prototype
    && Object.getOwnPropertySymbols(block).length === 0) {
    let flat = true;
    for (const key in block) {
      if (!Object.hasOwn(block, key) || !isFlatValue(block[key])) {
        flat = false;
        break;
      }
    }
    if (flat) return { ...block };
  }
  return JSON.parse(JSON.stringify(block));
}

/** A block as older files wrote it brought up to date: names in place of paths, no ids. */
export function upgradeBlock(block) {
  const b = copyOfBlock(block);
  if (!b.id) b.id = newBlockId();
  if (b.isIncludeMacro && !b.includeFile && typeof b.includeFileName === 'string') {
    const name = b.includeFileName.trim();
    b.includeFile = !name || INCLUDE_EXTENSIONS.test(name) ? name : `${name}.json`;
  }
  if (b.isIncBinMacro && b.incBinFile === undefined && typeof b.incBinFileName === 'string') b.incBinFile = b.incBinFileName;
  if (b.isSidMacro && b.sidFile === undefined && typeof b.sidFileName === 'string') b.sidFile = b.sidFileName;
  return b;
}

/** The ORG block put first in a program without one: the file's `origin`, else $0801. */
export function originBlock(origin) {
  const org = makeDefaultOrgBlock();
  const text = origin === undefined || origin === null ? '0801' : String(origin);
  org.orgAddress = text.replace(/^\$/, '').toUpperCase().padStart(4, '0');
  return org;
}

// a long program is checked, and its operands read again, over tasks of this many blocks
const BLOCKS_PER_TASK = 10000;

// The payload's blocks ready for the tab, or null when they cannot be read:
// brought up to date in one task, their operands read again in the next ones.
async function loadedBlocks(payload) {
  try {
    const upgraded = payload.program.map(upgradeBlock);
    const blocks = [];
    const consts = {};
    let from = 0;
    do {
      await nextTask();
      for (const b of normalizeProgramOperands(upgraded, from, from + BLOCKS_PER_TASK, consts)) blocks.push(b);
      from += BLOCKS_PER_TASK;
    } while (from < upgraded.length);
    if (!blocks.some((b) => b?.isOrgMacro)) blocks.unshift(originBlock(payload.origin));
    return blocks;
  } catch (err) {
    console.error('A program file could not be read', err);
    return null;
  }
}

function applyViewSettings(ui) {
  if (!isRecord(ui)) return;
  if (NUMBER_BASES.includes(ui.numberBase)) setPageChoice('numberBase', ui.numberBase);
  if (OUTPUT_MODES.includes(ui.outputMode)) markOutputTab(ui.outputMode);
  if (typeof ui.zoom === 'number' && Number.isFinite(ui.zoom)) {
    pageState.blockScale = Math.min(ZOOM_RANGE[1], Math.max(ZOOM_RANGE[0], ui.zoom));
    call('applyZoom');
  }
  if (RUN_MODES.includes(ui.runMode)) call('setRunMode', ui.runMode);
}

/**
 * Puts a program file into the active tab. Resolves false, with nothing
 * changed, for a payload that is not a readable program file.
 */
export async function _applyProjectPayload(payload, options = {}) {
  if (programPayloadProblem(payload) !== null) return false;
  return applyCheckedPayload(payload, options);
}

// The same, for a payload checked already: a file of thousands of blocks is checked once.
// A long program keeps the page answering: it is read and copied in
// tasks of their own before the tab takes it; the cards are drawn with it,
// the listing once they are on screen.
async function applyCheckedPayload(payload, { sourceFilePath = '', keepFilePath = false } = {}) {
  // the program goes to the tab shown when it was asked for
  const shown = _getActiveTab();
  await nextTask();
  const blocks = await loadedBlocks(payload);
  if (!blocks) return false;
  if (!shown && tabsState.tabs.length === 0) {
    const first = _tabCreate();
    tabsState.tabs.push(first);
    tabsState.activeTabId = first.id;
  }
  const tab = shown ?? _getActiveTab();
  if (!tab) return false;

  const path = sourceFilePath || (keepFilePath && tab.filePath ? tab.filePath : '');
  const expertText = typeof payload.expertText === 'string' ? payload.expertText : '';
  // the files the program names are read into its own list before it reaches the tab
  for (const reload of ['reloadIncludeBlocks', 'reloadIncBinBlocks', 'reloadSidBlocks']) {
    try {
      await call(reload, blocks, path);
    } catch (err) {
      console.error(`${reload} failed`, err);
    }
  }
  await nextTask();
  const record = {
    program: blocks.map(copyOfBlock),
    userMacros: [],
    selectedBlockId: null,
    expertText,
    filePath: path || null,
    name: path ? baseName(path) : tab.name || tab._untitledName || 'Untitled',
    dirty: false,
  };
  // the undo history's first state of them is made here, and read when the tab takes the program
  let from = 0;
  do {
    await nextTask();
    prepareBlockTexts(blocks, from, from + BLOCKS_PER_TASK);
    from += BLOCKS_PER_TASK;
  } while (from < blocks.length);
  await nextTask();
  if (_getActiveTab() !== tab) {
    // the user went to another tab meanwhile: the document goes to the tab it was loaded into
    if (!tabsState.tabs.includes(tab)) return false;
    Object.assign(tab, record);
    renderTabBar();
    return true;
  }
  Object.assign(tab, record);
  setProgram(blocks);
  setUserMacros(new Map());
  live.selectedBlockId = null;
  live.selectedBlockIds = new Set();
  live.selectionAnchorIndex = -1;

  call('_d64ApplyPayloadSettings', isRecord(payload.d64) ? payload.d64 : null, folderOf(path));
  applyViewSettings(payload.ui);

  call('renderOriginPreview');
  call('renderEmulatorRunHint');
  call('renderOutputMode');
  parseUserMacros();
  const drawing = call('renderProgram', { listing: false });
  if (textShown()) {
    _expertAcHide();
    // an empty text is none, as when a tab is shown again: a snapshot of a tab last seen as blocks
    // holds one, and an empty editor would read as a program of no blocks at the next edit
    if (expertText !== '') editorOf('expert')?.setText(expertText);
    else editorOf('expert')?.syncFromProgram();
  }

  saveUiSettings();
  markTabClean();
  _historyResetCurrent();
  call('_clearProjectSnapshotTimer', tab.id);
  if (path) _setCurrentFile(path, baseName(path), path);
  else {
    updateWindowTitle(tab.name);
    renderTabBar();
  }
  await drawing;
  return true;
}

/**
 * Reads a program file the user picks into the active tab; a tab with unsaved
 * changes asks first. Resolves true when the file was applied.
 */
export async function loadProjectFromFile() {
  const load = bridgeMethod('loadProject');
  if (!load) {
    setStatus(t('projectLoadFailed'), true);
    return false;
  }
  let result;
  try {
    result = await load();
  } catch (err) {
    setStatus(errorText(err) || t('projectLoadFailed'), true);
    return false;
  }
  if (!isRecord(result) || result.canceled) return false;
  if (!result.ok) {
    setStatus(typeof result.error === 'string' && result.error ? hostMessage(result.error) : t('projectLoadFailed'), true);
    return false;
  }
  // a long program is checked in a task of its own, not in the one that read the host's answer
  if (result.project?.program?.length > BLOCKS_PER_TASK) await nextTask();
  const problem = programPayloadProblem(result.project);
  if (problem) {
    setStatus(problem, true);
    return false;
  }
  const tab = _getActiveTab();
  const path = String(result.filePath ?? '');
  // a file has one tab: two would each save their own version over the other's
  const holder = tabsState.tabs.find((x) => x !== tab && x.filePath && _normFilePath(x.filePath) === _normFilePath(path));
  if (holder) {
    _tabActivate(holder.id);
    return true;
  }
  if (tab?.dirty && _tabHasContent(tab) && !(await _showConfirm(tf('loadProgramConfirm', { name: tab.name })))) {
    return false;
  }
  setStatus(`${t('projectLoaded')}: ${path}`);
  const applied = await applyCheckedPayload(result.project, { sourceFilePath: path });
  // a tab closed while the file was read takes nothing, and the file is not at fault
  if (!applied && (!tab || tabsState.tabs.includes(tab))) setStatus(t('projectInvalid'), true);
  return applied;
}

/** The menu's save, save as and open entries. */
export function setupProgramFileCommands() {
  el('save-project')?.addEventListener('click', () => saveProjectToFile());
  el('save-project-as')?.addEventListener('click', () => saveProjectToFile({ forceSaveAs: true }));
  el('load-project')?.addEventListener('click', async () => {
    if (await loadProjectFromFile()) closeControlMenu();
  });
}
