// Snapshots: earlier versions of a document kept beside its file (or, for a
// document without one, in the configuration folder), ten at most, newest
// first. One is taken 2.5 s after the last edit of a burst, or by hand with a
// note; any can be restored into the tab or deleted.
//
// A list is a small index (the file the host names for the document: each
// entry's id, time, kind, note and file name) and a folder beside it with one
// file per snapshot, the entry whole; so every file read is one JSON text of
// one document at most. A list in the older form (every entry in the one
// file) is read once and written in this form in its place.
//
// Nothing kept is lost on the way: every change of a list (read, change,
// write) runs after the one before it on the same index; a snapshot's file is
// written under a name the index on disk does not hold, and the index only
// once every file it names is whole; an index that cannot be read is kept
// under another name before it is replaced (the rows still whole in it are
// read); a snapshot file that cannot be read leaves the others as they are;
// and the lists an older version kept in local storage leave it only once
// they are written.
//
// A new snapshot's document is read and written a part at a time, in tasks of
// its own; files go to and come from the host a part at a time too.

import { t, getCurrentLanguage } from '../shell/i18n.js';
import { bridgeMethod, pageSetting, resetsWithPage } from '../shell/page-state.js';
import { openModal, closeDialog } from '../shell/dialogs.js';
import { newBlockId } from '../model/blocks.js';
import { tabsState, _getActiveTab, tabDisplayName, markTabDirty, tabEditCount } from './tabs.js';
import { _showConfirm } from './confirm.js';
import { projectPayloadParts, programFileBlocks, _applyProjectPayload, snapshotPayloadSettings } from './program-file.js';
import { closeControlMenu } from '../shell/menu.js';
import { editorShown } from '../shell/editors.js';
import { showViceToast } from '../shell/feedback.js';
import { nextTask } from '../shell/tasks.js';
import { _expertBuildProgramFromTextWhole } from '../text/rebuild.js';

export const _PROJECT_SNAPSHOT_MAX_ENTRIES = 10;
export const _PROJECT_SNAPSHOT_AUTO_DELAY_MS = 2500;
export const LEGACY_KEY_PREFIX = 'c64-project-snapshots-v1::';

const str = (v) => (v === undefined || v === null ? '' : String(v));
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const byId = (id) => globalThis.document?.getElementById(id) ?? null;

// a new snapshot's blocks are read and written this many to a task
const BLOCKS_PER_TASK = 2000;
// a file goes to the host in messages of at most this many characters
export const FILE_PART_CHARS = 1 << 20;

/** Snapshot index path -> the list last read or written for it (as kept entries, see `keptEntry`). */
export const _PROJECT_SNAPSHOT_HISTORY_CACHE = new Map();
/** Tab id -> its pending automatic snapshot. */
export const _projectSnapshotTimers = new Map();
// path -> the text of an index there that could not be read whole, kept aside before the next write
const unreadable = new Map();
// path -> the end of the last change of its list
const queues = new Map();

function setStatus(text) {
  const status = byId('emulator-status');
  if (!status) return;
  status.textContent = text;
  status.title = text;
}

/** Runs `work` after every earlier change of the list at `path`. */
function serial(path, work) {
  const before = queues.get(path) ?? Promise.resolve();
  const run = before.then(work, work);
  const tail = run.catch(() => {});
  queues.set(path, tail);
  tail.then(() => {
    if (queues.get(path) === tail) queues.delete(path);
  });
  return run;
}

// ---------------------------------------------------------------- paths and lists

/** The tab's snapshot index, from the host; '' without a tab or a host. */
export async function _getProjectSnapshotStoragePath(tab = _getActiveTab()) {
  const ask = bridgeMethod('getProjectSnapshotPath');
  if (!tab || !ask) return '';
  try {
    const result = await ask(str(tab.filePath), str(tab.snapshotId) || String(tab.id));
    if (typeof result === 'string') return result;
    return isRecord(result) && typeof result.path === 'string' ? result.path : '';
  } catch {
    return '';
  }
}

// The folder of the snapshot files an index names: the index's name without ".json".
const snapshotFolder = (path) => (/\.json$/i.test(path) ? path.slice(0, -5) : `${path}.entries`);

