// Building and running Orvane programs on the started page with a fake host:
// the compile path, errors with the caret on the bad line, a failing compile
// call, crunching, side files, the run's preconditions and hand-over, the
// D64 load addresses, and the debugger's symbols and breakpoints.
import { test, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startedPage } from '../editors/started-page.js';
import { setOrvaneMode } from '../../../page/js/editors/modes.js';
import { call } from '../../../page/js/shell/hooks.js';
import { _nqSetText, _nqSetBreakpointLines } from '../../../page/js/orvane/editor-view.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { tabsState, _tabActivate } from '../../../page/js/docs/tabs.js';
import { _clearProjectSnapshotTimer } from '../../../page/js/docs/snapshots.js';
import { _nqCreateFileTab } from '../../../page/js/orvane/files.js';
import { nqBuild } from '../../../page/js/orvane/output.js';
import {
  _nqCompileSourcePath, _nqCompile, _nqCompileSource, _nqBuildSidecars, _nqRun, _nqRunDebugger, _nqDebuggerSymbols, nqLoadAddresses,
  _nqApplyD64LoadAddresses, nqCrunchFileName, _nqBuildRunPrg,
} from '../../../page/js/orvane/build-run.js';

const answers = { save_ui_settings: null };
const held = startedPage({ answers });
after(() => tabsState.tabs.forEach((tab) => _clearProjectSnapshotTimer(tab.id)));
const $ = (id) => held.page.document.getElementById(id);
const sent = (cmd) => held.fake.calls.filter((c) => c.cmd === cmd).map((c) => JSON.parse(JSON.stringify(c.args)));
const statusOf = () => [$('nq-status').textContent, $('nq-status').classList.contains('is-error')];
const field = () => $('nq-editor');
const selected = () => field().value.slice(field().selectionStart, field().selectionEnd);

const OK = {
  ok: true, errors: [], prg: [0x0D, 0x08, 0xA9, 0x01, 0x60], asm: '; listing',
  debug: { sym: '.label program_start=$080d', vs: 'al C:080d .program_start', dbg: '  $080d,$080e,0,2,\n  $080f,$080f,0,4,' },
  map: { loadAddress: 0x080D, codeSize: 3, codeBytes: [0xA9, 0x01, 0x60], variables: [], subroutines: [], labels: [], arrays: [] },
};

beforeEach(() => {
  setOrvaneMode(true);
  Object.assign(pageState, { exomizerEnabled: false, vicePath: '/bin/vice', debuggerPath: '/bin/dbg', nqWorkingFolder: '' });
  answers.compile_orvane = () => structuredClone(OK);
  held.page.window.localStorage.removeItem('ultimateHost');
  $('ultimate-host').value = '';
  Object.assign(pageState, { writeDebugSidecars: false, nqAsmSidecar: false });
  tabsState.nqStartupTabId = null;
  const dialog = $('compile-error-dialog');
  if (dialog.open) dialog.close();
});

test('the compile path: the file, else program.nq in the working folder, else none', () => {
  const cases = [
    ['/w/a.nq', '/x', '/w/a.nq'],
    ['', '/home/u/src/', '/home/u/src/program.nq'],
    ['', 'C:\\work\\', 'C:\\work\\program.nq'],
    ['', '', null],
  ];
  for (const [path, folder, want] of cases) assert.equal(_nqCompileSourcePath(path, folder), want, `${path} in ${folder}`);
});

test('an error selects the line it names; a past-the-end line is the last; a message without one names none', async () => {
  const source = 'a = 1\nb = 2\nc = 3\nd = 4';
  const cases = [
    // [the compiler's message, the line selected, the message shown]
    [{ line: 3, text: 'unknown word' }, 'c = 3', 'line 3: unknown word'],
    [{ line: 12, text: 'in an included file' }, 'd = 4', 'line 12: in an included file'],
    [{ line: null, text: 'incbin: cannot read cursor2.bin' }, '', 'incbin: cannot read cursor2.bin'],
    // the words of a text are never read for a line
    [{ line: null, text: 'line 2: unexpected end' }, '', 'line 2: unexpected end'],
    ['sor 2: hiba', '', 'sor 2: hiba'],
  ];
  for (const [message, want, shown] of cases) {
    _nqSetText(source);
    answers.compile_orvane = { ok: false, errors: [message] };
    assert.equal(await _nqCompile(), null);
    assert.equal(selected(), want, shown);
    assert.equal($('nq-build-output').textContent, shown);
    assert.ok($('nq-build-output').classList.contains('nq-build-output--error'));
    assert.deepEqual(statusOf(), ['1 error(s)', true]);
    assert.ok($('compile-error-dialog').open, 'the error list opens');
    $('compile-error-dialog').close();
  }
  answers.compile_orvane = { ok: false, error: 'line 2: only one' };
  await _nqCompile();
  assert.equal($('nq-build-output').textContent, 'line 2: only one');
  answers.compile_orvane = { ok: false };
  await _nqCompile();
  assert.equal($('nq-build-output').textContent, 'Compilation failed');
});

