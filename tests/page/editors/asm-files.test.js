// The text editor's .asm files, Import ASM and Export ASM on the started page
// against a fake host: the file's text shown exactly, the path a save offers,
// the files a loaded or imported source names read beside it, the clipboard
// feedback, and the most blocks and lines a source may make, loaded or edited.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startedPage } from './started-page.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { getProgram } from '../../../page/js/model/state.js';
import { _getActiveTab, tabsState, markTabDirty, _tabNew, _tabActivate } from '../../../page/js/docs/tabs.js';
import { call } from '../../../page/js/shell/hooks.js';
import { _getDebuggerPrimarySourcePath } from '../../../page/js/run/sidecars.js';
import { _expertGetSourceText, _expertSetSourceText, _expertValidate } from '../../../page/js/text/editor-view.js';
import { setExpertMode } from '../../../page/js/editors/modes.js';
import {
  _expertLoadAsm, _expertSaveAsm, copyAsmToClipboard, _expertLoadAsmFromPath, isAsmPath, importAsmFile, _expertAsmFilePath,
} from '../../../page/js/editors/asm-files.js';
import { programLimitText } from '../../../page/js/docs/editor-limits.js';
import { buildProgramPrg } from '../../../page/js/build/program-image.js';

const host = { choose: { canceled: true }, saved: [], saveReply: null, reloads: [], includes: [] };
const held = startedPage({
  answers: {
    choose_asm_file: () => host.choose,
    save_asm_file: (args) => {
      host.saved.push({ ...args });
      return host.saveReply ?? { ok: true, filePath: args.path || '/picked/new.asm' };
    },
    reload_include_file: (args) => {
      host.includes.push({ ...args });
      return args.filePath === 'macros.asm' ? { filePath: `${args.baseDir}/macros.asm`, fileName: 'macros.asm', text: 'flash   inc $d020\n        rts\n' }
        : { error: `The system cannot find the file specified. (os error 2): ${args.filePath}` };
    },
    reload_incbin_file: (args) => {
      host.reloads.push({ ...args });
      return args.filePath === 'data.bin' ? { filePath: `${args.baseDir}/data.bin`, fileName: 'data.bin', bytes: [1, 2] }
        : { error: `The system cannot find the file specified. (os error 2): ${args.filePath}` };
    },
  },
});

const $ = (id) => held.page.document.getElementById(id);
const settle = () => new Promise((resolve) => setTimeout(resolve, 20));
// waits (a few seconds at most) until `done()` holds
async function until(done) {
  for (let i = 0; i < 200 && !done(); i++) await settle();
}
const TYPED = '; mine\n* = $C000\nstart   lda #1   ; spacing kept\n\n    sta $D020\n.incbin "data.bin", $2000\n';

function textMode(on) {
  if (pageState.expertMode !== on) setExpertMode(on);
}

test('.asm, .s, .a65 and .inc are saved back without asking; other paths are not', () => {
  const cases = [['/x/y.s', true], ['/x/y.ASM', true], ['/x/y.a65', true], ['/x/lib.inc', true], ['/x/y.json', false], ['', false], ['/x/asm', false]];
  for (const [path, expected] of cases) assert.equal(isAsmPath(path), expected, path);
});

test('Load .asm in the text editor shows the file exactly as typed in a clean tab bound to it', async () => {
  textMode(true);
  const before = tabsState.tabs.length;
  host.choose = { ok: true, filePath: '/work/proj/demo.asm', content: TYPED };
  await _expertLoadAsm();
  const tab = _getActiveTab();
  assert.equal(tabsState.tabs.length, before + 1);
  assert.equal(_expertGetSourceText(), TYPED);
  assert.equal($('expert-editor').value, TYPED);
  assert.deepEqual([tab.name, tab.filePath, tab.dirty], ['demo.asm', '/work/proj/demo.asm', false]);
  assert.equal($('expert-status').textContent, 'Loaded: demo.asm');
  // the named binary is read beside the file once the typing pause is over
  await until(() => getProgram().find((b) => b.isIncBinMacro).incBinBytes?.length === 2);
  assert.deepEqual(host.reloads.at(-1), { filePath: 'data.bin', baseDir: '/work/proj' });
  assert.deepEqual(getProgram().find((b) => b.isIncBinMacro).incBinBytes, [1, 2]);
});

