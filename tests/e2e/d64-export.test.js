// Build D64 and Run via D64 in the real window, as a new user tries them:
// the names typed, an extra file added with the binary picker and crunched
// (a stand-in for exomizer), the image saved through the scripted save
// dialog and written by the c1541 stand-in beside a fake VICE. cbmconvert
// reads the images back; the fake VICE gets the run image in drive 8.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync, existsSync, symlinkSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Driver, makeTestHome } from './webdriver.js';
import { waitForLines, TOOLS as tools } from './fake-launchers.js';

const home = makeTestHome();
after(() => home.remove());

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const c1541 = process.env.C1541_STANDIN ?? join(repo, 'build', 'tests', 'tools', 'vice', 'c1541');
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

const PROGRAM = [
  ['ORG', { isOrgMacro: true, orgAddress: '0801' }],
  ['LDA', { addressingMode: 'immediate', rawOperand: '01', operand: '#$01' }],
  ['STA', { addressingMode: 'absolute', rawOperand: '0400', operand: '$0400' }],
  ['RTS', {}],
];
const MUSIC = Array.from({ length: 700 }, (_, i) => (i * 7 + 3) & 0xFF);


/** The files of a D64 image by name, as cbmconvert extracts them. */
function extract(image) {
  const dir = mkdtempSync(join(home.root, 'extract-'));
  const run = spawnSync('cbmconvert', ['-N', '-d', image], { cwd: dir, encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const files = {};
  for (const name of spawnSync('ls', [dir], { encoding: 'utf8' }).stdout.split('\n').filter(Boolean)) {
    files[name] = [...readFileSync(join(dir, name))];
  }
  return files;
}

async function typeInto(driver, css, text) {
  const el = await driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: css });
  await driver.request('POST', driver.sessionPath(`/element/${el[ELEMENT]}/clear`), {});
  await driver.request('POST', driver.sessionPath(`/element/${el[ELEMENT]}/value`), { text });
}

async function menuEntry(driver, css) {
  await driver.waitFor('return !document.getElementById("control-menu").open');
  await driver.click('#control-menu-trigger');
  await driver.waitFor('return document.getElementById("control-menu").open');
  await driver.click(css);
}

const PAGE_PRG = `const done = arguments[arguments.length - 1];
  import('./js/build/program-image.js').then((img) => done([...img.buildProgramPrg().bytes]));`;
const value = (css) => `return document.querySelector(${JSON.stringify(css)}).value`;
const status = 'return document.getElementById("emulator-status").textContent';
const dialogOpen = 'return document.getElementById("d64-export-dialog").open';

