// The Run button and its modes, the plain VICE run and the Debug button in
// the page with a fake host: what reaches the host, the progress dialog, the
// notices and the status line.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { usePageWithHost } from '../support/page-with-host.js';
import { resetDocument } from '../support/asm-env.js';
import { org, ins, label } from '../support/blocks.js';
import { provide } from '../../../page/js/shell/hooks.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { workProgress, INDETERMINATE_CLASS } from '../../../page/js/shell/feedback.js';
import { tabsState } from '../../../page/js/docs/tabs.js';
import { projectState } from '../../../page/js/docs/projects.js';
import { doc } from '../../../page/js/model/state.js';
import { setProgramSources } from '../../../page/js/asm/prg.js';
import { buildProgramPrg } from '../../../page/js/build/program-image.js';
import { setupRunModeDropdown, setRunMode, runModeState } from '../../../page/js/run/run-mode.js';
import { runInEmulator, runButtonClicked, updateEmulatorStatus } from '../../../page/js/run/emulator-run.js';
import { runInDebugger, collectDebuggerInputs, _debuggerStartOptions } from '../../../page/js/run/debugger-run.js';
import { standInEditors } from '../support/stand-in-editors.js';

const host = usePageWithHost({
  program: () => [org('C000'), label('start'), ins('INC', 'absolute', 'D020'), ins('RTS')],
  reset: () => {
    setProgramSources({ isExpertMode: () => false, getStartupProgram: () => null, buildExpertProgram: () => null });
    runModeState.mode = 'prg';
  },
});
const { $, sent } = host;
const notice = () => ($('vice-toast').hidden ? null : $('vice-toast').textContent);
const isError = () => $('vice-toast').getAttribute('data-error') === '1';
const dialogOpen = () => workProgress.dialog.hasAttribute('open');

describe('run modes', () => {
  test('a stored value that is not a mode leaves "prg"; "ultimate-d64" relabels the button and marks only its entry', () => {
    host.restart({ runMode: 'vice' });
    setupRunModeDropdown(host.page.document);
    assert.equal(runModeState.mode, 'prg');

    host.restart({ runMode: 'ultimate-d64' });
    setupRunModeDropdown(host.page.document);
    assert.equal(runModeState.mode, 'ultimate-d64');
    assert.equal($('run-emulator').querySelector('.run-label').textContent, 'D64 on hardware');
    assert.equal($('run-emulator').getAttribute('aria-label'), 'D64 on hardware');
    const marked = [...host.page.document.querySelectorAll('.run-mode-option.active')].map((e) => e.id);
    assert.deepEqual(marked, ['run-ultimate-d64-mode']);
  });

  test('the menu opens and closes by the arrow, an entry or a click elsewhere, and stores the choice', async () => {
    setupRunModeDropdown(host.page.document);
    const arrow = $('run-mode-arrow');
    const menu = $('run-mode-menu');
    const ended = () => new Promise((r) => setTimeout(r, 250));
    arrow.click();
    assert.equal(menu.hidden, false);
    assert.ok(menu.classList.contains('menu-opening'));
    assert.equal(arrow.getAttribute('aria-expanded'), 'true');
    await ended();
    assert.ok(!menu.classList.contains('menu-opening'));

    $('run-d64-mode').click();
    assert.equal(arrow.getAttribute('aria-expanded'), 'false');
    assert.ok(menu.classList.contains('menu-closing'));
    await ended();
    assert.equal(menu.hidden, true);
    assert.equal(host.page.window.localStorage.getItem('runMode'), 'd64');
    assert.equal($('run-emulator').querySelector('.run-label').textContent, 'Run via D64');

    arrow.click();
    host.page.document.body.click();
    await ended();
    assert.equal(menu.hidden, true);
    setRunMode('nonsense');
    assert.equal(runModeState.mode, 'd64');
  });

  test('the Run button: other modes through their areas; the Orvane editor runs its own', async () => {
    const ran = [];
    setRunMode('d64');
    provide({ runViaD64: async () => ran.push('d64') });
    standInEditors({ nq: { run: async (mode) => ran.push(`nq ${mode}`) } });
    await runButtonClicked();
    pageState.orvaneMode = true;
    await runButtonClicked();
    assert.deepEqual(ran, ['d64', 'nq d64']);
  });
});

