// The assembly listing of a block program as text: one or a few lines per
// layout line, an appendix of the data placed at fixed addresses, and the
// index from a block to its listing lines. Pure: the panel that shows it is
// in listing.js, the listing after an edit in listing-update.js.

import { t } from '../shell/i18n.js';
import { opcodeMap } from '../model/catalogue.js';
import { getAsmDisplayOperand } from '../asm/block-factory.js';
import { formatAddress, parseNumberByBase, isIdentifier } from '../asm/numbers.js';
import { getProgramConstNames, resolveProgramConstValue } from '../asm/consts.js';
import { parseAddressValue, resolveProgramNumericValue, resolveProgramValueWithConst } from '../asm/readers.js';
import { formatOperand, parseByteMacro, parseWordMacro, parseFillMacro, toHex } from '../asm/operands.js';
import { encodeTextMacro, encodePetsciiMacro } from '../asm/text-codes.js';
import { getLiveValidationError, undefinedNameError } from '../asm/validation.js';
import { readAlignBoundary } from '../asm/sizes.js';
import { sidDataAddress } from '../asm/labels.js';
import { offsetScreenCodes } from '../asm/memory.js';
import { addKindColumn, kindOf } from '../asm/kinds.js';
import { DELAY_FRAMES_DEFAULT } from '../asm/macros/system.js';
import { memAddressDigits, memSizeDigits, memSetValueText, loopCountText, forCountText, orDefault } from './field-readers.js';

const str = (v) => (v === undefined || v === null ? '' : String(v));
export const or = (v, d) => (str(v) === '' ? d : str(v));
const absentOr = (v, d) => (v === undefined || v === null ? d : str(v));
const stripDollar = (s) => (s.startsWith('$') ? s.slice(1) : s);
const stripHashDollar = (s) => (s.startsWith('#$') ? s.slice(2) : stripDollar(s));
const f4 = (v) => stripDollar(str(v)).toUpperCase().padStart(4, '0');
const f2 = (v) => stripDollar(str(v)).toUpperCase().padStart(2, '0');
const byteText = (v) => toHex(Math.trunc(v) & 0xFF, 2);
const q = (s) => `"${s}"`;
const INDENT = '    ';

/** Consecutive pieces of `size` elements, the last one shorter. */
export function chunkBytes(list, size) {
  const out = [];
  const n = Math.max(1, Math.trunc(size) || 1);
  for (let i = 0; i < (list?.length ?? 0); i += n) out.push(list.slice(i, i + n));
  return out;
}

/** The lines of `text`, each numbered: at least three digits, as many as the line count needs. */
export function numberedLines(text) {
  const lines = String(text ?? '').split('\n');
  const w = Math.max(3, String(lines.length).length);
  for (let i = 0; i < lines.length; i++) lines[i] = `${String(i + 1).padStart(w, '0')} | ${lines[i]}`;
  return lines;
}

/** Numbers every line: at least three digits, as many as the line count needs. */
export const withAsmLineNumbers = (text) => numberedLines(text).join('\n');

/** The key under which a layout line is indexed, or null when it is not. */
export function listingKeyOf(block) {
  if (block._fromInclude) return block._fromInclude;
  if (block._fromMacro) return block._invokeBlockId || null;
  return block.id ?? null;
}

function warningSuffix(block, sep) {
  const err = getLiveValidationError(block);
  return err ? `${sep}; ${t('warningLabel')}: ${err}` : '';
}

function registerCondition(word, b) {
  return `; .${word} ${or(b.runtimeIfReg, 'A')} ${or(b.runtimeIfOp, '==')} ${or(b.rawOperand, '?')}`;
}

function colourText(b) {
  const v = (str(b.colorValue) || str(b.rawOperand) || '00').trim();
  return isIdentifier(v) ? v : `$${stripHashDollar(v).toUpperCase()}`;
}

function varLine(b, labels) {
  const a = b._varAddress;
  const addr = typeof a === 'number' && Number.isFinite(a) ? `$${(a & 0xFF).toString(16).toUpperCase().padStart(2, '0')}` : '?';
  let s = resolveProgramValueWithConst(or(b.varSize, '1'), 'dec', labels);
  s = typeof s === 'number' && Number.isFinite(s) ? Math.min(255, Math.max(1, Math.trunc(s))) : 1;
  return `; .VAR ${or(b.varName, '?')} @ ${addr}${s > 1 ? ` (${s}b)` : ''}`;
}

