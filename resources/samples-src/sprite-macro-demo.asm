; sprite-macro-demo
; Shows the sprite macros: SPRITE_INIT switches a sprite on with its colour
; and the page of its shape (page $30 = $0C00), SPRITE_POS puts it on the
; screen. Three copies of one ring shape stand in a row, the middle one in
; multicolour mode.
* = $0801
        .clear_screen
        .sprite_init 0, 1, $30
        .sprite_init 1, 7, $30, multicolor
        .sprite_init 2, 3, $30
        LDA #$02        ; the two shared multicolour colours
        STA $D025
        LDA #$06
        STA $D026
        .sprite_pos 0, 100, 120
        .sprite_pos 1, 160, 120
        .sprite_pos 2, 220, 120
        RTS

; the ring: 21 rows of 24 pixels, three bytes a row
* = $0C00
        .byte %00000000, %00111100, %00000000
        .byte %00000001, %11111111, %10000000
        .byte %00000011, %11111111, %11000000
        .byte %00001111, %11111111, %11110000
        .byte %00001111, %11000011, %11110000
        .byte %00011111, %00000000, %11111000
        .byte %00011110, %00000000, %01111000
        .byte %00111110, %00000000, %01111100
        .byte %00111100, %00111100, %00111100
        .byte %00111100, %00111100, %00111100
        .byte %00111100, %00111100, %00111100
        .byte %00111100, %00111100, %00111100
        .byte %00111100, %00111100, %00111100
        .byte %00111110, %00000000, %01111100
        .byte %00011110, %00000000, %01111000
        .byte %00011111, %00000000, %11111000
        .byte %00001111, %11000011, %11110000
        .byte %00001111, %11111111, %11110000
        .byte %00000011, %11111111, %11000000
        .byte %00000001, %11111111, %10000000
        .byte %00000000, %00111100, %00000000
