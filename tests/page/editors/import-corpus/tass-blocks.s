; A block scope, a conditional and a table of words.

        * = $c000

PAL     = 1

        .block
        lda #1
        sta $d020
        .bend
        .if PAL
        lda #<312
        .else
        lda #<263
        .endif
        rts

vectors .word $ea31, irq, irq + 3
irq     rti
        .fill 4, $ea
        .byte 10, $ff, %1010
