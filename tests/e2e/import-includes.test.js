// Import ASM of a source that includes a file beside it, in the real window
// with the file dialogs scripted: the included file's lines are read where
// the include line stands and Save PRG writes exactly the PRG acme makes of
// the two files; an include whose file is not there is marked on its card and
// named, with its line, in the import's notice.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const shot = async (driver, name) => writeFileSync(join(artifacts, name), await driver.screenshot());
const hasAcme = spawnSync('sh', ['-c', 'command -v acme']).status === 0;

const MAIN = [
  '; border flash, its routine in a file beside this one',
  '        * = $0801',
  '        !byte $0c, $08, $e2, $07, $9e, $20, $32, $30, $36, $32, $00, $00, $00   ; 2018 SYS 2062',
  '        jsr flash',
  '        lda #0',
  '        sta zp',
  '        rts',
  '        !src "macros.asm"',
  '',
].join('\n');
const MACROS = ['BORDER = $d020', 'zp = $fb', 'flash   ldx #8', '-       inc BORDER', '        stx zp', '        dex', '        bne -', '        rts', ''].join('\n');
const BROKEN = ['        * = $c000', '        nop', '        !src "gone.asm"', '        rts', ''].join('\n');

const status = 'return document.getElementById("emulator-status").textContent';
const MARKED_CARDS = 'return [...document.querySelectorAll(".asm-block.has-error")].map((c) => c.querySelector(".block-error-mark").textContent)';
const activeTabHas = (name) => `return (document.querySelector(".tab-item--active")?.textContent ?? "").includes(${JSON.stringify(name)})`;

async function importFile(driver, name) {
  await driver.menuEntry('#import-asm');
  await driver.waitFor(activeTabHas(name));
  await driver.nextFrames();
}

test('Import ASM reads the file a source includes beside it and saves acme\'s PRG; a missing one is named with its line', { skip: !hasAcme && 'acme is not installed (scripts/install-deps installs it)' }, async () => {
  mkdirSync(artifacts, { recursive: true });
  const src = join(home.root, 'src');
  const out = join(home.root, 'out');
  mkdirSync(src, { recursive: true });
  mkdirSync(out, { recursive: true });
  writeFileSync(join(src, 'main.a'), MAIN);
  writeFileSync(join(src, 'macros.asm'), MACROS);
  writeFileSync(join(src, 'broken.a'), BROKEN);
  const r = spawnSync('acme', ['-f', 'cbm', '-o', join(out, 'acme.prg'), 'main.a'], { cwd: src, encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  const wanted = [...readFileSync(join(out, 'acme.prg'))];
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([{ choose: join(src, 'main.a') }, { choose: join(out, 'main.prg') }, { choose: join(src, 'broken.a') }]));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
  try {
    await driver.openReady();
    await importFile(driver, 'main.a');
    assert.deepEqual(await driver.exec(MARKED_CARDS), []);
    // the routine of the included file stands among the cards, after the include line
    const labels = await driver.exec('return import("./js/model/state.js").then((m) => m.getProgram().filter((b) => b.isLabel).map((b) => b.labelName))');
    assert.ok(labels.includes('flash'), labels.join(' '));
    await shot(driver, 'import-includes-cards.png');
    await driver.menuEntry('#save-prg');
    await driver.waitFor(`return (function () { ${status} })() === "PRG saved: main.prg"`);
    assert.deepEqual([...readFileSync(join(out, 'main.prg'))], wanted, 'the two files as acme builds them');

    await importFile(driver, 'broken.a');
    const message = 'Line 3: the file gone.asm this line includes cannot be read.';
    await driver.waitFor(`return (function () { ${status} })().includes(${JSON.stringify(message)})`);
    const marks = await driver.exec(MARKED_CARDS);
    assert.equal(marks.length, 1, marks.join('\n'));
    assert.ok(marks[0].includes(message) && marks[0].includes('gone.asm'), marks[0]);
    await driver.nextFrames();
    await shot(driver, 'import-includes-missing.png');
  } finally {
    await driver.stop();
  }
});
