// The guided tour in jsdom: where the card goes beside a target, which typed
// values count as the awaited one, the palette presets (a mode the mnemonic
// lacks is left alone), and the interactive advance of a small fixture tour.
import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { openBlockPage, setProgram } from '../views/views-env.js';
import { pageState, PAGE_STATE_DEFAULTS } from '../../../page/js/shell/page-state.js';
import { syncMnemonicMenu } from '../../../page/js/editors/palette.js';
import { _setBlockSelection } from '../../../page/js/editors/block-operations.js';
import {
  _tourPositionCard, _tourTargetValueMatches, _runTutorialStepAction, _tourStart, _tourShowStep, _tourEnd, _tourState,
  tourState, tourHoldsMenu, TARGET_RETRY_MS,
} from '../../../page/js/tutorial/tour.js';
import { _tutIsDone, PROGRESS_KEY } from '../../../page/js/tutorial/browser.js';

describe('the card beside its target', () => {
  const view = { innerWidth: 1200, innerHeight: 800 };
  let saved;
  beforeEach(() => {
    saved = { innerWidth: globalThis.innerWidth, innerHeight: globalThis.innerHeight };
    Object.assign(globalThis, view);
  });
  afterEach(() => Object.assign(globalThis, saved));
  const rect = (left, top, width, height) => ({ left, top, width, height, right: left + width, bottom: top + height });

  // [case, target rectangle, drawn card height, expected left, expected top]
  const CASES = [
    ['right of a target with room there', rect(100, 300, 200, 40), 180, 314, 300],
    ['right, pulled up to stay inside the window', rect(100, 700, 200, 40), 180, 314, 800 - 180 - 14],
    ['right, never above the top margin', rect(100, 2, 200, 40), 180, 314, 14],
    ['left of a target near the right edge', rect(1000, 300, 150, 40), 180, 1000 - 334, 300],
    ['below a target spanning the whole width', rect(0, 100, 1200, 60), 180, (1200 - 320) / 2, 174],
    ['above a full-width target with no room below', rect(0, 600, 1200, 150), 180, (1200 - 320) / 2, 600 - 180 - 14],
    ['above, never past the top margin', rect(0, 50, 1200, 700), 180, (1200 - 320) / 2, 14],
    ['a card not laid out yet counts as 220 px tall', rect(0, 560, 1200, 60), 0, (1200 - 320) / 2, 560 - 220 - 14],
  ];
  for (const [name, target, height, left, top] of CASES) {
    test(name, () => {
      const card = { offsetHeight: height, style: {} };
      _tourPositionCard(card, target);
      assert.equal(card.style.cssText, `left: ${left}px; top: ${top}px;`);
    });
  }
});

describe('the awaited value', () => {
  const operand = (targetValue) => ({ target: '#operand-input', targetValue });
  // [case, step, typed value, moves on]
  const CASES = [
    ['hex operand, lower case', operand('D020'), 'd020', true],
    ['hex operand, blanks around', operand('D020'), ' D020 ', true],
    ['hex operand, one digit short', operand('D020'), 'D02', false],
    ['hex operand with a $ is not the digits asked for', operand('D020'), '$D020', false],
    ['text operand: case counts', operand('hello c64'), 'Hello c64', false],
    ['text operand, as asked', operand('hello c64'), 'hello c64', true],
    ['a mnemonic in the select: exact', { target: '#mnemonic-select', targetValue: 'SEI' }, 'SEI', true],
    ['hex-looking text outside the operand field: exact', { target: '#mnemonic-select', targetValue: 'ADC' }, 'adc', false],
    ['no awaited value takes anything', { target: '#operand-input' }, 'whatever', true],
    ['no value given', operand('00'), undefined, false],
  ];
  for (const [name, step, value, expected] of CASES) {
    test(name, () => assert.equal(_tourTargetValueMatches(step, value), expected));
  }
});