test('messages are listed by line, those of one line as they came and those of none last; the first listed is selected', async () => {
  _nqSetText(Array.from({ length: 9 }, (_, k) => `line${k + 1}`).join('\n'));
  // the compiler reports by stage: the parser's lines before the code generator's
  answers.compile_orvane = { ok: false, errors: [
    { line: 8, text: 'h' }, { line: 6, text: 'f' }, { line: null, text: 'no line' }, { line: 4, text: 'd1' },
    { line: 2, text: 'b' }, { line: 5, text: 'e' }, { line: 4, text: 'd2' },
  ] };
  assert.equal(await _nqCompile(), null);
  const want = ['line 2: b', 'line 4: d1', 'line 4: d2', 'line 5: e', 'line 6: f', 'line 8: h', 'no line'];
  assert.deepEqual([...$('compile-error-list').querySelectorAll('li')].map((li) => li.textContent), want);
  assert.equal($('nq-build-output').textContent, want.join('\n'));
  assert.equal(selected(), 'line2');
  $('compile-error-dialog').close();
});

test('a failing compile call is reported, answers null and leaves no progress dialog open', async () => {
  answers.compile_orvane = () => { throw 'compiler crashed'; };
  for (const compile of [() => _nqCompile(true), () => _nqCompileSource('print 1', '', 'main.nq')]) {
    assert.equal(await compile(), null);
    assert.equal($('nq-build-output').textContent, 'compiler crashed');
    assert.deepEqual(statusOf(), ['compiler crashed', true]);
    assert.equal($('work-progress-dialog').open, false);
  }
  // a start-up file's errors name the file, and select nothing in the editor shown
  _nqSetText('x\ny');
  answers.compile_orvane = { ok: false, errors: ['line 2: no'] };
  assert.equal(await _nqCompileSource('p\nq', '/w/main.nq', 'main.nq'), null);
  assert.deepEqual(statusOf(), ['main.nq: 1 error(s)', true]);
  assert.equal(selected(), '');
});

test('a successful build keeps the answer, shows its map and the PRG size', async () => {
  _nqSetText('print 1');
  const build = await _nqCompile();
  assert.equal(build.ok, true);
  assert.equal(nqBuild.last, build);
  assert.match($('nq-build-output').textContent, /^Build successful — 3 code bytes\nLoad: \$080D$/);
  assert.deepEqual(statusOf(), ['Build successful — 5 PRG bytes', false]);
  assert.equal(sent('compile_orvane').at(-1).explicit, false);
  const other = await _nqCompileSource('print 2', '/w/main.nq', 'main.nq');
  assert.ok(other);
  assert.match($('nq-build-output').textContent, /^main\.nq\n\nBuild successful/);
  assert.deepEqual(statusOf(), ['main.nq: build successful — 5 PRG bytes', false]);
  assert.equal(sent('compile_orvane').at(-1).sourcePath, '/w/main.nq');
});

