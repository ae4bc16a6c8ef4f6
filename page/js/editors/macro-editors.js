// The card editors of the hardware, input, memory, output and system macros:
// one descriptor per kind in the columns of the inline editors. A field shows
// a value of its own while empty only where the code generator uses that
// value for an empty field; elsewhere it stays empty with its placeholder and
// the block's message says what is missing.

import { columns, registerKindEditor } from './block-inline.js';
import { addKindColumn } from '../asm/kinds.js';
import { str } from './block-fields.js';

const { text, select, check, grid, checks, RADIOS } = columns;

const upperShow = (field) => (b) => str(b[field]).toUpperCase();
const constField = (cls, field, caption, empty, more = {}) => text(cls, field, caption, { empty, placeholder: `=${empty} / CONST`, picker: 'const', ...more });
const hexField = (cls, field, caption, empty, max, more = {}) => text(cls, field, caption, { empty, placeholder: `=${empty}`, max, upper: true, show: upperShow(field), ...more });
/** A whole number shown as stored, or `absent` when the block has none. */
const absentOr = (field, absent) => (b) => (b[field] === undefined || b[field] === null ? absent : str(b[field]));
const none = { inline: null, controls: [] };

// the card check refuses an empty field here, so the field shows no value for it, only the placeholder
const SHOWS_NONE = { empty: undefined };
const spriteNum = (cls = 'sprite-num', more = {}) => constField(cls, 'spriteNum', 'fieldSpriteNum', '0', more);
const TURBO_SPEEDS = ['1', '2', '3', '4', '5', '6', '8', '10', '12', '14', '16', '20', '24', '32', '40', '48']
  .map((mhz, v) => [String(v), `=${v}=${mhz}MHz`]);

const reuEditor = {
  inline: null,
  controls: [
    grid([text('reu-c64-addr', 'reuC64Addr', 'c64Addr', { empty: 'C000', placeholder: '=C000', max: 5 }),
      text('reu-exp-addr', 'reuExpAddr', 'reuAddr', { empty: '0000', placeholder: '=0000', max: 5 })]),
    grid([constField('reu-bank', 'reuBank', 'bank07', '0'),
      text('reu-length', 'reuLength', 'lengthHex', { empty: '0100', placeholder: '=0100', max: 5 })]),
  ],
};
const colourEditor = {
  inline: null,
  controls: [grid([text('color-value', 'colorValue', 'value', {
    show: (b) => str(b.colorValue) || str(b.rawOperand), placeholder: '=00', picker: 'const', width: '18ch', also: 'rawOperand',
  })], 'single')],
};

