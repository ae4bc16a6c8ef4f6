// Orvane sources in tabs and Orvane projects on the started page, with a fake
// host: the .proj text, what a project file keeps on reading, member paths,
// the new project's two writes, the tab of a file (letter case counts) and
// the source's save.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { startedPage } from '../editors/started-page.js';
import { setOrvaneMode } from '../../../page/js/editors/modes.js';
import { call } from '../../../page/js/shell/hooks.js';
import { _nqGetFilePath, _nqGetText, _nqSetText } from '../../../page/js/orvane/editor-view.js';
import { _nqGetLastResult } from '../../../page/js/orvane/output.js';
import { _closeProject } from '../../../page/js/docs/projects.js';
import { tabsState, _getActiveTab, isTabModified } from '../../../page/js/docs/tabs.js';
import { _clearProjectSnapshotTimer } from '../../../page/js/docs/snapshots.js';
import { modifiedDocumentNames } from '../../../page/js/docs/close-app.js';
import {
  nqProjectState, nqProjectText, nqReadProject, _nqResolveProjectPath, _nqProjectRelativePath, _nqCreateFileTab, _nqOpen, _nqSave,
  _nqSaveProject, _nqOpenProject, _nqOpenProjectFile, _nqRenderProjectFiles, NQ_NEW_PROJECT, nqProposedPath,
} from '../../../page/js/orvane/files.js';

const answers = { save_ui_settings: null };
const held = startedPage({ answers });
after(() => tabsState.tabs.forEach((tab) => _clearProjectSnapshotTimer(tab.id)));
const $ = (id) => held.page.document.getElementById(id);
const sent = (cmd) => held.fake.calls.filter((c) => c.cmd === cmd).map((c) => ({ ...c.args }));
const statusOf = () => [$('nq-status').textContent, $('nq-status').classList.contains('is-error')];

test('the .proj text: app, name, files and startupFile in that order, two spaces', () => {
  const project = { name: 'shooter', files: [{ type: 'file', name: 'main.nq', path: 'src/main.nq', _id: 'x' }], startupFile: 'src/main.nq', _projPath: '/p.proj' };
  assert.equal(nqProjectText(project), [
    '{',
    '  "app": "orvane",',
    '  "name": "shooter",',
    '  "files": [',
    '    {',
    '      "type": "file",',
    '      "name": "main.nq",',
    '      "path": "src/main.nq"',
    '    }',
    '  ],',
    '  "startupFile": "src/main.nq"',
    '}',
  ].join('\n'));
  assert.match(nqProjectText({ name: 'e', files: [], startupFile: null }), /"files": \[\],\n {2}"startupFile": null\n}$/);
});

test('reading a project keeps the Orvane sources only; app is not checked', () => {
  const read = nqReadProject({
    app: 'something else',
    files: [
      { type: 'file', name: 'main.nq', path: 'src/main.nq' },
      { path: 'LIB.NQ' },
      { name: 'named.nq' },
      { type: 'file', name: 'notes', path: 'notes.txt' },
      { type: 'folder', name: 'x.nq', children: [] },
      'loose.nq',
      null,
    ],
    startupFile: 'src/main.nq',
  }, '/g/game.proj');
  assert.deepEqual(read.files.map((f) => [f.name, f.path]), [['main.nq', 'src/main.nq'], ['LIB.NQ', 'LIB.NQ'], ['named.nq', 'named.nq']]);
  assert.deepEqual([read.name, read.startupFile, read._projPath], ['Orvane', 'src/main.nq', '/g/game.proj']);
  for (const bad of [null, [], 'text', 42]) assert.deepEqual(nqReadProject(bad, '').files, []);
});

test('member paths: resolved in the project file\'s folder, stored relative below it', () => {
  const proj = '/data/games/shooter.proj';
  const resolved = [
    ['src/main.nq', '/data/games/src/main.nq'],
    ['/abs/x.nq', '/abs/x.nq'],
    ['C:\\games\\x.nq', 'C:\\games\\x.nq'],
    ['', ''],
  ];
  for (const [path, want] of resolved) assert.equal(_nqResolveProjectPath(path, proj), want, path);
  assert.equal(_nqResolveProjectPath('a.nq', 'C:\\g\\p.proj'), 'C:/g/a.nq');
  assert.equal(_nqResolveProjectPath('a.nq', null), 'a.nq');
  const relative = [
    ['/data/games/src/main.nq', 'src/main.nq'],
    ['/data/other/x.nq', '/data/other/x.nq'],
    ['/data/gamesX/x.nq', '/data/gamesX/x.nq'],
    ['\\data\\games\\a.nq', 'a.nq'],
  ];
  for (const [path, want] of relative) assert.equal(_nqProjectRelativePath(path, proj), want, path);
});

