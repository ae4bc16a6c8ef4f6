// Test page for the C64 fonts in the real web engine: loads "C64ProMono" from one of
// the page's font files, rasterises every (screen code, set) pair the way the
// graphics editors do, and lays out a sample of glyphs for a screenshot.
import {
  _c64RomBitmapData, _c64RomGlyphChar,
} from '../../../page/js/gfx/rom-glyphs.js';

async function useFontFile(url, format) {
  for (const face of [...document.fonts]) {
    if (face.family.replace(/"/g, '') === 'C64ProMono') document.fonts.delete(face);
  }
  const face = new FontFace('C64ProMono', `url("${url}") format("${format}")`);
  await face.load();
  document.fonts.add(face);
  await document.fonts.ready;
}

function showSample() {
  document.getElementById('title').textContent = 'QUORVEL 64 \u00c1\u00c9\u0150\u0170 \u00e1\u00e9\u0151\u0171 \u00f1\u00df\u00bf';
  for (const set of [1, 2]) {
    const box = document.getElementById(`set${set}`);
    box.textContent = '';
    for (let sc = 0; sc < 256; sc++) {
      const span = document.createElement('span');
      span.textContent = _c64RomGlyphChar(sc, set);
      if (sc >= 128) span.className = 'rev';
      box.append(span);
      if (sc % 32 === 31) box.append('\n');
    }
  }
}

/** Every bitmap of both sets as "0"/"1" texts of 64 characters, keyed "set:code". */
window.rasterFontFile = async (url, format) => {
  await useFontFile(url, format);
  const out = {};
  for (const set of [1, 2]) {
    for (let sc = 0; sc < 256; sc++) out[`${set}:${sc}`] = _c64RomBitmapData(sc, set).join('');
  }
  showSample();
  return out;
};
