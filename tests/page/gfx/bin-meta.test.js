// The graphics editors' file: bytes written exactly as the layout says, a round
// trip, the reader's refusals (each gives the whole file back as a plain payload)
// and the save fall-backs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { _zkBuildBinWithMeta, _zkReadBinWithMeta } from '../../../page/js/gfx/bin-meta.js';
import { _saveBinFile } from '../../../page/js/gfx/save-bin.js';
import { translationTable } from '../shell/page-fixture.js';

const ascii = (text) => [...Buffer.from(text, 'utf8')];
const u32 = (n) => [n & 255, (n >> 8) & 255, (n >> 16) & 255, n >>> 24];
// payload, extras, manifest, u32 LE manifest length, magic
const frame = (payload, extras, manifest) => {
  const text = typeof manifest === 'string' ? ascii(manifest) : manifest;
  return Uint8Array.from([...payload, ...extras, ...text, ...u32(text.length), ...ascii('ZK-BIN1!')]);
};

test('a file with a 3-byte payload, one extra and one setting is byte for byte the layout', () => {
  const manifest = '{"version":1,"kind":"ce-charset","baseLength":3,"settings":{"multicolor":true},'
    + '"extras":[{"id":"charColors","offset":0,"length":2}]}';
  const got = _zkBuildBinWithMeta([1, 2, 3], { kind: 'ce-charset', settings: { multicolor: true }, extras: { charColors: [7, 8] } });
  assert.deepEqual([...got], [...frame([1, 2, 3], [7, 8], manifest)]);
});

test('a written file reads back: payload, manifest and extras, empty extras left out', () => {
  const payload = Uint8Array.from({ length: 300 }, (_, i) => i & 255);
  const file = _zkBuildBinWithMeta(payload, {
    kind: 'me-map', settings: { multicolor: false, bgColor: 6 },
    extras: { charset: new Uint8Array(16).fill(3), empty: [], color: Uint8Array.of(1, 2, 3) },
  });
  const { payload: back, manifest, extras } = _zkReadBinWithMeta(file);
  assert.deepEqual([...back], [...payload]);
  assert.equal(manifest.kind, 'me-map');
  assert.equal(manifest.baseLength, 300);
  assert.deepEqual(manifest.settings, { multicolor: false, bgColor: 6 });
  assert.deepEqual(manifest.extras.map((e) => [e.id, e.offset, e.length]), [['charset', 0, 16], ['color', 16, 3]]);
  assert.deepEqual(Object.keys(extras), ['charset', 'color']);
  assert.deepEqual([...extras.color], [1, 2, 3]);
  const bare = _zkReadBinWithMeta(_zkBuildBinWithMeta([5]));
  assert.deepEqual([bare.manifest.kind, bare.manifest.baseLength, bare.extras], ['', 1, {}]);
});

const good = (over = {}) => JSON.stringify({ version: 1, kind: 'k', baseLength: 2, settings: {}, extras: [], ...over });
const READER_FAILS = [
  ['11 bytes', Uint8Array.from(ascii('K-BIN1!abcd'))],
  ['wrong magic', Uint8Array.from([...frame([1, 2], [], good())].map((b, i, a) => (i === a.length - 1 ? 0x3f : b)))],
  ['manifest length 0', Uint8Array.from([1, 2, ...u32(0), ...ascii('ZK-BIN1!')])],
  ['manifest length past the start', Uint8Array.from([1, 2, ...u32(500), ...ascii('ZK-BIN1!')])],
  ['bad JSON', frame([1, 2], [], '{"version":1,')],
  ['manifest not UTF-8', frame([1, 2], [], [0x7b, 0xff, 0xfe, 0x7d])],
  ['baseLength too large', frame([1, 2], [], good({ baseLength: 3 }))],
  ['baseLength missing', frame([1, 2], [], good({ baseLength: undefined }))],
  ['baseLength not a number', frame([1, 2], [], good({ baseLength: 'two' }))],
  ['baseLength negative', frame([1, 2], [], good({ baseLength: -1 }))],
  ['baseLength fractional', frame([1, 2], [], good({ baseLength: 1.5 }))],
  ['manifest not an object', frame([1, 2], [], '[2]')],
  ['deeply nested manifest', frame([1, 2], [], '['.repeat(100000) + ']'.repeat(100000))],
];

