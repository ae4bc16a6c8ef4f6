// Random block programs for the writer/reader properties: every block kind,
// every base and addressing mode, names made only of hex digits, quotes and
// backslashes in texts, inline comments, folds, tags and loaded file data.
import fc from 'fast-check';
import { opcodeMap, mnemonicLibrary } from '../../../../page/js/model/catalogue.js';
import { createBlockFromMnemonic } from '../../../../page/js/asm/block-factory.js';

let serial = 0;
const id = () => {
  serial += 1;
  return `${serial.toString(16).padStart(8, '0')}-0000-4000-8000-000000000000`;
};
const block = (mnemonic, extra) => ({
  id: id(), category: 'Makrok', mnemonic, operand: '', rawOperand: '', description: '', addressingMode: 'implied', base: 'hex',
  validationError: '', collapsed: true, ...extra,
});

// defined labels, among them names a hex-digit reading would turn into numbers
export const LABELS = ['beef', 'cafe', 'add', 'start', 'loop_1', 'Fade'];
const label = fc.constantFrom(...LABELS);
const base = fc.constantFrom('hex', 'dec', 'bin');

function digits(value, b, minWidth = 1) {
  if (b === 'hex') return value.toString(16).toUpperCase().padStart(minWidth, '0');
  if (b === 'bin') return value.toString(2);
  return String(value);
}
const numberIn = (max, width) => fc.tuple(fc.integer({ min: 0, max }), base, fc.integer({ min: 1, max: width }))
  .map(([v, b, w]) => ({ raw: digits(v, b, w), base: b }));

const BRANCHES = ['BEQ', 'BNE', 'BCC', 'BCS', 'BMI', 'BPL', 'BVC', 'BVS'];
const instructionModes = Object.entries(opcodeMap).flatMap(([mn, row]) => Object.keys(row).map((mode) => [mn, mode]));

function operandFor(mode) {
  switch (mode) {
    case 'implied': return fc.constant({ raw: '', base: 'hex' });
    case 'immediate': return fc.oneof(numberIn(255, 2), label.map((l) => ({ raw: `<${l}`, base: 'hex' })), fc.constant({ raw: 'K1', base: 'hex' }));
    case 'zeroPage': case 'zeroPageX': case 'zeroPageY': case 'indirectX': case 'indirectY':
      return fc.oneof({ weight: 3, arbitrary: numberIn(255, 2) }, fc.constantFrom({ raw: 'K1', base: 'hex' }, { raw: 'beef', base: 'hex' }, { raw: 'add', base: 'dec' }));
    case 'relative': return fc.oneof(label.map((l) => ({ raw: l, base: 'hex' })), fc.constantFrom({ raw: '-', base: 'hex' }, { raw: '+', base: 'hex' }),
      fc.integer({ min: -8, max: 8 }).map((v) => ({ raw: String(v), base: 'dec' })), fc.integer({ min: 0, max: 8 }).map((v) => ({ raw: digits(v, 'hex'), base: 'hex' })));
    default: return fc.oneof(numberIn(0xFFFF, 4), label.map((l) => ({ raw: l, base: 'hex' })));
  }
}

const instruction = fc.constantFrom(...instructionModes).chain(([mnemonic, mode]) => operandFor(mode).map(({ raw, base: b }) => block(mnemonic, {
  category: 'Adatmozgas', addressingMode: BRANCHES.includes(mnemonic) ? 'relative' : mode, rawOperand: raw, operand: raw, base: b,
})));

// texts with quotes, backslashes and semicolons, but no line breaks
const text = fc.string({ unit: fc.constantFrom('A', 'b', ' ', '"', '\\', ';', '1', '\'', '/', 'n'), maxLength: 8 });
const byteValues = fc.array(fc.integer({ min: 0, max: 255 }), { minLength: 1, maxLength: 20 });
const address = fc.tuple(fc.integer({ min: 0x0400, max: 0xCFFF }), fc.boolean()).map(([v, dec]) => (dec ? String(v) : v.toString(16).toUpperCase()));
const note = fc.oneof(fc.constant(''), fc.constant(''), fc.constantFrom('note', 'x ; y', 'a "q"'));

