// Build PRG and Build CRT in the real window, through the menu as a user
// would, with the save dialog scripted: the files hold exactly the page's
// bytes, the cartridge starts in the test machine, and with crunching on the
// PRG goes through (a stand-in for) exomizer in the work folder.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Driver, makeTestHome } from './webdriver.js';
import { setLanguage } from './dialog-fit.js';

const home = makeTestHome();
after(() => home.remove());

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const sim = process.env.C64SIM ?? join(repo, 'build', 'tests', 'sim', 'c64sim');
const fake = join(repo, 'tests', 'tools', 'fake-exomizer');

async function menuEntry(driver, css) {
  await driver.waitFor('return !document.getElementById("control-menu").open');
  await driver.click('#control-menu-trigger');
  await driver.waitFor('return document.getElementById("control-menu").open');
  await driver.click(css);
}
const status = 'return document.getElementById("emulator-status").textContent';
// the notice at the bottom of the window, while it is shown
const notice = 'const n = document.getElementById("vice-toast"); return n.hidden ? "" : n.querySelector(".vice-toast-text").textContent;';

// The program a user has typed: a letter on the screen, the border colour, back.
const PROGRAM = [
  ['ORG', { isOrgMacro: true, orgAddress: '0801' }],
  ['LDA', { addressingMode: 'immediate', rawOperand: '01', operand: '#$01' }],
  ['STA', { addressingMode: 'absolute', rawOperand: '0400', operand: '$0400' }],
  ['INC', { addressingMode: 'absolute', rawOperand: 'D020', operand: '$D020' }],
  ['RTS', {}],
];

// The page's own bytes of the program and of its cartridge.
const PAGE_BYTES = `const done = arguments[arguments.length - 1];
  Promise.all([import('./js/build/program-image.js'), import('./js/build/magic-desk.js')]).then(([img, md]) => {
    const prg = img.buildProgramPrg();
    const load = prg.bytes[0] | (prg.bytes[1] << 8);
    const crt = md.buildMagicDeskCrt(prg.bytes.subarray(2), load, prg.sysAddress);
    done({ prg: [...prg.bytes], crt: [...crt], sys: prg.sysAddress });
  });`;

test('Build PRG and Build CRT write the page\'s bytes; the cartridge starts', async (t) => {
  const out = join(home.root, 'out');
  const tmp = join(home.root, 'tmp');
  mkdirSync(out, { recursive: true });
  mkdirSync(tmp, { recursive: true });
  mkdirSync(home.configDir, { recursive: true });
  mkdirSync(artifacts, { recursive: true });
  writeFileSync(join(home.configDir, 'config.json'), JSON.stringify({ exomizerPath: fake, workingFolder: out }));
  const dialogs = join(home.root, 'dialogs.json');
  const dialogLog = `${dialogs}.log`;
  writeFileSync(dialogs, JSON.stringify([
    { choose: join(out, 'game.prg') }, { choose: join(out, 'game.crt') }, { cancel: true }, { choose: join(out, 'packed.prg') },
    { choose: join(out, 'kept.prg') },
  ]));
  // a file marked read-only, which a save does not replace
  writeFileSync(join(out, 'kept.prg'), 'old');
  chmodSync(join(out, 'kept.prg'), 0o444);
  const driver = await Driver.start({
    env: home.env,
    extraEnv: { QUORVEL_TEST_DIALOGS: dialogs, TMPDIR: tmp, FAKE_EXOMIZER_LOG: join(home.root, 'exomizer.log') },
  });
  try {
    await driver.openReady();
    await driver.loadProgram(PROGRAM);
    const page = await driver.execAsync(PAGE_BYTES);
    assert.equal(page.sys, 2061);

    await menuEntry(driver, '#save-prg');
    await driver.waitFor(`return ${JSON.stringify('PRG saved: game.prg')} === (function () { ${status} })()`);
    assert.deepEqual([...readFileSync(join(out, 'game.prg'))], page.prg);
    await driver.nextFrames();
    writeFileSync(join(artifacts, 'build-save-prg.png'), await driver.screenshot());

    await menuEntry(driver, '#save-crt');
    await driver.waitFor(`return ${JSON.stringify('CRT saved: game.crt')} === (function () { ${status} })()`);
    const crt = readFileSync(join(out, 'game.crt'));
    assert.deepEqual([...crt], page.crt);
    writeFileSync(join(artifacts, 'build-save-crt.png'), await driver.screenshot());

    // a cancelled dialog leaves the status line as it was
    await driver.countAnswers('savePrg');
    await menuEntry(driver, '#save-prg');
    await driver.waitAnswers('savePrg');
    assert.equal(await driver.exec(status), 'CRT saved: game.crt');

    // crunching on: the saved PRG is what exomizer wrote in the work folder
    await driver.exec('document.getElementById("run-exomizer-toggle").click(); return true;');
    await menuEntry(driver, '#save-prg');
    await driver.waitFor(`return ${JSON.stringify('PRG saved: packed.prg')} === (function () { ${status} })()`);
    assert.deepEqual([...readFileSync(join(out, 'packed.prg'))], [...Buffer.from('FAKESFX'), ...page.prg]);
    assert.ok(existsSync(join(tmp, 'c64-quorvel')), 'the work folder is under TMPDIR');

    // the host's refusal comes in a notice, where the user is looking (the status line is in
    // the settings dialog), in the interface language; the file stays as it was
    await setLanguage(driver, 'de');
    const kept = `Die Datei ist schreibgeschützt und wurde daher nicht ersetzt: ${join(out, 'kept.prg')}`;
    await menuEntry(driver, '#save-prg');
    await driver.waitFor(`return ${JSON.stringify(kept)} === (function () { ${notice} })()`);
    assert.equal(await driver.exec(status), kept);
    assert.equal(readFileSync(join(out, 'kept.prg'), 'utf8'), 'old');
    writeFileSync(join(artifacts, 'build-save-read-only.png'), await driver.screenshot());
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);

  // the dialogs opened in the working folder, the CRT one with its suggested name
  const requests = readFileSync(dialogLog, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
  assert.deepEqual(requests.map((r) => [r.dialog, r.startFolder, r.suggestedName]), [
    ['save', out, ''], ['save', out, 'Untitled 1.crt'], ['save', out, ''], ['save', out, ''], ['save', out, ''],
  ]);

  // the cartridge starts on the test machine and the program runs to its end
  if (!existsSync(sim)) {
    t.diagnostic(`the test machine is not built (${sim}): the cartridge run is left out`);
    return;
  }
  const run = spawnSync(sim, ['run', '--crt', join(out, 'game.crt'), '--screen'], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr + run.stdout);
  const result = JSON.parse(run.stdout);
  assert.equal(result.exit, 'idle-loop');
  assert.equal(result.screen[0], 'A');
  assert.equal(result.vic[0x20] & 15, 0x0F);
});
