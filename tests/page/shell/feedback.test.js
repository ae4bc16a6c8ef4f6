import { test, describe, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './page-fixture.js';
import { provide, resetHooks } from '../../../page/js/shell/hooks.js';
import { pageState, resetPageState } from '../../../page/js/shell/page-state.js';
import {
  showViceToast, showWorkProgress, setWorkProgress, completeWorkProgress, hideWorkProgress, showCompileErrorDialog,
  setupCompileErrorDialog, copyCompileErrors, compileErrorTarget, workProgress,
} from '../../../page/js/shell/feedback.js';
import { freshAreas } from '../support/fresh-areas.js';
import { standInEditors } from '../support/stand-in-editors.js';

let page;
let savedRaf;
beforeEach(() => {
  page = loadPage();
  mock.timers.enable({ apis: ['setTimeout', 'setInterval'] });
  // animation frames follow the mocked clock
  savedRaf = globalThis.requestAnimationFrame;
  globalThis.requestAnimationFrame = (cb) => setTimeout(cb, 16);
});
afterEach(() => {
  freshAreas();
  mock.timers.reset();
  globalThis.requestAnimationFrame = savedRaf;
  page.restore();
  resetHooks();
  resetPageState();
});
const $ = (id) => page.document.getElementById(id);
const isOpen = (id) => $(id).hasAttribute('open');

describe('notice', () => {
  test('an ordinary notice has no VICE prefix and hides after 3 s', () => {
    showViceToast('Saved game.prg');
    const toast = $('vice-toast');
    assert.equal(toast.textContent, '▶Saved game.prg');
    assert.equal(toast.hidden, false);
    mock.timers.tick(2999);
    assert.equal(toast.hidden, false);
    mock.timers.tick(1);
    assert.equal(toast.hidden, true);
  });

  test('the VICE launch notice names VICE; an error notice stays 4 s and is marked', () => {
    showViceToast('game.prg', false, { viceLaunch: true });
    assert.equal($('vice-toast').textContent, '▶VICE running — game.prg');
    showViceToast('VICE not found', true);
    assert.equal($('vice-toast').textContent, '✕VICE not found');
    assert.equal($('vice-toast').getAttribute('data-error'), '1');
    mock.timers.tick(3999);
    assert.equal($('vice-toast').hidden, false);
    mock.timers.tick(1);
    assert.equal($('vice-toast').hidden, true);
  });

  test('a second notice restarts the timer', () => {
    showViceToast('one');
    mock.timers.tick(2000);
    showViceToast('two');
    mock.timers.tick(2500);
    assert.equal($('vice-toast').hidden, false);
    assert.equal($('vice-toast').hasAttribute('data-error'), false);
    mock.timers.tick(500);
    assert.equal($('vice-toast').hidden, true);
  });

  test('text is shown as text', () => {
    showViceToast('<img src=x onerror=alert(1)>', true);
    assert.equal($('vice-toast').querySelector('img'), null);
  });
});

describe('progress dialog', () => {
  test('a determinate run creeps from 10 % and stops at 92 %', () => {
    showWorkProgress('workProgressRun');
    assert.equal(isOpen('work-progress-dialog'), true);
    assert.equal($('work-progress-title').textContent, 'Compiling...');
    assert.equal($('work-progress-message').textContent, 'Building PRG and launching VICE...');
    assert.equal(workProgress.bar.style.width, '10%');
    mock.timers.tick(16); // the creep starts on the next frame
    mock.timers.tick(120);
    assert.equal(workProgress.bar.style.width, '13%');
    mock.timers.tick(120 * 100);
    assert.equal(workProgress.value, 92);
    assert.equal(workProgress.bar.style.width, '92%');
  });

  test('indeterminate: no width, the sliding look; a set value leaves that look', () => {
    showWorkProgress('workProgressExomizerCompress', { indeterminate: true });
    assert.equal(workProgress.bar.classList.contains('work-progress-bar--indeterminate'), true);
    assert.equal(workProgress.bar.style.width, '');
    mock.timers.tick(1000);
    assert.equal(workProgress.bar.style.width, '');
    setWorkProgress(140);
    assert.equal(workProgress.bar.style.width, '100%');
    assert.equal(workProgress.bar.classList.contains('work-progress-bar--indeterminate'), false);
  });

  test('completion shows success and closes after the delay; 0 closes on the next turn', async () => {
    showWorkProgress('workProgressRun');
    const done = completeWorkProgress('workProgressSuccessRun');
    assert.equal($('work-progress-title').textContent, 'Build successful');
    assert.equal(workProgress.bar.style.width, '100%');
    mock.timers.tick(1199);
    assert.equal(isOpen('work-progress-dialog'), true);
    mock.timers.tick(1);
    await done;
    assert.equal(isOpen('work-progress-dialog'), false);

    showWorkProgress('workProgressRun');
    const quick = completeWorkProgress('workProgressSuccessRun', 0);
    assert.equal(isOpen('work-progress-dialog'), true);
    mock.timers.tick(0);
    await quick;
    assert.equal(isOpen('work-progress-dialog'), false);
  });

  test('a delayed close leaves a newer run open', () => {
    showWorkProgress('workProgressRun');
    completeWorkProgress('workProgressSuccessRun', 1200);
    mock.timers.tick(500);
    showWorkProgress('workProgressDebug');
    mock.timers.tick(16);
    mock.timers.tick(800);
    assert.equal(isOpen('work-progress-dialog'), true);
    assert.equal($('work-progress-message').textContent, 'Building PRG and launching debugger...');
    // and the newer run still creeps
    assert.ok(workProgress.value > 10);
  });

  test('hiding stops the creep and closes at once', () => {
    showWorkProgress('workProgressRun');
    mock.timers.tick(500);
    hideWorkProgress();
    assert.equal(isOpen('work-progress-dialog'), false);
    assert.equal(workProgress.bar.style.width, '');
    mock.timers.tick(2000);
    assert.equal(workProgress.bar.style.width, '');
  });
});

describe('compile errors', () => {
  const entries = [
    { text: '[L007] $0810  LDA #$100 — Value out of range.', asmLine: null, sourceLine: null },
    { text: '[P003] DELAY — this macro cannot be compiled yet.', asmLine: null, sourceLine: 4 },
    'Plain text with no line',
    { message: 'From the Orvane compiler', sourceLine: 2 },
    { text: '[L012] tagged but with its own line — x', asmLine: 30 },
  ];

  test('lines come from the entry, else from a leading [L…] tag', () => {
    assert.deepEqual(entries.map(compileErrorTarget), [
      { asmLine: 7, sourceLine: null },
      { asmLine: null, sourceLine: 4 },
      { asmLine: null, sourceLine: null },
      { asmLine: null, sourceLine: 2 },
      { asmLine: 30, sourceLine: null },
    ]);
  });

  test('items split at the dash, only entries with a line are focusable, and clicks jump by mode', () => {
    const jumps = [];
    provide({ scrollAsmOutputToLine: (n) => jumps.push(`asm ${n}`) });
    standInEditors({
      expert: { gotoLine: (n, opts) => jumps.push(`text ${n} focus=${opts.focus}`) },
      nq: { gotoLine: (n) => jumps.push(`nq ${n}`) },
    });
    setupCompileErrorDialog();
    showCompileErrorDialog(entries);
    assert.equal(isOpen('compile-error-dialog'), true);
    assert.equal($('compile-error-title').textContent, 'Compilation errors');
    const items = [...$('compile-error-list').querySelectorAll('li')];
    assert.deepEqual(items.map((li) => li.tabIndex), [0, 0, -1, 0, 0]);
    assert.equal(items[0].querySelector('.compile-error-where').textContent, '[L007] $0810  LDA #$100');
    assert.equal(items[0].querySelector('.compile-error-message').textContent, ' — Value out of range.');

    items[0].click();
    items[2].click();
    assert.equal(items[2].classList.contains('selected'), true);
    assert.equal(items[0].classList.contains('selected'), false);
    pageState.expertMode = true;
    items[1].click();
    items[0].click(); // text mode without a source line still scrolls the listing
    pageState.expertMode = false;
    pageState.orvaneMode = true;
    items[3].dispatchEvent(new page.window.KeyboardEvent('keydown', { key: 'Enter' }));
    assert.deepEqual(jumps, ['asm 7', 'text 4 focus=false', 'asm 7', 'nq 2']);
  });

  test('a message with a dash of its own keeps one colour; closing the list returns the Orvane editor to its line', () => {
    const jumps = [];
    standInEditors({ nq: { gotoLine: (n) => jumps.push(n) } });
    pageState.orvaneMode = true;
    setupCompileErrorDialog();
    const orvane = ['line 2: for-loop: from (5) > to (1) loops 0 times — use \'step -1\'', 'line 7: unexpected 5'];
    const list = orvane.map((text, k) => ({ text, sourceLine: [1, 6][k] }));
    showCompileErrorDialog(list, 1);
    const items = [...$('compile-error-list').querySelectorAll('li')];
    assert.equal(items[0].querySelector('.compile-error-where'), null);
    assert.equal(items[0].querySelector('.compile-error-message').textContent, orvane[0]);
    const closed = () => $('compile-error-dialog').dispatchEvent(new page.window.Event('close'));
    // closed without a choice: the line the list opened on; after a choice: the chosen one
    closed();
    items[1].click();
    closed();
    // a list opened on no line, or out of the Orvane editor, leaves the focus alone
    showCompileErrorDialog(list);
    closed();
    pageState.orvaneMode = false;
    showCompileErrorDialog(list, 1);
    closed();
    assert.deepEqual(jumps, [1, 6, 6]);
  });

  test('Escape leaves the list open; OK closes it', () => {
    setupCompileErrorDialog();
    showCompileErrorDialog(entries);
    const cancel = new page.window.Event('cancel', { cancelable: true });
    $('compile-error-dialog').dispatchEvent(cancel);
    assert.equal(cancel.defaultPrevented, true);
    assert.equal(isOpen('compile-error-dialog'), true);
    $('compile-error-ok').click();
    assert.equal(isOpen('compile-error-dialog'), false);
  });

  test('copy writes one line per entry; an empty list copies nothing; a refused clipboard is ignored', async () => {
    const written = [];
    const clipboard = { writeText: async (text) => written.push(text) };
    const savedNavigator = Object.getOwnPropertyDescriptor(globalThis, 'navigator');
    Object.defineProperty(globalThis, 'navigator', { value: { clipboard }, configurable: true });
    try {
      showCompileErrorDialog(entries);
      await copyCompileErrors();
      assert.equal(written[0].split('\n').length, 5);
      assert.equal(written[0].split('\n')[3], 'From the Orvane compiler');
      showCompileErrorDialog([]);
      await copyCompileErrors();
      assert.equal(written.length, 1);
      clipboard.writeText = async () => { throw new Error('denied'); };
      showCompileErrorDialog(['x']);
      await copyCompileErrors();
    } finally {
      if (savedNavigator) Object.defineProperty(globalThis, 'navigator', savedNavigator);
    }
  });
});