function constLine(b) {
  const base = b.base || 'hex';
  const v = parseNumberByBase(stripDollar(str(b.rawOperand).trim()), base);
  return `; .CONST ${or(b.constName, '?')} = ${v === null ? '?' : formatOperand('absolute', v, base)}`;
}

function byteLines(b, labels) {
  const items = str(b.rawOperand).split(',').map((s) => s.trim()).filter(Boolean);
  const values = parseByteMacro(b.rawOperand, b.base || 'dec', labels);
  const texts = values.map((v, i) => (Number.isFinite(v) ? byteText(v) : (items[i] ?? '?')));
  if (!texts.length) return '';
  return chunkBytes(texts, 8).map((p) => `${INDENT}.byte ${p.join(', ')}`).join('\n');
}

function wordLines(b) {
  const values = parseWordMacro(b.rawOperand, b.base || 'dec');
  const texts = values.map((v) => (Number.isFinite(v) ? toHex(Math.trunc(v) & 0xFFFF, 4) : '?'));
  if (!texts.length) return '';
  return chunkBytes(texts, 4).map((p) => `${INDENT}.word ${p.join(', ')}`).join('\n');
}

function fillLine(b, labels) {
  const p = parseFillMacro(b.rawOperand, b.base || 'dec', labels);
  if (!p || !Number.isFinite(p.count)) return `${INDENT}; FILL: invalid parameters`;
  // a value that depends on the byte index `i` is listed as written
  const value = Number.isFinite(p.value) ? byteText(p.value) : str(p.valueExpr).trim();
  return value ? `${INDENT}.fill ${Math.trunc(p.count)}, ${value}` : `${INDENT}; FILL: invalid parameters`;
}

function alignLine(b, address, labels) {
  const v = readAlignBoundary(b, labels);
  const boundary = typeof v === 'number' && Number.isFinite(v) ? Math.trunc(v) : 0;
  if (boundary <= 0) return '; .align invalid boundary';
  const rest = address % boundary;
  const fill = rest === 0 ? 0 : boundary - rest;
  return `; .align ${boundary} → ${formatAddress(address + fill)} (${fill} bytes)`;
}

function sidLine(b) {
  const name = q(or(b.sidFileName, '?'));
  const custom = str(b.sidCustomAddress).trim().replace(/^\$/, '');
  const customValue = custom !== '' ? parseAddressValue(custom) : null;
  const load = sidDataAddress(b) || 0;
  const own = Number(b.sidLoadAddress);
  const offset = customValue !== null && Number.isFinite(own) && str(b.sidLoadAddress) !== '' ? customValue - own : 0;
  const init = (Number(b.sidInitAddress) || 0) + offset;
  const play = (Number(b.sidPlayAddress) || 0) + offset;
  const n = Array.isArray(b.sidBytes) ? b.sidBytes.length : 0;
  if (n > 0 && load > 0) {
    return `; .sid ${name} @ ${formatAddress(load)}${offset !== 0 ? ' [relocated]' : ''}  init:${formatAddress(init)}  play:${formatAddress(play)}  (${n} bytes)`;
  }
  return `; .sid ${name} (${t('noFileLoaded')})`;
}

function includeLine(b) {
  const name = q(or(b.includeFileName, '?'));
  const addr = str(b.includeAddress);
  const note = addr ? ` @ $${f4(addr)}` : '';
  const n = Array.isArray(b.includedBlocks) ? b.includedBlocks.length : 0;
  if (!n) return `; .include ${name}${note} (${t('noBlocksLoaded')})`;
  return `; .include ${name}${note} — ${n} ${t('includeBlocksCount')}`;
}

function pushLines(regs, reverse) {
  const letters = or(regs, 'A').toUpperCase().split('');
  if (reverse) letters.reverse();
  const out = [];
  for (const ch of letters) {
    if (!reverse) {
      if (ch === 'A') out.push('PHA');
      else if (ch === 'X') out.push('TXA', 'PHA');
      else if (ch === 'Y') out.push('TYA', 'PHA');
    } else if (ch === 'A') out.push('PLA');
    else if (ch === 'X') out.push('PLA', 'TAX');
    else if (ch === 'Y') out.push('PLA', 'TAY');
  }
  return out.map((m) => INDENT + m).join('\n');
}

