// Loading a sample program into the active tab, through a fake host that
// answers load_sample the way the host does; and every sample file of the
// repository through the real loader into a program that builds.
import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, existsSync } from 'node:fs';
import { join, isAbsolute } from 'node:path';
import { startDocsPage } from '../docs/docs-fixture.js';
import { provide } from '../../../page/js/shell/hooks.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { setupMainMenu } from '../../../page/js/shell/menu.js';
import { applySavedUiSettings } from '../../../page/js/shell/settings.js';
import { doc as live } from '../../../page/js/model/state.js';
import { markTabDirty, _getActiveTab, _tabNew, isTabModified } from '../../../page/js/docs/tabs.js';
import { programPayloadProblem } from '../../../page/js/docs/program-file.js';
import { SAMPLE_OPTIONS } from '../../../page/js/shell/translation-bindings.js';
import { assembleProgramToPrg } from '../../../page/js/asm/prg.js';
import { assemblyInputs } from '../../../page/js/asm/layout.js';
import { collectUserMacros } from '../../../page/js/model/user-macros.js';
import { d64ExportState } from '../../../page/js/build/d64-state.js';
import { loadSampleFromFile, loadSelectedSample, setupSampleSelect, SAMPLE_DATA_FILES } from '../../../page/js/build/samples.js';
import { sampleFileText, sourceNames } from '../../../tools/samples/make-samples.mjs';
import { SAMPLES_DIR, sampleProgram, buildBlocks } from '../support/sample-machine.js';
import { standInEditors } from '../support/stand-in-editors.js';

const ROOT = '/res/samples';
const program = (blocks, extra = {}) => ({ app: 'c64-quorvel', version: 1, program: blocks, ...extra });
const lda = (operand) => ({ id: `b${operand}`, mnemonic: 'LDA', rawOperand: operand, operand, addressingMode: 'immediate', base: 'hex' });
const org = (address) => ({ id: 'o', isOrgMacro: true, mnemonic: 'ORG', orgAddress: address, addressingMode: 'implied' });
const tick = () => new Promise((r) => setTimeout(r, 0));

let page;
let fake;
let editor;
let stop;
let samples;
let modes;
let host;
beforeEach(() => {
  samples = {};
  modes = [];
  host = {
    load_sample: ({ sampleName }) => samples[sampleName] ?? { ok: false, error: 'No such file or directory (os error 2)' },
    load_incbin_sample: ({ fileName }) => ({ fileName, filePath: `${ROOT}/${fileName}`, bytes: [1, 2, 3] }),
    load_sid_sample: ({ fileName }) => ({
      fileName, filePath: `${ROOT}/${fileName}`, title: 'Velmo Intro', author: 'Quorvel', loadAddress: 0x1000,
      initAddress: 0x1000, playAddress: 0x1003, bytes: [0x60, 0x60],
    }),
    reload_include_file: () => ({ error: 'not found' }),
    get_ui_settings: () => ({}),
    save_ui_settings: () => null,
  };
  const answers = Object.fromEntries(Object.keys(host).map((cmd) => [cmd, (args) => host[cmd](args)]));
  ({ page, fake, editor, stop } = startDocsPage(answers, () => '; written from the program'));
  provide({ setRunMode: (mode) => modes.push(mode) });
  Object.assign(d64ExportState, { extras: [], _pendingExtras: null, _pendingExtrasBaseDir: '', diskName: '', progName: '' });
});
afterEach(() => stop());

const $ = (id) => page.document.getElementById(id);
const serve = (name, sample, extrasLoaded = []) => {
  samples[name] = { ok: true, sample, filePath: `${ROOT}/${name}.json`, extrasLoaded };
};
const sentCommands = () => fake.calls.map((c) => c.cmd);

