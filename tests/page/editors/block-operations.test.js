// The block list operations on the document with the views stubbed: loop
// naming and linking, moves and drops, the selection, the keyboard clipboard
// and the right-click menu's actions, labels of pasted copies, and programs
// built by these operations checked against 64tass and on the test machine.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { doc } from '../../../page/js/model/state.js';
import { resetHooks } from '../../../page/js/shell/hooks.js';
import { tabsState, tabEditCount } from '../../../page/js/docs/tabs.js';
import { standInEditors, restoreEditors } from '../support/stand-in-editors.js';
import { findCatalogueItem } from '../../../page/js/model/catalogue.js';
import { createBlockFromMnemonic } from '../../../page/js/asm/block-factory.js';
import { assembleProgramToPrg } from '../../../page/js/asm/prg.js';
import {
  insertBlock, deleteBlock, moveBlock, reorderBlock, toggleBlockCollapsed, toggleRegionCollapsed, _setBlockSelection,
  _selectBlockFromPointer, _copySelectedBlocks, _pasteCopiedBlocks, setCopiedBlock, getCopiedBlock, getSelectedBlockIds,
} from '../../../page/js/editors/block-operations.js';
import { _handleBlockCtxAction } from '../../../page/js/editors/block-menu.js';
import { installEnglish, inputs, has64tass, MISSING_64TASS, assemble64tass, hex } from '../support/asm-env.js';
import { programSource } from '../support/to-64tass.js';
import { prgOf } from '../support/macro-program.js';
import { hasSim, MISSING_SIM, runSim } from '../support/c64sim.js';

installEnglish();

// the document's tab, whose edits the operations count
const tab = { id: 1, name: 'Untitled 1', program: [], filePath: null };
tabsState.tabs = [tab];
tabsState.activeTabId = 1;
let edits = 0;
// the document's marks as changed since the case began (or since `edits` was taken again)
const marks = () => tabEditCount(tab) - edits;
let counts;
beforeEach(() => {
  resetHooks();
  restoreEditors();
  counts = { render: 0 };
  edits = tabEditCount(tab);
  standInEditors({
    block: {
      render: () => { counts.render += 1; },
      selectBlock: (id, event, keep) => {
        if (!keep) _setBlockSelection([id], doc.program.findIndex((b) => b.id === id));
      },
    },
  });
  doc.program = [];
  doc.userMacros = new Map();
  _setBlockSelection([]);
  setCopiedBlock(null);
});

/** A block as the palette makes it, with some fields set. */
function make(mnemonic, fields = {}, palette = {}) {
  const { item, category } = findCatalogueItem(mnemonic);
  return Object.assign(createBlockFromMnemonic(item, { category, mode: item.modes[0], base: 'hex', ...palette }), fields);
}
const ins = (mnemonic, mode = 'implied', text = '') => make(mnemonic, {}, { mode, text });
const region = (name, fields = {}) => make('REGION', { regionName: name, ...fields });
const endRegion = () => make('ENDREGION');
const mnemonics = () => doc.program.map((b) => b.mnemonic);
const ids = () => doc.program.map((b) => b.id);
const select = (...blocks) => _setBlockSelection(blocks.map((b) => b.id), doc.program.indexOf(blocks[0]));
const append = (block) => insertBlock(doc.program.length, block);

