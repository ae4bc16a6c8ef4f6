// The block views in the real window: a loaded program shows as cards with
// its regions, which fold and unfold; a card and its listing lines select
// each other; the listing follows an edit typed into a card; texts that look
// like markup stay text. The cases run in one app, each with a program of its own.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { makeTestHome, shareOneApp } from './webdriver.js';

const home = makeTestHome();
const app = shareOneApp(home);

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');
const EVIL = '<img src=x onerror=document.title="pwned"> "quoted" & more';

async function find(driver, css) {
  return driver.request('POST', driver.sessionPath('/element'), { using: 'css selector', value: css });
}
const twoFrames = 'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));';
async function type(driver, css, text) {
  const el = await find(driver, css);
  await driver.request('POST', driver.sessionPath(`/element/${el[ELEMENT]}/clear`), {});
  await driver.request('POST', driver.sessionPath(`/element/${el[ELEMENT]}/value`), { text });
}

// A script that puts the blocks written in `program` into the document as
// loading a file does, then renders it; its first argument is `evil`.
const loadWith = (program) => `const evil = arguments[0];
  const done = arguments[arguments.length - 1];
  Promise.all([import('./js/model/state.js'), import('./js/model/user-macros.js'), import('./js/shell/hooks.js')])
    .then(([{ doc }, { parseUserMacros }, { call }]) => {
      let n = 0;
      const b = (mnemonic, fields) => ({ id: 'blk-' + (++n), mnemonic, operand: '', rawOperand: '', addressingMode: 'implied',
        base: 'hex', validationError: '', category: 'Szerkezet', ...fields });
      doc.program = [${program}];
      doc.userMacros = new Map();
      parseUserMacros();
      call('renderProgram');
      done(true);
    }, (e) => done('import failed: ' + e));`;

const LOAD = loadWith(`
        b('ORG', { isOrgMacro: true, orgAddress: '0801' }),
        b('COMMENT', { isComment: true, rawOperand: evil }),
        b('REGION', { isRegionMacro: true, regionName: evil }),
        b('LDA', { addressingMode: 'immediate', rawOperand: '00', operand: '#$00', category: 'Adatmozgas' }),
        b('STA', { addressingMode: 'absolute', rawOperand: 'D020', operand: '$D020', category: 'Adatmozgas' }),
        b('ENDREGION', { isEndRegionMacro: true }),
        b('LABEL', { isLabel: true, labelName: 'main', inlineComment: evil }),
        b('RTS', { category: 'Ugrasok' }),
`);

const cardCount = 'return document.querySelectorAll("#program-list .asm-block").length';
const highlighted = 'return [...document.querySelectorAll("#asm-output .asm-line-highlight")].map((e) => e.textContent)';
const selectedCards = 'return [...document.querySelectorAll(".asm-block--selected")].map((e) => e.dataset.blockId)';

