// Build PRG and Build CRT in the page with a fake host: what reaches the host,
// what the status line and the notices say, crunching, and the cartridge checks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { usePageWithHost } from '../support/page-with-host.js';
import { resetDocument } from '../support/asm-env.js';
import { org, ins, incbin } from '../support/blocks.js';
import { provide } from '../../../page/js/shell/hooks.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { showWorkProgress, INDETERMINATE_CLASS } from '../../../page/js/shell/feedback.js';
import { tabsState } from '../../../page/js/docs/tabs.js';
import { buildAutostartPrgForEmulator } from '../../../page/js/asm/prg.js';
import { activeAssemblyInputs } from '../../../page/js/views/assembly-inputs.js';
import { buildRunPrgForCurrentMode } from '../../../page/js/build/run-program.js';
import { savePrgToFile, saveCrtToFile, crtRefusal, suggestedCrtName } from '../../../page/js/build/save-files.js';
import { readCrt } from './crt-reader.js';
import { freshAreas } from '../support/fresh-areas.js';
import { standInEditors } from '../support/stand-in-editors.js';

const { $, host, sent } = usePageWithHost({
  program: () => [org('0801'), ins('LDA', 'immediate', '01'), ins('STA', 'absolute', 'D020'), ins('RTS')],
});
const status = () => $('emulator-status').textContent;
const notice = () => ($('vice-toast').hidden ? null : $('vice-toast').textContent);
const plainPrg = () => [...buildAutostartPrgForEmulator(activeAssemblyInputs()).bytes];
const packed = (bytes) => [0x01, 0x08, 0xEE, ...bytes.slice(2)];

test('Build PRG sends the program and shows the saved file\'s name', async () => {
  for (const [filePath, shown] of [['/home/u/game.prg', 'game.prg'], ['C:\\c64\\demo.prg', 'demo.prg']]) {
    const fake = host({ save_prg: { ok: true, filePath } });
    await savePrgToFile();
    assert.deepEqual(sent(fake, 'save_prg'), [{ bytes: plainPrg(), sidecars: null }]);
    assert.equal(status(), `PRG saved: ${shown}`);
  }
});

test('Build PRG: cancel changes nothing; a failure shows the host\'s text or the fallback', async () => {
  $('emulator-status').textContent = 'before';
  host({ save_prg: { canceled: true } });
  await savePrgToFile();
  assert.equal(status(), 'before');
  assert.equal(notice(), null);

  host({ save_prg: { ok: false, error: 'Permission denied (os error 13)' } });
  await savePrgToFile();
  assert.equal(status(), 'Permission denied (os error 13)');
  host({ save_prg: { ok: false } });
  await savePrgToFile();
  assert.equal(status(), 'PRG save failed');
  host({ save_prg: () => { throw 'missing field `bytes`'; } });
  await savePrgToFile();
  assert.equal(status(), 'missing field `bytes`');
});

test('Build PRG and Build CRT: a save that did not happen is told in a notice, in the interface language', async () => {
  const readOnly = (path) => `The file is read-only, so it was not replaced: ${path}`;
  const german = (path) => `Die Datei ist schreibgeschützt und wurde daher nicht ersetzt: ${path}`;
  globalThis.currentLanguage = 'de';
  try {
    host({ save_prg: { ok: false, error: readOnly('/c64/game.prg') } });
    await savePrgToFile();
    assert.equal(status(), german('/c64/game.prg'));
    assert.equal(notice(), `✕${german('/c64/game.prg')}`);
    host({ save_crt: { ok: false, error: readOnly('/c64/game.crt') } });
    await saveCrtToFile();
    assert.equal(status(), german('/c64/game.crt'));
    assert.equal(notice(), `✕${german('/c64/game.crt')}`);
    // the system's own words come as they are
    host({ save_prg: { ok: false, error: 'Permission denied (os error 13)' } });
    await savePrgToFile();
    assert.equal(notice(), '✕Permission denied (os error 13)');
  } finally {
    globalThis.currentLanguage = 'en';
  }
  const cases = [
    ['no text', () => host({ save_prg: { ok: false } }), savePrgToFile, 'PRG save failed'],
    ['a refused call', () => host({ save_crt: () => { throw 'missing field `bytes`'; } }), saveCrtToFile, 'missing field `bytes`'],
    ['nothing to save', () => { pageState.basicSys = false; resetDocument([org('C000')]); host({ save_crt: { ok: true } }); }, saveCrtToFile, 'Nothing to save as CRT'],
  ];
  for (const [name, set, save, shown] of cases) {
    set();
    await save();
    assert.equal(notice(), `✕${shown}`, name);
  }
});

