import { test, describe, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../shell/page-fixture.js';
import { resetHooks, call } from '../../../page/js/shell/hooks.js';
import { openerName } from '../../../page/js/shell/areas.js';
import { sidSong, _sidNewPattern, _sidNewInst } from '../../../page/js/sid/model.js';
import { sidShowInstrumentNames } from '../../../page/js/sid/panel.js';
import { _sidSerialize, _sidExportDataOnly } from '../../../page/js/sid/export.js';
import { setSidAudioFactories } from '../../../page/js/sid/audio.js';
import { MockAudioContext } from './mock-audio.js';
import { setupSidEditor } from '../../../page/js/sid/dialog.js';
import { sidVkbdKeys } from '../../../page/js/sid/vkbd.js';
import { sidRenderGrid } from '../../../page/js/sid/grid.js';
import { sidPlayback, sidTick } from '../../../page/js/sid/playback.js';
import { doc as state } from '../../../page/js/model/state.js';

let page;
let doc;
let win;

before(() => {
  page = loadPage();
  doc = page.document;
  win = page.window;
  resetHooks();
  // no sound device: the editor works in silence
  setSidAudioFactories(() => null);
  setupSidEditor(doc);
  call(openerName('sid-editor-dialog'), () => {});
});
after(() => {
  resetHooks();
  page.restore();
});
beforeEach(() => {
  sidSong._sidPatterns[0] = _sidNewPattern();
  Object.assign(sidSong, { _sidPat: 0, _sidSel: { voice: 0, row: 0 }, _sidSelAnchor: null, _sidOctave: 4 });
  sidRenderGrid();
  doc.getElementById('sid-tracker-wrap').focus();
});

const $ = (id) => doc.getElementById(id);
const cell = (v, r) => doc.querySelector(`td.sid-cell[data-voice="${v}"][data-row="${r}"]`);
const text = (v, r) => cell(v, r).textContent;
const key = (k, opts = {}, target = doc.activeElement) => target.dispatchEvent(new win.KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...opts }));
const mouse = (type, el, opts = {}) => el.dispatchEvent(new win.MouseEvent(type, { bubbles: true, cancelable: true, button: 0, ...opts }));
const click = (id) => $(id).dispatchEvent(new win.MouseEvent('click', { bubbles: true }));
const select = (id, value) => {
  $(id).value = value;
  $(id).dispatchEvent(new win.Event('change', { bubbles: true }));
};

describe('the first opening', () => {
  test('one instrument, one pattern, defaults in the controls', () => {
    assert.ok($('sid-editor-dialog').open);
    assert.deepEqual([...$('sid-inst-sel').options].map((o) => o.textContent), ['00: New Sound']);
    assert.deepEqual([...$('sid-pat-sel').options].map((o) => o.textContent), ['Pat 00']);
    assert.equal($('sid-master-vol').value, '60');
    assert.equal($('sid-bpm').textContent, '125 BPM');
    assert.equal(doc.querySelectorAll('#sid-tracker tbody tr').length, 32);
    assert.equal(doc.querySelectorAll('#sid-tracker tr.sid-beat').length, 8);
    assert.equal(text(2, 31), '... ..');
  });
  test('opening makes no sound output; the first note makes it, and the other waveforms follow in later tasks', async () => {
    const made = [];
    setSidAudioFactories(() => {
      made.push(new MockAudioContext());
      return made.at(-1);
    });
    const frame = () => new Promise((r) => win.requestAnimationFrame(r));
    const types = () => made[0].sources().map((s) => s.type);
    try {
      click('sid-close');
      call(openerName('sid-editor-dialog'), () => {});
      await frame();
      await frame();
      await new Promise((r) => setTimeout(r, 100));
      assert.equal(made.length, 0, 'no audio context after opening');
      key('z');
      assert.equal(made.length, 1);
      assert.deepEqual(types(), ['square']);
      for (let i = 0; i < 100 && types().length < 4; i++) await new Promise((r) => setTimeout(r, 20));
      assert.deepEqual(types(), ['square', 'square', 'sawtooth', 'triangle']);
      assert.equal(made.length, 1);
    } finally {
      setSidAudioFactories(() => null);
    }
  });
});