describe('loading a sample', () => {
  test('basic-colors gives a clean tab basic-colors.c64zk without a file; a later save asks for one', async () => {
    serve('basic-colors', JSON.parse(readFileSync(join(SAMPLES_DIR, 'basic-colors.json'), 'utf8')));
    live.program.push(lda('#7'));
    assert.equal(await loadSampleFromFile('basic-colors'), true);
    const tab = _getActiveTab();
    assert.deepEqual([tab.name, tab.filePath, tab.dirty], ['basic-colors.c64zk', null, false]);
    assert.ok(live.program.some((b) => b.mnemonic === 'STA' && b.rawOperand === 'D020'));
    assert.ok(live.program.every((b) => b.collapsed === true));
    assert.deepEqual(tab.program, JSON.parse(JSON.stringify(live.program)));
    assert.deepEqual([$('undo-action').disabled, $('redo-action').disabled], [true, true]);
    assert.equal(fake.calls.filter((c) => c.cmd === 'set_title').at(-1).args.title, 'C64 Quorvel - basic-colors.c64zk');
  });

  test('a sample without ORG gets one at its origin', async () => {
    for (const [origin, address] of [[undefined, '0801'], ['$c000', 'C000'], ['801', '0801']]) {
      serve('plain', program([lda('#1')], { origin }));
      assert.equal(await loadSampleFromFile('plain'), true);
      assert.deepEqual(live.program.map((b) => b.orgAddress ?? b.mnemonic), [address, 'LDA'], `origin ${origin}`);
    }
  });

  test('useExpertTextProgram builds the program from the text and keeps the text in the tab', async () => {
    const expertText = '* = $C000\n    LDX #$05\n    RTS\n';
    serve('text', program([org('0801'), lda('#1')], { expertText, useExpertTextProgram: true }));
    await loadSampleFromFile('text');
    assert.deepEqual(live.program.filter((b) => !b.isBlankLine).map((b) => b.orgAddress ?? b.mnemonic), ['C000', 'LDX', 'RTS']);
    assert.equal(_getActiveTab().expertText, expertText);
    // without the flag the text is kept but the blocks are the program
    serve('text', program([org('0801'), lda('#1')], { expertText }));
    await loadSampleFromFile('text');
    assert.deepEqual(live.program.map((b) => b.mnemonic), ['ORG', 'LDA']);
  });

  test('disk settings: read extras are taken with their bytes, unread ones wait for the dialog', async () => {
    const extras = [{ name: 'PIC', sourcePath: 'pic.bin', loadAddress: '2000' }, { name: 'GONE', sourcePath: 'gone.bin' }];
    const read = { name: 'PIC', sourcePath: 'pic.bin', loadAddress: '2000', decompressAddress: '', crunch: false, bytes: [7, 8] };
    serve('disk', program([org('0801')], { d64: { diskName: 'DEMO', progName: 'MAIN', extras } }), [read]);
    await loadSampleFromFile('disk');
    assert.deepEqual(d64ExportState.extras, [read]);
    assert.deepEqual([d64ExportState.diskName, d64ExportState.progName, d64ExportState._pendingExtras], ['DEMO', 'MAIN', null]);

    serve('disk', program([org('0801')], { d64: { extras } }), []);
    await loadSampleFromFile('disk');
    assert.deepEqual(d64ExportState.extras, []);
    assert.deepEqual(d64ExportState._pendingExtras, extras);
    assert.deepEqual([d64ExportState._pendingExtrasBaseDir, d64ExportState.diskName], [ROOT, '']);

    serve('disk', program([org('0801')]));
    await loadSampleFromFile('disk');
    assert.deepEqual([d64ExportState._pendingExtras, d64ExportState._pendingExtrasBaseDir], [null, '']);
  });

  test('a run mode of the four switches the mode; any other leaves it', async () => {
    for (const runMode of ['ultimate', 'tape', 'prg']) {
      serve('mode', program([org('0801')], { ui: { runMode } }));
      await loadSampleFromFile('mode');
    }
    assert.deepEqual(modes, ['ultimate', 'prg']);
  });

  test('in the text editor the text is written from the loaded program', async () => {
    pageState.expertMode = true;
    serve('basic', program([org('0801')]));
    await loadSampleFromFile('basic');
    assert.equal(editor.text, '; written from the program');
  });
});

