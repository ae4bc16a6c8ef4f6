// The C64 fonts: the files match their glyph source, the source draws the C64's own
// glyphs, and the real web engine rasterises every screen code of both character
// sets through the page's glyph function to exactly the C64's pixels.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import {
  existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { createServer } from 'node:http';
import { dirname, extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  _C64_ROM_CHARS, _C64_ROM_CHARS_SET2, _c64RomDisplayChar, _c64RomGlyphChar,
} from '../../../page/js/gfx/rom-glyphs.js';
import { missingEngine, startBrowser } from './webkit-driver.js';
import { ROOT, bitmapsDifferingFromSource, readGlyphSource } from './glyph-source.js';
import { bitmapsDifferingFromC64, c64Glyph } from './c64-glyphs.js';

const HERE = dirname(fileURLToPath(import.meta.url));
const ASSETS = join(ROOT, 'page/assets');
const PYTHON = existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
const ARTEFACTS = process.env.QUORVEL_TEST_ARTEFACTS || join(ROOT, 'build/test-artefacts');

// Letters of the five interface languages beyond ASCII, and Spanish's opening marks.
const LANGUAGE_LETTERS = 'áéíóöőúüűÁÉÍÓÖŐÚÜŰ' + 'ñÑ¡¿' + 'äÄß' + 'ëËïÏèÈàÀ';

test('the display tables', () => {
  assert.equal(_C64_ROM_CHARS.length, 128);
  assert.equal(_C64_ROM_CHARS_SET2.length, 128);
  const cases = [
    // [code, set, text]
    [0, 1, '@'], [1, 1, 'A'], [28, 1, '£'], [31, 1, '←'], [32, 1, ' '], [63, 1, '?'],
    [64, 1, '─'], [99, 1, '─'], [105, 1, '▒'], [127, 1, 'π'],
    [1, 2, 'a'], [26, 2, 'z'], [64, 2, '─'], [65, 2, 'A'], [90, 2, 'Z'], [92, 2, '£'], [95, 2, '←'], [96, 2, '╲'],
    [129, 1, 'A'], [193, 2, 'A'], [255, 2, 'π'],
    [256, 1, ' '], [-1, 1, ' '], [1.5, 1, ' '], [NaN, 2, ' '],
  ];
  for (const [sc, set, text] of cases) assert.equal(_c64RomDisplayChar(sc, set), text, `code ${sc} set ${set}`);
});

test('the glyph source draws every screen code of both sets with the C64 glyph, letters and signs too', () => {
  const glyphs = readGlyphSource();
  const bitmaps = {};
  for (const set of [1, 2]) {
    for (let sc = 0; sc < 256; sc++) {
      const bits = glyphs[_c64RomGlyphChar(sc, set)] ?? '';
      bitmaps[`${set}:${sc}`] = sc < 128 ? bits : bits.replace(/[01]/g, (b) => (b === '0' ? '1' : '0'));
    }
  }
  assert.deepEqual(bitmapsDifferingFromC64(bitmaps), []);
  // two codes sharing a display symbol keep their own shapes
  assert.notEqual(glyphs[_c64RomGlyphChar(64, 1)], glyphs[_c64RomGlyphChar(99, 1)]);
  // the plain characters of the font are the C64's too: "A", "0", "@" of set 1, "a" of set 2
  for (const [ch, sc, set] of [['A', 1, 1], ['0', 48, 1], ['@', 0, 1], ['£', 28, 1], ['a', 1, 2], ['z', 26, 2]]) {
    assert.equal(glyphs[ch], c64Glyph(sc, set), ch);
  }
  const cases = [
    // [code, set, glyph character]
    [0, 1, '\ue000'], [127, 1, '\ue07f'], [128, 1, '\ue000'], [1, 2, '\ue101'], [255, 2, '\ue17f'],
    [256, 1, ' '], [-1, 2, ' '], [2.5, 1, ' '],
  ];
  for (const [sc, set, ch] of cases) assert.equal(_c64RomGlyphChar(sc, set), ch, `code ${sc} set ${set}`);
});

test('the font files match the glyph source', (t) => {
  const required = new Set([..._C64_ROM_CHARS, ..._C64_ROM_CHARS_SET2, ...LANGUAGE_LETTERS]);
  for (const set of [1, 2]) for (let sc = 0; sc < 128; sc++) required.add(_c64RomGlyphChar(sc, set));
  for (let c = 0x20; c < 0x7f; c++) required.add(String.fromCharCode(c));
  const run = spawnSync(PYTHON, [join(HERE, 'check_fonts.py'), ASSETS, '-'], {
    input: JSON.stringify([...required].map((ch) => ch.codePointAt(0))),
    encoding: 'utf8',
  });
  if (run.status === 77) {
    t.skip(run.stdout.trim());
    return;
  }
  assert.equal(run.status, 0, `${run.stdout}${run.stderr}`);
});

