// Import ASM of an ACME source that defines a macro and calls it, in the
// real window with the file dialogs scripted: the macro becomes its MACRO,
// body and ENDM cards and each call an INVOKE card; an instruction of the
// body edited in its card changes every call, and Save PRG writes exactly
// the PRG acme makes of the source with the same edit. The same with a real
// 64tass program whose macros stand in a file it includes.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Driver, makeTestHome } from './webdriver.js';
import { assemble } from './import-session.js';

const home = makeTestHome();
let shared = null;
after(async () => {
  await shared?.stop();
  home.remove();
});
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
    store: (({ id, rawOperand }) => ({ id, operand: rawOperand }))(program.slice(start).find((b) => b.mnemonic === 'STA')) };
})`;

function acmePrg(dir, name, text) {
  writeFileSync(join(dir, name), text);
  const r = spawnSync('acme', ['-f', 'cbm', '-o', `${name}.prg`, name], { cwd: dir, encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return [...readFileSync(join(dir, `${name}.prg`))];
}

/** Import ASM of the file the dialog answers, named `name`: the macro's blocks and calls as PROGRAM tells them, no card marked. */
async function imported(driver, name) {
  await driver.menuEntry('#import-asm');
  await driver.waitFor(activeTabHas(name));
  await driver.nextFrames();
  assert.deepEqual(await driver.exec(MARKED_CARDS), []);
  return driver.exec(PROGRAM);
}

/** Types `text` into the operand of the card of block `id`, scrolled to as a user scrolls to it; no card is marked after it. */
async function typeOperand(driver, id, text) {
  const card = `.asm-block[data-block-id="${id}"]`;
  await driver.waitFor(`const list = document.getElementById("program-list");
    const shown = document.querySelector(${JSON.stringify(card)});
    if (!shown) { list.scrollTop += list.clientHeight / 2; return false; }
    shown.scrollIntoView({ block: "center" });
    return true;`);
  await driver.nextFrames();
  await driver.click(`${card} .collapse-toggle`);
  await driver.type(`${card} input[data-field="rawOperand"]`, text);
  await driver.nextFrames();
  assert.deepEqual(await driver.exec(MARKED_CARDS), []);
}

// the folders of the ACME case, and of the real program, its edited copy and their PRGs
const ACME = { src: join(home.root, 'src'), out: join(home.root, 'out') };
const TASS = { src: join(home.root, 'real'), edited: join(home.root, 'real-edited'), out: join(home.root, 'real-out') };

/**
 * The cases' one app, started on first use: its file dialogs answer the cases' opens and saves in
 * the order they ask (a case skipped for want of its assembler asks none). Each case imports into a
 * tab of its own.
 */
async function sharedApp() {
  if (!shared) {
    const dialogs = join(home.root, 'dialogs.json');
    writeFileSync(dialogs, JSON.stringify([
      ...(hasAcme ? [join(ACME.src, 'colors.a'), join(ACME.out, 'first.prg'), join(ACME.out, 'colors.prg')] : []),
      ...(hasTass ? [join(TASS.src, 'useOfAMacro.asm'), join(TASS.out, 'first.prg'), join(TASS.out, 'edited.prg')] : []),
    ].map((choose) => ({ choose }))));
    shared = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
    await shared.openReady();
  }
  return shared;
}

/** Save PRG, its dialog answered with `file`: the bytes written there. */
async function savedPrg(driver, file) {
  await driver.menuEntry('#save-prg');
  await driver.waitFor(`return (function () { ${status} })() === ${JSON.stringify(`PRG saved: ${basename(file)}`)}`);
  return [...readFileSync(file)];
}

test('Import ASM reads an ACME macro as blocks; its body edited in a card, Save PRG writes acme\'s PRG of the same edit', { skip: !hasAcme && 'acme is not installed (scripts/install-deps installs it)' }, async () => {
  mkdirSync(artifacts, { recursive: true });
  const { src, out } = ACME;
  mkdirSync(src, { recursive: true });
  mkdirSync(out, { recursive: true });
  writeFileSync(join(src, 'colors.a'), SOURCE('$d020'));
  const before = acmePrg(out, 'before.a', SOURCE('$d020'));
  const wanted = acmePrg(out, 'edited.a', SOURCE('$d022'));
  const driver = await sharedApp();
  const { kinds, store } = await imported(driver, 'colors.a');
  assert.deepEqual(kinds, ['MACRO colors', 'ENDM ', 'MACRO inc16', 'ENDM ', 'INVOKE colors(2, 6)', 'INVOKE colors(BLACK, 1)', 'INVOKE inc16($FB)']);
  assert.deepEqual(await savedPrg(driver, join(out, 'first.prg')), before, 'the source as acme builds it');

  // the body's "sta $d020" becomes "sta $d022" in its card
  await typeOperand(driver, store.id, 'D022');
  await shot(driver, 'import-macros-edited.png');
  assert.deepEqual(await savedPrg(driver, join(out, 'colors.prg')), wanted, 'the edited source as acme builds it');
});

// a program from a public repository (its licence beside it) that calls a macro of the file it includes
const REAL = join(dirname(fileURLToPath(import.meta.url)), '..', 'page', 'editors', 'real-sources', 'digitsensitive-c64');
const MACROS = join('src', 'include', 'macros-general.asm');
const hasTass = spawnSync('sh', ['-c', 'command -v 64tass']).status === 0;

test('Import ASM reads a real 64tass program\'s macro from its include file; its body edited in a card, Save PRG writes 64tass\'s PRG of the same edit', {
  skip: !hasTass && '64tass is not installed (scripts/install-deps installs it)',
}, async () => {
  mkdirSync(artifacts, { recursive: true });
  // the program with its include folder as it is, and a copy with the store of the macro "poke" one address further
  const { src, edited, out } = TASS;
  cpSync(REAL, src, { recursive: true });
  cpSync(REAL, edited, { recursive: true });
  mkdirSync(out, { recursive: true });
  const macros = readFileSync(join(edited, MACROS), 'utf8');
  assert.match(macros, /^ +sta \\1$/m);
  writeFileSync(join(edited, MACROS), macros.replace(/^( +sta \\1)$/m, '$1+1'));
  const tass = ['--quiet', '--cbm-prg'];
  const before = assemble('64tass', tass, join(src, 'useOfAMacro.asm'));
  const wanted = assemble('64tass', tass, join(edited, 'useOfAMacro.asm'));
  assert.ok(before && wanted, '64tass builds the program and its edit');
  assert.notDeepEqual(wanted, before);
  const driver = await sharedApp();
  // the program loads at $02A7 as 64tass builds it: no start line in front
  await driver.exec('const box = document.getElementById("basic-sys-toggle"); if (box.checked) box.click(); return box.checked;');
  const { kinds, store } = await imported(driver, 'useOfAMacro.asm');
  assert.deepEqual(kinds, ['MACRO poke', 'ENDM ', 'MACRO drawCharacterAt', 'ENDM ', 'INVOKE poke(BORDER_COLOR_REGISTER, RED)']);
  assert.deepEqual(await savedPrg(driver, join(out, 'first.prg')), before, 'the program as 64tass builds it');

  // the body's "sta \1" becomes "sta \1+1" in its card, where the parameter reads as a name; the card
  // stands below the included file's constants
  await typeOperand(driver, store.id, `${store.operand}+1`);
  await shot(driver, 'import-macros-real-edited.png');
  assert.deepEqual(await savedPrg(driver, join(out, 'edited.prg')), wanted, 'the edited program as 64tass builds it');
});
