.export _main
.import _write, pushax, diff_run
.code
_main:  sei
        jsr diff_run
        lda #1
        ldx #0
        jsr pushax
        lda #$00
        ldx #$30
        jsr pushax
        lda #64
        ldx #0
        jsr _write
        lda #0
        tax
        rts
