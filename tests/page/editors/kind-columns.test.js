// Every block kind answers every column of its descriptor: the assembler's
// (size, encode, check, defaults, its own fields, address and asset fields,
// what it reads and what reads it) and those the views and editors add
// (listing text, card texts, card editor, its line in the assembly text and
// the forms the text reader reads it from), and the card rule edits each of
// its own fields as its check and a load read them. A table that speaks of a
// kind names one that exists.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installEnglish } from '../support/asm-env.js';
import { blockKinds, macroGenerators, addKindColumn, VIEW_COLUMNS, blockKind } from '../../../page/js/asm/kinds.js';
import { FIELD_CHECKS } from '../../../page/js/asm/field-checks.js';
import { mnemonicLibrary, categoryKeys, textOnlyKindFlags } from '../../../page/js/model/catalogue.js';
import { createBlockFromMnemonic, normalizeProgramOperands } from '../../../page/js/asm/block-factory.js';
import { doc } from '../../../page/js/model/state.js';
import { editBlock } from '../../../page/js/editors/block-fields.js';
import '../../../page/js/views/listing-text.js';
import '../../../page/js/views/block-texts.js';
import '../../../page/js/editors/block-inline.js';
import '../../../page/js/views/block-list.js';
import '../../../page/js/views/minimap.js';
import '../../../page/js/views/build-info-text.js';
import { _blockToExpertLine } from '../../../page/js/text/writer.js';
import { parseExpertText } from '../../../page/js/text/reader.js';
import { registerMacroEditors } from '../../../page/js/editors/macro-editors.js';
import { registerFileCards } from '../../../page/js/editors/file-cards.js';

installEnglish();
registerMacroEditors();
registerFileCards(null);

const isFn = (v) => typeof v === 'function';
// the kinds whose lines the text reader leaves to the code reader foreign sources go through too
const READ_AS_CODE = ['isBlankLine', 'isComment', 'isLabel', 'isAnonymousLabel', 'isByteMacro', 'isWordMacro', 'isFillMacro', 'isAlignMacro'];
const fnOrNull = (v) => v === null || isFn(v);
const COLUMNS = {
  size: isFn,
  // the macro kinds' code is their generator's; an invocation is expanded by the layout
  encode: (v, k) => isFn(v) || macroGenerators.has(k.flag) || k.flag === 'isMacroInvoke',
  check: fnOrNull,
  // checked on reading means a check to run
  checkedWhenRead: (v, k) => v === false || (v === true && isFn(k.check)),
  // the operand fields have a rule of their own
  fields: (v) => Object.isFrozen(v) && Object.entries(v).every(([f, form]) => isFn(form) && !['rawOperand', 'base', 'addressingMode'].includes(f)),
  defaults: fnOrNull,
  addressField: (v) => v === null || typeof v === 'string',
  example: (v) => v === null || (typeof v === 'string' && v !== ''),
  assetFile: (v) => v === null || ['file', 'name', 'message'].every((f) => typeof v[f] === 'string'),
  // only the kinds the text editor makes have no palette item
  mnemonics: (v, k) => Array.isArray(v) && (v.length > 0 || textOnlyKindFlags.includes(k.flag)),
  laysOutOthers: (v) => typeof v === 'boolean',
  readByOthers: (v) => [false, 'around', 'all'].includes(v),
  readsLabels: (v) => typeof v === 'boolean',
  readsPlace: (v) => typeof v === 'boolean',
  patchable: (v) => typeof v === 'boolean',
  encoded: (v) => typeof v === 'boolean',
  writesApart: (v) => typeof v === 'boolean',
  loadedApart: (v) => typeof v === 'boolean',
  leftOutOfCode: (v) => typeof v === 'boolean',
  onlyArranges: (v) => typeof v === 'boolean',
  conditional: (v) => typeof v === 'boolean',
  selfContained: (v) => typeof v === 'boolean',
  sizeCheck: fnOrNull,
  listing: fnOrNull,
  card: (v) => Boolean(v) && ['collapsed', 'caption', 'description'].every((f) => isFn(v[f])),
  editor: (v) => v === null || (Array.isArray(v?.controls) && v.inline !== undefined),
  takesBreakpoint: (v) => typeof v === 'boolean',
  redrawsList: (v) => typeof v === 'boolean',
  offersBin: (v) => v === null || typeof v === 'boolean',
  baseChange: fnOrNull,
  barRole: (v) => ['label', 'comment', 'macro', 'instruction'].includes(v),
  countedInBuild: (v) => typeof v === 'boolean',
  textLine: isFn,
  textForms: (v, k) => Array.isArray(v) && (v.length > 0 || READ_AS_CODE.includes(k.flag))
    && v.every((f) => f.pattern instanceof RegExp && isFn(f.read) && Array.isArray(f.words)),
};

test('every kind has every column, each of its shape', () => {
  assert.deepEqual(VIEW_COLUMNS.filter((c) => !(c in COLUMNS)), []);
  const wrong = [];
  for (const k of blockKinds.values()) {
    for (const [column, ok] of Object.entries(COLUMNS)) if (!ok(k[column], k)) wrong.push(`${k.flag}.${column}`);
  }
  assert.deepEqual(wrong, []);
  assert.ok(blockKinds.size >= 70, `${blockKinds.size} kinds`);
});

