// The D64 export dialog in the page with a fake host: the names it suggests
// and remembers, what typing leaves in its fields, the checks before anything
// is sent, the packing of extras, what reaches save_d64 / run_d64 /
// run_d64_on_ultimate, and that its buttons come back on every path.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { usePageWithHost } from '../support/page-with-host.js';
import { resetDocument } from '../support/asm-env.js';
import { org, ins } from '../support/blocks.js';
import { provide } from '../../../page/js/shell/hooks.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { workProgress } from '../../../page/js/shell/feedback.js';
import { tabsState } from '../../../page/js/docs/tabs.js';
import { buildProgramPrg } from '../../../page/js/build/program-image.js';
import { d64ExportState } from '../../../page/js/build/d64-state.js';
import {
  defaultDiskName, d64LoadSavedExtras, renderD64ExtraFiles, pickD64ExtraFile, confirmD64Export, d64SaveSettings,
  setupD64ExportDialog, saveD64ToFile, openD64ExportDialog, _d64ApplyPayloadSettings,
  _d64PayloadSettings,
} from '../../../page/js/build/d64-export.js';
import { runViaD64 } from '../../../page/js/run/d64-run.js';
import { freshAreas } from '../support/fresh-areas.js';
import { standInEditors } from '../support/stand-in-editors.js';

const fixture = usePageWithHost({
  program: () => [org('0801'), ins('INC', 'absolute', 'D020'), ins('RTS')],
  setup: setupD64ExportDialog,
  reset: freshAreas,
});
const { $, host, sent } = fixture;
const hostCalls = (fake) => fake.calls.map((c) => c.cmd);
const isOpen = () => $('d64-export-dialog').hasAttribute('open');
const errorLine = () => ($('d64-export-error').hidden ? '' : $('d64-export-error').textContent);
const buttonsEnabled = () => !$('d64-export-confirm').disabled && !$('d64-export-cancel').disabled;
const PRG = [0x01, 0x08, 0xEE, 0x20, 0xD0, 0x60];
const extra = (fields) => ({ name: 'DATA', sourcePath: '/d/data.bin', bytes: [1, 2], loadAddress: '', decompressAddress: '', crunch: false, ...fields });
const rows = () => [...$('d64-export-extras-list').querySelectorAll('.d64-extra-row')];
const type = (input, text) => {
  input.value = text;
  input.dispatchEvent(new fixture.page.window.Event('input'));
};
const selectSample = (value) => {
  pageState.sample = value ?? '';
};

