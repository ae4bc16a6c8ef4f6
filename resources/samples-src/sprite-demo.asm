; sprite-demo
; Puts a ball on the screen with the sprite macros: SPRITE_INIT switches
; sprite 0 on in yellow with its shape at $2000 (pointer $80), SPRITE_POS
; places it at the left edge, and a loop moves it right one pixel per
; frame until it reaches x = 184. Two WAIT_RASTERs pace the loop: the beam
; reaches line $FF and then the next line $00 once in every frame.
* = $0801
        .sprite_init 0, 7, $80
        .sprite_pos 0, 24, 120
        LDX #$00
move:
        .wait_raster $FF
        .wait_raster $00
        INC $D000       ; one pixel to the right
        INX
        CPX #$A0
        BNE move
        RTS
        ; the ball: 21 rows of three bytes
        .rawbytes $2000, $00, $7E, $00, $03, $FF, $C0, $07, $FF, $E0, $1F, $FF, $F8, $1F, $FF, $F8, $3F, $FF, $FC, $7F, $FF, $FE, $7F, $FF, $FE, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $7F, $FF, $FE, $7F, $FF, $FE, $3F, $FF, $FC, $1F, $FF, $F8, $1F, $FF, $F8, $07, $FF, $E0, $03, $FF, $C0, $00, $7E, $00
