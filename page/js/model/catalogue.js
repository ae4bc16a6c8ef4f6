// The fixed vocabulary of the block editor: addressing modes, the palette
// catalogue, the opcode table, KERNAL jump targets and the C64 memory areas.
// Constant data, defined once; every lookup reads the language at call time.

import { currentLanguage, t } from '../shell/i18n-lookup.js';
import { itemDescriptions } from './catalogue-descriptions.js';

// The shown name, help line and operand hint of each mode come from the
// translation table (`mode<Key>Label`, `mode<Key>Help`, `mode<Key>Placeholder`);
// the records here keep the English texts, and the hints that are plain
// number ranges, the same in every language.
export const addressingModes = {
  implied: { label: 'Implied', needsOperand: false, placeholder: 'No operand needed', help: 'The instruction is complete on its own.' },
  immediate: { label: 'Immediate', needsOperand: true, placeholder: 'For example 1 or 255', help: 'The value is an inline constant prefixed with # by the assembler.' },
  zeroPage: { label: 'Zero page', needsOperand: true, placeholder: '0-255', help: 'The operand is in the zero page range.' },
  absolute: { label: 'Absolute', needsOperand: true, placeholder: '0-65535', help: 'Full 16-bit memory address.' },
  relative: { label: 'Relative/Label', needsOperand: true, placeholder: 'loop or 2048', help: 'For branch instructions you can provide a label or target.' },
  absoluteX: { label: 'Absolute,X', needsOperand: true, placeholder: '0-65535', help: '16-bit memory address + X register offset. E.g.: LDA $0400,X' },
  absoluteY: { label: 'Absolute,Y', needsOperand: true, placeholder: '0-65535', help: '16-bit memory address + Y register offset. E.g.: LDA $0400,Y' },
  indirectX: { label: 'Indirect,X', needsOperand: true, placeholder: '0-255', help: 'Zero page indexed indirect. E.g.: LDA ($FB,X)' },
  indirectY: { label: 'Indirect,Y', needsOperand: true, placeholder: '0-255', help: 'Zero page indirect indexed. E.g.: LDA ($FB),Y' },
  indirect: { label: 'Indirect', needsOperand: true, placeholder: '0-65535', help: 'Indirect addressing, used only by JMP. E.g.: JMP ($0100)' },
  zeroPageX: { label: 'Zero page,X', needsOperand: true, placeholder: '0-255', help: 'Zero page address + X register offset. E.g.: LDA $FB,X' },
  zeroPageY: { label: 'Zero page,Y', needsOperand: true, placeholder: '0-255', help: 'Zero page address + Y register offset. E.g.: LDX $FB,Y' },
};

export const categoryKeys = ['Adatmozgas', 'Aritmetika', 'Logika', 'Ugrasok', 'Regiszterek', 'ShiftEsRotate', 'Stack', 'Rendszer', 'Makrok', 'Illegalis', 'Szerkezet'];

/** Shown category names, the catalogue's part of the translation table's categoryNames. */
export const categoryNames = {
  hu: { Adatmozgas: 'Adatmozgás', Aritmetika: 'Aritmetika', Logika: 'Logika', Ugrasok: 'Ugrások', Regiszterek: 'Regiszterek', ShiftEsRotate: 'Shift és rotate', Stack: 'Stack', Rendszer: 'Rendszer', Makrok: 'Makrók', Illegalis: 'Illegális opkódok', Szerkezet: 'Szerkezet' },
  en: { Adatmozgas: 'Data movement', Aritmetika: 'Arithmetic', Logika: 'Logic', Ugrasok: 'Branches', Regiszterek: 'Registers', ShiftEsRotate: 'Shift and rotate', Stack: 'Stack', Rendszer: 'System', Makrok: 'Macros', Illegalis: 'Illegal opcodes', Szerkezet: 'Structure' },
  es: { Adatmozgas: 'Movimiento de datos', Aritmetika: 'Aritmética', Logika: 'Lógica', Ugrasok: 'Saltos', Regiszterek: 'Registros', ShiftEsRotate: 'Desplazamiento y rotación', Stack: 'Pila', Rendszer: 'Sistema', Makrok: 'Macros', Illegalis: 'Opcodes ilegales', Szerkezet: 'Estructura' },
  de: { Adatmozgas: 'Datenbewegung', Aritmetika: 'Arithmetik', Logika: 'Logik', Ugrasok: 'Verzweigungen', Regiszterek: 'Register', ShiftEsRotate: 'Shift und Rotate', Stack: 'Stack', Rendszer: 'System', Makrok: 'Makros', Illegalis: 'Illegale Opcodes', Szerkezet: 'Struktur' },
};
categoryNames.nl = categoryNames.en;

