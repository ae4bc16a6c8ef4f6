// Wires the block list's structural editing into the page: the list
// operations, the selection, the clipboard, drag and drop, the context menu
// and the palette, each reached by other areas through its declared entry point.

import { provide } from '../shell/hooks.js';
import {
  deleteBlock, moveBlock, toggleBlockCollapsed, toggleRegionCollapsed, collapseAllBlocks, expandAllBlocks,
  _setBlockSelection, _renderBlockSelection, clearBlockSelection, _selectBlockFromPointer, _copySelectedBlocks,
  _pasteCopiedBlocks, freshCopies,
} from './block-operations.js';
import { startMouseDnd } from './block-dnd.js';
import { setupBlockCtxMenu } from './block-menu.js';
import {
  setupPalette, renderMnemonicDescription,
  syncMnemonicMenu, syncAddressingModes, _syncPaletteToBlock, _highlightPaletteItemByMnemonic,
} from './palette.js';

/** Registers the entry points and binds the palette, the menu and the fold-all buttons; call once at start-up. */
export function setupBlockStructure(page = globalThis.document) {
  provide({
    deleteBlock,
    moveBlock,
    toggleBlockCollapsed,
    toggleRegionCollapsed,
    _setBlockSelection,
    _renderBlockSelection,
    clearBlockSelection,
    _selectBlockFromPointer,
    _copySelectedBlocks,
    _pasteCopiedBlocks,
    freshBlockCopies: freshCopies,
    startMouseDnd,
    updateMnemonicDescription: renderMnemonicDescription,
    syncMnemonicMenu,
    syncAddressingModes,
    _syncPaletteToBlock,
    _highlightPaletteItemByMnemonic,
  });
  page?.getElementById('collapse-all')?.addEventListener('click', collapseAllBlocks);
  page?.getElementById('expand-all')?.addEventListener('click', expandAllBlocks);
  setupBlockCtxMenu(page);
  setupPalette(page);
}
