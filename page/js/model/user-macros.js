// The table of the program's own macros, rebuilt from the blocks after every
// structural change; the rebuild also marks INVOKE blocks whose macro is gone.

import { doc } from './state.js';
import { t, tf } from '../shell/i18n-lookup.js';

export function splitMacroParams(text) {
  return String(text ?? '').split(',').map((s) => s.trim()).filter((s) => s !== '');
}

/** The macro table of a block list (included files count): name -> {params, body}, in definition order. */
export function collectUserMacros(program) {
  const macros = new Map();
  let open = null; // {block, body}
  // included files are read in place, right after their INCLUDE block
  const visit = (b) => {
    if (b?.isMacroDefStart) {
      open = { block: b, body: [] };
    } else if (open && b?.isMacroDefEnd) {
      const name = String(open.block.macroName ?? '').trim();
      if (name !== '') {
        macros.set(name, { params: splitMacroParams(open.block.macroParams), body: open.body });
        open = null;
      } else open.body.push(b);
    } else if (open) open.body.push(b);
  };
  for (const block of program || []) {
    visit(block);
    if (block?.isIncludeMacro && Array.isArray(block.includedBlocks)) for (const b of block.includedBlocks) visit(b);
  }
  return macros;
}

/** Rebuilds the active document's macro table and marks its INVOKE blocks whose macro is gone. */
export function parseUserMacros() {
  const macros = collectUserMacros(doc.program);
  doc.userMacros = macros;
  for (const b of doc.program) {
    if (!b?.isMacroInvoke) continue;
    const name = String(b.invokeMacroName ?? '');
    if (macros.has(name)) b.validationError = '';
    else if (name === '') b.validationError = t('noMacrosDefinedYet');
    else b.validationError = tf('macroNotFound', { name });
  }
}
