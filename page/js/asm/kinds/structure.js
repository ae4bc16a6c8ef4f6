// The kinds without code of their own: blank lines, labels, comments, regions,
// macro definitions, conditional assembly, CONST, VAR, tables, ORG and INCLUDE.
// Most of them give other lines names, values or places: their reading columns
// tell the views what an edit of one touches.

import { t, tf } from '../../shell/i18n-lookup.js';
import { validateDefineMacro, validateIfMacro, validateTableMacro, validateVarSize } from '../operands.js';
import { sanitizeLabelName } from '../numbers.js';
import { none } from '../directives.js';
import { fixed, withText, asset, headerLine, needsFile, form } from './columns.js';

// An INCLUDE whose file could not be read carries why in its message (and
// keeps what it held before); the file's own INCLUDE lines are copied, never
// read: either way the build would lack code the program names.
function unbuiltInclude(b) {
  const error = typeof b.validationError === 'string' ? b.validationError.trim() : '';
  if (error) return tf('includeFileNotRead', { error });
  const blocks = Array.isArray(b.includedBlocks) ? b.includedBlocks : [];
  const inner = blocks.find((x) => x?.isIncludeMacro && !needsFile(x, INCLUDE_FILE));
  if (!inner) return '';
  const name = [inner.includeFile, inner.includeFileName].find((v) => typeof v === 'string' && v.trim() !== '');
  return tf('includeNestedNotBuilt', { file: String(name ?? '').trim() });
}

const INCLUDE_FILE = asset('includeFile', 'includeFileName', 'includeMacroNeedsFile', unbuiltInclude);

/** @type {import('../kinds.js').KindDescriptor[]} */
export const structureKinds = [
  { flag: 'isBlankLine', selfContained: true, encoded: false, onlyArranges: true, size: fixed(0), encode: none },
  {
    flag: 'isLabel', selfContained: true, size: fixed(0), encode: none, readByOthers: 'around', readsPlace: true,
    encoded: false,
    defaults: (p) => ({ isLabel: true, labelName: p.text ? sanitizeLabelName(p.text) : 'start', base: p.base }),
  },
  {
    flag: 'isComment', selfContained: true, size: fixed(0), encode: none,
    encoded: false, leftOutOfCode: true, onlyArranges: true, example: 'border scroll demo',
    defaults: (p) => ({ isComment: true, ...withText(p.text, t('commentDefault')), base: 'comment' }),
  },
  { flag: 'isAnonymousLabel', selfContained: true, encoded: false, size: fixed(0), encode: none, readByOthers: 'around', readsPlace: true },
  // a region's listing text follows the regions around it
  {
    flag: 'isRegionMacro', selfContained: true, size: fixed(0), encode: none, readByOthers: 'around', patchable: false,
    leftOutOfCode: true, onlyArranges: true,
    defaults: (p) => ({ isRegionMacro: true, regionName: p.text || 'region', regionCollapsed: false, ...withText(p.text, 'region'), collapsed: false }),
  },
  {
    flag: 'isEndRegionMacro', selfContained: true, size: fixed(0), encode: none, readByOthers: 'around', patchable: false,
    leftOutOfCode: true, onlyArranges: true,
    defaults: () => ({ isEndRegionMacro: true, collapsed: false }),
  },
  {
    flag: 'isMacroDefStart', size: fixed(0), encode: none, laysOutOthers: true, readByOthers: 'all',
    defaults: (p) => ({ isMacroDefStart: true, macroName: p.text || 'my_macro', macroParams: '', ...withText(p.text, 'my_macro') }),
  },
  {
    flag: 'isMacroDefEnd', size: fixed(0), encode: none, laysOutOthers: true, readByOthers: 'all',
    defaults: () => ({ isMacroDefEnd: true }),
  },
  {
    flag: 'isDefineMacro', size: fixed(0), encode: none, laysOutOthers: true, readByOthers: 'all',
    check: (b) => validateDefineMacro(b.defineSymbol),
    defaults: (p) => ({ isDefineMacro: true, defineSymbol: p.text || 'DEBUG', ...withText(p.text, 'DEBUG') }),
  },
  {
    flag: 'isIfMacro', size: fixed(0), encode: none, laysOutOthers: true, readByOthers: 'all',
    conditional: true,
    check: (b) => validateIfMacro(b.ifCondition),
    defaults: (p) => ({ isIfMacro: true, ifCondition: p.text || 'DEBUG', ...withText(p.text, 'DEBUG') }),
  },
  {
    flag: 'isElseMacro', size: fixed(0), encode: none, laysOutOthers: true, readByOthers: 'all',
    conditional: true,
    defaults: () => ({ isElseMacro: true }),
  },
  {
    flag: 'isEndIfMacro', size: fixed(0), encode: none, laysOutOthers: true, readByOthers: 'all',
    conditional: true,
    defaults: () => ({ isEndIfMacro: true }),
  },
  {
    flag: 'isConstMacro', size: fixed(0), encode: none, laysOutOthers: true, readByOthers: 'around',
    defaults: () => ({ isConstMacro: true, constName: 'MY_CONST', constValue: 0, rawOperand: '0000', operand: '0000' }),
  },
  {
    flag: 'isVarMacro', size: fixed(0), encode: none, laysOutOthers: true, readByOthers: 'around',
    fields: { varName: form.label, varSize: form.trimmed },
    check: (b, consts) => validateVarSize(b.varSize, consts), checkedWhenRead: true,
    defaults: () => ({ isVarMacro: true, varName: 'my_var', varSize: 1 }),
  },
  {
    flag: 'isTableMacro', size: fixed(0), encode: none, laysOutOthers: true, readByOthers: 'all',
    fields: { tableName: form.label, tableAddress: form.hexAddress },
    check: (b) => validateTableMacro(b.tableName, b.tableAddress),
    defaults: () => ({ isTableMacro: true, tableName: 'table1', tableAddress: 'C000' }),
  },
  {
    flag: 'isOrgMacro', size: fixed(0), encode: headerLine, laysOutOthers: true, readByOthers: 'all',
    encoded: false, leftOutOfCode: true,
    defaults: () => ({ isOrgMacro: true, orgAddress: '0900', collapsed: false }),
  },
  {
    flag: 'isIncludeMacro', size: fixed(0), encode: headerLine, laysOutOthers: true, readByOthers: 'all',
    fields: { includeFile: form.typed, includeFileName: form.typed },
    encoded: false, leftOutOfCode: true,
    check: (b) => needsFile(b, INCLUDE_FILE), assetFile: INCLUDE_FILE,
    defaults: () => ({
      isIncludeMacro: true, includeFile: '', includeFileName: '', includeAddress: '', includedBlocks: [],
    }),
  },
];
