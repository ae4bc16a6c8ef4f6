import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { _importMakeInstruction, _importMnemonicCategory } from '../../../page/js/asm/import-instruction.js';
import { BRANCH_IMPORT_SET } from '../../../page/js/asm/layout.js';
import { installEnglish, resetDocument } from '../support/asm-env.js';

beforeEach(() => {
  installEnglish();
  resetDocument();
});

test('operands in assembly notation give mode, raw operand, display operand and base', () => {
  const cases = [
    // mnemonic, text, mode, rawOperand, operand, base
    ['LDA', '#%0101', 'immediate', '0101', '#%00000101', 'bin'],
    ['LDA', '#$ff', 'immediate', 'FF', '#$FF', 'hex'],
    ['LDA', '#12', 'immediate', '12', '#12', 'dec'],
    ['LDA', '#<screen', 'immediate', '<screen', '#<screen', 'hex'],
    ['LDA', '( $FB , x )', 'indirectX', 'FB', '($FB,X)', 'hex'],
    ['LDA', '($fb),y', 'indirectY', 'FB', '($FB),Y', 'hex'],
    ['LDA', '(ptr),Y', 'indirectY', 'ptr', '(ptr),Y', 'hex'],
    ['LDA', '(.ptr,X)', 'indirectX', 'ptr', '(ptr,X)', 'hex'],
    ['LDA', '$10 ,x', 'zeroPageX', '10', '$10,X', 'hex'],
    ['LDA', '$0010,x', 'absoluteX', '0010', '$0010,X', 'hex'],
    ['LDA', '300,Y', 'absoluteY', '300', '300,Y', 'dec'],
    ['LDX', '20,y', 'zeroPageY', '20', '20,Y', 'dec'],
    ['LDA', 'table + $10,x', 'absoluteX', 'table + $10', 'table + $10,X', 'hex'],
    ['STA', '$d020', 'absolute', 'D020', '$D020', 'hex'],
    ['STA', '$FB', 'zeroPage', 'FB', '$FB', 'hex'],
    ['STA', '251', 'zeroPage', '251', '251', 'dec'],
    ['STA', '53280', 'absolute', '53280', '53280', 'dec'],
    ['JMP', '.loop', 'absolute', 'loop', 'loop', 'hex'],
    ['JMP', '($0314)', 'indirect', '0314', '($0314)', 'hex'],
    // the at sign is part of a local label's name, as where the label is defined
    ['BNE', '@loop', 'relative', '@loop', '@loop', 'hex'],
    ['BNE', '-', 'relative', '-', '-', 'hex'],
    ['BNE', '$0810', 'relative', '0810', '$810', 'hex'],
    ['BEQ', '5', 'relative', '5', '5', 'dec'],
    ['NOP', '', 'implied', '', '', 'hex'],
    // a bare name, and a "$" that starts no number
    ['LDA', 'k1', 'absolute', 'k1', 'k1', 'hex'],
    ['BCC', 'k_1', 'relative', 'k_1', 'k_1', 'hex'],
    ['LDA', '$1g', 'absolute', '$1g', '$1g', 'hex'],
    ['BNE', '$1g', 'relative', '$1g', '$1g', 'hex'],
    // the accumulator forms; A on another instruction is a name
    ['ROL', 'a', 'implied', '', '', 'hex'],
    ['ASL', ' A ', 'implied', '', '', 'hex'],
    ['LSR', 'A', 'implied', '', '', 'hex'],
    ['ROR', 'ab', 'absolute', 'ab', 'ab', 'dec'],
    // a name made of hex digits stays a name in every form, never the number its letters spell
    ['JSR', 'add', 'absolute', 'add', 'add', 'dec'],
    ['JSR', 'a', 'absolute', 'a', 'a', 'dec'],
    ['LDA', 'fade,x', 'absoluteX', 'fade', 'fade,X', 'dec'],
    ['LDA', 'dead+1,y', 'absoluteY', 'dead+1', 'dead+1,Y', 'hex'],
    ['JMP', '(cafe)', 'indirect', 'cafe', '(cafe)', 'dec'],
    ['LDA', '#ff', 'immediate', 'ff', '#ff', 'dec'],
    ['BNE', 'beef', 'relative', 'beef', 'beef', 'dec'],
    ['LDA', 'a b!', 'absolute', 'a b!', 'a b!', 'hex'],
    // a zero-page form the instruction lacks becomes the absolute one
    ['LDA', '$10,y', 'absoluteY', '10', '$0010,Y', 'hex'],
    ['JSR', '$20', 'absolute', '20', '$0020', 'hex'],
  ];
  for (const [mn, text, mode, raw, operand, base] of cases) {
    const b = _importMakeInstruction(mn, text, BRANCH_IMPORT_SET);
    assert.deepEqual([b.addressingMode, b.rawOperand, b.operand, b.base], [mode, raw, operand, base], `${mn} ${text}`);
  }
  const b = _importMakeInstruction('LDA', '#1', []);
  assert.deepEqual([b.category, b.validationError, b.collapsed, typeof b.id], ['Adatmozgas', '', true, 'string']);
  assert.equal(_importMnemonicCategory('AXS'), 'Illegalis');
  assert.equal(_importMnemonicCategory('nosuch'), 'Szerkezet');
});
