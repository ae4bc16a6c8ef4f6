// The settings dialog: tool paths (VICE, exomizer, RetroDebugger) chosen
// through the host and previewed, the program, snapshot and listing options,
// and the working folders with their three displays.
import { t, tf } from './i18n.js';
import { call } from './hooks.js';
import { pageState, bridgeMethod, toolProblemText, settingBox } from './page-state.js';
import { editorShown, editorOf } from './editors.js';
import { saveUiSettings, applyMemoryOverlayAttribute } from './settings.js';
import { openModal, closeDialog } from './dialogs.js';
import { closeControlMenu } from './menu.js';
import { hostMessage } from './host-messages.js';
import { showViceToast } from './feedback.js';

const el = (id) => globalThis.document?.getElementById(id) ?? null;

/** Tool path as a field shows it: long paths of more than three parts keep their last two. */
export function shortToolPath(path, slashes = false) {
  const text = slashes ? path.replace(/\\/g, '/') : path;
  const parts = text.split('/');
  if (text.length > 50 && parts.length > 3) return `.../${parts.slice(-2).join('/')}`;
  return path;
}

/** Folder as the displays show it: at most 60 characters, keeping as many last parts as fit. */
export function _shortWorkingFolderPath(path) {
  const text = String(path ?? '').replace(/\\/g, '/').replace(/\/+/g, '/');
  if (text.length <= 60) return text;
  const parts = text.split('/').filter((p) => p !== '');
  for (let keep = Math.min(3, parts.length); keep >= 1; keep--) {
    const candidate = `.../${parts.slice(-keep).join('/')}`;
    if (candidate.length <= 60) return candidate;
  }
  return `.../${text.slice(-56)}`;
}

function showToolPath(fieldId, path, placeholderKey, slashes) {
  const field = el(fieldId);
  if (!field) return;
  field.value = path ? shortToolPath(path, slashes) : '';
  field.setAttribute('placeholder', t(placeholderKey));
  // the full path is the field's tooltip
  if (path) field.setAttribute('aria-label', path);
  else field.removeAttribute('aria-label');
  field.removeAttribute('title');
}

function showStatus(id, text) {
  const status = el(id);
  if (!status) return;
  status.textContent = text;
  status.setAttribute('aria-label', text);
}

/** Each preview takes a new path, or shows the current one again (after a language change). */
export function updateVicePathPreview(path = pageState.vicePath) {
  pageState.vicePath = path || '';
  showToolPath('vice-path', pageState.vicePath, 'viceNotConfigured', false);
  // the request to choose VICE stays only while no VICE is chosen; other results stay
  const status = el('emulator-status');
  if (!status) return;
  if (!pageState.vicePath) status.textContent = t('chooseViceStatusPending');
  else if (status.textContent === t('chooseViceStatusPending')) status.textContent = '';
}

// "ready" only while the host has not said why the stored program cannot start
const readyOrProblem = (key, readyKey) =>
  toolProblemText(pageState.toolProblems[key]) ?? tf(readyKey, { path: pageState[key] });

export function updateExomizerPathPreview(path = pageState.exomizerPath) {
  pageState.exomizerPath = path || '';
  showToolPath('exomizer-path', pageState.exomizerPath, 'exomizerNotConfigured', true);
  showStatus('exomizer-status', pageState.exomizerPath
    ? readyOrProblem('exomizerPath', 'exomizerStatusReady') : t('exomizerStatusPending'));
}

export function updateDebuggerPathPreview(path = pageState.debuggerPath) {
  pageState.debuggerPath = path || '';
  showToolPath('debugger-path', pageState.debuggerPath, 'debuggerNotConfiguredPlaceholder', true);
  showStatus('debugger-status', pageState.debuggerPath
    ? readyOrProblem('debuggerPath', 'debuggerStatusReady') : t('debuggerStatusPending'));
}

function showFolder(id, folder) {
  const display = el(id);
  if (!display) return;
  display.textContent = folder ? `${t('workingFolderStatusLabel')}: ${_shortWorkingFolderPath(folder)}` : t('workingFolderStatusPending');
  if (folder) display.setAttribute('aria-label', folder);
  else display.removeAttribute('aria-label');
  display.removeAttribute('title');
}

export function updateWorkingFolderPreview(path = pageState.workingFolder) {
  pageState.workingFolder = path || '';
  showFolder('working-folder-panel', pageState.workingFolder);
  showFolder('expert-working-folder', pageState.workingFolder);
}

export function updateNqWorkingFolderPreview(path = pageState.nqWorkingFolder) {
  pageState.nqWorkingFolder = path || '';
  showFolder('nq-working-folder', pageState.nqWorkingFolder);
}

// The host's answer for a program: its path, and why it cannot start, if so.
async function readTool(method, key) {
  const get = bridgeMethod(method);
  if (!get) return null;
  const answer = await get();
  pageState.toolProblems[key] = answer?.toolProblem ?? null;
  return answer?.[key] ?? '';
}

// Start-up readers (and the settings dialog's opening, so that a program
// deleted since is seen): the host's answer, or empty previews outside the
// desktop application.
export async function loadViceConfig() {
  updateVicePathPreview((await readTool('getViceConfig', 'vicePath')) ?? '');
  call('updateEmulatorStatus');
}

export async function loadExomizerConfig() {
  updateExomizerPathPreview((await readTool('getExomizerConfig', 'exomizerPath')) ?? '');
}

export async function loadDebuggerConfig() {
  const path = await readTool('getDebuggerConfig', 'debuggerPath');
  if (path !== null) updateDebuggerPathPreview(path);
}

export async function loadWorkingFolderConfig() {
  const get = bridgeMethod('getWorkingFolder');
  const answer = get ? await get() : null;
  updateWorkingFolderPreview(answer?.workingFolder ?? '');
  updateNqWorkingFolderPreview(answer?.nqWorkingFolder ?? '');
}

