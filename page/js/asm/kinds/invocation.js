// The invocation of a user macro: the layout expands it, so its size is its
// macro's body; a new one names the first macro the program defines.

import { t } from '../../shell/i18n-lookup.js';
import { fixed } from './columns.js';

/** @type {import('../kinds.js').KindDescriptor[]} */
export const invocationKinds = [
  {
    flag: 'isMacroInvoke', size: fixed(0), encode: null, laysOutOthers: true,
    defaults: (p) => {
      const macros = p.userMacros instanceof Map ? p.userMacros : new Map();
      const first = macros.keys().next();
      const name = first.done ? '' : first.value;
      return { isMacroInvoke: true, invokeMacroName: name, invokeArgs: '', validationError: macros.size ? '' : t('noMacrosDefinedYet') };
    },
  },
];
