// Field edits of the block cards: one row per rule family, the base
// conversions, the mended conversions and CONST rename, hostile input, and
// whole programs edited field by field compared with 64tass.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { doc } from '../../../page/js/model/state.js';
import { parseUserMacros } from '../../../page/js/model/user-macros.js';
import { t } from '../../../page/js/shell/i18n.js';
import { editBlock, updateProgramBlock, beginConstRename, endConstRename, sidInfoText } from '../../../page/js/editors/block-fields.js';
import { normalizeProgramOperands } from '../../../page/js/asm/block-factory.js';
import { assembleProgramToPrg } from '../../../page/js/asm/prg.js';
import { useLanguage } from '../views/views-env.js';
import { inputs, has64tass, MISSING_64TASS, assemble64tass, hex } from '../support/asm-env.js';
import { programSource } from '../support/to-64tass.js';
import * as B from '../support/blocks.js';
import { hasSim, MISSING_SIM, runSim } from '../support/c64sim.js';

const kind = (mnemonic, flag, fields = {}) => ({ ...B.ins(mnemonic), [flag]: true, ...fields });

function setProgram(blocks) {
  doc.program = blocks;
  doc.userMacros = new Map();
  parseUserMacros();
  endConstRename();
}

beforeEach(() => useLanguage('en'));

/** Edits the block (alone in a program, after an ORG) and returns it with the outcome. */
function edit(block, field, value, others = []) {
  setProgram([B.org('0801'), ...others, block]);
  const out = editBlock(doc.program.length - 1, field, value);
  return { block, out };
}

const CL = ['card', 'listing'];