// ---------------------------------------------------------------- placed data

function sectionText(label, description, bytes, start, terminator) {
  const lines = [`${label}:`, description];
  chunkBytes(bytes, 16).forEach((piece, i) => {
    lines.push(`${INDENT}; ${formatAddress(start + 16 * i)}`, `${INDENT}.byte ${piece.map(byteText).join(', ')}`);
  });
  if (terminator) lines.push(`${INDENT}; ${formatAddress(start + bytes.length)}`, `${INDENT}.byte 00  ; null terminator`);
  return { label, lines };
}

// A loaded file keeps its byte list until it is loaded again, and a 64 KiB
// file is thousands of lines: its lines are made once per list and place.
const incbinTexts = new WeakMap();

function incbinSection(label, description, bytes, start) {
  if (!Array.isArray(bytes)) return sectionText(label, description, [], start);
  const known = incbinTexts.get(bytes);
  if (known && known.label === label && known.description === description && known.start === start && known.length === bytes.length) {
    return { label, lines: known.lines };
  }
  const made = sectionText(label, description, bytes, start);
  incbinTexts.set(bytes, { label, description, start, length: bytes.length, lines: made.lines });
  return made;
}

// Addresses are read with the label map, as the encoder and the PRG builder
// read them, so the appendix shows the data where the program puts it.
const addressOr = (text, labels) => parseAddressValue(text, labels) ?? 0xC000;
const numberOr = (text, labels, base, dflt) => resolveProgramNumericValue(str(text).trim() || dflt, labels, base) ?? Number(dflt);

function sectionOf(b, n, labels) {
  const label = (word) => str(b.macroLabel).trim() || `${word}_${String(n).padStart(2, '0')}`;
  return sectionBody(b, n, labels, label);
}

function sectionBody(b, n, labels, label) {
  const raw = str(b.rawOperand);
  const charset = b.textCharset || 'standard';
  if (b.isTextMacro) {
    const x = numberOr(b.textX, labels, 'dec', '0');
    const y = numberOr(b.textY, labels, 'dec', '0');
    const start = 0x0400 + 40 * y + x;
    const desc = `${INDENT}; .text ${q(raw)} -> ${t('memoryScreenTarget')} (${absentOr(b.textX, '0')}, ${absentOr(b.textY, '0')})`;
    return { word: 'text', address: start, ...sectionText(label('text'), desc, encodeTextMacro(b.rawOperand, charset), start) };
  }
  if (b.isStringMacro) {
    const start = addressOr(b.stringAddress, labels);
    const off = numberOr(b.charOffset, labels, 'hex', '0');
    const bytes = encodeTextMacro(b.rawOperand, charset).map((c) => c + off);
    return { word: 'string', address: start, ...sectionText(label('string'), `${INDENT}; .string ${q(raw)} -> ${formatAddress(start)}`, bytes, start) };
  }
  if (b.isDataMacro || b.isRawBytesMacro) {
    const word = b.isDataMacro ? 'data' : 'rawbytes';
    const start = addressOr(b.isDataMacro ? b.dataAddress : b.rawBytesAddress, labels);
    const bytes = parseByteMacro(b.rawOperand, b.base || 'dec', labels).filter(Number.isFinite);
    return { word, address: start, ...sectionText(label(word), `${INDENT}; .${word} ${raw} -> ${formatAddress(start)}`, bytes, start) };
  }
  if (b.isIncBinMacro) {
    const start = parseAddressValue(b.incBinAddress) ?? 0xC000;
    const name = q(str(b.incBinFileName) || str(b.incBinFile) || '?');
    const tag = `incbin_${String(n).padStart(2, '0')}`;
    return { address: start, ...incbinSection(tag, `${INDENT}; .incbin ${name} -> ${formatAddress(start)}`, b.incBinBytes, start) };
  }
  if (b.isRawTextMacro) {
    const start = addressOr(b.rawTextAddress, labels);
    return { word: 'rawtext', address: start, ...sectionText(label('rawtext'), `${INDENT}; .rawtext ${q(raw)} -> ${formatAddress(start)}`, offsetScreenCodes(b, labels), start) };
  }
  if (b.isPetsciiMacro) {
    const start = addressOr(b.petsciiAddress, labels);
    const bytes = encodePetsciiMacro(b.rawOperand, b.petsciiCharset || 'upper');
    const desc = `${INDENT}; .petscii ${q(raw)}${b.petsciiNullTerminated ? ', null' : ''} -> ${formatAddress(start)}`;
    return { word: 'petscii', address: start, ...sectionText(label('petscii'), desc, bytes, start, Boolean(b.petsciiNullTerminated)) };
  }
  return null;
}

