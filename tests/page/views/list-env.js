// Set-up and helpers of the block list's tests, shared by their files: a
// fresh page with the block views wired before each test, selectors of its
// document, the blocks and regions the lists are made of, the watcher of
// cards near the view reported by hand, and the table of structural changes
// that a list changed in place must show as a whole render shows it.
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { openBlockPage, setProgram } from './views-env.js';
import { doc } from '../../../page/js/model/state.js';
import { renderProgram, cardOfBlock } from '../../../page/js/views/block-list.js';
import { getAsmDisplayText, getAsmBlockRanges } from '../../../page/js/views/listing.js';
import * as B from '../support/blocks.js';

/**
 * Opens the block page before each test of the calling file and closes it
 * after; answers the page of the running test (its `window` and `document`).
 */
export function useBlockPage() {
  let current = null;
  beforeEach(() => { current = openBlockPage(); });
  afterEach(() => {
    current.restore();
    doc.program = [];
  });
  return { get window() { return current.window; }, get document() { return current.document; } };
}

export const $ = (css) => globalThis.document.querySelector(css);
export const $$ = (css) => [...globalThis.document.querySelectorAll(css)];
export const click = (el, init = {}) => el.dispatchEvent(new globalThis.window.MouseEvent('click', { bubbles: true, ...init }));
export const card = (block) => $(`.asm-block[data-block-id="${block.id}"]`);
export const region = (name, folded = false) => ({ ...B.ins('REGION'), category: 'Szerkezet', isRegionMacro: true, regionName: name, regionCollapsed: folded });
export const endRegion = () => ({ ...B.ins('ENDREGION'), category: 'Szerkezet', isEndRegionMacro: true });
export const ldas = (n) => Array.from({ length: n }, (_, i) => B.ins('LDA', 'immediate', (i & 255).toString(16)));

/** The page's observer of cards near the view, reported by hand (`near`). */
export class NearWatcher {
  static last = null;
  constructor(report) {
    this.report = report;
    this.seen = new Set();
    NearWatcher.last = this;
  }
  observe(el) { this.seen.add(el); }
  unobserve(el) { this.seen.delete(el); }
  disconnect() { this.seen.clear(); }
  near(...cards) { this.report(cards.map((target) => ({ target, isIntersecting: true }))); }
}

/** Makes NearWatcher the page's observer of cards near the view in each test of the calling file. */
export function useNearWatcher() {
  beforeEach(() => { globalThis.IntersectionObserver = NearWatcher; });
  afterEach(() => { delete globalThis.IntersectionObserver; });
}

/** Each card in document order: its index, its block and the regions it stands in. */
export const shape = () => $$('#program-list .asm-block').map((c) => {
  let depth = 0;
  for (let w = c.closest('.region-wrapper'); w; w = w.parentElement.closest('.region-wrapper')) depth += 1;
  return `${c.dataset.index} ${c.dataset.blockId} ${depth}`;
});
/** The texts and field values of each card that has its parts, by block id. */
export const filled = () => new Map($$('#program-list .asm-block').filter((c) => c.firstChild)
  .map((c) => [c.dataset.blockId, `${c.textContent} ${[...c.querySelectorAll('input')].map((i) => i.value).join(' ')}`]));
export const structureOps = () => import('../../../page/js/editors/block-operations.js');

/**
 * A list of `n` blocks: instructions with a region at the top, a folded one
 * near the end and, in a list over a hundred, a label and two CONSTs of one
 * name (the first one's value counts) among the instructions.
 */
export function listOf(n) {
  const body = ldas(n - 12);
  if (n > 100) body.splice(60, 3, B.label('there'), B.constant('K', '01'), B.constant('K', '02'));
  return [B.org('0801'), region('top'), ...body.slice(0, 10), endRegion(), ...body.slice(10, n - 20),
    region('folded', true), ...ldas(4), endRegion(), ...body.slice(n - 20)];
}