describe('the data file of the select\'s load', () => {
  const select = async (name) => {
    pageState.sample = name;
    await loadSelectedSample();
  };

  test('sid-direct-demo ends with the tune in its SID block, though the file stored none; the tab stays clean', async () => {
    serve('sid-direct-demo', program([org('0801'), { id: 's', mnemonic: 'SID', isSidMacro: true, sidFile: '', sidBytes: [] }]));
    await select('sid-direct-demo');
    const sid = live.program.find((b) => b.isSidMacro);
    assert.deepEqual([sid.sidFileName, sid.sidFile, sid.sidTitle, sid.sidLoadAddress, sid.sidPlayAddress, sid.sidBytes],
      ['Velmo_Intro.sid', `${ROOT}/Velmo_Intro.sid`, 'Velmo Intro', 0x1000, 0x1003, [0x60, 0x60]]);
    assert.equal(_getActiveTab().dirty, false);
  });

  test('each of the five reads its file into the first block of the kind; an error keeps the block', async () => {
    for (const [name, { file, kind }] of Object.entries(SAMPLE_DATA_FILES)) {
      if (kind !== 'incbin') continue;
      const blocks = [org('0801'), { id: 'a', mnemonic: 'INCBIN', isIncBinMacro: true, incBinBytes: [9], incBinAddress: '$C000' },
        { id: 'b', mnemonic: 'INCBIN', isIncBinMacro: true, incBinBytes: [9] }];
      serve(name, program(blocks));
      await select(name);
      const [first, second] = live.program.filter((b) => b.isIncBinMacro);
      assert.deepEqual([first.incBinFileName, first.incBinBytes, second.incBinBytes], [file, [1, 2, 3], [9]], name);
    }
    fake.calls.length = 0;
    serve('incbin-demo', program([org('0801'), { id: 'a', mnemonic: 'INCBIN', isIncBinMacro: true, incBinBytes: [9] }]));
    host.load_incbin_sample = () => ({ error: 'No such file or directory (os error 2)' });
    await select('incbin-demo');
    assert.deepEqual(live.program.find((b) => b.isIncBinMacro).incBinBytes, [9]);
  });

  test('a change of the select stores the settings; the load button loads the choice and closes the menu', async () => {
    await applySavedUiSettings({ waitMs: 0 });
    const writes = () => fake.calls.filter((c) => c.cmd === 'save_ui_settings').length;
    const before = writes();
    setupMainMenu(page.document);
    $('control-menu').open = true;
    setupSampleSelect(page.document);
    $('sample-select').value = 'loop-demo';
    $('sample-select').dispatchEvent(new page.window.Event('change'));
    assert.equal(writes() - before, 1);
    serve('loop-demo', program([org('0801')]));
    $('load-sample').click();
    assert.ok($('control-menu').classList.contains('menu-closing'), 'the menu closes while the load goes on');
    await tick();
    await tick();
    assert.equal(_getActiveTab().name, 'loop-demo.c64zk');
  });

  test('the tutorials\' load reads no data file', async () => {
    serve('sid-demo', program([org('0801'), { id: 'a', mnemonic: 'INCBIN', isIncBinMacro: true, incBinBytes: [] }]));
    assert.equal(await loadSampleFromFile('sid-demo'), true);
    await tick();
    assert.deepEqual(sentCommands().filter((c) => c.startsWith('load_')), ['load_sample']);
  });
});

