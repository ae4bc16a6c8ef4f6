import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from '../shell/page-fixture.js';
import { installFakeNative } from '../support/fake-native.js';
import { provide, resetHooks } from '../../../page/js/shell/hooks.js';
import { registerEditors } from '../../../page/js/editors/index.js';
import { pageState, resetPageState } from '../../../page/js/shell/page-state.js';
import { doc as live, setProgram } from '../../../page/js/model/state.js';
import {
  tabsState, createFirstTab, _tabNew, _tabActivate, _tabClose, _closeAllTabsWithConfirm, markTabDirty, markTabClean,
  _setCurrentFile, _getActiveTab, setupTabBar, setupNewProgramDialog, renderTabBar,
} from '../../../page/js/docs/tabs.js';
import { handleLanguageChange } from '../../../page/js/shell/translate-page.js';
import { _showConfirm } from '../../../page/js/docs/confirm.js';
import { freshAreas } from '../support/fresh-areas.js';
import { standInEditors } from '../support/stand-in-editors.js';

registerEditors();

let page;
let fake;
beforeEach(() => {
  page = loadPage();
  fake = installFakeNative(page.window, { set_title: null });
  setProgram([]);
  createFirstTab();
});
afterEach(() => {
  page.restore();
  resetHooks();
  resetPageState();
  freshAreas();
});

const $ = (id) => page.document.getElementById(id);
const tick = () => new Promise((r) => setTimeout(r, 0));
const names = () => [...$('tab-strip').querySelectorAll('.tab-item')].map((item) => item.textContent.replace('✕', ''));
const activeName = () => $('tab-strip').querySelector('.tab-item--active .tab-name').textContent;
const lda = (operand) => ({ id: `b${operand}`, mnemonic: 'LDA', operand, addressingMode: 'immediate' });

/** Closes a tab and answers the question, if one is asked. */
async function closeWith(id, yes) {
  const result = _tabClose(id);
  await tick();
  const asked = $('app-confirm-dialog').hasAttribute('open') ? $('app-confirm-message').textContent : null;
  if (asked !== null) $(yes ? 'app-confirm-yes' : 'app-confirm-no').click();
  return { closed: await result, asked };
}

describe('tabs', () => {
  test('start-up gives one tab "Untitled 1" holding the ORG $0801 block', () => {
    assert.equal(tabsState.tabs.length, 1);
    assert.deepEqual(names(), ['Untitled 1']);
    const record = _getActiveTab();
    assert.equal(record.program.length, 1);
    assert.deepEqual([record.program[0].isOrgMacro, record.program[0].orgAddress], [true, '0801']);
    assert.deepEqual(live.program.map((b) => b.orgAddress), ['0801']);
  });

  test('each tab keeps its own program, selection and copies are deep', () => {
    live.program.push(lda('$01'));
    live.selectedBlockId = 'b$01';
    const second = _tabNew();
    assert.deepEqual(names(), ['Untitled 1', 'Untitled 2']);
    assert.deepEqual(live.program.map((b) => b.mnemonic), ['ORG']);
    assert.equal(live.selectedBlockId, null);
    live.program.push(lda('$02'));
    _tabActivate(1);
    assert.deepEqual(live.program.map((b) => b.operand), ['', '$01']);
    assert.equal(live.selectedBlockId, 'b$01');
    live.program[1].operand = '$FF'; // editing the live program does not touch the stored copy
    _tabActivate(second.id);
    assert.deepEqual(live.program.map((b) => b.operand), ['', '$02']);
    assert.equal(tabsState.tabs[0].program[1].operand, '$FF');
    live.userMacros.set('M', { params: [], body: [] });
    _tabActivate(1);
    assert.equal(live.userMacros.size, 0);
    _tabActivate(second.id);
    assert.deepEqual([...live.userMacros.keys()], ['M']);
  });

  test('untitled numbers are never reused', async () => {
    const second = _tabNew();
    await closeWith(second.id, true);
    _tabNew();
    assert.deepEqual(names(), ['Untitled 1', 'Untitled 3']);
  });

  test('the dirty dot shows from the first change; later changes do not redraw the bar', () => {
    const scheduled = [];
    provide({ _historyScheduleObserve: () => scheduled.push('history'), _scheduleProjectSnapshot: () => scheduled.push('snapshot') });
    markTabDirty();
    const item = $('tab-strip').querySelector('.tab-item');
    assert.ok(item.querySelector('.tab-dirty-dot'));
    assert.equal(item.querySelector('.tab-dirty-dot').getAttribute('aria-hidden'), 'true');
    markTabDirty();
    assert.equal($('tab-strip').querySelector('.tab-item'), item);
    assert.deepEqual(scheduled, ['history', 'snapshot', 'history', 'snapshot']);
    markTabClean();
    assert.equal($('tab-strip').querySelector('.tab-dirty-dot'), null);
  });

  test('a language change renames the close buttons', () => {
    provide({ renderTabBar });
    $('language-select').value = 'de';
    handleLanguageChange(page.document);
    assert.equal($('tab-strip').querySelector('.tab-close').getAttribute('aria-label'), page.window.translations.de.tabCloseBtn);
    // an untitled tab shows its name in the language; the record keeps the name files are named after
    assert.deepEqual(names(), ['Unbenannt 1']);
    assert.equal(_getActiveTab().name, 'Untitled 1');
    $('language-select').value = 'en';
    handleLanguageChange(page.document);
  });

  test('the window title follows the file of the tab', () => {
    _setCurrentFile('game', 'game.json', '/home/me/game.json');
    _tabNew();
    _tabActivate(1);
    const titles = fake.calls.filter((c) => c.cmd === 'set_title').map((c) => c.args.title);
    assert.deepEqual(titles, ['C64 Quorvel - game.json', 'C64 Quorvel', 'C64 Quorvel - game.json']);
  });

  // a name of megabytes is cut before it is sent, never inside a surrogate pair
  test('a huge file name reaches the host cut', () => {
    for (const [name, end] of [['x'.repeat(17_000_000), 'x'], ['a'.repeat(1009) + '😀'.repeat(10), 'a']]) {
      _setCurrentFile('big', name, `/home/me/${name}`);
      const title = fake.calls.filter((c) => c.cmd === 'set_title').at(-1).args.title;
      assert.ok(title.startsWith('C64 Quorvel - '));
      assert.ok(title.length <= 1024, String(title.length));
      assert.ok(title.length >= 1023);
      assert.equal(title.at(-1), end);
    }
  });
});

