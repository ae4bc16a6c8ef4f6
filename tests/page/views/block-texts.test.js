// The three texts of every block card: collapsed operand, caption and
// description, for every palette kind with its defaults in English and in
// German, and the cases where a field's reading matters.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { useLanguage, setProgram } from './views-env.js';
import { mnemonicLibrary, addressingModes } from '../../../page/js/model/catalogue.js';
import { createBlockFromMnemonic } from '../../../page/js/asm/block-factory.js';
import {
  getCollapsedOperandText, getBlockModeCaption, getBlockDescription, getMnemonicModes, shouldShowBinForBlock,
} from '../../../page/js/views/block-texts.js';
import * as B from '../support/blocks.js';

const texts = (b) => [getCollapsedOperandText(b), getBlockModeCaption(b), getBlockDescription(b)];

function paletteBlock(mnemonic) {
  for (const key of ['Makrok', 'Szerkezet']) {
    const item = mnemonicLibrary[key].find((it) => it.mnemonic === mnemonic);
    if (item) return createBlockFromMnemonic(item, { category: key, text: '', mode: 'implied', base: 'hex' });
  }
  throw new Error(`no palette item ${mnemonic}`);
}

// [mnemonic, collapsed operand, caption, description] of each kind as the palette makes it
const ENGLISH = [
  ["TEXT","\"HELLO C64\"","Screen | X:0 Y:0  (9 byte)","TEXT macro: \"HELLO C64\" @ (0, 0)"],
  ["BYTE","169,0,141,32,208","Byte array | current address  (5 byte)","BYTE macro: 169,0,141,32,208"],
  ["WORD","1000,2000","16-bit values | LO/HI pairs  (4 byte)","WORD macro: 1000,2000"],
  ["FILL","256,0","Fill | repeated bytes  (256 byte)","FILL macro: 256,0"],
  ["ALIGN","64","Align | boundary: 64","ALIGN macro: 64"],
  ["TABLE","table1 @ C000","Lookup table | C000","TABLE: table1 @ C000"],
  ["STRING","\"HELLO\"","Screen code | C000  (5 byte)","STRING macro: \"HELLO\" @ C000"],
  ["DATA","0","Memory | C000  (1 byte)","DATA macro: 0 @ C000"],
  ["RAWBYTES","0","Raw bytes @ mem | C000  (1 byte)","RAWBYTES macro: 0 @ C000"],
  ["RAWTEXT","\"HELLO\"","Screen codes @ mem | C000  (5 byte)","RAWTEXT macro: \"HELLO\" @ C000"],
  ["PETSCII","\"HELLO\"","PETSCII @ C000  (5 byte)","PETSCII macro: \"HELLO\" @ C000"],
  ["CHARSET","lowercase","Macros","Switch the character set (lower/upper): 8 bytes."],
  ["CHARDEF","#65 → $3800+65*8","Macros","Write the 8 bytes of one character into a RAM character set, 40 bytes."],
  ["BOX_HIT","box1=$FB ↔ box2=$F7","Macros","Test two boxes for overlap, carry = hit, 30 bytes."],
  ["INCBIN","no file","Binary file @ memory | $C000  (0 byte)","INCBIN macro needs a file to include."],
  ["SID","no file","Macros","SID macro needs a .sid file to load."],
  ["INCLUDE","no file","Included project | 0 blocks","INCLUDE macro needs a file to include."],
  ["LOOP","X #$0A","Macros","Start a counted loop: LDX/LDY #count, 2 bytes."],
  ["NEXT","","Macros","End of loop: DEX/DEY + BNE, 3 bytes."],
  ["FOR","X 0..#$0A","Macros","Start a counting-up loop: LDX/LDY #0, 2 bytes."],
  ["ENDF","","Macros","End of FOR: INX/INY + CPX/CPY + BNE, 5 bytes."],
  ["PUSH","A","Stack | Push A","Save registers on the stack (A: 1, X/Y: 2 bytes)."],
  ["PULL","A","Stack | Pull A","Restore registers from the stack (A: 1, X/Y: 2 bytes)."],
  ["END","END","Macros","End of program: RTS, 1 byte."],
  ["MACRO","my_macro","User Macro | Definition","Start the definition of a user macro."],
  ["ENDM","","User Macro | End","End of a user macro definition."],
  ["INVOKE","","User Macro | Invoke","Invoke macro \"?\" (not defined yet)"],
  ["SPRITE_INIT","#0 col=7 page=$21","Macros","Enable a sprite with colour and data pointer, 26 bytes."],
  ["SPRITE_POS","#0 X=152 Y=100","Macros","Position a sprite (X 0-319, Y), 18 bytes."],
  ["WAIT_RASTER","$D012 = $FF","Macros","Busy-wait for a raster line: LDA $D012 / CMP #line / BNE -7. Inline, 7 bytes, no JSR."],
  ["DELAY","8 frames","Macros","8 frames"],
  ["JOYSTICK","port2 → sprite#0","Macros","Read the joystick and move a sprite, 27 bytes."],
  ["MOUSE","port2 → sprite#0 ZP:$FD/$FE","Macros","Read a 1351 mouse and move a sprite, 142 bytes."],
  ["SPRITE_COL","#0 spr → BEQ/BNE","Macros","Test a sprite collision (sprite or background), 5 bytes."],
  ["MAP_COPY","$C000→$0400 1000b","Macros","Copy a map to the screen (and colours), page by page."],
  ["MAP_COPY16X16","$3000→$0400+(12,4) 16x16 + col $3100→$D800","Macros","Copy a 16x16 map block to the screen, 304 bytes."],
  ["SPRITE_ANIM","#0 4f $C100 zp=$FB","Macros","Advance a sprite animation by one frame, 19 bytes."],
  ["SCORE_BCD","$C200 +100 → $0400 (4d)","Macros","Add to a BCD score and print it (32/61/90 bytes)."],
  ["LOADFILE","\"DATA\" dev=8","Macros","Load a file from disk through the KERNAL."],
  ["EXODECRUNCH","","Macros","Call an Exomizer decruncher, 19 bytes."],
  ["REU_CHECK","probe $DF04 with $55/$AA","Macros","Detect an REU, 34 bytes."],
  ["REU_STASH","$C000 ↔ REU0:$0000 len=$0100 [$90]","Macros","Copy C64 memory to the REU, 40 bytes."],
  ["REU_FETCH","$C000 ↔ REU0:$0000 len=$0100 [$91]","Macros","Copy REU memory to the C64, 40 bytes."],
  ["REU_SWAP","$C000 ↔ REU0:$0000 len=$0100 [$92]","Macros","Swap C64 and REU memory, 40 bytes."],
  ["TURBO_SET","$D031 = spd7 badline on","Macros","Set the turbo speed, 5 bytes."],
  ["SUPERCPU_DETECT","$D0B8 vs $FF","Macros","Detect a SuperCPU, 5 bytes."],
  ["TURBO_ENABLE","$D07A (ON)","Macros","Switch turbo mode on or off, 5 bytes."],
  ["DEFINE","DEBUG","Conditional | DEFINE","DEFINE: DEBUG"],
  ["IF","DEBUG","Conditional | IF","IF: DEBUG"],
  ["ELSE","","Conditional | ELSE","ELSE"],
  ["ENDIF","","Conditional | ENDIF","ENDIF"],
  ["CONST","MY_CONST = $0000","Macro | Const","CONST: MY_CONST = $0000"],
  ["VAR","my_var @ (auto)","Macro | Variable","VAR: my_var @ (auto)"],
  ["IF_A","#$00","Macros","IF A == #$00"],
  ["IF_X","#$00","Macros","IF X == #$00"],
  ["IF_Y","#$00","Macros","IF Y == #$00"],
  ["WHILE_A","#$00","Macros","WHILE A == #$00"],
  ["WHILE_X","#$00","Macros","WHILE X == #$00"],
  ["WHILE_Y","#$00","Macros","WHILE Y == #$00"],
  ["ENDW","","Macros","ENDW"],
  ["REPEAT","","Macros","REPEAT"],
  ["UNTIL_A","#$00","Macros","UNTIL A == #$00"],
  ["UNTIL_X","#$00","Macros","UNTIL X == #$00"],
  ["UNTIL_Y","#$00","Macros","UNTIL Y == #$00"],
  ["MEMCPY","$C000→$0400 len=$0100","Macros","Copy a memory block page by page (11 bytes per page + 13 for the rest)."],
  ["MEMSET","$0400=$20 len=$03E8","Macros","Fill a memory block with a value (2 + 8 bytes per page + 10 for the rest)."],
  ["PRINT","HELLO","PRINT upper  (5 byte)","PRINT: \"HELLO\""],
  ["PRINT_CHAR","$41","PRINT_CHAR $41  (5 byte)","PRINT_CHAR $41"],
  ["PRINT_HEX","A","Macros","PRINT_HEX A"],
  ["CLEAR_SCREEN","","Macros","CLEAR_SCREEN"],
  ["WAIT_KEY","","Macros","WAIT_KEY"],
  ["SET_BORDER","00","Macros","SET_BORDER: $00"],
  ["SET_BG","00","Macros","SET_BG: $00"],
  ["IRQ_SETUP","","Macros","IRQ_SETUP: my_irq @ $FA"],
  ["RAND","","Macros","RAND: $FB -> A"],
  ["ORG","*= $0900","Origin | $0900","*= $0900"],
  ["LABEL","start:","Structure | Label","Label: start"],
  ["COMMENT","; new comment","C | comment","Comment: new comment"],
  ["REGION","region","Structure | Region","Region: region"],
  ["ENDREGION","","Structure | End Region","End of region"],
];

