// The program panel in jsdom: cards, folding regions, breakpoints, the
// selection linked both ways with the listing, edits, region tools, the
// memory map, and texts that must stay plain text.
import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { openBlockPage, setProgram } from './views-env.js';
import { doc } from '../../../page/js/model/state.js';
import { provide } from '../../../page/js/shell/hooks.js';
import { renderProgram, renderBlockPreview, cardOfBlock } from '../../../page/js/views/block-list.js';
import { getAsmDisplayText, getAsmBlockRanges, renderAsmOutput, shownListingText, drawnListingRows, noteBlockEdited } from '../../../page/js/views/listing.js';
import * as B from '../support/blocks.js';
import { createBlockFromMnemonic } from '../../../page/js/asm/block-factory.js';
import { findCatalogueItem, categoryKeys, mnemonicLibrary } from '../../../page/js/model/catalogue.js';
import { assembleProgramToPrg } from '../../../page/js/asm/prg.js';
import { activeAssemblyInputs } from '../../../page/js/views/assembly-inputs.js';

let page;
let $;
let $$;
beforeEach(() => {
  page = openBlockPage();
  ({ $, $$ } = page);
});
afterEach(() => {
  page.restore();
  doc.program = [];
});

const click = (el, init = {}) => el.dispatchEvent(new page.window.MouseEvent('click', { bubbles: true, ...init }));
const card = (block) => $(`.asm-block[data-block-id="${block.id}"]`);
const region = (name, folded = false) => ({ ...B.ins('REGION'), category: 'Szerkezet', isRegionMacro: true, regionName: name, regionCollapsed: folded });
const endRegion = () => ({ ...B.ins('ENDREGION'), category: 'Szerkezet', isEndRegionMacro: true });
const highlighted = () => $$('#asm-output .asm-line-highlight').map((e) => e.textContent);
/** Every drawn row shows the listing line at its place, highlighted as the model says. */
function assertDrawnRows() {
  const lines = getAsmDisplayText().split('\n');
  const rows = drawnListingRows();
  assert.deepEqual([...$('#asm-output').children], rows.map((r) => r.node));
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
    const last = $$('#asm-output > *').at(-1);
    doc.program.splice(1, 0, B.ins('NOP'));
    renderAsmOutput();
    assertDrawnRows();
    assert.equal($$('#asm-output > *').at(-1), last);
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
      const before = new Map($$('#asm-output > *').map((e) => [e.textContent.replace(/^\d+ \| /, ''), e]));
      edit(doc.program);
      renderAsmOutput();
      assertDrawnRows();
      const after = $$('#asm-output > *');
      const kept = after.filter((e) => before.get(e.textContent.replace(/^\d+ \| /, '')) === e).length;
      // the lines of the instructions stay; the labels (their addresses moved) and the new lines are drawn
      const labels = after.filter((e) => /^\d+ \| l\d+:/.test(e.textContent)).length;
      assert.ok(kept >= after.length - labels - 51, `${kept} of ${after.length} kept`);
    });
  }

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
    const height = (first, last) => [parseFloat(panel.style.getPropertyValue('--listing-above')), parseFloat(panel.style.getPropertyValue('--listing-below')),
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

describe('errors on the cards', () => {
  const settled = () => new Promise((resolve) => setTimeout(resolve, 0));
  const marks = (block) => {
    const c = card(block);
    return { card: c.classList.contains('has-error'), top: c.querySelector('.block-error-mark').hidden ? '' : c.querySelector('.block-error-mark').textContent,
      desc: c.querySelector('.block-description').classList.contains('is-error') ? c.querySelector('.block-description').textContent : '' };
  };

  test('an operand naming a label that is renamed away is marked on its card, folded or not; the rename back clears it', async () => {
    const top = B.label('start');
    const branch = B.ins('BNE', 'relative', 'start');
    const folded = { ...B.ins('JMP', 'absolute', 'start'), collapsed: true };
    setProgram([B.org('0801'), top, branch, folded, B.ins('RTS')]);
    renderProgram();
    await settled();
    assert.deepEqual(marks(branch), { card: false, top: '', desc: '' });
    top.labelName = 'loop';
    renderProgram();
    await settled();
    const message = 'Cannot run: the branch operand for BNE is invalid. Undefined label: start.';
    assert.deepEqual(marks(branch), { card: true, top: `⚠ ${message}`, desc: message });
    assert.equal(card(branch).querySelector('input[data-field="rawOperand"]').getAttribute('aria-invalid'), 'true');
    assert.equal(marks(folded).card, true);
    assert.match(marks(folded).top, /Undefined label: start\.$/);
    top.labelName = 'start';
    renderProgram();
    await settled();
    assert.deepEqual([marks(branch), marks(folded)], [{ card: false, top: '', desc: '' }, { card: false, top: '', desc: '' }]);
  });

  test('a label defined twice marks both its cards, naming both places; a rename clears them', async () => {
    const first = B.label('l1');
    const again = B.label('l1');
    const jump = B.ins('JMP', 'absolute', 'l1');
    setProgram([B.org('C000'), first, B.ins('NOP'), again, B.ins('RTS'), jump]);
    renderProgram();
    await settled();
    const message = 'Label "l1" is defined twice, with different values: block 2 and block 4.';
    assert.deepEqual([marks(first), marks(again)], [{ card: true, top: `⚠ ${message}`, desc: message }, { card: true, top: `⚠ ${message}`, desc: message }]);
    assert.equal(marks(jump).card, false);
    again.labelName = 'l2';
    renderProgram();
    await settled();
    assert.deepEqual([marks(first).card, marks(again).card], [false, false]);
  });

  test('a field check, a line the assembler refuses and a missing file each mark their card', async () => {
    const wide = B.ins('LDA', 'immediate', '#$100');
    const unknown = B.ins('STAR', 'absolute', 't');
    const noFile = { ...B.incbin([], '$C000'), incBinFile: '', incBinFileName: '' };
    const fine = B.ins('LDA', 'immediate', '#$10');
    setProgram([B.org('0801'), wide, unknown, noFile, fine]);
    renderProgram();
    await settled();
    assert.equal(marks(wide).desc, 'This mode expects a value between 0 and 255.');
    assert.equal(marks(unknown).desc, 'Unknown instruction: STAR.');
    assert.equal(marks(noFile).desc, 'INCBIN macro needs a file to include.');
    assert.deepEqual(marks(fine), { card: false, top: '', desc: '' });
    // fixed in place: the card follows at once
    wide.rawOperand = '#$FF';
    renderBlockPreview(1);
    noteBlockEdited(wide);
    renderAsmOutput(true);
    await settled();
    assert.deepEqual(marks(wide), { card: false, top: '', desc: '' });
  });

  test('a card is marked exactly when a build of the program fails on its block: every palette kind as the palette makes it', async () => {
    const faults = [];
    for (const category of categoryKeys) {
      for (const item of mnemonicLibrary[category]) {
        const made = createBlockFromMnemonic(item, { category });
        setProgram([B.org('0801'), made, B.ins('RTS')]);
        const built = assembleProgramToPrg(activeAssemblyInputs());
        renderProgram();
        await settled();
        const marked = card(made)?.classList.contains('has-error') ?? false;
        const failed = Boolean(made.validationError) || !built.ok;
        if (marked !== failed) faults.push(`${item.mnemonic}: card ${marked ? 'marked' : 'clean'}, build ${failed ? 'fails' : 'passes'}`);
      }
    }
    assert.deepEqual(faults, []);
  });

  test('"#" typed into an operand in another mode makes the card immediate, the field keeping the focus and the caret', async () => {
    const lda = { ...B.ins('LDA', 'zeroPage', '10'), category: 'Adatmozgas' };
    const jmp = { ...B.ins('JMP', 'absolute', 'C000'), category: 'Ugras' };
    setProgram([B.org('0801'), lda, jmp, B.ins('RTS')]);
    renderProgram();
    const type = async (block, text) => {
      const input = card(block).querySelector('.block-operand');
      input.focus();
      input.value = text;
      input.setSelectionRange(text.length, text.length);
      input.dispatchEvent(new page.window.Event('input', { bubbles: true }));
      await settled();
      return input;
    };
    const shown = (block) => {
      const c = card(block);
      return { mode: block.addressingMode, select: c.querySelector('select.block-mode').value, caption: c.querySelector('.block-category').textContent,
        bin: !c.querySelector('.block-base[value="bin"]').parentElement.hidden };
    };
    assert.deepEqual(shown(lda), { mode: 'zeroPage', select: 'zeroPage', caption: 'Data movement | Zero page', bin: false });
    const input = await type(lda, '#ZZ');
    assert.deepEqual(shown(lda), { mode: 'immediate', select: 'immediate', caption: 'Data movement | Immediate', bin: true });
    assert.deepEqual([page.document.activeElement === input, input.isConnected, input.selectionStart], [true, true, 3]);
    // the message is the immediate operand's: a name no label defines
    assert.match(marks(lda).desc, /Undefined label: ZZ\.$/);
    assert.match(shownListingText(), /LDA #ZZ ; WARNING: .*Undefined label: ZZ\./);
    await type(lda, '#$10');
    assert.deepEqual([lda.operand, marks(lda)], ['#$10', { card: false, top: '', desc: '' }]);
    // an instruction without an immediate form keeps its mode
    await type(jmp, '#1');
    assert.deepEqual([jmp.addressingMode, card(jmp).querySelector('select.block-mode').value], ['absolute', 'absolute']);
  });

  test('after each typed edit every card is marked as a whole render marks it', async () => {
    const top = B.label('top');
    const lda = B.ins('LDA', 'immediate', '01');
    const sta = B.ins('STA', 'absolute', 'D020');
    const bne = B.ins('BNE', 'relative', 'top');
    const jmp = B.ins('JMP', 'absolute', 'nowhere');
    const loop = B.loop('lp');
    const next = B.macroKind('NEXT', 'isNextMacro', { nextLabel: 'lp', nextReg: 'X' });
    const blocks = [B.org('0801'), top, lda, sta, bne, B.ins('NOP'), jmp, loop, B.ins('INY'), next, B.ins('RTS')];
    const typeInto = (block, field, text) => {
      const input = card(block).querySelector(`input[data-field="${field}"]`);
      input.value = text;
      input.dispatchEvent(new page.window.Event('input', { bubbles: true }));
    };
    // [name, the edits typed in one task]
    const edits = [
      ['an operand the encoder refuses', [[lda, 'rawOperand', '#$100']]],
      ['the same operand made right again', [[lda, 'rawOperand', '#$10']]],
      ['an operand naming what nothing defines', [[sta, 'rawOperand', 'later']]],
      ['the label its branch names renamed away', [[top, 'labelName', 'later']]],
      ['the branch pointed at the new name, another card typed in the same task', [[bne, 'rawOperand', 'later'], [lda, 'rawOperand', 'ZZ']]],
      ['the label renamed back', [[top, 'labelName', 'top']]],
      ['the jump given a label', [[jmp, 'rawOperand', 'top']]],
      // a name defined elsewhere than a label block: the lines that name it read the labels again
      ['the loop its NEXT names renamed', [[loop, 'loopLabel', 'lq']]],
      ['the loop named back', [[loop, 'loopLabel', 'lp']]],
    ];
    setProgram(blocks);
    renderProgram();
    await settled();
    for (const [name, typed] of edits) {
      for (const [block, field, text] of typed) typeInto(block, field, text);
      await settled();
      const shown = blocks.map(marks);
      renderProgram();
      await settled();
      assert.deepEqual(shown, blocks.map(marks), name);
    }
    assert.deepEqual(marks(sta).card, true);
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
    setProgram([B.org('0801'), B.ins('NOP'), B.ins('NOP'), B.rawBytes('1', '0802')]);
    renderProgram();
    assert.equal($('#memory-overlap-badge').hidden, false);
    assert.equal($('#memory-overlap-badge').textContent, '⚠ 1 overlap found');
    assert.match($('.memory-overlap-parties').textContent, /^Code \$0801–\$0802 ↔ RAWBYTES 1 -> \$0802$/);
    assert.equal($$('#memory-strip .memory-strip-collision').length, 1);
    assert.equal($$('#memory-strip-top .memory-strip-segment').length, 13);
  });

  test('usage figures per area: status, fill bar, used ranges, free bytes and the strip tooltips', () => {
    // 3 code bytes at $0801, 4 bytes placed at $C000 by a label, 2 in the VIC registers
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
    assert.deepEqual(byLabel[basic].slice(0, 2), ['3 byte used', true]);
    assert.equal(parseFloat(byLabel[basic][2]), (3 / (0x9FFF - 0x0800 + 1)) * 100);
    assert.equal(byLabel[basic][3], 'Used range: $0801 - $0803 (3 byte)');
    assert.deepEqual(byLabel[free], ['4 byte used', true, `${(4 / 4096) * 100}%`, 'Used range: $C000 - $C003 (4 byte)', false]);
    assert.deepEqual(byLabel[vic], ['2 byte used', true, `${(2 / 1024) * 100}%`, 'Used range: $D020 - $D021 (2 byte)', true]);
    assert.deepEqual(byLabel[rows[0][0]], ['Free RAM', false, '0%', `Free in this RAM segment: ${256} byte`, false]);
    assert.deepEqual(byLabel[rows[4][0]], ['ROM', false, '0%', 'No usage in this segment.', false]);
    const tips = $$('#memory-strip .memory-strip-segment').map((e) => e.getAttribute('aria-label'));
    assert.equal(tips[3], `${basic}: $0800 - $9FFF | used 3 byte`);
    assert.equal(tips[0], `${rows[0][0]}: $0000 - $00FF`);
    assert.deepEqual($$('#memory-strip .memory-strip-overlay').map((e) => [e.style.left, e.style.width]),
      [[0x0801, 3], [0xC000, 4], [0xD020, 2]].map(([s, n]) => [`${(s / 65536) * 100}%`, `${(n / 65536) * 100}%`]));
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
    // the map's first row and the strip's bars: the code's, then the data's
    const drawn = () => [$('#memory-map').firstElementChild, ...$$('#memory-strip .memory-strip-overlay')];
    const first = drawn();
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

describe('long lists', () => {
  // the page's observer of cards near the view, reported by hand
  class NearWatcher {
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
  beforeEach(() => { globalThis.IntersectionObserver = NearWatcher; });
  afterEach(() => { delete globalThis.IntersectionObserver; });

  const ldas = (n) => Array.from({ length: n }, (_, i) => B.ins('LDA', 'immediate', (i & 255).toString(16)));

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

  // each card in document order: its index, its block and the regions it stands in
  const shape = () => $$('#program-list .asm-block').map((c) => {
    let depth = 0;
    for (let w = c.closest('.region-wrapper'); w; w = w.parentElement.closest('.region-wrapper')) depth += 1;
    return `${c.dataset.index} ${c.dataset.blockId} ${depth}`;
  });
  // the texts and field values of each card that has its parts, by block id
  const filled = () => new Map($$('#program-list .asm-block').filter((c) => c.firstChild)
    .map((c) => [c.dataset.blockId, `${c.textContent} ${[...c.querySelectorAll('input')].map((i) => i.value).join(' ')}`]));
  const structureOps = () => import('../../../page/js/editors/block-operations.js');
  // [name, list length, the operation, whether the untouched cards keep their elements, what comes before it]
  const listChanges = [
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
  for (const [name, n, op, keeps, prepare] of listChanges) {
    test(`${name}: the list changed in place equals the list rendered whole`, async () => {
      const ops = await structureOps();
      const body = ldas(n - 12);
      // a label and two CONSTs of one name (the first one's value counts) among the instructions
      if (n > 100) body.splice(60, 3, B.label('there'), B.constant('K', '01'), B.constant('K', '02'));
      const blocks = [B.org('0801'), region('top'), ...body.slice(0, 10), endRegion(), ...body.slice(10, n - 20),
        region('folded', true), ...ldas(4), endRegion(), ...body.slice(n - 20)];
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

  // A list of many cards leaves its runs far from view without cards: the
  // same edits, with every card then made (as a scroll through the list
  // would), give the list a whole render gives.
  const drawAll = () => doc.program.forEach((b) => cardOfBlock(String(b.id)));
  // [cards in the list, whether the count of empty runs (a list of thousands stands them in boxes of several) fits]
  const longLists = [[600, (n) => n > 40], [1200, (n) => n > 0 && n <= 12]];
  for (const [name, , op, keeps, prepare] of listChanges.filter(([, n]) => n === 200)) for (const [size, lazyRuns] of longLists) {
    test(`${name}, in a list of ${size}: the list changed in place equals the list rendered whole`, async () => {
      const ops = await structureOps();
      const body = ldas(size - 12);
      body.splice(60, 3, B.label('there'), B.constant('K', '01'), B.constant('K', '02'));
      const blocks = [B.org('0801'), region('top'), ...body.slice(0, 10), endRegion(), ...body.slice(10, size - 20),
        region('folded', true), ...ldas(4), endRegion(), ...body.slice(size - 20)];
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
    for (const r of lazy) if (!card(blocks[500])) NearWatcher.last.near(r);
    assert.ok(card(blocks[500]).querySelector('.block-description').textContent.includes(blocks[500].validationError));
    const made = [...card(blocks[500]).parentElement.children];
    assert.equal(made.length, 12);
    assert.ok(made.every((c) => c.querySelector('.block-operand') && doc.program[Number(c.dataset.index)].id === c.dataset.blockId));
    assert.ok(card(blocks[500]).classList.contains('asm-block--selected'));
    cardOfBlock(String(blocks[200].id));
    assert.ok(card(blocks[200]).classList.contains('asm-block--selected'));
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
