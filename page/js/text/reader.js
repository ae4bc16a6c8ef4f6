// Reading assembly text of the product's own dialect into blocks. A line is
// dispatched on its first characters to the few forms that can match it, and
// every form is an anchored pattern of disjoint pieces, so reading costs time
// in proportion to the text. Lines no form knows go to the foreign-source
// reader. Reading never throws: text nothing understands becomes a comment.

import { tf } from '../shell/i18n-lookup.js';
import { opcodeMap } from '../model/catalogue.js';
import { _splitAsmLineComment, unquoteAsmText, QUOTED } from './quoting.js';
import { _expertDefinedNames } from './writer.js';
import { addKindColumn, blockKinds } from '../asm/kinds.js';
import {
  _importBaseBlock, _importMakeComment, _importMakeBlank, _importMakeIncBin, _importMakeConst, _importMakeVar,
  _importMakeRegion, _importMakeEndRegion, _importMakeDefine, _importMakeIf, _importMakeElse, _importMakeEndIf,
  _importMakeEndMacro, _importMakeMacroDefStart, _importMakeMacroDefEnd, _importNormalizeAddressToken,
  _importNormalizeSizeToken, _importReadCode, _importMakeOrigin, ORIGIN_TAIL,
} from './import.js';

const NAME = '[A-Za-z_][A-Za-z0-9_]*';
const HEX4 = '[0-9a-fA-F]{1,4}';
const HEX2 = '[0-9a-fA-F]{1,2}';
const C = '\\s*,\\s*';
const HEX_ONLY = /^[0-9a-fA-F]+$/;
const re = (body) => new RegExp(`^${body}$`, 'i');

const up = (s) => String(s ?? '').toUpperCase();
const pad = (s, n) => up(s).padStart(n, '0');
const suffixOf = (id) => String(id).replace(/-/g, '').slice(0, 8);
/** A "[#][$]NAME or HEX2" value: hex digits upper-cased and padded, a name as written. */
const zpOrName = (prefix, v, width) => (prefix.includes('$') || HEX_ONLY.test(v) ? pad(v, width) : v);
const make = (mnemonic, fields) => _importBaseBlock(mnemonic, fields);

function includeFileOf(file) {
  if (file === '') return '';
  return /\.(json|inc|asm|s|a65)$/i.test(file) ? file : `${file}.json`;
}

function assetBlock(kind, file, address) {
  const f = String(file ?? '');
  const a = address ? up(address) : '';
  if (kind === 'incbin') return _importMakeIncBin(f, a);
  if (kind === 'sid') {
    return make('SID', {
      isSidMacro: true, sidFile: f, sidFileName: f, sidTitle: '', sidAuthor: '', sidLoadAddress: 0, sidInitAddress: 0,
      sidPlayAddress: 0, sidBytes: [], sidCustomAddress: a, validationError: f.trim() === '' ? tf('sidMacroNeedsFile') : '',
    });
  }
  return make('INCLUDE', {
    isIncludeMacro: true, includeFileName: f, includeFile: includeFileOf(f), includeAddress: a, includeCollapsed: false,
    includedBlocks: [], validationError: f.trim() === '' ? tf('includeMacroNeedsFile') : '',
  });
}