const GERMAN = [
  ["TEXT","\"HELLO C64\"","Bildschirm | X:0 Y:0  (9 byte)","TEXT-Makro: \"HELLO C64\" @ (0, 0)"],
  ["BYTE","169,0,141,32,208","Byte-Array | aktuelle Adresse  (5 byte)","BYTE-Makro: 169,0,141,32,208"],
  ["STRING","\"HELLO\"","Bildschirmcode | C000  (5 byte)","STRING-Makro: \"HELLO\" @ C000"],
  ["CHARSET","Kleinbuchstaben","Makros","Zeichensatz umschalten (klein/groß): 8 Byte."],
  ["INCLUDE","keine Datei","Eingebundenes Projekt | 0 Blöcke","Das INCLUDE-Makro braucht eine einzubindende Datei."],
  ["PUSH","A","Stack | A sichern","Register auf dem Stapel sichern (A: 1, X/Y: 2 Byte)."],
  ["INVOKE","","Benutzermakro | Aufruf","Makro „?“ aufrufen (noch nicht definiert)"],
  ["SPRITE_COL","#0 spr → BEQ/BNE","Makros","Sprite-Kollision prüfen (Sprite oder Hintergrund), 5 Byte."],
  ["TURBO_ENABLE","$D07A (AN)","Makros","Turbomodus ein- oder ausschalten, 5 Byte."],
  ["CONST","MY_CONST = $0000","Makro | Konstante","CONST: MY_CONST = $0000"],
  ["VAR","my_var @ (auto)","Makro | Variable","VAR: my_var @ (auto)"],
  ["ORG","*= $0900","Startadresse | $0900","*= $0900"],
  ["LABEL","start:","Struktur | Label","Label: start"],
  ["COMMENT","; neuer Kommentar","C | Kommentar","Kommentar: neuer Kommentar"],
  ["REGION","region","Struktur | Region","Region: region"],
  ["ENDREGION","","Struktur | Regionsende","Ende der Region"],
];

