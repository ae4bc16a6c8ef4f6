// Orvane sources in tabs and Orvane projects: new, open and save of .nq
// files, the tab that holds a file, and the project (a .proj file listing
// member sources and naming the start-up file that is built and run).
//
// Every name that comes from a file (the project's, a member's, a path)
// enters the page as text, never as markup.
import { t, tf } from '../shell/i18n.js';
import { hostMessage } from '../shell/host-messages.js';
import { pageState, bridgeMethod } from '../shell/page-state.js';
import { editorOf, editorShown } from '../shell/editors.js';
import { doc as live, setProgram, setUserMacros } from '../model/state.js';
import { makeDefaultOrgBlock } from '../model/blocks.js';
import {
  tabsState, _getActiveTab, _tabCreate, _tabActivate, _tabSaveCurrent, _tabNew, renderTabBar, updateWindowTitle, tabDisplayName,
} from '../docs/tabs.js';
import { _normFilePath, memberOutsidePath, realFolderOf, realPathOf } from '../docs/projects.js';
import { editorLimitText } from '../docs/editor-limits.js';
import { projIcon, projMemberRow, projModifiedMark } from '../docs/project-icons.js';
import { _showConfirm } from '../docs/confirm.js';
import {
  _nqGetText, _nqSetText, setEditorFile, _nqGetFilePath, _nqSetDirty, _nqIsDirty, _nqSetBreakpointLines, _nqRefreshEditor,
  _nqFocus,
} from './editor-view.js';
import { _nqSetBuildReady, _nqClearLastResult } from './output.js';
import { _historyResetCurrent } from '../docs/history.js';
import { _nqSetStatus } from './panel.js';

/** The text an empty Orvane editor starts with. */
export const ORVANE_STARTER_TEXT = ['color bg 0', 'color border 0', '', 'print "HELLO FROM ORVANE"'].join('\n');

/** The name of a project that has not been saved yet; the first save names it after its file. */
export const NQ_NEW_PROJECT = 'New Orvane project';

/** The project's name as shown: a new project's in the interface language until it is saved. */
export const nqProjectShownName = (name) => (name === NQ_NEW_PROJECT ? t('nqNewProjectName') : String(name ?? ''));

export const nqProjectState = {
  /** @type {{name: string, files: {type: 'file', name: string, path: string}[], startupFile: string | null, _projPath: string | null} | null} */
  data: null,
  /** whether the project changed (members, start-up file) since it was last opened or saved */
  modified: false,
};

function setProject(project) {
  nqProjectState.data = project;
  nqProjectState.modified = false;
}

function markProjectModified() {
  nqProjectState.modified = true;
  _nqRenderProjectFiles();
}

/** The shown name of the project while it has unsaved changes, else null. */
export const nqUnsavedProjectName = () => (nqProjectState.data && nqProjectState.modified ? nqProjectShownName(nqProjectState.data.name) : null);

// Whether the project's unsaved changes may be dropped: asks when there are some.
async function mayDropProject() {
  const name = nqUnsavedProjectName();
  return name === null || _showConfirm(tf('projUnsavedConfirm', { name }));
}

const byId = (id) => globalThis.document?.getElementById(id) ?? null;
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const str = (v) => (typeof v === 'string' ? v : '');
const errorText = (err) => (typeof err === 'string' ? err : err?.message ? String(err.message) : '');
const status = (text, error = false) => _nqSetStatus(text, error);
const slashes = (path) => String(path ?? '').replace(/\\/g, '/');

/** The last component of a path: after its last slash or backslash. */
export const nqFileName = (path) => String(path ?? '').split(/[\\/]/).pop();

/** Whether two paths name one file: slashes of either kind alike, letter case kept (Linux tells "Game.nq" from "game.nq"). */
export const nqSamePath = (a, b) => _normFilePath(a) !== '' && _normFilePath(a) === _normFilePath(b);

// the Orvane source file a tab holds; a program or assembly file of the tab is none
const tabPath = (tab) => tab?.nqFilePath || '';

/** The open tab that holds a file, or null. */
export const nqTabOfPath = (path) => tabsState.tabs.find((tab) => nqSamePath(tabPath(tab), path)) ?? null;

/**
 * Points the editor at a file ('' for none). The active tab in the Orvane
 * editor takes it as its source file and is named after it. With none, a tab
 * that held a source file goes back to its untitled name; a tab opened from
 * another kind of file (a program) keeps that file and name.
 */