test('cards, regions, selection both ways and a live edit in the real window', async () => {
  const { driver } = app;
  mkdirSync(artifacts, { recursive: true });
  assert.equal(await driver.execAsync(LOAD, [EVIL]), true);
  await driver.execAsync(twoFrames);

  // every block as a card; the region's cards inside its wrapper
  assert.equal(await driver.exec(cardCount), 8);
  assert.deepEqual(await driver.exec('return [...document.querySelectorAll(".region-wrapper > .asm-block")].map((e) => e.dataset.index)'), ['3', '4']);
  // the listing's origin is where the program file puts the code: behind the BASIC start line
  assert.match(await driver.exec('return [...document.querySelectorAll("#asm-output .asm-rows > *")].map((e) => e.textContent).join("\\n")'), /^001 \| \* = \$080D\n/);

  // markup-looking text stays text everywhere
  assert.equal(await driver.exec('return document.querySelectorAll("img[src=x], #program-list img, #asm-output img, #memory-map img").length'), 0);
  assert.notEqual(await driver.exec('return document.title'), 'pwned');
  assert.equal(await driver.exec('return document.querySelector(".asm-block[data-index=\\"1\\"] .collapsed-operand").textContent'), `; ${EVIL}`);
  assert.equal(await driver.exec('return document.querySelector(".asm-block[data-index=\\"6\\"] .block-inline-comment").textContent'), `; ${EVIL}`);
  const listing = await driver.exec('return [...document.querySelectorAll("#asm-output .asm-rows > *")].map((e) => e.textContent).join("\\n")');
  assert.ok(listing.includes(`002 | ; ${EVIL}`));
  assert.ok(listing.includes(`003 | ; region ${EVIL}`));
  assert.equal(await driver.exec('return document.querySelector(".asm-block[data-index=\\"2\\"] .block-operand").value'), EVIL);

  // the region folds and unfolds
  await driver.click('.asm-block[data-index="2"] .collapse-toggle');
  assert.equal(await driver.exec(cardCount), 5);
  assert.equal(await driver.exec('return document.querySelector(".region-wrapper")'), null);
  await driver.click('.asm-block[data-index="2"] .collapse-toggle');
  assert.equal(await driver.exec(cardCount), 8);

  // a card selects its listing lines, a listing line its card
  await driver.click('.asm-block[data-index="7"] .block-description');
  assert.deepEqual(await driver.exec(selectedCards), ['blk-8']);
  assert.deepEqual(await driver.exec(highlighted), ['008 |     RTS']);
  // a click on the listing selects the block of the line under the pointer
  // (the listing fills the panel's height, so the line clicked is the middle one of the text)
  const centre = await driver.exec(`const lines = [...document.querySelectorAll('#asm-output .asm-rows > span')];
    return lines[Math.floor(lines.length / 2)].textContent`);
  await driver.click('#asm-output .asm-rows > span:nth-child(' + (Math.floor((await driver.exec('return document.querySelectorAll("#asm-output .asm-rows > span").length')) / 2) + 1) + ')');
  assert.deepEqual(await driver.exec(highlighted), [centre]);
  const [mnemonic] = await driver.exec('return [...document.querySelectorAll(".asm-block--selected .block-mnemonic")].map((e) => e.textContent)');
  assert.ok(centre.includes(mnemonic === 'LABEL' ? 'main:' : mnemonic), `${centre} selects ${mnemonic}`);
  assert.notDeepEqual(await driver.exec(selectedCards), ['blk-8']);

  // the listing follows an edit typed into a card
  await type(driver, '.asm-block[data-index="3"] .block-operand', '0f');
  assert.ok((await driver.exec('return [...document.querySelectorAll("#asm-output .asm-rows > *")].map((e) => e.textContent).join("\\n")')).includes('004 |     LDA #$0F'));
  assert.equal(await driver.exec('return document.querySelector(".asm-block[data-index=\\"3\\"] .collapsed-operand").textContent'), '#$0F');
  await driver.execAsync(twoFrames);
  writeFileSync(join(artifacts, 'views-program.png'), await driver.screenshot());
  assert.deepEqual(driver.consoleErrors(), []);
});

// The listing draws the rows around its view: a scroll of a few rows keeps the
// rows drawn as they stand, a far scroll draws the rows of the new view.
const ROWS_SHOWN = `const p = document.getElementById('asm-output');
  const nodes = [...p.querySelectorAll('.asm-rows > span')];
  const numbers = nodes.map((n) => parseInt(n.textContent, 10));
  // the same nodes in the same order with the same numbers: nothing drawn anew
  const was = window.__drawnRows;
  const kept = Boolean(was) && nodes.length === was.nodes.length && nodes.every((n, i) => n === was.nodes[i] && numbers[i] === was.numbers[i]);
  window.__drawnRows = { nodes, numbers };
  const line = parseFloat(getComputedStyle(p).lineHeight);
  return { kept, first: numbers[0], last: numbers.at(-1), consecutive: numbers.every((n, i) => n === numbers[0] + i),
    top: Math.floor(p.scrollTop / line) + 1, bottom: Math.ceil((p.scrollTop + p.clientHeight) / line) };`;
