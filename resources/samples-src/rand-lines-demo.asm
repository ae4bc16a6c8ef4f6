; rand-lines-demo
; Random lines, for ever: RAND picks a row, a colour and one of four
; line characters, and the program draws that character across the
; whole row in that colour, one new line every two frames (DELAY).
; A table of row start addresses turns the row number into a screen
; address.
* = $0801
seed = $fb
row = $fc
colour = $fd
char = $fe
screen = $22                 ; pointer to the row in screen memory
colours = $24                ; the same row in colour RAM
start:
        .set_border $00
        .set_bg $00
        .clear_screen
        lda $d012
        ora #1
        sta seed
draw:
        .rand seed           ; a row from 0 to 24
        and #31
        cmp #25
        bcs draw
        sta row
        .rand seed           ; a colour from 1 to 15
        and #15
        beq draw
        sta colour
        .rand seed           ; one of four line characters
        and #3
        tax
        lda shapes,x
        sta char
        lda row
        asl
        tax
        lda rows,x
        sta screen
        sta colours
        lda rows+1,x
        sta screen+1
        clc
        adc #$d4             ; colour RAM is $d400 above the screen
        sta colours+1
        ldy #39
across:
        lda char
        sta (screen),y
        lda colour
        sta (colours),y
        dey
        bpl across
        .delay 2
        jmp draw
shapes:
        .byte $40, $43, $44, $46     ; four horizontal strokes
rows:
        .word $0400, $0428, $0450, $0478, $04a0, $04c8, $04f0, $0518
        .word $0540, $0568, $0590, $05b8, $05e0, $0608, $0630, $0658
        .word $0680, $06a8, $06d0, $06f8, $0720, $0748, $0770, $0798
        .word $07c0
