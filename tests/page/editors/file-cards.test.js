// The INCBIN, SID and INCLUDE cards in jsdom against a fake host whose
// answers the test hands out when it wants: browse and typed-path flows,
// base folders, replies that land after the program changed, bad replies.
import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { openBlockPage, setProgram } from '../views/views-env.js';
import { installFakeNative } from '../support/fake-native.js';
import { doc } from '../../../page/js/model/state.js';
import { tabsState, _tabCreate } from '../../../page/js/docs/tabs.js';
import { renderProgram } from '../../../page/js/views/block-list.js';
import { assembleProgramToPrg } from '../../../page/js/asm/prg.js';
import {
  chooseFileForBlock, readTypedPathForBlock, documentFolder, isAbsolutePath, replyBytes,
} from '../../../page/js/editors/file-cards.js';
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { inputs, has64tass, MISSING_64TASS, hex } from '../support/asm-env.js';
import { spawnSync } from 'node:child_process';
import * as B from '../support/blocks.js';
import { freshAreas } from '../support/fresh-areas.js';

let page;
beforeEach(() => {
  page = openBlockPage();
  freshAreas();
  tabsState.tabs = [];
  tabsState.activeTabId = null;
});
afterEach(() => {
  page.restore();
  doc.program = [];
});

const incbin = (fields = {}) => B.macroKind('INCBIN', 'isIncBinMacro', {
  incBinFile: '', incBinFileName: '', incBinAddress: '$C000', incBinBytes: [], ...fields,
});
const sid = (fields = {}) => B.macroKind('SID', 'isSidMacro', {
  sidFile: '', sidFileName: '', sidTitle: '', sidAuthor: '', sidLoadAddress: 0, sidInitAddress: 0, sidPlayAddress: 0, sidBytes: [],
  sidCustomAddress: '', ...fields,
});
const include = (fields = {}) => B.macroKind('INCLUDE', 'isIncludeMacro', {
  includeFile: '', includeFileName: '', includeAddress: '', includedBlocks: [], ...fields,
});
const card = (block) => page.$(`.asm-block[data-block-id="${block.id}"]`);
const show = (...blocks) => {
  setProgram([B.org('0801'), ...blocks]);
  renderProgram();
};
const settle = () => new Promise((r) => setTimeout(r, 0));

/** A fake host whose every answer waits until the test resolves it: `host.next()` gives the oldest open call. */
function deferredHost() {
  const open = [];
  const answer = (args) => new Promise((resolve, reject) => open.push({ args, resolve, reject }));
  const names = ['choose_incbin_file', 'reload_incbin_file', 'choose_sid_file', 'reload_sid_file', 'choose_include_file', 'reload_include_file'];
  const fake = installFakeNative(page.window, Object.fromEntries(names.map((n) => [n, answer])));
  return { calls: fake.calls, next: () => open.shift(), get open() { return open.length; } };
}

function withDocument(filePath) {
  const tab = _tabCreate('main');
  tab.filePath = filePath;
  tabsState.tabs = [tab];
  tabsState.activeTabId = tab.id;
}

const TUNE = { canceled: false, filePath: '/music/tune.sid', fileName: 'tune.sid', title: 'Tune', author: 'Someone',
  loadAddress: 0x1000, initAddress: 0x1000, playAddress: 0x1003, bytes: [0x4C, 0x00, 0x10] };

