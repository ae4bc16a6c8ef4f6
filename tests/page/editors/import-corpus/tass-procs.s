; Two procedures, each with a loop of the same name.

        * = $c000

        jsr delay
        jsr flash
        rts

delay   .proc
        ldx #0
loop    dex
        bne loop
        rts
        .pend

flash   .proc
        ldy #8
loop    inc $d020
        dey
        bne loop
        rts
        .pend
