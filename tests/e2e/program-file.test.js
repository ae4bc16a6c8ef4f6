// A program's way through a file in the real window, with the file dialogs
// scripted: build it, save, edit, undo, redo, save again, close the tab and
// open the file: the same blocks come back in a clean tab named after the
// file, and saving the loaded document writes the same bytes again. A
// program switched into the Orvane editor keeps its file out of the Orvane
// save.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync, existsSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { makeTestHome, shareOneApp } from './webdriver.js';

// The cases share one app, its working folder the first case's; the file dialogs answer in the
// order the cases ask. The menu's Save as in the Orvane editor asks for the copy's file.
const home = makeTestHome();
const out = join(home.root, 'out');
const work = join(home.root, 'mixed');
const file = join(out, 'demo.json');
const mixed = Object.fromEntries(['lib.nq', 'game.json', 'game.nq', 'tool.json', 'tool.nq', 'orig.nq', 'copy.nq']
  .map((name) => [name, join(work, name)]));
mkdirSync(out, { recursive: true });
mkdirSync(work, { recursive: true });
mkdirSync(home.configDir, { recursive: true });
writeFileSync(join(home.configDir, 'config.json'), JSON.stringify({ workingFolder: out }));
const dialogs = join(home.root, 'dialogs.json');
writeFileSync(dialogs, JSON.stringify([file, file, file, mixed['lib.nq'], mixed['game.json'], mixed['game.nq'], mixed['tool.json'], mixed['tool.nq'],
  mixed['orig.nq'], mixed['copy.nq']].map((choose) => ({ choose }))));
const app = shareOneApp(home, { QUORVEL_TEST_DIALOGS: dialogs });

async function menuEntry(driver, css) {
  await driver.waitFor('return !document.getElementById("control-menu").open');
  await driver.click('#control-menu-trigger');
  await driver.waitFor('return document.getElementById("control-menu").open');
  await driver.click(css);
}
const statusIs = (text) => `return document.getElementById("emulator-status").textContent === ${JSON.stringify(text)}`;

const PROGRAM = [
  ['ORG', { isOrgMacro: true, orgAddress: '0801' }],
  ['LDA', { addressingMode: 'immediate', rawOperand: '01', operand: '#$01', comment: 'Grüße ✓' }],
  ['STA', { addressingMode: 'absolute', rawOperand: 'D020', operand: '$D020' }],
  ['RTS', {}],
];

// The live program as the blocks' kinds and operands, and the tab's state.
const DOCUMENT = `const done = arguments[arguments.length - 1];
  Promise.all([import('./js/model/state.js'), import('./js/docs/tabs.js')]).then(([{ doc }, tabs]) => {
    const tab = tabs._getActiveTab();
    done({ blocks: doc.program.map((b) => [b.mnemonic, b.rawOperand, b.comment ?? '']), name: tab.name, dirty: tab.dirty,
      tabs: tabs.tabsState.tabs.length, undo: document.getElementById('undo-action').disabled,
      redo: document.getElementById('redo-action').disabled });
  });`;

// An edit as the block editor makes it: the field changes and the tab hears of it.
const EDIT = `const done = arguments[arguments.length - 1];
  import('./js/shell/hooks.js').then(({ call }) => { call('updateProgramBlock', 1, 'rawOperand', '07'); done(true); });`;

