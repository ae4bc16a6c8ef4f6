// Multi-file projects of the text editor: a project file (.proj) names member
// files (program files and assembly sources) and the start-up file that is
// built and run. The project panel shows the members as a tree; a click opens
// a member in a tab. Changes to the membership are marked in the panel and
// asked about before the project is replaced or closed.
//
// Every name that comes from a file (the project's, a member's, a path) enters
// the page as text, never as markup.
import { t, tf } from '../shell/i18n.js';
import { hostMessage } from '../shell/host-messages.js';
import { call, provide } from '../shell/hooks.js';
import { editorOf, shownEditor, editorShown } from '../shell/editors.js';
import { bridgeMethod, pageState, resetsWithPage } from '../shell/page-state.js';
import { doc as live, setProgram, setUserMacros } from '../model/state.js';
import { parseUserMacros } from '../model/user-macros.js';
import { _expertSetStatus, _expertTell, _expertSetBreakpointLines } from '../text/editor-view.js';
import {
  tabsState, _getActiveTab, _tabCreate, _tabActivate, _tabClose, _tabHasContent,
  _closeAllTabsWithConfirm, _closeTabsWithConfirm, closeProjectQuestion, markTabClean, renderTabBar, updateWindowTitle,
} from './tabs.js';
import { APP_TAG, programPayloadProblem, upgradeBlock, originBlock } from './program-file.js';
import { _showConfirm } from './confirm.js';
import { editorLimitText } from './editor-limits.js';
import { _expertRenderSymbols } from './symbols.js';
import { _normFilePath } from './file-paths.js';
import { projIcon, projMemberRow, projModifiedMark } from './project-icons.js';
import { _historyResetCurrent } from './history.js';
import { saveUiSettings } from '../shell/settings.js';

/** The default names; they are the same in every interface language. */
// The names a project has before the user gives it one (older files may hold
// them too): shown in the interface language, and replaced by the file's name
// when the project is saved.
export const UNNAMED_PROJECT = 'Névtelen projekt';
export const NEW_PROJECT = 'Új projekt';

/** The name the project panel shows for `name`. */
export function projectShownName(name) {
  if (name === NEW_PROJECT) return t('projNewProjectName');
  return name && name !== UNNAMED_PROJECT ? name : t('projUnnamedName');
}
/** A project lists at most this many entries; a file with more is refused whole (saving would drop the rest). */
export const MAX_PROJECT_ENTRIES = 2000;
// older files nest folders; deeper ones than this are no project
const MAX_FOLDER_DEPTH = 32;

export const projectState = {
  /** @type {{name: string, files: object[], _projPath: string | null, startupFile: string | null} | null} */
  _expertProjectData: null,
  /** membership or start-up changes not yet written to the project file */
  modified: false,
};

const el = (id) => globalThis.document?.getElementById(id) ?? null;
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const str = (v) => (typeof v === 'string' ? v : '');
const errorText = (err) => (typeof err === 'string' ? err : err?.message ? String(err.message) : String(err ?? ''));
const textShown = () => editorShown('expert') === true && editorShown('nq') !== true;
const lastComponent = (path) => String(path).replace(/\\/g, '/').split('/').pop();

// ---------- paths ----------

export { _normFilePath };

const isAbsolutePath = (path) => /^[A-Za-z]:[\\/]/.test(path) || path.startsWith('/');

// the folder of a project file, with "/" separators
function projectFolder(projPath) {
  const path = String(projPath).replace(/\\/g, '/');
  return path.slice(0, path.lastIndexOf('/'));
}

/** A member path as an absolute one: relative paths lie below the project file's folder. */
export function _projResolveAbsPath(path, projPath = projectState._expertProjectData?._projPath) {
  const text = str(path);
  if (text === '') return text;
  if (isAbsolutePath(text)) return text.replace(/\\/g, '/');
  if (!projPath) return text;
  return `${projectFolder(projPath)}/${text.replace(/\\/g, '/')}`;
}

