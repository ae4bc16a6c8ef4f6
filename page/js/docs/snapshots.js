// Snapshots: earlier versions of a document kept beside its file (or, for a
// document without one, in the configuration folder), ten at most, newest
// first. One is taken 2.5 s after the last edit of a burst, or by hand with a
// note; any can be restored into the tab or deleted.
//
// Nothing kept is lost on the way: every change of a list (read, change,
// write) runs after the one before it on the same file, a file that cannot be
// read as a list is kept under another name before it is replaced, and the
// lists an older version kept in local storage leave it only once they are
// written.
//
// A list is kept in memory as the texts of its entries, each made once: a
// new snapshot writes its document a part at a time, in tasks of its own, and
// the file is those texts joined, an entry's fields on lines of their own and
// its document on one line. It goes to and comes from the host a part at a
// time too, and replaces the file only once every part has arrived.

import { t, getCurrentLanguage } from '../shell/i18n.js';
import { bridgeMethod, pageSetting, resetsWithPage } from '../shell/page-state.js';
import { openModal, closeDialog } from '../shell/dialogs.js';
import { newBlockId } from '../model/blocks.js';
import { tabsState, _getActiveTab, tabDisplayName, markTabDirty, tabEditCount } from './tabs.js';
import { _showConfirm } from './confirm.js';
import { projectPayloadParts, programFileBlocks, _applyProjectPayload, snapshotPayloadSettings } from './program-file.js';
import { closeControlMenu } from '../shell/menu.js';
import { nextTask } from '../shell/tasks.js';

export const _PROJECT_SNAPSHOT_MAX_ENTRIES = 10;
export const _PROJECT_SNAPSHOT_AUTO_DELAY_MS = 2500;
export const LEGACY_KEY_PREFIX = 'c64-project-snapshots-v1::';

const str = (v) => (v === undefined || v === null ? '' : String(v));
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const byId = (id) => globalThis.document?.getElementById(id) ?? null;

// a new snapshot's blocks are read and written this many to a task
const BLOCKS_PER_TASK = 2000;
// a list goes to the host in messages of at most this many characters
export const FILE_PART_CHARS = 1 << 20;

/** Snapshot file path -> the list last read or written for it (as kept entries, see `keptEntry`). */
export const _PROJECT_SNAPSHOT_HISTORY_CACHE = new Map();
/** Tab id -> its pending automatic snapshot. */
export const _projectSnapshotTimers = new Map();
// path -> the text of a file there that is no list, kept aside before the next write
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

/** The tab's snapshot file, from the host; '' without a tab or a host. */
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

/**
 * An entry as a list keeps it: `head` its fields but the document, `payload`
 * the document's text, `text` the entry as the file holds it; none of them is
 * changed afterwards. Null for an entry the list skips.
 */
function keptEntry(entry) {
  if (!isRecord(entry) || Object.keys(entry).length === 0) return null;
  const fields = [];
  for (const [name, value] of Object.entries(entry)) {
    const text = JSON.stringify(value);
    if (text !== undefined) fields.push([name, text]);
  }
  return keptOfFields(fields);
}

// The kept entry of fields given as [name, value text].
function keptOfFields(fields) {
  const payload = fields.find(([name]) => name === 'payload')?.[1];
  const head = JSON.parse(`{${fields.filter(([name]) => name !== 'payload').map(([name, text]) => `${JSON.stringify(name)}:${text}`).join(',')}}`);
  return { head, payload, fields, text: entryText(fields) };
}

// An entry in the file: each field on a line of its own, its value on one line.
const entryText = (fields) => `  {\n${fields.map(([name, text]) => `    ${JSON.stringify(name)}: ${text}`).join(',\n')}\n  }`;

/** A kept entry as an entry of its own (a copy the caller may change). */
const entryOf = (kept) => JSON.parse(`{${kept.fields.map(([name, text]) => `${JSON.stringify(name)}:${text}`).join(',')}}`);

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
    const signature = kept.head.id ? `id:${kept.head.id}` : `payload:${kept.payload}`;
    if (seen.has(signature)) continue;
    seen.add(signature);
    out.push(kept);
    if (out.length === _PROJECT_SNAPSHOT_MAX_ENTRIES) break;
  }
  return out;
}

