// Snapshots against a fake host holding files in memory: the documented edge
// cases, the legacy store, the move after the first save, and what no write
// may lose (a failed legacy write, overlapping changes, an unreadable file).
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { startDocsPage } from './docs-fixture.js';
import { provide } from '../../../page/js/shell/hooks.js';
import { doc as live } from '../../../page/js/model/state.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { markTabDirty, _getActiveTab, tabsState } from '../../../page/js/docs/tabs.js';
import {
  takeAutomaticSnapshot, _saveManualProjectSnapshot, _readProjectSnapshotEntries, _restoreProjectSnapshotByIndex,
  _deleteProjectSnapshotByIndex, _restoreLatestProjectSnapshot, _migrateProjectSnapshotHistory, _normalizeProjectSnapshotEntries, _projectSnapshotTimers,
  _scheduleProjectSnapshot, _clearProjectSnapshotTimer, _openProjectSnapshotDialog, snapshotTimeText, legacyKeyOf,
  _PROJECT_SNAPSHOT_HISTORY_CACHE, FILE_PART_CHARS,
} from '../../../page/js/docs/snapshots.js';
import { freshAreas } from '../support/fresh-areas.js';
import { getProjectPayload } from '../../../page/js/docs/program-file.js';

const CONFIG = '/home/u/.config/app.kelvora.quorvel';
let page;
let files;
let host;
let stop;

// The host's snapshot path rule, and text files in a map; `host.delay` holds every answer back that long.
// A text written in parts is put in place when finished; `host.parts` logs each part's length, and a
// character cut in two reaches the host as U+FFFD, as through the real channel. `host.failWrite(path)`
// and `host.failPart(n)` say which writes and parts fail; `host.readPart` is the length of the parts read.
function snapshotPath({ projectPath, snapshotId }) {
  if (!projectPath) return { ok: true, path: `${CONFIG}/${snapshotId ? `tab-${snapshotId}` : 'untitled'}.snapshots.json` };
  const cut = projectPath.lastIndexOf('/');
  const stem = projectPath.slice(cut + 1).replace(/\.[^.]*$/, '') || 'project';
  return { ok: true, path: `${projectPath.slice(0, cut)}/${stem}.snapshots.json` };
}
const later = (value) => (host.delay ? new Promise((r) => setTimeout(() => r(value), host.delay())) : value);