describe('the VICE run', () => {
  beforeEach(() => {
    pageState.vicePath = '/usr/bin/x64sc';
  });

  test('sends the program, the file name and no side files; the notice names the file, backslashes too', async () => {
    let progressAtLaunch;
    const fake = host.host({
      launch_vice: () => {
        progressAtLaunch = [workProgress.value, dialogOpen()];
        return { ok: true, filePath: 'C:\\temp\\c64-quorvel\\demo.prg', vicePath: '/opt/x64sc' };
      },
    });
    await runInEmulator();
    const [payload] = sent(fake, 'launch_vice');
    assert.deepEqual(payload.bytes, [...buildProgramPrg().bytes]);
    assert.equal(payload.bytes.length, 2 + 0xC004 - 0x0801, 'the start line and the program at $C000');
    assert.match(payload.fileName, /^c64-quorvel-\d+\.prg$/);
    assert.equal(payload.sidecars, null);
    assert.deepEqual(progressAtLaunch, [72, true]);
    assert.equal(notice(), '▶VICE running — demo.prg');
    // the settings show the VICE the host ran
    assert.equal(pageState.vicePath, '/opt/x64sc');
    assert.equal(host.page.document.getElementById('vice-path').getAttribute('aria-label'), '/opt/x64sc');
    assert.equal(dialogOpen(), false);
  });

  test('refusals are error notices before anything is built', async () => {
    const fake = host.host({ launch_vice: { ok: true } });
    pageState.vicePath = '';
    await runInEmulator();
    assert.equal(notice(), '✕VICE is not configured. Select it in the menu first.');
    pageState.vicePath = '/x';
    resetDocument([org('C000')]);
    await runInEmulator();
    assert.equal(notice(), '✕Nothing to run — add some instructions first.');
    assert.equal(fake.calls.length, 0);
    delete host.page.window.electronAPI;
    resetDocument([org('C000'), ins('RTS')]);
    await runInEmulator();
    assert.equal(notice(), '✕VICE launch is not available.');
  });

  test('a host failure shows its text, else the fallback', async () => {
    host.host({ launch_vice: { ok: false, error: 'VICE executable not found at the set path: /x' } });
    await runInEmulator();
    assert.equal(notice(), '✕VICE executable not found at the set path: /x');
    host.host({ launch_vice: () => { throw 'missing field `bytes`'; } });
    await runInEmulator();
    assert.equal(notice(), '✕missing field `bytes`');
    host.host({ launch_vice: { ok: false } });
    await runInEmulator();
    assert.equal(notice(), '✕Launching VICE failed.');
    assert.equal(dialogOpen(), false);
  });

  test('a build failure without assembler errors goes into the status line and an error notice', async () => {
    Object.assign(pageState, { exomizerEnabled: true, exomizerPath: '' });
    const fake = host.host({ launch_vice: { ok: true } });
    await runInEmulator();
    assert.equal($('emulator-status').textContent, 'Exomizer is not configured. Select it in the menu first.');
    assert.equal(notice(), '✕Exomizer is not configured. Select it in the menu first.');
    assert.ok(isError());
    assert.equal(sent(fake, 'launch_vice').length, 0);
    assert.equal(dialogOpen(), false);
  });

  test('crunching inside the run keeps the run\'s dialog open and indeterminate; the side files keep the unpacked start', async () => {
    Object.assign(pageState, { exomizerEnabled: true, exomizerPath: '/usr/bin/exomizer' });
    pageState.writeDebugSidecars = true;
    let during;
    let openAtLaunch;
    const fake = host.host({
      build_exomizer_prg: ({ payload }) => {
        during = [dialogOpen(), workProgress.bar.classList.contains(INDETERMINATE_CLASS), workProgress.subtitle.textContent];
        return { ok: true, bytes: [0x01, 0x08, 0xEE, ...payload.bytes.slice(2)], filePath: '/t/x.prg' };
      },
      launch_vice: () => {
        openAtLaunch = dialogOpen();
        return { ok: true, filePath: '/t/c64-quorvel/y.prg' };
      },
    });
    await runInEmulator();
    assert.deepEqual(during, [true, true, 'Exomizer compression in progress...']);
    assert.equal(openAtLaunch, true, 'the crunching step left the run\'s dialog open');
    const [payload] = sent(fake, 'launch_vice');
    assert.deepEqual(payload.bytes.slice(0, 3), [0x01, 0x08, 0xEE]);
    assert.match(payload.sidecars.vs, /^al C:c000 \.start$/m);
    assert.match(payload.sidecars.dbg, /<Block name="Main">\n {9}\$c000,\$c002/);
  });

  test('a crunched program without a BASIC start line keeps its own addresses in the side files', async () => {
    // an ORG $0801 program goes to $C000 without the start line; the packed file loads at $0801
    resetDocument([org('0801'), label('start'), ins('INC', 'absolute', 'D020'), ins('RTS')]);
    Object.assign(pageState, { exomizerEnabled: true, exomizerPath: '/usr/bin/exomizer', basicSys: false });
    pageState.writeDebugSidecars = true;
    const fake = host.host({
      build_exomizer_prg: () => ({ ok: true, bytes: [0x01, 0x08, 0xEE], filePath: '/t/x.prg' }),
      launch_vice: () => ({ ok: true, filePath: '/t/c64-quorvel/y.prg' }),
    });
    await runInEmulator();
    assert.deepEqual(sent(fake, 'build_exomizer_prg')[0].bytes.slice(0, 2), [0x00, 0xC0]);
    const { sidecars } = sent(fake, 'launch_vice')[0];
    assert.equal(sidecars.vs, 'al C:c000 .start');
    assert.match(sidecars.dbg, /<Block name="Main">\n {9}\$c000,\$c002/);
  });

  test('the status line of the settings dialog', () => {
    updateEmulatorStatus();
    assert.equal($('emulator-status').textContent, 'VICE can only be launched from the desktop app.');
    host.host({});
    updateEmulatorStatus();
    assert.equal($('emulator-status').textContent, 'VICE is ready. Executable: /usr/bin/x64sc');
    assert.equal($('emulator-status').title, 'VICE is ready. Executable: /usr/bin/x64sc');
    pageState.vicePath = '';
    updateEmulatorStatus();
    assert.equal($('emulator-status').textContent, 'Choose the VICE executable first, then use Run in emulator.');
  });
});

