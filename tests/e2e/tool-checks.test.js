// What Settings and the notices tell the user about the host's own failures,
// in the real window: a program for VICE that cannot be started is refused
// when chosen and reported when it goes away later, and a settings save the
// host could not write is shown, not passed over.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { lstatSync, mkdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const homes = [];
after(() => homes.forEach((h) => h.remove()));

async function openSettings(driver) {
  await driver.click('#control-menu-trigger');
  await driver.waitFor('return document.getElementById("control-menu").open');
  await driver.click('#hardware-settings-btn');
  await driver.waitFor('return document.getElementById("hardware-settings-dialog").open');
}

async function start(home, extraEnv = {}) {
  const driver = await Driver.start({ env: home.env, extraEnv });
  await driver.navigate();
  await driver.passSplash(60000);
  // the welcome message of a first start is not what these tests look at
  await driver.exec(`const d = document.getElementById('customer-message-dialog');
    if (d && d.open) d.close(); return true;`);
  return driver;
}

const statusIs = (text) => `return document.getElementById('emulator-status').textContent === ${JSON.stringify(text)}`;

test('a VICE that cannot be started is refused when chosen and reported once it is gone', async () => {
  mkdirSync(artifacts, { recursive: true });
  const home = makeTestHome();
  homes.push(home);
  const tools = join(home.root, 'tools');
  mkdirSync(tools, { recursive: true });
  mkdirSync(home.configDir, { recursive: true });
  const vice = join(tools, 'x64sc');
  writeFileSync(vice, '#!/bin/sh\n', { mode: 0o755 });
  const plain = join(tools, 'x64sc.txt');
  writeFileSync(plain, 'not a program', { mode: 0o644 });
  writeFileSync(join(home.configDir, 'config.json'), JSON.stringify({ vicePath: vice }));
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([{ choose: plain }]));
  const driver = await start(home, { QUORVEL_TEST_DIALOGS: dialogs });
  try {
    await openSettings(driver);
    await driver.waitFor(statusIs(`VICE is ready. Executable: ${vice}`));
    await driver.click('#choose-vice');
    await driver.waitFor(statusIs(`VICE cannot be started: ${plain} is not executable. Make it executable or choose another program in Settings.`));
    writeFileSync(join(artifacts, 'tool-checks-refused.png'), await driver.screenshot());
    assert.equal(JSON.parse(readFileSync(join(home.configDir, 'config.json'), 'utf8')).vicePath, vice);
    await driver.click('#hardware-settings-close');

    rmSync(vice);
    await openSettings(driver);
    await driver.waitFor(statusIs(`VICE was not found: there is no file ${vice}. Choose the program again in Settings.`));
    writeFileSync(join(artifacts, 'tool-checks-gone.png'), await driver.screenshot());
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});

test('a settings save the host could not write is shown as an error notice', async () => {
  mkdirSync(artifacts, { recursive: true });
  const home = makeTestHome();
  homes.push(home);
  mkdirSync(home.configDir, { recursive: true });
  // config.json a link to a pipe: the host never writes over it, so every save fails
  const pipe = join(home.root, 'pipe');
  execFileSync('mkfifo', [pipe]);
  symlinkSync(pipe, join(home.configDir, 'config.json'));
  const driver = await start(home);
  try {
    await driver.exec('import("./js/shell/settings.js").then((s) => s.saveUiSettings()); return true');
    await driver.waitFor(`const t = document.getElementById('vice-toast');
      return !t.hidden && t.getAttribute('data-error') === '1' && t.textContent.includes('Settings not saved: cannot write')`);
    const text = await driver.exec('return document.getElementById("vice-toast").textContent');
    assert.match(text, /Not a regular file/);
    writeFileSync(join(artifacts, 'tool-checks-settings-not-saved.png'), await driver.screenshot());
  } finally {
    await driver.stop();
  }
  assert.ok(lstatSync(join(home.configDir, 'config.json')).isSymbolicLink());
  assert.ok(lstatSync(pipe).isFIFO());
});
