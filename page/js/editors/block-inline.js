// The inline editors of the block cards. Each kind is one descriptor: its
// inline operand field and its further controls, each control a row of
// columns (class, field written, value shown when the field is empty,
// placeholder, length limit per base, name list, upper case, the event that
// reports it). The controls of a kind are built once per language and cloned
// for every card; cards carry no listeners of their own: the block list's
// delegated handlers read `data-field` (and `data-upper`, `data-on`,
// `data-off`) at event time and call updateProgramBlock.

import { doc } from '../model/state.js';
import { noteOthersRead, READS_MACROS, READS_NAMES } from '../model/reads.js';
import { t } from '../shell/i18n.js';
import { addressingModes, modeText } from '../model/catalogue.js';
import { addKindColumn, kindOf } from '../asm/kinds.js';
import { parseNumberByBase } from '../asm/numbers.js';
import { getProgramConstNames, ProgramConsts } from '../asm/consts.js';
import { getMnemonicModes, shouldShowBinForBlock } from '../views/block-texts.js';
import { getOperandPlaceholder } from '../views/operand-placeholder.js';
import { LOOP_COUNT_DEFAULT } from '../asm/macros/flow.js';
import { attachLabelPicker, openLabelPicker, closeLabelPicker, itemsAtRender } from './label-picker.js';
import { updateProgramBlock, beginConstRename, endConstRename, str } from './block-fields.js';

// ---------------------------------------------------------------- descriptor columns

/**
 * @typedef {object} Control
 * @property {'text'|'select'|'check'|'shown'} type
 * @property {string} cls control class
 * @property {string} [field] field written
 * @property {string} caption translation key, or "=" and a fixed text
 * @property {string|((b: object) => string)} [empty] value shown when the field is empty (only where the encoder uses it)
 * @property {string|((b: object) => string)} [placeholder] key or "=" text, or per block
 * @property {number|Record<string, number>} [max] length limit, per base
 * @property {'const'|'loop'|'for'|'operand'} [picker]
 * @property {boolean} [upper]
 * @property {(b: object) => string} [show] the value as the field shows it
 * @property {string[]|((b: object) => [string, string][])} [options] select options
 * @property {string} [on] check box value when checked (else true)
 * @property {string} [off] check box value when not checked (else false)
 * @property {string} [width] CSS width
 */

const text = (cls, field, caption, more = {}) => ({ type: 'text', cls, field, caption, ...more });
const select = (cls, field, caption, options, more = {}) => ({ type: 'select', cls, field, caption, options, ...more });
const check = (cls, field, caption, more = {}) => ({ type: 'check', cls, field, caption, ...more });
const shown = (caption, show) => ({ type: 'shown', cls: 'shown-value', caption, show });
const grid = (controls, layout = 'two', cls = '') => ({ grid: controls, layout, cls });
const checks = (...controls) => ({ checks: controls });
const RADIOS = { radios: true };

/** The column builders, for the editors other areas add with `registerKindEditor`. */
export const columns = { text, select, check, shown, grid, checks, RADIOS };

/** The event that reports a control. */
export const eventOf = (control) => (control.type === 'text' ? 'input' : 'change');

const label = (s) => (s.startsWith('=') ? s.slice(1) : t(s));
const byBase = (hex, other) => (b) => label((b.base || 'hex') === 'hex' ? hex : other);
const hexOf = (s) => (/^[0-9a-fA-F]+$/.test(s) ? parseInt(s, 16) : null);

/** An address stored as hex digits, as the field shows it in the block's base. */
function addressInBase(stored, base) {
  const s = str(stored).trim();
  const v = hexOf(s);
  if (v === null) return s;
  if (base === 'dec') return String(v);
  if (base === 'bin') return v.toString(2).padStart(16, '0');
  return s.toUpperCase();
}

const orgBase = (b) => (['dec', 'bin'].includes(b.base) ? b.base : 'hex');
const tableBase = (b) => (b.base === 'dec' ? 'dec' : 'hex');