describe('browse', () => {
  test('INCBIN: cancel and error leave the block, an error shows a notice; success writes path, name and bytes', async () => {
    const host = deferredHost();
    const b = incbin();
    show(b);
    const before = JSON.stringify(b);
    const click = () => card(b).querySelector('.include-browse-icon').click();

    click();
    host.next().resolve({ canceled: true });
    await settle();
    assert.equal(JSON.stringify(b), before);

    click();
    host.next().resolve({ canceled: false, error: 'Permission denied' });
    await settle();
    assert.equal(JSON.stringify(b), before);
    assert.equal(page.$('#vice-toast .vice-toast-text').textContent, 'Permission denied');
    assert.equal(page.$('#vice-toast').getAttribute('data-error'), '1');

    click();
    host.next().resolve({ canceled: false, filePath: '/data/tiles.bin', fileName: 'tiles.bin', bytes: [1, 2, 3] });
    await settle();
    assert.deepEqual([b.incBinFile, b.incBinFileName, b.incBinBytes, b.validationError], ['/data/tiles.bin', 'tiles.bin', [1, 2, 3], '']);
    assert.equal(card(b).querySelector('.incbin-file-input').value, 'tiles.bin');
    assert.equal(card(b).querySelector('.file-byte-count').textContent, '3 bytes');
    assert.equal(host.calls.length, 3);
  });

  test('SID: an error opens the message box and changes nothing; a pick shows the tune and renders the list once', async () => {
    const host = deferredHost();
    const b = sid();
    show(b);
    const before = JSON.stringify(b);
    const pick = chooseFileForBlock(b.id);
    host.next().resolve({ canceled: false, error: 'Not a PSID file' });
    await settle();
    assert.equal(page.$('#app-confirm-message').textContent, 'Not a PSID file');
    assert.equal(page.$('#app-confirm-no').hidden, true, 'one OK button');
    page.$('#app-confirm-yes').click();
    await pick;
    assert.equal(JSON.stringify(b), before);
    assert.equal(page.$('#app-confirm-no').hidden, false);

    let renders = 0;
    new page.window.MutationObserver((records) => { renders += records.length; }).observe(page.$('#program-list'), { childList: true });
    const second = chooseFileForBlock(b.id);
    host.next().resolve(TUNE);
    await second;
    await settle();
    assert.equal(renders, 1);
    assert.deepEqual([b.sidFile, b.sidFileName, b.sidTitle, b.sidAuthor, b.sidLoadAddress, b.sidInitAddress, b.sidPlayAddress, b.sidBytes],
      ['/music/tune.sid', 'tune.sid', 'Tune', 'Someone', 0x1000, 0x1000, 0x1003, [0x4C, 0x00, 0x10]]);
    assert.equal(card(b).querySelector('.sid-meta-title').textContent, 'Tune');
    assert.equal(card(b).querySelector('[data-sid-info]').textContent, 'Load: $1000 \u00a0 Init: $1000 \u00a0 Play: $1003');
  });

  test('SID panel: a custom address relocates init and play; a zero header address shows a dash', () => {
    const b = sid({ sidTitle: 'T', sidLoadAddress: 0x1000, sidInitAddress: 0x1000, sidPlayAddress: 0x1003, sidCustomAddress: 'C000' });
    const z = sid({ sidTitle: 'Z', sidLoadAddress: 0x1000, sidInitAddress: 0, sidPlayAddress: 0x1003, sidCustomAddress: '$2000' });
    const untitled = sid({ sidLoadAddress: 0x1000 });
    show(b, z, untitled);
    const line = card(b).querySelector('[data-sid-info]');
    assert.equal(line.textContent, 'Load: $C000 \u00a0 Init: $C000 \u00a0 Play: $C003 (relocated)');
    assert.ok(line.querySelector('.sid-relocated'));
    assert.equal(card(z).querySelector('[data-sid-info]').textContent, 'Load: $2000 \u00a0 Init: — \u00a0 Play: $2003 (relocated)');
    assert.equal(card(untitled).querySelector('.sid-meta'), null, 'no panel without a title');
    // the custom address field edits the line in place
    const field = card(b).querySelector('.sid-custom-address');
    assert.equal(field.maxLength, 6);
    field.value = '';
    field.dispatchEvent(new page.window.Event('input', { bubbles: true }));
    assert.equal(card(b).querySelector('[data-sid-info]').textContent, 'Load: $1000 \u00a0 Init: $1000 \u00a0 Play: $1003');
  });

  test('the cards\' notes and the host\'s refusals follow the interface language; the header\'s field names stay', async () => {
    const host = deferredHost();
    const tune = sid({ sidTitle: 'T', sidLoadAddress: 0x1000, sidInitAddress: 0x1000, sidPlayAddress: 0x1003, sidCustomAddress: 'C000' });
    const data = incbin({ incBinFile: '/d/tiles.bin', incBinFileName: 'tiles.bin', incBinBytes: [1, 2, 3] });
    globalThis.currentLanguage = 'de';
    try {
      show(tune, data);
      assert.equal(card(tune).querySelector('[data-sid-info]').textContent, 'Load: $C000 \u00a0 Init: $C000 \u00a0 Play: $C003 (verschoben)');
      assert.equal(card(data).querySelector('.file-byte-count').textContent, '3 Byte');
      card(data).querySelector('.include-browse-icon').click();
      host.next().resolve({ canceled: false, error: 'The file is 9437184 bytes; files larger than 8 MiB are not read.' });
      await settle();
      assert.equal(page.$('#vice-toast .vice-toast-text').textContent, 'Die Datei hat 9437184 Byte; Dateien über 8 MiB werden nicht gelesen.');
    } finally {
      globalThis.currentLanguage = 'en';
    }
  });

  test('INCLUDE: a text source becomes blocks, its macros become available; an error shows a notice', async () => {
    const host = deferredHost();
    const b = include({ validationError: 'INCLUDE macro needs a file.' });
    show(b);
    const pick = chooseFileForBlock(b.id);
    host.next().resolve({ canceled: false, filePath: '/lib/fx.asm', fileName: 'fx.asm', text: '.macro flash\n inc $d020\n.endm\n' });
    await pick;
    assert.deepEqual([b.includeFile, b.includeFileName, b.validationError], ['/lib/fx.asm', 'fx.asm', '']);
    assert.ok(b.includedBlocks.some((x) => x.isMacroDefStart && x.macroName === 'flash'), 'the macro read from the text');
    assert.ok(doc.userMacros.has('flash'));

    const again = chooseFileForBlock(b.id);
    host.next().resolve({ error: 'No such file' });
    await again;
    assert.equal(page.$('#vice-toast .vice-toast-text').textContent, 'No such file');
    assert.equal(b.includeFile, '/lib/fx.asm');
  });

  test('without the host the browse button does nothing', async () => {
    const b = incbin();
    show(b);
    const before = JSON.stringify(b);
    await chooseFileForBlock(b.id);
    assert.equal(JSON.stringify(b), before);
  });
});

