// Long block lists in jsdom: cards far from view stay bare boxes, runs far
// from view stay empty (in boxes of several in a list of thousands) until
// they come near or a card is asked for, the view stays in place as they
// are made, and a long open makes its cards over several tasks.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { setProgram } from './views-env.js';
import { useBlockPage, useNearWatcher, NearWatcher, $, $$, card, region, endRegion, ldas, structureOps } from './list-env.js';
import { doc } from '../../../page/js/model/state.js';
import { renderProgram, renderBlockPreview, cardOfBlock } from '../../../page/js/views/block-list.js';
import { getAsmDisplayText } from '../../../page/js/views/listing.js';
import * as B from '../support/blocks.js';

const page = useBlockPage();

// the cards' geometry a run's height is read from: a bare card 78 px tall, folded 70, 7 px between
const CARD_SHEET = `.asm-block { contain-intrinsic-block-size: auto 70px; padding: 3px 0; border: 1px solid; }
  .asm-block[data-collapsed="true"] { contain-intrinsic-block-size: auto 62px; } .card-run { row-gap: 7px; }`;

describe('long lists', () => {
  useNearWatcher();
  beforeEach(() => {
    const sheet = page.document.createElement('style');
    sheet.textContent = CARD_SHEET;
    page.document.head.append(sheet);
  });

  test('a card far from view is a bare box until it comes near; its edits and a render meanwhile do not fail', () => {
    const blocks = [B.org('0801'), ...ldas(159)];
    setProgram(blocks);
    renderProgram();
    const far = blocks[80];
    assert.ok(card(blocks[5]).querySelector('.block-operand'));
    assert.equal(card(far).children.length, 0);
    assert.equal(card(far).dataset.index, '80');

    // an edit while it is far is stored and checked; its card gets the texts when it is filled
    far.rawOperand = '1FF';
    assert.doesNotThrow(() => renderBlockPreview(80));
    assert.notEqual(far.validationError, '');
    // a long list is watched by its runs of cards
    const run = card(far).parentElement;
    assert.ok(run.classList.contains('card-run') && NearWatcher.last.seen.has(run) && !NearWatcher.last.seen.has(card(far)));
    NearWatcher.last.near(run);
    assert.equal(card(far).querySelector('.block-operand').value, '1FF');
    assert.equal(card(far).querySelector('.block-description').textContent.includes(far.validationError), true);
    assert.equal(card(far).hasAttribute('data-pending'), false);

    // the next render builds the cards around the ones reported near; a stale card is left bare
    renderProgram();
    assert.ok(card(far).querySelector('.block-operand'));
    // and so does a second render before the watcher has reported on the new cards
    renderProgram();
    assert.ok(card(far).querySelector('.block-operand'));
    const stale = card(blocks[140]);
    assert.equal(stale.children.length, 0);
    blocks.splice(140, 1);
    NearWatcher.last.near(stale.parentElement);
    assert.equal(stale.children.length, 0);
  });

  test('a far run gets its cards when it comes near or one is asked for: selected, filled when near, as tall as it stood', async () => {
    const { _setBlockSelection } = await structureOps();
    const blocks = [B.org('0801'), ...ldas(299), region('r'), ...ldas(5), endRegion(), ...ldas(300)];
    blocks[150].collapsed = true;
    setProgram(blocks);
    renderProgram();
    const lazy = $$('.card-run[data-lazy]');
    // every block is in one card or one lazy run; a REGION always has its card
    assert.ok(card(blocks[300]));
    const runOf = (b) => lazy.find((run) => run === cardOfBlock(String(b.id))?.parentElement);
    // a run's height is that of its cards: a folded card is lower
    const heights = lazy.map((run) => run.style.minHeight);
    _setBlockSelection([blocks[200].id, blocks[500].id]);
    const run = runOf(blocks[150]);
    assert.ok(run && !run.hasAttribute('data-lazy') && run.style.minHeight === '');
    assert.equal(heights[lazy.indexOf(run)], `${11 * 78 + 70 + 11 * 7}px`);
    assert.equal(card(blocks[150]).dataset.index, '150');
    assert.equal(card(blocks[150]).dataset.collapsed, 'true');
    assert.ok(card(blocks[150]).hasAttribute('data-pending'));
    // a run come near is made and filled, its selected card marked
    // an edit of a block without a card is checked; its card shows it when made
    blocks[500].rawOperand = '1FF';
    renderBlockPreview(500);
    assert.notEqual(blocks[500].validationError, '');
    // from the end: the runs after it come near, the many before it stay empty
    for (const r of lazy.toReversed()) if (!card(blocks[500])) NearWatcher.last.near(r);
    assert.ok(card(blocks[500]).querySelector('.block-description').textContent.includes(blocks[500].validationError));
    const made = [...card(blocks[500]).parentElement.children];
    assert.equal(made.length, 12);
    assert.ok(made.every((c) => c.querySelector('.block-operand') && doc.program[Number(c.dataset.index)].id === c.dataset.blockId));
    assert.ok(card(blocks[500]).classList.contains('asm-block--selected'));
    cardOfBlock(String(blocks[200].id));
    assert.ok(card(blocks[200]).classList.contains('asm-block--selected'));
    // at another scale of the cards the runs take the heights the style sheet now gives: 30 px more a card
    const last = () => parseFloat($$('.card-run[data-lazy]').at(-1).style.minHeight);
    const before = last();
    page.document.head.lastChild.textContent += ' .program-list .asm-block:not([data-collapsed="true"]) { contain-intrinsic-block-size: auto 100px; }';
    $('#program-list').style.setProperty('--block-scale', '1.3');
    renderProgram();
    assert.equal(last(), before + 30 * ((before + 7) / 85));
    // renders do not grow the page
    renderProgram();
    const elements = page.document.getElementsByTagName('*').length;
    for (let k = 0; k < 5; k++) renderProgram();
    assert.equal(page.document.getElementsByTagName('*').length, elements);
  });

  test('a list of thousands stands far runs in boxes as tall as them, which come apart into their runs when near or asked for', () => {
    const blocks = [B.org('0801'), ...ldas(1500), region('r'), ...ldas(5), endRegion(), ...ldas(1500)];
    blocks[700].collapsed = true;
    setProgram(blocks);
    renderProgram();
    const boxes = $$('.card-run[data-runs]');
    assert.ok(boxes.length > 10 && $$('.card-run[data-lazy]').length < 30);
    assert.ok(boxes.every((box) => NearWatcher.last.seen.has(box) && box.hasAttribute('data-lazy') && !box.firstChild));
    // a box come near stands its runs in its place, as tall as it stood, each watched and empty
    const farBox = boxes.at(-1);
    const [above, height, parts] = [farBox.previousSibling, parseFloat(farBox.style.minHeight), Number(farBox.dataset.runs)];
    NearWatcher.last.near(farBox);
    assert.equal(farBox.isConnected, false);
    const split = [];
    for (let r = above.nextSibling; r && split.length < parts; r = r.nextSibling) split.push(r);
    assert.equal(split.length, parts);
    assert.ok(split.every((r) => NearWatcher.last.seen.has(r) && r.hasAttribute('data-lazy') && !r.hasAttribute('data-runs') && !r.firstChild));
    assert.equal(split.reduce((sum, r, k) => sum + (k ? 7 : 0) + parseFloat(r.style.minHeight), 0), height);
    assert.ok(!NearWatcher.last.seen.has(farBox));
    // a run of the box come near gets its cards, filled
    NearWatcher.last.near(split[0]);
    const made = [...split[0].children];
    assert.equal(made.length, 12);
    assert.ok(made.every((c) => c.querySelector('.block-operand') && doc.program[Number(c.dataset.index)].id === c.dataset.blockId));
    // a card asked for comes with its run only; a folded card keeps its lower height in its run
    const cards = $$('.asm-block').length;
    const asked = cardOfBlock(String(blocks[700].id));
    assert.equal($$('.asm-block').length, cards + 12);
    assert.equal(asked.dataset.index, '700');
    assert.equal(asked.dataset.collapsed, 'true');
    assert.equal(asked.parentElement.children.length, 12);
    assert.deepEqual($$('#program-list .asm-block').map((c) => doc.program[Number(c.dataset.index)].id), $$('#program-list .asm-block').map((c) => c.dataset.blockId));
    // renders do not grow the page
    renderProgram();
    const rendered = page.document.getElementsByTagName('*').length;
    for (let k = 0; k < 5; k++) renderProgram();
    assert.equal(page.document.getElementsByTagName('*').length, rendered);
  });

  test('runs drawn and cards filled above the middle of the view leave what stands there in place', () => {
    setProgram([B.org('0801'), ...ldas(599)]);
    renderProgram();
    const list = $('#program-list');
    // a layout by hand, in document order: a bare card stands 78 px, a filled one 100, an empty run as its
    // min-height says, 8 px between; the list shows 400 px from its scroll top
    let scrollTop = 0;
    Object.defineProperty(list, 'scrollTop', { get: () => scrollTop, set: (v) => { scrollTop = v; }, configurable: true });
    const boxes = () => {
      let y = 0;
      return $$('#program-list .asm-block, #program-list .card-run[data-lazy]').map((el) => {
        const h = el.matches('.card-run') ? parseFloat(el.style.minHeight) : el.firstChild ? 100 : 78;
        const box = { el, top: y - scrollTop, bottom: y + h - scrollTop, left: 0, width: 300, height: h };
        y += h + 8;
        return box;
      });
    };
    const proto = page.window.HTMLElement.prototype;
    const own = proto.getBoundingClientRect;
    proto.getBoundingClientRect = function rect() {
      if (this === list) return { top: 0, bottom: 400, left: 0, width: 300, height: 400 };
      const first = this.matches('.card-run:not([data-lazy])') ? this.firstElementChild : this;
      return boxes().find((b) => b.el === first) ?? own.call(this);
    };
    page.document.elementFromPoint = (x, y) => boxes().find((b) => b.top <= y && y < b.bottom)?.el ?? list;
    try {
      const lazy = $$('.card-run[data-lazy]');
      const middle = lazy[Math.floor(lazy.length / 2)];
      scrollTop = boxes().find((b) => b.el === middle).top - 150;
      const top = middle.getBoundingClientRect().top;
      // the runs around it come near: those above grow by their cards' own height
      NearWatcher.last.near(...lazy.slice(lazy.indexOf(middle) - 3, lazy.indexOf(middle) + 3));
      assert.ok(middle.firstElementChild?.firstChild, 'the run in view has its cards, filled');
      assert.equal(middle.getBoundingClientRect().top, top);
    } finally {
      proto.getBoundingClientRect = own;
    }
  });

  test('cards the change brings near the view are built whole; a far one fills when its run comes near', async () => {
    const { insertCopies } = await structureOps();
    const blocks = [B.org('0801'), ...ldas(300)];
    setProgram(blocks);
    renderProgram();
    NearWatcher.last.near(card(blocks[3]).parentElement);
    insertCopies(blocks.slice(1, 41), 4);
    const copies = doc.program.slice(4, 44);
    assert.ok(card(copies[0]).querySelector('.block-operand'));
    const far = copies.find((c) => !card(c).firstChild);
    assert.ok(far && card(far).hasAttribute('data-pending'));
    NearWatcher.last.near(card(far).parentElement);
    assert.equal(card(far).querySelector('.block-operand').value, far.rawOperand);
  });

  test('a paste in view builds whole only the new cards the view can show below the card they follow; the rest as they come near', async () => {
    const { insertCopies } = await structureOps();
    const blocks = [B.org('0801'), ...ldas(449)];
    setProgram(blocks);
    renderProgram();
    const list = $('#program-list');
    // the runs from block 60 to 155 are near the view, which shows 400 px; the card pasted after ends 200 px down
    const runs = [...new Set(blocks.slice(60, 156).map((b) => cardOfBlock(String(b.id)).parentElement))];
    NearWatcher.last.near(...runs);
    const proto = page.window.HTMLElement.prototype;
    const own = proto.getBoundingClientRect;
    const after = card(blocks[100]);
    proto.getBoundingClientRect = function rect() {
      if (this === list) return { top: 0, bottom: 400, left: 0, width: 300, height: 400 };
      if (this === after) return { top: 100, bottom: 200, left: 0, width: 300, height: 100 };
      return own.call(this);
    };
    try {
      insertCopies(blocks.slice(1, 41), 101);
    } finally {
      proto.getBoundingClientRect = own;
    }
    const copies = doc.program.slice(101, 141);
    // 200 px hold at most three folded cards (70 px and 7 between) and part of a fourth
    const whole = copies.filter((c) => card(c)?.querySelector('.block-operand'));
    assert.deepEqual(whole, copies.slice(0, 4));
    // the others come with their runs, filled, as the watcher reports them near
    for (const c of copies.slice(4)) if (!card(c)?.firstChild) NearWatcher.last.near(cardOfBlock(String(c.id)).parentElement);
    assert.ok(copies.every((c) => card(c).querySelector('.block-operand').value === c.rawOperand));
    const drawn = $$('#program-list .asm-block').map((c) => Number(c.dataset.index));
    assert.deepEqual(drawn, drawn.toSorted((x, y) => x - y));
    assert.ok($$('#program-list .asm-block').every((c) => String(doc.program[Number(c.dataset.index)].id) === c.dataset.blockId));
  });

  test('a paste of names redraws the cards in view that read them, and only those', async () => {
    const { insertCopies } = await structureOps();
    const blocks = [B.org('0801'), B.variable('v', 'N'), ...ldas(200)];
    setProgram(blocks);
    renderProgram();
    NearWatcher.last.near(card(blocks[1]).parentElement);
    const [varCard, ldaCard] = [card(blocks[1]), card(blocks[3])];
    assert.ok(ldaCard.querySelector('.block-operand') && !varCard.textContent.includes('(3b)'));
    // the VAR's size names a CONST the paste brings; the LDA reads no name
    insertCopies([B.constant('N', '3'), B.label('there')], 150);
    assert.ok(card(blocks[1]).textContent.includes('(3b)'));
    assert.notEqual(card(blocks[1]), varCard);
    assert.equal(card(blocks[3]), ldaCard);
  });

  test('a long list keeps program order in runs of cards, with region wrappers between the runs', () => {
    const blocks = [B.org('0801'), ...ldas(100), region('mid'), ...ldas(30), endRegion(), ...ldas(100)];
    setProgram(blocks);
    renderProgram();
    const list = $('#program-list');
    const shown = $$('.asm-block').map((e) => Number(e.dataset.index));
    assert.deepEqual(shown, blocks.map((_, i) => i));
    for (const run of $$('.card-run')) {
      assert.ok(run.children.length >= 1 && run.children.length <= 12);
      assert.ok([...run.children].every((c) => c.classList.contains('asm-block')));
    }
    assert.deepEqual([...new Set([...list.children].map((e) => e.className))], ['card-run', 'region-wrapper']);
    const wrapper = $('.region-wrapper');
    assert.equal(wrapper.previousElementSibling.lastElementChild, card(blocks[101]));
    // the ENDREGION stands after the wrapper, as in a short list
    assert.deepEqual([...wrapper.querySelectorAll('.asm-block')].map((e) => Number(e.dataset.index)), blocks.slice(102, 132).map((_, i) => 102 + i));
    assert.equal(wrapper.nextElementSibling.firstElementChild, card(blocks[132]));
  });

  // A long program opened gets its cards made over several tasks: the list
  // then equals one rendered at once, and what changes meanwhile is drawn.
  test('a long open makes its cards over tasks: the same list as a whole render, or the edit made between its tasks', async () => {
    const ops = await structureOps();
    const program = () => {
      const body = ldas(11000);
      body.splice(40, 2, B.label('there'), B.constant('K', '01'));
      return [B.org('0801'), region('top'), ...body.slice(0, 10), endRegion(), ...body.slice(10, 7000),
        region('folded', true), ...ldas(30), region('inner'), ...ldas(5), endRegion(), endRegion(), ...body.slice(7000)];
    };
    const list = () => $('#program-list').innerHTML;
    // a whole render, with the card of a field edit then drawn as the edit draws it; the cards are
    // marked with what the assembly says once the render's task is done
    const whole = async (redraw) => {
      renderProgram();
      redraw?.();
      await Promise.resolve();
      return [list(), getAsmDisplayText()];
    };
    // [what happens after the first task, whether the open still draws the list, how the edited card is drawn]
    const between = [
      ['nothing', () => {}, true],
      ['an operand edited in place', () => {
        doc.program[3].rawOperand = '1FF';
        renderBlockPreview(3);
      }, true, () => renderBlockPreview(3)],
      ['a block inserted', () => ops.insertBlock(5, B.ins('NOP')), false],
      ['a refresh', () => renderProgram(), false],
    ];
    for (const [name, edit, drawsList, redraw] of between) {
      setProgram([B.org('0801'), B.ins('NOP')]);
      renderProgram();
      const before = list();
      const blocks = program();
      setProgram(blocks);
      const drawing = renderProgram({ listing: false });
      // the list shown stays until the cards are made
      assert.equal(list(), before, name);
      await new Promise((resolve) => { setTimeout(resolve, 0); });
      assert.equal(list(), before, name);
      edit();
      const shown = list();
      await drawing;
      if (!drawsList) assert.equal(list(), shown, name);
      // a field's value is no attribute: the edited one is read from its card
      assert.equal(card(doc.program[3]).querySelector('.block-operand').value, doc.program[3].rawOperand, name);
      const stepped = [list(), getAsmDisplayText()];
      assert.deepEqual(stepped, await whole(redraw), name);
      assert.equal(cardOfBlock(String(doc.program.at(-1).id))?.dataset.index, String(doc.program.length - 1), name);
    }
  });
});
