// Writing blocks as assembly text in the product's own dialect. Every value is
// written in a form the reader takes back to the same kind, mode, value and
// meaning: widths are forced with digits where the mode needs them, numbers
// whose bare digits the reader would take in another base are written as $hex,
// and a name is never written as a number.

import { doc } from '../model/state.js';
import { getAsmDisplayOperand } from '../asm/block-factory.js';
import { decorateOperand } from '../asm/import-instruction.js';
import { buildOperandPreview, parseWordMacro, parseFillMacro } from '../asm/operands.js';
import { parseNumberByBase, isIdentifier } from '../asm/numbers.js';
import { evaluateExpression } from '../asm/expression.js';
import { parseMacroAddress, parseMacroCountOrSize, resolveProgramValueWithConst, parseAddressValue } from '../asm/readers.js';
import { documentConsts } from '../model/document-consts.js';
import { addKindColumn, kindOf } from '../asm/kinds.js';
import { quoteAsmText } from './quoting.js';

const HEX_ONLY = /^[0-9a-fA-F]+$/;
const NAME_START = /^[A-Za-z_]/;
const str = (v) => (v === undefined || v === null ? '' : String(v));
const field = (v, dflt) => (str(v).trim() === '' ? dflt : str(v).trim());
const up = (v) => str(v).toUpperCase();
const dropDollar = (s) => str(s).replace(/^\$/, '');
const hex = (v, width) => Math.trunc(v).toString(16).toUpperCase().padStart(width, '0');

/** Names a program defines, so that a name made of hex digits is written as the name. */
export function _expertDefinedNames(blocks) {
  const names = new Set();
  const scan = (list) => {
    for (const b of list || []) {
      if (!b || typeof b !== 'object') continue;
      for (const k of ['labelName', 'constName', 'varName', 'loopLabel', 'tableName', 'macroLabel']) {
        if (typeof b[k] === 'string' && b[k] !== '') names.add(b[k]);
      }
      if (b.isIncludeMacro && Array.isArray(b.includedBlocks)) scan(b.includedBlocks);
    }
  };
  scan(blocks);
  return names;
}

function isDefinedName(name, context) {
  const names = context?.names || _expertDefinedNames(doc.program);
  return names.has(name);
}

/** An address field: a name as it stands, else "$" and four hex digits of the value the encoder reads. */
function address(value, dflt) {
  const s = field(value, dflt);
  // the encoder takes up to four hex digits as a number even when they spell a word
  const v = parseAddressValue(s);
  if (v !== null && v >= 0 && v <= 0xFFFF) return `$${hex(v, 4)}`;
  if (NAME_START.test(s)) return s;
  return `$${up(dropDollar(s))}`;
}

