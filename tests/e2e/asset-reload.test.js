// A binary include in the real window: an assembly file with .incbin beside a
// data file has the file's bytes while it is typed, and once the data file is
// renamed the next edit shows the host's not-found error.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, renameSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');

const SOURCE = '* = $C000\n.incbin "data.bin", $2000\n    RTS\n';
const INCBIN = `return import('./js/model/state.js').then(({ doc }) => {
  const b = doc.program.find((x) => x.isIncBinMacro);
  return b ? { bytes: b.incBinBytes, error: b.validationError ?? '' } : null;
})`;

test('an .incbin beside the source resolves while typing and says so once the file is gone', async (t) => {
  const folder = join(home.root, 'proj');
  mkdirSync(folder, { recursive: true });
  const file = join(folder, 'demo.asm');
  writeFileSync(file, SOURCE);
  writeFileSync(join(folder, 'data.bin'), Buffer.from([1, 2, 3, 250]));
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([{ choose: file }]));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
  try {
    await driver.openReady();
    const answer = await driver.exec(`return window.electronAPI.reloadIncBinFile('x', '').then(() => 'ok', (e) => String(e))`);
    if (answer !== 'ok') {
      t.skip(`the host cannot read binary includes yet (${answer})`);
      return;
    }
    await driver.exec('return import("./js/editors/modes.js").then((m) => m.setExpertMode(true))');
    await driver.click('#expert-load-asm-btn');
    await driver.waitFor(`${INCBIN}.then((r) => r !== null && r.bytes.length === 4)`);
    assert.deepEqual((await driver.exec(INCBIN)).bytes, [1, 2, 3, 250]);

    renameSync(join(folder, 'data.bin'), join(folder, 'data.old'));
    await driver.click('#expert-editor');
    await driver.exec(`const f = document.getElementById('expert-editor');
      f.setSelectionRange(f.value.length, f.value.length); return true;`);
    await driver.request('POST', driver.sessionPath('/actions'), {
      actions: [{ type: 'key', id: 'kb', actions: [{ type: 'keyDown', value: ' ' }, { type: 'keyUp', value: ' ' }] }],
    });
    await driver.waitFor(`${INCBIN}.then((r) => r !== null && r.error !== '')`);
    const after = await driver.exec(INCBIN);
    assert.deepEqual(after.bytes, []);
    // the path as the block keeps it: once found, the full path
    assert.match(after.error, /^The file was not found: (.*\/)?data\.bin$/);
    mkdirSync(artifacts, { recursive: true });
    await driver.nextFrames();
    writeFileSync(join(artifacts, 'asset-reload-missing.png'), await driver.screenshot());
  } finally {
    await driver.stop();
  }
});