// ---------------------------------------------------------------- one layout line

/**
 * The listing text of one layout line (null: no line). `n` is its 1-based
 * position; `ctx` carries the label map, the options, the region stack and
 * the placed-data sections collected so far.
 */
export function lineText(line, n, ctx) {
  const b = line.block;
  if (b.isBlankLine) return '';
  if (line.conditionallySkipped) return `; [IF skipped] ${b.mnemonic ?? ''}${str(b.operand) ? ` ${b.operand}` : ''}`;
  if (b._isMacroInvokeHeader) {
    return `; .${or(b.invokeSyntax, 'invoke')} ${or(b.invokeMacroName, '?')}${str(b.invokeArgs) ? `(${b.invokeArgs})` : ''}`;
  }
  if (b._isSavedAddress || b._isRestoreAddress) return null;
  if (b._macroSourceBlock) {
    let body;
    if (b.isLabel) body = `${str(b.labelName)}:`;
    else if (b.isAnonymousLabel) body = '-';
    else if (b.isComment) body = `; ${str(b.rawOperand)}`;
    else body = `${b.mnemonic ?? ''}${str(b.operand) ? ` ${b.operand}` : ''}`;
    return `${INDENT}${body}${warningSuffix(b, '  ')}`;
  }
  if (b._fromMacro) {
    if (b.isAnonymousLabel) return '-';
    if (b.isLabel) return `${str(b.labelName)}:`;
    if (b.isComment) return `; ${str(b.rawOperand)}`;
  }
  const section = (tag) => {
    const s = sectionOf(b, n, ctx.labels);
    ctx.sections.push({ address: s.address, lines: s.lines });
    return `; .${tag} ${s.label}`;
  };
  const addr = formatAddress(line.address);
  const text = kindOf(b)?.listing;
  if (text) return text(b, { line, n, ctx, addr, section });
  const operand = str(b.operand) ? ` ${getAsmDisplayOperand(b)}` : '';
  const undefinedName = undefinedNameError(b, ctx.labels);
  const warning = warningSuffix(b, ' ') || (undefinedName ? ` ; ${t('warningLabel')}: ${undefinedName}` : '');
  return `${INDENT}${b.mnemonic ?? ''}${operand}${warning}`;
}

const reg = (v) => or(v, 'X');

/**
 * An ORG as the listing shows it: where the program file puts what follows.
 * The build moves the program's first ORG behind the BASIC start line, or
 * off $0801 without one; the line then names that address, not the one typed.
 */
function orgLine(b, line) {
  const typed = parseAddressValue(b.orgAddress);
  if (typed !== null && typed !== line.address) return `* = ${formatAddress(line.address)}`;
  return `* = $${or(b.orgAddress, '0900').toUpperCase()}`;
}

/**
 * The listing text of each kind: (block, {line, n, ctx, addr, section}) -> the
 * text (null: no line), or null for a kind shown as its instruction line (a
 * blank line is an empty line, before anything else is asked).
 */
