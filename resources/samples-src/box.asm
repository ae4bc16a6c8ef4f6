; box
; Two boxes and the BOX_HIT macro. Each box is four bytes in zero page:
; left column, top row, right column, bottom row. The green box stays
; where it is; the yellow one slides left, one column every few frames.
; After each step BOX_HIT compares the two boxes (A = 1 and carry set
; when they share at least one cell). When they touch, the border
; turns red, the screen says so and the program ends.
* = $0801
green = $02                  ; left, top, right, bottom
yellow = $06
cell = $fb                   ; character to draw with
paint = $fc                  ; its colour
row = $fd                    ; row being drawn
screen = $22                 ; pointer into screen memory
colours = $24                ; the same place in colour RAM
start:
        .set_border $00
        .set_bg $00
        .clear_screen
        ldx #7
setup:
        lda boxes,x          ; both boxes' corners
        sta green,x
        dex
        bpl setup
        lda #160
        sta cell
        ldx #green
        lda #5
        jsr drawbox
slide:
        .delay 3
        ldx #yellow          ; rub the yellow box out...
        lda #32
        sta cell
        jsr drawbox
        dec yellow           ; ...move it one column left...
        dec yellow+2
        ldx #yellow          ; ...and draw it again
        lda #7
        jsr drawbox
        .box_hit $02, $06          ; green, yellow
        beq slide            ; A = 0: they do not touch yet
        .set_border $02
        ldx #0
        ldy #0
        clc
        jsr $fff0            ; cursor home for the message
        .print "THE BOXES TOUCH"
        rts

; Draws the box at zero-page address X, in colour A, with the
; character in "cell" (a solid block unless told otherwise).
drawbox:
        sta paint
        lda 1,x
        sta row
rows:
        lda row
        asl
        tay
        lda rowstart,y
        sta screen
        sta colours
        lda rowstart+1,y
        sta screen+1
        clc
        adc #$d4             ; colour RAM is $d400 above the screen
        sta colours+1
        ldy 0,x
across:
        lda cell
        sta (screen),y
        lda paint
        sta (colours),y
        iny
        tya
        cmp 2,x
        bcc across
        beq across
        inc row
        lda row
        cmp 3,x
        bcc rows
        beq rows
        lda #160             ; the next box is solid again
        sta cell
        rts

boxes:
        .byte 4, 8, 13, 15   ; green
        .byte 30, 10, 37, 17 ; yellow
rowstart:
        .word $0400, $0428, $0450, $0478, $04a0, $04c8, $04f0, $0518
        .word $0540, $0568, $0590, $05b8, $05e0, $0608, $0630, $0658
        .word $0680, $06a8, $06d0, $06f8, $0720, $0748, $0770, $0798
        .word $07c0