// Opcode rows: mode order is the order the palette offers the modes in.
const M = (...pairs) => {
  const row = {};
  for (let i = 0; i < pairs.length; i += 2) row[pairs[i]] = pairs[i + 1];
  return row;
};
const ALU = (imm, zp, zpx, abs, absx, absy, indx, indy) =>
  M('immediate', imm, 'zeroPage', zp, 'zeroPageX', zpx, 'absolute', abs, 'absoluteX', absx, 'absoluteY', absy, 'indirectX', indx, 'indirectY', indy);
const SHIFT = (acc, zp, zpx, abs, absx) => M('implied', acc, 'zeroPage', zp, 'zeroPageX', zpx, 'absolute', abs, 'absoluteX', absx);
const RMW = (zp, zpx, abs, absx) => M('zeroPage', zp, 'zeroPageX', zpx, 'absolute', abs, 'absoluteX', absx);
const IMP = (op) => M('implied', op);
const REL = (op) => M('relative', op);
const ILL = (zp, abs, absx) => M('zeroPage', zp, 'absolute', abs, 'absoluteX', absx);

export const opcodeMap = {
  LDA: ALU(0xA9, 0xA5, 0xB5, 0xAD, 0xBD, 0xB9, 0xA1, 0xB1),
  LDX: M('immediate', 0xA2, 'zeroPage', 0xA6, 'zeroPageY', 0xB6, 'absolute', 0xAE, 'absoluteY', 0xBE),
  LDY: M('immediate', 0xA0, 'zeroPage', 0xA4, 'zeroPageX', 0xB4, 'absolute', 0xAC, 'absoluteX', 0xBC),
  STA: M('zeroPage', 0x85, 'zeroPageX', 0x95, 'absolute', 0x8D, 'absoluteX', 0x9D, 'absoluteY', 0x99, 'indirectX', 0x81, 'indirectY', 0x91),
  STX: M('zeroPage', 0x86, 'zeroPageY', 0x96, 'absolute', 0x8E),
  STY: M('zeroPage', 0x84, 'zeroPageX', 0x94, 'absolute', 0x8C),
  ADC: ALU(0x69, 0x65, 0x75, 0x6D, 0x7D, 0x79, 0x61, 0x71),
  SBC: ALU(0xE9, 0xE5, 0xF5, 0xED, 0xFD, 0xF9, 0xE1, 0xF1),
  INC: RMW(0xE6, 0xF6, 0xEE, 0xFE),
  DEC: RMW(0xC6, 0xD6, 0xCE, 0xDE),
  CMP: ALU(0xC9, 0xC5, 0xD5, 0xCD, 0xDD, 0xD9, 0xC1, 0xD1),
  CPX: M('immediate', 0xE0, 'zeroPage', 0xE4, 'absolute', 0xEC),
  CPY: M('immediate', 0xC0, 'zeroPage', 0xC4, 'absolute', 0xCC),
  AND: ALU(0x29, 0x25, 0x35, 0x2D, 0x3D, 0x39, 0x21, 0x31),
  ORA: ALU(0x09, 0x05, 0x15, 0x0D, 0x1D, 0x19, 0x01, 0x11),
  EOR: ALU(0x49, 0x45, 0x55, 0x4D, 0x5D, 0x59, 0x41, 0x51),
  BIT: M('zeroPage', 0x24, 'absolute', 0x2C),
  JMP: M('absolute', 0x4C, 'indirect', 0x6C),
  JSR: M('absolute', 0x20),
  RTS: IMP(0x60),
  BNE: REL(0xD0), BEQ: REL(0xF0), BCC: REL(0x90), BCS: REL(0xB0),
  BMI: REL(0x30), BPL: REL(0x10), BVC: REL(0x50), BVS: REL(0x70),
  RTI: IMP(0x40),
  TAX: IMP(0xAA), TAY: IMP(0xA8), INX: IMP(0xE8), DEX: IMP(0xCA), INY: IMP(0xC8),
  DEY: IMP(0x88), TSX: IMP(0xBA), TXA: IMP(0x8A), TXS: IMP(0x9A), TYA: IMP(0x98),
  ASL: SHIFT(0x0A, 0x06, 0x16, 0x0E, 0x1E),
  LSR: SHIFT(0x4A, 0x46, 0x56, 0x4E, 0x5E),
  ROL: SHIFT(0x2A, 0x26, 0x36, 0x2E, 0x3E),
  ROR: SHIFT(0x6A, 0x66, 0x76, 0x6E, 0x7E),
  PHA: IMP(0x48), PHP: IMP(0x08), PLA: IMP(0x68), PLP: IMP(0x28),
  CLC: IMP(0x18), CLD: IMP(0xD8), CLI: IMP(0x58), CLV: IMP(0xB8),
  SEC: IMP(0x38), SED: IMP(0xF8), SEI: IMP(0x78), NOP: IMP(0xEA), BRK: IMP(0x00),
  LAX: M('immediate', 0xAB, 'zeroPage', 0xA7, 'absolute', 0xAF),
  SAX: M('zeroPage', 0x87, 'absolute', 0x8F),
  DCP: ILL(0xC7, 0xCF, 0xDF),
  ISC: ILL(0xE7, 0xEF, 0xFF),
  SLO: ILL(0x07, 0x0F, 0x1F),
  RLA: ILL(0x27, 0x2F, 0x3F),
  SRE: ILL(0x47, 0x4F, 0x5F),
  RRA: ILL(0x67, 0x6F, 0x7F),
  ANC: M('immediate', 0x0B),
  ALR: M('immediate', 0x4B),
  ARR: M('immediate', 0x6B),
  AXS: M('immediate', 0xCB),
};