describe('insert: naming and linking', () => {
  test('loops are named by the smallest free number, FOR apart from LOOP', () => {
    const [l1, l2, l3] = [make('LOOP'), make('LOOP'), make('LOOP')];
    [l1, l2, l3].forEach(append);
    assert.deepEqual([l1, l2, l3].map((b) => b.loopLabel), ['loop1', 'loop2', 'loop3']);
    deleteBlock(1);
    const again = make('LOOP');
    append(again);
    assert.equal(again.loopLabel, 'loop2');
    const f1 = make('FOR');
    append(f1);
    assert.equal(f1.loopLabel, 'for1');
    l1.loopLabel = 'for2';
    const f2 = make('FOR');
    append(f2);
    assert.equal(f2.loopLabel, 'for3', 'a LOOP named for2 takes that name from FOR');
    const kept = make('LOOP', { loopLabel: 'loop1' });
    append(kept);
    assert.equal(kept.loopLabel, 'loop1', 'a pasted label stays even when taken');
  });

  test('NEXT, ENDF, ENDW and UNTIL link to the structure above them', () => {
    const outer = make('LOOP', { loopReg: 'Y' });
    const inner = make('LOOP');
    const forB = make('FOR', { loopCount: '07', loopReg: 'Y' });
    const w1 = make('WHILE_X');
    const w2 = make('WHILE_A');
    const rep = make('REPEAT');
    [outer, inner, forB, w1, w2, make('ENDW'), rep].forEach(append);
    const next = make('NEXT');
    insertBlock(2, next);
    assert.deepEqual([next.nextLabel, next.nextReg], [inner.loopLabel, 'X'], 'the lower LOOP');
    const top = make('NEXT');
    insertBlock(0, top);
    assert.equal(top.nextLabel, '', 'no LOOP above');
    const endf = make('ENDF');
    append(endf);
    assert.deepEqual([endf.nextLabel, endf.nextReg, endf.nextCount], ['for1', 'Y', '07']);
    // the inner WHILE is closed already: the new ENDW closes the outer one
    const endw = make('ENDW');
    append(endw);
    assert.deepEqual([endw.whileStartLabel, endw.whileEndLabel], [w1.whileStartLabel, w1.whileEndLabel]);
    const until = make('UNTIL_X');
    append(until);
    assert.equal(until.repeatStartLabel, rep.repeatStartLabel);
  });

  test('the palette\'s ELSE and ENDIF close an open IF_A/IF_X/IF_Y, and stay conditional assembly\'s elsewhere',
    { skip: !hasSim() && MISSING_SIM }, () => {
      const run = (x) => {
        doc.program = [];
        const ifx = make('IF_X', { runtimeIfOp: '<', rawOperand: '#$03' });
        const ifa = make('IF_A', { rawOperand: '#$00' });
        for (const b of [ins('LDX', 'immediate', x), ins('LDA', 'immediate', '00'), ifx, ins('INC', 'absolute', 'C800'),
          make('ENDIF'), ifa, ins('INC', 'absolute', 'C802'), make('ENDIF'), ins('RTS')]) append(b);
        // the ELSE comes last, between the IF_X's body and its ENDIF
        insertBlock(4, make('ELSE'));
        insertBlock(5, ins('INC', 'absolute', 'C801'));
        const ours = assembleProgramToPrg(inputs());
        assert.ok(ours.ok, JSON.stringify(ours.errors));
        const result = runSim(prgOf(doc.program), { start: 0xC000, dumps: [[0xC800, 0xC802]] });
        assert.equal(result.exit, 'returned');
        return [0, 1, 2].map((i) => result.memory(0xC800 + i));
      };
      assert.deepEqual(run('01'), [1, 0, 1], 'X < 3: the IF body');
      assert.deepEqual(run('05'), [0, 1, 1], 'X >= 3: the ELSE body');
      const kinds = doc.program.filter((b) => ['ELSE', 'ENDIF'].includes(b.mnemonic))
        .map((b) => `${b.mnemonic}:${Boolean(b.isRuntimeElseMacro || b.isRuntimeEndIfMacro)}`);
      assert.deepEqual(kinds, ['ELSE:true', 'ENDIF:true', 'ENDIF:true']);
      doc.program = [];
      for (const b of [make('IF', { ifCondition: 'DEBUG' }), make('ELSE'), make('ENDIF')]) append(b);
      assert.deepEqual(doc.program.map((b) => Boolean(b.isElseMacro || b.isEndIfMacro || b.isIfMacro)), [true, true, true]);
    });

  test('each insert marks the document once and renders once', () => {
    append(ins('NOP'));
    assert.deepEqual([counts.render, marks()], [1, 1]);
  });
});

