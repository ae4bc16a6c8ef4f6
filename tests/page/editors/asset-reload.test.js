// Reading a program's files again: the three block-list reloads against a fake
// host, the merge of reloaded data into a fresh build, and the text editor's
// reload under replies that arrive in any order while the text is typed and
// tabs are switched (property test).
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { doc } from '../../../page/js/model/state.js';
import { _expertBuildProgramFromText, _expertBuildProgramFromTextWhole } from '../../../page/js/text/rebuild.js';
import { textMayNameFiles } from '../../../page/js/text/reader.js';
import {
  reloadIncludeBlocks, reloadIncBinBlocks, reloadSidBlocks, reloadAllAssets, baseFolderOf, createTextReloader,
  _mergeResolvedIncludeBlocks, _mergeResolvedIncBinBlocks, _mergeResolvedSidBlocks, _normalizeIncludeBlockSource,
} from '../../../page/js/editors/asset-reload.js';
import { installEnglish } from '../support/asm-env.js';
import { translationTable } from '../shell/page-fixture.js';
import * as B from '../support/blocks.js';

const NOT_FOUND = 'The system cannot find the file specified. (os error 2): ';
const TUNE = { title: 'Song', author: 'Me', loadAddress: 0x1000, initAddress: 0x1000, playAddress: 0x1003 };

// The host's short path search over a map of files: absolute as itself, else beside the document.
function hostOver(files) {
  const sent = [];
  const find = (path, base) => {
    const p = path.trim();
    const full = p.startsWith('/') ? p : base ? `${base}/${p}` : p;
    return Object.prototype.hasOwnProperty.call(files, full) ? full : null;
  };
  const reply = (path, base, make) => {
    sent.push([path, base]);
    const found = find(path, base);
    if (!found) return { error: `${NOT_FOUND}${path}` };
    return { filePath: found, fileName: found.split('/').pop(), ...make(files[found]) };
  };
  const api = {
    reloadIncBinFile: async (path, base) => reply(path, base, (bytes) => ({ bytes })),
    reloadSidFile: async (path, base) => reply(path, base, (bytes) => ({ ...TUNE, bytes })),
    reloadIncludeFile: async (path, base) => reply(path, base, (text) => ({ text })),
  };
  return { api, sent };
}

const incbin = (fields = {}) => B.macroKind('INCBIN', 'isIncBinMacro', { incBinFile: '', incBinFileName: '', incBinAddress: '$C000', incBinBytes: [], ...fields });
const sid = (fields = {}) => B.macroKind('SID', 'isSidMacro', { sidFile: '', sidFileName: '', sidTitle: '', sidAuthor: '', sidBytes: [], ...fields });
const include = (fields = {}) => B.macroKind('INCLUDE', 'isIncludeMacro', { includeFile: '', includeFileName: '', includedBlocks: [], ...fields });

let savedWindow;
beforeEach(() => {
  installEnglish();
  savedWindow = globalThis.window;
  doc.program = [];
});
afterEach(() => {
  globalThis.window = savedWindow;
});

function withHost(files) {
  const host = hostOver(files);
  globalThis.window = { electronAPI: host.api };
  return host;
}

test('the base folder of a document path', () => {
  const cases = [['/proj/demo.json', '/proj'], ['C:\\proj\\demo.json', 'C:\\proj'], ['demo.json', ''], ['/demo.json', ''], ['', ''],
    ['/a/b\\c.json', '/a/b']];
  for (const [path, base] of cases) assert.equal(baseFolderOf(path), base, path);
});

