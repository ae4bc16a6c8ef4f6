// Playing through the SID player from the page: the PSID of the preview, the
// swap of the document during its build, the player's start-up, outside
// files and their notices, and "All" playback choosing its path.
import { test, describe, before, after, beforeEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../shell/page-fixture.js';
import { resetHooks } from '../../../page/js/shell/hooks.js';
import { doc } from '../../../page/js/model/state.js';
import { sidSong, _sidNewInst, _sidNewPattern } from '../../../page/js/sid/model.js';
import { setSidAudioFactories } from '../../../page/js/sid/audio.js';
import { sidPlayback, _sidPlay, _sidStop } from '../../../page/js/sid/playback.js';
import {
  _buildPsidBytes, _buildSidPreviewPrg, _webSidInit, _webSidPlayFileBytes, _webSidPlayCurrent, setupWebSid, webSid,
} from '../../../page/js/sid/websid.js';
import { parseSidHeader } from '../../../page/lib/websid/core/psid.js';
import { ins, macro, endm } from '../support/blocks.js';
import { installEnglish } from '../support/asm-env.js';
import { freshAreas } from '../support/fresh-areas.js';

let page;
let player;
const $ = (id) => page.document.getElementById(id);
const notice = () => ($('vice-toast')?.hidden ? null : $('vice-toast').querySelector('.vice-toast-text')?.textContent);

/** A stand-in player that records what the page asks of it. */
function installPlayer({ init = true, load = true } = {}) {
  player = {
    calls: [],
    initialize: mock.fn(async () => init),
    loadMusicFromURL: mock.fn(async (url, options) => {
      player.calls.push(['load', url, options]);
      return typeof load === 'function' ? load() : load;
    }),
    resume: mock.fn(() => player.calls.push(['resume'])),
    pause: mock.fn(() => player.calls.push(['pause'])),
    setVolume: mock.fn((v) => player.calls.push(['volume', v])),
  };
  page.window.SIDBackendAdapter = function SIDBackendAdapter() {};
  page.window.ScriptNodePlayer = { initialize: player.initialize, getInstance: () => player };
}

function removePlayer() {
  page.window.SIDBackendAdapter = null;
  page.window.ScriptNodePlayer = null;
}

before(() => {
  page = loadPage();
  installEnglish();
  globalThis.translations = page.window.translations;
  setSidAudioFactories(() => null);
});
after(() => page.restore());
beforeEach(() => {
  resetHooks();
  freshAreas();
  setupWebSid(page.document);
  globalThis.currentLanguage = 'hu';
  $('vice-toast').hidden = true;
  if ($('websid-play-dialog').open) $('websid-play-dialog').close();
  Object.assign(sidSong, {
    _sidInsts: [_sidNewInst('Lead')], _sidPatterns: [_sidNewPattern()], _sidSpeed: 6, _sidInst: 0, _sidPat: 0,
  });
  sidSong._sidPatterns[0][0][0] = { note: 57, inst: 0 };
  Object.assign(sidPlayback, { _sidPlayMode: 'all', _sidPaused: false, _sidPlaybackUsingWebSid: false, _sidTimer: null });
  installPlayer();
});

describe('the PSID tune', () => {
  test('the preview\'s header and data', () => {
    const bytes = _buildPsidBytes(_buildSidPreviewPrg(), 0xc000, 0, 'ZK SID preview');
    assert.deepEqual([...bytes.slice(0, 0x12)], [
      0x50, 0x53, 0x49, 0x44, 0x00, 0x02, 0x00, 0x7c, 0x00, 0x00, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
    ]);
    assert.deepEqual([...bytes.slice(0x76, 0x7e)], [0x00, 0x14, 0, 0, 0, 0, 0x0d, 0x08]);
    const { tune } = parseSidHeader(bytes);
    assert.deepEqual([tune.name, tune.author, tune.released, tune.load], ['ZK SID preview', 'Quorvel', '2026', 0x080d]);
  });

  test('a long name is cut to 31 bytes on a character boundary', () => {
    for (const name of ['é'.repeat(31), 'a'.repeat(40), `${'x'.repeat(30)}€`]) {
      const field = _buildPsidBytes([0, 0x10, 0x60], 0x1000, 0, name).slice(0x16, 0x36);
      const end = field.indexOf(0);
      assert.ok(end >= 0 && end <= 31, `${name}: ends with a zero byte`);
      const text = new TextDecoder('utf-8', { fatal: true }).decode(field.slice(0, end));
      assert.ok(name.startsWith(text) && text.length > 0, `${name}: whole characters`);
    }
  });

  test('a build that fails leaves the document\'s program and macros exactly as they were', () => {
    const program = [macro('m'), ins('NOP'), endm(), ins('LDA', 'immediate', '01')];
    const macros = new Map([['m', { params: [], body: [] }]]);
    doc.program = program;
    doc.userMacros = macros;
    const before = structuredClone(program);
    // too many instruments for the memory after $C000
    sidSong._sidInsts = Array.from({ length: 2000 }, () => _sidNewInst('x'));
    assert.equal(_buildSidPreviewPrg(), null);
    assert.equal(doc.program, program);
    assert.deepEqual(doc.program, before);
    assert.equal(doc.userMacros, macros);
    assert.deepEqual([...doc.userMacros.keys()], ['m']);
  });
});

describe('starting the player', () => {
  test('a missing library is asked again; a failed start is kept', async () => {
    removePlayer();
    assert.equal(await _webSidInit(), false);
    installPlayer({ init: false });
    assert.equal(await _webSidInit(), false);
    installPlayer({ init: true });
    assert.equal(await _webSidInit(), false, 'the failure sticks');
    assert.equal(player.initialize.mock.callCount(), 0);
  });

  test('one start serves every caller', async () => {
    const [a, b] = await Promise.all([_webSidInit(), _webSidInit()]);
    assert.deepEqual([a, b], [true, true]);
    assert.equal(player.initialize.mock.callCount(), 1);
  });
});

describe('outside .sid files', () => {
  const rsid = () => Uint8Array.from({ length: 200 }, (_, i) => (i < 4 ? 'RSID'.charCodeAt(i) : 0));
  const cases = [
    ['100 bytes', () => new Uint8Array(100), {}, 'A fájl túl kicsi vagy sérült .sid.'],
    ['no PSID or RSID magic', () => new Uint8Array(200).fill(0x41), {}, 'Nem PSID/RSID fájl: tune.sid'],
    ['the library missing', rsid, { missing: true }, 'WebSid nem elérhető ebben a WebView-ban.'],
    ['the player refuses the tune', rsid, { load: false }, 'SID betöltés sikertelen: tune.sid'],
    ['the load rejects', rsid, { load: () => Promise.reject(new Error('x')) }, 'SID betöltés hiba.'],
    ['the load call throws', rsid, { load: () => { throw new Error('broken'); }, sync: true }, 'SID lejátszás hiba: broken'],
  ];
  for (const [name, bytes, opts, text] of cases) {
    test(`${name}: "${text}"`, async () => {
      if (opts.missing) removePlayer();
      else installPlayer({ load: opts.load ?? true });
      if (opts.sync) player.loadMusicFromURL = () => opts.load();
      assert.equal(await _webSidPlayFileBytes(bytes(), 'tune.sid'), false);
      assert.equal(notice(), text);
      assert.equal($('websid-play-dialog').open, false);
    });
  }

  test('a 200-byte RSID is handed over, plays in the dialog, twice in a row, and Stop ends it', async () => {
    for (let k = 0; k < 2; k++) assert.equal(await _webSidPlayFileBytes(rsid(), 'big.sid'), true);
    const loads = player.calls.filter(([c]) => c === 'load');
    assert.equal(loads.length, 2);
    assert.deepEqual(loads[0][2], { track: -1, timeout: -1, traceSID: false });
    assert.notEqual(loads[0][1], loads[1][1], 'each load has its own temporary URL');
    assert.equal($('websid-play-dialog').open, true);
    assert.equal($('websid-play-file').textContent, 'big.sid');
    assert.equal(notice(), null);
    $('websid-play-stop').click();
    assert.equal($('websid-play-dialog').open, false);
    assert.equal(player.calls.at(-1)[0], 'pause');
    assert.equal(webSid._webSidActive, false);
  });

  test('Stop closes the dialog of a tune that has already ended', async () => {
    assert.equal(await _webSidPlayFileBytes(rsid(), 'short.sid'), true);
    const [, onTrackEnd] = player.initialize.mock.calls[0].arguments;
    onTrackEnd();
    assert.equal(webSid._webSidActive, false);
    $('websid-play-stop').click();
    assert.equal($('websid-play-dialog').open, false);
  });
});

describe('"All" playback', () => {
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

  test('plays the song through the player, at the master volume × 1.6', async () => {
    _sidPlay(true);
    await settle();
    await settle();
    assert.equal(sidPlayback._sidPlaybackUsingWebSid, true);
    assert.deepEqual(player.calls.map(([c]) => c), ['load', 'resume', 'volume']);
    assert.ok(Math.abs(player.calls[2][1] - 0.6 * 1.6) < 1e-9);
    _sidStop();
    assert.equal(player.calls.at(-1)[0], 'pause');
  });

  test('without the library the editor\'s own synthesis plays', async () => {
    removePlayer();
    _sidPlay(true);
    await settle();
    assert.equal(sidPlayback._sidPlaybackUsingWebSid, false);
    assert.notEqual(sidPlayback._sidTimer, null);
    _sidStop();
  });

  test('a stop while the song is loading keeps the player silent', async () => {
    let finish;
    installPlayer({ load: () => new Promise((resolve) => { finish = resolve; }) });
    _sidPlay(true);
    await settle();
    _sidStop();
    finish(true);
    await settle();
    assert.equal(player.calls.some(([c]) => c === 'resume'), false);
    assert.equal(sidPlayback._sidTimer, null);
    installPlayer();
    assert.equal(await _webSidPlayCurrent(), true, 'a new start plays');
  });
});
