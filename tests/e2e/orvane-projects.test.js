// Orvane sources saved and grouped in a project in the real window, by keys,
// pointer and scripted file dialogs: a source saved, closed and reopened; a
// project of two saved and reopened with its start-up member only; and a
// closed project's subroutines gone from the symbol list. Screenshots are
// kept beside the executable.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Driver } from './webdriver.js';
import { testHome, keys, chord, replaceSource, shooter, closeProject } from './orvane-window.js';

const shot = shooter('orvane-projects');

test('a source saved, closed and reopened; a project of two saved, reopened with its start-up member only', { timeout: 180000 }, async () => {
  const home = testHome();
  const folder = join(home.root, 'game');
  mkdirSync(folder, { recursive: true });
  const a = join(folder, 'a.nq');
  const b = join(folder, 'b.nq');
  const proj = join(folder, 'game.proj');
  const B_TEXT = 'print "B"\r\nprint "two"\n';
  writeFileSync(b, B_TEXT);
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([
    { choose: a }, // save
    { choose: a }, // reopened
    { choose: a }, // project members
    { choose: b },
    { choose: proj }, // the project's file
    { choose: proj }, // opened again
    { cancel: true }, // Ctrl+S in block mode
  ]));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
  const tabNames = 'return [...document.querySelectorAll("#tab-strip .tab-name")].map((n) => n.textContent)';
  const activeTab = 'return document.querySelector(".tab-item--active .tab-name").textContent';
  try {
    await driver.openReady();
    await driver.click('#nq-mode-tb-btn');
    await driver.click('#nq-editor');
    await replaceSource(driver, 'print "A"');
    await driver.pointerClick('#nq-save-btn');
    await driver.waitFor('return document.getElementById("nq-status").textContent === "Saved ✓"');
    assert.equal(readFileSync(a, 'utf8'), 'print "A"');
    assert.equal(await driver.exec(activeTab), 'a.nq');

    // a tab saved and unchanged since closes without a question
    await driver.pointerClick('.tab-item--active .tab-close');
    await driver.waitFor(`return !(function () { ${tabNames} })().includes("a.nq")`);
    assert.equal(await driver.exec('return document.getElementById("app-confirm-dialog").open'), false);
    await driver.pointerClick('#nq-open-btn');
    await driver.waitFor('return document.getElementById("nq-editor").value === \'print "A"\'');
    assert.equal(await driver.exec(activeTab), 'a.nq');
    await shot(driver, 'reopened');

    // the project: both sources, the second starred, saved
    if (await driver.exec('return document.getElementById("nq-project-view").hidden')) await driver.pointerClick('#nq-project-btn');
    await driver.pointerClick('#nq-project-add-btn');
    await driver.waitFor('return document.querySelectorAll("#nq-project-files .nq-project-file").length === 1');
    await driver.pointerClick('#nq-project-add-btn');
    await driver.waitFor('return document.querySelectorAll("#nq-project-files .nq-project-file").length === 2');
    // the field reads a CR LF line end as one line feed
    assert.equal(await driver.exec('return document.getElementById("nq-editor").value'), 'print "B"\nprint "two"\n');
    await driver.pointerClick('#nq-project-files .nq-project-file:nth-of-type(3) .expert-project-star');
    await driver.pointerClick('#nq-project-save-btn');
    await driver.waitFor('return document.getElementById("nq-status").textContent === "Project saved ✓"');
    assert.equal(readFileSync(proj, 'utf8'), JSON.stringify({
      app: 'orvane', name: 'game', files: [{ type: 'file', name: 'a.nq', path: 'a.nq' }, { type: 'file', name: 'b.nq', path: 'b.nq' }],
      startupFile: 'b.nq',
    }, null, 2));
    await shot(driver, 'project');

    // closed, then opened again: only the start-up member opens
    // every tab with a file asks once
    await closeProject(driver);
    assert.deepEqual((await driver.exec(tabNames)).filter((n) => n.endsWith('.nq')), []);
    if (await driver.exec('return document.getElementById("nq-project-view").hidden')) await driver.pointerClick('#nq-project-btn');
    await driver.pointerClick('#nq-project-open-btn');
    await driver.waitFor('return document.getElementById("nq-project-name").textContent === "game"');
    await driver.waitFor(`return (function () { ${activeTab} })() === "b.nq"`);
    assert.deepEqual((await driver.exec(tabNames)).filter((n) => n.endsWith('.nq')), ['b.nq']);
    assert.equal(await driver.exec('return document.querySelector("#nq-project-files .is-startup .expert-project-file-name").textContent'), 'b.nq');
    await shot(driver, 'project-reopened');

    // Ctrl+S in the block editor on that tab leaves the source as it was
    await driver.pointerClick('#nq-mode-tb-btn');
    await driver.waitFor('return document.getElementById("nq-panel").hidden');
    await keys(driver, chord('s'));
    await driver.nextFrames();
    assert.equal(readFileSync(b, 'utf8'), B_TEXT);
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});

test('a closed project leaves none of its subroutines in the symbol list', { timeout: 180000 }, async () => {
  const home = testHome();
  const folder = join(home.root, 'game');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'main.nq'), 'label start\nsub draw()\n  print "X"\nend\ncall draw()\n');
  const proj = join(folder, 'game.proj');
  writeFileSync(proj, JSON.stringify({ app: 'orvane', name: 'game', files: [{ type: 'file', name: 'main.nq', path: 'main.nq' }], startupFile: 'main.nq' }));
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([{ choose: proj }]));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
  const symbols = 'return [...document.querySelectorAll("#nq-project-symbols .nq-symbol")].map((s) => s.textContent)';
  try {
    await driver.openReady();
    await driver.click('#nq-mode-tb-btn');
    if (await driver.exec('return document.getElementById("nq-project-view").hidden')) await driver.pointerClick('#nq-project-btn');
    await driver.pointerClick('#nq-project-open-btn');
    await driver.waitFor('return document.getElementById("nq-project-name").textContent === "game"');
    await driver.waitFor(`return (function () { ${symbols} })().join() === "start,draw"`);

    await closeProject(driver);
    // the panel shown again lists what the source now in the editor declares
    await driver.pointerClick('#nq-project-btn');
    await driver.waitFor('return !document.getElementById("nq-project-view").hidden');
    await driver.nextFrames();
    const source = await driver.exec('return document.getElementById("nq-editor").value');
    assert.doesNotMatch(source, /sub draw/);
    assert.deepEqual(await driver.exec(symbols), []);
    await shot(driver, 'project-closed-symbols');
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});