describe('failed loads change nothing and say why', () => {
  test('an unknown name, a bad answer or a name outside the samples folder: the document stays, a notice tells', async () => {
    live.program.push(lda('#7'));
    const before = JSON.stringify(live.program);
    samples.broken = { ok: true, filePath: `${ROOT}/broken.json` };
    samples.list = { ok: true, sample: program('x'), filePath: `${ROOT}/list.json` };
    samples.hostile = { ok: true, sample: program([org('0801'), 7]), filePath: `${ROOT}/hostile.json` };
    const cases = [
      ['nothing', 'The sample nothing could not be loaded: No such file or directory (os error 2)'],
      ['broken', 'The sample broken could not be loaded: the application gave no answer'],
      ['list', 'The sample list could not be loaded: its program is not a list of blocks'],
      ['hostile', 'The sample hostile could not be loaded: Item 2 of the program file is not a block.'],
      ['../secret', 'The sample ../secret could not be loaded: this is not the name of a file in the samples folder'],
      ['/etc/passwd', 'The sample /etc/passwd could not be loaded: this is not the name of a file in the samples folder'],
    ];
    for (const [name, notice] of cases) {
      assert.equal(await loadSampleFromFile(name), false, name);
      assert.deepEqual([$('vice-toast').textContent, $('vice-toast').dataset.error], [`✕${notice}`, '1']);
      assert.equal(JSON.stringify(live.program), before, name);
    }
    assert.equal(fake.calls.filter((c) => c.cmd === 'load_sample').length, 4, 'names outside the folder never reach the host');
  });

  test('a tab opened while the sample is read keeps its own document', async () => {
    const lib = { id: 'i', mnemonic: 'INCLUDE', isIncludeMacro: true, includeFile: 'lib.asm', includeFileName: 'lib.asm', addressingMode: 'implied' };
    serve('basic', program([org('C000'), lda('#1'), lib]));
    host.reload_include_file = () => {
      _tabNew();
      return { text: 'NOP' };
    };
    assert.equal(await loadSampleFromFile('basic'), false);
    assert.equal(fake.calls.filter((c) => c.cmd === 'reload_include_file').length, 1);
    assert.equal(_getActiveTab().name, 'Untitled 2');
    assert.deepEqual(live.program.map((b) => b.orgAddress), ['0801']);
  });

  test('a dirty tab with content asks first; "no" keeps it as it was', async () => {
    serve('basic', program([org('0801'), lda('#1')]));
    live.program.push(lda('#7'));
    markTabDirty();
    for (const yes of [false, true]) {
      const result = loadSampleFromFile('basic');
      await tick();
      assert.equal($('app-confirm-message').textContent, 'Load the program into the "Untitled 1" tab? Unsaved changes will be lost.');
      $(yes ? 'app-confirm-yes' : 'app-confirm-no').click();
      assert.equal(await result, yes);
      assert.deepEqual([live.program.some((b) => b.id === 'b#1'), live.program.some((b) => b.id === 'b#7')], [yes, !yes]);
    }
  });
});

describe('loading a sample in the Orvane editor', () => {
  // a stand-in Orvane editor: its text, and the mode switch
  function orvaneEditor(text) {
    const shown = { text };
    standInEditors({
      nq: {
        getText: () => shown.text,
        setText: (value) => { shown.text = value; },
        show: () => { pageState.orvaneMode = true; },
        hide: () => { pageState.orvaneMode = false; },
      },
    });
    pageState.orvaneMode = true;
    Object.assign(_getActiveTab(), { editorMode: 'nq', nqText: text });
    return shown;
  }

  test('an Orvane source keeps its tab; the sample opens in a block tab of its own, asking nothing', async () => {
    serve('basic', program([org('C000'), lda('#1')]));
    const shown = orvaneEditor('print "mine"');
    const source = _getActiveTab();
    Object.assign(source, { name: 'main.nq', filePath: '/w/main.nq', nqFilePath: '/w/main.nq' });
    markTabDirty();
    assert.equal(await loadSampleFromFile('basic'), true);
    assert.equal($('app-confirm-dialog').hasAttribute('open'), false);
    assert.equal(pageState.orvaneMode, false, 'the block editor shows the sample');
    const tab = _getActiveTab();
    assert.notEqual(tab, source);
    assert.deepEqual([tab.name, tab.editorMode, tab.filePath], ['basic.c64zk', 'block', null]);
    assert.ok(live.program.some((b) => b.id === 'b#1'));
    assert.deepEqual([source.name, source.nqText, source.filePath, isTabModified(source)], ['main.nq', 'print "mine"', '/w/main.nq', true]);
    assert.equal(shown.text, 'print "mine"');
  });

  test('an empty Orvane tab takes the sample itself, in the block editor', async () => {
    serve('basic', program([org('C000'), lda('#1')]));
    orvaneEditor('');
    const before = _getActiveTab();
    assert.equal(await loadSampleFromFile('basic'), true);
    assert.equal(pageState.orvaneMode, false);
    assert.equal(_getActiveTab(), before);
    assert.deepEqual([before.name, before.editorMode], ['basic.c64zk', 'block']);
  });
});

