// The asset editors in the real window, where a user trips: a map layer renamed
// by a real double click (its name asked in the user's language), the tracker's
// cursor after Stop, the ROM viewer's tab of the set shown, the character
// editor's assembly text in multicolour, and the labels of neighbouring controls
// (sprite, bitmap and SID editors).
// One app session; each test keeps a screenshot.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { gfxHome, startGfx, shot, readPng } from './gfx-session.js';

const home = gfxHome();
let driver;

before(async () => {
  driver = await startGfx(home, []);
});
after(() => driver?.stop());
// a test that fails half way leaves no dialog open and no other language for the next one
afterEach(async () => {
  await driver.exec('for (const d of document.querySelectorAll("dialog[open]")) d.close(); return true;');
  await language('en');
});

async function language(code) {
  await driver.exec(`const s = document.getElementById('language-select'); s.value = arguments[0];
    s.dispatchEvent(new Event('change', { bubbles: true })); return true;`, [code]);
  await driver.nextFrames();
}

async function open(button, dialog) {
  await driver.click(button);
  await driver.waitFor(`const d = document.getElementById(${JSON.stringify(dialog)}); return d.open && (!d.hasAttribute('data-drag-bound') || d.hasAttribute('data-placed'))`);
}

const close = (dialog) => driver.exec(`document.getElementById(${JSON.stringify(dialog)}).close(); return true;`);

/** A double click as a hand makes it: two presses on the same spot, the element aimed at once. */
async function doubleClick(css) {
  const at = await driver.settle(css);
  const press = [{ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }];
  await driver.pointer([{ type: 'pointerMove', duration: 0, origin: 'viewport', x: at[0], y: at[1] }, ...press, { type: 'pause', duration: 60 }, ...press]);
  await driver.nextFrames();
}

test('a map layer that is not the active one is renamed by a double click on its name, asked in the user\'s language', async () => {
  await open('#map-editor-btn', 'map-editor-dialog');
  await driver.pointerClick('#me-layer-add');
  const bottom = '#me-layers-list [data-layer="0"] .me-layer-name';
  for (const [lang, shown] of [['de', 'Hintergrund'], ['hu', 'Háttér'], ['en', 'Background']]) {
    await language(lang);
    await driver.pointerClick('#me-layers-list [data-layer="1"] .me-layer-name');
    // the first click makes the bottom layer active, the second one asks for its name
    // on a busy machine the two presses can reach the window further apart than a double
    // click's time, and each is a click of its own: the pair is made again
    for (let tries = 1; ; tries++) {
      await doubleClick(bottom);
      try {
        await driver.waitFor('return document.getElementById("me-layer-name-dialog").open', 5000);
        break;
      } catch (err) {
        if (tries === 3) throw err;
      }
    }
    assert.equal(await driver.exec('return document.getElementById("me-layer-name-input").value'), shown, lang);
    await shot(driver, `asset-map-rename-${lang}.png`);
    if (lang !== 'en') await driver.pointerClick('#me-layer-name-cancel');
  }
  await driver.type('#me-layer-name-input', 'Sky');
  await driver.pointerClick('#me-layer-name-ok');
  const names = await driver.exec('return [...document.querySelectorAll("#me-layers-list .me-layer-name")].map((n) => n.textContent)');
  assert.deepEqual(names, ['Layer 1', 'Sky']);
  await close('map-editor-dialog');
});

test('Stop leaves the tracker showing the cursor cell, where the next note goes', async () => {
  await open('#sid-editor-btn', 'sid-editor-dialog');
  const cursorCss = 'td.sid-cell[data-voice="0"][data-row="30"]';
  await driver.pointerClick(cursorCss);
  const inView = `const wrap = document.getElementById('sid-tracker-wrap').getBoundingClientRect();
    const head = document.querySelector('#sid-tracker th').getBoundingClientRect();
    const cell = document.querySelector('#sid-tracker .sid-cell-selected').getBoundingClientRect();
    return cell.top >= head.bottom - 1 && cell.bottom <= wrap.bottom + 1;`;
  assert.equal(await driver.exec(inView), true, 'the clicked cell is in view');
  await driver.pointerClick('#sid-play');
  // playback starts at row 0 and scrolls the tracker to the rows it plays
  await driver.waitFor(`const tr = document.querySelector('#sid-tracker tr.sid-playing'); return !!tr && Number(tr.dataset.row) >= 2 && Number(tr.dataset.row) < 20;`, 10000);
  await driver.pointerClick('#sid-stop');
  await shot(driver, 'asset-sid-stopped.png');
  assert.equal(await driver.exec(inView), true, 'the cursor cell is in view after Stop');
  await driver.exec('document.getElementById("sid-tracker-wrap").focus(); return true;');
  await driver.request('POST', driver.sessionPath('/actions'), { actions: [{ type: 'key', id: 'kbd', actions: [{ type: 'keyDown', value: 'q' }, { type: 'keyUp', value: 'q' }] }] });
  await driver.nextFrames();
  assert.equal(await driver.exec(`return document.querySelector(${JSON.stringify(cursorCss)}).textContent`), 'C-5 00');
  await close('sid-editor-dialog');
});