// A program the host refused (it cannot be started) is not taken: the status
// line says which file and why, and the stored one stays.
async function pick(method, key, preview, statusId = null) {
  const choose = bridgeMethod(method);
  if (!choose) return false;
  const answer = await choose();
  if (answer?.toolProblem && statusId) {
    showStatus(statusId, answer.error);
    return 'refused';
  }
  // a choice the host could not keep (a name that is not UTF-8): said, not stored
  if (typeof answer?.error === 'string' && answer.error !== '') {
    if (statusId) showStatus(statusId, hostMessage(answer.error));
    else showViceToast(hostMessage(answer.error), true);
    return 'refused';
  }
  if (!answer || answer.canceled) return true;
  if (key in pageState.toolProblems) pageState.toolProblems[key] = null;
  preview(typeof answer[key] === 'string' ? answer[key] : '');
  return true;
}

export async function chooseViceExecutable() {
  const picked = await pick('chooseViceExecutable', 'vicePath', updateVicePathPreview, 'emulator-status');
  if (!picked) {
    const status = el('emulator-status');
    if (status) status.textContent = t('viceSelectionIsOnlyAvailableInTheElectro');
    return;
  }
  if (picked !== 'refused') call('updateEmulatorStatus');
}

export async function chooseExomizerExecutable() {
  if (!(await pick('chooseExomizerExecutable', 'exomizerPath', updateExomizerPathPreview, 'exomizer-status'))) {
    const status = el('exomizer-status');
    if (status) status.textContent = t('exomizerSelectionIsOnlyAvailableInTheDes');
  }
}

export async function chooseDebuggerExecutable() {
  await pick('chooseDebuggerExecutable', 'debuggerPath', updateDebuggerPathPreview, 'debugger-status');
}

export function chooseWorkingFolder() {
  return pick('chooseWorkingFolder', 'workingFolder', updateWorkingFolderPreview);
}

/** The Orvane folder picker answers under `workingFolder`. */
export async function chooseNqWorkingFolder() {
  const choose = bridgeMethod('chooseNqWorkingFolder');
  if (!choose) {
    editorOf('nq')?.setStatus(() => t('nqWorkingFolderRestartRequired'), true);
    return false;
  }
  try {
    const answer = await choose();
    if (typeof answer?.error === 'string' && answer.error !== '') {
      editorOf('nq')?.setStatus(hostMessage(answer.error), true);
      return true;
    }
    if (!answer || answer.canceled) return true;
    updateNqWorkingFolderPreview(typeof answer.workingFolder === 'string' ? answer.workingFolder : '');
    return true;
  } catch (err) {
    console.error('Orvane working folder selection failed', err);
    const detail = err && typeof err === 'object' ? err.message : err;
    editorOf('nq')?.setStatus(() => (detail ? `${t('nqWorkingFolderFailed')}: ${detail}` : t('nqWorkingFolderFailed')), true);
    return false;
  }
}

/** The menu's working-folder entry: the Orvane folder while the Orvane editor is shown. */
export async function handleSetWorkingFolder() {
  const chosen = editorShown('nq') ? await chooseNqWorkingFolder() : await chooseWorkingFolder();
  if (chosen !== false) closeControlMenu();
}

// the box writes its setting before `onChange` runs with it
function bindToggle(key, onChange) {
  settingBox(key)?.addEventListener('change', () => onChange(pageState[key]));
}

/** Wires the dialog, its pickers and options, and the menu entries that open it. */
export function setupHardwareSettingsDialog() {
  const dialog = el('hardware-settings-dialog');
  el('hardware-settings-btn')?.addEventListener('click', () => {
    openModal(dialog);
    // a program deleted or changed since it was chosen shows as it is now
    loadViceConfig();
    loadExomizerConfig();
    loadDebuggerConfig();
  });
  el('hardware-settings-close')?.addEventListener('click', () => closeDialog(dialog));
  el('set-working-folder')?.addEventListener('click', () => {
    handleSetWorkingFolder();
  });
  el('choose-vice')?.addEventListener('click', () => chooseViceExecutable());
  el('choose-exomizer')?.addEventListener('click', () => chooseExomizerExecutable());
  el('choose-debugger')?.addEventListener('click', () => chooseDebuggerExecutable());

  bindToggle('basicSys', () => {
    call('updateRunHint');
    call('updateOriginPreview');
    editorOf('expert')?.updateOriginInfo();
    call('renderMonitorAndDisasm');
    editorOf('expert')?.renderSidePanes();
    // the listing and the memory map name the addresses the program file will have: they follow at once
    if (!editorShown('expert') && !editorShown('nq')) call('renderAsmOutput');
    saveUiSettings();
  });
  bindToggle('showBasicStub', () => {
    call('renderMonitorAndDisasm');
    editorOf('expert')?.renderSidePanes();
    editorOf('nq')?.renderSidePanes();
    saveUiSettings();
  });
  for (const key of ['blockPaletteSync', 'exomizerEnabled', 'writeDebugSidecars', 'nqAsmSidecar', 'exomizerBorderFlash',
    'autoSnapshotEnabled', 'debuggerJmp', 'debuggerWait', 'debuggerUnpause']) {
    bindToggle(key, () => saveUiSettings());
  }
  for (const key of ['showMacroSource', 'showRegionComments']) {
    bindToggle(key, () => {
      call('renderAsmOutput');
      saveUiSettings();
    });
  }
  bindToggle('showMemoryOverlays', () => {
    applyMemoryOverlayAttribute();
    call('renderProgram');
    saveUiSettings();
  });
  el('global-memory-details')?.addEventListener('toggle', () => saveUiSettings());
}