describe('closing', () => {
  test('a tab with only its ORG block closes without a question, even when dirty', async () => {
    _tabNew();
    markTabDirty();
    assert.deepEqual(await closeWith(2, true), { closed: true, asked: null });
    assert.deepEqual(names(), ['Untitled 1']);
  });

  test('only a modified tab asks, always with the unsaved-changes text', async () => {
    const cases = [
      // [what the tab holds, dirty, the question]
      ['a saved file', false, null],
      ['a saved file', true, 'Close the "game.json" tab? Unsaved changes will be lost.'],
      ['blocks', false, null],
      ['blocks', true, 'Close the "Untitled 2" tab? Unsaved changes will be lost.'],
    ];
    for (const [holds, dirty, question] of cases) {
      freshAreas(tabsState);
      setProgram([]);
      createFirstTab();
      _tabNew();
      if (holds === 'a saved file') _setCurrentFile('game', 'game.json', '/home/me/game.json');
      else live.program.push(lda('$01'));
      if (dirty) markTabDirty();
      _tabNew();
      const { closed, asked } = await closeWith(2, true);
      assert.deepEqual([closed, asked], [true, question], `${holds}, dirty ${dirty}`);
    }
  });

  test('a modified tab asks; "no" and Escape keep it', async () => {
    live.program.push(lda('$01'));
    markTabDirty();
    _tabNew();
    assert.deepEqual(await closeWith(1, false), { closed: false, asked: 'Close the "Untitled 1" tab? Unsaved changes will be lost.' });
    const escaped = _tabClose(1);
    await tick();
    $('app-confirm-dialog').dispatchEvent(new page.window.KeyboardEvent('keydown', { key: 'Escape' }));
    assert.equal(await escaped, false);
    assert.equal($('app-confirm-dialog').hasAttribute('open'), false);
    assert.equal(tabsState.tabs.length, 2);
  });

  test('closing the only tab clears it back to its own untitled name', async () => {
    _tabNew();
    await closeWith(1, true);
    live.program.push(lda('$01'));
    _setCurrentFile('game', 'game.json', '/home/me/game.json');
    markTabDirty();
    const { closed } = await closeWith(2, true);
    assert.equal(closed, true);
    const tab = tabsState.tabs[0];
    assert.deepEqual([tab.name, tab.filePath, tab.dirty, tabsState.tabs.length], ['Untitled 2', null, false, 1]);
    assert.deepEqual(live.program.map((b) => b.mnemonic), ['ORG']);
  });

  test('closing the active middle tab activates its right neighbour; the active last tab its new last', async () => {
    _tabNew();
    _tabNew();
    _tabNew();
    _tabActivate(2);
    await closeWith(2, true);
    assert.equal(activeName(), 'Untitled 3');
    _tabActivate(4);
    live.program.push(lda('$04'));
    await closeWith(4, true);
    assert.equal(activeName(), 'Untitled 3');
    // the closed tab's state was not written into the one now active
    assert.deepEqual(live.program.map((b) => b.mnemonic), ['ORG']);
  });

  test('closing all asks once, naming only the modified tabs; "no" leaves every tab open', async () => {
    for (let i = 0; i < 3; i++) {
      live.program.push(lda(`$0${i}`));
      if (i !== 1) markTabDirty();
      _tabNew();
    }
    live.program.push(lda('$09'));
    const all = _closeAllTabsWithConfirm();
    await tick();
    assert.equal($('app-confirm-message').textContent,
      'Close the tabs? Unsaved changes will be lost: "Untitled 1", "Untitled 3".');
    $('app-confirm-no').click();
    assert.equal(await all, false);
    assert.equal(tabsState.tabs.length, 4);

    const again = _closeAllTabsWithConfirm();
    await tick();
    $('app-confirm-yes').click();
    assert.equal(await again, true);
    assert.deepEqual(names(), ['Untitled 5']);
  });

  test('closing all with nothing modified asks nothing', async () => {
    _setCurrentFile('game', 'game.json', '/home/me/game.json');
    _tabNew();
    assert.equal(await _closeAllTabsWithConfirm(), true);
    assert.equal($('app-confirm-dialog').hasAttribute('open'), false);
    assert.deepEqual(names(), ['Untitled 3']);
  });

  test('a second question answers the first one "no"', async () => {
    const first = _showConfirm('one?');
    const second = _showConfirm('two?');
    assert.equal(await first, false);
    $('app-confirm-yes').click();
    assert.equal(await second, true);
  });

  test('the tab bar: a click activates, the close button closes without selecting', async () => {
    setupTabBar();
    $('tab-new-btn').click();
    assert.deepEqual(names(), ['Untitled 1', 'Untitled 2']);
    $('tab-strip').querySelector('.tab-item').click();
    assert.equal(activeName(), 'Untitled 1');
    $('tab-strip').querySelectorAll('.tab-close')[1].click();
    await tick();
    assert.deepEqual(names(), ['Untitled 1']);
  });
});