describe('block texts of every palette kind', () => {
  beforeEach(() => setProgram([]));

  test('English: every kind of the palette is in the table', () => {
    useLanguage('en');
    const kinds = [...mnemonicLibrary.Makrok, ...mnemonicLibrary.Szerkezet].map((it) => it.mnemonic);
    assert.deepEqual(ENGLISH.map((r) => r[0]).sort(), [...new Set(kinds)].sort());
    for (const [mnemonic, ...want] of ENGLISH) assert.deepEqual(texts(paletteBlock(mnemonic)), want, mnemonic);
  });

  test('German', () => {
    useLanguage('de');
    for (const [mnemonic, ...want] of GERMAN) assert.deepEqual(texts(paletteBlock(mnemonic)), want, mnemonic);
  });

  test('instructions: category with the mode, alone for one-mode mnemonics; catalogue description in the language', () => {
    useLanguage('en');
    const lda = { ...B.ins('LDA', 'immediate', '01'), category: 'Adatmozgas', operand: '#$01' };
    assert.deepEqual(texts(lda), ['#$01', 'Data movement | Immediate', 'Load accumulator from memory or constant.']);
    const nop = { ...B.ins('NOP'), category: 'Rendszer' };
    assert.equal(getBlockModeCaption(nop), 'System');
    lda.validationError = 'bad operand';
    assert.equal(getBlockDescription(lda), 'bad operand');
    useLanguage('hu');
    // the block's stored copy of the Hungarian text (older files have it without accents) gives way to the catalogue's
    assert.equal(getBlockDescription({ ...nop, description: 'Nem csinal semmit.' }), 'Nem csinál semmit.');
  });
});