test('Build PRG: assembler errors open the error list and nothing is sent', async () => {
  resetDocument([org('0801'), ins('LDA', 'absolute', 'nowhere')]);
  const fake = host({ save_prg: { ok: true, filePath: '/x.prg' } });
  await savePrgToFile();
  assert.equal(sent(fake, 'save_prg').length, 0);
  assert.ok($('compile-error-dialog').hasAttribute('open'));
});

test('the side files come from the sidecar hook, or from the Orvane build', async () => {
  provide({ _buildDebuggerSidecarPayload: (built) => ({ sym: `.label start=$${built.sysAddress.toString(16)}` }) });
  let fake = host({ save_prg: { ok: true, filePath: '/x.prg' } });
  await savePrgToFile();
  assert.deepEqual(sent(fake, 'save_prg')[0].sidecars, { sym: '.label start=$80d' });

  pageState.orvaneMode = true;
  standInEditors({ nq: { buildPrg: async () => ({ ok: true, bytes: new Uint8Array([1, 8, 0x60]), sidecars: { dbg: 'd' }, sysAddress: 2049 }) } });
  fake = host({ save_prg: { ok: true, filePath: '/x.prg' } });
  await savePrgToFile();
  assert.deepEqual(sent(fake, 'save_prg'), [{ bytes: [1, 8, 0x60], sidecars: { dbg: 'd' } }]);
});

test('the Orvane branch without its area answers ok false without a text', async () => {
  pageState.orvaneMode = true;
  assert.deepEqual(await buildRunPrgForCurrentMode(), { ok: false });
  $('emulator-status').textContent = 'before';
  const fake = host({ save_prg: { ok: true, filePath: '/x.prg' } });
  await savePrgToFile();
  assert.equal(status(), 'PRG save failed');
  assert.equal(notice(), null);
  assert.equal(sent(fake, 'save_prg').length, 0);
});

test('crunching on: Build PRG saves the packed program, Build CRT the plain one', async () => {
  Object.assign(pageState, { exomizerEnabled: true, exomizerPath: '/usr/bin/exomizer' });
  const fake = host({
    build_exomizer_prg: ({ payload }) => ({ ok: true, bytes: packed(payload.bytes), exomizerPath: '/usr/bin/exomizer', filePath: '/tmp/c64-quorvel/x.prg' }),
    save_prg: { ok: true, filePath: '/x.prg' },
    save_crt: { ok: true, filePath: '/x.crt' },
  });
  const run = await buildRunPrgForCurrentMode();
  assert.equal(run.sysAddress, 2061, 'the unpacked program\'s start');
  assert.equal(run.filePath, '/tmp/c64-quorvel/x.prg');
  const [crunch] = sent(fake, 'build_exomizer_prg');
  assert.deepEqual(crunch.bytes, plainPrg());
  assert.match(crunch.fileName, /^c64-quorvel-\d+\.prg$/);

  await savePrgToFile();
  assert.deepEqual(sent(fake, 'save_prg')[0].bytes, packed(plainPrg()));
  await saveCrtToFile();
  const { chips } = readCrt(sent(fake, 'save_crt')[0].bytes);
  const body = plainPrg().slice(2);
  assert.deepEqual([...chips[0].data.subarray(0x80, 0x80 + body.length)], body);
  assert.equal(sent(fake, 'build_exomizer_prg').length, 2, 'the CRT did not crunch');
});

test('crunching: its own progress dialog closes, a run\'s open one stays and turns indeterminate', async () => {
  Object.assign(pageState, { exomizerEnabled: true, exomizerPath: '/e' });
  let seen;
  host({ build_exomizer_prg: () => { seen = { open: $('work-progress-dialog').hasAttribute('open'), text: $('work-progress-message').textContent }; return { ok: true, bytes: [1, 8] }; } });
  await buildRunPrgForCurrentMode();
  assert.deepEqual(seen, { open: true, text: 'Exomizer compression in progress...' });
  assert.equal($('work-progress-dialog').hasAttribute('open'), false);

  showWorkProgress('workProgressRun');
  await buildRunPrgForCurrentMode();
  assert.equal($('work-progress-dialog').hasAttribute('open'), true);
  assert.ok($('work-progress-fill').classList.contains(INDETERMINATE_CLASS));
  assert.equal($('work-progress-message').textContent, 'Exomizer compression in progress...');
});

