// Wires the block views into the page: their entry points for the other
// areas, the listing's link back to the cards, and the settings they follow.

import { doc } from '../model/state.js';
import { provide } from '../shell/hooks.js';
import { pageSetting } from '../shell/page-state.js';
import { renderOriginPreview, renderEmulatorRunHint } from './origin-preview.js';
import { getCollapsedOperandText, getBlockModeCaption, getBlockDescription, getMnemonicModes, shouldShowBinForBlock } from './block-texts.js';
import {
  renderProgram, renderBlockPreview, _renderBlockInlineComment, getCategoryTone, selectBlockInAsm, renderBlockSelection, cardOfBlock,
  getClipboardRegion,
} from './block-list.js';
import {
  renderAsmOutput, applyAsmHighlight, scrollAsmOutputToLine, getAsmBlockRanges, getAsmPlainText, getAsmDisplayText,
  blockKeyAtLine, listingLineAt,
} from './listing.js';
import { renderMemoryMap, renderMemoryStrip } from './memory-view.js';
import {
  renderMonitorOutput, renderDisasmOutput, renderMonitorAndDisasm, getSelectedOutputMode, setOutputMode, renderOutputMode, applyZoom,
  _expertRenderSidePanes, setupOutputPanes,
} from './output-panes.js';
import { _blockDrawMinimap, _blockScheduleMinimapRedraw, _blockApplyMinimap, _expertDrawMinimap, setupMinimaps } from './minimap-panes.js';

/** A click on a listing line selects the block it was made from. */
function onListingClick(event) {
  // a drag that selected text is a copy, not a selection of a block
  const sel = event.currentTarget.ownerDocument.defaultView?.getSelection();
  if (sel && !sel.isCollapsed && event.currentTarget.contains(sel.anchorNode)) return;
  const line = listingLineAt(event.target, event.clientY);
  if (line < 0) return;
  const key = blockKeyAtLine(line);
  if (!key || !doc.program.some((b) => b?.id === key)) return;
  selectBlockInAsm(key, event, false);
  cardOfBlock(key)?.scrollIntoView({ block: 'nearest' });
}

function showMemoryOverlays(page, on) {
  if (page.body) page.body.dataset.memoryOverlays = on ? '1' : '0';
}

/** Registers the views and wires their controls; call once at start-up. */
export function setupBlockViews(page = document) {
  provide({
    renderProgram,
    renderBlockPreview,
    _renderBlockInlineComment,
    getCategoryTone,
    getCollapsedOperandText,
    getBlockModeCaption,
    getBlockDescription,
    getMnemonicModes,
    shouldShowBinForBlock,
    renderAsmOutput,
    applyAsmHighlight,
    scrollAsmOutputToLine,
    selectBlockInAsm,
    renderBlockSelection,
    cardOfBlock,
    getAsmBlockRanges,
    getAsmPlainText,
    getAsmDisplayText,
    getClipboardRegion,
    renderMemoryMap,
    renderMemoryStrip,
    renderOriginPreview,
    renderEmulatorRunHint,
    updateOriginPreview: renderOriginPreview,
    updateRunHint: renderEmulatorRunHint,
    renderMonitorOutput,
    renderDisasmOutput,
    renderMonitorAndDisasm,
    getSelectedOutputMode,
    setOutputMode,
    renderOutputMode,
    applyZoom,
    _expertRenderSidePanes,
    _blockDrawMinimap,
    _blockScheduleMinimapRedraw,
    _blockApplyMinimap,
    _expertDrawMinimap,
  });
  setupOutputPanes(page);
  setupMinimaps(page);
  page.getElementById('program-list')?.setAttribute('aria-live', 'polite');
  page.getElementById('asm-output')?.addEventListener('click', onListingClick);
  page.getElementById('basic-sys-toggle')?.addEventListener('change', () => {
    renderOriginPreview();
    renderEmulatorRunHint();
  });
  page.getElementById('region-comments-toggle')?.addEventListener('change', () => renderAsmOutput());
  const overlays = page.getElementById('memory-overlays-toggle');
  if (overlays) {
    showMemoryOverlays(page, pageSetting('showMemoryOverlays'));
    overlays.addEventListener('change', () => showMemoryOverlays(page, pageSetting('showMemoryOverlays')));
  }
}

/** The first drawing of the views, once the settings are applied. */
export function drawBlockViews() {
  renderProgram();
  renderEmulatorRunHint();
}
