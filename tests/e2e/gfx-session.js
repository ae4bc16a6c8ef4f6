// The graphics editors' real-window sessions: the app started with a dialog
// script, pointer and key actions on the editors' canvases, files handed to
// their inputs, screenshots kept, and the pictures read back as colour numbers,
// from the canvas's own pixels and from the window as it is shown.
import { after } from 'node:test';
import { mkdirSync, writeFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { inflateSync, deflateSync } from 'node:zlib';
import { Driver, makeTestHome } from './webdriver.js';
import { CE_RGB } from '../../page/js/gfx/palettes.js';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
export const CTRL = '\uE009';
export const SHIFT = '\uE008';
export const ESCAPE = '\uE00C';
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');

/** A test home (removed after the file's tests) with an "out" folder for the files the test writes and saves. */
export function gfxHome() {
  const home = makeTestHome();
  after(() => home.remove());
  mkdirSync(artifacts, { recursive: true });
  home.out = join(home.root, 'out');
  mkdirSync(home.out, { recursive: true });
  return home;
}

/**
 * Starts the app with a dialog script (the paths its file dialogs choose, in
 * order; null cancels) and, when given, a block program whose second block is selected.
 */
export async function startGfx(home, chooses, program = null) {
  const dialogs = join(home.root, 'dialogs.json');
  writeFileSync(dialogs, JSON.stringify(chooses.map((path) => (path ? { choose: path } : { cancel: true }))));
  const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: dialogs } });
  try {
    await driver.openReady();
    if (program) {
      await driver.loadProgram(program);
      await driver.execAsync(`const done = arguments[0]; import('./js/shell/hooks.js').then(({ call }) => {
        call('_setBlockSelection', ['blk-2'], 1); call('_renderBlockSelection'); done(true); });`);
    }
    return driver;
  } catch (e) {
    await driver.stop();
    throw e;
  }
}

/** Keeps a screenshot of the window among the test artifacts. */
export async function shot(driver, name) {
  writeFileSync(join(artifacts, name), await driver.screenshot());
}

export async function element(driver, css) {
  return (await driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: css }))[ELEMENT];
}

/** Pointer actions on `css`: a list of [x, y] offsets from its centre, pressed from the first to the last. */
export async function drag(driver, css, points, { press = true, release = true } = {}) {
  const el = await element(driver, css);
  const actions = [];
  points.forEach(([x, y], i) => {
    // one move per point, so the page sees exactly these positions
    actions.push({ type: 'pointerMove', duration: 0, origin: { [ELEMENT]: el }, x: Math.round(x), y: Math.round(y) });
    if (i === 0 && press) actions.push({ type: 'pointerDown', button: 0 });
  });
  if (release) actions.push({ type: 'pointerUp', button: 0 });
  await driver.request('POST', driver.sessionPath('/actions'), {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
  });
  await driver.nextFrames();
}

/** A press from the first to the last of the elements `selectors` picks, moving over each centre. */
export async function dragOver(driver, selectors) {
  const actions = [];
  for (const [i, css] of selectors.entries()) {
    actions.push({ type: 'pointerMove', duration: 0, origin: { [ELEMENT]: await element(driver, css) }, x: 0, y: 0 });
    if (i === 0) actions.push({ type: 'pointerDown', button: 0 });
  }
  actions.push({ type: 'pointerUp', button: 0 });
  await driver.request('POST', driver.sessionPath('/actions'), {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
  });
  await driver.nextFrames();
}

/**
 * Under WebDriver the engine answers a page's file chooser itself: the file is
 * handed to the input the way WebDriver does it, and the page reads it as chosen,
 * in its own time (a busy machine reads it frames later). `until` is a page script,
 * as `driver.waitFor` takes, that is true once the load shows (a notice, a caption,
 * the editor's data); its value is returned.
 */
export async function chooseFile(driver, inputCss, path, until, timeoutMs) {
  const el = await element(driver, inputCss);
  await driver.request('POST', driver.sessionPath(`/element/${el}/value`), { text: path });
  return driver.waitFor(until, timeoutMs);
}

/** From now on the page reads a chosen file `ms` late, as a busy machine may (a check of the waits above). */
export const lateFileReads = (driver, ms = 300) => driver.exec(`const read = Blob.prototype.arrayBuffer;
  Blob.prototype.arrayBuffer = function () { return new Promise((r) => setTimeout(r, ${ms})).then(() => read.call(this)); };
  return true;`);

/** The notice's text, as a page expression for the conditions above; `clearNotice` empties it before a load. */
export const NOTICE = 'document.getElementById("vice-toast").textContent';
export const clearNotice = (driver) => driver.exec(`${NOTICE} = ""; return true;`);

export async function keys(driver, combo) {
  const down = combo.map((value) => ({ type: 'keyDown', value }));
  const up = [...combo].reverse().map((value) => ({ type: 'keyUp', value }));
  await driver.request('POST', driver.sessionPath('/actions'), { actions: [{ type: 'key', id: 'kbd', actions: [...down, ...up] }] });
  await driver.nextFrames();
}