/** The editors by kind flag. */
export const MACRO_EDITORS = new Map([
  ['isCharsetMacro', { inline: null, controls: [grid([select('charset-mode-select', 'charsetMode', 'charsetModeLabel',
    [['lower', 'charsetModeLower'], ['upper', 'charsetModeUpper']], { selected: (b) => (b.charsetMode === 'upper' ? 'upper' : 'lower') })], 'single')] }],
  ['isCharDefMacro', { inline: null, controls: [
    // base and zero-page fields read a plain address, a CONST or a label, as the code generator does
    grid([text('chardef-base-input', 'charDefBase', 'chardefBaseLabel', { empty: '$3800', placeholder: '=$3800 / CONST', picker: 'const' }),
      text('chardef-index-input', 'charDefIndex', 'chardefIndexLabel', { placeholder: '=65' })]),
    grid([text('chardef-bytes-input', 'rawOperand', 'chardefBytesLabel', { placeholder: '=$18,$3C,$66,$7E,$66,$66,$66,$00' })], 'single'),
  ] }],
  ['isBoxHitMacro', { inline: null, controls: [grid([
    text('boxhit-box1-input', 'boxHitBox1ZP', 'boxhitBox1Label', { empty: '$FB', placeholder: '=$FB / CONST', picker: 'const' }),
    text('boxhit-box2-input', 'boxHitBox2ZP', 'boxhitBox2Label', { empty: '$F7', placeholder: '=$F7 / CONST', picker: 'const' }),
  ])] }],
  ['isJoystickMacro', { inline: null, controls: [grid([
    select('joy-port', 'joyPort', 'fieldJoyPort', [['2', '=2 ($DC00)'], ['1', '=1 ($DC01)']], { empty: '2' }),
    constField('joy-sprite-num', 'joySpriteNum', 'fieldJoySpriteNum', '0'),
  ])] }],
  ['isMouseMacro', { inline: null, controls: [grid([
    select('mouse-port', 'mousePort', 'fieldMousePort', [['2', '=2 ($D41x, CIA $80)'], ['1', '=1 ($D41x, CIA $40)']], { empty: '2' }),
    constField('mouse-sprite-num', 'mouseSpriteNum', 'fieldMouseSpriteNum', '0'),
    constField('mouse-pot-x-zp', 'mousePotXZP', 'fieldMousePotX', 'FD', { max: 2, upper: true, show: upperShow('mousePotXZP') }),
    constField('mouse-pot-y-zp', 'mousePotYZP', 'fieldMousePotY', 'FE', { max: 2, upper: true, show: upperShow('mousePotYZP') }),
  ])] }],
  ['isWaitRasterMacro', { inline: null, controls: [grid([constField('raster-line', 'rasterLine', 'fieldRasterLine', 'FF', { max: 3 })], 'single')] }],
  // an empty count waits one frame: no 8 is shown for it
  ['isDelayMacro', { inline: null, controls: [grid([text('delay-frames', 'delayFrames', 'fieldAnimFrameCount', {
    show: (b) => str(b.delayFrames).trim(), placeholder: '=8 / CONST', picker: 'const', width: '18ch',
  })], 'single')] }],
  ['isSuperCpuDetectMacro', none],
  ['isReuCheckMacro', none],
  ['isClearScreenMacro', none],
  ['isWaitKeyMacro', none],
  ['isTurboEnableMacro', { inline: null, controls: [grid([select('turbo-enable-mode', 'turboEnableMode', 'turbo',
    [['on', 'enableD07A'], ['off', 'disableD07B']], { empty: 'on' })], 'single')] }],
  ['isTurboSetMacro', { inline: null, controls: [grid([
    select('turbo-speed', 'turboSpeed', 'speed', TURBO_SPEEDS, { selected: (b) => String(parseInt(str(b.turboSpeed) || '7', 10)) }),
    select('turbo-badline', 'turboBadline', 'badline', [['0', 'enabledC64Compat'], ['1', 'disabledTurbo']], { empty: '0' }),
  ])] }],
  ['isSpriteInitMacro', { inline: null, controls: [
    grid([spriteNum('sprite-num', SHOWS_NONE), constField('sprite-color', 'spriteColor', 'fieldSpriteColor', '7', SHOWS_NONE)]),
    grid([constField('sprite-data-page', 'spriteDataPage', 'fieldSpriteDataPage', '21', { max: 3, ...SHOWS_NONE })], 'single'),
    checks(check('sprite-multicolor-check', 'spriteMulticolor', 'fieldSpriteMulticolor', { isOn: (b) => Boolean(b.spriteMulticolor) })),
  ] }],
  ['isSpritePosMacro', { inline: null, controls: [
    grid([spriteNum('sprite-num', SHOWS_NONE), constField('sprite-x', 'spriteX', 'fieldSpriteX', '152', SHOWS_NONE)]),
    grid([constField('sprite-y', 'spriteY', 'fieldSpriteY', '100', SHOWS_NONE)], 'single'),
  ] }],
  ['isSpriteColMacro', { inline: null, controls: [grid([
    spriteNum('col-sprite-num'),
    select('col-type', 'colType', 'fieldColType', [['sprite', 'colTypeSprite'], ['background', 'colTypeBackground']], { empty: 'sprite' }),
  ])] }],
  // the colour rows follow the check box through the style sheet, without a render
  ['isMapCopyMacro', { inline: null, controls: [
    grid([hexField('map-copy-src', 'mapCopySrc', 'fieldMapCopySrc', 'C000', 4), hexField('map-copy-dst', 'mapCopyDst', 'fieldMapCopyDst', '0400', 4)]),
    grid([
      text('map-copy-size', 'mapCopySize', 'fieldMapCopySize', { empty: '1000', number: { min: 1, max: 65000 }, int: '1000' }),
      check('map-copy-combined', 'mapCopyCombined', 'fieldMapCopyCombined', { isOn: (b) => Boolean(b.mapCopyCombined) }),
    ]),
    grid([hexField('map-copy-color-src', 'mapCopyColorSrc', 'fieldMapCopyColorSrc', '', 4, { empty: undefined, placeholder: undefined }),
      hexField('map-copy-color-dst', 'mapCopyColorDst', 'fieldMapCopyColorDst', 'D800', 4)], 'two', 'map-copy-color-row'),
    grid([hexField('map-copy-color-dst', 'mapCopyColorDst', 'fieldMapCopyColorDst', 'D800', 4)], 'single', 'map-copy-combined-dst-row'),
  ] }],
  ['isMapCopy16Macro', { inline: null, controls: [
    grid([hexField('map16-src', 'map16Src', 'fieldMapCopySrc', '3000', 4), hexField('map16-screen-dst', 'map16ScreenDst', 'fieldMapCopyDst', '0400', 4)]),
    grid([
      text('map16-col', 'map16Col', '=Col', { show: absentOr('map16Col', '12'), number: { min: 0, max: 24 }, int: '0' }),
      text('map16-row', 'map16Row', '=Row', { show: absentOr('map16Row', '4'), number: { min: 0, max: 9 }, int: '0' }),
    ]),
    grid([hexField('map16-color-src', 'map16ColorSrc', 'fieldMapCopyColorSrc', '', 4, { empty: undefined, placeholder: '=auto' }),
      hexField('map16-color-dst', 'map16ColorDst', 'fieldMapCopyColorDst', 'D800', 4)]),
  ] }],
  ['isSpriteAnimMacro', { inline: null, controls: [
    grid([constField('anim-sprite-num', 'animSpriteNum', 'fieldAnimSpriteNum', '0'), constField('anim-frame-count', 'animFrameCount', 'fieldAnimFrameCount', '4')]),
    grid([hexField('anim-frame-list-addr', 'animFrameListAddr', 'fieldAnimFrameListAddr', 'C100', 4),
      hexField('anim-frame-zp', 'animFrameZP', 'fieldAnimFrameZP', 'FB', 2)]),
  ] }],
  ['isScoreBcdMacro', { inline: null, controls: [
    grid([hexField('score-bcd-addr', 'scoreBcdAddr', 'fieldScoreBcdAddr', 'C200', 4),
      select('score-digits', 'scoreDigits', 'fieldScoreDigits', ['2', '4', '6'], { selected: (b) => String(Number(b.scoreDigits) || 4), int: '4' })]),
    grid([text('score-add-points', 'scoreAddPoints', 'fieldScoreAddPoints', { empty: '100', number: { min: 0, max: 999999 } }),
      hexField('score-screen-addr', 'scoreScreenAddr', 'fieldScoreScreenAddr', '0400', 4)]),
  ] }],
  ['isLoadFileMacro', { inline: null, controls: [
    grid([text('loadfile-name', 'loadFileName', 'fieldLoadFileName', { max: 16, placeholder: '=DATA' }),
      constField('loadfile-device', 'loadFileDevice', 'fieldLoadFileDevice', '8')]),
    grid([text('loadfile-address', 'loadFileAddress', 'fieldLoadFileAddress', { max: 5, placeholder: 'fieldLoadFileAddressPlaceholder' }),
      text('loadfile-error-label', 'loadFileErrorLabel', 'fieldLoadFileErrorLabel', { placeholder: 'fieldLoadFileErrorLabelPlaceholder', picker: 'label' })]),
  ] }],
  ['isExoDecrunchMacro', { inline: null, controls: [grid([text('exo-depacker-addr', 'exoDepackerAddr', 'fieldExoDepackerAddr',
    { empty: 'B000', placeholder: '=B000', max: 5 })], 'single')] }],
  ['isReuTransferMacro', reuEditor],
  ['isPrintMacro', {
    inline: { caption: '=Text', field: 'rawOperand', placeholder: '=HELLO' },
    controls: [checks(check('charset-lower-check', 'printCharset', 'charsetPetsciiLowerLabel', { on: 'lower', off: 'upper', isOn: (b) => b.printCharset === 'lower' }))],
  }],
  ['isPrintCharMacro', { inline: null, controls: [grid([text('print-char-value', 'rawOperand', 'value',
    { placeholder: '=$41 / 65 / CONST', picker: 'const', width: '18ch' })], 'single')] }],
  ['isPrintHexMacro', { inline: null, controls: [grid([select('print-reg', 'printReg', '=Reg', ['A', 'X', 'Y'], {
    selected: (b) => (str(b.printReg) || str(b.rawOperand) || 'A').toUpperCase(), also: 'rawOperand',
  })], 'single')] }],
  ['isSetBorderMacro', colourEditor],
  ['isSetBgMacro', colourEditor],
  // empty sizes are refused by the code generator and an empty value fills 0: none of them shows a number
  ['isMemCpyMacro', { inline: null, controls: [
    grid([constField('memcpy-src', 'memcpySrc', 'fieldSource', 'C000', { placeholder: '=$C000 / src_label' }),
      constField('memcpy-dst', 'memcpyDst', 'fieldDestination', '0400', { placeholder: '=$0400 / dst_label' }),
      text('memcpy-size', 'memcpySize', 'fieldSize', { placeholder: '=$0100 / size_const', picker: 'const' })]),
    RADIOS,
  ], radios: ['hex', 'dec'], base: (b) => (b.base === 'dec' ? 'dec' : 'hex') }],
  ['isMemSetMacro', { inline: null, controls: [
    grid([constField('memset-dst', 'memsetDst', 'fieldAddress', '0400', { placeholder: '=$0400 / dst_label' }),
      text('memset-value', 'memsetValue', 'value', { placeholder: '=20 / FF / value_const', picker: 'const' }),
      text('memset-size', 'memsetSize', 'fieldSize', { placeholder: '=$03E8 / size_const', picker: 'const' })]),
    RADIOS,
  ], radios: ['hex', 'dec'], base: (b) => (b.base === 'dec' ? 'dec' : 'hex') }],
  ['isIrqSetupMacro', { inline: null, controls: [grid([
    // the code generator has no handler of its own for an empty field
    text('irq-handler', 'irqHandler', '=Handler', { placeholder: '=my_irq' }),
    text('irq-raster', 'irqRaster', '=Raster', { placeholder: '=FA' }),
  ])] }],
  ['isRandMacro', { inline: null, controls: [grid([text('rand-seed', 'randSeed', '=Seed', { empty: '$FB', placeholder: '=$FB / seed_var' })], 'single')] }],
]);

