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

// ---------------------------------------------------------------- collapsed operand

const upperStrip = (v, d) => stripDollar(or(v, d)).toUpperCase();

export function getCollapsedOperandText(block) {
  const b = block || {};
  const raw = str(b.rawOperand);
  if (b.isAnonymousLabel) return '-';
  if (b.isLabel) return b.labelName ? `${b.labelName}:` : '';
  if (b.isComment) return raw ? `; ${raw}` : '';
  if (b.isTextMacro || b.isStringMacro) return raw ? q(raw) : '';
  if (b.isByteMacro || b.isDataMacro || b.isRawBytesMacro) return raw ? shortList(raw, 6) : '';
  if (b.isIncBinMacro) return b.incBinFileName ? `${q(b.incBinFileName)} (${count(b.incBinBytes)} bytes)` : t('noFile');
  if (b.isSidMacro) {
    if (!b.sidFileName) return t('noFile');
    const n = count(b.sidBytes);
    return `${q(b.sidFileName)}${n > 0 ? ` (${n} bytes)` : ''}`;
  }
  if (b.isIncludeMacro) return b.includeFileName ? `${q(b.includeFileName)} (${count(b.includedBlocks)} ${t('includeBlocksCount')})` : t('noFile');
  if (b.isRawTextMacro || b.isPetsciiMacro) return raw ? q(raw) : '';
  if (b.isCharsetMacro) return b.charsetMode === 'upper' ? t('charsetCollapsedUpper') : t('charsetCollapsedLower');
  if (b.isCharDefMacro) {
    const i = or(b.charDefIndex, '0');
    return `#${i} → $${upperStrip(b.charDefBase, '$3800')}+${i}*8`;
  }
  if (b.isBoxHitMacro) return `box1=$${upperStrip(b.boxHitBox1ZP, '$FB')} ↔ box2=$${upperStrip(b.boxHitBox2ZP, '$F7')}`;
  if (b.isJoystickMacro) return `port${or(b.joyPort, '2')} → sprite#${or(b.joySpriteNum, '0')}`;
  if (b.isMouseMacro) {
    return `port${or(b.mousePort, '2')} → sprite#${or(b.mouseSpriteNum, '0')} ZP:$${or(b.mousePotXZP, 'FD').toUpperCase()}/$${or(b.mousePotYZP, 'FE').toUpperCase()}`;
  }
  if (b.isWaitRasterMacro) return `$D012 = $${upperStrip(b.rasterLine, 'FF').padStart(2, '0')}`;
  if (b.isDelayMacro) return delayFramesText(b);
  if (b.isMemCpyMacro) {
    return `$${memAddressDigits(b, 'memcpySrc')}→$${memAddressDigits(b, 'memcpyDst')} len=$${memSizeDigits(b, 'memcpySize')}`;
  }
  if (b.isMemSetMacro) return `$${memAddressDigits(b, 'memsetDst')}=${memSetValueText(b)} len=$${memSizeDigits(b, 'memsetSize')}`;
  if (b.isTurboSetMacro) {
    const speed = parseInt(or(b.turboSpeed, '7'), 10);
    return `$D031 = spd${Number.isNaN(speed) ? or(b.turboSpeed, '7') : speed} ${str(b.turboBadline) === '1' ? t('badlineOff') : t('badlineOn')}`;
  }
  if (b.isSuperCpuDetectMacro) return t('d0b8VsFf');
  if (b.isTurboEnableMacro) return or(b.turboEnableMode, 'on') === 'on' ? `$D07A (${t('on')})` : `$D07B (${t('off')})`;
  if (b.isSpriteColMacro) return `#${or(b.spriteNum, '0')} ${b.colType === 'background' ? t('bg') : t('spr')} → BEQ/BNE`;
  if (b.isMapCopyMacro) {
    const cd = or(b.mapCopyColorDst, 'D800').toUpperCase();
    let colour = '';
    if (b.mapCopyCombined) colour = ` + col auto→$${cd}`;
    else if (str(b.mapCopyColorSrc) !== '') colour = ` + col $${str(b.mapCopyColorSrc).toUpperCase()}→$${cd}`;
    return `$${or(b.mapCopySrc, 'C000').toUpperCase()}→$${or(b.mapCopyDst, '0400').toUpperCase()} ${or(b.mapCopySize, '1000')}b${colour}`;
  }
  if (b.isMapCopy16Macro) {
    const src = or(b.map16Src, '3000').toUpperCase();
    let cs = str(b.map16ColorSrc).toUpperCase();
    if (cs === '') {
      const v = parseInt(stripDollar(src), 16);
      cs = Number.isNaN(v) ? '?' : ((v + 0x100) & 0xFFFF).toString(16).toUpperCase().padStart(4, '0');
    }
    return `$${src}→$${or(b.map16ScreenDst, '0400').toUpperCase()}+(${absentOr(b.map16Col, '12')},${absentOr(b.map16Row, '4')}) 16x16 + col $${cs}→$${or(b.map16ColorDst, 'D800').toUpperCase()}`;
  }
  if (b.isSpriteAnimMacro) {
    return `#${or(b.animSpriteNum, '0')} ${or(b.animFrameCount, '4')}f $${or(b.animFrameListAddr, 'C100').toUpperCase()} zp=$${or(b.animFrameZP, 'FB').toUpperCase()}`;
  }
  if (b.isScoreBcdMacro) {
    return `$${or(b.scoreBcdAddr, 'C200').toUpperCase()} +${or(b.scoreAddPoints, '100')} → $${or(b.scoreScreenAddr, '0400').toUpperCase()} (${or(b.scoreDigits, '4')}d)`;
  }
  if (b.isReuCheckMacro) return t('probeDf04With55Aa');
  if (b.isReuTransferMacro) {
    const k = b.mnemonic === 'REU_STASH' ? '$90' : b.mnemonic === 'REU_FETCH' ? '$91' : '$92';
    return `$${upperStrip(b.reuC64Addr, 'C000')} ↔ REU${or(b.reuBank, '0')}:$${upperStrip(b.reuExpAddr, '0000')} len=$${upperStrip(b.reuLength, '0100')} [${k}]`;
  }
  if (b.isSpriteInitMacro) {
    return `#${or(b.spriteNum, '0')} col=${or(b.spriteColor, '7')} page=$${upperStrip(b.spriteDataPage, '21').padStart(2, '0')}${b.spriteMulticolor ? ' mc' : ''}`;
  }
  if (b.isLoadFileMacro) {
    const name = str(b.loadFileName).trim() || '?';
    const addr = str(b.loadFileAddress).trim();
    const err = str(b.loadFileErrorLabel).trim();
    return `${q(name)} dev=${or(b.loadFileDevice, '8')}${addr ? ` @$${stripDollar(addr).toUpperCase()}` : ''}${err ? ` ⚠${err}` : ''}`;
  }
  if (b.isSpritePosMacro) return `#${or(b.spriteNum, '0')} X=${or(b.spriteX, '152')} Y=${or(b.spriteY, '100')}`;
  if (b.isLoopMacro) return `${or(b.loopReg, 'X')} ${asImmediate(loopCountText(b))}${b.loopLabel ? ` → ${b.loopLabel}` : ''}`.trim();
  if (b.isNextMacro) return b.nextLabel ? `→ ${b.nextLabel}` : '';
  if (b.isForMacro) return `${or(b.loopReg, 'X')} 0..${asImmediate(forCountText(b.loopCount, b.base))}${b.loopLabel ? ` → ${b.loopLabel}` : ''}`.trim();
  if (b.isEndfMacro) return b.nextLabel ? `↑ ${b.nextLabel}` : '';
  if (b.isPushMacro) return or(b.pushRegs, 'A');
  if (b.isPullMacro) return or(b.pullRegs, 'A');
  if (b.isEndMacro) return 'END';
  if (b.isWordMacro) return raw ? shortList(raw, 4) : '';
  if (b.isFillMacro || b.isAlignMacro) return raw;
  if (b.isTableMacro) return `${or(b.tableName, '?')} @ ${or(b.tableAddress, 'C000')}`;
  if (b.isOrgMacro) return `*= $${or(b.orgAddress, '0900').toUpperCase()}`;
  if (b.isDefineMacro) return or(b.defineSymbol, '?');
  if (b.isConstMacro) return `${or(b.constName, '?')} = ${constValueText(b)}`;
  if (b.isVarMacro) return `${or(b.varName, '?')} @ ${varAddressText(b)}${varSizeNote(b)}`;
  if (b.isIfMacro) return or(b.ifCondition, '?');
  if (b.isElseMacro || b.isEndIfMacro) return '';
  if (b.isMacroDefStart) return or(b.macroName, '?');
  if (b.isMacroDefEnd) return '';
  if (b.isMacroInvoke) return b.invokeMacroName ? `→ ${b.invokeMacroName}` : '';
  if (b.isRegionMacro) return or(b.regionName, 'region');
  if (b.isEndRegionMacro) return '';
  return str(b.operand) || raw;
}