const charsetCheck = (field, caption) => check('charset-lower-check', field, caption, { on: 'lower', off: 'upper', isOn: (b) => b[field] === 'lower' });
// an empty address is refused by the card check: the field shows only the placeholder then
const addressRow = (field, layout) => text('macro-address', field, 'fieldAddress', { placeholder: '=$C000', addressField: field, layout });
const labelControl = (ph) => text('macro-label', 'macroLabel', 'labelOptional', { placeholder: ph });

const loopControls = (labelPh) => [
  grid([
    select('loop-reg', 'loopReg', 'fieldLoopReg', ['X', 'Y'], { empty: 'X' }),
    text('loop-count', 'loopCount', 'fieldLoopCount', { empty: LOOP_COUNT_DEFAULT, placeholder: '=0A / 10', max: { hex: 3, dec: 3, bin: 8 } }),
  ]),
  RADIOS,
  grid([text('loop-label', 'loopLabel', 'fieldLoopLabel', { placeholder: `=${labelPh}` })], 'single'),
];
const regsControl = (cls, field, caption) => grid([text(cls, field, caption, { empty: 'A', placeholder: '=AXY', max: 3, upper: true })], 'single');
const runtimeCompare = [grid([
  shown('=Reg', (b) => str(b.runtimeIfReg) || 'A'),
  select('rif-op', 'runtimeIfOp', '=Op', ['==', '!=', '<', '<=', '>', '>='], { empty: '==' }),
  text('rif-value', 'rawOperand', 'value', { placeholder: '=#$10 / label' }),
])];
const noControls = { inline: null, controls: [] };

const stringKind = (addressField, labelPh) => ({
  inline: { caption: 'fieldText', field: 'rawOperand', placeholder: 'forExampleHello' },
  controls: [
    grid([addressRow(addressField)], 'single'),
    grid([labelControl(labelPh), text('macro-char-offset', 'charOffset', 'shift', { empty: '00', placeholder: '=00 / CONST', picker: 'const', width: '2.8em' })], 'wide'),
    checks(charsetCheck('textCharset', 'charsetLowerLabel')),
  ],
});
const bytesInline = { caption: 'fieldBytes', field: 'rawOperand', placeholder: byBase('forExampleFf008D20D0', 'forExample169014132208') };
const dataKind = (addressField, labelPh) => ({
  inline: bytesInline,
  controls: [grid([addressRow(addressField), labelControl(labelPh)], 'single')],
  radios: ['hex', 'dec', 'bin'],
});

/**
 * The editor of each kind, by kind flag. Kinds without a row here (the
 * hardware, memory and file macros) get their editors from the areas that add
 * them through `registerKindEditor`.
 * A part may also be `{custom: (document) => Node}`, built once with the
 * template and filled by the editor's `fill(fragment, block, index)`; its
 * elements carry no `data-field`.
 * @type {Map<string, {inline: object|null, controls: object[], radios?: string[]|null, base?: (b: object) => string,
 *   fill?: (frag: DocumentFragment, b: object, index: number) => void}>}
 */
