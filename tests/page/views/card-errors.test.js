// The errors the assembly finds marked on the block cards: the card, the
// line at its top and its description, as a whole render marks them after
// renames, field checks, refused lines and typed edits.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { setProgram } from './views-env.js';
import { useBlockPage, card } from './list-env.js';
import { renderProgram, renderBlockPreview } from '../../../page/js/views/block-list.js';
import { renderAsmOutput, shownListingText, noteBlockEdited } from '../../../page/js/views/listing.js';
import * as B from '../support/blocks.js';
import { createBlockFromMnemonic } from '../../../page/js/asm/block-factory.js';
import { categoryKeys, mnemonicLibrary } from '../../../page/js/model/catalogue.js';
import { assembleProgramToPrg } from '../../../page/js/asm/prg.js';
import { activeAssemblyInputs } from '../../../page/js/views/assembly-inputs.js';

const page = useBlockPage();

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

  test('a label read from text and its second, added as a block, are both named by their block', async () => {
    const read = { ...B.label('copy'), _srcLine: 8 };
    const added = B.label('copy');
    setProgram([B.org('C000'), read, B.ins('NOP'), added, B.ins('RTS')]);
    renderProgram();
    await settled();
    assert.equal(marks(added).desc, 'Label "copy" is defined twice, with different values: block 2 and block 4.');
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

  test('a keystroke writes only the parts of its card that change: no mark is written again', async () => {
    const lda = { ...B.ins('LDA', 'immediate', '01'), inlineComment: 'colour' };
    const jmp = B.ins('JMP', 'absolute', 'nowhere');
    setProgram([B.org('0801'), lda, jmp, B.ins('RTS')]);
    renderProgram();
    await settled();
    const writes = async (block, text) => {
      const c = card(block);
      const input = c.querySelector('.block-operand');
      const seen = [];
      const watch = new page.window.MutationObserver((records) => seen.push(...records));
      watch.observe(c, { subtree: true, childList: true, attributes: true, characterData: true });
      input.value = text;
      input.dispatchEvent(new page.window.Event('input', { bubbles: true }));
      await settled();
      seen.push(...watch.takeRecords());
      watch.disconnect();
      return seen.map((r) => [r.type, r.attributeName, r.target.className].filter(Boolean).join(' '));
    };
    // the folded card's operand text is the one part that follows a plain keystroke
    assert.deepEqual(await writes(lda, '02'), ['childList collapsed-operand']);
    // a mark that stays is not written again while its message stays the same
    await writes(jmp, 'elsewhere');
    assert.equal(marks(jmp).card, true);
    assert.deepEqual(await writes(jmp, 'elsewhere'), []);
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
  test('after inserts, deletes and moves the cards marked are those of the lines that fail, where the lines do not follow the blocks', async () => {
    // a macro whose use lays out hundreds of lines, and a body whose blocks have no line of their own
    const body = Array.from({ length: 300 }, () => B.ins('NOP'));
    const bad = () => [B.ins('JMP', 'absolute', 'nowhere'), B.ins('LDA', 'immediate', '#$100'), B.ins('INX')];
    const blocks = [B.org('0801'), B.macro('pad'), ...body, B.ins('LDX', 'immediate', '#$100'), B.endm(), B.label('top'), ...bad(),
      B.invoke('pad'), ...bad(), B.invoke('pad'), B.label('end'), ...bad(), B.ins('RTS')];
    setProgram(blocks);
    renderProgram();
    await settled();
    // a jump fails while no label "nowhere" stands, a load of $100 always; the macro's body is checked where it is used
    const inBody = (b) => blocks.indexOf(b) < blocks.findIndex((e) => e.isMacroDefEnd);
    const failing = (b) => !inBody(b) && ((b.rawOperand === 'nowhere' && !blocks.some((l) => l.labelName === 'nowhere')) || b.rawOperand === '#$100');
    const check = (name) => assert.deepEqual(blocks.filter((b) => card(b) && marks(b).card), blocks.filter(failing), name);
    check('drawn whole');
    // [name, the splice made: at, blocks taken out, blocks put in (none: those taken out, the other way round)]
    const edits = [
      ['a jump to nowhere put in after the first use', blocks.length - 9, 0, [B.ins('JMP', 'absolute', 'nowhere')]],
      ['a label put in at the top', 306, 0, [B.label('nowhere')]],
      ['that label taken out again', 306, 1, []],
      ['two cards after the second use swapped', blocks.length - 6, 2, null],
      ['a card put in inside the macro', 5, 0, [B.ins('LDA', 'immediate', '#$100')]],
    ];
    for (const [name, at, removed, added] of edits) {
      const put = added ?? blocks.slice(at, at + removed).reverse();
      blocks.splice(at, removed, ...put);
      renderProgram({ at, removed, added: put.length });
      await settled();
      check(name);
    }
  });
});