test('save, edit, undo, redo, save, close and open give back the same program', async () => {
  const { driver } = app;
  await driver.loadProgram(PROGRAM);
  await driver.exec('return import("./js/shell/hooks.js").then(({ call }) => call("markTabDirty"))');

  await menuEntry(driver, '#save-project');
  await driver.waitFor(statusIs(`Program saved: ${file}`));
  const first = readFileSync(file, 'utf8');
  assert.ok(first.startsWith('{\n  "app": "c64-quorvel",\n  "d64": {'));
  assert.ok(first.endsWith('\n  "version": 1\n}'));

  await driver.execAsync(EDIT);
  await driver.waitFor('return !document.getElementById("undo-action").disabled');
  const edited = await driver.execAsync(DOCUMENT);
  assert.equal(edited.blocks[1][1], '07');
  assert.equal(edited.dirty, true);
  await driver.click('#undo-action');
  assert.equal((await driver.execAsync(DOCUMENT)).blocks[1][1], '01');
  await driver.click('#redo-action');
  const redone = await driver.execAsync(DOCUMENT);
  assert.deepEqual(redone.blocks, edited.blocks);

  await menuEntry(driver, '#save-project'); // the tab's file: no dialog
  await driver.waitFor(`return document.querySelector('.tab-item--active .tab-dirty-dot') === null`);
  const second = readFileSync(file, 'utf8');
  assert.notEqual(second, first);
  // beside the document: the file (and its snapshots' index and folder, once written), and no temporary file
  assert.deepEqual(readdirSync(out).filter((n) => n !== 'demo.snapshots.json' && n !== 'demo.snapshots'), ['demo.json'], 'no temporary file stays behind');

  await driver.waitFor('return !document.getElementById("control-menu").open');
  await driver.nextFrames();
  // the tab was just saved: closing it asks nothing, since nothing would be lost
  await driver.pointerClick('.tab-item--active .tab-close');
  await driver.waitFor('return !document.querySelector(".tab-item--active .tab-name").textContent.includes("demo")');
  assert.equal(await driver.exec('return document.getElementById("app-confirm-dialog").open'), false);
  assert.deepEqual((await driver.execAsync(DOCUMENT)).blocks.map((b) => b[0]), ['ORG']);

  await menuEntry(driver, '#load-project');
  await driver.waitFor(statusIs(`Program loaded: ${file}`));
  const loaded = await driver.execAsync(DOCUMENT);
  assert.deepEqual(loaded.blocks, redone.blocks);
  assert.deepEqual([loaded.name, loaded.dirty, loaded.tabs, loaded.undo, loaded.redo], ['demo.json', false, 1, true, true]);
  const xwin = spawnSync(process.env.XWIN_BIN, ['wait', 'C64 Quorvel - demo.json', '30'], { encoding: 'utf8' });
  assert.equal(xwin.status, 0, xwin.stderr);

  await menuEntry(driver, '#save-project');
  await driver.waitFor(statusIs(`Program saved: ${file}`));
  assert.equal(readFileSync(file, 'utf8'), second, 'saving the loaded document writes the same bytes');
  assert.ok(existsSync(file));

  // the file opened again from a new tab: its tab is shown, and no second tab holds it to save over it
  const tabNames = 'return [...document.querySelectorAll("#tab-strip .tab-item .tab-name")].map((n) => n.textContent)';
  await driver.click('#tab-new-btn');
  await driver.waitFor('return document.querySelectorAll("#tab-strip .tab-item").length === 2');
  await menuEntry(driver, '#load-project');
  await driver.waitFor('return document.querySelector("#tab-strip .tab-item--active") === document.querySelector("#tab-strip .tab-item")');
  const names = await driver.exec(tabNames);
  assert.equal(names.filter((n) => n.includes('demo')).length, 1, `one tab holds the file: ${names}`);
  assert.deepEqual((await driver.execAsync(DOCUMENT)).blocks, redone.blocks);
  // the empty tab closed again, as the cases below expect one tab
  await driver.exec('document.querySelectorAll("#tab-strip .tab-item")[1].click(); return true');
  await driver.waitFor('return document.querySelectorAll("#tab-strip .tab-item")[1].classList.contains("tab-item--active")');
  await driver.nextFrames();
  await driver.pointerClick('.tab-item--active .tab-close');
  await driver.waitFor('return document.querySelectorAll("#tab-strip .tab-item").length === 1');
  assert.deepEqual(driver.consoleErrors(), []);
});

const activeTab = 'return document.querySelector(".tab-item--active .tab-name").textContent';
const tabFor = (name) => `[...document.querySelectorAll("#tab-strip .tab-item")].find((t) => t.querySelector(".tab-name").textContent === ${JSON.stringify(name)})`;

async function clickTab(driver, name) {
  await driver.exec(`${tabFor(name)}.click(); return true;`);
  await driver.waitFor(`${activeTab} === ${JSON.stringify(name)}`);
}

async function toggleOrvane(driver, on) {
  await driver.click('#nq-mode-tb-btn');
  await driver.waitFor(`return document.body.classList.contains("nq-mode") === ${on}`);
}

