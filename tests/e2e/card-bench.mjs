// Benchmark of the macro and file cards in the real window (not a test: prints figures).
// Run: xvfb-run -a node tests/e2e/card-bench.mjs   (QUORVEL_BIN defaults to build/host/quorvel)
// For generated programs of 1,000 and 10,000 blocks, half of them macros
// whose cards offer CONST names, it prints the time of a structural render
// (whole list, listing, memory map, with the browser's layout) and of one
// keystroke in a macro card's CONST field, then the same keystroke with a
// 64 KiB INCBIN in the program, and after 1 and after 20 renders, each opening a
// CONST dropdown, the number of dropdown elements and the listeners added to
// the document and the window less those removed (both constant: nothing left
// behind). The page's clock ticks
// in whole milliseconds, so batches are timed and divided.
import { Driver, makeTestHome } from './webdriver.js';
import { generatorHeader, GENERATOR_END, RENDERS, BIG_INCBIN } from './bench-support.mjs';

process.env.QUORVEL_BIN ??= 'build/host/quorvel';

// counts listeners added to the document and the window, less those removed
const LISTENERS = `if (!window.__listeners) {
  window.__listeners = 0;
  const add = EventTarget.prototype.addEventListener;
  const remove = EventTarget.prototype.removeEventListener;
  const counted = (t) => t === document || t === window;
  EventTarget.prototype.addEventListener = function (...a) { if (counted(this)) window.__listeners++; return add.apply(this, a); };
  EventTarget.prototype.removeEventListener = function (...a) { if (counted(this)) window.__listeners--; return remove.apply(this, a); };
}
return true;`;

const BENCH = `${generatorHeader('Makrok')}
    const macros = [
      (i) => b('SPRITE_POS', { isSpritePosMacro: true, spriteNum: String(i & 7), spriteX: 'XPOS', spriteY: '100' }),
      (i) => b('MEMSET', { isMemSetMacro: true, memsetDst: '0400', memsetValue: 'FILLV', memsetSize: '03E8' }),
      (i) => b('SET_BORDER', { isSetBorderMacro: true, colorValue: String(i & 15), rawOperand: String(i & 15) }),
      (i) => b('DELAY', { isDelayMacro: true, delayFrames: '2' }),
      (i) => b('JOYSTICK', { isJoystickMacro: true, joyPort: '2', joySpriteNum: '0' }),
      (i) => b('MEMCPY', { isMemCpyMacro: true, memcpySrc: 'C000', memcpyDst: '0400', memcpySize: '0100' }),
    ];
    const plain = [
      (i) => b('LDA', { addressingMode: 'immediate', rawOperand: (i & 255).toString(16), operand: '#$' + (i & 255).toString(16), category: 'Adatmozgas' }),
      (i) => b('STA', { addressingMode: 'absolute', rawOperand: 'D020', operand: '$D020', category: 'Adatmozgas' }),
      (i) => b('INX', { category: 'Regiszterek' }),
    ];
    const blocks = [b('ORG', { isOrgMacro: true, orgAddress: '0801', category: 'Szerkezet' }),
      b('CONST', { isConstMacro: true, constName: 'XPOS', rawOperand: '0080' }), b('CONST', { isConstMacro: true, constName: 'FILLV', rawOperand: '0020' })];
    for (let i = 1; blocks.length < n; i++) blocks.push(i % 2 ? macros[(i >> 1) % macros.length](i) : plain[(i >> 1) % plain.length](i));
    takeProgram(blocks);
    window.__bench = { blocks, renderProgram, doc };
    done({});
${GENERATOR_END}`;

// Brings the SPRITE_POS card in the middle into view (its editor is built when near) and selects it.
const TARGET = `const done = arguments[0];
  const { blocks, renderProgram, doc } = window.__bench;
  const target = blocks.find((x, i) => i > blocks.length / 2 && x.isSpritePosMacro);
  doc.selectedBlockId = target.id;
  renderProgram();
  document.querySelector('.asm-block[data-block-id="' + target.id + '"]').scrollIntoView({ block: 'center' });
  window.__bench.target = target.id;
  requestAnimationFrame(() => requestAnimationFrame(() => done(Boolean(document.querySelector('.asm-block[data-block-id="' + target.id + '"] .sprite-x')))));`;

