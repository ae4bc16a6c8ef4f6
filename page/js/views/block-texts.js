// The three short texts of a block card: the operand shown while the card is
// collapsed, the caption chip and the description paragraph (which also
// carries the block's validation error). Pure functions of the block, the
// program's CONST values, the user macros and the interface language.

import { t, tf } from '../shell/i18n.js';
import { doc } from '../model/state.js';
import { noteOthersRead, READS_MACROS } from '../model/reads.js';
import { addressingModes, getCategoryLabel, getItemDescription, mnemonicLibrary, categoryKeys, modeText } from '../model/catalogue.js';
import { parseNumberByBase } from '../asm/numbers.js';
import { resolveProgramValueWithConst } from '../asm/readers.js';
import { formatOperand, parseByteMacro, parseWordMacro, readFillCount } from '../asm/operands.js';
import { encodeTextMacro, encodePetsciiMacro } from '../asm/text-codes.js';
import { addKindColumn, kindOf, invokedMacroName } from '../asm/kinds.js';
import { memAddressDigits, memSizeDigits, memSetValueText, loopCountText, forCountText, delayFramesText } from './field-readers.js';
import { documentConsts } from '../model/document-consts.js';

const str = (v) => (v === undefined || v === null ? '' : String(v));
/** The field, or `d` when it is empty or absent. */
const or = (v, d) => (str(v) === '' ? d : str(v));
/** The field, or `d` only when it is absent. */
const absentOr = (v, d) => (v === undefined || v === null ? d : str(v));
const stripDollar = (s) => (s.startsWith('$') ? s.slice(1) : s);
const stripHashDollar = (s) => (s.startsWith('#$') ? s.slice(2) : stripDollar(s));
const hex2 = (n) => Math.trunc(n).toString(16).toUpperCase().padStart(2, '0');
const q = (s) => `"${s}"`;
const count = (list) => (Array.isArray(list) ? list.length : 0);

// ---------------------------------------------------------------- helpers of the block cards

let modesByMnemonic = null;
/** The addressing-mode keys of the first palette entry with that mnemonic; ["implied"] when none has it. */
export function getMnemonicModes(mnemonic) {
  if (!modesByMnemonic) {
    modesByMnemonic = new Map();
    for (const key of categoryKeys) {
      for (const item of mnemonicLibrary[key] || []) {
        if (!modesByMnemonic.has(item.mnemonic)) modesByMnemonic.set(item.mnemonic, item.modes || []);
      }
    }
  }
  const modes = modesByMnemonic.get(mnemonic);
  return modes && modes.length ? [...modes] : ['implied'];
}

// the data kinds whose values may be written in binary; the others' addressing mode decides
addKindColumn('offersBin', [['isByteMacro', true], ['isDataMacro', true], ['isRawBytesMacro', true], ['isFillMacro', true],
  ['isWordMacro', false], ['isAlignMacro', false]]);

/** Whether a block's number-format choice offers BIN (`mode`: its addressing-mode record). */
export function shouldShowBinForBlock(block, mode) {
  if (!block) return false;
  const offered = kindOf(block)?.offersBin ?? null;
  if (offered !== null) return offered;
  if (mode?.needsOperand) return mode === addressingModes.immediate;
  return false;
}

// ---------------------------------------------------------------- shared pieces

function constValueText(block) {
  const base = block.base || 'hex';
  const v = parseNumberByBase(stripDollar(str(block.rawOperand).trim()), base);
  return v === null ? '?' : formatOperand('absolute', v, base);
}

function varAddressText(block) {
  const a = block._varAddress;
  return typeof a === 'number' && Number.isFinite(a) ? `$${hex2(a)}` : '(auto)';
}

function varSizeNote(block) {
  let s = resolveProgramValueWithConst(or(block.varSize, '1'), 'dec', documentConsts);
  if (typeof s !== 'number' || !Number.isFinite(s)) s = 1;
  s = Math.min(255, Math.max(1, Math.trunc(s)));
  return s > 1 ? ` (${s}b)` : '';
}

