// A binary include typed in the text editor of a document never saved, in the
// real window with the save dialog scripted: Save PRG writes the bytes of the
// file the line names; a file that is not there is an error on its line and
// nothing is saved, until the file is there.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');

const DATA = [0xDE, 0xAD, 0xBE, 0xEF, 0x42];
const status = 'return document.getElementById("emulator-status").textContent';
const statusIs = (text) => `return (function () { ${status} })() === ${JSON.stringify(text)}`;
const expertStatus = 'return document.getElementById("expert-status").textContent';
// the program file the page builds from the text as it stands
const PAGE_PRG = `const done = arguments[arguments.length - 1];
  import('./js/build/program-image.js').then((m) => m.buildProgramPrgFromFiles()).then((r) => done(r.ok ? [...r.bytes] : r.errors.map((e) => e.text)));`;

// the binary is placed at $C000 (the text names no address); the code at $1000
const dataAt = (prg) => prg.slice(2 + 0xC000 - 0x0801, 2 + 0xC000 - 0x0801 + DATA.length);
const codeAt = (prg) => prg.slice(2 + 0x1000 - 0x0801, 2 + 0x1000 - 0x0801 + 3);
// the lines of a source, typed key by key with Enter between them as the user does
const typeSource = (driver, file) => driver.type('#expert-editor', ['* = $1000', '    lda #1', `.incbin "${file}"`, 'rts', ''].join('\uE007'));

test('a typed .incbin of an unsaved document: Save PRG writes the file\'s bytes, a missing file is an error on its line and saves nothing', async () => {
  const folder = join(home.root, 'data');
  const out = join(home.root, 'out');
  mkdirSync(folder, { recursive: true });
  mkdirSync(out, { recursive: true });
  mkdirSync(artifacts, { recursive: true });
  mkdirSync(home.configDir, { recursive: true });
  writeFileSync(join(home.configDir, 'config.json'), JSON.stringify({ workingFolder: out }));
  const bin = join(folder, 'tiles.bin');
  writeFileSync(bin, Uint8Array.from(DATA));
  const later = join(folder, 'later.bin');
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([{ choose: join(out, 'typed.prg') }, { choose: join(out, 'later.prg') }]));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
  try {
    await driver.openReady();
    await driver.exec(`return Promise.all([import("./js/editors/modes.js"), import("./js/shell/page-state.js")]).then(([m, ps]) => {
      ps.pageState.editorSettings.expertAutocompleteEnabled = false; m.setExpertMode(true); return true; })`);
    await typeSource(driver, bin);
    await driver.waitFor(`return /: OK$/.test((function () { ${expertStatus} })())`);
    await driver.menuEntry('#save-prg');
    await driver.waitFor(statusIs('PRG saved: typed.prg'), 15000);
    const saved = [...readFileSync(join(out, 'typed.prg'))];
    assert.deepEqual(saved, await driver.execAsync(PAGE_PRG));
    assert.deepEqual(dataAt(saved), DATA, 'the file\'s bytes at $C000');
    assert.deepEqual(codeAt(saved), [0xA9, 0x01, 0x60], 'the typed code at $1000');
    await driver.nextFrames();
    writeFileSync(join(artifacts, 'typed-incbin-saved.png'), await driver.screenshot());

    // the same line naming a file that is not there
    await typeSource(driver, later);
    await driver.waitFor(`return (function () { ${expertStatus} })().includes("later.bin")`);
    assert.deepEqual(await driver.exec('return [...document.querySelectorAll(".expert-err-line")].map((e) => e.textContent.trim())'),
      [`.incbin "${later}"`]);
    await driver.menuEntry('#save-prg');
    const items = await driver.compileErrorList(join(artifacts, 'typed-incbin-missing.png'));
    assert.equal(items.length, 1);
    assert.match(items[0], /INCBIN.*later\.bin/);
    assert.equal(await driver.exec(status), 'PRG save failed');

    // the file appears; the next Save PRG reads it without an edit of the text
    writeFileSync(later, Uint8Array.from(DATA.slice().reverse()));
    await driver.menuEntry('#save-prg');
    await driver.waitFor(statusIs('PRG saved: later.prg'), 15000);
    assert.deepEqual(dataAt([...readFileSync(join(out, 'later.prg'))]), DATA.slice().reverse());
    await driver.waitFor('return document.querySelectorAll(".expert-err-line").length === 0');
    await driver.nextFrames();
    writeFileSync(join(artifacts, 'typed-incbin-appeared.png'), await driver.screenshot());
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
  // two saves, no third dialog: the refused one asked for no file
  assert.deepEqual(readdirSync(out).sort(), ['later.prg', 'typed.prg']);
});
