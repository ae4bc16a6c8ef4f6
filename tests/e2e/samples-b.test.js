// The sample files push-pull-demo to joystick-demo opened as program files in
// the real window: each loads into a clean tab, its include file is read
// beside it, and the loaded program builds without an error.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const samples = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'resources', 'samples');

const NAMES = [
  'push-pull-demo', 'if-else', 'user-macro-demo', 'incbin-demo', 'map-copy-demo', 'loadfile-demo',
  'exo-multicolor-demo', 'include-demo', 'sid-demo', 'sid-direct-demo', 'sprite-macro-demo', 'joystick-demo',
];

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
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify(NAMES.map((n) => ({ choose: join(samples, `${n}.json`) }))));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
  try {
    await driver.openReady();
    mkdirSync(artifacts, { recursive: true });
    for (const name of NAMES) {
      const file = join(samples, `${name}.json`);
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
  } finally {
    await driver.stop();
  }
});
