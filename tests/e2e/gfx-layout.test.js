// The asset editors' layout in the real window at the smallest and the usual
// window size (every dialog fitting the window is in gfx-dialog-fit.test.js,
// the SID editor's in sid-layout.test.js): the bitmap editor's paste hint
// shows, and the rows of the curve editor, the bitmap editor's zoom and the
// map editor's mode hint line up.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { gfxHome, startGfx, shot, drag, keys, CTRL, ESCAPE } from './gfx-session.js';
import { SIZES, setSize, setLanguage, openDialog, closeDialog, rectOf } from './dialog-fit.js';

const home = gfxHome();

test('the bitmap paste hint shows, and rows of the editors line up', { timeout: 480000 }, async () => {
  const driver = await startGfx(home, []);
  try {
    // the hint follows the language: English, whatever a test before left
    await setLanguage(driver, 'en');
    for (const size of SIZES) {
      await setSize(driver, size);
      await openDialog(driver, 'hires-editor-btn', 'hires-editor-dialog');
      await driver.pointerClick('.hg-tool[data-tool="select"]');
      await drag(driver, '#hg-canvas', [[-60, -60], [-30, -40]]);
      await keys(driver, [CTRL, 'c']);
      for (const zoom of [3, 8]) {
        await driver.exec(`const z = document.getElementById('hg-zoom'); z.value = '${zoom}';
          z.dispatchEvent(new Event('input', { bubbles: true })); return true;`);
        await driver.nextFrames();
        await keys(driver, [CTRL, 'v']);
        const hint = await driver.exec(`const f = document.getElementById('hg-flash'); const r = f.getBoundingClientRect();
          const d = document.getElementById('hires-editor-dialog').getBoundingClientRect();
          const top = document.elementFromPoint(r.left + 2, r.top + r.height / 2);
          return [f.textContent, r.width > 0 && r.top >= d.top && r.bottom <= d.bottom && r.bottom <= innerHeight && r.right <= innerWidth, top === f];`);
        await shot(driver, `layout-bitmap-paste-hint-${size.join('x')}-zoom${zoom}.png`);
        assert.deepEqual(hint, ['Click on canvas to place — Esc to cancel', true, true], `${size.join('x')} zoom ${zoom}`);
        await keys(driver, [ESCAPE]);
      }
      await driver.exec(`const z = document.getElementById('hg-zoom'); z.value = '3';
        z.dispatchEvent(new Event('input', { bubbles: true })); return true;`);
      // the zoom label sits on its row's middle line, like its slider
      const label = await rectOf(driver, '#hg-zoom-lbl');
      const slider = await rectOf(driver, '#hg-zoom');
      assert.ok(Math.abs((label.top + label.bottom) / 2 - (slider.top + slider.bottom) / 2) <= 2, 'the Zoom label is level with its slider');
      await closeDialog(driver, 'hires-editor-dialog');
    }

    // the map editor's mode hint keeps its distance from the multicolour label
    await openDialog(driver, 'map-editor-btn', 'map-editor-dialog');
    const mc = await rectOf(driver, '#me-multicolor-label');
    await driver.pointerClick('#me-multicolor');
    const hint = await rectOf(driver, '#me-color-mode-hint');
    assert.ok(hint.top >= mc.bottom || hint.left - mc.right >= 8, 'the hint stands apart from the label');
    await closeDialog(driver, 'map-editor-dialog');

    // the character editor keeps its width when the multicolour assembly line is longer
    await openDialog(driver, 'char-editor-btn', 'char-editor-dialog');
    const before = await rectOf(driver, '#char-editor-dialog');
    await driver.pointerClick('#ce-multicolor');
    const after = await rectOf(driver, '#char-editor-dialog');
    await shot(driver, 'layout-char-editor-multicolour.png');
    assert.equal(after.width, before.width, 'the dialog keeps its width');
    await closeDialog(driver, 'char-editor-dialog');

    // the curve editor's sliders and number fields line up from row to row
    await openDialog(driver, 'curve-gen-btn', 'curve-gen-dialog');
    await driver.pointerClick('#cg-combine');
    const rows = await driver.exec(`const boxes = (css) => [...document.querySelectorAll(css)].filter((e) => e.getClientRects().length)
        .map((e) => { const r = e.getBoundingClientRect(); return [Math.round(r.left), Math.round(r.width)].join('+'); });
      return [new Set(boxes('.cg-form input[type="range"]')).size, new Set(boxes('.cg-form input[type="number"]')).size,
        boxes('.cg-form input[type="range"]').length];`);
    await shot(driver, 'layout-curve-rows.png');
    assert.deepEqual(rows.slice(0, 2), [1, 1], 'one column for the sliders, one for the number fields');
    assert.ok(rows[2] >= 6);
    await closeDialog(driver, 'curve-gen-dialog');
    assert.deepEqual(driver.consoleErrors(), []);
  } finally {
    await driver.stop();
  }
});
