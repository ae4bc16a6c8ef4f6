// Benchmark of the block editor to the painted frame (not a test: prints figures).
// Run: xvfb-run -a node tests/e2e/frame-bench.mjs   (QUORVEL_BIN defaults to build/host/quorvel;
// QUORVEL_BENCH_SIZES=1000 measures one size only, QUORVEL_BENCH_ONLY=edits the opening and the
// structural edits alone)
// What a user waits for: each action is timed from just before it is made
// until the frame that shows it has been painted (an animation frame, then a
// message posted from it, which runs after that frame's rendering); with the
// Both, Disassembler or Monitor pane shown, until the frame after, which
// shows the pane. The programs (1,000 and 10,000 blocks) are opened as files
// through the open command, a different file each time. Measured: keys
// typed into the operand field of an STA in the middle, with the listing shown
// and with each pane: a digit typed over the address's last one (between two
// valid operands; the digit selected before, untimed, as a user selects it
// before typing over it), and, with the listing and with Both, the operand emptied and
// "$d020" typed into it a key at a time (through texts not yet an address); after
// each key the benchmark checks that the block's operand changed (and, where
// the key makes a valid operand or empties one, the assembled bytes too);
// insert, delete and move of a block and a paste of 500 blocks with nothing
// focused; and the opening itself. Beside each, in the same state of the
// page, the same keystroke in a plain text field laid over the page and holding
// the same text (for the keys that empty the operand and type it anew, one
// plain field that took the same keys before): what the engine alone costs to
// show an edit (selecting a field's text is itself costly for the engine). The CPU time is the page thread's
// (the web process's main thread) over the whole call, which waits a further
// 500 ms (an opening 2 s) so that the work the page puts after the frame
// counts too; the plain field's call waits as long, so the difference is the
// editor's own. Beside the CPU time, the page thread's minor page faults over
// the same call: the fresh memory the engine fills, mostly for the layers it
// paints anew, a count the machine's load hardly moves. And two figures of the
// page's own side: the time the action's call took until it returned (its
// script and any layout it forced, before the engine styles and paints the
// frame), and the DOM mutation records it made up to the frame (a count no
// load moves: rows renumbered, cards put in, attributes written).
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';
import { pageThread, cpuMs, minorFaults } from './bench-support.mjs';

process.env.QUORVEL_BIN ??= 'build/host/quorvel';
const sizes = (process.env.QUORVEL_BENCH_SIZES ?? '1000,10000').split(',').map(Number).filter((n) => n > 0);
const editsOnly = process.env.QUORVEL_BENCH_ONLY === 'edits';
const REPEATS = 7;
const OPENS = 4;
const EMPTIED = 3;

// A program of n blocks as the app saves it; `seed` makes each file's operands and names its own.
function programFile(n, seed) {
  const block = (id, mnemonic, fields) => ({ id, mnemonic, operand: '', rawOperand: '', addressingMode: 'implied',
    base: 'hex', validationError: '', category: 'Adatmozgas', ...fields });
  // the first BNE branches back to the label right after the ORG, so that the whole program assembles
  const program = [block('org', 'ORG', { isOrgMacro: true, orgAddress: '0801', category: 'Szerkezet' }),
    block(`s${seed}b0`, 'LABEL', { isLabel: true, labelName: `m${seed}_0`, category: 'Szerkezet' })];
  for (let i = 1; program.length < n; i++) {
    const id = `s${seed}b${i}`;
    const v = ((i + seed) & 255).toString(16);
    switch (i % 8) {
      case 0: program.push(block(id, 'LABEL', { isLabel: true, labelName: `m${seed}_${i}`, category: 'Szerkezet' })); break;
      case 1: program.push(block(id, 'LDA', { addressingMode: 'immediate', rawOperand: v, operand: `#$${v}` })); break;
      case 2: program.push(block(id, 'STA', { addressingMode: 'absolute', rawOperand: 'D020', operand: '$D020' })); break;
      case 3: program.push(block(id, 'COMMENT', { isComment: true, rawOperand: `part ${i}`, category: 'Szerkezet' })); break;
      case 4: program.push(block(id, 'BYTE', { isByteMacro: true, rawOperand: `${v},2,3,4`, category: 'Makrok' })); break;
      case 5: program.push(block(id, 'INX', { category: 'Regiszterek' })); break;
      case 6: program.push(block(id, 'BNE', { addressingMode: 'relative', rawOperand: `m${seed}_${i - 6}`,
        operand: `m${seed}_${i - 6}`, category: 'Ugrasok' })); break;
      default: program.push(block(id, 'LDX', { addressingMode: 'immediate', rawOperand: v, operand: `#$${v}` }));
    }
  }
  return JSON.stringify({ version: 1, app: 'c64-quorvel', program, ui: {}, d64: {} });
}

