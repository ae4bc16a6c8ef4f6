// What the window shows when the host refuses or fails a save, as a user meets
// it: a D64 save whose c1541 gives up keeps the image that was there, a
// program name that c1541 would take for its own command and a disk name the
// drive would read as a pattern are refused, a save onto a pipe leaves the
// pipe, and a program whose INCLUDE cannot be read is neither saved nor run.
// Each case starts its own app.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, lstatSync, mkdirSync, readdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { TOOLS as tools } from './fake-launchers.js';
import { PROGRAM, newHome, withApp, shot, workFiles } from './refusal-session.js';
import { setLanguage } from './dialog-fit.js';

const c1541StandIn = process.env.C1541_STANDIN ?? join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), '..', 'tests', 'tools', 'vice', 'c1541');

/** A VICE folder whose c1541 is `script`; every start of c1541 is logged. */
function viceWithC1541(home, script) {
  const vice = join(home.root, 'vice', 'bin');
  mkdirSync(vice, { recursive: true });
  symlinkSync(join(tools, 'fake-vice'), join(vice, 'x64sc'));
  const log = join(home.root, 'c1541.log');
  writeFileSync(join(vice, 'c1541'), `#!/bin/sh\necho "$*" >> '${log}'\n${script}\n`, { mode: 0o755 });
  return { vicePath: join(vice, 'x64sc'), log };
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
  const root = newHome();
  mkdirSync(join(root.root, 'out'), { recursive: true });
  const image = join(root.root, 'out', 'game.d64');
  const old = Buffer.alloc(174848, 0);
  for (let i = 0; i < old.length; i++) old[i] = (i * 31 + 7) & 0xFF;
  writeFileSync(image, old);
  // as c1541 does on a full disk: the image it was given is formatted, then a write fails
  const c1541 = viceWithC1541(root, `printf 'a freshly formatted disk' > "$4"
echo 'cannot write "game": no space on image?' >&2
exit 1`);
  await withApp(root, { config: { vicePath: c1541.vicePath }, dialogs: [image] }, async (driver, work) => {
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
  const root = newHome();
  const c1541 = viceWithC1541(root, 'exit 0');
  const chosen = join(root.root, 'game.d64');
  await withApp(root, { config: { vicePath: c1541.vicePath }, dialogs: [chosen] }, async (driver, work) => {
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
  const root = newHome();
  const vice = join(root.root, 'vice', 'bin');
  mkdirSync(vice, { recursive: true });
  symlinkSync(join(tools, 'fake-vice'), join(vice, 'x64sc'));
  symlinkSync(c1541StandIn, join(vice, 'c1541'));
  const chosen = join(root.root, 'level.d64');
  await withApp(root, { config: { vicePath: join(vice, 'x64sc') }, dialogs: [chosen, chosen] }, async (driver, work) => {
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
  const root = newHome();
  const src = join(root.root, 'src');
  mkdirSync(src, { recursive: true });
  const vice = join(root.root, 'vice');
  mkdirSync(vice, { recursive: true });
  symlinkSync(join(tools, 'fake-vice'), join(vice, 'x64sc'));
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
  const mains = cases.map(([file], k) => {
    const path = join(src, `main-${k}.json`);
    writeFileSync(path, including(file));
    return path;
  });
  const prgOut = join(root.root, 'out.prg');
  const viceLog = join(root.root, 'vice.jsonl');
  await withApp(root, { config: { vicePath: join(vice, 'x64sc') }, dialogs: [...mains, prgOut], env: { FAKE_VICE_LOG: viceLog } }, async (driver) => {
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
  const root = newHome();
  const pipe = join(root.root, 'pipe');
  execFileSync('mkfifo', [pipe]);
  const link = join(root.root, 'main.nq');
  symlinkSync(pipe, link);
  await withApp(root, { dialogs: [link] }, async (driver) => {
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
