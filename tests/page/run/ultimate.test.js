// C64 Ultimate in the page with a fake host: the settings fields and what
// they keep, the connection test's status line, the PRG run and the run
// through the D64 export dialog, and that the password reaches the host only.
import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../shell/page-fixture.js';
import { installFakeNative } from '../support/fake-native.js';
import { resetDocument } from '../support/asm-env.js';
import { org, ins } from '../support/blocks.js';
import { resetHooks } from '../../../page/js/shell/hooks.js';
import { pageState, resetPageState } from '../../../page/js/shell/page-state.js';
import { workProgress } from '../../../page/js/shell/feedback.js';
import { buildProgramPrg } from '../../../page/js/build/program-image.js';
import { confirmD64Export, setupD64ExportDialog } from '../../../page/js/build/d64-export.js';
import { setRunMode, runModeState } from '../../../page/js/run/run-mode.js';
import { runButtonClicked } from '../../../page/js/run/emulator-run.js';
import { setupRunArea } from '../../../page/js/run/setup.js';
import {
  setupUltimateSettings, testUltimateConnection, runOnUltimate, runUltimateD64,
} from '../../../page/js/run/ultimate.js';
import { freshAreas } from '../support/fresh-areas.js';

const SECRET = 'pa55word';
let page;
let consoleSeen;
const consoleMethods = ['log', 'info', 'warn', 'error', 'debug'];
const savedConsole = Object.fromEntries(consoleMethods.map((m) => [m, console[m]]));

beforeEach(() => {
  page = loadPage();
  resetDocument([org('0801'), ins('INC', 'absolute', 'D020'), ins('RTS')]);
  setupD64ExportDialog(page.document);
  consoleSeen = [];
  for (const m of consoleMethods) console[m] = (...args) => consoleSeen.push(args.map(String).join(' '));
});
afterEach(() => {
  Object.assign(console, savedConsole);
  assert.ok(!consoleSeen.some((line) => line.includes(SECRET)), 'the password reached the console');
  freshAreas();
  resetHooks();
  resetPageState();
  runModeState.mode = 'prg';
  page.restore();
});

const $ = (id) => page.document.getElementById(id);
const host = (answers) => installFakeNative(page.window, answers);
// the arguments as plain data (the bridge builds them in the page's realm)
const calls = (fake, cmd) => fake.calls.filter((c) => c.cmd === cmd).map((c) => JSON.parse(JSON.stringify(c.args)));
const notice = () => ($('vice-toast').hidden ? null : $('vice-toast').textContent);
const status = () => $('ultimate-status').textContent;
const progressOpen = () => workProgress.dialog.hasAttribute('open');
const d64Open = () => $('d64-export-dialog').hasAttribute('open');
const type = (id, text, event = 'input') => {
  $(id).value = text;
  $(id).dispatchEvent(new page.window.Event(event));
};

describe('the settings fields', () => {
  test('show the remembered address and password, keep every change trimmed, and the button tests', async () => {
    page.window.localStorage.setItem('ultimateHost', '192.168.1.64');
    page.window.localStorage.setItem('ultimatePassword', SECRET);
    setupUltimateSettings(page.document);
    assert.deepEqual([$('ultimate-host').value, $('ultimate-password').value], ['192.168.1.64', SECRET]);
    assert.equal($('ultimate-password').type, 'password');
    assert.equal($('ultimate-password').placeholder, '(optional)');
    assert.match($('ultimate-host').placeholder, /^(10|192\.168|172\.(1[6-9]|2\d|3[01]))\.\d+\.\d+/);

    type('ultimate-host', '  10.0.0.7:8080 ');
    type('ultimate-password', '   ', 'change');
    assert.equal(page.window.localStorage.getItem('ultimateHost'), '10.0.0.7:8080');
    assert.equal(page.window.localStorage.getItem('ultimatePassword'), '');

    const fake = host({ test_ultimate_connection: { ok: true, info: { product: 'Ultimate 64' } } });
    $('ultimate-connect-test').click();
    await new Promise((r) => setTimeout(r, 0));
    assert.deepEqual(calls(fake, 'test_ultimate_connection'), [{ host: '10.0.0.7:8080', password: null }]);
    assert.equal(status(), '✓ Ultimate 64');
  });
});