test('each reload reads its kind into the list it is given and reports what is missing', async () => {
  const files = { '/proj/a.bin': [1, 2, 3], '/proj/tune.sid': [9, 8], '/proj/lib.asm': '    NOP\n    RTS', '/abs/b.bin': [7] };
  const cases = [
    ['a binary beside the document', incbin({ incBinFile: 'a.bin' }), reloadIncBinBlocks,
      { incBinBytes: [1, 2, 3], incBinFile: '/proj/a.bin', incBinFileName: 'a.bin', validationError: '' }],
    ['a binary known by its name only', incbin({ incBinFileName: 'a.bin' }), reloadIncBinBlocks,
      { incBinBytes: [1, 2, 3], incBinFile: '/proj/a.bin' }],
    ['an absolute path', incbin({ incBinFile: '/abs/b.bin' }), reloadIncBinBlocks, { incBinBytes: [7], incBinFile: '/abs/b.bin' }],
    ['a missing binary loses its bytes', incbin({ incBinFile: 'gone.bin', incBinBytes: [5] }), reloadIncBinBlocks,
      { incBinBytes: [], validationError: `${NOT_FOUND}gone.bin` }],
    ['a tune', sid({ sidFile: 'tune.sid' }), reloadSidBlocks,
      { sidBytes: [9, 8], sidTitle: 'Song', sidLoadAddress: 0x1000, sidPlayAddress: 0x1003, validationError: '' }],
    ['a missing tune keeps its title', sid({ sidFile: 'x.sid', sidTitle: 'Old', sidBytes: [1] }), reloadSidBlocks,
      { sidBytes: [], sidTitle: 'Old', validationError: `${NOT_FOUND}x.sid` }],
    ['an included source', include({ includeFile: 'lib.asm' }), reloadIncludeBlocks,
      { includeFile: '/proj/lib.asm', includeFileName: 'lib.asm', validationError: '' }],
    ['a missing include keeps what it included', include({ includeFile: 'gone.asm', includedBlocks: [B.ins('NOP')] }), reloadIncludeBlocks,
      { validationError: `${NOT_FOUND}gone.asm` }],
  ];
  for (const [name, block, reload, expected] of cases) {
    withHost(files);
    const live = [B.ins('RTS')];
    doc.program = live;
    const blocks = [block];
    await reload(blocks, '/proj/demo.json');
    for (const [field, value] of Object.entries(expected)) assert.deepEqual(block[field], value, `${name}: ${field}`);
    assert.deepEqual(doc.program, live, `${name}: the document's list is not touched`);
  }
  const kept = include({ includeFile: 'gone.asm', includedBlocks: [B.ins('NOP')] });
  withHost({});
  await reloadIncludeBlocks([kept], '/proj/demo.json');
  assert.equal(kept.includedBlocks.length, 1);
  const read = include({ includeFile: 'lib.asm' });
  withHost(files);
  await reloadIncludeBlocks([read], '/proj/demo.json');
  assert.deepEqual(read.includedBlocks.map((b) => b.mnemonic), ['NOP', 'RTS']);
});

test('reloads send the trimmed path, the folder of the document, and one block at a time', async () => {
  const host = withHost({ '/p/a.bin': [1] });
  const blocks = [include({ includeFileName: ' lib ' }), incbin({ incBinFile: ' a.bin ' }), sid({ sidFileName: 'm.sid' }), B.ins('NOP'), incbin()];
  await reloadAllAssets(blocks, '/p/doc.json');
  assert.deepEqual(host.sent, [['lib', '/p'], [' a.bin ', '/p'], ['m.sid', '/p']]);
  // the include's name went into its file field; a binary's name field stays as it was
  assert.equal(blocks[0].includeFile, 'lib');
  assert.equal(_normalizeIncludeBlockSource(B.ins('NOP')), '');
});

test('without the host nothing changes', async () => {
  globalThis.window = { electronAPI: {} };
  const block = incbin({ incBinFile: 'a.bin', incBinBytes: [4] });
  await reloadAllAssets([block], '/p/doc.json');
  assert.deepEqual(block.incBinBytes, [4]);
  assert.equal(block.validationError, '');
});

test('a reply the page cannot read is an error on the block', async () => {
  const cases = [
    ['bytes out of range', { reloadIncBinFile: async () => ({ filePath: '/x', fileName: 'x', bytes: [1, 999] }) }],
    ['a rejected call', { reloadIncBinFile: async () => { throw 'disk on fire'; } }],
    ['no record', { reloadIncBinFile: async () => 42 }],
  ];
  for (const [name, api] of cases) {
    globalThis.window = { electronAPI: api };
    const block = incbin({ incBinFile: 'x', incBinBytes: [3] });
    await reloadIncBinBlocks([block], '');
    assert.deepEqual(block.incBinBytes, [], name);
    assert.notEqual(block.validationError, '', name);
  }
});

test('a reload\'s failure is told in the interface language', async () => {
  globalThis.translations = translationTable();
  globalThis.currentLanguage = 'de';
  try {
    const cases = [
      ['no record', async () => 42, 'Die Antwort zur Datei konnte nicht gelesen werden.'],
      ['the host\'s refusal', async () => ({ error: 'The file could not be opened.' }), 'Die Datei konnte nicht geöffnet werden.'],
    ];
    for (const [name, reloadIncBinFile, shown] of cases) {
      globalThis.window = { electronAPI: { reloadIncBinFile } };
      const block = incbin({ incBinFile: 'x', incBinBytes: [3] });
      await reloadIncBinBlocks([block], '');
      assert.equal(block.validationError, shown, name);
    }
  } finally {
    installEnglish();
  }
});

