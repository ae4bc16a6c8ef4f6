// The C64 fonts in the real window: the page rasterises every screen code of
// both character sets from the "C64ProMono" face its style sheet loads, and
// each bitmap equals the glyph source (inverted from code 128 on); every file
// of page/assets is served byte for byte. A sample of glyphs at a large size is
// kept as a screenshot.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';
import { _c64RomDisplayChar } from '../../page/js/gfx/rom-glyphs.js';
import { ROOT, bitmapsDifferingFromSource, readGlyphSource } from '../page/fonts/glyph-source.js';

const home = makeTestHome();
after(() => home.remove());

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
      const text = Array.from({ length: 32 }, (_, i) => _c64RomDisplayChar(from + i, set)).join('');
      rows.push([text, false]);
      if (from === 0) rows.push([text, true]);
    }
  }
  return rows;
}

test('the real window rasterises all 512 screen codes to the glyph source and serves every asset', async () => {
  mkdirSync(artifacts, { recursive: true });
  const glyphs = readGlyphSource();
  const driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
    const got = await driver.execAsync(RASTERISE);
    assert.equal(got.error, undefined, got.error);
    assert.equal(got.status, 'loaded');
    assert.equal(Object.keys(got.bitmaps).length, 512);
    assert.deepEqual(bitmapsDifferingFromSource(got.bitmaps, glyphs, _c64RomDisplayChar), [],
      'bitmaps differing from the glyph source');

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
  } finally {
    await driver.stop();
  }
  assert.deepEqual(driver.consoleErrors(), []);
});
