// Writes a block program as 64tass source, so the tests can compare our PRG
// with what a real assembler makes of the same program. Only the kinds the
// golden programs use are covered; anything else throws.

const isIdent = (s) => /^[A-Za-z_][A-Za-z0-9_]*$/.test(s);

/** A number or name typed in a block, as 64tass reads it. */
export function value(raw, base) {
  const s = String(raw).trim();
  if (/^[$%]/.test(s) || /^[<>(]/.test(s) || /[+\-*/]/.test(s.slice(1))) return s.replace(/0x/gi, '$');
  if (/^0x/i.test(s)) return `$${s.slice(2)}`;
  if (isIdent(s) && !(base === 'hex' && /^[0-9a-f]+$/i.test(s))) return s;
  if (base === 'hex') return `$${s}`;
  if (base === 'bin') return `%${s}`;
  return s;
}

const chars = (text) => [...text].map((c) => `"${c}"`);

function operand(b) {
  const raw = String(b.rawOperand).trim().replace(/^#/, '');
  const v = raw === '*' ? '*' : value(raw, b.base);
  switch (b.addressingMode) {
    case 'implied': return '';
    case 'immediate': return ` #${v}`;
    case 'zeroPage': return ` ${v}`;
    case 'absolute': return ` @w ${v}`;
    case 'zeroPageX': return ` ${v},x`;
    case 'zeroPageY': return ` ${v},y`;
    case 'absoluteX': return ` @w ${v},x`;
    case 'absoluteY': return ` @w ${v},y`;
    case 'indirectX': return ` (${v},x)`;
    case 'indirectY': return ` (${v}),y`;
    case 'indirect': return ` (${v})`;
    case 'relative': {
      if (raw === '-' || raw === '+' || raw === '*' || isIdent(raw)) return ` ${raw}`;
      const n = b.base === 'dec' ? parseInt(raw, 10) : parseInt(raw.replace(/^\$/, ''), 16);
      return n >= -128 && n <= 127 ? ` *+2+(${n})` : ` ${v}`;
    }
    default: throw new Error(`mode ${b.addressingMode}`);
  }
}

let serial = 0;

export function blocksToSource(blocks, lines = []) {
  for (const b of blocks) {
    const list = String(b.rawOperand ?? '').split(',').map((s) => s.trim()).filter(Boolean);
    if (b.isOrgMacro) lines.push(`* = $${b.orgAddress}`);
    else if (b.isLabel) lines.push(`${b.labelName}`);
    else if (b.isAnonymousLabel) lines.push(b.labelName);
    else if (b.isComment) lines.push(`; ${b.rawOperand}`);
    else if (b.isConstMacro) lines.push(`${b.constName} = ${value(b.rawOperand, b.base)}`);
    else if (b.isByteMacro) lines.push(`  .byte ${list.map((v) => value(v, b.base)).join(', ')}`);
    else if (b.isWordMacro) lines.push(`  .word ${list.map((v) => value(v, b.base)).join(', ')}`);
    else if (b.isFillMacro) {
      const [count, val] = b.rawOperand.split(',').map((s) => s.trim());
      if (/\bi\b/.test(val)) lines.push(`  .for i = 0, i < ${count}, i += 1`, `  .byte (${val}) & $ff`, '  .next');
      else lines.push(`  .fill ${value(count, b.base)}, ${value(val, b.base)}`);
    } else if (b.isAlignMacro) lines.push(`  .align ${value(b.rawOperand, b.base)}`);
    else if (b.isTableMacro) lines.push(`${b.tableName} = $${b.tableAddress}`, `* = $${b.tableAddress}`);
    else if (b.isTextMacro) {
      lines.push('  .enc "screen"');
      chars(b.rawOperand).forEach((c, i) => lines.push(`  lda #${c}`, `  sta @w $0400 + ${40 * b.textY + b.textX + i}`));
      lines.push('  .enc "none"');
    } else if (b.isStringMacro) {
      const off = b.charOffset ? `$${b.charOffset}` : '0';
      lines.push('  .enc "screen"');
      chars(b.rawOperand).forEach((c, i) => lines.push(`  lda #(${c} + ${off}) & $ff`, `  sta @w ${value(b.stringAddress, 'hex')} + ${i}`));
      lines.push('  .enc "none"');
    } else if (b.isDataMacro) {
      list.forEach((v, i) => lines.push(`  lda #${value(v, b.base)}`, `  sta @w ${value(b.dataAddress, 'hex')} + ${i}`));
    } else if (b.isRawBytesMacro || b.isRawTextMacro || b.isPetsciiMacro || b.isIncBinMacro || b.isSidMacro) {
      const n = ++serial;
      lines.push(`back${n} = *`);
      if (b.isRawBytesMacro) lines.push(`* = ${value(b.rawBytesAddress, 'hex')}`, `  .byte ${list.map((v) => value(v, b.base)).join(', ')}`);
      if (b.isRawTextMacro) {
        const off = b.charOffset ? `$${b.charOffset}` : '0';
        lines.push(`* = ${value(b.rawTextAddress, 'hex')}`, '  .enc "screen"', ...chars(b.rawOperand).map((c) => `  .byte (${c} + ${off}) & $ff`), '  .enc "none"');
      }
      if (b.isPetsciiMacro) lines.push(`* = ${value(b.petsciiAddress, 'hex')}`, `  .text "${b.rawOperand}"`, ...(b.petsciiNullTerminated ? ['  .byte 0'] : []));
      if (b.isIncBinMacro) lines.push(`* = ${b.incBinAddress}`, `  .byte ${b.incBinBytes.join(', ')}`);
      if (b.isSidMacro) lines.push(`* = $${(b.sidCustomAddress || b.sidLoadAddress.toString(16)).replace(/^\$/, '')}`, `  .byte ${b.sidBytes.join(', ')}`);
      lines.push(`* = back${n}`);
    } else if (b.isIncludeMacro) {
      const inner = b.includedBlocks.filter((x) => !x.isOrgMacro);
      if (b.includeAddress) {
        const n = ++serial;
        lines.push(`back${n} = *`, `* = ${value(b.includeAddress, 'hex')}`);
        blocksToSource(inner, lines);
        lines.push(`* = back${n}`);
      } else blocksToSource(inner, lines);
    } else if (!Object.keys(b).some((k) => /^is[A-Z]/.test(k) && b[k])) {
      lines.push(`  ${b.mnemonic.toLowerCase()}${operand(b)}`);
    } else throw new Error(`no 64tass form for ${b.mnemonic}`);
  }
  return lines;
}

/** The whole file: optional BASIC start line "10 SYS<sys>", then the program. */
export function programSource(blocks, { sys } = {}) {
  const lines = ['  .cpu "6502i"'];
  if (sys !== undefined) {
    lines.push('* = $0801', '  .word (+), 10', '  .byte $9e', `  .text "${sys}"`, '  .byte 0', '+ .word 0');
  }
  blocksToSource(blocks, lines);
  return `${lines.join('\n')}\n`;
}