test('Save .asm writes the text unchanged: to the tab\'s assembly file, else where the user picks', async () => {
  textMode(true);
  const cases = [
    ['a tab loaded from y.s', '/p/y.s', false, '/p/y.s'],
    ['a tab whose file is a program file', '/p/x.json', false, ''],
    ['save as always asks', '/p/y.s', true, ''],
    ['an include source', '/p/lib.inc', false, '/p/lib.inc'],
  ];
  for (const [name, filePath, saveAs, offered] of cases) {
    await _expertLoadAsmFromPath(filePath, TYPED);
    host.saved = [];
    await _expertSaveAsm(saveAs);
    assert.deepEqual(host.saved, [{ path: offered, content: TYPED }], name);
  }
  host.saveReply = { ok: false, error: 'Permission denied (os error 13)' };
  await _expertSaveAsm(false);
  assert.equal($('expert-status').textContent, 'Save error: Permission denied (os error 13)');
  host.saveReply = { canceled: true };
  const tab = _getActiveTab();
  const name = tab.name;
  await _expertSaveAsm(true);
  assert.equal(tab.name, name);
  host.saveReply = null;
  tab.dirty = true;
  await _expertSaveAsm(true);
  assert.deepEqual([tab.name, tab.filePath, tab.dirty], ['new.asm', '/picked/new.asm', false]);
  // an edit made while the file is written is not in it: the tab stays dirty
  let finish;
  host.saveReply = new Promise((resolve) => { finish = resolve; });
  const saving = _expertSaveAsm(false);
  await settle();
  markTabDirty();
  finish({ ok: true, filePath: '/picked/new.asm' });
  await saving;
  host.saveReply = null;
  assert.equal(tab.dirty, true);
});

test('a file written with CR LF is saved with CR LF again', async () => {
  textMode(true);
  const cases = [['CR LF throughout', 'a:\r\n    NOP\r\n', 'a:\r\n    NOP\r\n'], ['mixed', 'a:\r\n    NOP\n', 'a:\n    NOP\n'],
    ['line feeds', 'a:\n    NOP\n', 'a:\n    NOP\n']];
  for (const [name, file, written] of cases) {
    await _expertLoadAsmFromPath('/p/crlf.asm', file);
    host.saved = [];
    await _expertSaveAsm(false);
    assert.equal(host.saved[0].content, written, name);
  }
});

// The text editor draws the loaded text first and the block list and the listing after it.
test('in the text editor the block list and the listing follow the loaded file as when drawn at once, or the tab shown meanwhile', async () => {
  textMode(true);
  const views = () => [$('program-list').textContent, $('asm-output').textContent];
  const drawnAtOnce = () => {
    call('renderProgram');
    call('renderAsmOutput');
    return views();
  };
  const cases = [['nothing meanwhile', '/p/second.asm', () => {}], ['the first tab shown meanwhile', '/p/first.asm', (first) => _tabActivate(first.id)]];
  for (const [name, shownPath, meanwhile] of cases) {
    await _expertLoadAsmFromPath('/p/first.asm', '* = $C000\n    NOP\n');
    const first = _getActiveTab();
    const loading = _expertLoadAsmFromPath('/p/second.asm', '* = $C000\nstart   LDA #$01\n    STA $D020\n    RTS\n');
    await new Promise((resolve) => setTimeout(resolve, 0));
    assert.equal($('expert-editor').value.includes('STA $D020'), true, `${name}: the text is shown first`);
    meanwhile(first);
    await loading;
    const drawn = views();
    assert.equal(_getActiveTab().filePath, shownPath, name);
    assert.equal(drawn[1].includes('D020'), shownPath === '/p/second.asm', name);
    assert.deepEqual(drawnAtOnce(), drawn, name);
  }
});

test('a bad answer of the picker is a load error and changes nothing', async () => {
  textMode(true);
  const cases = [
    [{ ok: false, error: 'No such file or directory (os error 2)' }, 'Load error: No such file or directory (os error 2)'],
    [{ ok: true, filePath: '', content: 'x' }, 'Load error: Invalid ASM source payload'],
    [{ ok: true, filePath: '/a.asm', content: [1, 2] }, 'Load error: Invalid ASM source payload'],
  ];
  for (const [reply, status] of cases) {
    const count = tabsState.tabs.length;
    host.choose = reply;
    await _expertLoadAsm();
    assert.equal($('expert-status').textContent, status);
    assert.equal(tabsState.tabs.length, count);
  }
});