test('crunching refusals and failures', async () => {
  pageState.exomizerEnabled = true;
  assert.deepEqual(await buildRunPrgForCurrentMode(), { ok: false, error: 'Exomizer is not configured. Select it in the menu first.' });
  pageState.exomizerPath = '/e';
  assert.deepEqual(await buildRunPrgForCurrentMode(), { ok: false, error: 'Exomizer launch not available.' });
  for (const [answer, error] of [[{ ok: false, error: 'Exomizer exit Some(2)' }, 'Exomizer exit Some(2)'], [{ ok: false }, 'Launching Exomizer failed.'], [null, 'Launching Exomizer failed.']]) {
    host({ build_exomizer_prg: answer });
    assert.deepEqual(await buildRunPrgForCurrentMode(), { ok: false, error });
  }
  // a packing failure on Build PRG is a notice, and nothing is saved
  const fake = host({ build_exomizer_prg: { ok: false, error: 'bad' }, save_prg: { ok: true, filePath: '/x' } });
  await savePrgToFile();
  assert.equal(notice(), '✕bad');
  assert.equal(sent(fake, 'save_prg').length, 0);
});

test('Build CRT: suggested name, entry address and the answer', async () => {
  for (const [tab, name] of [['demo.final.json', 'demo.final.crt'], ['demo', 'demo.crt'], [null, 'program.crt']]) {
    freshAreas(tabsState);
    if (tab) {
      tabsState.tabs = [{ id: 1, name: tab }];
      tabsState.activeTabId = 1;
    }
    const fake = host({ save_crt: { ok: true, filePath: `/c64/${name}` } });
    await saveCrtToFile();
    const [payload] = sent(fake, 'save_crt');
    assert.equal(payload.fileName, name);
    assert.equal(payload.bytes.length, 65728);
    assert.equal(status(), `CRT saved: ${name}`);
    // the loader calls the SYS address
    assert.deepEqual(readCrt(payload.bytes).chips[0].data.subarray(0x7A, 0x7D), Uint8Array.from([0x20, 0x0D, 0x08]));
  }
  // without a BASIC start line the program starts at its load address
  pageState.basicSys = false;
  resetDocument([org('C000'), ins('RTS')]);
  const fake = host({ save_crt: { canceled: true } });
  $('emulator-status').textContent = 'before';
  await saveCrtToFile();
  assert.deepEqual(readCrt(sent(fake, 'save_crt')[0].bytes).chips[0].data.subarray(0x7A, 0x7D), Uint8Array.from([0x20, 0x00, 0xC0]));
  assert.equal(status(), 'before');
});

test('Build CRT refusals: no host, nothing to save, too large, outside RAM', async () => {
  await saveCrtToFile();
  assert.equal(status(), 'CRT save failed');

  pageState.basicSys = false;
  resetDocument([org('C000')]);
  let fake = host({ save_crt: { ok: true, filePath: '/x.crt' } });
  await saveCrtToFile();
  assert.equal(status(), 'Nothing to save as CRT');

  // $C000 has room for 4,096 bytes below the I/O chips
  resetDocument([org('C000'), incbin(new Array(4097).fill(0xEA), 'C000')]);
  fake = host({ save_crt: { ok: true, filePath: '/x.crt' } });
  await saveCrtToFile();
  const tooLarge = 'Program too large for 64K CRT (4097 bytes, max 4096 bytes)';
  assert.equal(status(), tooLarge);
  assert.equal(notice(), `✕${tooLarge}`);
  assert.equal(sent(fake, 'save_crt').length, 0);
  resetDocument([org('C000'), incbin(new Array(4096).fill(0xEA), 'C000')]);
  await saveCrtToFile();
  assert.equal(sent(fake, 'save_crt').length, 1);
});

test('cartridge size checks: the banks\' limit first, then the room in RAM', () => {
  const cases = [
    [65409, 0x0000, 'Program too large for 64K CRT (65409 bytes, max 65408 bytes)'],
    [65408, 0x0080, 'Program too large for 64K CRT (65408 bytes, max 0 bytes)'],
    [51199, 0x0801, null],
    [51200, 0x0801, 'Program too large for 64K CRT (51200 bytes, max 51199 bytes)'],
    [8192, 0xE000, null],
    [8193, 0xE000, 'Program too large for 64K CRT (8193 bytes, max 8192 bytes)'],
    [1, 0xD400, 'Program too large for 64K CRT (1 bytes, max 0 bytes)'],
    [1, 0x0100, 'Program too large for 64K CRT (1 bytes, max 0 bytes)'],
  ];
  for (const [size, load, text] of cases) assert.equal(crtRefusal(size, load), text, `${size} at $${load.toString(16)}`);
  assert.equal(suggestedCrtName('a.b.c'), 'a.b.crt');
});