test('crunching: the packed PRG is passed on; a failing packer stops the build; the debugger never packs', async () => {
  pageState.exomizerEnabled = true;
  _nqSetText('print 1');
  answers.build_exomizer_prg = { ok: true, bytes: [1, 8, 0xEA], filePath: '/tmp/orvane-1.prg' };
  const build = await _nqCompile();
  assert.deepEqual([build.outputPrg, build.exomizerFilePath], [[1, 8, 0xEA], '/tmp/orvane-1.prg']);
  assert.deepEqual(statusOf(), ['Build successful — 3 PRG bytes (Exomizer)', false]);
  assert.match($('nq-build-output').textContent, /\nExomizer: 5 → 3 bytes\n\/tmp\/orvane-1\.prg$/);
  assert.deepEqual(sent('build_exomizer_prg').at(-1).payload.sidecars, OK.debug);

  answers.build_exomizer_prg = { ok: false };
  assert.equal(await _nqCompile(), null);
  assert.deepEqual(statusOf(), ['Exomizer compression failed', true]);
  assert.ok($('compile-error-dialog').open);
  $('compile-error-dialog').close();
  answers.build_exomizer_prg = () => { throw 'no exomizer here'; };
  assert.equal(await _nqCompile(), null);
  assert.deepEqual(statusOf(), ['no exomizer here', true]);

  const packs = sent('build_exomizer_prg').length;
  answers.launch_debugger = { ok: true };
  await _nqRunDebugger();
  assert.equal(sent('build_exomizer_prg').length, packs);
  assert.deepEqual(sent('launch_debugger').at(-1).payload.bytes, OK.prg);
  const names = [['orvane', /^orvane-\d+\.prg$/], ['my game (v2).nq', /^my-game-v2-nq-\d+\.prg$/], ['ö', /^--\d+\.prg$/]];
  for (const [label, want] of names) assert.match(nqCrunchFileName(label), want, label);
});

test('side files follow the two settings', () => {
  const cases = [
    [false, false, null],
    [true, false, { dbg: OK.debug.dbg, sym: OK.debug.sym, vs: OK.debug.vs, asm: null }],
    [false, true, { dbg: null, sym: null, vs: null, asm: '; listing' }],
  ];
  for (const [debug, listing, want] of cases) {
    Object.assign(pageState, { writeDebugSidecars: debug, nqAsmSidecar: listing });
    assert.deepEqual(_nqBuildSidecars(OK), want);
  }
  pageState.writeDebugSidecars = true;
  assert.deepEqual(_nqBuildSidecars({ debug: {} }), { dbg: null, sym: null, vs: null, asm: null });
});

test('run refuses before compiling: nothing to run, no Ultimate host, no VICE', async () => {
  const compiles = () => sent('compile_orvane').length;
  const cases = [
    ['   \n', 'prg', {}, 'Nothing to run'],
    ['print 1', 'ultimate', {}, 'C64 Ultimate host is not set.'],
    ['print 1', 'prg', { vicePath: '' }, 'VICE is not configured. Select it in the menu first.'],
    ['print 1', 'd64', { vicePath: '' }, 'VICE is not configured. Select it in the menu first.'],
  ];
  for (const [source, mode, state, want] of cases) {
    Object.assign(pageState, { vicePath: '/bin/vice' }, state);
    _nqSetText(source);
    const before = compiles();
    await _nqRun(mode);
    assert.equal(compiles(), before, `${mode} compiles nothing`);
    assert.equal(statusOf()[1], true);
    if (mode !== 'ultimate') assert.equal(statusOf()[0], want);
  }
  _nqSetText(' ');
  assert.deepEqual({ ...(await _nqBuildRunPrg()) }, { ok: false, error: 'Nothing to run' });
});

test('run hands the PRG to VICE or the Ultimate; D64 modes open the disk dialog with the load addresses', async () => {
  _nqSetText('load "SPRITES", $2000\nprint 1');
  answers.launch_vice = { ok: true, vicePath: '/bin/vice', filePath: '/tmp/x.prg' };
  await _nqRun('prg');
  const vice = sent('launch_vice').at(-1).payload;
  assert.deepEqual(vice.bytes, OK.prg);
  assert.match(vice.fileName, /^orvane-\d+\.prg$/);
  assert.deepEqual(statusOf(), ['Running in VICE ✓', false]);
  answers.launch_vice = { ok: false };
  await _nqRun('prg');
  assert.deepEqual(statusOf(), ['VICE launch failed', true]);
  assert.equal($('work-progress-dialog').open, false);

  $('ultimate-host').value = ' 10.0.0.64 ';
  answers.run_on_ultimate = { ok: true };
  await _nqRun('ultimate');
  assert.deepEqual(sent('run_on_ultimate').at(-1), { host: '10.0.0.64', password: null, prgBytes: OK.prg });
  assert.deepEqual(statusOf(), ['Running on Ultimate ✓', false]);

  const extras = call('_d64ExportState').extras;
  extras.splice(0, extras.length, { name: 'sprites', loadAddress: '', bytes: [1] }, { name: 'OTHER', loadAddress: 'C000', bytes: [] });
  await _nqRun('d64');
  assert.deepEqual(extras.map((e) => e.loadAddress), ['2000', 'C000']);
  assert.deepEqual(statusOf(), ['D64 ready', false]);
  assert.ok($('d64-export-dialog').open, 'the disk dialog opens');
  $('d64-export-dialog').close();
  extras.splice(0, extras.length);
});