const KIND_EDITORS = new Map([
  ['isAnonymousLabel', { inline: { caption: '=-', value: () => '-', disabled: true }, controls: [] }],
  ['isLabel', { inline: { caption: 'label', field: 'labelName', placeholder: 'forExampleStartLoop' }, controls: [] }],
  ['isComment', { inline: { caption: 'fieldComment', field: 'rawOperand', placeholder: 'forExampleBorderScrollDemo' }, controls: [] }],
  ['isTextMacro', {
    inline: { caption: 'fieldText', field: 'rawOperand', placeholder: 'forExampleHelloC64' },
    controls: [
      grid([
        text('macro-x', 'textX', '=X', { empty: '0', placeholder: '=0 / CONST', picker: 'const' }),
        text('macro-y', 'textY', '=Y', { empty: '0', placeholder: '=0 / CONST', picker: 'const' }),
        labelControl('eGMytext'),
      ]),
      checks(charsetCheck('textCharset', 'charsetLowerLabel')),
    ],
  }],
  ['isByteMacro', { inline: bytesInline, controls: [], radios: ['hex', 'dec', 'bin'] }],
  ['isStringMacro', stringKind('stringAddress', 'eGMystr')],
  ['isDataMacro', dataKind('dataAddress', 'eGMydata')],
  ['isRawBytesMacro', dataKind('rawBytesAddress', 'eGMyraw')],
  ['isRawTextMacro', stringKind('rawTextAddress', 'eGMytext')],
  ['isPetsciiMacro', {
    inline: { caption: 'fieldText', field: 'rawOperand', placeholder: 'forExampleHello' },
    controls: [
      grid([addressRow('petsciiAddress'), labelControl('eGMypetscii')], 'single'),
      checks(
        check('petscii-null-check', 'petsciiNullTerminated', 'append00NullTerminator', { isOn: (b) => Boolean(b.petsciiNullTerminated) }),
        charsetCheck('petsciiCharset', 'charsetPetsciiLowerLabel'),
      ),
    ],
  }],
  ['isWordMacro', { inline: { caption: '16BitValues', field: 'rawOperand', placeholder: byBase('forExample03E807D00Bb8', 'forExample100020003000') }, controls: [], radios: ['hex', 'dec'] }],
  ['isFillMacro', { inline: { caption: 'countValue', field: 'rawOperand', placeholder: byBase('forExample10000', 'forExample2560') }, controls: [], radios: ['hex', 'dec', 'bin'] }],
  ['isAlignMacro', { inline: { caption: 'boundary', field: 'rawOperand', placeholder: byBase('forExample40641002562000', 'forExample642568192') }, controls: [], radios: ['hex', 'dec'] }],
  ['isTableMacro', {
    inline: null,
    controls: [
      grid([
        text('table-name', 'tableName', 'tableName', { placeholder: '=table1' }),
        text('table-address', 'tableAddress', 'address', {
          show: (b) => addressInBase(b.tableAddress, tableBase(b)),
          placeholder: (b) => (tableBase(b) === 'dec' ? '49152' : 'C000'), max: { hex: 4, dec: 5 },
        }),
      ]),
      RADIOS,
    ],
    radios: ['hex', 'dec'],
    base: tableBase,
  }],
  ['isOrgMacro', {
    inline: null,
    controls: [
      grid([text('org-address', 'orgAddress', 'newOrigin', {
        show: (b) => addressInBase(b.orgAddress, orgBase(b)),
        placeholder: (b) => ({ dec: '2049', bin: '0000100000000001' }[orgBase(b)] ?? '0900'), max: { hex: 4, dec: 5, bin: 16 },
      })], 'single'),
      RADIOS,
    ],
    // the radios show the form the field is read in
    radios: ['hex', 'dec', 'bin'],
    base: orgBase,
  }],
  ['isLoopMacro', { inline: null, controls: loopControls('loop1'), radios: ['hex', 'dec', 'bin'] }],
  ['isForMacro', { inline: null, controls: loopControls('for1'), radios: ['hex', 'dec', 'bin'] }],
  ['isNextMacro', { inline: null, controls: [grid([text('next-label', 'nextLabel', 'fieldNextLabel', { placeholder: '=loop1', picker: 'loop' })], 'single')] }],
  ['isEndfMacro', { inline: null, controls: [grid([text('next-label', 'nextLabel', 'fieldNextLabel', { placeholder: '=for1', picker: 'for' })], 'single')] }],
  ['isPushMacro', { inline: null, controls: [regsControl('push-regs', 'pushRegs', 'fieldPushRegs')] }],
  ['isPullMacro', { inline: null, controls: [regsControl('pull-regs', 'pullRegs', 'fieldPullRegs')] }],
  ['isDefineMacro', { inline: { caption: 'symbol', field: 'rawOperand', value: (b) => str(b.defineSymbol), placeholder: '=DEBUG' }, controls: [] }],
  ['isIfMacro', { inline: { caption: 'condition', field: 'rawOperand', value: (b) => str(b.ifCondition), placeholder: '=DEBUG' }, controls: [] }],
  ['isElseMacro', noControls],
  ['isEndIfMacro', noControls],
  ['isMacroDefEnd', noControls],
  ['isRuntimeElseMacro', noControls],
  ['isRuntimeEndIfMacro', noControls],
  ['isRuntimeEndwMacro', noControls],
  ['isRuntimeRepeatMacro', noControls],
  ['isConstMacro', {
    inline: null,
    controls: [grid([
      text('const-name', 'constName', 'name', { placeholder: '=MY_CONST' }),
      text('const-value', 'rawOperand', 'value', { placeholder: byBase('=0400', '=1024') }),
      RADIOS,
    ])],
    radios: ['hex', 'dec', 'bin'],
  }],
  ['isVarMacro', {
    inline: null,
    controls: [grid([
      text('var-name', 'varName', 'name', { placeholder: '=my_var' }),
      text('var-size', 'varSize', 'sizeBytes', { empty: '1', placeholder: '=1 / CONST', picker: 'const' }),
      shown('=ZP', (b) => (Number.isInteger(b._varAddress) ? `$${b._varAddress.toString(16).toUpperCase().padStart(2, '0')}` : '(auto)')),
    ])],
  }],
  ['isRuntimeIfMacro', { inline: null, controls: runtimeCompare }],
  ['isRuntimeWhileMacro', { inline: null, controls: runtimeCompare }],
  ['isRuntimeUntilMacro', { inline: null, controls: runtimeCompare }],
  ['isMacroDefStart', {
    inline: null,
    controls: [grid([
      text('macro-def-name', 'macroName', 'macroName', { placeholder: '=my_macro' }),
      text('macro-def-params', 'macroParams', 'paramsCommaSep', { placeholder: '=color, addr' }),
    ])],
  }],
  ['isMacroInvoke', {
    inline: null,
    controls: [grid([
      select('invoke-macro-select', 'invokeMacroName', 'macroName', (b) => {
        noteOthersRead(READS_MACROS);
        const names = [...doc.userMacros.keys()];
        return names.length ? names.map((n) => [n, n]) : [['', t('noMacrosDefined')]];
      }, { selected: (b) => str(b.invokeMacroName) }),
      text('invoke-macro-args', 'invokeArgs', 'arguments', {
        captionOf: (b) => {
          const list = invokeParamList(b);
          return list ? `${t('arguments')} (${list})` : t('arguments');
        },
        placeholder: (b) => invokeParamList(b) || t('arg1Arg2'),
      }),
    ])],
  }],
]);
// END and a blank line take the instruction editor; a region is named in its header and has no editor
addKindColumn('editor', [...KIND_EDITORS, ['isBlankLine', null], ['isEndMacro', null], ['isRegionMacro', null], ['isEndRegionMacro', null]]);