// The page's side: waits to the painted frame, the actions, and the plain field over the page.
const HELPERS = `const [done] = arguments;
Promise.all([import('./js/model/state.js'), import('./js/views/output-panes.js'), import('./js/editors/block-operations.js'),
  import('./js/asm/block-factory.js'), import('./js/model/catalogue.js'), import('./js/docs/program-file.js'), import('./js/docs/tabs.js'),
  import('./js/views/block-list.js'), import('./js/asm/prg.js')])
.then(([{ doc }, panes, ops, factory, cat, files, tabs, list, prg]) => {
  // resolves once 'frames' frames have been painted
  const painted = (frames) => new Promise((resolve) => {
    const step = (left) => requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => (left > 1 ? step(left - 1) : resolve());
      channel.port2.postMessage(0);
    });
    step(frames);
  });
  // the wall time to the painted frame, the time the action's call took until it returned (its own script and
  // any layout it forced) and the DOM mutation records it made up to the frame; the call ends 'rest' ms later, so
  // that its CPU time holds what follows the frame
  const timed = async (act, frames, rest = 500) => {
    let mutations = 0;
    const watch = new MutationObserver((records) => { mutations += records.length; });
    watch.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    const t0 = performance.now();
    const acted = act();
    const script = performance.now() - t0;
    await acted;
    await painted(frames);
    const ms = performance.now() - t0;
    mutations += watch.takeRecords().length;
    watch.disconnect();
    await new Promise((resolve) => setTimeout(resolve, rest));
    return { ms, script, mutations };
  };
  let moved = 0;
  let pasteAt = 0;
  // A key as a user types it into a field: 'next' puts the digit after the text's last one over it (between valid
  // operands: $D020, $D021, ...), 'empty' deletes the whole text, any other text is typed at the caret. A key that
  // replaces a selected text finds it selected before it is timed, as a user selects it (Shift+Left, Ctrl+A) before
  // typing over it: the selection is an action of its own. (Selecting a range of a field's text costs the engine
  // more the more of the page follows the field, which puts the field in the list far above a plain field at the
  // page's end: timed with the key, it counted against the operand field alone.)
  const DIGITS = '0123456789abcdef';
  const select = (field, key) => {
    if (key === 'empty') field.select();
    else if (key === 'next') {
      const last = field.value.length;
      field.setSelectionRange(Math.max(0, last - 1), last);
    }
  };
  const type = (field, key) => {
    if (key === 'empty') {
      document.execCommand('delete');
    } else if (key === 'next') {
      // (the plain field beside an action that shows no operand holds no text: a digit is typed into it)
      document.execCommand('insertText', false, DIGITS[(DIGITS.indexOf((field.value.at(-1) ?? '').toLowerCase()) + 1) % 16]);
    } else {
      document.execCommand('insertText', false, key);
    }
  };
  // the text a key replaces selected and painted, in a call of its own
  const selected = async (field, key) => {
    select(field, key);
    await painted(2);
    return true;
  };
  // what a key must change: the block's operand, and the assembled bytes
  const program = () => {
    const b = target();
    const built = prg.assembleProgramToPrg({ program: doc.program, userMacros: doc.userMacros });
    let sum = 0;
    for (const v of built.bytes ?? []) sum = (sum * 31 + v) >>> 0;
    return { block: JSON.stringify([b.rawOperand, b.operand, b.addressingMode, b.validationError]),
      bytes: built.ok ? built.bytes.length + ':' + sum : 'error: ' + JSON.stringify(built.errors ?? built).slice(0, 300) };
  };
  let before = null;
  // the operand's text before the last key armed for: the plain field beside that key starts from it
  let textBefore = null;
  // the caret at the field's end, where the keys are typed
  const caretAtEnd = (field) => field?.setSelectionRange(field.value.length, field.value.length);
  const middle = () => {
    let m = Math.floor(doc.program.length / 2);
    while (m + 2 < doc.program.length && [-1, 0, 1].some((j) => doc.program[m + j]?.isLabel)) m += 1;
    return m;
  };
  const target = () => doc.program.find((b, i) => i > doc.program.length / 2 && b.mnemonic === 'STA');
  const field = () => document.querySelector('.asm-block[data-block-id="' + target().id + '"] .block-operand');
  const nop = () => factory.createBlockFromMnemonic(cat.findCatalogueItem('NOP').item, { category: 'Rendszer' });
  window.__frames = {
    open: () => { tabs.markTabClean(); return timed(() => files.loadProjectFromFile(), 1, 2000); },
    blocks: () => doc.program.length,
    // the pane shown, the LDA in the middle selected and in view, its operand field focused
    async show(mode) {
      panes.setOutputMode(mode);
      doc.selectedBlockId = target().id;
      list.renderProgram();
      list.cardOfBlock(target().id).scrollIntoView({ block: 'center' });
      for (let n = 0; n < 60 && !field(); n++) await painted(1);
      field()?.focus();
      caretAtEnd(field());
      // the render's own work after its frame (listing rows, cards) is over before the first keystroke
      await painted(2);
      await new Promise((resolve) => setTimeout(resolve, 1000));
      return Boolean(field());
    },
    // the operand field focused again, after the plain field took the focus
    refocus: () => { field()?.focus(); caretAtEnd(field()); return painted(2); },
    // the program as it stands before a key, in a call of its own
    arm: () => { before = program(); textBefore = field()?.value ?? null; return true; },
    // after the key: whether the block's operand and the assembled bytes changed, and the field's text
    changed: () => { const now = program(); return { block: now.block !== before.block, bytes: now.bytes !== before.bytes, text: field()?.value, was: before.bytes, now: now.bytes }; },
    selectKey: (key) => selected(field(), key),
    key: (frames, key) => timed(() => type(field(), key), frames),
    // a plain field laid over the operand field (or the list when none is shown), focused, in a call of its own;
    // it holds the operand's text as it was before the key, so that its keystroke makes the same edit; with
    // 'kept', the one left by the last key is focused again, so that it has been through the same keys as the operand
    async place(kept) {
      const left = document.getElementById('bench-plain');
      if (kept && left) {
        textBefore = null;
        left.focus();
        caretAtEnd(left);
        await painted(2);
        return true;
      }
      left?.remove();
      const over = (field() ?? document.getElementById('program-list')).getBoundingClientRect();
      const plain = document.createElement('input');
      plain.value = textBefore ?? field()?.value ?? '';
      textBefore = null;
      Object.assign(plain.style, { position: 'fixed', left: over.left + 'px', top: over.top + 'px', width: Math.max(80, over.width) + 'px',
        height: Math.max(18, over.height) + 'px', zIndex: 5000 });
      document.body.append(plain);
      plain.focus();
      caretAtEnd(plain);
      plain.id = 'bench-plain';
      await painted(2);
      return true;
    },
    // the same keystroke in it; it goes again in the next call
    selectPlain: (key) => selected(document.getElementById('bench-plain'), key ?? 'next'),
    floor: (frames, rest, key) => timed(() => type(document.getElementById('bench-plain'), key ?? 'next'), frames, rest),
    unplace: () => { document.getElementById('bench-plain')?.remove(); return painted(2); },
    unfocus: () => { document.activeElement?.blur?.(); return painted(2); },
    insert: () => timed(() => ops.insertBlock(middle(), nop()), 1),
    remove: () => timed(() => ops.deleteBlock(middle()), 1),
    move: () => timed(() => ops.moveBlock(middle(), moved++ % 2 ? -1 : 1), 1),
    // the clipboard filled and the block in the middle selected, in a call of its own
    async preparePaste() {
      ops.setCopiedBlock(doc.program.slice(1, 501).map(ops.cloneBlock));
      pasteAt = middle();
      ops._setBlockSelection([doc.program[pasteAt].id], pasteAt);
      document.activeElement?.blur?.();
      await painted(2);
      await new Promise((resolve) => setTimeout(resolve, 500));
      return true;
    },
    paste: () => timed(() => ops._pasteCopiedBlocks(), 1),
    // the pasted blocks taken out again, not timed
    async unpaste() {
      doc.program.splice(pasteAt + 1, 500);
      list.renderProgram();
      await painted(3);
      return true;
    },
  };
  done(true);
}, (e) => done({ error: String(e) }));`;

