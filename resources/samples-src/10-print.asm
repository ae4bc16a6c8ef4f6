; 10-print
; The famous one-line maze, in machine code: for ever, pick one of
; the two diagonal characters at random and print it. RAND steps an
; 8-bit shift register in zero page; its lowest bit chooses between
; PETSCII 205 and 206, and PRINT_CHAR hands the choice to CHROUT.
* = $0801
seed = $fb
start:
        .set_border $0e
        .set_bg $06
        lda #154             ; light blue text
        jsr $ffd2
        .clear_screen
        lda $d012            ; a different maze on every run
        ora #1
        sta seed
maze:
        .rand seed
        and #1
        bne slash
        .print_char 205
        jmp maze
slash:
        .print_char 206
        jmp maze
