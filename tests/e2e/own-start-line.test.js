// A source that writes its own BASIC start line at $0801 with a line number
// of its own (752, SYS 2061, a gap up to the code at $080D), read in the real
// window through Import ASM and Load .asm with the file dialogs scripted:
// with the start line setting on and off, Save PRG writes the file acme
// builds, the line kept as written. Screenshots kept.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const hasAcme = spawnSync('sh', ['-c', 'command -v acme']).status === 0;

const SOURCE = [
  '* = $0801', '        !byte $0b,$08,$f0,$02,$9e', '        !text "2061"', '* = $080d', '        inc $d020', '        rts', '',
].join('\n');

const status = 'return document.getElementById("emulator-status").textContent';
const activeTabHas = (name) => `return (document.querySelector(".tab-item--active")?.textContent ?? "").includes(${JSON.stringify(name)})`;
const textMode = (driver, on) => driver.exec(`return import("./js/editors/modes.js").then((m) => m.setExpertMode(${on}))`);
const startLine = (driver, on) => driver.exec(`const box = document.getElementById("basic-sys-toggle");
  if (box.checked !== ${on}) box.click(); return box.checked;`);

test('a start line of the source\'s own is saved as acme builds it, through both doors, with the start line on and off',
  { skip: !hasAcme && 'acme is installed by scripts/install-deps' }, async () => {
    mkdirSync(artifacts, { recursive: true });
    const src = join(home.root, 'src');
    const out = join(home.root, 'out');
    mkdirSync(src, { recursive: true });
    mkdirSync(out, { recursive: true });
    const file = join(src, 'line752.asm');
    writeFileSync(file, SOURCE);
    const built = spawnSync('acme', ['-f', 'cbm', '-o', `${file}.prg`, file], { encoding: 'utf8' });
    assert.equal(built.status, 0, built.stderr);
    const acme = [...readFileSync(`${file}.prg`)];
    assert.equal(acme[4], 0xF0, 'the line number as written');

    const saves = [];
    for (const door of ['import', 'load']) for (const on of [true, false]) saves.push([door, on, join(out, `${door}-${on ? 'on' : 'off'}.prg`)]);
    const dialogs = join(home.root, 'dialogs.json');
    writeFileSync(dialogs, JSON.stringify([
      { choose: file }, ...saves.slice(0, 2).map(([, , path]) => ({ choose: path })),
      { choose: file }, ...saves.slice(2).map(([, , path]) => ({ choose: path })),
    ]));
    const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
    try {
      await driver.openReady();
      for (const [door, on, path] of saves) {
        if (on && door === 'import') {
          await driver.menuEntry('#import-asm');
          await driver.waitFor(activeTabHas('line752.asm'));
        } else if (on) {
          // Load .asm reads the file into the text editor
          await textMode(driver, true);
          await driver.click('#expert-load-asm-btn');
          await driver.waitFor(`return document.getElementById("expert-editor").value === ${JSON.stringify(SOURCE)}`);
          await driver.waitFor(activeTabHas('line752.asm'));
        }
        assert.equal(await startLine(driver, on), on);
        await driver.menuEntry('#save-prg');
        const name = path.split('/').pop();
        await driver.waitFor(`return (function () { ${status} })() === "PRG saved: ${name}"`);
        await driver.nextFrames();
        writeFileSync(join(artifacts, `own-start-line-${name.replace('.prg', '')}.png`), await driver.screenshot());
      }
    } finally {
      await driver.stop();
    }
    assert.deepEqual(driver.consoleErrors(), []);
    const differing = saves.filter(([, , path]) => JSON.stringify([...readFileSync(path)]) !== JSON.stringify(acme))
      .map(([door, on, path]) => `${door}, start line ${on ? 'on' : 'off'}: ${[...readFileSync(path)].slice(0, 16).map((b) => b.toString(16).padStart(2, '0')).join(' ')}`);
    assert.deepEqual(differing, [], `acme: ${acme.slice(0, 16).map((b) => b.toString(16).padStart(2, '0')).join(' ')}`);
  });