test('Build D64 and Run via D64 with a crunched extra file', { skip: !existsSync(c1541) && 'the c1541 stand-in is not built' }, async () => {
  const out = join(home.root, 'out');
  const tmp = join(home.root, 'tmp');
  const vice = join(home.root, 'vice', 'bin');
  const assets = join(home.root, 'assets');
  for (const dir of [out, tmp, vice, assets, home.configDir, artifacts]) mkdirSync(dir, { recursive: true });
  // c1541 is looked for beside the VICE executable
  symlinkSync(join(tools, 'fake-vice'), join(vice, 'x64sc'));
  symlinkSync(c1541, join(vice, 'c1541'));
  writeFileSync(join(assets, 'music.bin'), Uint8Array.from(MUSIC));
  writeFileSync(join(home.configDir, 'config.json'), JSON.stringify({
    vicePath: join(vice, 'x64sc'), exomizerPath: join(tools, 'fake-exomizer'), workingFolder: out,
  }));
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([{ choose: join(assets, 'music.bin') }, { choose: join(out, 'demo.d64') }]));
  const viceLog = join(home.root, 'vice.jsonl');
  const driver = await Driver.start({
    env: home.env,
    extraEnv: { QUORVEL_TEST_DIALOGS: dialogs, TMPDIR: tmp, FAKE_VICE_LOG: viceLog, FAKE_EXOMIZER_LOG: join(home.root, 'exomizer.log') },
  });
  try {
    await driver.openReady();
    await driver.loadProgram(PROGRAM);
    const prg = await driver.execAsync(PAGE_PRG);

    // Build D64: the dialog, the names typed, an extra from the picker, packed for $C000
    await menuEntry(driver, '#save-d64');
    await driver.waitFor(dialogOpen);
    assert.equal(await driver.exec('return document.getElementById("d64-export-title").textContent'), 'Build D64');
    await typeInto(driver, '#d64-export-diskname', 'Demo');
    await typeInto(driver, '#d64-export-progname', 'game');
    await driver.click('#d64-export-add-file');
    await driver.waitFor('return document.querySelectorAll("#d64-export-extras-list .d64-extra-row").length === 1');
    assert.equal(await driver.exec(value('.d64-extra-name')), 'MUSIC');
    assert.equal(await driver.exec(value('.d64-extra-source')), join(assets, 'music.bin'));
    await typeInto(driver, '.d64-extra-addr', '$c0g0');
    assert.equal(await driver.exec(value('.d64-extra-addr')), 'c00');
    await typeInto(driver, '.d64-extra-addr', 'C000');
    await driver.click('.d64-extra-crunch');
    await driver.nextFrames();
    writeFileSync(join(artifacts, 'd64-export-dialog.png'), await driver.screenshot());
    await driver.click('#d64-export-confirm');
    await driver.waitFor(`return (function () { ${status} })() === "D64 saved: demo.d64 (2 files)"`, 20000);
    assert.equal(await driver.exec(dialogOpen), false);
    await driver.nextFrames();
    writeFileSync(join(artifacts, 'd64-export-saved.png'), await driver.screenshot());

    const saved = readFileSync(join(out, 'demo.d64'));
    assert.equal(saved.length, 174848);
    const files = extract(join(out, 'demo.d64'));
    assert.deepEqual(Object.keys(files).sort(), ['game.prg', 'music.prg']);
    assert.deepEqual(files['game.prg'], prg);
    // the stand-in packer's memory mode: the target address, then the data
    assert.deepEqual(files['music.prg'], [0x00, 0xC0, ...MUSIC]);

    // Run via D64: the run mode from its menu, the names remembered as typed
    await driver.pointerClick('#run-mode-arrow');
    await driver.waitFor('return !document.getElementById("run-mode-menu").hidden');
    await driver.pointerClick('#run-d64-mode');
    await driver.waitFor('return document.getElementById("run-mode-menu").hidden');
    await driver.click('#run-emulator');
    await driver.waitFor(dialogOpen);
    assert.equal(await driver.exec('return document.getElementById("d64-export-confirm").textContent'), 'Run in VICE');
    assert.equal(await driver.exec(value('#d64-export-diskname')), 'Demo');
    writeFileSync(join(artifacts, 'd64-run-dialog.png'), await driver.screenshot());
    await driver.click('#d64-export-confirm');
    const [run] = await waitForLines(viceLog, 1);
    assert.ok(run, 'VICE was started');
    assert.deepEqual(run.argv.slice(0, 2), ['-drive8type', '1541']);
    assert.match(run.argv[2], /\/c64-quorvel\/run-d64-\d+\.d64$/);
    assert.ok(existsSync(run.argv[2]), 'the run image stays for VICE');
    assert.equal(run.file.size, 174848);
    const ran = extract(`${viceLog}.1.prg`);
    assert.deepEqual(ran['game.prg'], prg);
    assert.deepEqual(ran['music.prg'], [0x00, 0xC0, ...MUSIC]);
    await driver.waitFor('return !document.getElementById("d64-export-dialog").open');
    // the success text stays a moment, then the progress dialog closes by itself
    await driver.waitFor('return !document.getElementById("work-progress-dialog").open');

    // remembered extras that name no readable file are dropped by the real host, without a hang
    spawnSync('mkfifo', [join(assets, 'pipe')]);
    const remembered = JSON.stringify({
      diskName: 'Demo', progName: 'game',
      extras: ['missing.bin', '', 'pipe', 'music.bin'].map((n) => ({ name: n.toUpperCase() || 'DIR', sourcePath: join(assets, n) }))
        .concat([{ name: 'ZERO', sourcePath: '/dev/zero' }]),
    });
    await driver.execAsync(`const [text, done] = arguments;
      import('./js/build/d64-state.js').then(({ d64ExportState }) => {
        d64ExportState.extras = [];
        localStorage.setItem('d64LastSettings', text);
        done(true);
      });`, [remembered]);
    await menuEntry(driver, '#save-d64');
    await driver.waitFor(dialogOpen);
    await driver.waitFor('return document.querySelectorAll("#d64-export-extras-list .d64-extra-row").length > 0');
    const names = await driver.exec('return [...document.querySelectorAll(".d64-extra-name")].map((e) => e.value)');
    assert.deepEqual(names, ['MUSIC.BIN']);
    assert.deepEqual(driver.consoleErrors(), []);
  } finally {
    await driver.stop();
  }
});
