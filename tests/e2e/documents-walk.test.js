// A user's day with documents in the real window, with the file dialogs
// scripted: three tabs (one typed and never saved, one imported), Open, a
// sample loaded in the Orvane editor, a project opened and closed beside a
// source outside it, Save as, breakpoints in two sources, Restore latest,
// undo and redo in the Orvane editor across a block added before it, then
// Exit answered "cancel" and the window's close button answered "save".
// No tab's content is lost and no question names an unchanged document.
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

const tabNames = 'return [...document.querySelectorAll("#tab-strip .tab-name")].map((n) => n.textContent)';
const activeTab = 'return document.querySelector(".tab-item--active .tab-name").textContent';
const confirmOpen = 'return document.getElementById("app-confirm-dialog").open';
const cards = 'return [...document.querySelectorAll("#program-list .asm-block .block-mnemonic")].map((e) => e.textContent)';
const exitOpen = 'return document.getElementById("app-exit-dialog").open';
const call = (name, ...args) => `const done = arguments[arguments.length - 1];
  import('./js/shell/hooks.js').then(({ call }) => done(call(${JSON.stringify(name)}, ...${JSON.stringify(args)}) ?? null));`;
const orvaneBreakpoints = `const done = arguments[arguments.length - 1];
  import('./js/shell/editors.js').then(({ editorOf }) => done(editorOf('nq').breakpointLines()));`;
const tabFor = (name) => `[...document.querySelectorAll("#tab-strip .tab-item")].find((t) => t.querySelector(".tab-name").textContent.endsWith(${JSON.stringify(name)}))`;

// the active tab's newest snapshot holds its blocks as they are now (the automatic one comes a while after a change)
const newestSnapshotIsNow = `return Promise.all([import('./js/docs/snapshots.js'), import('./js/model/state.js')]).then(async ([s, { doc }]) => {
  const blocks = (program) => JSON.stringify((program ?? []).map((b) => [b.mnemonic, b.rawOperand ?? '']));
  const [newest] = await s._readProjectSnapshotEntries();
  return !!newest && blocks(newest.payload?.program) === blocks(doc.program);
});`;

async function shot(driver, name) {
  mkdirSync(artifacts, { recursive: true });
  await driver.nextFrames();
  writeFileSync(join(artifacts, `documents-walk-${name}.png`), await driver.screenshot());
}

async function clickTab(driver, name) {
  await driver.exec(`${tabFor(name)}.click(); return true;`);
  await driver.waitFor(`return document.querySelector(".tab-item--active .tab-name").textContent.endsWith(${JSON.stringify(name)})`);
}

// a click on the breakpoint button of a line in the Orvane editor's gutter
async function gutterClick(driver, line) {
  await driver.waitFor(`return !!document.querySelector('#nq-line-numbers .bp-toggle[data-line="${line}"]')`);
  await driver.pointerClick(`#nq-line-numbers .bp-toggle[data-line="${line}"]`);
}

// the window's title names the active document; the close goes to whichever it shows
function closeWindow() {
  for (const title of ['C64 Quorvel - Untitled 1', 'C64 Quorvel']) {
    if (spawnSync(process.env.XWIN_BIN, ['id', title]).status !== 0) continue;
    const r = spawnSync(process.env.XWIN_BIN, ['close', title], { encoding: 'utf8' });
    assert.equal(r.status, 0, r.stderr);
    return;
  }
  assert.fail('the window is not found by its title');
}

const LIB = 'var a = 1\nprint a\nvar b = 2\nprint b\n';
const MAIN = 'var m = 3\nprint m\nprint m + 1\n';
const GAME = JSON.stringify({ app: 'c64-quorvel', version: 1, program: [
  { id: 'o', mnemonic: 'ORG', isOrgMacro: true, orgAddress: 'C000', addressingMode: 'implied' },
  { id: 'r', mnemonic: 'RTS', addressingMode: 'implied', rawOperand: '', operand: '' },
] });