function invokeParamList(b) {
  noteOthersRead(READS_MACROS);
  const m = doc.userMacros.get(str(b.invokeMacroName));
  return m?.params?.length ? m.params.map((p) => `{${p}}`).join(', ') : '';
}

/** Adds the editor of a kind (a second, different editor for it throws): the editors of further kinds plug in here. */
export function registerKindEditor(flag, editor) {
  addKindColumn('editor', [[flag, editor]]);
  templates.clear();
}

/** The editor descriptor of a block's kind; an instruction (or an unknown kind with a mnemonic) gets the instruction editor. */
export function kindEditorOf(block) {
  const kind = kindOf(block);
  if (kind === null) return { flag: null, editor: null };
  return { flag: kind.flag, editor: kind.editor ?? null };
}

// ---------------------------------------------------------------- building

/** Kind templates, built once per language. */
const templates = new Map();
let templateLanguage = null;

function el(d, tag, className, textContent) {
  const e = d.createElement(tag);
  if (className) e.className = className;
  if (textContent !== undefined) e.textContent = textContent;
  return e;
}

function buildControl(d, c) {
  if (c.type === 'check') {
    const wrap = el(d, 'label', 'mini-checkbox');
    const box = el(d, 'input', c.cls);
    box.type = 'checkbox';
    box.dataset.field = c.field;
    if (c.on !== undefined) box.dataset.on = c.on;
    if (c.off !== undefined) box.dataset.off = c.off;
    wrap.append(box, el(d, 'span', null, label(c.caption)));
    return wrap;
  }
  const wrap = el(d, 'label', 'mini-field');
  wrap.append(el(d, 'span', 'mini-field-caption', label(c.caption)));
  let control;
  if (c.type === 'select') {
    control = el(d, 'select', c.cls);
    if (Array.isArray(c.options)) {
      for (const o of c.options) control.append(Array.isArray(o) ? new d.defaultView.Option(label(o[1]), o[0]) : new d.defaultView.Option(o, o));
    }
  } else {
    control = el(d, 'input', c.cls);
    control.type = c.number ? 'number' : 'text';
    if (c.number) {
      control.min = String(c.number.min);
      control.max = String(c.number.max);
    } else control.spellcheck = false;
    if (c.type === 'shown') control.disabled = true;
  }
  if (c.field) control.dataset.field = c.field;
  // a second field written with the same value, after the first
  if (c.also) control.dataset.also = c.also;
  // stored as a whole number: the text read as one, else this value
  if (c.int !== undefined) control.dataset.int = c.int;
  if (c.upper) control.dataset.upper = '';
  if (c.addressField) control.dataset.addressField = c.addressField;
  if (c.width) control.style.width = c.width;
  if (c.picker) {
    control.classList.add('has-label-picker');
    control.dataset.picker = c.picker;
    const pw = el(d, 'span', 'label-picker-wrap with-chevron');
    pw.append(control);
    wrap.append(pw);
  } else wrap.append(control);
  return wrap;
}

