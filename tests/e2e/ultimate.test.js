// C64 Ultimate hardware in the real window, as a new user tries it, with a
// pretend device on the loopback network that wants a password: the address
// and password typed into the settings dialog and tested, a PRG run and a run
// through a D64 image mounted in drive A (written by the c1541 stand-in). The
// device's log shows what arrived; the test machine runs the programs it got,
// and cbmconvert reads the mounted image back.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const sim = process.env.C64SIM ?? join(repo, 'build', 'tests', 'sim', 'c64sim');
const device = process.env.FAKE_ULTIMATE ?? join(repo, 'build', 'tests', 'tools', 'fake-ultimate', 'fake-ultimate');
const c1541 = process.env.C1541_STANDIN ?? join(repo, 'build', 'tests', 'tools', 'vice', 'c1541');
const missing = [[device, 'the pretend device'], [c1541, 'the c1541 stand-in'], [sim, 'the test machine']]
  .filter(([file]) => !existsSync(file)).map(([, what]) => `${what} is not built`);

const PASSWORD = 'sEcr3t-64';
// a letter on the screen, the border colour, back to BASIC
const PROGRAM = [
  ['ORG', { isOrgMacro: true, orgAddress: 'C000' }],
  ['LDA', { addressingMode: 'immediate', rawOperand: '01', operand: '#$01' }],
  ['STA', { addressingMode: 'absolute', rawOperand: '0400', operand: '$0400' }],
  ['INC', { addressingMode: 'absolute', rawOperand: 'D020', operand: '$D020' }],
  ['RTS', {}],
];
const PAGE_PRG = `const done = arguments[arguments.length - 1];
  import('./js/build/program-image.js').then((img) => done([...img.buildProgramPrg().bytes]));`;