export function _nqSetFile(path) {
  const text = String(path ?? '');
  setEditorFile(text);
  const tab = _getActiveTab();
  if (tab && editorShown('nq')) {
    const source = tab.nqFilePath;
    tab.nqFilePath = text;
    if (text) Object.assign(tab, { filePath: text, name: nqFileName(text) });
    else if (source && (!tab.filePath || nqSamePath(tab.filePath, source))) {
      Object.assign(tab, { filePath: null, name: tab._untitledName || tab.name });
    }
    renderTabBar();
  }
  _nqRenderProjectFiles();
}

// ---------- paths of a project ----------

const isAbsolute = (path) => path.startsWith('/') || /^[A-Za-z]:[\\/]/.test(path);

// the folder of the project file with "/" separators, '' when it has none
function projectFolder(projPath = nqProjectState.data?._projPath) {
  const path = slashes(projPath);
  const cut = path.lastIndexOf('/');
  return cut > 0 ? path.slice(0, cut) : cut === 0 ? '/' : '';
}

/** A member path as a full path: relative paths lie in the project file's folder. */
export function _nqResolveProjectPath(path, projPath = nqProjectState.data?._projPath) {
  const text = String(path ?? '');
  if (text === '' || isAbsolute(text)) return text;
  const folder = projectFolder(projPath);
  if (!folder) return text;
  return `${folder === '/' ? '' : folder}/${text}`;
}

/** A path as the project stores it: relative when it lies in the project file's folder, else whole; always with "/". */
export function _nqProjectRelativePath(path, projPath = nqProjectState.data?._projPath) {
  const text = slashes(path);
  const folder = projectFolder(projPath);
  if (folder) {
    const prefix = folder === '/' ? '/' : `${folder}/`;
    if (text.startsWith(prefix) && text.length > prefix.length) return text.slice(prefix.length);
  }
  return text;
}

// ---------- the .proj text ----------

const isNqEntry = (entry) => isRecord(entry) && (entry.type === undefined || entry.type === 'file')
  && /\.nq$/i.test(str(entry.path) || str(entry.name));

/**
 * The project record of a parsed .proj file: the Orvane sources among its
 * entries (other kinds are left out), its name or "Orvane", its start-up path.
 */
export function nqReadProject(parsed, projPath, realFolder = '') {
  const data = isRecord(parsed) ? parsed : {};
  const files = (Array.isArray(data.files) ? data.files : []).filter(isNqEntry).map((entry) => {
    const path = str(entry.path) || str(entry.name);
    return { type: 'file', name: str(entry.name) || nqFileName(path), path, ...(str(entry.path) ? realPathOf(entry) : {}) };
  });
  return {
    name: str(data.name) || 'Orvane',
    files,
    startupFile: typeof data.startupFile === 'string' && data.startupFile !== '' ? data.startupFile : null,
    _projPath: projPath || null,
    _realFolder: { of: projPath || null, path: str(realFolder) },
  };
}

/** The .proj text: `app`, `name`, `files` and `startupFile`, in that order, indented by two spaces. */
export function nqProjectText(project) {
  const files = project.files.map((f) => ({ type: 'file', name: str(f.name), path: str(f.path) }));
  return JSON.stringify({ app: 'orvane', name: str(project.name), files, startupFile: project.startupFile ?? null }, null, 2);
}

// ---------- the tab of a file ----------

/**
 * Opens a source in a tab: the tab that already holds the file is shown,
 * else a new Orvane tab takes the text. Returns the tab.
 */
export function _nqCreateFileTab(path, content) {
  const open = path ? nqTabOfPath(path) : null;
  if (open) {
    if (open.id !== tabsState.activeTabId) _tabActivate(open.id);
    else if (!editorShown('nq')) editorOf('nq')?.show();
    _nqRenderProjectFiles();
    return open;
  }
  _tabSaveCurrent();
  const name = nqFileName(path) || 'program.nq';
  const tab = _tabCreate(name);
  Object.assign(tab, {
    editorMode: 'nq', nqText: String(content ?? ''), nqFilePath: path, filePath: path || null, program: [makeDefaultOrgBlock()],
  });
  tabsState.tabs.push(tab);
  tabsState.activeTabId = tab.id;
  setProgram(JSON.parse(JSON.stringify(tab.program)));
  setUserMacros(new Map());
  live.selectedBlockId = null;
  if (!editorShown('nq')) editorOf('nq')?.show();
  _nqSetBreakpointLines([]);
  _nqSetText(tab.nqText);
  _nqSetFile(path);
  _nqSetDirty(false);
  updateWindowTitle(name);
  renderTabBar();
  _historyResetCurrent();
  _nqFocus();
  return tab;
}

