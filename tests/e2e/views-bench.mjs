// Benchmark of the block views in the real window (not a test: prints figures).
// Run: xvfb-run -a node tests/e2e/views-bench.mjs [--ops | --keys | --split]   (QUORVEL_BIN defaults to build/host/quorvel)
// For generated programs of 1,000 and 10,000 blocks, every card with its
// editor, it prints the time of a structural render (whole list, listing,
// memory map, with the browser's layout) and the page's element and
// name-dropdown counts after 1 and after 20 renders (equal: no leak). Then a
// keystroke in an operand field with each panel shown (listing, Both,
// Disassembler, Monitor), timed to the frame that shows it: card texts,
// listing, memory map, the panes shown and the undo step the keystroke
// takes; with Both and Disassembler a structural render, opening the build
// information, one minimap draw and a keystroke with a 64 KiB INCBIN in the
// program; last the list operations.
// Each keystroke and list operation is also followed to the painted frames
// (the frame that shows it and the one after, where the panes and the work
// the page puts after a frame are drawn), beside the same keystroke in a
// plain input laid over the same page: the engine's floor, and the difference.
// The page's clock ticks in whole milliseconds, so batches are timed and
// divided; each figure is the min and median of several rounds, the wall
// time beside the CPU time of the page's thread (the web process's main
// thread) over the same round.
import { Driver, makeTestHome } from './webdriver.js';
import { generatorHeader, GENERATOR_END, RENDERS, BIG_INCBIN, pageThread, cpuMs } from './bench-support.mjs';

process.env.QUORVEL_BIN ??= 'build/host/quorvel';
// QUORVEL_BENCH_SIZES=1000 measures one size only
const sizes = (process.env.QUORVEL_BENCH_SIZES ?? '1000,10000').split(',').map(Number).filter((n) => n > 0);

const BENCH = `${generatorHeader('Adatmozgas', ['./js/views/listing.js'])}
    const [listing] = more;
    const kinds = [
      (i) => b('LDA', { addressingMode: 'immediate', rawOperand: (i & 255).toString(16), operand: '#$' + (i & 255).toString(16) }),
      (i) => b('STA', { addressingMode: 'absolute', rawOperand: 'D020', operand: '$D020' }),
      (i) => b('LABEL', { isLabel: true, labelName: 'l' + i, category: 'Szerkezet' }),
      (i) => b('COMMENT', { isComment: true, rawOperand: 'step ' + i, category: 'Szerkezet' }),
      (i) => b('BYTE', { isByteMacro: true, rawOperand: '1,2,3,4,5,6,7,8,9', category: 'Makrok' }),
      (i) => b('INX', { category: 'Regiszterek' }),
      (i) => b('BNE', { addressingMode: 'relative', rawOperand: 'l' + (i - 4), operand: 'l' + (i - 4), category: 'Ugrasok' }),
      (i) => b('DATA', { isDataMacro: true, rawOperand: '1,2,3', dataAddress: 'C' + (i % 0x1000).toString(16).padStart(3, '0'), category: 'Makrok' }),
      (i) => b('CONST', { isConstMacro: true, constName: 'K' + i, rawOperand: '0001', category: 'Makrok' }),
      (i) => b('VAR', { isVarMacro: true, varName: 'v' + i, varSize: 1, category: 'Makrok' }),
      (i) => b('LOOP', { isLoopMacro: true, loopReg: 'X', loopCount: '0A', loopLabel: 'lp' + i, category: 'Makrok' }),
      (i) => b('NEXT', { isNextMacro: true, nextLabel: 'lp' + (i - 1), nextReg: 'X', category: 'Makrok' }),
    ];
    const blocks = [b('ORG', { isOrgMacro: true, orgAddress: '0801', category: 'Szerkezet' })];
    for (let i = 1; blocks.length < n; i++) {
      if (i % 50 === 1) blocks.push(b('REGION', { isRegionMacro: true, regionName: 'r' + i, category: 'Szerkezet' }));
      else if (i % 50 === 0) blocks.push(b('ENDREGION', { isEndRegionMacro: true, category: 'Szerkezet' }));
      else blocks.push(kinds[i % kinds.length](i));
    }
    takeProgram(blocks);
    window.__bench = { blocks, renderProgram, doc, listing, renders: 1 };
    // the list is painted, as a user sees it before the next action, and the cards near the view are filled
    requestAnimationFrame(() => requestAnimationFrame(() => { window.__bench.first = counts(); done({}); }));
${GENERATOR_END}`;

