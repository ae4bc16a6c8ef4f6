// The block encoder: one layout line to the bytes it puts into the code
// stream, or one error text. Data directives and 6502 instructions are
// encoded here; macro kinds go to their generators through `macroGenerators`.

import { opcodeMap } from '../model/catalogue.js';
import { t, tf } from '../shell/i18n-lookup.js';
import {
  resolveNumericOperand, resolveRelativeOperand, _resolveAnonymousLabel, resolveProgramNumericValue, parseAddressValue,
  evaluateFillExpression, withProgramConsts,
} from './numbers.js';
import { parseByteMacro, parseWordMacro, parseFillMacro, findUnknownByteLabels } from './operands.js';
import { encodeTextMacro } from './text-codes.js';
import { getLiveValidationError, hasMacroPlaceholder } from './validation.js';
import { getSizeError, blockKind } from './sizes.js';
import { readAlignBoundary } from './layout.js';
import { graphicsGenerators } from './macros/graphics.js';
import { flowGenerators } from './macros/flow.js';
import { systemGenerators } from './macros/system.js';
import { deviceGenerators } from './macros/devices.js';

const ok = (bytes) => ({ ok: true, bytes });
const fail = (error) => ({ ok: false, error });
const none = () => ok([]);
const byte = (v) => (Math.trunc(v) | 0) & 0xFF;

/**
 * Code generators of the macro kinds, keyed by kind flag: (line, labels) ->
 * LineBytesResult. A kind without one is refused with a clear message.
 */
export const macroGenerators = new Map();
export function registerMacroGenerator(flag, generate) {
  macroGenerators.set(flag, generate);
}
for (const table of [graphicsGenerators, flowGenerators, systemGenerators, deviceGenerators]) {
  for (const [flag, generate] of Object.entries(table)) registerMacroGenerator(flag, generate);
}

function storeSequence(codes, start) {
  const out = [];
  codes.forEach((c, i) => {
    const a = (start + i) & 0xFFFF;
    out.push(0xA9, byte(c), 0x8D, a & 0xFF, a >> 8);
  });
  return out;
}

function byteList(block, labels) {
  const missing = findUnknownByteLabels(block.rawOperand, labels);
  if (missing.length) return { error: tf('byteMacroUnknownLabel', { name: missing[0] }) };
  const values = parseByteMacro(block.rawOperand, block.base || 'dec', labels);
  if (values.some((v) => !Number.isFinite(v))) return { error: tf('compileInvalidOperand', { mnemonic: block.mnemonic }) };
  return { values };
}

const numberOr = (text, labels, base, dflt) => resolveProgramNumericValue(String(text ?? '').trim() || dflt, labels, base) ?? Number(dflt);
const addressOr = (text, labels) => parseAddressValue(text, labels) ?? 0xC000;

const STAND_ALONE_I = /(?<![A-Za-z0-9_])[iI](?![A-Za-z0-9_])/;

function encodeFill(line, labels) {
  const b = line.block;
  const bad = () => fail(`FILL: ${t('invalidOperand')}`);
  const at = { i: line.address, I: line.address };
  const p = parseFillMacro(b.rawOperand, b.base || 'dec', labels, at);
  if (!p) return bad();
  let count = Number.isFinite(p.count) ? p.count : evaluateFillExpression(p.countExpr, labels, at);
  if (count === null || !Number.isFinite(count) || count < 0 || count > 65536) return bad();
  count = Math.trunc(count);
  const perByte = STAND_ALONE_I.test(p.valueExpr) || !Number.isFinite(p.value);
  const out = new Array(count);
  for (let k = 0; k < count; k++) {
    const v = perByte ? evaluateFillExpression(p.valueExpr, labels, { i: k, I: k }) : p.value;
    if (v === null || !Number.isFinite(v)) return bad();
    out[k] = byte(v);
  }
  return ok(out);
}