// ---------- editor actions ----------

/** Whether a tab's Orvane source changed since it was last saved or loaded: the editor's mark while it shows the tab. */
export function nqSourceModified(tab) {
  const shown = tab.id === tabsState.activeTabId && editorShown('nq') === true;
  return shown ? _nqIsDirty() : Boolean(tab.nqDirty);
}

/** New: an empty Orvane tab. */
export function _nqNew() {
  _tabNew();
  _nqSetBuildReady();
  status(() => t('nqNewSource'));
  _nqRefreshEditor();
  _nqFocus();
}

/** A host call whose rejection (a plain text) reads as a failed answer. */
export async function nqAsk(method, ...args) {
  try {
    return await method(...args);
  } catch (err) {
    return { ok: false, error: errorText(err) };
  }
}

/** Open: a chosen .nq file in a tab; with `addToProject` also a member of the project (a new one when none is open). */
export async function _nqOpen(addToProject = false) {
  const choose = bridgeMethod('chooseNqFile');
  if (!choose) return;
  const result = await nqAsk(choose, pageState.nqWorkingFolder || '', t('nqFileType'));
  if (!isRecord(result) || result.canceled) return;
  if (!result.ok) {
    status(() => hostMessage(str(result.error)) || t('nqOpenFailed'), true);
    return;
  }
  const path = str(result.filePath);
  _nqCreateFileTab(path, str(result.content));
  if (addToProject) {
    if (!nqProjectState.data) setProject({ name: NQ_NEW_PROJECT, files: [], startupFile: null, _projPath: null });
    _nqAddProjectFile(path);
  }
  status(() => t('nqLoaded'));
  _nqRefreshEditor();
  renderTabBar();
  _nqRenderProjectFiles();
  _nqFocus();
}

/**
 * What the save dialog proposes: the source's own file, else its tab's name
 * as the tab shows it (an untitled tab's in the interface language) as a .nq
 * file (in the Orvane folder, the host's choice for a bare name).
 */
export function nqProposedPath(filePath, tab) {
  if (/\.nq$/i.test(String(filePath ?? ''))) return String(filePath);
  const name = tabDisplayName(tab).trim().replace(/\.[^./\\]+$/, '') || 'program';
  return `${nqFileName(name)}.nq`;
}

/** Save: to the editor's file, or to one the user picks (`ask`, or a source never saved). Resolves whether it was written. */
export async function _nqSave(ask = false) {
  const save = bridgeMethod('saveNqFile');
  if (!save) return false;
  const text = _nqGetText();
  const before = _nqGetFilePath();
  const tab = _getActiveTab();
  const result = await nqAsk(save, ask ? '' : before, text, nqProposedPath(before, tab), t('nqFileType'));
  if (!isRecord(result) || result.canceled) return false;
  if (!result.ok) {
    status(() => hostMessage(str(result.error)) || t('nqSaveFailed'), true);
    return false;
  }
  // the user may have gone to another tab meanwhile: the saved tab keeps the file, and an edit
  // made while the file was written stays in the tab, unsaved
  if (tab && tab !== _getActiveTab()) {
    Object.assign(tab, { nqFilePath: str(result.filePath) || before, filePath: str(result.filePath) || before || null });
    tab.name = nqFileName(tab.nqFilePath) || tab.name;
    if (tab.nqText === text) tab.nqDirty = false;
    renderTabBar();
    return true;
  }
  _nqSetFile(str(result.filePath) || before);
  if (_nqGetText() === text) {
    _nqSetDirty(false);
    if (tab) {
      tab.nqText = text;
      tab.nqDirty = false;
    }
  }
  renderTabBar();
  _nqRenderProjectFiles();
  status(() => t('nqSaved'));
  return true;
}

// ---------- the project ----------

/** Adds a file to the project unless a member already names it; the panel is redrawn either way. */
export function _nqAddProjectFile(path) {
  const project = nqProjectState.data;
  if (project && path) {
    const known = project.files.some((f) => nqSamePath(_nqResolveProjectPath(f.path), path));
    if (!known) {
      project.files.push({ type: 'file', name: nqFileName(path), path: _nqProjectRelativePath(path) });
      nqProjectState.modified = true;
    }
  }
  _nqRenderProjectFiles();
}

/**
 * Opens a member in a tab (the one holding it when open); returns the tab, or null when it cannot be
 * read, after handing why to `report` (the status line unless the caller tells it itself).
 */