describe('field readings in the texts', () => {
  beforeEach(() => {
    useLanguage('en');
    setProgram([]);
  });

  test('list shortening: BYTE keeps six values, WORD four', () => {
    assert.equal(getCollapsedOperandText(B.bytes('1,2,3,4,5,6,7')), '1, 2, 3, 4, 5, 6 …');
    assert.equal(getCollapsedOperandText(B.bytes('1,2,3,4,5,6')), '1,2,3,4,5,6');
    assert.equal(getCollapsedOperandText(B.words('1,2,3,4,5')), '1, 2, 3, 4 …');
  });

  test('INVOKE of a defined macro counts its body; of an undefined one never shows the validation error', () => {
    const one = [B.macro('once'), B.ins('NOP'), B.endm()];
    const inv = { ...B.invoke('once'), validationError: 'stale' };
    const direct = { ...B.ins('once'), category: 'Makrok' };
    setProgram([...one, inv, direct]);
    assert.equal(getBlockDescription(inv), 'Invokes user-defined macro "once" (1 instruction)');
    assert.equal(getBlockDescription(direct), 'Invokes user-defined macro "once" (1 instruction)');
    assert.equal(getBlockModeCaption(direct), 'User Macro | Invoke');
    assert.equal(getBlockDescription({ ...B.invoke('nothing'), validationError: 'stale' }), 'Invoke macro "nothing" (not defined yet)');
  });

  test('STRING offset note, VAR size note and address', () => {
    const s = B.string('HI', 'C000', { charOffset: '1' });
    assert.equal(getBlockDescription(s), 'STRING macro: "HI" @ C000 (+$01 added to each char)');
    assert.equal(getBlockModeCaption(s), 'Screen code | C000 +$01  (2 byte)');
    for (const off of ['0', 'NOPE', '']) assert.equal(getBlockDescription(B.string('HI', 'C000', { charOffset: off })), 'STRING macro: "HI" @ C000');
    assert.equal(getCollapsedOperandText(B.variable('big', '300')), 'big @ (auto) (255b)');
    assert.equal(getCollapsedOperandText({ ...B.variable('one', '1'), _varAddress: 0xfb }), 'one @ $FB');
  });

  test('ORG without an address; LOOP counts by name and in decimal', () => {
    const org = B.org('');
    assert.deepEqual(texts(org), ['*= $0900', 'Origin | $0900', '*= $0900']);
    setProgram([B.constant('SPEED', '10')]);
    assert.equal(getCollapsedOperandText(B.loop('l', 'SPEED')), 'X SPEED → l');
    assert.equal(getCollapsedOperandText({ ...B.loop('l', '10'), base: 'dec' }), 'X #$0A → l');
  });

  // what a card shows is what the encoder assembles
  test('emptied fields show the values the encoder uses', () => {
    const memset = { ...paletteBlock('MEMSET'), memsetValue: '', memsetSize: '' };
    assert.equal(getCollapsedOperandText(memset), '$0400=$00 len=$0000');
    const decimal = { ...paletteBlock('MEMCPY'), base: 'dec', memcpySrc: '49152', memcpyDst: '1024', memcpySize: '256' };
    assert.equal(getCollapsedOperandText(decimal), '$C000→$0400 len=$0100');
    assert.equal(getCollapsedOperandText(B.loop('l', '')), 'X #$0A → l');
    for (const [frames, shown] of [['', '1 frame'], ['8', '8 frames'], ['0', '0'], ['300', '300']]) {
      const d = { ...B.delay('1'), delayFrames: frames };
      assert.equal(getCollapsedOperandText(d), shown, frames);
      assert.equal(getBlockDescription(d), shown, frames);
    }
  });
});

describe('block card helpers', () => {
  test('getMnemonicModes', () => {
    assert.deepEqual(getMnemonicModes('LDA'), mnemonicLibrary.Adatmozgas.find((i) => i.mnemonic === 'LDA').modes);
    assert.deepEqual(getMnemonicModes('NOSUCH'), ['implied']);
  });

  test('shouldShowBinForBlock', () => {
    const m = addressingModes;
    const cases = [
      [null, m.immediate, false],
      [B.ins('LDA', 'immediate', '1'), m.immediate, true],
      [B.ins('LDA', 'absolute', '1'), m.absolute, false],
      [B.words('1'), m.immediate, false],
      [B.align('256'), m.immediate, false],
      [B.fill('1,2'), m.implied, true],
      [B.bytes('1'), undefined, true],
      [B.ins('NOP'), m.implied, false],
    ];
    for (const [block, mode, want] of cases) assert.equal(shouldShowBinForBlock(block, mode), want, JSON.stringify(block?.mnemonic));
  });
});