describe('typed paths', () => {
  test('base folders and stored paths', async () => {
    // [document path, typed, base folder asked for, reply, stored path, shown name]
    const cases = [
      ['/projects/demo/main.json', 'music/tune.sid', '/projects/demo', { filePath: '/projects/demo/music/tune.sid', fileName: 'tune.sid' }, 'music/tune.sid', 'tune.sid'],
      ['C:\\x\\y.json', 'tune.sid', 'C:\\x', { filePath: 'C:\\x\\tune.sid', fileName: 'tune.sid' }, 'tune.sid', 'tune.sid'],
      [null, '/data/tiles.sid', '', { filePath: '/data/tiles.sid', fileName: 'tiles.sid' }, '/data/tiles.sid', 'tiles.sid'],
      ['/p/m.json', 'D:/a/b.sid', '/p', { fileName: 'b.sid' }, 'D:/a/b.sid', 'b.sid'],
    ];
    for (const [docPath, typed, folder, reply, stored, name] of cases) {
      const host = deferredHost();
      withDocument(docPath);
      const b = sid();
      show(b);
      const input = card(b).querySelector('.sid-file-input');
      input.value = `  ${typed} `;
      input.dispatchEvent(new page.window.Event('change', { bubbles: true }));
      const call = host.next();
      // a typed path is the user's own choice: read wherever it leads
      assert.deepEqual({ ...call.args }, { filePath: typed, baseDir: folder, outside: true }, typed);
      call.resolve({ canceled: false, ...TUNE, ...reply, filePath: reply.filePath });
      await settle();
      assert.deepEqual([b.sidFile, b.sidFileName, b.validationError], [stored, name, ''], typed);
    }
    assert.deepEqual([documentFolder('/a/b'), documentFolder('a\\b/c.json'), documentFolder('x.json'), documentFolder(null)], ['/a', 'a\\b', '', '']);
    assert.deepEqual(['/a', '\\a', 'c:\\a', 'c:/a', 'a/b', 'c:a', ''].map(isAbsolutePath), [true, true, true, true, false, false, false]);
  });

  test('INCLUDE shows the typed text for a relative path; a read error keeps the included blocks and says why', async () => {
    const host = deferredHost();
    withDocument('/projects/demo/main.json');
    const kept = [B.label('keep')];
    const b = include({ includedBlocks: kept });
    show(b);
    const typing = readTypedPathForBlock(b.id, 'lib/fx.json');
    host.next().resolve({ canceled: false, filePath: '/projects/demo/lib/fx.json', fileName: 'fx.json', blocks: [B.label('there')] });
    await typing;
    assert.deepEqual([b.includeFile, b.includeFileName, b.includedBlocks.map((x) => x.labelName)], ['lib/fx.json', 'lib/fx.json', ['there']]);

    const failing = readTypedPathForBlock(b.id, 'gone.json');
    host.next().resolve({ canceled: false, error: 'File not found: gone.json' });
    await failing;
    assert.deepEqual([b.includeFile, b.includeFileName, b.validationError], ['gone.json', 'gone.json', 'File not found: gone.json']);
    assert.deepEqual(b.includedBlocks.map((x) => x.labelName), ['there']);
    assert.match(card(b).querySelector('.block-description').textContent, /File not found/);
  });

  test('a read error drops INCBIN and SID bytes and keeps the tune information', async () => {
    const host = deferredHost();
    const bin = incbin({ incBinFile: 'a.bin', incBinFileName: 'a.bin', incBinBytes: [1, 2] });
    const tune = sid({ sidFile: 't.sid', sidFileName: 't.sid', sidTitle: 'Old', sidLoadAddress: 0x1000, sidBytes: [1] });
    show(bin, tune);
    const one = readTypedPathForBlock(bin.id, 'b.bin');
    const two = readTypedPathForBlock(tune.id, 'u.sid');
    host.next().reject('Cannot open b.bin');
    host.next().resolve({ canceled: false, error: 'Cannot open u.sid' });
    await Promise.all([one, two]);
    assert.deepEqual([bin.incBinFile, bin.incBinBytes, bin.validationError], ['b.bin', [], 'Cannot open b.bin']);
    assert.deepEqual([tune.sidFile, tune.sidBytes, tune.sidTitle, tune.sidLoadAddress, tune.validationError], ['u.sid', [], 'Old', 0x1000, 'Cannot open u.sid']);
  });

  test('an INCBIN read checks the address; without the host the typed path is stored and the content kept', async () => {
    const host = deferredHost();
    const b = incbin({ incBinAddress: 'zz' });
    show(b);
    const typing = readTypedPathForBlock(b.id, 'x.bin');
    host.next().resolve({ canceled: false, filePath: '/p/x.bin', fileName: 'x.bin', bytes: [9] });
    await typing;
    assert.deepEqual([b.incBinFile, b.incBinBytes], ['x.bin', [9]]);
    assert.match(b.validationError, /valid start address/);

    delete page.window.electronAPI;
    const offline = incbin({ incBinBytes: [7], validationError: 'kept' });
    show(offline);
    await readTypedPathForBlock(offline.id, 'y.bin');
    assert.deepEqual([offline.incBinFile, offline.incBinFileName, offline.incBinBytes, offline.validationError], ['y.bin', 'y.bin', [7], 'kept']);
  });

  test('clearing an INCLUDE path empties its blocks and removes the macros that came from it', async () => {
    deferredHost();
    const b = include({ includeFile: 'fx.asm', includeFileName: 'fx.asm', includedBlocks: [B.macro('flash'), B.ins('RTS'), B.endm()] });
    show(b);
    assert.ok(doc.userMacros.has('flash'));
    const input = card(b).querySelector('.include-file-input');
    input.value = '   ';
    input.dispatchEvent(new page.window.Event('change', { bubbles: true }));
    await settle();
    assert.deepEqual([b.includeFile, b.includeFileName, b.includedBlocks, b.validationError], ['', '', [], '']);
    assert.equal(doc.userMacros.has('flash'), false);
  });
});

