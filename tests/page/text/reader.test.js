// The dialect reader: each form with a line it takes and a near miss it
// leaves to the foreign-source reader, the per-call stacks, inline comments
// and source lines.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { installEnglish } from '../support/asm-env.js';
import { parseExpertText, _addSrcLineToBlocks } from '../../../page/js/text/reader.js';
import { _splitAsmLineComment } from '../../../page/js/text/quoting.js';

before(installEnglish);

const one = (line) => {
  const blocks = parseExpertText(line);
  assert.equal(blocks.length, 1, `${line} gave ${blocks.map((b) => b.mnemonic).join(', ')}`);
  return blocks[0];
};
const unknown = (b) => b.isComment && /^Unknown directive/.test(b.validationError);

// [line, flag, fields] taken by a dialect form, then a near miss and what it becomes instead.
const FORMS = [
  ['* = $c000 "Title"', 'isOrgMacro', { orgAddress: 'C000' }, '* = $12345', (b) => b.isComment],
  ['* = 2049', 'isOrgMacro', { orgAddress: '0801' }, '* = 123456', (b) => b.isComment],
  ['.pc = $1000', 'isOrgMacro', { orgAddress: '1000' }, '.pc $1000', unknown],
  ['.text 1, row, "HI", 80', 'isTextMacro', { textX: '1', textY: 'row', rawOperand: 'HI', charOffset: '80', textCharset: 'upper' }, '.text 1, "HI"', unknown],
  ['.TEXT 0,0,"a", LOWER', 'isTextMacro', { textCharset: 'lower', charOffset: '00' }, '.text 0, 0, "a', unknown],
  ['.string msg, "HI", 1, lower :lbl', 'isStringMacro', { stringAddress: 'msg', charOffset: '01', textCharset: 'lower', macroLabel: 'lbl' }, '.string $12345, "x"', unknown],
  ['.rawtext $c00, "A"', 'isRawTextMacro', { rawTextAddress: '$0C00' }, '.rawtext "A"', unknown],
  ['.data $C000, 1, 2, ff :tab', 'isDataMacro', { dataAddress: '$C000', rawOperand: '1, 2, ff', macroLabel: 'tab', base: 'hex' }, '.data 1', unknown],
  ['.rawbytes buf, <x, >x', 'isRawBytesMacro', { rawBytesAddress: 'buf', rawOperand: '<x, >x' }, '.rawbytes', (b) => b.isLabel],
  ['.petscii $c000, "Hi", lower, null :p', 'isPetsciiMacro', { petsciiAddress: 'C000', petsciiCharset: 'lower', petsciiNullTerminated: true, macroLabel: 'p' }, '.petscii $C000', unknown],
  ['.charset UPPER', 'isCharsetMacro', { charsetMode: 'upper' }, '.charset mixed', unknown],
  ['.chardef 3800, 65, 1,2', 'isCharDefMacro', { charDefBase: '$3800', charDefIndex: '65', rawOperand: '1,2' }, '.chardef $3800, 1000, 1', unknown],
  ['.box_hit fb, $7', 'isBoxHitMacro', { boxHitBox1ZP: '$FB', boxHitBox2ZP: '$07' }, '.box_hit $FB', unknown],
  ['.table tab $c00', 'isTableMacro', { tableName: 'tab', tableAddress: '0C00' }, '.table 1tab', unknown],
  ['.loadfile "intro", 8, $c000, oops', 'isLoadFileMacro', { loadFileName: 'INTRO', loadFileDevice: '8', loadFileAddress: 'C000', loadFileErrorLabel: 'oops' }, '.loadfile intro, 8', unknown],
  ['.exodecrunch', 'isExoDecrunchMacro', { exoDepackerAddr: 'B000' }, '.exodecrunch at $1000', unknown],
  ['.exodecrunch depacker = a000', 'isExoDecrunchMacro', { exoDepackerAddr: 'A000' }, '.exodecrunch depacker=$12345', unknown],
  ['.incbin "pic.bin", $2000', 'isIncBinMacro', { incBinFileName: 'pic.bin', incBinAddress: '$2000', validationError: '' }, '.incbinx "a"', unknown],
  ['.sid "m.sid", $1000', 'isSidMacro', { sidFileName: 'm.sid', sidCustomAddress: '1000' }, '.sidx "m.sid"', unknown],
  ['.include "lib"', 'isIncludeMacro', { includeFileName: 'lib', includeFile: 'lib.json', includeCollapsed: false }, '.includes "lib"', unknown],
  ['.include "x/lib.a65"', 'isIncludeMacro', { includeFile: 'x/lib.a65' }, '.include "lib", 1000', (b) => b.isIncludeMacro && b.includeFileName === '' && /needs a file/.test(b.validationError)],
  ['.incbin', 'isIncBinMacro', { incBinFileName: '', incBinAddress: '$C000', validationError: 'INCBIN macro needs a file to include.' }, '.incbin2', (b) => b.isLabel],
  ['.loop y, 10, l1', 'isLoopMacro', { loopReg: 'Y', loopCount: '0A', loopLabel: 'l1' }, '.loop A, 10, l1', unknown],
  ['.loop X, $a, l1', 'isLoopMacro', { loopCount: '0A' }, '.loop X, 10', unknown],
  ['.for X, 3, f', 'isForMacro', { loopCount: '03', loopLabel: 'f' }, '.for X 3 f', unknown],
  ['.next l1', 'isNextMacro', { nextLabel: 'l1', nextReg: 'X' }, '.next 1', unknown],
  ['.endf f', 'isEndfMacro', { nextLabel: 'f', nextReg: 'X', nextCount: '0A' }, '.endf', (b) => b.isLabel],
  ['.sprite_init 1, 14, #$80, mono', 'isSpriteInitMacro', { spriteNum: '1', spriteColor: '14', spriteDataPage: '80', spriteMulticolor: false }, '.sprite_init 10, 1, 80', unknown],
  ['.sprite_init s, c, pg, mc', 'isSpriteInitMacro', { spriteDataPage: 'pg', spriteMulticolor: true }, '.sprite_init 1, 2, 3, maybe', unknown],
  ['.sprite_pos 0, x, 100', 'isSpritePosMacro', { spriteNum: '0', spriteX: 'x', spriteY: '100' }, '.sprite_pos 0, 1', unknown],
  ['wait 5', 'isDelayMacro', { delayFrames: '5', base: 'dec' }, 'wait', (b) => b.isLabel && b.labelName === 'wait'],
  ['.delay frames=$10', 'isDelayMacro', { delayFrames: '$10' }, '.delay 5 frames', unknown],
  ['.wait_raster #$3', 'isWaitRasterMacro', { rasterLine: '03' }, '.wait_raster $123', unknown],
  ['.turbo_set 20, 1', 'isTurboSetMacro', { turboSpeed: '20', turboBadline: '1' }, '.turbo_set 1, 2', unknown],
  ['.supercpu_detect', 'isSuperCpuDetectMacro', {}, '.supercpu_detect now', unknown],
  ['.turbo_enable OFF', 'isTurboEnableMacro', { turboEnableMode: 'off' }, '.turbo_enable 1', unknown],
  ['.joystick 1, spr', 'isJoystickMacro', { joyPort: '1', joySpriteNum: 'spr' }, '.joystick 3, 0', unknown],
  ['.mouse 2, 0, $fd, fe', 'isMouseMacro', { mousePotXZP: 'FD', mousePotYZP: 'FE' }, '.mouse 2, 0, FD', unknown],
  ['.sprite_col 3, Background', 'isSpriteColMacro', { spriteNum: '3', colType: 'background' }, '.sprite_col 3, border', unknown],
  ['.map_copy c000, $400, 1000, auto, $d800', 'isMapCopyMacro', { mapCopySrc: 'C000', mapCopyDst: '400', mapCopySize: 1000, mapCopyCombined: true, mapCopyColorDst: 'D800' }, '.map_copy $C000, $0400, $3E8', unknown],
  ['.map_copy $C000, $0400, 1000, $c400, $d800', 'isMapCopyMacro', { mapCopyColorSrc: 'C400', mapCopyCombined: false }, '.map_copy $C000', unknown],
  ['.map_copy16x16 $3000, 12, 4, $0800', 'isMapCopy16Macro', { map16Src: '3000', map16Col: 12, map16Row: 4, map16ScreenDst: '0800', map16ColorSrc: '', map16ColorDst: 'D800' }, '.map_copy16x16 $3000, 123, 4', unknown],
  ['.sprite_anim 0, $c100, n, #$fb', 'isSpriteAnimMacro', { animFrameListAddr: 'C100', animFrameCount: 'n', animFrameZP: 'FB' }, '.sprite_anim 0, $C100, 4', unknown],
  ['.score_bcd $c200, 6, 50, $0400', 'isScoreBcdMacro', { scoreBcdAddr: 'C200', scoreDigits: 6, scoreAddPoints: '50', scoreScreenAddr: '0400' }, '.score_bcd $C200, 5, 50, $0400', unknown],
  ['.reu_check', 'isReuCheckMacro', {}, '.reu_check 1', unknown],
  ['.reu_swap c000, $0, 7, 100', 'isReuTransferMacro', { mnemonic: 'REU_SWAP', reuC64Addr: 'C000', reuExpAddr: '0000', reuBank: '7', reuLength: '0100' }, '.reu_stash $C000, $0, 8, $100', unknown],
  ['.push axy', 'isPushMacro', { pushRegs: 'axy' }, '.push p', unknown],
  ['.pull A', 'isPullMacro', { pullRegs: 'A' }, '.pull', (b) => b.isLabel],
  ['.const SPEED = %1010', 'isConstMacro', { constName: 'SPEED', base: 'bin', constValue: 10 }, '.const 1 = 2', unknown],
  ['.label top = $c000', 'isConstMacro', { constName: 'top', rawOperand: 'C000' }, '.label top', unknown],
  ['.var buf, $10', 'isVarMacro', { varName: 'buf', varSize: '$10' }, '.var buf, 1+1', unknown],
  ['.define DEBUG, TRACE', 'isDefineMacro', { defineSymbol: 'DEBUG, TRACE' }, '.define', (b) => b.isLabel],
  ['.memcpy src = $c000, dst=screen, size=buffer_size', 'isMemCpyMacro', { memcpySrc: 'C000', memcpyDst: 'screen', memcpySize: 'buffer_size' }, '.memcpy src=$C000, dst=$0400', unknown],
  ['.memset dst=$0400, value=#32, size=3e8', 'isMemSetMacro', { memsetDst: '0400', memsetValue: '$20', memsetSize: '$3E8' }, '.memset addr=$0400, value=1, size=2, fill=3', unknown],
  ['.print "HI", lower', 'isPrintMacro', { rawOperand: 'HI', printCharset: 'lower' }, '.print HI', unknown],
  ['.print_char \'A\'', 'isPrintCharMacro', { rawOperand: '\'A\'' }, '.print_char', (b) => b.isLabel],
  ['.print_hex y', 'isPrintHexMacro', { printReg: 'Y' }, '.print_hex A, X', unknown],
  ['.clear_screen', 'isClearScreenMacro', {}, '.clear_screen 1', unknown],
  ['.wait_key', 'isWaitKeyMacro', {}, '.wait_key 1', unknown],
  ['.set_border #$2', 'isSetBorderMacro', { colorValue: '02', isSetBgMacro: false }, '.set_border 123', unknown],
  ['.set_bg black', 'isSetBgMacro', { colorValue: 'black', isSetBorderMacro: false }, '.set_bg', (b) => b.isLabel],
  ['.irq_setup handler = irq, raster = #$fa', 'isIrqSetupMacro', { irqHandler: 'irq', irqRaster: 'FA' }, '.irq_setup irq, $FA', unknown],
  ['.rand', 'isRandMacro', { randSeed: '$FB' }, '.rand 12345', unknown],
  ['.rand seed', 'isRandMacro', { randSeed: 'seed' }, '.rand $12345', unknown],
  ['.while X != 5', 'isRuntimeWhileMacro', { mnemonic: 'WHILE_X', runtimeIfOp: '!=', rawOperand: '5', base: 'dec' }, '.while A==#$00', unknown],
  ['.while_a = #%1', 'isRuntimeWhileMacro', { mnemonic: 'WHILE_A', runtimeIfOp: '==', base: 'bin' }, '.while B == 1', unknown],
  ['.repeat', 'isRuntimeRepeatMacro', {}, '.repeat 3', unknown],
  ['.until Y >= #$10', 'isRuntimeUntilMacro', { mnemonic: 'UNTIL_Y', runtimeIfOp: '>=', repeatStartLabel: '', base: 'hex' }, '.until Y', (b) => b.isComment],
  ['.if_x < 3', 'isRuntimeIfMacro', { mnemonic: 'IF_X', runtimeIfOp: '<' }, '.if_z < 3', unknown],
  ['.if DEBUG && TRACE', 'isIfMacro', { ifCondition: 'DEBUG && TRACE' }, '.ifdef DEBUG', unknown],
  ['.else', 'isElseMacro', {}, '.else if', unknown],
  ['.endif', 'isEndIfMacro', {}, '.endif x', unknown],
  ['.region Main Loop', 'isRegionMacro', { regionName: 'Main Loop', regionCollapsed: false, collapsed: false }, '.regions x', unknown],
  ['.endregion Main', 'isEndRegionMacro', {}, '.endregions', (b) => b.isLabel],
  ['.macro blink(color, n) {', 'isMacroDefStart', { macroName: 'blink', macroParams: 'color, n' }, '.macro 1blink', unknown],
  ['.macro blink color', 'isMacroDefStart', { macroParams: 'color' }, '.macro blink(color', unknown],
  ['}', 'isMacroDefEnd', {}, '} x', (b) => b.isComment],
  ['.endm', 'isMacroDefEnd', {}, '.endm x', unknown],
  ['.end', 'isEndMacro', {}, '.end 1', unknown],
  ['.:fade 1, 2', 'isMacroInvoke', { invokeMacroName: 'fade', invokeArgs: '1, 2', invokeSyntax: ':' }, ': 1fade', (b) => b.isComment],
  ['.call fade(1)', 'isMacroInvoke', { invokeArgs: '1', invokeSyntax: 'call' }, '.call 1', unknown],
  ['fade (1, 2)', 'isMacroInvoke', { invokeMacroName: 'fade', invokeArgs: '1, 2', invokeSyntax: ':' }, 'JMP ($0314)', (b) => b.mnemonic === 'JMP' && b.addressingMode === 'indirect'],
];

