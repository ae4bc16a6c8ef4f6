// Memory written apart from the code stream (deferred data sections), the
// merged used ranges of a layout and the overlaps between regions.

import { addLayoutLabels } from './labels.js';
import { LabelMap, parseAddressValue, resolveProgramValueWithConst, formatAddress } from './numbers.js';
import { encodeTextMacro, encodePetsciiMacro } from './text-encoders.js';
import { parseByteMacro } from './operands.js';

function charOffset(block) {
  const text = String(block.charOffset ?? '').trim() || '0';
  const v = resolveProgramValueWithConst(text, 'hex');
  return v === null ? 0 : v;
}

/** Screen codes of a STRING or RAWTEXT block with its character offset added. */
export function offsetScreenCodes(block) {
  const off = charOffset(block);
  return encodeTextMacro(block.rawOperand, block.textCharset || 'standard').map((c) => (c + off) & 0xFF);
}

const addressOr = (text, labels) => parseAddressValue(text, labels) ?? 0xC000;
const quoted = (b) => `"${b.rawOperand ?? ''}"`;

export function getDeferredMemorySections(layout) {
  const labels = new LabelMap();
  for (const line of layout.lines) addLayoutLabels(labels, line);
  const sections = [];
  for (const line of layout.lines) {
    if (line.conditionallySkipped) continue;
    const b = line.block;
    let s = null;
    if (b.isTextMacro) {
      const x = resolveProgramValueWithConst(String(b.textX ?? ''), 'dec') ?? 0;
      const y = resolveProgramValueWithConst(String(b.textY ?? ''), 'dec') ?? 0;
      s = { type: 'text', address: 0x0400 + y * 40 + x, bytes: encodeTextMacro(b.rawOperand, b.textCharset || 'standard'),
        label: `TEXT ${quoted(b)} -> screen (${b.textX ?? 0}, ${b.textY ?? 0})` };
    } else if (b.isStringMacro) {
      const address = addressOr(b.stringAddress, labels);
      s = { type: 'string', address, bytes: offsetScreenCodes(b), label: `STRING ${quoted(b)} -> ${formatAddress(address)}` };
    } else if (b.isDataMacro || b.isRawBytesMacro) {
      const address = addressOr(b.isDataMacro ? b.dataAddress : b.rawBytesAddress, labels);
      const kind = b.isDataMacro ? 'DATA' : 'RAWBYTES';
      s = { type: kind.toLowerCase(), address, bytes: parseByteMacro(b.rawOperand, b.base || 'dec', labels),
        label: `${kind} ${b.rawOperand ?? ''} -> ${formatAddress(address)}` };
    } else if (b.isIncBinMacro) {
      const address = parseAddressValue(b.incBinAddress) ?? 0xC000;
      s = { type: 'incbin', address, bytes: Array.isArray(b.incBinBytes) ? [...b.incBinBytes] : [],
        label: `INCBIN "${b.incBinFileName ?? ''}" -> ${formatAddress(address)}` };
    } else if (b.isRawTextMacro) {
      const address = addressOr(b.rawTextAddress, labels);
      s = { type: 'rawtext', address, bytes: offsetScreenCodes(b), label: `RAWTEXT ${quoted(b)} -> ${formatAddress(address)}` };
    } else if (b.isPetsciiMacro) {
      const address = addressOr(b.petsciiAddress, labels);
      const bytes = encodePetsciiMacro(b.rawOperand, b.petsciiCharset || 'upper');
      if (b.petsciiNullTerminated) bytes.push(0);
      s = { type: 'petscii', address, bytes, label: `PETSCII ${quoted(b)} -> ${formatAddress(address)}` };
    }
    if (s) {
      s.bytes = s.bytes.filter((v) => Number.isFinite(v)).map((v) => (v | 0) & 0xFF);
      s.end = s.address + s.bytes.length - 1;
      sections.push({ type: s.type, address: s.address, end: s.end, bytes: s.bytes, label: s.label });
    }
  }
  return sections.map((s, i) => [s, i]).sort((a, b) => a[0].address - b[0].address || a[1] - b[1]).map(([s]) => s);
}
