import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { startDocsPage } from './docs-fixture.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { doc as live } from '../../../page/js/model/state.js';
import { tabsState, _getActiveTab, _tabCreate, _tabActivate, markTabDirty } from '../../../page/js/docs/tabs.js';
import {
  projectState, setupProjects, _normFilePath, _projResolveAbsPath, _expertOpenProject,
  _expertNewProject, _expertSaveProject, _expertAddProjMember, _expertProjectOpenFile, _closeProject,
  _expertRenderProjectTree, readProjectFile, projectFileText, MAX_PROJECT_ENTRIES, UNNAMED_PROJECT,
} from '../../../page/js/docs/projects.js';
import { freshAreas } from '../support/fresh-areas.js';
import { standInEditors } from '../support/stand-in-editors.js';

let page;
let fake;
let files;
let picks;
let written;
let stop;
let loadedAsm;
beforeEach(() => {
  files = {};
  picks = [];
  written = {};
  loadedAsm = [];
  ({ page, fake, stop } = startDocsPage({
    open_proj_file: () => picks.shift() ?? { canceled: true },
    save_proj_file: ({ path, content }) => {
      const target = path || picks.shift()?.filePath;
      if (!target) return { canceled: true };
      if (target.startsWith('/ro/')) return { ok: false, error: 'Permission denied (os error 13)' };
      written[target] = content;
      return { ok: true, filePath: target };
    },
    choose_proj_member: () => picks.shift() ?? { canceled: true },
    read_text_file: ({ path }) => (path in files ? { ok: true, content: files[path] }
      : { ok: false, error: 'No such file or directory (os error 2)' }),
  }, () => '; written from the program'));
  setupProjects(page.document);
  // the text editor's .asm opening: a tab bound to the file
  standInEditors({
    expert: {
      loadAsmFromPath: (path, content, name) => {
        loadedAsm.push({ path, content, name });
        const tab = _tabCreate(name);
        tab.filePath = path;
        tab.editorMode = pageState.expertMode ? 'expert' : 'block';
        tabsState.tabs.push(tab);
        _tabActivate(tab.id);
        return name;
      },
    },
  });
  pageState.expertMode = true;
  pageState.editorSettings.expertProjectVisible = true;
  $('expert-project-panel').hidden = false;
});
afterEach(() => {
  freshAreas();
  stop();
});

const $ = (id) => page.document.getElementById(id);
const tick = () => new Promise((r) => setTimeout(r, 0));
const statusText = () => $('expert-status').textContent;
const reads = () => fake.calls.filter((c) => c.cmd === 'read_text_file').map((c) => c.args.path);
const tabPaths = () => tabsState.tabs.map((tab) => tab.filePath);
const rows = () => [...$('expert-project-tree').querySelectorAll('.expert-project-file')];
const program = (blocks = [], extra = {}) => JSON.stringify({ app: 'c64-quorvel', version: 1, program: blocks, ...extra });
const lda = { id: 'l', mnemonic: 'LDA', rawOperand: '#1', addressingMode: 'immediate' };

/** Runs `action`; answers each question with the next of `answers` (no = false) and resolves what was asked. */
async function withAnswers(action, answers = []) {
  const asked = [];
  const running = action();
  for (let i = 0; i < 20; i++) {
    await tick();
    if ($('app-confirm-dialog').hasAttribute('open')) {
      asked.push($('app-confirm-message').textContent);
      $(answers.shift() ? 'app-confirm-yes' : 'app-confirm-no').click();
    }
  }
  await running;
  return asked;
}

function useProject(files0, { path = '/p/demo.proj', startupFile = null, name = 'demo' } = {}) {
  projectState._expertProjectData = { name, files: files0.map((f) => ({ type: 'file', ...f })), _projPath: path, startupFile };
  projectState.modified = false;
}