test('load statements give the D64 extras their addresses; other forms are ignored', () => {
  const source = [
    'load "SPRITES", $2000',
    '  LOAD "music",4096   # the tune',
    'load "big", 70000',
    'load "expr", $1000 + 2',
    'load "noaddr"',
    'x = 1 : load "inline", $3000',
    'load "music", $5000',
  ].join('\n');
  assert.deepEqual([...nqLoadAddresses(source)], [['SPRITES', '2000'], ['MUSIC', '5000']]);
  const extras = [{ name: 'sprites', loadAddress: '' }, { name: 'Big', loadAddress: '0801' }, { name: 'MUSIC', loadAddress: '' }];
  _nqApplyD64LoadAddresses(source, extras);
  assert.deepEqual(extras.map((e) => e.loadAddress), ['2000', '0801', '5000']);
});

test('debugger symbols: labels, subroutines, variables, arrays; first of a name wins; by address then name', () => {
  const map = {
    labels: [{ name: ' top ', address: 0x0900 }, { name: '', address: 1 }, { name: 'nan', address: 'x' }],
    subroutines: [{ name: 'greet', address: 0x0A00 }, { name: 'top', address: 0x0B00 }],
    variables: [{ name: 'x', address: 2 }, { name: 'b', address: 0x10002 }],
    arrays: [{ name: 'arr', address: 0xC000 }],
  };
  assert.deepEqual(_nqDebuggerSymbols({ map }), [
    { name: 'b', address: 2 }, { name: 'x', address: 2 }, { name: 'top', address: 0x0900 }, { name: 'greet', address: 0x0A00 },
    { name: 'arr', address: 0xC000 },
  ]);
  assert.deepEqual(_nqDebuggerSymbols({}), []);
});

test('debug sends the marked lines as addresses; a start-up file in another tab gives its own lines', async () => {
  answers.launch_debugger = { ok: true };
  _nqSetText('a\nb\nc\nd');
  _nqSetBreakpointLines([1, 2]);
  await _nqRunDebugger();
  const payload = sent('launch_debugger').at(-1).payload;
  assert.deepEqual(payload.breakpoints, [0x080D, 0x080F]);
  assert.deepEqual([payload.autoJmp, payload.waitMs, payload.sidecars], [true, 0, OK.debug]);
  assert.deepEqual(statusOf(), ['RetroDebugger launched.', false]);

  const main = _nqCreateFileTab('/w/main.nq', 'a\nb\nc\nd');
  _nqSetBreakpointLines([3]);
  tabsState.nqStartupTabId = main.id;
  _nqCreateFileTab('/w/other.nq', 'other');
  _nqSetBreakpointLines([0]);
  await _nqRunDebugger();
  const fromStartup = sent('launch_debugger').at(-1).payload;
  assert.deepEqual(fromStartup.breakpoints, [0x080F]);
  assert.equal(sent('compile_orvane').at(-1).source, 'a\nb\nc\nd');
  assert.equal(sent('compile_orvane').at(-1).sourcePath, '/w/main.nq');

  // the start-up tab shown: the lines marked in the editor count, not its record's older ones
  _tabActivate(main.id);
  _nqSetBreakpointLines([1]);
  await _nqRunDebugger();
  assert.deepEqual(sent('launch_debugger').at(-1).payload.breakpoints, [0x080D]);

  pageState.debuggerPath = '';
  await _nqRunDebugger();
  assert.deepEqual(statusOf(), ['RetroDebugger is not configured. Select it in the menu first.', true]);
  answers.launch_debugger = { ok: false };
  pageState.debuggerPath = '/bin/dbg';
  await _nqRunDebugger();
  assert.deepEqual(statusOf(), ['Launching RetroDebugger failed.', true]);
  // the host's own refusal is said in the interface language, as the other runs say theirs
  answers.launch_debugger = { ok: false, error: 'RetroDebugger is not set. Choose it in Settings.' };
  const language = globalThis.currentLanguage;
  globalThis.currentLanguage = 'de';
  try {
    await _nqRunDebugger();
    assert.deepEqual(statusOf(), ['RetroDebugger ist nicht eingerichtet. Wähle ihn in den Einstellungen.', true]);
  } finally {
    globalThis.currentLanguage = language;
  }
});
