// Samples in the real window: a sample chosen in the main menu's select and
// loaded shows its blocks in a clean tab named after it, with no file. The
// screenshots are kept beside the test's other artifacts.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());
const bin = process.env.QUORVEL_BIN ?? 'build/host/quorvel';
const artifacts = join(dirname(bin), 'e2e-artifacts');
const samples = join(dirname(bin), 'resources', 'samples');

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
  const driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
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
  } finally {
    await driver.stop();
  }
});
