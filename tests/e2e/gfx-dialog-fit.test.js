// The asset editors' dialogs in the real window at the smallest and the usual
// window size, in English and German, as a new user meets them: every control
// and every entry of the open "Files" menu lies inside the window and its dialog,
// no tooltip runs past the dialog's side, the title bar stays in sight, and each
// dialog is kept as a screenshot.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { gfxHome, startGfx, shot } from './gfx-session.js';
import { DIALOG_FIT_FAULTS, SIZES, setSize, setLanguage, openDialog, closeDialog } from './dialog-fit.js';

const home = gfxHome();

// [opener, dialog, the dialog's own scroll areas]
const DIALOGS = [
  ['c64-chrrom-btn', 'c64-chrrom-dialog', ''],
  ['char-editor-btn', 'char-editor-dialog', ''],
  ['charset-canvas-btn', 'charset-canvas-dialog', ''],
  ['map-editor-btn', 'map-editor-dialog', '.me-canvas-wrap'],
  ['hires-editor-btn', 'hires-editor-dialog', '.hg-canvas-wrap'],
  ['sprite-editor-btn', 'sprite-editor-dialog', ''],
  ['sid-editor-btn', 'sid-editor-dialog', '.sid-tracker-wrap'],
  ['curve-gen-btn', 'curve-gen-dialog', '.cg-output'],
];

test('every editor dialog fits the window with its menu, in English and German, at both sizes', { timeout: 300000 }, async () => {
  const driver = await startGfx(home, []);
  const found = {};
  try {
    for (const lang of ['en', 'de']) {
      await setLanguage(driver, lang);
      for (const size of SIZES) {
        await setSize(driver, size);
        for (const [opener, id, areas] of DIALOGS) {
          const where = `${id} ${size.join('x')} ${lang}`;
          await openDialog(driver, opener, id);
          const faults = await driver.exec(DIALOG_FIT_FAULTS, [id, areas]);
          const fileBtn = await driver.exec(`return !!document.querySelector('#${id} .ed-file-btn')`);
          if (fileBtn) {
            await driver.pointerClick(`#${id} .ed-file-btn`);
            faults.push(...(await driver.exec(DIALOG_FIT_FAULTS, [id, areas])).filter((f) => !faults.includes(f)));
          }
          await shot(driver, `layout-${id}-${size.join('x')}-${lang}.png`);
          if (faults.length) found[where] = faults;
          await closeDialog(driver, id);
        }
      }
    }
    assert.deepEqual(found, {});
    assert.deepEqual(driver.consoleErrors(), []);
  } finally {
    await driver.stop();
  }
});
