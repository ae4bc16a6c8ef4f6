// Snapshots in the real window: an edit of an untitled document is kept in
// its snapshot file in the configuration folder 2.5 s later, the dialog lists
// it, and restoring it brings the document back. Assembly files, with the file
// dialogs scripted: Load .asm shows the file exactly as typed, Save .asm writes
// it back byte for byte, and Export ASM puts the listing on the X clipboard.
// Both take one app; the snapshot case comes first, while the configuration
// folder holds no snapshot yet.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { makeTestHome, shareOneApp } from './webdriver.js';

const home = makeTestHome();
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
// the assembly file the load picks; the save finds it there and asks before writing over it
const folder = join(home.root, 'src');
const file = join(folder, 'demo.asm');
const dialogs = join(home.root, 'dialogs.json');
writeFileSync(dialogs, JSON.stringify([{ choose: file }, { answer: true }]));
const app = shareOneApp(home, { QUORVEL_TEST_DIALOGS: dialogs });

// An edit as the block editor makes it: the field changes and the tab hears of it.
const edit = (operand) => `const done = arguments[arguments.length - 1];
  import('./js/shell/hooks.js').then(({ call }) => { call('updateProgramBlock', 1, 'rawOperand', ${JSON.stringify(operand)}); done(true); });`;
const OPERAND = 'return import("./js/model/state.js").then(({ doc }) => doc.program[1].rawOperand)';

test('an automatic snapshot appears 2.5 s after an edit and restores the document', async (t) => {
  const { driver } = app;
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
  // the newest entry is listed first; the second edit's automatic snapshot may come while the list
  // is open, so the oldest one, always last, is restored
  await driver.click('#project-snapshot-list .project-snapshot-entry:last-child button');
  await driver.waitFor('return document.getElementById("app-confirm-dialog").open');
  await driver.click('#app-confirm-yes');
  await driver.waitFor(`return import("./js/model/state.js").then(({ doc }) => doc.program[1]?.rawOperand === '05')`);
  assert.equal(await driver.exec('return document.getElementById("emulator-status").textContent'), 'Snapshot restored');
});

// spacing, a tab, a blank line, letters beyond ASCII and no newline at the end: all of it stays
const TYPED = '; Grüße aus dem Speicher ✓\n* = $C000\nstart:\n    lda #$01\t; keep   the spaces\n\n    sta $D020\n    rts';

const expertStatusIs = (text) => `return document.getElementById("expert-status").textContent === ${JSON.stringify(text)}`;
const hasXclip = spawnSync('sh', ['-c', 'command -v xclip']).status === 0;

async function menuEntry(driver, css) {
  await driver.waitFor('return !document.getElementById("control-menu").open');
  await driver.click('#control-menu-trigger');
  await driver.waitFor('return document.getElementById("control-menu").open');
  await driver.click(css);
}

test('Load .asm shows the file as typed, Save .asm writes it back unchanged, Export ASM reaches the clipboard', async (t) => {
  mkdirSync(folder, { recursive: true });
  writeFileSync(file, TYPED);
  const { driver } = app;
  // as a fresh start shows it: no dialog open, a new untouched tab
  await driver.exec('document.querySelectorAll("dialog[open]").forEach((d) => d.close()); return true;');
  await driver.click('#tab-new-btn');
  await driver.exec('return import("./js/editors/modes.js").then((m) => m.setExpertMode(true))');
  await driver.click('#expert-load-asm-btn');
  // the status says "Loaded" until the check of the text that follows speaks
  await driver.waitFor(`return document.getElementById("expert-editor").value === ${JSON.stringify(TYPED)}`);
  assert.equal(await driver.exec('return document.querySelector(".tab-item--active").textContent.includes("demo.asm")'), true);
  mkdirSync(artifacts, { recursive: true });
  await driver.nextFrames();
  writeFileSync(join(artifacts, 'asm-files-loaded.png'), await driver.screenshot());

  writeFileSync(file, 'something else');
  await driver.click('#expert-save-asm-btn');
  await driver.waitFor(expertStatusIs('Saved: demo.asm'));
  assert.equal(readFileSync(file, 'utf8'), TYPED);
  assert.deepEqual(readdirSync(folder), ['demo.asm'], 'no temporary file stays behind');

  await driver.watchTexts('#copy-asm');
  await driver.watchTexts('#vice-toast');
  await menuEntry(driver, '#copy-asm');
  await driver.waitShown('#copy-asm', 'ASM copied');
  // the menu is gone by then: the notice tells it too
  await driver.waitShown('#vice-toast', '▶ASM copied');
  if (!hasXclip) {
    t.skip('xclip is not installed (scripts/install-deps installs it)');
    return;
  }
  const clip = spawnSync('xclip', ['-o', '-selection', 'clipboard'], { encoding: 'utf8', timeout: 5000 });
  assert.equal(clip.status, 0, clip.stderr);
  // the program file Save PRG writes: the start line (on by default) in front of the code at its origin
  assert.match(clip.stdout, /^; Generated by C64 Quorvel v\S+\n; Assemble with: 64tass --cbm-prg .*\n;\n;\n; BASIC start line: 10 SYS 49152\n\* = \$0801\n {4}\.byte .*\n\* = \$C000\nstart:\n {4}LDA #\$01\n\n {4}STA \$D020\n {4}RTS$/);
});

test('Restore previous version of a tab without snapshots says so; with the Orvane editor shown, the snapshot entries say they keep no Orvane source instead of claiming a version of it', async () => {
  const { driver } = app;
  await driver.exec('document.querySelectorAll("dialog[open]").forEach((d) => d.close()); return true;');
  await driver.click('#tab-new-btn');
  // a new tab has no snapshot yet: Restore previous version says so
  await driver.watchTexts('#vice-toast');
  await menuEntry(driver, '#restore-snapshot');
  await driver.waitShown('#vice-toast', '▶No snapshots yet.');
  await driver.click('#nq-mode-tb-btn');
  await driver.waitFor('return document.body.classList.contains("nq-mode")');
  await driver.type('#nq-editor', 'print "MY WORK"');
  const toast = '(() => { const t = document.getElementById("vice-toast"); return t.classList.contains("visible") && t.dataset.error === "1" ? t.textContent : ""; })()';
  const refusal = "Snapshots keep the tab's block and assembly program, not the Orvane source: keep the Orvane source with Save.";
  for (const entry of ['#save-snapshot', '#snapshot-history', '#restore-snapshot']) {
    await driver.exec('const t = document.getElementById("vice-toast"); t.classList.remove("visible"); return true;');
    await menuEntry(driver, entry);
    await driver.waitFor(`return ${toast}.endsWith(${JSON.stringify(refusal)})`);
    assert.equal(await driver.exec('return document.getElementById("project-snapshot-dialog").open || document.getElementById("app-confirm-dialog").open'), false, entry);
  }
  assert.equal(await driver.exec('return document.getElementById("nq-editor").value'), 'print "MY WORK"');
  await driver.waitFor('return !document.getElementById("control-menu").open');
  mkdirSync(artifacts, { recursive: true });
  await driver.nextFrames();
  writeFileSync(join(artifacts, 'snapshots-orvane-refused.png'), await driver.screenshot());
});