describe('opening', () => {
  test('both names default to the selected sample, letters and digits only, or DISK without one', async () => {
    host({});
    for (const [sample, expected] of [['sprite-demo', 'SPRITEDEMO'], [null, 'DISK']]) {
      selectSample(sample);
      assert.equal(defaultDiskName(), expected);
      await openD64ExportDialog(PRG);
      assert.deepEqual([$('d64-export-diskname').value, $('d64-export-progname').value], [expected, expected]);
    }
  });

  test('the names follow the active document: its file or tab name, never another tab\'s sample or export', async () => {
    host({ save_d64: { ok: true, filePath: '/out/x.d64', fileCount: 1 } });
    const tab = (id, fields) => ({ id, name: `Untitled ${id}`, filePath: null, nqFilePath: '', ...fields });
    tabsState.tabs = [
      tab(1, { name: 'macro-showcase.c64zk' }), tab(2, {}), tab(3, { name: 'main.nq', nqFilePath: '/w/game/main.nq' }),
    ];
    const offered = async (id) => {
      tabsState.activeTabId = id;
      await openD64ExportDialog(PRG);
      const names = [$('d64-export-diskname').value, $('d64-export-progname').value];
      $('d64-export-cancel').click();
      return names;
    };
    selectSample('macro-showcase');
    // the sample's own names go with the tab it was loaded into
    tabsState.activeTabId = 1;
    Object.assign(d64ExportState, { diskName: 'MACRO-SHOWCASE', progName: 'MACRO-SHOWCASE' });
    d64ExportState.namesTabId = 1;
    assert.deepEqual(await offered(1), ['MACRO-SHOWCASE', 'MACRO-SHOWCASE']);
    assert.deepEqual(await offered(2), ['UNTITLED2', 'UNTITLED2']);
    assert.deepEqual(await offered(3), ['MAIN', 'MAIN']);
    // names confirmed for one document are offered to it again, and to no other
    tabsState.activeTabId = 2;
    await openD64ExportDialog(PRG);
    $('d64-export-diskname').value = 'Scroller';
    await confirmD64Export();
    assert.deepEqual(await offered(2), ['Scroller', 'UNTITLED2']);
    assert.deepEqual(await offered(3), ['MAIN', 'MAIN']);
    freshAreas(d64ExportState);
    assert.deepEqual(await offered(2), ['Scroller', 'UNTITLED2'], 'remembered for the same document');
    assert.deepEqual(await offered(3), ['MAIN', 'MAIN']);
    tabsState.tabs = [];
    tabsState.activeTabId = null;
  });

  test('a name left as the document\'s own follows the document when it is saved under another name or shown in another language', async () => {
    host({ save_d64: { ok: true, filePath: '/out/x.d64', fileCount: 1 } });
    const untitled = { id: 7, name: 'Untitled 7', _untitledName: 'Untitled 7', filePath: null, nqFilePath: '' };
    tabsState.tabs = [untitled];
    tabsState.activeTabId = 7;
    const offered = async () => {
      await openD64ExportDialog(PRG);
      const names = [$('d64-export-diskname').value, $('d64-export-progname').value];
      $('d64-export-cancel').click();
      return names;
    };
    const language = globalThis.currentLanguage;
    try {
      globalThis.currentLanguage = 'de';
      globalThis.translations.de = { ...globalThis.translations.de, tabUntitledName: 'Unbenannt {n}' };
      assert.deepEqual(await offered(), ['UNBENANNT7', 'UNBENANNT7'], 'the tab\'s name as it is shown');
      globalThis.currentLanguage = 'en';
      await openD64ExportDialog(PRG);
      $('d64-export-progname').value = 'Intro';
      await confirmD64Export();
      assert.deepEqual(await offered(), ['UNTITLED7', 'Intro']);
      // Save as raster.json
      Object.assign(untitled, { name: 'raster.json', filePath: '/w/raster.json' });
      assert.deepEqual(await offered(), ['RASTER', 'Intro']);
      assert.deepEqual([_d64PayloadSettings().diskName, _d64PayloadSettings().progName], ['', 'Intro'], 'the program file keeps the chosen name only');
    } finally {
      globalThis.currentLanguage = language;
      tabsState.tabs = [];
      tabsState.activeTabId = null;
    }
  });

  test('the three openers set the confirm text and title; closing resets program, mode and texts', async () => {
    host({});
    for (const [mode, confirm, title] of [
      [false, 'Export', 'Build D64'], [true, 'Run in VICE', 'Run via D64'], ['ultimate', 'Run on hardware', 'Run via D64'],
    ]) {
      await openD64ExportDialog(PRG, null, mode);
      assert.equal(d64ExportState.runMode, mode);
      assert.deepEqual([$('d64-export-confirm').textContent, $('d64-export-title').textContent], [confirm, title]);
      $('d64-export-cancel').click();
      assert.equal(isOpen(), false);
      assert.deepEqual([d64ExportState.prgBytes, d64ExportState.runMode], [null, false]);
      assert.deepEqual([$('d64-export-confirm').textContent, $('d64-export-title').textContent], ['Export', 'Build D64']);
    }
  });

  test('typing filters the name and address fields', async () => {
    host({});
    d64ExportState.extras = [extra({})];
    await openD64ExportDialog(PRG);
    const [row] = rows();
    const cases = [
      ['.d64-extra-name', 'my data/x?', 'MY DATAX', 'name'],
      ['.d64-extra-name', 'a"b,c\\d:e*f<g>h|i\u00e9j\tk-much-too-long', 'ABCDEFGHIJK-MUCH', 'name'],
      ['.d64-extra-addr', '$c0g1', 'c01', 'loadAddress'],
      ['.d64-extra-addr', '$$12345', '1234', 'loadAddress'],
      ['.d64-extra-decomp', '$2000', '2000', 'decompressAddress'],
    ];
    for (const [css, typed, left, key] of cases) {
      const input = row.querySelector(css);
      type(input, typed);
      assert.equal(input.value, left, typed);
      assert.equal(d64ExportState.extras[0][key], left, typed);
    }
    row.querySelector('.d64-extra-crunch').click();
    assert.equal(d64ExportState.extras[0].crunch, true);
    row.querySelector('.d64-extra-remove').click();
    assert.deepEqual([d64ExportState.extras.length, rows().length], [0, 0]);
  });

  test('values go into the rows as text, never as markup', async () => {
    host({});
    const hostile = '<img src=x onerror="globalThis.hit=1">';
    d64ExportState.extras = [extra({ name: hostile, sourcePath: hostile })];
    renderD64ExtraFiles();
    assert.equal($('d64-export-extras-list').querySelector('img'), null);
    assert.equal(rows()[0].querySelector('.d64-extra-source').value, hostile);
    assert.equal(rows()[0].querySelector('.d64-extra-source').tabIndex, -1);
  });
});

