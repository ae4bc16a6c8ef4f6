// The Orvane editor's output column on the started page: the build map (plain
// and detailed), the disassembly with the program's names, the monitor, and
// the hints after a failed build.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { startedPage } from '../editors/started-page.js';
import { setOrvaneMode } from '../../../page/js/editors/modes.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { _nqSetText } from '../../../page/js/orvane/editor-view.js';
import { tabsState } from '../../../page/js/docs/tabs.js';
import { _clearProjectSnapshotTimer } from '../../../page/js/docs/snapshots.js';
import {
  _nqFormatMap, nqAddressNames, nqDisassemblyMarkup, nqMemoryUsage, _nqRenderMonitorAndDisasm,
} from '../../../page/js/orvane/output.js';
import { _nqCompile } from '../../../page/js/orvane/build-run.js';

const answers = { save_ui_settings: null };
const held = startedPage({ answers });
after(() => tabsState.tabs.forEach((tab) => _clearProjectSnapshotTimer(tab.id)));
const $ = (id) => held.page.document.getElementById(id);

// LDA #1 / STA $D020 / JSR greet / greet: LDA arr / STA $02 / RTS
const CODE = [0xA9, 0x01, 0x8D, 0x20, 0xD0, 0x20, 0x15, 0x08, 0xAD, 0x00, 0xC0, 0x85, 0x02, 0x60];
const STUB = [0x0B, 0x08, 0x0A, 0x00, 0x9E, 0x32, 0x30, 0x36, 0x31, 0x00, 0x00, 0x00];
const BUILD = {
  ok: true,
  prg: [0x01, 0x08, ...STUB, ...CODE],
  debug: { sym: ['.label aaa=$080d', '.label arr = $C000', '.label greet=$0815', '.label program_end=$081b',
    '.label program_start=$080d', '.label zp=$02', '.label 9bad=$0900', 'not a label'].join('\n') },
  map: {
    loadAddress: 0x080D, codeSize: CODE.length, codeBytes: CODE,
    variables: [{ name: 'x', address: 2, type: 'byte' }],
    subroutines: [{ name: 'greet', address: 0x0815 }],
    labels: [{ name: 'loop', address: 0x0812 }, { name: 'start', address: 0x080D }],
    arrays: [{ name: 'arr', address: 0xC000, size: 10 }],
    internal: { plotZp: null, lineZp: null, rectZp: null, dataZp: null, sinTableAddress: null },
  },
};

// (first: the status line's first words are there only until the first message)
test('the status line starts as "Ready" in the interface language; a message is never rewritten', async () => {
  const { rewriteBoundTexts } = await import('../../../page/js/shell/bound-texts.js');
  const { _nqSetStatus } = await import('../../../page/js/orvane/panel.js');
  assert.equal($('nq-status').textContent, 'Ready');
  globalThis.currentLanguage = 'nl';
  try {
    rewriteBoundTexts(held.page.document);
    assert.equal($('nq-status').textContent, 'Gereed');
    _nqSetStatus('Bouwen…');
    globalThis.currentLanguage = 'en';
    rewriteBoundTexts(held.page.document);
    assert.equal($('nq-status').textContent, 'Bouwen…');
  } finally {
    globalThis.currentLanguage = 'en';
  }
});

test('a status made of the interface\'s texts is written anew in the language switched to', async () => {
  const { _nqSetStatus } = await import('../../../page/js/orvane/panel.js');
  const { orvaneEditor } = await import('../../../page/js/editors/orvane.js');
  const { t, tf } = await import('../../../page/js/shell/i18n.js');
  try {
    _nqSetStatus(() => `${t('nqBuildSuccessful')} — ${tf('nqPrgBytes', { n: 110 })}`);
    assert.equal($('nq-status').textContent, 'Build successful — 110 PRG bytes');
    globalThis.currentLanguage = 'hu';
    // the translator's pass, whether or not the editor is shown
    orvaneEditor.onLanguageChange(false);
    assert.equal($('nq-status').textContent, 'Sikeres fordítás — 110 bájt PRG');
    _nqSetStatus(() => t('nqNewSource'));
    globalThis.currentLanguage = 'nl';
    orvaneEditor.onLanguageChange(true);
    assert.equal($('nq-status').textContent, t('nqNewSource'));
    assert.notEqual(t('nqNewSource'), 'New Orvane source');
  } finally {
    globalThis.currentLanguage = 'en';
  }
});

