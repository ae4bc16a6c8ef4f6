// The placeholder text of the palette's operand field for an addressing mode
// and a number base.

import { t } from '../shell/i18n-lookup.js';
import { addressingModes, modeText } from '../model/catalogue.js';

export function getOperandPlaceholder(modeRecord, base) {
  let key = Object.keys(addressingModes).find((k) => addressingModes[k] === modeRecord);
  if (!key) key = globalThis.document?.getElementById?.('addressing-select')?.value;
  if (!key || !addressingModes[key]) return modeRecord?.placeholder ?? '';
  if (!addressingModes[key].needsOperand) return modeText(key, 'placeholder');
  if (base === 'hex') {
    if (key === 'immediate') return t('forExample01OrFf');
    if (key === 'absolute') return t('forExampleC000OrD020');
    if (key === 'zeroPage') return t('forExample10OrA0');
  } else if (base === 'bin') {
    if (key === 'immediate' || key === 'zeroPage') return t('forExample11111000');
    if (key === 'absolute') return t('forExample1101000000010001');
  }
  return modeText(key, 'placeholder');
}
