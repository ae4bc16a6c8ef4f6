// What the window shows when the host refuses or fails a file, as a user
// meets it: a D64 save whose c1541 gives up keeps the image that was there,
// names that c1541 would take for its own commands are refused, files beyond
// what an editor holds are refused with their size before any of it is
// loaded, an assembly source read into more blocks than a program holds is
// not imported, and a save onto a pipe leaves the pipe. Each case starts its own
// app, so that one refusal never hides another.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, lstatSync, mkdirSync, readdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';
import { TOOLS as tools } from './fake-launchers.js';

const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const homes = [];
after(() => homes.forEach((h) => h.remove()));

const PROGRAM = [
  ['ORG', { isOrgMacro: true, orgAddress: '0801' }],
  ['LDA', { addressingMode: 'immediate', rawOperand: '01', operand: '#$01' }],
  ['RTS', {}],
];

/** A home of its own for each case: its files are written there before the app starts. */
function newHome() {
  const home = makeTestHome();
  homes.push(home);
  return home;
}

/**
 * Runs `body(driver, work)` on the app started in `home` with `config`, the
 * file dialogs choosing `dialogs` in turn; `work` is the app's work folder.
 * The app stops in every case, and the page must have logged no error.
 */
async function withApp(home, { config = {}, dialogs = [] }, body) {
  mkdirSync(artifacts, { recursive: true });
  const tmp = join(home.root, 'tmp');
  mkdirSync(tmp, { recursive: true });
  mkdirSync(home.configDir, { recursive: true });
  writeFileSync(join(home.configDir, 'config.json'), JSON.stringify(config));
  const script = join(home.root, 'dialogs.json');
  writeFileSync(script, JSON.stringify(dialogs.map((path) => ({ choose: path }))));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: script, TMPDIR: tmp } });
  try {
    await driver.openReady();
    await body(driver, join(tmp, 'c64-quorvel'));
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
}

const shot = async (driver, name) => {
  await driver.nextFrames();
  writeFileSync(join(artifacts, `host-refusals-${name}.png`), await driver.screenshot());
};
const textIs = (id, text) => `return document.getElementById(${JSON.stringify(id)}).textContent === ${JSON.stringify(text)}`;
// the notice at the bottom of the window, while it is shown
const notice = 'const n = document.getElementById("vice-toast"); return n.hidden ? "" : n.querySelector(".vice-toast-text").textContent;';
const workFiles = (work) => (existsSync(work) ? readdirSync(work) : []);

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

// one line more than the editor holds, and a file over its bytes on few lines
const TOO_MANY_LINES = 'print 1\n'.repeat(5001);
// lines of 1,024 bytes: 256 KiB and 1 KiB
const TOO_MANY_BYTES = `; ${'x'.repeat(1021)}\n`.repeat(257);

for (const c of [
  {
    name: 'an Orvane source of more lines than the editor holds',
    file: 'big.nq', text: TOO_MANY_LINES, mode: '#nq-mode-tb-btn', open: '#nq-open-btn', status: 'nq-status',
    editor: 'nq-editor', shot: 'orvane-too-many-lines',
    says: 'The file has 5001 lines; the editor opens files of at most 5000 lines, so it is not opened.',
  },
  {
    name: 'an assembly file larger than the text editor holds',
    file: 'big.asm', text: TOO_MANY_BYTES, mode: '#expert-mode-tb-btn', open: '#expert-load-asm-btn', status: 'expert-status',
    editor: 'expert-editor', shot: 'asm-too-large',
    says: `Load error: The file is ${257 * 1024} bytes; the editor opens files of at most 256 KiB, so it is not opened.`,
  },
]) {
  test(`${c.name} is refused with its size and the editor keeps its text`, async () => {
    const root = makeTestHome();
    homes.push(root);
    const path = join(root.root, c.file);
    writeFileSync(path, c.text);
    await withApp(root, { dialogs: [path] }, async (driver) => {
      await driver.click(c.mode);
      const tabs = 'return document.querySelectorAll(".tab-item").length';
      const before = { text: await driver.exec(`return document.getElementById("${c.editor}").value`), tabs: await driver.exec(tabs) };
      await driver.click(c.open);
      await driver.waitFor(textIs(c.status, c.says), 20000);
      await shot(driver, c.shot);
      assert.equal(await driver.exec(`return document.getElementById("${c.editor}").value`), before.text);
      assert.equal(await driver.exec(tabs), before.tabs);
    });
  });
}

test('a program file of more blocks than a program holds is refused before the block editor gets it', async () => {
  const root = newHome();
  const path = join(root.root, 'huge.json');
  const program = Array.from({ length: 50001 }, (_, i) => ({ id: `b${i}`, mnemonic: 'NOP', addressingMode: 'implied' }));
  writeFileSync(path, JSON.stringify({ version: 1, app: 'c64-quorvel', program }));
  await withApp(root, { dialogs: [path] }, async (driver) => {
    await driver.loadProgram(PROGRAM);
    await driver.menuEntry('#load-project');
    const says = 'The program has more than 50000 blocks; a program file holds at most 50000, so this file is not opened.';
    await driver.waitFor(textIs('emulator-status', says), 20000);
    assert.equal(await driver.exec(notice), says);
    await shot(driver, 'program-too-many-blocks');
    const blocks = await driver.execAsync(`const done = arguments[0];
      import('./js/model/state.js').then(({ doc }) => done(doc.program.length));`);
    assert.equal(blocks, PROGRAM.length, 'the program shown before stays');
  });
});

// Import into blocks reads more lines than the text editor holds
test('an assembly file read into more blocks than a program holds is refused by Import ASM and the program stays', async () => {
  const root = newHome();
  const path = join(root.root, 'many.asm');
  // a label, a local label and an instruction each: 51,000 blocks from 17,000 lines, more than the text editor holds
  writeFileSync(path, Array.from({ length: 17000 }, (_, i) => `l${i}: .n${i}: nop`).join('\n'));
  const wide = join(root.root, 'wide.asm');
  writeFileSync(wide, 'nop\n'.repeat(6000));
  await withApp(root, { dialogs: [path, wide] }, async (driver) => {
    await driver.loadProgram(PROGRAM);
    const tabs = 'return document.querySelectorAll(".tab-item").length';
    const before = await driver.exec(tabs);
    await driver.menuEntry('#import-asm');
    const says = 'Load error: The source makes 51000 blocks; a program holds at most 50000, so it is not opened.';
    await driver.waitFor(textIs('emulator-status', says), 60000);
    // the status line lies in the settings dialog: the notice is what the user sees
    assert.equal(await driver.exec(notice), says);
    await shot(driver, 'import-too-many-blocks');
    assert.equal(await driver.exec(tabs), before, 'no tab is opened');
    const blocks = await driver.execAsync(`const done = arguments[0];
      import('./js/model/state.js').then(({ doc }) => done(doc.program.length));`);
    assert.equal(blocks, PROGRAM.length, 'the program shown before stays');

    // 6,000 lines, more than the text editor opens, are read into a tab of blocks
    await driver.menuEntry('#import-asm');
    await driver.waitFor(`return document.querySelectorAll(".tab-item").length === ${before + 1}`, 60000);
    const imported = await driver.execAsync(`const done = arguments[0];
      import('./js/model/state.js').then(({ doc }) => done(doc.program.length));`);
    assert.equal(imported, 6000);
    await shot(driver, 'import-more-lines-than-the-text-editor');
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