describe('keyboard in the grid', () => {
  test('note keys write at the cursor and move down; at octave 7 the upper row does nothing', () => {
    for (const k of ['z', 'r', 'i']) key(k);
    assert.deepEqual([text(0, 0), text(0, 1), text(0, 2)], ['C-4 00', 'F-5 00', 'C-6 00']);
    key('+');
    key('+');
    key('+');
    key('+');
    assert.equal(sidSong._sidOctave, 7);
    assert.equal($('sid-octave-val').textContent, '7');
    key('q');
    assert.equal(text(0, 3), '... ..');
    assert.equal(sidSong._sidSel.row, 3);
    key('m');
    assert.equal(text(0, 3), 'B-7 00');
  });
  test('Delete on row 31 clears it and moves to row 0', () => {
    sidSong._sidPatterns[0][1][31] = { note: 40, inst: 2 };
    sidSong._sidSel = { voice: 1, row: 31 };
    key('Delete');
    assert.equal(text(1, 31), '... ..');
    assert.deepEqual(sidSong._sidSel, { voice: 1, row: 0 });
  });
  test('Shift+arrows extend a range; copy and paste by keys', () => {
    key('z');
    key('x');
    sidSong._sidSel = { voice: 0, row: 0 };
    key('ArrowDown', { shiftKey: true });
    assert.ok(cell(0, 0).classList.contains('sid-cell-range'));
    assert.ok(cell(0, 1).classList.contains('sid-cell-selected'));
    key('c', { ctrlKey: true });
    key('ArrowRight');
    assert.equal(sidSong._sidSelAnchor, null);
    key('v', { ctrlKey: true });
    assert.deepEqual([text(1, 1), text(1, 2)], ['C-4 00', 'D-4 00']);
  });
  test('keys the editor uses do not reach the page\'s own shortcuts', () => {
    const seen = [];
    const listener = (ev) => seen.push(ev.key);
    doc.addEventListener('keydown', listener);
    key('c', { ctrlKey: true });
    key('z');
    key('F1');
    doc.removeEventListener('keydown', listener);
    assert.deepEqual(seen, ['F1']);
  });
  test('nothing happens while a text field has the focus', () => {
    $('sid-inst-name').focus();
    key('z', {}, $('sid-inst-name'));
    assert.equal(text(0, 0), '... ..');
  });
});

describe('pointer', () => {
  test('click moves the cursor; Shift+click makes a range', () => {
    mouse('mousedown', cell(1, 2));
    mouse('mousedown', cell(2, 5), { shiftKey: true });
    assert.deepEqual(sidSong._sidSelAnchor, { voice: 1, row: 2 });
    assert.ok(cell(1, 4).classList.contains('sid-cell-range'));
    assert.equal(doc.activeElement, $('sid-tracker-wrap'));
  });
  test('the context menu stays 8 units inside the window', () => {
    mouse('contextmenu', cell(0, 3), { clientX: win.innerWidth + 50, clientY: 5 });
    const menu = $('sid-ctx-menu');
    assert.equal(menu.hidden, false);
    assert.equal(menu.querySelector('.sid-ctx-paste').disabled, sidSong._sidCellClip === null);
    assert.ok(parseFloat(menu.style.left) <= win.innerWidth - 8);
    assert.equal(menu.style.top, '8px');
    mouse('mousedown', cell(0, 4));
    assert.equal(menu.hidden, true);
  });
});

