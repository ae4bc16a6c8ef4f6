// Sources with repeat loops, read in the real window with the file dialogs
// scripted. Load .asm of an ACME source with nested !for loops keeps its text
// as typed, tells in the status which lines were written out pass by pass,
// and Save PRG writes the PRG acme makes; Import ASM of a 64tass source with
// .rept and a scoped .bfor tells it in the block editor's status and saves
// the PRG 64tass makes.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';
import {
  shot, has, status, textStatus, statusIs, activeTabHas, textMode, assemble, sourceFolders,
} from './import-session.js';

const home = makeTestHome();
after(() => home.remove());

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
  skip: !(has('64tass') && has('acme')) && '64tass and acme are installed by scripts/install-deps',
}, async () => {
  const { src, out } = sourceFolders(home);
  const files = { bars: join(src, 'bars.a'), blink: join(src, 'blink.s') };
  writeFileSync(files.bars, BARS);
  writeFileSync(files.blink, BLINK);
  const acmePrg = assemble('acme', ['-f', 'cbm'], files.bars);
  const tassPrg = assemble('64tass', ['--quiet', '--cbm-prg'], files.blink);
  assert.ok(acmePrg && tassPrg, 'both assemblers build their source');
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([
    { choose: files.bars }, { choose: join(out, 'bars.prg') }, { choose: files.blink }, { choose: join(out, 'blink.prg') },
  ]));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
  try {
    await driver.openReady();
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
  } finally {
    await driver.stop();
  }
});
