// Sources another assembler builds, read in the real window with the file
// dialogs scripted. A 64tass example whose text holds lower-case letters is
// imported as PETSCII, as 64tass -a builds it, and the status says so; Save
// PRG writes the file 64tass -a makes. Load .asm reads a source with no word
// of either assembler as Import ASM does: an address written as an expression
// gives acme's PRG, and a name nothing defines stops Save PRG naming its line
// in both doors, never read as the hex digits its letters spell.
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
const has = (tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status === 0;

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
  skip: !(has('64tass') && has('acme')) && '64tass and acme are installed by scripts/install-deps',
}, async () => {
  mkdirSync(artifacts, { recursive: true });
  const src = join(home.root, 'src');
  const out = join(home.root, 'out');
  mkdirSync(src, { recursive: true });
  mkdirSync(out, { recursive: true });
  const files = { hello: join(src, 'hello.s'), plain: join(src, 'plain.s'), typo: join(src, 'typo.s') };
  writeFileSync(files.hello, HELLO);
  writeFileSync(files.plain, PLAIN);
  writeFileSync(files.typo, TYPO);
  const petscii = assemble('64tass', ['--quiet', '-a', '--cbm-prg'], files.hello);
  assert.notDeepEqual(petscii, assemble('64tass', ['--quiet', '--cbm-prg'], files.hello), 'the two builds differ in the text');
  assert.equal(assemble('acme', ['-f', 'cbm'], files.typo), null, 'acme refuses the name nothing defines');
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([
    { choose: files.hello }, { choose: join(out, 'hello.prg') }, { choose: files.plain }, { choose: join(out, 'plain.prg') },
    { choose: files.typo }, { choose: files.typo },
  ]));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
  try {
    await driver.openReady();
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
  } finally {
    await driver.stop();
  }
});