// A snapshot's file has one of these names: twice as many as a list holds, since a list's new
// files are written beside the ones the index on disk still names. An index naming any other
// file (a path, say) is not followed.
const FILE_NAMES = Array.from({ length: 2 * _PROJECT_SNAPSHOT_MAX_ENTRIES }, (_, i) => `${i + 1}.json`);
const fileAt = (path, name) => `${snapshotFolder(path)}/${name}`;

/** At most ten entries, each once (by id, else payload, else time), in the order given. */
export function _normalizeProjectSnapshotEntries(list) {
  const out = [];
  const seen = new Set();
  for (const entry of Array.isArray(list) ? list : []) {
    if (!isRecord(entry) || Object.keys(entry).length === 0) continue;
    let signature;
    if (entry.id) signature = `id:${entry.id}`;
    else {
      try {
        signature = `payload:${JSON.stringify(entry.payload)}`;
      } catch {
        signature = `time:${str(entry.createdAt)}`;
      }
    }
    if (seen.has(signature)) continue;
    seen.add(signature);
    out.push(entry);
    if (out.length === _PROJECT_SNAPSHOT_MAX_ENTRIES) break;
  }
  return out;
}

/*
 * An entry as a list keeps it: `head` the fields the index holds (the
 * dialog's), `file` its file's name in the folder of the index `at` ('' while
 * it is in no list's folder yet), `payload` its document's text once known,
 * and `text` the entry whole as its file holds it, until it is written.
 */

// The kept entry of an entry given whole; null for one a list skips.
function keptEntry(entry) {
  if (!isRecord(entry) || Object.keys(entry).length === 0) return null;
  const fields = [];
  for (const [name, value] of Object.entries(entry)) {
    const text = JSON.stringify(value);
    if (text !== undefined) fields.push([name, text]);
  }
  return keptOfFields(fields);
}

// The fields an index row holds besides the file's name.
const INDEX_FIELDS = ['id', 'createdAt', 'kind', 'note'];

// The kept entry of fields given as [name, value text].
function keptOfFields(fields) {
  const head = {};
  for (const [name, text] of fields) if (INDEX_FIELDS.includes(name)) head[name] = JSON.parse(text);
  return { head, file: '', at: '', payload: fields.find(([name]) => name === 'payload')?.[1], text: entryText(fields) };
}

// An entry's file: each field on a line of its own, its value on one line.
const entryText = (fields) => `{\n${fields.map(([name, text]) => `  ${JSON.stringify(name)}: ${text}`).join(',\n')}\n}\n`;

// Kept entries of a list read or given, one to a task.
async function keptEntries(list) {
  const out = [];
  for (const entry of Array.isArray(list) ? list : []) {
    if (out.length) await nextTask();
    const kept = keptEntry(entry);
    if (kept) out.push(kept);
  }
  return out;
}

// The list's kept entries, each once and ten at most, as `_normalizeProjectSnapshotEntries` keeps entries.
function keptOnce(list) {
  const out = [];
  const seen = new Set();
  for (const kept of list) {
    const signature = kept.head.id ? `id:${kept.head.id}` : kept.file ? `file:${kept.at}\n${kept.file}` : `payload:${kept.payload}`;
    if (seen.has(signature)) continue;
    seen.add(signature);
    out.push(kept);
    if (out.length === _PROJECT_SNAPSHOT_MAX_ENTRIES) break;
  }
  return out;
}

// The index of kept entries written in their files: a row a line, its file's
// name first, so that what is left of a damaged index still names the files.
function indexText(list) {
  const row = (kept) => {
    const fields = {};
    for (const name of INDEX_FIELDS) if (kept.head[name] !== undefined) fields[name] = kept.head[name];
    return JSON.stringify({ file: kept.file, ...fields });
  };
  return `{\n  "snapshots": [${list.map((kept, i) => `${i ? ',' : ''}\n    ${row(kept)}`).join('')}${list.length ? '\n  ' : ''}]\n}\n`;
}

