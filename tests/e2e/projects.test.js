// Multi-file projects in the real window, with the file dialogs scripted: a
// project is made, filled, starred, saved, closed and opened again; members
// open in tabs; a cancelled "Open project" keeps the tabs; a symbol click
// selects its line in a folded source; a hostile member name stays text.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');

const MAIN = ['* = $C000', '.region Setup', '    lda #0', '    sta $d020', '.endregion', 'loop:', '    jmp loop'].join('\n');
const SPRITES = JSON.stringify({ app: 'c64-quorvel', version: 1, program: [
  { id: 'o', mnemonic: 'ORG', isOrgMacro: true, orgAddress: '2000', addressingMode: 'implied' },
  { id: 'r', mnemonic: 'RTS', addressingMode: 'implied', rawOperand: '', operand: '' },
] });
const HOSTILE = '<img src=x onerror=alert(1)>';

const treeNames = 'return [...document.querySelectorAll("#expert-project-tree .expert-project-file")]'
  + '.map((r) => r.querySelector(".expert-project-file-name").textContent + (r.classList.contains("is-startup") ? " *" : ""))';
const tabNames = 'return [...document.querySelectorAll("#tab-strip .tab-name")].map((n) => n.textContent)';
const activeTab = 'return document.querySelector(".tab-item--active .tab-name").textContent';
const row = (n) => `#expert-project-tree > div:nth-child(${n + 1})`;

async function menuEntry(driver, css) {
  await driver.waitFor('return !document.getElementById("control-menu").open');
  await driver.click('#control-menu-trigger');
  await driver.waitFor('return document.getElementById("control-menu").open');
  await driver.click(css);
}

async function shot(driver, name) {
  mkdirSync(artifacts, { recursive: true });
  await driver.nextFrames();
  writeFileSync(join(artifacts, `projects-${name}.png`), await driver.screenshot());
}

test('a project made, starred, saved, closed and opened again; members, symbols and names in the window', async () => {
  const folder = join(home.root, 'game');
  mkdirSync(join(folder, 'src'), { recursive: true });
  mkdirSync(join(folder, 'gfx'), { recursive: true });
  const main = join(folder, 'src', 'main.asm');
  const sprites = join(folder, 'gfx', 'sprites.json');
  const hostile = join(folder, HOSTILE);
  writeFileSync(main, MAIN);
  writeFileSync(sprites, SPRITES);
  writeFileSync(hostile, 'rts\n');
  const proj = join(folder, 'game.proj');
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([
    { choose: proj }, // the new project's file
    { choose: main }, // two members
    { choose: sprites },
    { choose: proj }, // opened again
    { cancel: true }, // an "Open project" cancelled
    { choose: hostile },
  ]));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
  try {
    await driver.openReady();
    await driver.exec('return import("./js/editors/modes.js").then((m) => m.setExpertMode(true))');
    await driver.click('#expert-project-btn');
    await driver.waitFor('return !document.getElementById("expert-project-panel").hidden');

    await driver.click('#expert-project-new-btn');
    await driver.waitFor('return document.getElementById("expert-project-name").textContent === "game"');
    await driver.click('#expert-project-add-btn');
    await driver.waitFor('return document.querySelectorAll("#expert-project-tree .expert-project-file").length === 1');
    await driver.click('#expert-project-add-btn');
    await driver.waitFor('return document.querySelectorAll("#expert-project-tree .expert-project-file").length === 2');
    await driver.click(`${row(1)} .expert-project-star`);
    assert.deepEqual(await driver.exec(treeNames), ['main.asm *', 'sprites.json']);
    assert.equal(await driver.exec('return Boolean(document.querySelector(".expert-project-modified"))'), true);
    await driver.click('#expert-project-save-btn');
    await driver.waitFor('return !document.querySelector(".expert-project-modified")');
    assert.deepEqual(JSON.parse(readFileSync(proj, 'utf8')), {
      name: 'game',
      files: [{ type: 'file', name: 'main.asm', path: 'src/main.asm' }, { type: 'file', name: 'sprites.json', path: 'gfx/sprites.json' }],
      startupFile: 'src/main.asm',
    });
    assert.deepEqual(readdirSync(folder).sort(), [HOSTILE, 'game.proj', 'gfx', 'src'].sort(), 'no temporary file stays behind');

    await menuEntry(driver, '#menu-close-project');
    // the status says so until the check of the emptied text speaks
    await driver.waitFor('return document.getElementById("expert-project-panel").hidden');
    assert.equal(await driver.exec('return document.getElementById("expert-project-name").textContent'), 'No project');
    // the main menu closes after its entry has run; until then it lies over the toolbar
    await driver.waitFor('return !document.getElementById("control-menu").open');

    await driver.click('#expert-project-btn');
    await driver.click('#expert-project-open-btn');
    await driver.waitFor('return document.getElementById("expert-project-name").textContent === "game"');
    assert.deepEqual(await driver.exec(treeNames), ['main.asm *', 'sprites.json']);
    // the start-up member opened with the project
    await driver.waitFor(`return document.getElementById("expert-editor").value === ${JSON.stringify(MAIN)}`);
    await shot(driver, 'reopened');

    await driver.click(`${row(2)}`);
    await driver.waitFor('return document.querySelector(".tab-item--active .tab-name").textContent === "sprites.json"');
    const tabs = await driver.exec(tabNames);
    await driver.click(`${row(1)}`);
    assert.equal(await driver.exec(activeTab), 'main.asm');
    assert.deepEqual(await driver.exec(tabNames), tabs, 'a second click opens no second tab');
    assert.equal(await driver.exec('return document.querySelector(`#expert-project-tree .is-active .expert-project-file-name`).textContent'), 'main.asm');

    await driver.countAnswers('openProjFile');
    await driver.click('#expert-project-open-btn');
    await driver.waitAnswers('openProjFile');
    assert.deepEqual(await driver.exec(tabNames), tabs, 'a cancelled open keeps every tab');
    assert.deepEqual(await driver.exec(treeNames), ['main.asm *', 'sprites.json']);

    // a symbol below a folded region selects its own line
    await driver.waitFor(`return document.getElementById("expert-editor").value === ${JSON.stringify(MAIN)}`);
    await driver.click('.expert-region-fold-btn');
    await driver.waitFor('return !document.getElementById("expert-editor").value.includes("lda #0")');
    await driver.waitFor('return [...document.querySelectorAll("#expert-project-symbols .expert-symbol")].some((n) => n.textContent === "loop")');
    await driver.click('#expert-project-symbols .expert-symbol--label');
    const picked = await driver.exec(`const f = document.getElementById("expert-editor");
      return [f.value.slice(f.selectionStart, f.selectionEnd), document.activeElement.id]`);
    assert.deepEqual(picked, ['loop:', 'expert-editor']);
    await shot(driver, 'symbol');

    await driver.click('#expert-project-add-btn');
    await driver.waitFor('return document.querySelectorAll("#expert-project-tree .expert-project-file").length === 3');
    assert.equal(await driver.exec(`return document.querySelector("${row(3)} .expert-project-file-name").textContent`), HOSTILE);
    assert.equal(await driver.exec('return document.querySelector("#expert-project-panel img")'), null);
    await shot(driver, 'hostile-name');
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});