// The element, listener and dropdown counts of the page: the listeners added
// from now on are counted on targets still in the page (or not elements).
const COUNTS = `if (!window.__listeners) {
    const live = window.__listeners = new Map();
    const add = EventTarget.prototype.addEventListener;
    const remove = EventTarget.prototype.removeEventListener;
    const keyOf = (type, fn, options) => type + '|' + Boolean(typeof options === 'object' ? options?.capture : options);
    EventTarget.prototype.addEventListener = function addCounted(type, fn, options) {
      if (fn) {
        let set = live.get(this);
        if (!set) live.set(this, (set = new Map()));
        let fns = set.get(keyOf(type, fn, options));
        if (!fns) set.set(keyOf(type, fn, options), (fns = new Set()));
        fns.add(fn);
      }
      return add.call(this, type, fn, options);
    };
    EventTarget.prototype.removeEventListener = function removeCounted(type, fn, options) {
      live.get(this)?.get(keyOf(type, fn, options))?.delete(fn);
      return remove.call(this, type, fn, options);
    };
  }
  window.counts = () => {
    let listeners = 0;
    for (const [target, set] of window.__listeners) {
      if (target instanceof Node && !target.isConnected) continue;
      for (const fns of set.values()) listeners += fns.size;
    }
    return { nodes: document.getElementsByTagName('*').length, listeners,
      dropdowns: document.querySelectorAll('.label-picker-dropdown').length };
  };`;

// An LDA in the middle is selected and scrolled into view; done once its card has its parts.
const SHOW = `const [done] = arguments;
  const { blocks, renderProgram, doc } = window.__bench;
  const target = blocks.find((x, i) => i > blocks.length / 2 && x.mnemonic === 'LDA');
  doc.selectedBlockId = target.id;
  renderProgram();
  // a card far from view is made when asked for, as a jump to it does
  import('./js/views/block-list.js').then(({ cardOfBlock }) => {
    cardOfBlock(target.id).scrollIntoView({ block: 'center' });
    const ready = () => document.querySelector('.asm-block[data-block-id="' + target.id + '"] .block-operand');
    const wait = (n) => (ready() || !n ? done(Boolean(ready())) : requestAnimationFrame(() => wait(n - 1)));
    requestAnimationFrame(() => wait(60));
  });`;