// The entries an index at `path` names: {list, damaged}. A text that is no
// index gives the rows still whole on their lines; a row naming no file of
// the list, or one named before, is left out.
function indexEntries(path, text, parsed) {
  let rows = isRecord(parsed) && Array.isArray(parsed.snapshots) ? parsed.snapshots : null;
  let damaged = rows === null;
  if (damaged) {
    rows = text.split('\n').map((line) => {
      try {
        return JSON.parse(line.trim().replace(/,$/, ''));
      } catch {
        return null;
      }
    }).filter((row) => isRecord(row) && 'file' in row);
  }
  const list = [];
  const named = new Set();
  for (const row of rows) {
    if (!isRecord(row) || !FILE_NAMES.includes(row.file) || named.has(row.file)) {
      damaged = true;
      continue;
    }
    named.add(row.file);
    const head = {};
    for (const name of INDEX_FIELDS) if (row[name] !== undefined) head[name] = row[name];
    list.push({ head, file: row.file, at: path });
  }
  return { list, damaged };
}

const isHighSurrogate = (code) => code >= 0xd800 && code <= 0xdbff;

// The pieces joined, in parts of at most FILE_PART_CHARS characters; a part
// never ends between the two halves of a character written as a pair.
function* textParts(pieces) {
  let part = '';
  for (let piece of pieces) {
    while (part.length + piece.length > FILE_PART_CHARS) {
      let cut = FILE_PART_CHARS - part.length;
      if (cut > 0 && isHighSurrogate(piece.charCodeAt(cut - 1))) cut--;
      yield part + piece.slice(0, cut);
      part = '';
      piece = piece.slice(cut);
    }
    part += piece;
  }
  if (part) yield part;
}

// Writes the pieces joined into the file at `path`, a part to a message; true
// when the host has put the whole text in place (on any failure the file
// keeps what it held).
async function saveInParts(path, pieces) {
  const start = bridgeMethod('startTextFile');
  const add = bridgeMethod('addTextFilePart');
  const finish = bridgeMethod('finishTextFile');
  if (!start || !add || !finish) return false;
  try {
    const started = await start(path);
    if (!isRecord(started) || !started.ok) return false;
    let part = 0;
    for (const text of textParts(pieces)) {
      const added = await add(started.write, ++part, text);
      if (!isRecord(added) || !added.ok) return false;
    }
    const done = await finish(started.write);
    return isRecord(done) && done.ok === true;
  } catch {
    return false;
  }
}

// The text of the file at `path`, read a part to a message; null when it cannot be read.
async function readText(path) {
  const open = bridgeMethod('openTextFile');
  const part = bridgeMethod('readTextFilePart');
  if (!open || !part) return null;
  try {
    const opened = await open(path);
    if (!isRecord(opened) || !opened.ok) return null;
    const parts = [];
    for (;;) {
      const next = await part(opened.read);
      if (!isRecord(next) || !next.ok || typeof next.content !== 'string') return null;
      parts.push(next.content);
      if (next.done) return parts.join('');
    }
  } catch {
    return null;
  }
}

/** The legacy local-storage key of a tab's list. */
export function legacyKeyOf(tab) {
  if (tab?.filePath) return `${LEGACY_KEY_PREFIX}file:${str(tab.filePath).replace(/\\/g, '/').toLowerCase()}`;
  return `${LEGACY_KEY_PREFIX}tab:${str(tab?.snapshotId) || str(tab?.id)}`;
}

function legacyEntries(tab) {
  try {
    const raw = globalThis.localStorage?.getItem(legacyKeyOf(tab));
    if (!raw) return null;
    const list = JSON.parse(raw);
    return Array.isArray(list) ? list : null;
  } catch {
    return null;
  }
}

// The list at `path` as kept entries: {list, older}. `older`: the file holds
// a list in the older form, its entries whole. A missing or blank file is an
// empty list; an index that cannot be read whole is said so, and kept aside
// before the next write.
async function readList(path) {
  const text = await readText(path);
  if (text === null || text.trim() === '') return { list: [] };
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch {
    // read row by row below
  }
  if (Array.isArray(parsed)) return { list: await keptEntries(parsed), older: true };
  const { list, damaged } = indexEntries(path, text, parsed);
  if (damaged) {
    // a file the damaged index still names holds its entry whole
    for (const file of FILE_NAMES) {
      if (!text.includes(`"${file}"`) || list.some((kept) => kept.file === file)) continue;
      const entry = await entryOf({ head: {}, file, at: path });
      const kept = entry && keptEntry(entry);
      if (kept) list.push({ ...kept, file, at: path, text: undefined });
    }
    const place = (kept) => text.indexOf(`"${kept.file}"`);
    list.sort((a, b) => place(a) - place(b));
    unreadable.set(path, text);
    setStatus(t('snapshotListDamaged'));
    console.warn(`${path} could not be read whole as a snapshot list; ${list.length} entries were`);
  }
  return { list };
}

