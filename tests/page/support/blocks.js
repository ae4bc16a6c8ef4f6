// Small block builders for assembler tests: the fields each kind needs, with
// ids, so that a test reads like the program it lays out.
let n = 0;
const id = () => {
  n += 1;
  const h = n.toString(16).padStart(8, '0');
  return `${h}-0000-4000-8000-000000000000`;
};
const base = (mnemonic, extra) => ({ id: id(), mnemonic, operand: '', rawOperand: '', addressingMode: 'implied', base: 'hex', validationError: '', ...extra });

export const ins = (mnemonic, addressingMode = 'implied', rawOperand = '', b = 'hex') => base(mnemonic, { addressingMode, rawOperand, operand: rawOperand, base: b });
/** A block of a macro kind: the mnemonic, its kind flag and fields. */
export const macroKind = (mnemonic, flag, fields = {}) => ({ ...ins(mnemonic), [flag]: true, ...fields });
export const org = (orgAddress) => base('ORG', { isOrgMacro: true, orgAddress });
export const label = (labelName) => base('LABEL', { isLabel: true, labelName });
export const anon = (mark = '-') => base('LABEL', { isAnonymousLabel: true, labelName: mark, rawOperand: mark, operand: mark });
export const comment = (text) => base('COMMENT', { isComment: true, rawOperand: text, operand: text, base: 'comment' });
export const macro = (macroName, macroParams = '') => base('MACRO', { isMacroDefStart: true, macroName, macroParams });
export const endm = () => base('ENDM', { isMacroDefEnd: true });
export const invoke = (invokeMacroName, invokeArgs = '') => base('INVOKE', { isMacroInvoke: true, invokeMacroName, invokeArgs });
export const bytes = (rawOperand, b = 'hex') => base('BYTE', { isByteMacro: true, rawOperand, operand: rawOperand, base: b });
export const words = (rawOperand, b = 'hex') => base('WORD', { isWordMacro: true, rawOperand, operand: rawOperand, base: b });
export const fill = (rawOperand, b = 'dec') => base('FILL', { isFillMacro: true, rawOperand, operand: rawOperand, base: b });
export const align = (rawOperand, b = 'dec') => base('ALIGN', { isAlignMacro: true, rawOperand, operand: rawOperand, base: b });
export const table = (tableName, tableAddress) => base('TABLE', { isTableMacro: true, tableName, tableAddress });
export const constant = (constName, rawOperand, b = 'hex') => base('CONST', { isConstMacro: true, constName, rawOperand, operand: rawOperand, base: b });
export const variable = (varName, varSize = 1) => base('VAR', { isVarMacro: true, varName, varSize });
export const define = (defineSymbol) => base('DEFINE', { isDefineMacro: true, defineSymbol, rawOperand: defineSymbol });
export const ifSym = (ifCondition) => base('IF', { isIfMacro: true, ifCondition, rawOperand: ifCondition });
export const elseB = () => base('ELSE', { isElseMacro: true });
export const endif = () => base('ENDIF', { isEndIfMacro: true });
export const include = (blocks, includeAddress = '') => base('INCLUDE', { isIncludeMacro: true, includeFile: 'lib.asm', includeFileName: 'lib.asm', includeAddress, includedBlocks: blocks });
export const data = (rawOperand, dataAddress, b = 'hex') => base('DATA', { isDataMacro: true, rawOperand, operand: rawOperand, dataAddress, base: b });
export const rawBytes = (rawOperand, rawBytesAddress, b = 'hex') => base('RAWBYTES', { isRawBytesMacro: true, rawOperand, operand: rawOperand, rawBytesAddress, base: b });
export const petscii = (rawOperand, petsciiAddress, petsciiNullTerminated = false) => base('PETSCII', { isPetsciiMacro: true, rawOperand, operand: rawOperand, petsciiAddress, petsciiNullTerminated, petsciiCharset: 'upper', base: 'string' });
export const text = (rawOperand, textX = 0, textY = 0) => base('TEXT', { isTextMacro: true, rawOperand, operand: rawOperand, textX, textY, textCharset: 'standard', base: 'text' });
export const string = (rawOperand, stringAddress, extra = {}) => base('STRING', { isStringMacro: true, rawOperand, operand: rawOperand, stringAddress, textCharset: 'standard', base: 'string', ...extra });
export const rawText = (rawOperand, rawTextAddress, extra = {}) => base('RAWTEXT', { isRawTextMacro: true, rawOperand, operand: rawOperand, rawTextAddress, textCharset: 'standard', base: 'string', ...extra });
export const delay = (frames = '8') => base('DELAY', { isDelayMacro: true, delayFrames: Number(frames), rawOperand: frames, operand: frames, base: 'dec' });
export const loop = (loopLabel, loopCount = '0A') => base('LOOP', { isLoopMacro: true, loopLabel, loopReg: 'X', loopCount });
export const incbin = (incBinBytes, incBinAddress) => base('INCBIN', { isIncBinMacro: true, incBinFile: 'a.bin', incBinFileName: 'a.bin', incBinAddress, incBinBytes });

/** "address size what" per line, for readable layout comparisons. */
export function dumpLayout(layout) {
  return layout.lines.map((l) => {
    const b = l.block;
    const what = b.isLabel ? `${b.labelName}:` : b._isMacroInvokeHeader ? `[${b.invokeMacroName}]` : `${b.mnemonic ?? (b._isSavedAddress ? 'save' : 'restore')}${b.rawOperand ? ` ${b.rawOperand}` : ''}`;
    return `${l.address.toString(16).toUpperCase().padStart(4, '0')} ${l.size}${l.conditionallySkipped ? ' skip' : ''} ${what}`;
  });
}
