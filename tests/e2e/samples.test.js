// Samples in the real window: a sample chosen in the main menu's select and
// loaded shows its blocks in a clean tab named after it, with no file. The
// sample files push-pull-demo to joystick-demo opened as program files: each
// loads into a clean tab, its include file is read beside it, and the loaded
// program builds without an error. Both take one app, whose file dialogs
// choose the sample files in turn. The screenshots are kept beside the test's
// other artifacts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeTestHome, shareOneApp } from './webdriver.js';

const home = makeTestHome();
const bin = process.env.QUORVEL_BIN ?? 'build/host/quorvel';
const artifacts = join(dirname(bin), 'e2e-artifacts');
const samples = join(dirname(bin), 'resources', 'samples');
// the sample files as the repository holds them, opened through the file dialog
const sampleFiles = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'resources', 'samples');

const NAMES = [
  'push-pull-demo', 'if-else', 'user-macro-demo', 'incbin-demo', 'map-copy-demo', 'loadfile-demo',
  'exo-multicolor-demo', 'include-demo', 'sid-demo', 'sid-direct-demo', 'sprite-macro-demo', 'joystick-demo',
];
const dialogs = join(home.root, 'dialogs.json');
writeFileSync(dialogs, JSON.stringify(NAMES.map((n) => ({ choose: join(sampleFiles, `${n}.json`) }))));
const app = shareOneApp(home, { QUORVEL_TEST_DIALOGS: dialogs });

// the data file each of these reads after loading
const DATA = { 'map-copy-demo': 'map-color.bin', 'sid-direct-demo': 'Velmo_Intro.sid' };

const TAB = `const done = arguments[arguments.length - 1];
  Promise.all([import('./js/model/state.js'), import('./js/docs/tabs.js')]).then(([{ doc }, tabs]) => {
    const tab = tabs._getActiveTab();
    done({ name: tab.name, dirty: tab.dirty, filePath: tab.filePath, blocks: doc.program.length,
      cards: document.querySelectorAll('#program-list [role="listitem"]').length,
      title: document.querySelector('.tab-item--active')?.textContent ?? '',
      data: doc.program.filter((b) => b.isIncBinMacro || b.isSidMacro)
        .map((b) => [b.incBinFileName ?? b.sidFileName, (b.incBinBytes ?? b.sidBytes ?? []).length]) });
  });`;

test('samples chosen in the menu load into a clean tab named after them', async (t) => {
  const { driver } = app;
  let last = null;
  for (const name of ['basic-colors', 'include-demo', 'map-copy-demo', 'sid-direct-demo']) {
    if (!existsSync(join(samples, `${name}.json`))) {
      t.diagnostic(`${name} is not in the samples folder yet; skipped`);
      continue;
    }
    await driver.waitFor('return !document.getElementById("control-menu").open');
    await driver.click('#control-menu-trigger');
    await driver.waitFor('return document.getElementById("control-menu").open');
    await driver.exec(`const s = document.getElementById('sample-select');
      s.value = ${JSON.stringify(name)}; s.dispatchEvent(new Event('change')); return s.value;`);
    await driver.click('#load-sample');
    await driver.waitFor(`return import('./js/docs/tabs.js').then((m) => m._getActiveTab().name === ${JSON.stringify(`${name}.c64zk`)})`);
    await driver.waitFor('return !document.getElementById("control-menu").open');
    if (DATA[name]) {
      await driver.waitFor(`return import('./js/model/state.js').then(({ doc }) =>
        doc.program.some((b) => (b.incBinFileName ?? b.sidFileName) === ${JSON.stringify(DATA[name])}))`);
    }
    const tab = await driver.execAsync(TAB);
    assert.deepEqual([tab.name, tab.dirty, tab.filePath], [`${name}.c64zk`, false, null], name);
    assert.ok(tab.blocks > 1, `${name}: its blocks are in the document`);
    assert.ok(tab.cards > 0, `${name}: its blocks are shown`);
    assert.match(tab.title, new RegExp(`${name}\\.c64zk`));
    if (DATA[name]) assert.ok(tab.data.some(([file, n]) => file === DATA[name] && n > 0), `${name}: ${JSON.stringify(tab.data)}`);
    mkdirSync(artifacts, { recursive: true });
    await driver.nextFrames();
    writeFileSync(join(artifacts, `sample-${name}.png`), await driver.screenshot());
    last = name;
  }
  // the choice is kept in the settings
  assert.equal(await driver.exec('return import("./js/shell/page-state.js").then((m) => m.pageState.savedUiSettings?.sample)'), last);
});

const statusIs = (text) => `return document.getElementById("emulator-status").textContent === ${JSON.stringify(text)}`;

// The loaded document: its blocks with errors, what the INCLUDE read, the build and the tab.
const LOADED = `const done = arguments[arguments.length - 1];
  Promise.all([import('./js/model/state.js'), import('./js/docs/tabs.js'), import('./js/asm/prg.js'), import('./js/asm/layout.js'),
    import('./js/model/user-macros.js')]).then(([{ doc }, tabs, prg, layout, macros]) => {
    const built = prg.assembleProgramToPrg(layout.assemblyInputs(doc.program, macros.collectUserMacros(doc.program), {}));
    const include = doc.program.find((b) => b.isIncludeMacro);
    done({
      blocks: doc.program.length, errors: doc.program.filter((b) => b.validationError).map((b) => b.mnemonic + ': ' + b.validationError),
      included: include ? (include.includedBlocks || []).length : null,
      build: built.ok ? '' : built.errors.map((e) => e.text).join(' / '),
      name: tabs._getActiveTab().name, dirty: tabs._getActiveTab().dirty,
    });
  });`;

test('each sample file opens in a clean tab and builds', async () => {
  const { driver } = app;
  mkdirSync(artifacts, { recursive: true });
  for (const name of NAMES) {
    const file = join(sampleFiles, `${name}.json`);
    await driver.waitFor('return !document.getElementById("control-menu").open');
    await driver.click('#control-menu-trigger');
    await driver.waitFor('return document.getElementById("control-menu").open');
    await driver.click('#load-project');
    await driver.waitFor(statusIs(`Program loaded: ${file}`));
    // the status is written when the file has been read; the tab takes its name once the program is in it
    await driver.waitFor(`return import('./js/docs/tabs.js').then((m) => m._getActiveTab().name === ${JSON.stringify(`${name}.json`)})`);
    if (name === 'include-demo') await driver.waitFor(`return import('./js/model/state.js').then(({ doc }) =>
      (doc.program.find((b) => b.isIncludeMacro)?.includedBlocks || []).length > 0)`);
    const loaded = await driver.execAsync(LOADED);
    assert.deepEqual([loaded.name, loaded.dirty], [`${name}.json`, false], name);
    assert.deepEqual(loaded.errors, [], name);
    assert.equal(loaded.build, '', name);
    if (name === 'include-demo') assert.ok(loaded.included > 20, `${name} read ${loaded.included} blocks from its library`);
    if (['include-demo', 'sid-direct-demo'].includes(name)) {
      await driver.nextFrames();
      writeFileSync(join(artifacts, `samples-b-${name}.png`), await driver.screenshot());
    }
  }
  assert.deepEqual(driver.consoleErrors(), []);
});