describe('delete, move, reorder and folding', () => {
  const five = () => {
    doc.program = ['LDA', 'LDX', 'LDY', 'TAX', 'TAY', 'NOP'].map((m) => ins(m));
    return ids();
  };

  test('drops: own place and the one below change nothing; 2 to 5 lands at 4', () => {
    for (const [source, drop, order] of [
      [2, 2, 'LDA LDX LDY TAX TAY NOP'],
      [2, 3, 'LDA LDX LDY TAX TAY NOP'],
      [2, 5, 'LDA LDX TAX TAY LDY NOP'],
      [4, 0, 'TAY LDA LDX LDY TAX NOP'],
      [0, 6, 'LDX LDY TAX TAY NOP LDA'],
    ]) {
      five();
      edits = tabEditCount(tab);
      reorderBlock(source, drop);
      assert.equal(mnemonics().join(' '), order, `${source} -> ${drop}`);
      assert.equal(marks(), order.startsWith('LDA LDX LDY') ? 0 : 1);
    }
  });

  test('moves past the ends do nothing; a move marks the document changed', () => {
    five();
    moveBlock(0, -1);
    moveBlock(5, 1);
    assert.equal(marks(), 0);
    moveBlock(1, 1);
    assert.equal(mnemonics().slice(0, 3).join(' '), 'LDA LDY LDX');
    assert.equal(marks(), 1);
  });

  test('indexes out of range, odd steps and non-numbers change nothing and throw nothing', () => {
    const before = five();
    for (const bad of [-1, 6, 99, 1.5, NaN, '2', null, undefined]) {
      deleteBlock(bad);
      moveBlock(bad, 1);
      reorderBlock(bad, 0);
      reorderBlock(0, bad === 6 ? 7 : bad);
      toggleBlockCollapsed(bad);
      toggleRegionCollapsed(bad);
      insertBlock(bad === 6 ? 7 : bad, ins('NOP'));
      _selectBlockFromPointer(bad, {});
      _handleBlockCtxAction('delete', bad);
      _handleBlockCtxAction('nonsense', 0);
    }
    for (const step of [0, 2, -2, 0.5, NaN, '1', null]) moveBlock(2, step);
    assert.deepEqual(ids(), before);
    assert.equal(marks(), 0);
  });

  test('folding flips the flags without marking the document', () => {
    const r = region('r');
    doc.program = [r, ins('NOP'), endRegion()];
    toggleRegionCollapsed(0);
    toggleBlockCollapsed(1);
    assert.deepEqual([r.regionCollapsed, r.collapsed, doc.program[1].collapsed], [true, true, false]);
    assert.equal(marks(), 0);
  });
});

describe('selection', () => {
  test('Shift without an anchor takes one block; Shift takes the range; Ctrl flips one', () => {
    doc.program = ['LDA', 'LDX', 'LDY', 'TAX', 'TAY'].map((m) => ins(m));
    const id = (i) => doc.program[i].id;
    _selectBlockFromPointer(id(2), { shiftKey: true });
    assert.deepEqual(getSelectedBlockIds(), [id(2)]);
    _selectBlockFromPointer(id(0), { shiftKey: true });
    assert.deepEqual(getSelectedBlockIds(), [id(0), id(1), id(2)]);
    assert.equal(doc.selectionAnchorIndex, 2, 'the anchor stays');
    _selectBlockFromPointer(id(1), { ctrlKey: true });
    assert.deepEqual(getSelectedBlockIds(), [id(0), id(2)]);
    _selectBlockFromPointer(id(4), { metaKey: true });
    assert.deepEqual(getSelectedBlockIds(), [id(0), id(2), id(4)]);
    assert.equal(doc.selectedBlockId, id(0));
    _selectBlockFromPointer('gone', {});
    assert.equal(getSelectedBlockIds().length, 3);
  });
});