test('each form takes its line, and its near miss goes elsewhere', () => {
  for (const [line, flag, fields, miss, missCheck] of FORMS) {
    const b = one(line);
    assert.ok(b[flag], `${line}: ${flag}`);
    for (const [k, v] of Object.entries(fields)) assert.deepEqual(b[k], v, `${line}: ${k}`);
    const m = parseExpertText(miss)[0];
    assert.ok(missCheck(m), `${miss} gave ${m.mnemonic} ${m.validationError}`);
  }
});

test('runtime flow labels come from the block id; the stacks pair ends with starts', () => {
  const blocks = parseExpertText('.while A == #1\n.if X == 2\n.if DEBUG\n.endif\n.else\n.endif\n.endw\n.endw\n.repeat\n.until A == 0');
  const [w, i, cond, end1, els, end2, endw] = blocks;
  const suffix = (b) => b.id.replace(/-/g, '').slice(0, 8);
  assert.equal(w.whileStartLabel, `_while_start_${suffix(w)}`);
  assert.equal(endw.whileEndLabel, w.whileEndLabel);
  assert.ok(cond.isIfMacro);
  // while a runtime IF is open, .endif belongs to it, also after a conditional .if
  assert.ok(end1.isRuntimeEndIfMacro && end1.runtimeIfEndLabel === `_if_end_${suffix(i)}`);
  assert.ok(els.isElseMacro && end2.isEndIfMacro);
  assert.equal(blocks.length, 9, 'the second .endw makes no block');
  assert.equal(blocks[8].repeatStartLabel, blocks[7].repeatStartLabel);
  // NEXT and ENDF take the register of the nearest LOOP/FOR above with that label
  const loops = parseExpertText('.loop X, 1, l1\n.loop Y, 1, l1\n.next l1\n.for Y, 5, f\n.endf f');
  assert.equal(loops[2].nextReg, 'Y');
  assert.deepEqual([loops[4].nextReg, loops[4].nextCount], ['Y', '05']);
});