/** Waits until a saved file is there (a save answers before the host has written it). */
export async function waitForFile(path) {
  for (let i = 0; i < 100 && !existsSync(path); i++) await new Promise((r) => setTimeout(r, 50));
}

const colourOf = new Map(CE_RGB.map((rgb, i) => [rgb.join(), i]));
const colourAt = (px, k) => colourOf.get(`${px[k]},${px[k + 1]},${px[k + 2]}`) ?? `${px[k]},${px[k + 1]},${px[k + 2]}`;

/**
 * Page code of `packBytes(a)`: a byte array goes to the test as base64, far cheaper for the page, the
 * driver and the test than a list of numbers in JSON; anything else goes as it is. `unpackBytes`
 * gives the numbers back.
 */
export const PACK_BYTES = `const packBytes = (a) => {
  if (!(a instanceof Uint8Array || a instanceof Uint8ClampedArray)) return a;
  let s = '';
  for (let i = 0; i < a.length; i += 8192) s += String.fromCharCode.apply(null, a.subarray(i, i + 8192));
  return { base64: btoa(s) };
};`;
export const unpackBytes = (v) => (typeof v?.base64 === 'string' ? [...Buffer.from(v.base64, 'base64')] : v);

/** A canvas's own pixels as rows of colour numbers (an unknown colour as its "r,g,b"). */
export async function canvasColours(driver, css) {
  const { width, height, packed } = await driver.exec(`${PACK_BYTES}
    const c = document.querySelector(${JSON.stringify(css)});
    return { width: c.width, height: c.height, packed: packBytes(c.getContext('2d').getImageData(0, 0, c.width, c.height).data) };`);
  const data = unpackBytes(packed);
  return Array.from({ length: height }, (_, y) => Array.from({ length: width }, (_, x) => colourAt(data, (y * width + x) * 4)));
}

/**
 * The picture a canvas shows in the window, read from a screenshot: `cols` x
 * `rows` picture pixels, each sampled one screen pixel inside the top left of the
 * square it covers, where a smoothed picture would blend in its neighbours.
 */
export async function shownColours(driver, css, cols, rows) {
  const box = await driver.exec(`const r = document.querySelector(${JSON.stringify(css)}).getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height, ratio: window.devicePixelRatio };`);
  const png = readPng(await driver.screenshot());
  return Array.from({ length: rows }, (_, y) => Array.from({ length: cols }, (_, x) => {
    const sx = Math.floor((box.x + (x * box.w) / cols) * box.ratio) + 1;
    const sy = Math.floor((box.y + (y * box.h) / rows) * box.ratio) + 1;
    return colourAt(png.pixels, (sy * png.width + sx) * 4);
  }));
}

const PNG_TYPES = { 1: 0, 3: 2, 4: 6 };  // channels a pixel -> PNG colour type (grey, RGB, RGBA)

/** An 8-bit PNG of `width` x `height` pixels with `channels` bytes each (1 grey, 3 RGB, 4 RGBA) from `pixels`. */
export function writePng(width, height, pixels, channels) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (kind, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length);
    head.write(kind, 4, 'latin1');
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), body])));
    return Buffer.concat([head, body, tail]);
  };
  const stride = width * channels;
  const raw = Buffer.alloc(height * (stride + 1));
  for (let y = 0; y < height; y++) raw.set(pixels.subarray(y * stride, (y + 1) * stride), y * (stride + 1) + 1);
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, PNG_TYPES[channels], 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

/** Reads an 8-bit RGB or RGBA PNG (what the window's screenshots are) into RGBA pixels. */
export function readPng(bytes) {
  let width = 0;
  let height = 0;
  let type = 0;
  const idat = [];
  for (let at = 8; at < bytes.length;) {
    const len = bytes.readUInt32BE(at);
    const kind = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + len);
    if (kind === 'IHDR') {
      [width, height, type] = [body.readUInt32BE(0), body.readUInt32BE(4), body[9]];
      if (body[8] !== 8 || (type !== 2 && type !== 6) || body[12]) throw new Error('only 8-bit RGB(A) PNGs without interlace are read');
    }
    if (kind === 'IDAT') idat.push(body);
    at += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const bpp = type === 6 ? 4 : 3;
  const stride = width * bpp;
  const rows = new Uint8Array(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? rows[y * stride + i - bpp] : 0;
      const b = y ? rows[(y - 1) * stride + i] : 0;
      const c = i >= bpp && y ? rows[(y - 1) * stride + i - bpp] : 0;
      const p = a + b - c;
      const pa = Math.abs(p - a);
      const pb = Math.abs(p - b);
      const pc = Math.abs(p - c);
      const predict = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      rows[y * stride + i] = (line[i] + predict) & 255;
    }
  }
  const pixels = new Uint8Array(width * height * 4);
  for (let i = 0, j = 0; i < pixels.length; i += 4, j += bpp) {
    pixels.set(rows.subarray(j, j + 3), i);
    pixels[i + 3] = bpp === 4 ? rows[j + 3] : 255;
  }
  return { width, height, pixels };
}