// An absolute path as it is stored: relative to the project's folder when it lies below it.
function storedPath(absPath, projPath) {
  const path = String(absPath).replace(/\\/g, '/');
  if (!projPath) return path;
  const folder = `${projectFolder(projPath)}/`;
  return path.startsWith(folder) && path.length > folder.length ? path.slice(folder.length) : path;
}

const sameFile = (a, b) => _normFilePath(a) === _normFilePath(b);

/**
 * Where the host found the project's folder really is (links followed) when
 * it opened the project file; '' once the project has another file, or
 * none was given.
 */
export function realFolderOf(project) {
  const real = project?._realFolder;
  return isRecord(real) && real.of === project._projPath ? str(real.path) : '';
}

const below = (path, folder) => path.startsWith(`${folder}/`) && path.length > folder.length + 1;

/**
 * The real path of a member that lies outside its project's folder (a path
 * stored absolute elsewhere, one that climbs out with "..", or a link to a
 * file elsewhere), else null. Where the host gave the member's real path and
 * the folder's (`realFolder`), links count as where they lead.
 * A project without a file has no folder: nothing is outside it.
 */
export function memberOutsidePath(entry, projPath = projectState._expertProjectData?._projPath,
  realFolder = realFolderOf(projectState._expertProjectData)) {
  if (!projPath || !isFileEntry(entry)) return null;
  const real = str(entry.realPath);
  if (real !== '' && realFolder !== '') return below(real, realFolder) ? null : real;
  const abs = _normFilePath(_projResolveAbsPath(entry.path, projPath));
  return below(abs, _normFilePath(projectFolder(projPath))) ? null : abs;
}

// ---------- reading a project file ----------

const isFileEntry = (entry) => isRecord(entry) && (entry.type === undefined || entry.type === 'file');

/** The host's `realPath` of an entry as a member keeps it: {} when there is none. */
export const realPathOf = (entry) => (typeof entry?.realPath === 'string' && entry.realPath !== '' ? { realPath: entry.realPath } : {});

// The entries of a project file as the page keeps them; bad entries are
// skipped one by one. Resolves null when the file lists too many.
function convertEntries(list) {
  let count = 0;
  const convert = (entries, depth) => {
    const out = [];
    for (const entry of Array.isArray(entries) ? entries : []) {
      if (++count > MAX_PROJECT_ENTRIES) return null;
      if (!isRecord(entry)) continue;
      if (entry.type === 'folder') {
        if (depth >= MAX_FOLDER_DEPTH) continue;
        const children = convert(entry.children, depth + 1);
        if (children === null) return null;
        out.push({ type: 'folder', name: str(entry.name), children });
        continue;
      }
      if (!isFileEntry(entry) || typeof entry.path !== 'string' || entry.path === '') continue;
      const name = str(entry.name) || lastComponent(entry.path);
      out.push({ type: 'file', name, path: entry.path, ...realPathOf(entry) });
    }
    return out;
  };
  return convert(list, 0);
}

/**
 * The project record of a parsed project file, or {error} for one that is not
 * a project (not an object, too many entries). `realFolder`: where the host
 * found the file's folder really is.
 */
export function readProjectFile(project, projPath, realFolder = '') {
  if (!isRecord(project)) return { error: t('projNotAProject') };
  const files = convertEntries(project.files);
  if (files === null) return { error: tf('projTooManyFiles', { limit: MAX_PROJECT_ENTRIES }) };
  return {
    project: {
      name: str(project.name) || UNNAMED_PROJECT,
      files,
      _projPath: projPath,
      _realFolder: { of: projPath, path: str(realFolder) },
      startupFile: typeof project.startupFile === 'string' && project.startupFile ? project.startupFile : null,
    },
  };
}

// ---------- writing ----------

/**
 * The project file's text: `name`, `files` (the file entries only, each as
 * {type, name, path}) and `startupFile`, indented by two spaces.
 */