// The page's side of the timed batches: each call runs one batch and answers
// its wall time per action; the Node side reads the page thread's CPU time
// around the call. The operand field of an LDA in the middle is typed into.
const HELPERS = `window.__views = (() => {
  const { blocks, renderProgram, doc } = window.__bench;
  const mods = {};
  const target = () => blocks.find((x, i) => i > blocks.length / 2 && x.mnemonic === 'LDA');
  const field = () => document.querySelector('.asm-block[data-block-id="' + target().id + '"] .block-operand');
  let typed = 0;
  const floorInput = () => {
    let input = document.getElementById('bench-floor');
    if (!input) {
      input = document.createElement('input');
      input.id = 'bench-floor';
      input.style.cssText = 'position: fixed; left: 40%; top: 40%; width: 12em; z-index: 100000';
      document.body.append(input);
    }
    return input;
  };
  return {
    load: () => Promise.all([import('./js/shell/hooks.js'), import('./js/views/output-panes.js'), import('./js/editors/block-operations.js'),
      import('./js/asm/block-factory.js'), import('./js/model/catalogue.js'), import('./js/docs/history.js')])
      .then(([hooks, panes, ops, factory, cat, history]) => Object.assign(mods, { hooks, panes, ops, factory, cat, history })),
    // the panel shown, the LDA selected; the minimap on as a user has it
    prepare(mode) {
      mods.panes.setOutputMode(mode);
      if (!document.getElementById('program-panel').classList.contains('block-show-minimap')) document.getElementById('block-minimap-btn').click();
      doc.selectedBlockId = target().id;
      renderProgram();
      return Boolean(field());
    },
    // k keystrokes, each to the frame that shows it: card, listing, memory map and the panes shown drawn,
    // the undo step each keystroke takes (a task of its own, before the frame), the page laid out
    async keys(k) {
      const input = field();
      const t0 = performance.now();
      for (let i = 0; i < k; i++) {
        input.value = ((typed++) & 15).toString(16) + '1';
        input.dispatchEvent(new Event('input', { bubbles: true }));
        await null;
        mods.history._historyFlush();
        mods.panes.flushOutputPanes();
        document.body.offsetHeight;
      }
      return (performance.now() - t0) / k;
    },
    // where a keystroke's time goes, ms per key: the listing's refresh alone, the input event
    // without the browser's layout, the undo step alone, and the whole keystroke to layout
    async split(k) {
      const input = field();
      const b = target();
      const batch = async (step) => {
        const t0 = performance.now();
        for (let i = 0; i < k; i++) await step((typed++) & 15);
        return (performance.now() - t0) / k;
      };
      const listing = await batch(async (v) => {
        Object.assign(b, { rawOperand: v.toString(16) + '1', operand: '#$' + v.toString(16) + '1' });
        window.__bench.listing.noteBlockEdited(b);
        window.__bench.listing.renderAsmOutput(true);
      });
      const event = await batch(async (v) => {
        input.value = v.toString(16) + '1';
        input.dispatchEvent(new Event('input', { bubbles: true }));
        await null;
      });
      mods.history._historyFlush();
      document.body.offsetHeight;
      let history = 0;
      const whole = await batch(async (v) => {
        input.value = v.toString(16) + '1';
        input.dispatchEvent(new Event('input', { bubbles: true }));
        await null;
        const t0 = performance.now();
        mods.history._historyFlush();
        history += performance.now() - t0;
        document.body.offsetHeight;
      });
      return { listing, event, history: history / k, whole };
    },
    // k keystrokes, each followed to the painted frames: a timer set in the next frame's callback runs
    // after that frame's style, layout and paint (the card and the listing shown), and one set in the
    // frame after that also waits for the work the page put after the first frame (the panes drawn).
    // With plain, a bare input laid over the same page takes the keystrokes: the engine's floor.
    // Answers wall ms per key to each of the two frames.
    async toFrames(k, plain) {
      const input = plain ? floorInput() : field();
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      let first = 0;
      let second = 0;
      for (let i = 0; i < k; i++) {
        const t0 = performance.now();
        input.value = ((typed++) & 15).toString(16) + '1';
        input.dispatchEvent(new Event('input', { bubbles: true }));
        await frame();
        first += performance.now() - t0;
        await frame();
        second += performance.now() - t0;
      }
      return { first: first / k, second: second / k };
    },
    lines(mode) {
      const pane = document.getElementById(mode === 'disasm' ? 'disasm-output' : mode === 'asm' ? 'asm-output' : 'monitor-output');
      const text = mode === 'asm' ? window.__bench.listing.getAsmDisplayText() : mods.panes.panelText(pane);
      return text.split('\\n').length + ' (' + pane.querySelectorAll(mode === 'asm' ? '.asm-rows > span' : '.output-line').length + ' drawn)';
    },
  };
})();
return window.__views.load().then(() => true);`;

