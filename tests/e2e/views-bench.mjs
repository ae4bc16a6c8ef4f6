// Benchmark of the block views in the real window (not a test: prints figures).
// Run: xvfb-run -a node tests/e2e/views-bench.mjs [--ops]   (QUORVEL_BIN defaults to build/host/quorvel)
// For generated programs of 1,000 and 10,000 blocks, every card with its
// editor, it prints the time of a structural render (whole list, listing,
// memory map, with the browser's layout), of one keystroke in an operand field
// (card texts and listing), and the page's element and name-dropdown counts
// after 1 and after 20 renders (equal: no leak). Then, with the output panel
// on Both and on Disassembler and the block minimap on, a keystroke's refresh
// (listing; the monitor and disassembly are drawn after the keystroke's frame,
// timed apart), a structural render, opening the build
// information, one minimap draw, and a keystroke with a 64 KiB INCBIN in the
// program. The page's clock ticks in whole milliseconds, so batches are timed
// and divided.
import { Driver, makeTestHome } from './webdriver.js';
import { generatorHeader, GENERATOR_END, RENDERS, BIG_INCBIN } from './bench-support.mjs';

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
    window.__bench = { blocks, renderProgram, doc, listing, renders: 1, nodes1: counts().nodes, dropdowns1: counts().dropdowns };
    // the list is painted, as a user sees it before the next action
    requestAnimationFrame(() => requestAnimationFrame(() => done({})));
