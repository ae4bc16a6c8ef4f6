// The SID editor dialog in the page's markup (jsdom): opening through the
// toolbar's hook, the drawn grid, the keyboard rules, manual entry with its
// Enter, Escape and blur, the context menu and the instrument panel.
import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../shell/page-fixture.js';
import { call, resetHooks } from '../../../page/js/shell/hooks.js';
import { setupSidEditor } from '../../../page/js/sid/dialog.js';
import { sidMenuPosition } from '../../../page/js/sid/grid.js';
import { sidKeyboardLayout } from '../../../page/js/sid/vkbd.js';
import { sid, _SID_CHORD_INTERVALS } from '../../../page/js/sid/model.js';
import { setSidAudioContextClass } from '../../../page/js/sid/audio.js';
import { MockAudioContext } from './mock-audio.js';

let page;
let doc;
const $ = (id) => doc.getElementById(id);
const cellText = (v, r) => doc.querySelector(`.sid-cell[data-voice="${v}"][data-row="${r}"]`).textContent;
const cell = (v, r) => doc.querySelector(`.sid-cell[data-voice="${v}"][data-row="${r}"]`);

function key(target, k, extra = {}) {
  const ev = new page.window.KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...extra });
  target.dispatchEvent(ev);
  return ev;
}
function mouse(target, type, extra = {}) {
  target.dispatchEvent(new page.window.MouseEvent(type, { bubbles: true, cancelable: true, button: 0, ...extra }));
}

beforeEach(() => {
  page = loadPage();
  doc = page.document;
  // the envelope graph draws nothing here: jsdom has no 2D canvas
  page.window.HTMLCanvasElement.prototype.getContext = () => null;
  MockAudioContext.reset();
  setSidAudioContextClass(MockAudioContext);
  sid.initialised = false;
  setupSidEditor(doc);
  call('open:sid-editor-dialog');
});

afterEach(() => {
  $('sid-editor-dialog').dispatchEvent(new page.window.Event('close'));
  page.restore();
  resetHooks();
  setSidAudioContextClass(null);
});

describe('markup and first opening', () => {
  test('the controls carry the editor\'s values', () => {
    assert.deepEqual([...$('sid-chord-type').options].map((o) => o.value), Object.keys(_SID_CHORD_INTERVALS));
    assert.deepEqual([$('sid-speed').min, $('sid-speed').max, $('sid-speed').value], ['1', '20', '6']);
    assert.equal($('sid-metronome').tagName, 'BUTTON');
    assert.equal($('sid-metronome').getAttribute('aria-pressed'), 'false');
    assert.deepEqual([$('sid-master-vol').value, $('sid-master-vol-val').textContent], ['60', '60']);
    assert.deepEqual([$('sid-oct-val').textContent, $('sid-vkbd-oct-val').textContent], ['4', '4']);
  });

  test('opening draws the song: selectors, grid with beat marks, BPM and an idle play button', () => {
    assert.ok($('sid-editor-dialog').hasAttribute('open'));
    assert.deepEqual([...$('sid-inst-sel').options].map((o) => o.textContent), ['00: New Sound']);
    assert.deepEqual([...$('sid-pat-sel').options].map((o) => o.textContent), ['Pat 00']);
    assert.deepEqual([...doc.querySelectorAll('.sid-head .sid-vhead')].map((e) => e.textContent), ['VOICE 1', 'VOICE 2', 'VOICE 3']);
    const rows = [...doc.querySelectorAll('#sid-tracker .sid-row[data-row]')];
    assert.equal(rows.length, 32);
    assert.deepEqual(rows.filter((r) => r.classList.contains('sid-beat')).map((r) => r.dataset.row), ['0', '4', '8', '12', '16', '20', '24', '28']);
    assert.equal(rows[31].firstChild.textContent, '31');
    assert.equal(cellText(2, 31), '... ..');
    assert.ok(cell(0, 0).classList.contains('sid-sel'));
    assert.equal($('sid-bpm').textContent, '125 BPM');
    assert.deepEqual([$('sid-play').dataset.state, $('sid-play').getAttribute('aria-label')], ['idle', 'Play']);
    assert.equal($('sid-a').value, '2');
    assert.equal($('sid-pw-val').textContent, '2048');
  });
});

