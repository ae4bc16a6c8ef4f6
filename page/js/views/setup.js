// Wires the block views into the page: their entry points for the other
// areas, the listing's link back to the cards, and the settings they follow.

import { doc } from '../model/state.js';
import { provide } from '../shell/hooks.js';
import { pageSetting } from '../shell/page-state.js';
import { renderOriginPreview, renderEmulatorRunHint } from './origin-preview.js';
import { renderProgram, selectBlockInAsm, cardOfBlock } from './block-list.js';
import { renderAsmOutput, scrollAsmOutputToLine, blockKeyAtLine, listingLineAt } from './listing.js';
import { renderMemoryMap } from './memory-view.js';
import {
  renderMonitorAndDisasm, renderOutputMode, applyZoom, setupOutputPanes,
} from './output-panes.js';
import { _blockDrawMinimap, _blockApplyMinimap, setupMinimaps } from './minimap-panes.js';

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
    renderAsmOutput,
    scrollAsmOutputToLine,
    selectBlockInAsm,
    cardOfBlock,
    renderMemoryMap,
    renderOriginPreview,
    renderEmulatorRunHint,
    updateOriginPreview: renderOriginPreview,
    updateRunHint: renderEmulatorRunHint,
    renderMonitorAndDisasm,
    renderOutputMode,
    applyZoom,
    _blockDrawMinimap,
    _blockApplyMinimap,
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