describe('remembered settings', () => {
  test('"d64LastSettings" of any shape opens the dialog; only well-formed members are taken', async () => {
    const stored = [
      ['{not json', 'DISK', []],
      ['[1, 2]', 'DISK', []],
      ['42', 'DISK', []],
      ['null', 'DISK', []],
      [JSON.stringify({ diskName: 5, progName: ['x'], extras: 'none' }), 'DISK', []],
      [JSON.stringify({
        diskName: 'Games', extras: [null, 7, 'x', { sourcePath: 3 }, { name: 'ok', sourcePath: '/d/ok.bin', crunch: 'yes', loadAddress: 5 }],
      }), 'Games', [{ name: 'OK', sourcePath: '/d/ok.bin', loadAddress: '', decompressAddress: '', crunch: false, bytes: [9] }]],
    ];
    for (const [text, disk, extras] of stored) {
      fixture.restart({ d64LastSettings: text });
      selectSample(null);
      host({ read_bin_file: { ok: true, bytes: [9] } });
      await openD64ExportDialog(PRG);
      assert.equal(isOpen(), true, text);
      assert.equal($('d64-export-diskname').value, disk, text);
      assert.deepEqual(d64ExportState.extras, extras, text);
      freshAreas(d64ExportState);
    }
  });

  test('extras whose file cannot be read (missing, a folder, a pipe, a device, a refused call) are dropped', async () => {
    const fake = host({
      read_bin_file: ({ path }) => {
        if (path === '/d/good.bin') return { ok: true, bytes: [7, 8] };
        if (path === '/d/refused') throw 'no such command';
        return { ok: false, error: `Not a regular file: ${path}` };
      },
    });
    const names = ['/d/missing.bin', '/d', '/d/pipe', '/dev/zero', '/d/refused', '/d/good.bin'];
    const kept = await d64LoadSavedExtras(names.map((sourcePath) => ({ name: 'X', sourcePath })));
    assert.deepEqual(kept.map((x) => [x.sourcePath, x.bytes]), [['/d/good.bin', [7, 8]]]);
    assert.deepEqual(fake.calls.map((c) => c.args.path), names);
  });

  test('relative source paths are read beside the file that named them', async () => {
    const fake = host({ read_bin_file: { ok: true, bytes: [1] } });
    await d64LoadSavedExtras([
      { sourcePath: 'music.sid' }, { sourcePath: '/abs/a.bin' }, { sourcePath: 'C:\\x\\b.bin' }, { sourcePath: 'c:/y.bin' }, { sourcePath: '' },
    ], '/home/u/proj');
    assert.deepEqual(fake.calls.map((c) => c.args.path),
      ['/home/u/proj/music.sid', '/abs/a.bin', 'C:\\x\\b.bin', 'c:/y.bin']);
    assert.deepEqual(await d64LoadSavedExtras([{ sourcePath: 'a.bin' }]), [extra({ name: '', sourcePath: 'a.bin', bytes: [1] })]);
  });

  test('a loaded program file\'s extras wait for the next opening and are read then, once', async () => {
    const fake = host({ read_bin_file: { ok: true, bytes: [3] } });
    _d64ApplyPayloadSettings({ diskName: 'Mine', progName: 'Intro', extras: [{ name: 'PIC', sourcePath: 'pic.koa', crunch: true, loadAddress: '6000' }] }, '/p');
    assert.deepEqual(_d64PayloadSettings().extras, [{ name: 'PIC', sourcePath: 'pic.koa', loadAddress: '6000', decompressAddress: '', crunch: true }]);
    await openD64ExportDialog(PRG);
    assert.deepEqual([$('d64-export-diskname').value, $('d64-export-progname').value], ['Mine', 'Intro']);
    assert.equal(d64ExportState.extras[0].sourcePath, '/p/pic.koa');
    assert.equal(d64ExportState._pendingExtras, null);
    $('d64-export-cancel').click();
    await openD64ExportDialog(PRG);
    assert.equal(fake.calls.length, 1);
  });

  test('after a successful export, "Demo" is offered again as typed and stored without bytes', async () => {
    host({ save_d64: { ok: true, filePath: '/out/demo.d64', fileCount: 2 }, read_bin_file: { ok: true, bytes: [5] } });
    d64ExportState.extras = [extra({ name: 'TUNE', loadAddress: '1000' })];
    await openD64ExportDialog(PRG);
    $('d64-export-diskname').value = '  Demo ';
    $('d64-export-progname').value = '';
    await confirmD64Export();
    assert.equal(isOpen(), false);
    assert.deepEqual(JSON.parse(fixture.page.window.localStorage.getItem('d64LastSettings')), {
      diskName: 'Demo', progName: 'PROGRAM',
      extras: [{ name: 'TUNE', sourcePath: '/d/data.bin', loadAddress: '1000', decompressAddress: '', crunch: false }],
    });
    await openD64ExportDialog(PRG);
    assert.equal($('d64-export-diskname').value, 'Demo');
  });

  test('a storage that refuses the write still closes the dialog after success', async () => {
    host({ save_d64: { ok: true, filePath: '/out/x.d64', fileCount: 1 } });
    fixture.page.window.localStorage.setItem = () => { throw new Error('QuotaExceededError'); };
    await openD64ExportDialog(PRG);
    await confirmD64Export();
    assert.equal(isOpen(), false);
    assert.equal(d64ExportState.diskName, 'BASICCOLORS');
  });
});