/** A one-byte field written as $HH (names as they stand). */
function byteField(value, dflt) {
  const s = field(value, dflt).replace(/^#/, '');
  if (isIdentifier(s) && !HEX_ONLY.test(s)) return s;
  return `$${up(dropDollar(s)).padStart(2, '0')}`;
}

// ---------------------------------------------------------------- instruction operands

/** The literal value of an operand in the block's base, or null for a name or an expression. */
function literalOf(raw, base, context) {
  if (isIdentifier(raw) && isDefinedName(raw, context)) return null;
  const v = parseNumberByBase(raw, base);
  return v === null || !Number.isFinite(v) ? null : v;
}

const INDEX = { zeroPageX: ',X', zeroPageY: ',Y', absoluteX: ',X', absoluteY: ',Y' };

/** The value of an expression of numbers alone (no name, no "*") from 0 to $FFFF, else null. */
function numbersOnlyValue(raw) {
  if (/[A-Za-z_*]/.test(raw.replace(/\$[0-9a-fA-F]+/g, '0'))) return null;
  const v = evaluateExpression(raw, () => undefined);
  return Number.isInteger(v) && v >= 0 && v <= 0xFFFF ? v : null;
}

/**
 * An operand the check refuses (a macro placeholder, an expression) in the
 * form of its mode, so that it reads back in that mode; null for the zero-page
 * modes, which the text writes as a value.
 */
function decoratedText(mode, raw) {
  return /^zeroPage/.test(mode) ? null : decorateOperand(mode, raw);
}

function instructionOperand(block, context) {
  const mode = block.addressingMode || 'implied';
  if (mode === 'implied') return '';
  let raw = str(block.rawOperand).trim();
  if (mode === 'immediate') raw = raw.replace(/^#/, '').trim();
  const base = block.base || 'hex';
  if (raw === '') return getAsmDisplayOperand(block);
  if (buildOperandPreview(mode, raw, base).error) {
    // a value that does not fit its mode keeps the mode, so that it reads back with the same error
    const n = parseNumberByBase(raw, base);
    if (n === null || n < 0) return decoratedText(mode, raw) ?? getAsmDisplayOperand(block);
    const h = `$${hex(n, 2)}`;
    switch (mode) {
      case 'immediate': return `#${h}`;
      case 'zeroPage': case 'zeroPageX': case 'zeroPageY': return `@b ${h}${INDEX[mode] || ''}`;
      case 'indirect': return `(${h})`;
      case 'indirectX': return `(${h},X)`;
      case 'indirectY': return `(${h}),Y`;
      case 'relative': return base === 'dec' ? String(n) : h;
      default: return `$${hex(n, 3)}${INDEX[mode] || ''}`;
    }
  }
  const v = literalOf(raw, base, context);
  const name = raw.replace(/^\./, '');
  switch (mode) {
    case 'immediate':
      if (v === null || v < 0) return `#${raw}`;
      return base === 'bin' ? `#%${v.toString(2).padStart(8, '0')}` : base === 'dec' ? `#${v}` : `#$${hex(v, 2)}`;
    case 'zeroPage': case 'zeroPageX': case 'zeroPageY':
      // a bare name reads back absolute: "@b" keeps the zero-page form
      return `${v === null ? `@b ${name}` : `$${hex(v, 2)}`}${INDEX[mode] || ''}`;
    case 'absolute': case 'absoluteX': case 'absoluteY': {
      // an address of numbers alone is written as its value: the reader gives such an expression the width of its value
      const w = v === null ? numbersOnlyValue(raw) : v;
      return `${w === null ? name : `$${hex(w, 4)}`}${INDEX[mode] || ''}`;
    }
    case 'indirect': return `(${v === null ? name : `$${hex(v, 4)}`})`;
    case 'indirectX': return `(${v === null ? name : `$${hex(v, 2)}`},X)`;
    case 'indirectY': return `(${v === null ? name : `$${hex(v, 2)}`}),Y`;
    case 'relative':
      if (v === null) return raw;
      return base === 'dec' ? String(v) : v < 0 ? String(v) : `$${hex(v, 2)}`;
    default: return getAsmDisplayOperand(block);
  }
}

// ---------------------------------------------------------------- lists

const pieces = (raw) => str(raw).split(',').map((p) => p.trim());

/** Hex list rule: hex and decimal digits get "$", everything else stays. */
function hexList(raw) {
  const list = str(raw).trim() === '' ? ['0'] : pieces(raw);
  return list.map((p) => (p === '' || p.startsWith('$') || !HEX_ONLY.test(p) ? p : `$${up(p)}`)).join(', ');
}

/** DATA, RAWBYTES and CHARDEF lists, which the reader always takes as hex. */
function dataList(raw, base) {
  if (base === 'hex' || !base) return hexList(raw);
  return pieces(raw).map((p) => {
    if (p === '' || p.startsWith('$') || /^[<>]/.test(p) || isIdentifier(p)) return p;
    const v = parseNumberByBase(p, base);
    return v === null ? p : `$${hex(v, 2)}`;
  }).join(', ');
}

function lines(keyword, values, perLine) {
  if (values.length === 0) return '';
  const out = [];
  for (let i = 0; i < values.length; i += perLine) out.push(`${keyword} ${values.slice(i, i + perLine).join(', ')}`);
  return out.join('\n');
}

function byteLines(block) {
  const base = block.base || 'dec';
  const list = pieces(block.rawOperand).filter((p) => p !== '');
  if (/^[<>]|,[<>]/.test(str(block.rawOperand).replace(/\s+/g, ''))) {
    // low/high references: the reader takes the list as decimal, so only other numbers need "$"
    return lines('.byte', list.map((p) => {
      if (base === 'dec' || /^[<>$%]/.test(p)) return p;
      const v = parseNumberByBase(p, base);
      return v === null ? p : `$${hex(v, 2)}`;
    }), 8);
  }
  return lines('.byte', list.map((p) => {
    // numbers and CONST names become their values; a label or an expression stays as written
    const v = resolveProgramValueWithConst(p, base, documentConsts);
    if (v === null || !Number.isFinite(v) || v < 0) return p;
    return `$${hex(v, 2)}`;
  }), 8);
}

function wordLines(block) {
  const list = pieces(block.rawOperand).filter((p) => p !== '');
  return lines('.word', list.map((p) => {
    const v = parseWordMacro(p, block.base || 'dec')[0];
    return Number.isFinite(v) ? `$${hex(v & 0xFFFF, 4)}` : p;
  }), 4);
}

/**
 * FILL reads its count and value as expressions first, so bare digits are
 * decimal in every base: numbers are written as the decimal value the
 * encoder reads, names and expressions as they stand.
 */
function fillText(block) {
  const raw = field(block.rawOperand, '0');
  const parsed = parseFillMacro(raw, block.base || 'dec', documentConsts);
  if (!parsed) return raw;
  const piece = (text, value) => {
    const literal = /^(\$[0-9a-fA-F]+|0[xX][0-9a-fA-F]+|%[01]+|[0-9a-fA-F]+)$/.test(text) && !isDefinedName(text);
    return literal && Number.isFinite(value) && value >= 0 ? String(Math.trunc(value)) : text;
  };
  return `${piece(parsed.countExpr, parsed.count)}, ${piece(parsed.valueExpr, parsed.value)}`;
}

function alignText(block) {
  const raw = field(block.rawOperand, '64');
  const base = block.base || 'hex';
  if (/^[$%]/.test(raw) || /^0[xX]/.test(raw)) return raw;
  const v = parseNumberByBase(raw, base);
  // digits that are no binary number stay unreadable, so the block keeps its error
  if (v === null) return base === 'bin' && /^\d+$/.test(raw) ? `%${raw}` : raw;
  return base === 'dec' ? String(v) : `$${hex(v, 1)}`;
}

function constText(block) {
  const raw = block.rawOperand !== undefined && block.rawOperand !== null ? block.rawOperand : block.constValue ?? 0;
  const text = str(raw).trim();
  const base = block.base || 'hex';
  const value = parseNumberByBase(base === 'hex' ? dropDollar(text) : text, base);
  if (value === null) return text === '' ? '0' : text;
  if (base === 'dec' && /^\d+$/.test(text)) return text;
  if (base === 'hex' && HEX_ONLY.test(dropDollar(text))) return `$${up(dropDollar(text))}`;
  return `$${hex(value, 1)}`;
}

/** A run-time condition value that the reader's value rule takes in the block's base. */
function conditionValue(block) {
  const raw = field(block.rawOperand, '#$00');
  const base = block.base || 'hex';
  const hash = raw.startsWith('#') ? '#' : '';
  const body = raw.slice(hash.length).trim();
  if (/^\d+$/.test(body) && base !== 'dec') return `${hash}${base === 'bin' ? '%' : '$'}${body}`;
  return raw;
}

const condition = (word, block) => {
  const op = field(block.runtimeIfOp, '==');
  return `.${word} ${up(field(block.runtimeIfReg, 'A'))} ${op === '=' ? '==' : op} ${conditionValue(block)}`;
};

// ---------------------------------------------------------------- memory macros

function memAddress(value, base) {
  const s = str(value).trim();
  if (s === '') return '0';
  const v = parseMacroAddress(s, documentConsts, base);
  if (v !== null && Number.isFinite(v)) return `$${hex(v & 0xFFFF, 4)}`;
  return NAME_START.test(s) ? s : `$${up(dropDollar(s))}`;
}

function memSize(value, base, dflt) {
  const s = field(value, dflt);
  const v = parseMacroCountOrSize(s, documentConsts, base);
  return v !== null && Number.isFinite(v) && v >= 0 ? `$${hex(v, 1)}` : s;
}

function memValue(value, base) {
  const s = field(value, '$20').replace(/^#/, '');
  const v = parseMacroCountOrSize(s, documentConsts, base);
  return v !== null && Number.isFinite(v) ? `$${hex(v & 0xFF, 2)}` : s;
}

// ---------------------------------------------------------------- per kind

function offsetTail(block) {
  const o = str(block.charOffset).trim();
  // a CONST name stands as written
  if (isIdentifier(o) && !HEX_ONLY.test(o) && o.toLowerCase() !== 'lower') return `, ${o}`;
  if (!/^[0-9a-fA-F]{1,2}$/.test(o) || parseInt(o, 16) === 0) return '';
  return `, ${up(o).padStart(2, '0')}`;
}
const lowerTail = (charset) => (charset === 'lower' ? ', lower' : '');
const labelTail = (block) => (str(block.macroLabel).trim() ? ` :${str(block.macroLabel).trim()}` : '');
const args = (text) => (str(text).trim() ? `(${str(text).trim()})` : '');

function includeName(block) {
  const file = str(block.includeFile);
  if (/\.(inc|asm|s|a65)$/i.test(file)) return file.split(/[\\/]/).pop();
  return field(block.includeFileName, 'library.json');
}

function colour(block) {
  const v = field(block.colorValue, '') || field(block.rawOperand, '00');
  return isIdentifier(v) && !HEX_ONLY.test(v) ? v : `$${up(v.replace(/^#?\$?/, '')).padStart(2, '0')}`;
}

function map16Tail(b) {
  const screen = up(field(b.map16ScreenDst, '0400'));
  const colourSrc = up(str(b.map16ColorSrc).trim());
  const colourDst = up(field(b.map16ColorDst, 'D800'));
  if (screen === '0400' && colourSrc === '' && colourDst === 'D800') return '';
  if (colourSrc === '' && colourDst === 'D800') return `, $${screen}`;
  const src = parseInt(field(b.map16Src, '3000'), 16);
  const csrc = colourSrc || hex(((Number.isFinite(src) ? src : 0x3000) + 0x100) & 0xFFFF, 4);
  return `, $${screen}, $${csrc}, $${colourDst}`;
}

function mapCopyTail(b) {
  if (b.mapCopyCombined === true || b.mapCopyCombined === 'true') return `, auto, $${up(field(b.mapCopyColorDst, 'D800'))}`;
  if (str(b.mapCopyColorSrc).trim()) return `, $${up(dropDollar(b.mapCopyColorSrc))}, $${up(field(b.mapCopyColorDst, 'D800'))}`;
  return '';
}

function origin(b) {
  const s = field(b.orgAddress, '0801');
  const v = parseAddressValue(s);
  if (v !== null && v >= 0 && v <= 0xFFFF) return `* = $${hex(v, 4)}`;
  // out of range: written so that it reads back with the same error
  if (v !== null && v <= 99999) return `* = ${v}`;
  return `* = $${up(dropDollar(s))}`;
}

// Each kind's line, the kinds' `textLine` column: (block) -> its text.
const WRITERS = [
  ['isBlankLine', () => ''],
  ['isOrgMacro', origin],
  ['isLabel', (b) => `${field(b.labelName, 'start')}:`],
  ['isAnonymousLabel', () => '-'],
  // a comment holding line breaks stays comment lines, so no part of it can be read as code
  ['isComment', (b) => (str(b.validationError) !== '' ? str(b.rawOperand) : str(b.rawOperand).split(/\r\n|\r|\n/).map((l) => `; ${l}`).join('\n'))],
  ['isTextMacro', (b) => {
    const lower = b.textCharset === 'lower';
    return `.text ${field(b.textX, '0')}, ${field(b.textY, '0')}, ${quoteAsmText(b.rawOperand)}${lower ? ', lower' : offsetTail(b)}`;
  }],
  ['isStringMacro', (b) => `.string ${address(b.stringAddress, 'C000')}, ${quoteAsmText(b.rawOperand)}${offsetTail(b)}${lowerTail(b.textCharset)}${labelTail(b)}`],
  ['isRawTextMacro', (b) => `.rawtext ${address(b.rawTextAddress, 'C000')}, ${quoteAsmText(b.rawOperand)}${offsetTail(b)}${lowerTail(b.textCharset)}${labelTail(b)}`],
  ['isDataMacro', (b) => `.data ${address(b.dataAddress, 'C000')}, ${dataList(b.rawOperand, b.base)}${labelTail(b)}`],
  ['isRawBytesMacro', (b) => `.rawbytes ${address(b.rawBytesAddress, 'C000')}, ${dataList(b.rawOperand, b.base)}${labelTail(b)}`],
  ['isByteMacro', byteLines],
  ['isWordMacro', wordLines],
  ['isFillMacro', (b) => `.fill ${fillText(b)}`],
  ['isAlignMacro', (b) => `.align ${alignText(b)}`],
  ['isIncBinMacro', (b) => {
    const a = parseAddressValue(str(b.incBinAddress).trim());
    const tail = str(b.incBinAddress).trim() === '' || a === 0xC000 ? '' : a !== null && a <= 0xFFFF ? `, $${hex(a, 4)}` : `, $${up(dropDollar(b.incBinAddress))}`;
    return `.incbin ${quoteAsmText(field(b.incBinFileName, 'data.bin'))}${tail}`;
  }],
  ['isPetsciiMacro', (b) => `.petscii ${address(b.petsciiAddress, 'C000')}, ${quoteAsmText(str(b.rawOperand) === '' ? 'HELLO' : b.rawOperand)}${lowerTail(b.petsciiCharset)}${b.petsciiNullTerminated === true || b.petsciiNullTerminated === 'true' ? ', null' : ''}${labelTail(b)}`],
  ['isCharsetMacro', (b) => `.charset ${field(b.charsetMode, 'lower')}`],
  ['isCharDefMacro', (b) => `.chardef ${address(b.charDefBase, '$3800')}, ${field(b.charDefIndex, '0')}, ${dataList(b.rawOperand, b.base)}`],
  ['isBoxHitMacro', (b) => `.box_hit ${byteField(b.boxHitBox1ZP, '$FB')}, ${byteField(b.boxHitBox2ZP, '$F7')}`],
  ['isTableMacro', (b) => {
    const name = field(b.tableName, 'table1');
    const a = str(b.tableAddress).trim();
    if (a === '') return `.table ${name}`;
    const v = parseAddressValue(a);
    return `.table ${name} $${v !== null && v <= 0xFFFF ? hex(v, 4) : up(dropDollar(a))}`;
  }],
  ['isLoadFileMacro', (b) => {
    const a = str(b.loadFileAddress).trim();
    const err = str(b.loadFileErrorLabel).trim();
    return `.loadfile ${quoteAsmText(field(b.loadFileName, 'DATA'))}, ${field(b.loadFileDevice, '8')}${a ? `, $${up(dropDollar(a))}` : ''}${err ? `, ${err}` : ''}`;
  }],
  ['isExoDecrunchMacro', (b) => `.exodecrunch depacker=$${up(dropDollar(field(b.exoDepackerAddr, 'B000')))}`],
  ['isSidMacro', (b) => {
    const a = str(b.sidCustomAddress).trim();
    const v = a === '' ? null : parseAddressValue(a);
    const tail = a === '' ? '' : v !== null && v <= 0xFFFF ? `, $${hex(v, 4)}` : `, $${up(dropDollar(a))}`;
    return `.sid ${quoteAsmText(field(b.sidFileName, 'music.sid'))}${tail}`;
  }],
  ['isIncludeMacro', (b) => {
    const a = str(b.includeAddress).trim();
    return `.include ${quoteAsmText(includeName(b))}${a ? `, $${up(dropDollar(a))}` : ''}`;
  }],
  ['isLoopMacro', (b) => `.loop ${field(b.loopReg, 'X')}, ${loopCount(b)}, ${field(b.loopLabel, 'loop1')}`],
  ['isNextMacro', (b) => `.next ${field(b.nextLabel, 'loop1')}`],
  ['isForMacro', (b) => `.for ${field(b.loopReg, 'X')}, ${loopCount(b)}, ${field(b.loopLabel, 'loop1')}`],
  ['isEndfMacro', (b) => `.endf ${field(b.nextLabel, 'loop1')}`],
  ['isPushMacro', (b) => `.push ${field(b.pushRegs, 'A')}`],
  ['isPullMacro', (b) => `.pull ${field(b.pullRegs, 'A')}`],
  ['isEndMacro', () => '.end'],
  ['isConstMacro', (b) => `.const ${field(b.constName, 'MY_CONST')} = ${constText(b)}`],
  ['isVarMacro', (b) => {
    const size = str(b.varSize).trim();
    return `.var ${field(b.varName, 'my_var')}${size !== '' && size !== '1' ? `, ${size}` : ''}`;
  }],
  ['isRuntimeIfMacro', (b) => condition('if', b)],
  ['isRuntimeElseMacro', () => '.else'],
  ['isRuntimeEndIfMacro', () => '.endif'],
  ['isRuntimeWhileMacro', (b) => condition('while', b)],
  ['isRuntimeEndwMacro', () => '.endw'],
  ['isRuntimeRepeatMacro', () => '.repeat'],
  ['isRuntimeUntilMacro', (b) => condition('until', b)],
  ['isMemCpyMacro', (b) => {
    const base = b.base || 'hex';
    return `.memcpy src=${memAddress(field(b.memcpySrc, 'C000'), base)}, dst=${memAddress(field(b.memcpyDst, '0400'), base)}, size=${memSize(b.memcpySize, base, '$0100')}`;
  }],
  ['isMemSetMacro', (b) => {
    const base = b.base || 'hex';
    return `.memset addr=${memAddress(field(b.memsetDst, '0400'), base)}, value=${memValue(b.memsetValue, base)}, size=${memSize(b.memsetSize, base, '$3E8')}`;
  }],
  ['isPrintMacro', (b) => `.print ${quoteAsmText(b.rawOperand)}${lowerTail(b.printCharset)}`],
  ['isPrintCharMacro', (b) => `.print_char ${field(b.rawOperand, '$41')}`],
  ['isPrintHexMacro', (b) => `.print_hex ${up(field(b.printReg, '') || field(b.rawOperand, 'A'))}`],
  ['isClearScreenMacro', () => '.clear_screen'],
  ['isWaitKeyMacro', () => '.wait_key'],
  ['isDelayMacro', (b) => `.delay ${field(b.delayFrames, '1')}`],
  ['isSetBorderMacro', (b) => `.set_border ${colour(b)}`],
  ['isSetBgMacro', (b) => `.set_bg ${colour(b)}`],
  ['isIrqSetupMacro', (b) => `.irq_setup handler=${field(b.irqHandler, 'my_irq')}, raster=${byteField(b.irqRaster, 'FA')}`],
  ['isRandMacro', (b) => `.rand ${field(b.randSeed, '$FB')}`],
  ['isDefineMacro', (b) => `.define ${field(b.rawOperand, '') || field(b.defineSymbol, 'SYMBOL')}`],
  ['isIfMacro', (b) => `.if ${field(b.rawOperand, '') || field(b.ifCondition, 'SYMBOL')}`],
  ['isElseMacro', () => '.else'],
  ['isEndIfMacro', () => '.endif'],
  ['isRegionMacro', (b) => `.region ${field(b.regionName, 'region')}`],
  ['isEndRegionMacro', () => '.endregion'],
  ['isMacroDefStart', (b) => `.macro ${field(b.macroName, '') || field(b.rawOperand, 'myMacro')}${args(b.macroParams)}`],
  ['isMacroDefEnd', () => '.endm'],
  ['isMacroInvoke', (b) => {
    const name = field(b.invokeMacroName, 'myMacro');
    if (b.invokeSyntax === ':') return `:${name}${args(b.invokeArgs)}`;
    return `.${b.invokeSyntax === 'call' ? 'call' : 'invoke'} ${name}${args(b.invokeArgs)}`;
  }],
  ['isSpriteInitMacro', (b) => `.sprite_init ${field(b.spriteNum, '0')}, ${field(b.spriteColor, '7')}, ${byteField(b.spriteDataPage, '21')}${b.spriteMulticolor === true || b.spriteMulticolor === 'true' ? ', multicolor' : ''}`],
  ['isSpritePosMacro', (b) => `.sprite_pos ${field(b.spriteNum, '0')}, ${field(b.spriteX, '152')}, ${field(b.spriteY, '100')}`],
  ['isWaitRasterMacro', (b) => `.wait_raster ${byteField(b.rasterLine, 'FF')}`],
  ['isTurboSetMacro', (b) => `.turbo_set ${field(b.turboSpeed, '7')},${field(b.turboBadline, '0')}`],
  ['isSuperCpuDetectMacro', () => '.supercpu_detect'],
  ['isTurboEnableMacro', (b) => `.turbo_enable ${field(b.turboEnableMode, 'on')}`],
  ['isJoystickMacro', (b) => `.joystick ${field(b.joyPort, '2')}, ${field(b.joySpriteNum, '0')}`],
  ['isMouseMacro', (b) => `.mouse ${field(b.mousePort, '2')}, ${field(b.mouseSpriteNum, '0')}, ${up(dropDollar(field(b.mousePotXZP, 'FD')))}, ${up(dropDollar(field(b.mousePotYZP, 'FE')))}`],
  ['isSpriteColMacro', (b) => `.sprite_col ${field(b.spriteNum, '0')}, ${field(b.colType, 'background')}`],
  ['isMapCopyMacro', (b) => `.map_copy $${up(dropDollar(field(b.mapCopySrc, 'C000')))}, $${up(dropDollar(field(b.mapCopyDst, '0400')))}, ${field(b.mapCopySize, '1000')}${mapCopyTail(b)}`],
  ['isMapCopy16Macro', (b) => `.map_copy16x16 $${up(dropDollar(field(b.map16Src, '3000')))}, ${field(b.map16Col, '12')}, ${field(b.map16Row, '4')}${map16Tail(b)}`],
  ['isSpriteAnimMacro', (b) => `.sprite_anim ${field(b.animSpriteNum, '0')}, $${up(dropDollar(field(b.animFrameListAddr, 'C100')))}, ${field(b.animFrameCount, '4')}, $${up(dropDollar(field(b.animFrameZP, 'FB')))}`],
  ['isScoreBcdMacro', (b) => `.score_bcd $${up(dropDollar(field(b.scoreBcdAddr, 'C200')))}, ${field(b.scoreDigits, '4')}, ${field(b.scoreAddPoints, '100')}, $${up(dropDollar(field(b.scoreScreenAddr, '0400')))}`],
  ['isReuCheckMacro', () => '.reu_check'],
  ['isReuTransferMacro', (b) => `.${str(b.mnemonic).toLowerCase()} $${up(field(b.reuC64Addr, 'C000'))}, $${up(field(b.reuExpAddr, '0000'))}, ${field(b.reuBank, '0')}, $${up(field(b.reuLength, '0100'))}`],
];

addKindColumn('textLine', WRITERS);

function loopCount(b) {
  const s = field(b.loopCount, '0A');
  const v = parseNumberByBase(s, b.base || 'hex');
  return v === null || v < 0 ? `$${up(dropDollar(s))}` : `$${hex(v, 2)}`;
}

/**
 * The text of one block without its inline comment: one line, or several
 * joined by line feeds for BYTE and WORD blocks. `context.names` (from
 * `_expertDefinedNames`) tells which words are names; without it the current
 * program's names are used.
 */
export function _blockToExpertLine(block, context) {
  if (!block || typeof block !== 'object') return '';
  const kind = kindOf(block);
  if (kind) return kind.textLine(block);
  const mnemonic = field(block.mnemonic, 'NOP');
  const operand = instructionOperand(block, context);
  return `    ${mnemonic}${operand ? ` ${operand}` : ''}`.trimEnd();
}

/** The block's text with its inline comment appended. */
export function _blockToExpertSourceLine(block, context) {
  const line = _blockToExpertLine(block, context);
  const note = str(block?.inlineComment).replace(/[\r\n]+/g, ' ').trim();
  if (!note) return line;
  return line === '' ? `; ${note}` : `${line} ; ${note}`;
}

/** The whole text of a block program, one source line (or BYTE/WORD run) per block. */
export function _expertProgramText(blocks) {
  const list = Array.isArray(blocks) ? blocks : [];
  const context = { names: _expertDefinedNames(list) };
  return list.map((b) => _blockToExpertSourceLine(b, context)).join('\n');
}
