// The memory panel and the listing in the real window name the addresses of
// the program file: a program at $0801 built behind the BASIC start line
// shows its used range from the start line to the end of its text, a byte
// placed into the built text is an overlap, and switching the start line in
// Settings moves the listing and the map at once, both ways (screenshots kept).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');

const ins = (mnemonic, addressingMode, rawOperand, operand) => [mnemonic, { addressingMode, rawOperand, operand, category: 'Adatmozgas' }];
// prints "HELLO C64": the text lies behind 15 bytes of code, at $081C when built behind the start line
const PROGRAM = [
  ['ORG', { isOrgMacro: true, orgAddress: '0801', category: 'Szerkezet' }],
  ins('LDX', 'immediate', '00', '#$00'),
  ['LABEL', { isLabel: true, labelName: 'loop', category: 'Szerkezet' }],
  ins('LDA', 'absoluteX', 'msg', 'msg,X'),
  ins('BEQ', 'relative', 'done', 'done'),
  ins('JSR', 'absolute', 'FFD2', '$FFD2'),
  ins('INX', 'implied', '', ''),
  ins('JMP', 'absolute', 'loop', 'loop'),
  ['LABEL', { isLabel: true, labelName: 'done', category: 'Szerkezet' }],
  ins('RTS', 'implied', '', ''),
  ['LABEL', { isLabel: true, labelName: 'msg', category: 'Szerkezet' }],
  ['BYTE', { isByteMacro: true, rawOperand: '48,45,4C,4C,4F,20,43,36,34,00', operand: '48,45,4C,4C,4F,20,43,36,34,00', category: 'Makrok' }],
  // the "O" of the built text
  ['RAWBYTES', { isRawBytesMacro: true, rawOperand: '3F', rawBytesAddress: '0820', category: 'Makrok' }],
];

const usedRanges = 'return [...document.querySelectorAll("#memory-map .memory-used")].map((e) => e.textContent)';
const listing = 'return document.getElementById("asm-output").textContent';
const badge = 'const b = document.getElementById("memory-overlap-badge"); return b.hidden ? "" : b.textContent';

async function openSettings(driver) {
  await driver.click('#control-menu-trigger');
  await driver.waitFor('return document.getElementById("control-menu").open');
  await driver.click('#hardware-settings-btn');
  await driver.waitFor('return document.getElementById("hardware-settings-dialog").open');
}

let driver = null;
after(() => home.remove());
before(async () => {
  mkdirSync(artifacts, { recursive: true });
  driver = await Driver.start({ env: home.env });
  await driver.openReady();
});
after(async () => {
  await driver?.stop();
  assert.deepEqual(driver?.consoleErrors() ?? [], []);
});

test('the memory map and its overlap badge name the addresses of the program file, behind the start line', async () => {
  await driver.loadProgram(PROGRAM);
  await driver.click('.view-mode-tab[data-mode="asm"]');
  await driver.exec('document.getElementById("global-memory-details").open = true; return true');
  await driver.nextFrames();
  // the start line at $0801, the code and text behind it at $080D-$0825
  assert.deepEqual(await driver.exec(usedRanges), ['Used range: $0801 - $0825 (37 byte)']);
  assert.equal(await driver.exec(badge), '⚠ 1 overlap found');
  assert.match(await driver.exec('return document.querySelector(".memory-overlap-parties").textContent'), /^Code \$080D–\$0825 ↔ RAWBYTES 3F -> \$0820$/);
  assert.match(await driver.exec(listing), /\* = \$080D.*msg: {2}; \$081C/s);
  writeFileSync(join(artifacts, 'memory-map-start-line.png'), await driver.screenshot());
});

test('switching the start line in Settings moves the listing and the memory map at once, both ways', async () => {
  await driver.loadProgram(PROGRAM);
  await driver.click('.view-mode-tab[data-mode="asm"]');
  await driver.exec('document.getElementById("global-memory-details").open = true; return true');
  await driver.nextFrames();
  // the start line off: the program moves to $C000, its first line names where
  await openSettings(driver);
  await driver.click('#basic-sys-toggle');
  await driver.nextFrames();
  assert.match(await driver.exec(listing), /^001 \| \* = \$C000.*msg: {2}; \$C00F/s);
  assert.deepEqual(await driver.exec(usedRanges), ['Used range: $0820 - $0820 (1 byte)', 'Used range: $C000 - $C018 (25 byte)']);
  assert.equal(await driver.exec(badge), '');
  await driver.click('#hardware-settings-close');
  writeFileSync(join(artifacts, 'memory-map-start-line-off.png'), await driver.screenshot());
  // and back
  await openSettings(driver);
  await driver.click('#basic-sys-toggle');
  await driver.click('#hardware-settings-close');
  assert.match(await driver.exec(listing), /^001 \| \* = \$080D.*msg: {2}; \$081C/s);
  assert.equal(await driver.exec(badge), '⚠ 1 overlap found');
  writeFileSync(join(artifacts, 'memory-map-start-line-on-again.png'), await driver.screenshot());
});
