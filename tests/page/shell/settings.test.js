import { test, describe, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './page-fixture.js';
import { installFakeNative } from '../support/fake-native.js';
import { resetHooks } from '../../../page/js/shell/hooks.js';
import { registerEditors } from '../../../page/js/editors/index.js';
import { pageState, resetPageState, pageSetting, SETTING_BOXES } from '../../../page/js/shell/page-state.js';
import {
  applySavedUiSettings, saveUiSettings, readUiSettings, UI_SETTINGS_KEY, UI_SETTINGS_KEYS,
} from '../../../page/js/shell/settings.js';
import { setEditorDialogPositions } from '../../../page/js/shell/dialogs.js';
import { freshAreas } from '../support/fresh-areas.js';
import { getSelectedBase } from '../../../page/js/editors/palette.js';
import { defaultDiskName } from '../../../page/js/build/d64-export.js';
import { standInEditors } from '../support/stand-in-editors.js';

registerEditors();

let page;
function open(stored) {
  const storage = stored === undefined ? {} : { [UI_SETTINGS_KEY]: typeof stored === 'string' ? stored : JSON.stringify(stored) };
  page = loadPage({ storage });
  return page;
}
afterEach(() => {
  page?.restore();
  page = null;
  resetHooks();
  resetPageState();
  freshAreas();
  setEditorDialogPositions({});
});

const stored = () => JSON.parse(page.window.localStorage.getItem(UI_SETTINGS_KEY));

const DEFAULTS = {
  category: '', mnemonic: '', addressingMode: '', numberBase: 'hex', outputMode: 'asm', zoom: 0.9,
  sample: 'basic-colors', memoryPanelOpen: false, basicSys: true, showBasicStub: false, writeDebugSidecars: false,
  nqAsmSidecar: false, exomizerBorderFlash: true, expertMode: false, orvaneMode: false, expertHlEnabled: true,
  expertPaletteSyncEnabled: true, expertRegionSelectionEnabled: true, expertAutocompleteEnabled: true,
  expertPaletteVisible: false, expertDisasmVisible: false, expertDisasmWidth: 340, nqDisasmWidth: 660,
  nqDisasmPaneWidth: 370, nqCommandListHeight: 220, nqProjectSymbolsHeight: 190, nqProjectVisible: true,
  nqCommandsVisible: false, nqOutputVisible: true, nqAutocompleteEnabled: true, nqExplicit: false, nqFontSize: 14,
  expertMonitorVisible: false, expertProjectVisible: false, expertProjectSymbolsHeight: 160, showMacroSource: false,
  showRegionComments: true, showMemoryOverlays: true, blockPaletteSync: true, asmOutputBase: 'hex',
  exomizerEnabled: false, debuggerJmp: true, debuggerWait: false, debuggerWaitMs: 3000, debuggerUnpause: false,
  expertFontSize: 13.44, expertLineNumbers: false, expertMinimap: false, blockMinimap: false,
  autoSnapshotEnabled: true, editorDialogPositions: {},
};

describe('settings record restore', () => {
  test('a first start writes all 51 keys with their defaults, in order', async () => {
    open();
    await applySavedUiSettings();
    assert.equal(UI_SETTINGS_KEYS.length, 51);
    assert.deepEqual(Object.keys(stored()), Object.keys(DEFAULTS));
    assert.deepEqual(stored(), DEFAULTS);
  });

  // stored record -> keys expected in the record written back at the end of start-up
  const cases = [
    ['zoom above the range', { zoom: 3 }, { zoom: 1.25 }],
    ['zoom below the range', { zoom: 0.1 }, { zoom: 0.72 }],
    ['zoom as text is ignored', { zoom: '1.1' }, { zoom: 0.9 }],
    ['unknown number base', { numberBase: 'oct' }, { numberBase: 'hex' }],
    ['binary number base, which the settings offer', { numberBase: 'bin' }, { numberBase: 'bin' }],
    ['decimal number base', { numberBase: 'dec' }, { numberBase: 'dec' }],
    ['unknown output tab', { outputMode: 'wide' }, { outputMode: 'asm' }],
    ['known output tab', { outputMode: 'disasm' }, { outputMode: 'disasm' }],
    ['a sample the menu does not offer', { sample: 'gone-demo' }, { sample: 'basic-colors' }],
    ['BASIC SYS only off when false', { basicSys: 0, exomizerBorderFlash: false }, { basicSys: true, exomizerBorderFlash: false }],
    ['checkboxes on when truthy', { showBasicStub: 1, writeDebugSidecars: 'yes', autoSnapshotEnabled: false },
      { showBasicStub: true, writeDebugSidecars: true, autoSnapshotEnabled: false }],
    ['listing and debugger flags when present', { showMacroSource: true, showRegionComments: false, debuggerJmp: false, debuggerWait: 1 },
      { showMacroSource: true, showRegionComments: false, debuggerJmp: false, debuggerWait: true }],
    ['the debugger wait is never restored', { debuggerWaitMs: 10 }, { debuggerWaitMs: 3000 }],
    ['crunching only when truthy', { exomizerEnabled: 'no' }, { exomizerEnabled: true }],
    ['output base kept as written', { asmOutputBase: 'dec' }, { asmOutputBase: 'dec' }],
    ['font sizes clamped', { expertFontSize: 40, nqFontSize: 2 }, { expertFontSize: 28, nqFontSize: 8 }],
    ['Orvane sizes have a floor', { nqDisasmWidth: 100, nqDisasmPaneWidth: 500, nqCommandListHeight: 10, nqProjectSymbolsHeight: 'x' },
      { nqDisasmWidth: 180, nqDisasmPaneWidth: 500, nqCommandListHeight: 80, nqProjectSymbolsHeight: 190 }],
    ['project symbols clamped', { expertProjectSymbolsHeight: 5000 }, { expertProjectSymbolsHeight: 1200 }],
    ['minimaps turned on', { blockMinimap: true, expertMinimap: 1, expertLineNumbers: true },
      { blockMinimap: true, expertMinimap: true, expertLineNumbers: true }],
    ['dialog positions must be a map', { editorDialogPositions: [1, 2] }, { editorDialogPositions: {} }],
    ['dialog positions kept', { editorDialogPositions: { 'sid-editor-dialog': { left: 40, top: 60 } } },
      { editorDialogPositions: { 'sid-editor-dialog': { left: 40, top: 60 } } }],
    ['the palette choice survives a start before the palette is filled', { category: 'Makrok', mnemonic: 'LDA', addressingMode: 'immediate' },
      { category: 'Makrok', mnemonic: 'LDA', addressingMode: 'immediate' }],
    ['text-mode keys outside the text mode go back to defaults', { expertMode: false, expertHlEnabled: false, expertPaletteVisible: true },
      { expertMode: false, expertHlEnabled: true, expertPaletteVisible: false }],
  ];
  for (const [name, record, want] of cases) {
    test(name, async () => {
      open(record);
      await applySavedUiSettings();
      const got = stored();
      assert.deepEqual(Object.fromEntries(Object.keys(want).map((k) => [k, got[k]])), want);
    });
  }

  test('an unreadable stored value counts as an empty record', async () => {
    open('{not json');
    assert.deepEqual(readUiSettings(), {});
    await applySavedUiSettings();
    assert.deepEqual(stored(), DEFAULTS);
  });

  test('memory overlays off set the body attribute', async () => {
    open({ showMemoryOverlays: false });
    await applySavedUiSettings();
    assert.equal(page.document.body.getAttribute('data-memory-overlays'), '0');
    assert.equal(page.document.getElementById('memory-overlays-toggle').checked, false);
  });

  test('every on/off setting shows its stored value in its box, and a click on the box is what the page reads and saves', async () => {
    const flipped = Object.fromEntries(Object.keys(SETTING_BOXES).map((key) => [key, !DEFAULTS[key]]));
    open(flipped);
    await applySavedUiSettings();
    for (const [key, id] of Object.entries(SETTING_BOXES)) {
      const box = page.document.getElementById(id);
      assert.deepEqual([key, box.checked, pageState[key], pageSetting(key)], [key, flipped[key], flipped[key], flipped[key]]);
      box.click();
      assert.deepEqual([key, pageSetting(key), box.checked], [key, DEFAULTS[key], DEFAULTS[key]]);
    }
    saveUiSettings();
    for (const key of Object.keys(SETTING_BOXES)) assert.equal(stored()[key], DEFAULTS[key], key);
  });

  test('the number base, sample, memory panel and output tab show their stored values; the user\'s change is what the page reads and saves', async () => {
    open({ numberBase: 'dec', sample: 'text-demo', memoryPanelOpen: true, outputMode: 'disasm' });
    await applySavedUiSettings();
    const doc = page.document;
    const radio = (base) => doc.querySelector(`input[name="number-base"][value="${base}"]`);
    const select = doc.getElementById('sample-select');
    const details = doc.getElementById('global-memory-details');
    // what each control shows, as the style sheet and the user see it
    const shown = () => ({
      numberBase: doc.querySelector('input[name="number-base"]:checked')?.value,
      sample: select.selectedOptions[0]?.value,
      memoryPanelOpen: details.hasAttribute('open'),
      outputMode: doc.querySelector('.view-mode-tab.active')?.dataset.mode,
    });
    const pick = (record, want) => Object.fromEntries(Object.keys(want).map((key) => [key, record[key]]));
    const restored = { numberBase: 'dec', sample: 'text-demo', memoryPanelOpen: true, outputMode: 'disasm' };
    assert.deepEqual(shown(), restored);
    assert.deepEqual(pick(pageState, restored), restored);

    // the user's own changes, as the browser makes them: no property of the page is set
    radio('bin').click();
    select.options[[...select.options].findIndex((o) => o.value === 'loop-demo')].selected = true;
    select.dispatchEvent(new page.window.Event('change'));
    details.removeAttribute('open');
    await new Promise((resolve) => details.addEventListener('toggle', resolve, { once: true }));
    const changed = { numberBase: 'bin', sample: 'loop-demo', memoryPanelOpen: false };
    assert.deepEqual(pick(pageState, changed), changed);
    assert.deepEqual([getSelectedBase(), defaultDiskName()], ['bin', 'LOOPDEMO']);
    saveUiSettings();
    assert.deepEqual(pick(stored(), changed), changed);
  });

  test('a change of the state is shown in its control; a sample the menu does not offer is held by neither', async () => {
    open();
    await applySavedUiSettings();
    const doc = page.document;
    Object.assign(pageState, { basicSys: false, showMacroSource: true, numberBase: 'bin', memoryPanelOpen: true });
    assert.deepEqual([
      doc.getElementById('basic-sys-toggle').checked, doc.getElementById('macro-source-toggle').checked,
      doc.querySelector('input[name="number-base"]:checked')?.value, doc.getElementById('global-memory-details').open,
    ], [false, true, 'bin', true]);
    pageState.sample = 'no-such-sample';
    assert.deepEqual([doc.getElementById('sample-select').value, pageState.sample], ['', '']);
  });
});

describe('editor modes in the record', () => {
  function modeHooks(calls) {
    const expert = (on) => {
      calls.push(`expert:${on}`);
      pageState.expertMode = on;
      saveUiSettings();
    };
    const orvane = (on) => {
      calls.push(`orvane:${on}`);
      pageState.orvaneMode = on;
    };
    standInEditors({
      expert: { show: () => expert(true), hide: () => expert(false) },
      nq: { show: () => orvane(true), hide: () => orvane(false) },
    });
  }

  test('Orvane mode wins over the text mode', async () => {
    const calls = [];
    open({ orvaneMode: true, expertMode: true });
    modeHooks(calls);
    await applySavedUiSettings();
    assert.deepEqual(calls, ['orvane:true']);
    assert.equal(stored().expertMode, false);
    assert.equal(stored().orvaneMode, true);
  });

  test('the text mode takes its pane settings from the record, not from the save inside the switch', async () => {
    const calls = [];
    open({
      expertMode: true, expertHlEnabled: false, expertAutocompleteEnabled: false, expertDisasmVisible: true,
      expertDisasmWidth: 500, expertProjectVisible: true, expertProjectSymbolsHeight: 20, expertPaletteSyncEnabled: true,
    });
    modeHooks(calls);
    await applySavedUiSettings();
    assert.deepEqual(calls, ['expert:true']);
    const got = stored();
    assert.deepEqual(
      [got.expertMode, got.expertHlEnabled, got.expertAutocompleteEnabled, got.expertDisasmVisible, got.expertDisasmWidth,
        got.expertProjectVisible, got.expertProjectSymbolsHeight, got.expertPaletteSyncEnabled],
      [true, false, false, true, 500, true, 48, true]);
    assert.equal(page.document.getElementById('expert-disasm-btn').getAttribute('aria-pressed'), 'true');
    assert.equal(page.document.getElementById('expert-autocomplete-btn').getAttribute('aria-pressed'), 'false');
  });

  test('a stored disassembly width outside what a drag allows is held within the window', async () => {
    for (const [width, want] of [[1e7, 0.6 * 1000], [5, 180], [-400, 180], [500, 500]]) {
      open({ expertMode: true, expertDisasmVisible: true, expertDisasmWidth: width });
      page.window.innerWidth = 1000;
      modeHooks([]);
      await applySavedUiSettings();
      assert.equal(stored().expertDisasmWidth, want, `stored ${width}`);
      page.restore();
      page = null;
      resetHooks();
      resetPageState();
      freshAreas();
    }
  });
});

describe('the host copy', () => {
  function withHost(local, answers) {
    open(local);
    return installFakeNative(page.window, { save_ui_settings: null, ...answers });
  }

  test('a host copy with keys wins, is written locally, and is saved only after it was read', async () => {
    const fake = withHost({ zoom: 1.0, sample: 'clear-screen' }, { get_ui_settings: { zoom: 1.1, sample: 'text-demo' } });
    await applySavedUiSettings();
    assert.deepEqual(fake.calls.map((c) => c.cmd), ['get_ui_settings', 'save_ui_settings']);
    assert.equal(fake.calls[1].args.settings.zoom, 1.1);
    assert.equal(stored().zoom, 1.1);
    assert.deepEqual([stored().sample, page.document.getElementById('sample-select').value], ['text-demo', 'text-demo']);
  });

  // after a cleared local storage, the host's copy restores the settings
  test('cleared local storage comes back from the host', async () => {
    const fake = withHost(undefined, { get_ui_settings: { ...DEFAULTS, basicSys: false, zoom: 1.2 } });
    await applySavedUiSettings();
    assert.deepEqual([stored().basicSys, stored().zoom], [false, 1.2]);
    assert.equal(page.document.getElementById('basic-sys-toggle').checked, false);
    assert.equal(fake.calls.at(-1).args.settings.basicSys, false);
  });

  const keepLocal = [
    ['null', () => null],
    ['an empty object', () => ({})],
    ['an array', () => [1]],
    ['a failed call', () => { throw 'disk on fire'; }],
  ];
  for (const [name, answer] of keepLocal) {
    test(`a host answer of ${name} leaves the local record in force`, async () => {
      withHost({ zoom: 1.2 }, { get_ui_settings: answer });
      await applySavedUiSettings();
      assert.equal(stored().zoom, 1.2);
    });
  }

  test('a host that never answers does not hold up start-up', async () => {
    open({ zoom: 1.2 });
    page.window.electronAPI = { getUiSettings: () => new Promise(() => {}), saveUiSettingsGlobal: () => null };
    await applySavedUiSettings({ waitMs: 20 });
    assert.equal(stored().zoom, 1.2);
  });

  // the host answers a failed write as a rejection; the user sees it in the chosen language
  test('a save the host could not write is shown as an error notice', async () => {
    withHost({ zoom: 1.2 }, {
      get_ui_settings: null,
      save_ui_settings: () => { throw 'settings not saved: cannot write /c/config.json: No space left on device (os error 28)'; },
    });
    await applySavedUiSettings();
    await new Promise((resolve) => setTimeout(resolve, 0));
    const toast = page.document.getElementById('vice-toast');
    assert.equal(toast.hidden, false);
    assert.equal(toast.getAttribute('data-error'), '1');
    assert.equal(toast.textContent, '✕Settings not saved: cannot write /c/config.json: No space left on device (os error 28)');
    assert.equal(stored().zoom, 1.2);
  });

  test('a save the host wrote shows nothing', async () => {
    withHost({ zoom: 1.2 }, { get_ui_settings: null });
    await applySavedUiSettings();
    await new Promise((resolve) => setTimeout(resolve, 0));
    assert.equal(page.document.getElementById('vice-toast').hidden, true);
  });

  test('no save reaches the host before start-up has chosen the record', () => {
    const fake = withHost({ zoom: 1.2 }, { get_ui_settings: null });
    saveUiSettings();
    assert.deepEqual(fake.calls, []);
    assert.equal(stored().zoom, 1.2);
  });
});