describe('confirm', () => {
  test('Build D64 sends the names lower-cased, the program first, the extras with their load addresses', async () => {
    const fake = host({ save_d64: { ok: true, filePath: '/home/u/out/demo.d64', fileCount: 3 } });
    d64ExportState.extras = [extra({ name: 'PIC', loadAddress: 'c000' }), extra({ name: 'RAW', bytes: [4] })];
    await openD64ExportDialog(Uint8Array.from(PRG), { sym: 'x' });
    $('d64-export-diskname').value = 'My Disk';
    $('d64-export-progname').value = ' Game ';
    await confirmD64Export();
    assert.deepEqual(sent(fake, 'save_d64'), [{
      diskName: 'my disk',
      files: [
        { name: 'game', bytes: PRG, loadAddress: null },
        { name: 'pic', bytes: [1, 2], loadAddress: 0xC000 },
        { name: 'raw', bytes: [4], loadAddress: null },
      ],
      sidecars: { sym: 'x' },
    }]);
    assert.equal($('emulator-status').textContent, 'D64 saved: demo.d64 (3 files)');
    assert.equal(d64ExportState.sidecars, null);
  });

  test('checks stop before anything is sent, in the error line, with the buttons enabled', async () => {
    const cases = [
      [{ name: '' }, 'An extra file has no name.'],
      [{ name: '   ' }, 'An extra file has no name.'],
      [{ loadAddress: 'XYZ' }, 'Invalid load address for DATA (hex 0000-FFFF).'],
      [{ loadAddress: '12345' }, 'Invalid load address for DATA (hex 0000-FFFF).'],
      [{ crunch: true }, 'DATA: Addr field is required for EXO compression (target address is embedded into the compressed stream).'],
      [{ name: 'PROGRAM' }, 'program: another file on the disk has this name.'],
    ];
    for (const [fields, message] of cases) {
      const fake = host({});
      d64ExportState.extras = [extra(fields)];
      await openD64ExportDialog(PRG);
      $('d64-export-progname').value = 'Program';
      await confirmD64Export();
      assert.equal(errorLine(), message);
      assert.deepEqual(hostCalls(fake), [], message);
      assert.ok(buttonsEnabled() && isOpen());
    }
  });

  test('two files whose disk names come out equal are refused', async () => {
    for (const [prog, names] of [['GAME', ['DATA', 'data']], ['my:game', ['MYGAME']], ['x', ['LONG-NAME-SIXTEEN', 'long-name-sixteenX']]]) {
      const fake = host({});
      d64ExportState.extras = names.map((name) => extra({ name }));
      await openD64ExportDialog(PRG);
      $('d64-export-progname').value = prog;
      await confirmD64Export();
      assert.match(errorLine(), /: another file on the disk has this name\.$/);
      assert.deepEqual(hostCalls(fake), []);
    }
  });

  test('nothing happens without a stored program', async () => {
    const fake = host({});
    await confirmD64Export();
    assert.deepEqual(hostCalls(fake), []);
  });

  test('an extra at $0801 is packed as a self-extracting program, others in memory mode with the exact record', async () => {
    const fake = host({
      build_exomizer_prg: { ok: true, bytes: [0x01, 0x08, 0xAA] },
      build_exomizer_raw: { ok: true, bytes: [0x00, 0xC0, 0xBB] },
      save_d64: { ok: true, filePath: '/x.d64', fileCount: 4 },
    });
    d64ExportState.extras = [
      extra({ name: 'INTRO', loadAddress: '0801', crunch: true, bytes: [9, 9] }),
      extra({ name: 'MUSIC', loadAddress: 'c000', decompressAddress: ' $2000 ', crunch: true, bytes: [7] }),
      extra({ name: 'LEVEL', loadAddress: '4000', decompressAddress: 'a0', crunch: true, bytes: [6] }),
    ];
    await openD64ExportDialog(PRG);
    await confirmD64Export();
    assert.deepEqual(sent(fake, 'build_exomizer_prg'), [{ bytes: [0x01, 0x08, 9, 9], fileName: 'intro.prg' }]);
    assert.deepEqual(sent(fake, 'build_exomizer_raw'), [
      { bytes: [7], fileName: 'music.bin', targetAddress: 'C000', decompressAddress: '2000' },
      { bytes: [6], fileName: 'level.bin', targetAddress: '4000', decompressAddress: '00A0' },
    ]);
    assert.deepEqual(sent(fake, 'save_d64')[0].files.slice(1), [
      { name: 'intro', bytes: [0x01, 0x08, 0xAA], loadAddress: null },
      { name: 'music', bytes: [0x00, 0xC0, 0xBB], loadAddress: null },
      { name: 'level', bytes: [0x00, 0xC0, 0xBB], loadAddress: null },
    ]);
    // the dialog keeps the unpacked bytes
    assert.deepEqual(d64ExportState.extras[0].bytes, [9, 9]);
    assert.equal(workProgress.dialog.hasAttribute('open'), false);
  });

  test('a failed or refused packing names the extra, closes the progress and sends no disk', async () => {
    for (const [answer, message] of [
      [{ ok: false, error: 'exomizer: out of memory' }, 'music: exomizer: out of memory'],
      [{ ok: false }, 'music: Launching Exomizer failed.'],
      [() => { throw 'missing field `bytes`'; }, 'music: missing field `bytes`'],
    ]) {
      const fake = host({ build_exomizer_raw: answer });
      d64ExportState.extras = [extra({ name: 'MUSIC', loadAddress: 'C000', crunch: true })];
      await openD64ExportDialog(PRG, null, true);
      await confirmD64Export();
      assert.equal(errorLine(), message);
      assert.deepEqual(hostCalls(fake), ['build_exomizer_raw']);
      assert.ok(buttonsEnabled() && isOpen());
      assert.equal(workProgress.dialog.hasAttribute('open'), false);
      assert.equal($('d64-export-confirm').textContent, 'Run in VICE');
    }
  });

  test('host failures stay in the dialog; only a missing or unstartable c1541 or VICE becomes the VICE path hint', async () => {
    const hint = 'D64 export uses VICE\'s c1541 tool. Set the VICE path in the Settings menu.';
    const missing = 'c1541 not found. Set the VICE path (c1541 is in VICE\'s bin/ folder).';
    const cases = [
      [false, 'save_d64', { ok: false, error: missing }, hint],
      [true, 'run_d64', { ok: false, error: 'c1541 not found. Set the VICE path.' }, hint],
      [false, 'save_d64', { ok: false, error: 'c1541 could not be started (/opt/vice/c1541): Permission denied' }, hint],
      [false, 'save_d64', { ok: false, error: 'c1541 error: disk full\n' }, 'c1541 error: disk full\n'],
      [true, 'run_d64', { ok: false, error: 'VICE crashed\n' }, 'VICE crashed\n'],
      [false, 'save_d64', { ok: false }, 'D64 export failed'],
      [false, 'save_d64', () => { throw 'payload: missing field `files`'; }, 'payload: missing field `files`'],
      ['ultimate', 'run_d64_on_ultimate', { ok: false, error: missing }, missing],
    ];
    for (const [mode, cmd, answer, shown] of cases) {
      $('ultimate-host').value = '192.168.1.64';
      host({ [cmd]: answer });
      await openD64ExportDialog(PRG, null, mode);
      await confirmD64Export();
      assert.equal($('d64-export-error').textContent, shown);
      assert.ok(buttonsEnabled() && isOpen(), shown);
      assert.equal(workProgress.dialog.hasAttribute('open'), false);
      $('d64-export-cancel').click();
    }
  });

  test('canceling the save dialog keeps the export dialog open with its inputs', async () => {
    host({ save_d64: { canceled: true } });
    await openD64ExportDialog(PRG);
    $('d64-export-diskname').value = 'Typed';
    await confirmD64Export();
    assert.ok(isOpen() && buttonsEnabled());
    assert.deepEqual([$('d64-export-diskname').value, errorLine()], ['Typed', '']);
    assert.equal(fixture.page.window.localStorage.getItem('d64LastSettings'), null);
  });

  test('the buttons are disabled while the host works, and Escape does not close the dialog then', async () => {
    let finish;
    host({ run_d64: () => new Promise((resolve) => { finish = resolve; }) });
    await openD64ExportDialog(PRG, null, true);
    const pending = confirmD64Export();
    await new Promise((r) => setTimeout(r, 0));
    assert.equal(buttonsEnabled(), false);
    assert.equal(workProgress.subtitle.textContent, 'Packaging D64 and launching VICE...');
    const escape = new fixture.page.window.Event('cancel', { cancelable: true });
    $('d64-export-dialog').dispatchEvent(escape);
    assert.equal(escape.defaultPrevented, true);
    await confirmD64Export(); // a second press meanwhile sends nothing
    finish({ ok: true, filePath: '/tmp/c64-quorvel/run-d64-1.d64', vicePath: '/v/x64sc' });
    await pending;
    assert.ok(buttonsEnabled());
    assert.equal(isOpen(), false);
    assert.equal(workProgress.subtitle.textContent, 'Build successful, VICE launched from D64.');
  });

  test('D64 on hardware reads host and password again; without a host nothing is sent', async () => {
    let fake = host({});
    await openD64ExportDialog(PRG, { sym: 'x' }, 'ultimate');
    await confirmD64Export();
    assert.equal(errorLine(), 'C64 Ultimate is not configured. Enter the host IP in Settings.');
    assert.deepEqual(hostCalls(fake), []);
    assert.ok(buttonsEnabled());

    fake = host({ run_d64_on_ultimate: { ok: true } });
    fixture.page.window.localStorage.setItem('ultimateHost', ' 10.0.0.2 ');
    await confirmD64Export();
    assert.deepEqual(sent(fake, 'run_d64_on_ultimate'), [{
      host: '10.0.0.2', password: null, diskName: 'basiccolors', files: [{ name: 'basiccolors', bytes: PRG, loadAddress: null }],
    }]);
    assert.equal(workProgress.subtitle.textContent, 'D64 mounted, disk running on hardware.');
  });
});

