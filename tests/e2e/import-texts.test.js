// Sources another assembler builds, read in the real window with the file
// dialogs scripted. A 64tass example whose text holds lower-case letters is
// imported as PETSCII, as 64tass -a builds it, and the status says so; Save
// PRG writes the file 64tass -a makes. Load .asm reads a source with no word
// of either assembler as Import ASM does: an address written as an expression
// gives acme's PRG, and a name nothing defines stops Save PRG naming its line
// in both doors, never read as the hex digits its letters spell.
// Import ASM of an ACME source with a label given twice marks it on both its
// cards and stops Save PRG with the error list; the corrected source, which
// writes its own BASIC start line, saves exactly the PRG that acme makes of
// it. Load .asm of a source with zone-local labels and a zero-page name, kept
// as its own text in the text editor, saves acme's PRG too.
// The cases share one app, whose file dialogs answer them in turn.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { makeTestHome, shareOneApp } from './webdriver.js';

const home = makeTestHome();
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const shot = async (driver, name) => writeFileSync(join(artifacts, name), await driver.screenshot());
const has = (tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status === 0;
const hasAcme = has('acme');
const hasBoth = has('64tass') && hasAcme;

// Both cases' sources and saved files, and the dialogs' answers in the order the cases ask (a case
// skipped for want of its assembler asks none). The label case comes last: its last save may be
// refused before its dialog opens, and then its answer is left over.
const src = join(home.root, 'src');
const out = join(home.root, 'out');
const texts = { hello: join(src, 'hello.s'), plain: join(src, 'plain.s'), typo: join(src, 'typo.s') };
const labels = { twice: join(src, 'twice.a'), fixed: join(src, 'fixed.a'), dropped: join(src, 'dropped.a'), zones: join(src, 'zones.a') };
const dialogs = join(home.root, 'dialogs.json');
writeFileSync(dialogs, JSON.stringify([
  ...(hasBoth ? [texts.hello, join(out, 'hello.prg'), texts.plain, join(out, 'plain.prg'), texts.typo, texts.typo] : []),
  ...(hasAcme ? [labels.twice, labels.fixed, join(out, 'fixed.prg'), labels.zones, join(out, 'zones.prg'),
    labels.dropped, join(out, 'dropped.prg')] : []),
].map((choose) => ({ choose }))));
const app = shareOneApp(home, { QUORVEL_TEST_DIALOGS: dialogs });

// each byte of the text "and #$3f" on the screen: PETSCII letters become screen codes
const HELLO = [
  '* = $c000', '        .cpu "6502"', '        ldx #0', 'loop    lda text,x', '        beq done', '        and #$3f', '        sta $0400,x',
  '        inx', '        bne loop', 'done    rts', 'text    .null "Hello wonderful C64 world!"', '',
].join('\n');
const PLAIN = ['* = $c000', '        ldx #1', '        stx $d020', '        sta $0400+40*2', '        lda $d000+1,x', '        rts', ''].join('\n');
const TYPO = ['* = $c000', '        jsr fade', '        rts', 'fadein  inc $d020', '        rts', ''].join('\n');

const status = 'return document.getElementById("emulator-status").textContent';
const textStatus = 'return document.getElementById("expert-status").textContent';
const activeTabHas = (name) => `return (document.querySelector(".tab-item--active")?.textContent ?? "").includes(${JSON.stringify(name)})`;
const textMode = (driver, on) => driver.exec(`return import("./js/editors/modes.js").then((m) => m.setExpertMode(${on}))`);

function assemble(tool, args, file) {
  const out = `${file}.${tool}.prg`;
  const r = spawnSync(tool, [...args, '-o', out, file], { encoding: 'utf8' });
  return r.status === 0 ? [...readFileSync(out)] : null;
}

test('lower-case 64tass text is imported as 64tass -a builds it; Load .asm reads a plain source as Import ASM does', {
  skip: !hasBoth && '64tass and acme are installed by scripts/install-deps',
}, async () => {
  mkdirSync(artifacts, { recursive: true });
  mkdirSync(src, { recursive: true });
  mkdirSync(out, { recursive: true });
  const files = texts;
  writeFileSync(files.hello, HELLO);
  writeFileSync(files.plain, PLAIN);
  writeFileSync(files.typo, TYPO);
  const petscii = assemble('64tass', ['--quiet', '-a', '--cbm-prg'], files.hello);
  assert.notDeepEqual(petscii, assemble('64tass', ['--quiet', '--cbm-prg'], files.hello), 'the two builds differ in the text');
  assert.equal(assemble('acme', ['-f', 'cbm'], files.typo), null, 'acme refuses the name nothing defines');
  const { driver } = app;
  // a program at $C000 as the assemblers build it: no start line in front
  await driver.exec('const box = document.getElementById("basic-sys-toggle"); if (box.checked) box.click(); return box.checked;');

  await driver.menuEntry('#import-asm');
  await driver.waitFor(activeTabHas('hello.s'));
  await driver.waitFor(`return (function () { ${status} })().includes("read as PETSCII")`);
  assert.equal(await driver.exec(status), 'Line 11 holds text with lower-case letters: the texts are read as PETSCII, as 64tass -a builds them.');
  await driver.nextFrames();
  await shot(driver, 'import-texts-petscii.png');
  await driver.menuEntry('#save-prg');
  await driver.waitFor(`return (function () { ${status} })() === "PRG saved: hello.prg"`);
  assert.deepEqual([...readFileSync(join(out, 'hello.prg'))], petscii, 'the text as 64tass -a builds it');

  // Load .asm keeps the text as typed; the program it builds is acme's
  await textMode(driver, true);
  await driver.click('#expert-load-asm-btn');
  await driver.waitFor(`return document.getElementById("expert-editor").value === ${JSON.stringify(PLAIN)}`);
  await driver.waitFor(activeTabHas('plain.s'));
  await driver.menuEntry('#save-prg');
  await driver.waitFor(`return (function () { ${status} })() === "PRG saved: plain.prg"`);
  assert.deepEqual([...readFileSync(join(out, 'plain.prg'))], assemble('acme', ['-f', 'cbm'], files.plain), 'addresses written as expressions');

  // a name nothing defines: refused by both doors, naming its line
  await driver.click('#expert-load-asm-btn');
  await driver.waitFor(activeTabHas('typo.s'));
  await driver.menuEntry('#save-prg');
  const loaded = await driver.compileErrorList(join(artifacts, 'import-texts-load-typo.png'));
  assert.ok(loaded.length > 0 && loaded.every((e) => /^\[line 2\] /.test(e) && /\bfade\b/.test(e)), loaded.join('\n'));
  await driver.menuEntry('#import-asm');
  await driver.waitFor(`return (function () { ${textStatus} })().startsWith("Lines not read")`);
  assert.equal(await driver.exec(textStatus), 'Lines not read by the import: 1. Line 2: fade is not defined.');
  await driver.nextFrames();
  await shot(driver, 'import-texts-import-typo.png');
});

const START_LINE = '        * = $0801\n        !byte $0c, $08, $e2, $07, $9e, $20, $32, $30, $36, $32, $00, $00, $00   ; 2018 SYS 2062\n';
const source = (second) => `; border flash after a short wait\n${START_LINE}\n        ldx #8\nwait    dex\n        bne wait\n${second}  inc $d020\n        rts\n`;
const TWICE = source('wait  ');
const FIXED = source('flash ');
// a text directive the import may not read: it must give acme's bytes or a refusal naming line 6
// two zones with a local label of one name each, and a zero-page name
const ZONES = `${START_LINE}zp = $fb\n!zone one\n        ldx #3\n.l      stx zp\n        dex\n        bne .l\n!zone two\n        ldy #3\n.l      dey\n        bne .l\n        rts\n`;
const DROPPED = '        * = $c000\n        ldx #0\n        lda msg,x\n        sta $0400,x\n        rts\nmsg     !scr "hello"\n';

const MARKED_CARDS = 'return [...document.querySelectorAll(".asm-block.has-error")].map((c) => c.querySelector(".block-error-mark").textContent)';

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
  mkdirSync(src, { recursive: true });
  mkdirSync(out, { recursive: true });
  const files = labels;
  writeFileSync(files.zones, ZONES);
  writeFileSync(files.twice, TWICE);
  writeFileSync(files.fixed, FIXED);
  writeFileSync(files.dropped, DROPPED);
  assert.equal(acme(files.twice), null, 'acme refuses the label given twice');
  const wanted = acme(files.fixed);
  const { driver } = app;
  // as a fresh start leaves it: the block editor, BASIC SYS on
  await textMode(driver, false);
  await driver.exec('const box = document.getElementById("basic-sys-toggle"); if (!box.checked) box.click(); return box.checked;');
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
});