describe('in the page', () => {
  let page;
  let $;
  beforeEach(() => {
    page = openBlockPage();
    ({ $ } = page);
    pageState.savedUiSettings = {};
    Object.assign(pageState.paletteChoice, PAGE_STATE_DEFAULTS.paletteChoice);
    pageState.expertMode = false;
    setProgram([]);
    _setBlockSelection([]);
    syncMnemonicMenu();
  });
  afterEach(() => {
    _tourEnd();
    page.restore();
  });
  const palette = () => ({
    category: $('#category-select').value,
    mnemonic: $('#mnemonic-select').value,
    mode: $('#addressing-select').value,
    modes: [...$('#addressing-select').options].map((o) => o.value),
  });

  test('presets put the palette one change away from the asked instruction', () => {
    // [action, category, mnemonic, mode]
    const CASES = [
      ['prep-sei', 'Rendszer', 'CLC', 'implied'],
      ['prep-lda-black', 'Adatmozgas', 'LDX', 'immediate'],
      ['prep-sta-border', 'Adatmozgas', 'LDA', 'absolute'],
      ['prep-jsr-clearscreen', 'Ugrasok', 'JMP', 'absolute'],
    ];
    for (const [action, category, mnemonic, mode] of CASES) {
      $('#operand-input').value = 'left over';
      _runTutorialStepAction(action);
      assert.deepEqual([palette().category, palette().mnemonic, palette().mode], [category, mnemonic, mode], action);
      assert.equal($('#operand-input').value, '', `${action} empties the operand`);
    }
    assert.equal(page.document.querySelector('input[name="number-base"]:checked').value, 'hex');
  });

  test('a preset asking for a mode its mnemonic lacks keeps the mnemonic\'s own modes', () => {
    assert.doesNotThrow(() => _runTutorialStepAction('prep-rts-block'));
    const p = palette();
    assert.deepEqual([p.category, p.mnemonic], ['Ugrasok', 'JMP']);
    assert.ok(p.modes.length > 0 && !p.modes.includes('implied'), JSON.stringify(p.modes));
    assert.ok(p.modes.includes(p.mode));
    // the asked RTS is still one change away and adds a working block
    $('#mnemonic-select').value = 'RTS';
    $('#mnemonic-select').dispatchEvent(new page.window.Event('change'));
    assert.deepEqual(palette().modes, ['implied']);
  });

  test('an unknown action does nothing', () => {
    const before = palette();
    assert.doesNotThrow(() => _runTutorialStepAction('no-such-action'));
    assert.deepEqual(palette(), before);
  });

  // a small interactive tour: a centred start, a choice in the select, a typed operand
  const STEPS = [
    { titleEn: 'Start', descEn: 'Begin' },
    { titleEn: 'Pick', target: '#mnemonic-select', onEnterActionId: 'prep-sei', advanceOnTargetChange: true, targetValue: 'SEI' },
    { titleEn: 'Type', target: '#operand-input', advanceOnTargetInput: true, targetValue: 'D020' },
    { titleEn: 'End', target: '#add-selected', advanceOnTargetClick: true },
  ];
  const lit = (el) => {
    el.getBoundingClientRect = () => ({ left: 10, top: 20, width: 100, height: 30, right: 110, bottom: 50 });
  };
  const settled = (ms = 80) => new Promise((r) => setTimeout(r, ms));
  const until = async (cond) => {
    for (let i = 0; i < 60 && !cond(); i += 1) await settled(TARGET_RETRY_MS);
    assert.ok(cond());
  };
  // the step's target is bound once it is measured, a few frames (on a loaded machine, longer)
  // after the step shows: the user's action is repeated until it has been heard
  const repeatUntil = async (act, cond) => until(() => {
    if (!cond()) act();
    return cond();
  });

  test('the user\'s own actions move an interactive tour on, and only the awaited value does', async (t) => {
    // the lesson's mark is counted where it is saved
    const storage = Object.getPrototypeOf(globalThis.localStorage);
    const setItem = storage.setItem;
    let marks = 0;
    storage.setItem = function countMarks(key, value) {
      if (key === PROGRESS_KEY) marks += 1;
      return setItem.call(this, key, value);
    };
    t.after(() => { storage.setItem = setItem; });
    for (const id of ['#mnemonic-select', '#operand-input', '#add-selected']) lit($(id));
    _tourStart(STEPS, 'fixture', true);
    assert.equal($('#tour-step-label').textContent, '1 / 4');
    assert.equal($('#tour-prev').disabled, true);
    assert.equal($('#tour-overlay').dataset.interactive, 'true');
    _tourShowStep(1);
    await until(() => $('#tour-spotlight').dataset.placed === 'true');
    assert.equal($('#tour-spotlight').style.cssText, 'left: 2px; top: 12px; width: 116px; height: 46px;');

    const select = $('#mnemonic-select');
    select.value = 'SEC';
    select.dispatchEvent(new page.window.Event('change'));
    await settled();
    assert.equal(_tourState().step, 1, 'another mnemonic does not move on');
    select.value = 'SEI';
    select.dispatchEvent(new page.window.Event('change'));
    await until(() => _tourState().step === 2);

    const input = $('#operand-input');
    for (const typed of ['d', 'd0', 'd02']) {
      input.value = typed;
      input.dispatchEvent(new page.window.Event('input'));
    }
    await settled();
    assert.equal(_tourState().step, 2, 'a part of the operand does not move on');
    // the old step's target no longer counts
    select.dispatchEvent(new page.window.Event('change'));
    input.value = 'd020';
    await repeatUntil(() => input.dispatchEvent(new page.window.Event('input')), () => _tourState().step === 3);
    assert.equal($('#tour-next').textContent, 'Finish');

    await repeatUntil(() => $('#add-selected').click(), () => !_tourState().active);
    assert.equal(_tutIsDone('fixture'), true, 'the last action ends the tour and ticks the lesson');
    await settled();
    assert.equal(marks, 1, 'the lesson is ticked once');
    assert.equal($('#tour-card').hidden, true);
  });

  test('steps that are not step records start nothing and tick nothing', () => {
    for (const steps of [[], null, 'steps', [null, 7, 'x', []]]) {
      _tourStart(steps, 'broken');
      assert.equal(_tourState().active, false, JSON.stringify(steps));
    }
    // a lesson with some good steps shows those
    _tourStart([null, { titleEn: 'Only' }], 'mixed');
    assert.deepEqual([_tourState().count, $('#tour-card-title').textContent], [1, 'Only']);
    _tourStart([], 'empty');
    assert.equal(_tourState().active, false, 'an empty lesson ends the running tour');
    assert.deepEqual(['broken', 'mixed', 'empty'].filter(_tutIsDone), ['mixed']);
  });

  test('a target that never appears leaves the step to the card\'s buttons', async () => {
    _tourStart([{ titleEn: 'Gone', target: '#no-such-element', advanceOnTargetClick: true }], 'gone', true);
    await settled(40 * TARGET_RETRY_MS);
    assert.equal(_tourState().active, true);
    assert.equal($('#tour-spotlight').dataset.placed, 'false');
  });

  test('a step reached with Prev finds the settings dialog as the steps before it leave it', () => {
    const dialog = $('#hardware-settings-dialog');
    _tourStart([
      { titleEn: 'Start' },
      { titleEn: 'Open', target: '#choose-vice', onEnterActionId: 'open-settings-dialog' },
      { titleEn: 'Inside', target: '#vice-path' },
      { titleEn: 'Close', onEnterActionId: 'close-settings-dialog' },
    ], 'settings');
    const openAt = (index) => {
      _tourShowStep(index);
      return dialog.open;
    };
    // in order, then back from the end to the start
    assert.deepEqual([0, 1, 2, 3, 2, 1, 0].map(openAt), [false, true, true, false, true, true, false]);
    // a dialog the user opened is no step's to close
    dialog.showModal();
    assert.equal(openAt(0), true);
  });

  test('a step that opens the menu holds it until a later step', async () => {
    const menu = $('#control-menu');
    _tourStart([{ titleEn: 'Menu', target: '#sample-programs-group', openMenu: true }, { titleEn: 'After' }], 'menu');
    assert.equal(menu.open, true);
    assert.ok(menu.classList.contains('tour-menu-open'));
    assert.ok($('#sample-programs-group').classList.contains('tour-sample-highlight'));
    assert.equal(tourHoldsMenu(), true);
    assert.equal(tourState._tourAllowOverlayClose, false);
    _tourShowStep(1);
    assert.equal(menu.open, false);
    assert.equal(tourHoldsMenu(), false);
    assert.ok(!$('#sample-programs-group').classList.contains('tour-sample-highlight'));
  });
});
