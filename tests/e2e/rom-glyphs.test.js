// The C64 fonts in the real window: the page rasterises every screen code of
// both character sets from the "C64ProMono" face its style sheet loads, and
// each bitmap equals the C64's own glyph and the glyph source (inverted from code
// 128 on); the ROM viewer shows the C64's bytes for a sample of codes; every file
// of page/assets is served byte for byte. A sample of glyphs at a large size is
// kept as a screenshot. The cases share one app.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { makeTestHome, shareOneApp } from './webdriver.js';
import { _c64RomGlyphChar } from '../../page/js/gfx/rom-glyphs.js';
import { ROOT, bitmapsDifferingFromSource, readGlyphSource } from '../page/fonts/glyph-source.js';
import { bitmapsDifferingFromC64, c64GlyphBytes } from '../page/fonts/c64-glyphs.js';

const home = makeTestHome();
const app = shareOneApp(home);

const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const ASSETS = join(ROOT, 'page/assets');

const RASTERISE = `const done = arguments[arguments.length - 1];
  document.fonts.load('64px C64ProMono')
    .then(() => import('./js/gfx/rom-glyphs.js'))
    .then(({ _c64RomBitmapData }) => {
      const out = {};
      for (const set of [1, 2]) {
        for (let sc = 0; sc < 256; sc++) out[set + ':' + sc] = _c64RomBitmapData(sc, set).join('');
      }
      const face = [...document.fonts].find((f) => f.family.replace(/"/g, '') === 'C64ProMono');
      done({ bitmaps: out, status: face?.status });
    }, (e) => done({ error: String(e) }));`;

// Each served file's size, SHA-256 and content type, fetched from the app's own origin.
const FETCH_ALL = `const [names, done] = arguments;
  const hex = (buf) => [...new Uint8Array(buf)].map((b) => b.toString(16).padStart(2, '0')).join('');
  Promise.all(names.map((name) => fetch('/assets/' + name).then(async (r) => {
    const bytes = await r.arrayBuffer();
    return [name, r.status, bytes.byteLength, hex(await crypto.subtle.digest('SHA-256', bytes))];
  }))).then(done, (e) => done(String(e)));`;

// A glyph sample laid over the page: both sets, the reverse forms and the languages' letters.
const SAMPLE = `const [rows, done] = arguments;
  const box = document.createElement('pre');
  box.id = 'glyph-sample';
  box.style.cssText = 'position:fixed;inset:0;margin:0;padding:16px;z-index:2147483647;background:#352879;'
    + 'color:#6c5eb5;font:32px/1 C64ProMono;white-space:pre;overflow:hidden';
  rows.forEach(([text, reverse], i) => {
    const line = document.createElement('span');
    line.textContent = text;
    if (reverse) line.style.cssText = 'background:#6c5eb5;color:#352879';
    box.append(line, i < rows.length - 1 ? '\\n' : '');
  });
  document.body.append(box);
  requestAnimationFrame(() => requestAnimationFrame(() => done(true)));`;

function sampleRows() {
  const rows = [['QUORVEL 64 ÁÉŐŰ áéőű ñß¿ ëï', false]];
  for (const set of [1, 2]) {
    for (let from = 0; from < 128; from += 32) {
      const text = Array.from({ length: 32 }, (_, i) => _c64RomGlyphChar(from + i, set)).join('');
      rows.push([text, false]);
      if (from === 0) rows.push([text, true]);
    }
  }
  return rows;
}

// [set, screen code]: letters and digits, codes that share a display symbol, graphics, reverse forms
const VIEWER_SAMPLE = [[1, 0], [1, 1], [1, 2], [1, 48], [1, 64], [1, 67], [1, 99], [1, 101], [1, 116], [1, 127], [1, 129],
  [2, 1], [2, 26], [2, 65], [2, 94], [2, 95], [2, 105], [2, 122], [2, 225]];

test('the ROM viewer shows the C64 bytes of each code it is asked for', async () => {
  mkdirSync(artifacts, { recursive: true });
  const { driver } = app;
  await driver.click('#c64-chrrom-btn');
  await driver.waitFor('return document.getElementById("c64-chrrom-dialog").open');
  const shown = [];
  for (const [set, sc] of VIEWER_SAMPLE) {
    await driver.click(`#c64-chrrom-tab${set}`);
    await driver.click(`#c64-chrrom-grid [data-sc="${sc}"]`);
    await driver.waitFor(`return document.getElementById("c64-chrrom-codes").textContent.startsWith("SC${sc} ")`);
    const bytes = await driver.exec('return document.getElementById("c64-chrrom-bytes").dataset.bytes');
    shown.push([set, sc, bytes]);
    if (set === 2 && sc === 1) writeFileSync(join(artifacts, 'rom-viewer-set2.png'), await driver.screenshot());
  }
  writeFileSync(join(artifacts, 'rom-viewer-set2-reverse.png'), await driver.screenshot());
  assert.deepEqual(shown, VIEWER_SAMPLE.map(([set, sc]) => [set, sc, c64GlyphBytes(sc, set)]));
  // the next case's glyph sample is pictured without the viewer over it
  await driver.exec('document.getElementById("c64-chrrom-dialog").close(); return true;');
  assert.deepEqual(driver.consoleErrors(), []);
});

test('the real window rasterises all 512 screen codes to the glyph source and serves every asset', async () => {
  mkdirSync(artifacts, { recursive: true });
  const glyphs = readGlyphSource();
  const { driver } = app;
  const got = await driver.execAsync(RASTERISE);
  assert.equal(got.error, undefined, got.error);
  assert.equal(got.status, 'loaded');
  assert.equal(Object.keys(got.bitmaps).length, 512);
  assert.deepEqual(bitmapsDifferingFromSource(got.bitmaps, glyphs, _c64RomGlyphChar), [],
    'bitmaps differing from the glyph source');
  assert.deepEqual(bitmapsDifferingFromC64(got.bitmaps), [], "bitmaps differing from the C64's glyphs");

  const names = readdirSync(ASSETS).sort();
  const served = await driver.execAsync(FETCH_ALL, [names]);
  assert.ok(Array.isArray(served), String(served));
  const onDisk = names.map((name) => {
    const bytes = readFileSync(join(ASSETS, name));
    return [name, 200, bytes.length, createHash('sha256').update(bytes).digest('hex')];
  });
  assert.deepEqual(served, onDisk);

  assert.equal(await driver.execAsync(SAMPLE, [sampleRows()]), true);
  writeFileSync(join(artifacts, 'c64-glyphs.png'), await driver.screenshot());
  assert.deepEqual(driver.consoleErrors(), []);
});