export function projectFileText(project) {
  const files = project.files.filter(isFileEntry).map((f) => ({ type: 'file', name: str(f.name), path: str(f.path) }));
  return JSON.stringify({ name: str(project.name), files, startupFile: project.startupFile || null }, null, 2);
}

// The file entries with their paths stored for a project file at `projPath`
// (relative below its folder, else absolute), and the start-up path to match.
function relocated(project, projPath) {
  let startupFile = project.startupFile || null;
  const files = project.files.filter(isFileEntry).map((entry) => {
    const abs = _projResolveAbsPath(entry.path, project._projPath);
    const path = isAbsolutePath(abs) ? storedPath(abs, projPath) : abs;
    if (startupFile !== null && entry.path === project.startupFile) startupFile = path;
    return { ...entry, path };
  });
  return { ...project, files, startupFile };
}

// ---------- status ----------

const status = (text, type) => _expertSetStatus(text, type);

function desktopOnly() {
  status(t('projDesktopOnly'), 'error');
}

/** Whether the project's unsaved changes may be dropped: asks when there are some. */
async function mayDropChanges() {
  const data = projectState._expertProjectData;
  if (!data || !projectState.modified) return true;
  return _showConfirm(tf('projUnsavedConfirm', { name: projectShownName(data.name) }));
}

function setProject(project) {
  projectState._expertProjectData = project;
  projectState.modified = false;
}

function markModified() {
  projectState.modified = true;
}

// ---------- commands ----------

/** "Open project": choose and read the file first; only then close the tabs (a cancel changes nothing). */
export async function _expertOpenProject() {
  const open = bridgeMethod('openProjFile');
  if (!open) return desktopOnly();
  if (!(await mayDropChanges())) return;
  let result;
  try {
    result = await open();
  } catch (err) {
    status(`${t('projError')}: ${errorText(err)}`, 'error');
    return;
  }
  if (!isRecord(result) || result.canceled) return;
  if (!result.ok) {
    status(`${t('projError')}: ${hostMessage(str(result.error))}`, 'error');
    return;
  }
  const read = readProjectFile(result.project, str(result.filePath), str(result.realFolder));
  if (read.error) {
    status(`${t('projError')}: ${read.error}`, 'error');
    return;
  }
  if (!(await _closeAllTabsWithConfirm())) return;
  setProject(read.project);
  _expertRenderProjectTree();
  const { startupFile, files } = read.project;
  const startup = startupFile ? files.find((f) => isFileEntry(f) && f.path === startupFile) : null;
  const opened = `${t('projOpened')}: ${projectShownName(read.project.name)}`;
  // a start-up file outside the project's folder waits for the user's click on it
  const outside = startup ? memberOutsidePath(startup) : null;
  const failed = startup && outside === null ? await openMember(startup) : null;
  // told after the check of the emptied editor, which would write over it
  if (outside !== null) {
    _expertTell(`${opened}. ${tf('projStartupOutside', { name: str(startup.name), path: outside })}`, 'error');
  } else if (failed !== null) {
    _expertTell(`${opened}. ${tf('projStartupNotOpened', { name: str(startup.name), error: failed })}`, 'error');
  } else {
    _expertTell(opened, 'ok');
  }
}

/** A new project: without a name of its own until it is saved, which asks for its file at once. */
export async function _expertNewProject() {
  if (!(await mayDropChanges())) return;
  setProject({ name: NEW_PROJECT, files: [], _projPath: '', startupFile: null });
  _expertRenderProjectTree();
  await _expertSaveProject();
}

async function writeProject(save, path, text) {
  try {
    const result = await save(path, text);
    if (!isRecord(result) || result.canceled) return null;
    if (!result.ok) {
      status(`${t('projSaveError')}: ${hostMessage(str(result.error))}`, 'error');
      return null;
    }
    return str(result.filePath) || path;
  } catch (err) {
    status(`${t('projSaveError')}: ${errorText(err)}`, 'error');
    return null;
  }
}