${GENERATOR_END}`;

// The element and dropdown counts of the page.
const COUNTS = `window.counts = () => ({ nodes: document.getElementsByTagName('*').length,
  dropdowns: document.querySelectorAll('.label-picker-dropdown').length });`;

// An LDA in the middle is selected and scrolled into view; done once its card has its parts.
const SHOW = `const [done] = arguments;
  const { blocks, renderProgram, doc } = window.__bench;
  const target = blocks.find((x, i) => i > blocks.length / 2 && x.mnemonic === 'LDA');
  doc.selectedBlockId = target.id;
  renderProgram();
  document.querySelector('.asm-block[data-block-id="' + target.id + '"]').scrollIntoView({ block: 'center' });
  const ready = () => document.querySelector('.asm-block[data-block-id="' + target.id + '"] .block-operand');
  const wait = (n) => (ready() || !n ? done(Boolean(ready())) : requestAnimationFrame(() => wait(n - 1)));
  requestAnimationFrame(() => wait(60));`;

// 40 keystrokes in the operand field of that LDA: ms per keystroke.
const KEYS = `const { blocks, renderProgram, doc } = window.__bench;
  const target = blocks.find((x, i) => i > blocks.length / 2 && x.mnemonic === 'LDA');
  doc.selectedBlockId = target.id;
  renderProgram();
  const input = document.querySelector('.asm-block[data-block-id="' + target.id + '"] .block-operand');
  const t0 = performance.now();
  for (let k = 0; k < 40; k++) {
    input.value = (k & 15).toString(16) + '1';
    input.dispatchEvent(new Event('input', { bubbles: true }));
    document.body.offsetHeight;
  }
  // the listing draws the rows in view only
  const lines = window.__bench.listing.getAsmDisplayText().split('\\n').length;
  return { key: (performance.now() - t0) / 40, lines: lines + ' (' + document.querySelectorAll('#asm-output > span').length + ' drawn)' };`;

// The block list operations, each timed with the browser's layout: insert,
// delete and move in the middle (of a block with no REGION or ENDREGION
// beside it), a card dragged by its handle (press to the rendered drop; -1
// when no drop happened), one pointer move while a drag is active, and a
// paste of 500 blocks (the median of five), beside a plain structural
// render of the same list. ms per operation.
const OPS = `const [k, moves, done] = arguments;
Promise.all([import('./js/editors/block-operations.js'), import('./js/asm/block-factory.js'), import('./js/model/catalogue.js')])
  .then(([ops, factory, cat]) => {
    const { doc } = window.__bench;
    const list = document.getElementById('program-list');
    const nop = () => factory.createBlockFromMnemonic(cat.findCatalogueItem('NOP').item, { category: 'Rendszer' });
    const settle = () => document.body.offsetHeight;
    const time = (n, fn) => {
      const t0 = performance.now();
      for (let i = 0; i < n; i++) {
        fn(i);
        settle();
      }
      return (performance.now() - t0) / n;
    };
    // a block in the middle with no REGION or ENDREGION beside it (a change to the region structure renders the whole list)
    const edge = (b) => b?.isRegionMacro || b?.isEndRegionMacro;
    const mid = () => {
      let m = Math.floor(doc.program.length / 2);
      while (m + 2 < doc.program.length && [-1, 0, 1].some((k) => edge(doc.program[m + k]))) m += 1;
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
    const out = {};
    // the reference: a structural render of the same list, timed the same way
    out.render = time(k, () => window.__bench.renderProgram());
    out.insert = time(k, () => ops.insertBlock(mid(), nop()));
    out.remove = time(k, () => ops.deleteBlock(mid()));
    out.move = time(k, (i) => ops.moveBlock(mid(), i % 2 ? -1 : 1));
    // the first cards in view (the keystroke figures scrolled the list to the middle)
    list.scrollTop = 0;
    const dragged = doc.program[2];
    out.drag = time(k, () => {
      const { x, cards } = press(2);
      const to = cards[6].getBoundingClientRect().top + 2;
      document.dispatchEvent(ev('pointermove', x, to));
      document.dispatchEvent(ev('pointerup', x, to));
    });
    // each drop moved the pressed block on: one that never dropped is not timed
    if (doc.program[2] === dragged) out.drag = -1;
    const l = list.getBoundingClientRect();
    const { x } = press(2);
    const t0 = performance.now();
    for (let i = 0; i < moves; i++) document.dispatchEvent(ev('pointermove', x, i % 2 ? l.top + 40 : l.bottom - 40));
    out.pointer = (performance.now() - t0) / moves;
    document.dispatchEvent(ev('pointercancel', x, 0));
    // a paste of 500 blocks in the middle, the first cards in view and the list painted: the median of
    // five, each on the same 1,000 blocks (the pasted ones are taken out again between them, untimed)
    ops.setCopiedBlock(doc.program.slice(1, 501).map(ops.cloneBlock));
    const frames = (n, then) => (n ? requestAnimationFrame(() => frames(n - 1, then)) : then());
    const pastes = [];
    const pasteOnce = () => {
      list.scrollTop = 0;
      const at = mid();
      ops._setBlockSelection([doc.program[at].id], at);
      pastes.push(time(1, () => ops._pasteCopiedBlocks()));
      if (pastes.length === 5) {
        out.paste = pastes.sort((a, b) => a - b)[2];
        done(out);
        return;
      }
      doc.program.splice(at + 1, 500);
      window.__bench.renderProgram();
      frames(3, pasteOnce);
    };
    frames(3, pasteOnce);
  }, (e) => done({ error: String(e) }));`;
// Output views: ms per keystroke, structural render, build information and minimap draw in `mode`, minimap on.
const OUTPUT = `const [mode, k] = arguments;
  const { blocks, renderProgram, doc } = window.__bench;
  return Promise.all([import('./js/shell/hooks.js'), import('./js/views/output-panes.js')]).then(([{ call }, { flushOutputPanes, panelText }]) => {
    call('setOutputMode', mode);
    if (!document.getElementById('program-panel').classList.contains('block-show-minimap')) document.getElementById('block-minimap-btn').click();
    const target = blocks.find((x, i) => i > blocks.length / 2 && x.mnemonic === 'LDA');
    doc.selectedBlockId = target.id;
    renderProgram();
    const input = document.querySelector('.asm-block[data-block-id="' + target.id + '"] .block-operand');
    const once = (n, f) => { const t0 = performance.now(); for (let i = 0; i < n; i++) { f(i); document.body.offsetHeight; } return (performance.now() - t0) / n; };
    // the median of three batches: one batch on a loaded machine may catch another program's burst
    const batch = (n, f) => [once(n, f), once(n, f), once(n, f)].sort((a, b) => a - b)[1];
    const key = batch(k, (i) => { input.value = (i & 15).toString(16) + '1'; input.dispatchEvent(new Event('input', { bubbles: true })); });
    // the panes are drawn after the keystroke's frame: that drawing, timed on its own
    const panes = batch(k, (i) => { input.value = (i & 15).toString(16) + '3'; input.dispatchEvent(new Event('input', { bubbles: true })); flushOutputPanes(); }) - key;
    const render = batch(Math.max(1, k >> 3), () => renderProgram());
    const info = batch(Math.max(1, k >> 3), () => { document.getElementById('build-info-btn').click(); document.getElementById('build-info-close').click(); });
    const minimap = batch(k, () => call('_blockDrawMinimap'));
    const pane = document.getElementById(mode === 'disasm' ? 'disasm-output' : 'monitor-output');
    const lines = panelText(pane).split('\\n').length + ' (' + pane.querySelectorAll('.output-line').length + ' drawn)';
    return { key, panes, render, info, minimap, lines };
  });`;

// A 64 KiB INCBIN joins the program: ms per keystroke in `mode`.
const INCBIN = `const [mode, k] = arguments;
  const { blocks, renderProgram, doc } = window.__bench;
  return Promise.all([import('./js/shell/hooks.js'), import('./js/views/output-panes.js')]).then(([{ call }, { flushOutputPanes }]) => {
    blocks.splice(1, 0, ${BIG_INCBIN});
    call('setOutputMode', mode);
    renderProgram();
    const input = document.querySelector('.asm-block[data-block-id="' + doc.selectedBlockId + '"] .block-operand');
    const batch = (flush) => {
      const t0 = performance.now();
      for (let i = 0; i < k; i++) {
        input.value = (i & 15).toString(16) + '2';
        input.dispatchEvent(new Event('input', { bubbles: true }));
        if (flush) flushOutputPanes();
        document.body.offsetHeight;
      }
      return (performance.now() - t0) / k;
    };
    const median = (flush) => [batch(flush), batch(flush), batch(flush)].sort((a, b) => a - b)[1];
    const key = median(false);
    const panes = median(true) - key;
    blocks.splice(1, 1);
    return { key, panes };
  });`;

// --ops: the list operations alone (a shorter run)
const onlyOps = process.argv.includes('--ops');
const home = makeTestHome();
const driver = await Driver.start({ env: home.env });
try {
  // the splash covers the window at first: a drag would find it under the pointer
  await driver.openReady();
  const opsBySize = new Map();
  if (!onlyOps) console.log('blocks          listing lines  structural render  keystroke refresh  elements after 1 / 20 renders  dropdowns after 1 / 20');
  for (const n of sizes) {
    try {
      await driver.exec(COUNTS);
      const set = await driver.execAsync(BENCH, [n]);
      if (set.error) throw new Error(set.error);
      if (onlyOps) {
        const ops = await driver.execAsync(OPS, [n > 5000 ? 2 : 5, 200]);
        if (ops.error) throw new Error(ops.error);
        opsBySize.set(n, ops);
        continue;
      }
      // each call stays inside the driver's time limit: 10,000 blocks render in seconds
      const chunk = n > 5000 ? 3 : 19;
      const render = await driver.exec(RENDERS, [chunk]);
      while (await driver.exec('return window.__bench.renders') < 20) {
        await driver.exec(RENDERS, [Math.min(chunk, 20 - await driver.exec('return window.__bench.renders'))]);
      }
      const first = await driver.exec('return [window.__bench.nodes1, window.__bench.dropdowns1]');
      const last = await driver.exec('return counts()');
      if (!await driver.execAsync(SHOW)) throw new Error('the LDA card in the middle got no operand field');
      const { key, lines } = await driver.exec(KEYS);
      console.log(`${String(n).padStart(6)}  ${String(lines).padStart(21)}  ${render.toFixed(1).padStart(14)} ms  ${key.toFixed(2).padStart(14)} ms  ${first[0]} / ${last.nodes}  ${first[1]} / ${last.dropdowns}`);
      const ops = await driver.execAsync(OPS, [n > 5000 ? 2 : 5, 200]);
      if (ops.error) throw new Error(ops.error);
      opsBySize.set(n, ops);
      const k = n > 5000 ? 4 : 20;
      for (const mode of ['both', 'disasm']) {
        // the list operations moved the LDA: it comes into view again
        if (!await driver.execAsync(SHOW)) throw new Error('the LDA card in the middle got no operand field');
        const o = await driver.exec(OUTPUT, [mode, k]);
        const big = await driver.exec(INCBIN, [mode, k]);
        console.log(`        ${mode.padEnd(7)} panel lines ${o.lines}: keystroke ${o.key.toFixed(2)} ms, panes drawn after it ${o.panes.toFixed(2)} ms, structural render ${o.render.toFixed(1)} ms, `
          + `build info ${o.info.toFixed(1)} ms, minimap draw ${o.minimap.toFixed(2)} ms, keystroke with a 64 KiB INCBIN ${big.key.toFixed(2)} ms `
          + `(panes drawn after it ${big.panes.toFixed(2)} ms)`);
      }
      await driver.exec("return import('./js/shell/hooks.js').then(({ call }) => call('setOutputMode', 'asm'))");
    } catch (e) {
      // a size whose calls outlast the driver's limit is reported, not measured
      console.log(`${String(n).padStart(6)}  not measured: ${String(e.cause?.code ?? e.message).slice(0, 120)}`);
      break;
    }
  }
  // the list operations, and how they grow from 1,000 to 10,000 blocks
  // each operation also as a ratio to the plain render measured beside it
  const names = ['render', 'insert', 'remove', 'move', 'drag', 'pointer', 'paste'];
  const heads = ['render', 'insert', 'delete', 'move', 'drag and drop', 'pointer move', 'paste 500'];
  const col = (text) => String(text).padStart(15);
  console.log(`\nblocks  ${heads.map(col).join('')}  (ms; x the render)`);
  for (const [n, ops] of opsBySize) {
    console.log(`${String(n).padStart(6)}  ${names.map((k) => col(ops[k].toFixed(2))).join('')}`);
    console.log(`${''.padStart(6)}  ${names.map((k) => col(`${(ops[k] / ops.render).toFixed(2)}x`)).join('')}`);
  }
  const [small, large] = [opsBySize.get(1000), opsBySize.get(10000)];
  if (small && large) console.log(`growth  ${names.map((k) => col(`${(large[k] / small[k]).toFixed(1)}x`)).join('')}`);
} finally {
  await driver.stop();
  home.remove();
}