describe('rules', () => {
  // [name, block, field, value, expected fields, message key (or literal with "="), refreshes]
  const cases = [
    ['LABEL emptied stores start', B.label('a'), 'labelName', '', { labelName: 'start' }, '', CL],
    ['LABEL sanitised', B.label('a'), 'labelName', '9ab-c', { labelName: 'ab_c' }, '', CL],
    ['LOOP label emptied', B.loop('l'), 'loopLabel', '', { loopLabel: 'start' }, '', CL],
    ['VAR name emptied', B.variable('v'), 'varName', '', { varName: 'start' }, '', ['listing', 'card']],
    ['VAR size 0', B.variable('v'), 'varSize', '0', { varSize: '0' }, 'compileVarSizeRange', ['listing', 'card']],
    ['VAR size 256', B.variable('v'), 'varSize', '256', {}, 'compileVarSizeRange', ['listing', 'card']],
    ['VAR size unknown name', B.variable('v'), 'varSize', 'NOPE', {}, 'compileVarSizeRange', ['listing', 'card']],
    ['VAR size empty counts as 1', B.variable('v'), 'varSize', '', { varSize: '' }, '', ['listing', 'card']],
    ['TABLE address in dec', { ...B.table('t', 'C000'), base: 'dec' }, 'tableAddress', '49152', { tableAddress: 'C000' }, '', CL],
    ['TABLE address in hex keeps four hex digits', B.table('t', 'C000'), 'tableAddress', '$c0:001', { tableAddress: 'C000' }, '', CL],
    ['ORG address in dec', { ...B.org('0801'), base: 'dec' }, 'orgAddress', '2049', { orgAddress: '0801' }, '', ['card', 'origin', 'listing']],
    ['ORG address in bin', { ...B.org('0801'), base: 'bin' }, 'orgAddress', '1100000000000000', { orgAddress: 'C000' }, '', ['card', 'origin', 'listing']],
    ['ORG emptied', B.org('0801'), 'orgAddress', '', { orgAddress: '0900' }, '', ['card', 'origin', 'listing']],
    ['PUSH axq', kind('PUSH', 'isPushMacro'), 'pushRegs', 'axq', { pushRegs: 'AX' }, '', CL],
    ['PULL empty', kind('PULL', 'isPullMacro'), 'pullRegs', '', { pullRegs: 'A' }, '', CL],
    ['MOUSE pot X empty passes', kind('MOUSE', 'isMouseMacro', { mousePort: '2', mouseSpriteNum: '0' }), 'mousePotXZP', '', {}, '', CL],
    ['MOUSE pot Y 1FF', kind('MOUSE', 'isMouseMacro', { mousePort: '2', mouseSpriteNum: '0' }), 'mousePotYZP', '1FF', {}, 'zpYMustBeAHexByte00Ff', CL],
    ['JOYSTICK port 3', kind('JOYSTICK', 'isJoystickMacro', { joySpriteNum: '0' }), 'joyPort', '3', {}, 'portMustBe1Or2', CL],
    ['JOYSTICK port by CONST', kind('JOYSTICK', 'isJoystickMacro', { joySpriteNum: '0' }), 'joyPort', 'PORT', {}, '', CL, [B.constant('PORT', '0001')]],
    ['MAP_COPY size 65001', kind('MAP_COPY', 'isMapCopyMacro'), 'mapCopySize', '65001', {}, 'sizeMustBe165000', CL],
    ['MAP_COPY size no number passes', kind('MAP_COPY', 'isMapCopyMacro'), 'mapCopySize', 'SIZE', {}, '', CL],
    ['MAP_COPY16 empty column is no number', kind('MAP_COPY16X16', 'isMapCopy16Macro'), 'map16Col', '', {}, 'mapCopy16PositionRange', CL],
    ['SPRITE_ANIM count 0', kind('SPRITE_ANIM', 'isSpriteAnimMacro'), 'animFrameCount', '0', {}, 'frameCountMustBe1255', CL],
    ['SCORE_BCD bad screen address', kind('SCORE_BCD', 'isScoreBcdMacro'), 'scoreScreenAddr', 'zz', {}, 'invalidScreenAddress', CL],
    ['WAIT_RASTER 100', kind('WAIT_RASTER', 'isWaitRasterMacro'), 'rasterLine', '100', {}, 'rasterLineMustBeAHexByte00Ff', CL],
    ['TURBO_SET 16', kind('TURBO_SET', 'isTurboSetMacro'), 'turboSpeed', '16', {}, 'turboSpeedMustBe015', CL],
    ['REU length 0', kind('REU_STASH', 'isReuTransferMacro'), 'reuLength', '$0000', {}, 'lengthMustBe0001Ffff', CL],
    ['REU bank 8', kind('REU_STASH', 'isReuTransferMacro'), 'reuBank', '8', {}, 'reuBankMustBe07', CL],
    ['DELAY keeps a trimmed text', kind('DELAY', 'isDelayMacro', { delayFrames: 8 }), 'delayFrames', ' 12 ', { delayFrames: '12' }, '', CL],
    ['INVOKE of a missing macro', B.invoke('m'), 'invokeMacroName', 'nope', { invokeMacroName: 'nope' }, '=Macro not found: nope', CL],
    ['SET_BORDER colour refreshes the listing only', kind('SET_BORDER', 'isSetBorderMacro'), 'colorValue', ' 5 ', { colorValue: '5', rawOperand: '5', operand: '5' }, '', ['listing']],
    ['CHARSET mode', kind('CHARSET', 'isCharsetMacro'), 'charsetMode', 'weird', { charsetMode: 'lower' }, '', CL],
    ['TEXT X that is no number', B.text('HI', 1, 1), 'textX', 'abc', { textX: 0 }, '', CL],
    ['TEXT X of a CONST keeps its value', B.text('HI', 1, 1), 'textX', 'COL', { textX: 7 }, '', CL, [B.constant('COL', '0007')]],
    ['LOADFILE name cleaned and cut', kind('LOADFILE', 'isLoadFileMacro', { loadFileDevice: '8' }), 'loadFileName', 'a"b/c:d*e?f<g>h|ijklmnopqrstu\u0007',
      { loadFileName: 'ABCDEFGHIJKLMNOP' }, '', CL],
    ['LOADFILE device 7', kind('LOADFILE', 'isLoadFileMacro'), 'loadFileDevice', '7', {}, 'loadfileErrBadDevice', CL],
    ['IRQ raster 1FF', kind('IRQ_SETUP', 'isIrqSetupMacro'), 'irqRaster', '1FF', {}, 'rasterLineMustBeAHexByte00Ff', CL],
    ['IRQ raster name', kind('IRQ_SETUP', 'isIrqSetupMacro'), 'irqRaster', 'line', {}, '', CL],
    ['INCLUDE address', B.include([]), 'includeAddress', 'c0-00x1', { includeAddress: 'C000' }, '', CL],
    ['COMMENT trimmed operand', B.comment('a'), 'rawOperand', '  hi  ', { operand: 'hi' }, '', CL],
    ['macro label refreshes the listing', B.text('HI'), 'macroLabel', 'msg', { macroLabel: 'msg' }, '', ['listing']],
    ['STRING offset overflowing', B.string('Z', 'C000'), 'charOffset', 'FF', {}, '=byteOffsetOverflow', ['listing', 'card']],
    ['instruction operand', B.ins('LDA', 'immediate', '01'), 'rawOperand', 'C0', { operand: '#$C0' }, '', CL],
    ['instruction mode: the whole list', B.ins('LDA', 'immediate', '01'), 'addressingMode', 'absolute', { addressingMode: 'absolute' }, '', ['list']],
    ['an unknown field: the whole list', B.ins('NOP'), 'somethingNew', 'x', { somethingNew: 'x' }, '', ['list']],
  ];
  for (const [name, block, field, value, fields, message, refresh, others = []] of cases) {
    test(name, () => {
      const { out } = edit(block, field, value, others);
      for (const [k, v] of Object.entries(fields)) assert.deepEqual(block[k], v, k);
      if (message === '=byteOffsetOverflow') assert.match(block.validationError, /./);
      else assert.equal(block.validationError, message.startsWith('=') ? message.slice(1) : message && t(message));
      assert.deepEqual(out.refresh, refresh);
    });
  }

  test('a STRING or RAWTEXT text whose codes overflow the offset is refused on its card, as its kind refuses it, and not built', () => {
    for (const block of [B.string('A', 'C000', { charOffset: 'F0' }), B.rawText('A', 'C000', { charOffset: 'F0' })]) {
      // "A" is screen code $01: $F1 fits; "Z" is $1A, and $1A + $F0 wraps past $FF
      edit(block, 'rawOperand', 'AZ');
      assert.equal(block.validationError, '+Byte offset $F0 causes overflow (char code $1A + offset > $FF).', block.mnemonic);
      const r = assembleProgramToPrg(inputs());
      assert.equal(r.ok, false, block.mnemonic);
      assert.match(r.errors.map((e) => e.text).join('\n'), /overflow/, block.mnemonic);
      // text that fits clears the message
      edit(block, 'rawOperand', 'AB');
      assert.equal(block.validationError, '', block.mnemonic);
    }
  });

  test('a VAR size out of range is told in the interface language', () => {
    const told = ['hu', 'en', 'es', 'de', 'nl'].map((lang) => {
      useLanguage(lang);
      const { block } = edit(B.variable('v'), 'varSize', '300');
      assert.equal(block.validationError, globalThis.translations[lang].compileVarSizeRange, lang);
      return block.validationError;
    });
    assert.equal(new Set(told).size, 5, told.join(' | '));
  });

  test('a NEXT takes the register of the first LOOP with its label; an ENDF the FOR register and count', () => {
    const l1 = { ...B.loop('again'), loopReg: 'Y' };
    const l2 = { ...B.loop('again'), loopReg: 'X' };
    const next = kind('NEXT', 'isNextMacro', { nextReg: 'X', nextLabel: '' });
    edit(next, 'nextLabel', 'again', [l1, l2]);
    assert.equal(next.nextReg, 'Y');
    const f = kind('FOR', 'isForMacro', { loopReg: 'Y', loopCount: '20', loopLabel: 'f' });
    const endf = kind('ENDF', 'isEndfMacro', { nextReg: 'X', nextCount: '0A' });
    edit(endf, 'nextLabel', 'f', [f]);
    assert.deepEqual([endf.nextReg, endf.nextCount], ['Y', '20']);
  });

  test('the macro name rules rebuild the macro table', () => {
    const m = B.macro('a');
    setProgram([B.org('0801'), m, B.endm()]);
    editBlock(1, 'macroName', 'b b');
    assert.deepEqual([...doc.userMacros.keys()], ['b_b']);
  });

  test('the SID line follows the custom address', () => {
    const sid = { sidTitle: 'x', sidLoadAddress: 0x1000, sidInitAddress: 0x1000, sidPlayAddress: 0x1003, sidCustomAddress: '$2000' };
    assert.equal(sidInfoText(sid), 'Load: $2000 \u00a0 Init: $2000 \u00a0 Play: $2003 (relocated)');
    assert.equal(sidInfoText({ ...sid, sidCustomAddress: '' }), 'Load: $1000 \u00a0 Init: $1000 \u00a0 Play: $1003');
  });
});

