// Unsaved Orvane work in the real window: a typed source left for the block
// editor, the main menu's New over a typed source, and a project changed by
// adding a member are all asked about when the window's close button is
// pressed, and "save" writes the project before the app ends.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// the app writes its files before it ends (a new project twice: its members' paths are made
// relative to where it was put): read `path` once the app's window `title` is gone (15 s at most)
async function written(path, title) {
  const shown = () => spawnSync(process.env.XWIN_BIN, ['id', title], { encoding: 'utf8' }).status === 0;
  assert.ok(shown() || existsSync(path), `the window "${title}" or the file ${path}`);
  for (let waited = 0; waited < 15000 && shown(); waited += 100) await sleep(100);
  return readFileSync(path, 'utf8');
}
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

const exitOpen = 'return document.getElementById("app-exit-dialog").open';
const exitMessage = 'return document.getElementById("app-exit-message").textContent';
const source = 'return document.getElementById("nq-editor").value';
const tabNames = 'return [...document.querySelectorAll("#tab-strip .tab-name")].map((n) => n.textContent)';

async function shot(driver, name) {
  mkdirSync(artifacts, { recursive: true });
  await driver.nextFrames();
  writeFileSync(join(artifacts, `orvane-unsaved-${name}.png`), await driver.screenshot());
}

// the window's close button, as a window manager presses it
function closeWindow(title) {
  const r = spawnSync(process.env.XWIN_BIN, ['close', title], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
}

// clicks into the source and types `text` there key by key
async function typeInSource(driver, text) {
  const field = await driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: '#nq-editor' });
  await driver.request('POST', driver.sessionPath(`/element/${field[ELEMENT]}/click`), {});
  const keys = [...text].flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }]);
  await driver.request('POST', driver.sessionPath('/actions'), { actions: [{ type: 'key', id: 'keyboard', actions: keys }] });
  await driver.nextFrames();
}

// types `text` into a new source, shows the block editor and presses the close button; returns the source
async function typeLeaveAndClose(driver, text) {
  await driver.click('#nq-mode-tb-btn');
  await typeInSource(driver, text);
  const typed = await driver.exec(source);
  assert.ok(typed.endsWith(text), typed);
  await driver.click('#nq-mode-tb-btn');
  assert.equal(await driver.exec('return document.body.classList.contains("nq-mode")'), false);
  closeWindow('C64 Quorvel');
  await driver.waitFor(exitOpen, 15000);
  assert.equal(await driver.exec(exitMessage), 'Unsaved changes: "Untitled 1". Save them before closing?');
  return typed;
}

test('typed Orvane sources and a changed Orvane project are never dropped without a question', async () => {
  const work = join(home.root, 'work');
  mkdirSync(work, { recursive: true });
  const lib = join(work, 'lib.nq');
  writeFileSync(lib, 'print 2\n');
  const proj = join(work, 'game.proj');
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([
    { choose: lib }, // Add file to project
    { choose: proj }, // the save on closing: the new project's file
  ]));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
  let ended = false;
  try {
    await driver.openReady();
    // 1. the typed source stays with its tab when the block editor is shown: the close button asks
    const typed = await typeLeaveAndClose(driver, 'print 1');
    await shot(driver, '1-source-behind-blocks');
    await driver.click('#app-exit-cancel');
    await driver.waitFor(`return !${exitOpen.slice('return '.length)}`);
    await driver.click('#nq-mode-tb-btn');
    assert.equal(await driver.exec(source), typed);

    // 2. New empties the source it asked about, so no typed text is left counted as saved
    await driver.menuEntry('#clear-program');
    await driver.waitFor('return document.getElementById("new-program-dialog").open');
    await driver.click('#new-program-confirm');
    assert.equal(await driver.exec(source), '');
    assert.deepEqual(await driver.exec(tabNames), ['Untitled 1']);

    // 3. a member added to a project makes a new, unsaved project: marked, asked about, saved on "save"
    await driver.click('#nq-project-add-btn');
    await driver.waitFor('return document.querySelector(".tab-item--active .tab-name").textContent === "lib.nq"');
    assert.equal(await driver.exec('return !!document.querySelector("#nq-project-name .expert-project-modified")'), true);
    await shot(driver, '2-project-marked');
    closeWindow('C64 Quorvel - lib.nq');
    await driver.waitFor(exitOpen, 15000);
    assert.equal(await driver.exec(exitMessage), 'Unsaved changes: "New Orvane project". Save them before closing?');
    await shot(driver, '3-project-question');
    await driver.click('#app-exit-save').catch(() => {});
    ended = true;
    const saved = JSON.parse(await written(proj, 'C64 Quorvel - lib.nq'));
    assert.deepEqual(saved.files.map((f) => f.path), ['lib.nq']);
  } finally {
    await driver.stop();
  }
  assert.ok(ended);
});

test('a source typed and left for the block editor is written by "save" on closing, in its own file', async () => {
  // a home of its own: the first test left the Orvane editor as the one shown at start-up
  const fresh = makeTestHome();
  after(() => fresh.remove());
  const target = join(fresh.root, 'typed.nq');
  const dialogs = join(fresh.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([{ choose: target }]));
  const driver = await Driver.start({ env: fresh.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
  let ended = false;
  try {
    await driver.openReady();
    const typed = await typeLeaveAndClose(driver, 'print 7');
    await shot(driver, '4-source-save-question');
    await driver.click('#app-exit-save').catch(() => {});
    ended = true;
    assert.equal(await written(target, 'C64 Quorvel'), typed);
  } finally {
    await driver.stop();
  }
  assert.ok(ended);
});