// every palette kind as the palette makes it, in each base
const PALETTE_KINDS = [...mnemonicLibrary.Makrok, ...mnemonicLibrary.Szerkezet].filter((item) => !opcodeMap[item.mnemonic]);
// kinds that only make sense in pairs come from the generators below
const SKIP_ALONE = ['IF_A', 'IF_X', 'IF_Y', 'WHILE_A', 'WHILE_X', 'WHILE_Y', 'UNTIL_A', 'UNTIL_X', 'UNTIL_Y', 'REPEAT', 'LOOP', 'FOR', 'INCBIN', 'SID', 'INCLUDE', 'INVOKE', 'ELSE', 'ENDIF', 'ENDW', 'NEXT', 'ENDF', 'ENDM', 'MACRO', 'ENDREGION', 'REGION', 'IF', 'END'];
export const paletteBlock = fc.tuple(fc.constantFrom(...PALETTE_KINDS.filter((i) => !SKIP_ALONE.includes(i.mnemonic))), base)
  // the block editor's stored check result is redone there on every edit; the assembler's own checks stay
  .map(([item, b]) => ({ ...createBlockFromMnemonic(item, { category: 'Makrok', text: '', base: b, mode: '' }), validationError: '' }));

const dataBlocks = [
  paletteBlock,
  fc.tuple(fc.integer({ min: 1, max: 255 }), fc.constantFrom('hex', 'dec'), fc.constantFrom('X', 'Y')).map(([n, b, r]) => [
    block('FOR', { isForMacro: true, loopReg: r, loopCount: digits(n, b), loopLabel: 'fl', base: b }), block('NOP', {}),
    block('ENDF', { isEndfMacro: true, nextLabel: 'fl', nextReg: r, nextCount: digits(n, b), base: b })]),
  fc.constantFrom('#1', '#$FF', '5').map((v) => {
    const head = block('WHILE_X', { isRuntimeWhileMacro: true, runtimeIfReg: 'X', runtimeIfOp: '!=', rawOperand: v, base: 'dec' });
    const labels = { whileStartLabel: `_while_start_${head.id.slice(0, 8)}`, whileEndLabel: `_while_end_${head.id.slice(0, 8)}` };
    Object.assign(head, labels);
    return [head, block('INX', {}), block('ENDW', { isRuntimeEndwMacro: true, ...labels })];
  }),
  fc.constantFrom('#1', '#$10').map((v) => {
    const head = block('REPEAT', { isRuntimeRepeatMacro: true });
    head.repeatStartLabel = `_repeat_start_${head.id.slice(0, 8)}`;
    return [head, block('DEY', {}), block('UNTIL_Y', { isRuntimeUntilMacro: true, runtimeIfReg: 'Y', runtimeIfOp: '>=', rawOperand: v, base: 'hex', repeatStartLabel: head.repeatStartLabel })];
  }),
  fc.tuple(fc.constantFrom(':', 'invoke', 'call'), fc.constantFrom('', '$D020', '1, 2')).map(([syntax, a]) => {
    const params = a === '' ? '' : a.includes(',') ? 'p, q' : 'p';
    const body = a === '' ? block('INX', {}) : block('LDA', { addressingMode: 'immediate', rawOperand: 'p', operand: '#p' });
    return [block('MACRO', { isMacroDefStart: true, macroName: 'mac', macroParams: params, rawOperand: 'mac' }), body, block('ENDM', { isMacroDefEnd: true }),
      block('INVOKE', { isMacroInvoke: true, invokeMacroName: 'mac', invokeArgs: a, invokeSyntax: syntax })];
  }),
  fc.tuple(fc.constantFrom('tab', 'beef'), fc.constantFrom('', '2000', '49152')).map(([n, a]) => block('TABLE', { isTableMacro: true, tableName: n === 'beef' ? 'tb' : n, tableAddress: a })),
  fc.tuple(text, address, fc.constantFrom('00', '80', 'K1'), fc.constantFrom('upper', 'lower'), fc.constantFrom('', 'lbl')).map(([t, a, o, cs, l]) => block('RAWTEXT', {
    isRawTextMacro: true, rawOperand: t, rawTextAddress: a, charOffset: o, textCharset: cs, macroLabel: l })),
  fc.constantFrom('99999', '70000', '0').map((a) => block('ORG', { isOrgMacro: true, orgAddress: a })),

  fc.tuple(byteValues, base).map(([vs, b]) => block('BYTE', { isByteMacro: true, rawOperand: vs.map((v) => digits(v, b)).join(','), base: b })),
  fc.tuple(label, fc.integer({ min: 0, max: 255 })).map(([l, v]) => block('BYTE', { isByteMacro: true, rawOperand: `<${l},>${l},${v}`, base: 'dec' })),
  fc.tuple(fc.array(fc.integer({ min: 0, max: 0xFFFF }), { minLength: 1, maxLength: 9 }), fc.constantFrom('hex', 'dec')).map(([vs, b]) => block('WORD', { isWordMacro: true, rawOperand: vs.map((v) => digits(v, b)).join(','), base: b })),
  fc.tuple(fc.integer({ min: 1, max: 40 }), fc.integer({ min: 0, max: 255 }), base).map(([n, v, b]) => block('FILL', { isFillMacro: true, rawOperand: `${digits(n, b)},${digits(v, b)}`, base: b })),
  fc.tuple(fc.constantFrom(2, 4, 16, 64, 256), base).map(([n, b]) => block('ALIGN', { isAlignMacro: true, rawOperand: digits(n, b), base: b })),
  fc.tuple(text, fc.integer({ min: 0, max: 39 }), fc.integer({ min: 0, max: 24 }), fc.constantFrom('upper', 'lower')).map(([t, x, y, cs]) => block('TEXT', { isTextMacro: true, rawOperand: t, operand: t, textX: String(x), textY: String(y), textCharset: cs })),
  fc.tuple(text, address, fc.constantFrom('00', '80', '01')).map(([t, a, o]) => block('STRING', { isStringMacro: true, rawOperand: t, stringAddress: a, charOffset: o, textCharset: 'upper' })),
  fc.tuple(byteValues, address, base).map(([vs, a, b]) => block('DATA', { isDataMacro: true, rawOperand: vs.map((v) => digits(v, b)).join(','), dataAddress: a, base: b })),
  fc.tuple(byteValues, address).map(([vs, a]) => block('RAWBYTES', { isRawBytesMacro: true, rawOperand: vs.map((v) => digits(v, 'hex')).join(','), rawBytesAddress: a, base: 'hex' })),
  fc.tuple(text, address, fc.boolean()).map(([t, a, z]) => block('PETSCII', { isPetsciiMacro: true, rawOperand: t || 'HI', petsciiAddress: a, petsciiNullTerminated: z, petsciiCharset: 'upper' })),
  fc.tuple(fc.integer({ min: 0, max: 0xFFFF }), base).map(([v, b]) => block('CONST', { isConstMacro: true, constName: 'K1', rawOperand: digits(v, b), base: b })),
  fc.tuple(fc.integer({ min: 1, max: 200 }), fc.constantFrom('hex', 'dec')).map(([n, b]) => block('MEMSET', { isMemSetMacro: true, memsetDst: '0400', memsetValue: '$20', memsetSize: digits(n, b), base: b })),
  fc.tuple(fc.integer({ min: 1, max: 200 }), fc.constantFrom('hex', 'dec')).map(([n, b]) => block('MEMCPY', { isMemCpyMacro: true, memcpySrc: b === 'dec' ? '49152' : 'C000', memcpyDst: 'beef', memcpySize: digits(n, b), base: b })),
  fc.tuple(fc.integer({ min: 1, max: 255 }), fc.constantFrom('hex', 'dec')).map(([n, b]) => [
    block('LOOP', { isLoopMacro: true, loopReg: 'X', loopCount: digits(n, b), loopLabel: 'lp', base: b }), block('NOP', {}),
    block('NEXT', { isNextMacro: true, nextLabel: 'lp', nextReg: 'X' })]),
  fc.constantFrom('10', '#10', '#$10', '#%101').map((v) => {
    const head = block('IF_A', { isRuntimeIfMacro: true, runtimeIfReg: 'A', runtimeIfOp: '==', rawOperand: v, base: 'hex' });
    const labels = { runtimeIfElseLabel: `_if_else_${head.id.slice(0, 8)}`, runtimeIfEndLabel: `_if_end_${head.id.slice(0, 8)}` };
    Object.assign(head, labels);
    return [head, block('NOP', {}), block('ELSE', { isRuntimeElseMacro: true, ...labels }), block('ENDIF', { isRuntimeEndIfMacro: true, ...labels, hasElse: true })];
  }),
  fc.tuple(fc.constantFrom('Main', 'gfx', 'Main'), fc.boolean()).map(([n, folded]) => [
    block('REGION', { isRegionMacro: true, regionName: n, rawOperand: n, regionCollapsed: folded, collapsed: folded }), block('NOP', {}),
    block('ENDREGION', { isEndRegionMacro: true })]),
  fc.constant([block('DEFINE', { isDefineMacro: true, defineSymbol: 'DEBUG', rawOperand: 'DEBUG' }), block('IF', { isIfMacro: true, ifCondition: 'DEBUG', rawOperand: 'DEBUG' }),
    block('INX', {}), block('ELSE', { isElseMacro: true }), block('DEX', {}), block('ENDIF', { isEndIfMacro: true })]),
  fc.constant(block('COMMENT', { isComment: true, rawOperand: 'a comment', operand: 'a comment', base: 'comment' })),
  fc.constant(block('BLANK', { isBlankLine: true })),
  fc.tuple(fc.array(fc.integer({ min: 0, max: 255 }), { minLength: 1, maxLength: 6 }), fc.constantFrom('', '$3000', '49152')).map(([bytes, a]) => block('INCBIN', {
    isIncBinMacro: true, incBinFileName: 'a.bin', incBinFile: '/p/a.bin', incBinAddress: a, incBinBytes: bytes })),
  fc.constant(block('SID', { isSidMacro: true, sidFileName: 'm.sid', sidFile: '/p/m.sid', sidBytes: [1, 2, 3], sidLoadAddress: 0x1000, sidInitAddress: 0x1000, sidPlayAddress: 0x1003, sidCustomAddress: '', sidTitle: 'T', sidAuthor: 'A' })),
  fc.constant(block('INCLUDE', { isIncludeMacro: true, includeFile: '/p/lib.json', includeFileName: 'lib', includeAddress: '', includedBlocks: [block('INY', {})] })),
  fc.constantFrom('sprite', 'background').map((c) => block('SET_BORDER', { isSetBorderMacro: true, isSetBgMacro: false, colorValue: c === 'sprite' ? '0e' : '2', rawOperand: '' })),
  fc.constant(block('LABEL', { isAnonymousLabel: true, labelName: '-', rawOperand: '-' })),
  fc.constant(block('LABEL', { isAnonymousLabel: true, labelName: '+', rawOperand: '+' })),
  ...meaningForms({ comments: false }),
  namedList('bin'),
];