// The block list operations, each a batch of k with the browser's layout:
// insert, delete and move in the middle (of a block with no REGION or
// ENDREGION beside it), a card dragged by its handle (press to the rendered
// drop; the drag counts as -1 when no drop happened), pointer moves while a
// drag is active, and a paste of 500 blocks (one per call, the first cards in
// view and the list painted; the pasted ones are taken out again by a call
// not timed), beside a plain structural render of the same list.
const OP = `const [name, k] = arguments;
  const [hooks, ops, factory, cat] = window.__opsMods;
  const { doc } = window.__bench;
  const list = document.getElementById('program-list');
  const nop = () => factory.createBlockFromMnemonic(cat.findCatalogueItem('NOP').item, { category: 'Rendszer' });
  const edge = (b) => b?.isRegionMacro || b?.isEndRegionMacro;
  const mid = () => {
    let m = Math.floor(doc.program.length / 2);
    while (m + 2 < doc.program.length && [-1, 0, 1].some((j) => edge(doc.program[m + j]))) m += 1;
    return m;
  };
  const ev = (type, x, y) => new PointerEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y, button: 0,
    pointerId: 1, isPrimary: true, pointerType: 'mouse' });
  const press = (cardIndex) => {
    const cards = list.querySelectorAll('.asm-block');
    const r = cards[cardIndex].querySelector('.drag-handle').getBoundingClientRect();
    const x = r.left + r.width / 2;
    const y = r.top + r.height / 2;
    cards[cardIndex].querySelector('.drag-handle').dispatchEvent(ev('pointerdown', x, y));
    document.dispatchEvent(ev('pointermove', x, y + 8));
    return { x, y, cards };
  };
  const act = {
    render: () => window.__bench.renderProgram(),
    insert: () => ops.insertBlock(mid(), nop()),
    remove: () => ops.deleteBlock(mid()),
    move: (i) => ops.moveBlock(mid(), i % 2 ? -1 : 1),
    drag: () => {
      const dragged = doc.program[2];
      const { x, cards } = press(2);
      const to = cards[6].getBoundingClientRect().top + 2;
      document.dispatchEvent(ev('pointermove', x, to));
      document.dispatchEvent(ev('pointerup', x, to));
      if (doc.program[2] === dragged) window.__dragFailed = true;
    },
    paste: () => ops._pasteCopiedBlocks(),
  };
  if (name === 'drag' || name === 'paste' || name === 'pointer') list.scrollTop = 0;
  if (name === 'paste') {
    ops.setCopiedBlock(doc.program.slice(1, 501).map(ops.cloneBlock));
    const at = mid();
    ops._setBlockSelection([doc.program[at].id], at);
    window.__pasted = at + 1;
  }
  const settle = () => document.body.offsetHeight;
  if (name === 'pointer') {
    const l = list.getBoundingClientRect();
    const { x } = press(2);
    const t0 = performance.now();
    for (let i = 0; i < k; i++) { document.dispatchEvent(ev('pointermove', x, i % 2 ? l.top + 40 : l.bottom - 40)); settle(); }
    const ms = (performance.now() - t0) / k;
    document.dispatchEvent(ev('pointercancel', x, 0));
    return ms;
  }
  if (arguments[2] === 'frames') {
    // each action followed to the frame after the one that shows it (see toFrames)
    const done = arguments[3];
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    (async () => {
      const t0 = performance.now();
      for (let i = 0; i < k; i++) {
        act[name](i);
        await frame();
        await frame();
      }
      done((performance.now() - t0) / k);
    })();
    return undefined;
  }
  const t0 = performance.now();
  for (let i = 0; i < k; i++) {
    act[name](i);
    settle();
  }
  return (performance.now() - t0) / k;`;

// The pasted blocks taken out again, the list painted (not timed).
const UNPASTE = `const [done] = arguments;
  const { doc, renderProgram } = window.__bench;
  doc.program.splice(window.__pasted, 500);
  renderProgram();
  requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(() => done(true))));`;

const LOAD_OPS = `const [done] = arguments;
  Promise.all([import('./js/shell/hooks.js'), import('./js/editors/block-operations.js'), import('./js/asm/block-factory.js'), import('./js/model/catalogue.js')])
    .then((m) => { window.__opsMods = m; done(true); }, (e) => done({ error: String(e) }));`;

