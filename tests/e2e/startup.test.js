// Start-up in the real window: the splash typing READY. with the version, the
// welcome message until it is dismissed, the first tab with its ORG block,
// settings that survive a restart and a cleared local storage (through the
// host's copy), tool paths chosen through the (scripted) file dialog, and the
// information dialogs whose links go to the desktop's opener.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
// the app an earlier case left running past its splash, for the next case that needs no fresh start
let running = null;
after(async () => {
  if (running) {
    await running.stop();
    assert.deepEqual(running.consoleErrors(), []);
  }
  home.remove();
});

const config = () => JSON.parse(readFileSync(join(home.configDir, 'config.json'), 'utf8'));
const twoFrames = 'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));';
const isOpen = (id) => `return document.getElementById(${JSON.stringify(id)}).open`;
const settingsReady = 'return document.documentElement.dataset.started === "true" && !document.getElementById("splash")';
// start-up with its splash can take far longer on a loaded machine or a sanitizer build
const READY_MS = 60000;

const tools = join(home.root, 'tools');
mkdirSync(tools, { recursive: true });
const vice = join(tools, 'x64sc');
// a program Settings takes must be one that can be started
writeFileSync(vice, '#!/bin/sh\n', { mode: 0o755 });
const dialogScript = join(home.root, 'dialogs.json');
writeFileSync(dialogScript, JSON.stringify([{ choose: vice }]));

async function start() {
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogScript } });
  await driver.navigate();
  return driver;
}

/** The app started past its splash (stopped again when it does not get there). */
async function pastSplash() {
  const driver = await start();
  try {
    await driver.passSplash(READY_MS);
  } catch (e) {
    await driver.stop();
    throw e;
  }
  return driver;
}

/** The app an earlier case left running in this home, or else one started past its splash. */
async function runningApp() {
  const driver = running ?? await pastSplash();
  running = null;
  return driver;
}

/** Leaves the app running for the next case; its page has logged no error so far. */
function keepRunning(driver) {
  assert.deepEqual(driver.consoleErrors(), []);
  running = driver;
}