// ---------------------------------------------------------------- caption

export function getBlockModeCaption(block) {
  const b = block || {};
  const raw = str(b.rawOperand);
  const base = b.base || 'dec';
  const c = () => str(getCategoryLabel(b.category));
  if (b.isComment) return `C | ${t('comment2')}`;
  if (b.isTextMacro) return `${t('screen')} | X:${absentOr(b.textX, '0')} Y:${absentOr(b.textY, '0')}${byteCount(encodeTextMacro(raw).length)}`;
  if (b.isByteMacro) return `${t('byteArrayCurrentAddress')}${byteCount(parseByteMacro(raw, base).length)}`;
  if (b.isStringMacro) {
    const o = offsetHex(b);
    return `${t('screenCode')} | ${or(b.stringAddress, 'C000')}${o ? ` ${o}` : ''}${byteCount(encodeTextMacro(raw).length)}`;
  }
  if (b.isDataMacro) return `${t('memory')} | ${or(b.dataAddress, 'C000')}${byteCount(parseByteMacro(raw, base).length)}`;
  if (b.isRawBytesMacro) return `${t('rawBytesMem')} | ${or(b.rawBytesAddress, 'C000')}${byteCount(parseByteMacro(raw, base).length)}`;
  if (b.isRawTextMacro) {
    const o = offsetHex(b);
    return `${t('screenCodesMem')} | ${or(b.rawTextAddress, 'C000')}${o ? ` ${o}` : ''}${byteCount(encodeTextMacro(raw).length)}`;
  }
  if (b.isPetsciiMacro) return `PETSCII @ ${or(b.petsciiAddress, 'C000')}${byteCount(encodePetsciiMacro(raw).length)}`;
  if (b.isPrintMacro) {
    const lower = b.printCharset === 'lower';
    return `PRINT ${lower ? 'lower' : 'upper'}${byteCount(encodePetsciiMacro(raw, lower ? 'lower' : 'upper').length)}`;
  }
  if (b.isPrintCharMacro) return `PRINT_CHAR ${or(b.rawOperand, '$41')}${byteCount(5)}`;
  if (b.isIncBinMacro) return `${t('binaryFileMemory')} | ${or(b.incBinAddress, '$C000')}${byteCount(count(b.incBinBytes))}`;
  if (b.isIncludeMacro) return `${t('includedProject')} | ${count(b.includedBlocks)} ${t('includeBlocksCount')}`;
  if (b.isWordMacro) return `${t('16BitValuesLoHiPairs')}${byteCount(2 * parseWordMacro(raw, base).length)}`;
  if (b.isFillMacro) {
    // the count the layout reserves for the block
    return `${t('fillRepeatedBytes')}${byteCount(readFillCount(raw, base) ?? 0)}`;
  }
  if (b.isAlignMacro) return tf('alignPreview', { boundary: or(b.rawOperand, '?') });
  if (b.isTableMacro) return `${t('lookupTable')} | ${or(b.tableAddress, 'C000')}`;
  if (b.isOrgMacro) return `${t('origin')} | $${or(b.orgAddress, '0900').toUpperCase()}`;
  if (b.isDefineMacro) return t('conditionalDefine');
  if (b.isConstMacro) return t('macroConst');
  if (b.isVarMacro) return t('macroVar');
  if (b.isIfMacro) return t('conditionalIf');
  if (b.isElseMacro) return t('conditionalElse');
  if (b.isEndIfMacro) return t('conditionalEndif');
  if (b.isPushMacro) return tf('stackPushPreview', { regs: or(b.pushRegs, 'A') });
  if (b.isPullMacro) return tf('stackPullPreview', { regs: or(b.pullRegs, 'A') });
  if (b.isMacroDefStart) return t('userMacroDefinition');
  if (b.isMacroDefEnd) return t('userMacroEnd');
  if (b.isMacroInvoke) return t('userMacroInvoke');
  if (b.isRegionMacro) return t('structureRegion');
  if (b.isEndRegionMacro) return t('structureEndRegion');
  if (b.isAnonymousLabel) return c();
  if (userMacro(b.mnemonic)) return t('userMacroInvoke');
  if (b.isLabel) return `${c()} | label`;
  if (getMnemonicModes(b.mnemonic).length <= 1) return c();
  return `${c()} | ${modeText(b.addressingMode, 'label')}`;
}