/**
 * Saves the project to its file, or to one the user picks (`asNew`, the
 * menu's entry, always asks; with no project it starts a new one). Members
 * below the project's folder are written relative to it.
 */
export async function _expertSaveProject({ asNew = false } = {}) {
  if (asNew && !projectState._expertProjectData) setProject({ name: NEW_PROJECT, files: [], _projPath: '', startupFile: null });
  const project = projectState._expertProjectData;
  if (!project) return;
  const save = bridgeMethod('saveProjFile');
  if (!save) return desktopOnly();
  const known = asNew ? '' : str(project._projPath);
  // with no file yet the paths go out absolute, and relative once the folder is known
  const first = relocated(project, known);
  const firstText = projectFileText(first);
  const path = await writeProject(save, known, firstText);
  if (path === null || projectState._expertProjectData !== project) return;
  // a project without a name of its own is named after its file, in the file too
  if (!project.name || project.name === NEW_PROJECT || project.name === UNNAMED_PROJECT) {
    project.name = lastComponent(path).replace(/\.proj$/i, '');
  }
  const placed = relocated(project, path);
  Object.assign(project, { files: first.files, startupFile: first.startupFile, _projPath: path });
  projectState.modified = false;
  let saved = true;
  if (projectFileText(placed) !== firstText) {
    saved = (await writeProject(save, path, projectFileText(placed))) !== null;
    if (saved) Object.assign(project, { files: placed.files, startupFile: placed.startupFile });
  }
  _expertRenderProjectTree();
  if (saved) status(t('projSaved'), 'ok');
}

/** Adds a program file or assembly source to the project (a project without a file when none is open). */
export async function _expertAddProjMember() {
  const choose = bridgeMethod('chooseProjMember');
  if (!choose) return desktopOnly();
  let result;
  try {
    result = await choose();
  } catch (err) {
    status(`${t('projError')}: ${errorText(err)}`, 'error');
    return;
  }
  if (isRecord(result) && str(result.error)) {
    status(`${t('projError')}: ${hostMessage(str(result.error))}`, 'error');
    return;
  }
  if (!isRecord(result) || result.canceled || !str(result.filePath)) return;
  if (!projectState._expertProjectData) setProject({ name: UNNAMED_PROJECT, files: [], _projPath: '', startupFile: null });
  const project = projectState._expertProjectData;
  const chosen = str(result.filePath);
  const path = storedPath(chosen, project._projPath);
  const entries = project.files.filter(isFileEntry);
  if (entries.length >= MAX_PROJECT_ENTRIES) {
    status(`${t('projError')}: ${tf('projTooManyFiles', { limit: MAX_PROJECT_ENTRIES })}`, 'error');
    return;
  }
  if (!entries.some((f) => sameFile(_projResolveAbsPath(f.path), _projResolveAbsPath(chosen)))) {
    project.files.push({ type: 'file', name: str(result.fileName) || lastComponent(chosen), path, ...realPathOf(result) });
    markModified();
  }
  _expertRenderProjectTree();
}

// ---------- opening a member ----------

const ASM_MEMBER = /\.(asm|s|a65|inc)$/i;
// members being read: a second click meanwhile opens no second tab
const opening = new Set();

function tabOfFile(key) {
  return tabsState.tabs.find((tab) => tab.filePath && _normFilePath(tab.filePath) === key) ?? null;
}

function showTab(tab) {
  if (tab.id !== tabsState.activeTabId) _tabActivate(tab.id);
  globalThis.document?.querySelector(`#tab-strip [data-tab-id="${tab.id}"]`)?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
  _expertRenderProjectTree();
}

