; Screen codes written into the screen, the text in the screen encoding.

        * = $c000

        ldx #size(text) - 1
-       lda text,x
        sta $0400 + 40 * 12,x
        dex
        bpl -
        rts

        .enc "screen"
text    .text "ready."
        .enc "none"
