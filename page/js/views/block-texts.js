// The three short texts of a block card: the operand shown while the card is
// collapsed, the caption chip and the description paragraph (which also
// carries the block's validation error). Pure functions of the block, the
// program's CONST values, the user macros and the interface language.

import { t, tf } from '../shell/i18n.js';
import { doc } from '../model/state.js';
import { noteOthersRead, READS_MACROS } from '../model/reads.js';
import { addressingModes, getCategoryLabel, getItemDescription, mnemonicLibrary, categoryKeys, modeText } from '../model/catalogue.js';
import { parseNumberByBase, resolveProgramValueWithConst } from '../asm/numbers.js';
import { formatOperand, parseByteMacro, parseWordMacro, readFillCount } from '../asm/operands.js';
import { encodeTextMacro, encodePetsciiMacro } from '../asm/text-codes.js';
import { addKindColumn, kindOf } from '../asm/kinds.js';
import { memAddressDigits, memSizeDigits, memSetValueText, loopCountText, forCountText, delayFramesText } from './field-readers.js';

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

/** Whether a block's number-format choice offers BIN (`mode`: its addressing-mode record). */
export function shouldShowBinForBlock(block, mode) {
  if (!block) return false;
  if (block.isByteMacro || block.isDataMacro || block.isRawBytesMacro || block.isFillMacro) return true;
  if (block.isWordMacro || block.isAlignMacro) return false;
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
  let s = resolveProgramValueWithConst(or(block.varSize, '1'), 'dec');
  if (typeof s !== 'number' || !Number.isFinite(s)) s = 1;
  s = Math.min(255, Math.max(1, Math.trunc(s)));
  return s > 1 ? ` (${s}b)` : '';
}