// One run of the app past its splash (`app`, a new one unless given): the steps, then the
// app is ended and its page must have logged no error.
async function inApp(steps, app = pastSplash()) {
  const driver = await app;
  try {
    await steps(driver);
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
}

async function openSettings(driver) {
  await driver.click('#control-menu-trigger');
  await driver.waitFor('return document.getElementById("control-menu").open');
  await driver.click('#hardware-settings-btn');
  await driver.waitFor(isOpen('hardware-settings-dialog'));
}

test('first start: splash, welcome message, first tab; settings and tool paths are kept', async () => {
  let driver = await start();
  try {
    // the splash types READY. and shows the version
    const splash = await driver.waitFor(`const s = document.getElementById('splash');
      return s && document.getElementById('splash-ready-text').textContent === 'READY.'
        && { version: document.getElementById('splash-version').textContent, ready: s.classList.contains('ready') };`, READY_MS);
    assert.equal(splash.version, 'v2.3.7');
    await driver.waitFor(settingsReady, READY_MS);
    await driver.waitFor(isOpen('customer-message-dialog'));
    assert.match(await driver.exec('return document.getElementById("customer-message-title").textContent'), / v2\.3\.7$/);
    await driver.click('#customer-message-dismiss');
    assert.equal(await driver.exec(isOpen('customer-message-dialog')), false);

    const tab = await driver.execAsync(`const done = arguments[arguments.length - 1];
      import('./js/docs/tabs.js').then(({ tabsState }) => done({
        names: [...document.querySelectorAll('#tab-strip .tab-item')].map((t) => t.querySelector('.tab-name').textContent),
        blocks: tabsState.tabs[0].program.map((b) => b.mnemonic + ' ' + b.orgAddress),
      }));`);
    assert.deepEqual(tab, { names: ['Untitled 1'], blocks: ['ORG 0801'] });

    // settings changed in the dialog
    await openSettings(driver);
    await driver.click('#basic-sys-toggle');
    await driver.click('#dbg-wait');
    await driver.click('#choose-vice');
    await driver.waitFor(`return document.getElementById('vice-path').value === ${JSON.stringify(vice)}`);
    await driver.click('#hardware-settings-close');
    const saved = config();
    assert.equal(saved.vicePath, vice);
    assert.deepEqual([saved.uiSettings.basicSys, saved.uiSettings.debuggerWait], [false, true]);
    assert.equal(Object.keys(saved.uiSettings).length, 51);
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);

  // a restart keeps the settings and the dismissed welcome message
  driver = await start();
  try {
    // the splash ends by itself above; after that its loader bar is ended early
    await driver.passSplash(READY_MS);
    assert.equal(await driver.exec(isOpen('customer-message-dialog')), false);
    assert.deepEqual(await driver.exec(`return [document.getElementById('basic-sys-toggle').checked,
      document.getElementById('dbg-wait').checked, document.getElementById('vice-path').value]`), [false, true, vice]);

    // a cleared local storage: the host's copy brings the settings back
    await driver.exec('localStorage.removeItem("c64-ui-settings"); return true;');
    await driver.navigate();
    await driver.passSplash(READY_MS);
    assert.deepEqual(await driver.exec(`return [document.getElementById('basic-sys-toggle').checked,
      JSON.parse(localStorage.getItem('c64-ui-settings')).debuggerWait]`), [false, true]);
  } catch (e) {
    await driver.stop();
    throw e;
  }
  keepRunning(driver);
});

test('the information dialogs open and send their links to openExternal', async () => {
  const driver = await runningApp();
  try {
    await driver.exec(`window.__opened = [];
      electronAPI.openExternal = (url) => { window.__opened.push(url); return Promise.resolve(null); };
      const welcome = document.getElementById('customer-message-dialog'); if (welcome.open) welcome.close();
      return true;`);
    for (const [entry, dialog, link, close] of [
      ['#about-btn', 'about-dialog', '#about-repo', '#about-close'],
      ['#knowledge-base-btn', 'knowledge-base-dialog', '#knowledge-base-content a', '#knowledge-base-ok'],
      ['#whats-new-btn', 'whats-new-dialog', null, '#whats-new-ok'],
    ]) {
      // the previous entry's click closes the menu with a short animation first; on a
      // busy machine a click can land while the opening menu still moves: open it again
      for (let attempt = 1; ; attempt++) {
        await driver.waitFor('return !document.getElementById("control-menu").open');
        await driver.click('#control-menu-trigger');
        await driver.waitFor('return document.getElementById("control-menu").open');
        await driver.execAsync(twoFrames);
        await driver.click(entry);
        try {
          await driver.waitFor(isOpen(dialog), 5000);
          break;
        } catch (e) {
          if (attempt === 3) throw e;
          await driver.exec('const m = document.getElementById("control-menu"); if (m.open) m.open = false; return true;');
        }
      }
      if (link) await driver.click(link);
      await driver.click(close);
      await driver.waitFor(`return !document.getElementById(${JSON.stringify(dialog)}).open`);
    }
    assert.equal(await driver.exec('return document.getElementById("about-version").textContent'), 'v2.3.7');
    assert.equal(await driver.exec('return document.getElementById("about-nq-version").textContent'), 'v1.5.5');
    assert.deepEqual(await driver.exec('return window.__opened'),
      ['https://github.com/kelvora/quorvel', 'https://www.masswerk.at/6502/6502_instruction_set.html']);
    assert.equal(await driver.exec('return location.href'), 'app://localhost/index.html');
  } catch (e) {
    await driver.stop();
    throw e;
  }
  keepRunning(driver);
});

test('the number base, sample, memory list and output view chosen in the window come back after a restart', async () => {
  const shown = `const tab = document.querySelector('.view-mode-tab.active');
    return { numberBase: document.querySelector('input[name="number-base"]:checked')?.value,
      sample: document.getElementById('sample-select').selectedOptions[0]?.value,
      memoryPanelOpen: document.getElementById('global-memory-details').hasAttribute('open'),
      outputMode: tab?.dataset.mode, tabs: document.querySelectorAll('.view-mode-tab.active').length };`;
  const chosen = { numberBase: 'bin', sample: 'loop-demo', memoryPanelOpen: true, outputMode: 'disasm' };
  const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
  mkdirSync(artifacts, { recursive: true });

  await inApp(async (driver) => {
    await driver.exec('const welcome = document.getElementById("customer-message-dialog"); if (welcome.open) welcome.close(); return true;');
    await driver.click('input[name="number-base"][value="bin"]');
    await driver.click('.global-memory-summary');
    // opening the list is saved by itself, not by a later change
    await driver.waitFor(`return JSON.parse(localStorage.getItem('c64-ui-settings')).memoryPanelOpen === true`);
    await driver.click('.view-mode-tab[data-mode="disasm"]');
    await driver.click('#control-menu-trigger');
    await driver.waitFor('return document.getElementById("control-menu").open');
    await driver.execAsync(twoFrames);
    await driver.click('#sample-select option[value="loop-demo"]');
    await driver.waitFor(`return document.getElementById('sample-select').value === 'loop-demo'`);
    await driver.waitFor(`const s = JSON.parse(localStorage.getItem('c64-ui-settings'));
      return s.numberBase === 'bin' && s.sample === 'loop-demo' && s.memoryPanelOpen === true && s.outputMode === 'disasm'`);
    const { numberBase, sample, memoryPanelOpen, outputMode } = config().uiSettings;
    assert.deepEqual({ numberBase, sample, memoryPanelOpen, outputMode }, chosen, 'the host keeps what the user chose');
  }, runningApp());
  const driver = await pastSplash();
  try {
    await driver.nextFrames();
    writeFileSync(join(artifacts, 'startup-view-settings-restored.png'), await driver.screenshot());
    assert.deepEqual(await driver.exec(shown), { ...chosen, tabs: 1 });
  } catch (e) {
    await driver.stop();
    throw e;
  }
  keepRunning(driver);
});

test('a saved disassembly width wider than the window leaves the text editor in view', async () => {
  const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
  mkdirSync(artifacts, { recursive: true });
  await inApp(async (driver) => {
    // the settings file as a hand edit left it; the page reads the host's copy when it loads
    const saved = config();
    saved.uiSettings = { ...saved.uiSettings, expertMode: true, expertDisasmVisible: true, expertDisasmWidth: 1e7 };
    writeFileSync(join(home.configDir, 'config.json'), JSON.stringify(saved));
    await driver.navigate();
    await driver.passSplash(READY_MS);
    await driver.nextFrames();
    writeFileSync(join(artifacts, 'startup-wide-disassembly-restored.png'), await driver.screenshot());
    const widths = await driver.exec(`const width = (css) => document.querySelector(css).getBoundingClientRect().width;
      return { editor: width('.expert-main'), pane: width('#expert-disasm-pane'), window: innerWidth };`);
    assert.ok(widths.editor >= 300, JSON.stringify(widths));
    assert.ok(widths.pane <= 0.6 * widths.window, JSON.stringify(widths));
  }, runningApp());
});