// The entry whole (a copy the caller may change), from its file unless it is
// still in memory; null when its file is missing, damaged or holds another entry.
async function entryOf(kept) {
  const text = kept.text ?? (kept.file ? await readText(fileAt(kept.at, kept.file)) : null);
  try {
    const entry = JSON.parse(text);
    if (isRecord(entry) && (kept.head.id === undefined || entry.id === kept.head.id)) return entry;
  } catch {
    // said below
  }
  console.warn(`The snapshot file ${fileAt(kept.at, kept.file)} could not be read`);
  return null;
}

// The text of the newest entry's document, read from its file the first time ('' without one).
async function newestPayload(list) {
  const newest = list[0];
  if (!newest) return '';
  if (newest.payload === undefined) {
    const entry = await entryOf(newest);
    newest.payload = entry ? JSON.stringify(entry.payload) : '';
  }
  return newest.payload;
}

// Keeps an unreadable index under the first free name path.bad, path.bad-2, ...,
// written a part at a time as a list is; false when it cannot.
async function moveAside(path) {
  const text = unreadable.get(path);
  if (text === undefined) return true;
  const open = bridgeMethod('openTextFile');
  for (let n = 1; n < 100; n++) {
    const target = `${path}${n === 1 ? '.bad' : `.bad-${n}`}`;
    try {
      // whether a file is there, without its text coming over
      const there = open ? await open(target) : null;
      if (isRecord(there) && there.ok) continue;
      if (!(await saveInParts(target, [text]))) return false;
      unreadable.delete(path);
      console.warn(`${path} could not be read as snapshots; kept as ${target}`);
      return true;
    } catch {
      return false;
    }
  }
  return false;
}

// Writes a list of kept entries at `path`, whose index on disk names `before`:
// first the files of the entries not yet in its folder, each under a name
// neither that index nor the one kept aside holds, then the index; the files
// only the old index named are emptied last. True once the index is written:
// until then the list on disk is as it was.
async function writeList(path, list, before) {
  if (!path || !bridgeMethod('startTextFile')) return false;
  const aside = unreadable.get(path) ?? '';
  const taken = new Set([...before, ...list].filter((kept) => kept.at === path).map((kept) => kept.file));
  for (const name of FILE_NAMES) if (aside.includes(`"${name}"`)) taken.add(name);
  if (!(await moveAside(path))) return false;
  const written = [];
  for (const kept of keptOnce(list)) {
    if (kept.at === path) {
      written.push(kept);
      continue;
    }
    // an entry of another list (the one a save leaves) whose file is gone stays there
    const text = kept.text ?? (await readText(fileAt(kept.at, kept.file)));
    if (text === null) continue;
    const file = FILE_NAMES.find((name) => !taken.has(name));
    if (!file || !(await saveInParts(fileAt(path, file), [text]))) return false;
    taken.add(file);
    written.push({ head: kept.head, file, at: path, payload: kept.payload });
  }
  if (!(await saveInParts(path, [indexText(written)]))) return false;
  _PROJECT_SNAPSHOT_HISTORY_CACHE.set(path, written);
  const save = bridgeMethod('saveTextFile');
  for (const gone of before) {
    if (gone.at !== path || written.some((kept) => kept.file === gone.file)) continue;
    // a deleted snapshot's document does not stay behind on the disk
    try {
      await save?.(fileAt(path, gone.file), '');
    } catch {
      // the index no longer names it: the next use of the name replaces it
    }
  }
  return true;
}