const scrollListing = (rows) => `const done = arguments[arguments.length - 1];
  const p = document.getElementById('asm-output');
  p.scrollTop += ${rows} * parseFloat(getComputedStyle(p).lineHeight);
  requestAnimationFrame(() => requestAnimationFrame(() => done(true)));`;

test('the listing keeps its rows through a short scroll and draws the rows of a far one', async () => {
  const { driver } = app;
  mkdirSync(artifacts, { recursive: true });
  await driver.execAsync(loadWith(`b('ORG', { isOrgMacro: true, orgAddress: '0801' }),
    ...Array.from({ length: 600 }, (_, i) => b(i % 2 ? 'INX' : 'INY', { category: 'Regiszterek' }))`), ['']);
  const covers = (r) => r.consecutive && r.first <= r.top && r.last >= r.bottom;
  for (const [rows, kept] of [[200, false], [3, true], [-2, true], [300, false], [-250, false]]) {
    await driver.execAsync(scrollListing(rows));
    const shown = await driver.exec(ROWS_SHOWN);
    assert.ok(covers(shown), `${rows}: ${JSON.stringify(shown)}`);
    assert.equal(shown.kept, kept, `${rows}: ${JSON.stringify(shown)}`);
  }
  writeFileSync(join(artifacts, 'views-listing-scroll.png'), await driver.screenshot());
});

// A card jumped to far down a long list stays where it was put while the cards
// around it are drawn; scrolled up to with the wheel, the card under the pointer
// moves as far as the wheel turns, however tall the cards drawn above it are.
const JUMP = `const [id, done] = arguments;
  import('./js/views/block-list.js').then(({ cardOfBlock }) => {
    cardOfBlock(id).scrollIntoView({ block: 'center' });
    done(true);
  });`;
const topOf = (id) => `const list = document.getElementById('program-list');
  const card = document.querySelector('[data-block-id="${id}"]');
  return Math.round(card.getBoundingClientRect().top - list.getBoundingClientRect().top);`;
// the card at the middle of the list (the middle may fall in the gap between two cards)
const MIDDLE_CARD = `const box = document.getElementById('program-list').getBoundingClientRect();
  for (const dy of [0, -12, 12]) {
    const card = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2 + dy)?.closest('.asm-block');
    if (card) return card.dataset.blockId;
  }
  return null;`;
const LIST_MIDDLE = `const box = document.getElementById('program-list').getBoundingClientRect();
  return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];`;

