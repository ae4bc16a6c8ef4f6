// The sprite model: frame bytes read back by a sprite decoder written here from the
// VIC-II's layout, raw load and save of every frame, the pair rule, frame
// operations, the automatic palette from raw RGBA and the playback clock.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  createSpriteState, _spFrameBytes, _spImportBin, _spImportImage, spSaveBytes, spCopyText, spSetPixel, spPencilValue, spSlotValue,
  spShift, spFlipH, spFlipV, spAddFrame, spDuplicateFrame, spCopyFrame, spPasteFrame, spDeleteFrame, spSetMulti, spUndo,
  spPaletteFromRGBA, spShapePoints, createSpritePlayer, spCurrent, spDrawFrame, _SP_W,
} from '../../../page/js/gfx/sprite-model.js';
import { CE_RGB } from '../../../page/js/gfx/palettes.js';
import { seededRandom } from '../../../page/js/gfx/paint-kit.js';

// VIC-II sprite: 21 rows of 3 bytes, bit 7 leftmost; multicolour pairs %01 mc1, %10 sprite, %11 mc2, each two pixels wide
function spriteDecode(bytes, multi) {
  const out = [];
  for (let y = 0; y < 21; y++) {
    for (let x = 0; x < 24; x++) {
      const b = bytes[y * 3 + (x >> 3)];
      out.push(multi ? (b >> (6 - (x & 6))) & 3 : (b >> (7 - (x & 7))) & 1);
    }
  }
  return out;
}

test('frame bytes decode to the frame, hi-res and multicolour; byte 63 is zero', () => {
  for (const multi of [false, true]) {
    const s = createSpriteState();
    if (multi) spSetMulti(s, true);
    const rnd = seededRandom(multi ? 2 : 1);
    for (let i = 0; i < 300; i++) spSetPixel(s, Math.floor(rnd() * 24), Math.floor(rnd() * 21), multi ? Math.floor(rnd() * 4) : Math.floor(rnd() * 2));
    const bytes = _spFrameBytes(spCurrent(s), multi);
    assert.equal(bytes[63], 0);
    assert.deepEqual(spriteDecode(bytes, multi), Array.from(spCurrent(s)));
  }
  // each multicolour value gives its pair
  const s = createSpriteState();
  spSetMulti(s, true);
  [[0, 1], [2, 2], [4, 3]].forEach(([x, v]) => spSetPixel(s, x, 0, v));
  assert.equal(_spFrameBytes(spCurrent(s), true)[0], 0b01101100);
});

test('a shifted multicolour sprite leaves pairs split; its bytes take the even positions', () => {
  const s = createSpriteState();
  spSetMulti(s, true);
  spSetPixel(s, 0, 0, 2);
  spSetPixel(s, 2, 0, 1);
  spShift(s, 1, 0);
  assert.deepEqual(Array.from(spCurrent(s).subarray(0, 5)), [0, 2, 2, 1, 1]);
  assert.equal(_spFrameBytes(spCurrent(s), true)[0], 0b00100100);
  // with wrap the pixel pushed out comes back on the other side
  s.wrap = true;
  spShift(s, 0, -1);
  assert.equal(spCurrent(s)[20 * _SP_W + 1], 2);
});

test('130 bytes give two frames; save writes the current frame and loads back equal', () => {
  const s = createSpriteState();
  const bytes = Uint8Array.from({ length: 130 }, (_, i) => (i % 64 === 63 ? 0 : (i * 37) & 255));
  assert.deepEqual(_spImportBin(s, bytes, 'walk.bin'), { ok: true, frames: 2 });
  assert.deepEqual([s.frames.length, s.frame], [2, 0]);
  assert.deepEqual(spSaveBytes(s), bytes.subarray(0, 64));
  s.frame = 1;
  assert.deepEqual(spSaveBytes(s), bytes.subarray(64, 128), 'the second frame only');
  // one frame saves the same 64 bytes as before
  _spImportBin(s, bytes.subarray(0, 64));
  assert.deepEqual(spSaveBytes(s), bytes.subarray(0, 64));
  // short and empty files give one frame, missing bytes 0
  _spImportBin(s, [0xff]);
  assert.deepEqual([s.frames.length, spCurrent(s)[7], spCurrent(s)[8]], [1, 1, 0]);
  _spImportBin(s, []);
  assert.equal(s.frames.length, 1);
  assert.match(spCopyText(s), /^\$00(, \$00){62}$/);
});

test('a .spd file with an SPD header, or a file of too many frames, is refused; the frames stay', () => {
  const s = createSpriteState();
  spSetPixel(s, 0, 0, 1);
  const spd = Uint8Array.from([0x53, 0x50, 0x44, 1, 2, ...new Array(200).fill(0xaa)]);
  const r = _spImportBin(s, spd, 'HERO.SPD');
  assert.equal(r.ok, false);
  assert.match(r.message, /SPD header/);
  assert.equal(spCurrent(s)[0], 1);
  // the same bytes in a raw file load as before
  assert.equal(_spImportBin(s, spd, 'hero.bin').frames, 3);
  // a file of more frames than the C64's memory holds is refused before any frame is made
  assert.deepEqual([_spImportBin(s, new Uint8Array(64 * 1024)).frames, _spImportBin(s, new Uint8Array(64 * 1025 + 10)).reason], [1024, 'too-many-frames']);
  assert.equal(s.frames.length, 1024);
});

