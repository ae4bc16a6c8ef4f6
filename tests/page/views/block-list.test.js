// The program panel in jsdom: cards, folding regions, breakpoints, the
// selection linked both ways with the listing, edits, region tools, the
// memory map, and texts that must stay plain text.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { setProgram } from './views-env.js';
import { useBlockPage, $, $$, click, card, region, endRegion } from './list-env.js';
import { doc } from '../../../page/js/model/state.js';
import { provide } from '../../../page/js/shell/hooks.js';
import { renderProgram, renderBlockPreview } from '../../../page/js/views/block-list.js';
import { getAsmDisplayText, getAsmBlockRanges, renderAsmOutput, shownListingText, drawnListingRows, noteBlockEdited } from '../../../page/js/views/listing.js';
import * as B from '../support/blocks.js';
import { createBlockFromMnemonic } from '../../../page/js/asm/block-factory.js';
import { findCatalogueItem } from '../../../page/js/model/catalogue.js';

const page = useBlockPage();
const highlighted = () => $$('#asm-output .asm-line-highlight').map((e) => e.textContent);
/** Every drawn row shows the listing line at its place, highlighted as the model says. */
function assertDrawnRows() {
  const lines = getAsmDisplayText().split('\n');
  const rows = drawnListingRows();
  // the rows stand in one box between two empty ones: the panel's scrolled area holds nothing else to paint
  assert.deepEqual([...$('#asm-output').childNodes].map((e) => e.className), ['asm-spacer', 'asm-rows', 'asm-spacer']);
  assert.ok([...$$('#asm-output > .asm-spacer')].every((e) => !e.firstChild));
  assert.deepEqual([...$('#asm-output .asm-rows').children], rows.map((r) => r.node));
  for (const r of rows) {
    assert.equal(r.text, lines[r.line], `line ${r.line}`);
    assert.equal(r.node.className, r.highlighted ? 'asm-line-highlight' : 'asm-line');
  }
}


describe('cards and regions', () => {
  test('an empty program shows only the empty state and the two-line listing', () => {
    setProgram([]);
    renderProgram();
    assert.deepEqual([...$('#program-list').children].map((e) => e.className), ['empty-state']);
    assert.equal($('#program-list .empty-state').textContent, 'Drag a block here from the palette on the left.');
    assert.equal(shownListingText(), '001 | *= $0801\n002 | ; The C64 assembly source will appear here');
    assertDrawnRows();
  });

  test('regions wrap their cards, a folded one hides its contents and ENDREGION; blank lines keep their index', () => {
    const outer = region('outer');
    const inner = region('inner', true);
    const hiddenNop = B.ins('NOP');
    const nop = B.ins('NOP');
    const blank = { ...B.ins(''), isBlankLine: true };
    const rts = B.ins('RTS');
    const innerEnd = endRegion();
    const outerEnd = endRegion();
    setProgram([B.org('0801'), outer, nop, inner, hiddenNop, innerEnd, outerEnd, blank, rts]);
    renderProgram();
    const list = $('#program-list');
    assert.deepEqual([...list.children].map((e) => e.dataset.index ?? e.className), ['0', '1', 'region-wrapper', '6', '8']);
    const wrapper = list.children[2];
    assert.deepEqual([...wrapper.children].map((e) => e.dataset.index), ['2', '3']);
    assert.equal(card(hiddenNop), null);
    assert.equal(card(innerEnd), null);
    assert.ok(card(outer).classList.contains('region-header'));
    assert.ok(card(outerEnd).classList.contains('region-endblock'));
    assert.equal(card(outerEnd).querySelector('.block-operand').value, 'outer');
    assert.equal(card(outer).querySelector('.collapse-toggle').textContent, '▾');
    assert.equal(card(inner).querySelector('.collapse-toggle').textContent, '▸');

    // unfolding the inner region shows its card and its ENDREGION
    click(card(inner).querySelector('.collapse-toggle'));
    assert.equal(inner.regionCollapsed, false);
    assert.ok(card(hiddenNop));
    assert.ok(card(innerEnd).parentElement.classList.contains('region-wrapper'));
    // folding the outer one hides everything inside, the nested region too
    click(card(outer).querySelector('.collapse-toggle'));
    assert.equal(card(inner), null);
    assert.equal(card(outerEnd), null);
    assert.ok(card(rts));
  });

  test('attributes and texts of a card', () => {
    const lda = { ...B.ins('LDA', 'immediate', '01'), category: 'Adatmozgas', operand: '#$01', inlineComment: ' load ', collapsed: true };
    const c = { ...B.constant('MAX', '10'), category: 'Makrok' };
    setProgram([B.org('0801'), lda, c, { ...B.label('here'), category: 'Szerkezet' }]);
    renderProgram();
    const el = card(lda);
    assert.equal(el.dataset.categoryTone, 'data');
    assert.equal(el.dataset.collapsed, 'true');
    assert.equal(el.querySelector('.collapsed-operand').textContent, '#$01');
    assert.equal(el.querySelector('.block-category').textContent, 'Data movement | Immediate');
    assert.equal(el.querySelector('.block-inline-comment').textContent, '; load');
    assert.equal(el.querySelector('.block-inline-comment').hidden, false);
    assert.equal(card(c).dataset.macroKind, 'const');
    assert.equal(card(c).dataset.categoryTone, 'macro');
    assert.equal($('.asm-block[data-block-kind="label"] .block-mnemonic').textContent, 'LABEL');
  });
});