describe('the debugger run', () => {
  beforeEach(() => {
    pageState.debuggerPath = '/opt/retrodebugger';
  });

  test('start options by the jump setting and the BASIC start line', () => {
    assert.deepEqual(_debuggerStartOptions(true, 0x80D, false), { autoJmp: false });
    assert.deepEqual(_debuggerStartOptions(true, 0x80D, true), { autoJmp: true });
    assert.deepEqual(_debuggerStartOptions(false, 0xC000, true), { autoJmp: false, jmpAddress: 0xC000 });
  });

  test('sends the uncrunched program with symbols, block breakpoints, forced side files and the start options', async () => {
    Object.assign(pageState, { exomizerEnabled: true, exomizerPath: '/usr/bin/exomizer', debuggerWait: true, debuggerUnpause: true });
    doc.program[2].isBreakpoint = true;
    const fake = host.host({ launch_debugger: { ok: true } });
    await runInDebugger();
    assert.equal(sent(fake, 'build_exomizer_prg').length, 0);
    const [p] = sent(fake, 'launch_debugger');
    assert.match(p.fileName, /^c64-quorvel-\d+\.prg$/);
    assert.deepEqual(p.symbols, [{ name: 'start', address: 0xC000 }]);
    assert.deepEqual(p.breakpoints, [0xC000]);
    assert.ok(p.sidecars.dbg.startsWith('<C64debugger'));
    assert.equal(p.autoJmp, true);
    assert.equal('jmpAddress' in p, false);
    assert.equal(p.waitMs, 3000);
    assert.equal(p.unpause, true);
    assert.equal(notice(), '▶RetroDebugger launched.');

    Object.assign(pageState, { basicSys: false, debuggerWait: false, debuggerUnpause: false });
    await runInDebugger();
    const second = sent(fake, 'launch_debugger')[1];
    assert.deepEqual([second.autoJmp, second.jmpAddress, second.waitMs, 'unpause' in second], [false, 0xC000, 0, false]);
  });

  test('refusals and host failures are error notices', async () => {
    pageState.debuggerPath = '';
    await runInDebugger();
    assert.equal(notice(), '✕RetroDebugger is not configured. Select it in the menu first.');
    pageState.debuggerPath = '/d';
    await runInDebugger();
    assert.equal(notice(), '✕Debugger launch not available.');
    host.host({ launch_debugger: { ok: false } });
    await runInDebugger();
    assert.equal(notice(), '✕Launching RetroDebugger failed.');
  });

  test('the text editor: its breakpoint lines become addresses; the start-up file lends its path and its tab\'s lines', async () => {
    const startup = [org('2000'), label('boot'), ins('RTS')];
    setProgramSources({ getStartupProgram: () => startup });
    pageState.expertMode = true;
    // the open project names its start-up file relative to the project's folder
    projectState._expertProjectData = {
      name: 'Proj', files: [{ type: 'file', path: 'Main.asm' }], _projPath: '/Proj/Proj.qproj', startupFile: 'Main.asm',
    };
    const asked = [];
    standInEditors({
      expert: {
        breakpointLines: () => [1],
        breakpointAddresses: (layout, lines) => {
          asked.push([layout.lines.map((l) => l.block.labelName).filter(Boolean), lines]);
          return [0x2000];
        },
      },
    });
    // the same file with the other slash; a name differing in letter case is another file
    Object.assign(tabsState, { tabs: [{ id: 6, filePath: '/proj/main.asm', expertBreakpointLines: [9] },
      { id: 7, filePath: '\\Proj\\Main.asm', expertBreakpointLines: [4] }] });
    const fake = host.host({ launch_debugger: { ok: true } });
    await runInDebugger();
    const [p] = sent(fake, 'launch_debugger');
    assert.deepEqual(asked, [[['boot'], [4]]]);
    assert.deepEqual(p.breakpoints, [0x2000]);
    assert.deepEqual(p.symbols, [{ name: 'boot', address: 0x2000 }]);
    assert.match(p.sidecars.dbg, /0,\/Proj\/Main\.asm/);
  });

  test('the document\'s program comes back also when the work on the debugger\'s program throws', () => {
    const own = doc.program;
    setProgramSources({ getStartupProgram: () => [org('2000'), ins('RTS')] });
    pageState.expertMode = true;
    standInEditors({ expert: { breakpointLines: () => null, breakpointAddresses: () => { throw new Error('broken'); } } });
    assert.throws(() => collectDebuggerInputs({ ok: true, bytes: [0, 0x20] }), /broken/);
    assert.equal(doc.program, own);
  });
});