describe('base changes', () => {
  // [name, block, new bases in turn, raw operand after each]
  const cases = [
    ['immediate C0 to dec and bin', B.ins('LDA', 'immediate', 'C0'), ['dec', 'bin', 'hex'], ['192', '11000000', 'C0']],
    ['absolute to bin pads to 16', B.ins('LDA', 'absolute', 'D020'), ['bin', 'dec'], ['1101000000100000', '53280']],
    ['a label stays', B.ins('JMP', 'absolute', 'start'), ['dec'], ['start']],
    ['BYTE dec to hex', B.bytes('169,0', 'dec'), ['hex'], ['A9,00']],
    ['BYTE keeps names and references', B.bytes('<lbl, >lbl,name,$10,16', 'dec'), ['hex', 'bin'], ['<lbl,>lbl,name,10,10', '<lbl,>lbl,name,00010000,00010000']],
    ['DATA keeps an out-of-range number', B.data('300,1', 'C000', 'dec'), ['hex'], ['300,01']],
    ['WORD writes no NaN', B.words('lbl,3E8', 'hex'), ['dec', 'hex'], ['lbl,1000', 'lbl,3E8']],
    // FILL reads plain decimal digits as decimal in every base
    ['FILL count and value', B.fill('1A,FF', 'hex'), ['dec', 'bin', 'hex'], ['26,255', '%11010,%11111111', '1A,FF']],
    ['FILL digits stay the same number', B.fill('100,00', 'hex'), ['dec', 'hex'], ['100,0', '$64,$00']],
    ['FILL keeps an expression', B.fill('(4*4),i', 'dec'), ['hex'], ['(4*4),i']],
    ['ALIGN', B.align('100', 'hex'), ['dec'], ['256']],
    ['CONST', B.constant('C', '00C0'), ['dec', 'bin', 'hex'], ['192', '11000000', '00C0']],
    ['CONST above a byte in bin', B.constant('C', '1234'), ['bin'], ['0001001000110100']],
  ];
  for (const [name, block, bases, raws] of cases) {
    test(name, () => {
      setProgram([B.org('0801'), block]);
      bases.forEach((base, k) => {
        editBlock(1, 'base', base);
        assert.equal(block.rawOperand, raws[k], `after ${base}`);
      });
    });
  }

  test('an immediate operand in bin goes back to hex when the mode changes', () => {
    const lda = B.ins('LDA', 'immediate', '11000000', 'bin');
    setProgram([B.org('0801'), lda]);
    editBlock(1, 'addressingMode', 'absolute');
    assert.deepEqual([lda.base, lda.rawOperand, lda.operand], ['hex', 'C0', '$00C0']);
  });

  test('a BYTE list switched dec to hex stays valid', () => {
    const b = B.bytes('169,0', 'dec');
    setProgram([B.org('0801'), b]);
    editBlock(1, 'base', 'hex');
    assert.equal(b.validationError, '');
  });
});