test('comments: inline comments, comment lines, blank lines and source lines', () => {
  assert.deepEqual(_splitAsmLineComment('LDA #";" // x'), { code: 'LDA #";" ', commentText: 'x', commentPrefix: '//' });
  assert.deepEqual(_splitAsmLineComment('.text 0,0,"a\\";b"; c'), { code: '.text 0,0,"a\\";b"', commentText: 'c', commentPrefix: ';' });
  const text = 'loop: LDA #$00 ; x\n\n;\n; only\n.endw ; lone\n    NOP ; init\n.text 0, 0, "A" // note\n.org $1000 ; kept\n    RTS\r';
  const blocks = parseExpertText(text);
  _addSrcLineToBlocks(text, blocks);
  const seen = blocks.map((b) => `${b._srcLine}:${b.mnemonic}${b.inlineComment ? `(${b.inlineComment})` : ''}`);
  assert.deepEqual(seen, ['0:LABEL', '0:LDA(x)', '1:BLANK', '2:BLANK', '3:COMMENT', '4:COMMENT', '5:NOP(init)', '6:TEXT(note)', '7:COMMENT', '8:RTS']);
  assert.equal(blocks[8].rawOperand, '.org $1000 ; kept');
  assert.equal(blocks[8].validationError, 'Unknown directive: .org');
  // blocks copied elsewhere still get their lines, by position
  const copies = blocks.map((b) => ({ ...b, _srcLine: undefined }));
  _addSrcLineToBlocks(text, copies);
  assert.deepEqual(copies.map((b) => b._srcLine), blocks.map((b) => b._srcLine));
});