test('what came of a load or save stays on the status line: a check still waiting runs first', async () => {
  const wait = () => new Promise((resolve) => setTimeout(resolve, 500)); // past the check's pause
  // the switch to the text editor schedules the text's check
  textMode(false);
  textMode(true);
  host.choose = { ok: false, error: 'The file is 263168 bytes; the editor opens files of at most 256 KiB, so it is not opened.' };
  await _expertLoadAsm();
  const refused = 'Load error: The file is 263168 bytes; the editor opens files of at most 256 KiB, so it is not opened.';
  assert.equal($('expert-status').textContent, refused);
  await wait();
  assert.equal($('expert-status').textContent, refused);
  // an edit schedules the check; the save is told after it
  _expertValidate();
  await _expertSaveAsm();
  const saved = $('expert-status').textContent;
  assert.match(saved, /^Saved: /);
  await wait();
  assert.equal($('expert-status').textContent, saved);
});

// such a program could be saved, but the host refuses to open a program file of more blocks
test('a source read into more blocks than a program file holds opens no tab, loaded or imported', async () => {
  assert.equal(programLimitText(50000), null);
  const refused = 'Load error: The source makes 50001 blocks; a program holds at most 50000, so it is not opened.';
  const cases = [
    ['Load .asm in the text editor', true, _expertLoadAsm, 'expert-status'],
    ['Load .asm in the block editor', false, _expertLoadAsm, 'expert-status'],
    ['Import ASM in the block editor', false, importAsmFile, 'emulator-status'],
  ];
  for (const [name, text, open, line] of cases) {
    textMode(text);
    const count = tabsState.tabs.length;
    const program = getProgram();
    host.choose = { ok: true, filePath: '/work/big.asm', content: `${'nop\n'.repeat(50000)}nop` };
    await open();
    assert.equal($(line).textContent, refused, name);
    assert.equal(tabsState.tabs.length, count, name);
    assert.equal(getProgram(), program, name);
  }
});

test('a paste or a keystroke that would make the text longer or the program bigger than they may be is not made, and says why', async (t) => {
  textMode(true);
  // the next cases leave the text editor: a short text keeps the block list from drawing 50,000 cards
  t.after(() => _expertSetSourceText('nop'));
  const field = $('expert-editor');
  // the field's note before an edit at the caret; true when the edit may go ahead
  const before = (inputType, data, at = field.value.length) => {
    $('expert-status').textContent = '';
    field.setSelectionRange(at, at);
    const ev = new held.page.window.InputEvent('beforeinput', { inputType, data, bubbles: true, cancelable: true });
    field.dispatchEvent(ev);
    return !ev.defaultPrevented;
  };
  const tooLong = 'The text would grow beyond what the editor holds (at most 5000 lines and 256 KiB), so the edit is not made.';
  const tooMany = 'The edit would make 50001 blocks; a program holds at most 50000, so the edit is not made.';
  // a source as long as the editor holds: one line more is refused, a line's worth is not
  const most = `${'nop\n'.repeat(4999)}nop`;
  _expertSetSourceText(`${'nop\n'.repeat(4998)}nop`);
  assert.equal(before('insertFromPaste', '\nnop\nnop'), false, 'two lines more than the editor holds');
  assert.equal($('expert-status').textContent, tooLong);
  // the check of the text set before does not put its status over the refusal
  await new Promise((resolve) => setTimeout(resolve, 400));
  assert.equal($('expert-status').textContent, tooLong);
  assert.equal(before('insertFromPaste', '\nnop'), true, 'up to the limit');
  field.value += '\nnop';
  field.dispatchEvent(new held.page.window.Event('input', { bubbles: true }));
  assert.equal(_expertGetSourceText(), most);
  assert.equal(before('insertFromPaste', `x${'y'.repeat(256 * 1024)}`, 0), false, 'a line of over 256 KiB');
  assert.equal($('expert-status').textContent, tooLong);
  // a program of as many blocks as a program holds, written out: longer than a file the editor opens, still edited
  _expertSetSourceText(`${'nop\n'.repeat(49999)}nop`);
  const cases = [
    ['a label typed before an instruction', 'insertText', 'a: ', 0, tooMany],
    ['Enter', 'insertLineBreak', null, 0, tooLong],
    ['a letter typed inside an instruction', 'insertText', 'x', 1, ''],
    ['a deletion', 'deleteContentBackward', null, 2, ''],
  ];
  for (const [name, inputType, data, at, refused] of cases) {
    assert.equal(before(inputType, data, at), !refused, name);
    assert.equal($('expert-status').textContent, refused, name);
  }
  assert.equal(_expertGetSourceText(), `${'nop\n'.repeat(49999)}nop`);
});