// a source for the text editor is refused by the host by its size before it is read
async function readMember(abs, forEditor) {
  const read = bridgeMethod('readTextFile');
  if (!read) throw new Error(t('projDesktopOnly'));
  const result = await read(abs, forEditor);
  if (isRecord(result) && result.ok && typeof result.content === 'string') return { content: result.content };
  return { error: tf('cannotOpen', { error: hostMessage(isRecord(result) ? str(result.error) : '') || t('unknownErrorText') }) };
}

async function openAsmMember(entry, abs, content) {
  const name = str(entry.name) || lastComponent(abs);
  await editorOf('expert')?.loadAsmFromPath(abs, content, name);
  _expertRenderProjectTree();
  status(`${t('projOpenFile')}: ${name}`, 'ok');
}

// The blocks of a member program file, or {error}.
function memberBlocks(entry, content) {
  let payload;
  try {
    payload = JSON.parse(content);
  } catch (err) {
    return { error: tf('invalidJson', { error: errorText(err) }) };
  }
  if (!isRecord(payload) || payload.app !== APP_TAG || !Array.isArray(payload.program)) {
    return { error: tf('notProjectFile', { name: str(entry.name) }) };
  }
  const problem = programPayloadProblem(payload);
  if (problem) return { error: problem };
  const blocks = payload.program.map(upgradeBlock);
  if (!blocks.some((b) => b?.isOrgMacro)) blocks.unshift(originBlock(payload.origin));
  return { blocks };
}

async function openProgramMember(entry, abs, content) {
  const { blocks, error } = memberBlocks(entry, content);
  if (error) return error;
  // the files the program names are read into its own list before it reaches a tab
  for (const reload of ['reloadIncludeBlocks', 'reloadIncBinBlocks', 'reloadSidBlocks']) {
    try {
      await call(reload, blocks, abs);
    } catch (err) {
      console.error(`${reload} failed`, err);
    }
  }
  const already = tabOfFile(_normFilePath(abs));
  if (already) {
    showTab(already);
    return null;
  }
  const name = str(entry.name) || lastComponent(abs);
  const tab = _tabCreate(name);
  Object.assign(tab, { filePath: abs, program: JSON.parse(JSON.stringify(blocks)), userMacros: [], expertText: '' });
  tab.editorMode = textShown() ? 'expert' : 'block';
  tabsState.tabs.push(tab);
  _tabActivate(tab.id);
  _expertSetBreakpointLines([]);
  setProgram(blocks);
  setUserMacros(new Map());
  live.selectedBlockId = null;
  updateWindowTitle(name);
  parseUserMacros();
  renderTabBar();
  call('renderProgram');
  call('renderAsmOutput');
  if (textShown()) editorOf('expert')?.syncFromProgram();
  markTabClean();
  _historyResetCurrent();
  _expertRenderProjectTree();
  status(`${t('projOpenFile')}: ${name}`, 'ok');
  return null;
}

// Opens a member in a tab, or shows the tab that already holds it; the text
// of why it was not opened, else null.
async function openMember(entry) {
  if (!isFileEntry(entry) || typeof entry.path !== 'string') return null;
  const abs = _projResolveAbsPath(entry.path);
  const key = _normFilePath(abs);
  const open = tabOfFile(key);
  if (open) {
    showTab(open);
    return null;
  }
  if (opening.has(key)) return null;
  opening.add(key);
  try {
    const source = ASM_MEMBER.test(key);
    const { content, error } = await readMember(abs, source);
    if (error) return error;
    if (source) {
      const tooLarge = editorLimitText(content);
      if (tooLarge) return tooLarge;
      await openAsmMember(entry, abs, content);
      return null;
    }
    return await openProgramMember(entry, abs, content);
  } catch (err) {
    return `${t('zksrcLoadError')}: ${errorText(err)}`;
  } finally {
    opening.delete(key);
  }
}

/** Opens a member in a tab (the user's click), or shows the tab that already holds it. */
export async function _expertProjectOpenFile(entry) {
  const error = await openMember(entry);
  if (error !== null) status(error, 'error');
}

// ---------- closing ----------