describe('paths', () => {
  test('comparison keys keep letter case and treat either slash alike', () => {
    const cases = [
      ['C:\\Work\\Game.asm', 'C:/Work/Game.asm'],
      ['/w//src///a.asm', '/w/src/a.asm'],
      ['/p/src/../lib/./a.asm', '/p/lib/a.asm'],
      ['../a.asm', '../a.asm'],
      ['/../a.asm', '/a.asm'],
      ['/p/../../../etc/hostname', '/etc/hostname'],
      [null, ''],
      [undefined, ''],
    ];
    for (const [path, key] of cases) assert.equal(_normFilePath(path), key, String(path));
    assert.notEqual(_normFilePath('/w/Game.asm'), _normFilePath('/w/game.asm'));
  });

  test('member paths resolve against the project file folder', () => {
    const cases = [
      ['', '/p/demo.proj', ''],
      ['src\\a.asm', '/p/demo.proj', '/p/src/a.asm'],
      ['/q/b.asm', '/p/demo.proj', '/q/b.asm'],
      ['D:\\q\\b.asm', '/p/demo.proj', 'D:/q/b.asm'],
      ['a.asm', 'C:\\p\\demo.proj', 'C:/p/a.asm'],
      ['a.asm', '', 'a.asm'],
      ['a.asm', null, 'a.asm'],
    ];
    for (const [path, proj, abs] of cases) assert.equal(_projResolveAbsPath(path, proj), abs, `${path} in ${proj}`);
  });
});

describe('project files as read', () => {
  test('legacy, hostile and odd files: files kept, bad entries skipped, non-projects refused', () => {
    const cases = [
      ['untyped and folder entries', { name: 'old', files: [{ path: 'x/a.asm' }, { type: 'folder', name: 'f', children: [{ path: 'b.json' }] }] },
        { name: 'old', shown: ['a.asm'], folders: 1 }],
      ['no name', { files: [] }, { name: UNNAMED_PROJECT, shown: [] }],
      ['files not a list', { name: 'n', files: { a: 1 } }, { name: 'n', shown: [] }],
      ['bad entries one by one', { name: 'n', files: [7, null, 'x', { path: 3 }, { path: '' }, { type: 'dir', path: 'a' }, { path: 'ok.s', name: 5 }] },
        { name: 'n', shown: ['ok.s'] }],
      ['a name that is no text', { name: ['x'], files: [], startupFile: 4 }, { name: UNNAMED_PROJECT, shown: [], startup: null }],
      ['a list', [1, 2], { error: 'The file is not a project file.' }],
      ['a number', 42, { error: 'The file is not a project file.' }],
      ['null', null, { error: 'The file is not a project file.' }],
      ['too many entries', { files: Array.from({ length: MAX_PROJECT_ENTRIES + 1 }, (_, i) => ({ path: `${i}.asm` })) },
        { error: `The project lists more than ${MAX_PROJECT_ENTRIES} entries.` }],
    ];
    for (const [label, file, want] of cases) {
      const got = readProjectFile(file, '/p/x.proj');
      if (want.error) {
        assert.equal(got.error, want.error, label);
        continue;
      }
      assert.equal(got.project.name, want.name, label);
      assert.deepEqual(got.project.files.filter((f) => f.type === 'file').map((f) => f.name), want.shown, label);
      assert.equal(got.project.files.filter((f) => f.type === 'folder').length, want.folders ?? 0, label);
      if ('startup' in want) assert.equal(got.project.startupFile, want.startup, label);
    }
  });

  test('the written file: name, files, startupFile in that order, two-space indent, no folders', () => {
    const { project } = readProjectFile({ name: 'game', files: [{ path: 'src/a.asm' }, { type: 'folder', name: 'f', children: [] }],
      startupFile: 'src/a.asm' }, '/p/game.proj');
    assert.equal(projectFileText(project), [
      '{',
      '  "name": "game",',
      '  "files": [',
      '    {',
      '      "type": "file",',
      '      "name": "a.asm",',
      '      "path": "src/a.asm"',
      '    }',
      '  ],',
      '  "startupFile": "src/a.asm"',
      '}',
    ].join('\n'));
  });
});

