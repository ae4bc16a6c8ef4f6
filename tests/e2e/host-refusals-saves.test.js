// What the window shows when the host refuses or fails a save, as a user meets
// it: a D64 save whose c1541 gives up keeps the image that was there, a
// program name that c1541 would take for its own command and a disk name the
// drive would read as a pattern are refused, a save onto a pipe leaves the
// pipe, and a program whose INCLUDE cannot be read is neither saved nor run.
// The cases share one app (see withCase); each has a folder of its own for
// its files.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, lstatSync, mkdirSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { TOOLS as tools } from './fake-launchers.js';
import { PROGRAM, newHome, startApp, shot, workFiles } from './refusal-session.js';
import { setLanguage } from './dialog-fit.js';
import { makeTestHome } from './webdriver.js';

const c1541StandIn = process.env.C1541_STANDIN ?? join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), '..', 'tests', 'tools', 'vice', 'c1541');

// Each case's folder and the paths its file dialogs choose, known before the app starts.
const roots = { d64Failed: newHome(), progName: newHome(), diskName: newHome(), include: newHome(), pipe: newHome() };
const paths = {
  image: join(roots.d64Failed.root, 'out', 'game.d64'),
  progNameChosen: join(roots.progName.root, 'game.d64'),
  diskNameChosen: join(roots.diskName.root, 'level.d64'),
  mains: Array.from({ length: 5 }, (_, k) => join(roots.include.root, 'src', `main-${k}.json`)),
  prgOut: join(roots.include.root, 'out.prg'),
  link: join(roots.pipe.root, 'main.nq'),
};

// The app's home and VICE folder: VICE is the stand-in that logs its starts, c1541 is each case's own.
// (The home goes once the app has stopped.)
const appHome = makeTestHome();
const vice = join(appHome.root, 'vice', 'bin');
const viceLog = join(appHome.root, 'vice.jsonl');
mkdirSync(vice, { recursive: true });
symlinkSync(join(tools, 'fake-vice'), join(vice, 'x64sc'));

/** Makes the app's c1541 the script `script` for the case in `home`; every start of c1541 is logged there. */
function viceWithC1541(home, script) {
  const log = join(home.root, 'c1541.log');
  rmSync(join(vice, 'c1541'), { force: true });
  writeFileSync(join(vice, 'c1541'), `#!/bin/sh\necho "$*" >> '${log}'\n${script}\n`, { mode: 0o755 });
  return { log };
}

// One app for all cases. The file dialogs answer in the order the cases ask them; the
// cases whose names are refused before any dialog (and the PRG save that never gets one)
// have their answers last, so that one such dialog never takes another case's answer.
let app = null;
before(async () => {
  app = await startApp(appHome, {
    config: { vicePath: join(vice, 'x64sc') },
    dialogs: [paths.image, ...paths.mains, paths.link, paths.progNameChosen, paths.diskNameChosen, paths.diskNameChosen, paths.prgOut],
    env: { FAKE_VICE_LOG: viceLog },
  });
});
after(async () => {
  await app?.driver.stop();
  appHome.remove();
  assert.deepEqual(app?.driver.consoleErrors() ?? [], []);
});

/**
 * Runs `body(driver, work)` in the shared app, in a new tab of its own, in English; a D64
 * dialog an earlier case left open is cancelled first. The page must have logged no error.
 */
async function withCase(body) {
  const { driver, work } = app;
  if (await driver.exec('return document.getElementById("d64-export-dialog").open')) await driver.click('#d64-export-cancel');
  await driver.click('#tab-new-btn');
  if (await driver.exec('return document.getElementById("language-select").value') !== 'en') await setLanguage(driver, 'en');
  await body(driver, work);
  assert.deepEqual(driver.consoleErrors(), []);
}

async function buildD64(driver, progName) {
  await driver.loadProgram(PROGRAM);
  await driver.menuEntry('#save-d64');
  await driver.waitFor('return document.getElementById("d64-export-dialog").open');
  await driver.type('#d64-export-progname', progName);
  await driver.click('#d64-export-confirm');
}
const d64Error = 'const e = document.getElementById("d64-export-error"); return e.hidden ? "" : e.textContent';