beforeEach(() => {
  files = new Map();
  host = { delay: null, failWrite: () => false, failPart: () => false, parts: [], writes: new Map(), reads: new Map(), readParts: 0 };
  ({ page, stop } = startDocsPage({
    get_project_snapshot_path: snapshotPath,
    read_text_file: ({ path }) => later(files.has(path) ? { ok: true, content: files.get(path) }
      : { ok: false, error: 'No such file or directory (os error 2)' }),
    save_text_file: ({ path, content }) => {
      if (host.failWrite(path)) return later({ ok: false, error: 'Permission denied (os error 13)' });
      files.set(path, content);
      return later({ ok: true, path });
    },
    start_text_file: ({ path }) => {
      if (host.failWrite(path)) return later({ ok: false, error: 'Permission denied (os error 13)' });
      const write = String(host.writes.size + 1);
      host.writes.set(write, { path, parts: [] });
      return later({ ok: true, write });
    },
    add_text_file_part: ({ write, part, content }) => {
      const open = host.writes.get(write);
      if (!open || part !== open.parts.length + 1 || host.failPart(part)) return later({ ok: false, error: `part ${part} refused` });
      host.parts.push(content.length);
      open.parts.push(content.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD'));
      return later({ ok: true });
    },
    open_text_file: ({ path }) => {
      if (!files.has(path)) return later({ ok: false, error: 'No such file or directory (os error 2)' });
      const read = `r${host.reads.size + 1}`;
      host.reads.set(read, { text: files.get(path), at: 0 });
      return later({ ok: true, read, size: files.get(path).length });
    },
    read_text_file_part: ({ read }) => {
      const open = host.reads.get(read);
      const content = open.text.slice(open.at, open.at + (host.readPart ?? FILE_PART_CHARS));
      open.at += content.length;
      host.readParts += 1;
      return later({ ok: true, content, done: open.at >= open.text.length });
    },
    finish_text_file: ({ write }) => {
      const { path, parts } = host.writes.get(write);
      files.set(path, parts.join(''));
      return later({ ok: true, path });
    },
  }, () => ''));
  provide({ _scheduleProjectSnapshot, _clearProjectSnapshotTimer });
});
afterEach(() => {
  freshAreas();
  stop();
});

const $ = (id) => page.document.getElementById(id);
const tick = () => new Promise((r) => setTimeout(r, 0));
const lda = (n) => ({ id: `b${n}`, mnemonic: 'LDA', rawOperand: String(n), operand: `#$${n}`, addressingMode: 'immediate', base: 'hex' });

function edit(n) {
  live.program = [lda(n)];
  const tab = _getActiveTab();
  tab.dirty = true;
  return tab;
}
const untitledFile = () => `${CONFIG}/tab-${_getActiveTab().snapshotId}.snapshots.json`;
// The file of entry `n` of the list at `path`, as its index names it.
const entryFile = (n, path = untitledFile()) => `${path.replace(/\.json$/, '')}/${JSON.parse(files.get(path)).snapshots[n].file}`;
// The list an index names, each entry read from its own file beside it.
function stored(path = untitledFile()) {
  if (!files.has(path)) return [];
  const index = JSON.parse(files.get(path));
  assert.ok(Array.isArray(index.snapshots), `${path} is an index`);
  return index.snapshots.map((row) => JSON.parse(files.get(`${path.replace(/\.json$/, '')}/${row.file}`)));
}
async function answer(yes) {
  await tick();
  $(yes ? 'app-confirm-yes' : 'app-confirm-no').click();
}

test('automatic snapshots: newest first, ten at most, none for a document the newest one holds', async () => {
  for (let n = 1; n <= 11; n++) {
    edit(n);
    assert.equal(await takeAutomaticSnapshot(_getActiveTab().id), true, `edit ${n}`);
  }
  const list = stored();
  assert.equal(list.length, 10);
  assert.deepEqual(list.map((e) => e.payload.program[0].rawOperand), ['11', '10', '9', '8', '7', '6', '5', '4', '3', '2']);
  assert.deepEqual(Object.keys(list[0]), ['id', 'createdAt', 'kind', 'note', 'payload']);
  assert.match(list[0].createdAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.deepEqual([list[0].kind, list[0].note], ['auto', '']);
  // back to what the newest entry holds: nothing new
  edit(11);
  assert.equal(await takeAutomaticSnapshot(_getActiveTab().id), false);
  // a clean tab or one that is gone takes none
  _getActiveTab().dirty = false;
  edit(12).dirty = false;
  assert.equal(await takeAutomaticSnapshot(_getActiveTab().id), false);
  assert.equal(await takeAutomaticSnapshot(999), false);
  const newest = files.get(`${untitledFile().replace(/\.json$/, '')}/${JSON.parse(files.get(untitledFile())).snapshots[0].file}`);
  assert.equal(newest.split('\n')[1], `  "id": ${JSON.stringify(list[0].id)},`, 'written with two-space indentation');
});

test('an edit starts the timer of the active tab by its id; switched off, edits start none', () => {
  const tab = _getActiveTab();
  markTabDirty();
  assert.ok(_projectSnapshotTimers.has(tab.id));
  _clearProjectSnapshotTimer(tab.id);
  pageState.autoSnapshotEnabled = false;
  markTabDirty();
  _scheduleProjectSnapshot(tab.id);
  assert.equal(_projectSnapshotTimers.size, 0);
  pageState.autoSnapshotEnabled = true;
});

test('manual snapshots carry the trimmed note; the same document twice is refused', async () => {
  edit(1);
  $('project-snapshot-note').value = '  before the rewrite ';
  assert.equal(await _saveManualProjectSnapshot(), true);
  assert.equal($('emulator-status').textContent, 'Snapshot saved');
  assert.equal($('project-snapshot-note').value, '');
  assert.equal(await _saveManualProjectSnapshot(), false);
  assert.equal($('emulator-status').textContent, 'Snapshot already exists.');
  assert.deepEqual(stored().map((e) => [e.kind, e.note]), [['manual', 'before the rewrite']]);
});

test('restoring asks first and leaves the tab named after its file, modified until saved', async () => {
  const tab = _getActiveTab();
  Object.assign(tab, { filePath: '/w/demo.json', name: 'demo.json' });
  edit(1);
  await _saveManualProjectSnapshot();
  edit(2);
  const declined = _restoreProjectSnapshotByIndex(0);
  await answer(false);
  assert.equal(await declined, false);
  assert.equal(live.program[0].rawOperand, '2');
  const restored = _restoreProjectSnapshotByIndex(0);
  await answer(true);
  assert.equal(await restored, true);
  assert.deepEqual([live.program.at(-1).rawOperand, tab.dirty, tab.name, tab.filePath], ['1', true, 'demo.json', '/w/demo.json']);
  assert.equal($('emulator-status').textContent, 'Snapshot restored');
  assert.equal(await _restoreProjectSnapshotByIndex(5), false, 'no entry there: no question');
});

test('"Restore latest" passes over snapshots that hold the document as it is now', async () => {
  // the automatic snapshot taken right after the last change holds what the tab shows
  for (const n of [1, 2, 3]) {
    edit(n);
    await takeAutomaticSnapshot(_getActiveTab().id);
  }
  const restored = _restoreLatestProjectSnapshot();
  await answer(true);
  assert.equal(await restored, true);
  assert.equal(live.program.at(-1).rawOperand, '2');
  // only snapshots of the document as it is: nothing to bring back, no question
  freshAreas(_PROJECT_SNAPSHOT_HISTORY_CACHE);
  files.clear();
  edit(4);
  await takeAutomaticSnapshot(_getActiveTab().id);
  assert.equal(await _restoreLatestProjectSnapshot(), false);
  assert.equal($('app-confirm-dialog').hasAttribute('open'), false);
  assert.equal($('emulator-status').textContent, 'No snapshot differs from the document as it is now.');
});

test('deleting asks first and removes that entry only', async () => {
  for (const n of [1, 2, 3]) {
    edit(n);
    await takeAutomaticSnapshot(_getActiveTab().id);
  }
  const done = _deleteProjectSnapshotByIndex(1);
  await answer(true);
  assert.equal(await done, true);
  assert.deepEqual(stored().map((e) => e.payload.program[0].rawOperand), ['3', '1']);
  assert.equal($('emulator-status').textContent, 'Snapshot deleted');
});

test('a file that is missing, blank or no list reads as empty; one that is no list is kept before the next write', async () => {
  const cases = [['missing', null, false], ['blank', '  \n', false], ['an object', '{"a":1}', true], ['broken JSON', '[{"id":', true]];
  for (const [name, content, keptAside] of cases) {
    freshAreas(_PROJECT_SNAPSHOT_HISTORY_CACHE);
    files.clear();
    if (content !== null) files.set(untitledFile(), content);
    assert.deepEqual(await _readProjectSnapshotEntries(), [], name);
    edit(1);
    assert.equal(await takeAutomaticSnapshot(_getActiveTab().id), true, name);
    assert.equal(files.get(`${untitledFile()}.bad`), keptAside ? content : undefined, name);
    assert.equal(stored().length, 1, name);
  }
  // a second unreadable file goes beside the first one kept
  freshAreas(_PROJECT_SNAPSHOT_HISTORY_CACHE);
  files.set(untitledFile(), 'nonsense');
  await _readProjectSnapshotEntries();
  edit(2);
  await takeAutomaticSnapshot(_getActiveTab().id);
  assert.equal(files.get(`${untitledFile()}.bad-2`), 'nonsense');
  // when it cannot be kept, it is not replaced
  freshAreas(_PROJECT_SNAPSHOT_HISTORY_CACHE);
  files.set(untitledFile(), 'precious');
  host.failWrite = (path) => path.includes('.bad');
  await _readProjectSnapshotEntries();
  edit(3);
  assert.equal(await takeAutomaticSnapshot(_getActiveTab().id), false);
  assert.equal(files.get(untitledFile()), 'precious');
});

test('legacy entries move into the file once; a failed write keeps them in local storage', async () => {
  const tab = _getActiveTab();
  const storage = page.window.localStorage;
  const legacy = [{ id: 'old-1', createdAt: '2024-01-01T00:00:00.000Z', kind: 'manual', note: 'old', payload: { app: 'c64-quorvel', program: [] } }];
  storage.setItem(legacyKeyOf(tab), JSON.stringify(legacy));
  host.failWrite = () => true;
  assert.equal((await _readProjectSnapshotEntries(tab)).length, 1);
  assert.notEqual(storage.getItem(legacyKeyOf(tab)), null, 'kept while the file could not be written');
  host.failWrite = () => false;
  _PROJECT_SNAPSHOT_HISTORY_CACHE.clear();
  assert.deepEqual((await _readProjectSnapshotEntries(tab)).map((e) => e.id), ['old-1']);
  assert.equal(storage.getItem(legacyKeyOf(tab)), null);
  assert.deepEqual(stored().map((e) => e.id), ['old-1']);
  assert.equal(legacyKeyOf({ filePath: 'C:\\Work\\Demo.json' }), 'c64-project-snapshots-v1::file:c:/work/demo.json');
  assert.equal(legacyKeyOf({ id: 7 }), 'c64-project-snapshots-v1::tab:7');
});

test('overlapping changes of one list keep every entry', async () => {
  host.delay = () => Math.floor(Math.random() * 8);
  const second = tabsState.tabs[0];
  edit(1);
  const auto = takeAutomaticSnapshot(second.id);
  edit(2);
  $('project-snapshot-note').value = 'by hand';
  const manual = _saveManualProjectSnapshot();
  await Promise.all([auto, manual]);
  assert.equal(stored().length, 2);
  assert.deepEqual(stored().map((e) => e.kind), ['manual', 'auto']);
});

test('after the first save the untitled list moves in front of what the new file held', async () => {
  edit(1);
  await takeAutomaticSnapshot(_getActiveTab().id);
  const oldPath = untitledFile();
  files.set('/x/demo.snapshots.json', JSON.stringify([{ id: 'there', kind: 'auto', note: '', createdAt: 'x', payload: {} }]));
  assert.equal(await _migrateProjectSnapshotHistory(oldPath, '/x/demo.snapshots.json'), true);
  assert.deepEqual(stored('/x/demo.snapshots.json').map((e) => e.id).slice(1), ['there']);
  assert.ok(files.has(oldPath), 'the old file stays');
  assert.equal(await _migrateProjectSnapshotHistory(oldPath, oldPath), false);
});

test('entries are kept once each and ten at most', () => {
  const e = (id, payload = {}) => ({ id, payload, createdAt: 't' });
  const cases = [
    ['duplicates by id keep the first', [e('a', { n: 1 }), e('a', { n: 2 })], [{ n: 1 }]],
    ['without ids the payload decides', [{ payload: { n: 1 } }, { payload: { n: 1 } }, { payload: { n: 2 } }], [{ n: 1 }, { n: 2 }]],
    ['empty entries are skipped', [null, {}, 'x', e('b', { n: 3 })], [{ n: 3 }]],
    ['eleven become ten', Array.from({ length: 11 }, (_, i) => e(`i${i}`, { n: i })), Array.from({ length: 10 }, (_, i) => ({ n: i }))],
    ['not a list', 'nope', []],
  ];
  for (const [name, list, payloads] of cases) assert.deepEqual(_normalizeProjectSnapshotEntries(list).map((x) => x.payload), payloads, name);
});

test('the dialog lists entries as text, newest first, and says when there are none', async () => {
  await _openProjectSnapshotDialog();
  assert.equal($('project-snapshot-list').textContent, 'No snapshots yet.');
  assert.equal($('project-snapshot-restore-latest').disabled, true);
  edit(1);
  $('project-snapshot-note').value = '<b>bold</b>';
  await _saveManualProjectSnapshot();
  edit(2);
  await takeAutomaticSnapshot(_getActiveTab().id);
  const rows = [...$('project-snapshot-list').querySelectorAll('.project-snapshot-entry')];
  assert.deepEqual(rows.map((r) => r.firstChild.textContent), ['Auto snapshot', '<b>bold</b>']);
  assert.equal($('project-snapshot-list').querySelector('b'), null);
  assert.equal($('project-snapshot-restore-latest').disabled, false);
  assert.equal(snapshotTimeText('not a time'), 'not a time');
  assert.equal(snapshotTimeText('2025-03-01T14:05:09.123Z', 'en'), new Intl.DateTimeFormat('en-US', { dateStyle: 'medium', timeStyle: 'short' })
    .format(new Date('2025-03-01T14:05:09.123Z')));
});

// Each of a row's buttons is clicked while an automatic snapshot is on disk but the list is not yet drawn anew.
test('a row restores or deletes the entry it shows, though an automatic snapshot came first in the list before it was drawn anew', async () => {
  const until = async (done) => { while (!done()) await tick(); };
  const indexLength = () => (files.has(untitledFile()) ? JSON.parse(files.get(untitledFile())).snapshots.length : 0);
  async function clickWhileNewOneLands(n, rowAt, button) {
    const row = $('project-snapshot-list').querySelectorAll('.project-snapshot-entry')[rowAt];
    const before = indexLength();
    edit(n);
    host.delay = () => 30;
    const taking = takeAutomaticSnapshot(_getActiveTab().id);
    await until(() => indexLength() === before + 1);
    row.querySelectorAll('button')[button].click();
    await until(() => $('app-confirm-dialog').hasAttribute('open'));
    $('app-confirm-yes').click();
    await taking;
    host.delay = null;
  }
  await _openProjectSnapshotDialog();
  edit(1);
  $('project-snapshot-note').value = 'one';
  await _saveManualProjectSnapshot();
  await clickWhileNewOneLands(2, 0, 0);
  await until(() => $('emulator-status').textContent === 'Snapshot restored');
  assert.equal(live.program.at(-1).rawOperand, '1', 'the entry the row showed is restored');
  await clickWhileNewOneLands(3, 1, 1);
  await until(() => stored().length === 2);
  assert.deepEqual(stored().map((x) => [x.kind, x.note]), [['auto', ''], ['auto', '']], 'the manual entry the row showed is the one deleted');
});

// The turns other tasks get while `running` settles: a task queued anew after each of its own.
async function turnsWhile(running) {
  let turns = 0;
  let stop = false;
  const tick = () => {
    if (stop) return;
    turns++;
    setTimeout(tick, 0);
  };
  setTimeout(tick, 0);
  const result = await running;
  stop = true;
  return { turns, result };
}

test('a long document is kept a part at a time, the page answering between; an edit meanwhile leaves it to the next snapshot', async () => {
  const long = (n) => Array.from({ length: 12000 }, (_, i) => lda(i === 6000 ? n : i % 256));
  live.program = long(1);
  _getActiveTab().dirty = true;
  const { turns, result } = await turnsWhile(takeAutomaticSnapshot(_getActiveTab().id));
  assert.equal(result, true);
  // 12,000 blocks are read and written a few thousand at a time, the page getting turns between
  assert.ok(turns >= 4, `${turns} turns`);
  // the document a save writes
  assert.deepEqual(stored()[0].payload, JSON.parse(JSON.stringify(getProjectPayload())));
  assert.equal(stored()[0].payload.program[6000].rawOperand, '1');
  // an edit while the snapshot is made: no mix of the two versions, the edit's own snapshot holds it
  live.program = long(2);
  const during = takeAutomaticSnapshot(_getActiveTab().id);
  await tick();
  live.program = long(3);
  markTabDirty();
  _clearProjectSnapshotTimer(_getActiveTab().id);
  assert.equal(await during, false);
  assert.equal(stored().length, 1);
  assert.equal(await takeAutomaticSnapshot(_getActiveTab().id), true);
  assert.deepEqual(stored().map((e) => e.payload.program[6000].rawOperand), ['3', '1']);
});

test('a list an earlier version wrote indented reads as it was, and keeps its entries as they were under a new one', async () => {
  const older = [
    { id: 'a', createdAt: '2025-01-02T03:04:05.000Z', kind: 'manual', note: 'first',
      payload: { version: 1, app: 'c64-quorvel', program: [lda(7)], ui: { zoom: 1.5 }, d64: { diskName: 'DISK' } } },
    // fields and values this version does not write stay as they were
    { id: 'b', createdAt: 'not a time', kind: 'auto', note: '', extra: { list: [1, 'two', null] }, payload: { program: [] } },
    // a note that looks like the break between two entries of the file
    { id: 'c', kind: 'manual', note: '\n  },\n  {\n', payload: { program: [lda(8)] } },
  ];
  files.set(untitledFile(), JSON.stringify(older, null, 2));
  // in parts of a few characters: the breaks between entries fall across them
  host.readPart = 7;
  assert.deepEqual(await _readProjectSnapshotEntries(), older);
  edit(1);
  assert.equal(await takeAutomaticSnapshot(_getActiveTab().id), true);
  assert.deepEqual(stored().slice(1), older);
  // the file written now reads the same after a restart
  _PROJECT_SNAPSHOT_HISTORY_CACHE.clear();
  assert.deepEqual((await _readProjectSnapshotEntries()).slice(1), older);
  assert.deepEqual(await _readProjectSnapshotEntries(), stored());
  const restored = _restoreProjectSnapshotByIndex(1);
  await answer(true);
  assert.equal(await restored, true);
  assert.equal(live.program.at(-1).rawOperand, '7');
  // laid out as the list is written but broken inside an entry: kept aside, not read in part
  const broken = '[\n  {\n    "id": "x"\n  },\n  {\n    "id": \n  }\n]';
  _PROJECT_SNAPSHOT_HISTORY_CACHE.clear();
  files.set(untitledFile(), broken);
  assert.deepEqual(await _readProjectSnapshotEntries(), []);
  edit(2);
  assert.equal(await takeAutomaticSnapshot(_getActiveTab().id), true);
  assert.equal(files.get(`${untitledFile()}.bad`), broken);
});

test('a long list goes to the host and comes back a part at a time, no character cut in two', async () => {
  // a comment of emoji (two UTF-16 units each) long enough to be cut; the odd offset of the second
  // edit's makes one of the two writes cut it inside a pair, wherever the cut falls
  const comment = (prefix) => `${prefix}${'\u{1F600}'.repeat(FILE_PART_CHARS * 0.75)}`;
  for (const prefix of ['x', 'xy']) {
    live.program = [{ ...lda(1), comment: comment(prefix) }, lda(2)];
    _getActiveTab().dirty = true;
    host.parts = [];
    assert.equal(await takeAutomaticSnapshot(_getActiveTab().id), true);
    assert.ok(host.parts.length >= 2, `${host.parts.length} parts`);
    assert.ok(host.parts.every((n) => n <= FILE_PART_CHARS), host.parts.join(', '));
  }
  // each message was a part of the file, and the file holds both documents whole
  assert.deepEqual(stored().map((e) => e.payload.program[0].comment), [comment('xy'), comment('x')]);
  assert.equal(host.parts.reduce((a, b) => a + b), files.get(entryFile(0)).length + files.get(untitledFile()).length);
  // read again as after a start, it comes a part at a time and whole
  _PROJECT_SNAPSHOT_HISTORY_CACHE.clear();
  assert.deepEqual((await _readProjectSnapshotEntries()).map((e) => e.payload.program[0].comment), [comment('xy'), comment('x')]);
  assert.ok(host.readParts >= 2, `${host.readParts} parts read`);
  // a part the host refuses leaves the file as it was
  const before = files.get(untitledFile());
  host.failPart = (part) => part === 2;
  live.program = [{ ...lda(3), comment: comment('xyz') }];
  assert.equal(await takeAutomaticSnapshot(_getActiveTab().id), false);
  assert.equal(files.get(untitledFile()), before);
});

test('a list read after a start lists its entries from the index alone; a damaged snapshot file leaves the others restorable', async () => {
  for (const n of [1, 2]) {
    live.program = Array.from({ length: 12000 }, (_, i) => lda(i === 0 ? n : i % 256));
    _getActiveTab().dirty = true;
    assert.equal(await takeAutomaticSnapshot(_getActiveTab().id), true);
  }
  _PROJECT_SNAPSHOT_HISTORY_CACHE.clear();
  host.reads.clear();
  await _openProjectSnapshotDialog();
  assert.equal($('project-snapshot-list').querySelectorAll('.project-snapshot-entry').length, 2);
  assert.deepEqual([...host.reads.values()].map((r) => r.text), [files.get(untitledFile())], 'only the index is read');
  assert.deepEqual(await _readProjectSnapshotEntries(), stored());
  // the newest one broken near its end: it says so and changes nothing; the older one restores
  const newestFile = entryFile(0);
  const whole = files.get(newestFile);
  const at = whole.lastIndexOf('"rawOperand":"');
  const broken = `${whole.slice(0, at)}"rawOperand":${whole.slice(at + 14)}`;
  files.set(newestFile, broken);
  _PROJECT_SNAPSHOT_HISTORY_CACHE.clear();
  assert.equal(await _restoreProjectSnapshotByIndex(0), false);
  assert.equal($('app-confirm-dialog').hasAttribute('open'), false);
  assert.equal($('emulator-status').textContent, 'This snapshot cannot be restored: its file is damaged or missing. The other snapshots are unaffected.');
  assert.deepEqual((await _readProjectSnapshotEntries()).map((e) => e.payload?.program[0].rawOperand), [undefined, '1']);
  const restored = _restoreProjectSnapshotByIndex(1);
  await answer(true);
  assert.equal(await restored, true);
  assert.equal(live.program.find((b) => b.mnemonic === 'LDA').rawOperand, '1');
  // a new snapshot goes beside it: the damaged file stays as it was, still listed
  edit(3);
  assert.equal(await takeAutomaticSnapshot(_getActiveTab().id), true);
  assert.equal(files.get(newestFile), broken);
  assert.equal(entryFile(1), newestFile);
  assert.equal(JSON.parse(files.get(untitledFile())).snapshots.length, 3);
});

test('an index damaged on disk: every entry whose file it still names stays readable, and it is kept aside before the next write', async () => {
  for (const n of [1, 2, 3]) {
    edit(n);
    await takeAutomaticSnapshot(_getActiveTab().id);
  }
  const index = files.get(untitledFile());
  const lines = index.split('\n');
  // the row of the middle entry cut short, and the index's end gone
  const damaged = lines.map((line, i) => (i === 3 ? line.slice(0, 30) : line)).slice(0, -3).join('\n');
  const middleFile = entryFile(1);
  files.set(untitledFile(), damaged);
  _PROJECT_SNAPSHOT_HISTORY_CACHE.clear();
  assert.deepEqual((await _readProjectSnapshotEntries()).map((e) => e.payload.program[0].rawOperand), ['3', '2', '1']);
  assert.equal($('emulator-status').textContent,
    'The snapshot list of this document is damaged: only the entries that could be read are shown; the damaged list is kept beside it.');
  edit(4);
  assert.equal(await takeAutomaticSnapshot(_getActiveTab().id), true);
  assert.equal(files.get(`${untitledFile()}.bad`), damaged);
  assert.deepEqual(stored().map((e) => e.payload.program[0].rawOperand), ['4', '3', '2', '1']);
  assert.equal(entryFile(2), middleFile);
});

test('an index row that names no file of the list is not followed; the rows beside it are read', async () => {
  edit(1);
  await takeAutomaticSnapshot(_getActiveTab().id);
  const good = JSON.parse(files.get(untitledFile())).snapshots[0];
  files.set(`${CONFIG}/secret.json`, JSON.stringify({ id: 'x', payload: { program: [lda(9)] } }));
  const cases = [
    ['a path out of the folder', { file: '../secret.json', id: 'x' }],
    ['an absolute path', { file: `${CONFIG}/secret.json`, id: 'x' }],
    ['a name past the list\'s names', { file: '21.json', id: 'x' }],
    ['the same file twice', { ...good, id: 'x' }],
    ['no row', 'x'],
  ];
  for (const [name, row] of cases) {
    freshAreas(_PROJECT_SNAPSHOT_HISTORY_CACHE);
    files.set(untitledFile(), JSON.stringify({ snapshots: [good, row] }));
    host.reads.clear();
    assert.deepEqual((await _readProjectSnapshotEntries()).map((e) => e.payload.program[0].rawOperand), ['1'], name);
    assert.ok(![...host.reads.values()].some((r) => r.text === files.get(`${CONFIG}/secret.json`)), name);
    assert.match($('emulator-status').textContent, /damaged/, name);
  }
});

test('nothing is reported saved unless its file and the index are written whole; the list on disk stays as it was', async () => {
  edit(1);
  $('project-snapshot-note').value = 'kept';
  assert.equal(await _saveManualProjectSnapshot(), true);
  const before = new Map(files);
  const cases = [
    ['the snapshot file', (path) => path.includes('.snapshots/')],
    ['the index', (path) => path.endsWith('.snapshots.json')],
  ];
  for (const [name, fails] of cases) {
    host.failWrite = fails;
    edit(2);
    $('emulator-status').textContent = '';
    $('project-snapshot-note').value = name;
    assert.equal(await _saveManualProjectSnapshot(), false, name);
    assert.equal($('emulator-status').textContent, '', name);
    assert.equal(await takeAutomaticSnapshot(_getActiveTab().id), false, name);
    assert.equal(files.get(untitledFile()), before.get(untitledFile()), name);
    assert.deepEqual(stored().map((e) => e.note), ['kept'], name);
  }
  host.failWrite = () => false;
  assert.equal(await takeAutomaticSnapshot(_getActiveTab().id), true);
  assert.deepEqual(stored().map((e) => e.kind), ['auto', 'manual']);
});

test('a list keeps at most twenty files, and a deleted or dropped snapshot leaves an empty one', async () => {
  for (let n = 1; n <= 25; n++) {
    edit(n);
    await takeAutomaticSnapshot(_getActiveTab().id);
  }
  const folder = `${untitledFile().replace(/\.json$/, '')}/`;
  const inFolder = () => [...files.keys()].filter((path) => path.startsWith(folder));
  assert.ok(inFolder().length <= 20, `${inFolder().length} files`);
  assert.equal(inFolder().filter((path) => files.get(path) !== '').length, 10);
  const gone = entryFile(0);
  const done = _deleteProjectSnapshotByIndex(0);
  await answer(true);
  assert.equal(await done, true);
  assert.equal(files.get(gone), '');
  assert.equal(stored().length, 9);
});

test('a list kept in one file, as the product wrote it so far, is read once into files of its own; none is lost on the way', async () => {
  const doc = (n) => `{"version":1,"app":"c64-quorvel","program":[{"id":"b${n}","mnemonic":"LDA","rawOperand":"${n}","operand":"#$0${n}","addressingMode":"immediate","base":"hex","validationError":""}],"ui":{"zoom":1},"d64":{"diskName":""}}`;
  const entry = (n, kind, note) => `  {\n    "id": "e${n}",\n    "createdAt": "2026-03-0${n}T10:00:00.000Z",\n    "kind": "${kind}",\n    "note": "${note}",\n    "payload": ${doc(n)}\n  }`;
  const list = `[\n${[entry(3, 'auto', ''), entry(2, 'manual', 'before the loop'), entry(1, 'auto', '')].join(',\n')}\n]`;
  const expected = JSON.parse(list);
  const cases = [
    ['written at once', () => false],
    ['an entry\'s file fails first', (path) => path.endsWith('/2.json')],
    ['the index fails first', (path) => path.endsWith('.snapshots.json')],
  ];
  for (const [name, fails] of cases) {
    freshAreas(_PROJECT_SNAPSHOT_HISTORY_CACHE);
    files.clear();
    files.set(untitledFile(), list);
    host.failWrite = fails;
    // read as it was, also while it cannot be written anew: then the file keeps it, to be read again
    assert.deepEqual(await _readProjectSnapshotEntries(), expected, name);
    if (files.get(untitledFile()) === list) {
      host.failWrite = () => false;
      _PROJECT_SNAPSHOT_HISTORY_CACHE.clear();
      assert.deepEqual(await _readProjectSnapshotEntries(), expected, name);
    }
    assert.deepEqual(stored(), expected, name);
    assert.deepEqual(JSON.parse(files.get(untitledFile())).snapshots[1], { file: '2.json', id: 'e2', createdAt: '2026-03-02T10:00:00.000Z', kind: 'manual', note: 'before the loop' }, name);
  }
  // read once: an entry deleted afterwards does not come back after a start
  const done = _deleteProjectSnapshotByIndex(1);
  await answer(true);
  assert.equal(await done, true);
  _PROJECT_SNAPSHOT_HISTORY_CACHE.clear();
  assert.deepEqual((await _readProjectSnapshotEntries()).map((e) => e.id), ['e3', 'e1']);
});

test('a document in a list is read only when it is one JSON value', async () => {
  const cases = [
    ['{}', true], ['[]', true], ['"text \\" \\\\ \\u00e9 \\n"', true], ['{"a":[1,-2.5e3,0,true,false,null,{"b":[]}]}', true],
    ['[ 1 , { "a" : "b" } ]', true], ['"\u2028"', true], ['[1] \u00a0', false],
    ['{"a":}', false], ['{"a":1,}', false], ['[1,]', false], ['{"a" 1}', false], ['01', false], ['{"a":tru}', false],
    ['"a\u0001"', false], ['{"a":"b}', false], ['{}}', false], ['[1]x', false], ['[', false], ['{"a":1 "b":2}', false],
    ['"\\x"', false], ['1.', false], ['{1:2}', false], ['[}', false], ['', false],
  ];
  for (const [payload, ok] of cases) {
    freshAreas(_PROJECT_SNAPSHOT_HISTORY_CACHE);
    files.clear();
    const text = `[\n  {\n    "id": "a",\n    "payload": ${payload}\n  }\n]`;
    files.set(untitledFile(), text);
    const list = await _readProjectSnapshotEntries();
    assert.deepEqual(list, ok ? [{ id: 'a', payload: JSON.parse(payload) }] : [], payload);
    if (ok) continue;
    edit(1);
    assert.equal(await takeAutomaticSnapshot(_getActiveTab().id), true, payload);
    assert.equal(files.get(`${untitledFile()}.bad`), text, payload);
  }
});