// k keystrokes in the target's X field: ms per keystroke.
const KEYS = `const [k] = arguments;
  const input = document.querySelector('.asm-block[data-block-id="' + window.__bench.target + '"] .sprite-x');
  const t0 = performance.now();
  for (let i = 0; i < k; i++) {
    input.value = String(100 + (i & 63));
    input.dispatchEvent(new Event('input', { bubbles: true }));
    document.body.offsetHeight;
  }
  return (performance.now() - t0) / k;`;

// k renders, each followed by focusing a CONST field once its card's editor is built (which opens its
// dropdown): the dropdowns and listeners then.
const LEAKS = `const [k, done] = arguments;
  const { renderProgram } = window.__bench;
  const frames = (f) => requestAnimationFrame(() => requestAnimationFrame(f));
  let left = k;
  const step = () => {
    renderProgram();
    const scrolled = document.getElementById('program-list').scrollTop;
    document.querySelector('.asm-block[data-block-id="' + window.__bench.target + '"]').scrollIntoView({ block: 'center' });
    window.__bench.scrollKept = scrolled === document.getElementById('program-list').scrollTop;
    frames(() => {
      const f = document.querySelector('.asm-block[data-block-id="' + window.__bench.target + '"] .sprite-x');
      if (f) { f.blur(); f.focus(); }
      if (--left > 0) step();
      else done({ kept: window.__bench.scrollKept, dropdowns: document.querySelectorAll('.label-picker-dropdown').length, listeners: window.__listeners,
        open: document.querySelectorAll('.label-picker-dropdown:not([hidden])').length });
    });
  };
  step();`;

const INCBIN_ON = `const { blocks } = window.__bench;
  blocks.splice(3, 0, ${BIG_INCBIN});
  return true;`;

const home = makeTestHome();
const driver = await Driver.start({ env: home.env });
const rows = new Map();
try {
  await driver.navigate();
  await driver.waitFor('return document.documentElement.dataset.started === "true"');
  await driver.exec(LISTENERS);
  console.log('blocks  structural render  CONST-field keystroke  with a 64 KiB INCBIN  dropdowns after 1 / 20 renders  document+window listeners after 1 / 20');
  for (const n of [1000, 10000]) {
    try {
      const set = await driver.execAsync(BENCH, [n]);
      if (set.error) throw new Error(set.error);
      const render = await driver.exec(RENDERS, [n > 5000 ? 3 : 10]);
      if (!await driver.execAsync(TARGET)) throw new Error('the card editor was not built');
      const k = n > 5000 ? 10 : 40;
      const key = await driver.exec(KEYS, [k]);
      const first = await driver.execAsync(LEAKS, [1]);
      let last = first;
      for (let done = 1; done < 20; done += n > 5000 ? 2 : 19) last = await driver.execAsync(LEAKS, [Math.min(n > 5000 ? 2 : 19, 20 - done)]);
      const leaks = { first, last };
      await driver.exec(INCBIN_ON);
      if (!await driver.execAsync(TARGET)) throw new Error('the card editor was not built');
      const big = await driver.exec(KEYS, [k]);
      rows.set(n, { render, key, big });
      console.log(`${String(n).padStart(6)}  ${render.toFixed(1).padStart(14)} ms  ${key.toFixed(2).padStart(18)} ms  ${big.toFixed(2).padStart(17)} ms  `
        + `${String(leaks.first.dropdowns).padStart(17)} / ${leaks.last.dropdowns} (open ${leaks.first.open} / ${leaks.last.open}, scroll kept ${leaks.last.kept})  ${String(leaks.first.listeners).padStart(28)} / ${leaks.last.listeners}`);
    } catch (e) {
      console.log(`${String(n).padStart(6)}  not measured: ${String(e.cause?.code ?? e.message).slice(0, 120)}`);
      break;
    }
  }
  const [small, large] = [rows.get(1000), rows.get(10000)];
  if (small && large) {
    console.log(` ratio  ${`${(large.render / small.render).toFixed(1)}x`.padStart(17)}  ${`${(large.key / small.key).toFixed(1)}x`.padStart(21)}  `
      + `${`${(large.big / small.big).toFixed(1)}x`.padStart(20)}`);
  }
} finally {
  await driver.stop();
  home.remove();
}