// Opens a program file in a new block tab.
async function openProgram(driver, name) {
  await driver.click('#tab-new-btn');
  await menuEntry(driver, '#load-project');
  await driver.waitFor(`${activeTab} === ${JSON.stringify(name)}`);
}

test('an Orvane save from a program switched into the Orvane editor asks for a source file and leaves every other file alone', async () => {
  const file = (name, text) => {
    writeFileSync(join(work, name), text);
    return join(work, name);
  };
  const program = JSON.stringify({ app: 'c64-quorvel', version: 1, program: [
    { id: 'o', mnemonic: 'ORG', isOrgMacro: true, orgAddress: 'C000', addressingMode: 'implied' },
    { id: 'r', mnemonic: 'RTS', addressingMode: 'implied', rawOperand: '', operand: '' },
  ] });
  const LIB = 'var a = 1\nprint a\n';
  const lib = file('lib.nq', LIB);
  const game = file('game.json', program);
  const tool = file('tool.json', program);
  const gameSource = mixed['game.nq'];
  const toolSource = mixed['tool.nq'];
  // a new untouched tab, as a fresh start shows
  const { driver } = app;
  await driver.click('#tab-new-btn');
  await toggleOrvane(driver, true);
  await driver.click('#nq-open-btn');
  await driver.waitFor(`${activeTab} === "lib.nq"`);
  await toggleOrvane(driver, false);

  // switched into the Orvane editor right after lib.nq was shown: Save asks, and lib.nq stays as it is
  await openProgram(driver, 'game.json');
  await toggleOrvane(driver, true);
  await driver.type('#nq-editor', 'print "GAME"');
  await driver.click('#nq-save-btn');
  await driver.waitFor(`${activeTab} === "game.nq"`);
  assert.equal(readFileSync(gameSource, 'utf8'), 'print "GAME"');
  await toggleOrvane(driver, false);

  // a program tab left in the Orvane editor and shown again: Save asks, and its program file stays as it is
  await openProgram(driver, 'tool.json');
  await toggleOrvane(driver, true);
  await clickTab(driver, 'lib.nq');
  await clickTab(driver, 'tool.json');
  await driver.type('#nq-editor', 'print "TOOL"');
  await driver.click('#nq-save-btn');
  await driver.waitFor(`${activeTab} === "tool.nq"`);
  assert.equal(readFileSync(toolSource, 'utf8'), 'print "TOOL"');

  const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
  mkdirSync(artifacts, { recursive: true });
  await driver.nextFrames();
  writeFileSync(join(artifacts, 'program-file-orvane-save.png'), await driver.screenshot());
  assert.equal(readFileSync(lib, 'utf8'), LIB);
  assert.equal(readFileSync(game, 'utf8'), program);
  assert.equal(readFileSync(tool, 'utf8'), program);
  assert.deepEqual(driver.consoleErrors(), []);
});

test('Save as of the menu in the Orvane editor asks for a new file and leaves the opened one as it was', async () => {
  const ORIGINAL = 'print "ORIGINAL"\n';
  writeFileSync(mixed['orig.nq'], ORIGINAL);
  const { driver } = app;
  await driver.click('#tab-new-btn');
  await driver.click('#nq-open-btn');
  await driver.waitFor(`${activeTab} === "orig.nq"`);
  await driver.type('#nq-editor', 'print "CHANGED"');
  await driver.countAnswers('saveNqFile');
  await menuEntry(driver, '#save-project-as');
  await driver.waitAnswers('saveNqFile');
  await driver.waitFor(`${activeTab} === "copy.nq"`);
  assert.equal(readFileSync(mixed['copy.nq'], 'utf8'), 'print "CHANGED"');
  assert.equal(readFileSync(mixed['orig.nq'], 'utf8'), ORIGINAL);
  assert.equal(await driver.exec('return !!document.querySelector(".tab-item--active .tab-dirty-dot")'), false);
  const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
  mkdirSync(artifacts, { recursive: true });
  await driver.nextFrames();
  writeFileSync(join(artifacts, 'program-file-orvane-save-as.png'), await driver.screenshot());
  assert.deepEqual(driver.consoleErrors(), []);
});