// a list not in hex naming a CONST made only of hex digits: the name, not the number its letters spell
function namedList(b) {
  const kinds = [['DATA', 'isDataMacro', 'dataAddress'], ['RAWBYTES', 'isRawBytesMacro', 'rawBytesAddress']];
  return fc.tuple(fc.constantFrom('bad', 'c0de', 'dad'), fc.constantFrom(...kinds)).map(([name, [mnemonic, flag, field]]) => {
    const list = b === 'bin' ? `1, ${name}, 11` : `$01, ${name}`;
    return [block('CONST', { isConstMacro: true, constName: name, rawOperand: '5', operand: '5', base: 'dec' }),
      block(mnemonic, { [flag]: true, rawOperand: list, operand: list, [field]: 'C000', base: b })];
  });
}

/**
 * Forms whose text once read back to another block: expressions in pointers, "*" indexed, blanks, placeholders, case, names
 * made of hex digits in lists, a CONST as a text's character offset, blanks in comments.
 */
export function meaningForms({ comments = true } = {}) {
  const ins = (mnemonic, addressingMode, rawOperand) => block(mnemonic, { addressingMode, rawOperand, operand: rawOperand, base: 'hex' });
  return [
    label.map((l) => ins('JMP', 'indirect', `${l}+2`)),
    fc.constantFrom('absoluteX', 'absoluteY').map((m) => ins('LDA', m, '*')),
    fc.tuple(label, fc.constantFrom('absolute', 'absoluteX', 'indirectY', 'immediate'), fc.constantFrom(' + 5', ' - $10', '+ 1'))
      .map(([l, m, tail]) => ins('LDA', m, m === 'immediate' ? `<${l}${tail}` : `${l}${tail}`)),
    fc.constantFrom(['immediate', 'STA'], ['indirectY', 'LDA'], ['absoluteX', 'STA']).map(([mode, second]) => [
      block('MACRO', { isMacroDefStart: true, macroName: 'put', macroParams: 'v', rawOperand: 'put' }),
      ins(mode === 'immediate' ? 'LDA' : second, mode, '{v}'), block('ENDM', { isMacroDefEnd: true }),
      block('INVOKE', { isMacroInvoke: true, invokeMacroName: 'put', rawOperand: 'put', invokeArgs: '$10', invokeSyntax: 'invoke' })]),
    fc.constantFrom('ax', 'Y', 'xa').map((r) => block('PUSH', { isPushMacro: true, pushRegs: r, rawOperand: r, operand: r })),
    namedList('dec'),
    fc.constantFrom(['STRING', 'isStringMacro', 'stringAddress'], ['RAWTEXT', 'isRawTextMacro', 'rawTextAddress'], ['TEXT', 'isTextMacro', 'textX'])
      .map(([mnemonic, flag, field]) => block(mnemonic, { [flag]: true, rawOperand: 'HI', operand: 'HI', [field]: field === 'textX' ? '1' : 'C000', textY: '2', charOffset: 'K1', textCharset: 'upper' })),
    ...(comments ? [fc.constantFrom('ends in blanks  ', 'one blank ', 'tab\t')
      .map((c) => block('COMMENT', { isComment: true, rawOperand: c, operand: c, base: 'comment' }))] : []),
  ];
}