export async function _nqOpenProjectFile(entry, report = (text) => status(text, true)) {
  if (!isRecord(entry)) return null;
  const path = _nqResolveProjectPath(entry.path);
  const open = nqTabOfPath(path);
  if (open) return _nqCreateFileTab(path, open.nqText);
  const read = bridgeMethod('readTextFile');
  // over the editor's limit the host refuses it before reading it
  const result = read ? await nqAsk(read, path, true) : null;
  if (!isRecord(result) || !result.ok || typeof result.content !== 'string') {
    report(hostMessage(isRecord(result) ? str(result.error) : '') || t('nqProjectFileOpenFailed'));
    return null;
  }
  const tooLarge = editorLimitText(result.content);
  if (tooLarge) {
    report(tooLarge);
    return null;
  }
  return _nqCreateFileTab(path, result.content);
}

/** Open project: the chosen .proj becomes the project; its start-up member opens in a tab. No tab is closed. */
export async function _nqOpenProject() {
  const open = bridgeMethod('openProjFile');
  if (!open || !(await mayDropProject())) return;
  const result = await nqAsk(open, pageState.nqWorkingFolder || '');
  if (!isRecord(result) || result.canceled) return;
  if (!result.ok) {
    status(() => hostMessage(str(result.error)) || t('nqProjectOpenFailed'), true);
    return;
  }
  const project = nqReadProject(result.project, str(result.filePath), str(result.realFolder));
  setProject(project);
  tabsState.nqStartupTabId = null;
  _nqRenderProjectFiles();
  const startup = project.startupFile === null ? null : project.files.find((f) => f.path === project.startupFile);
  const opened = () => `${t('nqProjectOpened')}: ${nqProjectShownName(project.name)}`;
  // a start-up file outside the project's folder waits for the user's click on it
  const outside = startup ? memberOutsidePath(startup, project._projPath, realFolderOf(project)) : null;
  let failed = null;
  if (startup && outside === null) {
    const tab = await _nqOpenProjectFile(startup, (text) => { failed = text; });
    tabsState.nqStartupTabId = tab ? tab.id : null;
    _nqRenderProjectFiles();
  }
  if (outside !== null) status(() => `${opened()}. ${tf('projStartupOutside', { name: str(startup.name), path: outside })}`, true);
  else if (failed !== null) status(() => `${opened()}. ${tf('projStartupNotOpened', { name: str(startup.name), error: failed })}`, true);
  else status(opened);
}

/** New project: an empty one, saved at once (which asks for its file). */
export async function _nqNewProject() {
  if (!(await mayDropProject())) return false;
  setProject({ name: NQ_NEW_PROJECT, files: [], startupFile: null, _projPath: null });
  tabsState.nqStartupTabId = null;
  _nqRenderProjectFiles();
  return _nqSaveProject();
}

async function writeProject(save, path, text) {
  const result = await nqAsk(save, path, text, pageState.nqWorkingFolder || '');
  if (!isRecord(result) || result.canceled) return { canceled: true };
  if (!result.ok) {
    status(() => hostMessage(str(result.error)) || t('nqProjectSaveFailed'), true);
    return { failed: true };
  }
  return { path: str(result.filePath) || path };
}

/**
 * Save project: to its file, or, for a new one, to a file the user picks.
 * The member paths are then relative to the new file's folder, and a new
 * project is written once more with them and its new name. Resolves whether
 * the project was written.
 */
export async function _nqSaveProject() {
  if (!nqProjectState.data) return _nqNewProject();
  const project = nqProjectState.data;
  const save = bridgeMethod('saveProjFile');
  if (!save) return false;
  const isNew = !project._projPath;
  const first = await writeProject(save, project._projPath || '', nqProjectText(project));
  if (!first.path || nqProjectState.data !== project) return false;
  const oldProj = project._projPath;
  const wasStartup = project.files.find((f) => f.path === project.startupFile) ?? null;
  for (const entry of project.files) {
    entry.path = _nqProjectRelativePath(_nqResolveProjectPath(entry.path, oldProj), first.path);
  }
  if (wasStartup) project.startupFile = wasStartup.path;
  project._projPath = first.path;
  if (project.name === NQ_NEW_PROJECT) project.name = nqFileName(first.path).replace(/\.proj$/i, '');
  if (isNew) {
    const second = await writeProject(save, first.path, nqProjectText(project));
    if (!second.path) return false;
  }
  if (nqProjectState.data === project) nqProjectState.modified = false;
  _nqRenderProjectFiles();
  status(() => t('nqProjectSaved'));
  return true;
}

export const _nqHasProject = () => nqProjectState.data !== null;

