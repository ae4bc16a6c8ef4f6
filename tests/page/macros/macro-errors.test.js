// What each macro kind refuses, with the exact message the card shows, and
// the order in which its checks run.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { installEnglish } from '../support/asm-env.js';
import * as B from '../support/blocks.js';
import { kind, lineError, ifBlock, endifBlock, whileBlock, endwBlock, repeatBlock, untilBlock } from '../support/macro-program.js';

before(installEnglish);

const alone = (block) => [[block], block];
const withBody = (block, bodyBytes, ...after) => [[block, B.fill(`${bodyBytes},0`), ...after], block];
const ifFar = ifBlock('A', '>', '#1', 'far');
const whileFar = whileBlock('A', '==', '#1', 'wf');
const loopY = { ...B.loop('back', '$100'), loopReg: 'Y' };
const nextFar = kind('NEXT', 'isNextMacro', { nextLabel: 'top' });
const endfFar = kind('ENDF', 'isEndfMacro', { nextLabel: 'ftop', nextCount: '10' });
const loadFar = kind('LOADFILE', 'isLoadFileMacro', { loadFileName: 'x', loadFileErrorLabel: 'later' });
const untilWide = { ...untilBlock('X', '==', '#300', 'e10'), base: 'dec' };
const charDefBelow = kind('CHARDEF', 'isCharDefMacro', { charDefBase: 'K-6', rawOperand: '1,2,3,4,5,6,7,8' });
const irqBoth = kind('IRQ_SETUP', 'isIrqSetupMacro', { irqHandler: 'nowhere', irqRaster: '1FF' });

