// What the window shows when a file holds more blocks than a program does, as a
// user meets it: a program file is refused before the block editor gets it, an
// assembly source read into too many blocks is not imported, and the program
// shown stays. The cases share one app, each in a tab of its own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeTestHome } from './webdriver.js';
import { PROGRAM, startApp, shot, textIs, notice, tabs, programLength } from './refusal-session.js';

// The files each case writes before its dialog asks for them; the dialogs answer in the order the cases ask.
// (The home goes once the app has stopped.)
const root = makeTestHome();
const files = { huge: join(root.root, 'huge.json'), many: join(root.root, 'many.asm'), wide: join(root.root, 'wide.asm') };
let app = null;
before(async () => {
  app = await startApp(root, { dialogs: [files.huge, files.many, files.wide] });
});
after(async () => {
  await app?.driver.stop();
  root.remove();
  assert.deepEqual(app?.driver.consoleErrors() ?? [], []);
});

/** Runs `body(driver)` in the shared app, in a new tab of its own; the page must have logged no error. */
async function withApp(body) {
  const { driver } = app;
  await driver.click('#tab-new-btn');
  await body(driver);
  assert.deepEqual(driver.consoleErrors(), []);
}

test('a program file of more blocks than a program holds is refused before the block editor gets it', async () => {
  const path = files.huge;
  const program = Array.from({ length: 50001 }, (_, i) => ({ id: `b${i}`, mnemonic: 'NOP', addressingMode: 'implied' }));
  writeFileSync(path, JSON.stringify({ version: 1, app: 'c64-quorvel', program }));
  await withApp(async (driver) => {
    await driver.loadProgram(PROGRAM);
    await driver.menuEntry('#load-project');
    const says = 'The program has more than 50000 blocks; a program file holds at most 50000, so this file is not opened.';
    await driver.waitFor(textIs('emulator-status', says), 20000);
    assert.equal(await driver.exec(notice), says);
    await shot(driver, 'program-too-many-blocks');
    const blocks = await programLength(driver);
    assert.equal(blocks, PROGRAM.length, 'the program shown before stays');
  });
});

// Import into blocks reads more lines than the text editor holds
test('an assembly file read into more blocks than a program holds is refused by Import ASM and the program stays', async () => {
  const path = files.many;
  // a label, a local label and an instruction each: 51,000 blocks from 17,000 lines, more than the text editor holds
  writeFileSync(path, Array.from({ length: 17000 }, (_, i) => `l${i}: .n${i}: nop`).join('\n'));
  const { wide } = files;
  writeFileSync(wide, 'nop\n'.repeat(6000));
  await withApp(async (driver) => {
    await driver.loadProgram(PROGRAM);
    const before = await driver.exec(tabs);
    await driver.menuEntry('#import-asm');
    const says = 'Load error: The source makes 51000 blocks; a program holds at most 50000, so it is not opened.';
    await driver.waitFor(textIs('emulator-status', says), 60000);
    // the status line lies in the settings dialog: the notice is what the user sees
    assert.equal(await driver.exec(notice), says);
    await shot(driver, 'import-too-many-blocks');
    assert.equal(await driver.exec(tabs), before, 'no tab is opened');
    const blocks = await programLength(driver);
    assert.equal(blocks, PROGRAM.length, 'the program shown before stays');

    // 6,000 lines, more than the text editor opens, are read into a tab of blocks
    await driver.menuEntry('#import-asm');
    await driver.waitFor(`return document.querySelectorAll(".tab-item").length === ${before + 1}`, 60000);
    const imported = await programLength(driver);
    assert.equal(imported, 6000);
    await shot(driver, 'import-more-lines-than-the-text-editor');
  });
});
