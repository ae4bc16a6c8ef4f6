import { test, describe, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './page-fixture.js';
import { installFakeNative } from '../support/fake-native.js';
import { provide, resetHooks } from '../../../page/js/shell/hooks.js';
import { pageState, resetPageState, bridgeMethod } from '../../../page/js/shell/page-state.js';
import { updateEmulatorStatus } from '../../../page/js/run/emulator-run.js';
import { applySavedUiSettings, UI_SETTINGS_KEY } from '../../../page/js/shell/settings.js';
import {
  shortToolPath, _shortWorkingFolderPath, updateVicePathPreview, updateExomizerPathPreview, updateWorkingFolderPreview,
  setupHardwareSettingsDialog, chooseViceExecutable, chooseExomizerExecutable, chooseDebuggerExecutable,
  chooseWorkingFolder, loadViceConfig, loadWorkingFolderConfig, loadDebuggerConfig, handleSetWorkingFolder,
} from '../../../page/js/shell/settings-dialog.js';
import { t, setCurrentLanguage } from '../../../page/js/shell/i18n.js';
import { freshAreas } from '../support/fresh-areas.js';
import { standInEditors } from '../support/stand-in-editors.js';

let page;
afterEach(() => {
  page?.restore();
  page = null;
  resetHooks();
  resetPageState();
  freshAreas();
});
const $ = (id) => page.document.getElementById(id);

describe('path shortening', () => {
  const fifty = `/a/${'b'.repeat(40)}/cd/x64`; // 50 characters, four parts after the root
  test('tool paths', () => {
    assert.equal(fifty.length, 50);
    assert.equal(shortToolPath(fifty), fifty);
    const fiftyOne = `/a/${'b'.repeat(41)}/cd/x64`;
    assert.equal(shortToolPath(fiftyOne), '.../cd/x64');
    assert.equal(shortToolPath(`C:\\Tools\\${'v'.repeat(40)}\\bin\\exomizer.exe`, true), '.../bin/exomizer.exe');
    assert.equal(shortToolPath(`/${'x'.repeat(60)}`), `/${'x'.repeat(60)}`); // too few parts to shorten
  });

  const cases = [
    ['at most 60 characters shown whole', `/home/${'u'.repeat(20)}/work`, `/home/${'u'.repeat(20)}/work`],
    ['slashes collapsed first', 'C:\\\\work//c64\\\\src', 'C:/work/c64/src'],
    ['61 characters keep the last three parts that fit', `/${'a'.repeat(21)}/${'b'.repeat(18)}/${'c'.repeat(10)}/${'d'.repeat(8)}`,
      `.../${'b'.repeat(18)}/${'c'.repeat(10)}/${'d'.repeat(8)}`],
    ['one long part keeps its last 56 characters', `/${'f'.repeat(80)}`, `.../${'f'.repeat(56)}`],
  ];
  for (const [name, input, want] of cases) {
    test(name, () => {
      if (name.startsWith('61')) assert.equal(input.length, 61);
      assert.equal(_shortWorkingFolderPath(input), want);
    });
  }
});

describe('previews', () => {
  test('a tool path shows shortened, with the full path as its tooltip; none shows the placeholder', () => {
    page = loadPage();
    const long = `/opt/${'v'.repeat(40)}/bin/x64sc`;
    updateVicePathPreview(long);
    assert.deepEqual([$('vice-path').value, $('vice-path').getAttribute('aria-label'), pageState.vicePath],
      ['.../bin/x64sc', long, long]);
    updateVicePathPreview('');
    assert.deepEqual([$('vice-path').value, $('vice-path').getAttribute('placeholder'), $('vice-path').hasAttribute('aria-label')],
      ['', t('viceNotConfigured'), false]);
    updateExomizerPathPreview('/usr/bin/exomizer');
    assert.equal($('exomizer-status').textContent, 'Exomizer ready: /usr/bin/exomizer');
    updateExomizerPathPreview('');
    assert.equal($('exomizer-status').textContent, t('exomizerStatusPending'));
  });

  test('the working folder shows in the block list and the text editor, never as a title', () => {
    page = loadPage();
    updateWorkingFolderPreview('/home/me/c64');
    for (const id of ['working-folder-panel', 'expert-working-folder']) {
      assert.equal($(id).textContent, `${t('workingFolderStatusLabel')}: /home/me/c64`);
      assert.equal($(id).getAttribute('aria-label'), '/home/me/c64');
    }
    updateWorkingFolderPreview('');
    assert.equal($('working-folder-panel').textContent, t('workingFolderStatusPending'));
    assert.equal($('working-folder-panel').hasAttribute('aria-label'), false);
  });
});

describe('host readers and pickers', () => {
  test('start-up readers fill the previews from the host', async () => {
    page = loadPage();
    installFakeNative(page.window, {
      get_vice_config: { vicePath: '/usr/bin/x64sc' },
      get_working_folder: { workingFolder: '/w', nqWorkingFolder: '/nq' },
      get_debugger_config: { debuggerPath: '/opt/rd' },
    });
    await Promise.all([loadViceConfig(), loadWorkingFolderConfig(), loadDebuggerConfig()]);
    assert.deepEqual([$('vice-path').value, pageState.workingFolder, pageState.nqWorkingFolder, pageState.debuggerPath],
      ['/usr/bin/x64sc', '/w', '/nq', '/opt/rd']);
    assert.match($('nq-working-folder').textContent, /\/nq$/);
  });

  test('without the host the choosers say so, and the readers leave empty previews', async () => {
    page = loadPage();
    await chooseViceExecutable();
    await chooseExomizerExecutable();
    await chooseDebuggerExecutable();
    assert.equal($('emulator-status').textContent, t('viceSelectionIsOnlyAvailableInTheElectro'));
    assert.equal($('exomizer-status').textContent, t('exomizerSelectionIsOnlyAvailableInTheDes'));
    assert.equal(await chooseWorkingFolder(), false);
    await loadViceConfig();
    assert.equal($('vice-path').value, '');
  });

  test('a cancelled picker changes nothing; a chosen path is shown', async () => {
    page = loadPage();
    let answer = { canceled: true };
    installFakeNative(page.window, { choose_vice_executable: () => answer, choose_working_folder: { canceled: false, workingFolder: '/w2' } });
    updateVicePathPreview('/old/x64');
    await chooseViceExecutable();
    assert.equal(pageState.vicePath, '/old/x64');
    answer = { canceled: false, vicePath: '/new/x64sc' };
    $('emulator-status').textContent = t('chooseViceStatusPending');
    await chooseViceExecutable();
    assert.equal($('vice-path').value, '/new/x64sc');
    assert.equal($('emulator-status').textContent, '', 'the request to choose VICE goes once VICE is chosen');
    updateVicePathPreview('');
    assert.equal($('emulator-status').textContent, t('chooseViceStatusPending'));
    assert.equal(await chooseWorkingFolder(), true);
    assert.equal(pageState.workingFolder, '/w2');
  });

  // the host refuses a program that can never start and says why; the page
  // says it in the interface language and keeps the stored program
  test('a chosen program that cannot be started is refused in the interface language', async () => {
    page = loadPage();
    const problem = { tool: 'VICE', path: '/home/me/x64sc.txt', reason: 'notExecutable' };
    installFakeNative(page.window, {
      choose_vice_executable: { canceled: true, error: 'the host text', toolProblem: problem },
      choose_debugger_executable: { canceled: true, error: 'x', toolProblem: { ...problem, tool: 'RetroDebugger', reason: 'notAFile' } },
    });
    updateVicePathPreview('/old/x64');
    setCurrentLanguage('de');
    try {
      await chooseViceExecutable();
      await chooseDebuggerExecutable();
    } finally {
      setCurrentLanguage('en');
    }
    assert.equal(pageState.vicePath, '/old/x64');
    assert.equal($('emulator-status').textContent,
      'VICE kann nicht gestartet werden: /home/me/x64sc.txt ist nicht ausführbar. Mache die Datei ausführbar oder wähle ein anderes Programm in den Einstellungen.');
    assert.equal($('debugger-status').textContent,
      'RetroDebugger kann nicht gestartet werden: /home/me/x64sc.txt ist ein Ordner oder ein Gerät, kein Programm. Wähle das Programm in den Einstellungen.');
  });

  test('opening the settings reads the programs again: one deleted since is not ready', async () => {
    page = loadPage();
    provide({ updateEmulatorStatus });
    let vice = { vicePath: '/opt/x64sc' };
    installFakeNative(page.window, {
      get_vice_config: () => vice,
      get_exomizer_config: { exomizerPath: '' },
      get_debugger_config: { debuggerPath: '/opt/rd', toolProblem: { tool: 'RetroDebugger', path: '/opt/rd', reason: 'missing' } },
    });
    setupHardwareSettingsDialog();
    await loadViceConfig();
    assert.equal($('emulator-status').textContent, 'VICE is ready. Executable: /opt/x64sc');
    vice = { vicePath: '/opt/x64sc', toolProblem: { tool: 'VICE', path: '/opt/x64sc', reason: 'missing' } };
    $('hardware-settings-btn').click();
    await new Promise((resolve) => setTimeout(resolve, 0));
    assert.equal($('emulator-status').textContent, 'VICE was not found: there is no file /opt/x64sc. Choose the program again in Settings.');
    assert.equal($('debugger-status').textContent, 'RetroDebugger was not found: there is no file /opt/rd. Choose the program again in Settings.');
  });

  // every caller that shows an answer's error shows it in the interface language
  test('a launch refused for its program gets its error in the interface language', async () => {
    page = loadPage();
    installFakeNative(page.window, {
      launch_vice: { ok: false, error: 'host text', toolProblem: { tool: 'VICE', path: '/v/x64sc', reason: 'missing' } },
      get_ui_settings: { zoom: 1 },
    });
    setCurrentLanguage('hu');
    try {
      const answer = await bridgeMethod('launchVice')({ bytes: [1, 8] });
      assert.equal(answer.error, 'VICE nem található: nincs ilyen fájl: /v/x64sc. Válaszd ki újra a Beállításokban.');
      assert.deepEqual(await bridgeMethod('getUiSettings')(), { zoom: 1 });
    } finally {
      setCurrentLanguage('en');
    }
  });

  test('the menu entry chooses the Orvane folder while the Orvane editor is shown', async () => {
    page = loadPage();
    const fake = installFakeNative(page.window, { choose_nq_working_folder: { canceled: false, workingFolder: '/nq-src' } });
    updateWorkingFolderPreview('/general');
    pageState.orvaneMode = true;
    await handleSetWorkingFolder();
    assert.deepEqual(fake.calls.map((c) => c.cmd), ['choose_nq_working_folder']);
    assert.deepEqual([pageState.nqWorkingFolder, pageState.workingFolder], ['/nq-src', '/general']);
    assert.match($('working-folder-panel').textContent, /\/general$/);
  });

  test('a failing Orvane folder picker reports in the Orvane status', async () => {
    page = loadPage();
    const shown = [];
    // the status text may come as the function that writes it in the interface language
    standInEditors({ nq: { setStatus: (text, isError) => shown.push([typeof text === 'function' ? text() : text, isError]) } });
    installFakeNative(page.window, { choose_nq_working_folder: () => { throw 'no portal'; } });
    pageState.orvaneMode = true;
    const quiet = console.error;
    console.error = () => {};
    try {
      await handleSetWorkingFolder();
    } finally {
      console.error = quiet;
    }
    assert.deepEqual(shown, [[`${t('nqWorkingFolderFailed')}: no portal`, true]]);
  });
});

describe('options', () => {
  test('each option sets its state and saves the record; overlays switch the body attribute first', async () => {
    page = loadPage();
    await applySavedUiSettings();
    setupHardwareSettingsDialog();
    const seen = [];
    provide({ renderProgram: () => seen.push(page.document.body.getAttribute('data-memory-overlays')) });
    const flip = (id) => {
      $(id).checked = !$(id).checked;
      $(id).dispatchEvent(new page.window.Event('change'));
    };
    flip('memory-overlays-toggle');
    assert.deepEqual(seen, ['0']);
    for (const id of ['run-exomizer-toggle', 'dbg-wait', 'dbg-jmp', 'macro-source-toggle', 'basic-sys-toggle', 'auto-snapshot-toggle']) flip(id);
    const record = JSON.parse(page.window.localStorage.getItem(UI_SETTINGS_KEY));
    assert.deepEqual(
      [record.showMemoryOverlays, record.exomizerEnabled, record.debuggerWait, record.debuggerJmp, record.showMacroSource,
        record.basicSys, record.autoSnapshotEnabled],
      [false, true, true, false, true, false, false]);
  });

  test('the menu entry opens the dialog and its button closes it', () => {
    page = loadPage();
    setupHardwareSettingsDialog();
    $('hardware-settings-btn').click();
    assert.equal($('hardware-settings-dialog').hasAttribute('open'), true);
    $('hardware-settings-close').click();
    assert.equal($('hardware-settings-dialog').hasAttribute('open'), false);
  });
});
