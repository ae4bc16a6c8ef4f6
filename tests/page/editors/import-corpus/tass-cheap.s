; Cheap local labels between the routines' own labels.

        * = $c000

        jsr first
        jsr second
        rts

first   ldx #4
_l      dex
        bne _l
        rts

second  ldy #4
_l      dey
        bne _l
        rts