describe('manual entry', () => {
  const entry = () => cell(sidSong._sidSel.voice, sidSong._sidSel.row).querySelector('input');
  test('an error stays marked; Escape restores; a second double click opens again; Enter writes and moves', () => {
    sidSong._sidPatterns[0][0][0] = { note: 48, inst: 1 };
    mouse('dblclick', cell(0, 0));
    assert.equal(entry().value, 'C-4 01');
    entry().value = 'H4';
    key('Enter', {}, entry());
    assert.ok(entry().classList.contains('sid-entry-error'));
    key('Escape', {}, entry());
    assert.equal(text(0, 0), 'C-4 01');
    assert.equal(doc.activeElement, $('sid-tracker-wrap'));
    mouse('mousedown', cell(1, 0));
    mouse('dblclick', cell(1, 0));
    assert.ok(entry(), 'the second entry opens');
    assert.equal(entry().placeholder, 'C-4 01');
    entry().value = 'c#4 a';
    key('Enter', {}, entry());
    assert.equal(text(1, 0), 'C#4 0A');
    assert.deepEqual(sidSong._sidSel, { voice: 1, row: 1 });
  });
  test('leaving the field commits without moving; wrong text is dropped silently', () => {
    sidSong._sidPatterns[0][2][31] = { note: 48, inst: 3 };
    mouse('dblclick', cell(2, 31));
    entry().value = 'A4';
    entry().dispatchEvent(new win.FocusEvent('blur'));
    assert.equal(text(2, 31), 'A-4 03');
    assert.deepEqual(sidSong._sidSel, { voice: 2, row: 31 });
    mouse('dblclick', cell(2, 31));
    entry().value = 'C-8';
    entry().dispatchEvent(new win.FocusEvent('blur'));
    assert.equal(text(2, 31), 'A-4 03');
  });
  test('playback turning to the next pattern leaves that pattern\'s cells alone: the entry writes where it was opened', () => {
    const [first, second] = [_sidNewPattern(), _sidNewPattern()];
    first[0][5] = { note: 48, inst: 1 };
    second[0][5] = { note: 52, inst: 2 };
    second[0][6] = { note: 55, inst: 2 };
    sidSong._sidPatterns = [first, second];
    for (const [typed, leave] of [['A4', (el) => key('Enter', {}, el)], [null, (el) => el.dispatchEvent(new win.FocusEvent('blur'))]]) {
      first[0][5] = { note: 48, inst: 1 };
      Object.assign(sidSong, { _sidPat: 0, _sidSel: { voice: 0, row: 0 } });
      sidRenderGrid();
      mouse('dblclick', cell(0, 5));
      if (typed) entry().value = typed;
      const field = entry();
      Object.assign(sidPlayback, { _sidPlayMode: 'all', _sidPlayPat: 0, _sidRow: 31 });
      sidTick();
      assert.equal(sidSong._sidPat, 1, 'playback shows the next pattern');
      leave(field);
      assert.deepEqual(second[0].slice(5, 7), [{ note: 52, inst: 2 }, { note: 55, inst: 2 }], `${typed ?? 'blur'}: the shown pattern is untouched`);
      assert.deepEqual(first[0][5], { note: typed ? 57 : 48, inst: 1 }, `${typed ?? 'blur'}: the cell the field was opened on`);
      assert.equal(text(0, 5), 'E-4 02');
    }
    sidSong._sidPatterns = [_sidNewPattern()];
    sidPlayback._sidPlayPat = 0;
  });
});

describe('chords and arpeggios', () => {
  test('a ninth writes its first three notes; a chord reaching 96 writes nothing', () => {
    sidSong._sidSel = { voice: 1, row: 4 };
    select('sid-chord-type', 'ninth');
    click('sid-chord-add');
    assert.deepEqual([text(0, 4), text(1, 4), text(2, 4)], ['C-4 00', 'E-4 00', 'G-4 00']);
    select('sid-chord-octave', '6');
    select('sid-chord-root', '11');
    sidSong._sidSel = { voice: 0, row: 5 };
    click('sid-chord-add');
    assert.equal(text(0, 5), '... ..');
    select('sid-chord-octave', '4');
    select('sid-chord-root', '0');
    select('sid-chord-type', 'major');
  });
  test('an arpeggio of 16 from row 20 fills rows 20 to 31', () => {
    sidSong._sidSel = { voice: 2, row: 20 };
    select('sid-arp-length', '16');
    select('sid-arp-direction', 'updown');
    click('sid-arp-add');
    const notes = Array.from({ length: 32 }, (_, r) => text(2, r).slice(0, 3));
    assert.deepEqual(notes.slice(18, 24), ['...', '...', 'C-4', 'E-4', 'G-4', 'E-4']);
    assert.equal(notes[31], 'E-4');
    assert.equal(doc.activeElement, $('sid-tracker-wrap'));
  });
});