test('the build map: size, load address, variables, subroutines and arrays; labels are not listed', () => {
  assert.equal(_nqFormatMap(BUILD.map, false), [
    'Build successful — 14 code bytes',
    'Load: $080D',
    '',
    'Variables:',
    '  x                $02  byte',
    '',
    'Subroutines:',
    '  greet            $0815',
    '',
    'Arrays:',
    '  arr              $C000  10 bytes',
  ].join('\n'));
  assert.equal(_nqFormatMap(null), 'Build successful');
  assert.equal(_nqFormatMap({}, false), 'Build successful — 0 code bytes\nLoad: $0000');
});

test('the detailed map adds the internal slots, or "(none)", and the code in rows of 16', () => {
  const none = _nqFormatMap(BUILD.map, true).split('\n');
  assert.deepEqual(none.slice(11), ['', 'Internal allocations:', '  (none)', '', 'Code hex dump (14 bytes):',
    '  $080D  A9 01 8D 20 D0 20 15 08 AD 00 C0 85 02 60']);
  const slots = _nqFormatMap({ loadAddress: 0x1000, codeBytes: Array(17).fill(0xEA), internal: { plotZp: 0xFB, dataZp: 3, sinTableAddress: 0x4000 } }, true)
    .split('\n');
  assert.deepEqual(slots.slice(2), ['', 'Internal allocations:', '  plot             ZP:$FB', '  data             ZP:$03',
    '  sin table        $4000', '', 'Code hex dump (17 bytes):', `  $1000  ${Array(16).fill('EA').join(' ')}`, '  $1010  EA']);
});

test('names of addresses: the symbol text first, then map labels and subroutines, each once', () => {
  const names = nqAddressNames(BUILD);
  assert.deepEqual(names.get(0x080D), ['aaa', 'program_start', 'start']);
  assert.deepEqual(names.get(0x0815), ['greet']);
  assert.deepEqual(names.get(0x0812), ['loop']);
  assert.equal(names.get(0x0900), undefined, 'a name must begin with a letter or "_"');
});

test('the disassembly: label lines, names in four-digit operands only, escaped names', () => {
  const pane = $('nq-disasm-output');
  pane.innerHTML = nqDisassemblyMarkup(BUILD);
  assert.deepEqual(pane.textContent.split('\n'), [
    'aaa:',
    'program_start:',
    'start:',
    '$080D  A9 01      LDA  #$01',
    '$080F  8D 20 D0   STA  $D020',
    'loop:',
    '$0812  20 15 08   JSR  greet',
    'greet:',
    '$0815  AD 00 C0   LDA  arr',
    '$0818  85 02      STA  $02',
    '$081A  60         RTS',
  ]);
  assert.deepEqual([...pane.querySelectorAll('span')].slice(3, 8).map((s) => s.className),
    ['dsm-addr', 'dsm-bytes', 'asm-tok-mnemonic', 'asm-tok-operand', 'dsm-addr']);
  const hostile = { ...BUILD, debug: { sym: '' }, map: { ...BUILD.map, labels: [{ name: '<img src=x onerror=1>', address: 0x080D }], subroutines: [] } };
  pane.innerHTML = nqDisassemblyMarkup(hostile);
  assert.equal(pane.querySelector('img'), null);
  assert.equal(pane.textContent.split('\n')[0], '<img src=x onerror=1>:');
  assert.equal(nqDisassemblyMarkup({ map: { loadAddress: 0x0801, codeBytes: [] } }), null);
  assert.equal(nqDisassemblyMarkup({ map: { codeBytes: [0xEA] } }), null);
});

