// The block list and the run notices in the real window, as a user meets
// them: the buttons of a card in a list long enough to scroll take a click in
// their middle, a folded card with an error keeps its operand readable, Run
// via D64 says that VICE is running as the PRG run does, and a Save PRG that
// the program's errors refuse says so on the status line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { makeTestHome, shareOneApp } from './webdriver.js';
import { TOOLS, waitForLines } from './fake-launchers.js';

const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const shot = async (driver, name) => writeFileSync(join(artifacts, name), await driver.screenshot());
const c1541 = process.env.C1541_STANDIN ?? resolve(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), '..', 'tests', 'tools', 'vice', 'c1541');

// Both cases share one app, set up for the run case: a stand-in VICE beside the real c1541 as
// the configured emulator, a work folder of its own and a log of every VICE start. The long list
// runs nothing, so it does not see them.
const home = makeTestHome();
const vice = join(home.root, 'vice');
const tmp = join(home.root, 'tmp');
for (const dir of [vice, tmp, home.configDir, artifacts]) mkdirSync(dir, { recursive: true });
symlinkSync(join(TOOLS, 'fake-vice'), join(vice, 'x64sc'));
if (existsSync(c1541)) symlinkSync(c1541, join(vice, 'c1541'));
writeFileSync(join(home.configDir, 'config.json'), JSON.stringify({ vicePath: join(vice, 'x64sc') }));
const viceLog = join(home.root, 'vice.jsonl');
const app = shareOneApp(home, { TMPDIR: tmp, FAKE_VICE_LOG: viceLog });

/** A tab of its own for each case. */
async function freshTab() {
  const { driver } = app;
  await driver.click('#tab-new-btn');
  return driver;
}

const card = (n) => `.asm-block[data-block-id="blk-${n}"]`;
const LOADS = Array.from({ length: 40 }, (_, k) => ['LDA', {
  addressingMode: 'immediate', rawOperand: String(k), operand: `#$${k.toString(16)}`, category: 'Adatmozgas',
}]);

test('a long list: a click in the middle of a card\'s buttons works, a folded card with an error keeps its operand', async () => {
  const driver = await freshTab();
  await driver.loadProgram([
    ['ORG', { isOrgMacro: true, orgAddress: 'C000' }],
    ['BNE', { addressingMode: 'relative', rawOperand: 'far_away_loop', operand: 'far_away_loop', category: 'Ugrasok', collapsed: true }],
    ...LOADS,
    ['RTS', { category: 'Ugrasok' }],
  ]);
  await driver.nextFrames();
  assert.ok(await driver.exec('const l = document.getElementById("program-list"); return l.scrollHeight > l.clientHeight'),
    'the list scrolls');

  // each button of a card, clicked in its middle by the pointer
  const count = 'return document.querySelectorAll("#program-list .asm-block").length';
  const before = await driver.exec(count);
  await driver.pointerClick(`${card(5)} .bp-toggle`);
  await driver.waitFor(`return document.querySelector('${card(5)}').classList.contains('has-breakpoint')`);
  await driver.pointerClick(`${card(6)} .move-up`);
  await driver.waitFor(`return document.querySelector('${card(6)}').previousElementSibling?.dataset.blockId === 'blk-4'`);
  await driver.pointerClick(`${card(7)} .delete`);
  await driver.waitFor(`return !document.querySelector('${card(7)}')`);
  assert.equal(await driver.exec(count), before - 1);
  await shot(driver, 'cards-buttons-clicked.png');

  // the folded branch: its operand stays whole beside the error on its top line
  const folded = await driver.exec(`const c = document.querySelector(arguments[0]);
    const op = c.querySelector('.collapsed-operand');
    const mark = c.querySelector('.block-error-mark');
    return { folded: c.dataset.collapsed, text: op.textContent, whole: op.scrollWidth <= op.clientWidth && op.clientWidth > 0,
      mark: mark.getClientRects().length > 0 && mark.textContent.startsWith('⚠') }`, [card(2)]);
  await shot(driver, 'cards-folded-error.png');
  assert.deepEqual(folded, { folded: 'true', text: 'far_away_loop', whole: true, mark: true });
  assert.deepEqual(driver.consoleErrors(), []);
});

test('Run via D64 says VICE is running; a refused Save PRG says nothing was saved', { skip: !existsSync(c1541) && 'the c1541 stand-in is not built' }, async () => {
  const driver = await freshTab();
  await driver.loadProgram([['ORG', { isOrgMacro: true, orgAddress: 'C000' }], ...LOADS.slice(0, 2), ['RTS', { category: 'Ugrasok' }]]);
  await driver.pointerClick('#run-mode-arrow');
  await driver.waitFor('return !document.getElementById("run-mode-menu").hidden && !document.getElementById("run-mode-menu").classList.contains("menu-opening")');
  await driver.pointerClick('#run-d64-mode');
  await driver.waitFor('return document.getElementById("run-mode-menu").hidden');
  await driver.click('#run-emulator');
  await driver.waitFor('return document.getElementById("d64-export-dialog").open');
  await driver.watchTexts('#vice-toast');
  await driver.click('#d64-export-confirm');
  const [run] = await waitForLines(viceLog, 1);
  if (!run) await shot(driver, 'run-d64-not-started.png');
  assert.ok(run, `VICE was started (the dialog says: ${await driver.exec('return document.getElementById("d64-export-error").textContent')})`);
  const image = run.argv[2].split('/').pop();
  await driver.waitShown('#vice-toast', `▶VICE running — ${image}`);
  await shot(driver, 'run-d64-notice.png');
  await driver.waitFor('return !document.getElementById("work-progress-dialog").open', 15000);

  // a branch to a label nowhere defined: Save PRG opens the error list and saves nothing
  await driver.loadProgram([['ORG', { isOrgMacro: true, orgAddress: 'C000' }],
    ['BNE', { addressingMode: 'relative', rawOperand: 'nowhere', operand: 'nowhere', category: 'Ugrasok' }]]);
  await driver.menuEntry('#save-prg');
  await driver.waitFor('return document.getElementById("compile-error-dialog").open', 15000);
  await driver.pointerClick('#compile-error-ok');
  await driver.waitFor('return !document.getElementById("compile-error-dialog").open');
  assert.equal(await driver.exec('return document.getElementById("emulator-status").textContent'), 'PRG save failed');
  await driver.menuEntry('#hardware-settings-btn');
  await driver.waitFor('return document.getElementById("hardware-settings-dialog").open');
  await driver.nextFrames();
  await shot(driver, 'save-prg-refused-status.png');
  assert.deepEqual(driver.consoleErrors(), []);
});
