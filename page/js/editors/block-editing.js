// Wires the block editing area into the page: the field edits, the card
// editors, the format radios and the name dropdowns, reached by the block
// list through their declared entry points.

import { provide } from '../shell/hooks.js';
import { updateProgramBlock } from './block-fields.js';
import { renderBlockEditor, removeProgramPickers, changeBlockBase, onBlockFieldFocus } from './block-inline.js';
import { attachLabelPicker } from './label-picker.js';
import { registerMacroEditors } from './macro-editors.js';
import { registerFileCards } from './file-cards.js';

/** Gives a text field the CONST name dropdown (opened on focus); null for a missing field. */
export function setupProgramConstPicker(input) {
  return input ? attachLabelPicker(input, 'const') : null;
}

/** Registers the editing area's entry points; call once at start-up, after the block views. */
export function setupBlockEditing() {
  registerMacroEditors();
  registerFileCards(globalThis.document?.getElementById('program-list') ?? null);
  provide({
    updateProgramBlock,
    renderBlockEditor,
    _removeProgramPickers: removeProgramPickers,
    changeBlockBase,
    _onBlockFieldFocus: onBlockFieldFocus,
  });
}