test('the pair rule: switching to multicolour takes the left value, or the right when the left is 0', () => {
  const s = createSpriteState();
  spSetPixel(s, 1, 0, 1);
  spSetPixel(s, 2, 0, 1);
  s.slot = 'mc1';
  spSetMulti(s, true);
  assert.deepEqual(Array.from(spCurrent(s).subarray(0, 4)), [1, 1, 1, 1]);
  assert.deepEqual([spSlotValue(s, 'mc1'), spSlotValue(s, 'sprite'), spSlotValue(s, 'mc2'), spSlotValue(s, 'bg')], [1, 2, 3, 0]);
  // the pencil erases a pixel that holds the slot's value
  assert.equal(spPencilValue(s, 1, 0), 0);
  spSetMulti(s, false);
  assert.deepEqual([s.slot, spSlotValue(s, 'sprite'), spCurrent(s)[0]], ['sprite', 1, 1]);
});

test('frame operations keep the index and the frames consistent', () => {
  const s = createSpriteState();
  spSetPixel(s, 0, 0, 1);
  spFlipH(s);
  spFlipV(s);
  assert.equal(spCurrent(s)[20 * 24 + 23], 1);
  spDuplicateFrame(s);
  spAddFrame(s);
  assert.deepEqual([s.frames.length, s.frame, s.frames[1][20 * 24 + 23], spCurrent(s).some(Boolean)], [3, 2, 1, false]);
  s.frame = 0;
  spCopyFrame(s);
  s.frame = 2;
  spPasteFrame(s);
  assert.equal(spCurrent(s)[20 * 24 + 23], 1);
  spDeleteFrame(s);
  assert.deepEqual([s.frames.length, s.frame], [2, 1]);
  spDeleteFrame(s);
  spDeleteFrame(s);
  assert.deepEqual([s.frames.length, s.frame, spCurrent(s).some(Boolean)], [1, 0, false]);
  spUndo(s);
  assert.deepEqual([s.frames.length, spCurrent(s)[20 * 24 + 23]], [1, 1]);
  // a circle in a box of zero width is a line
  assert.deepEqual(spShapePoints('circle', 3, 2, 3, 5), [[3, 2], [3, 3], [3, 4], [3, 5]]);
});

const rgbaOf = (w, h, at) => {
  const out = new Uint8Array(w * h * 4);
  for (let i = 0; i < w * h; i++) out.set(at(i % w, Math.floor(i / w)), i * 4);
  return out;
};
const opaque = (c) => [...CE_RGB[c], 255];

test('the palette from raw RGBA', () => {
  const base = { sprite: 1, bg: 6, mc1: 0, mc2: 11 };
  // transparent hi-res: background kept, the dominant opaque colour becomes the sprite colour
  const t = rgbaOf(24, 21, (x) => (x < 4 ? [0, 0, 0, 0] : x < 20 ? opaque(2) : opaque(6)));
  assert.deepEqual(spPaletteFromRGBA(t, false, base), { ...base, sprite: 2 });
  // multicolour, no transparency: top colour the background, then mc1, sprite, mc2 in order
  const m = rgbaOf(12, 21, (x) => opaque(x < 5 ? 7 : x < 8 ? 5 : x < 10 ? 2 : 9));
  assert.deepEqual(spPaletteFromRGBA(m, true, base), { bg: 7, mc1: 5, sprite: 2, mc2: 9 });
  // one colour only in hi-res: the sprite colour differs from the background
  assert.deepEqual(spPaletteFromRGBA(rgbaOf(24, 21, () => opaque(1)), false, { ...base, sprite: 1 }), { ...base, bg: 1, sprite: 0 });
  // the import maps pixels to the slots and transparency to 0
  const s = createSpriteState();
  _spImportImage(s, t);
  assert.deepEqual([spCurrent(s)[0], spCurrent(s)[10], s.col.sprite], [0, 1, 2]);
});

function fakeTimers() {
  const timers = { active: new Map(), next: 1, setInterval: (fn, ms) => { timers.active.set(timers.next, { fn, ms }); return timers.next++; }, clearInterval: (id) => timers.active.delete(id) };
  timers.tick = () => [...timers.active.values()].forEach((t) => t.fn());
  return timers;
}

test('playback: one frame does nothing, ping-pong turns, an fps change restarts', () => {
  const s = createSpriteState();
  const timers = fakeTimers();
  const seen = [];
  const player = createSpritePlayer(s, (f) => seen.push(f), timers);
  assert.equal(player.start(), false);
  assert.equal(timers.active.size, 0);
  spAddFrame(s);
  spAddFrame(s);
  s.frame = 0;
  s.pingPong = true;
  assert.equal(player.start(), true);
  assert.equal([...timers.active.values()][0].ms, 167);
  for (let i = 0; i < 6; i++) timers.tick();
  assert.deepEqual(seen, [1, 2, 1, 0, 1, 2]);
  player.setFps(30);
  assert.deepEqual([timers.active.size, [...timers.active.values()][0].ms, player.playing], [1, 33, true]);
  s.pingPong = false;
  timers.tick();
  assert.equal(s.frame, 0);
  player.stop();
  assert.equal(timers.active.size, 0);
});

test('a multicolour frame draws each value in its slot colour', () => {
  const s = createSpriteState();
  spSetMulti(s, true);
  [[0, 1], [2, 2], [4, 3]].forEach(([x, v]) => spSetPixel(s, x, 0, v));
  const words = new Uint32Array(24 * 21);
  spDrawFrame(s, spCurrent(s), words, Uint32Array.from({ length: 16 }, (_, i) => i));
  assert.deepEqual(Array.from(words.subarray(0, 8)), [0, 0, 1, 1, 11, 11, 6, 6]);
});