const KINDS = [
  // lines without code: labels, comments, regions, macro definitions, conditions, names and places
  ['isBlankLine', null],
  ['isLabel', (b, c) => `${str(b.labelName)}:  ; ${c.addr}`],
  ['isComment', (b) => `; ${str(b.rawOperand)}`],
  ['isAnonymousLabel', (b, c) => `-  ; ${c.addr}`],
  ['isRegionMacro', (b, c) => (c.ctx.showRegionComments ? `; region ${or(b.regionName, 'region')}` : null)],
  ['isEndRegionMacro', (b, c) => (c.ctx.showRegionComments ? `; endregion ${c.ctx.endRegionName}` : null)],
  ['isMacroDefStart', (b) => `; .MACRO ${or(b.macroName, '?')}${str(b.macroParams) ? `(${b.macroParams})` : ''}`],
  ['isMacroDefEnd', () => '; .ENDM'],
  ['isDefineMacro', (b) => `; .DEFINE ${or(b.defineSymbol, '?')}`],
  ['isIfMacro', (b) => `; .IF ${or(b.ifCondition, '?')}`],
  ['isElseMacro', () => '; .ELSE'],
  ['isEndIfMacro', () => '; .ENDIF'],
  ['isConstMacro', constLine],
  ['isVarMacro', (b, c) => varLine(b, c.ctx.labels)],
  ['isTableMacro', (b) => `${or(b.tableName, 'table')}:`],
  ['isOrgMacro', (b, c) => orgLine(b, c.line)],
  ['isIncludeMacro', (b) => includeLine(b)],
  // data
  ['isTextMacro', (b, c) => c.section('text')],
  ['isByteMacro', (b, c) => byteLines(b, c.ctx.labels)],
  ['isWordMacro', (b) => wordLines(b)],
  ['isFillMacro', (b, c) => fillLine(b, c.ctx.labels)],
  ['isAlignMacro', (b, c) => alignLine(b, c.line.address, c.ctx.labels)],
  ['isStringMacro', (b, c) => c.section('string')],
  ['isDataMacro', (b, c) => c.section('data')],
  ['isRawBytesMacro', (b, c) => c.section('rawbytes')],
  ['isRawTextMacro', (b, c) => c.section('rawtext')],
  ['isPetsciiMacro', (b, c) => c.section('petscii')],
  ['isIncBinMacro', (b, c) => {
    const n = Array.isArray(b.incBinBytes) ? b.incBinBytes.length : 0;
    if (!n) {
      const name = q(str(b.incBinFileName) || str(b.incBinFile) || '?');
      return `; .incbin ${name} @ ${formatAddress(parseAddressValue(b.incBinAddress) ?? 0xC000)} (${t('noFileLoaded')})`;
    }
    const tag = c.section('incbin').slice('; .incbin '.length);
    return `; .incbin ${tag} (${n} bytes)`;
  }],
  ['isSidMacro', (b) => sidLine(b)],
  // graphics
  ['isCharsetMacro', (b) => `; .charset ${or(b.charsetMode, 'lower')}`],
  ['isCharDefMacro', null],
  ['isBoxHitMacro', null],
  ['isWaitRasterMacro', (b) => `; .wait_raster $${or(b.rasterLine, 'FF').toUpperCase()}`],
  ['isSpriteColMacro', (b) => `; .sprite_col #${or(b.spriteNum, '0')} ${or(b.colType, 'sprite')}`],
  ['isMapCopyMacro', (b) => {
    let colour = '';
    if (b.mapCopyCombined) colour = `, auto, $${or(b.mapCopyColorDst, 'D800').toUpperCase()}`;
    else if (str(b.mapCopyColorSrc)) colour = `, $${str(b.mapCopyColorSrc).toUpperCase()}, $${or(b.mapCopyColorDst, 'D800').toUpperCase()}`;
    return `; .map_copy $${or(b.mapCopySrc, 'C000').toUpperCase()}, $${or(b.mapCopyDst, '0400').toUpperCase()}, ${or(b.mapCopySize, '1000')}${colour}`;
  }],
  ['isMapCopy16Macro', (b) => {
    const screen = or(b.map16ScreenDst, '0400').toUpperCase();
    const colourDst = or(b.map16ColorDst, 'D800').toUpperCase();
    let tail = '';
    if (screen !== '0400' || str(b.map16ColorSrc) || colourDst !== 'D800') {
      tail = `, $${screen}, $${str(b.map16ColorSrc) ? str(b.map16ColorSrc).toUpperCase() : 'auto'}, $${colourDst}`;
    }
    return `; .map_copy16x16 $${or(b.map16Src, '3000').toUpperCase()}, ${absentOr(b.map16Col, '12')}, ${absentOr(b.map16Row, '4')}${tail}`;
  }],
  ['isSpriteAnimMacro', (b) => `; .sprite_anim ${or(b.animSpriteNum, '0')}, $${or(b.animFrameListAddr, 'C100').toUpperCase()}, ${or(b.animFrameCount, '4')}, $${or(b.animFrameZP, 'FB').toUpperCase()}`],
  ['isScoreBcdMacro', (b) => `; .score_bcd $${or(b.scoreBcdAddr, 'C200').toUpperCase()}, ${or(b.scoreDigits, '4')}, ${or(b.scoreAddPoints, '100')}, $${or(b.scoreScreenAddr, '0400').toUpperCase()}`],
  ['isSpriteInitMacro', (b) => `; .sprite_init #${or(b.spriteNum, '0')} col=${or(b.spriteColor, '7')} page=$${f2(or(b.spriteDataPage, '21'))}${b.spriteMulticolor ? ' mc' : ''}`],
  ['isSpritePosMacro', (b) => `; .sprite_pos #${or(b.spriteNum, '0')} x=${or(b.spriteX, '152')} y=${or(b.spriteY, '100')}`],
  // devices and expansions
  ['isJoystickMacro', (b) => `; .joystick port=${or(b.joyPort, '2')} sprite=${or(b.joySpriteNum, '0')}`],
  ['isMouseMacro', (b) => `; .mouse port=${or(b.mousePort, '2')} sprite=${or(b.mouseSpriteNum, '0')} zp=$${or(b.mousePotXZP, 'FD').toUpperCase()}/$${or(b.mousePotYZP, 'FE').toUpperCase()}`],
  ['isTurboSetMacro', (b) => {
    const speed = parseInt(or(b.turboSpeed, '7'), 10);
    return `; .TURBO_SET speed=${Number.isNaN(speed) ? or(b.turboSpeed, '7') : speed} badline=${str(b.turboBadline) === '1' ? 'off' : 'on'}`;
  }],
  ['isSuperCpuDetectMacro', () => '; .SUPERCPU_DETECT'],
  ['isTurboEnableMacro', (b) => `; .TURBO_ENABLE ${or(b.turboEnableMode, 'on').toUpperCase()}`],
  ['isReuCheckMacro', () => '; .REU_CHECK'],
  ['isReuTransferMacro', (b) => {
    const op = b.mnemonic === 'REU_STASH' ? 'STASH' : b.mnemonic === 'REU_FETCH' ? 'FETCH' : 'SWAP';
    return `; .REU_${op} $${f4(or(b.reuC64Addr, 'C000'))} → REU${or(b.reuBank, '0')}:$${f4(or(b.reuExpAddr, '0000'))} len=$${f4(or(b.reuLength, '0100'))}`;
  }],
  ['isLoadFileMacro', (b) => {
    const addr = str(b.loadFileAddress).trim();
    const err = str(b.loadFileErrorLabel).trim();
    return `; .loadfile ${q(str(b.loadFileName).trim() || '?')} dev=${or(b.loadFileDevice, '8')}${addr ? ` addr=$${stripDollar(addr).toUpperCase()}` : ''}${err ? ` err=${err}` : ''}`;
  }],
  ['isExoDecrunchMacro', null],
  // loops, flow and registers
  ['isLoopMacro', (b) => `${INDENT}LD${reg(b.loopReg)} #${loopCountText(b)}\n${or(b.loopLabel, 'loop')}:`],
  ['isNextMacro', (b) => `${INDENT}DE${reg(b.nextReg)}\n${INDENT}BNE ${or(b.nextLabel, 'loop')}`],
  ['isForMacro', (b) => `${INDENT}LD${reg(b.loopReg)} #$00\n${or(b.loopLabel, 'loop')}:`],
  ['isEndfMacro', (b) => `${INDENT}IN${reg(b.nextReg)}\n${INDENT}CP${reg(b.nextReg)} #${forCountText(b.nextCount, b.base)}\n${INDENT}BNE ${or(b.nextLabel, 'loop')}`],
  ['isPushMacro', (b) => pushLines(b.pushRegs, false)],
  ['isPullMacro', (b) => pushLines(b.pullRegs, true)],
  ['isEndMacro', () => '; .end'],
  ['isRuntimeIfMacro', (b) => registerCondition('if', b)],
  ['isRuntimeElseMacro', () => '; .else'],
  ['isRuntimeEndIfMacro', () => '; .endif'],
  ['isRuntimeWhileMacro', (b) => registerCondition('while', b)],
  ['isRuntimeEndwMacro', () => '; .endw'],
  ['isRuntimeRepeatMacro', () => '; .repeat'],
  ['isRuntimeUntilMacro', (b) => registerCondition('until', b)],
  // memory, output and system
  ['isMemCpyMacro', (b, { ctx: { labels } }) => `; .memcpy src=$${memAddressDigits(b, 'memcpySrc', labels)}, dst=$${memAddressDigits(b, 'memcpyDst', labels)}, size=$${memSizeDigits(b, 'memcpySize', labels)}`],
  ['isMemSetMacro', (b, { ctx: { labels } }) => `; .memset addr=$${memAddressDigits(b, 'memsetDst', labels)}, value=${memSetValueText(b, labels)}, size=$${memSizeDigits(b, 'memsetSize', labels)}`],
  ['isPrintMacro', (b) => `; .print ${q(str(b.rawOperand))}${b.printCharset === 'lower' ? ', lower' : ''}`],
  ['isPrintCharMacro', (b) => `; .print_char ${or(b.rawOperand, '$41')}`],
  ['isPrintHexMacro', (b) => `; .print_hex ${(str(b.printReg) || str(b.rawOperand) || 'A').toUpperCase()}`],
  ['isClearScreenMacro', () => '; .clear_screen'],
  ['isWaitKeyMacro', () => '; .wait_key'],
  ['isDelayMacro', (b) => `; .delay ${orDefault(b.delayFrames, DELAY_FRAMES_DEFAULT)}`],
  ['isSetBorderMacro', (b) => `; .set_border ${colourText(b)}`],
  ['isSetBgMacro', (b) => `; .set_bg ${colourText(b)}`],
  ['isIrqSetupMacro', (b) => `; .irq_setup handler=${or(b.irqHandler, '?')}, raster=$${stripHashDollar(or(b.irqRaster, 'FA')).toUpperCase()}`],
  ['isRandMacro', (b) => `; .rand ${or(b.randSeed, '$FB')}`],
  // user macro invocations
  ['isMacroInvoke', null],
];