describe('keyboard clipboard', () => {
  test('a lone REGION is copied with its group; pasted twice it is renamed, unfolded, with fresh ids', () => {
    const intro = region('intro', { regionCollapsed: true, collapsed: true });
    doc.program = [ins('NOP'), intro, ins('INX'), endRegion(), ins('RTS')];
    const original = new Set(ids());
    select(intro);
    _copySelectedBlocks();
    assert.equal(getCopiedBlock().length, 3);
    select(doc.program[4]);
    _pasteCopiedBlocks();
    _pasteCopiedBlocks();
    const names = doc.program.filter((b) => b.isRegionMacro).map((b) => [b.regionName, b.regionCollapsed, b.collapsed]);
    assert.deepEqual(names, [['intro', true, true], ['copy of intro', false, false], ['copy of intro 2', false, false]]);
    assert.equal(mnemonics().join(' '), 'NOP REGION INX ENDREGION RTS REGION INX ENDREGION REGION INX ENDREGION');
    assert.equal(new Set(ids()).size, doc.program.length);
    assert.equal(doc.program.slice(5).filter((b) => original.has(b.id)).length, 0);
    assert.deepEqual(getSelectedBlockIds(), ids().slice(8, 11), 'the last paste is selected');
  });

  test('paste: one mark, one render, after the last selected block or at the end', () => {
    doc.program = ['LDA', 'LDX', 'LDY'].map((m) => ins(m));
    select(doc.program[0], doc.program[1]);
    _copySelectedBlocks();
    _setBlockSelection([doc.program[2].id, doc.program[0].id]);
    counts.render = 0;
    _pasteCopiedBlocks();
    assert.equal(mnemonics().join(' '), 'LDA LDX LDY LDA LDX');
    assert.deepEqual([counts.render, marks()], [1, 1]);
    _setBlockSelection([]);
    setCopiedBlock(ins('NOP'));
    _pasteCopiedBlocks();
    assert.equal(mnemonics().at(-1), 'NOP');
  });

  test('cut: a lone REGION takes its group, a REGION among two blocks goes alone', () => {
    const r = region('a');
    doc.program = [r, ins('INX'), endRegion(), ins('RTS')];
    select(r);
    _copySelectedBlocks(true);
    assert.equal(mnemonics().join(' '), 'RTS');
    assert.deepEqual(getSelectedBlockIds(), []);
    const r2 = region('b');
    doc.program = [r2, ins('INX'), endRegion(), ins('RTS')];
    select(r2, doc.program[3]);
    _copySelectedBlocks(true);
    assert.equal(mnemonics().join(' '), 'INX ENDREGION');
  });

  test('copies are deep: INCBIN bytes pasted into another document are its own', () => {
    const bin = make('INCBIN', { incBinBytes: [1, 2, 3], incBinAddress: 'C000' });
    doc.program = [bin];
    select(bin);
    _copySelectedBlocks();
    bin.incBinBytes.push(99);
    // another tab: the clipboard belongs to the page
    doc.program = [ins('NOP')];
    _setBlockSelection([]);
    _pasteCopiedBlocks();
    _pasteCopiedBlocks();
    const [a, b] = doc.program.slice(1);
    assert.deepEqual([a.incBinBytes, b.incBinBytes], [[1, 2, 3], [1, 2, 3]]);
    a.incBinBytes.push(7);
    assert.deepEqual(b.incBinBytes, [1, 2, 3]);
    assert.deepEqual(getCopiedBlock().incBinBytes, [1, 2, 3]);
  });

  test('nothing happens in the other editors, with no selection or an empty clipboard', async () => {
    const { pageState } = await import('../../../page/js/shell/page-state.js');
    doc.program = [ins('NOP')];
    _copySelectedBlocks();
    _pasteCopiedBlocks();
    select(doc.program[0]);
    pageState.expertMode = true;
    _copySelectedBlocks(true);
    pageState.expertMode = false;
    assert.deepEqual([doc.program.length, getCopiedBlock(), marks()], [1, null, 0]);
  });
});

