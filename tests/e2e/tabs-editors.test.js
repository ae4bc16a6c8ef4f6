// Tabs shown in different editors in the real window: leaving a tab in the
// text editor for one in the block editor leaves each tab its own program and
// undo steps (also for saved files, which Save must not overwrite with the
// other tab's program), and a text tab's typed lines count as unsaved work
// from the first keystroke (its close and Exit ask about it).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';
import {
  K, shot, tabStrip, shownEditor, shownBlocks, shownText, typeAtEnd, addFromPalette, tabItem, clickTab, activeTabId,
  confirmOpen, exitOpen, exitMessage,
} from './tabs-session.js';

const home = makeTestHome();
const work = join(home.root, 'work');
const block = (mnemonic, fields = {}) => ({ mnemonic, addressingMode: 'implied', rawOperand: '', operand: '', ...fields });
const org = block('ORG', { isOrgMacro: true, orgAddress: 'C000' });
const BLINK = [org, block('INC', { addressingMode: 'absolute', rawOperand: 'D020', operand: '$D020' }), block('RTS')];
const RASTER = [org, ...Array.from({ length: 29 }, (_, i) => block(['INX', 'DEX', 'NOP'][i % 3])), block('RTS')];
const programFile = (program) => JSON.stringify({ app: 'c64-quorvel', version: 1, program: program.map((b, i) => ({ id: `b${i}`, ...b })) });
const savedBlocks = (path) => JSON.parse(readFileSync(path, 'utf8')).program.map((b) => [b.mnemonic, b.rawOperand ?? '']);

let driver;
before(async () => {
  mkdirSync(work, { recursive: true });
  writeFileSync(join(work, 'blink.json'), programFile(BLINK));
  writeFileSync(join(work, 'raster.json'), programFile(RASTER));
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([{ choose: join(work, 'blink.json') }, { choose: join(work, 'raster.json') }]));
  driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
  await driver.openReady();
});
after(async () => {
  await driver?.stop();
  home.remove();
  assert.deepEqual(driver?.consoleErrors() ?? [], []);
});

async function newTab() {
  const before = (await tabStrip(driver)).length;
  await driver.click('#tab-new-btn');
  await driver.waitFor(`return document.querySelectorAll('#tab-strip .tab-item').length === ${before + 1}`);
  return activeTabId(driver);
}

test('a block tab left for a typed text tab and back keeps its own blocks and undo steps', async () => {
  const a = await activeTabId(driver);
  await addFromPalette(driver, 'INX');
  await addFromPalette(driver, 'DEX');
  const blocksA = await shownBlocks(driver);
  assert.deepEqual(blocksA.map((line) => line.split(' ')[0]), ['ORG', 'INX', 'DEX']);

  const b = await newTab();
  await driver.click('#expert-mode-tb-btn');
  assert.equal(await shownEditor(driver), 'expert');
  await typeAtEnd(driver, `${K.enter}    lda #2`);
  const textB = await shownText(driver);
  assert.match(textB, /lda #2$/);

  // at once, before the text is read into blocks
  await clickTab(driver, a);
  assert.equal(await shownEditor(driver), 'block');
  assert.deepEqual(await shownBlocks(driver), blocksA);
  await shot(driver, 'tabs-editors-1-block-tab-kept');
  // the last block added before the switch is the step undone
  await driver.click('#undo-action');
  assert.deepEqual(await shownBlocks(driver), blocksA.slice(0, 2));

  await clickTab(driver, b);
  assert.equal(await shownEditor(driver), 'expert');
  assert.equal(await shownText(driver), textB);
  // the typing is the text tab's own last step
  await driver.click('#undo-action');
  assert.doesNotMatch(await shownText(driver), /lda #2$/);
  await clickTab(driver, a);
  assert.deepEqual(await shownBlocks(driver), blocksA.slice(0, 2));
});

test('a saved tab visited from a tab in the text editor stays clean, and Save writes its own program', async () => {
  await newTab();
  await driver.menuEntry('#load-project');
  await driver.waitFor('return document.querySelector(".tab-item--active .tab-name").textContent === "blink.json"');
  const blink = await activeTabId(driver);
  const blinkBlocks = await shownBlocks(driver);
  assert.equal(blinkBlocks.length, 3);
  await newTab();
  await driver.menuEntry('#load-project');
  await driver.waitFor('return document.querySelector(".tab-item--active .tab-name").textContent === "raster.json"');
  await driver.click('#expert-mode-tb-btn');
  const rasterText = await shownText(driver);

  await clickTab(driver, blink);
  assert.deepEqual(await shownBlocks(driver), blinkBlocks);
  const shown = (await tabStrip(driver)).find((tab) => tab.id === blink);
  assert.equal(shown.marked, false, 'nothing was changed in blink.json');
  await shot(driver, 'tabs-editors-2-saved-tab-kept');
  const blinkFile = join(work, 'blink.json');
  const before = readFileSync(blinkFile, 'utf8');
  await driver.countAnswers('saveProject');
  await driver.menuEntry('#save-project');
  // the file is written anew, in the app's own layout, and the tab shows the host's answer
  await driver.waitAnswers('saveProject');
  assert.notEqual(readFileSync(blinkFile, 'utf8'), before, 'Save wrote blink.json');
  assert.deepEqual(savedBlocks(blinkFile), BLINK.map((b) => [b.mnemonic, b.rawOperand]));
  assert.equal((await tabStrip(driver)).find((tab) => tab.id === blink).marked, false);

  await clickTab(driver, (await tabStrip(driver)).find((tab) => tab.name === 'raster.json').id);
  assert.equal(await shownText(driver), rasterText);
});

test('a text tab asks before it closes from its first typed line on, and Exit names it', async () => {
  // the first tab is shown in the block editor
  const blockTab = (await tabStrip(driver))[0].id;
  const text = await newTab();
  const name = (await tabStrip(driver)).find((tab) => tab.id === text).name;
  if (await shownEditor(driver) !== 'expert') await driver.click('#expert-mode-tb-btn');
  await typeAtEnd(driver, `${K.enter}    inx`);
  // closed at once, before the text is read into blocks
  await driver.click(`${tabItem(text)} .tab-close`);
  await driver.waitFor(confirmOpen, 5000);
  await shot(driver, 'tabs-editors-3-close-question');
  await driver.click('#app-confirm-no');
  assert.ok((await tabStrip(driver)).some((tab) => tab.id === text), 'the text tab stays');
  assert.match(await shownText(driver), /inx$/);

  // left at once for a block tab: the Exit question names it
  await typeAtEnd(driver, `${K.enter}    iny`);
  await clickTab(driver, blockTab);
  await driver.menuEntry('#exit-app');
  await driver.waitFor(exitOpen, 5000);
  assert.match(await driver.exec(exitMessage), new RegExp(`"${name}"`));
  await shot(driver, 'tabs-editors-4-exit-question');
  await driver.click('#app-exit-cancel');
  assert.equal(await driver.exec(exitOpen), false);

  await clickTab(driver, text);
  assert.match(await shownText(driver), /inx\n\s*iny$/);
  await driver.click(`${tabItem(text)} .tab-close`);
  await driver.waitFor(confirmOpen, 5000);
  await driver.click('#app-confirm-yes');
  await driver.waitFor(`return !document.querySelector('${tabItem(text)}')`);
});
