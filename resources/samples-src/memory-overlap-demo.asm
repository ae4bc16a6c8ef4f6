; memory-overlap-demo
; Two parts of the program claim the same bytes, on purpose. The code
; keeps a 16-byte colour buffer at "stripe", filled with zeros, and a
; DATA block writes 16 colours to that very address when it runs. The
; assembler reports the overlap (the memory map shows Code and DATA
; sharing 16 bytes) but still builds the program. At run time the
; DATA block's bytes replace the zeros, so the stripe on screen comes
; out in colour. Give the DATA block an address of its own to see the
; warning go away.
* = $0801
start:
        .clear_screen
        .print "THE DATA BYTES WON"
        .data stripe, 2,8,7,5,3,0e,4,6,2,8,7,5,3,0e,4,6
        ldx #15
paint:
        lda #160             ; a solid block in each cell of row 2
        sta $0450,x
        lda stripe,x         ; its colour from the buffer
        sta $d850,x
        dex
        bpl paint
        rts
stripe:
        .byte 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0
