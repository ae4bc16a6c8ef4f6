// The block editor's adapter: the program is the document itself, so a tab
// in the block editor keeps nothing beyond the program the tab layer copies.
import { doc as live } from '../model/state.js';
import { editorShown } from '../shell/editors.js';
import { setupBlockViews } from '../views/setup.js';
import { setupBlockEditing } from './block-editing.js';
import { setupBlockStructure } from './block-structure.js';
import { resetBlockDrag } from './block-dnd.js';
import { resetFileCards } from './file-cards.js';
import { renderProgram, selectBlockInAsm } from '../views/block-list.js';
import { refreshCategoryOptions, refreshModeOptions, updateOperandField, renderPaletteItems, renderMnemonicDescription } from './palette.js';

/** Whether a tab holds a file or anything beyond the default ORG block. */
export function programHasContent(tab, active) {
  if (tab.filePath !== null && tab.filePath !== undefined) return true;
  const program = active ? live.program : tab.program;
  const blocks = Array.isArray(program) ? program : [];
  return blocks.length > 1 || (blocks.length === 1 && !blocks[0]?.isOrgMacro);
}

/** @type {import('../shell/editors.js').EditorAdapter} */
export const blockEditor = {
  mode: 'block',
  saveInto(tab) {
    // the text is regenerated from the program when the tab is shown as text again
    tab.expertText = '';
  },
  restoreFrom() {},
  // while the text editor shows the tab, the program lags behind what was typed: the text says what the tab holds
  hasContent: (tab, active) => !(active && editorShown('expert')) && programHasContent(tab, active),
  render: (change) => renderProgram(change),
  selectBlock: (blockId, event, keepSelection) => selectBlockInAsm(blockId, event, keepSelection),
  // the palette stays on screen beside the text editor, and the block list under every editor
  onLanguageChange() {
    refreshCategoryOptions();
    refreshModeOptions();
    updateOperandField();
    renderPaletteItems();
    renderMnemonicDescription();
    renderProgram();
  },
  start: (page) => {
    setupBlockViews(page);
    setupBlockEditing();
    setupBlockStructure(page);
  },
  reset() {
    resetBlockDrag();
    resetFileCards();
  },
};
