// The Orvane editor's own description of the language: the four word sets
// that drive highlighting and completion, the search over the command
// reference and the descriptions completion shows. These belong to the editor
// alone; the compiler keeps its own words.
import { _NQ_COMMAND_REFERENCE } from './command-reference.js';
import { getCurrentLanguage } from '../shell/i18n.js';

const words = (text) => Object.freeze(new Set(text.trim().split(/\s+/)));

export const _NQ_KEYWORDS = words(`
  var const print print# input if then else end for to step next while repeat until loop break continue times
  sub fn call return goto gosub label graphics on off multi block display gcls cls fast plot plot4 mplot line
  circle circle4 rect fill paint flip sprite sprite_frame sprdef chardef charset expand priority sound music play
  stop pause resume sid volume irq irq_exit nmi nmi_exit cia_timer onerr data read restore asm include incbin load
  open close save memcopy drawmem map koala show hide set draw poke poke16 sys bye exit wait delay raster getch
  joy reu stash fetch speed badlines color border bg text screen cursor at lowercase uppercase select case and or
  xor not bnot mod shl shr inc dec erase scroll type endtype`);

export const _NQ_TYPES = words('int word float string array array_word');

export const _NQ_FUNCTIONS = words(`
  str_to_int numstr chr$ str$ inkey waitkey len asc val reudet reu_present turbo clamp peek peek16 rnd abs min max
  sgn spc tab joy mouse_x mouse_x_hi mouse_y mouse_btn sprhit sprbghit sprite_hit sprite_bg_hit sprite_x sprite_y
  map_tile map_color box_hit sin cos hex bin getch`);

export const _NQ_ASM_MNEMONICS = words(`
  adc and asl bcc bcs beq bit bmi bne bpl brk bvc bvs clc cld cli clv cmp cpx cpy dec dex dey eor inc inx iny jmp
  jsr lda ldx ldy lsr nop ora pha php pla plp rol ror rti rts sbc sec sed sei sta stx sty tax tay tsx txa txs tya`);

/** The search term as the panel compares it: trimmed and in lower case. */
export const nqSearchTerm = (text) => String(text ?? '').trim().toLowerCase();

/** The rows a search term finds, in table order: by name, syntax or description. */
export function nqMatchingRows(term, rows = _NQ_COMMAND_REFERENCE) {
  const wanted = nqSearchTerm(term);
  if (!wanted) return rows.slice();
  return rows.filter((r) => r.name.includes(wanted) || r.syntax.toLowerCase().includes(wanted)
    || r.description.toLowerCase().includes(wanted));
}

// the word a syntax line starts with ("sprite_x(id)" starts with sprite_x)
const leadingWord = (line) => /^[a-z_][a-z0-9_]*[$#]?/i.exec(line.trim())?.[0].toLowerCase() ?? '';

/**
 * The description completion shows for a word: the row name's first word is
 * the key, and of several rows with one first word the last one wins
 * ("print" carries the text of "print at"). A row describes that word only
 * where one of its syntax lines starts with it: "sprite position" is written
 * sprite_x and sprite_y, so it tells nothing about sprite, and "string
 * functions" nothing about the type string.
 */
export function nqCompletionDescriptions(rows = _NQ_COMMAND_REFERENCE) {
  const map = new Map();
  for (const row of rows) {
    const word = row.name.split(' ')[0].toLowerCase();
    if (row.syntax.split('\n').some((line) => leadingWord(line) === word)) map.set(word, nqDescription(row));
  }
  return map;
}

/**
 * A row's description in the interface language: the translation table's
 * text for the row's name, else the reference's own English text.
 */
export function nqDescription(row) {
  const text = globalThis.translations?.[getCurrentLanguage()]?.nqCommandDescriptions?.[row.name];
  return typeof text === 'string' && text ? text : row.description;
}