const NAME = /^[A-Za-z_][A-Za-z0-9_]*$/;

/**
 * One MEMCPY or MEMSET field in another base: a name or a text that does not
 * read stays; "$" and "0x" are hexadecimal (as the code generator reads them
 * in every base); otherwise digits alone are decimal when the old base is
 * dec, and everything else hexadecimal.
 */
export function convertMemField(textValue, from, to, width) {
  const s = str(textValue).trim();
  if (s === '' || NAME.test(s)) return null;
  let v = null;
  const prefixed = /^(\$|0x)/i.exec(s);
  if (prefixed) {
    const body = s.slice(prefixed[0].length);
    v = /^[0-9a-fA-F]+$/.test(body) ? parseInt(body, 16) : null;
  } else if (from === 'dec' && /^\d+$/.test(s)) v = parseInt(s, 10);
  else v = /^[0-9a-fA-F]+$/.test(s) ? parseInt(s, 16) : null;
  if (v === null || !Number.isFinite(v)) return null;
  return to === 'dec' ? String(v) : v.toString(16).toUpperCase().padStart(width, '0');
}

const MEM_FIELDS = {
  isMemCpyMacro: [['memcpySrc', 'memcpy-src', 4], ['memcpyDst', 'memcpy-dst', 4], ['memcpySize', 'memcpy-size', 4]],
  isMemSetMacro: [['memsetDst', 'memset-dst', 4], ['memsetValue', 'memset-value', 2], ['memsetSize', 'memset-size', 4]],
};

function memBaseStep(flag) {
  return (b, index, from, to, card) => {
    for (const [field, cls, width] of MEM_FIELDS[flag]) {
      const input = card?.querySelector(`.${cls}`);
      const converted = convertMemField(input?.value || b[field], from, to, width);
      if (converted === null) continue;
      if (input) input.value = converted;
      b[field] = converted;
    }
  };
}

const MEM_BASE_STEPS = Object.keys(MEM_FIELDS).map((flag) => [flag, memBaseStep(flag)]);

/** Adds the macro editors and the MEMCPY and MEMSET base change to the card editors. */
export function registerMacroEditors() {
  for (const [flag, editor] of MACRO_EDITORS) registerKindEditor(flag, editor);
  addKindColumn('baseChange', MEM_BASE_STEPS);
}