describe('the connection test', () => {
  test('the status line for each answer', async () => {
    const cases = [
      [{ ok: true, info: { product: 'Ultimate 64 Elite', firmware: '3.11' } }, '✓ Ultimate 64 Elite 3.11'],
      [{ ok: true, info: { product: 'C64 Ultimate', version: '1.0.4' } }, '✓ C64 Ultimate 1.0.4'],
      // the device's own answer
      [{ ok: true, info: { product: 'Ultimate 64', firmware_version: '3.11', fpga_version: '11f', errors: [] } }, '✓ Ultimate 64 3.11'],
      [{ ok: true, info: { product: '', firmware: '', version: '2.1' } }, '✓ 2.1'],
      // the host makes a plain-text answer the product
      [{ ok: true, info: { product: 'U64 Elite' } }, '✓ U64 Elite'],
      [{ ok: true, info: { errors: [] } }, '✓ Connected'],
      [{ ok: true }, '✓ Connected'],
      [{ ok: true, info: [1, 2] }, '✓ Connected'],
      [{ ok: true, info: 'plain' }, '✓ Connected'],
      [{ ok: true, info: null }, '✓ Connected'],
      [{ ok: false, error: 'Authentication failed (wrong password?)' }, '✗ Authentication failed (wrong password?)'],
      [{ ok: false, error: 'HTTP 404' }, '✗ HTTP 404'],
      [{ ok: false }, '✗ Connection failed'],
      [() => { throw 'missing field `host`'; }, '✗ missing field `host`'],
    ];
    $('ultimate-host').value = '192.168.1.64';
    for (const [answer, shown] of cases) {
      host({ test_ultimate_connection: answer });
      await testUltimateConnection();
      assert.equal(status(), shown, JSON.stringify(answer));
    }
    delete page.window.electronAPI.testUltimateConnection;
    await testUltimateConnection();
    assert.equal(status(), '✗ Connection failed');
  });

  test('without a host nothing is sent; the fields come before the remembered values; "Connecting..." while waiting', async () => {
    const fake = host({ test_ultimate_connection: { ok: true } });
    await testUltimateConnection();
    assert.equal(status(), 'C64 Ultimate is not configured. Enter the host IP in Settings.');
    assert.equal(fake.calls.length, 0);

    let answer;
    const waiting = host({ test_ultimate_connection: () => new Promise((resolve) => { answer = resolve; }) });
    page.window.localStorage.setItem('ultimateHost', ' 10.0.0.2 ');
    page.window.localStorage.setItem('ultimatePassword', ` ${SECRET} `);
    const pending = testUltimateConnection();
    assert.equal(status(), 'Connecting...');
    answer({ ok: false, error: 'Connection refused' });
    await pending;
    assert.equal(status(), '✗ Connection refused');

    $('ultimate-host').value = ' 10.0.0.9/ ';
    $('ultimate-password').value = '  ';
    waiting.calls.length = 0;
    const later = testUltimateConnection();
    answer({ ok: true });
    await later;
    assert.deepEqual(calls(waiting, 'test_ultimate_connection'), [{ host: '10.0.0.9/', password: SECRET }]);
  });

  test('only the latest of two tests writes the status line', async () => {
    const answers = [];
    host({ test_ultimate_connection: () => new Promise((resolve) => answers.push(resolve)) });
    $('ultimate-host').value = '10.0.0.2';
    const first = testUltimateConnection();
    const second = testUltimateConnection();
    answers[1]({ ok: true, info: { product: 'U64' } });
    await second;
    answers[0]({ ok: false, error: 'timed out' });
    await first;
    assert.equal(status(), '✓ U64');
  });
});