function buildRadios(d, bases) {
  const wrap = el(d, 'div', 'mini-field block-format');
  const group = el(d, 'div', 'mini-toggle');
  group.setAttribute('role', 'radiogroup');
  group.setAttribute('aria-label', t('fieldFormat'));
  for (const base of ['hex', 'dec', 'bin']) {
    const option = el(d, 'label', 'mini-toggle-option');
    const radio = el(d, 'input', 'block-base');
    radio.type = 'radio';
    radio.value = base;
    option.append(radio, el(d, 'span', null, base.toUpperCase()));
    if (!bases.includes(base)) option.hidden = true;
    group.append(option);
  }
  wrap.append(el(d, 'span', 'mini-field-caption', t('fieldFormat')), group);
  return wrap;
}

function buildModeSelect(d) {
  const wrap = el(d, 'label', 'mini-field block-mode-field');
  const s = el(d, 'select', 'block-mode');
  s.dataset.field = 'addressingMode';
  wrap.append(el(d, 'span', 'mini-field-caption', t('addressingMode')), s);
  return wrap;
}

/** The further controls of a kind, in order, as one fragment to clone. */
function buildTemplate(d, editor) {
  const frag = d.createDocumentFragment();
  const parts = editor.controls;
  for (const part of parts) {
    if (part === RADIOS) frag.append(buildRadios(d, ['hex', 'dec', 'bin']));
    else if (part.custom) frag.append(part.custom(d));
    else if (part.checks) for (const c of part.checks) frag.append(buildControl(d, c));
    else {
      const g = el(d, 'div', `macro-grid${part.layout === 'single' ? ' single-macro-row' : part.layout === 'wide' ? ' wide-narrow' : ''}${part.cls ? ` ${part.cls}` : ''}`);
      for (const c of part.grid) g.append(c === RADIOS ? buildRadios(d, ['hex', 'dec', 'bin']) : buildControl(d, c));
      frag.append(g);
    }
  }
  const ownRadios = parts.includes(RADIOS) || parts.some((p) => p.grid?.includes(RADIOS));
  if (editor.radios && !ownRadios) frag.append(buildRadios(d, ['hex', 'dec', 'bin']));
  return frag;
}

function templateOf(d, key, editor) {
  const lang = `${globalThis.currentLanguage ?? ''}`;
  if (templateLanguage !== lang) {
    templates.clear();
    templateLanguage = lang;
  }
  let tpl = templates.get(key);
  if (!tpl || tpl.ownerDocument !== d) {
    tpl = editor.build ? editor.build() : buildTemplate(d, editor);
    templates.set(key, tpl);
  }
  return tpl.cloneNode(true);
}

// ---------------------------------------------------------------- filling

const evaluate = (v, b) => (typeof v === 'function' ? v(b) : v);
const maxFor = (c, base) => {
  const m = evaluate(c.max);
  if (m === undefined) return null;
  return typeof m === 'number' ? m : (m[base] ?? m.hex ?? null);
};

