import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { startDocsPage } from './docs-fixture.js';
import { provide } from '../../../page/js/shell/hooks.js';
import { pageState } from '../../../page/js/shell/page-state.js';
import { doc as live } from '../../../page/js/model/state.js';
import { markTabDirty, _getActiveTab, _setCurrentFile } from '../../../page/js/docs/tabs.js';
import {
  getProjectPayload, saveProjectToFile, loadProjectFromFile, _applyProjectPayload, programPayloadProblem, MAX_PAYLOAD_DEPTH, copyOfBlock,
} from '../../../page/js/docs/program-file.js';
import { assembleProgramToPrg } from '../../../page/js/asm/prg.js';
import { normalizeProgramOperands } from '../../../page/js/asm/block-factory.js';
import { assemblyInputs } from '../../../page/js/asm/layout.js';
import { collectUserMacros } from '../../../page/js/model/user-macros.js';
import { random, randomProgram, assertAnswered } from '../support/hostile-programs.js';
import { reloadIncBinBlocks, reloadSidBlocks } from '../../../page/js/editors/asset-reload.js';

let page;
let fake;
let answers;
let editor;
let stop;
beforeEach(() => {
  answers = {};
  ({ page, fake, editor, stop } = startDocsPage({
    save_project: (args) => answers.save(args),
    load_project: () => answers.load(),
    reload_incbin_file: (args) => answers.reload(args),
    reload_sid_file: (args) => answers.reload(args),
  }, () => '; written from the program'));
});
afterEach(() => stop());

const $ = (id) => page.document.getElementById(id);
const tick = () => new Promise((r) => setTimeout(r, 0));
const status = () => $('emulator-status').textContent;
const titles = () => fake.calls.filter((c) => c.cmd === 'set_title').map((c) => c.args.title);
const lda = (operand) => ({ id: `b${operand}`, mnemonic: 'LDA', rawOperand: operand, operand, addressingMode: 'immediate', base: 'hex' });
const program = (blocks, extra = {}) => ({ app: 'c64-quorvel', version: 1, program: blocks, ...extra });
const org = (address = '0801') => ({ id: 'o', isOrgMacro: true, mnemonic: 'ORG', orgAddress: address, addressingMode: 'implied' });

/** Loads `project` as if the user picked /w/<name>; answers a question with `yes` when one is asked. */
async function load(project, { name = 'demo.json', yes = null } = {}) {
  answers.load = () => ({ ok: true, filePath: `/w/${name}`, project });
  const result = loadProjectFromFile();
  await tick();
  const asked = $('app-confirm-dialog').hasAttribute('open') ? $('app-confirm-message').textContent : null;
  if (asked !== null) $(yes ? 'app-confirm-yes' : 'app-confirm-no').click();
  return { loaded: await result, asked };
}

describe('the payload', () => {
  test('built in the block editor it has no text; in the text editor it carries the text', () => {
    live.program.push({ id: 'i', isIncludeMacro: true, includeFile: 'lib.asm', includedBlocks: [lda('#1')] });
    const blocks = getProjectPayload();
    assert.equal('expertText' in blocks, false);
    assert.deepEqual(Object.keys(blocks), ['version', 'app', 'program', 'ui', 'd64']);
    assert.equal('includedBlocks' in blocks.program[1], false);
    assert.deepEqual(blocks.d64, { diskName: '', progName: '', extras: [] });
    assert.deepEqual(Object.keys(blocks.ui), ['sample', 'outputMode', 'numberBase', 'zoom', 'language', 'theme', 'runMode']);
    pageState.expertMode = true;
    editor.text = '*= $0801\n  LDA #1';
    const text = getProjectPayload();
    assert.equal(text.expertText, editor.text);
    assert.deepEqual(live.program.map((b) => b.mnemonic), ['ORG', 'LDA'], 'the program follows the text');
  });
});