function hideProjectPanel() {
  pageState.editorSettings.expertProjectVisible = false;
  const button = el('expert-project-btn');
  button?.classList.remove('expert-hl-toggle--on');
  button?.setAttribute('aria-pressed', 'false');
  const panel = el('expert-project-panel');
  if (panel) panel.hidden = true;
  saveUiSettings();
}

function redrawDocument() {
  call('renderProgram');
  call('renderAsmOutput');
}

async function closeOrvaneProject() {
  const orvane = editorOf('nq');
  if (!orvane?.hasProject()) {
    orvane?.setStatus(() => t('projNoOpen'));
    return;
  }
  // the project's own tabs close; a tab outside it stays as it is
  const members = tabsState.tabs.filter((tab) => orvane.isProjectTab(tab) === true);
  const question = closeProjectQuestion(members, shownEditor().unsavedProjectName?.() ?? null);
  if (question !== null && !(await _showConfirm(question))) return;
  await _closeTabsWithConfirm(members, { ask: false });
  orvane.resetProject();
  pageState.editorSettings.nqProjectVisible = false;
  orvane.applyLeftViews(false);
  orvane.renderProjectFiles();
  orvane.renderProjectSymbols();
  orvane.redraw();
  orvane.setStatus(() => t('projClosed'));
  renderTabBar();
  redrawDocument();
}

function blockStatus(text) {
  const node = el('emulator-status');
  if (!node) return;
  node.textContent = text;
  node.title = text;
}

async function closeBlockDocument() {
  const tab = _getActiveTab();
  if (!tab || !_tabHasContent(tab)) {
    blockStatus(t('projNoOpen'));
    return;
  }
  if (!(await _tabClose(tab.id))) return;
  blockStatus(t('projClosed'));
  redrawDocument();
}

// The tabs that hold a file of the project.
function projectTabs(project) {
  const keys = new Set(project.files.filter(isFileEntry)
    .map((entry) => _normFilePath(_projResolveAbsPath(entry.path, project._projPath))));
  return tabsState.tabs.filter((tab) => tab.filePath && keys.has(_normFilePath(tab.filePath)));
}

async function closeTextProject() {
  const project = projectState._expertProjectData;
  if (!project) {
    status(t('projNoOpen'));
    return;
  }
  // the project's own tabs close; a tab outside it stays as it is
  const members = projectTabs(project);
  const question = closeProjectQuestion(members, projectState.modified ? projectShownName(project.name) : null);
  if (question !== null && !(await _showConfirm(question))) return;
  await _closeTabsWithConfirm(members, { ask: false });
  setProject(null);
  hideProjectPanel();
  _expertRenderProjectTree();
  _expertRenderSymbols();
  status(t('projClosed'), 'ok');
  redrawDocument();
}

/** "Close project": the Orvane editor's project, the block editor's document, or the text editor's project and tabs. */
export async function _closeProject() {
  if (editorShown('nq')) return closeOrvaneProject();
  if (!editorShown('expert')) return closeBlockDocument();
  return closeTextProject();
}

// ---------- the tree ----------

function toggleStartup(entry) {
  const project = projectState._expertProjectData;
  if (!project) return;
  project.startupFile = project.startupFile === entry.path ? null : entry.path;
  markModified();
  _expertRenderProjectTree();
}

function removeMember(entry) {
  const project = projectState._expertProjectData;
  if (!project) return;
  project.files = project.files.filter((f) => f !== entry);
  if (project.startupFile === entry.path && !project.files.some((f) => isFileEntry(f) && f.path === entry.path)) {
    project.startupFile = null;
  }
  markModified();
  _expertRenderProjectTree();
}

let nextRowId = 0;
function rowId(entry) {
  // a runtime id, never saved
  if (!entry._id) {
    const c = globalThis.crypto;
    entry._id = typeof c?.randomUUID === 'function' ? c.randomUUID() : `member-${++nextRowId}`;
  }
  return entry._id;
}