describe('the + button', () => {
  test('a picked file joins with its name from the file name, no load address; cancel and errors add nothing', async () => {
    await openD64ExportDialog(PRG);
    const picks = [
      [{ canceled: true }, 0, ''],
      [{ ok: false, error: 'File too large' }, 0, 'File too large'],
      [{ canceled: false, filePath: '/m/Title Screen.koa', fileName: 'Title Screen.koa', bytes: [0, 0x60] }, 1, ''],
      [{ canceled: false, filePath: '/m/.bin', fileName: '.bin', bytes: [1] }, 2, ''],
      [{ canceled: false, filePath: '', fileName: 'tune.sid', bytes: [2] }, 3, ''],
    ];
    for (const [answer, count, error] of picks) {
      host({ choose_incbin_file: answer });
      await pickD64ExtraFile();
      assert.equal(d64ExportState.extras.length, count);
      assert.equal(errorLine(), error);
    }
    assert.deepEqual(d64ExportState.extras.map((x) => [x.name, x.sourcePath, x.loadAddress, x.crunch]), [
      ['TITLE SCREEN', '/m/Title Screen.koa', '', false], ['DATA', '/m/.bin', '', false], ['TUNE', 'tune.sid', '', false],
    ]);
    assert.equal(rows().length, 3);
  });
});

