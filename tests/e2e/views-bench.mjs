// Benchmark of the block views in the real window (not a test: prints figures).
// Run: xvfb-run -a node tests/e2e/views-bench.mjs   (QUORVEL_BIN defaults to build/host/quorvel)
// For generated programs of 250, 1,000 and 3,000 blocks it prints the time of a
// structural render (whole list, listing, memory map, with the browser's
// layout), of one keystroke in an operand field (card texts and listing), and
// the page's element count after 1 and after 20 renders (equal: no leak).
import { Driver, makeTestHome } from './webdriver.js';

process.env.QUORVEL_BIN ??= 'build/host/quorvel';

const BENCH = `const [n, done] = arguments;
Promise.all([import('./js/model/state.js'), import('./js/model/user-macros.js'), import('./js/views/block-list.js')])
  .then(([{ doc }, { parseUserMacros }, { renderProgram }]) => {
    let id = 0;
    const b = (mnemonic, fields) => ({ id: 'b' + (++id), mnemonic, operand: '', rawOperand: '', addressingMode: 'implied',
      base: 'hex', validationError: '', category: 'Adatmozgas', ...fields });
    const kinds = [
      (i) => b('LDA', { addressingMode: 'immediate', rawOperand: (i & 255).toString(16), operand: '#$' + (i & 255).toString(16) }),
      (i) => b('STA', { addressingMode: 'absolute', rawOperand: 'D020', operand: '$D020' }),
      (i) => b('LABEL', { isLabel: true, labelName: 'l' + i, category: 'Szerkezet' }),
      (i) => b('COMMENT', { isComment: true, rawOperand: 'step ' + i, category: 'Szerkezet' }),
      (i) => b('BYTE', { isByteMacro: true, rawOperand: '1,2,3,4,5,6,7,8,9', category: 'Makrok' }),
      (i) => b('INX', { category: 'Regiszterek' }),
      (i) => b('BNE', { addressingMode: 'relative', rawOperand: 'l' + (i - 4), operand: 'l' + (i - 4), category: 'Ugrasok' }),
      (i) => b('DATA', { isDataMacro: true, rawOperand: '1,2,3', dataAddress: 'C' + (i % 0x1000).toString(16).padStart(3, '0'), category: 'Makrok' }),
    ];
    const blocks = [b('ORG', { isOrgMacro: true, orgAddress: '0801', category: 'Szerkezet' })];
    for (let i = 1; blocks.length < n; i++) {
      if (i % 50 === 1) blocks.push(b('REGION', { isRegionMacro: true, regionName: 'r' + i, category: 'Szerkezet' }));
      else if (i % 50 === 0) blocks.push(b('ENDREGION', { isEndRegionMacro: true, category: 'Szerkezet' }));
      else blocks.push(kinds[i % kinds.length](i));
    }
    doc.program = blocks;
    doc.userMacros = new Map();
    parseUserMacros();
    const median = (a) => a.sort((x, y) => x - y)[a.length >> 1];
    const nodes = () => document.getElementsByTagName('*').length;
    renderProgram();
    document.body.offsetHeight;
    const nodes1 = nodes();
    const renders = [];
    for (let k = 0; k < 19; k++) {
      const t0 = performance.now();
      renderProgram();
      document.body.offsetHeight;
      renders.push(performance.now() - t0);
    }
    const nodes20 = nodes();
    // a keystroke in the operand field of a block in the middle, which is selected
    const target = blocks.find((x, i) => i > n / 2 && x.mnemonic === 'LDA');
    doc.selectedBlockId = target.id;
    renderProgram();
    const input = document.querySelector('.asm-block[data-block-id="' + target.id + '"] .block-operand');
    const keys = [];
    for (let k = 0; k < 21; k++) {
      input.value = (k & 15).toString(16) + '1';
      const t0 = performance.now();
      input.dispatchEvent(new Event('input', { bubbles: true }));
      document.body.offsetHeight;
      keys.push(performance.now() - t0);
    }
    done({ render: median(renders), key: median(keys), nodes1, nodes20, lines: document.querySelectorAll('#asm-output > span').length });
  }, (e) => done({ error: String(e) }));`;

const home = makeTestHome();
const driver = await Driver.start({ env: home.env });
try {
  await driver.navigate();
  await driver.waitFor('return document.documentElement.dataset.started === "true"');
  console.log('blocks  listing lines  structural render  keystroke refresh  elements after 1 / 20 renders');
  for (const n of [250, 1000, 3000]) {
    const r = await driver.execAsync(BENCH, [n]);
    if (r.error) throw new Error(r.error);
    console.log(`${String(n).padStart(6)}  ${String(r.lines).padStart(13)}  ${r.render.toFixed(1).padStart(14)} ms  ${r.key.toFixed(2).padStart(14)} ms  ${r.nodes1} / ${r.nodes20}`);
  }
} finally {
  await driver.stop();
  home.remove();
}