test('a new program asks every time and clears the active tab only on confirmation', () => {
  setupNewProgramDialog();
  $('clear-program').click();
  assert.equal($('new-program-message').textContent, 'Create a new program? Unsaved changes will be lost.');
  $('new-program-cancel').click();
  assert.equal($('new-program-dialog').hasAttribute('open'), false);
  live.program.push(lda('$01'));
  _setCurrentFile('game', 'game.json', '/home/me/game.json');
  markTabDirty();
  $('clear-program').click();
  $('new-program-confirm').click();
  const tab = _getActiveTab();
  assert.deepEqual([tab.name, tab.filePath, tab.dirty, tabsState.tabs.length], ['Untitled 1', null, false, 1]);
  assert.deepEqual(live.program.map((b) => b.mnemonic), ['ORG']);
});

describe('editor modes', () => {
  test('closing the last tab in the Orvane editor empties the editor and forgets its file', async () => {
    const calls = [];
    standInEditors({
      nq: {
        getText: () => 'PRINT 1',
        setText: (text) => calls.push(`text:${text}`),
        setFile: (path) => calls.push(`file:${path}`),
      },
    });
    pageState.orvaneMode = true;
    _setCurrentFile('game', 'game.nq', '/home/me/game.nq');
    _getActiveTab().editorMode = 'nq';
    await closeWith(1, true);
    assert.deepEqual(calls, ['text:', 'file:']);
    assert.deepEqual([_getActiveTab().nqFilePath, _getActiveTab().filePath], ['', null]);
  });

  test('switching to a tab last seen as text turns the text editor on and regenerates an empty text', () => {
    const calls = [];
    const shown = (on) => {
      calls.push(`expert:${on}`);
      pageState.expertMode = on;
    };
    standInEditors({
      expert: {
        show: () => shown(true),
        hide: () => shown(false),
        syncFromProgram: () => calls.push('regenerate'),
        setText: (text) => calls.push(`text:${text}`),
        getText: () => 'LDA #1',
      },
    });
    _tabNew();
    _tabActivate(1);
    tabsState.tabs[1].editorMode = 'expert'; // as a tab last seen in the text editor
    assert.deepEqual(calls, []);
    _tabActivate(2);
    assert.deepEqual(calls, ['expert:true', 'regenerate']);
    _tabActivate(1); // leaving a text tab keeps its text
    assert.equal(tabsState.tabs[1].expertText, 'LDA #1');
    _tabActivate(2);
    assert.deepEqual(calls.slice(-2), ['expert:true', 'text:LDA #1']);
  });
});

test('closing every tab in the Orvane editor empties the editor too, so no closed file stays its save target', async () => {
  const calls = [];
  standInEditors({ nq: { setText: (text) => calls.push(`text:${text}`), setFile: (path) => calls.push(`file:${path}`) } });
  pageState.orvaneMode = true;
  _setCurrentFile('game', 'game.nq', '/home/me/game.nq');
  _getActiveTab().editorMode = 'nq';
  markTabDirty();
  const result = _closeAllTabsWithConfirm();
  await tick();
  $('app-confirm-yes').click();
  assert.equal(await result, true);
  assert.deepEqual(calls, ['text:', 'file:']);
});