test('a file already open is shown again; letter case tells two files apart', () => {
  setOrvaneMode(true);
  const first = _nqCreateFileTab('/w/Game.nq', 'print 1');
  const count = tabsState.tabs.length;
  const other = _nqCreateFileTab('/w/game.nq', 'print 2');
  assert.notEqual(other.id, first.id, 'game.nq is another file than Game.nq');
  assert.equal(tabsState.tabs.length, count + 1);
  const again = _nqCreateFileTab('/w//Game.nq', 'ignored');
  assert.equal(again.id, first.id);
  assert.equal(tabsState.activeTabId, first.id);
  assert.equal(_nqGetText(), 'print 1');
  assert.deepEqual([again.name, again.editorMode, again.filePath], ['Game.nq', 'nq', '/w/Game.nq']);
});

test('save writes the editor text to its file, a cancel and a failure change nothing', async () => {
  setOrvaneMode(true);
  _nqCreateFileTab('/w/save.nq', 'a = 1');
  _nqSetText('a = 2');
  call('markTabDirty');
  answers.save_nq_file = (args) => ({ ok: true, filePath: args.path || '/w/picked.nq' });
  assert.equal(await _nqSave(false), true);
  assert.deepEqual(sent('save_nq_file').at(-1), { path: '/w/save.nq', content: 'a = 2', suggested: '/w/save.nq', typeName: 'Orvane Source' });
  assert.deepEqual([isTabModified(_getActiveTab()), _getActiveTab().nqText], [false, 'a = 2']);
  assert.deepEqual(statusOf(), ['Saved ✓', false]);
  assert.equal(await _nqSave(true), true, 'save as asks');
  // and proposes the source's own file
  assert.deepEqual([sent('save_nq_file').at(-1).path, sent('save_nq_file').at(-1).suggested], ['', '/w/save.nq']);
  assert.deepEqual([_getActiveTab().name, _nqGetFilePath()], ['picked.nq', '/w/picked.nq']);
  // a source changed again stays modified through a cancel and failed saves
  _nqSetText('a = 3');
  call('markTabDirty');
  answers.save_nq_file = { canceled: true };
  assert.equal(await _nqSave(true), false);
  answers.save_nq_file = { ok: false };
  assert.equal(await _nqSave(false), false);
  assert.deepEqual(statusOf(), ['Save failed', true]);
  answers.save_nq_file = () => { throw 'disk full'; };
  assert.equal(await _nqSave(false), false);
  assert.deepEqual(statusOf(), ['disk full', true]);
  assert.equal(_nqGetFilePath(), '/w/picked.nq');
  assert.equal(isTabModified(_getActiveTab()), true);
  assert.equal($('tab-strip').querySelector('.tab-item--active .tab-dirty-dot') !== null, true);
});

test('an edit made while the file is written stays, unsaved, in its tab: shown or left for another tab', async () => {
  setOrvaneMode(true);
  for (const leave of [false, true]) {
    const tab = _nqCreateFileTab(`/w/race-${leave}.nq`, 'a = 1') ?? _getActiveTab();
    _nqSetText('a = 2');
    call('markTabDirty');
    let finish;
    answers.save_nq_file = () => new Promise((resolve) => { finish = resolve; });
    const saving = _nqSave(false);
    await new Promise((resolve) => setTimeout(resolve, 0));
    _nqSetText('a = 3');
    call('markTabDirty');
    if (leave) _nqCreateFileTab('/w/other.nq', 'b = 1');
    finish({ ok: true, filePath: `/w/race-${leave}.nq` });
    assert.equal(await saving, true);
    const text = leave ? tab.nqText : _nqGetText();
    assert.deepEqual([text, isTabModified(tab)], ['a = 3', true], leave ? 'left for another tab' : 'shown');
  }
});

test('save as proposes the source\'s own file, else its tab\'s name as a .nq file', () => {
  const cases = [
    // [the editor's file, the tab's name, proposed]
    ['/w/lib.nq', 'lib.nq', '/w/lib.nq'],
    ['', 'Untitled 3', 'Untitled 3.nq'],
    ['', 'macro-showcase.c64zk', 'macro-showcase.nq'],
    ['/w/game.json', 'game.json', 'game.nq'],
    ['', '', 'program.nq'],
  ];
  for (const [file, name, proposed] of cases) assert.equal(nqProposedPath(file, { name }), proposed, `${file} ${name}`);
  // an untitled tab's name as the tab shows it, in the interface language
  globalThis.currentLanguage = 'hu';
  try {
    assert.equal(nqProposedPath('', { name: 'Untitled 9', _untitledName: 'Untitled 9' }), 'Névtelen 9.nq');
  } finally {
    globalThis.currentLanguage = 'en';
  }
});