// The opcode table as maps (mnemonic -> mode -> opcode), for the assembler, which asks it for every line.
export const opcodeIndex = new Map(Object.entries(opcodeMap).map(([mnemonic, row]) => [mnemonic, new Map(Object.entries(row))]));

export const branchMnemonics = ['BEQ', 'BNE', 'BCC', 'BCS', 'BMI', 'BPL', 'BVC', 'BVS'];

export function isOpcodeMnemonic(mnemonic) {
  return typeof mnemonic === 'string' && Object.prototype.hasOwnProperty.call(opcodeMap, mnemonic);
}

// Macro and structure items: mnemonic -> kind flag (and register for the run-time ones).
const macroFlags = [
  ['TEXT', 'isTextMacro'], ['BYTE', 'isByteMacro'], ['WORD', 'isWordMacro'], ['FILL', 'isFillMacro'],
  ['ALIGN', 'isAlignMacro'], ['TABLE', 'isTableMacro'], ['STRING', 'isStringMacro'], ['DATA', 'isDataMacro'],
  ['RAWBYTES', 'isRawBytesMacro'], ['RAWTEXT', 'isRawTextMacro'], ['PETSCII', 'isPetsciiMacro'],
  ['CHARSET', 'isCharsetMacro'], ['CHARDEF', 'isCharDefMacro'], ['BOX_HIT', 'isBoxHitMacro'],
  ['INCBIN', 'isIncBinMacro'], ['SID', 'isSidMacro'], ['INCLUDE', 'isIncludeMacro'],
  ['LOOP', 'isLoopMacro'], ['NEXT', 'isNextMacro'], ['FOR', 'isForMacro'], ['ENDF', 'isEndfMacro'],
  ['PUSH', 'isPushMacro'], ['PULL', 'isPullMacro'], ['END', 'isEndMacro'],
  ['MACRO', 'isMacroDefStart'], ['ENDM', 'isMacroDefEnd'], ['INVOKE', 'isMacroInvoke'],
  ['SPRITE_INIT', 'isSpriteInitMacro'], ['SPRITE_POS', 'isSpritePosMacro'], ['WAIT_RASTER', 'isWaitRasterMacro'],
  ['DELAY', 'isDelayMacro'], ['JOYSTICK', 'isJoystickMacro'], ['MOUSE', 'isMouseMacro'],
  ['SPRITE_COL', 'isSpriteColMacro'], ['MAP_COPY', 'isMapCopyMacro'], ['MAP_COPY16X16', 'isMapCopy16Macro'],
  ['SPRITE_ANIM', 'isSpriteAnimMacro'], ['SCORE_BCD', 'isScoreBcdMacro'], ['LOADFILE', 'isLoadFileMacro'],
  ['EXODECRUNCH', 'isExoDecrunchMacro'], ['REU_CHECK', 'isReuCheckMacro'], ['REU_STASH', 'isReuTransferMacro'],
  ['REU_FETCH', 'isReuTransferMacro'], ['REU_SWAP', 'isReuTransferMacro'], ['TURBO_SET', 'isTurboSetMacro'],
  ['SUPERCPU_DETECT', 'isSuperCpuDetectMacro'], ['TURBO_ENABLE', 'isTurboEnableMacro'],
  ['DEFINE', 'isDefineMacro'], ['IF', 'isIfMacro'], ['ELSE', 'isElseMacro'], ['ENDIF', 'isEndIfMacro'],
  ['CONST', 'isConstMacro'], ['VAR', 'isVarMacro'],
  ['IF_A', 'isRuntimeIfMacro', 'A'], ['IF_X', 'isRuntimeIfMacro', 'X'], ['IF_Y', 'isRuntimeIfMacro', 'Y'],
  ['WHILE_A', 'isRuntimeWhileMacro', 'A'], ['WHILE_X', 'isRuntimeWhileMacro', 'X'], ['WHILE_Y', 'isRuntimeWhileMacro', 'Y'],
  ['ENDW', 'isRuntimeEndwMacro'], ['REPEAT', 'isRuntimeRepeatMacro'],
  ['UNTIL_A', 'isRuntimeUntilMacro', 'A'], ['UNTIL_X', 'isRuntimeUntilMacro', 'X'], ['UNTIL_Y', 'isRuntimeUntilMacro', 'Y'],
  ['MEMCPY', 'isMemCpyMacro'], ['MEMSET', 'isMemSetMacro'], ['PRINT', 'isPrintMacro'],
  ['PRINT_CHAR', 'isPrintCharMacro'], ['PRINT_HEX', 'isPrintHexMacro'], ['CLEAR_SCREEN', 'isClearScreenMacro'],
  ['WAIT_KEY', 'isWaitKeyMacro'], ['SET_BORDER', 'isSetBorderMacro'], ['SET_BG', 'isSetBgMacro'],
  ['IRQ_SETUP', 'isIrqSetupMacro'], ['RAND', 'isRandMacro'], ['ORG', 'isOrgMacro'],
];
const structureFlags = [['LABEL', 'isLabel'], ['COMMENT', 'isComment'], ['REGION', 'isRegionMacro'], ['ENDREGION', 'isEndRegionMacro']];

