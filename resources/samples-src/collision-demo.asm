; collision-demo
; Sprite 0 flies to the right towards sprite 1, which stands still.
; Every frame SPRITE_COL asks the VIC whether sprite 0 has touched
; another sprite (register $D01E). When it has, the border turns red,
; the screen says so and the program stops.
* = $0801
xpos = $fb                   ; sprite 0's x position
start:
        .clear_screen
        .set_border 6
        .set_bg 0
        .print "SPRITE 0 MEETS SPRITE 1..."
        ldx #62
shape:  lda ball,x           ; one ball shape for both sprites
        sta $0340,x
        dex
        bpl shape
        .sprite_init 0, 7, 13
        .sprite_init 1, 5, 13
        .sprite_pos 1, 200, 120
        .sprite_pos 0, 40, 120
        lda #40
        sta xpos
        lda $d01e            ; reading the register clears it
fly:
        .delay 1             ; one step a frame
        inc xpos
        lda xpos
        sta $d000
        .sprite_col 0, sprite
        beq fly              ; zero: no touch yet
        .set_border 2
        lda #13
        jsr $ffd2
        .print "COLLISION!"
        rts
ball:
        .byte $00,$7e,$00, $01,$ff,$80, $07,$ff,$e0, $0f,$ff,$f0
        .byte $1f,$ff,$f8, $3f,$ff,$fc, $3f,$ff,$fc, $7f,$ff,$fe
        .byte $7f,$ff,$fe, $7f,$ff,$fe, $7f,$ff,$fe, $7f,$ff,$fe
        .byte $7f,$ff,$fe, $3f,$ff,$fc, $3f,$ff,$fc, $1f,$ff,$f8
        .byte $0f,$ff,$f0, $07,$ff,$e0, $01,$ff,$80, $00,$7e,$00
        .byte $00,$00,$00