function fillControl(control, c, b, base) {
  if (c.type === 'check') {
    control.checked = c.isOn ? c.isOn(b) : Boolean(b[c.field]);
    return;
  }
  if (c.type === 'shown') {
    control.value = c.show(b);
    return;
  }
  if (c.type === 'select') {
    if (typeof c.options === 'function') {
      const d = control.ownerDocument;
      control.replaceChildren(...c.options(b).map(([value, textValue]) => new d.defaultView.Option(textValue, value)));
    }
    control.value = c.selected ? c.selected(b) : (str(b[c.field]) || c.empty || '');
    return;
  }
  const raw = c.show ? c.show(b) : str(b[c.field]);
  control.value = raw.trim() === '' && c.empty !== undefined ? evaluate(c.empty, b) : raw;
  const ph = c.placeholder === undefined ? '' : evaluate(c.placeholder, b);
  control.placeholder = typeof c.placeholder === 'string' ? label(ph) : ph;
  const max = maxFor(c, base);
  if (max !== null) control.maxLength = max;
  if (c.captionOf && control.previousElementSibling) control.previousElementSibling.textContent = c.captionOf(b);
  if (c.picker === 'loop' || c.picker === 'for' || c.picker === 'label') {
    const items = loopLabels(c.picker);
    if (items.length) itemsAtRenderSet(control, c.picker, items);
    else unpick(control);
  }
}

function unpick(control) {
  control.classList.remove('has-label-picker');
  control.parentElement?.classList.remove('with-chevron');
  delete control.dataset.picker;
}
const itemsAtRenderSet = (control, kind, items) => attachLabelPicker(control, kind, items);

/** Checks the radio of the form the field is read in; offers the kind's bases and that one. */
function fillRadios(group, b, index, offered, shownBase) {
  const name = `block-base-${str(b.id) || index}`;
  for (const option of group.querySelectorAll('.mini-toggle-option')) {
    const radio = option.firstElementChild;
    radio.name = name;
    radio.checked = radio.value === shownBase;
    option.hidden = !(offered.includes(radio.value) || radio.value === shownBase);
  }
}

function fillInline(field, b, inline) {
  const [caption, input] = field.children;
  if (!inline) {
    field.hidden = true;
    return;
  }
  field.hidden = false;
  caption.textContent = label(inline.caption);
  input.value = inline.value ? inline.value(b) : str(b[inline.field]);
  input.placeholder = inline.placeholder === undefined ? '' : label(evaluate(inline.placeholder, b));
  input.disabled = Boolean(inline.disabled);
  if (inline.field) input.dataset.field = inline.field;
  else delete input.dataset.field;
}

// ---------------------------------------------------------------- per render

/** The label lists known at render (NEXT, ENDF, LOADFILE): one index of the program per render. */
let loopIndex = null;
function loopLabels(kind) {
  noteOthersRead(READS_NAMES);
  if (!loopIndex) {
    loopIndex = { loop: [], for: [], label: [] };
    for (const b of doc.program) {
      if (b?.isLoopMacro && b.loopLabel) loopIndex.loop.push(str(b.loopLabel));
      else if (b?.isForMacro && b.loopLabel) loopIndex.for.push(str(b.loopLabel));
      else if (b?.isLabel && b.labelName) loopIndex.label.push(str(b.labelName));
    }
  }
  return loopIndex[kind];
}

/** Called by every render of the list: the dropdown closes, the per-render lists and the rename session end. */
export function removeProgramPickers() {
  closeLabelPicker();
  loopIndex = null;
  endConstRename();
}

