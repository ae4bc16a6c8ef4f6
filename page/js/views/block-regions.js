// REGION groups on the block list: which blocks open and close one, and the
// tools on a REGION card's top line: unfold everything inside, select the
// group's lines in the listing, copy the group with its blocks, and paste the
// copy after another group. `end` is the index of the group's ENDREGION as the
// list matched them (undefined when it has none); the list redraws after an
// unfold or a paste.
import { doc } from '../model/state.js';
import { newBlockId } from '../model/blocks.js';
import { makeEndRegionBlock } from '../asm/block-factory.js';
import { t } from '../shell/i18n.js';
import { call } from '../shell/hooks.js';
import { applyAsmHighlight, getAsmBlockRanges } from './listing.js';
import { getSelectedOutputMode, setOutputMode } from './output-panes.js';

export const isRegionOpen = (b) => Boolean(b?.isRegionMacro || b?.mnemonic === 'REGION');
export const isRegionClose = (b) => Boolean(b?.isEndRegionMacro || b?.mnemonic === 'ENDREGION');

// the group copied last, waiting to be pasted
let clipboardRegion = null;

// An icon of the page's sprite; no system font has every symbol.
function spriteIcon(d, href) {
  const svg = d.createElementNS('http://www.w3.org/2000/svg', 'svg');
  svg.setAttribute('class', 'icon');
  svg.setAttribute('aria-hidden', 'true');
  const use = d.createElementNS('http://www.w3.org/2000/svg', 'use');
  use.setAttribute('href', href);
  svg.append(use);
  return svg;
}

/** The row of tool buttons on the REGION card at `index`. */
export function regionTools(d, index) {
  const row = d.createElement('div');
  row.className = 'region-topline-btns';
  const tools = [
    ['region-expand-all-btn', '↕', 'expandAllBlocksInRegion', 'region-expand-all'],
    ['region-select-asm-btn', '◎', 'selectRegionRangeInAsmView', 'region-select-asm'],
    ['region-copy-btn', '#icon-copy', 'copyRegionWithAllBlocks', 'region-copy'],
    ['region-paste-btn', '#icon-paste', 'pasteCopiedRegionAfterThisRegion', 'region-paste'],
  ];
  for (const [cls, glyph, key, action] of tools) {
    const b = d.createElement('button');
    b.type = 'button';
    b.className = `block-btn ${cls}`;
    if (glyph.startsWith('#')) b.append(spriteIcon(d, glyph));
    else b.textContent = glyph;
    b.dataset.action = action;
    b.setAttribute('aria-label', t(key));
    if (cls === 'region-paste-btn' && !clipboardRegion) b.classList.add('is-dimmed');
    row.append(b);
  }
  row.dataset.index = String(index);
  return row;
}

/** Unfolds the group at `index` and every block and group inside it. */
export function unfoldRegion(index, end) {
  const program = doc.program;
  const region = program[index];
  if (!region) return;
  if (region.regionCollapsed) {
    region.regionCollapsed = false;
    region.collapsed = false;
  }
  const stop = end ?? program.length;
  for (let i = index; i < stop && i < program.length; i++) {
    const b = program[i];
    if (isRegionOpen(b)) b.regionCollapsed = false;
    b.collapsed = false;
  }
}

function copyBlock(b) {
  const c = typeof structuredClone === 'function' ? structuredClone(b) : JSON.parse(JSON.stringify(b));
  c.id = newBlockId();
  return c;
}

/** Copies the group at `index` (with an ENDREGION of its own when it has none) and shows it on the button. */
export function copyRegion(index, end, button) {
  const program = doc.program;
  const group = end === undefined ? [program[index], makeEndRegionBlock()] : program.slice(index, end + 1);
  clipboardRegion = group.map(copyBlock);
  const glyph = button.textContent;
  button.textContent = '✓';
  setTimeout(() => { button.textContent = glyph; }, 700);
  button.closest('.region-topline-btns')?.querySelector('.region-paste-btn')?.classList.remove('is-dimmed');
}

/**
 * Puts a copy of the copied group after the group at `index`; returns where
 * and what was put, or null when nothing was copied.
 */
export function pasteRegion(index, end) {
  if (!clipboardRegion?.length) return null;
  const program = doc.program;
  const at = end === undefined ? program.length : end + 1;
  // fresh ids, a leading REGION named "copy of …" and unfolded, and labels of
  // their own, as every paste of blocks gives
  const copies = call('freshBlockCopies', clipboardRegion, program);
  program.splice(at, 0, ...copies);
  return { at, copies };
}

const GROUP_KEY = '__group_range__';

/** Lights the listing's lines of the whole group at `index`, in the ASM view. */
export function selectRegionInListing(index, end) {
  const program = doc.program;
  const ranges = getAsmBlockRanges();
  const region = program[index];
  let range = null;
  const own = ranges.get(region.id);
  if (own) {
    const closing = end === undefined ? null : ranges.get(program[end].id);
    range = { firstLine: own.firstLine, lastLine: closing ? closing.lastLine : own.lastLine };
  } else {
    const stop = end === undefined ? program.length : end;
    for (let i = index + 1; i < stop; i++) {
      const r = ranges.get(program[i].id);
      if (!r) continue;
      if (!range) range = { firstLine: r.firstLine, lastLine: r.lastLine };
      else range.lastLine = r.lastLine;
    }
  }
  if (!range) return;
  if (getSelectedOutputMode() !== 'asm') setOutputMode('asm');
  ranges.set(GROUP_KEY, range);
  try {
    applyAsmHighlight(GROUP_KEY);
  } finally {
    ranges.delete(GROUP_KEY);
  }
}