addKindColumn('listing', KINDS);

// ---------------------------------------------------------------- the whole listing

/** Appends the lines of `text` (one or more, split at line breaks) to `out`; returns how many. */
export function appendLines(out, text) {
  if (!text.includes('\n')) {
    out.push(text);
    return 1;
  }
  const lines = text.split('\n');
  for (const line of lines) out.push(line);
  return lines.length;
}

/**
 * Builds the listing of a layout. Returns its lines, the plain text (made
 * when first read) and the index (a Map from key to {firstLine, lastLine},
 * 0-based). It also keeps what `updateListing` needs to redo only the lines
 * of edited blocks.
 */
export function buildListing(layout, labels, options = {}) {
  return listingInSteps(layout, labels, options).step(Infinity);
}

/**
 * The listing `buildListing` gives, made a piece at a time: `step(count)`
 * lists the next `count` layout lines and returns the listing once every
 * line is listed, else null. The layout and its program must stay as they
 * are until the listing is returned.
 */
export function listingInSteps(layout, labels, { showRegionComments = true } = {}) {
  const ctx = { labels, showRegionComments, sections: [], endRegionName: 'region' };
  const lines = [];
  const regionNames = [];
  const count = layout.lines.length;
  // where each layout line's text starts in the listing, how many lines it has, and whether it placed data
  const spans = { first: new Int32Array(count), count: new Int32Array(count), placed: new Array(count).fill(null) };
  let next = 0;
  const listLines = (end) => {
    for (let i = next; i < end; i++) {
      const line = layout.lines[i];
      const b = line.block;
      // the matching REGION of an ENDREGION is the nearest one still open
      if (b.isRegionMacro) regionNames.push(or(b.regionName, 'region'));
      else if (b.isEndRegionMacro) ctx.endRegionName = regionNames.length ? regionNames.pop() : 'region';
      const placed = ctx.sections.length;
      const text = lineText(line, i + 1, ctx);
      spans.first[i] = lines.length;
      if (ctx.sections.length > placed) spans.placed[i] = ctx.sections[placed];
      if (text !== null && text !== undefined) spans.count[i] = appendLines(lines, text);
    }
    next = end;
  };
  return {
    step(most) {
      // the lines read the CONST values the label map carries: the table of the layout's inputs, one index for every step
      listLines(Math.min(count, next + most));
      if (next < count) return null;
      appendSections(lines, ctx.sections);
      return listingOf(lines, null, {
        layout, labels, showRegionComments, spans, consts: constValues(layout.inputs?.consts ?? null), placed: ctx.sections.length > 0,
      });
    },
  };
}

