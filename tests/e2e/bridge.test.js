// The command channel in the real window: answers, rejections as plain text,
// the window title, a compilation, many calls in a row, a command while a dialog is open,
// and the exit through quitApp.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeTestHome, openStartedApp } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Runs an async page snippet that ends by calling done(value).
const run = (driver, body) => driver.execAsync(`const done = arguments[arguments.length - 1];
  (async () => { ${body} })().then(done, (e) => done({ thrown: typeof e === 'string' ? e : String(e), kind: typeof e }));`);

const openApp = (extraEnv) => openStartedApp(home, extraEnv);

test('commands answer, reject with plain text and set the title', async (t) => {
  const work = join(home.root, 'work');
  mkdirSync(work, { recursive: true });
  const release = join(home.root, 'close-dialog');
  const script = join(home.root, 'dialogs.json');
  writeFileSync(script, JSON.stringify([{ choose: work, holdUntil: release }]));
  const driver = await openApp({ QUORVEL_TEST_DIALOGS: script });
  try {
    assert.equal(await run(driver, 'return await electronAPI.getAppVersion();'), '2.3.7');
    assert.equal(await run(driver, 'return await electronAPI.getOrvaneVersion();'), '1.5.5');

    assert.equal(await run(driver, 'return await electronAPI.setWindowTitle("C64 Quorvel - e2e.json");'), null);
    const xwin = spawnSync(process.env.XWIN_BIN, ['wait', 'C64 Quorvel - e2e.json', '30'], { encoding: 'utf8' });
    assert.equal(xwin.status, 0, xwin.stderr);

    // the compiler answers its whole response; compile errors are inside it
    const compiled = await run(driver,
      'return await electronAPI.compileOrvane("var n = 3\\npoke 53280, n\\n", null, 0);');
    assert.deepEqual(Object.keys(compiled).sort(), ['asm', 'debug', 'errors', 'map', 'ok', 'prg'], JSON.stringify(compiled));
    assert.equal(compiled.ok, true);
    assert.deepEqual(compiled.errors, []);
    assert.deepEqual(compiled.map.variables, [{ address: 2, name: 'n', type: 'int' }]);
    assert.equal(compiled.map.loadAddress, 2061);
    assert.deepEqual(compiled.prg.slice(14), compiled.map.codeBytes);
    assert.match(compiled.debug.sym, /^\.label n = \$0002$/m);
    assert.match(compiled.debug.vs, /^al C:080d \.program_start$/m);
    assert.match(compiled.debug.dbg, /^ {4}0,program\.nq$/m);
    assert.match(compiled.asm, /^ {4}sta {2}\$D020 /m);
    const failed = await run(driver, 'return await electronAPI.compileOrvane("asm { jmp nowhere }", "/tmp/a.nq", 1);');
    assert.equal(failed.ok, false);
    assert.deepEqual(failed.errors, [{ line: 1, text: "asm: undefined label 'NOWHERE'" }]);
    assert.match(failed.asm, /^; Source: \/tmp\/a\.nq$/m);

    const unknown = await run(driver, 'return await __NATIVE__.core.invoke("get_app_version ");');
    assert.deepEqual(unknown, { thrown: 'command get_app_version  not found', kind: 'string' });
    const bad = await run(driver, 'return await electronAPI.setWindowTitle(5);');
    assert.equal(bad.kind, 'string');
    assert.match(bad.thrown, /`title`.*`set_title`/);

    const timing = await run(driver, `const start = performance.now();
      for (let i = 0; i < 1000; i++) {
        if (await electronAPI.getAppVersion() !== '2.3.7') throw 'wrong answer at ' + i;
      }
      return (performance.now() - start) / 1000;`);
    assert.equal(typeof timing, 'number', JSON.stringify(timing));
    t.diagnostic(`1000 sequential calls: ${timing.toFixed(3)} ms per call`);

    // a picker's dialog stays open while other commands are answered
    await driver.exec(`window.__picked = null;
      electronAPI.chooseWorkingFolder().then((a) => { window.__picked = a; });`);
    await sleep(200);
    assert.deepEqual(await run(driver, 'return await electronAPI.getViceConfig();'), { vicePath: '' });
    assert.equal(await run(driver, 'return await electronAPI.saveUiSettingsGlobal({ zoom: 1, basicSys: true });'), null);
    assert.equal(await driver.exec('return window.__picked'), null);
    writeFileSync(release, '');
    const picked = await driver.waitFor('return window.__picked', 30000);
    assert.deepEqual(picked, { canceled: false, workingFolder: work });
    assert.deepEqual(await run(driver, 'return await electronAPI.getWorkingFolder();'),
      { workingFolder: work, nqWorkingFolder: '' });

    const config = JSON.parse(readFileSync(join(home.configDir, 'config.json'), 'utf8'));
    assert.deepEqual(config, { uiSettings: { basicSys: true, zoom: 1 }, workingFolder: work });
    const opened = readFileSync(`${script}.log`, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
    assert.deepEqual(opened, [{ dialog: 'folder', title: 'Choose ZK working folder', startFolder: '', suggestedName: '' }]);
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});

test('quitApp ends the process with exit code 0, also with a dialog open', async () => {
  // WebKitWebDriver starts the app itself: a small wrapper records its exit code
  const exitFile = join(home.root, 'exit-code');
  const wrapper = join(home.root, 'quorvel-wrapper.sh');
  writeFileSync(wrapper, '#!/bin/sh\n"$QUORVEL_REAL_BIN" "$@"\necho $? > "$QUORVEL_EXIT_FILE"\n');
  chmodSync(wrapper, 0o755);
  const realBin = process.env.QUORVEL_BIN;
  process.env.QUORVEL_BIN = wrapper;
  let driver;
  try {
    driver = await openApp({ QUORVEL_REAL_BIN: realBin, QUORVEL_EXIT_FILE: exitFile });
  } finally {
    process.env.QUORVEL_BIN = realBin;
  }
  try {
    // an open dialog does not hold up the exit
    await driver.exec('electronAPI.chooseWorkingFolder(); return true;');
    const shown = spawnSync(process.env.XWIN_BIN, ['wait', 'Choose ZK working folder', '30'], { encoding: 'utf8' });
    assert.equal(shown.status, 0, shown.stderr);
    // on a busy machine the app can end before the driver hears back from the
    // script: a lost answer is fine, the exit code file decides
    await driver.exec('setTimeout(() => electronAPI.quitApp(), 50); return true;').catch(() => {});
    for (let i = 0; i < 600 && !existsSync(exitFile); i++) await sleep(50);
    assert.equal(readFileSync(exitFile, 'utf8').trim(), '0');
  } finally {
    await driver.stop();
  }
});

test('the GTK folder dialog runs beside the page and a close answers cancelled', async () => {
  const configFile = join(home.configDir, 'config.json');
  writeFileSync(configFile, '{\n  "workingFolder": "/nowhere"\n}');
  const driver = await openApp();
  const before = readFileSync(configFile, 'utf8');
  try {
    await driver.exec(`window.__picked = null;
      electronAPI.chooseWorkingFolder().then((a) => { window.__picked = a; }, (e) => { window.__picked = { failed: e }; });`);
    const title = 'Choose ZK working folder';
    const shown = spawnSync(process.env.XWIN_BIN, ['wait', title, '30'], { encoding: 'utf8' });
    assert.equal(shown.status, 0, shown.stderr);
    // the window still answers while the dialog is open
    assert.equal(await run(driver, 'return await electronAPI.getAppVersion();'), '2.3.7');
    spawnSync(process.env.XWIN_BIN, ['close', title], { encoding: 'utf8' });
    assert.deepEqual(await driver.waitFor('return window.__picked', 30000), { canceled: true });
    assert.equal(readFileSync(configFile, 'utf8'), before);
  } finally {
    await driver.stop();
  }
});