// [name, list length, the operation, whether the untouched cards keep their elements, what comes before it]
export const listChanges = [
  ['insert inside a region', 200, (o) => o.insertBlock(5, B.ins('NOP')), true],
  ['insert right after a REGION', 200, (o) => o.insertBlock(2, B.ins('NOP')), true],
  ['insert right before an ENDREGION', 200, (o) => o.insertBlock(12, B.ins('NOP')), true],
  ['insert first and last', 200, (o) => { o.insertBlock(0, B.ins('NOP')); o.insertBlock(doc.program.length, B.ins('NOP')); }, true],
  ['delete', 200, (o) => o.deleteBlock(30), true],
  ['delete after a folded region', 200, (o) => o.deleteBlock(doc.program.findIndex((b) => b.regionName === 'folded') + 6), true],
  ['move up and down', 200, (o) => { o.moveBlock(40, 1); o.moveBlock(60, -1); }, true],
  ['drop far below', 200, (o) => o.reorderBlock(20, 90), true],
  ['drop far above', 200, (o) => o.reorderBlock(90, 20), true],
  ['paste thirty', 200, (o) => o.insertCopies(doc.program.slice(20, 50), 70), true],
  ['cut ten together', 200, (o) => o.removeBlocks(doc.program.slice(40, 50)), true],
  ['short list', 40, (o) => { o.insertBlock(5, B.ins('NOP')); o.deleteBlock(8); }, true],
  ['a new label', 200, (o) => o.insertBlock(5, B.label('here')), true],
  ['a label moved past an instruction', 200, (o) => o.moveBlock(doc.program.findIndex((b) => b.isLabel), -1), true],
  ['an insert above a CONST that follows its address', 200, (o) => o.insertBlock(5, B.ins('NOP')), true,
    (o) => o.insertBlock(100, B.constant('HERE', '*+1'))],
  ['an insert above a CONST of a number', 200, (o) => o.insertBlock(5, B.ins('NOP')), true, (o) => o.insertBlock(100, B.constant('N', '12'))],
  ['a VAR moved past another, which takes the other slot', 200, (o) => o.moveBlock(100, 1), true,
    (o) => o.insertCopies([B.variable('a', 2), B.variable('b')], 100)],
  ['a CONST moved past another of its name', 200, (o) => o.moveBlock(doc.program.findIndex((b) => b.isConstMacro), 1), true],
  ['a REGION pair', 200, (o) => o.insertCopies([region('copy'), endRegion()], 30), true],
  ['pasted regions, one folded, with labels', 200, (o) => o.insertCopies([region('a'), B.label('l1'), B.ins('NOP'), region('b', true), B.ins('INX'),
    endRegion(), endRegion(), B.constant('K', '03'), region('c'), endRegion()], 31), true],
  ['a VAR pasted above one in view moves its slot', 200, (o) => o.insertCopies([B.variable('z', 2)], 3), true,
    (o) => {
      o.insertBlock(4, B.variable('a'));
      renderProgram();
    }],
  ['pasted cards in view show the slot and value their own assembly gives', 200,
    (o) => o.insertCopies([B.variable('z', 2), B.constant('AT', '*+1'), B.ins('NOP')], 4), true,
    () => NearWatcher.last.near(card(doc.program[4]).parentElement)],
  ['pasted regions in a short list', 40, (o) => o.insertCopies([region('a'), B.ins('NOP'), region('b'), endRegion(), endRegion()], 4), true],
  ['across a region', 200, (o) => o.reorderBlock(5, 40), false],
  ['growing into runs', 118, (o) => o.insertCopies(doc.program.slice(20, 30), 30), false],
];

/** The changes of the table that add, move or read names (labels, CONSTs, VARs) or regions, or move a block across one. */
export const namesOrRegions = ([name]) => /label|CONST|VAR|REGION pair|pasted regions|slot|across/.test(name);
/** The other changes: inserts, deletes, moves, drops, pastes and cuts of instructions. */
export const plainEdits = (row) => !namesOrRegions(row);

/**
 * Registers, for each change of the table `which` picks, made in a list of
 * its own length, a test that the cards, their regions, the texts of the
 * cards with their parts and the listing equal what a whole render gives.
 */
export function testListChanges(which) {
  for (const [name, n, op, keeps, prepare] of listChanges.filter(which)) {
    test(`${name}: the list changed in place equals the list rendered whole`, async () => {
      const ops = await structureOps();
      const blocks = listOf(n);
      setProgram(blocks);
      renderProgram();
      prepare?.(ops);
      const untouched = blocks.at(-3);
      const element = card(untouched);
      op(ops);
      const changed = shape();
      const shown = filled();
      const listed = [getAsmDisplayText(), [...getAsmBlockRanges()]];
      assert.equal(card(untouched) === element, keeps);
      assert.deepEqual($$('#program-list .asm-block').map((c) => doc.program[Number(c.dataset.index)].id), $$('#program-list .asm-block').map((c) => c.dataset.blockId));
      renderProgram();
      assert.deepEqual(changed, shape());
      // and the listing made from the one before is the whole listing
      assert.deepEqual(listed, [getAsmDisplayText(), [...getAsmBlockRanges()]]);
      // a card with its parts shows what the whole render shows
      const whole = filled();
      for (const [id, text] of shown) if (whole.has(id)) assert.equal(text, whole.get(id), id);
    });
  }
}

/**
 * Registers, for each change of the table `which` picks, made in a list of `size` blocks,
 * a test that the list changed in place, every card then made (as a scroll
 * through the list would), equals the list rendered whole. A list of many
 * cards leaves its runs far from view without cards; `lazyRuns(n)` says
 * whether the count of those empty runs after the first render fits (a list
 * of thousands stands them in boxes of several).
 */
export function testLongListChanges(size, lazyRuns, which) {
  const drawAll = () => doc.program.forEach((b) => cardOfBlock(String(b.id)));
  for (const [name, , op, keeps, prepare] of listChanges.filter((row) => row[1] === 200 && which(row))) {
    test(`${name}, in a list of ${size}: the list changed in place equals the list rendered whole`, async () => {
      const ops = await structureOps();
      const blocks = listOf(size);
      setProgram(blocks);
      renderProgram();
      assert.ok($$('#program-list .asm-block').length < 100 && lazyRuns($$('.card-run[data-lazy]').length));
      prepare?.(ops);
      const untouched = blocks.at(-3);
      const element = cardOfBlock(String(untouched.id));
      op(ops);
      assert.equal(cardOfBlock(String(untouched.id)) === element, keeps);
      drawAll();
      const changed = shape();
      const shown = filled();
      assert.equal($$('.card-run[data-lazy]').length, 0);
      assert.deepEqual($$('#program-list .asm-block').map((c) => doc.program[Number(c.dataset.index)].id), $$('#program-list .asm-block').map((c) => c.dataset.blockId));
      renderProgram();
      drawAll();
      assert.deepEqual(changed, shape());
      const whole = filled();
      for (const [id, text] of shown) if (whole.has(id)) assert.equal(text, whole.get(id), id);
    });
  }
}