/** The appendix of the data placed at fixed addresses, by address and then in program order. */
export function appendSections(lines, sections) {
  if (!sections.length) return;
  let sorted = sections;
  for (let i = 1; i < sections.length && sorted === sections; i++) {
    if (sections[i].address < sections[i - 1].address) {
      sorted = sections.map((s, order) => ({ s, order })).sort((a, b) => a.s.address - b.s.address || a.order - b.order).map(({ s }) => s);
    }
  }
  lines.push('', `; ${t('remoteMemoryData')}`, '');
  // a section of a loaded file is thousands of lines: pushed one by one, not spread into a call
  for (const s of sorted) for (const line of s.lines) lines.push(line);
}

/** The index of a listing from where each layout line's text stands. */
function rangesOf(layout, spans) {
  const ranges = new Map();
  layout.lines.forEach((line, i) => {
    const n = spans.count[i];
    if (!n) return;
    const key = listingKeyOf(line.block);
    if (key === null) return;
    const first = spans.first[i];
    const known = ranges.get(key);
    if (known) known.lastLine = first + n - 1;
    else ranges.set(key, { firstLine: first, lastLine: first + n - 1 });
  });
  return ranges;
}

/** The listing lines of the layout lines of `key`, as `rangesOf` finds them, or null. */
function rangeScan(layout, spans, key) {
  let range = null;
  const all = layout.lines;
  for (let i = 0; i < all.length; i++) {
    const n = spans.count[i];
    if (!n || listingKeyOf(all[i].block) !== key) continue;
    if (range) range.lastLine = spans.first[i] + n - 1;
    else range = { firstLine: spans.first[i], lastLine: spans.first[i] + n - 1 };
  }
  return range;
}

