// What the bitmap editor's window tests share: the editor's state and exports
// read from the page, the picture of a state as rows of colours, the File menu,
// and the PNG files the tests import.
import assert from 'node:assert/strict';
import { _hgGet, HG_H } from '../../page/js/gfx/bitmap-model.js';
import { element, writePng, PACK_BYTES, unpackBytes } from './gfx-session.js';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

/** The editor's state, and the block list's length and selection. */
export const pageState = async (driver) => {
  const s = await driver.execAsync(`const done = arguments[0];
  ${PACK_BYTES}
  Promise.all([import('./js/gfx/bitmap-editor.js'), import('./js/model/state.js')]).then(([m, st]) => { const s = m.hg;
    done({ multi: s.multi, bit: packBytes(s.bit), fg: packBytes(s.fg), bg: packBytes(s.bg), pix: packBytes(s.pix), color: s.color, paper: s.paper,
      zoom: s.zoom, selection: s.selection, undo: s.history.undo.length, blocks: st.doc.program.length, sel: st.doc.selectedBlockId }); });`);
  for (const k of ['bit', 'fg', 'bg', 'pix']) s[k] = [...unpackBytes(s[k])];
  return s;
};
/** What the page's own exporter `fn` gives for the editor's picture. */
export const pageExport = async (driver, fn) => [...unpackBytes(await driver.execAsync(`const done = arguments[0];
  ${PACK_BYTES}
  Promise.all([import('./js/gfx/bitmap-editor.js'), import('./js/gfx/bitmap-model.js')]).then(([e, m]) => done(packBytes(m.${fn}(e.hg))));`))];

/** The picture of a state as rows of displayed colours, at the mode's own width. */
export const shown = (s, w = s.multi ? 160 : 320) => Array.from({ length: HG_H }, (_, y) => Array.from({ length: w }, (_, x) => _hgGet(s, x, y)));
/** A page condition for `driver.waitFor`: `test`, an expression of the editor's state `hg`, holds. */
export const editorHas = (test) => `return import('./js/gfx/bitmap-editor.js').then(({ hg }) => ${test})`;

/** The page's picture equals the model's. */
export const samePicture = (page, model, what) => {
  assert.equal(page.multi, model.multi, `${what}: mode`);
  if (model.multi) assert.deepEqual(page.pix, [...model.pix], what);
  else {
    assert.deepEqual(page.bit, [...model.bit], `${what}: bits`);
    assert.deepEqual(page.fg, [...model.fg], `${what}: foregrounds`);
    assert.deepEqual(page.bg, [...model.bg], `${what}: backgrounds`);
  }
};

/** Sets the editor's zoom as its slider does. */
export async function setZoom(driver, z) {
  await driver.exec(`const r = document.getElementById('hg-zoom'); r.value = '${z}'; r.dispatchEvent(new Event('input', { bubbles: true }));`);
  await driver.nextFrames();
}

/** A right click on the element `css` finds. */
export async function rightClick(driver, css) {
  const el = await element(driver, css);
  await driver.request('POST', driver.sessionPath('/actions'), {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
      { type: 'pointerMove', duration: 0, origin: { [ELEMENT]: el }, x: 0, y: 0 },
      { type: 'pointerDown', button: 2 }, { type: 'pointerUp', button: 2 }] }],
  });
  await driver.nextFrames();
}

/** A command of the editor's File menu. */
export async function fileMenu(driver, css) {
  await driver.pointerClick('#hg-file-btn');
  await driver.pointerClick(css);
}

/** A PNG of w x h RGB pixels from `rgbAt(x, y)`. */
export function png(w, h, rgbAt) {
  const pixels = new Uint8Array(w * h * 3);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) pixels.set(rgbAt(x, y), (y * w + x) * 3);
  }
  return writePng(w, h, pixels, 3);
}

/** The first five pixels where two pictures differ, as [x, y, got, wanted]. */
export const diffs = (got, want) => {
  const out = [];
  for (let y = 0; y < want.length && out.length < 5; y++) {
    for (let x = 0; x < want[y].length && out.length < 5; x++) if (got[y][x] !== want[y][x]) out.push([x, y, got[y][x], want[y][x]]);
  }
  return out;
};

export const toast = 'return document.getElementById("vice-toast").textContent';
