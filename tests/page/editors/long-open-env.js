// The page started once per file for the tests of long opens: a fake host that
// answers a program file's load with `host.project`, the views of the
// program shown and of it drawn at once, and a long assembly source.
import { pageState } from '../../../page/js/shell/page-state.js';
import { call } from '../../../page/js/shell/hooks.js';
import { setExpertMode } from '../../../page/js/editors/modes.js';
import { startedPage } from './started-page.js';

/** The page of the calling file, started before its tests; the program file the host loads is `host.project`, at `host.path`. */
export function useLongOpenPage() {
  const host = { project: null, path: '/w/big.json' };
  const held = startedPage({ answers: { load_project: () => ({ ok: true, filePath: host.path, project: host.project }) } });
  return { host, held };
}

export const $ = (id) => globalThis.document.getElementById(id);
export const task = () => new Promise((resolve) => setTimeout(resolve, 0));
export const textMode = (on) => {
  if (pageState.expertMode !== on) setExpertMode(on);
};
export const views = () => [$('program-list').textContent, $('asm-output').textContent];
/** The views of the program shown, drawn at once, with the cards marked as the assembly says. */
export const drawnAtOnce = async () => {
  call('renderProgram');
  await task();
  return views();
};
/** Blocks as the document holds them, without the ids each reading makes anew. */
export const withoutIds = (blocks) => JSON.parse(JSON.stringify(blocks, (k, v) => (k === 'id' ? undefined : v)));

const PIECES = ['loop@: inx ; count', '  lda #$01', '  sta $d020,x', '!byte 1, 2, 3', '  bne loop@', '; a note @'];
/**
 * `count` lines, mostly empty (the page's cards are slow to make here): a piece every 100 lines and
 * around line 2,000, where the reading goes on in a new task; "@" is the line's number.
 */
export const source = (count) => Array.from({ length: count },
  (_, i) => (i % 100 === 0 || Math.abs(i - 2000) < 3 ? PIECES[i % PIECES.length].replace('@', String(i)) : '')).join('\n');