describe('replies that land late', () => {
  const answer = { canceled: false, filePath: '/d/x.bin', fileName: 'x.bin', bytes: [5, 6] };

  test('after the block moved or a block was put above it, the reply reaches that block', async () => {
    for (const change of ['move', 'insert']) {
      const host = deferredHost();
      const a = incbin();
      const other = incbin();
      show(a, other);
      const pick = chooseFileForBlock(a.id);
      if (change === 'move') doc.program.splice(1, 2, other, a);
      else doc.program.splice(1, 0, B.ins('NOP'));
      renderProgram();
      host.next().resolve(answer);
      await pick;
      assert.deepEqual([a.incBinBytes, other.incBinBytes], [[5, 6], []], change);
      assert.equal(card(a).querySelector('.incbin-file-input').value, 'x.bin', change);
    }
  });

  test('after the block was deleted the reply goes nowhere', async () => {
    const host = deferredHost();
    const a = incbin();
    const other = incbin();
    show(a, other);
    const pick = chooseFileForBlock(a.id);
    doc.program.splice(1, 1);
    renderProgram();
    host.next().resolve(answer);
    await pick;
    assert.deepEqual(other.incBinBytes, []);
    assert.equal(doc.program.length, 2);
  });

  test('of two overlapping requests for one block the later one wins, whatever order they land in', async () => {
    const host = deferredHost();
    const a = incbin();
    show(a);
    const first = chooseFileForBlock(a.id);
    const second = readTypedPathForBlock(a.id, 'new.bin');
    const [older, newer] = [host.next(), host.next()];
    newer.resolve({ canceled: false, filePath: '/n/new.bin', fileName: 'new.bin', bytes: [2] });
    await second;
    older.resolve({ canceled: false, filePath: '/o/old.bin', fileName: 'old.bin', bytes: [1] });
    await first;
    assert.deepEqual([a.incBinFile, a.incBinBytes], ['new.bin', [2]]);
  });
});