// The texts a file of kept entries is made of, in order.
const listPieces = (list) => (list.length ? ['[\n', ...list.flatMap((kept, i) => (i ? [',\n', kept.text] : [kept.text])), '\n]'] : ['[]']);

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

// Between two entries of a list as this and earlier versions write it: nothing
// inside an entry starts a line two spaces in, and no text holds a line break.
const BETWEEN_ENTRIES = '\n  },\n  {\n';

// The file at `path`, read a part to a message: its parts, and its text cut
// where BETWEEN_ENTRIES stands, cut by cut as the parts come (the whole text
// is never made from them); null when it cannot be read.
async function readInParts(path) {
  const open = bridgeMethod('openTextFile');
  const part = bridgeMethod('readTextFilePart');
  if (!open || !part) return null;
  try {
    const opened = await open(path);
    if (!isRecord(opened) || !opened.ok) return null;
    const parts = [];
    const pieces = [];
    let rest = '';
    for (;;) {
      const next = await part(opened.read);
      if (!isRecord(next) || !next.ok || typeof next.content !== 'string') return null;
      parts.push(next.content);
      const cut = (rest + next.content).split(BETWEEN_ENTRIES);
      rest = cut.pop();
      pieces.push(...cut);
      if (next.done) return { parts, pieces: [...pieces, rest] };
    }
  } catch {
    return null;
  }
}

// The list in the file at `path` as kept entries: {list, text}; `text` is set when the file holds something that is no list.
async function readFile(path) {
  const read = await readInParts(path);
  if (!read) return { list: [] };
  const list = await entriesInSteps(read.pieces);
  if (list) return { list };
  const content = read.parts.join('');
  if (content.trim() === '') return { list: [] };
  try {
    const parsed = JSON.parse(content);
    if (Array.isArray(parsed)) return { list: await keptEntries(parsed) };
  } catch {
    // kept aside below
  }
  return { list: [], text: content };
}

// characters of an entry's text checked in one task
const CHECKED_PER_TASK = 1 << 18;

// The kept entries of a list written so (its text cut at BETWEEN_ENTRIES),
// a few hundred thousand characters a task; null for a text written
// otherwise or not read so.
async function entriesInSteps(pieces) {
  const last = pieces.length - 1;
  const head = last ? pieces[0].trimStart() : pieces[0].trim();
  const tail = last ? pieces[last].trimEnd() : head;
  if (!head.startsWith('[\n  {\n') || !tail.endsWith('\n  }\n]')) return null;
  const list = [];
  for (let i = 0; i <= last; i++) {
    await nextTask();
    let text = i === 0 ? head.slice(6) : i === last ? tail : pieces[i];
    if (i === last) text = text.slice(0, -6);
    const kept = await entryInSteps(text);
    if (kept === undefined) return null;
    if (kept) list.push(kept);
  }
  return list;
}

// An entry's field lines (`    "name": value`, a comma after all but the
// last): [name, value text] each, or null for an entry laid out otherwise.
function fieldLines(body) {
  const lines = body.split('\n');
  const fields = [];
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const name = /^ {4}("(?:[^"\\]|\\.)*"): /.exec(line);
    const end = i < lines.length - 1 ? line.length - 1 : line.length;
    if (!name || (end < line.length && line[end] !== ',')) return null;
    try {
      fields.push([JSON.parse(name[1]), line.slice(name[0].length, end)]);
    } catch {
      return null;
    }
  }
  return new Set(fields.map(([name]) => name)).size === fields.length ? fields : null;
}

// An entry's text between its braces as a kept entry (null for one the list
// skips), undefined when it is no entry. Each field, on its line as this
// version writes it, is checked a part at a time and kept as it stands (a
// document is never read whole); an entry laid out otherwise is read whole,
// and written out again in the next task.
async function entryInSteps(body) {
  const fields = fieldLines(body);
  if (fields) {
    let budget = CHECKED_PER_TASK;
    for (const [, text] of fields) {
      const check = jsonCheck(text);
      check.next();
      for (;;) {
        const { done, value } = check.next(budget);
        if (done) {
          if (!value.ok) return undefined;
          budget -= value.used;
          break;
        }
        await nextTask();
        budget = CHECKED_PER_TASK;
      }
    }
    return keptOfFields(fields);
  }
  let entry;
  try {
    entry = JSON.parse(`{${body}}`);
  } catch {
    return undefined;
  }
  await nextTask();
  return keptEntry(entry);
}