// The images the page shows or carries, with the display box where it has one.
const IMAGES = [
  ['logo0.PNG'], ['kelvora-logo.png'], ['logo-about.png', 200, 160], ['orvane-banner.png'],
  ['about-logo.png'], ['logo.png'], ['64-lone-logo-scaled-2.png'], ['64C-lone-logo.png'],
];

test('every image is a PNG of sensible size, shaped for its display box', () => {
  for (const [name, boxW, boxH] of IMAGES) {
    const bytes = readFileSync(join(ASSETS, name));
    assert.ok(bytes.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])), `${name}: not a PNG`);
    assert.ok(bytes.length < 400 * 1024, `${name}: ${bytes.length} bytes`);
    const width = bytes.readUInt32BE(16);
    const height = bytes.readUInt32BE(20);
    assert.ok(width >= 64 && height >= 64 && width <= 2048 && height <= 2048, `${name}: ${width} x ${height}`);
    if (boxW) {
      assert.equal(width * boxH, height * boxW, `${name}: ${width} x ${height} does not fit ${boxW} x ${boxH}`);
      assert.ok(width >= boxW * 2, `${name}: too small for a sharp ${boxW} x ${boxH} on a double-density screen`);
    }
  }
});

function serveRepository() {
  const types = {
    '.html': 'text/html', '.js': 'text/javascript', '.woff2': 'font/woff2', '.woff': 'font/woff',
    '.otf': 'font/otf', '.ttf': 'font/ttf', '.png': 'image/png',
  };
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    const allowed = path.startsWith('/page/') || path.startsWith('/tests/page/fonts/');
    const file = join(ROOT, path);
    if (!allowed || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok(server)));
}

const FORMATS = [
  ['C64_Pro_Mono-STYLE.woff2', 'woff2'],
  ['C64_Pro_Mono-STYLE.woff', 'woff'],
  ['C64_Pro_Mono-STYLE.otf', 'opentype'],
  ['C64_Pro_Mono-STYLE.ttf', 'truetype'],
];

test('WebKit rasterises every screen code of both sets to the C64 glyph', { timeout: 300000 }, async (t) => {
  const missing = missingEngine();
  if (missing) {
    t.skip(`WebKit engine not available: ${missing}`);
    return;
  }
  const glyphs = readGlyphSource();
  const server = await serveRepository();
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await startBrowser();
  try {
    await browser.resize(1340, 1000);
    for (const [file, format] of FORMATS) {
      await browser.go(`${origin}/tests/page/fonts/raster.html`);
      const bitmaps = await browser.run(`
        const [url, format, done] = arguments;
        const wait = () => (window.rasterFontFile ? window.rasterFontFile(url, format).then(done, (e) => done({ error: String(e) })) : setTimeout(wait, 20));
        wait();`, [`/page/assets/${file}`, format]);
      assert.equal(bitmaps.error, undefined, `${file}: ${bitmaps.error}`);
      assert.deepEqual(bitmapsDifferingFromSource(bitmaps, glyphs, _c64RomGlyphChar), [],
        `${file}: bitmaps differing from the glyph source`);
      assert.deepEqual(bitmapsDifferingFromC64(bitmaps), [], `${file}: bitmaps differing from the C64's glyphs`);
      if (format === 'woff2') {
        await browser.run('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
        mkdirSync(ARTEFACTS, { recursive: true });
        writeFileSync(join(ARTEFACTS, 'c64-glyphs.png'), await browser.screenshot());
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
});

test('a malformed glyph source is refused with the line of the fault', (t) => {
  const dir = mkdtempSync(join(tmpdir(), 'glyphs-'));
  const A = 'U+0041 A\n..##....\n.####...\n##..##..\n######..\n##..##..\n##..##..\n##..##..\n........\n';
  const cases = [
    // [source text, expected message part]
    [A + '\nU+0042 B\n' + '#######\n'.repeat(8), ':12: U+0042 row 0 must be eight'],
    [A + 'X+0043\n', ':10: expected "U+XXXX name"'],
    [A + A, ':10: U+0041 is defined twice'],
    [A.split('\n').slice(0, 6).join('\n'), ':7: U+0041 row 5 must be eight'],
    [Buffer.from([0x55, 0x2b, 0xff, 0xfe]), 'cannot read the glyph source'],
    ['# only a comment\n\n' + A, '1 glyphs'],
  ];
  const reader = `
import sys
sys.dont_write_bytecode = True
sys.path.insert(0, ${JSON.stringify(join(ROOT, 'tools/fonts'))})
from glyphsource import GlyphSourceError, read_glyphs
try:
    print(len(read_glyphs(sys.argv[1])), 'glyphs')
except GlyphSourceError as err:
    print(err)`;
  try {
    for (const [k, [source, message]] of cases.entries()) {
      const file = join(dir, `case${k}.txt`);
      writeFileSync(file, source);
      const run = spawnSync(PYTHON, ['-c', reader, file], { encoding: 'utf8' });
      if (run.error) {
        t.skip(`${PYTHON} cannot run: ${run.error.message}`);
        return;
      }
      assert.equal(run.status, 0, run.stderr);
      assert.ok(run.stdout.includes(message), `case ${k}: ${run.stdout}`);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
