// The D64 export dialog: the disk and program names and the extra files that
// go onto a disk image with the program. One dialog, one confirm: it saves
// the image (Build D64), runs it in VICE or on C64 Ultimate hardware, as the
// opener chose. The extras and the names outlive the dialog; the last
// confirmed settings are remembered in local storage.
import { call } from '../shell/hooks.js';
import { t, tf } from '../shell/i18n.js';
import { hostMessage } from '../shell/host-messages.js';
import { bridgeMethod, resetsWithPage, pageChoice } from '../shell/page-state.js';
import { editorOf, editorShown } from '../shell/editors.js';
import {
  showViceToast, showCompileErrorDialog, showWorkProgress, hideWorkProgress, completeWorkProgress, workProgress,
} from '../shell/feedback.js';
import { openModal, closeDialog } from '../shell/dialogs.js';
import { tabsState, tabDisplayName } from '../docs/tabs.js';
import { buildRunPrgForCurrentMode } from './run-program.js';
import { lastPathElement } from './save-files.js';
import { d64ExportState } from './d64-state.js';
import {
  D64_SETTINGS_KEY, D64_MAX_EXTRAS, filterExtraName, filterHexField, parseHexAddress, diskNameFromSample,
  directoryName, resolveSourcePath, readStoredD64Settings, storedExtra, extraNameFromFile, crunchRequest,
  needsVicePath,
} from './d64-fields.js';

const el = (id) => globalThis.document?.getElementById(id) ?? null;
// local storage keys of the device address and password the settings dialog keeps
export const ULTIMATE_HOST_KEY = 'ultimateHost';
export const ULTIMATE_PASSWORD_KEY = 'ultimatePassword';
const dialog = () => el('d64-export-dialog');
const storage = () => {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
};

// Set while a confirm waits for the host: the buttons are disabled, and
// Escape does not close the dialog under the running call.
let _d64Busy = false;

function setStatus(text) {
  const status = el('emulator-status');
  if (status) status.textContent = text;
}

function showError(text) {
  const line = el('d64-export-error');
  if (!line) return;
  line.textContent = hostMessage(text);
  line.hidden = !text;
}

const confirmKey = (mode) => (mode === 'ultimate' ? 'runOnUltimate' : mode === true ? 'runViaD64Confirm' : 'd64ExportConfirm');

function setButtons(enabled) {
  for (const id of ['d64-export-confirm', 'd64-export-cancel']) {
    const button = el(id);
    if (button) button.disabled = !enabled;
  }
}

async function ask(method, payload) {
  try {
    return await method(payload);
  } catch (err) {
    return { ok: false, error: typeof err === 'string' ? err : err?.message };
  }
}

const activeTab = () => tabsState.tabs.find((tab) => tab.id === tabsState.activeTabId) ?? null;

// the active document's name without its folder and extension: its file's, else its tab's as shown
function documentStem(tab) {
  const path = tab.nqFilePath || tab.filePath || tabDisplayName(tab) || '';
  return lastPathElement(String(path)).replace(/\.[^.]*$/, '');
}

/**
 * The disk name the active document suggests (its file's or its tab's name),
 * or, with no tab, the selected sample's; "DISK" when nothing is left.
 */
export function defaultDiskName() {
  const tab = activeTab();
  if (tab) return diskNameFromSample(documentStem(tab));
  return diskNameFromSample(pageChoice('sample'));
}

/** What the remembered names are kept for: the active document's file, else its tab's name. */
function documentKey() {
  const tab = activeTab();
  return tab ? String(tab.nqFilePath || tab.filePath || tab.name || '') : '';
}

/** Ties the state's names to the active document. */
export function d64NamesForActiveDocument() {
  d64ExportState.namesTabId = tabsState.activeTabId ?? null;
}

// Whether the state's names are the active document's: names tied to another tab are not offered.
function namesBelongHere(state) {
  return state.namesTabId === null || state.namesTabId === undefined || state.namesTabId === tabsState.activeTabId;
}