const valueBase = (v) => (/^#?%/.test(v) ? 'bin' : /^#?\d+$/.test(v) ? 'dec' : 'hex');
const OPS = '(==|!=|<=|>=|=|<|>)';
const condition = (word) => re(`\\.${word}(?:\\s+([AXY])|_([AXY]))\\s+${OPS}\\s+(.+)`);
function runtimeFields(m) {
  const reg = up(m[1] || m[2]);
  const value = m[4].trim();
  return { reg, fields: { operand: value, rawOperand: value, runtimeIfReg: reg, runtimeIfOp: m[3] === '=' ? '==' : m[3], base: valueBase(value) } };
}

const originBlock = _importMakeOrigin;
const ORIGIN = ORIGIN_TAIL;

/** `rest` of a data line split into its list and the label after " :". */
const LABEL_TAIL = new RegExp(`\\s:\\s*(${NAME})\\s*$`);
function listAndLabel(rest) {
  const m = LABEL_TAIL.exec(rest);
  return m ? { list: rest.slice(0, m.index).trim(), label: m[1] } : { list: rest.trim(), label: '' };
}

const addr4 = (hex, name) => (hex !== undefined ? `$${pad(hex, 4)}` : name);
// a character offset: hex digits, or the name of a CONST (never the word "lower", which names the charset)
const OFFSET = `${HEX2}|(?!lower\\b)${NAME}`;
const offsetOf = (v) => (v === undefined || v === '' ? '00' : HEX_ONLY.test(v) ? pad(v, 2) : v);
const STRING_SHAPE = `\\s+(?:\\$(${HEX4})|(${NAME}))${C}${QUOTED}(?:${C}(${OFFSET}))?(?:${C}(lower))?(?:\\s*:\\s*(${NAME}))?`;
function stringLike(kind, flag, field) {
  return [re(`\\.${kind}${STRING_SHAPE}`), (m) => {
    const text = unquoteAsmText(m[3]);
    return make(kind.toUpperCase(), {
      [flag]: true, [field]: addr4(m[1], m[2]), operand: text, rawOperand: text, charOffset: offsetOf(m[4]),
      textCharset: m[5] ? 'lower' : 'upper', macroLabel: m[6] || '',
    });
  }];
}
function dataLike(kind, flag, field) {
  return [re(`\\.${kind}\\s+(?:\\$(${HEX4})|(${NAME}))${C}(.*)`), (m) => {
    const { list, label } = listAndLabel(m[3]);
    return make(kind.toUpperCase(), { [flag]: true, [field]: addr4(m[1], m[2]), operand: list, rawOperand: list, macroLabel: label, base: 'hex' });
  }];
}
function loopLike(word, flag) {
  return [re(`\\.${word}\\s+([XY])${C}(\\$[0-9a-fA-F]+|\\d+)${C}(${NAME})`), (m, ctx) => {
    const count = m[2].startsWith('$') ? pad(m[2].slice(1), 2) : pad(parseInt(m[2], 10).toString(16), 2);
    const b = make(word.toUpperCase(), { [flag]: true, loopReg: up(m[1]), loopCount: count, loopLabel: m[3] });
    (word === 'loop' ? ctx.loops : ctx.fors).set(m[3], b);
    return b;
  }];
}
function colourForm(word) {
  return [re(`\\.${word}\\s+(#?\\$?)(${NAME}|${HEX2})`), (m) => {
    const value = zpOrName(m[1], m[2], 2);
    return make(word.toUpperCase(), {
      isSetBorderMacro: word === 'set_border', isSetBgMacro: word === 'set_bg', operand: value, rawOperand: value, colorValue: value,
    });
  }];
}
const simple = (word, mnemonic, flag, extra = {}) => [re(`\\.${word}`), () => make(mnemonic, { [flag]: true, ...extra })];

/**
 * One form of a kind's lines: the words that start it (after its dot; "*",
 * "}" and ":" name lines that start with that character), its pattern and
 * what it reads into (blocks, or null: the next form is tried). `bare`: the
 * word is read without its dot too; `anyWord`: any word without a dot that is
 * no instruction starts it; `last`: tried after the other forms of its words.
 */
const on = (words, [pattern, read], more = {}) => ({ words: [].concat(words), pattern, read, ...more });
const REGISTER_WORDS = (word) => [word, ...['a', 'x', 'y'].map((r) => `${word}_${r}`)];

const assetForms = (kind) => [
  on(kind, [re(`\\.${kind}\\s+${QUOTED}(?:${C}\\$(${HEX4}))?`), (m) => assetBlock(kind, unquoteAsmText(m[1]), m[2])]),
  on(kind, [re(`\\.${kind}(?:\\s.*)?`), () => assetBlock(kind, '', '')]),
];

const ORIGIN_LINE = re(`\\*${ORIGIN}`);
const DELAY = re(`\\.?(?:delay|wait)\\s+(?:frames\\s*=\\s*)?(${NAME}|\\$${HEX4}|\\d+)`);
const delayBlock = (m) => make('DELAY', { isDelayMacro: true, delayFrames: m[1], operand: m[1], rawOperand: m[1], base: 'dec' });
const ARGS = '(?:\\s*\\((.*)\\)|\\s+(.*))?';
const CALL_COLON = re(`\\.?:\\s*(${NAME})${ARGS}`);
const CALL_WORD = re(`\\.(invoke|call)\\s+(${NAME})${ARGS}`);
const CALL_BARE = new RegExp(`^(${NAME})\\s*\\((.*)\\)$`);
const invoke = (name, args, syntax) => {
  const a = String(args ?? '').trim();
  return make('INVOKE', { isMacroInvoke: true, operand: name, rawOperand: name, invokeMacroName: name, invokeArgs: a, invokeSyntax: syntax });
};

// The forms of each kind's lines, the kinds' `textForms` column. Blank,
// comment and label lines, and BYTE, WORD, FILL and ALIGN, are read by the
// code reader foreign sources go through too.
const READERS = [
  ['isOrgMacro', [on('pc', [re(`\\.pc${ORIGIN}`), originBlock]), on('*', [ORIGIN_LINE, originBlock])]],
  ['isTextMacro', [on('text', [re(`\\.text\\s+(${NAME}|\\d+)${C}(${NAME}|\\d+)${C}${QUOTED}(?:${C}(lower|${OFFSET}))?`), (m) => {
    const text = unquoteAsmText(m[3]);
    const lower = m[4] !== undefined && m[4].toLowerCase() === 'lower';
    return make('TEXT', {
      isTextMacro: true, operand: text, rawOperand: text, textX: m[1], textY: m[2], textCharset: lower ? 'lower' : 'upper',
      charOffset: lower ? '00' : offsetOf(m[4]),
    });
  }])]],
  ['isStringMacro', [on('string', stringLike('string', 'isStringMacro', 'stringAddress'))]],
  ['isRawTextMacro', [on('rawtext', stringLike('rawtext', 'isRawTextMacro', 'rawTextAddress'))]],
  ['isDataMacro', [on('data', dataLike('data', 'isDataMacro', 'dataAddress'))]],
  ['isRawBytesMacro', [on('rawbytes', dataLike('rawbytes', 'isRawBytesMacro', 'rawBytesAddress'))]],
  ['isPetsciiMacro', [on('petscii', [re(`\\.petscii\\s+(?:\\$(${HEX4})|(${NAME}))${C}${QUOTED}(?:${C}(lower))?(?:${C}(null))?(?:\\s*:\\s*(${NAME}))?`), (m) => {
    const text = unquoteAsmText(m[3]);
    return make('PETSCII', {
      isPetsciiMacro: true, petsciiAddress: m[1] !== undefined ? pad(m[1], 4) : m[2], operand: text, rawOperand: text,
      petsciiCharset: m[4] ? 'lower' : 'upper', petsciiNullTerminated: Boolean(m[5]), macroLabel: m[6] || '',
    });
  }])]],
  ['isCharsetMacro', [on('charset', [re('\\.charset\\s+(lower|upper)'), (m) => make('CHARSET', { isCharsetMacro: true, charsetMode: m[1].toLowerCase() })])]],
  ['isCharDefMacro', [on('chardef', [re(`\\.chardef\\s+\\$?(${HEX4})${C}(\\d{1,3})${C}(.*)`), (m) => make('CHARDEF', {
    isCharDefMacro: true, charDefBase: `$${pad(m[1], 4)}`, charDefIndex: m[2], operand: m[3].trim(), rawOperand: m[3].trim(),
  })])]],
  ['isBoxHitMacro', [on('box_hit', [re(`\\.box_hit\\s+\\$?(${HEX2})${C}\\$?(${HEX2})`), (m) => make('BOX_HIT', {
    isBoxHitMacro: true, boxHitBox1ZP: `$${pad(m[1], 2)}`, boxHitBox2ZP: `$${pad(m[2], 2)}`,
  })])]],
  ['isTableMacro', [on('table', [re(`\\.table\\s+(${NAME})(?:\\s+\\$(${HEX4}))?`), (m) => make('TABLE', { isTableMacro: true, tableName: m[1], tableAddress: m[2] ? pad(m[2], 4) : '' })])]],
  ['isLoadFileMacro', [on('loadfile', [re(`\\.loadfile\\s+${QUOTED}${C}(${NAME}|\\d+|\\$${HEX4})(?:${C}\\$(${HEX4}))?(?:${C}(${NAME}))?`), (m) => make('LOADFILE', {
    isLoadFileMacro: true, loadFileName: up(unquoteAsmText(m[1])), loadFileDevice: m[2], loadFileAddress: m[3] ? up(m[3]) : '', loadFileErrorLabel: m[4] || '',
  })])]],
  ['isExoDecrunchMacro', [on('exodecrunch', [re(`\\.exodecrunch(?:\\s+depacker\\s*=\\s*\\$?(${HEX4}))?`), (m) => make('EXODECRUNCH', { isExoDecrunchMacro: true, exoDepackerAddr: m[1] ? up(m[1]) : 'B000' })])]],
  ['isLoopMacro', [on('loop', loopLike('loop', 'isLoopMacro'))]],
  ['isNextMacro', [on('next', [re(`\\.next\\s+(${NAME})`), (m, ctx) => make('NEXT', { isNextMacro: true, nextLabel: m[1], nextReg: ctx.loops.get(m[1])?.loopReg || 'X' })])]],
  ['isForMacro', [on('for', loopLike('for', 'isForMacro'))]],
  ['isEndfMacro', [on('endf', [re(`\\.endf\\s+(${NAME})`), (m, ctx) => {
    const f = ctx.fors.get(m[1]);
    return make('ENDF', { isEndfMacro: true, nextLabel: m[1], nextReg: f?.loopReg || 'X', nextCount: f?.loopCount || '0A' });
  }])]],
  ['isSpriteInitMacro', [on('sprite_init', [re(`\\.sprite_init\\s+(${NAME}|\\d)${C}(${NAME}|\\d{1,2})${C}(#?\\$?)(${NAME}|${HEX2})(?:${C}(multicolor|mc|mono|off|on|true|false|1|0))?`), (m) => make('SPRITE_INIT', {
    isSpriteInitMacro: true, spriteNum: m[1], spriteColor: m[2], spriteDataPage: zpOrName(m[3], m[4], 2),
    spriteMulticolor: m[5] !== undefined && !['mono', 'off', 'false', '0'].includes(m[5].toLowerCase()),
  })])]],
  ['isSpritePosMacro', [on('sprite_pos', [re(`\\.sprite_pos\\s+(${NAME}|\\d)${C}(${NAME}|\\d+)${C}(${NAME}|\\d+)`), (m) => make('SPRITE_POS', { isSpritePosMacro: true, spriteNum: m[1], spriteX: m[2], spriteY: m[3] })])]],
  ['isWaitRasterMacro', [on('wait_raster', [re(`\\.wait_raster\\s+(#?\\$?)(${NAME}|${HEX2})`), (m) => make('WAIT_RASTER', { isWaitRasterMacro: true, rasterLine: zpOrName(m[1], m[2], 2) })])]],
  ['isTurboSetMacro', [on('turbo_set', [re(`\\.turbo_set\\s+(${NAME}|\\d{1,2})${C}(${NAME}|[01])`), (m) => make('TURBO_SET', { isTurboSetMacro: true, turboSpeed: m[1], turboBadline: m[2] })])]],
  ['isSuperCpuDetectMacro', [on('supercpu_detect', simple('supercpu_detect', 'SUPERCPU_DETECT', 'isSuperCpuDetectMacro'))]],
  ['isTurboEnableMacro', [on('turbo_enable', [re('\\.turbo_enable\\s+(on|off)'), (m) => make('TURBO_ENABLE', { isTurboEnableMacro: true, turboEnableMode: m[1].toLowerCase() })])]],
  ['isJoystickMacro', [on('joystick', [re(`\\.joystick\\s+([12]|${NAME})${C}(${NAME}|\\d)`), (m) => make('JOYSTICK', { isJoystickMacro: true, joyPort: m[1], joySpriteNum: m[2] })])]],
  ['isMouseMacro', [on('mouse', [re(`\\.mouse\\s+([12]|${NAME})${C}(${NAME}|\\d)${C}(#?\\$?)(${NAME}|${HEX2})${C}(#?\\$?)(${NAME}|${HEX2})`), (m) => make('MOUSE', {
    isMouseMacro: true, mousePort: m[1], mouseSpriteNum: m[2], mousePotXZP: up(m[4]), mousePotYZP: up(m[6]),
  })])]],
  ['isSpriteColMacro', [on('sprite_col', [re(`\\.sprite_col\\s+(${NAME}|\\d)${C}(sprite|background)`), (m) => make('SPRITE_COL', { isSpriteColMacro: true, spriteNum: m[1], colType: m[2].toLowerCase() })])]],
  ['isMapCopyMacro', [on('map_copy', [re(`\\.map_copy\\s+\\$?(${HEX4})${C}\\$?(${HEX4})${C}(\\d+)(?:${C}(auto|\\$?${HEX4})${C}\\$?(${HEX4}))?`), (m) => {
    const auto = m[4] !== undefined && m[4].toLowerCase() === 'auto';
    return make('MAP_COPY', {
      isMapCopyMacro: true, mapCopySrc: up(m[1]), mapCopyDst: up(m[2]), mapCopySize: parseInt(m[3], 10), mapCopyCombined: auto,
      mapCopyColorSrc: m[4] !== undefined && !auto ? up(m[4].replace(/^\$/, '')) : '', mapCopyColorDst: m[5] ? up(m[5]) : 'D800',
    });
  }])]],
  ['isMapCopy16Macro', [on('map_copy16x16', [re(`\\.map_copy16x16\\s+\\$?(${HEX4})${C}(\\d{1,2})${C}(\\d{1,2})(?:${C}\\$?(${HEX4})(?:${C}\\$?(${HEX4})(?:${C}\\$?(${HEX4}))?)?)?`), (m) => make('MAP_COPY16X16', {
    isMapCopy16Macro: true, map16Src: up(m[1]), map16Col: parseInt(m[2], 10), map16Row: parseInt(m[3], 10),
    map16ScreenDst: m[4] ? up(m[4]) : '0400', map16ColorSrc: m[5] ? up(m[5]) : '', map16ColorDst: m[6] ? up(m[6]) : 'D800',
  })])]],
  ['isSpriteAnimMacro', [on('sprite_anim', [re(`\\.sprite_anim\\s+(${NAME}|\\d+)${C}#?\\$?(${NAME}|${HEX4})${C}(${NAME}|\\d+)${C}#?\\$?(${NAME}|${HEX2})`), (m) => make('SPRITE_ANIM', {
    isSpriteAnimMacro: true, animSpriteNum: m[1], animFrameListAddr: up(m[2]), animFrameCount: m[3], animFrameZP: up(m[4]),
  })])]],
  ['isScoreBcdMacro', [on('score_bcd', [re(`\\.score_bcd\\s+\\$?(${HEX4})${C}([246])${C}(\\d+)${C}\\$?(${HEX4})`), (m) => make('SCORE_BCD', {
    isScoreBcdMacro: true, scoreBcdAddr: up(m[1]), scoreDigits: parseInt(m[2], 10), scoreAddPoints: m[3], scoreScreenAddr: up(m[4]),
  })])]],
  ['isReuCheckMacro', [on('reu_check', simple('reu_check', 'REU_CHECK', 'isReuCheckMacro'))]],
  ['isReuTransferMacro', ['stash', 'fetch', 'swap'].map((op) => on(`reu_${op}`, [
    re(`\\.reu_${op}\\s+\\$?(${HEX4})${C}\\$?(${HEX4})${C}([0-7])${C}\\$?(${HEX4})`), (m) => make(`REU_${op.toUpperCase()}`, {
      isReuTransferMacro: true, reuC64Addr: pad(m[1], 4), reuExpAddr: pad(m[2], 4), reuBank: m[3], reuLength: pad(m[4], 4),
    })]))],
  // the registers as written: the generator reads them in any case
  ['isPushMacro', [on('push', [re('\\.push\\s+([AXY]+)'), (m) => make('PUSH', { isPushMacro: true, operand: m[1], rawOperand: m[1], pushRegs: m[1] })])]],
  ['isPullMacro', [on('pull', [re('\\.pull\\s+([AXY]+)'), (m) => make('PULL', { isPullMacro: true, operand: m[1], rawOperand: m[1], pullRegs: m[1] })])]],
  ['isConstMacro', [
    on('const', [re(`\\.const\\s+(${NAME})\\s*=\\s*(.+)`), (m) => _importMakeConst(m[1], m[2])]),
    on('label', [re(`\\.label\\s+(${NAME})\\s*=\\s*(.+)`), (m) => _importMakeConst(m[1], m[2])]),
  ]],
  ['isVarMacro', [on('var', [re(`\\.var\\s+(${NAME})(?:${C}(${NAME}|\\d+|\\$[0-9a-fA-F]+))?`), (m) => _importMakeVar(m[1], m[2])])]],
  ['isDefineMacro', [on('define', [re('\\.define\\s+(.*)'), (m) => _importMakeDefine(m[1])])]],
  ['isMemCpyMacro', [on('memcpy', [re('\\.memcpy\\s+src\\s*=([^,]*),\\s*dst\\s*=([^,]*),\\s*size\\s*=([^,]*)'), (m) => {
    if (![m[1], m[2], m[3]].every((v) => v.trim() !== '')) return null;
    return make('MEMCPY', {
      isMemCpyMacro: true, memcpySrc: _importNormalizeAddressToken(m[1]), memcpyDst: _importNormalizeAddressToken(m[2]), memcpySize: _importNormalizeSizeToken(m[3]),
    });
  }])]],
  ['isMemSetMacro', [on('memset', [re('\\.memset\\s+(?:addr|dst)\\s*=([^,]*),\\s*value\\s*=([^,]*),\\s*size\\s*=([^,]*)'), (m) => {
    if (![m[1], m[2], m[3]].every((v) => v.trim() !== '')) return null;
    return make('MEMSET', {
      isMemSetMacro: true, memsetDst: _importNormalizeAddressToken(m[1]), memsetValue: _importNormalizeSizeToken(m[2].trim().replace(/^#/, '')),
      memsetSize: _importNormalizeSizeToken(m[3]),
    });
  }])]],
  ['isPrintMacro', [on('print', [re(`\\.print\\s+${QUOTED}(?:${C}(lower))?`), (m) => {
    const text = unquoteAsmText(m[1]);
    return make('PRINT', { isPrintMacro: true, operand: text, rawOperand: text, printCharset: m[2] ? 'lower' : 'upper' });
  }])]],
  ['isPrintCharMacro', [on('print_char', [re('\\.print_char\\s+(.*)'), (m) => make('PRINT_CHAR', { isPrintCharMacro: true, operand: m[1].trim(), rawOperand: m[1].trim() })])]],
  ['isPrintHexMacro', [on('print_hex', [re('\\.print_hex\\s+([AXY])'), (m) => make('PRINT_HEX', { isPrintHexMacro: true, operand: up(m[1]), rawOperand: up(m[1]), printReg: up(m[1]) })])]],
  ['isClearScreenMacro', [on('clear_screen', simple('clear_screen', 'CLEAR_SCREEN', 'isClearScreenMacro'))]],
  ['isWaitKeyMacro', [on('wait_key', simple('wait_key', 'WAIT_KEY', 'isWaitKeyMacro'))]],
  ['isSetBorderMacro', [on('set_border', colourForm('set_border'))]],
  ['isSetBgMacro', [on('set_bg', colourForm('set_bg'))]],
  ['isIrqSetupMacro', [on('irq_setup', [re(`\\.irq_setup\\s+handler\\s*=\\s*(${NAME})${C}raster\\s*=\\s*(#?\\$?)(${NAME}|${HEX2})`), (m) => make('IRQ_SETUP', {
    isIrqSetupMacro: true, irqHandler: m[1], irqRaster: zpOrName(m[2], m[3], 2),
  })])]],
  ['isRandMacro', [on('rand', [re(`\\.rand(?:\\s+(${NAME}|\\$${HEX4}|${HEX4}))?`), (m) => make('RAND', { isRandMacro: true, randSeed: m[1] || '$FB' })])]],
  ['isRuntimeWhileMacro', [on(REGISTER_WORDS('while'), [condition('while'), (m, ctx) => {
    const { reg, fields } = runtimeFields(m);
    const b = make(`WHILE_${reg}`, { isRuntimeWhileMacro: true, ...fields });
    b.whileStartLabel = `_while_start_${suffixOf(b.id)}`;
    b.whileEndLabel = `_while_end_${suffixOf(b.id)}`;
    ctx.whiles.push({ start: b.whileStartLabel, end: b.whileEndLabel });
    return b;
  }])]],
  ['isRuntimeEndwMacro', [on('endw', [re('\\.endw'), (m, ctx) => {
    const top = ctx.whiles.pop();
    return top ? make('ENDW', { isRuntimeEndwMacro: true, whileStartLabel: top.start, whileEndLabel: top.end }) : [];
  }])]],
  ['isRuntimeRepeatMacro', [on('repeat', [re('\\.repeat'), (m, ctx) => {
    const b = make('REPEAT', { isRuntimeRepeatMacro: true });
    b.repeatStartLabel = `_repeat_start_${suffixOf(b.id)}`;
    ctx.repeats.push(b.repeatStartLabel);
    return b;
  }])]],
  ['isRuntimeUntilMacro', [on(REGISTER_WORDS('until'), [condition('until'), (m, ctx) => {
    const { reg, fields } = runtimeFields(m);
    return make(`UNTIL_${reg}`, { isRuntimeUntilMacro: true, ...fields, repeatStartLabel: ctx.repeats.pop() || '' });
  }])]],
  ['isRuntimeIfMacro', [on(REGISTER_WORDS('if'), [condition('if'), (m, ctx) => {
    const { reg, fields } = runtimeFields(m);
    const b = make(`IF_${reg}`, { isRuntimeIfMacro: true, ...fields });
    b.runtimeIfElseLabel = `_if_else_${suffixOf(b.id)}`;
    b.runtimeIfEndLabel = `_if_end_${suffixOf(b.id)}`;
    ctx.ifs.push({ elseLabel: b.runtimeIfElseLabel, endLabel: b.runtimeIfEndLabel, hasElse: false });
    return b;
  }])]],
  // ELSE and ENDIF belong to an open run-time IF; without one they are conditional assembly's
  ['isRuntimeElseMacro', [on('else', [re('\\.else'), (m, ctx) => {
    const top = ctx.ifs[ctx.ifs.length - 1];
    if (!top) return null;
    top.hasElse = true;
    return make('ELSE', { isRuntimeElseMacro: true, runtimeIfElseLabel: top.elseLabel, runtimeIfEndLabel: top.endLabel });
  }])]],
  ['isRuntimeEndIfMacro', [on('endif', [re('\\.endif'), (m, ctx) => {
    const top = ctx.ifs.pop();
    if (!top) return null;
    return make('ENDIF', { isRuntimeEndIfMacro: true, runtimeIfElseLabel: top.elseLabel, runtimeIfEndLabel: top.endLabel, hasElse: top.hasElse });
  }])]],
  ['isIfMacro', [on('if', [re('\\.if\\s+(.*)'), (m) => _importMakeIf(m[1])], { last: true })]],
  ['isElseMacro', [on('else', [re('\\.else'), () => _importMakeElse()], { last: true })]],
  ['isEndIfMacro', [on('endif', [re('\\.endif'), () => _importMakeEndIf()], { last: true })]],
  ['isRegionMacro', [on('region', [re('\\.region(?:\\s+(.*))?'), (m) => _importMakeRegion(m[1] || '')])]],
  ['isEndRegionMacro', [on('endregion', [re('\\.endregion(?:\\s.*)?'), () => _importMakeEndRegion()])]],
  ['isMacroDefStart', [on('macro', [re(`\\.macro\\s+(${NAME})(.*)`), (m) => {
    const rest = m[2].replace(/\s*\{$/, '');
    const trimmed = rest.trim();
    if (trimmed === '') return _importMakeMacroDefStart(m[1], '');
    if (trimmed.startsWith('(') && trimmed.endsWith(')')) return _importMakeMacroDefStart(m[1], trimmed.slice(1, -1));
    return /^\s/.test(rest) ? _importMakeMacroDefStart(m[1], trimmed) : null;
  }])]],
  ['isMacroDefEnd', [on('endm', [re('\\.endm'), () => _importMakeMacroDefEnd()]), on('}', [/^\}$/, () => _importMakeMacroDefEnd()])]],
  ['isEndMacro', [on('end', [re('\\.end'), () => _importMakeEndMacro()])]],
  ['isIncBinMacro', assetForms('incbin')],
  ['isSidMacro', assetForms('sid')],
  ['isIncludeMacro', assetForms('include')],
  ['isDelayMacro', [on(['delay', 'wait'], [DELAY, delayBlock], { bare: true })]],
  ['isMacroInvoke', [
    on(':', [CALL_COLON, (m) => invoke(m[1], m[2] ?? m[3], ':')]),
    on(['invoke', 'call'], [CALL_WORD, (m) => invoke(m[2], m[3] ?? m[4], m[1].toLowerCase())]),
    on([], [CALL_BARE, (m) => invoke(m[1], m[2], ':')], { anyWord: true }),
  ]],
];
addKindColumn('textForms', READERS);

// The forms by the word that starts a line, gathered from the kinds' columns
// in table order, each list in the order the forms are tried.
const DOTTED = new Map();
const BARE = new Map();
const ANY_WORD = [];
function gatherForms() {
  const add = (map, word, f) => {
    if (!map.has(word)) map.set(word, []);
    map.get(word).push(f);
  };
  const forms = [...blockKinds.values()].flatMap((k) => k.textForms);
  for (const f of [...forms.filter((x) => !x.last), ...forms.filter((x) => x.last)]) {
    const pair = [f.pattern, f.read];
    for (const word of f.words) {
      add(DOTTED, word, pair);
      if (f.bare) add(BARE, word, pair);
    }
    if (f.anyWord) ANY_WORD.push(pair);
  }
}
gatherForms();

// Every line that names a file (the forms above, or a foreign "!bin") holds
// one of these words, wherever its label or spaces put it.
const FILE_WORD = /\.(?:incbin|sid|include)|!bin/i;

/** False when no line of `text` can name a file (true may still name none). */
export const textMayNameFiles = (text) => FILE_WORD.test(String(text ?? ''));

const NO_FORMS = [];
const formCache = new Map();

function formsOfWord(dotted, key) {
  const cacheKey = `${dotted ? '.' : ''}${key}`;
  let forms = formCache.get(cacheKey);
  if (forms) return forms;
  if (dotted) forms = DOTTED.get(key) ?? NO_FORMS;
  else forms = [...(BARE.get(key) ?? NO_FORMS), ...(opcodeMap[key.toUpperCase()] ? NO_FORMS : ANY_WORD)];
  // the cache is bounded by the words a text uses; a hostile text of many words only fills it once per word
  if (formCache.size < 4096) formCache.set(cacheKey, forms);
  return forms;
}

/** The candidate forms of a line, from its first characters. */
function formsFor(code) {
  const c = code[0];
  if (c === '*') return DOTTED.get('*');
  if (c === '}') return code === '}' ? DOTTED.get('}') : NO_FORMS;
  if (c === ':' || (c === '.' && code[1] === ':')) return DOTTED.get(':');
  const word = /^\.?([A-Za-z_][A-Za-z0-9_]*)/.exec(code);
  if (!word) return NO_FORMS;
  return formsOfWord(c === '.', word[1].toLowerCase());
}

const newContext = () => ({ whiles: [], repeats: [], ifs: [], loops: new Map(), fors: new Map() });

/** The open runtime structures of a reading that goes line by line (`readExpertLines`). */
export const newReadContext = newContext;

/** The blocks of one source line (before inline comments are merged), or null when no form of the dialect matched. */
function readDialectLine(code, ctx) {
  for (const [pattern, build] of formsFor(code)) {
    const m = pattern.exec(code);
    if (!m) continue;
    const made = build(m, ctx);
    if (made === null) continue;
    return Array.isArray(made) ? made : [made];
  }
  return null;
}

function readLine(code, commentText, commentPrefix, ctx, line = '') {
  if (code === '') {
    if (commentText === '') return [_importMakeBlank()];
    // a comment line keeps the blanks at its end as written
    const after = line.slice(line.indexOf(commentPrefix) + commentPrefix.length).replace(/\r$/, '').trimStart();
    return [_importMakeComment(after.trim() === commentText ? after : commentText)];
  }
  const blocks = readDialectLine(code, ctx);
  if (blocks) {
    if (commentPrefix) blocks.push(_importMakeComment(commentText));
    return blocks;
  }
  const imported = _importReadCode(code, commentText, commentPrefix);
  // a foreign binary line puts the file's bytes where it stands; a file block here would put them at an address of
  // its own ($C000 when none is written), so the line stays as it is and stops the build (Import ASM places it)
  const binary = /^(?:[.@]?[A-Za-z_][A-Za-z0-9_]*:?\s+)?(!bin(?:ary)?)\s/i.exec(code);
  if (binary && imported.some((b) => b.isIncBinMacro)) {
    const kept = _importMakeComment(commentPrefix ? `${code} ; ${commentText}` : code);
    kept.validationError = tf('lineNotRead', { form: binary[1] });
    return [kept];
  }
  // only a dotted word is a directive of this dialect; other assemblers' "!" words stay comments
  const directive = /^\.[A-Za-z_][A-Za-z0-9_]*/.exec(code);
  if (directive && imported.length === 1 && imported[0].isComment) {
    imported[0].validationError = tf('unknownDirective', { directive: directive[0] });
  }
  return imported.length ? imported : [_importMakeComment(code)];
}

/** Where a block came from: its 0-based source line, recorded while reading (copies of the block keep it). */
const SOURCE_LINE = Symbol('sourceLine');

/**
 * The blocks of lines [from, to) of `lines`, one list per line, each block
 * marked with its line. Lines that open or close a runtime structure read
 * `ctx`, the structures open before `from`. Never throws.
 */
export function readExpertLines(lines, from = 0, to = lines.length, ctx = newContext()) {
  const out = new Array(Math.max(0, to - from));
  for (let index = from; index < to; index++) {
    let blocks;
    let commentPrefix = '';
    try {
      const split = _splitAsmLineComment(lines[index]);
      commentPrefix = split.commentPrefix;
      blocks = readLine(split.code.trim(), split.commentText, commentPrefix, ctx, lines[index]);
    } catch {
      blocks = [_importMakeComment(lines[index].trim())];
    }
    // a comment after code becomes the inline comment of the block before it
    if (commentPrefix && blocks.length >= 2 && blocks[blocks.length - 1].isComment) {
      const note = blocks.pop();
      blocks[blocks.length - 1].inlineComment = note.commentText;
    }
    for (const b of blocks) b[SOURCE_LINE] = index;
    out[index - from] = blocks;
  }
  return out;
}

/** The blocks of a dialect text. Pure apart from the translation lookups; never throws. */
export function parseExpertText(text) {
  const blocks = readExpertLines(String(text ?? '').split('\n')).flat();
  keepNamesInLists(blocks);
  return blocks;
}

// the lines whose blocks depend on the lines before them: runtime loops, conditions and their ends
const READS_CONTEXT = /^\s*\.(?:while|endw|repeat|until|if|else|endif|loop|next|for|endf)/i;

/** Whether the blocks of `line` can depend on the lines before it (or the lines after it on this one). */
export const lineReadsContext = (line) => READS_CONTEXT.test(line);

/**
 * Fresh copies of the blocks of lines read by `readExpertLines` (lists by
 * line, from line 0), each marked with the line it now stands at. Lists in
 * the blocks are copied too, so the read blocks stay as they were read.
 */
export function copyLineBlocks(perLine) {
  const steps = copyLineBlocksInSteps(perLine);
  for (;;) {
    const { done, value } = steps.next();
    if (done) return value;
  }
}

// lines whose blocks are copied between two pauses of a copy in steps
const COPIED_PER_STEP = 256;

/** `copyLineBlocks` as a generator that pauses every few hundred lines; it returns the same copies. */
export function* copyLineBlocksInSteps(perLine) {
  const out = [];
  for (let line = 0; line < perLine.length; line++) {
    for (const b of perLine[line]) {
      const copy = { ...b };
      for (const k in copy) if (Array.isArray(copy[k])) copy[k] = copy[k].slice();
      copy[SOURCE_LINE] = line;
      out.push(copy);
    }
    if (line % COPIED_PER_STEP === COPIED_PER_STEP - 1) yield;
  }
  keepNamesInLists(out);
  return out;
}

/**
 * A DATA or RAWBYTES list is read in hex, where a bare word of hex digits is
 * a number. The writer gives a list of another base "$" before each number
 * and writes its names as they stand, so a bare word of hex digits that
 * begins with a letter and is a name the text defines is read as that name:
 * the list is taken in decimal, where a bare word is a name, and its bare
 * numbers get the "$" that keeps them hex.
 */
function keepNamesInLists(blocks) {
  let names = null;
  for (const b of blocks) {
    if (!(b.isDataMacro || b.isRawBytesMacro) || b.base !== 'hex') continue;
    const pieces = String(b.rawOperand ?? '').split(',').map((p) => p.trim());
    if (!pieces.some((p) => HEX_ONLY.test(p) && /^[A-Za-z_]/.test(p))) continue;
    names ??= _expertDefinedNames(blocks);
    const isName = (p) => /^[A-Za-z_]/.test(p) && names.has(p);
    if (!pieces.some((p) => HEX_ONLY.test(p) && isName(p))) continue;
    const list = pieces.map((p) => (HEX_ONLY.test(p) && !isName(p) ? `$${p.toUpperCase()}` : p)).join(', ');
    Object.assign(b, { rawOperand: list, operand: list, base: 'dec' });
  }
}

/** Sets `_srcLine` on the blocks `parseExpertText(text)` returned. */
export function _addSrcLineToBlocks(text, blocks) {
  if (!Array.isArray(blocks)) return;
  let again = null;
  blocks.forEach((b, k) => {
    if (!b || typeof b !== 'object') return;
    let line = b[SOURCE_LINE];
    if (line === undefined) {
      // blocks made elsewhere: read the text again and go by position
      again = again || parseExpertText(text);
      line = again[k] ? again[k][SOURCE_LINE] : undefined;
    }
    if (line !== undefined) b._srcLine = line;
  });
}