describe('keyboard', () => {
  test('note keys write and advance; a text field or list with the focus takes its own keys', () => {
    const wrap = $('sid-tracker-wrap');
    assert.equal(key(wrap, 'z').defaultPrevented, true);
    key(wrap, 'e');
    assert.deepEqual([cellText(0, 0), cellText(0, 1), sid._sidSel.row], ['C-4 00', 'E-5 00', 2]);
    key($('sid-inst-name'), 'z');
    key($('sid-pat-sel'), 'x');
    key($('sid-speed'), 'ArrowUp');
    assert.deepEqual([cellText(0, 2), sid._sidSel.row], ['... ..', 2]);
    // Ctrl with another letter is not a note
    key(wrap, 'z', { ctrlKey: true });
    assert.equal(cellText(0, 2), '... ..');
  });

  test('octave keys update both displays; octave 7 ignores the upper row', () => {
    const wrap = $('sid-tracker-wrap');
    for (let i = 0; i < 5; i++) key(wrap, '+');
    assert.deepEqual([sid._sidOctave, $('sid-oct-val').textContent, $('sid-vkbd-oct-val').textContent], [7, '7', '7']);
    key(wrap, 'q');
    assert.deepEqual([cellText(0, 0), sid._sidSel.row], ['... ..', 0]);
    key(wrap, 'm');
    assert.equal(cellText(0, 0), 'B-7 00');
    key(wrap, 'PageDown');
    key(wrap, '/');
    assert.equal(sid._sidOctave, 5);
  });

  test('Shift+arrows select a range; Ctrl+C and Ctrl+V copy it to the cursor', () => {
    const wrap = $('sid-tracker-wrap');
    key(wrap, 'z');
    key(wrap, 'x');
    key(wrap, 'ArrowUp');
    key(wrap, 'ArrowUp');
    key(wrap, 'ArrowDown', { shiftKey: true });
    assert.ok(cell(0, 0).classList.contains('sid-range'));
    assert.ok(cell(0, 1).classList.contains('sid-sel'));
    key(wrap, 'c', { ctrlKey: true });
    key(wrap, 'ArrowRight');
    key(wrap, 'v', { ctrlKey: true });
    assert.deepEqual([cellText(1, 1), cellText(1, 2)], ['C-4 00', 'D-4 00']);
    assert.equal(cell(0, 0).classList.contains('sid-range'), false);
  });
});

describe('pointer', () => {
  test('click moves the cursor, Shift+click spans a range', () => {
    mouse(cell(1, 3), 'mousedown');
    mouse(cell(2, 6), 'mousedown', { shiftKey: true });
    assert.deepEqual([sid._sidSel, sid._sidSelAnchor], [{ voice: 2, row: 6 }, { voice: 1, row: 3 }]);
    assert.equal(doc.querySelectorAll('.sid-cell.sid-range').length, 7);
    mouse(cell(0, 0), 'mousedown');
    assert.equal(sid._sidSelAnchor, null);
    assert.equal(doc.activeElement, $('sid-tracker-wrap'));
  });

  test('the context menu: paste disabled without a clipboard, copy and paste through it', () => {
    key($('sid-tracker-wrap'), 'z');
    mouse(cell(0, 0), 'contextmenu', { clientX: 10, clientY: 10 });
    const menu = $('sid-ctx-menu');
    assert.equal(menu.hidden, false);
    assert.equal(menu.querySelector('.sid-ctx-paste').disabled, true);
    menu.querySelector('.sid-ctx-copy').click();
    assert.equal(menu.hidden, true);
    mouse(cell(2, 9), 'contextmenu', { clientX: 10, clientY: 10 });
    assert.equal(menu.querySelector('.sid-ctx-paste').disabled, false);
    menu.querySelector('.sid-ctx-paste').click();
    assert.equal(cellText(2, 9), 'C-4 00');
    mouse(cell(2, 9), 'contextmenu');
    menu.querySelector('.sid-ctx-cut').click();
    assert.equal(cellText(2, 9), '... ..');
  });

  test('the menu stays 8 units inside the window', () => {
    assert.deepEqual(sidMenuPosition(990, 700, 120, 130, 1000, 768), { left: 872, top: 630 });
    assert.deepEqual(sidMenuPosition(2, 3, 120, 130, 1000, 768), { left: 8, top: 8 });
  });
});

describe('manual entry', () => {
  const edit = (v, r) => {
    mouse(cell(v, r), 'dblclick');
    return cell(v, r).querySelector('input');
  };

  test('Enter with an error keeps the field marked; Escape restores the cell', () => {
    key($('sid-tracker-wrap'), 'z');
    const input = edit(0, 0);
    assert.deepEqual([input.value, input.maxLength, input.placeholder], ['C-4 00', 8, 'C-4 01']);
    input.value = 'H4';
    key(input, 'Enter');
    assert.ok(input.classList.contains('sid-entry-error'));
    assert.ok(input.isConnected);
    key(input, 'Escape');
    assert.equal(cellText(0, 0), 'C-4 00');
    assert.equal(doc.activeElement, $('sid-tracker-wrap'));
  });

  test('Enter writes and moves down without wrapping; leaving the field commits or drops', () => {
    let input = edit(1, 30);
    assert.equal(input.value, '', 'an empty cell starts empty');
    input.value = 'c#4 a';
    key(input, 'Enter');
    assert.deepEqual([cellText(1, 30), sid._sidSel.row], ['C#4 0A', 31]);
    input = edit(1, 31);
    input.value = 'Cb4';
    key(input, 'Enter');
    assert.deepEqual([cellText(1, 31), sid._sidSel.row], ['B-4 00', 31]);
    input = edit(1, 31);
    input.value = 'C-8';
    input.dispatchEvent(new page.window.FocusEvent('blur'));
    assert.equal(cellText(1, 31), 'B-4 00');
    input = edit(1, 31);
    input.value = '...';
    input.dispatchEvent(new page.window.FocusEvent('blur'));
    assert.deepEqual([cellText(1, 31), sid._sidSel.row], ['... ..', 31]);
  });
});