/**
 * Reads the bytes of stored extras (through the host) and keeps those that
 * could be read, in order; the rest are dropped without a message.
 * @returns {Promise<object[]>}
 */
export async function d64LoadSavedExtras(savedExtras, baseDir = '') {
  const readBinFile = bridgeMethod('readBinFile');
  if (!readBinFile || !Array.isArray(savedExtras)) return [];
  const out = [];
  for (const saved of savedExtras.slice(0, D64_MAX_EXTRAS)) {
    if (!saved || typeof saved !== 'object' || typeof saved.sourcePath !== 'string' || !saved.sourcePath) continue;
    const path = resolveSourcePath(saved.sourcePath, typeof baseDir === 'string' ? baseDir : '');
    const answer = await ask(readBinFile, path);
    if (!answer?.ok || !Array.isArray(answer.bytes)) continue;
    const kept = storedExtra(saved);
    out.push({ ...kept, name: filterExtraName(kept.name), sourcePath: path, bytes: answer.bytes });
  }
  return out;
}

/**
 * Remembers the names and writes the dialog's settings (extras without bytes)
 * to local storage. The document's own name is remembered too: a name left
 * as it follows the document when it is saved under another name.
 */
export function d64SaveSettings(diskName, progName) {
  d64ExportState.diskName = diskName;
  d64ExportState.progName = progName;
  d64ExportState.namesOwn = defaultDiskName();
  d64NamesForActiveDocument();
  const record = { diskName, progName, extras: d64ExportState.extras.map(storedExtra) };
  if (activeTab()) record.document = documentKey();
  try {
    storage()?.setItem(D64_SETTINGS_KEY, JSON.stringify(record));
  } catch {
    // a full or refused storage only loses the remembered settings
  }
}

function storedSettings() {
  try {
    return readStoredD64Settings(storage()?.getItem(D64_SETTINGS_KEY));
  } catch {
    return null;
  }
}

function fieldRow(doc, extra, cls, { maxLength, placeholderKey, titleKey, filter, key }) {
  const input = doc.createElement('input');
  input.type = 'text';
  input.className = cls;
  input.maxLength = maxLength;
  input.spellcheck = false;
  input.placeholder = t(placeholderKey);
  if (titleKey) input.title = t(titleKey);
  input.value = extra[key] ?? '';
  input.addEventListener('input', () => {
    extra[key] = filter(input.value);
    if (input.value !== extra[key]) input.value = extra[key];
  });
  return input;
}

/** Draws one row per extra file; every value goes in as a property, never as markup. */
export function renderD64ExtraFiles() {
  const list = el('d64-export-extras-list');
  if (!list) return;
  const doc = list.ownerDocument;
  const rows = d64ExportState.extras.map((extra) => {
    const row = doc.createElement('div');
    row.className = 'd64-extra-row';
    const fields = doc.createElement('div');
    fields.className = 'd64-extra-fields';
    const name = fieldRow(doc, extra, 'd64-extra-name',
      { maxLength: 16, placeholderKey: 'd64ExtraNamePlaceholder', filter: filterExtraName, key: 'name' });
    const addr = fieldRow(doc, extra, 'd64-extra-addr',
      { maxLength: 5, placeholderKey: 'd64ExtraAddrPlaceholder', titleKey: 'd64ExtraAddrTooltip', filter: filterHexField, key: 'loadAddress' });
    const decomp = fieldRow(doc, extra, 'd64-extra-decomp',
      { maxLength: 5, placeholderKey: 'd64ExtraDecompPlaceholder', titleKey: 'd64ExtraDecompTooltip', filter: filterHexField, key: 'decompressAddress' });
    const crunchLabel = doc.createElement('label');
    crunchLabel.className = 'd64-extra-crunch-label';
    crunchLabel.title = t('d64ExtraCrunchTooltip');
    const crunch = doc.createElement('input');
    crunch.type = 'checkbox';
    crunch.className = 'd64-extra-crunch';
    crunch.checked = extra.crunch === true;
    crunch.addEventListener('change', () => { extra.crunch = crunch.checked; });
    crunchLabel.append(crunch, doc.createTextNode('Exomizer'));
    const remove = doc.createElement('button');
    remove.type = 'button';
    remove.className = 'icon-btn d64-extra-remove';
    remove.title = t('d64ExtraRemove');
    remove.setAttribute('aria-label', t('d64ExtraRemove'));
    remove.textContent = '✕';
    remove.addEventListener('click', () => {
      const at = d64ExportState.extras.indexOf(extra);
      if (at >= 0) d64ExportState.extras.splice(at, 1);
      renderD64ExtraFiles();
    });
    fields.append(name, addr, decomp, crunchLabel, remove);
    const source = doc.createElement('input');
    source.type = 'text';
    source.className = 'd64-extra-source';
    source.readOnly = true;
    source.tabIndex = -1;
    source.value = extra.sourcePath ?? '';
    source.title = extra.sourcePath ?? '';
    row.append(fields, source);
    return row;
  });
  list.replaceChildren(...rows);
}

