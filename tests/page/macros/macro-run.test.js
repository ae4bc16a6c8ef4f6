// What the macro code does on a C64: each program is built to a PRG at $C000
// and run on the test machine, and the test looks at what a user would see
// (the screen, the VIC registers, memory, the time taken).
import { describe, test, before } from 'node:test';
import assert from 'node:assert/strict';
import { installEnglish } from '../support/asm-env.js';
import * as B from '../support/blocks.js';
import {
  kind, prgOf, ifBlock, elseBlock, endifBlock, whileBlock, endwBlock, repeatBlock, untilBlock,
} from '../support/macro-program.js';
import { hasSim, MISSING_SIM, runSim } from '../support/c64sim.js';

before(installEnglish);

const h2 = (v) => v.toString(16).toUpperCase().padStart(2, '0');
const h4 = (v) => v.toString(16).toUpperCase().padStart(4, '0');
const imm = (m, v) => B.ins(m, 'immediate', h2(v));
const abs = (m, a) => B.ins(m, 'absolute', h4(a));
const store = (a) => abs('STA', a);
const rts = () => kind('END', 'isEndMacro');
const hexList = (values) => values.map(h2).join(',');
const placed = (address, values) => B.rawBytes(hexList(values), h4(address));
const run = (blocks, options = {}) => runSim(prgOf([...blocks, rts()]), { start: 0xC000, ...options });
const ram = (r, from, n) => Array.from({ length: n }, (_, i) => r.memory(from + i));
const FRAME = 63 * 312;