test('a new project is written twice: then with its folder\'s name and relative paths', async () => {
  setOrvaneMode(true);
  nqProjectState.data = null;
  answers.choose_nq_file = { ok: true, filePath: '/data/games/src/main.nq', content: 'print 1' };
  await _nqOpen(true);
  assert.equal(nqProjectState.data.name, NQ_NEW_PROJECT);
  nqProjectState.data.startupFile = nqProjectState.data.files[0].path;
  answers.save_proj_file = (args) => ({ ok: true, filePath: args.path || '/data/games/shooter.proj' });
  const before = sent('save_proj_file').length;
  await _nqSaveProject();
  const writes = sent('save_proj_file').slice(before);
  assert.equal(writes.length, 2);
  assert.equal(writes[0].path, '');
  assert.equal(JSON.parse(writes[0].content).files[0].path, '/data/games/src/main.nq');
  assert.equal(writes[1].path, '/data/games/shooter.proj');
  assert.deepEqual(JSON.parse(writes[1].content), {
    app: 'orvane', name: 'shooter', files: [{ type: 'file', name: 'main.nq', path: 'src/main.nq' }], startupFile: 'src/main.nq',
  });
  assert.deepEqual(statusOf(), ['Project saved ✓', false]);
  // a saved project is written once
  await _nqSaveProject();
  assert.equal(sent('save_proj_file').length, before + 3);
});

test('opening a project opens only its start-up member; names stay text; a hostile file is harmless', async () => {
  setOrvaneMode(true);
  const files = [
    { type: 'file', name: '<b>a</b>.nq', path: 'a.nq' },
    { type: 'file', name: 'b.nq', path: 'b.nq' },
  ];
  answers.open_proj_file = { ok: true, filePath: '/p/two.proj', project: { app: 'orvane', name: '<img src=x>', files, startupFile: 'b.nq' } };
  answers.read_text_file = (args) => ({ ok: true, content: `# ${args.path}` });
  const before = sent('read_text_file').length;
  await _nqOpenProject();
  // read for the editor: the host refuses one over the editor's limit before reading it
  assert.deepEqual(sent('read_text_file').slice(before), [{ path: '/p/b.nq', editor: true }]);
  const startup = tabsState.tabs.find((tab) => tab.id === tabsState.nqStartupTabId);
  assert.equal(startup.nqFilePath, '/p/b.nq');
  assert.equal($('nq-project-name').textContent, '<img src=x>');
  assert.equal($('nq-project-files').querySelectorAll('img, b').length, 0);
  const rows = [...$('nq-project-files').querySelectorAll('.nq-project-file')];
  assert.deepEqual(rows.map((r) => [r.querySelector('.expert-project-file-name').firstChild.textContent, r.classList.contains('is-startup')]),
    [['<b>a</b>.nq', false], ['b.nq', true]]);
  // a star on a member that is not open: the start-up entry changes, no start-up tab is known
  rows[0].querySelector('.expert-project-star').click();
  assert.deepEqual([nqProjectState.data.startupFile, tabsState.nqStartupTabId], ['a.nq', null]);

  const many = Array.from({ length: 10000 }, (_, i) => ({ type: 'file', name: `<i>${i}</i>`, path: `m${i}.nq` }));
  answers.open_proj_file = { ok: true, filePath: '/p/big.proj', project: { name: 'big', files: many, startupFile: 'nowhere.nq' } };
  // the changed start-up entry is not saved: opening another project asks first
  const opening = _nqOpenProject();
  assert.equal($('app-confirm-dialog').open, true);
  $('app-confirm-yes').click();
  await opening;
  assert.equal(nqProjectState.data.files.length, 10000);
  // the opening has drawn the list: every member a row, every name as text
  assert.equal($('nq-project-files').querySelectorAll('.nq-project-file').length, 10000);
  assert.equal($('nq-project-files').querySelectorAll('i').length, 0);
  answers.open_proj_file = { ok: false };
  await _nqOpenProject();
  assert.deepEqual(statusOf(), ['Project open failed', true]);
  // the tests below start without the big project: its list is drawn again on every tab change
  nqProjectState.data = null;
  _nqRenderProjectFiles();
});

// a member read by path is held to what the editor opens, as the open dialog is
test('a start-up member beyond what the editor holds is refused before a tab gets it', async () => {
  setOrvaneMode(true);
  const tabsBefore = tabsState.tabs.length;
  answers.read_text_file = () => ({ ok: true, content: 'print 1\n'.repeat(5001) });
  assert.equal(await _nqOpenProjectFile({ path: '/p/big.nq' }), null);
  assert.equal(tabsState.tabs.length, tabsBefore);
  assert.deepEqual(statusOf(), ['The file is too long: the editor opens files of at most 5000 lines.', true]);
});