describe('saving', () => {
  const cases = [
    // [tab's file, save as, what is sent as the path, the proposed name]
    [null, false, '', 'Untitled 1.json'],
    ['/w/demo.json', false, '/w/demo.json', '/w/demo.json'],
    ['/w/demo.json', true, '', '/w/demo.json'],
    ['/w/demo.c64zk', true, '', '/w/demo.json'],
    ['/w/DEMO.C64ZK', false, '/w/DEMO.C64ZK', '/w/DEMO.json'],
    // a tab opened from an assembly source never writes the program over it
    ['/w/game.asm', false, '', '/w/game.json'],
  ];
  for (const [file, saveAs, sent, proposed] of cases) {
    test(`a tab with ${file ?? 'no file'}${saveAs ? ', saved as,' : ''} sends "${sent}" and proposes ${proposed}`, async () => {
      if (file) _setCurrentFile(file, file.split('/').pop(), file);
      let got;
      answers.save = (args) => {
        got = args.payload;
        return { canceled: true };
      };
      assert.equal(await saveProjectToFile({ forceSaveAs: saveAs }), false);
      assert.deepEqual([got._filePath, got._defaultName], [sent, proposed]);
    });
  }

  test('a written file names and cleans the tab; a cancel or a failure leaves it dirty', async () => {
    markTabDirty();
    answers.save = () => ({ canceled: true });
    assert.equal(await saveProjectToFile(), false);
    assert.equal(_getActiveTab().dirty, true);
    answers.save = () => ({ ok: false, error: 'No space left on device (os error 28)' });
    assert.equal(await saveProjectToFile(), false);
    assert.deepEqual([status(), _getActiveTab().dirty], ['No space left on device (os error 28)', true]);
    answers.save = () => { throw 'the window is closing'; };
    assert.equal(await saveProjectToFile(), false);
    assert.equal(status(), 'the window is closing');
    answers.save = () => ({ ok: true, filePath: '/w/demo.json' });
    assert.equal(await saveProjectToFile(), true);
    const tab = _getActiveTab();
    assert.deepEqual([tab.name, tab.filePath, tab.dirty], ['demo.json', '/w/demo.json', false]);
    assert.equal(status(), 'Program saved: /w/demo.json');
    assert.equal(titles().at(-1), 'C64 Quorvel - demo.json');
  });

  test('an edit made while the file is written keeps the tab dirty: the file holds the program as it was sent', async () => {
    for (const when of ['before the answer', 'after the answer']) {
      markTabDirty();
      let finish;
      answers.save = () => new Promise((resolve) => { finish = resolve; });
      const saving = saveProjectToFile();
      await tick();
      if (when === 'before the answer') markTabDirty();
      finish({ ok: true, filePath: '/w/demo.json' });
      if (when === 'after the answer') {
        // the status is shown before the tab's file is settled
        while (status() !== 'Program saved: /w/demo.json') await tick();
        markTabDirty();
      }
      assert.equal(await saving, true);
      assert.equal(_getActiveTab().dirty, true, when);
      $('emulator-status').textContent = '';
    }
    // with no edit meanwhile the save cleans the tab
    answers.save = () => ({ ok: true, filePath: '/w/demo.json' });
    assert.equal(await saveProjectToFile(), true);
    assert.equal(_getActiveTab().dirty, false);
  });
});