// The kept entries of the list at `path` (the caller makes a new list to change it).
async function entriesAt(path, tab) {
  if (_PROJECT_SNAPSHOT_HISTORY_CACHE.has(path)) return _PROJECT_SNAPSHOT_HISTORY_CACHE.get(path);
  const legacy = legacyEntries(tab);
  if (legacy) {
    const kept = keptOnce(await keptEntries(legacy));
    // the old store lets go of its list only once the file holds it
    if (await writeList(path, kept, (await readList(path)).list)) {
      globalThis.localStorage?.removeItem(legacyKeyOf(tab));
      return _PROJECT_SNAPSHOT_HISTORY_CACHE.get(path);
    }
    return kept;
  }
  const { list, older } = await readList(path);
  const kept = keptOnce(list);
  // a list in the older form is read once: written anew, its index takes the file's place
  if (older && (await writeList(path, kept, []))) return _PROJECT_SNAPSHOT_HISTORY_CACHE.get(path);
  if (!older) _PROJECT_SNAPSHOT_HISTORY_CACHE.set(path, kept);
  return kept;
}

// The tab's kept entries.
async function keptAt(tab) {
  const path = await _getProjectSnapshotStoragePath(tab);
  if (!path) return [];
  return serial(path, () => entriesAt(path, tab));
}

/** The tab's list, newest first (a copy); an entry whose file cannot be read is there without its document. */
export async function _readProjectSnapshotEntries(tab = _getActiveTab()) {
  const list = [];
  for (const kept of await keptAt(tab)) list.push((await entryOf(kept)) ?? { ...kept.head });
  return list;
}

/** Writes the tab's list; true when it was written. */
export async function _writeProjectSnapshotEntries(tab, list) {
  const path = await _getProjectSnapshotStoragePath(tab);
  if (!path) return false;
  return serial(path, async () => {
    let kept;
    try {
      kept = await keptEntries(list);
    } catch {
      return false;
    }
    return writeList(path, kept, await entriesAt(path, tab));
  });
}

// Reads the tab's list, lets `change` make the new one (or null for no change) and writes it, all in one turn of its index.
async function changeList(tab, change) {
  const path = await _getProjectSnapshotStoragePath(tab);
  if (!path) return { written: false, list: [] };
  return serial(path, async () => {
    const list = await entriesAt(path, tab);
    const next = await change(list);
    if (!next) return { written: false, list };
    return { written: await writeList(path, next, list), list: next };
  });
}

// ---------------------------------------------------------------- payloads

// A tab's document in parts (see `projectPayloadParts`), from its record. A
// tab left in the text editor keeps its program as last read from the text,
// which can be lines behind what was typed: its blocks are read from its text,
// as a save reads them, so the snapshot's program and text say the same.
function tabParts(tab) {
  const text = str(tab?.expertText);
  let blocks = tab?.program;
  if (tab?.editorMode === 'expert' && text !== '') {
    const read = _expertBuildProgramFromTextWhole(text, Array.isArray(blocks) ? blocks : []);
    if (read.length > 0) blocks = read;
  }
  return { head: { version: 1, app: 'c64-quorvel', expertText: text }, blocks, tail: snapshotPayloadSettings() };
}

// The shown tab's comes from the live state.
const payloadParts = (tab) => (tab === _getActiveTab() ? projectPayloadParts() : tabParts(tab));

/** A tab's document as a program file, built from its record (the shown tab's comes from the live state). */
export function _buildSnapshotPayloadFromTab(tab) {
  const { head, blocks, tail } = tabParts(tab);
  return { ...head, program: programFileBlocks(Array.isArray(blocks) ? blocks : []), ...tail };
}

/**
 * The text of a tab's document as a snapshot holds it (what JSON.stringify
 * gives for it), its blocks read and written a few thousand at a time; with
 * `inSteps` each part in a task of its own, and null when the tab is edited
 * meanwhile (the edit brings a snapshot of its own).
 */
async function payloadText(tab, inSteps) {
  const edits = tabEditCount(tab);
  const { head, blocks, tail } = payloadParts(tab);
  // the list as it is now: an edit may replace it meanwhile
  const list = Array.isArray(blocks) ? blocks.slice() : [];
  const consts = {};
  const texts = [];
  for (let from = 0; from < list.length; from += BLOCKS_PER_TASK) {
    if (inSteps && from > 0) {
      await nextTask();
      if (tabEditCount(tab) !== edits) return null;
    }
    for (const block of programFileBlocks(list, from, from + BLOCKS_PER_TASK, consts)) texts.push(JSON.stringify(block) ?? 'null');
  }
  return `${JSON.stringify(head).slice(0, -1)},"program":[${texts.join(',')}],${JSON.stringify(tail).slice(1)}`;
}