test('a day with documents loses nothing and asks only about modified ones', async () => {
  const work = join(home.root, 'work');
  mkdirSync(join(work, 'proj'), { recursive: true });
  const file = (name, text) => {
    writeFileSync(join(work, name), text);
    return join(work, name);
  };
  const imported = file('import.s', '*= $c000\n  lda #$07\n  sta $d020\n  rts\n');
  const game = file('game.json', GAME);
  const lib = file('lib.nq', LIB);
  file('proj/main.nq', MAIN);
  const proj = file('proj/demo.proj', JSON.stringify({ app: 'orvane', name: 'demo', files: [{ type: 'file', name: 'main.nq', path: 'main.nq' }], startupFile: 'main.nq' }));
  const libCopy = join(work, 'lib-copy.nq');
  const savedUntitled = join(work, 'untitled.json');
  const savedImport = join(work, 'imported.json');
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify([
    { choose: imported }, // Import ASM
    { choose: game }, // Open over the imported tab: answered "no"
    { choose: game }, // Open in a new tab
    { choose: lib }, // the Orvane editor's Open
    { choose: proj }, // Open project
    { choose: libCopy }, // Save as
    { choose: savedUntitled }, // the save on closing: the typed tab,
    { choose: savedImport }, // then the imported one
  ]));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
  let ended = false;
  try {
    await driver.openReady();
    // 1. a typed, never saved document
    await driver.loadProgram([['ORG', { isOrgMacro: true, orgAddress: 'C000' }],
      ['LDA', { addressingMode: 'immediate', rawOperand: '01', operand: '#$01' }], ['RTS', {}]]);
    await driver.execAsync(call('updateProgramBlock', 1, 'rawOperand', '05'));
    await driver.waitFor('return !!document.querySelector(".tab-item--active .tab-dirty-dot")');

    // 2. an imported one is modified until saved: Open over it asks, and "no" keeps it
    await driver.menuEntry('#import-asm');
    await driver.waitFor(`${activeTab}.endsWith("import.s")`);
    await driver.waitFor('return !!document.querySelector(".tab-item--active .tab-dirty-dot")');
    await driver.menuEntry('#load-project');
    await driver.waitFor(confirmOpen);
    assert.match(await driver.exec('return document.getElementById("app-confirm-message").textContent'), /"import\.s"/);
    await driver.click('#app-confirm-no');
    assert.match(await driver.exec(activeTab), /import\.s$/);
    // a refused open leaves the menu open
    await driver.execAsync(`const done = arguments[0];
      import('./js/shell/menu.js').then((m) => { m.closeControlMenu(); done(true); });`);
    await driver.waitFor('return !document.getElementById("control-menu").open');

    // 3. Open in a new tab: a saved file, clean
    await driver.click('#tab-new-btn');
    await driver.menuEntry('#load-project');
    await driver.waitFor(`${activeTab} === "game.json"`);
    await shot(driver, '1-three-tabs');

    // 4. an Orvane source with breakpoints: the gutter does not modify it
    await driver.click('#nq-mode-tb-btn');
    await driver.click('#nq-open-btn');
    await driver.waitFor(`${activeTab} === "lib.nq"`);
    for (const line of [1, 3]) await gutterClick(driver, line);
    assert.deepEqual(await driver.execAsync(orvaneBreakpoints), [1, 3]);
    assert.equal(await driver.exec('return !!document.querySelector(".tab-item--active .tab-dirty-dot")'), false);

    // 5. a sample loaded in the Orvane editor gets a block tab of its own
    await driver.exec('document.getElementById("sample-select").value = "basic-colors"; return true;');
    await driver.menuEntry('#load-sample');
    await driver.waitFor(`${activeTab} === "basic-colors.c64zk"`);
    assert.equal(await driver.exec('return document.body.classList.contains("nq-mode")'), false);
    await clickTab(driver, 'lib.nq');
    assert.equal(await driver.exec('return document.getElementById("nq-editor").value'), LIB);
    assert.deepEqual(await driver.execAsync(orvaneBreakpoints), [1, 3]);
    await shot(driver, '2-sample-beside-source');

    // 6. a project opened beside lib.nq and closed again: lib.nq stays, nothing is asked
    await driver.menuEntry('#menu-open-project');
    await driver.waitFor(`${activeTab} === "main.nq"`);
    await gutterClick(driver, 2);
    assert.deepEqual(await driver.execAsync(orvaneBreakpoints), [2]);
    await driver.menuEntry('#menu-close-project');
    await driver.waitFor(`return !(${tabFor('main.nq')})`);
    assert.equal(await driver.exec(confirmOpen), false, 'no question about unchanged documents');
    assert.deepEqual(await driver.exec(tabNames), ['●Untitled 1', '●import.s', 'game.json', 'lib.nq', 'basic-colors.c64zk']);
    await shot(driver, '3-project-closed');

    // 7. Save as writes the source's text, breakpoints aside
    await clickTab(driver, 'lib.nq');
    assert.deepEqual(await driver.execAsync(orvaneBreakpoints), [1, 3]);
    await driver.click('#nq-save-as-btn');
    await driver.waitFor(`${activeTab} === "lib-copy.nq"`);
    assert.equal(readFileSync(libCopy, 'utf8'), LIB);

    // 8. Restore latest brings back the state before the last change
    await clickTab(driver, 'Untitled 1');
    await driver.waitFor(newestSnapshotIsNow, 15000); // the automatic snapshot of "05"
    await driver.execAsync(call('deleteBlock', 1));
    await driver.waitFor(newestSnapshotIsNow, 15000); // and the one right after the deletion
    assert.equal(await driver.exec('return import("./js/model/state.js").then(({ doc }) => doc.program.length)'), 2);
    await driver.menuEntry('#restore-snapshot');
    await driver.waitFor(confirmOpen);
    await driver.click('#app-confirm-yes');
    await driver.waitFor('return import("./js/model/state.js").then(({ doc }) => doc.program[1]?.rawOperand === "05")');

    // 8b. undo in the Orvane editor reaches a block added before it out of sight, and redo brings it back
    await driver.click('#tab-new-btn');
    await driver.exec(`const search = document.getElementById('palette-search');
      search.value = 'INX';
      search.dispatchEvent(new Event('input', { bubbles: true }));
      return true;`);
    await driver.click('#palette-list .palette-item[data-mnemonic="INX"]');
    await driver.click('#add-selected');
    await driver.click('#nq-mode-tb-btn');
    await driver.exec(`const f = document.getElementById('nq-editor'); f.focus(); f.setSelectionRange(f.value.length, f.value.length);
      document.execCommand('insertText', false, '\\nprint 1'); return true;`);
    for (const button of ['#undo-action', '#undo-action', '#redo-action', '#redo-action']) {
      await driver.waitFor(`return !document.querySelector(${JSON.stringify(button)}).disabled`);
      await driver.click(button);
    }
    assert.match(await driver.exec('return document.getElementById("nq-editor").value'), /print 1$/);
    await driver.click('#nq-mode-tb-btn');
    assert.deepEqual(await driver.exec(cards), ['ORG', 'INX']);
    await shot(driver, '4-undone-and-redone');
    await driver.exec('document.querySelector(".tab-item--active .tab-close").click(); return true;');
    await driver.waitFor(confirmOpen);
    await driver.click('#app-confirm-yes');
    await clickTab(driver, 'Untitled 1');

    // 9. Exit: the question names the two modified documents only; "cancel" keeps everything
    await driver.menuEntry('#exit-app');
    await driver.waitFor(exitOpen);
    assert.equal(await driver.exec('return document.getElementById("app-exit-message").textContent'),
      'Unsaved changes: "Untitled 1", "import.s". Save them before closing?');
    await shot(driver, '5-exit-question');
    await driver.click('#app-exit-cancel');
    assert.equal(await driver.exec(exitOpen), false);
    assert.equal((await driver.exec(tabNames)).length, 5);

    // 10. the window's close button asks the same; "save" writes both and ends the app
    closeWindow();
    await driver.waitFor(exitOpen, 15000);
    await shot(driver, '6-close-button-question');
    await driver.click('#app-exit-save').catch(() => {});
    ended = true;
    for (let waited = 0; waited < 15000 && !(existsSync(savedUntitled) && existsSync(savedImport)); waited += 100) await sleep(100);
    const typed = JSON.parse(readFileSync(savedUntitled, 'utf8'));
    assert.equal(typed.program[1].rawOperand, '05');
    const fromImport = JSON.parse(readFileSync(savedImport, 'utf8'));
    assert.ok(fromImport.program.some((b) => b.mnemonic === 'STA'), 'the imported program');
    assert.equal(readFileSync(lib, 'utf8'), LIB);
    assert.equal(readFileSync(game, 'utf8'), GAME);
  } finally {
    await driver.stop();
  }
  assert.ok(ended);
});