test('Load .asm in the block editor gives blocks and reads their files beside the source', async () => {
  textMode(false);
  host.reloads = [];
  host.choose = { ok: true, filePath: '/work/proj/demo.asm', content: TYPED };
  await _expertLoadAsm();
  await settle();
  const bin = getProgram().find((b) => b.isIncBinMacro);
  assert.deepEqual(bin.incBinBytes, [1, 2]);
  assert.deepEqual(host.reloads, [{ filePath: 'data.bin', baseDir: '/work/proj' }]);
});

test('an .asm file belongs to the tab it was loaded in: another tab\'s debugger source is its own', async () => {
  textMode(false);
  host.choose = { ok: true, filePath: '/work/proj/demo.asm', content: TYPED };
  await _expertLoadAsm();
  const loaded = _getActiveTab();
  assert.equal(_expertAsmFilePath(), '/work/proj/demo.asm');
  const other = _tabNew();
  assert.equal(_expertAsmFilePath(), '');
  assert.equal(_getDebuggerPrimarySourcePath(), `${other.name}.asm`);
  _tabActivate(loaded.id);
  assert.equal(_expertAsmFilePath(), '/work/proj/demo.asm');
  assert.equal(_getDebuggerPrimarySourcePath(), '/work/proj/demo.asm');
});

test('Import ASM opens an untitled tab in the canonical text and reads files beside the source', async () => {
  textMode(true);
  host.reloads = [];
  host.choose = { ok: true, filePath: '/src/acme/game.a', content: '*= $c000\n!byte 1,2\n!bin "data.bin"\n' };
  held.page.window.document.getElementById('import-asm').click();
  // the binary file is read before the tab opens, to place its bytes where its line stands
  await until(() => host.reloads.length > 0 && _getActiveTab()?.name === 'game.a');
  await settle();
  const tab = _getActiveTab();
  // it exists nowhere else as a program: modified until saved, so no later step drops it unasked
  assert.deepEqual([tab.name, tab.filePath, tab.dirty], ['game.a', null, true]);
  assert.ok($('tab-strip').querySelector('.tab-item--active .tab-dirty-dot'));
  assert.match(_expertGetSourceText(), /^\s*\.byte \$01, \$02/m);
  assert.ok(!_expertGetSourceText().includes('!byte'));
  const relative = host.reloads.filter((r) => !r.filePath.startsWith('/'));
  assert.ok(relative.length > 0 && relative.every((r) => r.baseDir === '/src/acme'), JSON.stringify(host.reloads));
});

test('Import ASM tells at once which lines it does not read, each with its line number, and the program then does not build', async () => {
  const told = 'Lines not read by the import: 2. Line 3: +border is not read by the import. Line 4: nothere is not defined.';
  for (const [text, line] of [[false, 'emulator-status'], [true, 'expert-status']]) {
    textMode(text);
    host.choose = { ok: true, filePath: '/src/acme/game.a', content: '*= $c000\n  lda #1 ; one\n+border 2\n  !byte $30 + (nothere % 10)\n  rts\n' };
    await importAsmFile();
    await settle();
    assert.equal($(line).textContent, told, line);
    // the cards of those lines carry the same errors (the text editor reads its text again as a whole source,
    // where the lines keep them), and the build refuses as for any error
    const marked = getProgram().filter((b) => b.validationError).map((b) => b.validationError);
    assert.deepEqual(marked, ['Line 3: +border is not read by the import.', 'Line 4: nothere is not defined.'], line);
    assert.equal(buildProgramPrg().ok, false, line);
  }
});