describe('macro code on the test machine', { skip: !hasSim() && MISSING_SIM }, () => {
  test('IF/ELSE/ENDIF: every operator, unsigned, on A, X and Y', () => {
    const ops = { '==': (a, b) => a === b, '!=': (a, b) => a !== b, '<': (a, b) => a < b, '>=': (a, b) => a >= b, '<=': (a, b) => a <= b, '>': (a, b) => a > b };
    const values = [0x00, 0x0F, 0x10, 0x11, 0xFF];
    for (const reg of ['A', 'X', 'Y']) {
      const blocks = [];
      const want = [];
      let k = 0;
      for (const [op, holds] of Object.entries(ops)) {
        for (const v of values) {
          const name = `t${k}`;
          // A is compared with an immediate, X and Y with a byte in memory
          blocks.push(imm(`LD${reg}`, v), ifBlock(reg, op, reg === 'A' ? '#$10' : 'limit', name), imm('LDA', 1), store(0xC800 + k),
            elseBlock(name), imm('LDA', 2), store(0xC800 + k), endifBlock(name));
          want.push(holds(v, 0x10) ? 1 : 2);
          k++;
        }
      }
      const r = run([...blocks, B.ins('RTS'), B.label('limit'), B.bytes('10')], { dumps: [[0xC800, 0xC800 + k - 1]] });
      assert.equal(r.exit, 'returned');
      assert.deepEqual(ram(r, 0xC800, k), want, `register ${reg}`);
    }
  });

  test('an IF without ELSE skips its body when false', () => {
    const r = run([imm('LDA', 5), ifBlock('A', '==', '#6', 'n'), imm('LDA', 1), store(0xC800), endifBlock('n', false),
      imm('LDA', 6), ifBlock('A', '==', '#6', 'm'), imm('LDA', 1), store(0xC801), endifBlock('m', false)], { dumps: [[0xC800, 0xC801]] });
    assert.deepEqual(ram(r, 0xC800, 2), [0, 1]);
  });

  test('an IF runs its ELSE branch exactly when the program holds one, whatever its ENDIF noted', () => {
    // [ENDIF notes an ELSE, the program holds one, C800 when A is 5 (true) and when A is 6 (false)]
    const cases = [[true, false, [1, 0]], [false, true, [1, 2]], [true, true, [1, 2]], [false, false, [1, 0]]];
    for (const [noted, held, want] of cases) {
      const blocks = [];
      [5, 6].forEach((v, k) => {
        const name = `e${k}`;
        blocks.push(imm('LDA', v), ifBlock('A', '==', '#5', name), imm('LDA', 1), store(0xC800 + k));
        if (held) blocks.push(elseBlock(name), imm('LDA', 2), store(0xC800 + k));
        blocks.push(endifBlock(name, noted));
      });
      const r = run(blocks, { dumps: [[0xC800, 0xC801]] });
      assert.deepEqual(ram(r, 0xC800, 2), want, `noted ${noted}, held ${held}`);
    }
  });

  test('WHILE, REPEAT/UNTIL, LOOP/NEXT and FOR/ENDF run their bodies the promised number of times', () => {
    const inc = (a) => abs('INC', a);
    const r = run([
      imm('LDX', 0), whileBlock('X', '<', '#5', 'w1'), inc(0xC800), B.ins('INX'), endwBlock('w1'),
      imm('LDX', 9), whileBlock('X', '<', '#5', 'w2'), inc(0xC801), B.ins('INX'), endwBlock('w2'),
      imm('LDY', 0), repeatBlock('r1'), inc(0xC802), B.ins('INY'), untilBlock('Y', '==', '#7', 'r1'),
      imm('LDY', 9), repeatBlock('r2'), inc(0xC803), B.ins('INY'), untilBlock('Y', '>=', '#5', 'r2'),
      B.loop('l1', '0A'), inc(0xC804), kind('NEXT', 'isNextMacro', { nextLabel: 'l1' }),
      // a count of 0 runs 256 times: a 16-bit counter at $C805
      { ...B.loop('l2', '00'), loopReg: 'Y' }, inc(0xC805), B.ins('BNE', 'relative', '+'), inc(0xC806), B.anon('+'),
      kind('NEXT', 'isNextMacro', { nextLabel: 'l2', nextReg: 'Y' }),
      kind('FOR', 'isForMacro', { loopReg: 'X', loopCount: '8', loopLabel: 'f1' }), B.ins('TXA'), B.ins('STA', 'absoluteX', 'C810'),
      kind('ENDF', 'isEndfMacro', { nextLabel: 'f1', nextReg: 'X', nextCount: '8' }),
    ], { dumps: [[0xC800, 0xC818]] });
    assert.deepEqual(ram(r, 0xC800, 7), [5, 0, 7, 1, 10, 0, 1]);
    assert.deepEqual(ram(r, 0xC810, 9), [0, 1, 2, 3, 4, 5, 6, 7, 0]);
  });

  test('WHILE and REPEAT/UNTIL loop the right number of times for every operator', () => {
    const ops = { '==': (a, b) => a === b, '!=': (a, b) => a !== b, '<': (a, b) => a < b, '>=': (a, b) => a >= b, '<=': (a, b) => a <= b, '>': (a, b) => a > b };
    // [start, step] per operator, so that each loop ends after a few rounds
    const plan = { '==': [5, 1], '!=': [0, 1], '<': [0, 1], '>=': [9, -1], '<=': [0, 1], '>': [9, -1] };
    const blocks = [];
    const want = [];
    Object.entries(ops).forEach(([op, holds], k) => {
      const [start, step] = plan[op];
      const bump = B.ins(step > 0 ? 'INX' : 'DEX');
      const count = (first) => {
        let n = 0;
        for (let x = start; n < 20 && (first || holds(x, 5)); x += step, first = false) n++;
        return n;
      };
      blocks.push(imm('LDX', start), whileBlock('X', op, '#5', `w${k}`), abs('INC', 0xC800 + k), bump, endwBlock(`w${k}`));
      want[k] = count(false);
      // UNTIL loops while its condition is false: the complement of the operator's truth
      const until = Object.keys(ops).find((o) => [0, 3, 4, 5, 6, 9].every((x) => ops[o](x, 5) === !holds(x, 5)));
      blocks.push(imm('LDX', start), repeatBlock(`r${k}`), abs('INC', 0xC810 + k), bump, untilBlock('X', until, '#5', `r${k}`));
      want[16 + k] = count(true);
    });
    const r = run(blocks, { dumps: [[0xC800, 0xC815]] });
    assert.equal(r.exit, 'returned');
    assert.deepEqual(ram(r, 0xC800, 6), want.slice(0, 6), 'WHILE');
    assert.deepEqual(ram(r, 0xC810, 6), want.slice(16, 22), 'UNTIL');
  });

  test('IF/ELSE, WHILE and REPEAT/UNTIL inside a macro: each invocation branches within its own copy', () => {
    const r = run([
      B.macro('tally', 'v, n, at'),
      B.ins('LDA', 'immediate', 'v'), ifBlock('A', '<', '#$10', 'i'), imm('LDA', 1), elseBlock('i'), imm('LDA', 2), endifBlock('i'), B.ins('STA', 'absolute', 'at'),
      imm('LDX', 0), whileBlock('X', '<', '#n', 'w'), abs('INC', 0xC810), B.ins('INX'), endwBlock('w'),
      imm('LDY', 0), repeatBlock('r'), abs('INC', 0xC811), B.ins('INY'), untilBlock('Y', '==', '#n', 'r'),
      B.endm(),
      B.invoke('tally', '$05, 3, $C800'), B.invoke('tally', '$20, 2, $C801'), B.invoke('tally', '$0F, 1, $C802'),
    ], { dumps: [[0xC800, 0xC811]] });
    assert.equal(r.exit, 'returned');
    assert.deepEqual(ram(r, 0xC800, 3), [1, 2, 1], 'IF');
    assert.deepEqual(ram(r, 0xC810, 2), [6, 6], 'WHILE, UNTIL');
  });

  test('PUSH and PULL with the same letters restore A, X and Y and the stack', () => {
    const r = run([imm('LDA', 1), imm('LDX', 2), imm('LDY', 3), kind('PUSH', 'isPushMacro', { pushRegs: 'AXY' }),
      imm('LDA', 0), B.ins('TAX'), B.ins('TAY'), kind('PULL', 'isPullMacro', { pullRegs: 'AXY' })]);
    assert.deepEqual([r.a, r.x, r.y], [1, 2, 3]);
    const plain = run([imm('LDA', 1)]);
    assert.equal(r.sp, plain.sp);
  });

  test('MEMCPY and MEMSET over page-crossing and overlapping ranges', () => {
    const data = Array.from({ length: 0x300 }, (_, i) => (i * 7 + 3) & 0xFF);
    const r = run([
      placed(0x2000, data),
      // 0x123 bytes from an unaligned source to an unaligned destination
      kind('MEMCPY', 'isMemCpyMacro', { memcpySrc: '20F0', memcpyDst: '3080', memcpySize: '0123' }),
      // overlapping, destination below the source: moves the block down intact
      kind('MEMCPY', 'isMemCpyMacro', { memcpySrc: '2010', memcpyDst: '2000', memcpySize: '0180' }),
      kind('MEMSET', 'isMemSetMacro', { memsetDst: '40F0', memsetValue: 'AA', memsetSize: '0123' }),
      kind('MEMSET', 'isMemSetMacro', { memsetDst: '$4400', memsetValue: '85', memsetSize: '512', base: 'dec' }),
    ], { dumps: [[0x2000, 0x22FF], [0x307F, 0x31A3], [0x40EF, 0x4213], [0x43FF, 0x4600]] });
    assert.deepEqual(ram(r, 0x3080, 0x123), data.slice(0xF0, 0xF0 + 0x123));
    assert.deepEqual([r.memory(0x307F), r.memory(0x31A3)], [0, 0]);
    assert.deepEqual(ram(r, 0x2000, 0x180), data.slice(0x10, 0x190));
    assert.deepEqual(ram(r, 0x2180, 0x80), data.slice(0x180, 0x200), 'the bytes past the moved block stay');
    assert.deepEqual(ram(r, 0x40EF, 0x125), [0, ...Array(0x123).fill(0xAA), 0]);
    assert.deepEqual(ram(r, 0x43FF, 0x202), [0, ...Array(512).fill(85), 0]);
  });

  test('PRINT, PRINT_CHAR, PRINT_HEX and CLEAR_SCREEN through CHROUT, TEXT on the screen', () => {
    const r = run([
      kind('CLEAR_SCREEN', 'isClearScreenMacro'),
      kind('PRINT', 'isPrintMacro', { rawOperand: 'HELLO', printCharset: 'upper' }),
      kind('PRINT_CHAR', 'isPrintCharMacro', { rawOperand: '13' }),
      imm('LDA', 0x3C), kind('PRINT_HEX', 'isPrintHexMacro', { printReg: 'A' }),
      imm('LDX', 0xA7), kind('PRINT_HEX', 'isPrintHexMacro', { printReg: 'X' }),
      imm('LDY', 0x09), kind('PRINT_HEX', 'isPrintHexMacro', { printReg: 'Y' }),
      B.text('HI THERE', 5, 3),
    ], { screen: true });
    assert.equal(r.exit, 'returned');
    assert.equal(r.transcript, '{147}HELLO\n3CA709');
    assert.deepEqual(r.screen.slice(0, 4), ['HELLO', '3CA709', '', '     HI THERE']);
    const lower = run([kind('CHARSET', 'isCharsetMacro', { charsetMode: 'lower' }), kind('PRINT', 'isPrintMacro', { rawOperand: 'Hi There!', printCharset: 'lower' })],
      { screen: true });
    assert.equal(lower.screen[0], 'Hi There!');
    const longest = run([kind('PRINT', 'isPrintMacro', { rawOperand: 'X'.repeat(255) })]);
    assert.equal(longest.transcript, 'X'.repeat(255));
  });

  test('DELAY waits its number of frames, timed by the raster counter', () => {
    const cyclesFor = (frames) => run([kind('WAIT_RASTER', 'isWaitRasterMacro', { rasterLine: '00' }), { ...B.delay(String(frames)), delayFrames: frames }]).cycles;
    const one = cyclesFor(1);
    for (const n of [2, 5, 50]) {
      const extra = cyclesFor(n) - one;
      assert.equal(Math.round(extra / FRAME), n - 1, `DELAY ${n}`);
      assert.ok(Math.abs(extra - (n - 1) * FRAME) < 200, `DELAY ${n}: ${extra} cycles`);
    }
    // the wait routine keeps A, X and Y
    const r = run([imm('LDA', 0x11), imm('LDY', 0x33), { ...B.delay('2'), delayFrames: 2 }]);
    assert.deepEqual([r.a, r.x, r.y], [0x11, 2, 0x33]);
    // a program that ends just below the BASIC ROM gets its wait routine past the ROM, where the CPU reads it
    const below = runSim(prgOf([{ ...B.delay('1'), delayFrames: 1 }, rts()], '9FE0'), { start: 0x9FE0 });
    assert.equal(below.exit, 'returned', below.message);
  });

  test('WAIT_RASTER returns on its raster line; SET_BORDER, SET_BG and CHARSET set the VIC', () => {
    const r = run([kind('WAIT_RASTER', 'isWaitRasterMacro', { rasterLine: '80' }), abs('LDA', 0xD012), store(0xC800),
      kind('SET_BORDER', 'isSetBorderMacro', { colorValue: '2' }), kind('SET_BG', 'isSetBgMacro', { colorValue: '0E' }),
      kind('CHARSET', 'isCharsetMacro', { charsetMode: 'lower' })], { dumps: [[0xC800, 0xC800]] });
    assert.equal(r.memory(0xC800), 0x80);
    assert.equal(r.vic[0x20] & 15, 2);
    assert.equal(r.vic[0x21] & 15, 14);
    assert.equal(r.vic[0x18] & 2, 2);
    const upper = run([kind('CHARSET', 'isCharsetMacro', { charsetMode: 'lower' }), kind('CHARSET', 'isCharsetMacro', { charsetMode: 'upper' })]);
    assert.equal(upper.vic[0x18] & 2, 0);
  });

  test('a macro passes its arguments to the colour of SET_BORDER and SET_BG and the register of PRINT_HEX', () => {
    // the cards write the value and the operand alike; "c" would read as the colour 12 if the argument did not reach both
    const twin = (m, flag, field, param) => kind(m, flag, { [field]: param, rawOperand: param, operand: param });
    const r = run([
      B.macro('paint', 'c, bg, r'), twin('SET_BORDER', 'isSetBorderMacro', 'colorValue', 'c'), twin('SET_BG', 'isSetBgMacro', 'colorValue', 'bg'),
      twin('PRINT_HEX', 'isPrintHexMacro', 'printReg', 'r'), B.endm(),
      imm('LDX', 0xA7), imm('LDY', 0x3C), B.invoke('paint', '5, 0E, X'), B.invoke('paint', '2, 1, Y'),
    ]);
    assert.equal(r.exit, 'returned');
    assert.deepEqual([r.vic[0x20] & 15, r.vic[0x21] & 15, r.transcript], [2, 1, 'A73C']);
  });

  test('SPRITE_INIT and SPRITE_POS set the sprite registers, with the ninth X bit', () => {
    const r = run([
      kind('SPRITE_INIT', 'isSpriteInitMacro', { spriteNum: '2', spriteColor: '5', spriteDataPage: '21', spriteMulticolor: true }),
      kind('SPRITE_INIT', 'isSpriteInitMacro', { spriteNum: '0', spriteColor: '1', spriteDataPage: '80', spriteMulticolor: false }),
      kind('SPRITE_POS', 'isSpritePosMacro', { spriteNum: '0', spriteX: '300', spriteY: '50' }),
      kind('SPRITE_POS', 'isSpritePosMacro', { spriteNum: '2', spriteX: '310', spriteY: '60' }),
      kind('SPRITE_POS', 'isSpritePosMacro', { spriteNum: '0', spriteX: '255', spriteY: '51' }),
    ], { dumps: [[0x07F8, 0x07FF]] });
    assert.deepEqual([r.memory(0x07F8), r.memory(0x07FA)], [0x80, 0x21]);
    assert.equal(r.vic[0x15], 0x05);
    assert.equal(r.vic[0x1C], 0x04);
    assert.deepEqual([r.vic[0x27] & 15, r.vic[0x29] & 15], [1, 5]);
    assert.deepEqual([r.vic[0], r.vic[1], r.vic[4], r.vic[5], r.vic[0x10]], [255, 51, 310 - 256, 60, 0x04]);
  });

  test('SPRITE_ANIM shows frames 1, 2, 3, 0, 1 of a four-frame list', () => {
    const step = (k) => [kind('SPRITE_ANIM', 'isSpriteAnimMacro', { animSpriteNum: 1, animFrameListAddr: 'C100', animFrameCount: 4, animFrameZP: 'FB' }),
      abs('LDA', 0x07F9), store(0xC800 + k)];
    const r = run([imm('LDA', 0), B.ins('STA', 'zeroPage', 'FB'), ...[0, 1, 2, 3, 4].flatMap(step), placed(0xC100, [0x80, 0x81, 0x82, 0x83])],
      { dumps: [[0xC800, 0xC804]] });
    assert.deepEqual(ram(r, 0xC800, 5), [0x81, 0x82, 0x83, 0x80, 0x81]);
  });

  test('JOYSTICK moves the sprite by the held directions of its port', () => {
    const joy = (port, sprite) => kind('JOYSTICK', 'isJoystickMacro', { joyPort: String(port), joySpriteNum: String(sprite) });
    const r = run([
      kind('SPRITE_POS', 'isSpritePosMacro', { spriteNum: '1', spriteX: '100', spriteY: '100' }),
      kind('SPRITE_POS', 'isSpritePosMacro', { spriteNum: '0', spriteX: '100', spriteY: '100' }),
      B.loop('j', '03'), joy(2, 1), joy(1, 0), kind('NEXT', 'isNextMacro', { nextLabel: 'j' }),
    ], { script: { joystick2: 1 | 8, joystick1: 2 | 4 } });
    assert.deepEqual([r.vic[2], r.vic[3]], [103, 97], 'port 2: up and right');
    assert.deepEqual([r.vic[0], r.vic[1]], [97, 103], 'port 1: down and left');
  });

  test('MOUSE moves the sprite by the change of the pot readings', () => {
    const mouse = kind('MOUSE', 'isMouseMacro', { mousePort: '1', mouseSpriteNum: '0', mousePotXZP: 'FD', mousePotYZP: 'FE' });
    const r = run([
      kind('SPRITE_POS', 'isSpritePosMacro', { spriteNum: '0', spriteX: '250', spriteY: '100' }),
      imm('LDA', 0x10), B.ins('STA', 'zeroPage', 'FD'), imm('LDA', 0x30), B.ins('STA', 'zeroPage', 'FE'),
      mouse,
    ], { script: { potX: 0x20, potY: 0x28 }, dumps: [[0xFD, 0xFE]] });
    // X: +$10 halved to +8 crosses 255 into the ninth bit; Y: -8 halved to -4, inverted
    assert.deepEqual([r.vic[0], r.vic[0x10] & 1, r.vic[1]], [2, 1, 104]);
    assert.deepEqual(ram(r, 0xFD, 2), [0x20, 0x28]);
    const still = run([kind('SPRITE_POS', 'isSpritePosMacro', { spriteNum: '0', spriteX: '40', spriteY: '40' }),
      imm('LDA', 0x21), B.ins('STA', 'zeroPage', 'FD'), imm('LDA', 0x28), B.ins('STA', 'zeroPage', 'FE'), mouse],
    { script: { potX: 0x20, potY: 0x29 }, dumps: [[0xFD, 0xFE]] });
    assert.deepEqual([still.vic[0], still.vic[1]], [40, 40], 'a change of one is ignored');
    const left = run([kind('SPRITE_POS', 'isSpritePosMacro', { spriteNum: '0', spriteX: '258', spriteY: '40' }),
      imm('LDA', 0x30), B.ins('STA', 'zeroPage', 'FD'), imm('LDA', 0x28), B.ins('STA', 'zeroPage', 'FE'), mouse], { script: { potX: 0x28, potY: 0x30 } });
    // X: -8 halved to -4 borrows out of the ninth bit; Y: +8 halved to +4, inverted
    assert.deepEqual([left.vic[0], left.vic[0x10] & 1, left.vic[1]], [254, 0, 36]);
    assert.deepEqual(ram(still, 0xFD, 2), [0x21, 0x28]);
  });

  test('SCORE_BCD adds in decimal and shows the digits', () => {
    const r = run([
      placed(0xC200, [0x99, 0x09]),
      kind('SCORE_BCD', 'isScoreBcdMacro', { scoreBcdAddr: 'C200', scoreDigits: 4, scoreAddPoints: '1234', scoreScreenAddr: '0400' }),
      placed(0xC210, [0x99, 0x99, 0x99]),
      kind('SCORE_BCD', 'isScoreBcdMacro', { scoreBcdAddr: 'C210', scoreDigits: 6, scoreAddPoints: '1', scoreScreenAddr: '0428' }),
      placed(0xC220, [0x50]),
      kind('SCORE_BCD', 'isScoreBcdMacro', { scoreBcdAddr: 'C220', scoreDigits: 2, scoreAddPoints: '49', scoreScreenAddr: '0450' }),
    ], { screen: true, dumps: [[0xC200, 0xC222]] });
    assert.deepEqual(ram(r, 0xC200, 2), [0x33, 0x22]);
    assert.deepEqual(r.screen.slice(0, 3), ['2233', '000000', '99']);
    assert.equal(r.p & 0x08, 0, 'decimal mode is left');
  });

  test('CHARDEF, BOX_HIT and SPRITE_COL', () => {
    const box = (at, l, t, rt, b) => [l, t, rt, b].flatMap((v, i) => [imm('LDA', v), B.ins('STA', 'zeroPage', h2(at + i))]);
    const hit = (k) => [kind('BOX_HIT', 'isBoxHitMacro', { boxHitBox1ZP: '$F0', boxHitBox2ZP: '$F4' }), store(0xC800 + k)];
    const r = run([
      kind('CHARDEF', 'isCharDefMacro', { charDefBase: '$3800', charDefIndex: '65', rawOperand: '$18,$3C,$66,$7E,$66,$66,$66,$00' }),
      ...box(0xF0, 10, 10, 20, 20), ...box(0xF4, 20, 15, 30, 25), ...hit(0), // touching edges overlap
      ...box(0xF4, 21, 15, 30, 25), ...hit(1), // one column apart
      ...box(0xF4, 0, 0, 9, 255), ...hit(2),
      ...box(0xF4, 12, 12, 14, 14), ...hit(3), // inside
      kind('SPRITE_COL', 'isSpriteColMacro', { spriteNum: '3', colType: 'sprite' }), store(0xC804),
      kind('SPRITE_COL', 'isSpriteColMacro', { spriteNum: '3', colType: 'sprite' }), store(0xC805), // reading cleared it
      kind('SPRITE_COL', 'isSpriteColMacro', { spriteNum: '1', colType: 'background' }), store(0xC806),
      kind('SPRITE_COL', 'isSpriteColMacro', { spriteNum: '2', colType: 'background' }), store(0xC807),
    ], {
      dumps: [[0x3A08, 0x3A0F], [0xC800, 0xC807]],
      script: { events: [{ cycle: 0, kind: 'sprite-sprite', value: 0x0C }, { cycle: 0, kind: 'sprite-background', value: 0x02 }] },
    });
    assert.deepEqual(ram(r, 0x3A08, 8), [0x18, 0x3C, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x00]);
    assert.deepEqual(ram(r, 0xC800, 4), [1, 0, 0, 1]);
    assert.deepEqual(ram(r, 0xC804, 4), [0x08, 0, 0x02, 0]);
  });

  test('MAP_COPY and MAP_COPY16X16 fill the screen and colour RAM', () => {
    const map = Array.from({ length: 1000 }, (_, i) => i % 64);
    const colours = Array.from({ length: 1000 }, (_, i) => i % 16);
    const r = run([placed(0x2000, [...map, ...colours]),
      kind('MAP_COPY', 'isMapCopyMacro', { mapCopySrc: '2000', mapCopyDst: '0400', mapCopySize: 1000, mapCopyCombined: true, mapCopyColorDst: 'D800' })],
    { screen: true });
    assert.deepEqual(r.screenCodes, map);
    assert.deepEqual(r.colors.map((c) => c & 15), colours);
    const tile = Array.from({ length: 256 }, (_, i) => (i + 1) & 0xFF);
    const tileColours = Array.from({ length: 256 }, (_, i) => (i >> 4) & 15);
    const t16 = run([placed(0x3000, [...tile, ...tileColours]), kind('MAP_COPY16X16', 'isMapCopy16Macro', { map16Src: '3000', map16Col: 12, map16Row: 4 })],
      { screen: true });
    for (let k = 0; k < 16; k++) {
      const at = 40 * (4 + k) + 12;
      assert.deepEqual(t16.screenCodes.slice(at, at + 16), tile.slice(16 * k, 16 * k + 16), `row ${k}`);
      assert.deepEqual(t16.colors.slice(at, at + 16).map((c) => c & 15), tileColours.slice(16 * k, 16 * k + 16));
      assert.equal(t16.screenCodes[at + 16], 32, 'nothing right of the tile');
    }
  });

  test('IRQ_SETUP installs a raster interrupt handler that runs once a frame', () => {
    const r = run([
      kind('IRQ_SETUP', 'isIrqSetupMacro', { irqHandler: 'handler', irqRaster: '32' }),
      { ...B.delay('5'), delayFrames: 5 },
      B.ins('SEI'), B.ins('RTS'),
      B.label('handler'), abs('INC', 0xC800), imm('LDA', 1), store(0xD019), B.ins('JMP', 'absolute', 'EA81'),
    ], { dumps: [[0xC800, 0xC800], [0x0314, 0x0315]] });
    assert.ok(r.memory(0xC800) >= 4 && r.memory(0xC800) <= 6, `${r.memory(0xC800)} interrupts`);
    assert.equal(r.vic[0x1A] & 1, 1);
    assert.equal(r.memory(0x0315), 0xC0, 'the IRQ vector points at the handler');
  });

  test('RAND walks the 8-bit sequence and replaces a zero seed', () => {
    const r = run([imm('LDA', 0), B.ins('STA', 'zeroPage', 'FB'),
      ...[0, 1, 2, 3, 4, 5].flatMap((k) => [kind('RAND', 'isRandMacro', { randSeed: '$FB' }), store(0xC800 + k)])], { dumps: [[0xC800, 0xC805]] });
    const want = [];
    let s = 0;
    for (let k = 0; k < 6; k++) {
      if (s === 0) s = 0xA5;
      s = ((s << 1) & 0xFF) ^ (s & 0x80 ? 0x1D : 0);
      want.push(s);
    }
    assert.deepEqual(ram(r, 0xC800, 6), want);
    assert.equal(new Set(want).size, 6);
  });

  test('WAIT_KEY returns the typed key in A', () => {
    const r = run([kind('WAIT_KEY', 'isWaitKeyMacro')], { keys: 'q' });
    assert.equal(r.exit, 'returned');
    assert.equal(r.a, 0x51);
  });

  test('REU transfers with an REU present, and REU_CHECK with and without one', () => {
    const data = Array.from({ length: 256 }, (_, i) => (i * 13) & 0xFF);
    const reu = (m, c64, exp, bank, length) => kind(m, 'isReuTransferMacro', { reuC64Addr: c64, reuExpAddr: exp, reuBank: bank, reuLength: length });
    const check = (k) => [kind('REU_CHECK', 'isReuCheckMacro'), B.ins('PHP'), B.ins('PLA'), store(0xC800 + k)];
    const blocks = [placed(0x2000, data), placed(0x2100, Array(256).fill(0x77)), ...check(0),
      reu('REU_STASH', '2000', '1000', '1', '0100'),
      reu('REU_FETCH', '3000', '1000', '1', '0100'),
      reu('REU_SWAP', '2100', '1000', '1', '0080'), // $2100 gets the first half back, the REU gets $77s
      reu('REU_FETCH', '3100', '1000', '1', '0100')];
    const r = run(blocks, { reu: 512, dumps: [[0xC800, 0xC800], [0x2100, 0x21FF], [0x3000, 0x31FF]] });
    assert.equal(r.memory(0xC800) & 0x02, 0, 'present: Z = 0');
    assert.deepEqual(ram(r, 0x3000, 256), data);
    assert.deepEqual(ram(r, 0x2100, 256), [...data.slice(0, 128), ...Array(128).fill(0x77)]);
    assert.deepEqual(ram(r, 0x3100, 256), [...Array(128).fill(0x77), ...data.slice(128)]);
    const none = run(check(0), { dumps: [[0xC800, 0xC800]] });
    assert.equal(none.memory(0xC800) & 0x02, 0x02, 'absent: Z = 1');
  });

  test('LOADFILE loads from disk, to its own or a given address, and takes the error path when the file is missing', () => {
    const file = [0x00, 0x40, 1, 2, 3, 4];
    const load = (fields) => kind('LOADFILE', 'isLoadFileMacro', { loadFileDevice: '8', ...fields });
    const flags = (k) => [B.ins('PHP'), B.ins('PLA'), store(0xC800 + k)];
    const r = run([load({ loadFileName: 'data' }), ...flags(0), load({ loadFileName: 'DATA', loadFileAddress: '5000' }), ...flags(1)],
      { disk: { DATA: file }, dumps: [[0x4000, 0x4003], [0x5000, 0x5003], [0xC800, 0xC801]] });
    assert.deepEqual(ram(r, 0x4000, 4), [1, 2, 3, 4]);
    assert.deepEqual(ram(r, 0x5000, 4), [1, 2, 3, 4]);
    assert.deepEqual(ram(r, 0xC800, 2).map((p) => p & 1), [0, 0], 'carry clear after a good load');
    const missing = run([load({ loadFileName: 'nothing', loadFileErrorLabel: 'failed' }), imm('LDA', 1), store(0xC800), B.ins('RTS'),
      B.label('failed'), imm('LDA', 2), store(0xC800)], { dumps: [[0xC800, 0xC800]] });
    assert.equal(missing.exit, 'returned');
    assert.equal(missing.memory(0xC800), 2, 'the error label is taken');
    // without an error label the program goes on with the carry set, never hangs
    const bare = run([load({ loadFileName: 'nothing' }), ...flags(0)], { dumps: [[0xC800, 0xC800]], maxCycles: 2000000 });
    assert.equal(bare.exit, 'returned');
    assert.equal(bare.memory(0xC800) & 1, 1);
  });

  test('EXODECRUNCH calls the decruncher with BASIC off and the loaded file end in $04/$05', () => {
    // a stand-in decruncher at $B000 records what it was given
    const stub = [0xA5, 0x01, 0x8D, 0x00, 0xC8, 0xA5, 0x04, 0x8D, 0x01, 0xC8, 0xA5, 0x05, 0x8D, 0x02, 0xC8, 0x60];
    const r = run([placed(0xB000, stub), imm('LDA', 0x34), B.ins('STA', 'zeroPage', 'AE'), imm('LDA', 0x12), B.ins('STA', 'zeroPage', 'AF'),
      kind('EXODECRUNCH', 'isExoDecrunchMacro', { exoDepackerAddr: 'B000' }), B.ins('LDA', 'zeroPage', '01'), store(0xC803)],
    { dumps: [[0xC800, 0xC803]] });
    assert.equal(r.exit, 'returned');
    assert.deepEqual(ram(r, 0xC800, 4).map((v, i) => (i === 0 || i === 3 ? v & 7 : v)), [6, 0x34, 0x12, 7]);
  });
});