function memberRow(doc, entry, activeKey, startupFile) {
  const isStartup = startupFile !== null && startupFile === entry.path;
  const row = projMemberRow(doc, {
    entry,
    kind: /\.(json|c64zk)$/i.test(entry.path) ? 'program' : 'file',
    isStartup,
    onStar: () => toggleStartup(entry),
    onRemove: () => removeMember(entry),
    onOpen: () => { _expertProjectOpenFile(entry); },
    outsidePath: memberOutsidePath(entry),
  });
  row.dataset.id = rowId(entry);
  row.setAttribute('role', 'treeitem');
  const isActive = activeKey !== '' && _normFilePath(_projResolveAbsPath(entry.path)) === activeKey;
  row.classList.toggle('is-active', isActive);
  if (isActive) row.setAttribute('aria-current', 'true');
  return row;
}

/** Draws the project's name and its member tree into the project panel. */
export function _expertRenderProjectTree() {
  const nameEl = el('expert-project-name');
  const tree = el('expert-project-tree');
  if (!nameEl || !tree) return;
  const doc = tree.ownerDocument;
  const project = projectState._expertProjectData;
  if (!project) {
    nameEl.textContent = t('projNoProject');
    nameEl.removeAttribute('aria-label');
    nameEl.removeAttribute('title');
    const hint = doc.createElement('div');
    hint.className = 'expert-project-hint';
    hint.textContent = t('projClickToOpen');
    tree.replaceChildren(hint);
    return;
  }
  const shownName = projectShownName(project.name);
  nameEl.replaceChildren();
  if (projectState.modified) nameEl.append(projModifiedMark(doc));
  nameEl.append(doc.createTextNode(shownName));
  if (project._projPath) nameEl.setAttribute('aria-label', project._projPath);
  else nameEl.removeAttribute('aria-label');

  const root = doc.createElement('div');
  root.className = 'expert-project-row expert-project-root';
  const rootName = doc.createElement('span');
  rootName.textContent = shownName;
  root.append(projIcon(doc, 'project'), rootName);
  const files = project.files.filter(isFileEntry);
  const rows = [root];
  if (files.length === 0) {
    const hint = doc.createElement('div');
    hint.className = 'expert-project-hint';
    hint.textContent = t('projAddFileHint');
    rows.push(hint);
  } else {
    const activeKey = _normFilePath(_getActiveTab()?.filePath ?? '');
    for (const entry of files) rows.push(memberRow(doc, entry, activeKey, project.startupFile ?? null));
  }
  tree.replaceChildren(...rows);
}

/** Whether the text editor's project panel is on screen. */
export function isProjectTreeShown() {
  const panel = el('expert-project-panel');
  return textShown() && Boolean(pageState.editorSettings.expertProjectVisible) && Boolean(panel) && !panel.hidden;
}

/** The absolute path of the start-up file when the project names one of its members. */
export function _expertStartupFilePath() {
  const project = projectState._expertProjectData;
  if (!project?.startupFile) return null;
  const entry = project.files.find((f) => isFileEntry(f) && f.path === project.startupFile);
  return entry ? _projResolveAbsPath(entry.path) : null;
}

// Forgets the project (tests start from a fresh page).
resetsWithPage(() => {
  setProject(null);
  opening.clear();
});

/** Wires the project panel's buttons and registers the projects' entry points. */
export function setupProjects(doc = globalThis.document) {
  provide({
    isProjectTreeShown,
    renderProjectTree: _expertRenderProjectTree,
    _expertRenderSymbols,
  });
  const on = (id, fn) => doc.getElementById(id)?.addEventListener('click', () => { fn(); });
  on('expert-project-open-btn', _expertOpenProject);
  on('expert-project-new-btn', _expertNewProject);
  on('expert-project-save-btn', () => _expertSaveProject());
  on('expert-project-add-btn', _expertAddProjMember);
}