describe('CONST rename', () => {
  const program = () => {
    const c = B.constant('COLOR', '0005');
    const other = B.constant('SPEED', '0002');
    const ref = B.ins('LDA', 'immediate', 'COLOR');
    const expr = B.ins('LDA', 'immediate', 'COLOR+1');
    const jmp = B.ins('JMP', 'absolute', 'start');
    const spd = B.ins('LDX', 'immediate', 'SPEED');
    setProgram([B.org('0801'), c, other, ref, expr, jmp, spd]);
    return { c, ref, expr, jmp, spd };
  };

  test('references follow the name as it is typed; expressions and other names stay', () => {
    const { c, ref, expr, jmp, spd } = program();
    beginConstRename(1);
    // typing through "SPEED" and clearing the field ("start") take no one else
    for (const name of ['S', 'SPEED', '', 'BORDER']) editBlock(1, 'constName', name);
    assert.equal(c.constName, 'BORDER');
    assert.deepEqual([ref.rawOperand, expr.rawOperand, jmp.rawOperand, spd.rawOperand], ['BORDER', 'COLOR+1', 'start', 'SPEED']);
    assert.equal(ref.operand, '#BORDER');
  });

  test('a scripted rename without focus takes the references of the first rename', () => {
    const { ref, jmp } = program();
    editBlock(1, 'constName', '');
    editBlock(1, 'constName', 'HUE');
    assert.deepEqual([ref.rawOperand, jmp.rawOperand], ['HUE', 'start']);
  });

  test('renaming to the same name, or from an empty name, rewrites nothing', () => {
    const { c, ref } = program();
    editBlock(1, 'constName', 'COLOR');
    c.constName = '';
    const nameless = B.ins('LDA', 'immediate', 'X1');
    doc.program.push(nameless);
    editBlock(1, 'constName', 'X1');
    assert.deepEqual([ref.rawOperand, nameless.rawOperand], ['COLOR', 'X1']);
  });
});