test('Import ASM tells how it read the source; a clean import then replaces what the last one told', async () => {
  const rows = [
    // lower-case text in a 64tass source: built as 64tass -a builds it
    ['* = $c000\n        .byte 0\n        .text "Hello"\n        .null "world"\n',
      'Line 3 holds text with lower-case letters: the texts are read as PETSCII, as 64tass -a builds them.'],
    // nothing of either assembler's own, and a line the other one builds otherwise
    ['* = $c000\n        lda zp\n        rts\nzp = $fb\n',
      'Read as an ACME source, as nothing in it is only 64tass\'s: line 2 uses a zero-page name defined further down, which ACME builds absolute and 64tass zero page.'],
    // an origin the start line moves
    ['*=$02a7\n        inc $d020\n        rts\n',
      'The program starts at $02A7, in front of the BASIC start line: it is built at $080D. To keep its address, turn off “Generate BASIC SYS stub”.'],
  ];
  for (const [text, line] of [[false, 'emulator-status'], [true, 'expert-status']]) {
    textMode(text);
    for (const [content, told] of rows) {
      host.choose = { ok: true, filePath: '/src/x/game.s', content };
      await importAsmFile();
      await settle();
      assert.equal($(line).textContent, told, `${line}: ${content}`);
    }
    host.choose = { ok: true, filePath: '/src/x/bad.a', content: '*= $c000\n+border 2\n' };
    await importAsmFile();
    host.choose = { ok: true, filePath: '/src/x/clean.a', content: '*= $c000\n  rts\n' };
    await importAsmFile();
    // and it stays when the check after a pause has run
    await new Promise((resolve) => setTimeout(resolve, 800));
    assert.equal($(line).textContent, 'Loaded: clean.a', line);
  }
  // with the start line off the program keeps its address: nothing to tell
  pageState.basicSys = false;
  try {
    host.choose = { ok: true, filePath: '/src/x/low.a', content: '*=$02a7\n  rts\n' };
    await importAsmFile();
    assert.equal($('expert-status').textContent, 'Loaded: low.a');
  } finally {
    pageState.basicSys = true;
  }
});

test('Load .asm of a source with a binary line puts the file\'s bytes where the line stands, in both editors', async () => {
  for (const text of [false, true]) {
    textMode(text);
    host.reloads = [];
    await _expertLoadAsmFromPath('/src/acme/game.a', '* = $c000\n  nop\n  !bin "data.bin"\n  rts\n');
    await settle();
    assert.deepEqual(host.reloads, [{ filePath: 'data.bin', baseDir: '/src/acme' }], `text editor: ${text}`);
    assert.deepEqual(getProgram().filter((b) => b.validationError).map((b) => b.validationError), [], `text editor: ${text}`);
    const built = buildProgramPrg();
    assert.ok(built.ok, `text editor: ${text}`);
    // the program ends at $C003: NOP, the file's two bytes, RTS
    assert.deepEqual([...built.bytes].slice(-4), [0xEA, 1, 2, 0x60], `text editor: ${text}`);
  }
  // a file that cannot be read is an error naming its line: the build refuses, nothing goes elsewhere
  for (const text of [false, true]) {
    textMode(text);
    await _expertLoadAsmFromPath('/src/acme/game.a', '* = $c000\n  nop\n  !bin "gone.bin"\n  rts\n');
    await settle();
    const built = buildProgramPrg();
    assert.equal(built.ok, false, `text editor: ${text}`);
    assert.deepEqual(built.errors.map((e) => [e.sourceLine, e.text.startsWith('[line 3]'), e.text.includes('gone.bin')]), [[2, true, true]], `text editor: ${text}`);
  }
});

test('Load .asm of a source that includes a file reads it beside the source where its line stands, in both editors', async () => {
  const source = '* = $c000\n  jsr flash\n  rts\n  !src "macros.asm"\n';
  // JSR flash, RTS, then the included INC $D020, RTS
  const bytes = [0x20, 0x04, 0xC0, 0x60, 0xEE, 0x20, 0xD0, 0x60];
  for (const text of [false, true]) {
    textMode(text);
    host.includes = [];
    await _expertLoadAsmFromPath('/src/acme/game.a', source);
    await settle();
    assert.deepEqual(host.includes, [{ filePath: 'macros.asm', baseDir: '/src/acme' }], `text editor: ${text}`);
    const built = buildProgramPrg();
    assert.ok(built.ok, `text editor: ${text}: ${JSON.stringify(built.errors)}`);
    assert.deepEqual([...built.bytes].slice(-8), bytes, `text editor: ${text}`);
  }
  // the text editor's readings after an edit still hold the file's lines
  _expertSetSourceText(`${source}  nop\n`);
  const edited = buildProgramPrg();
  assert.ok(edited.ok, JSON.stringify(edited.errors));
  assert.deepEqual([...edited.bytes].slice(-9), [...bytes, 0xEA]);
  // a file that is not there: the include line names it, and the build refuses
  await _expertLoadAsmFromPath('/src/acme/game.a', source.replace('macros', 'gone'));
  await settle();
  const refused = buildProgramPrg();
  assert.equal(refused.ok, false);
  assert.ok(refused.errors.some((e) => e.text.includes('Line 4: the file gone.asm this line includes cannot be read.')), JSON.stringify(refused.errors));
});