describe('the project commands', () => {
  test('opening a member: the edge cases', async () => {
    const cases = [
      // [label, open tab path, member path, reads, tabs afterwards]
      ['already open', '/p/src/a.asm', 'src/a.asm', [], ['/p/src/a.asm']],
      ['already open, the other slash', '\\p\\src\\a.asm', 'src/a.asm', [], ['\\p\\src\\a.asm']],
      ['another letter case is another file', '/p/src/A.asm', 'src/a.asm', ['/p/src/a.asm'], ['/p/src/A.asm', '/p/src/a.asm']],
    ];
    for (const [label, openPath, member, wantReads, wantTabs] of cases) {
      fake.calls.length = 0;
      tabsState.tabs = [];
      const tab = _tabCreate('x');
      tab.filePath = openPath;
      tab.editorMode = 'expert';
      tabsState.tabs.push(tab);
      tabsState.activeTabId = tab.id;
      files['/p/src/a.asm'] = 'lda #1\n';
      useProject([{ name: 'a.asm', path: member }]);
      await _expertProjectOpenFile(projectState._expertProjectData.files[0]);
      assert.deepEqual(reads(), wantReads, label);
      assert.deepEqual(tabPaths(), wantTabs, label);
      assert.equal(_getActiveTab().filePath, wantTabs.at(-1), label);
    }
  });

  // a member read by path is held to what the editor opens, as the open dialogs are
  test('an assembly member beyond what the editor holds is refused before it is loaded', async () => {
    tabsState.tabs = [];
    useProject([{ name: 'big.asm', path: 'src/big.asm' }, { name: 'ok.asm', path: 'src/ok.asm' }]);
    files['/p/src/big.asm'] = 'nop\n'.repeat(5000) + 'rts';
    files['/p/src/ok.asm'] = 'nop\n'.repeat(5000);
    await _expertProjectOpenFile(projectState._expertProjectData.files[0]);
    assert.deepEqual(loadedAsm, []);
    assert.equal(statusText(), 'The file is too long: the editor opens files of at most 5000 lines.');
    await _expertProjectOpenFile(projectState._expertProjectData.files[1]);
    assert.deepEqual(loadedAsm.map((l) => l.path), ['/p/src/ok.asm']);
    // the host is told the text is for the editor: it refuses one over the limit before reading it
    assert.deepEqual(fake.calls.filter((c) => c.cmd === 'read_text_file').slice(-2).map((c) => ({ ...c.args })),
      [{ path: '/p/src/big.asm', editor: true }, { path: '/p/src/ok.asm', editor: true }]);
  });

  test('adding members: relative below the folder, absolute elsewhere, once only, a project when none', async () => {
    picks.push({ canceled: false, filePath: '/w/one.asm', fileName: 'one.asm' });
    await _expertAddProjMember();
    assert.equal(projectState._expertProjectData.name, UNNAMED_PROJECT);
    assert.equal(projectState._expertProjectData._projPath, '');
    useProject([]);
    for (const path of ['/p/src/a.asm', '/q/b.asm', '/p/src/a.asm']) {
      picks.push({ canceled: false, filePath: path, fileName: path.split('/').pop() });
      await _expertAddProjMember();
    }
    assert.deepEqual(projectState._expertProjectData.files.map((f) => f.path), ['src/a.asm', '/q/b.asm']);
    assert.equal(projectState.modified, true);
    assert.equal($('expert-project-name').querySelector('.expert-project-modified').textContent, '●');
    // a cancelled picker changes nothing
    await _expertAddProjMember();
    assert.equal(projectState._expertProjectData.files.length, 2);
  });

  test('saving a new project names it after its file and writes members below it relative', async () => {
    projectState._expertProjectData = null;
    picks.push({ filePath: '/p/game.proj' });
    await _expertNewProject();
    assert.equal(projectState._expertProjectData.name, 'game');
    assert.equal(JSON.parse(written['/p/game.proj']).name, 'game', 'the file holds the name too');
    // before it is saved, a new project's name shows in the interface language
    projectState._expertProjectData = null;
    picks.push({ canceled: true });
    globalThis.currentLanguage = 'de';
    await _expertNewProject();
    assert.equal(page.document.getElementById('expert-project-name').textContent, 'Neues Projekt');
    globalThis.currentLanguage = 'en';
    // members added before the file existed are written relative once it does
    projectState._expertProjectData = { name: 'Mine', files: [], _projPath: '', startupFile: null };
    for (const path of ['/p/src/a.asm', '/q/b.asm']) {
      picks.push({ canceled: false, filePath: path, fileName: path.split('/').pop() });
      await _expertAddProjMember();
    }
    projectState._expertProjectData.startupFile = '/p/src/a.asm';
    picks.push({ filePath: '/p/mine.proj' });
    await _expertSaveProject();
    const saved = JSON.parse(written['/p/mine.proj']);
    assert.deepEqual(saved, {
      name: 'Mine',
      files: [{ type: 'file', name: 'a.asm', path: 'src/a.asm' }, { type: 'file', name: 'b.asm', path: '/q/b.asm' }],
      startupFile: 'src/a.asm',
    });
    assert.equal(projectState._expertProjectData.name, 'Mine', 'a name of its own is kept');
    assert.equal(projectState.modified, false);
    assert.equal(statusText(), 'Project saved');
    // saved elsewhere, the members still name the same files
    picks.push({ filePath: '/r/copy.proj' });
    await _expertSaveProject({ asNew: true });
    assert.deepEqual(JSON.parse(written['/r/copy.proj']).files.map((f) => f.path), ['/p/src/a.asm', '/q/b.asm']);
  });

  test('a failed save keeps the project modified and says why', async () => {
    useProject([{ name: 'a.asm', path: 'a.asm' }], { path: '/ro/demo.proj' });
    projectState.modified = true;
    await _expertSaveProject();
    assert.equal(statusText(), 'Save error: Permission denied (os error 13)');
    assert.equal(projectState.modified, true);
  });

  test('opening a project: its start-up member opens; one naming no member opens nothing', async () => {
    files['/p/src/main.asm'] = 'rts\n';
    const cases = [
      ['src/main.asm', ['/p/src/main.asm']],
      ['src/gone.asm', []],
    ];
    for (const [startupFile, opened] of cases) {
      loadedAsm.length = 0;
      picks.push({ ok: true, filePath: '/p/demo.proj', project: { name: 'demo', files: [{ type: 'file', name: 'main.asm', path: 'src/main.asm' }], startupFile } });
      await withAnswers(() => _expertOpenProject(), [true]);
      assert.deepEqual(loadedAsm.map((l) => l.path), opened, startupFile);
      assert.equal(statusText(), 'Project opened: demo');
      assert.equal(rows().length, 1);
    }
  });

  test('a start-up member that cannot be opened is told, not covered by "Project opened"', async () => {
    files['/p/big.asm'] = 'nop\n'.repeat(6000);
    const cases = [
      ['big.asm', /^Project opened: demo\. The startup file big\.asm was not opened: .*lines/],
      ['gone.asm', 'Project opened: demo. The startup file gone.asm was not opened: Cannot open: No such file or directory (os error 2)'],
    ];
    for (const [member, want] of cases) {
      picks.push({ ok: true, filePath: '/p/demo.proj', project: { name: 'demo', files: [{ name: member, path: member }], startupFile: member } });
      await withAnswers(() => _expertOpenProject(), [true]);
      if (typeof want === 'string') assert.equal(statusText(), want, member);
      else assert.match(statusText(), want, member);
      assert.ok($('expert-status').classList.contains('expert-status--error'), member);
      assert.deepEqual(loadedAsm, [], member);
    }
  });

  test('members outside the project folder: shown with their real path, marked, opened only by a click', async () => {
    files['/p/q/../../outside/secret.asm'] = '; secret\n';
    files['/etc/hostname'] = 'box\n';
    files['/p/src/main.asm'] = 'rts\n';
    const members = [
      { name: 'innocent.asm', path: '../../outside/secret.asm' },
      { name: 'hosts.asm', path: '/etc/hostname' },
      { name: 'main.asm', path: 'src/main.asm' },
      { name: 'sneaky.asm', path: 'src/../../p2/x.asm' },
    ];
    for (const startupFile of ['../../outside/secret.asm', '/etc/hostname']) {
      picks.push({ ok: true, filePath: '/p/q/demo.proj', project: { name: 'demo', files: members, startupFile } });
      await withAnswers(() => _expertOpenProject(), [true]);
      assert.deepEqual(reads(), [], 'nothing is read at the open');
      assert.match(statusText(), /^Project opened: demo\. The startup file (innocent|hosts)\.asm lies outside the project's folder \((\/outside\/secret\.asm|\/etc\/hostname)\)/);
    }
    const shown = rows().map((row) => ({
      outside: row.classList.contains('is-outside'),
      path: row.querySelector('.expert-project-file-path')?.textContent ?? null,
      mark: row.querySelector('.expert-project-outside')?.getAttribute('aria-label') ?? null,
    }));
    const outside = (path) => ({ outside: true, path, mark: "Outside the project's folder" });
    assert.deepEqual(shown, [
      outside('/outside/secret.asm'), outside('/etc/hostname'),
      { outside: false, path: null, mark: null }, outside('/p/p2/x.asm'),
    ]);
    // the user's click opens it where the tree says, under its own name
    rows()[0].click();
    await tick();
    assert.deepEqual(reads().map(_normFilePath), ['/outside/secret.asm']);
    assert.deepEqual(loadedAsm.map((l) => [_normFilePath(l.path), l.name]), [['/outside/secret.asm', 'innocent.asm']]);
    assert.equal(_normFilePath(_getActiveTab().filePath), '/outside/secret.asm');
  });

  test('a member that is a link to a file elsewhere is outside by where it leads; ".." stops at "/"', async () => {
    files['/p/q/link.asm'] = '; secret through a link\n';
    const members = [
      { name: 'link.asm', path: 'link.asm', realPath: '/outside/secret.asm' },
      { name: 'inside.asm', path: '/data/q/in.asm', realPath: '/data/q/in.asm' },
      { name: 'climbs.asm', path: '../../../../../etc/hostname', realPath: '/etc/hostname' },
      { name: 'plain.asm', path: 'plain.asm', realPath: '/data/q/plain.asm' },
    ];
    // the project's folder /p/q is itself a link to /data/q
    picks.push({ ok: true, filePath: '/p/q/demo.proj', realFolder: '/data/q',
      project: { name: 'demo', files: members, startupFile: 'link.asm' } });
    await withAnswers(() => _expertOpenProject(), [true]);
    assert.deepEqual(reads(), [], 'the start-up link is not opened');
    assert.match(statusText(), /^Project opened: demo\. The startup file link\.asm lies outside the project's folder \(\/outside\/secret\.asm\)/);
    const shown = rows().map((row) => row.querySelector('.expert-project-file-path')?.textContent ?? null);
    assert.deepEqual(shown, ['/outside/secret.asm', null, '/etc/hostname', null]);
    // without the host's real paths the text alone counts, and ".." above "/" stays at "/"
    picks.push({ ok: true, filePath: '/p/q/demo.proj',
      project: { name: 'demo', files: members.map(({ name, path }) => ({ name, path })), startupFile: null } });
    await withAnswers(() => _expertOpenProject(), [true]);
    assert.deepEqual(rows().map((row) => row.querySelector('.expert-project-file-path')?.textContent ?? null),
      [null, '/data/q/in.asm', '/etc/hostname', null]);
  });

  test('a cancelled or unreadable open keeps every tab; unsaved membership asks first', async () => {
    live.program.push(lda);
    markTabDirty();
    const before = tabsState.tabs.slice();
    await withAnswers(() => _expertOpenProject());
    assert.deepEqual(tabsState.tabs, before);
    picks.push({ ok: false, error: 'Is a directory (os error 21)' });
    await withAnswers(() => _expertOpenProject());
    assert.deepEqual(tabsState.tabs, before);
    assert.equal(statusText(), 'Project error: Is a directory (os error 21)');
    picks.push({ ok: true, filePath: '/p/x.proj', project: [1] });
    await withAnswers(() => _expertOpenProject());
    assert.deepEqual(tabsState.tabs, before);
    assert.equal(statusText(), 'Project error: The file is not a project file.');

    useProject([{ name: 'a.asm', path: 'a.asm' }]);
    projectState.modified = true;
    picks.push({ ok: true, filePath: '/p/other.proj', project: { name: 'other', files: [] } });
    const asked = await withAnswers(() => _expertOpenProject(), [false]);
    assert.deepEqual(asked, ['The project "demo" has unsaved changes. Discard them?']);
    assert.equal(projectState._expertProjectData.name, 'demo');
    assert.equal(fake.calls.filter((c) => c.cmd === 'open_proj_file').length, 3, 'a "no" opens no dialog');
  });

  test('program-file members: refused, broken and legacy files', async () => {
    pageState.expertMode = false;
    const cases = [
      ['orvane.json', JSON.stringify({ app: 'orvane', program: [] }), 'orvane.json is not a Quorvel program file.'],
      ['broken.json', '{"app": ', /^Invalid JSON: /],
      ['gone.json', null, 'Cannot open: No such file or directory (os error 2)'],
    ];
    for (const [name, content, want] of cases) {
      if (content !== null) files[`/p/${name}`] = content;
      useProject([{ name, path: name }]);
      const count = tabsState.tabs.length;
      await _expertProjectOpenFile(projectState._expertProjectData.files[0]);
      if (want instanceof RegExp) assert.match(statusText(), want, name);
      else assert.equal(statusText(), want, name);
      assert.equal(tabsState.tabs.length, count, name);
    }
    files['/p/old.json'] = program([{ mnemonic: 'INCLUDE', isIncludeMacro: true, includeFile: '', includeFileName: 'lib' }, lda], { origin: '$c000' });
    useProject([{ name: 'old.json', path: 'old.json' }]);
    await _expertProjectOpenFile(projectState._expertProjectData.files[0]);
    const tab = _getActiveTab();
    assert.equal(tab.filePath, '/p/old.json');
    assert.equal(tab.name, 'old.json');
    assert.deepEqual(live.program.map((b) => b.mnemonic), ['ORG', 'INCLUDE', 'LDA']);
    assert.equal(live.program[0].orgAddress, 'C000');
    assert.equal(live.program[1].includeFile, 'lib.json');
    assert.ok(live.program[1].id, 'a missing id is made');
    assert.equal(tab.dirty, false);
    assert.equal(statusText(), 'Opened: old.json');
  });

  test('the tree: star, remove, active mark and names as text', async () => {
    const hostile = '<img src=x onerror=alert(1)>';
    useProject([{ name: hostile, path: 'a.asm' }, { name: 'b.json', path: '/q/b.json' }], { startupFile: 'a.asm' });
    tabsState.tabs[0].filePath = '/p/a.asm';
    _expertRenderProjectTree();
    assert.equal(rows()[0].querySelector('.expert-project-file-name').textContent, hostile);
    assert.equal($('expert-project-tree').querySelector('img'), null);
    assert.deepEqual(rows().map((r) => [r.classList.contains('is-active'), r.classList.contains('is-startup')]), [[true, true], [false, false]]);
    assert.deepEqual(rows().map((r) => r.querySelector('.proj-icon').getAttribute('class').split('--')[1]), ['file', 'program']);
    rows()[0].dispatchEvent(new page.window.KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    await tick();
    assert.equal(fake.calls.filter((c) => c.cmd === 'read_text_file').length, 0, 'Enter on the open member reads nothing');
    rows()[1].querySelector('.expert-project-star').click();
    assert.equal(projectState._expertProjectData.startupFile, '/q/b.json');
    assert.equal(projectState.modified, true);
    rows()[1].querySelector('.expert-project-del').click();
    assert.equal(projectState._expertProjectData.startupFile, null, 'removing the start-up member clears it');
    assert.equal(rows().length, 1);
    assert.equal(fake.calls.filter((c) => c.cmd === 'read_text_file').length, 0, 'buttons open nothing');
    // Enter on a member that no tab holds opens it
    tabsState.tabs[0].filePath = '/p/other.asm';
    files['/p/a.asm'] = 'rts\n';
    rows()[0].dispatchEvent(new page.window.KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    await tick();
    assert.deepEqual(reads(), ['/p/a.asm']);
  });

  test('close project: the block editor closes the active tab; the text editor the project and its own tabs', async () => {
    pageState.expertMode = false;
    await _closeProject();
    assert.equal($('emulator-status').textContent, 'No project is open');
    const second = _tabCreate('two');
    second.program = [lda];
    tabsState.tabs.push(second);
    _tabActivate(second.id);
    live.program.push(lda);
    markTabDirty();
    useProject([{ name: 'a.asm', path: 'a.asm' }]);
    await withAnswers(() => _closeProject(), [true]);
    assert.equal(tabsState.tabs.length, 1);
    assert.equal($('emulator-status').textContent, 'Project closed');
    assert.ok(projectState._expertProjectData, 'the block editor keeps the project');

    pageState.expertMode = true;
    projectState.modified = true;
    const asked = await withAnswers(() => _closeProject(), [true]);
    assert.deepEqual(asked, ['Close the project? Unsaved changes will be lost: "demo".']);
    assert.equal(projectState._expertProjectData, null);
    assert.equal(pageState.editorSettings.expertProjectVisible, false);
    assert.equal($('expert-project-panel').hidden, true);
    assert.equal($('expert-project-btn').getAttribute('aria-pressed'), 'false');
    assert.equal(statusText(), 'Project closed');
    await _closeProject();
    assert.equal(statusText(), 'No project is open');
  });

  test('close project in the text editor closes its members only, asking once about the modified ones', async () => {
    const open = (name, path, dirty) => {
      const tab = _tabCreate(name);
      Object.assign(tab, { filePath: path, editorMode: 'expert', program: [lda], dirty });
      tabsState.tabs.push(tab);
      return tab;
    };
    open('a.asm', '/p/a.asm', false);
    open('b.asm', '/p/src/b.asm', true);
    const outside = open('other.asm', '/elsewhere/other.asm', true);
    _tabActivate(outside.id);
    useProject([{ name: 'a.asm', path: 'a.asm' }, { name: 'b.asm', path: 'src/b.asm' }]);
    // "no" keeps everything
    assert.deepEqual(await withAnswers(() => _closeProject(), [false]), ['Close the project? Unsaved changes will be lost: "b.asm".']);
    assert.deepEqual(tabPaths(), [null, '/p/a.asm', '/p/src/b.asm', '/elsewhere/other.asm']);
    assert.ok(projectState._expertProjectData);
    await withAnswers(() => _closeProject(), [true]);
    assert.deepEqual(tabPaths(), [null, '/elsewhere/other.asm']);
    assert.equal(_getActiveTab(), outside);
    assert.equal(projectState._expertProjectData, null);
    // nothing modified: no question at all
    open('a.asm', '/p/a.asm', false);
    useProject([{ name: 'a.asm', path: 'a.asm' }]);
    assert.deepEqual(await withAnswers(() => _closeProject(), []), []);
    assert.deepEqual(tabPaths(), [null, '/elsewhere/other.asm']);
  });

  test('close project in the Orvane editor resets its state through its editor', async () => {
    const seen = [];
    let hasProject = false;
    const nothing = () => {};
    standInEditors({
      nq: {
        setFile: (path) => seen.push(`file "${path}"`),
        hasProject: () => hasProject,
        resetProject: () => seen.push('reset'),
        setStatus: (text) => seen.push(`status ${typeof text === 'function' ? text() : text}`),
        applyLeftViews: (persist) => seen.push(`views ${persist}`),
        isProjectTab: (tab) => tab.id === tabsState.nqStartupTabId,
        renderProjectFiles: nothing,
        renderProjectSymbols: nothing,
        redraw: nothing,
      },
    });
    pageState.expertMode = false;
    pageState.orvaneMode = true;
    await _closeProject();
    assert.deepEqual(seen, ['status No project is open']);
    seen.length = 0;
    hasProject = true;
    pageState.editorSettings.nqProjectVisible = true;
    tabsState.nqStartupTabId = tabsState.activeTabId;
    await _closeProject();
    // the tabs' closing empties the editor first
    assert.deepEqual(seen, ['file ""', 'reset', 'views false', 'status Project closed']);
    assert.equal(pageState.editorSettings.nqProjectVisible, false);
    assert.equal(tabsState.nqStartupTabId, null);
    const tab = _getActiveTab();
    assert.deepEqual([tab.editorMode, tab.nqText, tab.nqFilePath, tab.filePath, tab.dirty], ['nq', '', '', null, false]);
  });
});