const OWN_KINDS = {
  isTextMacro: (line, labels) => {
    const b = line.block;
    const x = numberOr(b.textX, labels, 'dec', '0');
    const y = numberOr(b.textY, labels, 'dec', '0');
    return ok(storeSequence(encodeTextMacro(b.rawOperand, b.textCharset || 'standard'), 0x0400 + 40 * y + x));
  },
  isByteMacro: (line, labels) => {
    const r = byteList(line.block, labels);
    return r.error ? fail(r.error) : ok(r.values.map(byte));
  },
  isStringMacro: (line, labels) => {
    const b = line.block;
    const off = numberOr(b.charOffset, labels, 'hex', '0');
    const codes = encodeTextMacro(b.rawOperand, b.textCharset || 'standard').map((c) => c + off);
    return ok(storeSequence(codes, addressOr(b.stringAddress, labels)));
  },
  isDataMacro: (line, labels) => {
    const r = byteList(line.block, labels);
    return r.error ? fail(r.error) : ok(storeSequence(r.values, addressOr(line.block.dataAddress, labels)));
  },
  // placed data: written at its own address by the PRG builder
  isRawBytesMacro: (line, labels) => {
    const r = byteList(line.block, labels);
    return r.error ? fail(r.error) : none();
  },
  isIncBinMacro: none,
  isSidMacro: none,
  isRawTextMacro: none,
  isPetsciiMacro: none,
  isWordMacro: (line) => {
    const b = line.block;
    const values = parseWordMacro(b.rawOperand, b.base || 'dec');
    if (values.some((v) => !Number.isFinite(v))) return fail(tf('compileInvalidOperand', { mnemonic: b.mnemonic }));
    return ok(values.flatMap((w) => [byte(w), byte(Math.floor(w / 256))]));
  },
  isFillMacro: encodeFill,
  isAlignMacro: (line) => {
    const boundary = readAlignBoundary(line.block);
    if (boundary === null || !(boundary >= 1)) return fail(`ALIGN: ${t('invalidOperand')}`);
    return ok(new Array((boundary - (line.address % boundary)) % boundary).fill(0));
  },
  // markers that produce no code
  isTableMacro: none,
  isRegionMacro: none,
  isEndRegionMacro: none,
  isDefineMacro: none,
  isIfMacro: none,
  isElseMacro: none,
  isEndIfMacro: none,
  isConstMacro: none,
  isVarMacro: none,
  isRuntimeEndIfMacro: none,
  isRuntimeRepeatMacro: none,
  isMacroDefStart: none,
  isMacroDefEnd: none,
  // callers skip ORG and INCLUDE header lines; given one, it is no instruction
  isOrgMacro: (line, labels) => encodeInstruction(line, labels),
  isIncludeMacro: (line, labels) => encodeInstruction(line, labels),
};

const hex4 = (v) => v.toString(16).toUpperCase().padStart(4, '0');

function encodeInstruction(line, labels) {
  const b = line.block;
  const mode = b.addressingMode;
  const opcode = opcodeMap[b.mnemonic]?.[mode];
  if (opcode === undefined) return fail(tf('compileUnsupportedMode', { mnemonic: b.mnemonic, mode }));
  if (mode === 'implied') return ok([opcode]);
  const raw = String(b.rawOperand ?? '').trim();
  let operandBlock = b;
  if (raw === '-' || raw === '+' || (raw === '*' && mode !== 'relative')) {
    const target = raw === '*' ? line.address : _resolveAnonymousLabel(raw, line.address, labels?._anonAddrs);
    if (target === null) return fail(tf('anonymousLabelNotFound', { label: raw }));
    operandBlock = { ...b, rawOperand: hex4(target), base: 'hex' };
  }
  if (mode === 'relative') {
    const r = resolveRelativeOperand(operandBlock, line.address, labels);
    return r.ok ? ok([opcode, r.value]) : fail(r.error);
  }
  const r = resolveNumericOperand(operandBlock, labels);
  if (!r.ok) return fail(r.error);
  const v = Math.trunc(r.value) | 0;
  if (['absolute', 'absoluteX', 'absoluteY', 'indirect'].includes(mode)) return ok([opcode, v & 0xFF, (v >> 8) & 0xFF]);
  return ok([opcode, v & 0xFF]);
}

/**
 * The bytes of one layout line, given the label map built from the same
 * layout and the inputs of that layout (`layout.inputs`).
 */
export function compileLineBytes(line, labels, inputs) {
  return withProgramConsts(inputs?.program, () => encodeLine(line, labels, inputs?.userMacros ?? NO_MACROS));
}

const NO_MACROS = new Map();

function encodeLine(line, labels, userMacros) {
  const b = line?.block;
  if (!b || line.conditionallySkipped || b._isMacroInvokeHeader || b._macroSourceBlock) return none();
  if (b.isMacroInvoke) {
    const name = String(b.invokeMacroName ?? '');
    // a defined macro reaches here only from inside a macro body or an included file
    if (name && userMacros.has(name)) return fail(tf('layoutNestedInvoke', { name }));
    return fail(tf('compileUnknownMacro', { name: name || '?' }));
  }
  if (b._fromMacroDef && hasMacroPlaceholder(b.rawOperand)) return none();
  if (b.isLabel || b.isComment || b.isAnonymousLabel || b.isBlankLine) return none();
  const error = getLiveValidationError(b);
  if (error) {
    if (hasMacroPlaceholder(b.rawOperand)) return fail(tf('compileUnresolvedMacroParam', { mnemonic: b.mnemonic, operand: b.rawOperand }));
    return fail(tf('compileInvalidOperand', { mnemonic: b.mnemonic }));
  }
  const sizeError = getSizeError(b);
  if (sizeError) return fail(sizeError);
  // a block carries one kind flag, so the dispatch order of the kinds never matters
  const kind = blockKind(b);
  if (kind) {
    if (OWN_KINDS[kind]) return OWN_KINDS[kind](line, labels);
    const generate = macroGenerators.get(kind);
    if (!generate) return fail(tf('compileMacroNotAvailable', { mnemonic: b.mnemonic }));
    return generate(line, labels);
  }
  if (typeof b.mnemonic === 'string' && userMacros.has(b.mnemonic)) return fail(tf('layoutNestedInvoke', { name: b.mnemonic }));
  return encodeInstruction(line, labels);
}