describe('hostile input', () => {
  test('bad indices, fields and values throw nothing and write nothing they should not', () => {
    const lda = B.ins('LDA', 'immediate', '01');
    const shape = () => JSON.stringify(doc.program);
    const hostile = { toString() { throw new Error('no'); } };
    const values = [null, undefined, [1, 2], hostile, 'x'.repeat(200000), '\u0000\u0007\u001b[31m', 1e308, -1, NaN, {}];
    const fields = ['rawOperand', 'labelName', 'constName', 'varSize', 'orgAddress', 'base', 'addressingMode', 'pushRegs', 'loadFileName', 'textX', 'tableAddress'];
    const blocks = () => [B.org('0801'), lda, B.label('a'), B.constant('C', '01'), B.variable('v'), B.table('t', 'C000'),
      kind('PUSH', 'isPushMacro'), kind('LOADFILE', 'isLoadFileMacro'), B.text('HI'), B.bytes('1,2'), B.words('1'), B.fill('1,2'), B.loop('l')];
    setProgram(blocks());
    for (let i = 0; i < doc.program.length; i++) {
      for (const f of fields) for (const v of values) editBlock(i, f, v);
    }
    setProgram([B.org('0801'), lda]);
    const before = shape();
    for (const index of [-1, 2, 99, 1.5, '1', null, NaN]) assert.equal(editBlock(index, 'rawOperand', 'FF'), null);
    for (const field of ['__proto__', 'constructor', 'toString', 'id', 'isLabel', '_varAddress', 'a b', 7, null]) {
      assert.equal(editBlock(1, field, 'x'), null, String(field));
    }
    assert.equal(shape(), before);
    assert.equal(Object.getPrototypeOf(lda), Object.prototype);
    // the wrapper with no page at all
    updateProgramBlock(99, 'rawOperand', 'x');
  });
});