const cases = [
  ['WAIT_RASTER unknown name', alone(kind('WAIT_RASTER', 'isWaitRasterMacro', { rasterLine: 'nosuch' })), 'WAIT_RASTER: raster line must be one hex byte ($00-$FF).'],
  ['WAIT_RASTER 256', alone(kind('WAIT_RASTER', 'isWaitRasterMacro', { rasterLine: '100' })), 'WAIT_RASTER: raster line must be one hex byte ($00-$FF).'],
  ['CHARDEF index 256', alone(kind('CHARDEF', 'isCharDefMacro', { charDefIndex: '256', rawOperand: '1,2,3,4,5,6,7,8' })), 'CHARDEF index must be 0-255'],
  ['CHARDEF past $FFF8', alone(kind('CHARDEF', 'isCharDefMacro', { charDefBase: '$FFF8', charDefIndex: '1', rawOperand: '1,2,3,4,5,6,7,8' })), 'CHARDEF target address out of range: $10000'],
  ['CHARDEF seven values', alone(kind('CHARDEF', 'isCharDefMacro', { charDefIndex: '1', rawOperand: '1,2,3,4,5,6,7' })), 'CHARDEF needs exactly 8 bytes, got 7'],
  ['CHARDEF bad value', alone(kind('CHARDEF', 'isCharDefMacro', { charDefIndex: '1', rawOperand: '1,2,3,1FF,5,6,7,8' })), 'CHARDEF byte 4 invalid: 1FF'],
  ['BOX_HIT $FD', alone(kind('BOX_HIT', 'isBoxHitMacro', { boxHitBox1ZP: '$FD' })), 'BOX_HIT zero-page addresses must be 0-$FC or CONST names (need 4 bytes).'],
  ['BOX_HIT unknown name', alone(kind('BOX_HIT', 'isBoxHitMacro', { boxHitBox2ZP: 'nowhere' })), 'BOX_HIT zero-page addresses must be 0-$FC or CONST names (need 4 bytes).'],
  ['CHARDEF base below 0', [[B.constant('K', '5'), charDefBelow], charDefBelow], 'CHARDEF base must be an address ($0000-$FFF8) or a CONST name.'],
  ['CHARDEF base unreadable', alone(kind('CHARDEF', 'isCharDefMacro', { charDefBase: '$38zz', rawOperand: '1,2,3,4,5,6,7,8' })), 'CHARDEF base must be an address ($0000-$FFF8) or a CONST name.'],
  ['SPRITE_COL 8', alone(kind('SPRITE_COL', 'isSpriteColMacro', { spriteNum: '8' })), 'SPRITE_COL: sprite number must be 0–7.'],
  ['MAP_COPY source', alone(kind('MAP_COPY', 'isMapCopyMacro', { mapCopySrc: 'XYZ' })), 'MAP_COPY: invalid source address.'],
  ['MAP_COPY destination', alone(kind('MAP_COPY', 'isMapCopyMacro', { mapCopyDst: '10000' })), 'MAP_COPY: invalid destination address.'],
  ['MAP_COPY size', alone(kind('MAP_COPY', 'isMapCopyMacro', { mapCopySize: '70000' })), 'MAP_COPY: size must be 1–65536.'],
  ['MAP_COPY16X16 column 25', alone(kind('MAP_COPY16X16', 'isMapCopy16Macro', { map16Col: 25 })), 'MAP_COPY16X16: column must be 0-24, row must be 0-9.'],
  ['MAP_COPY16X16 colour destination', alone(kind('MAP_COPY16X16', 'isMapCopy16Macro', { map16ColorDst: 'nope' })), 'MAP_COPY: invalid destination address.'],
  ['SPRITE_ANIM frame count 0', alone(kind('SPRITE_ANIM', 'isSpriteAnimMacro', { animFrameCount: 0 })), 'SPRITE_ANIM: frame count must be 1–255.'],
  ['SPRITE_ANIM counter', alone(kind('SPRITE_ANIM', 'isSpriteAnimMacro', { animFrameZP: '$100' })), 'SPRITE_ANIM: ZP counter must be $00–$FF.'],
  ['SPRITE_ANIM list', alone(kind('SPRITE_ANIM', 'isSpriteAnimMacro', { animFrameListAddr: 'G000' })), 'SPRITE_ANIM: invalid frame list address.'],
  ['SCORE_BCD screen', alone(kind('SCORE_BCD', 'isScoreBcdMacro', { scoreScreenAddr: '$' })), 'SCORE_BCD: invalid screen address.'],
  ['SCORE_BCD 3 digits', alone(kind('SCORE_BCD', 'isScoreBcdMacro', { scoreDigits: 3 })), 'SCORE_BCD: the digit count must be 2, 4 or 6.'],
  ['SPRITE_INIT colour 16', alone(kind('SPRITE_INIT', 'isSpriteInitMacro', { spriteColor: '16' })), 'SPRITE_INIT: color must be between 0 and 15.'],
  ['SPRITE_INIT page', alone(kind('SPRITE_INIT', 'isSpriteInitMacro', { spriteDataPage: '100' })), 'SPRITE_INIT: data page must be one hex byte ($00-$FF).'],
  ['SPRITE_POS x 320', alone(kind('SPRITE_POS', 'isSpritePosMacro', { spriteX: '320' })), 'SPRITE_POS: X must be between 0 and 319.'],
  ['SPRITE_POS sprite first', alone(kind('SPRITE_POS', 'isSpritePosMacro', { spriteNum: '9', spriteX: '999' })), 'SPRITE_POS: sprite number must be between 0 and 7.'],
  ['LOOP $100', alone(loopY), 'LOOP: invalid operand'],
  ['FOR takes no prefix', alone(kind('FOR', 'isForMacro', { loopCount: '$10' })), 'FOR: invalid count'],
  ['NEXT without a label', alone(kind('NEXT', 'isNextMacro', { nextLabel: '' })), 'NEXT: missing LOOP label name.'],
  ['NEXT unknown label', alone(kind('NEXT', 'isNextMacro', { nextLabel: 'gone' })), 'NEXT: unknown label: gone'],
  ['NEXT too far', [[B.loop('top'), B.fill('200,0'), nextFar], nextFar], 'NEXT: the loop is too long for BNE to reach (offset: -203).'],
  ['ENDF count', alone(kind('ENDF', 'isEndfMacro', { nextLabel: 'x', nextCount: '100' })), 'ENDF: invalid limit'],
  ['ENDF too far', [[kind('FOR', 'isForMacro', { loopLabel: 'ftop' }), B.fill('130,0'), endfFar], endfFar], 'ENDF: the loop is too long for BNE to reach (offset: -135).'],
  ['PUSH other letter', alone(kind('PUSH', 'isPushMacro', { pushRegs: 'AP' })), 'PUSH: invalid register: P'],
  ['IF operand', alone(ifBlock('A', '==', 'nowhere', 'e1')), 'IF: cannot resolve operand: nowhere'],
  // a register holds one byte: a wider value is refused, not compared by its low byte
  ['IF #$100', [[ifBlock('A', '==', '#$100', 'e7'), endifBlock('e7', false)], null], 'IF: #$100 is not a value from 0 to 255.'],
  ['IF #-1 in decimal', [[{ ...ifBlock('X', '<', '#-1', 'e8'), base: 'dec' }, endifBlock('e8', false)], null], 'IF: #-1 is not a value from 0 to 255.'],
  ['WHILE #256 in decimal', [[{ ...whileBlock('Y', '!=', '#256', 'e9'), base: 'dec' }, endwBlock('e9')], null], 'Loop: #256 is not a value from 0 to 255.'],
  ['UNTIL #300 in decimal', [[repeatBlock('e10'), untilWide], untilWide], 'Loop: #300 is not a value from 0 to 255.'],
  ['IF without ENDIF', alone(ifBlock('A', '==', '#1', 'e2')), 'IF: missing matching .endif block.'],
  ['IF > too far', withBody(ifFar, 127, endifBlock('far', false)), 'IF: body too large for branch (offset 129).'],
  ['IF operator', [[ifBlock('A', '<>', '#1', 'e3'), endifBlock('e3', false)], null], 'IF: unsupported operator: <>'],
  ['WHILE operand', alone(whileBlock('X', '==', '#zz', 'e4')), 'Loop: cannot resolve operand: #zz'],
  ['WHILE without ENDW', alone(whileBlock('A', '==', '#1', 'e5')), 'WHILE: missing matching .endw block.'],
  ['WHILE too far', withBody(whileFar, 200, endwBlock('wf')), 'Loop: body too large for branch (offset 203).'],
  ['UNTIL without REPEAT', alone(untilBlock('Y', '==', '#1', 'e6')), 'UNTIL: no matching .repeat block.'],
  ['ELSE without ENDIF', alone(kind('ELSE', 'isRuntimeElseMacro', { runtimeIfEndLabel: 'none' })), 'ELSE: no matching .endif.'],
  ['ENDW without WHILE', alone(kind('ENDW', 'isRuntimeEndwMacro', { whileStartLabel: 'none' })), 'ENDW: no matching .while.'],
  ['MEMCPY size 0', alone(kind('MEMCPY', 'isMemCpyMacro', { memcpySize: '0' })), 'MEMCPY: invalid src/dst/size'],
  ['MEMCPY source', alone(kind('MEMCPY', 'isMemCpyMacro', { memcpySrc: 'nowhere' })), 'MEMCPY: invalid src/dst/size'],
  ['MEMSET value 256', alone(kind('MEMSET', 'isMemSetMacro', { memsetValue: '100', memsetSize: '10' })), 'MEMSET: invalid byte value'],
  ['MEMSET destination first', alone(kind('MEMSET', 'isMemSetMacro', { memsetDst: 'nowhere', memsetValue: '100' })), 'MEMSET: invalid dst/size'],
  ['PRINT 256 bytes', alone(kind('PRINT', 'isPrintMacro', { rawOperand: 'A'.repeat(256) })), 'PRINT: text too long (256, max 255)'],
  ['PRINT_CHAR unknown', alone(kind('PRINT_CHAR', 'isPrintCharMacro', { rawOperand: ' what ' })), 'PRINT_CHAR: cannot resolve value " what "'],
  ['PRINT_CHAR 256', alone(kind('PRINT_CHAR', 'isPrintCharMacro', { rawOperand: '256' })), 'PRINT_CHAR: cannot resolve value "256"'],
  ['PRINT_HEX register', alone(kind('PRINT_HEX', 'isPrintHexMacro', { printReg: 'S' })), 'PRINT_HEX: register must be A, X or Y'],
  ['DELAY 0', alone({ ...B.delay('0'), delayFrames: 0 }), 'DELAY: value must be 1-255 or a defined const'],
  ['DELAY 256', alone({ ...B.delay('256'), delayFrames: 256 }), 'DELAY: value must be 1-255 or a defined const'],
  ['SET_BORDER 10 is hex', alone(kind('SET_BORDER', 'isSetBorderMacro', { colorValue: '10' })), 'SET_BORDER: color must be 0-15'],
  ['IRQ_SETUP handler before raster', alone(irqBoth), 'IRQ_SETUP: handler label not found: nowhere'],
  ['IRQ_SETUP raster', [[kind('IRQ_SETUP', 'isIrqSetupMacro', { irqHandler: 'h', irqRaster: '1FF' }), B.label('h')], null], 'IRQ_SETUP: raster must be between $00 and $FF.'],
  ['RAND seed', alone(kind('RAND', 'isRandMacro', { randSeed: '$10000' })), 'RAND: invalid seed address'],
  ['MOUSE port before sprite', alone(kind('MOUSE', 'isMouseMacro', { mousePort: '3', mouseSpriteNum: '9' })), 'MOUSE: port must be 1 or 2.'],
  ['MOUSE ZP Y', alone(kind('MOUSE', 'isMouseMacro', { mousePotYZP: '$1FF' })), 'MOUSE: ZP Y must be one hex byte (00-FF).'],
  ['JOYSTICK sprite', alone(kind('JOYSTICK', 'isJoystickMacro', { joySpriteNum: '8' })), 'JOYSTICK: sprite number must be between 0 and 7.'],
  ['TURBO_SET 16', alone(kind('TURBO_SET', 'isTurboSetMacro', { turboSpeed: '16' })), 'TURBO_SET: speed must be 0–15.'],
  ['REU length 0', alone(kind('REU_FETCH', 'isReuTransferMacro', { reuLength: '0' })), 'REU: length must be $0001-$FFFF.'],
  ['REU bank 8', alone(kind('REU_STASH', 'isReuTransferMacro', { reuBank: '8' })), 'REU: bank must be 0-7.'],
  ['LOADFILE empty name', alone(kind('LOADFILE', 'isLoadFileMacro', { loadFileName: '\u00e9\u00e9' })), 'LOADFILE: filename cannot be empty.'],
  ['LOADFILE device 31', alone(kind('LOADFILE', 'isLoadFileMacro', { loadFileName: 'x', loadFileDevice: '31' })), 'LOADFILE: device number must be between 8 and 30.'],
  ['LOADFILE address', alone(kind('LOADFILE', 'isLoadFileMacro', { loadFileName: 'x', loadFileAddress: '$12345' })), 'LOADFILE: invalid load address ($0000-$FFFF).'],
  ['LOADFILE unknown label', alone(kind('LOADFILE', 'isLoadFileMacro', { loadFileName: 'x', loadFileErrorLabel: 'gone' })), 'LOADFILE: unknown error label: gone'],
  ['LOADFILE label too far', [[loadFar, B.fill('200,0'), B.label('later')], loadFar], 'LOADFILE: error label too far (offset: 200).'],
  ['EXODECRUNCH address', alone(kind('EXODECRUNCH', 'isExoDecrunchMacro', { exoDepackerAddr: '-1' })), 'EXODECRUNCH: invalid depacker address ($0000-$FFFF).'],
];

test('each macro kind refuses bad parameters with its message', async (t) => {
  for (const [name, [blocks, block], want] of cases) {
    await t.test(name, () => assert.equal(lineError(blocks, block ?? blocks[0]), want));
  }
});