test('a dotted word no form knows is an unknown directive; another assembler\'s "!" line no form reads is kept with the error that it is not read', () => {
  for (const line of ['.frob 1', '.org $1000', '.pet "x"']) {
    const b = one(line);
    assert.ok(unknown(b), line);
    assert.equal(b.validationError, `Unknown directive: ${line.split(/[\s"]/)[0]}`);
  }
  // code is never dropped silently: the line stays as it stands and stops a build
  for (const line of ['!source "f"', '!bin "f",,2', '!bin "f"', '!binary "f", $1000', '!align 7, 1', '!align 6, 0', '+border 2', '!if 0 { nop }']) {
    const b = one(line);
    assert.deepEqual([b.isComment, b.rawOperand, b.validationError], [true, line, `${line.split(/\s/)[0]} is not read.`], line);
  }
  // words that make no code stay comments without an error
  for (const line of ['!cpu 6510', '!to "x.prg", cbm', '!zone main']) {
    const b = one(line);
    assert.deepEqual([b.isComment, b.rawOperand, b.validationError], [true, line, ''], line);
  }
  for (const [line, bytes] of [['!text "x"', '78'], ['!pet "Ab"', 'C1,42'], ['!scr "Ab@"', '41,02,00'], ['.null "hi"', '68,69,00'], ['.text "hi", 0', '68,69,00']]) {
    const b = one(line);
    assert.deepEqual([b.isByteMacro, b.rawOperand], [true, bytes], line);
  }
});

test('a DATA or RAWBYTES list reads a bare word the text defines as that name, its numbers staying hex', () => {
  const cases = [
    // the name beside numbers: the numbers keep their hex value, the name is the CONST, never $BAD
    ['.data $C000, 10, bad', { rawOperand: '$10, bad', base: 'dec' }],
    ['.data $C000, bad, $0A', { rawOperand: 'bad, $0A', base: 'dec' }],
    ['.rawbytes $C000, ff, bad, 7', { rawOperand: '$FF, bad, $7', base: 'dec' }],
    // hex digits no line defines are a number
    ['.data $C000, 10, bee', { rawOperand: '10, bee', base: 'hex' }],
    ['.data $C000, 10, 20', { rawOperand: '10, 20', base: 'hex' }],
  ];
  for (const [line, want] of cases) {
    const [, b] = parseExpertText(`.const bad = $05\n${line}`);
    assert.deepEqual({ rawOperand: b.rawOperand, base: b.base }, want, line);
  }
});