// Output views: structural render, build information and minimap draw in `mode`, minimap on.
const OUTPUT = `const [mode, k] = arguments;
  const { renderProgram } = window.__bench;
  return import('./js/shell/hooks.js').then(({ call }) => {
    const once = (n, f) => { const t0 = performance.now(); for (let i = 0; i < n; i++) { f(i); document.body.offsetHeight; } return (performance.now() - t0) / n; };
    // the median of three batches: one batch on a loaded machine may catch another program's burst
    const batch = (n, f) => [once(n, f), once(n, f), once(n, f)].sort((a, b) => a - b)[1];
    const render = batch(Math.max(1, k >> 3), () => renderProgram());
    const info = batch(Math.max(1, k >> 3), () => { document.getElementById('build-info-btn').click(); document.getElementById('build-info-close').click(); });
    const minimap = batch(k, () => call('_blockDrawMinimap'));
    return { render, info, minimap, lines: window.__views.lines(mode) };
  });`;

// A 64 KiB INCBIN joins the program (or leaves it again).
const INCBIN = `const [on] = arguments;
  const { blocks, renderProgram } = window.__bench;
  if (on) blocks.splice(1, 0, ${BIG_INCBIN});
  else blocks.splice(1, 1);
  renderProgram();
  return true;`;


/**
 * `rounds` batches of `k` actions, each one call (`run(k)` answers wall ms per
 * action): {wall, cpu} lists in ms per action, the CPU time of the page
 * thread over the whole call divided by k. `between` runs untimed after each.
 */
async function rounds(file, n, k, run, between = null) {
  const wall = [];
  const cpu = [];
  for (let r = 0; r < n; r++) {
    const c0 = cpuMs(file);
    wall.push(await run(k));
    cpu.push((cpuMs(file) - c0) / k);
    if (between) await between();
  }
  return { wall, cpu };
}
const sorted = (list) => list.slice().sort((a, b) => a - b);
const minMed = (list) => `${sorted(list)[0].toFixed(2)} / ${sorted(list)[list.length >> 1].toFixed(2)}`;
/** "wall min / median ms, CPU min / median ms" */
const figure = ({ wall, cpu }) => `wall ${minMed(wall)} ms, CPU ${minMed(cpu)} ms`;
const median = (list) => sorted(list)[list.length >> 1];