// ---------------------------------------------------------------- description

function runtimeCondition(word, b) {
  return withError(b, `${word} ${or(b.runtimeIfReg, 'A')} ${or(b.runtimeIfOp, '==')} ${or(b.rawOperand, '?')}`);
}

export function getBlockDescription(block) {
  const b = block || {};
  const raw = str(b.rawOperand);
  const e = (text) => withError(b, text);
  if (b.isAnonymousLabel) return t('anonymousLocalLabel2');
  if (b.isLabel) return `${t('label')}: ${or(b.labelName, 'start')}`;
  if (b.isComment) return `${t('comment')}: ${raw}`;
  if (b.isTextMacro) return e(`${t('textMacro')}: ${q(raw)} @ (${absentOr(b.textX, '0')}, ${absentOr(b.textY, '0')})`);
  if (b.isByteMacro) return e(`${t('byteMacro')}: ${raw}`);
  if (b.isStringMacro) {
    const o = offsetHex(b);
    return e(`${t('stringMacro')}: ${q(raw)} @ ${or(b.stringAddress, 'C000')}${o ? ` (${o} ${t('addedToEachChar')})` : ''}`);
  }
  if (b.isDataMacro) return e(`${t('dataMacro')}: ${raw} @ ${or(b.dataAddress, 'C000')}`);
  if (b.isRawBytesMacro) return e(`${t('rawbytesMacro')}: ${raw} @ ${or(b.rawBytesAddress, 'C000')}`);
  if (b.isIncBinMacro) {
    return e(`${t('incbinMacro')}: ${q(b.incBinFileName || t('noFile'))} (${count(b.incBinBytes)} bytes) @ ${or(b.incBinAddress, '$C000')}`);
  }
  if (b.isIncludeMacro) {
    const addr = str(b.includeAddress);
    const note = addr ? ` @ $${stripDollar(addr).toUpperCase().padStart(4, '0')}` : '';
    return e(`${t('include')}: ${q(b.includeFileName || t('noFile'))} (${count(b.includedBlocks)} ${t('includeBlocksCount')})${note}`);
  }
  if (b.isRawTextMacro) {
    const o = offsetHex(b);
    return e(`${t('rawtextMacro')}: ${q(raw)} @ ${or(b.rawTextAddress, 'C000')}${o ? ` (${o} ${t('addedToEachChar')})` : ''}`);
  }
  if (b.isPetsciiMacro) return e(`${t('petsciiMacro')}: ${q(raw)} @ ${or(b.petsciiAddress, 'C000')}`);
  if (b.isWordMacro) return e(`${t('wordMacro')}: ${raw}`);
  if (b.isFillMacro) return e(`${t('fillMacro')}: ${raw}`);
  if (b.isAlignMacro) return e(`${t('alignMacro')}: ${raw}`);
  if (b.isTableMacro) return e(`${t('table')}: ${or(b.tableName, '?')} @ ${or(b.tableAddress, 'C000')}`);
  if (b.isOrgMacro) return `*= $${or(b.orgAddress, '0900').toUpperCase()}`;
  if (b.isDefineMacro) return e(`DEFINE: ${or(b.defineSymbol, '?')}`);
  if (b.isConstMacro) return e(`CONST: ${or(b.constName, '?')} = ${constValueText(b)}`);
  if (b.isVarMacro) return e(`VAR: ${or(b.varName, '?')} @ ${varAddressText(b)}${varSizeNote(b)}`);
  if (b.isRuntimeIfMacro) return runtimeCondition('IF', b);
  if (b.isRuntimeElseMacro) return 'ELSE';
  if (b.isRuntimeEndIfMacro) return 'ENDIF';
  if (b.isRuntimeWhileMacro) return runtimeCondition('WHILE', b);
  if (b.isRuntimeEndwMacro) return 'ENDW';
  if (b.isRuntimeRepeatMacro) return 'REPEAT';
  if (b.isRuntimeUntilMacro) return runtimeCondition('UNTIL', b);
  if (b.isPrintMacro) return e(`PRINT: ${q(raw)}${b.printCharset === 'lower' ? ' lower' : ''}`);
  if (b.isPrintCharMacro) return e(`PRINT_CHAR ${or(b.rawOperand, '$41')}`);
  if (b.isPrintHexMacro) return e(`PRINT_HEX ${(str(b.printReg) || raw || 'A').toUpperCase()}`);
  if (b.isClearScreenMacro) return 'CLEAR_SCREEN';
  if (b.isWaitKeyMacro) return 'WAIT_KEY';
  if (b.isDelayMacro) return delayFramesText(b);
  if (b.isSetBorderMacro || b.isSetBgMacro) {
    const v = stripHashDollar(str(b.colorValue) || raw || '00').toUpperCase();
    return e(`${b.mnemonic}: $${v}`);
  }
  if (b.isIrqSetupMacro) return e(`IRQ_SETUP: ${or(b.irqHandler, '?')} @ $${stripHashDollar(or(b.irqRaster, 'FA')).toUpperCase()}`);
  if (b.isRandMacro) return e(`RAND: ${or(b.randSeed, '$FB')} -> A`);
  if (b.isIfMacro) return e(`${t('if')}: ${or(b.ifCondition, '?')}`);
  if (b.isElseMacro) return t('else');
  if (b.isEndIfMacro) return t('endif');
  if (b.isMacroInvoke) {
    const name = or(b.invokeMacroName, '?');
    const m = userMacro(name);
    return m ? invokeDefined(name, m) : tf('invokeMacroNotDefined', { name });
  }
  if (b.isRegionMacro) return tf('regionPreview', { name: or(b.regionName, 'region') });
  if (b.isEndRegionMacro) return t('endOfRegion');
  const m = userMacro(b.mnemonic);
  if (m) return invokeDefined(b.mnemonic, m);
  return e(getItemDescription(b));
}