/** The "+" button: a file from the binary picker joins the extras, without a load address. */
export async function pickD64ExtraFile() {
  const choose = bridgeMethod('chooseIncBinFile');
  if (!choose) return;
  let answer;
  try {
    answer = await choose();
  } catch (err) {
    answer = { ok: false, error: typeof err === 'string' ? err : err?.message };
  }
  if (!answer || answer.canceled) return;
  if (!Array.isArray(answer.bytes)) {
    // a file the host could not read says so instead of doing nothing
    if (answer.error) showError(String(answer.error));
    return;
  }
  const path = typeof answer.filePath === 'string' ? answer.filePath : '';
  const fileName = typeof answer.fileName === 'string' && answer.fileName ? answer.fileName : path;
  d64ExportState.extras.push({
    name: extraNameFromFile(fileName),
    sourcePath: path || (typeof answer.fileName === 'string' ? answer.fileName : ''),
    bytes: answer.bytes,
    loadAddress: '',
    decompressAddress: '',
    crunch: false,
  });
  showError('');
  renderD64ExtraFiles();
}

// Fills the names and the extras for an opening, and opens the dialog: the
// same for Build D64 and both runs through a disk image.
async function showD64ExportDialog() {
  const state = d64ExportState;
  const own = namesBelongHere(state);
  // a name that was the document's own then is its own now
  const chosen = (name) => (own && name !== state.namesOwn ? name : '');
  const stateDisk = chosen(state.diskName);
  const stateProg = chosen(state.progName);
  let diskName = stateDisk || defaultDiskName();
  let progName = stateProg || defaultDiskName();
  if (state.extras.length === 0) {
    if (Array.isArray(state._pendingExtras) && state._pendingExtras.length > 0) {
      const pending = state._pendingExtras;
      const baseDir = state._pendingExtrasBaseDir;
      state._pendingExtras = null;
      state._pendingExtrasBaseDir = '';
      state.extras = await d64LoadSavedExtras(pending, baseDir);
    } else {
      const saved = storedSettings();
      if (saved) {
        // remembered names are offered again to the document they were confirmed for only
        const sameDocument = saved.document === null ? activeTab() === null : saved.document === documentKey();
        if (sameDocument && !stateDisk && saved.diskName) diskName = saved.diskName;
        if (sameDocument && !stateProg && saved.progName) progName = saved.progName;
        if (saved.extras.length > 0) state.extras = await d64LoadSavedExtras(saved.extras);
      }
    }
  }
  const disk = el('d64-export-diskname');
  const prog = el('d64-export-progname');
  if (disk) disk.value = diskName;
  if (prog) prog.value = progName;
  showError('');
  const confirm = el('d64-export-confirm');
  if (confirm) confirm.textContent = t(confirmKey(state.runMode));
  const title = el('d64-export-title');
  if (title) title.textContent = t(state.runMode === false ? 'd64ExportTitle' : 'runD64Title');
  renderD64ExtraFiles();
  openModal(dialog());
}

