; Zero-page names: a pointer and an index table.

        * = $c000

zp      = $fb
count   = $02

        lda #$00
        sta zp
        lda #$04
        sta zp+1
        ldy #0
        lda #1
        sta (zp),y
        ldx #3
        lda zp,x
        sta count
        rts