const sameAsNewest = async (list, payload) => list.length > 0 && (await newestPayload(list)) === payload;

// A new kept entry holding the document's text `payload`.
function newEntry(kind, note, payload) {
  const head = { id: globalThis.crypto?.randomUUID?.() ?? newBlockId(), createdAt: new Date().toISOString(), kind, note };
  const fields = [...Object.entries(head).map(([name, value]) => [name, JSON.stringify(value)]), ['payload', payload]];
  return { head, file: '', at: '', payload, text: entryText(fields) };
}

// ---------------------------------------------------------------- automatic snapshots

const autoEnabled = () => pageSetting('autoSnapshotEnabled');

/** Restarts the tab's 2.5 s timer; when it runs out the tab's document is kept unless the newest entry holds it. */
export function _scheduleProjectSnapshot(tabId) {
  if (tabId === undefined || tabId === null || !autoEnabled()) return;
  _clearProjectSnapshotTimer(tabId);
  const timer = setTimeout(() => {
    _projectSnapshotTimers.delete(tabId);
    takeAutomaticSnapshot(tabId).catch((err) => console.error('An automatic snapshot failed', err));
  }, _PROJECT_SNAPSHOT_AUTO_DELAY_MS);
  _projectSnapshotTimers.set(tabId, timer);
}

export function _clearProjectSnapshotTimer(tabId) {
  if (!_projectSnapshotTimers.has(tabId)) return;
  clearTimeout(_projectSnapshotTimers.get(tabId));
  _projectSnapshotTimers.delete(tabId);
}

/** The automatic snapshot of a tab; resolves true when an entry was added. */
export async function takeAutomaticSnapshot(tabId) {
  const tab = tabsState.tabs.find((x) => x.id === tabId);
  if (!tab || !tab.dirty) return false;
  const payload = await payloadText(tab, true);
  if (payload === null) return false;
  const { written } = await changeList(tab, async (list) => ((await sameAsNewest(list, payload)) ? null : [newEntry('auto', '', payload), ...list]));
  if (written && dialogOpen()) await _renderProjectSnapshotHistory();
  return written;
}

// ---------------------------------------------------------------- manual, restore, delete

/** "Save snapshot": the document with the note; false when nothing was added. */
export async function _saveManualProjectSnapshot() {
  const field = byId('project-snapshot-note');
  const note = str(field?.value).trim();
  const tab = _getActiveTab();
  if (!tab) return false;
  // the document as it is at the click
  const payload = await payloadText(tab, false);
  let duplicate = false;
  const { written } = await changeList(tab, async (list) => {
    duplicate = await sameAsNewest(list, payload);
    return duplicate ? null : [newEntry('manual', note, payload), ...list];
  });
  if (duplicate) {
    setStatus(t('snapshotAlreadyExists'));
    return false;
  }
  if (!written) return false;
  await _renderProjectSnapshotHistory();
  if (field) field.value = '';
  setStatus(t('snapshotSaved'));
  return true;
}

/** Restores entry `index` into the active tab after asking. */
export async function _restoreProjectSnapshotByIndex(index) {
  const tab = _getActiveTab();
  if (!tab) return false;
  const kept = (await keptAt(tab))[index];
  if (!kept) return false;
  const entry = await entryOf(kept);
  if (!isRecord(entry) || !isRecord(entry.payload)) {
    setStatus(t('snapshotFileDamaged'));
    return false;
  }
  if (!(await _showConfirm(t('snapshotConfirmRestore')))) return false;
  if (_getActiveTab() !== tab) return false;
  const applied = await _applyProjectPayload(entry.payload, { keepFilePath: true });
  if (applied) {
    // the restored version is not what the file holds: the tab is modified until saved
    markTabDirty();
    setStatus(t('snapshotRestored'));
    await _renderProjectSnapshotHistory();
  }
  return applied;
}