describe('bad replies', () => {
  test('byte lists', () => {
    const cases = [[undefined, []], [[0, 255], [0, 255]], ['1,2', null], [[256], null], [[-1], null], [['1'], null], [[1.5], null],
      [{ length: 1, 0: 1 }, null], [new Array(0x10000).fill(0), 'all'], [new Array(0x10001).fill(0), null]];
    for (const [v, want] of cases) {
      const got = replyBytes(v);
      if (want === 'all') assert.equal(got.length, 0x10000);
      else assert.deepEqual(got, want, JSON.stringify(v)?.slice(0, 30));
    }
  });

  test('replies missing members, unreadable bytes and hostile paths give a clear message or a safe value, never an exception', async () => {
    const host = deferredHost();
    const bin = incbin();
    const tune = sid();
    const inc = include();
    show(bin, tune, inc);
    const before = JSON.stringify(bin);
    // [block, reply, check]
    const cases = [
      [bin, null, () => assert.equal(page.$('#vice-toast .vice-toast-text').textContent, 'The answer about the file could not be read.')],
      [bin, 'text', () => assert.equal(JSON.stringify(bin), before)],
      [bin, { canceled: false, bytes: [1, 256] }, () => assert.match(page.$('#vice-toast .vice-toast-text').textContent, /bytes could not be read/)],
      [bin, { canceled: false, bytes: 'AAEC' }, () => assert.equal(JSON.stringify(bin), before)],
      [bin, {}, () => assert.deepEqual([bin.incBinFile, bin.incBinFileName, bin.incBinBytes], ['', '', []])],
      [inc, { canceled: false, fileName: 'x', blocks: 'nope' }, () => assert.deepEqual(inc.includedBlocks, [])],
      [inc, { canceled: false, fileName: 'y', blocks: [null, 3, { id: 'q', isLabel: true, labelName: 'ok' }] }, () => assert.equal(inc.includedBlocks.length, 1)],
      [tune, { canceled: false, fileName: 'z.sid', loadAddress: 0, initAddress: -5, playAddress: 'x', bytes: [1] },
        () => assert.deepEqual([tune.sidLoadAddress, tune.sidInitAddress, tune.sidPlayAddress, tune.sidTitle, tune.validationError],
          [0, 0, 0, '', 'The SID tune has no load address: type one into the load address field.'])],
    ];
    for (const [b, reply, check] of cases) {
      const pick = chooseFileForBlock(b.id);
      host.next().resolve(reply);
      await pick;
      check();
    }
    if (page.$('#app-confirm-dialog').open) page.$('#app-confirm-yes').click();
    // a SID at load address 0 is refused with its message, not left out in silence; a typed address places it
    assert.doesNotThrow(() => assembleProgramToPrg(inputs()));
    const custom = card(tune).querySelector('.sid-custom-address');
    custom.value = '1000';
    custom.dispatchEvent(new page.window.Event('input', { bubbles: true }));
    assert.equal(tune.validationError, '');

    const markup = `<img src=x onerror="alert(1)">${'a'.repeat(1000)}.bin`;
    const typing = readTypedPathForBlock(bin.id, markup);
    host.next().resolve({ canceled: false, error: `Cannot open ${markup}` });
    await typing;
    assert.equal(card(bin).querySelector('.incbin-file-input').value, markup);
    assert.equal(page.document.querySelector('img[src="x"]'), null, 'the path stays text');
  });

  test('a 64 KiB INCBIN is kept and the program still assembles', async () => {
    const host = deferredHost();
    const bin = incbin({ incBinAddress: '$0000' });
    show(bin, B.ins('RTS'));
    const pick = chooseFileForBlock(bin.id);
    host.next().resolve({ canceled: false, filePath: '/big.bin', fileName: 'big.bin', bytes: new Array(0x10000).fill(0xEA) });
    await pick;
    assert.equal(bin.incBinBytes.length, 0x10000);
    assert.equal(card(bin).querySelector('.file-byte-count').textContent, '65536 bytes');
    assert.doesNotThrow(() => assembleProgramToPrg(inputs()));
  });
});