test('opening a project: a start-up member outside its folder waits for a click; one not opened is told', async () => {
  setOrvaneMode(true);
  const cases = [
    ['../../outside/secret.nq', null, /^Project opened: reach\. The startup file secret\.nq lies outside the project's folder \(\/outside\/secret\.nq\)/],
    ['/etc/hostname.nq', null, /lies outside the project's folder \(\/etc\/hostname\.nq\)/],
    ['big.nq', 'print 1\n'.repeat(5001), /^Project opened: reach\. The startup file big\.nq was not opened: The file is too long/],
  ];
  for (const [path, content, want] of cases) {
    answers.open_proj_file = { ok: true, filePath: '/p/q/reach.proj', project: { name: 'reach', files: [{ type: 'file', name: path.split('/').pop(), path }], startupFile: path } };
    answers.read_text_file = () => ({ ok: true, content });
    const before = sent('read_text_file').length;
    await _nqOpenProject();
    assert.match(statusOf()[0], want, path);
    assert.equal(statusOf()[1], true, path);
    assert.equal(sent('read_text_file').length - before, content === null ? 0 : 1, path);
    const row = $('nq-project-files').querySelector('.nq-project-file');
    assert.equal(row.classList.contains('is-outside'), content === null, path);
  }
  nqProjectState.data = null;
  _nqRenderProjectFiles();
});

// answers the next question of the page with `yes` once it is open
function answerNext(yes) {
  const timer = setInterval(() => {
    if (!$('app-confirm-dialog').open) return;
    clearInterval(timer);
    $(yes ? 'app-confirm-yes' : 'app-confirm-no').click();
  }, 5);
}

test('a project changed since it was opened or saved is marked and asked about; only a written save clears it', async () => {
  setOrvaneMode(true);
  const project = (files, startupFile) => ({ ok: true, filePath: '/k/keep.proj', project: { name: 'keep', files, startupFile } });
  const marked = () => Boolean($('nq-project-name').querySelector('.expert-project-modified'));
  const changes = [
    ['the start-up member is chosen', (rows) => rows[1].querySelector('.expert-project-star').click()],
    ['the start-up member is unset', (rows) => rows[0].querySelector('.expert-project-star').click()],
    ['a member is removed', (rows) => rows[1].querySelector('.expert-project-del').click()],
  ];
  for (const [what, change] of changes) {
    answers.open_proj_file = project([{ path: 'a.nq' }, { path: 'b.nq' }], 'a.nq');
    answers.read_text_file = () => ({ ok: true, content: 'print 1\n' });
    await _nqOpenProject();
    assert.equal(marked(), false, `${what}: opened`);
    change([...$('nq-project-files').querySelectorAll('.nq-project-file')]);
    assert.equal(marked(), true, what);
    // "no" keeps the changed project
    answers.open_proj_file = project([], null);
    answerNext(false);
    await _nqOpenProject();
    assert.equal(nqProjectState.data.files.length === 0, false, `${what}: kept`);
    // a failed save keeps the mark, a written one clears it
    answers.save_proj_file = { ok: false, error: 'disk full' };
    assert.equal(await _nqSaveProject(), false);
    assert.equal(marked(), true, `${what}: failed save`);
    answers.save_proj_file = (args) => ({ ok: true, filePath: args.path });
    assert.equal(await _nqSaveProject(), true);
    assert.equal(marked(), false, `${what}: saved`);
  }
  // a member added to a project that has none yet makes a new, unsaved one
  nqProjectState.data = null;
  nqProjectState.modified = false;
  answers.choose_nq_file = { ok: true, filePath: '/k/added.nq', content: 'print 2' };
  await _nqOpen(true);
  assert.equal(marked(), true);
  assert.deepEqual(modifiedDocumentNames().slice(-1), [`"${NQ_NEW_PROJECT}"`]);
  nqProjectState.data = null;
  nqProjectState.modified = false;
  _nqRenderProjectFiles();
});

test('closing the project forgets it, the start-up tab and the last build', async () => {
  setOrvaneMode(true);
  answers.open_proj_file = { ok: true, filePath: '/p/two.proj', project: { files: [{ path: 'b.nq' }], startupFile: 'b.nq' } };
  await _nqOpenProject();
  // every tab with a file asks once; each question is answered yes
  const yes = setInterval(() => {
    if ($('app-confirm-dialog').open) $('app-confirm-yes').click();
  }, 5);
  try {
    await _closeProject();
  } finally {
    clearInterval(yes);
  }
  assert.deepEqual([nqProjectState.data, tabsState.nqStartupTabId, _nqGetLastResult()], [null, null, null]);
  assert.equal($('nq-project-name').textContent, 'No project');
});
