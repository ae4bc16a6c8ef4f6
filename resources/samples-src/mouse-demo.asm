; mouse-demo
; A 1351 mouse in port 1 steers sprite 0 over the screen.
; The MOUSE macro reads the two pot lines of the SID ($D419/$D41A),
; works out how far the mouse moved since the last frame and moves
; the sprite by half of that. Holding the left button (the fire line
; of the port) turns the border red.
* = $0801
spritepage = 13              ; sprite data at $0340 (13 * 64)
lastx = $fd                  ; last pot readings, kept by MOUSE
lasty = $fe
start:
        .clear_screen
        .set_border 0
        .set_bg 0
        .print "MOVE THE MOUSE IN PORT 1"
        ldx #62
shape:  lda arrow,x          ; copy the arrow into the sprite page
        sta $0340,x
        dex
        bpl shape
        .sprite_init 0, 1, spritepage
        .sprite_pos 0, 160, 140
        lda $d419            ; start from where the mouse is now
        sta lastx
        lda $d41a
        sta lasty
frame:
        .wait_raster $f8
        .mouse 1, 0, lastx, lasty
        lda $dc01            ; left button: fire line of port 1
        and #$10
        bne released
        .set_border 2
        jmp frame
released:
        .set_border 0
        jmp frame
arrow:
        .byte $c0,$00,$00, $f0,$00,$00, $fc,$00,$00, $ff,$00,$00
        .byte $ff,$c0,$00, $ff,$f0,$00, $ff,$c0,$00, $ff,$00,$00
        .byte $f3,$00,$00, $c1,$80,$00, $00,$c0,$00, $00,$60,$00
        .byte $00,$30,$00, $00,$00,$00, $00,$00,$00, $00,$00,$00
        .byte $00,$00,$00, $00,$00,$00, $00,$00,$00, $00,$00,$00
        .byte $00,$00,$00