const PANES = [['asm', 'listing'], ['both', 'Both'], ['disasm', 'Disassembler'], ['monitor', 'Monitor']];
const home = makeTestHome();
const files = [];
for (const n of sizes) for (let r = 0; r < OPENS; r++) files.push({ n, path: join(home.root, `program-${n}-${r}.json`), seed: files.length });
for (const f of files) writeFileSync(f.path, programFile(f.n, f.seed));
const script = join(home.root, 'dialogs.json');
writeFileSync(script, JSON.stringify(files.map((f) => ({ choose: f.path }))));

// action -> size -> { wall, cpu, faults, script, mutations, and each as floorWall, floorCpu ... for the plain field }
const rows = new Map();
const FIGURES = ['wall', 'cpu', 'faults', 'script', 'mutations'];
const note = (action, n, key, figures) => {
  if (!rows.has(action)) rows.set(action, new Map());
  const at = rows.get(action);
  const floorOf = (f) => `floor${f[0].toUpperCase()}${f.slice(1)}`;
  if (!at.has(n)) at.set(n, Object.fromEntries(FIGURES.flatMap((f) => [[f, []], [floorOf(f), []]])));
  for (const f of FIGURES) at.get(n)[key === 'floor' ? floorOf(f) : f].push(figures[f]);
};