describe('panel and piano', () => {
  test('sliders write the instrument; the name renames the entry; speed is clamped', () => {
    $('sid-a').value = '9';
    $('sid-a').dispatchEvent(new win.Event('input', { bubbles: true }));
    assert.equal(sidSong._sidInsts[0].a, 9);
    assert.equal($('sid-a-val').textContent, '9');
    $('sid-inst-name').value = 'Lead';
    $('sid-inst-name').dispatchEvent(new win.Event('input', { bubbles: true }));
    assert.equal($('sid-inst-sel').options[0].textContent, '00: Lead');
    select('sid-speed', '999999999');
    assert.equal(sidSong._sidSpeed, 255);
    assert.equal($('sid-speed').value, '255');
    select('sid-speed', '6');
  });
  test('the piano draws only keys below 96, at their offsets, and inserts by click', () => {
    assert.deepEqual(sidVkbdKeys(7).map((k) => k.note).sort((a, b) => a - b), [84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95]);
    const black = sidVkbdKeys(0).filter((k) => k.black).map((k) => k.left);
    assert.deepEqual(black, [34, 82, 178, 226, 274, 370, 418, 514, 562, 610]);
    click('sid-virtual-keyboard');
    assert.ok($('sid-virtual-keyboard-dialog').open);
    const a4 = doc.querySelector('.sid-vkbd-key[data-note="57"]');
    a4.dispatchEvent(new win.MouseEvent('click', { bubbles: true }));
    assert.equal(text(0, 0), 'A-4 00');
    assert.ok(a4.classList.contains('sid-key-lit'));
    click('sid-vkbd-close');
  });
  test('the play button\'s label follows the language', async () => {
    globalThis.currentLanguage = 'de';
    doc.documentElement.setAttribute('lang', 'de');
    await new Promise((r) => setTimeout(r, 0));
    assert.equal($('sid-play').getAttribute('aria-label'), 'Abspielen');
    globalThis.currentLanguage = 'en';
    doc.documentElement.setAttribute('lang', 'en');
    await new Promise((r) => setTimeout(r, 0));
    assert.equal($('sid-play').getAttribute('aria-label'), 'Play');
  });
  test('default instrument names show in the language of the moment, in the list and the name field; typed names stay', async () => {
    const language = async (code) => {
      globalThis.currentLanguage = code;
      doc.documentElement.setAttribute('lang', code);
      await new Promise((r) => setTimeout(r, 0));
    };
    const shown = () => [...$('sid-inst-sel').options].map((o) => o.textContent);
    const insts = sidSong._sidInsts;
    try {
      sidSong._sidInsts = [_sidNewInst()];
      sidSong._sidInst = 0;
      sidShowInstrumentNames();
      // each made by "+" under another language
      for (const code of ['hu', 'de', 'en']) {
        await language(code);
        click('sid-inst-add');
      }
      assert.deepEqual(shown(), ['00: New Sound', '01: New Sound 2', '02: New Sound 3', '03: New Sound 4']);
      await language('de');
      assert.deepEqual(shown(), ['00: Neuer Klang', '01: Neuer Klang 2', '02: Neuer Klang 3', '03: Neuer Klang 4']);
      assert.equal($('sid-inst-name').value, 'Neuer Klang 4');
      select('sid-inst-sel', '1');
      assert.equal($('sid-inst-name').value, 'Neuer Klang 2');
      $('sid-inst-name').value = 'Bass';
      $('sid-inst-name').dispatchEvent(new win.Event('input', { bubbles: true }));
      const bytes = _sidSerialize();
      await language('hu');
      assert.deepEqual(shown(), ['00: Új hang', '01: Bass', '02: Új hang 3', '03: Új hang 4']);
      assert.equal($('sid-inst-name').value, 'Bass');
      select('sid-inst-sel', '2');
      assert.equal($('sid-inst-name').value, 'Új hang 3');
      assert.match(_sidExportDataOnly(), /; #2 Új hang 3\n/, 'the exported table names it as the list does');
      // names are not part of "sound.bin": the file is the same whatever the language
      assert.deepEqual(_sidSerialize(), bytes);
    } finally {
      await language('en');
      sidSong._sidInsts = insts;
      sidSong._sidInst = 0;
      sidShowInstrumentNames();
    }
  });
  test('the metronome button shows its state', () => {
    click('sid-metronome');
    assert.equal($('sid-metronome').getAttribute('aria-pressed'), 'true');
    assert.ok($('sid-metronome').classList.contains('sid-metronome-on'));
    click('sid-metronome');
    assert.equal($('sid-metronome').getAttribute('aria-pressed'), 'false');
  });
});

describe('the Files menu', () => {
  const chooseFile = async (input, name, bytes) => {
    Object.defineProperty(input, 'files', { value: [{ name, arrayBuffer: async () => Uint8Array.from(bytes).buffer }], configurable: true });
    input.dispatchEvent(new win.Event('change'));
    await new Promise((r) => setTimeout(r, 0));
  };

  test('the button opens and closes the menu of six entries; a click elsewhere closes it', () => {
    const menu = $('sid-file-menu');
    assert.equal(menu.hidden, true);
    click('sid-file-btn');
    assert.equal(menu.hidden, false);
    assert.deepEqual([...menu.querySelectorAll('button')].map((b) => b.id),
      ['sid-load-bin', 'sid-save-bin', 'sid-play-sid', 'sid-export-data', 'sid-export-player', 'sid-export-asm']);
    click('sid-file-btn');
    assert.equal(menu.hidden, true);
    click('sid-file-btn');
    doc.body.dispatchEvent(new win.MouseEvent('click', { bubbles: true }));
    assert.equal(menu.hidden, true);
  });

  test('Load .bin… replaces the song and shows its first instrument and pattern', async () => {
    let opened = 0;
    $('sid-bin-file').addEventListener('click', (ev) => { opened++; ev.preventDefault(); }, { once: true });
    click('sid-load-bin');
    assert.equal(opened, 1);
    const file = [2, 2, ...[0x21, 0x0a, 0xf0, 0, 8, 0, 0, 0, 0x0f], ...[0x41, 0, 0, 0, 0, 0, 0, 0, 0], ...new Array(384).fill(0)];
    file[2 + 18 + 192] = 58;
    await chooseFile($('sid-bin-file'), 'sound.bin', file);
    assert.equal($('sid-bin-file').value, '');
    assert.equal(sidSong._sidInsts.length, 2);
    assert.equal($('sid-inst-sel').options[1].textContent, '01: Sound 1');
    assert.deepEqual([...$('sid-pat-sel').options].map((o) => o.value), ['0', '1']);
    assert.equal(sidSong._sidPatterns[1][0][0].note, 57);
  });

  test('the add buttons stop at 255 instruments and patterns', () => {
    const insts = sidSong._sidInsts;
    const patterns = sidSong._sidPatterns;
    sidSong._sidInsts = Array.from({ length: 254 }, () => ({ ...insts[0] }));
    sidSong._sidPatterns = Array.from({ length: 254 }, _sidNewPattern);
    for (let k = 0; k < 3; k++) {
      click('sid-inst-add');
      click('sid-pat-add');
    }
    assert.equal(sidSong._sidInsts.length, 255);
    assert.equal(sidSong._sidPatterns.length, 255);
    assert.equal($('sid-inst-add').disabled, true);
    assert.equal($('sid-pat-add').disabled, true);
    sidSong._sidInsts = insts;
    sidSong._sidPatterns = patterns;
  });

  test('Export blocks + miniplayer appends the player, names unplayable instruments, and closes the editor', () => {
    state.program = [];
    sidSong._sidPatterns[0][0][3] = { note: 57, inst: 40 };
    click('sid-export-player');
    assert.ok(state.program.some((b) => b.labelName === 'sid_init'), 'the player is in the program');
    assert.match($('vice-toast').textContent, /40/);
    assert.equal($('sid-editor-dialog').open, false);
    call(openerName('sid-editor-dialog'), () => {});
  });
});