/**
 * A listing: its lines, the plain text and the index, both made when first
 * read (`rangeOf` finds one key's lines without indexing them all: a render
 * needs only the selected block's, and keeps what it found), and what
 * `updateListing` starts from. `ranges` is an index already made for the
 * same lines, or null; `found` the keys' lines already found for them.
 * `source`, when given, makes the lines when they are read (`lineAt`) and
 * all of them when the whole list is asked for (`lines`, `fillIn`).
 */
export function listingOf(lines, ranges, made, found = new Map(), source = null) {
  let plainText = null;
  let index = ranges;
  let all = lines;
  const rangeOf = (key) => {
    if (index) return index.get(key) ?? null;
    if (!found.has(key)) {
      // a few keys are asked for (the selected block's): the rest are not held
      if (found.size >= 16) found.clear();
      found.set(key, rangeScan(made.layout, made.spans, key));
    }
    return found.get(key);
  };
  const listing = {
    get lines() {
      if (!all) {
        all = source.all();
        // what the lines were made from (the listing and layout before) is let go
        source = null;
      }
      return all;
    },
    /** How many lines the listing has. */
    get lineCount() {
      return all ? all.length : source.count;
    },
    /** Line `k` (0-based), made now if it was not. */
    lineAt: (k) => (all ? all[k] : source.at(k)),
    /** Whether every line is made. */
    get filledIn() {
      return all !== null;
    },
    /** Makes every line not made yet. */
    fillIn() {
      return listing.lines;
    },
    get ranges() {
      index ??= rangesOf(made.layout, made.spans);
      return index;
    },
    /** The index if it was made, else null. */
    get madeRanges() {
      return index;
    },
    /** The lines of the keys found without the index (key -> range or null), for a listing of the same lines. */
    found,
    rangeOf,
    get plainText() {
      plainText ??= listing.lines.join('\n');
      return plainText;
    },
    made: { ...made, language: globalThis.currentLanguage },
  };
  return listing;
}

/** The CONST values the lines read from `consts` (the table of the layout's inputs): name in lower case -> the value of the first readable CONST of that name. */
export function constValues(consts) {
  const values = new Map();
  for (const name of getProgramConstNames(consts)) {
    const key = name.toLowerCase();
    if (values.has(key)) continue;
    const v = resolveProgramConstValue(name, consts);
    if (v !== null) values.set(key, v);
  }
  return values;
}

/** The listing of an empty program: its origin and the placeholder line. */
export function emptyListingText(originText) {
  return `*= ${originText}\n; ${t('theC64AssemblySourceWillAppearHere')}`;
}

export const isInstructionBlock = (b) => Boolean(opcodeMap[b?.mnemonic] && b?.addressingMode);