test('no table names a kind that does not exist', () => {
  const paletteFlags = categoryKeys.flatMap((key) => mnemonicLibrary[key].flatMap((item) => Object.keys(item).filter((f) => /^is[A-Z]/.test(f) && item[f] === true)));
  const named = { palette: paletteFlags, fieldChecks: [...FIELD_CHECKS.keys()], macros: [...macroGenerators.keys()] };
  for (const [table, flags] of Object.entries(named)) assert.deepEqual(flags.filter((f) => !blockKinds.has(f)), [], table);
  // a view or an editor adding a column for a kind that is gone, or a column the kinds do not have, is refused
  assert.throws(() => addKindColumn('listing', [['isNoSuchMacro', () => '']]), /isNoSuchMacro/);
  assert.throws(() => addKindColumn('tooltip', []), /tooltip/);
});

test('a second, different value for a kind\'s column throws; the same value again does not', () => {
  const listing = blockKinds.get('isLabel').listing;
  addKindColumn('listing', [['isLabel', listing]]);
  assert.throws(() => addKindColumn('listing', [['isLabel', () => 'other']]), /listing column of "isLabel" is given twice/);
  assert.equal(blockKinds.get('isLabel').listing, listing);
  // an area set up again gives the same values
  registerMacroEditors();
  registerFileCards(null);
});

test('every kind written as assembly text reads back as the same kind', () => {
  // a run-time ELSE, ENDIF or ENDW closes what the line before opens
  const OPENED_BY = { isRuntimeElseMacro: '.if A == #$00', isRuntimeEndIfMacro: '.if A == #$00', isRuntimeEndwMacro: '.while A == #$00' };
  const p = { text: '', base: 'hex', mode: null, userMacros: new Map([['fade', {}]]) };
  const wrong = [];
  for (const k of blockKinds.values()) {
    const block = { mnemonic: k.mnemonics[0] ?? '', ...(k.defaults ? k.defaults(p, 'id-1', 'A') : { [k.flag]: true }) };
    const text = [OPENED_BY[k.flag], _blockToExpertLine(block)].filter((line) => line !== undefined).join('\n');
    const read = parseExpertText(text);
    if (blockKind(read[read.length - 1] ?? {}) !== k.flag) wrong.push(`${k.flag}: ${text}`);
  }
  assert.deepEqual(wrong, []);
});

test('a new block from the palette carries the message of its kind\'s check, whatever text the palette holds', () => {
  const wrong = [];
  const items = categoryKeys.flatMap((key) => mnemonicLibrary[key]);
  for (const k of blockKinds.values()) {
    const item = items.find((i) => i[k.flag] === true);
    if (!k.check || !item) continue;
    for (const text of ['', 'zz 9', '300,1']) {
      const block = createBlockFromMnemonic(item, { text, base: 'hex' });
      if (block.validationError !== k.check(block)) wrong.push(`${k.flag} "${text}"`);
    }
  }
  assert.deepEqual(wrong, []);
});

test('a field of a kind\'s own, edited on its card, is stored in its form and gets the message a load gives the block', () => {
  const p = { text: '', base: 'hex', mode: null, userMacros: new Map() };
  const wrong = [];
  let edited = 0;
  for (const k of blockKinds.values()) {
    for (const field of Object.keys(k.fields)) {
      const fresh = () => ({ mnemonic: k.mnemonics[0] ?? '', ...(k.defaults ? k.defaults(p, 'id-1', 'A') : { [k.flag]: true }) });
      if (!(field in fresh())) wrong.push(`${k.flag}.${field}: no field of a new block`);
      for (const value of ['', ' zz 9 ', '300', '$FFFF1']) {
        doc.program = [{ mnemonic: 'ORG', isOrgMacro: true, orgAddress: 'C000' }, fresh()];
        const out = editBlock(1, field, value);
        const block = doc.program[1];
        const loaded = normalizeProgramOperands(doc.program)[1];
        if (block[field] !== k.fields[field](value, block, null)) wrong.push(`${k.flag}.${field} "${value}": stored ${JSON.stringify(block[field])}`);
        if (block.validationError !== loaded.validationError) wrong.push(`${k.flag}.${field} "${value}": "${block.validationError}", loaded "${loaded.validationError}"`);
        if (!out.refresh.includes('card') || !out.refresh.includes('listing')) wrong.push(`${k.flag}.${field}: ${out.refresh}`);
        edited++;
      }
    }
  }
  doc.program = [];
  assert.deepEqual(wrong, []);
  assert.ok(edited >= 100, `${edited} edits`);
});

test('a kind whose bytes go elsewhere, or that is never encoded, takes no room in the code stream', () => {
  const p = { text: '', base: 'hex', mode: null, userMacros: new Map() };
  const wrong = [...blockKinds.values()].filter((k) => (k.loadedApart || !k.encoded) && k.defaults && k.size(k.defaults(p, 'id-1', 'A')) !== 0);
  assert.deepEqual(wrong.map((k) => k.flag), []);
});