/** "+$HH" of a non-zero character offset, else "". */
function offsetHex(block) {
  const v = resolveProgramValueWithConst(or(block.charOffset, '0'), 'hex', documentConsts);
  return typeof v === 'number' && Number.isFinite(v) && v !== 0 ? `+$${hex2(v)}` : '';
}

function shortList(raw, limit) {
  const text = str(raw);
  const items = text.split(',').map((s) => s.trim()).filter(Boolean);
  if (items.length <= limit) return text;
  return `${items.slice(0, limit).join(', ')} …`;
}

/** "#$HH" for a count that reads as a number, else the count as typed (a CONST name). */
const asImmediate = (text) => (text.startsWith('$') ? `#${text}` : text);

const userMacro = (name) => {
  noteOthersRead(READS_MACROS);
  return doc.userMacros?.get?.(name);
};
/** The macro a block of the older form invokes through its mnemonic, or undefined. */
const invokedByMnemonic = (b) => {
  noteOthersRead(READS_MACROS);
  return !b.isMacroInvoke && doc.userMacros instanceof Map && invokedMacroName(b, doc.userMacros) !== null ? doc.userMacros.get(b.mnemonic) : undefined;
};
const invokeDefined = (name, macro) => {
  const n = count(macro.body);
  return tf('invokeMacroDefined', { name, count: n, s: n === 1 ? '' : 's' });
};
const withError = (block, text) => (str(block.validationError) !== '' ? str(block.validationError) : text);
const byteCount = (n) => `  (${n} byte)`;

// ---------------------------------------------------------------- the texts of each kind

const upperStrip = (v, d) => stripDollar(or(v, d)).toUpperCase();
const category = (b) => str(getCategoryLabel(b.category));
const baseOf = (b) => b.base || 'dec';

function runtimeCondition(word, b) {
  return withError(b, `${word} ${or(b.runtimeIfReg, 'A')} ${or(b.runtimeIfOp, '==')} ${or(b.rawOperand, '?')}`);
}

function colourDescription(b, raw) {
  const v = stripHashDollar(str(b.colorValue) || raw || '00').toUpperCase();
  return withError(b, `${b.mnemonic}: $${v}`);
}

// An instruction's texts, and those of the kinds shown as one: its operand,
// its category and addressing mode, the palette's description; a user
// macro's name reads as its invocation.
const instructionOperand = (b, raw) => str(b.operand) || raw;

function instructionCaption(b) {
  if (invokedByMnemonic(b)) return t('userMacroInvoke');
  if (getMnemonicModes(b.mnemonic).length <= 1) return category(b);
  return `${category(b)} | ${modeText(b.addressingMode, 'label')}`;
}

function instructionDescription(b) {
  const m = invokedByMnemonic(b);
  if (m) return invokeDefined(b.mnemonic, m);
  return withError(b, getItemDescription(b));
}

/** A kind's card texts; those it leaves out are an instruction's. */
const card = ({ collapsed = instructionOperand, caption = instructionCaption, description = instructionDescription }) => ({ collapsed, caption, description });

/** The texts of a STRING or RAWTEXT block: screen codes at the address in `field`, with a character offset. */
const placedText = (field, captionKey, descriptionKey) => card({
  collapsed: (b, raw) => (raw ? q(raw) : ''),
  caption: (b, raw) => {
    const o = offsetHex(b);
    return `${t(captionKey)} | ${or(b[field], 'C000')}${o ? ` ${o}` : ''}${byteCount(encodeTextMacro(raw).length)}`;
  },
  description: (b, raw) => {
    const o = offsetHex(b);
    return withError(b, `${t(descriptionKey)}: ${q(raw)} @ ${or(b[field], 'C000')}${o ? ` (${o} ${t('addedToEachChar')})` : ''}`);
  },
});

/**
 * The card texts of each kind, (block, its raw operand) -> text: the operand
 * shown while the card is collapsed, the caption chip and the description.
 */
