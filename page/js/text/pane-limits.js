// The sizes of the editors' resizable panes while they are dragged: each one
// is the size at the start of the drag moved by the pointer, held between its
// limits. Pure functions of the measures the page reads, so every limit can be
// checked without a window.

/** The step of a resizer moved with the arrow keys. */
export const KEY_STEP = 16;

// the lower limit wins over an upper one that fell below it
const between = (value, least, most) => Math.max(least, Math.min(most, value));
const known = (value, fallback) => (Number.isFinite(value) && value > 0 ? value : fallback);

/** The text editor's disassembly pane: dragged left it widens; 180 px up to 60 % of the window. */
export function textDisasmWidth({ startWidth, startX, x, windowWidth }) {
  return between(startWidth + (startX - x), 180, 0.6 * windowWidth);
}

/** The text editor's project symbols list: dragged up it grows; 48 px up to the panel minus 56 px. */
export function textSymbolsHeight({ startHeight, startY, y, panelHeight }) {
  return between(startHeight + (startY - y), 48, Math.max(48, panelHeight - 56));
}

/**
 * The Orvane disassembly width: at least 180 px, at most the larger of 240 px
 * and the window minus the side panels minus 300 px. The project panel counts
 * 195 px beside the command reference, 220 px alone; the reference 220 px.
 */
export function nqDisasmWidth({ startWidth, startX, x, windowWidth, projectShown, commandsShown }) {
  const sides = (projectShown ? (commandsShown ? 195 : 220) : 0) + (commandsShown ? 220 : 0);
  return between(startWidth + (startX - x), 180, Math.max(240, windowWidth - sides - 300));
}

/** The Orvane disassembly pane beside the monitor: 120 px up to the right-hand panels (480 px when unknown) minus 125 px. */
export function nqDisasmPaneWidth({ startWidth, startX, x, panelsWidth }) {
  return between(startWidth + (startX - x), 120, Math.max(120, known(panelsWidth, 480) - 125));
}

/** The Orvane command list: dragged down it grows; 80 px up to the commands view (420 px when unknown) minus its top minus 143 px. */
export function nqCommandListHeight({ startHeight, startY, y, viewHeight, listTop = 0 }) {
  return between(startHeight + (y - startY), 80, Math.max(80, known(viewHeight, 420) - listTop - 143));
}

/** The Orvane project symbols: dragged up they grow; 48 px up to the project view (420 px when unknown) minus 96 px. */
export function nqSymbolsHeight({ startHeight, startY, y, viewHeight }) {
  return between(startHeight + (startY - y), 48, Math.max(48, known(viewHeight, 420) - 96));
}

/**
 * The minimap's offset: lines take 2 px each; when they take more than the
 * minimap's height, it is moved so that the editor's visible middle stays at
 * its middle, within 0 .. content height - minimap height.
 */
export function nqMinimapOffset({ lineCount, minimapHeight, scrollTop, clientHeight, lineHeight }) {
  const content = lineCount * 2;
  if (content <= minimapHeight || !(lineHeight > 0)) return 0;
  const middleLine = (scrollTop + clientHeight / 2) / lineHeight;
  return between(middleLine * 2 - minimapHeight / 2, 0, content - minimapHeight);
}

/** The editor's scroll position that centres the line under the pointer on the minimap. */
export function nqMinimapScrollTop({ pointerY, minimapTop, offset, lineHeight, clientHeight }) {
  const line = (pointerY - minimapTop + offset) / 2;
  return Math.max(0, line * lineHeight - clientHeight / 2);
}