const driver = await Driver.start({ env: home.env, extraEnv: { QUORVEL_TEST_DIALOGS: script } });
try {
  await driver.openReady();
  await driver.request('POST', driver.sessionPath('/timeouts'), { script: 900000 });
  const thread = pageThread(driver.proc.pid);
  if (!thread) console.log('the page thread was not found: CPU figures are NaN');
  if ((await driver.execAsync(HELPERS))?.error) throw new Error('the page modules did not load');
  // one page call, timed by the page to the frame and by the kernel for the page thread's CPU
  const measure = async (action, n, key, call) => {
    const f0 = minorFaults(thread);
    const c0 = cpuMs(thread);
    const got = await driver.execAsync(`const [done] = arguments; Promise.resolve().then(() => ${call}).then(done, (e) => done(String(e)));`);
    if (typeof got?.ms !== 'number') throw new Error(`${action}, ${n} blocks: ${JSON.stringify(got)}`);
    note(action, n, key, { wall: got.ms, cpu: cpuMs(thread) - c0, faults: minorFaults(thread) - f0, script: got.script, mutations: got.mutations });
  };
  // the plain field's keystroke, in the state the action left
  const floor = async (action, n, frames, rest = 500, key = 'next', kept = false) => {
    await driver.execAsync('const [kept, done] = arguments; window.__frames.place(kept).then(done);', [kept]);
    await driver.execAsync('const [key, done] = arguments; window.__frames.selectPlain(key).then(done);', [key]);
    await measure(action, n, 'floor', `window.__frames.floor(${frames}, ${rest}, ${JSON.stringify(key)})`);
    if (!kept) await driver.execAsync('const [done] = arguments; window.__frames.unplace().then(done);');
  };
  for (const n of sizes) {
    const action = 'open a program file';
    for (let r = 0; r < OPENS; r++) {
      await measure(action, n, 'action', 'window.__frames.open()');
      await floor(action, n, 1, 2000);
    }
    const blocks = await driver.exec('return window.__frames.blocks()');
    if (blocks !== n) throw new Error(`the program opened has ${blocks} blocks, not ${n}`);
    for (const [mode, name] of editsOnly ? [] : PANES) {
      if (!await driver.execAsync('const [mode, done] = arguments; window.__frames.show(mode).then(done);', [mode])) {
        throw new Error('the LDA card in the middle got no operand field');
      }
      const frames = mode === 'asm' ? 1 : 2;
      // a key timed in the operand field, then the same key in the plain field; each must change the program
      const typeKey = async (action, key, bytesToo, kept = false) => {
        await driver.exec('return window.__frames.arm()');
        await driver.execAsync('const [key, done] = arguments; window.__frames.selectKey(key).then(done);', [key]);
        await measure(action, n, 'action', `window.__frames.key(${frames}, ${JSON.stringify(key)})`);
        const changed = await driver.exec('return window.__frames.changed()');
        if (!changed.block || (bytesToo && !changed.bytes)) {
          throw new Error(`${action}, ${n} blocks: the key ${JSON.stringify(key)} left the ${changed.block ? 'bytes' : 'operand'} as they were (the field holds "${changed.text}"; bytes ${changed.was} / ${changed.now})`);
        }
        await floor(action, n, frames, 500, key, kept);
        await driver.execAsync('const [done] = arguments; window.__frames.refocus().then(done);');
      };
      for (let r = 0; r < REPEATS; r++) await typeKey(`key between valid operands, ${name}`, 'next', true);
      if (mode === 'asm' || mode === 'both') {
        // the operand emptied and typed anew, through texts that are not yet the address; the plain field
        // beside it is one field that takes the same keys (the engine's own cost of a key depends on the
        // field's past: typing into a field just emptied costs it far more than typing into a new empty one)
        for (let r = 0; r < EMPTIED; r++) {
          await typeKey(`key that empties an operand, ${name}`, 'empty', true, true);
          await typeKey(`key "$" into an empty operand, ${name}`, '$', false, true);
          for (const key of ['d', '0', '2', '0']) await typeKey(`keys "d020" after it, ${name}`, key, true, true);
          await driver.execAsync('const [done] = arguments; window.__frames.unplace().then(done);');
        }
      }
    }
    await driver.execAsync('const [mode, done] = arguments; window.__frames.show(mode).then(done);', ['asm']);
    await driver.execAsync('const [done] = arguments; window.__frames.unfocus().then(done);');
    for (const [op, name] of [['insert', 'insert a block'], ['remove', 'delete a block'], ['move', 'move a block'], ['paste', 'paste 500 blocks']]) {
      for (let r = 0; r < REPEATS; r++) {
        if (op === 'paste') await driver.execAsync('const [done] = arguments; window.__frames.preparePaste().then(done);');
        await measure(name, n, 'action', `window.__frames.${op}()`);
        if (op === 'paste') await driver.execAsync('const [done] = arguments; window.__frames.unpaste().then(done);');
        await floor(name, n, 1);
        await driver.execAsync('const [done] = arguments; window.__frames.unfocus().then(done);');
      }
    }
  }
} finally {
  await driver.stop();
  home.remove();
}

