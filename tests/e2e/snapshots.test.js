// Snapshots in the real window: an edit of an untitled document is kept in
// its snapshot file in the configuration folder 2.5 s later, the dialog lists
// it, and restoring it brings the document back.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');

// An edit as the block editor makes it: the field changes and the tab hears of it.
const edit = (operand) => `const done = arguments[arguments.length - 1];
  import('./js/shell/hooks.js').then(({ call }) => { call('updateProgramBlock', 1, 'rawOperand', ${JSON.stringify(operand)}); done(true); });`;
const OPERAND = 'return import("./js/model/state.js").then(({ doc }) => doc.program[1].rawOperand)';

test('an automatic snapshot appears 2.5 s after an edit and restores the document', async (t) => {
  const driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
    const answer = await driver.exec(`return window.electronAPI.getProjectSnapshotPath('', 'probe').then(() => 'ok', (e) => String(e))`);
    if (answer !== 'ok') {
      t.skip(`the host has no snapshot path yet (${answer})`);
      return;
    }
    await driver.loadProgram([['ORG', { isOrgMacro: true, orgAddress: 'C000' }],
      ['LDA', { addressingMode: 'immediate', rawOperand: '01', operand: '#$01' }], ['RTS', {}]]);
    await driver.execAsync(edit('05'));
    const files = () => (existsSync(home.configDir) ? readdirSync(home.configDir).filter((f) => f.endsWith('.snapshots.json')) : []);
    const started = Date.now();
    while (files().length === 0 && Date.now() - started < 10000) await new Promise((r) => setTimeout(r, 100));
    const [file] = files();
    assert.ok(file, 'a snapshot file in the configuration folder');
    assert.match(file, /^tab-[0-9a-f-]{36}\.snapshots\.json$/);
    // the file is the list's index; each snapshot lies in a file of its own in the folder beside it
    const index = JSON.parse(readFileSync(join(home.configDir, file), 'utf8')).snapshots;
    const newest = JSON.parse(readFileSync(join(home.configDir, file.replace(/\.json$/, ''), index[0].file), 'utf8'));
    assert.deepEqual([index.length, newest.kind, newest.payload.program[1].rawOperand], [1, 'auto', '05']);

    await driver.execAsync(edit('09'));
    assert.equal(await driver.exec(OPERAND), '09');
    await driver.waitFor('return !document.getElementById("control-menu").open');
    await driver.click('#control-menu-trigger');
    await driver.click('#snapshot-history');
    await driver.waitFor('return document.querySelectorAll("#project-snapshot-list .project-snapshot-entry").length >= 1');
    mkdirSync(artifacts, { recursive: true });
    writeFileSync(join(artifacts, 'snapshots-dialog.png'), await driver.screenshot());
    // the newest entry is listed first; it may already hold the second edit, so the oldest one is restored
    const rows = await driver.exec('return document.querySelectorAll("#project-snapshot-list .project-snapshot-entry").length');
    await driver.click(`#project-snapshot-list .project-snapshot-entry:nth-child(${rows}) button`);
    await driver.waitFor('return document.getElementById("app-confirm-dialog").open');
    await driver.click('#app-confirm-yes');
    await driver.waitFor(`return import("./js/model/state.js").then(({ doc }) => doc.program[1]?.rawOperand === '05')`);
    assert.equal(await driver.exec('return document.getElementById("emulator-status").textContent'), 'Snapshot restored');
  } finally {
    await driver.stop();
  }
});