/** "+$HH" of a non-zero character offset, else "". */
function offsetHex(block) {
  const v = resolveProgramValueWithConst(or(block.charOffset, '0'), 'hex');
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

// An instruction's texts, and those of the kinds shown as one: its operand,
// its category and addressing mode, the palette's description; a user
// macro's name reads as its invocation.
const instructionOperand = (b, raw) => str(b.operand) || raw;

function instructionCaption(b) {
  if (userMacro(b.mnemonic)) return t('userMacroInvoke');
  if (getMnemonicModes(b.mnemonic).length <= 1) return category(b);
  return `${category(b)} | ${modeText(b.addressingMode, 'label')}`;
}

function instructionDescription(b) {
  const m = userMacro(b.mnemonic);
  if (m) return invokeDefined(b.mnemonic, m);
  return withError(b, getItemDescription(b));
}

/**
 * The card texts of each kind, (block, its raw operand) -> text: the operand
 * shown while the card is collapsed, the caption chip and the description.
 */
const CARD_TEXTS = [
  ['isBlankLine', {
    collapsed: instructionOperand,
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isLabel', {
    collapsed: (b) => (b.labelName ? `${b.labelName}:` : ''),
    caption: (b) => (userMacro(b.mnemonic) ? t('userMacroInvoke') : `${category(b)} | label`),
    description: (b) => `${t('label')}: ${or(b.labelName, 'start')}`,
  }],
  ['isComment', {
    collapsed: (b, raw) => (raw ? `; ${raw}` : ''),
    caption: () => `C | ${t('comment2')}`,
    description: (b, raw) => `${t('comment')}: ${raw}`,
  }],
  ['isAnonymousLabel', {
    collapsed: () => '-',
    caption: (b) => category(b),
    description: () => t('anonymousLocalLabel2'),
  }],
  ['isRegionMacro', {
    collapsed: (b) => or(b.regionName, 'region'),
    caption: () => t('structureRegion'),
    description: (b) => tf('regionPreview', { name: or(b.regionName, 'region') }),
  }],
  ['isEndRegionMacro', {
    collapsed: () => '',
    caption: () => t('structureEndRegion'),
    description: () => t('endOfRegion'),
  }],
  ['isMacroDefStart', {
    collapsed: (b) => or(b.macroName, '?'),
    caption: () => t('userMacroDefinition'),
    description: instructionDescription,
  }],
  ['isMacroDefEnd', {
    collapsed: () => '',
    caption: () => t('userMacroEnd'),
    description: instructionDescription,
  }],
  ['isDefineMacro', {
    collapsed: (b) => or(b.defineSymbol, '?'),
    caption: () => t('conditionalDefine'),
    description: (b) => withError(b, `DEFINE: ${or(b.defineSymbol, '?')}`),
  }],
  ['isIfMacro', {
    collapsed: (b) => or(b.ifCondition, '?'),
    caption: () => t('conditionalIf'),
    description: (b) => withError(b, `${t('if')}: ${or(b.ifCondition, '?')}`),
  }],
  ['isElseMacro', {
    collapsed: () => '',
    caption: () => t('conditionalElse'),
    description: () => t('else'),
  }],
  ['isEndIfMacro', {
    collapsed: () => '',
    caption: () => t('conditionalEndif'),
    description: () => t('endif'),
  }],
  ['isConstMacro', {
    collapsed: (b) => `${or(b.constName, '?')} = ${constValueText(b)}`,
    caption: () => t('macroConst'),
    description: (b) => withError(b, `CONST: ${or(b.constName, '?')} = ${constValueText(b)}`),
  }],
  ['isVarMacro', {
    collapsed: (b) => `${or(b.varName, '?')} @ ${varAddressText(b)}${varSizeNote(b)}`,
    caption: () => t('macroVar'),
    description: (b) => withError(b, `VAR: ${or(b.varName, '?')} @ ${varAddressText(b)}${varSizeNote(b)}`),
  }],
  ['isTableMacro', {
    collapsed: (b) => `${or(b.tableName, '?')} @ ${or(b.tableAddress, 'C000')}`,
    caption: (b) => `${t('lookupTable')} | ${or(b.tableAddress, 'C000')}`,
    description: (b) => withError(b, `${t('table')}: ${or(b.tableName, '?')} @ ${or(b.tableAddress, 'C000')}`),
  }],
  ['isOrgMacro', {
    collapsed: (b) => `*= $${or(b.orgAddress, '0900').toUpperCase()}`,
    caption: (b) => `${t('origin')} | $${or(b.orgAddress, '0900').toUpperCase()}`,
    description: (b) => `*= $${or(b.orgAddress, '0900').toUpperCase()}`,
  }],
  ['isIncludeMacro', {
    collapsed: (b) => (b.includeFileName ? `${q(b.includeFileName)} (${count(b.includedBlocks)} ${t('includeBlocksCount')})` : t('noFile')),
    caption: (b) => `${t('includedProject')} | ${count(b.includedBlocks)} ${t('includeBlocksCount')}`,
    description: (b) => {
      const addr = str(b.includeAddress);
      const note = addr ? ` @ $${stripDollar(addr).toUpperCase().padStart(4, '0')}` : '';
      return withError(b, `${t('include')}: ${q(b.includeFileName || t('noFile'))} (${count(b.includedBlocks)} ${t('includeBlocksCount')})${note}`);
    },
  }],
  ['isTextMacro', {
    collapsed: (b, raw) => (raw ? q(raw) : ''),
    caption: (b, raw) => `${t('screen')} | X:${absentOr(b.textX, '0')} Y:${absentOr(b.textY, '0')}${byteCount(encodeTextMacro(raw).length)}`,
    description: (b, raw) => withError(b, `${t('textMacro')}: ${q(raw)} @ (${absentOr(b.textX, '0')}, ${absentOr(b.textY, '0')})`),
  }],
  ['isByteMacro', {
    collapsed: (b, raw) => (raw ? shortList(raw, 6) : ''),
    caption: (b, raw) => `${t('byteArrayCurrentAddress')}${byteCount(parseByteMacro(raw, baseOf(b)).length)}`,
    description: (b, raw) => withError(b, `${t('byteMacro')}: ${raw}`),
  }],
  ['isWordMacro', {
    collapsed: (b, raw) => (raw ? shortList(raw, 4) : ''),
    caption: (b, raw) => `${t('16BitValuesLoHiPairs')}${byteCount(2 * parseWordMacro(raw, baseOf(b)).length)}`,
    description: (b, raw) => withError(b, `${t('wordMacro')}: ${raw}`),
  }],
  ['isFillMacro', {
    collapsed: (b, raw) => raw,
    caption: (b, raw) => {
      // the count the layout reserves for the block
      return `${t('fillRepeatedBytes')}${byteCount(readFillCount(raw, baseOf(b)) ?? 0)}`;
    },
    description: (b, raw) => withError(b, `${t('fillMacro')}: ${raw}`),
  }],
  ['isAlignMacro', {
    collapsed: (b, raw) => raw,
    caption: (b) => tf('alignPreview', { boundary: or(b.rawOperand, '?') }),
    description: (b, raw) => withError(b, `${t('alignMacro')}: ${raw}`),
  }],
  ['isStringMacro', {
    collapsed: (b, raw) => (raw ? q(raw) : ''),
    caption: (b, raw) => {
      const o = offsetHex(b);
      return `${t('screenCode')} | ${or(b.stringAddress, 'C000')}${o ? ` ${o}` : ''}${byteCount(encodeTextMacro(raw).length)}`;
    },
    description: (b, raw) => {
      const o = offsetHex(b);
      return withError(b, `${t('stringMacro')}: ${q(raw)} @ ${or(b.stringAddress, 'C000')}${o ? ` (${o} ${t('addedToEachChar')})` : ''}`);
    },
  }],
  ['isDataMacro', {
    collapsed: (b, raw) => (raw ? shortList(raw, 6) : ''),
    caption: (b, raw) => `${t('memory')} | ${or(b.dataAddress, 'C000')}${byteCount(parseByteMacro(raw, baseOf(b)).length)}`,
    description: (b, raw) => withError(b, `${t('dataMacro')}: ${raw} @ ${or(b.dataAddress, 'C000')}`),
  }],
  ['isRawBytesMacro', {
    collapsed: (b, raw) => (raw ? shortList(raw, 6) : ''),
    caption: (b, raw) => `${t('rawBytesMem')} | ${or(b.rawBytesAddress, 'C000')}${byteCount(parseByteMacro(raw, baseOf(b)).length)}`,
    description: (b, raw) => withError(b, `${t('rawbytesMacro')}: ${raw} @ ${or(b.rawBytesAddress, 'C000')}`),
  }],
  ['isRawTextMacro', {
    collapsed: (b, raw) => (raw ? q(raw) : ''),
    caption: (b, raw) => {
      const o = offsetHex(b);
      return `${t('screenCodesMem')} | ${or(b.rawTextAddress, 'C000')}${o ? ` ${o}` : ''}${byteCount(encodeTextMacro(raw).length)}`;
    },
    description: (b, raw) => {
      const o = offsetHex(b);
      return withError(b, `${t('rawtextMacro')}: ${q(raw)} @ ${or(b.rawTextAddress, 'C000')}${o ? ` (${o} ${t('addedToEachChar')})` : ''}`);
    },
  }],
  ['isPetsciiMacro', {
    collapsed: (b, raw) => (raw ? q(raw) : ''),
    caption: (b, raw) => `PETSCII @ ${or(b.petsciiAddress, 'C000')}${byteCount(encodePetsciiMacro(raw).length)}`,
    description: (b, raw) => withError(b, `${t('petsciiMacro')}: ${q(raw)} @ ${or(b.petsciiAddress, 'C000')}`),
  }],
  ['isIncBinMacro', {
    collapsed: (b) => (b.incBinFileName ? `${q(b.incBinFileName)} (${count(b.incBinBytes)} bytes)` : t('noFile')),
    caption: (b) => `${t('binaryFileMemory')} | ${or(b.incBinAddress, '$C000')}${byteCount(count(b.incBinBytes))}`,
    description: (b) => {
      return withError(b, `${t('incbinMacro')}: ${q(b.incBinFileName || t('noFile'))} (${count(b.incBinBytes)} bytes) @ ${or(b.incBinAddress, '$C000')}`);
    },
  }],
  ['isSidMacro', {
    collapsed: (b) => {
      if (!b.sidFileName) return t('noFile');
      const n = count(b.sidBytes);
      return `${q(b.sidFileName)}${n > 0 ? ` (${n} bytes)` : ''}`;
    },
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isCharsetMacro', {
    collapsed: (b) => (b.charsetMode === 'upper' ? t('charsetCollapsedUpper') : t('charsetCollapsedLower')),
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isCharDefMacro', {
    collapsed: (b) => {
      const i = or(b.charDefIndex, '0');
      return `#${i} → $${upperStrip(b.charDefBase, '$3800')}+${i}*8`;
    },
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isBoxHitMacro', {
    collapsed: (b) => `box1=$${upperStrip(b.boxHitBox1ZP, '$FB')} ↔ box2=$${upperStrip(b.boxHitBox2ZP, '$F7')}`,
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isWaitRasterMacro', {
    collapsed: (b) => `$D012 = $${upperStrip(b.rasterLine, 'FF').padStart(2, '0')}`,
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isSpriteColMacro', {
    collapsed: (b) => (`#${or(b.spriteNum, '0')} ${b.colType === 'background' ? t('bg') : t('spr')} → BEQ/BNE`),
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isMapCopyMacro', {
    collapsed: (b) => {
      const cd = or(b.mapCopyColorDst, 'D800').toUpperCase();
      let colour = '';
      if (b.mapCopyCombined) colour = ` + col auto→$${cd}`;
      else if (str(b.mapCopyColorSrc) !== '') colour = ` + col $${str(b.mapCopyColorSrc).toUpperCase()}→$${cd}`;
      return `$${or(b.mapCopySrc, 'C000').toUpperCase()}→$${or(b.mapCopyDst, '0400').toUpperCase()} ${or(b.mapCopySize, '1000')}b${colour}`;
    },
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isMapCopy16Macro', {
    collapsed: (b) => {
      const src = or(b.map16Src, '3000').toUpperCase();
      let cs = str(b.map16ColorSrc).toUpperCase();
      if (cs === '') {
        const v = parseInt(stripDollar(src), 16);
        cs = Number.isNaN(v) ? '?' : ((v + 0x100) & 0xFFFF).toString(16).toUpperCase().padStart(4, '0');
      }
      return `$${src}→$${or(b.map16ScreenDst, '0400').toUpperCase()}+(${absentOr(b.map16Col, '12')},${absentOr(b.map16Row, '4')}) 16x16 + col $${cs}→$${or(b.map16ColorDst, 'D800').toUpperCase()}`;
    },
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isSpriteAnimMacro', {
    collapsed: (b) => {
      return `#${or(b.animSpriteNum, '0')} ${or(b.animFrameCount, '4')}f $${or(b.animFrameListAddr, 'C100').toUpperCase()} zp=$${or(b.animFrameZP, 'FB').toUpperCase()}`;
    },
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isScoreBcdMacro', {
    collapsed: (b) => {
      return `$${or(b.scoreBcdAddr, 'C200').toUpperCase()} +${or(b.scoreAddPoints, '100')} → $${or(b.scoreScreenAddr, '0400').toUpperCase()} (${or(b.scoreDigits, '4')}d)`;
    },
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isSpriteInitMacro', {
    collapsed: (b) => {
      return `#${or(b.spriteNum, '0')} col=${or(b.spriteColor, '7')} page=$${upperStrip(b.spriteDataPage, '21').padStart(2, '0')}${b.spriteMulticolor ? ' mc' : ''}`;
    },
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isSpritePosMacro', {
    collapsed: (b) => `#${or(b.spriteNum, '0')} X=${or(b.spriteX, '152')} Y=${or(b.spriteY, '100')}`,
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isJoystickMacro', {
    collapsed: (b) => `port${or(b.joyPort, '2')} → sprite#${or(b.joySpriteNum, '0')}`,
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isMouseMacro', {
    collapsed: (b) => {
      return `port${or(b.mousePort, '2')} → sprite#${or(b.mouseSpriteNum, '0')} ZP:$${or(b.mousePotXZP, 'FD').toUpperCase()}/$${or(b.mousePotYZP, 'FE').toUpperCase()}`;
    },
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isTurboSetMacro', {
    collapsed: (b) => {
      const speed = parseInt(or(b.turboSpeed, '7'), 10);
      return `$D031 = spd${Number.isNaN(speed) ? or(b.turboSpeed, '7') : speed} ${str(b.turboBadline) === '1' ? t('badlineOff') : t('badlineOn')}`;
    },
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isSuperCpuDetectMacro', {
    collapsed: () => t('d0b8VsFf'),
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isTurboEnableMacro', {
    collapsed: (b) => (or(b.turboEnableMode, 'on') === 'on' ? `$D07A (${t('on')})` : `$D07B (${t('off')})`),
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isReuCheckMacro', {
    collapsed: () => t('probeDf04With55Aa'),
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isReuTransferMacro', {
    collapsed: (b) => {
      const k = b.mnemonic === 'REU_STASH' ? '$90' : b.mnemonic === 'REU_FETCH' ? '$91' : '$92';
      return `$${upperStrip(b.reuC64Addr, 'C000')} ↔ REU${or(b.reuBank, '0')}:$${upperStrip(b.reuExpAddr, '0000')} len=$${upperStrip(b.reuLength, '0100')} [${k}]`;
    },
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isLoadFileMacro', {
    collapsed: (b) => {
      const name = str(b.loadFileName).trim() || '?';
      const addr = str(b.loadFileAddress).trim();
      const err = str(b.loadFileErrorLabel).trim();
      return `${q(name)} dev=${or(b.loadFileDevice, '8')}${addr ? ` @$${stripDollar(addr).toUpperCase()}` : ''}${err ? ` ⚠${err}` : ''}`;
    },
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isExoDecrunchMacro', {
    collapsed: instructionOperand,
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isLoopMacro', {
    collapsed: (b) => (`${or(b.loopReg, 'X')} ${asImmediate(loopCountText(b))}${b.loopLabel ? ` → ${b.loopLabel}` : ''}`.trim()),
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isNextMacro', {
    collapsed: (b) => (b.nextLabel ? `→ ${b.nextLabel}` : ''),
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isForMacro', {
    collapsed: (b) => (`${or(b.loopReg, 'X')} 0..${asImmediate(forCountText(b.loopCount, b.base))}${b.loopLabel ? ` → ${b.loopLabel}` : ''}`.trim()),
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isEndfMacro', {
    collapsed: (b) => (b.nextLabel ? `↑ ${b.nextLabel}` : ''),
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isPushMacro', {
    collapsed: (b) => or(b.pushRegs, 'A'),
    caption: (b) => tf('stackPushPreview', { regs: or(b.pushRegs, 'A') }),
    description: instructionDescription,
  }],
  ['isPullMacro', {
    collapsed: (b) => or(b.pullRegs, 'A'),
    caption: (b) => tf('stackPullPreview', { regs: or(b.pullRegs, 'A') }),
    description: instructionDescription,
  }],
  ['isEndMacro', {
    collapsed: () => 'END',
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isRuntimeIfMacro', {
    collapsed: instructionOperand,
    caption: instructionCaption,
    description: (b) => runtimeCondition('IF', b),
  }],
  ['isRuntimeElseMacro', {
    collapsed: instructionOperand,
    caption: instructionCaption,
    description: () => 'ELSE',
  }],
  ['isRuntimeEndIfMacro', {
    collapsed: instructionOperand,
    caption: instructionCaption,
    description: () => 'ENDIF',
  }],
  ['isRuntimeWhileMacro', {
    collapsed: instructionOperand,
    caption: instructionCaption,
    description: (b) => runtimeCondition('WHILE', b),
  }],
  ['isRuntimeEndwMacro', {
    collapsed: instructionOperand,
    caption: instructionCaption,
    description: () => 'ENDW',
  }],
  ['isRuntimeRepeatMacro', {
    collapsed: instructionOperand,
    caption: instructionCaption,
    description: () => 'REPEAT',
  }],
  ['isRuntimeUntilMacro', {
    collapsed: instructionOperand,
    caption: instructionCaption,
    description: (b) => runtimeCondition('UNTIL', b),
  }],
  ['isMemCpyMacro', {
    collapsed: (b) => {
      return `$${memAddressDigits(b, 'memcpySrc')}→$${memAddressDigits(b, 'memcpyDst')} len=$${memSizeDigits(b, 'memcpySize')}`;
    },
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isMemSetMacro', {
    collapsed: (b) => `$${memAddressDigits(b, 'memsetDst')}=${memSetValueText(b)} len=$${memSizeDigits(b, 'memsetSize')}`,
    caption: instructionCaption,
    description: instructionDescription,
  }],
  ['isPrintMacro', {
    collapsed: instructionOperand,
    caption: (b, raw) => {
      const lower = b.printCharset === 'lower';
      return `PRINT ${lower ? 'lower' : 'upper'}${byteCount(encodePetsciiMacro(raw, lower ? 'lower' : 'upper').length)}`;
    },
    description: (b, raw) => (withError(b, `PRINT: ${q(raw)}${b.printCharset === 'lower' ? ' lower' : ''}`)),
  }],
  ['isPrintCharMacro', {
    collapsed: instructionOperand,
    caption: (b) => `PRINT_CHAR ${or(b.rawOperand, '$41')}${byteCount(5)}`,
    description: (b) => withError(b, `PRINT_CHAR ${or(b.rawOperand, '$41')}`),
  }],
  ['isPrintHexMacro', {
    collapsed: instructionOperand,
    caption: instructionCaption,
    description: (b, raw) => withError(b, `PRINT_HEX ${(str(b.printReg) || raw || 'A').toUpperCase()}`),
  }],
  ['isClearScreenMacro', {
    collapsed: instructionOperand,
    caption: instructionCaption,
    description: () => 'CLEAR_SCREEN',
  }],
  ['isWaitKeyMacro', {
    collapsed: instructionOperand,
    caption: instructionCaption,
    description: () => 'WAIT_KEY',
  }],
  ['isDelayMacro', {
    collapsed: (b) => delayFramesText(b),
    caption: instructionCaption,
    description: (b) => delayFramesText(b),
  }],
  ['isSetBorderMacro', {
    collapsed: instructionOperand,
    caption: instructionCaption,
    description: (b, raw) => {
      const v = stripHashDollar(str(b.colorValue) || raw || '00').toUpperCase();
      return withError(b, `${b.mnemonic}: $${v}`);
    },
  }],
  ['isSetBgMacro', {
    collapsed: instructionOperand,
    caption: instructionCaption,
    description: (b, raw) => {
      const v = stripHashDollar(str(b.colorValue) || raw || '00').toUpperCase();
      return withError(b, `${b.mnemonic}: $${v}`);
    },
  }],
  ['isIrqSetupMacro', {
    collapsed: instructionOperand,
    caption: instructionCaption,
    description: (b) => withError(b, `IRQ_SETUP: ${or(b.irqHandler, '?')} @ $${stripHashDollar(or(b.irqRaster, 'FA')).toUpperCase()}`),
  }],
  ['isRandMacro', {
    collapsed: instructionOperand,
    caption: instructionCaption,
    description: (b) => withError(b, `RAND: ${or(b.randSeed, '$FB')} -> A`),
  }],
  ['isMacroInvoke', {
    collapsed: (b) => (b.invokeMacroName ? `→ ${b.invokeMacroName}` : ''),
    caption: () => t('userMacroInvoke'),
    description: (b) => {
      const name = or(b.invokeMacroName, '?');
      const m = userMacro(name);
      return m ? invokeDefined(name, m) : tf('invokeMacroNotDefined', { name });
    },
  }],
];
addKindColumn('card', CARD_TEXTS);

const INSTRUCTION = { collapsed: instructionOperand, caption: instructionCaption, description: instructionDescription };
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