test('the reader gives the whole file as the payload for every malformed file', () => {
  for (const [name, bytes] of READER_FAILS) {
    const got = _zkReadBinWithMeta(bytes);
    assert.deepEqual([got.manifest, got.extras], [null, {}], name);
    assert.deepEqual([...got.payload], [...bytes], name);
  }
});

test('an extra that runs into the manifest is dropped, the others kept', () => {
  const manifest = good({ extras: [
    { id: 'a', offset: 0, length: 2 }, { id: 'b', offset: 2, length: 5 }, { id: 'c', offset: -1, length: 1 },
    { id: 7, offset: 0, length: 1 }, { id: 'd', offset: 0, length: 0 },
  ] });
  const got = _zkReadBinWithMeta(frame([1, 2], [3, 4, 5], manifest));
  assert.deepEqual(Object.keys(got.extras), ['a']);
  assert.deepEqual([...got.extras.a], [3, 4]);
  assert.deepEqual([...got.payload], [1, 2]);
});

function io(methods) {
  const calls = [];
  const notices = [];
  return {
    calls,
    notices,
    method: (name) => (methods[name] ? (arg) => {
      calls.push([name, arg]);
      return methods[name](arg);
    } : null),
    notify: (text, isError) => notices.push([text, isError]),
  };
}

test('saving goes to saveBin, falls back to savePrg, and reports failures but not a cancel', async () => {
  globalThis.translations = { en: { binSaveFailed: 'Save failed: {error}' } };
  globalThis.currentLanguage = 'en';
  const ok = io({ saveBin: async () => ({ ok: true, filePath: '/x/charset.bin' }) });
  assert.deepEqual(await _saveBinFile(Uint8Array.of(1, 300 & 255), 'charset.bin', ok), { ok: true, filePath: '/x/charset.bin' });
  assert.deepEqual(ok.calls, [['saveBin', { bytes: [1, 44], fileName: 'charset.bin' }]]);
  assert.deepEqual(ok.notices, []);

  const cancel = io({ saveBin: async () => ({ canceled: true }) });
  await _saveBinFile([1], 'a.bin', cancel);
  assert.deepEqual(cancel.notices, []);

  const fallback = io({ saveBin: async () => { throw 'no dialog'; }, savePrg: async () => ({ ok: true }) });
  await _saveBinFile([9], 'a.bin', fallback);
  assert.deepEqual(fallback.calls.map(([n, a]) => [n, a]), [['saveBin', { bytes: [9], fileName: 'a.bin' }], ['savePrg', { bytes: [9] }]]);
  assert.deepEqual(fallback.notices, []);

  const refused = io({ saveBin: async () => ({ ok: false, error: 'disk full' }) });
  await _saveBinFile([1], 'a.bin', refused);
  assert.deepEqual(refused.notices, [['Save failed: disk full', true]]);

  const broken = io({ saveBin: async () => { throw 'x'; }, savePrg: async () => { throw new Error('gone'); } });
  assert.equal((await _saveBinFile([1], 'a.bin', broken)).ok, false);
  assert.deepEqual(broken.notices, [['Save failed: gone', true]]);
});

test('a save the host refuses is told in the interface language', async () => {
  const saved = globalThis.translations;
  globalThis.translations = translationTable();
  globalThis.currentLanguage = 'de';
  try {
    const refused = io({ saveBin: async () => ({ ok: false, error: 'The file is read-only, so it was not replaced: /c64/font.bin' }) });
    await _saveBinFile([1], 'font.bin', refused);
    assert.deepEqual(refused.notices, [['Speichern fehlgeschlagen: Die Datei ist schreibgeschützt und wurde daher nicht ersetzt: /c64/font.bin', true]]);
  } finally {
    globalThis.translations = saved;
    globalThis.currentLanguage = 'en';
  }
});

test('outside the host the bytes are offered as a download and the link is revoked', async () => {
  const clicked = [];
  const revoked = [];
  const doc = {
    body: { append: () => {} },
    createElement: () => ({ click() { clicked.push([this.download, this.href]); }, remove() {} }),
  };
  const { createObjectURL, revokeObjectURL } = URL;
  URL.createObjectURL = () => 'blob:1';
  URL.revokeObjectURL = (u) => revoked.push(u);
  try {
    await _saveBinFile([1, 2], 'map.bin', { method: () => null, doc });
    assert.deepEqual(clicked, [['map.bin', 'blob:1']]);
    await new Promise((r) => setTimeout(r, 1050));
    assert.deepEqual(revoked, ['blob:1']);
  } finally {
    Object.assign(URL, { createObjectURL, revokeObjectURL });
  }
});
