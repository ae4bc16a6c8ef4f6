// What the editors' loaders accept from a chosen file: refusals with their
// reason, files read in part with a note, whole files as they are, and files
// behind a two-byte load address read without it. Every reason and note has its
// text in the five languages with every value filled in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { runInNewContext } from 'node:vm';
import {
  judgeCharsetFile, judgeMapFile, judgeColourMapFile, judgeSpriteFile, judgeBitmapBytes, judgeSongFile,
} from '../../../page/js/gfx/load-checks.js';
import { _zkBuildBinWithMeta } from '../../../page/js/gfx/bin-meta.js';
import { createBitmapState, _hgImportBytes } from '../../../page/js/gfx/bitmap-model.js';
import { createLoadUndo } from '../../../page/js/gfx/editor-ui.js';

const bytes = (n, fill = 0x41) => new Uint8Array(n).fill(fill);
const trailer = (n, kind, extras = {}) => _zkBuildBinWithMeta(bytes(n), { kind, settings: {}, extras });
const song = (insts, pats, extra = 0) => {
  const b = bytes(2 + insts * 9 + pats * 192 + extra, 0);
  b[0] = insts;
  b[1] = pats;
  return b;
};

// [rule, file, refusal key | note key | null for a whole file, values the text is given]
const CASES = [
  ['charset', bytes(0), 'refused:gfxFileEmpty'],
  ['charset', bytes(2048), null],
  ['charset', bytes(2050), null],
  ['charset', bytes(1000), 'gfxCharsetPartial', { n: 1000, last: 124 }],
  ['charset', bytes(1026), 'gfxCharsetPartial', { n: 1024, last: 127 }],
  ['charset', bytes(1), 'gfxCharsetPartial', { n: 1, last: 0 }],
  ['charset', bytes(2049), 'refused:gfxCharsetTooLong', { n: 2049, max: 2048 }],
  ['charset', bytes(70000), 'refused:gfxCharsetTooLong', { n: 70000, max: 2048 }],
  ['charset', trailer(2048, 'ce-charset', { charColors: bytes(256, 3) }), null],
  ['charset', trailer(1000, 'me-map'), 'refused:gfxNotACharset'],
  ['charset', trailer(512, 'cc-map', { charset: bytes(2048) }), 'refused:gfxNotACharset'],
  ['canvas', trailer(512, 'cc-map', { charset: bytes(2048) }), null],
  ['canvas', trailer(512, 'cc-map'), 'refused:gfxNotACharset'],
  ['canvas', bytes(0), 'refused:gfxFileEmpty'],
  ['map', bytes(0), 'refused:gfxFileEmpty'],
  ['map', bytes(1000), null],
  ['map', bytes(2000), null],
  ['map', bytes(300), 'meMapPartial', { n: 300 }],
  ['map', bytes(1024), 'meMapNoColours', { n: 1000, rest: 24 }],
  ['map', bytes(1026), 'meMapNoColours', { n: 1000, rest: 24 }],
  ['map', bytes(1002), null],
  ['map', bytes(2002), null],
  ['map', bytes(2001), 'refused:meMapTooLong', { n: 2001, max: 2000 }],
  ['map', bytes(70000), 'refused:meMapTooLong', { n: 70000, max: 2000 }],
  ['map', trailer(1000, 'me-map', { color: bytes(1000, 1) }), null],
  ['map', trailer(2048, 'ce-charset'), 'refused:gfxNotAMap'],
  ['colours', bytes(1000), null],
  ['colours', bytes(1002), null],
  ['colours', bytes(1024), null],
  ['colours', bytes(1026), null],
  ['colours', bytes(0), 'refused:gfxFileEmpty'],
  ['colours', bytes(999), 'refused:meColourMapSize', { n: 999, size: 1000, dump: 1024 }],
  ['colours', bytes(70000), 'refused:meColourMapSize', { n: 70000, size: 1000, dump: 1024 }],
  ['sprite', bytes(0), 'refused:gfxFileEmpty'],
  ['sprite', bytes(63), null],
  ['sprite', bytes(64), null],
  ['sprite', bytes(640), null],
  ['sprite', bytes(20), 'seFramePartial', { n: 20, size: 63 }],
  ['sprite', bytes(130), 'seFramesRest', { frames: 2, rest: 2 }],
  ['bitmap', bytes(0), 'refused:gfxFileEmpty'],
  ...[8000, 8002, 9000, 9002, 9009, 10000, 10001, 10003, 32000, 64000].map((n) => ['bitmap', bytes(n), null]),
  ['bitmap', bytes(1), 'hgPixelsPartial', { n: 1, max: 32000 }],
  ['bitmap', bytes(70000), 'refused:hgBitmapSize', { n: 70000, max: 32000 }],
  ['bitmap', bytes(40000), 'refused:hgBitmapSize', { n: 40000, max: 32000 }],
  ['song', bytes(0), 'refused:gfxFileEmpty'],
  ['song', bytes(1, 1), 'refused:sidSongTooShort', { n: 1 }],
  ['song', Uint8Array.of(0, 1), 'refused:sidSongNoCounts', { insts: 0, pats: 1 }],
  ['song', song(3, 2), null],
  ['song', Uint8Array.of(1, 1), 'sidSongPartial', { n: 2, size: 203 }],
  ['song', song(3, 2, 1), 'refused:sidSongTooLong', { n: 414, insts: 3, pats: 2, size: 413 }],
  // an unrelated 70,000-byte file: its first two bytes read as counts
  ['song', Uint8Array.from({ length: 70000 }, (_, i) => (i === 0 ? 87 : i === 1 ? 40 : i & 0xff)), 'refused:sidSongTooLong', { n: 70000, insts: 87, pats: 40, size: 8465 }],
];