// --ops: the list operations alone, --keys: the keystrokes alone (shorter runs)
const onlyOps = process.argv.includes('--ops');
const onlyKeys = process.argv.includes('--keys');
// --split: where a keystroke's and an insert's time goes, listing shown
const onlySplit = process.argv.includes('--split');
const ROUNDS = 5;
const home = makeTestHome();
const driver = await Driver.start({ env: home.env });
try {
  // the splash covers the window at first: a drag would find it under the pointer
  await driver.openReady();
  const thread = pageThread(driver.proc.pid);
  if (!thread) console.log('the page thread was not found: CPU figures are NaN');
  console.log(`min / median of ${ROUNDS} rounds, per action; CPU: the page thread's time over the round`);
  const opsBySize = new Map();
  for (const n of sizes) {
    try {
      await driver.exec(COUNTS);
      const set = await driver.execAsync(BENCH, [n]);
      if (set.error) throw new Error(set.error);
      const big = n > 5000;
      if (!onlyOps) {
        // each call stays inside the driver's time limit: 10,000 blocks render in seconds
        const chunk = big ? 3 : 19;
        if (onlyKeys || onlySplit) console.log(`\n${n} blocks:`);
        else {
          const render = await driver.exec(RENDERS, [chunk]);
          while (await driver.exec('return window.__bench.renders') < 20) {
            await driver.exec(RENDERS, [Math.min(chunk, 20 - await driver.exec('return window.__bench.renders'))]);
          }
          const first = await driver.exec('return window.__bench.first');
          // the last render painted and its cards near the view filled, as after the first
          await driver.execAsync('const [done] = arguments; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));');
          const last = await driver.exec('return counts()');
          console.log(`\n${n} blocks: structural render ${render.toFixed(1)} ms; after 1 / 20 renders: elements ${first.nodes} / ${last.nodes}, `
            + `listeners ${first.listeners} / ${last.listeners}, dropdowns ${first.dropdowns} / ${last.dropdowns}`);
        }
        if (!await driver.execAsync(SHOW)) throw new Error('the LDA card in the middle got no operand field');
        await driver.exec(HELPERS);
        // a field keystroke to the frame that shows it, in each panel (the panes drawn included)
        const k = big ? 8 : 20;
        if (onlySplit) {
          await driver.exec('return window.__views.prepare("asm")');
          const runs = [];
          for (let r = 0; r < ROUNDS; r++) runs.push(await driver.execAsync('const [k, done] = arguments; window.__views.split(k).then(done);', [k]));
          const part = (name) => minMed(runs.map((x) => x[name]));
          console.log(`  keystroke, listing shown, wall ms per key: listing refresh ${part('listing')}, input event ${part('event')}, `
            + `undo step ${part('history')}, to layout ${part('whole')}`);
          const insert = [];
          for (let r = 0; r < ROUNDS; r++) {
            insert.push(await driver.exec(`const { doc, listing } = window.__bench;
              const m = Math.floor(doc.program.length / 2) + 3;
              const t0 = performance.now();
              doc.program.splice(m, 0, { id: 'split' + Math.random(), mnemonic: 'NOP', operand: '', rawOperand: '', addressingMode: 'implied', base: 'hex', validationError: '', category: 'Rendszer' });
              listing.renderAsmOutput(true);
              const t1 = performance.now();
              doc.program.splice(m, 1);
              listing.renderAsmOutput(true);
              return [t1 - t0, performance.now() - t1];`));
          }
          console.log(`  listing refresh alone after an insert ${minMed(insert.map((x) => x[0]))} ms, after a delete ${minMed(insert.map((x) => x[1]))} ms`);
          continue;
        }
        for (const mode of ['asm', 'both', 'disasm', 'monitor']) {
          if (!await driver.exec('return window.__views.prepare(arguments[0])', [mode])) throw new Error('no operand field');
          await driver.execAsync('const [k, done] = arguments; window.__views.keys(k).then(done);', [4]);
          const keys = await rounds(thread, ROUNDS, k, (kk) => driver.execAsync('const [k, done] = arguments; window.__views.keys(k).then(done);', [kk]));
          const lines = await driver.exec('return window.__views.lines(arguments[0])', [mode]);
          console.log(`  keystroke, ${mode.padEnd(7)} shown: ${figure(keys)}   (${lines})`);
          // the same keystroke followed to the painted frames, beside a plain input over the same page
          const painted = {};
          for (const plain of [false, true]) {
            const split = { first: [], second: [] };
            const timed = await rounds(thread, ROUNDS, k, async (kk) => {
              const r = await driver.execAsync('const [k, plain, done] = arguments; window.__views.toFrames(k, plain).then(done);', [kk, plain]);
              split.first.push(r.first);
              split.second.push(r.second);
              return r.second;
            });
            painted[plain ? 'floor' : 'field'] = { ...timed, split };
          }
          const { field: f, floor: p } = painted;
          console.log(`    to the painted frames: field ${minMed(f.split.first)} / after ${minMed(f.split.second)} ms wall, CPU ${minMed(f.cpu)} ms; `
            + `plain input ${minMed(p.split.first)} / after ${minMed(p.split.second)} ms wall, CPU ${minMed(p.cpu)} ms; `
            + `difference CPU ${(median(f.cpu) - median(p.cpu)).toFixed(2)} ms`);
        }
        for (const mode of onlyKeys ? [] : ['both', 'disasm']) {
          await driver.exec('return window.__views.prepare(arguments[0])', [mode]);
          const o = await driver.exec(OUTPUT, [mode, big ? 4 : 20]);
          await driver.exec(INCBIN, [true]);
          await driver.exec('return window.__views.prepare(arguments[0])', [mode]);
          const withBig = await rounds(thread, 3, big ? 4 : 10, (kk) => driver.execAsync('const [k, done] = arguments; window.__views.keys(k).then(done);', [kk]));
          await driver.exec(INCBIN, [false]);
          console.log(`  ${mode} shown: structural render ${o.render.toFixed(1)} ms, build info ${o.info.toFixed(1)} ms, minimap draw ${o.minimap.toFixed(2)} ms, `
            + `keystroke with a 64 KiB INCBIN ${figure(withBig)}`);
        }
        await driver.exec('return window.__views.prepare("asm")');
      }
      if (onlyKeys || onlySplit) continue;
      const loaded = await driver.execAsync(LOAD_OPS);
      if (loaded?.error) throw new Error(loaded.error);
      const k = big ? 2 : 5;
      const op = (name, kk) => (count) => driver.exec(OP, [name, count ?? kk]);
      const ops = {};
      for (const name of ['render', 'insert', 'remove', 'move', 'drag']) ops[name] = await rounds(thread, ROUNDS, k, op(name, k));
      if (await driver.exec('return Boolean(window.__dragFailed)')) ops.drag = null;
      ops.pointer = await rounds(thread, ROUNDS, 100, op('pointer', 100));
      const frames = () => driver.execAsync('const [done] = arguments; requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(() => done(true))));');
      await frames();
      ops.paste = await rounds(thread, ROUNDS, 1, op('paste', 1), () => driver.execAsync(UNPASTE));
      opsBySize.set(n, ops);
      // the same operations followed to the painted frames (nothing focused), beside the plain input's floor
      await driver.exec('document.activeElement?.blur(); return true');
      const toFrames = (name, kk) => (count) => driver.execAsync(OP, [name, count ?? kk, 'frames']);
      const painted = {};
      for (const name of ['insert', 'remove', 'move', 'drag']) painted[name] = await rounds(thread, ROUNDS, k, toFrames(name, k));
      await frames();
      painted.paste = await rounds(thread, ROUNDS, 1, toFrames('paste', 1), () => driver.execAsync(UNPASTE));
      await driver.exec(HELPERS);
      const floor = await rounds(thread, ROUNDS, k, async (kk) => (await driver.execAsync('const [k, done] = arguments; window.__views.toFrames(k, true).then(done);', [kk])).second);
      console.log(`\n${n} blocks, to the frame after the one that shows the change (wall / CPU ms, min / median):`);
      for (const [name, r] of Object.entries(painted)) {
        console.log(`  ${name.padEnd(8)} ${figure(r)}   difference to the plain input CPU ${(median(r.cpu) - median(floor.cpu)).toFixed(2)} ms`);
      }
      console.log(`  plain input ${figure(floor)}`);
    } catch (e) {
      // a size whose calls outlast the driver's limit is reported, not measured
      console.log(`${String(n).padStart(6)}  not measured: ${String(e.cause?.code ?? e.message).slice(0, 120)}`);
      break;
    }
  }
  // the list operations, and how they grow from 1,000 to 10,000 blocks (medians)
  const names = ['render', 'insert', 'remove', 'move', 'drag', 'pointer', 'paste'];
  const heads = ['render', 'insert', 'delete', 'move', 'drag and drop', 'pointer move', 'paste 500'];
  const col = (text) => String(text).padStart(18);
  if (opsBySize.size) console.log(`\nblocks  ${heads.map(col).join('')}  (ms per action, min / median of ${ROUNDS} rounds)`);
  for (const [n, ops] of opsBySize) {
    const cell = (name, part) => (ops[name] ? minMed(ops[name][part]) : 'no drop');
    console.log(`${String(n).padStart(6)}  ${names.map((name) => col(cell(name, 'wall'))).join('')}  wall`);
    console.log(`${''.padStart(6)}  ${names.map((name) => col(cell(name, 'cpu'))).join('')}  CPU`);
    console.log(`${''.padStart(6)}  ${names.map((name) => col(ops[name] ? `${(median(ops[name].wall) / median(ops.render.wall)).toFixed(2)}x` : '')).join('')}  x the render`);
  }
  const [small, large] = [opsBySize.get(1000), opsBySize.get(10000)];
  if (small && large) {
    console.log(`growth  ${names.map((name) => col(small[name] && large[name] ? `${(median(large[name].wall) / median(small[name].wall)).toFixed(1)}x` : '')).join('')}`);
  }
} finally {
  await driver.stop();
  home.remove();
}