test('the ROM viewer marks the tab of the set it shows', async () => {
  await open('#c64-chrrom-btn', 'c64-chrrom-dialog');
  // a tab's face, read from the window a little inside its left edge, half way down
  const faces = async () => {
    const png = readPng(await driver.screenshot());
    const out = [];
    for (const id of ['c64-chrrom-tab1', 'c64-chrrom-tab2']) {
      const r = await driver.exec(`const r = document.getElementById(arguments[0]).getBoundingClientRect();
        return { x: r.left, y: r.top + r.height / 2, ratio: devicePixelRatio };`, [id]);
      const k = (Math.floor(r.y * r.ratio) * png.width + Math.floor((r.x + 3) * r.ratio)) * 4;
      out.push([...png.pixels.subarray(k, k + 3)].join());
    }
    return out;
  };
  const [one, two] = await faces();
  assert.notEqual(one, two, 'set 1 shown: the tabs differ');
  await driver.pointerClick('#c64-chrrom-tab2');
  // the hand moves on, off the tab it clicked
  const title = await driver.settle('.c64-chrrom-title');
  await driver.pointer([{ type: 'pointerMove', duration: 50, origin: 'viewport', x: title[0], y: title[1] }]);
  await driver.nextFrames();
  await shot(driver, 'asset-rom-set2.png');
  assert.deepEqual(await faces(), [two, one], 'set 2 shown: its tab looks as set 1\'s did');
  await close('c64-chrrom-dialog');
});

test('in multicolour the character editor shows every assembly line whole, the long first one wrapped', async () => {
  await open('#char-editor-btn', 'char-editor-dialog');
  await driver.pointerClick('#ce-multicolor');
  await shot(driver, 'asset-char-multicolour.png');
  // each line's text boxes, against the text's own box and the dialog's
  const look = await driver.exec(`const out = document.getElementById('ce-asm-out');
    const text = out.firstChild;
    const box = out.getBoundingClientRect();
    const dialog = document.getElementById('char-editor-dialog').getBoundingClientRect();
    let at = 0;
    return text.data.split('\\n').map((line) => {
      const range = document.createRange();
      range.setStart(text, at);
      range.setEnd(text, at + line.length);
      at += line.length + 1;
      const r = range.getBoundingClientRect();
      return { line, whole: r.left >= box.left - 0.5 && r.right <= box.right + 0.5 && r.right <= dialog.right && r.bottom <= dialog.bottom };
    });`);
  assert.equal(look.length, 3);
  for (const { line, whole } of look) assert.ok(whole, `"${line}" is cut`);
  await driver.pointerClick('#ce-multicolor');
});

test('the labels of neighbouring controls stand apart', async () => {
  // [the editor's button, its dialog, pairs of neighbouring texts]
  const editors = [
    ['#sprite-editor-btn', 'sprite-editor-dialog', [['#se-grid + span', '.se-tb-right .se-mini-lbl'], ['#se-onion + span', '.se-anim-controls .se-mini-lbl']]],
    ['#hires-editor-btn', 'hires-editor-dialog', [['#hg-raster-label', '#hg-color-lbl']]],
    ['#sid-editor-btn', 'sid-editor-dialog', [
      ['#sid-harmony-label', '#sid-chord-root-label'], ['#sid-bpm', '.sid-tracker-row .sid-mini-lbl:has(+ #sid-octave-val)'],
      ['label:has(#sid-noi)', '.sid-wave-row .sid-mini-lbl'],
    ]],
  ];
  for (const lang of ['en', 'de', 'nl']) {
    await language(lang);
    for (const [button, dialog, pairs] of editors) {
      await open(button, dialog);
      await shot(driver, `asset-labels-${dialog}-${lang}.png`);
      for (const [left, right] of pairs) {
        const [a, b] = await driver.exec(`return arguments[0].map((css) => {
          const e = document.querySelector(css); const r = document.createRange(); r.selectNodeContents(e);
          const box = r.getBoundingClientRect(); return { text: e.textContent, left: box.left, right: box.right, top: box.top };
        });`, [[left, right]]);
        // on one line the texts keep more than a word's space apart
        if (Math.abs(a.top - b.top) < 4) assert.ok(b.left - a.right >= 12, `${lang}: "${a.text}" and "${b.text}" ${b.left - a.right} px apart`);
      }
      await close(dialog);
    }
  }
  await language('en');
  assert.deepEqual(driver.consoleErrors(), []);
});