// A JSON token: a string (any character from the blank up but a quote or
// backslash, or an escape), a number or literal, or a mark. Matched with
// test(), which makes no match to throw away: a list holds millions of them.
const JSON_TOKEN = /"(?:[ !#-[\]-\uffff]+|\\["\\/bfnrt]|\\u[0-9a-fA-F]{4})*"|-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?|true|false|null|[{}[\]:,]/y;
const isJsonBlank = (code) => code === 0x20 || code === 0x0a || code === 0x0d || code === 0x09;

/**
 * Whether `text` is one JSON value, checked in steps: a generator whose
 * `next(chars)` checks about so many characters more, and that returns
 * {ok, used} (`used`: the characters checked in its last step).
 */
function* jsonCheck(text) {
  const open = [];
  // what may come: a value ('value', or 'first' right after "["), a key ('key', or 'firstKey' right after "{"), ':' or what follows a value ('after')
  let want = 'value';
  let at = 0;
  let from = 0;
  let budget = yield;
  for (;;) {
    while (at < text.length && isJsonBlank(text.charCodeAt(at))) at++;
    if (at - from >= budget) {
      budget = yield;
      from = at;
    }
    JSON_TOKEN.lastIndex = at;
    if (!JSON_TOKEN.test(text)) return { ok: at === text.length && want === 'after' && !open.length, used: at - from };
    const first = text[at];
    at = JSON_TOKEN.lastIndex;
    const string = first === '"';
    const mark = '{}[]:,'.includes(first) ? first : '';
    if (want === 'colon') want = mark === ':' ? 'value' : null;
    else if (want === 'key' || want === 'firstKey') {
      if (string) want = 'colon';
      else if (mark === '}' && want === 'firstKey') {
        open.pop();
        want = 'after';
      } else want = null;
    } else if (want === 'after') {
      const top = open.at(-1);
      if (mark === ',' && top) want = top === '{' ? 'key' : 'value';
      else if ((mark === '}' && top === '{') || (mark === ']' && top === '[')) open.pop();
      else want = null;
    } else if (!mark) want = 'after';
    else if (mark === '{' || mark === '[') {
      open.push(mark);
      want = mark === '{' ? 'firstKey' : 'first';
    } else if (mark === ']' && want === 'first') {
      open.pop();
      want = 'after';
    } else want = null;
    if (!want) return { ok: false, used: at - from };
  }
}

// The kept entries of the list at `path`.
async function readList(path) {
  const { list, text } = await readFile(path);
  if (text !== undefined) unreadable.set(path, text);
  return list;
}

// Keeps an unreadable file under the first free name path.bad, path.bad-2, ...,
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

// Writes a list of kept entries.
async function writeList(path, list) {
  if (!path || !bridgeMethod('startTextFile')) return false;
  if (!(await moveAside(path))) return false;
  const kept = keptOnce(list);
  if (!(await saveInParts(path, listPieces(kept)))) return false;
  _PROJECT_SNAPSHOT_HISTORY_CACHE.set(path, kept);
  return true;
}

// The kept entries of the list at `path` (the caller makes a new list to change it).
async function entriesAt(path, tab) {
  if (_PROJECT_SNAPSHOT_HISTORY_CACHE.has(path)) return _PROJECT_SNAPSHOT_HISTORY_CACHE.get(path);
  const legacy = legacyEntries(tab);
  if (legacy) {
    const kept = keptOnce(await keptEntries(legacy));
    // the old store lets go of its list only once the file holds it
    if (await writeList(path, kept)) globalThis.localStorage?.removeItem(legacyKeyOf(tab));
    return kept;
  }
  const kept = keptOnce(await readList(path));
  _PROJECT_SNAPSHOT_HISTORY_CACHE.set(path, kept);
  return kept;
}

// The tab's kept entries.
async function keptAt(tab) {
  const path = await _getProjectSnapshotStoragePath(tab);
  if (!path) return [];
  return serial(path, () => entriesAt(path, tab));
}

/** The tab's list, newest first (a copy). */
export async function _readProjectSnapshotEntries(tab = _getActiveTab()) {
  return (await keptAt(tab)).map(entryOf);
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
    return writeList(path, kept);
  });
}