// The document a payload holds, without the page's view and disk settings.
const documentOf = (payload) => JSON.stringify([payload?.program ?? [], str(payload?.expertText)]);

/**
 * "Restore latest": the newest snapshot that differs from the document as it
 * is now, so the automatic one taken just after the last change is passed over.
 */
export async function _restoreLatestProjectSnapshot() {
  const tab = _getActiveTab();
  if (!tab) return false;
  const list = await _readProjectSnapshotEntries(tab);
  const now = JSON.parse(await payloadText(tab, false));
  // a document shown as blocks has no text of its own to compare
  const current = (payload) => documentOf(now.expertText === undefined ? { ...payload, expertText: '' } : payload);
  const index = list.findIndex((entry) => isRecord(entry?.payload) && current(entry.payload) !== current(now));
  if (index < 0) {
    const text = t(list.length ? 'snapshotNothingOlder' : 'snapshotEmpty');
    setStatus(text);
    // chosen in the menu, the answer would stay in the status line of a closed dialog
    if (!dialogOpen()) showViceToast(text);
    return false;
  }
  return _restoreProjectSnapshotByIndex(index);
}

// One kept entry in two readings of a list: by its id, or (an entry of the older form) by its file.
const sameKept = (x, entry) => x === entry || (entry.head.id ? x.head.id === entry.head.id : Boolean(entry.file) && x.at === entry.at && x.file === entry.file);

/** Deletes entry `index` after asking. */
export async function _deleteProjectSnapshotByIndex(index) {
  const tab = _getActiveTab();
  if (!tab) return false;
  const entry = (await keptAt(tab))[index];
  if (!entry) return false;
  if (!(await _showConfirm(t('snapshotConfirmDelete')))) return false;
  // the entry is found again by its identity: the list may have changed while the question was open
  const { written } = await changeList(tab, (now) => {
    const at = now.findIndex((x) => sameKept(x, entry));
    return at === -1 ? null : now.filter((_, i) => i !== at);
  });
  if (!written) return false;
  await _renderProjectSnapshotHistory();
  setStatus(t('snapshotDeleted'));
  return true;
}

/** After a save that gave the tab another snapshot file: its list goes first into the new file, merged. */
export async function _migrateProjectSnapshotHistory(oldPath, newPath) {
  if (!oldPath || !newPath || oldPath === newPath) return false;
  const old = await serial(oldPath, async () => (await readList(oldPath)).list);
  const written = await serial(newPath, async () => {
    const there = (await readList(newPath)).list;
    return writeList(newPath, [...old, ...there], there);
  });
  _PROJECT_SNAPSHOT_HISTORY_CACHE.delete(oldPath);
  return written;
}

/** The snapshot file of a tab (the save asks before and after to see whether it moved). */
export const _projectSnapshotFilePath = (tab) => _getProjectSnapshotStoragePath(tab);

// ---------------------------------------------------------------- the dialog

const LOCALES = { hu: 'hu-HU', nl: 'nl-NL', de: 'de-DE', es: 'es-ES' };

/** An entry's time as the interface language writes it; a value that is no time stays as it is. */
export function snapshotTimeText(createdAt, language = getCurrentLanguage()) {
  const date = new Date(createdAt);
  if (typeof createdAt !== 'string' || Number.isNaN(date.getTime())) return str(createdAt);
  try {
    return new Intl.DateTimeFormat(LOCALES[language] ?? 'en-US', { dateStyle: 'medium', timeStyle: 'short' }).format(date);
  } catch {
    return str(createdAt);
  }
}

const dialogOpen = () => Boolean(byId('project-snapshot-dialog')?.open);

// A row's buttons act on the entry the row shows, found again in the list as it is at the click:
// an automatic snapshot may have come first in the list before the row was drawn anew.
async function onShown(tab, kept, act) {
  const index = (await keptAt(tab)).findIndex((x) => sameKept(x, kept));
  if (index !== -1 && _getActiveTab() === tab) await act(index);
}

