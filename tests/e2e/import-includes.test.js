// Import ASM of a source that includes a file beside it, in the real window
// with the file dialogs scripted: the included file's lines are read where
// the include line stands and Save PRG writes exactly the PRG acme makes of
// the two files; an include whose file is not there is marked on its card and
// named, with its line, in the import's notice. Sources with repeat loops:
// Load .asm of an ACME source with nested !for loops keeps its text as typed,
// tells in the status which lines were written out pass by pass, and Save PRG
// writes the PRG acme makes; Import ASM of a 64tass source with .rept and a
// scoped .bfor tells it in the block editor's status and saves the PRG 64tass
// makes. The cases share one app, whose file dialogs answer them in turn.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { makeTestHome, shareOneApp } from './webdriver.js';
import {
  shot, has, status, textStatus, statusIs, activeTabHas, textMode, assemble, sourceFolders,
} from './import-session.js';

const home = makeTestHome();
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const hasAcme = spawnSync('sh', ['-c', 'command -v acme']).status === 0;
const hasBoth = has('64tass') && has('acme');

// The sources and saved files of both cases, and the dialogs' answers in the order the cases ask
// (a case skipped for want of its assembler asks none).
const src = join(home.root, 'src');
const out = join(home.root, 'out');
const files = { bars: join(src, 'bars.a'), blink: join(src, 'blink.s') };
const dialogs = join(home.root, 'dialogs.json');
writeFileSync(dialogs, JSON.stringify([
  ...(hasAcme ? [join(src, 'main.a'), join(out, 'main.prg'), join(src, 'broken.a')] : []),
  ...(hasBoth ? [files.bars, join(out, 'bars.prg'), files.blink, join(out, 'blink.prg')] : []),
].map((choose) => ({ choose }))));
const app = shareOneApp(home, { QUORVEL_TEST_DIALOGS: dialogs });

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

const MARKED_CARDS = 'return [...document.querySelectorAll(".asm-block.has-error")].map((c) => c.querySelector(".block-error-mark").textContent)';

async function importFile(driver, name) {
  await driver.menuEntry('#import-asm');
  await driver.waitFor(activeTabHas(name));
  await driver.nextFrames();
}

test('Import ASM reads the file a source includes beside it and saves acme\'s PRG; a missing one is named with its line', { skip: !hasAcme && 'acme is not installed (scripts/install-deps installs it)' }, async () => {
  mkdirSync(artifacts, { recursive: true });
  mkdirSync(src, { recursive: true });
  mkdirSync(out, { recursive: true });
  writeFileSync(join(src, 'main.a'), MAIN);
  writeFileSync(join(src, 'macros.asm'), MACROS);
  writeFileSync(join(src, 'broken.a'), BROKEN);
  const r = spawnSync('acme', ['-f', 'cbm', '-o', join(out, 'acme.prg'), 'main.a'], { cwd: src, encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  const wanted = [...readFileSync(join(out, 'acme.prg'))];
  const { driver } = app;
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
});

// a colour bar on the first rows of the screen, written by nested loops
const BARS = [
  '* = $c000', 'ROWS = 2', '        ldx #0', '!for row, 0, ROWS-1 {', '!for col, 0, 3 {', '        lda #row*4+col', '        sta $d800+row*40+col', '}', '}',
  '!for i, 1, 2 {', '        ldy #i', '-       dey', '        bne -', '}', '        rts', '',
].join('\n');
const BLINK = [
  '* = $c000', '        .cpu "6502"', '        .rept 3', '        inc $d020', '        .next', '        .bfor i = 0, i < 2, i += 1', 'wait    ldx #i+4',
  '-       dex', '        bne -', '        jmp wait+2', '        .endfor', '        rts', '',
].join('\n');

test('Load .asm and Import ASM write out repeat loops, say so, and save the PRG the assembler makes', {
  skip: !hasBoth && '64tass and acme are installed by scripts/install-deps',
}, async () => {
  sourceFolders(home);
  writeFileSync(files.bars, BARS);
  writeFileSync(files.blink, BLINK);
  const acmePrg = assemble('acme', ['-f', 'cbm'], files.bars);
  const tassPrg = assemble('64tass', ['--quiet', '--cbm-prg'], files.blink);
  assert.ok(acmePrg && tassPrg, 'both assemblers build their source');
  const { driver } = app;
  // programs at $C000 as the assemblers build them: no start line in front
  await driver.exec('const box = document.getElementById("basic-sys-toggle"); if (box.checked) box.click(); return box.checked;');

  await textMode(driver, true);
  await driver.click('#expert-load-asm-btn');
  await driver.waitFor(activeTabHas('bars.a'));
  await driver.waitFor(`return document.getElementById("expert-editor").value === ${JSON.stringify(BARS)}`);
  await driver.waitFor(`return (function () { ${textStatus} })().includes("pass by pass")`);
  // the check of the opened text does not come over the notice
  await driver.nextFrames();
  await new Promise((resolve) => { setTimeout(resolve, 800); });
  assert.equal(await driver.exec(textStatus), 'Loaded: bars.a. Repeat loops are written out pass by pass, as the blocks hold none (source lines 4, 10).');
  await shot(driver, 'import-loops-load.png');
  await driver.menuEntry('#save-prg');
  await driver.waitFor(statusIs(status, 'PRG saved: bars.prg'));
  assert.deepEqual([...readFileSync(join(out, 'bars.prg'))], acmePrg, 'the loops as acme writes them out');

  await textMode(driver, false);
  await driver.menuEntry('#import-asm');
  await driver.waitFor(activeTabHas('blink.s'));
  await driver.waitFor(`return (function () { ${status} })().includes("pass by pass")`);
  assert.equal(await driver.exec(status), 'Repeat loops are written out pass by pass, as the blocks hold none (source lines 3, 6).');
  await driver.nextFrames();
  await shot(driver, 'import-loops-import.png');
  await driver.menuEntry('#save-prg');
  await driver.waitFor(statusIs(status, 'PRG saved: blink.prg'));
  assert.deepEqual([...readFileSync(join(out, 'blink.prg'))], tassPrg, 'the loops as 64tass writes them out');
});