const sorted = (list) => list.slice().sort((a, b) => a - b);
const med = (list) => sorted(list)[list.length >> 1];
const pair = (list) => (list?.length ? `${med(list).toFixed(1)} / ${sorted(list).at(-1).toFixed(1)}` : '-');
const col = (text, w = 17) => String(text).padStart(w);
console.log(`\nms to the painted frame, median / worst of ${REPEATS} (opening: ${OPENS} files); the plain field's floor and the difference are medians`);
console.log(`load average while measured: ${(await import('node:fs')).readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
const head = ['action'.padEnd(44), ...sizes.map((n) => col(`${n} blocks`)), ...sizes.map((n) => col(`floor ${n}`)),
  ...sizes.map((n) => col(`diff ${n}`))];
for (const [part, wallKey, floorKey] of [['wall', 'wall', 'floorWall'], ['page-thread CPU', 'cpu', 'floorCpu'],
  ['page-thread minor page faults (4 KiB pages)', 'faults', 'floorFaults'],
  ['the action\'s call until it returned (its script and the layout it forced)', 'script', 'floorScript'],
  ['DOM mutation records to the painted frame (a count)', 'mutations', 'floorMutations']]) {
  console.log(`\n${part}\n${head.join('')}`);
  for (const [action, bySize] of rows) {
    const cell = (n, f) => (bySize.get(n) ? f(bySize.get(n)) : '-');
    console.log([action.padEnd(44), ...sizes.map((n) => col(cell(n, (s) => pair(s[wallKey])))),
      ...sizes.map((n) => col(cell(n, (s) => med(s[floorKey]).toFixed(1)))),
      ...sizes.map((n) => col(cell(n, (s) => (med(s[wallKey]) - med(s[floorKey])).toFixed(1))))].join(''));
  }
}
