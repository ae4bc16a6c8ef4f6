// The words the Orvane compiler knows: the language's own and the plain names
// its statements read. Written by tools/orvane-words/words.mjs from the
// compiler's lexer and parser: after a change there, run
// `node tools/orvane-words/words.mjs compiler/src/compiler --module page/js/orvane/compiler-words.js`.
export const NQ_COMPILER_WORDS = Object.freeze(new Set(`
  abs and array array_word asc asm at badlines bg bin block bnot border box_hit break bye call case chardef
  charset chr$ cia_timer circle circle4 clamp close cls color const continue cos cursor data dec delay display
  double draw drawmem else end endtype erase exit expand fast fetch fill flip float fn for gcls getch gosub
  goto graphics hex hide if inc incbin include inkey input int irq irq_exit joy key koala label left len line
  load loop lowercase map map_color map_tile max memcopy min mod mouse_btn mouse_x mouse_x_hi mouse_y mplot
  multi music narrow next nmi nmi_exit not numstr off on onerr open or paint pause peek peek16 play plot plot4
  poke poke16 print print# priority raster read rect rem repeat resume return reu reudet right rnd row save
  screen scroll select set sgn shl show shr sid sin sound spc speed sprbghit sprdef sprhit sprite sprite_frame
  sprite_x sprite_y stash step stop str$ str_to_int string sub sys tab text then times to turbo type until
  uppercase val var volume wait waitkey while wide word x xor y
`.trim().split(/\s+/)));
