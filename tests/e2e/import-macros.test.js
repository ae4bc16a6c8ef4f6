// Import ASM of an ACME source that defines a macro and calls it, in the
// real window with the file dialogs scripted: the macro becomes its MACRO,
// body and ENDM cards and each call an INVOKE card; an instruction of the
// body edited in its card changes every call, and Save PRG writes exactly
// the PRG acme makes of the source with the same edit.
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

const SOURCE = (register) => [
  '; border and background colours, set by a macro',
  'BLACK = 0',
  'ptr = $fb',
  '        * = $0801',
  '        !byte $0c, $08, $e2, $07, $9e, $20, $32, $30, $36, $32, $00, $00, $00   ; 2018 SYS 2062',
  '!macro colors .border, .back {',
  '        lda #.border',
  `        sta ${register}`,
  '        lda #.back',
  '        sta $d021',
  '}',
  '!macro inc16 .p {',
  '        inc .p',
  '        bne .done',
  '        inc .p+1',
  '.done',
  '}',
  '        +colors 2, 6',
  '        +colors BLACK, 1',
  '        +inc16 ptr',
  '        rts',
  '',
].join('\n');

const status = 'return document.getElementById("emulator-status").textContent';
const MARKED_CARDS = 'return [...document.querySelectorAll(".asm-block.has-error")].map((c) => c.querySelector(".block-error-mark").textContent)';
const activeTabHas = (name) => `return (document.querySelector(".tab-item--active")?.textContent ?? "").includes(${JSON.stringify(name)})`;
// the kinds of the program's blocks, and the id of the first STA of the macro's body
const PROGRAM = `return import("./js/model/state.js").then((m) => {
  const program = m.getProgram();
  const start = program.findIndex((b) => b.isMacroDefStart);
  return { kinds: program.filter((b) => b.isMacroDefStart || b.isMacroDefEnd || b.isMacroInvoke).map((b) => b.mnemonic + ' ' + (b.macroName ?? b.invokeMacroName ?? '') + (b.isMacroInvoke ? '(' + b.invokeArgs + ')' : '')),
    store: program.slice(start).find((b) => b.mnemonic === 'STA').id };
})`;

function acmePrg(dir, name, text) {
  writeFileSync(join(dir, name), text);
  const r = spawnSync('acme', ['-f', 'cbm', '-o', `${name}.prg`, name], { cwd: dir, encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return [...readFileSync(join(dir, `${name}.prg`))];
}

test('Import ASM reads an ACME macro as blocks; its body edited in a card, Save PRG writes acme\'s PRG of the same edit', { skip: !hasAcme && 'acme is not installed (scripts/install-deps installs it)' }, async () => {
  mkdirSync(artifacts, { recursive: true });
  const src = join(home.root, 'src');
  const out = join(home.root, 'out');
  mkdirSync(src, { recursive: true });
  mkdirSync(out, { recursive: true });
  writeFileSync(join(src, 'colors.a'), SOURCE('$d020'));
  const before = acmePrg(out, 'before.a', SOURCE('$d020'));
  const wanted = acmePrg(out, 'edited.a', SOURCE('$d022'));
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([{ choose: join(src, 'colors.a') }, { choose: join(out, 'first.prg') }, { choose: join(out, 'colors.prg') }]));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
  try {
    await driver.openReady();
    await driver.menuEntry('#import-asm');
    await driver.waitFor(activeTabHas('colors.a'));
    await driver.nextFrames();
    assert.deepEqual(await driver.exec(MARKED_CARDS), []);
    const { kinds, store } = await driver.exec(PROGRAM);
    assert.deepEqual(kinds, ['MACRO colors', 'ENDM ', 'MACRO inc16', 'ENDM ', 'INVOKE colors(2, 6)', 'INVOKE colors(BLACK, 1)', 'INVOKE inc16($FB)']);
    await driver.menuEntry('#save-prg');
    await driver.waitFor(`return (function () { ${status} })() === "PRG saved: first.prg"`);
    assert.deepEqual([...readFileSync(join(out, 'first.prg'))], before, 'the source as acme builds it');

    // the body's "sta $d020" becomes "sta $d022" in its card
    const card = `.asm-block[data-block-id="${store}"]`;
    await driver.click(`${card} .collapse-toggle`);
    await driver.type(`${card} input[data-field="rawOperand"]`, 'D022');
    await driver.nextFrames();
    assert.deepEqual(await driver.exec(MARKED_CARDS), []);
    await shot(driver, 'import-macros-edited.png');
    await driver.menuEntry('#save-prg');
    await driver.waitFor(`return (function () { ${status} })() === "PRG saved: colors.prg"`);
    assert.deepEqual([...readFileSync(join(out, 'colors.prg'))], wanted, 'the edited source as acme builds it');
  } finally {
    await driver.stop();
  }
});