/** Whether a tab belongs to the project: its start-up tab, or a tab holding one of its members. */
export function nqIsProjectTab(tab) {
  const project = nqProjectState.data;
  if (!project || !tab) return false;
  if (tab.id === tabsState.nqStartupTabId) return true;
  const path = tabPath(tab);
  return path !== '' && project.files.some((entry) => nqSamePath(_nqResolveProjectPath(entry.path), path));
}

/** Forgets the project (closing it); the last build goes with it. */
export function _nqResetProject() {
  setProject(null);
  tabsState.nqStartupTabId = null;
  _nqClearLastResult();
  _nqSetBuildReady();
}

// ---------- the panel ----------

function setStartup(entry) {
  const project = nqProjectState.data;
  if (project.startupFile === entry.path) {
    project.startupFile = null;
    tabsState.nqStartupTabId = null;
  } else {
    project.startupFile = entry.path;
    tabsState.nqStartupTabId = nqTabOfPath(_nqResolveProjectPath(entry.path))?.id ?? null;
  }
  markProjectModified();
}

function removeEntry(entry) {
  const project = nqProjectState.data;
  project.files = project.files.filter((f) => f !== entry);
  if (project.startupFile === entry.path) {
    project.startupFile = null;
    tabsState.nqStartupTabId = null;
  }
  markProjectModified();
}

function entryRow(doc, entry, startupFile) {
  const tab = nqTabOfPath(_nqResolveProjectPath(entry.path));
  const row = projMemberRow(doc, {
    entry,
    className: 'nq-project-file',
    isStartup: startupFile !== null && entry.path === startupFile,
    onStar: () => setStartup(entry),
    onRemove: () => removeEntry(entry),
    onOpen: () => {
      const open = nqTabOfPath(_nqResolveProjectPath(entry.path));
      if (open) _nqCreateFileTab(tabPath(open), open.nqText);
      else _nqOpenProjectFile(entry);
    },
    outsidePath: memberOutsidePath(entry, nqProjectState.data?._projPath, realFolderOf(nqProjectState.data)),
  });
  row.classList.toggle('is-active', Boolean(tab) && tab.id === tabsState.activeTabId);
  if (tab && nqSourceModified(tab)) {
    const dot = doc.createElement('span');
    dot.className = 'nq-project-dirty';
    dot.textContent = ' •';
    row.querySelector('.expert-project-file-name').append(dot);
  }
  return row;
}

/** Draws the project's name and its members into the project view. */
export function _nqRenderProjectFiles() {
  const header = byId('nq-project-name');
  const list = byId('nq-project-files');
  if (!header || !list) return;
  const doc = list.ownerDocument;
  const project = nqProjectState.data;
  header.textContent = project ? nqProjectShownName(project.name) : t('projNoProject');
  if (project && nqProjectState.modified) header.prepend(projModifiedMark(doc));
  header.setAttribute('aria-label', project?._projPath || t('nqNoProjectTooltip'));
  const hint = (text) => {
    const el = doc.createElement('div');
    el.className = 'expert-project-hint';
    el.textContent = text;
    return el;
  };
  if (!project) {
    list.replaceChildren(hint(t('projClickToOpen')));
    return;
  }
  const root = doc.createElement('div');
  root.className = 'expert-project-row expert-project-root';
  const rootName = doc.createElement('span');
  rootName.textContent = project.name ? nqProjectShownName(project.name) : 'Orvane';
  root.append(projIcon(doc, 'project'), rootName);
  const rows = [root];
  if (project.files.length === 0) rows.push(hint(t('nqNoFiles')));
  for (const entry of project.files) rows.push(entryRow(doc, entry, project.startupFile));
  list.replaceChildren(...rows);
}

/** Binds the toolbar's file buttons and the project view's buttons; once, at start-up. */
export function setupOrvaneFiles(page = globalThis.document) {
  // an empty editor shows the program a new source starts from
  const field = page?.getElementById('nq-editor');
  if (field) field.placeholder = ORVANE_STARTER_TEXT;
  const on = (id, fn) => page?.getElementById(id)?.addEventListener('click', () => { fn(); });
  on('nq-new-btn', _nqNew);
  on('nq-open-btn', () => _nqOpen(false));
  on('nq-save-btn', () => _nqSave(false));
  on('nq-save-as-btn', () => _nqSave(true));
  on('nq-project-open-btn', _nqOpenProject);
  on('nq-project-new-btn', _nqNewProject);
  on('nq-project-save-btn', _nqSaveProject);
  on('nq-project-add-btn', () => _nqOpen(true));
}