/** Starts the pretend device; resolves with its process and its "127.0.0.1:PORT". */
function startDevice(log) {
  const proc = spawn(device, ['--log', log, '--password', PASSWORD], { stdio: ['pipe', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    proc.stdout.on('data', (b) => {
      out += b.toString();
      if (out.includes('\n')) resolve({ proc, host: out.trim() });
    });
    proc.on('error', reject);
    proc.on('exit', (code) => reject(new Error(`the pretend device ended (${code})`)));
  });
}

const requests = (log) => (existsSync(log) ? readFileSync(log, 'utf8').trim().split('\n').filter(Boolean).map((l) => JSON.parse(l)) : []);
async function waitForRequests(log, count) {
  for (let i = 0; i < 600 && requests(log).length < count; i++) await new Promise((r) => setTimeout(r, 50));
  return requests(log);
}
const header = (request, name) => request.headers.find(([key]) => key.toLowerCase() === name.toLowerCase())?.[1];
const body = (request) => [...readFileSync(request.bodyFile)];

/** The files of a D64 image by name, as cbmconvert extracts them. */
function extract(image) {
  const dir = mkdtempSync(join(home.root, 'extract-'));
  const run = spawnSync('cbmconvert', ['-N', '-d', image], { cwd: dir, encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return Object.fromEntries(readdirSync(dir).map((name) => [name, [...readFileSync(join(dir, name))]]));
}

/** What the test machine shows after running a PRG: the first screen character and the border colour. */
function runOnTestMachine(prgFile) {
  const run = spawnSync(sim, ['run', prgFile, '--screen'], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr + run.stdout);
  const result = JSON.parse(run.stdout);
  return [result.screen[0], result.vic[0x20] & 15];
}

const status = 'return document.getElementById("ultimate-status").textContent';
const statusIs = (text) => `return document.getElementById("ultimate-status").textContent === ${JSON.stringify(text)}`;
// The progress dialog's texts as they come: a success text stays only a moment,
// which a loaded machine's polling could miss.
const WATCH_PROGRESS = `const line = document.getElementById("work-progress-message");
  window.progressTexts = [];
  new MutationObserver(() => window.progressTexts.push(line.textContent)).observe(line, { childList: true, characterData: true, subtree: true });
  return true;`;
const progressShown = (text) => `return window.progressTexts.includes(${JSON.stringify(text)})`;

async function chooseRunMode(driver, entry) {
  await driver.waitFor('return document.getElementById("run-mode-menu").hidden');
  await driver.pointerClick('#run-mode-arrow');
  await driver.waitFor('const m = document.getElementById("run-mode-menu"); return !m.hidden && !m.classList.contains("menu-opening")');
  await driver.pointerClick(entry);
  await driver.waitFor('return document.getElementById("run-mode-menu").hidden');
}

test('settings, connection test, PRG run and D64 run on a C64 Ultimate', { skip: missing.length > 0 && missing.join(', ') }, async () => {
  const tmp = join(home.root, 'tmp');
  const log = join(home.root, 'device.jsonl');
  for (const dir of [tmp, home.configDir, artifacts]) mkdirSync(dir, { recursive: true });
  // c1541 is looked for beside the VICE executable
  writeFileSync(join(home.configDir, 'config.json'), JSON.stringify({ vicePath: join(dirname(c1541), 'x64sc') }));
  const { proc, host } = await startDevice(log);
  const driver = await Driver.start({ env: home.env, extraEnv: { TMPDIR: tmp } });
  let prg;
  try {
    await driver.openReady();
    await driver.loadProgram(PROGRAM);
    prg = await driver.execAsync(PAGE_PRG);
    await driver.exec(WATCH_PROGRESS);

    // the settings dialog: address with a stray slash, a wrong password first
    await driver.menuEntry('#hardware-settings-btn');
    await driver.waitFor('return document.getElementById("hardware-settings-dialog").open');
    await driver.type('#ultimate-host', `${host}/`);
    await driver.type('#ultimate-password', 'wrong');
    await driver.click('#ultimate-connect-test');
    await driver.waitFor(statusIs('✗ Authentication failed (wrong password?)'));
    await driver.type('#ultimate-password', PASSWORD);
    await driver.click('#ultimate-connect-test');
    await driver.waitFor(`return (function () { ${status} })().startsWith("✓")`);
    assert.equal(await driver.exec(status), '✓ Ultimate 64 Elite 3.12');
    writeFileSync(join(artifacts, 'ultimate-settings.png'), await driver.screenshot());
    assert.deepEqual(await driver.exec('return [localStorage.getItem("ultimateHost"), localStorage.getItem("ultimatePassword")]'),
      [`${host}/`, PASSWORD]);
    const tests = requests(log);
    assert.deepEqual(tests.map((r) => [r.method, r.path, header(r, 'X-Password')]),
      [['GET', '/v1/info', 'wrong'], ['GET', '/v1/info', PASSWORD]]);
    await driver.click('#hardware-settings-close');
    await driver.waitFor('return !document.getElementById("hardware-settings-dialog").open');

    // Run on hardware: the program goes to the device as a PRG
    await chooseRunMode(driver, '#run-ultimate-mode');
    assert.equal(await driver.exec('return document.querySelector("#run-emulator .run-label").textContent'), 'Run on hardware');
    await driver.click('#run-emulator');
    const [, , run] = await waitForRequests(log, 3);
    assert.ok(run, 'the device got the run request');
    assert.deepEqual([run.method, run.path, header(run, 'Content-Type'), header(run, 'X-Password')],
      ['POST', '/v1/runners:run_prg', 'application/octet-stream', PASSWORD]);
    assert.deepEqual(body(run), prg);
    await driver.waitFor(progressShown('Build successful, program running on hardware.'));
    assert.ok(await driver.exec(progressShown('Sending PRG to C64 Ultimate...')));
    writeFileSync(join(artifacts, 'ultimate-run.png'), await driver.screenshot());
    await driver.waitFor('return !document.getElementById("work-progress-dialog").open');

    // D64 on hardware: the export dialog in its hardware variant, the names typed
    await chooseRunMode(driver, '#run-ultimate-d64-mode');
    await driver.click('#run-emulator');
    await driver.waitFor('return document.getElementById("d64-export-dialog").open');
    assert.equal(await driver.exec('return document.getElementById("d64-export-confirm").textContent'), 'Run on hardware');
    await driver.type('#d64-export-diskname', 'Demo');
    await driver.type('#d64-export-progname', 'game');
    writeFileSync(join(artifacts, 'ultimate-d64-dialog.png'), await driver.screenshot());
    await driver.click('#d64-export-confirm');
    const [, , , mount, diskRun] = await waitForRequests(log, 5);
    assert.ok(mount && diskRun, 'the device got the mount and the run');
    assert.deepEqual([mount.method, mount.path, header(mount, 'Content-Type'), header(mount, 'X-Password')],
      ['POST', '/v1/drives/a:mount?type=d64', 'application/octet-stream', PASSWORD]);
    assert.equal(mount.bodySize, 174848);
    assert.deepEqual(extract(mount.bodyFile), { 'game.prg': prg });
    assert.equal(diskRun.path, '/v1/runners:run_prg');
    assert.deepEqual(body(diskRun), prg, 'the disk\'s first file is run');
    await driver.waitFor(progressShown('D64 mounted, disk running on hardware.'));
    assert.ok(await driver.exec(progressShown('Sending D64 to C64 Ultimate...')));
    assert.equal(await driver.exec('return document.getElementById("d64-export-dialog").open'), false);
    writeFileSync(join(artifacts, 'ultimate-d64-run.png'), await driver.screenshot());
    const work = join(tmp, 'c64-quorvel');
    assert.deepEqual(existsSync(work) ? readdirSync(work).filter((f) => f.startsWith('ultimate-d64-')) : [], []);
  } finally {
    await driver.stop();
    proc.kill('SIGTERM');
  }
  assert.deepEqual(driver.consoleErrors(), []);
  assert.ok(!driver.output.includes(PASSWORD), 'the password reached the app\'s output');

  // what the device got runs: the letter A top left, the border one colour on
  const [, , run, , diskRun] = requests(log);
  for (const request of [run, diskRun]) assert.deepEqual(runOnTestMachine(request.bodyFile), ['A', 0x0F]);
});
