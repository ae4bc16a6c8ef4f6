; joystick-demo
; Shows JOYSTICK: a ball sprite follows the joystick in port 2, one pixel a
; frame in every direction that is pressed. The fire button ends the demo.
* = $0801
        .clear_screen
        .print "MOVE THE BALL WITH A JOYSTICK IN PORT 2"
        .print_char #$0D
        .print "PRESS FIRE TO STOP"
        .sprite_init 0, 7, $30
        .sprite_pos 0, 172, 140
frame:
        .wait_raster $F8    ; once a frame: wait for line $F8 ...
        .wait_raster $F9    ; ... and let it pass
        .joystick 2, 0
        LDA $DC00           ; fire is bit 4, 0 while pressed
        AND #$10
        BNE frame
        RTS

; the ball: 21 rows of 24 pixels
* = $0C00
        .byte %00000000, %00000000, %00000000
        .byte %00000000, %01111110, %00000000
        .byte %00000001, %11111111, %10000000
        .byte %00000011, %11111111, %11000000
        .byte %00000111, %11111111, %11100000
        .byte %00001111, %11111111, %11110000
        .byte %00011111, %11111111, %11111000
        .byte %00011111, %11111111, %11111000
        .byte %00011111, %11111111, %11111000
        .byte %00011111, %11111111, %11111000
        .byte %00011111, %11111111, %11111000
        .byte %00011111, %11111111, %11111000
        .byte %00011111, %11111111, %11111000
        .byte %00011111, %11111111, %11111000
        .byte %00011111, %11111111, %11111000
        .byte %00001111, %11111111, %11110000
        .byte %00000111, %11111111, %11100000
        .byte %00000011, %11111111, %11000000
        .byte %00000001, %11111111, %10000000
        .byte %00000000, %01111110, %00000000
        .byte %00000000, %00000000, %00000000