function instructionEditor(card, b, index, parts) {
  const d = card.ownerDocument;
  const [field] = parts;
  const [caption, input] = field.children;
  const mode = addressingModes[b.addressingMode];
  // a mode this catalogue does not know: the field is shown as typed, so it can be read and mended
  const needs = mode ? mode.needsOperand : str(b.rawOperand) !== '';
  field.hidden = !needs;
  if (needs) {
    caption.textContent = t('fieldOperand');
    input.value = str(b.rawOperand);
    input.placeholder = mode ? getOperandPlaceholder(mode, b.base || 'hex') : '';
    input.dataset.field = 'rawOperand';
    input.disabled = false;
    input.classList.add('has-label-picker');
    input.dataset.picker = 'operand';
    if (!input.parentElement.classList.contains('label-picker-wrap')) {
      const wrap = el(d, 'span', 'label-picker-wrap with-chevron');
      input.replaceWith(wrap);
      wrap.append(input);
    }
  }
  const controls = field.parentElement;
  if (needs && mode) {
    const radios = templateOf(d, '#radios', { controls: [RADIOS] }).firstElementChild;
    const offered = shouldShowBinForBlock(b, mode) ? ['hex', 'dec', 'bin'] : ['hex', 'dec'];
    fillRadios(radios, b, index, offered, b.base || 'hex');
    controls.append(radios);
  }
  const modes = getMnemonicModes(b.mnemonic);
  if (modes.length >= 2) {
    // a mode the catalogue does not list for the mnemonic is still shown, selected
    const list = modes.includes(b.addressingMode) ? modes : [...modes, str(b.addressingMode)];
    const box = templateOf(d, `#mode ${list.join(' ')}`, { build: () => modeSelect(d, list) });
    box.querySelector('select').value = str(b.addressingMode);
    controls.append(box);
  }
}

function modeSelect(d, list) {
  const box = buildModeSelect(d);
  box.lastElementChild.append(...list.map((m) => new d.defaultView.Option(addressingModes[m] ? modeText(m, 'label') : m, m)));
  const frag = d.createDocumentFragment();
  frag.append(box);
  return frag;
}

/** Builds the card's editor for its kind: the inline field and the kind's controls, bound through the list. */
export function renderBlockEditor(card, block, index) {
  if (!card || !block) return;
  const controls = card.querySelector('.block-controls');
  const field = controls?.firstElementChild;
  if (!field) return;
  if (block.isRegionMacro || block.isEndRegionMacro) return;
  const { flag, editor } = kindEditorOf(block);
  if (!editor) {
    // instructions, and kinds without an editor of their own (END, a user macro's name)
    instructionEditor(card, block, index, [field]);
    return;
  }
  fillInline(field, block, editor.inline);
  const frag = templateOf(card.ownerDocument, flag, editor);
  const base = (editor.base ?? ((b) => b.base || 'hex'))(block);
  const list = flatControls(editor);
  const elements = frag.querySelectorAll('[data-field], .shown-value');
  elements.forEach((e, k) => fillControl(e, list[k], block, base));
  for (const group of frag.querySelectorAll('.mini-toggle')) fillRadios(group, block, index, editor.radios ?? [], base);
  // parts of a kind's own making (the file cards' path rows) fill themselves
  editor.fill?.(frag, block, index);
  controls.append(frag);
}

function flatControls(editor) {
  const out = [];
  for (const part of editor.controls) {
    if (part === RADIOS) continue;
    for (const c of part.checks ?? part.grid ?? []) if (c !== RADIOS) out.push(c);
  }
  return out;
}

// ---------------------------------------------------------------- focus and base change

/** Names the operand field offers: CONST names in immediate mode, else labels, macro labels, included names, CONST, VAR and TABLE names. */
export function operandPickerItems(block, program = doc.program) {
  if (block?.addressingMode === 'immediate') return getProgramConstNames(new ProgramConsts(program));
  const out = [];
  for (const b of program) if (b?.isLabel && b.labelName) out.push(str(b.labelName));
  for (const b of program) {
    const l = str(b?.macroLabel).trim();
    if (l) out.push(l);
  }
  for (const b of program) if (b?.isIncludeMacro && Array.isArray(b.includedBlocks)) out.push(...includedNames(b));
  for (const b of program) {
    if (b?.isConstMacro && b.constName) out.push(str(b.constName));
    else if (b?.isVarMacro && b.varName) out.push(str(b.varName));
    else if (b?.isTableMacro && b.tableName) out.push(str(b.tableName));
  }
  return out;
}

function includedNames(inc) {
  const out = [];
  let inMacro = false;
  const hasAddress = str(inc.includeAddress).trim() !== '';
  for (const x of inc.includedBlocks) {
    if (x?.isMacroDefStart) {
      if (hasAddress && x.macroName) out.push(str(x.macroName));
      inMacro = true;
    } else if (x?.isMacroDefEnd) inMacro = false;
    else if (!inMacro && x?.isLabel && x.labelName) out.push(str(x.labelName));
  }
  return out;
}