describe('the PRG run on hardware', () => {
  beforeEach(() => {
    $('ultimate-host').value = ' 192.168.1.64 ';
    $('ultimate-password').value = SECRET;
  });

  test('sends host, password and the run program; the progress dialog shows the sending and the success', async () => {
    let during;
    const fake = host({
      run_on_ultimate: () => {
        during = [progressOpen(), workProgress.subtitle.textContent];
        return { ok: true };
      },
    });
    await runOnUltimate();
    const [sent] = calls(fake, 'run_on_ultimate');
    assert.deepEqual(sent, { host: '192.168.1.64', password: SECRET, prgBytes: [...buildProgramPrg().bytes] });
    assert.ok(sent.prgBytes.every((b) => Number.isInteger(b) && b >= 0 && b <= 255));
    assert.deepEqual(during, [true, 'Sending PRG to C64 Ultimate...']);
    assert.equal(workProgress.subtitle.textContent, 'Build successful, program running on hardware.');
    assert.equal(progressOpen(), false);
    assert.equal(notice(), null);
  });

  test('refusals before the build: empty program, no host; nothing is sent; without the bridge the run fails', async () => {
    const fake = host({ run_on_ultimate: { ok: true } });
    resetDocument([org('C000')]);
    await runOnUltimate();
    assert.equal(notice(), '✕Nothing to run — add some instructions first.');
    resetDocument([org('C000'), ins('RTS')]);
    $('ultimate-host').value = '  ';
    await runOnUltimate();
    assert.equal(notice(), '✕C64 Ultimate is not configured. Enter the host IP in Settings.');
    assert.equal(fake.calls.length, 0);
    $('ultimate-host').value = '10.0.0.2';
    delete page.window.electronAPI;
    await runOnUltimate();
    assert.equal(notice(), '✕Run failed');
    assert.equal(progressOpen(), false);
  });

  test('a failed build sends nothing: assembler errors open their list, another text goes into the status line', async () => {
    const fake = host({ run_on_ultimate: { ok: true } });
    resetDocument([org('C000'), ins('LDA', 'absolute', 'nowhere')]);
    await runOnUltimate();
    assert.ok($('compile-error-dialog').hasAttribute('open'));
    resetDocument([org('C000'), ins('RTS')]);
    Object.assign(pageState, { exomizerEnabled: true, exomizerPath: '' });
    await runOnUltimate();
    assert.equal($('emulator-status').textContent, 'Exomizer is not configured. Select it in the menu first.');
    assert.equal(fake.calls.length, 0);
    assert.equal(progressOpen(), false);
  });

  test('a refused run shows the host\'s text, else "Run failed", and closes the progress dialog', async () => {
    for (const [answer, shown] of [
      [{ ok: false, error: 'HTTP 500: busy' }, '✕HTTP 500: busy'],
      [{ ok: false }, '✕Run failed'],
      [() => { throw 'prgBytes: number 256 out of range'; }, '✕prgBytes: number 256 out of range'],
    ]) {
      host({ run_on_ultimate: answer });
      await runOnUltimate();
      assert.equal(notice(), shown);
      assert.equal(progressOpen(), false);
    }
  });

  test('the Run button starts the hardware runs of the two modes', async () => {
    setupRunArea(page.document);
    $('ultimate-host').value = '192.168.1.64';
    const fake = host({ run_on_ultimate: { ok: true } });
    setRunMode('ultimate');
    await runButtonClicked();
    assert.equal(calls(fake, 'run_on_ultimate').length, 1);
    setRunMode('ultimate-d64');
    await runButtonClicked();
    assert.ok(d64Open());
    assert.equal($('d64-export-confirm').textContent, 'Run on hardware');
  });
});

describe('the D64 run on hardware', () => {
  test('refusals: empty program, no host; a failed build never opens the dialog', async () => {
    host({});
    resetDocument([org('C000')]);
    await runUltimateD64();
    assert.equal(notice(), '✕Nothing to run — add some instructions first.');
    resetDocument([org('C000'), ins('RTS')]);
    await runUltimateD64();
    assert.equal(notice(), '✕C64 Ultimate is not configured. Enter the host IP in Settings.');
    page.window.localStorage.setItem('ultimateHost', '10.0.0.2');
    resetDocument([org('C000'), ins('LDA', 'absolute', 'nowhere')]);
    await runUltimateD64();
    assert.ok($('compile-error-dialog').hasAttribute('open'));
    assert.equal(d64Open(), false);
  });

  test('opens the dialog as "Run on hardware", sends the disk with host and password, and tells each step', async () => {
    $('ultimate-host').value = '192.168.1.64/';
    $('ultimate-password').value = SECRET;
    let finish;
    const fake = host({ run_d64_on_ultimate: () => new Promise((resolve) => { finish = resolve; }) });
    await runUltimateD64();
    assert.ok(d64Open());
    assert.deepEqual([$('d64-export-confirm').textContent, $('d64-export-title').textContent], ['Run on hardware', 'Run via D64']);
    $('d64-export-diskname').value = 'Demo';
    $('d64-export-progname').value = 'Game';
    const pending = confirmD64Export();
    await new Promise((r) => setTimeout(r, 0));
    assert.equal(workProgress.subtitle.textContent, 'Sending D64 to C64 Ultimate...');
    finish({ ok: true });
    await pending;
    const [{ payload }] = calls(fake, 'run_d64_on_ultimate');
    assert.deepEqual(payload, {
      host: '192.168.1.64/', password: SECRET, diskName: 'demo',
      files: [{ name: 'game', bytes: [...buildProgramPrg().bytes], loadAddress: null }],
    });
    assert.equal('sidecars' in payload, false);
    assert.equal(workProgress.subtitle.textContent, 'D64 mounted, disk running on hardware.');
    assert.equal(d64Open(), false);
  });

  test('a host text naming c1541 or VICE is shown as it comes, never as the VICE path hint', async () => {
    $('ultimate-host').value = '10.0.0.2';
    for (const error of ['c1541 not found. Set the VICE path.', 'D64 mount HTTP 500: no VICE here']) {
      host({ run_d64_on_ultimate: { ok: false, error } });
      await runUltimateD64();
      await confirmD64Export();
      assert.equal($('d64-export-error').textContent, error);
      assert.ok(d64Open());
      assert.equal(progressOpen(), false);
      $('d64-export-cancel').click();
    }
  });
});