test('a D64 save that c1541 cannot finish leaves the image that was there whole and says why', async () => {
  const root = roots.d64Failed;
  mkdirSync(join(root.root, 'out'), { recursive: true });
  const { image } = paths;
  const old = Buffer.alloc(174848, 0);
  for (let i = 0; i < old.length; i++) old[i] = (i * 31 + 7) & 0xFF;
  writeFileSync(image, old);
  // as c1541 does on a full disk: the image it was given is formatted, then a write fails
  const c1541 = viceWithC1541(root, `printf 'a freshly formatted disk' > "$4"
echo 'cannot write "game": no space on image?' >&2
exit 1`);
  await withCase(async (driver, work) => {
    await buildD64(driver, 'game');
    await driver.waitFor(`return (function () { ${d64Error} })() !== ""`, 20000);
    assert.equal(await driver.exec(d64Error), 'c1541 error: cannot write "game": no space on image?\n');
    await shot(driver, 'd64-save-failed');
    assert.ok(existsSync(c1541.log), 'c1541 ran');
    assert.ok(readFileSync(image).equals(old), 'the image that was there is unchanged');
    assert.deepEqual(workFiles(work), []);
  });
});

test('a program name that c1541 would read as its own command is refused before anything is written', async () => {
  const c1541 = viceWithC1541(roots.progName, 'exit 0');
  const chosen = paths.progNameChosen;
  await withCase(async (driver, work) => {
    await buildD64(driver, '-extract');
    await driver.waitFor(`return (function () { ${d64Error} })() !== ""`, 20000);
    assert.equal(await driver.exec(d64Error), 'The file name may not start with "-": "-extract"');
    assert.equal(await driver.exec('return document.getElementById("d64-export-dialog").open'), true);
    await shot(driver, 'd64-name-refused');
    assert.equal(existsSync(c1541.log), false, 'c1541 never ran');
    assert.equal(existsSync(chosen), false);
    assert.deepEqual(workFiles(work), []);
  });
});

// the stand-in c1541 writes for these names what the real one does: a disk
// without a header for "=", one without its ID for "level=2"
test('a disk name the drive would read as a pattern is refused in the chosen language, and no disk is said to be saved', { skip: !existsSync(c1541StandIn) && 'the c1541 stand-in is not built' }, async () => {
  rmSync(join(vice, 'c1541'), { force: true });
  symlinkSync(c1541StandIn, join(vice, 'c1541'));
  const chosen = paths.diskNameChosen;
  await withCase(async (driver, work) => {
    await setLanguage(driver, 'de');
    await driver.loadProgram(PROGRAM);
    await driver.menuEntry('#save-d64');
    await driver.waitFor('return document.getElementById("d64-export-dialog").open');
    for (const name of ['=', 'level=2']) {
      await driver.type('#d64-export-diskname', name);
      await driver.click('#d64-export-confirm');
      await driver.waitFor(`return (function () { ${d64Error} })() !== "" || !document.getElementById("d64-export-dialog").open`, 20000);
      assert.equal(await driver.exec(d64Error), `Der Diskettenname darf kein "=" enthalten: "${name}"`);
      assert.equal(await driver.exec('return document.getElementById("d64-export-dialog").open'), true);
      assert.equal(existsSync(chosen), false);
    }
    await shot(driver, 'd64-disk-name-pattern');
    assert.deepEqual(workFiles(work), []);
  });
});

// A program file: ORG $0801, NOP, an INCLUDE of `file`, RTS.
const including = (file) => JSON.stringify({ app: 'c64-quorvel', version: 1, program: [
  { id: 'o', mnemonic: 'ORG', isOrgMacro: true, orgAddress: '0801', addressingMode: 'implied' },
  { id: 'n', mnemonic: 'NOP', addressingMode: 'implied', rawOperand: '', operand: '' },
  { id: 'i', mnemonic: 'INCLUDE', isIncludeMacro: true, includeFile: file, includeFileName: file, includeAddress: '', addressingMode: 'implied' },
  { id: 'r', mnemonic: 'RTS', addressingMode: 'implied', rawOperand: '', operand: '' },
] });