describe('loading', () => {
  test('a file without ORG gets one at its origin', async () => {
    for (const [origin, address] of [['$c000', 'C000'], ['801', '0801'], [undefined, '0801']]) {
      assert.equal((await load(program([lda('#1')], { origin }))).loaded, true);
      assert.deepEqual(live.program.map((b) => b.orgAddress ?? b.mnemonic), [address, 'LDA']);
    }
  });

  test('older files: include names become paths, missing ids are given', async () => {
    const cases = [['music', 'music.json'], ['lib.inc', 'lib.inc'], [' Song.ASM ', 'Song.ASM'], ['x.s', 'x.s']];
    await load(program([org(), ...cases.map(([name]) => ({ isIncludeMacro: true, includeFileName: name })),
      { isIncBinMacro: true, incBinFileName: 'pic.bin' }, { isSidMacro: true, sidFileName: 'tune.sid' }]));
    assert.deepEqual(live.program.slice(1, 5).map((b) => b.includeFile), cases.map(([, file]) => file));
    assert.deepEqual([live.program[5].incBinFile, live.program[6].sidFile], ['pic.bin', 'tune.sid']);
    assert.ok(live.program.every((b) => typeof b.id === 'string' && b.id !== ''));
  });

  test('view settings: zoom clamped, unknown run modes, languages and themes ignored', async () => {
    const modes = [];
    provide({ setRunMode: (mode) => modes.push(mode) });
    const cases = [[2, 1.25], [0.5, 0.72], ['1.0', 0.72], [1, 1]];
    for (const [zoom, scale] of cases) {
      await load(program([org()], { ui: { zoom, runMode: zoom === 1 ? 'd64' : 'tape', language: 'de', theme: 'oled', numberBase: 'bin', outputMode: 'monitor' } }));
      assert.equal(pageState.blockScale, scale, `zoom ${zoom}`);
    }
    assert.deepEqual(modes, ['d64']);
    assert.equal(page.document.querySelector('input[name="number-base"]:checked').value, 'bin');
    assert.equal(page.document.querySelector('.view-mode-tab.active').dataset.mode, 'monitor');
    assert.equal(page.document.documentElement.lang === 'de', false);
  });

  test('a loaded file leaves a clean tab named after it, with an empty history', async () => {
    live.program.push(lda('#7'));
    markTabDirty();
    await tick();
    const { loaded, asked } = await load(program([org(), lda('#1')]), { yes: true });
    assert.equal(loaded, true);
    assert.equal(asked, 'Load the program into the "Untitled 1" tab? Unsaved changes will be lost.');
    const tab = _getActiveTab();
    assert.deepEqual([tab.name, tab.filePath, tab.dirty], ['demo.json', '/w/demo.json', false]);
    assert.deepEqual([$('undo-action').disabled, $('redo-action').disabled], [true, true]);
    assert.equal(titles().at(-1), 'C64 Quorvel - demo.json');
    assert.equal(status(), 'Program loaded: /w/demo.json');
  });

  test('a dirty tab with content asks first; "no" keeps it as it was', async () => {
    live.program.push(lda('#7'));
    markTabDirty();
    const { loaded, asked } = await load(program([org(), lda('#1')]), { yes: false });
    assert.equal(loaded, false);
    assert.ok(asked);
    assert.deepEqual(live.program.map((b) => b.operand), ['', '#7']);
    assert.equal(_getActiveTab().dirty, true);
  });

  test('the text editor takes the file\'s text, or writes the program when there is none', async () => {
    pageState.expertMode = true;
    await load(program([org()], { expertText: '; kept\n' }));
    assert.equal(editor.text, '; kept\n');
    await load(program([org()]));
    assert.equal(editor.text, '; written from the program');
  });

  test('a block is copied as a JSON round trip copies it, sharing nothing with the original', () => {
    const parsed = (text) => JSON.parse(text);
    const cases = [
      ['texts, numbers, flags and null', { id: 'a', mnemonic: 'LDA', size: 2, ratio: 0.5, isLabel: false, note: null }],
      ['an own "__proto__" text', parsed('{"id":"p","__proto__":"x","mnemonic":"NOP"}')],
      ['an own "__proto__" record', parsed('{"id":"q","__proto__":{"isLabel":true}}')],
      ['bytes', { id: 'b', isIncBinMacro: true, incBinBytes: [1, 2, 255] }],
      ['an included file\'s blocks', { id: 'i', isIncludeMacro: true, includedBlocks: [{ id: 'x', mnemonic: 'INX' }] }],
      ['values JSON drops or changes', { id: 'u', gone: undefined, nan: NaN, inf: -Infinity, zero: -0, fn: () => 1, when: new Date(0) }],
      ['a symbol key', { id: 's', [Symbol('k')]: 1 }],
      ['no prototype', Object.assign(Object.create(null), { id: 'n', mnemonic: 'RTS' })],
      ['a class instance', new (class Block { constructor() { this.id = 'c'; } })()],
    ];
    for (const [what, block] of cases) {
      const copy = copyOfBlock(block);
      assert.deepEqual(copy, JSON.parse(JSON.stringify(block)), what);
      assert.notEqual(copy, block, what);
      for (const key of Object.keys(copy)) {
        if (copy[key] !== null && typeof copy[key] === 'object') assert.notEqual(copy[key], block[key], `${what}: ${key}`);
      }
    }
  });

  test('a long file\'s operands, read over several tasks, read as those of the whole program read at once', async () => {
    const konst = (constName, rawOperand) => ({ id: `c${constName}${rawOperand}`, mnemonic: 'CONST', isConstMacro: true, constName, rawOperand,
      operand: rawOperand, addressingMode: 'implied', base: 'hex' });
    const body = Array.from({ length: 25000 }, (_, i) => ({ ...lda((i & 511).toString(16)), id: `b${i}` }));
    body[5].rawOperand = 'LATE';
    body[9999] = konst('EARLY', '5678');
    body[24000].rawOperand = 'EARLY';
    const blocks = [org(), konst('EARLY', '12'), ...body.slice(0, 20000), konst('LATE', '1234'), ...body.slice(20000)];
    const whole = normalizeProgramOperands(structuredClone(blocks));
    assert.equal((await load(program(blocks))).loaded, true);
    const read = (b) => `${b.id} ${b.rawOperand} ${b.operand} ${b.validationError}`;
    assert.equal(live.program.length, whole.length);
    assert.deepEqual(live.program.map(read), whole.map(read));
    // the blocks of each part stand once, in their place, with the errors of their own operands
    assert.ok(whole.filter((b) => b.validationError).length > 10000);
  });

  test('the live program, the tab\'s record and the file read share no block', async () => {
    const project = program([org(), lda('#1'), { id: 'b', isIncBinMacro: true, incBinFile: 'a.bin', incBinBytes: [1, 2] }]);
    const { loaded } = await load(project);
    assert.equal(loaded, true);
    const record = _getActiveTab().program;
    assert.deepEqual(record, live.program);
    live.program.forEach((b, i) => {
      assert.notEqual(b, record[i]);
      assert.ok(!project.program.includes(b) && !project.program.includes(record[i]));
    });
    assert.notEqual(live.program[2].incBinBytes, record[2].incBinBytes);
  });

  test('hostile files: one clear message each, the tab untouched', async () => {
    let deep = [];
    for (let i = 0; i < MAX_PAYLOAD_DEPTH + 5; i++) deep = [deep];
    const cases = [
      [program(['LDA']), 'Item 1 of the program file is not a block.'],
      [program([org(), null]), 'Item 2 of the program file is not a block.'],
      [program([org(), [1]]), 'Item 2 of the program file is not a block.'],
      [program([org(), { isIncBinMacro: true, incBinBytes: [0, 256] }]), 'Block 2 of the program file: "incBinBytes" holds values outside 0-255.'],
      [program([org(), { isSidMacro: true, sidBytes: [1.5] }]), 'Block 2 of the program file: "sidBytes" holds values outside 0-255.'],
      [program([org(), { isSidMacro: true, sidBytes: 'AAAA' }]), 'Block 2 of the program file: "sidBytes" has the wrong type.'],
      [program([{ ...org(), orgAddress: 2049 }]), 'Block 1 of the program file: "orgAddress" has the wrong type.'],
      [program([org(), { ...lda('#1'), mnemonic: { toString: 1 } }]), 'Block 2 of the program file: "mnemonic" has the wrong type.'],
      [program([org(), { isIncludeMacro: 'yes' }]), 'Block 2 of the program file: "isIncludeMacro" has the wrong type.'],
      [program([org(), { isIncludeMacro: true, includedBlocks: {} }]), 'Block 2 of the program file: "includedBlocks" has the wrong type.'],
      [program([org(), { ...lda('#1'), deep }]), `The program file is nested deeper than ${MAX_PAYLOAD_DEPTH} levels.`],
      [{ app: 'c64-quorvel', program: 'LDA' }, 'Invalid program file.'],
      [['c64-quorvel'], 'Invalid program file.'],
    ];
    live.program.push(lda('#7'));
    for (const [project, message] of cases) {
      const { loaded } = await load(project);
      assert.equal(loaded, false, message);
      assert.equal(status(), message);
      assert.deepEqual(live.program.map((b) => b.operand), ['', '#7']);
      assert.equal(_getActiveTab().filePath, null);
    }
    assert.equal(await _applyProjectPayload(program([org(), 7])), false);
    assert.equal(await _applyProjectPayload({ app: 'orvane', program: [] }), false);
  });

  test('random files of valid and hostile blocks are refused with a message or load into a program that builds', async () => {
    const SEED = 20261213;
    const FILES = Number(process.env.HOSTILE_PROGRAMS) > 0 ? Math.ceil(Number(process.env.HOSTILE_PROGRAMS) / 5) : 50;
    let loadedCount = 0;
    for (let p = 0; p < FILES; p++) {
      const what = `file of seed ${SEED + p}`;
      // what a file holds: the blocks as JSON writes them
      const payload = JSON.parse(JSON.stringify(program(randomProgram(random(SEED + p)))));
      const problem = programPayloadProblem(payload);
      assert.equal(await _applyProjectPayload(payload), problem === null, `${what}: ${problem}`);
      if (problem === null) {
        loadedCount++;
        assertAnswered(assembleProgramToPrg(assemblyInputs(live.program, collectUserMacros(live.program))), what);
      } else assert.ok(typeof problem === 'string' && problem.length > 0, what);
    }
    assert.ok(loadedCount > 0, 'some random files load');
  });

  test('the host\'s refusal is shown as it is', async () => {
    answers.load = () => ({ ok: false, error: 'Not a valid C64 Quorvel project.' });
    assert.equal(await loadProjectFromFile(), false);
    assert.equal(status(), 'Not a valid C64 Quorvel project.');
    answers.load = () => ({ canceled: true });
    assert.equal(await loadProjectFromFile(), false);
    assert.equal(status(), 'Not a valid C64 Quorvel project.');
  });
});