// The fake host serves the repository's samples and their include files as the host does.
function serveRepository() {
  samples = new Proxy({}, {
    get(_, name) {
      const path = join(SAMPLES_DIR, `${String(name)}.json`);
      if (!existsSync(path)) return undefined;
      return { ok: true, sample: JSON.parse(readFileSync(path, 'utf8')), filePath: path, extrasLoaded: [] };
    },
  });
  const includes = (args) => {
    const path = isAbsolute(args.filePath) ? args.filePath : join(args.baseDir || SAMPLES_DIR, args.filePath);
    if (!existsSync(path)) return { error: `The system cannot find the file specified. (os error 2): ${args.filePath}` };
    const text = readFileSync(path, 'utf8');
    return /\.json$/i.test(path) ? { blocks: JSON.parse(text).program } : { text };
  };
  host.reload_include_file = includes;
}

describe('the samples of the repository', () => {
  test('every sample file loads through the loader into a program that builds without errors', async () => {
    serveRepository();
    const files = readdirSync(SAMPLES_DIR).filter((f) => f.endsWith('.json')).map((f) => f.slice(0, -5));
    assert.ok(files.length > 0);
    for (const name of files) {
      assert.equal(programPayloadProblem(JSON.parse(readFileSync(join(SAMPLES_DIR, `${name}.json`), 'utf8'))), null, name);
      assert.equal(await loadSampleFromFile(name), true, name);
      const built = assembleProgramToPrg(assemblyInputs(live.program, collectUserMacros(live.program)));
      assert.deepEqual(built.ok ? [] : built.errors.map((e) => e.text), [], name);
      assert.equal(_getActiveTab().name, `${name}.c64zk`);
    }
  });

  test('every sample file is the one its source makes, starts with its header and builds from blocks and from text', () => {
    for (const name of sourceNames()) {
      const text = readFileSync(join(SAMPLES_DIR, `${name}.json`), 'utf8');
      assert.equal(text, sampleFileText(name), `${name}: the committed file differs from its source; run tools/samples/make-samples.mjs`);
      assert.match(JSON.parse(text).expertText, new RegExp(`^; ${name}\\n; \\S`), `${name}: a header comment says what it shows`);
      for (const fromText of [false, true]) {
        const r = buildBlocks(sampleProgram(name, { text: fromText }));
        assert.ok(r.ok, `${name} from its ${fromText ? 'text' : 'blocks'}: ${r.errors?.join('\n')}`);
      }
    }
  });

  test('the select offers the 36 samples in order, each naming a sample file', () => {
    const options = [...$('sample-select').options].map((o) => o.value);
    assert.equal(options.length, 36);
    assert.deepEqual(options, SAMPLE_OPTIONS.map(([name]) => name));
    assert.deepEqual(options.filter((name) => !existsSync(join(SAMPLES_DIR, `${name}.json`))), []);
  });
});