// Reads the tab's list, lets `change` make the new one (or null for no change) and writes it, all in one turn of its file.
async function changeList(tab, change) {
  const path = await _getProjectSnapshotStoragePath(tab);
  if (!path) return { written: false, list: [] };
  return serial(path, async () => {
    const list = await entriesAt(path, tab);
    const next = await change(list);
    if (!next) return { written: false, list };
    return { written: await writeList(path, next), list: next };
  });
}

// ---------------------------------------------------------------- payloads

// A tab's document in parts (see `projectPayloadParts`), from its record.
const tabParts = (tab) => ({ head: { version: 1, app: 'c64-quorvel', expertText: str(tab?.expertText) }, blocks: tab?.program, tail: snapshotPayloadSettings() });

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

const sameAsNewest = (list, payload) => list.length > 0 && list[0].payload === payload;

// A new kept entry holding the document's text `payload`.
function newEntry(kind, note, payload) {
  const head = { id: globalThis.crypto?.randomUUID?.() ?? newBlockId(), createdAt: new Date().toISOString(), kind, note };
  const fields = [...Object.entries(head).map(([name, value]) => [name, JSON.stringify(value)]), ['payload', payload]];
  return { head, payload, fields, text: entryText(fields) };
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
  const { written } = await changeList(tab, (list) => (sameAsNewest(list, payload) ? null : [newEntry('auto', '', payload), ...list]));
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
  const { written } = await changeList(tab, (list) => {
    duplicate = sameAsNewest(list, payload);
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
  const entry = kept && entryOf(kept);
  if (!isRecord(entry) || !isRecord(entry.payload)) return false;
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
    if (list.length) setStatus(t('snapshotNothingOlder'));
    return false;
  }
  return _restoreProjectSnapshotByIndex(index);
}

/** Deletes entry `index` after asking. */
export async function _deleteProjectSnapshotByIndex(index) {
  const tab = _getActiveTab();
  if (!tab) return false;
  const entry = (await keptAt(tab))[index];
  if (!entry) return false;
  if (!(await _showConfirm(t('snapshotConfirmDelete')))) return false;
  // the entry is found again by its identity: the list may have changed while the question was open
  const { written } = await changeList(tab, (now) => {
    const at = now.findIndex((x) => (entry.head.id ? x.head.id === entry.head.id : x.text === entry.text));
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
  const old = await serial(oldPath, async () => (await readFile(oldPath)).list);
  const written = await serial(newPath, async () => {
    const there = await readList(newPath);
    return writeList(newPath, [...old, ...there]);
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

function entryRow(d, entry, index) {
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
  restore.addEventListener('click', () => { _restoreProjectSnapshotByIndex(index); });
  const remove = d.createElement('button');
  remove.type = 'button';
  remove.textContent = t('snapshotDelete');
  remove.addEventListener('click', () => { _deleteProjectSnapshotByIndex(index); });
  row.append(title, badge, time, restore, remove);
  return row;
}

/** Redraws the dialog's list from the active tab's entries. */
export async function _renderProjectSnapshotHistory() {
  const box = byId('project-snapshot-list');
  if (!box) return;
  const list = (await keptAt(_getActiveTab())).map((kept) => kept.head);
  const d = box.ownerDocument;
  const subtitle = byId('project-snapshot-tab-name');
  if (subtitle) subtitle.textContent = (_getActiveTab() && tabDisplayName(_getActiveTab())) || t('snapshotCurrentProgram');
  box.replaceChildren(...list.map((entry, i) => entryRow(d, entry, i)));
  if (!list.length) {
    const empty = d.createElement('p');
    empty.className = 'project-snapshot-empty';
    empty.textContent = t('snapshotEmpty');
    box.append(empty);
  }
  const latest = byId('project-snapshot-restore-latest');
  if (latest) latest.disabled = list.length === 0;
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

/** The menu entries and the dialog's buttons. */
export function setupSnapshots(doc = globalThis.document) {
  const on = (id, fn) => doc?.getElementById(id)?.addEventListener('click', fn);
  on('save-snapshot', () => { _openProjectSnapshotDialog(); });
  on('snapshot-history', () => { _openProjectSnapshotDialog(); });
  on('restore-snapshot', () => {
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