/**
 * Opens the dialog for the program `prgBytes` (its load address first):
 * `runMode` false saves the image, true runs it in VICE, "ultimate" on C64
 * Ultimate hardware. The runs through a disk image open it the same way.
 */
export async function openD64ExportDialog(prgBytes, sidecars = null, runMode = false) {
  d64ExportState.prgBytes = prgBytes;
  d64ExportState.sidecars = sidecars ?? null;
  d64ExportState.runMode = runMode === 'ultimate' ? 'ultimate' : runMode === true;
  await showD64ExportDialog();
}

// the dialog closed, however: nothing of this opening stays
function dialogClosed() {
  d64ExportState.prgBytes = null;
  d64ExportState.runMode = false;
  const confirm = el('d64-export-confirm');
  if (confirm) confirm.textContent = t('d64ExportConfirm');
  const title = el('d64-export-title');
  if (title) title.textContent = t('d64ExportTitle');
}

function closeD64ExportDialog() {
  closeDialog(dialog());
  dialogClosed();
}

const trimmedOr = (id, fallback) => String(el(id)?.value ?? '').trim() || fallback;

// The files for the disk, program first, or the text that stops the export.
function diskFiles(progName) {
  const files = [{ name: progName, bytes: d64ExportState.prgBytes, loadAddress: null }];
  const taken = new Set([directoryName(progName)]);
  for (const extra of d64ExportState.extras) {
    const name = String(extra.name ?? '');
    if (!name.trim()) return { error: t('d64ErrorEmptyName') };
    const loadAddress = parseHexAddress(extra.loadAddress);
    if (Number.isNaN(loadAddress)) return { error: tf('d64ErrorBadAddr', { name }) };
    if (extra.crunch === true && loadAddress === null) return { error: tf('d64ErrorCrunchNeedsAddr', { name }) };
    const lower = name.toLowerCase();
    // two files of one directory name: only the first could ever be loaded
    const dirName = directoryName(lower);
    if (taken.has(dirName)) return { error: tf('d64ErrorDuplicateName', { name: lower }) };
    taken.add(dirName);
    files.push({
      name: lower,
      bytes: extra.bytes ?? [],
      loadAddress,
      crunch: extra.crunch === true,
      decompressAddress: String(extra.decompressAddress ?? '').trim(),
    });
  }
  return { files };
}

const isOpen = (d) => Boolean(d && (d.open || d.hasAttribute?.('open')));
const nextFrame = () => new Promise((resolve) => {
  (globalThis.requestAnimationFrame ?? ((cb) => setTimeout(cb, 16)))(() => resolve());
});

// Packs the extras that ask for it, in order; the text of the first failure, or null.
async function crunchExtras(files) {
  for (const file of files) {
    if (!file.crunch) continue;
    const { command, payload } = crunchRequest(file);
    const method = bridgeMethod(command);
    const answer = method ? await ask(method, payload) : null;
    if (!answer?.ok || !Array.isArray(answer.bytes)) return `${file.name}: ${answer?.error || t('exomizerLaunchFailed')}`;
    // the packed file carries its own header
    file.bytes = answer.bytes;
    file.loadAddress = null;
  }
  return null;
}

function ultimateSetting(fieldId, storageKey) {
  const field = String(el(fieldId)?.value ?? '').trim();
  if (field) return field;
  try {
    return String(storage()?.getItem(storageKey) ?? '').trim();
  } catch {
    return '';
  }
}

/**
 * The C64 Ultimate device to send to: the settings dialog's fields, else the
 * remembered values, trimmed; `password` null when there is none.
 */