describe('breakpoints', () => {
  test('absent on ORG, present on LABEL; a click flips it, marks the document and keeps the list', () => {
    let dirty = 0;
    provide({ markTabDirty: () => { dirty += 1; } });
    const label = B.label('here');
    setProgram([B.org('0801'), label]);
    renderProgram();
    assert.equal($('.asm-block[data-index="0"] .bp-toggle'), null);
    const before = card(label);
    const bp = before.querySelector('.bp-toggle');
    click(bp);
    assert.equal(label.isBreakpoint, true);
    assert.ok(bp.classList.contains('bp-active'));
    assert.equal(dirty, 1);
    assert.equal(card(label), before, 'not re-rendered');
    assert.equal(doc.selectedBlockId, null, 'no selection');
  });
});

describe('selection and listing', () => {
  test('clicking a card highlights its lines; clicking a listing line selects its card; an input click selects nothing', () => {
    const loop = B.loop('l1', '05');
    const nop = B.ins('NOP');
    setProgram([B.org('0801'), loop, nop]);
    renderProgram();
    click(card(loop).querySelector('.block-description'));
    assert.equal(doc.selectedBlockId, loop.id);
    assert.ok(card(loop).classList.contains('asm-block--selected'));
    assert.deepEqual(highlighted(), ['002 |     LDX #$05', '003 | l1:']);

    const nopLine = $$('#asm-output .asm-line').find((e) => e.textContent.endsWith('NOP'));
    click(nopLine.querySelector('.asm-tok-mnemonic'));
    assert.equal(doc.selectedBlockId, nop.id);
    assert.ok(card(nop).classList.contains('asm-block--selected'));
    assert.equal(card(loop).classList.contains('asm-block--selected'), false);
    assert.deepEqual(highlighted(), ['004 |     NOP']);

    const lda = B.ins('LDA', 'immediate', '01');
    setProgram([B.org('0801'), lda]);
    renderProgram();
    click(card(lda).querySelector('.block-operand'));
    assert.equal(doc.selectedBlockId, null);
  });

  test('an edit of the operand field refreshes the card and the listing, which equals a fresh rebuild', () => {
    const lda = { ...B.ins('LDA', 'immediate', '01'), category: 'Adatmozgas', operand: '#$01' };
    setProgram([B.org('0801'), lda, B.ins('RTS')]);
    doc.selectedBlockId = lda.id;
    renderProgram();
    const input = card(lda).querySelector('.block-operand');
    input.value = 'FF';
    input.dispatchEvent(new page.window.Event('input', { bubbles: true }));
    assert.equal(lda.operand, '#$FF');
    assert.equal(card(lda).querySelector('.collapsed-operand').textContent, '#$FF');
    assert.deepEqual(highlighted(), ['002 |     LDA #$FF']);
    assertDrawnRows();
    // a value the operand check refuses shows its error as the description
    input.value = '1FF';
    input.dispatchEvent(new page.window.Event('input', { bubbles: true }));
    assert.ok(lda.validationError);
    assert.equal(card(lda).querySelector('.block-description').textContent, lda.validationError);
    // the redrawn panel is the same text as a fresh drawing
    const incremental = drawnListingRows().map((r) => r.node.outerHTML);
    $('#asm-output').replaceChildren();
    renderAsmOutput();
    assert.deepEqual(drawnListingRows().map((r) => r.node.outerHTML), incremental);
  });

  test('an insert near the top renumbers the lines below it and keeps their elements', () => {
    const body = Array.from({ length: 12 }, (_, i) => B.ins('LDA', 'immediate', (i + 16).toString(16)));
    setProgram([B.org('0801'), ...body, B.ins('RTS')]);
    renderAsmOutput();
    const last = $$('#asm-output .asm-rows > *').at(-1);
    doc.program.splice(1, 0, B.ins('NOP'));
    renderAsmOutput();
    assertDrawnRows();
    assert.equal($$('#asm-output .asm-rows > *').at(-1), last);
    assert.equal(last.textContent, '015 |     RTS');
    // a fresh drawing shows the same text
    const incremental = drawnListingRows().map((r) => r.node.outerHTML);
    $('#asm-output').replaceChildren();
    renderAsmOutput();
    assert.deepEqual(drawnListingRows().map((r) => r.node.outerHTML), incremental);
  });

  // every fourth line a label: an insert or a delete moves the address each of them shows
  const labelled = (n) => Array.from({ length: n }, (_, i) => (i % 4 ? B.ins('LDA', 'immediate', (i & 255).toString(16)) : B.label(`l${i}`)));
  const listingEdits = [
    ['insert one', (p) => p.splice(9, 0, B.ins('NOP'))],
    ['delete one', (p) => p.splice(9, 1)],
    ['swap two', (p) => p.splice(9, 2, p[10], p[9])],
    ['insert fifty', (p) => p.splice(5, 0, ...Array.from({ length: 50 }, () => B.ins('INX')))],
    ['delete fifty', (p) => p.splice(5, 50)],
  ];
  for (const [name, edit] of listingEdits) {
    test(`${name}: lines whose text past the number is unchanged keep their elements`, () => {
      setProgram([B.org('0801'), ...labelled(80), B.ins('RTS')]);
      renderAsmOutput();
      const before = new Map($$('#asm-output .asm-rows > *').map((e) => [e.textContent.replace(/^\d+ \| /, ''), e]));
      edit(doc.program);
      renderAsmOutput();
      assertDrawnRows();
      const after = $$('#asm-output .asm-rows > *');
      const kept = after.filter((e) => before.get(e.textContent.replace(/^\d+ \| /, '')) === e).length;
      // the lines of the instructions stay; the labels (their addresses moved) and the new lines are drawn
      const labels = after.filter((e) => /^\d+ \| l\d+:/.test(e.textContent)).length;
      assert.ok(kept >= after.length - labels - 51, `${kept} of ${after.length} kept`);
    });
  }

  test('a structural edit refreshed from the listing before draws the rows and reads the text a whole refresh gives', () => {
    for (const [name, edit] of listingEdits) {
      setProgram([B.org('0801'), ...labelled(80), B.ins('RTS')]);
      renderAsmOutput();
      edit(doc.program);
      // as the block list refreshes after an insert, a delete, a move or a paste: its lines are made as they are drawn
      renderAsmOutput(true);
      const drawn = drawnListingRows().map((r) => r.node.outerHTML);
      const text = getAsmDisplayText();
      assertDrawnRows();
      $('#asm-output').replaceChildren();
      renderAsmOutput();
      assert.deepEqual([drawnListingRows().map((r) => r.node.outerHTML), getAsmDisplayText()], [drawn, text], name);
    }
  });

  test('a long listing draws the rows in view and two boxes stand in for the rest; a scroll or an edit redraws them', () => {
    const { window } = page;
    // the panel shows 20 rows of 18 px
    window.ResizeObserver = class {
      constructor(fn) { this.fn = fn; }
      observe() { this.fn([]); }
    };
    const panel = $('#asm-output');
    Object.defineProperty(panel, 'clientHeight', { configurable: true, value: 360 });
    let top = 0;
    Object.defineProperty(panel, 'scrollTop', { configurable: true, get: () => top, set: (v) => { top = v; } });
    setProgram([B.org('0801'), ...Array.from({ length: 1500 }, (_, i) => B.ins('LDA', 'immediate', (i & 255).toString(16))), B.ins('RTS')]);
    renderAsmOutput();
    doc.program.splice(1, 0, B.ins('NOP'));
    renderAsmOutput();
    const lines = () => getAsmDisplayText().split('\n');
    const window0 = drawnListingRows().map((r) => r.line);
    assert.ok(window0.length >= 20 && window0.length < 100, `${window0.length} rows drawn`);
    assertDrawnRows();
    assert.deepEqual(drawnListingRows().slice(0, 3).map((r) => r.text), lines().slice(0, 3));
    const height = (first, last) => [...$$('#asm-output > .asm-spacer').map((e) => parseFloat(e.style.height)),
      first * 18, (lines().length - last - 1) * 18];
    const pads = (first, last) => {
      const [above, below, wantAbove, wantBelow] = height(first, last);
      assert.deepEqual([above, below], [wantAbove, wantBelow]);
    };
    pads(window0[0], window0.at(-1));
    // scrolled near the end: the rows there are drawn, coloured and numbered
    top = 1400 * 18;
    panel.dispatchEvent(new window.Event('scroll'));
    const rows = drawnListingRows();
    assert.ok(rows[0].line < 1400 && rows.at(-1).line > 1420, `${rows[0].line}..${rows.at(-1).line}`);
    assertDrawnRows();
    pads(rows[0].line, rows.at(-1).line);
    assert.ok(rows.every((r) => r.node.querySelector('.asm-tok-lineno')));
    // an insert in view: the rows below it are kept and renumbered
    const kept = rows.find((r) => r.line === 1410).node;
    doc.program.splice(1405, 0, ...Array.from({ length: 3 }, () => B.ins('INX')));
    renderAsmOutput();
    assertDrawnRows();
    assert.equal(drawnListingRows().find((r) => r.node === kept)?.line, 1413);
    assert.ok(drawnListingRows().filter((r) => r.text.endsWith('INX')).every((r) => r.node.querySelector('.asm-tok-mnemonic')?.textContent === 'INX'));
    // a highlight far away scrolls the panel there and draws its rows
    const far = doc.program[40];
    doc.selectedBlockId = far.id;
    renderAsmOutput();
    assertDrawnRows();
    assert.deepEqual(highlighted(), [lines()[getAsmBlockRanges().get(far.id).firstLine]]);
    assert.ok(top < 100 * 18);
  });

  test('the rows keep one box through edits that shift addresses, a scroll and a highlight; a panel emptied by other code gets a new one', () => {
    setProgram([B.org('0801'), ...labelled(400), B.ins('RTS')]);
    renderAsmOutput();
    const panel = $('#asm-output');
    const box = panel.querySelector('.asm-rows');
    for (const edit of [(p) => p.splice(3, 0, B.ins('NOP')), (p) => p.splice(3, 2), (p) => p.splice(5, 0, ...Array.from({ length: 40 }, () => B.ins('INX')))]) {
      edit(doc.program);
      renderAsmOutput();
      assertDrawnRows();
      assert.equal(panel.querySelector('.asm-rows'), box);
    }
    doc.selectedBlockId = doc.program[300].id;
    renderAsmOutput();
    panel.dispatchEvent(new page.window.Event('scroll'));
    assertDrawnRows();
    assert.equal(panel.querySelector('.asm-rows'), box);
    assert.equal(highlighted().length, 1);
    panel.replaceChildren();
    renderAsmOutput();
    assertDrawnRows();
    assert.equal(highlighted().length, 1);
  });

  test('the rows\' box keeps the width a warning gave it while the same rows are drawn; a scroll to other rows or another program measures it afresh', () => {
    const sta = () => ({ ...B.ins('STA', 'absolute', 'D020'), category: 'Adatmozgas', operand: '$D020' });
    const target = sta();
    setProgram([B.org('0801'), target, ...Array.from({ length: 400 }, sta), B.ins('RTS')]);
    doc.selectedBlockId = target.id;
    renderProgram();
    const panel = $('#asm-output');
    const box = panel.querySelector('.asm-rows');
    // the floor in characters, and the widest row drawn
    const floor = () => Number(/^max\(100%, (\d+)ch\)$/.exec(box.style.minWidth)?.[1]);
    const widest = () => Math.max(...drawnListingRows().map((r) => r.text.length));
    const type = (text) => {
      const input = card(target).querySelector('.block-operand');
      input.value = text;
      input.dispatchEvent(new page.window.Event('input', { bubbles: true }));
      assertDrawnRows();
    };
    assert.equal(floor(), widest());
    const plain = widest();
    // the operand emptied, then typed anew through a text that is not a number: each warning may widen the box
    const seen = [];
    for (const text of ['', '$', '$d', '$d0', '$d02', '$d020']) {
      type(text);
      seen.push(widest());
      assert.equal(floor(), Math.max(...seen), JSON.stringify(text));
    }
    assert.ok(floor() > plain && widest() === plain, `${floor()} / ${widest()} / ${plain}`);
    // another window of rows, or the rows of another program, start from their own widest
    let top = 0;
    Object.defineProperty(panel, 'scrollTop', { configurable: true, get: () => top, set: (v) => { top = v; } });
    top = 300 * 18;
    panel.dispatchEvent(new page.window.Event('scroll'));
    assert.ok(drawnListingRows()[0].line > 200);
    assert.equal(floor(), widest());
    setProgram([B.org('0801'), B.ins('NOP')]);
    renderProgram();
    assert.equal(floor(), widest());
  });

  test('the style sheet paints the fill of the listing, monitor and disassembly off their scrolled areas and gives their rows\' boxes and the cards near the view a layer of their own', () => {
    const css = readFileSync(new URL('../../../page/style.css', import.meta.url), 'utf8').replace(/\/\*[\s\S]*?\*\//g, '');
    // the last word on each property, as the cascade gives it
    const last = (selector, property) => {
      let value = null;
      for (const [, sel, body] of css.matchAll(/([^{}]+)\{([^{}]*)\}/g)) {
        if (!sel.split(',').some((x) => x.trim() === selector)) continue;
        for (const m of body.matchAll(new RegExp(`(?:^|;)\\s*${property}\\s*:\\s*([^;]+)`, 'g'))) value = m[1].trim();
      }
      return value;
    };
    for (const panel of ['.asm-output', '.monitor-output', '.disasm-output']) {
      assert.equal(last(panel, 'background'), 'none', panel);
      assert.match(last(panel, 'box-shadow'), /^inset 0 0 0 \S+ var\(--output-bg\)$/, panel);
    }
    for (const box of ['.asm-rows', '.output-rows', '.card-run > .asm-block[data-near]']) assert.equal(last(box, 'will-change'), 'transform', box);
  });

  test('a copy of a selection whose ends scrolled out of the drawn rows takes the listing lines between them', () => {
    setProgram([B.org('0801'), ...Array.from({ length: 400 }, (_, i) => B.ins('LDA', 'immediate', (i & 255).toString(16))), B.ins('RTS')]);
    renderAsmOutput();
    const { document, window } = page;
    const panel = $('#asm-output');
    const row = (line) => drawnListingRows().find((r) => r.line === line).node;
    const copy = () => {
      let text = null;
      const event = new window.Event('copy', { bubbles: true, cancelable: true });
      event.clipboardData = { setData: (type, v) => { text = v; } };
      panel.dispatchEvent(event);
      return text;
    };
    const sel = window.getSelection();
    // within the drawn rows the browser copies as it does for any text
    sel.setBaseAndExtent(row(2).firstChild.firstChild, 2, row(4).lastChild.firstChild, 1);
    document.dispatchEvent(new window.Event('selectionchange'));
    assert.equal(copy(), null);
    // the start row scrolled away (its node gone): the text comes from the listing
    const lines = getAsmDisplayText().split('\n');
    const end = row(5);
    row(2).remove();
    sel.setBaseAndExtent(panel, 0, end.firstChild.firstChild, 3);
    assert.equal(copy(), [lines[2].slice(2), lines[3], lines[4], lines[5].slice(0, 3)].join('\n'));
    // from the panel to the page below it: the rest of the listing
    sel.setBaseAndExtent(row(3).firstChild.firstChild, 0, document.body, document.body.childNodes.length);
    const all = copy();
    assert.ok(all.startsWith(lines[3]) && all.endsWith(lines.at(-1)), all.slice(-40));
  });

  test('renderBlockPreview ignores an index without a card', () => {
    const blank = { ...B.ins(''), isBlankLine: true };
    setProgram([B.org('0801'), blank]);
    renderProgram();
    renderBlockPreview(1);
    renderBlockPreview(7);
  });
});

describe('region tools', () => {
  test('copy and paste twice name the copies; expand all stops at the ENDREGION; the listing tool highlights the range', () => {
    const r = region('loop');
    const inside = { ...B.ins('NOP'), collapsed: true };
    const end = endRegion();
    const afterwards = { ...B.ins('RTS'), collapsed: true };
    setProgram([B.org('0801'), r, inside, end, afterwards]);
    renderProgram();
    assert.ok($('.region-paste-btn').classList.contains('is-dimmed'));
    click(card(r).querySelector('.region-copy-btn'));
    assert.equal(card(r).querySelector('.region-copy-btn').textContent, '✓');
    click(card(r).querySelector('.region-paste-btn'));
    click(card(r).querySelector('.region-paste-btn'));
    const names = doc.program.filter((b) => b.isRegionMacro).map((b) => b.regionName);
    assert.deepEqual(names, ['loop', 'copy of loop 2', 'copy of loop']);
    assert.equal(new Set(doc.program.map((b) => b.id)).size, doc.program.length, 'fresh ids');

    click(card(r).querySelector('.region-expand-all-btn'));
    assert.equal(inside.collapsed, false);
    assert.equal(afterwards.collapsed, true);

    click(card(r).querySelector('.region-select-asm-btn'));
    assert.deepEqual(highlighted(), ['002 | ; region loop', '003 |     NOP', '004 | ; endregion loop']);
    assert.equal(getAsmBlockRanges().has('__group_range__'), false);
  });

  test('a pasted region\'s loops and WHILE take labels of their own; its closing blocks follow them', () => {
    const make = (m, fields = {}) => Object.assign(createBlockFromMnemonic(findCatalogueItem(m).item, { category: 'Makrok' }), fields);
    const r = region('count');
    const w = make('WHILE_X', { runtimeIfOp: '<', rawOperand: '#$03' });
    setProgram([B.org('0801'), r, make('LOOP', { loopLabel: 'loop1', loopCount: '05' }), make('NEXT', { nextLabel: 'loop1' }), w,
      make('ENDW', { whileStartLabel: w.whileStartLabel, whileEndLabel: w.whileEndLabel }), endRegion()]);
    renderProgram();
    click(card(r).querySelector('.region-copy-btn'));
    click(card(r).querySelector('.region-paste-btn'));
    const [, loop, next, wc, endw] = doc.program.slice(7);
    assert.deepEqual([loop.loopLabel, next.nextLabel], ['loop2', 'loop2']);
    assert.notEqual(wc.whileStartLabel, w.whileStartLabel);
    assert.deepEqual([endw.whileStartLabel, endw.whileEndLabel], [wc.whileStartLabel, wc.whileEndLabel]);
  });

  test('a region copied without its ENDREGION is pasted closed by the same ENDREGION the palette makes', () => {
    const r = region('open');
    setProgram([B.org('0801'), r, B.ins('NOP')]);
    renderProgram();
    click(card(r).querySelector('.region-copy-btn'));
    click(card(r).querySelector('.region-paste-btn'));
    const closing = doc.program.at(-1);
    const made = createBlockFromMnemonic(findCatalogueItem('ENDREGION').item, { category: 'Szerkezet' });
    assert.equal(closing.mnemonic, 'ENDREGION');
    const fields = (b) => [b.mnemonic, b.isEndRegionMacro, b.category, b.base, b.collapsed, b.description];
    assert.deepEqual(fields(closing), fields(made));
  });
});

describe('memory map and plain text', () => {
  test('badge hidden without overlaps, one overlap reported with its parties', () => {
    setProgram([B.org('0801'), B.ins('NOP')]);
    renderProgram();
    assert.equal($('#memory-overlap-badge').hidden, true);
    assert.ok($('#memory-map').firstElementChild.classList.contains('memory-segment'));
    assert.equal($('#memory-map .memory-overlap-panel'), null);
    // the code stands behind the BASIC start line, where the program file has it
    setProgram([B.org('0801'), B.ins('NOP'), B.ins('NOP'), B.rawBytes('1', '080E')]);
    renderProgram();
    assert.equal($('#memory-overlap-badge').hidden, false);
    assert.equal($('#memory-overlap-badge').textContent, '⚠ 1 overlap found');
    assert.match($('.memory-overlap-parties').textContent, /^Code \$080D–\$080E ↔ RAWBYTES 1 -> \$080E$/);
    assert.equal($$('#memory-strip .memory-strip-collision').length, 1);
    assert.equal($$('#memory-strip-top .memory-strip-segment').length, 13);
  });

  test('stretches that all lie at one address: the badge counts every pair, the map lists the first ones and says how many more', () => {
    // 500 ORGs at one address overlap pairwise: 124,750 pairs, too many to draw
    setProgram(Array.from({ length: 500 }, () => [B.org('C000'), B.ins('NOP')]).flat());
    renderProgram();
    assert.equal($('#memory-overlap-badge').textContent, '⚠ 124750 overlaps found');
    assert.equal($('.memory-overlap-panel .memory-count').textContent, '124750 overlaps found');
    assert.equal($$('.memory-overlap-item').length, 1000);
    assert.equal($('.memory-overlap-more').textContent, '123750 more overlaps are not listed.');
    assert.equal($$('#memory-strip .memory-strip-collision').length, 1000);
  });

  test('usage figures per area: status, fill bar, used ranges, free bytes and the strip tooltips', () => {
    // the start line at $0801 and 3 code bytes behind it, 4 bytes placed at $C000 by a label, 2 in the VIC registers
    setProgram([B.org('0801'), B.ins('NOP'), B.ins('NOP'), B.ins('NOP'),
      B.org('C000'), B.label('buf'), B.rawBytes('1,2,3,4', 'buf'), B.rawBytes('1,2', 'D020')]);
    renderProgram();
    assert.equal($('#memory-overlap-badge').hidden, true);
    const rows = $$('#memory-map > details.memory-segment').map((d) => [
      d.querySelector('.memory-segment-label').textContent, d.querySelector('.memory-status').textContent, d.open,
      d.querySelector('.memory-bar-fill').style.width, d.querySelector('.memory-used, .memory-free')?.textContent ?? '',
      !!d.querySelector('.memory-content .error-text'),
    ]);
    const byLabel = Object.fromEntries(rows.map(([label, ...rest]) => [label, rest]));
    const basic = rows[3][0];
    const free = rows[5][0];
    const vic = rows[6][0];
    assert.equal(rows.length, 13);
    assert.deepEqual(byLabel[basic].slice(0, 2), ['15 byte used', true]);
    assert.equal(parseFloat(byLabel[basic][2]), (15 / (0x9FFF - 0x0800 + 1)) * 100);
    assert.equal(byLabel[basic][3], 'Used range: $0801 - $080F (15 byte)');
    assert.deepEqual(byLabel[free], ['4 byte used', true, `${(4 / 4096) * 100}%`, 'Used range: $C000 - $C003 (4 byte)', false]);
    assert.deepEqual(byLabel[vic], ['2 byte used', true, `${(2 / 1024) * 100}%`, 'Used range: $D020 - $D021 (2 byte)', true]);
    assert.deepEqual(byLabel[rows[0][0]], ['Free RAM', false, '0%', `Free in this RAM segment: ${256} byte`, false]);
    assert.deepEqual(byLabel[rows[4][0]], ['ROM', false, '0%', 'No usage in this segment.', false]);
    const tips = $$('#memory-strip .memory-strip-segment').map((e) => e.getAttribute('aria-label'));
    assert.equal(tips[3], `${basic}: $0800 - $9FFF | used 15 byte`);
    assert.equal(tips[0], `${rows[0][0]}: $0000 - $00FF`);
    assert.deepEqual($$('#memory-strip .memory-strip-overlay').map((e) => [e.style.left, e.style.width]),
      [[0x0801, 15], [0xC000, 4], [0xD020, 2]].map(([s, n]) => [`${(s / 65536) * 100}%`, `${(n / 65536) * 100}%`]));
    assert.equal($('#memory-strip-top').innerHTML, $('#memory-strip').innerHTML);
  });

  test('placed data edited in place moves its range in the memory map, though no code byte moved', () => {
    const blocks = [B.org('0801'), B.ins('NOP'), B.rawBytes('1,2', 'C000'), B.data('1', 'C800')];
    setProgram(blocks);
    renderProgram();
    // the byte counts of the placed ranges the strip shows, after the code's
    const placed = () => $$('#memory-strip .memory-strip-overlay').slice(1).map((e) => Math.round((parseFloat(e.style.width) * 65536) / 100));
    assert.deepEqual(placed(), [2, 1]);
    // as a field edit refreshes: the block noted, the listing kept where it can be
    const edits = [[2, 'rawOperand', '1,2,3,4', [4, 1]], [3, 'dataAddress', 'C004', [5]], [3, 'rawOperand', '1,2,3', [7]]];
    for (const [index, field, value, want] of edits) {
      blocks[index][field] = value;
      noteBlockEdited(blocks[index]);
      renderAsmOutput(true);
      assert.deepEqual(placed(), want, `${field} ${value}`);
    }
  });

  test('the memory map is drawn again when the used ranges change only, and then as they are', () => {
    const blocks = [B.org('0801'), B.ins('LDA', 'immediate', '01'), B.rawBytes('1,2', 'C000')];
    setProgram(blocks);
    renderProgram();
    // the map's row of the area the data is in and the strip's bars: the code's, then the data's
    const drawn = () => [$$('#memory-map > details').find((row) => row.textContent.includes('$C000 - $CFFF')),
      ...$$('#memory-strip .memory-strip-overlay')];
    const first = drawn();
    const zeroPage = $('#memory-map').firstElementChild;
    const edit = (index, field, value) => {
      blocks[index][field] = value;
      noteBlockEdited(blocks[index]);
      renderAsmOutput(true);
    };
    edit(1, 'rawOperand', '02');
    edit(1, 'rawOperand', '03');
    assert.deepEqual(drawn(), first);
    edit(2, 'rawOperand', '1,2,3');
    assert.notEqual(drawn()[0], first[0]);
    assert.equal(drawn()[1], first[1]);
    assert.notEqual(drawn()[2], first[2]);
    // a row whose use did not change stays
    assert.equal($('#memory-map').firstElementChild, zeroPage);
    assert.match($('#memory-map').textContent, /\$C000 - \$C002 \(3 byte\)/);
  });

  test('markup in texts stays text in the cards, the listing and the memory map', () => {
    const evil = '<img src=x onerror=alert(1)> "q" & \'a\'';
    const blocks = [
      B.org('0801'), B.comment(evil), { ...B.label('x'), inlineComment: evil }, B.data('1', 'C000'),
      { ...B.rawBytes('1', 'C000'), rawOperand: '1', macroLabel: evil }, region(evil), B.text(evil), endRegion(),
    ];
    setProgram(blocks);
    renderProgram();
    for (const id of ['program-list', 'asm-output', 'memory-map', 'memory-strip']) {
      assert.equal(page.document.getElementById(id).querySelector('img'), null, id);
    }
    assert.ok($('#program-list').textContent.includes(evil));
    assert.ok($('#asm-output').textContent.includes(`; ${evil}`));
    const tips = $$('#memory-strip .memory-strip-overlay').map((e) => e.getAttribute('aria-label'));
    assert.ok(tips.includes(`TEXT "${evil}" -> screen (0, 0)`), tips.join('\n'));
  });
});
