// The names the product proposes for a document, in the real window: Build
// D64 offers the document's own name, the saved file's once it is saved under
// another name and an untitled tab's as the tab shows it in the interface
// language; the Orvane editor's Save as proposes the tab's shown name. The
// file dialogs are scripted; their requests are logged. Screenshots kept.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, writeFileSync, symlinkSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeTestHome, shareOneApp } from './webdriver.js';
import { TOOLS as tools, logLines } from './fake-launchers.js';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const c1541 = process.env.C1541_STANDIN ?? join(repo, 'build', 'tests', 'tools', 'vice', 'c1541');
const home = makeTestHome();
const out = join(home.root, 'out');
const dialogs = join(home.root, 'dialogs.json');

const PROGRAM = [
  ['ORG', { isOrgMacro: true, orgAddress: '0801' }],
  ['INC', { addressingMode: 'absolute', rawOperand: 'D020', operand: '$D020' }],
  ['RTS', {}],
];

// the disk image is written by the c1541 beside the VICE the settings name
const vice = join(home.root, 'vice', 'bin');
for (const dir of [artifacts, out, vice, home.configDir]) mkdirSync(dir, { recursive: true });
symlinkSync(join(tools, 'fake-vice'), join(vice, 'x64sc'));
if (existsSync(c1541)) symlinkSync(c1541, join(vice, 'c1541'));
writeFileSync(join(home.configDir, 'config.json'), JSON.stringify({ vicePath: join(vice, 'x64sc'), workingFolder: out }));
const d64Steps = existsSync(c1541) ? [{ choose: join(out, 'first.d64') }, { choose: join(out, 'raster.json') }] : [];
writeFileSync(dialogs, JSON.stringify([...d64Steps, { cancel: true }]));
const app = shareOneApp(home, { QUORVEL_TEST_DIALOGS: dialogs, TMPDIR: home.root });

const shot = async (name) => {
  await app.driver.nextFrames();
  writeFileSync(join(artifacts, `proposed-names-${name}.png`), await app.driver.screenshot());
};
const setLanguage = async (lang) => {
  await app.driver.exec(`const s = document.getElementById('language-select'); s.value = arguments[0];
    s.dispatchEvent(new Event('change', { bubbles: true })); return true;`, [lang]);
  await app.driver.nextFrames();
};
const activeTabName = 'return document.querySelector(".tab-item--active .tab-name").textContent';
const status = 'return document.getElementById("emulator-status").textContent';
const dialogOpen = 'return document.getElementById("d64-export-dialog").open';
const offered = 'return [document.getElementById("d64-export-diskname").value, document.getElementById("d64-export-progname").value]';

/** Opens Build D64 from the menu and gives the disk and file names it offers. */
async function d64Names() {
  await app.driver.menuEntry('#save-d64');
  await app.driver.waitFor(dialogOpen);
  return app.driver.exec(offered);
}
async function cancelD64() {
  await app.driver.click('#d64-export-cancel');
  await app.driver.waitFor(`return !(function () { ${dialogOpen} })()`);
}

test('Build D64 offers the saved document\'s name, and an untitled tab\'s in the interface language',
  { skip: !existsSync(c1541) && 'the c1541 stand-in is not built' }, async () => {
    await setLanguage('en');
    await app.driver.loadProgram(PROGRAM);
    const untitled = (await app.driver.exec(activeTabName)).replace(/[^A-Za-z0-9]/g, '').toUpperCase();
    assert.match(untitled, /^UNTITLED\d+$/);
    assert.deepEqual(await d64Names(), [untitled, untitled]);
    // the names left as offered are confirmed with the image
    await app.driver.click('#d64-export-confirm');
    await app.driver.waitFor(`return (function () { ${status} })().startsWith("D64 saved: first.d64")`, 20000);

    // saved as raster.json: the names left as the document's own follow its new name
    await app.driver.menuEntry('#save-project-as');
    await app.driver.waitFor(`return (function () { ${activeTabName} })().startsWith("raster")`);
    assert.deepEqual(await d64Names(), ['RASTER', 'RASTER']);
    await shot('d64-saved-name');
    await cancelD64();

    // in German a new untitled tab's name is the German one the tab shows
    await setLanguage('de');
    await app.driver.pointerClick('#tab-new-btn');
    await app.driver.loadProgram(PROGRAM);
    const shown = await app.driver.exec(activeTabName);
    const de = await app.driver.exec('return window.translations.de.tabUntitledName');
    assert.match(shown, new RegExp(`^${de.replace('{n}', '\\d+')}$`));
    const german = shown.replace(/[^A-Za-z0-9]/g, '').toUpperCase();
    assert.deepEqual(await d64Names(), [german, german]);
    await shot('d64-german');
    await cancelD64();
    await setLanguage('en');
  });

test('the Orvane editor\'s Save as proposes the tab\'s shown name, in Hungarian too', async () => {
  // a dialog a failed case left open
  await app.driver.exec('document.querySelectorAll("dialog[open]").forEach((d) => d.close()); return true');
  await setLanguage('hu');
  await app.driver.click('#nq-mode-tb-btn');
  await app.driver.pointerClick('#nq-new-btn');
  const shown = await app.driver.exec(activeTabName);
  const hu = await app.driver.exec('return window.translations.hu.tabUntitledName');
  assert.match(shown, new RegExp(`^${hu.replace('{n}', '\\d+')}$`));
  await app.driver.pointerClick('#nq-save-as-btn');
  // the save dialog's request, as the host logged it
  const asked = () => logLines(`${dialogs}.log`).find((l) => /\.nq$/.test(l.suggestedName ?? ''));
  for (let i = 0; i < 200 && !asked(); i++) await new Promise((r) => setTimeout(r, 50));
  assert.equal(asked()?.suggestedName, `${shown}.nq`);
  await shot('orvane-save-as-hu');
  await setLanguage('en');
});
