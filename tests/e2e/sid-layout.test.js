// The SID editor's layout in the real window at the smallest and the usual
// window size: its tracker follows its cursor and never scrolls the dialog,
// the virtual keyboard is whole, and its envelope shows after a reopening.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { gfxHome, startGfx, shot, keys, readPng } from './gfx-session.js';
import { DIALOG_FIT_FAULTS, SIZES, setSize, openDialog, closeDialog, rectOf } from './dialog-fit.js';

const home = gfxHome();

test('the SID editor: the cursor stays in sight, playback never scrolls the dialog, the envelope shows after reopening', { timeout: 480000 }, async () => {
  const driver = await startGfx(home, []);
  const trackerTop = 'return document.getElementById("sid-tracker-wrap").scrollTop';
  try {
    for (const size of SIZES) {
      await setSize(driver, size);
      await openDialog(driver, 'sid-editor-btn', 'sid-editor-dialog');
      // the tracker shows the rows where the last playback stopped (past the first screenful when
      // the stop came late): it is scrolled back to its first row, as a user would before clicking
      // there, since a cell under the sticky voice headings takes no click
      await driver.exec(`document.getElementById('sid-tracker-wrap').scrollTop = 0; return true;`);
      await driver.waitFor(`const heads = document.querySelector('#sid-tracker th').getBoundingClientRect();
        return document.querySelector('#sid-tracker .sid-cell').getBoundingClientRect().top >= heads.bottom - 0.5;`);
      await driver.click('#sid-tracker .sid-cell');
      // down through all 32 rows and round to the top again: the cursor row is always inside the tracker
      for (let i = 1; i <= 34; i++) {
        await keys(driver, ['\uE015']);
        if (i % 6 === 0 || i >= 30) {
          const seen = await driver.exec(`const cell = document.querySelector('#sid-tracker .sid-cell-selected');
            const wrap = document.getElementById('sid-tracker-wrap').getBoundingClientRect();
            const r = cell.getBoundingClientRect();
            return [cell.parentElement.rowIndex, r.top >= wrap.top - 1 && r.bottom <= wrap.bottom + 1 && r.bottom <= innerHeight];`);
          assert.equal(seen[1], true, `${size.join('x')}: cursor row ${seen[0]} out of sight`);
        }
      }
      await shot(driver, `layout-sid-cursor-${size.join('x')}.png`);
      // playback runs until the tracker has followed the playing row past its first screenful
      const before = await driver.exec(trackerTop);
      await driver.click('#sid-play');
      await driver.waitFor(`${trackerTop} > ${before + 10}`);
      await driver.click('#sid-stop');
      assert.deepEqual(await driver.exec(DIALOG_FIT_FAULTS, ['sid-editor-dialog', '.sid-tracker-wrap']), [], `${size.join('x')} after playback`);
      await driver.click('#sid-virtual-keyboard');
      await driver.waitFor('return document.getElementById("sid-virtual-keyboard-dialog").open');
      await driver.nextFrames();
      const piano = await driver.exec(DIALOG_FIT_FAULTS, ['sid-virtual-keyboard-dialog', '']);
      const keysShown = await driver.exec(`const box = document.getElementById('sid-virtual-keyboard-dialog').getBoundingClientRect();
        return [...document.querySelectorAll('#sid-vkbd-keys > *')].every((k) => { const r = k.getBoundingClientRect();
          return r.left >= box.left && r.right <= box.right && r.left >= 0 && r.right <= innerWidth; });`);
      await shot(driver, `layout-sid-keyboard-${size.join('x')}.png`);
      assert.deepEqual([piano, keysShown], [[], true], `${size.join('x')}: the virtual keyboard is whole`);
      await driver.click('#sid-vkbd-close');
      await closeDialog(driver, 'sid-editor-dialog');
    }

    // closed and opened again, the envelope graph is on the screen, not only in the canvas
    await openDialog(driver, 'sid-editor-btn', 'sid-editor-dialog');
    const box = await rectOf(driver, '#sid-adsr-canvas');
    const ratio = await driver.exec('return devicePixelRatio');
    const png = readPng(await driver.screenshot());
    const line = await driver.exec(`const c = document.createElement('canvas').getContext('2d');
      c.fillStyle = getComputedStyle(document.documentElement).getPropertyValue('--primary').trim(); c.fillRect(0, 0, 1, 1);
      return [...c.getImageData(0, 0, 1, 1).data].slice(0, 3);`);
    let lit = 0;
    for (let y = Math.ceil(box.top * ratio); y < Math.floor(box.bottom * ratio); y++) {
      for (let x = Math.ceil(box.left * ratio); x < Math.floor(box.right * ratio); x++) {
        const k = (y * png.width + x) * 4;
        if (Math.abs(png.pixels[k] - line[0]) + Math.abs(png.pixels[k + 1] - line[1]) + Math.abs(png.pixels[k + 2] - line[2]) < 40) lit++;
      }
    }
    await shot(driver, 'layout-sid-envelope-reopened.png');
    assert.ok(lit > 200, `the envelope shows after reopening (${lit} pixels in its colour)`);
    await closeDialog(driver, 'sid-editor-dialog');
    assert.deepEqual(driver.consoleErrors(), []);
  } finally {
    await driver.stop();
  }
});