describe('instrument panel and harmony', () => {
  test('sliders write at once; the name renames the entry; add makes "New Sound 2" current', () => {
    const a = $('sid-a');
    a.value = '11';
    a.dispatchEvent(new page.window.Event('input'));
    assert.equal(sid._sidInsts[0].a, 11);
    assert.equal($('sid-a-val').textContent, '11');
    $('sid-inst-name').value = 'Bass';
    $('sid-inst-name').dispatchEvent(new page.window.Event('input'));
    assert.equal($('sid-inst-sel').options[0].textContent, '00: Bass');
    $('sid-inst-add').click();
    assert.deepEqual([sid._sidInst, $('sid-inst-sel').value, $('sid-inst-name').value], [1, '1', 'New Sound 2']);
    assert.equal($('sid-a').value, '2');
  });

  test('a chord goes into the cursor row, an arpeggio down the cursor voice', () => {
    $('sid-chord-type').value = 'minor7';
    mouse(cell(1, 28), 'mousedown');
    $('sid-chord-add').click();
    assert.deepEqual([0, 1, 2].map((v) => cellText(v, 28)), ['C-4 00', 'D#4 00', 'A#4 00']);
    $('sid-arp-length').value = '16';
    $('sid-arp-direction').value = 'down';
    $('sid-arp-add').click();
    assert.deepEqual([28, 29, 30, 31].map((r) => cellText(1, r)), ['A#4 00', 'D#4 00', 'C-4 00', 'A#4 00']);
    assert.equal(cellText(1, 0), '... ..');
  });

  test('the speed field keeps 1-255 and shows the speed in use', () => {
    const speed = $('sid-speed');
    for (const [typed, shown, bpm] of [['999999999', '255', '3 BPM'], ['0', '6', '125 BPM'], ['-3', '1', '750 BPM']]) {
      speed.value = typed;
      speed.dispatchEvent(new page.window.Event('input'));
      speed.dispatchEvent(new page.window.Event('change'));
      assert.deepEqual([speed.value, $('sid-bpm').textContent], [shown, bpm], typed);
    }
  });

  test('the metronome button shows its state', () => {
    $('sid-metronome').click();
    assert.equal($('sid-metronome').getAttribute('aria-pressed'), 'true');
    assert.ok($('sid-metronome').classList.contains('sid-metronome-on'));
    $('sid-metronome').click();
    assert.equal($('sid-metronome').getAttribute('aria-pressed'), 'false');
  });
});

describe('virtual keyboard', () => {
  test('two octaves at the exact offsets; notes of 96 or more are not drawn', () => {
    const keys = sidKeyboardLayout(4);
    assert.deepEqual(keys.filter((k) => !k.black).map((k) => k.left), Array.from({ length: 14 }, (_, i) => i * 48));
    assert.deepEqual(keys.filter((k) => k.black).map((k) => [k.note - 48, k.left]),
      [[1, 34], [3, 82], [6, 178], [8, 226], [10, 274], [13, 370], [15, 418], [18, 514], [20, 562], [22, 610]]);
    const top = sidKeyboardLayout(7);
    assert.equal(top.length, 12);
    assert.ok(top.every((k) => k.note < 96));
  });

  test('a key inserts and moves down, or only plays with insertion off; its octave buttons are shared', () => {
    $('sid-virtual-keyboard').click();
    assert.ok($('sid-virtual-keyboard-dialog').hasAttribute('open'));
    assert.ok($('sid-editor-dialog').contains($('sid-virtual-keyboard-dialog')), 'inside the modal editor, so not inert');
    assert.deepEqual([...$('sid-vkbd-keys').children].slice(0, 2).map((k) => k.textContent), ['C-4', 'D-4']);
    const down = (note) => $('sid-vkbd-keys').querySelector(`[data-note="${note}"]`)
      .dispatchEvent(new page.window.MouseEvent('pointerdown', { bubbles: true, cancelable: true, button: 0 }));
    down(49);
    assert.deepEqual([cellText(0, 0), sid._sidSel.row], ['C#4 00', 1]);
    $('sid-vkbd-insert').click();
    down(50);
    assert.deepEqual([cellText(0, 1), sid._sidSel.row], ['... ..', 1]);
    $('sid-vkbd-oct-up').click();
    $('sid-vkbd-oct-up').click();
    $('sid-vkbd-oct-up').click();
    assert.deepEqual([sid._sidOctave, $('sid-oct-val').textContent, $('sid-vkbd-keys').children.length], [7, '7', 12]);
    $('sid-vkbd-close').click();
    assert.equal($('sid-virtual-keyboard-dialog').hasAttribute('open'), false);
  });
});