test('a project reaching outside its folder opens nothing by itself; a start-up file too big is told', async () => {
  const folder = join(home.root, 'reach', 'p', 'q');
  mkdirSync(folder, { recursive: true });
  mkdirSync(join(home.root, 'reach', 'outside'), { recursive: true });
  const secret = join(home.root, 'reach', 'outside', 'secret.asm');
  writeFileSync(secret, '; secret\n    rts\n');
  const reaching = join(folder, 'reach.proj');
  writeFileSync(reaching, JSON.stringify({ name: 'reach', files: [
    { name: 'innocent.asm', path: '../../outside/secret.asm' },
    { name: 'host.asm', path: '/etc/hostname' },
  ], startupFile: '../../outside/secret.asm' }));
  // over the text editor's 5,000 lines: read by the host, refused by the editor
  writeFileSync(join(folder, 'big.asm'), '    nop\n'.repeat(6000));
  const big = join(folder, 'big.proj');
  writeFileSync(big, JSON.stringify({ name: 'big', files: [{ name: 'big.asm', path: 'big.asm' }], startupFile: 'big.asm' }));
  const dialogs = join(home.root, 'reach-dialogs.json');
  writeFileSync(dialogs, JSON.stringify([{ choose: reaching }, { choose: big }]));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
  const status = 'return document.getElementById("expert-status").textContent';
  try {
    await driver.openReady();
    await driver.exec('return import("./js/editors/modes.js").then((m) => m.setExpertMode(true))');
    // the panel may be shown already: the settings of the test before are kept
    if (await driver.exec('return document.getElementById("expert-project-panel").hidden')) await driver.click('#expert-project-btn');
    await driver.waitFor('return !document.getElementById("expert-project-panel").hidden');

    await driver.click('#expert-project-open-btn');
    await driver.waitFor('return document.getElementById("expert-project-name").textContent === "reach"');
    await driver.waitFor(`return (${status.slice(7)}).startsWith("Project opened: reach.")`);
    // a moment later the check of the emptied editor has not written over it
    await new Promise((resolve) => { setTimeout(resolve, 1500); });
    assert.match(await driver.exec(status), /The startup file innocent\.asm lies outside the project's folder \(.*\/reach\/outside\/secret\.asm\)/);
    const shownTabs = await driver.exec(tabNames);
    assert.ok(!shownTabs.includes('innocent.asm') && !shownTabs.includes('host.asm'), `no member opened by itself: ${shownTabs}`);
    const rows = await driver.exec(`return [...document.querySelectorAll("#expert-project-tree .expert-project-file")]
      .map((r) => [r.classList.contains("is-outside"), r.querySelector(".expert-project-file-path")?.textContent ?? ""])`);
    assert.deepEqual(rows, [[true, secret], [true, '/etc/hostname']]);
    await shot(driver, 'outside-members');

    // the user's click opens it, under its name, from where the tree says
    await driver.click(`${row(1)}`);
    await driver.waitFor('return document.querySelector(".tab-item--active .tab-name").textContent === "innocent.asm"');
    assert.equal(await driver.exec('return document.getElementById("expert-editor").value'), '; secret\n    rts\n');

    await driver.click('#expert-project-open-btn');
    await driver.waitFor('return document.getElementById("expert-project-name").textContent === "big"');
    await driver.waitFor(`return (${status.slice(7)}).startsWith("Project opened: big.")`);
    // a moment later the status still says the start-up file was not opened
    await new Promise((resolve) => { setTimeout(resolve, 1500); });
    assert.match(await driver.exec(status), /^Project opened: big\. The startup file big\.asm was not opened: .*5,?000/);
    assert.equal(await driver.exec('return document.getElementById("expert-status").classList.contains("expert-status--error")'), true);
    await shot(driver, 'startup-too-big');
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});