const instructionCategories = {
  Adatmozgas: ['LDA', 'LDX', 'LDY', 'STA', 'STX', 'STY'],
  Aritmetika: ['ADC', 'SBC', 'INC', 'DEC', 'CMP', 'CPX', 'CPY'],
  Logika: ['AND', 'ORA', 'EOR', 'BIT'],
  Ugrasok: ['JMP', 'JSR', 'RTS', 'BNE', 'BEQ', 'BCC', 'BCS', 'BMI', 'BPL', 'BVC', 'BVS', 'RTI'],
  Regiszterek: ['TAX', 'TAY', 'INX', 'DEX', 'INY', 'DEY', 'TSX', 'TXA', 'TXS', 'TYA'],
  ShiftEsRotate: ['ASL', 'LSR', 'ROL', 'ROR'],
  Stack: ['PHA', 'PHP', 'PLA', 'PLP'],
  Rendszer: ['CLC', 'CLD', 'CLI', 'CLV', 'SEC', 'SED', 'SEI', 'NOP', 'BRK'],
};

function instructionItem(mnemonic) {
  return { mnemonic, description: itemDescriptions[mnemonic][0], modes: Object.keys(opcodeMap[mnemonic]) };
}
function flaggedItem([mnemonic, flag, reg]) {
  const item = { mnemonic, description: itemDescriptions[mnemonic][0], modes: ['implied'], [flag]: true };
  if (reg) item.runtimeIfReg = reg;
  return item;
}

export const mnemonicLibrary = {};
for (const key of categoryKeys) {
  if (instructionCategories[key]) mnemonicLibrary[key] = instructionCategories[key].map(instructionItem);
}
mnemonicLibrary.Makrok = macroFlags.map(flaggedItem);
mnemonicLibrary.Illegalis = ['LAX', 'SAX', 'DCP', 'ISC', 'SLO', 'RLA', 'SRE', 'RRA', 'ANC', 'ALR', 'ARR', 'AXS'].map(instructionItem);
mnemonicLibrary.Szerkezet = structureFlags.map(flaggedItem);

