// What the window shows when the host refuses or fails a save, as a user meets
// it: a D64 save whose c1541 gives up keeps the image that was there, a
// program name that c1541 would take for its own command is refused, and a
// save onto a pipe leaves the pipe. Each case starts its own app.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, lstatSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { TOOLS as tools } from './fake-launchers.js';
import { PROGRAM, newHome, withApp, shot, workFiles } from './refusal-session.js';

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