describe('pasted copies get labels of their own', () => {
  const flows = () => {
    const loop = make('LOOP', { loopReg: 'Y', loopCount: '05' });
    const forB = make('FOR', { loopCount: '03' });
    const ifx = make('IF_X', { rawOperand: '#$01' });
    const w = make('WHILE_X', { runtimeIfOp: '<', rawOperand: '#$03' });
    const rep = make('REPEAT');
    const r = region('body');
    doc.program = [r];
    for (const b of [loop, make('NEXT'), forB, make('ENDF'), ifx,
      make('ENDIF', { isRuntimeEndIfMacro: true, runtimeIfElseLabel: ifx.runtimeIfElseLabel, runtimeIfEndLabel: ifx.runtimeIfEndLabel }),
      w, make('ENDW'), rep, make('UNTIL_A'), endRegion()]) append(b);
    return r;
  };
  const FIELDS = ['loopLabel', 'nextLabel', 'runtimeIfElseLabel', 'runtimeIfEndLabel', 'whileStartLabel', 'whileEndLabel', 'repeatStartLabel'];
  const labelsOf = (blocks) => blocks.map((b) => FIELDS.filter((f) => b[f]).map((f) => b[f]).join(',')).join(' ');

  test('duplicate: run-time labels from the new ids, loops renamed, closing blocks following', () => {
    const r = flows();
    const originals = doc.program.slice();
    select(r);
    _handleBlockCtxAction('duplicate', 0);
    const copies = doc.program.slice(originals.length);
    const originalLabels = new Set(labelsOf(originals).split(/[ ,]/));
    for (const label of labelsOf(copies).split(/[ ,]/).filter(Boolean)) assert.ok(!originalLabels.has(label), label);
    const [, loop, next, forB, endf, ifx, endif, w, endw, rep, until] = copies;
    assert.deepEqual([loop.loopLabel, next.nextLabel, forB.loopLabel, endf.nextLabel], ['loop2', 'loop2', 'for2', 'for2']);
    assert.ok(ifx.runtimeIfElseLabel.endsWith(ifx.id.replace(/-/g, '').slice(0, 8)));
    assert.deepEqual([endif.runtimeIfElseLabel, endif.runtimeIfEndLabel], [ifx.runtimeIfElseLabel, ifx.runtimeIfEndLabel]);
    assert.deepEqual([endw.whileStartLabel, endw.whileEndLabel], [w.whileStartLabel, w.whileEndLabel]);
    assert.equal(until.repeatStartLabel, rep.repeatStartLabel);
  });

  test('cut and paste keeps loop labels the program no longer has', () => {
    const r = flows();
    select(r);
    _copySelectedBlocks(true);
    _pasteCopiedBlocks();
    assert.deepEqual(doc.program.filter((b) => b.isLoopMacro || b.isForMacro).map((b) => b.loopLabel), ['loop1', 'for1']);
  });
});