describe('files a program names outside its folder', () => {
  // the host's answers: a file below /w is read; one elsewhere only when the page says the user agreed
  const OUTSIDE = "The file lies outside the program's folder and the working folder, so it was not read: ";
  const reloads = [];
  const reply = (args) => {
    reloads.push({ ...args });
    const real = args.filePath.startsWith('/') ? args.filePath : `/w/${args.filePath}`.replace('/w/../../outside', '/outside');
    if (!real.startsWith('/w/') && args.outside !== true) return { error: `${OUTSIDE}${real}`, outsidePath: real };
    return { filePath: real, fileName: real.split('/').pop(), bytes: [1, 2] };
  };
  const card = (id, incBinFile) => ({ id, isIncBinMacro: true, mnemonic: 'INCBIN', incBinFile, incBinFileName: '', incBinAddress: '$C000', incBinBytes: [] });
  const cards = () => live.program.filter((b) => b.isIncBinMacro).map((b) => [b.incBinFile, b.incBinBytes.length, b.validationError]);

  test('an INCBIN card naming a file outside is shown as such and read only after the user agrees', async () => {
    provide({ reloadIncBinBlocks, reloadSidBlocks });
    for (const yes of [false, true]) {
      reloads.length = 0;
      answers.reload = reply;
      const blocks = [org(), card('in', 'tiles.bin'), card('abs', '/etc/hostname'), card('up', '../../outside/secret.bin')];
      answers.load = () => ({ ok: true, filePath: '/w/demo.json', project: program(blocks) });
      const result = loadProjectFromFile();
      // the question comes once the program's files were asked for
      for (let i = 0; i < 50 && !$('app-confirm-dialog').hasAttribute('open'); i++) await tick();
      const asked = $('app-confirm-dialog').hasAttribute('open') ? $('app-confirm-message').textContent : null;
      if (asked !== null) $(yes ? 'app-confirm-yes' : 'app-confirm-no').click();
      const loaded = await result;
      assert.equal(loaded, true);
      assert.equal(asked, "The program reads files that lie outside its folder and the working folder:\n/etc/hostname\n/outside/secret.bin\nRead them?");
      if (!yes) {
        assert.deepEqual(reloads.map((r) => r.outside ?? false), [false, false, false], 'nothing read outside without a yes');
        assert.deepEqual(cards(), [
          ['/w/tiles.bin', 2, ''],
          ['/etc/hostname', 0, `${OUTSIDE}/etc/hostname`],
          ['../../outside/secret.bin', 0, `${OUTSIDE}/outside/secret.bin`],
        ]);
      } else {
        assert.deepEqual(reloads.map((r) => r.outside ?? false), [false, false, false, true, true]);
        assert.deepEqual(cards().map(([, n, error]) => [n, error]), [[2, ''], [2, ''], [2, '']]);
      }
    }
  });
});