test('a program whose INCLUDE cannot be read is neither saved as a PRG nor run, and the error names the INCLUDE line', async () => {
  const root = roots.include;
  const src = join(root.root, 'src');
  mkdirSync(src, { recursive: true });
  execFileSync('mkfifo', [join(src, 'pipe.json')]);
  writeFileSync(join(src, 'other.json'), JSON.stringify({ app: 'something else', program: [] }));
  symlinkSync('loop-b.json', join(src, 'loop-a.json'));
  symlinkSync('loop-a.json', join(src, 'loop-b.json'));
  // two levels deep: mid.json is there, the leaf.json it includes is not
  writeFileSync(join(src, 'mid.json'), including('leaf.json'));
  const unread = 'INCLUDE — Cannot build: the included file cannot be read, so its code would be missing. ';
  const cases = [
    ['not-there.json', unread], ['pipe.json', unread], ['other.json', unread], ['loop-a.json', unread],
    ['mid.json', "INCLUDE — Cannot build: the included file includes leaf.json in turn, and an included file's own INCLUDE is not built."],
  ];
  cases.forEach(([file], k) => writeFileSync(paths.mains[k], including(file)));
  const { prgOut } = paths;
  await withCase(async (driver) => {
    for (const [k, [file, says]] of cases.entries()) {
      await driver.click('#tab-new-btn');
      await driver.menuEntry('#load-project');
      // the INCLUDE's file has been looked for: the card tells why it is not there, or holds mid.json's blocks
      await driver.execAsync(`const done = arguments[arguments.length - 1];
        import('./js/model/state.js').then(({ doc }) => {
          const wait = () => { const b = doc.program.find((x) => x.isIncludeMacro);
            if (b && (b.validationError || b.includedBlocks?.length)) done(true); else setTimeout(wait, 20); };
          wait();
        });`);
      for (const button of ['save', 'run']) {
        if (button === 'save') await driver.menuEntry('#save-prg');
        else await driver.click('#run-emulator');
        await driver.waitFor('return document.getElementById("compile-error-dialog").open', 15000);
        const items = await driver.exec("return [...document.querySelectorAll('#compile-error-list li')].map((li) => li.textContent)");
        assert.equal(items.length, 1, `${file}: ${items}`);
        assert.ok(items[0].includes(says), `${file} (${button}): ${items[0]}`);
        if (k === 0 && button === 'save') await shot(driver, 'include-unread-save-prg');
        await driver.pointerClick('#compile-error-ok');
        await driver.waitFor('return !document.getElementById("compile-error-dialog").open');
      }
    }
    assert.equal(existsSync(prgOut), false, 'no PRG was written');
    assert.equal(existsSync(viceLog), false, 'VICE was never started');
    assert.deepEqual(readdirSync(root.root).filter((n) => n.endsWith('.prg')), []);
  });
});

test('an Orvane save onto a link to a pipe is refused and the pipe stays a pipe', async () => {
  const pipe = join(roots.pipe.root, 'pipe');
  execFileSync('mkfifo', [pipe]);
  const { link } = paths;
  symlinkSync(pipe, link);
  await withCase(async (driver) => {
    await driver.click('#nq-mode-tb-btn');
    await driver.type('#nq-editor', 'print 1');
    await driver.click('#nq-save-as-btn');
    const says = `Not a regular file (a device, a pipe or a socket is not written over): ${link}`;
    await driver.waitFor(`return document.getElementById("nq-status").textContent.includes(${JSON.stringify(says)})`, 20000);
    await shot(driver, 'save-onto-pipe');
    assert.ok(lstatSync(pipe).isFIFO());
    assert.ok(lstatSync(link).isSymbolicLink());
  });
});