test('merges copy reloaded data to the blocks that name the same file', () => {
  const cases = [
    ['same file base', { incBinFile: '/x/a.bin' }, { incBinFile: 'a.bin' }, true],
    ['same name as written', { incBinFileName: 'data' }, { incBinFileName: 'data' }, true],
    ['same stem', { incBinFile: '/x/a.bin' }, { incBinFile: 'a.prg' }, true],
    ['same name stem', { incBinFileName: 'dir/a.bin' }, { incBinFileName: 'a' }, true],
    ['another file', { incBinFile: '/x/a.bin' }, { incBinFile: 'b.bin' }, false],
    ['empty fields never match', {}, {}, false],
  ];
  for (const [name, from, to, matches] of cases) {
    const source = [incbin({ ...from, incBinBytes: [1, 2], validationError: 'e' })];
    const target = [incbin(to)];
    _mergeResolvedIncBinBlocks(source, target);
    assert.deepEqual(target[0].incBinBytes, matches ? [1, 2] : [], name);
    assert.equal(target[0].validationError, matches ? 'e' : '', name);
  }
  const tune = [sid({ sidFile: 'm.sid', sidBytes: [1], sidTitle: 'T', sidLoadAddress: 4096, sidCustomAddress: '$2000' })];
  const into = [sid({ sidFile: 'm.sid', sidCustomAddress: '$3000' })];
  _mergeResolvedSidBlocks(tune, into);
  assert.deepEqual([into[0].sidBytes, into[0].sidTitle, into[0].sidLoadAddress, into[0].sidCustomAddress], [[1], 'T', 4096, '$3000']);
  const lib = [include({ includeFile: 'lib.asm', includedBlocks: [B.ins('NOP')] })];
  const uses = [include({ includeFile: 'lib' })];
  _mergeResolvedIncludeBlocks(lib, uses);
  assert.equal(uses[0].includedBlocks.length, 1);
  assert.equal(uses[0].includeFile, 'lib.asm');
  // a name written one way and a file named the other never match: each test compares like with like
  const apart = [include({ includeFileName: 'lib' })];
  _mergeResolvedIncludeBlocks(lib, apart);
  assert.equal(apart[0].includedBlocks.length, 0);
  _mergeResolvedIncludeBlocks(null, uses);
});

// ------------------------------------------------------------------ the text editor's reload

const TEXTS = [
  '* = $C000\n.incbin "a.bin", $2000\n    RTS',
  '* = $C000\n.incbin "b.bin", $2000\n.sid "m.sid"\n    RTS',
  '* = $C000\n.include "lib.asm"\n.incbin "a.bin", $3000',
  '* = $C000\n.sid "m.sid"\n.incbin "gone.bin", $2000',
  '* = $C000\n    NOP',
];
const FILES = { '/w/a.bin': [1, 2, 3], '/w/b.bin': [4], '/w/m.sid': [5, 6], '/w/lib.asm': '    INX\n    RTS' };

// What a block list says, without the fields that differ from build to build.
const strip = (blocks) => JSON.parse(JSON.stringify(blocks, (k, v) => (k === 'id' || k === '_regionFoldSig' ? undefined : v)));

// A world of two tabs, a manual timer and a host whose replies wait until the test lets them go.
function world() {
  const tabs = { 1: { text: TEXTS[0], program: [] }, 2: { text: TEXTS[4], program: [] } };
  const w = { active: 1, shown: true, program: [], timer: null, waiting: [] };
  const host = hostOver(FILES).api;
  const delayed = Object.fromEntries(Object.entries(host).map(([name, fn]) => [name, (...args) => new Promise((resolve) => {
    w.waiting.push(() => resolve(fn(...args)));
  })]));
  const reloader = createTextReloader({
    shown: () => w.shown, hasHost: () => true, tabId: () => w.active,
    sourceText: () => tabs[w.active].text, program: () => w.program, setProgram: (p) => { w.program = p; },
    baseDir: () => '/w', method: (name) => delayed[name] ?? null, merged: () => {},
    setTimer: (fn) => { w.timer = fn; return fn; }, clearTimer: () => { w.timer = null; },
  });
  w.tabs = tabs;
  w.reloader = reloader;
  // showing a tab in the text editor reads its files again, as an edit does
  w.switchTo = (id) => {
    tabs[w.active].program = w.program;
    w.active = id;
    w.program = tabs[id].program;
    reloader.schedule();
  };
  return w;
}