test('a build fills disassembly and monitor (with the start line when shown); a failed one brings the hints back', async () => {
  setOrvaneMode(true);
  _nqSetText('print 1');
  answers.compile_orvane = () => structuredClone(BUILD);
  pageState.showBasicStub = true;
  await _nqCompile();
  assert.deepEqual($('nq-disasm-output').textContent.split('\n').slice(0, 2), ['basic_stub:', '$0801  0B 08 0A 00 9E 32 30 36  .BYTE  $0B, $08, $0A, $00, $9E, $32, $30, $36']);
  assert.match($('nq-monitor-output').textContent, /^>\$0800 {2}\.\. 0B 08 0A 00 9E 32 30/);
  pageState.showBasicStub = false;
  _nqRenderMonitorAndDisasm();
  assert.equal($('nq-disasm-output').textContent.split('\n')[0], 'aaa:');
  assert.match($('nq-monitor-output').textContent, /^>\$0808 {2}(\.\. ){5}A9 01 8D/);

  answers.compile_orvane = { ok: false, errors: ['line 1: bad'] };
  await _nqCompile();
  $('compile-error-dialog').close();
  assert.equal($('nq-disasm-output').textContent, 'Build the source to generate disassembly.');
  assert.equal($('nq-monitor-output').textContent, 'Build the source to generate monitor output.');
  assert.equal($('nq-build-output').textContent, 'line 1: bad');
});

test('the memory strip shows the built program: start line, code and arrays; a failed build shows nothing', async () => {
  const ranges = (r) => nqMemoryUsage(r).mergedOccupied.map(({ start, end }) => [start, end]);
  // the start line runs into the code: one range; the array stands apart
  assert.deepEqual(ranges(BUILD), [[0x0801, 0x080D + CODE.length - 1], [0xC000, 0xC009]]);
  assert.deepEqual(ranges({ ...BUILD, prg: [0x0D, 0x08, ...CODE] }), [[0x080D, 0x080D + CODE.length - 1], [0xC000, 0xC009]]);
  assert.deepEqual(ranges({ ...BUILD, ok: false }), []);
  assert.deepEqual(ranges(null), []);

  setOrvaneMode(true);
  _nqSetText('print 1');
  answers.compile_orvane = () => structuredClone(BUILD);
  await _nqCompile();
  const bars = () => [...$('memory-strip').querySelectorAll('.memory-strip-overlay')].map((b) => b.style.left);
  assert.equal(bars().length, 2, 'the strip shows the Orvane program');
  setOrvaneMode(false);
  assert.notEqual(bars().length, 2, 'the block program is shown again');
});

test('before a build the panes\' first words follow the interface language, and a build\'s output is never rewritten', async () => {
  const { rewriteBoundTexts } = await import('../../../page/js/shell/bound-texts.js');
  const { _nqResetProject } = await import('../../../page/js/orvane/files.js');
  const shown = () => [$('nq-build-output').textContent, $('nq-disasm-output').textContent];
  setOrvaneMode(true);
  answers.compile_orvane = { ok: false, errors: ['line 1: bad'] };
  await _nqCompile();
  $('compile-error-dialog').close();
  _nqResetProject();
  assert.deepEqual(shown(), ['Ready.', 'Build the source to generate disassembly.']);
  globalThis.currentLanguage = 'de';
  try {
    rewriteBoundTexts(held.page.document);
    assert.deepEqual(shown(), ['Bereit.', 'Erstelle den Quelltext, um die Disassemblierung zu erzeugen.']);
    answers.compile_orvane = () => structuredClone(BUILD);
    await _nqCompile();
    const built = shown();
    assert.match(built[1], /^aaa:/);
    rewriteBoundTexts(held.page.document);
    assert.deepEqual(shown(), built);
  } finally {
    globalThis.currentLanguage = 'en';
    setOrvaneMode(false);
  }
});