describe('Build D64 and Run via D64', () => {
  test('Build D64 builds the program and opens the dialog with its side texts; failures never open it', async () => {
    provide({ _buildDebuggerSidecarPayload: () => ({ sym: 'label' }) });
    host({ save_d64: { ok: true } });
    await saveD64ToFile();
    assert.ok(isOpen());
    assert.deepEqual([...d64ExportState.prgBytes], [...buildProgramPrg().bytes]);
    assert.deepEqual(d64ExportState.sidecars, { sym: 'label' });
    $('d64-export-cancel').click();

    resetDocument([org('0801'), ins('LDA', 'absolute', 'nowhere')]);
    await saveD64ToFile();
    assert.equal(isOpen(), false);
    assert.ok($('compile-error-dialog').hasAttribute('open'));

    delete fixture.page.window.electronAPI;
    await saveD64ToFile();
    assert.equal($('emulator-status').textContent, 'D64 export failed');
  });

  test('in the Orvane mode the start-up source names the extras\' addresses', async () => {
    pageState.orvaneMode = true;
    const seen = [];
    standInEditors({
      nq: {
        buildPrg: async () => ({ ok: true, bytes: Uint8Array.from(PRG), sidecars: { vs: 'v' } }),
        applyD64LoadAddresses: (source) => seen.push(source),
        getText: () => 'editor text',
      },
    });
    host({ save_d64: { ok: true } });
    tabsState.tabs = [{ id: 'a', nqText: 'startup text' }, { id: 'b' }];
    tabsState.activeTabId = 'b';
    tabsState.nqStartupTabId = 'a';
    await saveD64ToFile();
    tabsState.activeTabId = 'a';
    await saveD64ToFile();
    assert.deepEqual(seen, ['startup text', 'editor text']);
    assert.deepEqual(d64ExportState.sidecars, { vs: 'v' });
  });

  test('Run via D64 refuses before building, then opens the run variant without side texts', async () => {
    host({});
    resetDocument([]);
    await runViaD64();
    assert.equal($('vice-toast').textContent.includes('Nothing to run'), true);
    resetDocument([org('0801'), ins('RTS')]);
    await runViaD64();
    assert.equal(isOpen(), false);
    pageState.vicePath = '/usr/bin/x64sc';
    delete fixture.page.window.electronAPI.runD64;
    await runViaD64();
    assert.match($('vice-toast').textContent, /D64 run is not available\./);
    assert.equal(isOpen(), false);

    // a cancelled Build D64 leaves its side texts; the run must not send them
    provide({ _buildDebuggerSidecarPayload: () => ({ sym: 'label' }) });
    const fake = host({ save_d64: { canceled: true }, run_d64: { ok: true, filePath: '/t/run.d64', vicePath: '/usr/bin/x64sc' } });
    await saveD64ToFile();
    await confirmD64Export();
    $('d64-export-cancel').click();
    await runViaD64();
    assert.deepEqual([$('d64-export-confirm').textContent, $('d64-export-title').textContent], ['Run in VICE', 'Run via D64']);
    await confirmD64Export();
    assert.equal(sent(fake, 'run_d64')[0].sidecars, null);
    assert.equal(isOpen(), false);
  });
});

test('d64SaveSettings remembers the names in the state and in local storage', () => {
  d64ExportState.extras = [{ name: 'A', sourcePath: 'hires editor picture', bytes: [1], loadAddress: '2000' }];
  d64SaveSettings('Disk', 'Prog');
  assert.deepEqual([d64ExportState.diskName, d64ExportState.progName], ['Disk', 'Prog']);
  assert.deepEqual(JSON.parse(fixture.page.window.localStorage.getItem('d64LastSettings')).extras,
    [{ name: 'A', sourcePath: 'hires editor picture', loadAddress: '2000', decompressAddress: '', crunch: false }]);
});