const CARD_TEXTS = [
  // lines without code: labels, comments, regions, macro definitions, conditions, names and places
  ['isBlankLine', card({})],
  ['isLabel', card({
    collapsed: (b) => (b.labelName ? `${b.labelName}:` : ''),
    caption: (b) => `${category(b)} | ${t('label')}`,
    description: (b) => `${t('label')}: ${or(b.labelName, 'start')}`,
  })],
  ['isComment', card({
    collapsed: (b, raw) => (raw ? `; ${raw}` : ''),
    caption: () => `C | ${t('comment2')}`,
    description: (b, raw) => `${t('comment')}: ${raw}`,
  })],
  ['isAnonymousLabel', card({ collapsed: () => '-', caption: (b) => category(b), description: () => t('anonymousLocalLabel2') })],
  ['isRegionMacro', card({
    collapsed: (b) => or(b.regionName, 'region'),
    caption: () => t('structureRegion'),
    description: (b) => tf('regionPreview', { name: or(b.regionName, 'region') }),
  })],
  ['isEndRegionMacro', card({ collapsed: () => '', caption: () => t('structureEndRegion'), description: () => t('endOfRegion') })],
  ['isMacroDefStart', card({ collapsed: (b) => or(b.macroName, '?'), caption: () => t('userMacroDefinition') })],
  ['isMacroDefEnd', card({ collapsed: () => '', caption: () => t('userMacroEnd') })],
  ['isDefineMacro', card({
    collapsed: (b) => or(b.defineSymbol, '?'),
    caption: () => t('conditionalDefine'),
    description: (b) => withError(b, `DEFINE: ${or(b.defineSymbol, '?')}`),
  })],
  ['isIfMacro', card({
    collapsed: (b) => or(b.ifCondition, '?'),
    caption: () => t('conditionalIf'),
    description: (b) => withError(b, `${t('if')}: ${or(b.ifCondition, '?')}`),
  })],
  ['isElseMacro', card({ collapsed: () => '', caption: () => t('conditionalElse'), description: () => t('else') })],
  ['isEndIfMacro', card({ collapsed: () => '', caption: () => t('conditionalEndif'), description: () => t('endif') })],
  ['isConstMacro', card({
    collapsed: (b) => `${or(b.constName, '?')} = ${constValueText(b)}`,
    caption: () => t('macroConst'),
    description: (b) => withError(b, `CONST: ${or(b.constName, '?')} = ${constValueText(b)}`),
  })],
  ['isVarMacro', card({
    collapsed: (b) => `${or(b.varName, '?')} @ ${varAddressText(b)}${varSizeNote(b)}`,
    caption: () => t('macroVar'),
    description: (b) => withError(b, `VAR: ${or(b.varName, '?')} @ ${varAddressText(b)}${varSizeNote(b)}`),
  })],
  ['isTableMacro', card({
    collapsed: (b) => `${or(b.tableName, '?')} @ ${or(b.tableAddress, 'C000')}`,
    caption: (b) => `${t('lookupTable')} | ${or(b.tableAddress, 'C000')}`,
    description: (b) => withError(b, `${t('table')}: ${or(b.tableName, '?')} @ ${or(b.tableAddress, 'C000')}`),
  })],
  ['isOrgMacro', card({
    collapsed: (b) => `*= $${or(b.orgAddress, '0900').toUpperCase()}`,
    caption: (b) => `${t('origin')} | $${or(b.orgAddress, '0900').toUpperCase()}`,
    description: (b) => `*= $${or(b.orgAddress, '0900').toUpperCase()}`,
  })],
  ['isIncludeMacro', card({
    collapsed: (b) => (b.includeFileName ? `${q(b.includeFileName)} (${count(b.includedBlocks)} ${t('includeBlocksCount')})` : t('noFile')),
    caption: (b) => `${t('includedProject')} | ${count(b.includedBlocks)} ${t('includeBlocksCount')}`,
    description: (b) => {
      const addr = str(b.includeAddress);
      const note = addr ? ` @ $${stripDollar(addr).toUpperCase().padStart(4, '0')}` : '';
      return withError(b, `${t('include')}: ${q(b.includeFileName || t('noFile'))} (${count(b.includedBlocks)} ${t('includeBlocksCount')})${note}`);
    },
  })],
  // data
  ['isTextMacro', card({
    collapsed: (b, raw) => (raw ? q(raw) : ''),
    caption: (b, raw) => `${t('screen')} | X:${absentOr(b.textX, '0')} Y:${absentOr(b.textY, '0')}${byteCount(encodeTextMacro(raw).length)}`,
    description: (b, raw) => withError(b, `${t('textMacro')}: ${q(raw)} @ (${absentOr(b.textX, '0')}, ${absentOr(b.textY, '0')})`),
  })],
  ['isByteMacro', card({
    collapsed: (b, raw) => (raw ? shortList(raw, 6) : ''),
    caption: (b, raw) => `${t('byteArrayCurrentAddress')}${byteCount(parseByteMacro(raw, baseOf(b)).length)}`,
    description: (b, raw) => withError(b, `${t('byteMacro')}: ${raw}`),
  })],
  ['isWordMacro', card({
    collapsed: (b, raw) => (raw ? shortList(raw, 4) : ''),
    caption: (b, raw) => `${t('16BitValuesLoHiPairs')}${byteCount(2 * parseWordMacro(raw, baseOf(b)).length)}`,
    description: (b, raw) => withError(b, `${t('wordMacro')}: ${raw}`),
  })],
  ['isFillMacro', card({
    collapsed: (b, raw) => raw,
    caption: (b, raw) => {
      // the count the layout reserves for the block
      return `${t('fillRepeatedBytes')}${byteCount(readFillCount(raw, baseOf(b), documentConsts) ?? 0)}`;
    },
    description: (b, raw) => withError(b, `${t('fillMacro')}: ${raw}`),
  })],
  ['isAlignMacro', card({
    collapsed: (b, raw) => raw,
    caption: (b) => tf('alignPreview', { boundary: or(b.rawOperand, '?') }),
    description: (b, raw) => withError(b, `${t('alignMacro')}: ${raw}`),
  })],
  ['isStringMacro', placedText('stringAddress', 'screenCode', 'stringMacro')],
  ['isDataMacro', card({
    collapsed: (b, raw) => (raw ? shortList(raw, 6) : ''),
    caption: (b, raw) => `${t('memory')} | ${or(b.dataAddress, 'C000')}${byteCount(parseByteMacro(raw, baseOf(b)).length)}`,
    description: (b, raw) => withError(b, `${t('dataMacro')}: ${raw} @ ${or(b.dataAddress, 'C000')}`),
  })],
  ['isRawBytesMacro', card({
    collapsed: (b, raw) => (raw ? shortList(raw, 6) : ''),
    caption: (b, raw) => `${t('rawBytesMem')} | ${or(b.rawBytesAddress, 'C000')}${byteCount(parseByteMacro(raw, baseOf(b)).length)}`,
    description: (b, raw) => withError(b, `${t('rawbytesMacro')}: ${raw} @ ${or(b.rawBytesAddress, 'C000')}`),
  })],
  ['isRawTextMacro', placedText('rawTextAddress', 'screenCodesMem', 'rawtextMacro')],
  ['isPetsciiMacro', card({
    collapsed: (b, raw) => (raw ? q(raw) : ''),
    caption: (b, raw) => `PETSCII @ ${or(b.petsciiAddress, 'C000')}${byteCount(encodePetsciiMacro(raw).length)}`,
    description: (b, raw) => withError(b, `${t('petsciiMacro')}: ${q(raw)} @ ${or(b.petsciiAddress, 'C000')}`),
  })],
  ['isIncBinMacro', card({
    collapsed: (b) => (b.incBinFileName ? `${q(b.incBinFileName)} (${count(b.incBinBytes)} bytes)` : t('noFile')),
    caption: (b) => `${t('binaryFileMemory')} | ${or(b.incBinAddress, '$C000')}${byteCount(count(b.incBinBytes))}`,
    description: (b) => withError(b, `${t('incbinMacro')}: ${q(b.incBinFileName || t('noFile'))} (${count(b.incBinBytes)} bytes) @ ${or(b.incBinAddress, '$C000')}`),
  })],
  ['isSidMacro', card({
    collapsed: (b) => {
      if (!b.sidFileName) return t('noFile');
      const n = count(b.sidBytes);
      return `${q(b.sidFileName)}${n > 0 ? ` (${n} bytes)` : ''}`;
    },
  })],
  // graphics
  ['isCharsetMacro', card({ collapsed: (b) => (b.charsetMode === 'upper' ? t('charsetCollapsedUpper') : t('charsetCollapsedLower')) })],
  ['isCharDefMacro', card({
    collapsed: (b) => {
      const i = or(b.charDefIndex, '0');
      return `#${i} → $${upperStrip(b.charDefBase, '$3800')}+${i}*8`;
    },
  })],
  ['isBoxHitMacro', card({ collapsed: (b) => `box1=$${upperStrip(b.boxHitBox1ZP, '$FB')} ↔ box2=$${upperStrip(b.boxHitBox2ZP, '$F7')}` })],
  ['isWaitRasterMacro', card({ collapsed: (b) => `$D012 = $${upperStrip(b.rasterLine, 'FF').padStart(2, '0')}` })],
  ['isSpriteColMacro', card({ collapsed: (b) => `#${or(b.spriteNum, '0')} ${b.colType === 'background' ? t('bg') : t('spr')} → BEQ/BNE` })],
  ['isMapCopyMacro', card({
    collapsed: (b) => {
      const cd = or(b.mapCopyColorDst, 'D800').toUpperCase();
      let colour = '';
      if (b.mapCopyCombined) colour = ` + col auto→$${cd}`;
      else if (str(b.mapCopyColorSrc) !== '') colour = ` + col $${str(b.mapCopyColorSrc).toUpperCase()}→$${cd}`;
      return `$${or(b.mapCopySrc, 'C000').toUpperCase()}→$${or(b.mapCopyDst, '0400').toUpperCase()} ${or(b.mapCopySize, '1000')}b${colour}`;
    },
  })],
  ['isMapCopy16Macro', card({
    collapsed: (b) => {
      const src = or(b.map16Src, '3000').toUpperCase();
      let cs = str(b.map16ColorSrc).toUpperCase();
      if (cs === '') {
        const v = parseInt(stripDollar(src), 16);
        cs = Number.isNaN(v) ? '?' : ((v + 0x100) & 0xFFFF).toString(16).toUpperCase().padStart(4, '0');
      }
      return `$${src}→$${or(b.map16ScreenDst, '0400').toUpperCase()}+(${absentOr(b.map16Col, '12')},${absentOr(b.map16Row, '4')}) 16x16 + col $${cs}→$${or(b.map16ColorDst, 'D800').toUpperCase()}`;
    },
  })],
  ['isSpriteAnimMacro', card({
    collapsed: (b) => `#${or(b.animSpriteNum, '0')} ${or(b.animFrameCount, '4')}f $${or(b.animFrameListAddr, 'C100').toUpperCase()} zp=$${or(b.animFrameZP, 'FB').toUpperCase()}`,
  })],
  ['isScoreBcdMacro', card({
    collapsed: (b) => `$${or(b.scoreBcdAddr, 'C200').toUpperCase()} +${or(b.scoreAddPoints, '100')} → $${or(b.scoreScreenAddr, '0400').toUpperCase()} (${or(b.scoreDigits, '4')}d)`,
  })],
  ['isSpriteInitMacro', card({
    collapsed: (b) => `#${or(b.spriteNum, '0')} col=${or(b.spriteColor, '7')} page=$${upperStrip(b.spriteDataPage, '21').padStart(2, '0')}${b.spriteMulticolor ? ' mc' : ''}`,
  })],
  ['isSpritePosMacro', card({ collapsed: (b) => `#${or(b.spriteNum, '0')} X=${or(b.spriteX, '152')} Y=${or(b.spriteY, '100')}` })],
  // devices and expansions
  ['isJoystickMacro', card({ collapsed: (b) => `port${or(b.joyPort, '2')} → sprite#${or(b.joySpriteNum, '0')}` })],
  ['isMouseMacro', card({
    collapsed: (b) => `port${or(b.mousePort, '2')} → sprite#${or(b.mouseSpriteNum, '0')} ZP:$${or(b.mousePotXZP, 'FD').toUpperCase()}/$${or(b.mousePotYZP, 'FE').toUpperCase()}`,
  })],
  ['isTurboSetMacro', card({
    collapsed: (b) => {
      const speed = parseInt(or(b.turboSpeed, '7'), 10);
      return `$D031 = spd${Number.isNaN(speed) ? or(b.turboSpeed, '7') : speed} ${str(b.turboBadline) === '1' ? t('badlineOff') : t('badlineOn')}`;
    },
  })],
  ['isSuperCpuDetectMacro', card({ collapsed: () => t('d0b8VsFf') })],
  ['isTurboEnableMacro', card({ collapsed: (b) => (or(b.turboEnableMode, 'on') === 'on' ? `$D07A (${t('on')})` : `$D07B (${t('off')})`) })],
  ['isReuCheckMacro', card({ collapsed: () => t('probeDf04With55Aa') })],
  ['isReuTransferMacro', card({
    collapsed: (b) => {
      const k = b.mnemonic === 'REU_STASH' ? '$90' : b.mnemonic === 'REU_FETCH' ? '$91' : '$92';
      return `$${upperStrip(b.reuC64Addr, 'C000')} ↔ REU${or(b.reuBank, '0')}:$${upperStrip(b.reuExpAddr, '0000')} len=$${upperStrip(b.reuLength, '0100')} [${k}]`;
    },
  })],
  ['isLoadFileMacro', card({
    collapsed: (b) => {
      const name = str(b.loadFileName).trim() || '?';
      const addr = str(b.loadFileAddress).trim();
      const err = str(b.loadFileErrorLabel).trim();
      return `${q(name)} dev=${or(b.loadFileDevice, '8')}${addr ? ` @$${stripDollar(addr).toUpperCase()}` : ''}${err ? ` ⚠${err}` : ''}`;
    },
  })],
  ['isExoDecrunchMacro', card({})],
  // loops, flow and registers
  ['isLoopMacro', card({
    collapsed: (b) => `${or(b.loopReg, 'X')} ${asImmediate(loopCountText(b))}${b.loopLabel ? ` → ${b.loopLabel}` : ''}`.trim(),
  })],
  ['isNextMacro', card({ collapsed: (b) => (b.nextLabel ? `→ ${b.nextLabel}` : '') })],
  ['isForMacro', card({
    collapsed: (b) => `${or(b.loopReg, 'X')} 0..${asImmediate(forCountText(b.loopCount, b.base))}${b.loopLabel ? ` → ${b.loopLabel}` : ''}`.trim(),
  })],
  ['isEndfMacro', card({ collapsed: (b) => (b.nextLabel ? `↑ ${b.nextLabel}` : '') })],
  ['isPushMacro', card({ collapsed: (b) => or(b.pushRegs, 'A'), caption: (b) => tf('stackPushPreview', { regs: or(b.pushRegs, 'A') }) })],
  ['isPullMacro', card({ collapsed: (b) => or(b.pullRegs, 'A'), caption: (b) => tf('stackPullPreview', { regs: or(b.pullRegs, 'A') }) })],
  ['isEndMacro', card({ collapsed: () => 'END' })],
  ['isRuntimeIfMacro', card({ description: (b) => runtimeCondition('IF', b) })],
  ['isRuntimeElseMacro', card({ description: () => 'ELSE' })],
  ['isRuntimeEndIfMacro', card({ description: () => 'ENDIF' })],
  ['isRuntimeWhileMacro', card({ description: (b) => runtimeCondition('WHILE', b) })],
  ['isRuntimeEndwMacro', card({ description: () => 'ENDW' })],
  ['isRuntimeRepeatMacro', card({ description: () => 'REPEAT' })],
  ['isRuntimeUntilMacro', card({ description: (b) => runtimeCondition('UNTIL', b) })],
  // memory, output and system
  ['isMemCpyMacro', card({
    collapsed: (b) => `$${memAddressDigits(b, 'memcpySrc', documentConsts)}→$${memAddressDigits(b, 'memcpyDst', documentConsts)} len=$${memSizeDigits(b, 'memcpySize', documentConsts)}`,
  })],
  ['isMemSetMacro', card({
    collapsed: (b) => `$${memAddressDigits(b, 'memsetDst', documentConsts)}=${memSetValueText(b, documentConsts)} len=$${memSizeDigits(b, 'memsetSize', documentConsts)}`,
  })],
  ['isPrintMacro', card({
    caption: (b, raw) => {
      const lower = b.printCharset === 'lower';
      return `PRINT ${lower ? 'lower' : 'upper'}${byteCount(encodePetsciiMacro(raw, lower ? 'lower' : 'upper').length)}`;
    },
    description: (b, raw) => withError(b, `PRINT: ${q(raw)}${b.printCharset === 'lower' ? ' lower' : ''}`),
  })],
  ['isPrintCharMacro', card({
    caption: (b) => `PRINT_CHAR ${or(b.rawOperand, '$41')}${byteCount(5)}`,
    description: (b) => withError(b, `PRINT_CHAR ${or(b.rawOperand, '$41')}`),
  })],
  ['isPrintHexMacro', card({ description: (b, raw) => withError(b, `PRINT_HEX ${(str(b.printReg) || raw || 'A').toUpperCase()}`) })],
  ['isClearScreenMacro', card({ description: () => 'CLEAR_SCREEN' })],
  ['isWaitKeyMacro', card({ description: () => 'WAIT_KEY' })],
  ['isDelayMacro', card({ collapsed: (b) => delayFramesText(b, documentConsts), description: (b) => delayFramesText(b, documentConsts) })],
  ['isSetBorderMacro', card({ description: colourDescription })],
  ['isSetBgMacro', card({ description: colourDescription })],
  ['isIrqSetupMacro', card({
    description: (b) => withError(b, `IRQ_SETUP: ${or(b.irqHandler, '?')} @ $${stripHashDollar(or(b.irqRaster, 'FA')).toUpperCase()}`),
  })],
  ['isRandMacro', card({ description: (b) => withError(b, `RAND: ${or(b.randSeed, '$FB')} -> A`) })],
  // user macro invocations
  ['isMacroInvoke', card({
    collapsed: (b) => (b.invokeMacroName ? `→ ${b.invokeMacroName}` : ''),
    caption: () => t('userMacroInvoke'),
    description: (b) => {
      const name = or(b.invokeMacroName, '?');
      const m = userMacro(name);
      return m ? invokeDefined(name, m) : tf('invokeMacroNotDefined', { name });
    },
  })],
];
addKindColumn('card', CARD_TEXTS);

const INSTRUCTION = card({});
const cardOf = (b) => kindOf(b)?.card ?? INSTRUCTION;

export function getCollapsedOperandText(block) {
  const b = block || {};
  return cardOf(b).collapsed(b, str(b.rawOperand));
}

export function getBlockModeCaption(block) {
  const b = block || {};
  return cardOf(b).caption(b, str(b.rawOperand));
}

export function getBlockDescription(block) {
  const b = block || {};
  return cardOf(b).description(b, str(b.rawOperand));
}
