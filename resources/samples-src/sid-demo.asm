; sid-demo
; Shows a tune brought in by INCBIN: Velmo_Intro_music.bin is a small player
; and tune built for $1000, with init at $1000 and play at $1003. The program
; calls init once and play once a frame; the border flashes while the player
; works. A key stops the music and silences the SID.
* = $0801
        .clear_screen
        .print "VELMO INTRO - PRESS A KEY TO STOP"
        LDA #$00            ; tune 0
        JSR $1000
frame:
        .wait_raster $80    ; once a frame: wait for line $80 ...
        .wait_raster $81    ; ... and let it pass
        INC $D020
        JSR $1003
        DEC $D020
        JSR $FFE4           ; GETIN: a key?
        BEQ frame
        LDA #$00
        STA $D418           ; volume 0
        RTS
        .incbin "Velmo_Intro_music.bin", $1000