/** Every kind flag a palette item can carry. */
export const paletteKindFlags = [...new Set([...macroFlags, ...structureFlags].map((r) => r[1]))];
/** The four kinds only the assembly text reader makes. */
export const textOnlyKindFlags = ['isBlankLine', 'isAnonymousLabel', 'isRuntimeElseMacro', 'isRuntimeEndIfMacro'];

export function findCatalogueItem(mnemonic) {
  for (const key of categoryKeys) {
    const item = mnemonicLibrary[key].find((it) => it.mnemonic === mnemonic);
    if (item) return { item, category: key };
  }
  return null;
}

const descLangIndex = { en: 1, es: 2, de: 3, nl: 4 };
function descriptionTable(lang) {
  const i = descLangIndex[lang];
  const out = {};
  for (const [mn, row] of Object.entries(itemDescriptions)) out[mn] = row[i];
  return out;
}
export const mnemonicDescriptionsEn = descriptionTable('en');
export const mnemonicDescriptionsEs = descriptionTable('es');
export const mnemonicDescriptionsDe = descriptionTable('de');
export const mnemonicDescriptionsNl = descriptionTable('nl');
const descTables = { en: mnemonicDescriptionsEn, es: mnemonicDescriptionsEs, de: mnemonicDescriptionsDe, nl: mnemonicDescriptionsNl };

const filled = (s) => typeof s === 'string' && s !== '';

const modeFieldKey = { label: 'Label', help: 'Help', placeholder: 'Placeholder' };

/** The mode's `label`, `help` or `placeholder` in the interface language; an unknown mode is its own key. */
export function modeText(modeKey, field) {
  const row = addressingModes[modeKey];
  if (!row) return modeKey;
  const key = `mode${modeKey[0].toUpperCase()}${modeKey.slice(1)}${modeFieldKey[field] ?? ''}`;
  const text = t(key);
  return text !== key && filled(text) ? text : row[field];
}

export function getCategoryLabel(key) {
  const names = globalThis.translations?.[currentLanguage()]?.categoryNames || categoryNames[currentLanguage()];
  return filled(names?.[key]) ? names[key] : key;
}

/**
 * The item's description in the interface language, else in English. A block
 * record may carry a copy of the Hungarian text written by an older version:
 * the catalogue's own row wins for every item it knows.
 */
export function getItemDescription(item) {
  const lang = currentLanguage();
  const mn = item?.mnemonic;
  const row = Object.hasOwn(itemDescriptions, mn ?? '') ? itemDescriptions[mn] : null;
  if (!row) return typeof item?.description === 'string' ? item.description : '';
  if (lang === 'hu') return row[0];
  const chain = lang === 'en' || !descTables[lang] ? [descTables.en] : [descTables[lang], descTables.en];
  for (const table of chain) if (filled(table[mn])) return table[mn];
  return row[0];
}

const syntax = (name, ...parts) => `.${name.toLowerCase()} ${parts.join(', ')}`;