export function ultimateTarget() {
  return {
    host: ultimateSetting('ultimate-host', ULTIMATE_HOST_KEY),
    password: ultimateSetting('ultimate-password', ULTIMATE_PASSWORD_KEY) || null,
  };
}

const hostFiles = (files) => files.map((f) => ({ name: f.name, bytes: Array.from(f.bytes), loadAddress: f.loadAddress }));

// The host call of the dialog's mode; null when the mode cannot be sent.
function sendToHost(runMode, diskName, files) {
  if (runMode === 'ultimate') {
    const { host, password } = ultimateTarget();
    if (!host) return { refused: t('ultimateNotConfigured') };
    const method = bridgeMethod('runD64OnUltimate');
    if (!method) return { answer: Promise.resolve({ ok: false, error: t('runModeNotAvailable') }) };
    return { answer: ask(method, { host, password, diskName, files: hostFiles(files) }) };
  }
  const method = bridgeMethod(runMode === true ? 'runD64' : 'saveD64');
  const payload = { diskName, files: hostFiles(files), sidecars: d64ExportState.sidecars ?? null };
  if (!method) return { answer: Promise.resolve({ ok: false, error: t('saveD64Failed') }) };
  return { answer: ask(method, payload) };
}

/** The confirm button: checks, packs, and sends the disk to the host for the dialog's mode. */
export async function confirmD64Export() {
  const state = d64ExportState;
  if (!state.prgBytes || _d64Busy) return;
  const runMode = state.runMode;
  const diskName = trimmedOr('d64-export-diskname', 'DISK').toLowerCase();
  const progName = trimmedOr('d64-export-progname', 'PROGRAM').toLowerCase();
  const listed = diskFiles(progName);
  if (listed.error) {
    showError(listed.error);
    return;
  }
  const files = listed.files;
  showError('');
  _d64Busy = true;
  setButtons(false);
  let progressOpen = false;
  try {
    if (files.some((f) => f.crunch)) {
      showWorkProgress('workProgressExomizerCompress', { indeterminate: true });
      progressOpen = true;
      await nextFrame();
      await nextFrame();
      const failed = await crunchExtras(files);
      if (failed) {
        hideWorkProgress();
        showError(failed);
        return;
      }
    }
    if (runMode !== false) {
      const key = runMode === 'ultimate' ? 'workProgressRunD64Ultimate' : 'workProgressRunD64';
      if (progressOpen && isOpen(workProgress.dialog) && workProgress.subtitle) workProgress.subtitle.textContent = t(key);
      else showWorkProgress(key);
      progressOpen = true;
    } else if (progressOpen) {
      // the host's save dialog must not open behind it
      hideWorkProgress();
      progressOpen = false;
    }
    const sent = sendToHost(runMode, diskName, files);
    if (sent.refused) {
      hideWorkProgress();
      showError(sent.refused);
      return;
    }
    const answer = await sent.answer;
    if (answer?.canceled) {
      if (runMode !== false) hideWorkProgress();
      return;
    }
    if (!answer?.ok) {
      if (runMode !== false) hideWorkProgress();
      const error = String(answer?.error || t('saveD64Failed'));
      showError(runMode !== 'ultimate' && needsVicePath(error) ? t('saveD64NeedVice') : error);
      return;
    }
    d64SaveSettings(trimmedOr('d64-export-diskname', 'DISK'), trimmedOr('d64-export-progname', 'PROGRAM'));
    closeD64ExportDialog();
    state.sidecars = null;
    if (runMode === 'ultimate') completeWorkProgress('workProgressSuccessD64Ultimate');
    else if (runMode === true) {
      // the same notice as the PRG run: VICE has the image
      showViceToast(lastPathElement(answer.filePath), false, { viceLaunch: true });
      completeWorkProgress('workProgressSuccessRunD64');
    }
    else {
      const count = Number.isFinite(answer.fileCount) ? answer.fileCount : files.length;
      setStatus(`${t('saveD64Success')}: ${lastPathElement(answer.filePath)} (${count} ${t('d64FilesLabel')})`);
    }
  } finally {
    _d64Busy = false;
    setButtons(true);
    const confirm = el('d64-export-confirm');
    if (confirm) confirm.textContent = t(confirmKey(state.runMode));
  }
}

