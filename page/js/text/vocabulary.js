// The dialect's vocabulary as the text editor's aids know it: the documented
// 6502 mnemonics, the directives with the catalogue entry each stands for (in
// the order the completion list shows them) and their short descriptions.

/** The 56 documented 6502 mnemonics. */
export const _EXPERT_MNEM_SET = new Set(`ADC AND ASL BCC BCS BEQ BIT BMI BNE BPL BRK BVC BVS CLC CLD CLI CLV CMP CPX CPY DEC
  DEX DEY EOR INC INX INY JMP JSR LDA LDX LDY LSR NOP ORA PHA PHP PLA PLP ROL ROR RTI RTS SBC SEC SED SEI STA STX STY TAX
  TAY TSX TXA TXS TYA`.split(/\s+/));

const DIRECTIVES = `text string rawtext rawbytes data byte word fill align incbin petscii table loadfile sid include loop
  next for endf push pull macro endm invoke call sprite_init sprite_pos wait_raster delay wait joystick mouse sprite_col
  turbo_set map_copy map_copy16x16 sprite_anim score_bcd supercpu_detect turbo_enable reu_check reu_stash reu_fetch
  reu_swap define if else endif const var org end charset region endregion while endw repeat until memcpy memset print
  print_char print_hex clear_screen wait_key set_border set_bg irq_setup rand chardef box_hit exodecrunch`.split(/\s+/);

const CATALOGUE_NAME = { call: 'INVOKE', wait: 'DELAY' };

/** Directive name (without the dot) to catalogue mnemonic, in completion order. */
export const _DIRECTIVE_TO_MNEM = new Map(DIRECTIVES.map((d) => [d, CATALOGUE_NAME[d] ?? d.toUpperCase()]));

/** The short description beside each directive in the completion list. */
export const _AC_DIRECTIVE_DESC = {
  text: 'screen text macro', string: 'string at address', rawtext: 'raw screen codes', rawbytes: 'raw bytes at addr',
  data: 'data macro', byte: 'raw byte(s)', word: '16-bit value', fill: 'repeat bytes', align: 'align boundary',
  incbin: 'include binary', petscii: 'PETSCII string', table: 'lookup table', loadfile: 'load file KERNAL',
  sid: 'SID player macro', include: 'include file', loop: 'loop start', next: 'loop end', for: 'counted loop start',
  endf: 'counted loop end', push: 'push registers', pull: 'pop registers', macro: 'define macro', endm: 'end macro',
  invoke: 'call macro', call: 'call macro', sprite_init: 'init sprite', sprite_pos: 'set sprite pos',
  wait_raster: 'wait raster line', delay: 'frame delay', wait: 'frame delay', joystick: 'joystick macro',
  mouse: '1351 mouse macro', sprite_col: 'sprite collision', turbo_set: 'U64 turbo speed',
  map_copy: 'copy map to screen RAM', sprite_anim: 'sprite animation frames', score_bcd: 'BCD score update+display',
  supercpu_detect: 'detect SuperCPU', turbo_enable: 'SuperCPU turbo on/off', reu_check: 'detect REU',
  reu_stash: 'C64→REU DMA', reu_fetch: 'REU→C64 DMA', reu_swap: 'C64↔REU DMA', define: 'define symbol',
  if: 'conditional', else: 'else branch', endif: 'end if', const: 'constant', var: 'zero-page variable',
  org: 'set origin', end: 'RTS alias', charset: 'switch charset', region: 'visual region', endregion: 'end region',
  while: 'runtime while', endw: 'while end', repeat: 'runtime repeat', until: 'repeat end', memcpy: 'copy memory',
  memset: 'fill memory', print: 'print PETSCII', print_char: 'print PETSCII char', print_hex: 'print hex',
  clear_screen: 'clear screen', wait_key: 'wait key', set_border: 'set border', set_bg: 'set background',
  irq_setup: 'setup IRQ', rand: 'random byte', chardef: 'define RAM charset char', box_hit: 'AABB collision test',
  exodecrunch: 'Exomizer depack',
};