function entryRow(d, tab, kept) {
  const entry = kept.head;
  const row = d.createElement('div');
  row.className = 'project-snapshot-entry';
  const auto = entry.kind === 'auto';
  const title = d.createElement('span');
  title.className = 'project-snapshot-entry-title';
  title.textContent = str(entry.note) || t(auto ? 'snapshotAutoTitle' : 'snapshotManualTitle');
  const badge = d.createElement('span');
  badge.className = `project-snapshot-badge project-snapshot-badge--${auto ? 'auto' : 'manual'}`;
  badge.textContent = t(auto ? 'snapshotKindAuto' : 'snapshotKindManual');
  const time = d.createElement('span');
  time.className = 'project-snapshot-entry-time';
  time.textContent = snapshotTimeText(entry.createdAt);
  const restore = d.createElement('button');
  restore.type = 'button';
  restore.textContent = t('snapshotRestore');
  restore.addEventListener('click', () => { onShown(tab, kept, _restoreProjectSnapshotByIndex); });
  const remove = d.createElement('button');
  remove.type = 'button';
  remove.textContent = t('snapshotDelete');
  remove.addEventListener('click', () => { onShown(tab, kept, _deleteProjectSnapshotByIndex); });
  row.append(title, badge, time, restore, remove);
  return row;
}

/** Redraws the dialog's list from the active tab's entries. */
export async function _renderProjectSnapshotHistory() {
  const box = byId('project-snapshot-list');
  if (!box) return;
  const tab = _getActiveTab();
  const kept = await keptAt(tab);
  const d = box.ownerDocument;
  const subtitle = byId('project-snapshot-tab-name');
  if (subtitle) subtitle.textContent = (_getActiveTab() && tabDisplayName(_getActiveTab())) || t('snapshotCurrentProgram');
  box.replaceChildren(...kept.map((k) => entryRow(d, tab, k)));
  if (!kept.length) {
    const empty = d.createElement('p');
    empty.className = 'project-snapshot-empty';
    empty.textContent = t('snapshotEmpty');
    box.append(empty);
  }
  const latest = byId('project-snapshot-restore-latest');
  if (latest) latest.disabled = kept.length === 0;
}

export async function _openProjectSnapshotDialog() {
  closeControlMenu();
  const dialog = byId('project-snapshot-dialog');
  if (!dialog) return;
  await _renderProjectSnapshotHistory();
  openModal(dialog);
  byId('project-snapshot-note')?.focus();
}

export function _closeProjectSnapshotDialog() {
  closeDialog(byId('project-snapshot-dialog'));
}

// A snapshot holds the tab's program: with the Orvane editor shown, taking or
// restoring one would report a version of a source it never held.
function refusedForOrvane() {
  if (editorShown('nq') !== true) return false;
  closeControlMenu();
  showViceToast(t('snapshotsNotOrvane'), true);
  return true;
}

/** The menu entries and the dialog's buttons. */
export function setupSnapshots(doc = globalThis.document) {
  const on = (id, fn) => doc?.getElementById(id)?.addEventListener('click', fn);
  on('save-snapshot', () => { if (!refusedForOrvane()) _openProjectSnapshotDialog(); });
  on('snapshot-history', () => { if (!refusedForOrvane()) _openProjectSnapshotDialog(); });
  on('restore-snapshot', () => {
    if (refusedForOrvane()) return;
    closeControlMenu();
    _restoreLatestProjectSnapshot();
  });
  on('project-snapshot-save', () => { _saveManualProjectSnapshot(); });
  on('project-snapshot-restore-latest', () => { _restoreLatestProjectSnapshot(); });
  on('project-snapshot-close', () => _closeProjectSnapshotDialog());
  const dialog = doc?.getElementById('project-snapshot-dialog');
  // a click on the backdrop lands on the dialog itself
  dialog?.addEventListener('click', (ev) => {
    if (ev.target === dialog) _closeProjectSnapshotDialog();
  });
}

// Forgets lists, timers and pending changes (tests start each case afresh).
resetsWithPage(() => {
  for (const timer of _projectSnapshotTimers.values()) clearTimeout(timer);
  _projectSnapshotTimers.clear();
  _PROJECT_SNAPSHOT_HISTORY_CACHE.clear();
  unreadable.clear();
  queues.clear();
}, _PROJECT_SNAPSHOT_HISTORY_CACHE);