/** The source whose load statements name the extras' addresses: the start-up file's, else the editor's. */
function orvaneSource() {
  const startup = tabsState.nqStartupTabId;
  if (startup !== null && startup !== tabsState.activeTabId) {
    const tab = tabsState.tabs.find((x) => x.id === startup);
    if (tab) return String(tab.nqText ?? '');
  }
  return String(editorOf('nq')?.getText() ?? '');
}

/** Build D64: builds the program of the current mode and opens the dialog to save the image. */
export async function saveD64ToFile() {
  if (!bridgeMethod('saveD64')) {
    setStatus(t('saveD64Failed'));
    return;
  }
  const built = await buildRunPrgForCurrentMode();
  if (!built?.ok) {
    if (Array.isArray(built?.errors) && built.errors.length) showCompileErrorDialog(built.errors);
    else if (built?.error) showViceToast(String(built.error), true);
    else setStatus('');
    return;
  }
  let sidecars;
  if (editorShown('nq')) {
    editorOf('nq')?.applyD64LoadAddresses(orvaneSource());
    sidecars = built.sidecars ?? null;
  } else {
    sidecars = call('_buildDebuggerSidecarPayload', built) ?? null;
  }
  await openD64ExportDialog(built.bytes, sidecars, false);
}

/** The D64 settings a program file keeps: the names, and the extras or the ones still waiting. */
export function _d64PayloadSettings() {
  const state = d64ExportState;
  const extras = state.extras.length > 0 ? state.extras : (Array.isArray(state._pendingExtras) ? state._pendingExtras : []);
  const chosen = (name) => (name === state.namesOwn ? '' : name);
  return { diskName: chosen(state.diskName), progName: chosen(state.progName), extras: extras.map(storedExtra) };
}

/** A loaded program file's D64 settings: its names, and its extras waiting for the next opening. */
export function _d64ApplyPayloadSettings(d64, baseDir) {
  const state = d64ExportState;
  state.extras = [];
  const record = d64 && typeof d64 === 'object' ? d64 : null;
  state.diskName = typeof record?.diskName === 'string' ? record.diskName : '';
  state.progName = typeof record?.progName === 'string' ? record.progName : '';
  state.namesOwn = null;
  d64NamesForActiveDocument();
  state._pendingExtras = record ? (Array.isArray(record.extras) ? record.extras : []) : null;
  state._pendingExtrasBaseDir = record && typeof baseDir === 'string' ? baseDir : '';
}

/** Wires the dialog's buttons and its closing; call once at start-up. */
export function setupD64ExportDialog(doc = document) {
  doc.getElementById('d64-export-add-file')?.addEventListener('click', () => { pickD64ExtraFile(); });
  doc.getElementById('d64-export-confirm')?.addEventListener('click', () => { confirmD64Export(); });
  doc.getElementById('d64-export-cancel')?.addEventListener('click', () => closeD64ExportDialog());
  const d = doc.getElementById('d64-export-dialog');
  d?.addEventListener('cancel', (event) => {
    if (_d64Busy) event.preventDefault();
  });
  d?.addEventListener('close', () => dialogClosed());
}

// Forgets a confirm in progress (tests start from a fresh page).
resetsWithPage(() => {
  _d64Busy = false;
  Object.assign(d64ExportState, {
    prgBytes: null, sidecars: null, extras: [], runMode: false, diskName: '', progName: '', namesTabId: null, namesOwn: null,
    _pendingExtras: null, _pendingExtrasBaseDir: '',
  });
}, d64ExportState);