test('a far card of a 10,000-block program stays in place while the cards above it are drawn, jumped to or scrolled up to with the wheel', async () => {
  const { driver } = app;
  mkdirSync(artifacts, { recursive: true });
  // cards of several heights: operands, comments, labels
  const kinds = [
    ['LDA', { addressingMode: 'immediate', rawOperand: '01', operand: '#$01' }],
    ['STA', { addressingMode: 'absolute', rawOperand: 'D020', operand: '$D020' }],
    ['COMMENT', { isComment: true, rawOperand: 'a note' }],
    ['INX', {}],
    ['LABEL', { isLabel: true, labelName: 'here', inlineComment: 'start' }],
  ];
  const blocks = [['ORG', { isOrgMacro: true, orgAddress: '0801' }]];
  for (let i = 1; i < 10000; i++) {
    const [mnemonic, fields] = kinds[i % kinds.length];
    blocks.push([mnemonic, mnemonic === 'LABEL' ? { ...fields, labelName: `here${i}` } : fields]);
  }
  await driver.loadProgram(blocks);
  assert.equal(await driver.exec('return document.querySelectorAll("#program-list .card-run[data-lazy]").length > 0'), true);

  const target = 'blk-8001';
  assert.equal(await driver.execAsync(JUMP, [target]), true);
  const put = await driver.exec(topOf(target));
  for (let k = 0; k < 10; k++) await driver.nextFrames();
  const after = await driver.exec(topOf(target));
  writeFileSync(join(artifacts, 'views-far-card.png'), await driver.screenshot());
  assert.ok(Math.abs(after - put) <= 4, `the card jumped to stood at ${put} px and moved to ${after} px`);

  // from the end of the list, the wheel turned up step by step through runs not drawn yet
  await driver.exec('const list = document.getElementById("program-list"); list.scrollTop = list.scrollHeight; return true;');
  for (let k = 0; k < 5; k++) await driver.nextFrames();
  const [x, y] = await driver.exec(LIST_MIDDLE);
  const STEP = 600;
  const moves = [];
  for (let k = 0; k < 16; k++) {
    const id = await driver.exec(MIDDLE_CARD);
    assert.ok(id, `a card stands at the middle of the list before step ${k + 1}`);
    const before = await driver.exec(topOf(id));
    await driver.request('POST', driver.sessionPath('/actions'), {
      actions: [{ type: 'wheel', id: 'wheel', actions: [{ type: 'scroll', origin: 'viewport', x, y, deltaX: 0, deltaY: -STEP }] }],
    });
    await driver.request('DELETE', driver.sessionPath('/actions'));
    await driver.nextFrames();
    moves.push((await driver.exec(topOf(id))) - before);
  }
  writeFileSync(join(artifacts, 'views-wheel-up.png'), await driver.screenshot());
  const off = moves.map((m, k) => [k + 1, m]).filter(([, m]) => Math.abs(m - STEP) > 2);
  assert.deepEqual(off, [], `each step moves the card under the pointer by ${STEP} px: [step, px] ${JSON.stringify(off)}`);
  assert.deepEqual(driver.consoleErrors(), []);
});

// A SID tune is loaded where the program file puts it: the memory map counts
// it as used, and code over it is an overlap the badge and the map report.
const LOAD_SID = loadWith(`
        b('ORG', { isOrgMacro: true, orgAddress: '0801' }),
        b('SID', { isSidMacro: true, sidFile: 'tune.sid', sidFileName: 'tune.sid', sidTitle: '', sidAuthor: '', sidLoadAddress: 0x1000,
          sidInitAddress: 0x1000, sidPlayAddress: 0x1003, sidCustomAddress: '', sidBytes: [0x4C, 0x06, 0x10, 0x4C, 0x07, 0x10, 0x60, 0x60] }),
        b('RTS', { category: 'Ugrasok' }),
        b('ORG', { isOrgMacro: true, orgAddress: '1004' }),
        b('NOP', { category: 'Rendszer' }),
`);

test('a SID tune is memory in use in the memory map, and code over it an overlap', async () => {
  const { driver } = app;
  mkdirSync(artifacts, { recursive: true });
  assert.equal(await driver.execAsync(LOAD_SID, []), true);
  await driver.execAsync(twoFrames);
  await driver.exec('document.getElementById("global-memory-details").open = true; return true');
  await driver.execAsync(twoFrames);
  assert.equal(await driver.exec('const e = document.getElementById("memory-overlap-badge"); return e.hidden ? "" : e.textContent'), '⚠ 1 overlap found');
  assert.deepEqual(await driver.exec('return [...document.querySelectorAll(".memory-overlap-item")].map((e) => e.textContent)'),
    ['$1004–$1004\u00a0(1\u00a0byte)Code $1004–$1004 ↔ SID "tune.sid" -> $1000']);
  const used = await driver.exec('return [...document.querySelectorAll("#memory-map .memory-used")].map((e) => e.textContent).join("\\n")');
  assert.match(used, /\$1000 - \$1007/);
  writeFileSync(join(artifacts, 'views-memory-sid.png'), await driver.screenshot());
  assert.deepEqual(driver.consoleErrors(), []);
});