export const mnemonicExpertHints = {
  TEXT: syntax('text', '"HELLO C64"', 'x=0', 'y=0'),
  BYTE: '.BYTE $A9, $11, $00',
  WORD: syntax('word', '$C000', '$0400'),
  FILL: syntax('fill', '256', '$00'),
  ALIGN: syntax('align', '256'),
  TABLE: syntax('table', 'table1', '$C000'),
  STRING: syntax('string', '"HELLO"', '$C000'),
  DATA: syntax('data', '$C000', '1,2,3'),
  RAWBYTES: syntax('rawbytes', '$C000', '1,2,3'),
  RAWTEXT: syntax('rawtext', '$C000', '"HELLO"'),
  PETSCII: syntax('petscii', '$C000', '"HELLO"'),
  CHARSET: syntax('charset', 'lower'),
  CHARDEF: syntax('chardef', '$3800', '65', '$18,$3C,$66,$7E,$66,$66,$66,$00'),
  BOX_HIT: syntax('box_hit', '$FB', '$F7'),
  SID: syntax('sid', '"tune.sid"'),
  INCBIN: syntax('incbin', '"data.bin"', '$C000'),
  INCLUDE: syntax('include', '"lib.asm"'),
  LOOP: syntax('loop', 'X', '$0A', 'loop1'),
  NEXT: syntax('next', 'loop1'),
  FOR: syntax('for', 'X', '$0A', 'for1'),
  ENDF: syntax('endf', 'for1'),
  PUSH: syntax('push', 'AXY'),
  PULL: syntax('pull', 'AXY'),
  END: '.end',
  MACRO: syntax('macro', 'my_macro', 'color'),
  ENDM: '.endm',
  INVOKE: syntax('invoke', 'my_macro', '1'),
  LABEL: 'my_label:',
  COMMENT: '; note',
  REGION: syntax('region', 'region'),
  ENDREGION: '.endregion',
  DEFINE: syntax('define', 'DEBUG'),
  IF: syntax('if', 'DEBUG'),
  ELSE: '.else',
  ENDIF: '.endif',
  CONST: '.const color = $0',
  VAR: syntax('var', 'my_var', '1'),
  IF_A: '.if A == #$10',
  IF_X: '.if X == #$10',
  IF_Y: '.if Y == #$10',
  WHILE_A: '.while A != #$00',
  WHILE_X: '.while X != #$00',
  WHILE_Y: '.while Y != #$00',
  ENDW: '.endw',
  REPEAT: '.repeat',
  UNTIL_A: '.until A == #$0D',
  UNTIL_X: '.until X == #$0D',
  UNTIL_Y: '.until Y == #$0D',
  MEMCPY: syntax('memcpy', 'src=$C000', 'dst=$0400', 'size=$0280'),
  MEMSET: syntax('memset', 'addr=$0400', 'value=#$20', 'size=$0280'),
  PRINT: syntax('print', '"HELLO"'),
  PRINT_CHAR: syntax('print_char', '#$41'),
  PRINT_HEX: syntax('print_hex', 'A'),
  CLEAR_SCREEN: '.clear_screen',
  WAIT_KEY: '.wait_key',
  SET_BORDER: syntax('set_border', '#$00'),
  SET_BG: syntax('set_bg', '#$00'),
  IRQ_SETUP: syntax('irq_setup', 'handler=my_irq', 'raster=$FA'),
  RAND: syntax('rand', '$FB'),
  SPRITE_INIT: syntax('sprite_init', '0', '7', '$21'),
  SPRITE_POS: syntax('sprite_pos', '0', '152', '100'),
  WAIT_RASTER: syntax('wait_raster', '$FF'),
  DELAY: syntax('delay', '8'),
  JOYSTICK: syntax('joystick', '2', '0'),
  MOUSE: syntax('mouse', '2', '0'),
  SPRITE_COL: syntax('sprite_col', '0', 'sprite'),
  MAP_COPY: syntax('map_copy', '$C000', '$0400', '1000'),
  MAP_COPY16X16: syntax('map_copy16x16', '$3000', '12', '4'),
  SPRITE_ANIM: syntax('sprite_anim', '0', '$C100', '4', '$FB'),
  SCORE_BCD: syntax('score_bcd', '$C200', '4', '100', '$0400'),
  LOADFILE: syntax('loadfile', '"DATA"', '8'),
  EXODECRUNCH: syntax('exodecrunch', '$B000'),
  REU_CHECK: '.reu_check',
  REU_STASH: syntax('reu_stash', '$C000', '$0000', '0', '$0100'),
  REU_FETCH: syntax('reu_fetch', '$C000', '$0000', '0', '$0100'),
  REU_SWAP: syntax('reu_swap', '$C000', '$0000', '0', '$0100'),
  TURBO_SET: syntax('turbo_set', '7'),
  SUPERCPU_DETECT: '.supercpu_detect',
  TURBO_ENABLE: syntax('turbo_enable', 'on'),
  ORG: '* = $C000',
  LAX: 'LAX $FB',
  SAX: 'SAX $FB',
  DCP: 'DCP $C000',
  ISC: 'ISC $C000',
  SLO: 'SLO $C000',
  RLA: 'RLA $C000',
  SRE: 'SRE $C000',
  RRA: 'RRA $C000',
  ANC: 'ANC #$0F',
  ALR: 'ALR #$FE',
  ARR: 'ARR #$7F',
  AXS: 'AXS #$01',
};

const exampleOperands = {
  implied: null, immediate: '#$10', zeroPage: '$FB', zeroPageX: '$FB,X', zeroPageY: '$FB,Y',
  absolute: '$C000', absoluteX: '$C000,X', absoluteY: '$C000,Y', indirectX: '($FB,X)',
  indirectY: '($FB),Y', indirect: '($C000)', relative: 'label',
};