test('Export ASM puts the listing on the clipboard and says so on the button and in a notice', async () => {
  textMode(false);
  const written = [];
  const clipboard = { writeText: async (text) => { written.push(text); } };
  const saved = Object.getOwnPropertyDescriptor(globalThis, 'navigator');
  Object.defineProperty(globalThis, 'navigator', { value: { clipboard }, configurable: true });
  try {
    await _expertLoadAsmFromPath('/p/demo.asm', '* = $C000\n    LDA #$00\n    STA $D020\n');
    assert.equal(await copyAsmToClipboard(), true);
    // the program file has the start line (the setting is on) in front of the code at its origin
    assert.match(written[0], /^; Generated by C64 Quorvel v\S+\n; Assemble with: 64tass --cbm-prg .*\n;\n;\n; BASIC start line: 10 SYS 49152\n\* = \$0801\n {4}\.byte \$0C, .*\n\* = \$C000\n {4}LDA #\$00\n {4}STA \$D020$/);
    assert.equal($('copy-asm').textContent, 'ASM copied');
    assert.deepEqual([$('vice-toast').textContent, $('vice-toast').dataset.error], ['▶ASM copied', undefined]);
    clipboard.writeText = async () => { throw new Error('denied'); };
    assert.equal(await copyAsmToClipboard(), false);
    assert.equal($('copy-asm').textContent, 'Copy failed');
    // the menu holding the button has closed: the failure is not told there alone
    assert.deepEqual([$('vice-toast').textContent, $('vice-toast').dataset.error], ['✕Copy failed', '1']);
  } finally {
    if (saved) Object.defineProperty(globalThis, 'navigator', saved);
    else delete globalThis.navigator;
  }
});

test('in the text editor the export is of the text as it stands, and the document is left as it was', async () => {
  textMode(true);
  await _expertLoadAsmFromPath('/p/demo.asm', '* = $C000\n    NOP\n');
  const field = $('expert-editor');
  field.value = '* = $C000\n    INX\n';
  field.dispatchEvent(new held.page.window.Event('input', { bubbles: true }));
  const before = getProgram();
  const written = [];
  Object.defineProperty(globalThis, 'navigator', { value: { clipboard: { writeText: async (t) => { written.push(t); } } }, configurable: true });
  await copyAsmToClipboard();
  delete globalThis.navigator;
  assert.match(written[0], /\n {4}INX$/);
  assert.equal(getProgram(), before);
});

test('Load .asm in the block editor: a VAR, LOADFILE or IRQ_SETUP the build refuses shows the build\'s message on its card, in a subroutine too', async () => {
  textMode(false);
  const source = ['* = $C000', '.const LINE = 300', '.macro setup', '.var big, 300', '.loadfile "DATA", 99',
    '.irq_setup handler=done, raster=LINE', '.endm', 'done rts', ''].join('\n');
  await _expertLoadAsmFromPath('/p/setup.asm', source);
  await settle();
  const built = buildProgramPrg();
  assert.equal(built.ok, false);
  const marks = [];
  for (const b of getProgram().filter((x) => x.isVarMacro || x.isLoadFileMacro || x.isIrqSetupMacro)) {
    const card = held.page.document.querySelector(`.asm-block[data-block-id="${b.id}"]`);
    const mark = card.querySelector('.block-error-mark');
    const shown = mark.hidden ? '' : mark.textContent.replace(/^⚠ /, '');
    const refused = built.errors.find((e) => e.sourceLine === b._srcLine)?.text ?? '';
    marks.push([b.mnemonic, card.classList.contains('has-error'), shown !== '' && refused.endsWith(shown)]);
  }
  assert.deepEqual(marks, [['VAR', true, true], ['LOADFILE', true, true], ['IRQ_SETUP', true, true]]);
});
