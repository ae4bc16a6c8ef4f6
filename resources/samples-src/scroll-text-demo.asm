; scroll-text-demo
; A news ticker in the middle of the screen. The message is stored
; with the PETSCII macro: as PETSCII codes, ending in a zero byte, at
; the address of the label "message" behind the code. Every few frames
; the program puts the cursor on row 12 (KERNAL PLOT), prints 39
; characters of the message through the KERNAL's CHROUT, starting one
; character further on than last time, and wraps round at the zero.
* = $0801
offset = $fb                 ; where the window starts in the message
count = $fc
start:
        .set_border $0b
        .set_bg $00
        lda #5               ; white text
        jsr $ffd2
        .clear_screen
        .print "SCROLLING WITH CHROUT:"
        lda #0
        sta offset
tick:
        ldx #12              ; row 12, column 0
        ldy #0
        clc
        jsr $fff0
        lda #39
        sta count
        ldx offset
show:
        lda message,x
        bne visible
        ldx #0               ; the zero ends the message: start again
        lda message
visible:
        jsr $ffd2
        inx
        dec count
        bne show
        ldx offset           ; one character on for the next frame
        inx
        lda message,x
        bne keep
        ldx #0
keep:
        stx offset
        .delay 4
        jmp tick
message:
        .petscii message, "*** QUORVEL SAYS HELLO: THIS LINE IS PRINTED BY THE KERNAL, ONE WINDOW AT A TIME ***        ", null