export function buildOpcodeSyntax(item, modeKey) {
  const mode = addressingModes[modeKey] ? modeKey : (item?.modes?.[0] || 'implied');
  const op = exampleOperands[mode];
  return op ? `${item.mnemonic} ${op}` : item.mnemonic;
}

export function getMnemonicExpertHint(item, modeKey) {
  if (!item?.mnemonic) return '';
  if (mnemonicExpertHints[item.mnemonic]) return mnemonicExpertHints[item.mnemonic];
  if (item.modes?.length) {
    const mode = modeKey ?? globalThis.document?.getElementById?.('addressing-select')?.value ?? 'implied';
    return buildOpcodeSyntax(item, mode);
  }
  return '';
}

export const kernalRoutines = [
  ['$FFD2', 'CHROUT', 'Karakter kiírása képernyőre/eszközre (A=karakter)', 'Print character to screen/device (A=char)', 'Imprime un carácter en pantalla/dispositivo (A=carácter)', 'Zeichen auf Bildschirm/Gerät ausgeben (A=Zeichen)', 'Teken naar scherm/apparaat (A=teken)'],
  ['$FFCF', 'CHRIN', 'Karakter olvasása, várakozással (A=karakter)', 'Read character, blocking (A=char)', 'Lee un carácter, bloqueante (A=carácter)', 'Zeichen lesen, wartend (A=Zeichen)', 'Teken lezen, wachtend (A=teken)'],
  ['$FFE4', 'GETIN', 'Billentyű olvasása várakozás nélkül (A=billentyű/0)', 'Get key from keyboard, non-blocking (A=key/0)', 'Lee una tecla sin esperar (A=tecla/0)', 'Taste lesen, ohne Warten (A=Taste/0)', 'Toets lezen zonder wachten (A=toets/0)'],
  ['$FFE1', 'STOP', 'A STOP billentyű vizsgálata (Z=1, ha lenyomták)', 'Check STOP key (Z=1 if pressed)', 'Comprueba la tecla STOP (Z=1 si pulsada)', 'STOP-Taste prüfen (Z=1 wenn gedrückt)', 'STOP-toets testen (Z=1 als ingedrukt)'],
  ['$FFCC', 'CLRCHN', 'I/O csatornák alapállapotba', 'Reset I/O channels to defaults', 'Restablece los canales de E/S', 'E/A-Kanäle zurücksetzen', 'I/O-kanalen terugzetten'],
  // SETLFS is the $FFBA jump-table entry; $FFC3 is CLOSE.
  ['$FFBA', 'SETLFS', 'Logikai fájl beállítása (A=LA, X=eszköz, Y=SA)', 'Set logical file (A=LA, X=device, Y=SA)', 'Fija el archivo lógico (A=LA, X=dispositivo, Y=SA)', 'Logische Datei setzen (A=LA, X=Gerät, Y=SA)', 'Logisch bestand instellen (A=LA, X=apparaat, Y=SA)'],
  ['$FFBD', 'SETNAM', 'Fájlnév beállítása (A=hossz, XY=cím)', 'Set filename (A=length, XY=address)', 'Fija el nombre de archivo (A=longitud, XY=dirección)', 'Dateiname setzen (A=Länge, XY=Adresse)', 'Bestandsnaam instellen (A=lengte, XY=adres)'],
  ['$FFD5', 'LOAD', 'Fájl betöltése eszközről (A=0/1)', 'Load file from device (A=0/1)', 'Carga un archivo del dispositivo (A=0/1)', 'Datei vom Gerät laden (A=0/1)', 'Bestand laden van apparaat (A=0/1)'],
  ['$FFD8', 'SAVE', 'Memória mentése eszközre', 'Save memory to device', 'Guarda memoria en el dispositivo', 'Speicher auf Gerät sichern', 'Geheugen opslaan op apparaat'],
  ['$FF9F', 'SCNKEY', 'Billentyűzet letapogatása', 'Scan keyboard (updates key buffer)', 'Explora el teclado (actualiza el búfer)', 'Tastatur abfragen (füllt den Tastaturpuffer)', 'Toetsenbord scannen (vult de buffer)'],
  ['$FF99', 'MEMTOP', 'Memória tetejének olvasása/írása (XY=cím, C=0 írás)', 'Read/write memory top (XY=addr, C=0 write)', 'Lee/escribe el tope de memoria (XY=dir, C=0 escribe)', 'Speicherende lesen/setzen (XY=Adr, C=0 setzen)', 'Geheugentop lezen/schrijven (XY=adres, C=0 schrijven)'],
  ['$FF9C', 'MEMBOT', 'Memória aljának olvasása/írása (XY=cím, C=0 írás)', 'Read/write memory bottom (XY=addr, C=0 write)', 'Lee/escribe la base de memoria (XY=dir, C=0 escribe)', 'Speicheranfang lesen/setzen (XY=Adr, C=0 setzen)', 'Geheugenbodem lezen/schrijven (XY=adres, C=0 schrijven)'],
  ['$FFDE', 'RDTIM', 'Rendszeróra olvasása (AXY=idő)', 'Read system clock (AXY=time)', 'Lee el reloj del sistema (AXY=tiempo)', 'Systemuhr lesen (AXY=Zeit)', 'Systeemklok lezen (AXY=tijd)'],
  ['$FFDB', 'SETTIM', 'Rendszeróra beállítása (AXY=idő)', 'Set system clock (AXY=time)', 'Ajusta el reloj del sistema (AXY=tiempo)', 'Systemuhr setzen (AXY=Zeit)', 'Systeemklok instellen (AXY=tijd)'],
  ['$FF81', 'CINT', 'Képernyőszerkesztő inicializálása', 'Initialize screen editor', 'Inicializa el editor de pantalla', 'Bildschirmeditor initialisieren', 'Schermeditor initialiseren'],
  ['$FF84', 'IOINIT', 'I/O eszközök inicializálása', 'Initialize I/O devices', 'Inicializa los dispositivos de E/S', 'E/A-Geräte initialisieren', 'I/O-apparaten initialiseren'],
  ['$FF8A', 'RESTOR', 'Alap I/O vektorok visszaállítása', 'Restore default I/O vectors', 'Restaura los vectores de E/S', 'Standard-E/A-Vektoren wiederherstellen', 'Standaard I/O-vectoren herstellen'],
  ['$E544', 'CLRSCR', 'Képernyő törlése (nem hivatalos KERNAL vektor)', 'Clear screen (unofficial KERNAL vector)', 'Borra la pantalla (vector KERNAL no oficial)', 'Bildschirm löschen (inoffizieller KERNAL-Vektor)', 'Scherm wissen (onofficiële KERNAL-vector)'],
  // $E50C only places the cursor (row in X, column in Y); reading it back is PLOT at $FFF0 with C set.
  ['$E50C', 'PLOT', 'Kurzor elhelyezése (X=sor, Y=oszlop)', 'Set cursor position (X=row, Y=column)', 'Coloca el cursor (X=fila, Y=columna)', 'Cursor setzen (X=Zeile, Y=Spalte)', 'Cursor plaatsen (X=rij, Y=kolom)'],
].map(([addr, name, hu, en, es, de, nl]) => ({ addr, name, hu, en, es, de, nl }));