const RULES = {
  charset: (b) => judgeCharsetFile(b),
  canvas: (b) => judgeCharsetFile(b, { mapsToo: true }),
  map: judgeMapFile,
  colours: judgeColourMapFile,
  sprite: judgeSpriteFile,
  bitmap: (b) => judgeBitmapBytes(b, 32000),
  song: judgeSongFile,
};

function translations() {
  const sandbox = { window: {} };
  runInNewContext(readFileSync(new URL('../../../page/i18n.js', import.meta.url), 'utf8'), sandbox);
  return sandbox.window.translations;
}

test('each loader refuses what it cannot read, notes a file read in part and takes a whole file', () => {
  const table = translations();
  for (const [rule, file, expect, args] of CASES) {
    const what = `${rule} of ${file.length} bytes`;
    const verdict = RULES[rule](file);
    const refused = expect?.startsWith('refused:');
    assert.equal(verdict.ok, !refused, `${what}: ${JSON.stringify(verdict.reason)}`);
    const text = refused ? verdict.reason : verdict.note;
    if (!expect) {
      assert.equal(verdict.note, null, `${what} is read whole`);
      continue;
    }
    assert.equal(text.key, refused ? expect.slice(8) : expect, what);
    if (args) assert.deepEqual(text.args, args, what);
    for (const [lang, texts] of Object.entries(table)) {
      const shown = String(texts[text.key]).replace(/\{(\w+)\}/g, (m, k) => (k in (text.args ?? {}) ? text.args[k] : m));
      assert.ok(texts[text.key] && !/\{\w+\}/.test(shown), `${what}: the ${lang} text of ${text.key} reads "${shown}"`);
    }
  }
});

test('a charset, map, colour map or picture behind a load address is read without it', () => {
  // [rule, file length]: a whole or half set, a screen, a screen with its sprite pointers, codes and colours
  for (const [rule, n] of [['charset', 2050], ['charset', 1026], ['map', 1002], ['map', 1026], ['map', 2002]]) {
    const file = Uint8Array.from({ length: n }, (_, i) => (i < 2 ? [0x00, 0x30][i] : i * 7));
    assert.deepEqual([...RULES[rule](file).bytes], [...file.subarray(2)], `${rule} of ${n} bytes`);
  }
  const colours = Uint8Array.from({ length: 1026 }, (_, i) => i);
  assert.deepEqual([...judgeColourMapFile(colours).bytes.subarray(0, 3)], [2, 3, 4]);
  const hires = Uint8Array.from({ length: 9000 }, (_, i) => (i * 13) & 0xff);
  const plain = createBitmapState();
  _hgImportBytes(plain, hires);
  for (const head of [[0x00, 0x20], [0x00, 0x20, ...hires.subarray(0, 9000), 0, 0, 0, 0, 0, 0, 0]]) {
    const file = head.length === 2 ? Uint8Array.from([...head, ...hires]) : Uint8Array.from(head);
    const s = createBitmapState();
    _hgImportBytes(s, file);
    assert.deepEqual([[...s.bit], [...s.fg], [...s.bg]], [[...plain.bit], [...plain.fg], [...plain.bg]], `${file.length} bytes`);
  }
});

test('a load is taken back only while the editor still holds what the load gave', () => {
  let state = { set: [1, 2] };
  const undo = createLoadUndo(() => structuredClone(state), (prior) => { state = prior; });
  undo.around(() => { state = { set: [9, 9] }; });
  assert.equal(undo.undo(), true);
  assert.deepEqual(state, { set: [1, 2] });
  assert.equal(undo.undo(), false, 'once');
  undo.around(() => { state = { set: [5] }; });
  state.set.push(6);
  assert.equal(undo.undo(), false, 'an edit after the load keeps the edit');
  assert.deepEqual(state, { set: [5, 6] });
  assert.equal(undo.around(() => false), false);
  assert.equal(undo.undo(), false, 'a load that changed nothing leaves nothing to undo');
});