describe('the right-click menu actions', () => {
  test('paste after a folded REGION lands after its ENDREGION; before lands at the block', () => {
    const r = region('r', { regionCollapsed: true });
    doc.program = [ins('LDA'), r, ins('INX'), endRegion(), ins('RTS')];
    setCopiedBlock(ins('NOP'));
    _handleBlockCtxAction('paste-after', 1);
    assert.equal(mnemonics().join(' '), 'LDA REGION INX ENDREGION NOP RTS');
    assert.deepEqual(getSelectedBlockIds(), [doc.program[4].id]);
    _handleBlockCtxAction('paste-before', 0);
    assert.equal(mnemonics()[0], 'NOP');
  });

  test('duplicate of a lone REGION goes after its group as "copy of", selected; again as "copy of … 2"', () => {
    const intro = region('intro');
    doc.program = [intro, ins('INX'), endRegion(), ins('RTS')];
    select(intro);
    _handleBlockCtxAction('duplicate', 0);
    assert.equal(mnemonics().join(' '), 'REGION INX ENDREGION REGION INX ENDREGION RTS');
    assert.equal(doc.program[3].regionName, 'copy of intro');
    assert.deepEqual(getSelectedBlockIds(), ids().slice(3, 6));
    select(intro);
    _handleBlockCtxAction('duplicate', 0);
    assert.equal(doc.program[3].regionName, 'copy of intro 2');
  });

  test('an unmatched REGION is copied with a new ENDREGION; cut of it removes only itself', () => {
    const open = region('open');
    doc.program = [ins('NOP'), open, ins('INX')];
    select(open);
    _handleBlockCtxAction('cut', 1);
    assert.deepEqual(getCopiedBlock().map((b) => b.mnemonic), ['REGION', 'ENDREGION']);
    assert.equal(mnemonics().join(' '), 'NOP INX');
  });

  test('copy of several plain blocks makes a list; delete removes the whole selection', () => {
    doc.program = ['LDA', 'LDX', 'LDY', 'TAX'].map((m) => ins(m));
    select(doc.program[0], doc.program[2], doc.program[3]);
    _handleBlockCtxAction('copy', 2);
    assert.equal(getCopiedBlock().length, 3);
    _handleBlockCtxAction('delete', 2);
    assert.equal(mnemonics().join(' '), 'LDX');
    assert.equal(marks(), 1);
  });
});

describe('programs built by these operations', () => {
  test('plain instructions equal 64tass\'s bytes', { skip: !has64tass() && MISSING_64TASS }, () => {
    doc.program = [make('ORG', { orgAddress: 'C000' })];
    for (const [m, mode, text] of [['LDA', 'immediate', '05'], ['STA', 'absolute', 'D020'], ['LDX', 'immediate', '00'],
      ['INX', 'implied', ''], ['STX', 'zeroPage', 'FB'], ['LDA', 'absoluteX', '0400'], ['RTS', 'implied', '']]) {
      append(ins(m, mode, text));
    }
    moveBlock(3, 1);
    moveBlock(4, -1);
    reorderBlock(1, 3);
    select(doc.program[2], doc.program[3]);
    _copySelectedBlocks();
    select(doc.program[5]);
    _pasteCopiedBlocks();
    _handleBlockCtxAction('duplicate', 1);
    deleteBlock(doc.program.length - 2);
    const ours = assembleProgramToPrg(inputs());
    assert.ok(ours.ok, JSON.stringify(ours.errors));
    assert.equal(hex([...ours.bytes]), hex(assemble64tass(programSource(doc.program))));
  });

  test('a region with LOOP/NEXT and WHILE/ENDW, duplicated twice, runs each loop on its own counter',
    { skip: !hasSim() && MISSING_SIM }, () => {
      const r = region('count');
      doc.program = [r];
      for (const b of [make('LOOP', { loopReg: 'Y', loopCount: '05' }), ins('INC', 'absolute', 'C800'), make('NEXT'),
        ins('LDX', 'immediate', '00'), make('WHILE_X', { runtimeIfOp: '<', rawOperand: '#$03' }), ins('INC', 'absolute', 'C801'),
        ins('INX'), make('ENDW'), endRegion()]) append(b);
      for (let k = 0; k < 2; k++) {
        select(r);
        _handleBlockCtxAction('duplicate', 0);
      }
      // each copy counts into its own pair of bytes
      const incs = doc.program.filter((b) => b.mnemonic === 'INC');
      incs.forEach((b, i) => { b.rawOperand = (0xC800 + i).toString(16).toUpperCase(); });
      const prg = prgOf([...doc.program, ins('RTS')]);
      const run = runSim(prg, { start: 0xC000, dumps: [[0xC800, 0xC805]] });
      assert.equal(run.exit, 'returned');
      assert.deepEqual(Array.from({ length: 6 }, (_, i) => run.memory(0xC800 + i)), [5, 3, 5, 3, 5, 3]);
    });
});