export const memorySegments = [
  [0x0000, 0x00FF, 'zeroPage', 'ram'], [0x0100, 0x01FF, 'stack', 'ram'], [0x0200, 0x07FF, 'systemRam', 'ram'],
  [0x0800, 0x9FFF, 'basicRam', 'ram'], [0xA000, 0xBFFF, 'basicRom', 'rom'], [0xC000, 0xCFFF, 'freeRam', 'ram'],
  [0xD000, 0xD3FF, 'vic', 'io'], [0xD400, 0xD7FF, 'sid', 'io'], [0xD800, 0xDBFF, 'colorRam', 'io'],
  [0xDC00, 0xDCFF, 'cia1', 'io'], [0xDD00, 0xDDFF, 'cia2', 'io'], [0xDE00, 0xDFFF, 'ioCart', 'io'],
  [0xE000, 0xFFFF, 'kernalRom', 'rom'],
].map(([start, end, key, kind]) => ({ start, end, labelKey: `${key}Label`, noteKey: `${key}Note`, kind }));

function segmentText(key) {
  const v = globalThis.translations?.[currentLanguage()]?.memorySegments?.[key];
  return filled(v) ? v : key;
}
export const getMemorySegmentLabel = (seg) => segmentText(seg.labelKey);
export const getMemorySegmentNote = (seg) => segmentText(seg.noteKey);
export const isRomOrIoSegment = (seg) => seg?.kind === 'rom' || seg?.kind === 'io';