const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise((r) => setImmediate(r));
};

async function cleanRun(text) {
  const w = world();
  w.tabs[1].text = text;
  w.program = _expertBuildProgramFromText(text, []);
  const run = w.reloader.run();
  while (w.waiting.length || !(await Promise.race([run.then(() => true), settle().then(() => false)]))) {
    while (w.waiting.length) w.waiting.shift()();
    await settle();
  }
  await run;
  return w.program;
}

test('whatever the order of replies and edits, the text ends with what one run on it gives', async () => {
  const action = fc.oneof(
    fc.record({ kind: fc.constant('edit'), text: fc.nat(TEXTS.length - 1) }),
    fc.record({ kind: fc.constant('fire') }),
    fc.record({ kind: fc.constant('reply'), pick: fc.nat(10) }),
    fc.record({ kind: fc.constant('switch') }),
  );
  await fc.assert(fc.asyncProperty(fc.array(action, { maxLength: 24 }), async (actions) => {
    const w = world();
    w.program = _expertBuildProgramFromText(w.tabs[1].text, []);
    w.tabs[2].program = _expertBuildProgramFromText(w.tabs[2].text, []);
    w.reloader.schedule();
    let otherBefore = null;
    for (const a of actions) {
      if (a.kind === 'edit') {
        w.tabs[w.active].text = TEXTS[a.text];
        w.program = _expertBuildProgramFromText(TEXTS[a.text], w.program);
        w.reloader.schedule();
      } else if (a.kind === 'fire' && w.timer) {
        const fire = w.timer;
        w.timer = null;
        fire();
      } else if (a.kind === 'reply' && w.waiting.length) {
        w.waiting.splice(a.pick % w.waiting.length, 1)[0]();
      } else if (a.kind === 'switch') {
        const to = w.active === 1 ? 2 : 1;
        w.switchTo(to);
        otherBefore = { id: to === 1 ? 2 : 1, program: strip(w.tabs[to === 1 ? 2 : 1].program) };
      }
      await settle();
    }
    // the edits end: the pending run starts and every reply comes
    if (w.timer) w.timer();
    for (let i = 0; i < 20 && (w.waiting.length || i < 2); i++) {
      while (w.waiting.length) w.waiting.shift()();
      await settle();
    }
    const active = w.active;
    w.tabs[active].program = w.program;
    if (otherBefore && otherBefore.id !== active) {
      assert.deepEqual(strip(w.tabs[otherBefore.id].program), otherBefore.program, 'the tab left during a run is untouched');
    }
    assert.deepEqual(strip(w.tabs[active].program), strip(await cleanRun(w.tabs[active].text)));
  }), { numRuns: 150 });
});

test('a run that ends after the user left the text editor changes nothing', async () => {
  const w = world();
  w.program = _expertBuildProgramFromText(w.tabs[1].text, []);
  const before = strip(w.program);
  const run = w.reloader.run();
  w.shown = false;
  while (w.waiting.length) {
    w.waiting.shift()();
    await settle();
  }
  await run;
  assert.deepEqual(strip(w.program), before);
});

test('a text whose lines name no file is left as it is, and every line that names one is seen as such', async () => {
  // pieces of lines, near misses among them; any line a reader makes a file block of must count as naming a file
  const piece = fc.constantFrom('.incbin "a.bin"', '.INCBIN "a.bin", $2000', '.sid "m.sid"', '.Include "lib"', '!bin "b"',
    '!BINARY "b",$c000', 'top: ', '  ', '.include', '.sid x', 'lda #$01', '; a tune', 'sid', 'incbin', '"x.bin"', '!byte 1',
    '.byte $01', 'bin', ', $1000', '.', '!');
  const line = fc.array(piece, { maxLength: 4 }).map((p) => p.join(''));
  const isFile = (b) => b.isIncludeMacro || b.isIncBinMacro || b.isSidMacro;
  fc.assert(fc.property(fc.array(line, { maxLength: 6 }), (lines) => {
    const text = lines.join('\n');
    if (_expertBuildProgramFromTextWhole(text, []).some(isFile)) assert.ok(textMayNameFiles(text), text);
  }), { numRuns: 2000 });
  // no file named: the run asks the host nothing and keeps the program it had
  const w = world();
  w.tabs[1].text = TEXTS[4];
  w.program = _expertBuildProgramFromText(TEXTS[4], []);
  const program = w.program;
  await w.reloader.run();
  assert.equal(w.program, program);
  assert.equal(w.waiting.length, 0);
  assert.equal(textMayNameFiles(TEXTS[0]), true);
});