/** A card field gained the focus: its name list opens; a CONST name field starts a rename. */
export function onBlockFieldFocus(input, index) {
  if (!input?.matches) return;
  if (input.matches('.const-name')) beginConstRename(index);
  if (!input.matches('.has-label-picker')) return;
  const kind = input.dataset.picker;
  const block = doc.program[index];
  let items = itemsAtRender(input);
  if (!items) items = kind === 'operand' ? operandPickerItems(block) : getProgramConstNames(new ProgramConsts(doc.program));
  openLabelPicker(input, items);
}

const BASES = ['hex', 'dec', 'bin'];

/** A count or value in a base: hex upper case padded to `hexWidth`, binary padded to `binWidth`, or decimal. */
const inBase = (v, base, hexWidth, binWidth) => (base === 'hex'
  ? v.toString(16).toUpperCase().padStart(hexWidth, '0') : base === 'bin' ? v.toString(2).padStart(binWidth, '0') : String(v));

/** Steps of a base change by kind, before the block's base itself changes; MEMCPY and MEMSET add theirs. */
addKindColumn('baseChange', [
  ['isOrgMacro', (b, index, from, to, card) => {
    const input = card?.querySelector('.org-address');
    const s = (input?.value || str(b.orgAddress) || '0900').trim();
    let v = null;
    if (from === 'dec') v = /^\d+$/.test(s) ? parseInt(s, 10) : null;
    else if (from === 'bin') v = /^[01]+$/.test(s) ? parseInt(s, 2) : null;
    else v = hexOf(s);
    if (v !== null) b.orgAddress = inBase(v & 0xFFFF, 'hex', 4, 16);
    if (input) {
      input.value = addressInBase(b.orgAddress || '0900', to);
      input.maxLength = { hex: 4, dec: 5, bin: 16 }[to];
      input.placeholder = { hex: '0900', dec: '2049', bin: '0000100000000001' }[to];
    }
  }],
  ...['isLoopMacro', 'isForMacro'].map((flag) => [flag, (b, index, from, to, card) => {
    const input = card?.querySelector('.loop-count');
    const s = (input?.value || str(b.loopCount) || LOOP_COUNT_DEFAULT).trim();
    const v = parseNumberByBase(s, from);
    if (v === null || v < 0 || v > 255) return;
    const converted = inBase(v, to, 2, 8);
    if (input) {
      input.maxLength = { hex: 3, dec: 3, bin: 8 }[to];
      input.value = converted;
    }
    updateProgramBlock(index, 'loopCount', converted);
  }]),
  ['isTableMacro', (b, index, from, to, card) => {
    const input = card?.querySelector('.table-address');
    if (!input || hexOf(str(b.tableAddress).trim()) === null) return;
    input.value = addressInBase(b.tableAddress, to === 'dec' ? 'dec' : 'hex');
    input.maxLength = to === 'dec' ? 5 : 4;
    input.placeholder = to === 'dec' ? '49152' : 'C000';
  }],
  ['isConstMacro', (b, index, from, to, card) => {
    const input = card?.querySelector('.const-value');
    if (!input) return;
    const s = (input.value || str(b.rawOperand) || '0').trim().replace(/^\$/, '');
    const v = parseNumberByBase(s, from);
    if (v === null || v < 0 || v > 0xFFFF) return;
    input.value = inBase(v, to, 4, v > 255 ? 16 : 8);
  }],
]);

/** A format radio of a card was chosen: the kind's own steps, then the base of the block. */
export function changeBlockBase(card, index, base) {
  const b = doc.program[index];
  if (!b || !BASES.includes(base)) return;
  const from = b.base || 'hex';
  const step = kindOf(b)?.baseChange;
  if (step) step(b, index, from, base, card);
  updateProgramBlock(index, 'base', base);
  const field = card?.querySelector('.block-controls > .inline-field:not([hidden]) .block-operand');
  if (field && field.dataset.field === 'rawOperand') field.value = str(doc.program[index]?.rawOperand);
}