describe('programs edited through the cards', () => {
  const prg = () => {
    const r = assembleProgramToPrg(inputs());
    assert.ok(r.ok, r.ok ? '' : r.errors.map((e) => e.text).join('\n'));
    return [...r.bytes];
  };
  const offered = (b) => (b.isWordMacro || b.isAlignMacro || b.isTableMacro || (b.addressingMode !== 'immediate' && b.mnemonic !== 'BYTE' && !b.isFillMacro && !b.isConstMacro && !b.isByteMacro && !b.isLoopMacro)
    ? ['hex', 'dec'] : ['hex', 'dec', 'bin']);

  test('HEX to DEC to BIN to HEX never changes the bytes', () => {
    fc.assert(fc.property(
      fc.integer({ min: 0, max: 255 }), fc.integer({ min: 0, max: 0xFFFF }), fc.array(fc.integer({ min: 0, max: 255 }), { minLength: 1, maxLength: 6 }),
      fc.integer({ min: 1, max: 300 }), fc.integer({ min: 1, max: 8 }),
      (imm, abs, list, count, alignShift) => {
        const blocks = [
          B.org('0801'), B.label('here'), B.constant('K', imm.toString(16).toUpperCase().padStart(4, '0')),
          B.ins('LDA', 'immediate', imm.toString(16)), B.ins('LDA', 'absolute', abs.toString(16)), B.ins('LDA', 'immediate', 'K'),
          B.bytes([...list.map((v) => v.toString(16)), '<here', '>here'].join(',')), B.words(`${abs.toString(16)},${imm.toString(16)}`),
          B.data(list.map((v) => v.toString(16)).join(','), 'C000'), B.fill(`${count.toString(16)},${imm.toString(16)}`, 'hex'),
          B.align((1 << alignShift).toString(16), 'hex'), B.loop('lp', imm.toString(16)), kind('NEXT', 'isNextMacro', { nextLabel: 'lp', nextReg: 'X' }),
          B.ins('RTS'),
        ];
        setProgram(normalizeProgramOperands(blocks));
        const before = prg();
        for (const base of ['dec', 'bin', 'hex']) {
          doc.program.forEach((b, i) => {
            if (i === 0 || b.isLabel || b.isNextMacro || !(b.rawOperand || b.isLoopMacro) || b.mnemonic === 'RTS') return;
            if (!offered(b).includes(base)) return;
            if (b.isLoopMacro) {
              const v = parseInt(b.loopCount, { hex: 16, dec: 10, bin: 2 }[b.base || 'hex']);
              editBlock(i, 'loopCount', base === 'hex' ? v.toString(16).toUpperCase().padStart(2, '0') : base === 'bin' ? v.toString(2).padStart(8, '0') : String(v));
            }
            editBlock(i, 'base', base);
          });
          assert.deepEqual(prg(), before, `after ${base}`);
        }
      },
    ), { numRuns: 60 });
  });

  test('a LOOP or FOR edited on its card runs as edited: its NEXT or ENDF follows its register, count and format', { skip: !hasSim() && MISSING_SIM }, () => {
    const h2 = (v) => v.toString(16).toUpperCase().padStart(2, '0');
    // [name, loop kind, edits of the LOOP or FOR ([field, value] in order), body runs, register left at]
    const cases = [
      ['FOR count', 'FOR', [['loopCount', '05']], 5, ['x', 5]],
      ['FOR register', 'FOR', [['loopReg', 'Y']], 3, ['y', 3]],
      ['FOR in decimal', 'FOR', [['loopCount', '12'], ['base', 'dec']], 12, ['x', 12]],
      ['FOR in binary', 'FOR', [['loopCount', '00000110'], ['base', 'bin']], 6, ['x', 6]],
      ['LOOP register', 'LOOP', [['loopReg', 'Y'], ['loopCount', '04']], 4, ['y', 0]],
    ];
    for (const [name, m, edits, runs, [reg, left]] of cases) {
      const loop = m === 'FOR' ? kind('FOR', 'isForMacro', { loopReg: 'X', loopCount: '03', loopLabel: 'f1' }) : { ...B.loop('f1', '03') };
      const close = m === 'FOR' ? kind('ENDF', 'isEndfMacro', { nextLabel: 'f1', nextReg: 'X', nextCount: '03' }) : kind('NEXT', 'isNextMacro', { nextLabel: 'f1', nextReg: 'X' });
      // the other register holds $55 and must not count
      setProgram([B.org('C000'), B.ins('LDX', 'immediate', '55'), B.ins('LDY', 'immediate', '55'), loop, B.ins('INC', 'absolute', 'C800'), close, B.ins('RTS')]);
      for (const [field, value] of edits) editBlock(3, field, value);
      const r = runSim(prg(), { start: 0xC000, dumps: [[0xC800, 0xC800]], maxCycles: 200000 });
      assert.equal(r.exit, 'returned', name);
      assert.deepEqual([r.memory(0xC800), r[reg], r[reg === 'x' ? 'y' : 'x']], [runs, left, 0x55], `${name}: ${h2(r.memory(0xC800))}`);
    }
  });

  test('a program typed field by field equals 64tass', { skip: !has64tass() && MISSING_64TASS }, () => {
    const c = B.constant('COLOR', '0005');
    const lda = B.ins('LDA', 'immediate', '');
    const sta = B.ins('STA', 'absolute', '', 'dec');
    const ldx = B.ins('LDX', 'immediate', '');
    const bytes = B.bytes('1', 'hex');
    const blocks = [B.org('C000'), B.label('start'), c, lda, sta, ldx, B.ins('RTS'), B.label('tab'), bytes];
    setProgram(blocks);
    const at = (b) => doc.program.indexOf(b);
    for (const s of ['C', 'C0']) editBlock(at(lda), 'rawOperand', s);
    editBlock(at(lda), 'base', 'dec');
    for (const s of ['5', '53', '532', '5328', '53280']) editBlock(at(sta), 'rawOperand', s);
    editBlock(at(sta), 'base', 'hex');
    editBlock(at(ldx), 'rawOperand', 'COLOR');
    beginConstRename(at(c));
    for (const s of ['', 'B', 'BORDER']) editBlock(at(c), 'constName', s);
    editBlock(at(bytes), 'rawOperand', '<tab,>tab,255');
    editBlock(at(bytes), 'base', 'dec');
    assert.deepEqual([lda.rawOperand, sta.rawOperand, ldx.rawOperand, bytes.rawOperand], ['192', 'D020', 'BORDER', '<tab,>tab,255']);
    const ours = prg();
    assert.equal(hex(ours), hex(assemble64tass(programSource(doc.program))));
  });
});