const withNote = (arb) => fc.tuple(arb, note, fc.constantFrom('', '', 'curve-editor')).map(([b, n, tag]) => {
  const list = Array.isArray(b) ? b : [b];
  if (n) list[list.length - 1].inlineComment = n;
  if (tag) for (const x of list) x._cgSource = tag;
  return list;
});

/** A program: an origin, the defined labels spread through it, and random blocks. */
export const programArb = fc.tuple(
  fc.constantFrom('C000', '49152', '0801', '1000'),
  fc.array(withNote(fc.oneof({ weight: 3, arbitrary: instruction }, ...dataBlocks)), { minLength: 1, maxLength: 14 }),
  fc.shuffledSubarray(LABELS, { minLength: 1 }),
).map(([org, parts, labels]) => {
  const out = [block('ORG', { isOrgMacro: true, orgAddress: org })];
  parts.forEach((list, k) => {
    if (k < labels.length) out.push(block('LABEL', { category: 'Szerkezet', isLabel: true, labelName: labels[k], rawOperand: labels[k] }));
    out.push(...list);
  });
  out.push(block('RTS', {}));
  return out;
});

/** An assembler error without the parts that name its block by position (a source line or a block number) and operand text. */
export const errorKey = (text) => String(text).replace(/^\[[^\]]*\]\s*/, '').replace(/^(\$[0-9A-F]{4})\s+.*? — /, '$1 — ').replace(/^\S+ — /, '')
  .replace(/\b(line|block) \d+\b/g, '#');

/** The result of an assembly with the run-time flow labels (named after block ids) reduced to their addresses. */
export function comparable(result) {
  const labels = {};
  const flow = [];
  for (const [name, v] of Object.entries(result.labels)) {
    if (/^_(if_else|if_end|while_start|while_end|repeat_start)_/.test(name)) flow.push(`${name.replace(/_[0-9a-f]{8}$/, '')}=${v}`);
    else labels[name] = v;
  }
  return { ok: result.ok, bytes: result.bytes, labels, flow: flow.sort(), errors: result.errors.map(errorKey) };
}

/**
 * The program as text can carry it: the documented losses applied. A character
 * offset that is neither hex digits nor a name has no text form; the ORG and
 * TABLE display base, lists written as hex and BYTE/WORD lines split by eight
 * and four change no byte.
 */
export function withDocumentedLosses(blocks) {
  return blocks.map((b) => {
    const offset = String(b.charOffset ?? '').trim();
    if ((b.isTextMacro || b.isStringMacro || b.isRawTextMacro) && !/^([0-9a-fA-F]{0,2}|[A-Za-z_][A-Za-z0-9_]*)$/.test(offset)) {
      return { ...b, charOffset: '00' };
    }
    return b;
  });
}