test('an INCBIN and a SID at a custom address, loaded through the cards, build what 64tass makes with .binary', async (t) => {
  if (!has64tass()) return t.skip(MISSING_64TASS);
  const dir = mkdtempSync(join(tmpdir(), 'quorvel-cards-'));
  try {
    const data = Array.from({ length: 300 }, (_, i) => (i * 7) & 0xFF);
    // the tune's data as the host hands it over: the file without its header
    const tune = [0x4C, 0x06, 0x10, 0x4C, 0x09, 0x10, 0xEE, 0x20, 0xD0, 0x60];
    writeFileSync(join(dir, 'data.bin'), Uint8Array.from(data));
    writeFileSync(join(dir, 'tune.bin'), Uint8Array.from(tune));
    const host = deferredHost();
    withDocument(join(dir, 'main.json'));
    const bin = incbin({ incBinAddress: '$3000' });
    const music = sid({ sidCustomAddress: '9000' });
    show(B.ins('INC', 'absolute', 'D020'), bin, music, B.ins('RTS'));
    doc.program[0].orgAddress = 'C000';

    card(bin).querySelector('.include-browse-icon').click();
    host.next().resolve({ canceled: false, filePath: join(dir, 'data.bin'), fileName: 'data.bin', bytes: [...readFileSync(join(dir, 'data.bin'))] });
    const input = card(music).querySelector('.sid-file-input');
    input.value = 'tune.sid';
    input.dispatchEvent(new page.window.Event('change', { bubbles: true }));
    const read = host.next();
    assert.equal(read.args.baseDir, dir);
    read.resolve({ canceled: false, filePath: join(dir, 'tune.sid'), fileName: 'tune.sid', title: 'T', author: 'A',
      loadAddress: 0x1000, initAddress: 0x1000, playAddress: 0x1003, bytes: [...readFileSync(join(dir, 'tune.bin'))] });
    await settle();

    const ours = assembleProgramToPrg(inputs());
    assert.ok(ours.ok, ours.error);
    writeFileSync(join(dir, 'in.asm'), ['* = $c000', ' inc $d020', ' rts', '* = $3000', ' .binary "data.bin"', '* = $9000', ' .binary "tune.bin"', ''].join('\n'));
    const r = spawnSync('64tass', ['--quiet', '--no-warn', '--cbm-prg', '-o', 'out.prg', 'in.asm'], { cwd: dir, encoding: 'utf8' });
    assert.equal(r.status, 0, r.stdout + r.stderr);
    assert.equal(hex([...ours.bytes]), hex([...readFileSync(join(dir, 'out.prg'))]));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
