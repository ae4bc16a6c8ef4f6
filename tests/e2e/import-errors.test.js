// Import ASM of sources another assembler builds, in the real window with the
// file dialogs scripted: a label given twice is marked on both its cards and
// stops Save PRG with the error list; the corrected source, which writes its
// own BASIC start line, saves exactly the PRG that acme makes of it. Load .asm
// of a source with zone-local labels and a zero-page name, kept as its own
// text in the text editor, saves acme's PRG too.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const shot = async (driver, name) => writeFileSync(join(artifacts, name), await driver.screenshot());
const hasAcme = spawnSync('sh', ['-c', 'command -v acme']).status === 0;

const START_LINE = '        * = $0801\n        !byte $0c, $08, $e2, $07, $9e, $20, $32, $30, $36, $32, $00, $00, $00   ; 2018 SYS 2062\n';
const source = (second) => `; border flash after a short wait\n${START_LINE}\n        ldx #8\nwait    dex\n        bne wait\n${second}  inc $d020\n        rts\n`;
const TWICE = source('wait  ');
const FIXED = source('flash ');
// a text directive the import may not read: it must give acme's bytes or a refusal naming line 6
// two zones with a local label of one name each, and a zero-page name
const ZONES = `${START_LINE}zp = $fb\n!zone one\n        ldx #3\n.l      stx zp\n        dex\n        bne .l\n!zone two\n        ldy #3\n.l      dey\n        bne .l\n        rts\n`;
const DROPPED = '        * = $c000\n        ldx #0\n        lda msg,x\n        sta $0400,x\n        rts\nmsg     !scr "hello"\n';

const status = 'return document.getElementById("emulator-status").textContent';
const MARKED_CARDS = 'return [...document.querySelectorAll(".asm-block.has-error")].map((c) => c.querySelector(".block-error-mark").textContent)';
const activeTabHas = (name) => `return (document.querySelector(".tab-item--active")?.textContent ?? "").includes(${JSON.stringify(name)})`;

function acme(file) {
  const out = `${file}.acme.prg`;
  const r = spawnSync('acme', ['-f', 'cbm', '-o', out, file], { encoding: 'utf8' });
  return r.status === 0 ? [...readFileSync(out)] : null;
}

async function importFile(driver, name) {
  await driver.menuEntry('#import-asm');
  await driver.waitFor(activeTabHas(name));
  await driver.nextFrames();
}

const errorDialog = (driver, name) => driver.compileErrorList(join(artifacts, name));

test('Import ASM: a label given twice is marked and refused by Save PRG; the corrected source saves acme\'s PRG', { skip: !hasAcme && 'acme is not installed (scripts/install-deps installs it)' }, async (t) => {
  mkdirSync(artifacts, { recursive: true });
  const src = join(home.root, 'src');
  const out = join(home.root, 'out');
  mkdirSync(src, { recursive: true });
  mkdirSync(out, { recursive: true });
  const files = { twice: join(src, 'twice.a'), fixed: join(src, 'fixed.a'), dropped: join(src, 'dropped.a'), zones: join(src, 'zones.a') };
  writeFileSync(files.zones, ZONES);
  writeFileSync(files.twice, TWICE);
  writeFileSync(files.fixed, FIXED);
  writeFileSync(files.dropped, DROPPED);
  assert.equal(acme(files.twice), null, 'acme refuses the label given twice');
  const wanted = acme(files.fixed);
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([
    { choose: files.twice }, { choose: files.fixed }, { choose: join(out, 'fixed.prg') }, { choose: files.zones }, { choose: join(out, 'zones.prg') },
    { choose: files.dropped }, { choose: join(out, 'dropped.prg') },
  ]));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
  try {
    await driver.openReady();
    await importFile(driver, 'twice.a');
    // both definitions are marked, each naming both places
    await driver.waitFor(`return (function () { ${MARKED_CARDS} })().length === 2`);
    const marks = await driver.exec(MARKED_CARDS);
    for (const mark of marks) assert.match(mark, /^⚠ Label "wait" is defined twice, with different values: \S+ \d+ and \S+ \d+\.$/);
    await shot(driver, 'import-errors-cards.png');
    await driver.menuEntry('#save-prg');
    const items = await errorDialog(driver, 'import-errors-save-prg.png');
    assert.equal(items.length, 1, items.join('\n'));
    assert.match(items[0], /Label "wait" is defined twice/);
    // the build names the line of the file, where the user looks for it, not a block's place
    assert.match(items[0], /^\[line \d+\] /);
    assert.notEqual(await driver.exec(status), 'PRG saved: fixed.prg');

    await importFile(driver, 'fixed.a');
    assert.deepEqual(await driver.exec(MARKED_CARDS), []);
    await driver.menuEntry('#save-prg');
    await driver.waitFor(`return (function () { ${status} })() === "PRG saved: fixed.prg"`);
    assert.deepEqual([...readFileSync(join(out, 'fixed.prg'))], wanted, 'the program\'s own start line, unchanged');
    await shot(driver, 'import-errors-fixed.png');

    // Load .asm keeps the file's own text in the text editor: the program it builds is acme's
    await driver.exec('return import("./js/editors/modes.js").then((m) => m.setExpertMode(true))');
    await driver.click('#expert-load-asm-btn');
    await driver.waitFor(`return document.getElementById("expert-editor").value === ${JSON.stringify(ZONES)}`);
    await driver.waitFor(activeTabHas('zones.a'));
    await driver.menuEntry('#save-prg');
    await driver.waitFor(`return (function () { ${status} })() === "PRG saved: zones.prg"`);
    assert.deepEqual([...readFileSync(join(out, 'zones.prg'))], acme(files.zones), 'zone-local labels and a zero-page name as acme builds them');
    // the status bar names the SYS of the program's own start line, not the one the product would write
    await driver.waitFor('return document.getElementById("expert-origin-info").textContent === "SYS 2062 ($080E)"');
    await driver.nextFrames();
    await shot(driver, 'import-errors-load-zones.png');
    await driver.exec('return import("./js/editors/modes.js").then((m) => m.setExpertMode(false))');

    await t.test('a form the import does not read: acme\'s bytes or a refusal naming its line', async () => {
      await importFile(driver, 'dropped.a');
      // acme puts no start line in front of a program at $C000: neither does the product with BASIC SYS off
      await driver.exec('const box = document.getElementById("basic-sys-toggle"); if (box.checked) box.click(); return box.checked;');
      await driver.menuEntry('#save-prg');
      await driver.waitFor('return document.getElementById("compile-error-dialog").open'
        + ` || document.getElementById("emulator-status").textContent === "PRG saved: dropped.prg"`, 15000);
      if (existsSync(join(out, 'dropped.prg'))) {
        assert.deepEqual([...readFileSync(join(out, 'dropped.prg'))], acme(files.dropped), 'different bytes without an error');
        return;
      }
      const refused = await errorDialog(driver, 'import-errors-dropped.png');
      assert.ok(refused.some((e) => /\bline 6\b/.test(e)), refused.join('\n'));
    });
  } finally {
    await driver.stop();
  }
});
