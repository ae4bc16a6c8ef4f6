// The disk commands reached from the real window's command channel, with the
// D64 writer that stands in for c1541 beside a fake VICE: a saved disk holds
// the program and a data file byte for byte (read back with cbmconvert), and a
// run from drive 8 reaches VICE with the image in the work folder.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());

const build = dirname(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'));
const vice = join(build, 'tests', 'tools', 'vice', 'x64sc');

const PROGRAM = [0x01, 0x08, 0x0b, 0x08, 0x0a, 0x00, 0x9e, 0x32, 0x30, 0x36, 0x31, 0, 0, 0, 0x60];
const DATA = Array.from({ length: 600 }, (_, i) => (i * 7) & 255);

const call = (method, payload) => `const done = arguments[arguments.length - 1];
  window.electronAPI.${method}(${JSON.stringify(payload)}).then(done, (e) => done({ rejected: String(e) }));`;

test('Build D64 and Run via D64 through the command channel', { skip: !existsSync(vice) && `${vice} is not built` }, async () => {
  const out = join(home.root, 'out');
  const tmp = join(home.root, 'tmp');
  mkdirSync(out, { recursive: true });
  mkdirSync(tmp, { recursive: true });
  mkdirSync(home.configDir, { recursive: true });
  writeFileSync(join(home.configDir, 'config.json'), JSON.stringify({ vicePath: vice }));
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([{ choose: join(out, 'Space Game.d64') }]));
  const viceLog = join(home.root, 'vice.log');
  const driver = await Driver.start({
    env: home.env,
    extraEnv: { QUORVEL_TEST_DIALOGS: dialogs, TMPDIR: tmp, FAKE_VICE_LOG: viceLog },
  });
  const files = [
    { name: 'Space Game', bytes: PROGRAM },
    { name: 'LEVEL:1', bytes: DATA, loadAddress: 0xc000 },
  ];
  try {
    await driver.openReady();
    const saved = await driver.execAsync(call('saveD64', { files, sidecars: { sym: '.label start=$080d' } }));
    assert.deepEqual(saved, {
      diskName: 'space game', fileCount: 2, fileNames: ['space game', 'level1'],
      filePath: join(out, 'Space Game.d64'), ok: true,
    });
    assert.equal(readFileSync(join(out, 'Space Game.sym'), 'utf8'), '.label start=$080d');

    const ran = await driver.execAsync(call('runD64', { files, diskName: 'Run' }));
    assert.equal(ran.ok, true, ran.error);
    assert.equal(ran.vicePath, vice);
    assert.match(ran.filePath, /c64-quorvel\/run-d64-\d+\.d64$/);
    for (let i = 0; i < 200 && !existsSync(viceLog); i++) await new Promise((r) => setTimeout(r, 50));
    const run = JSON.parse(readFileSync(viceLog, 'utf8').trim().split('\n')[0]);
    assert.deepEqual(run.argv, ['-drive8type', '1541', ran.filePath]);
    assert.equal(run.file.size, 174848);
    // only the image stays in the work folder
    assert.deepEqual(readdirSync(join(tmp, 'c64-quorvel')), [ran.filePath.split('/').pop()]);

    const failed = await driver.execAsync(call('runD64', { files: [] }));
    assert.deepEqual(failed, { ok: false, error: 'No files to write to the D64.' });
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);

  const into = mkdtempSync(join(home.root, 'extract-'));
  const extract = spawnSync('cbmconvert', ['-N', '-d', join(out, 'Space Game.d64')], { cwd: into, encoding: 'utf8' });
  if (extract.error) return; // cbmconvert is not installed: the host tests name it
  assert.deepEqual([...readFileSync(join(into, 'space game.prg'))], PROGRAM);
  assert.deepEqual([...readFileSync(join(into, 'level1.prg'))], [0x00, 0xc0, ...DATA]);
});
