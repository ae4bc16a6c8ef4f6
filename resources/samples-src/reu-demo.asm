; reu-demo
; Parks the screen in a RAM Expansion Unit and trades it back.
; REU_CHECK writes two test patterns to an REU register and reads them
; back: without an REU the program says so and ends. With one, it
; fills the screen with every screen code, copies those 1000 bytes to
; the REU (REU_STASH), clears the screen and writes a message there.
; A second later REU_SWAP trades the screen with the REU: the pattern
; comes back and the message screen goes into the REU. Finally
; REU_FETCH brings the message's top line back into the bottom row.
* = $0801
start:
        .clear_screen
        .reu_check
        bne found            ; REU_CHECK leaves Z clear when an REU answers
        .print "NO REU FOUND"
        rts
found:
        ldx #0
fill:
        txa                  ; a pattern of every screen code
        sta $0400,x
        sta $0500,x
        sta $0600,x
        sta $06e8,x
        inx
        bne fill
        .reu_stash $0400, $0000, 0, $03e8
        .clear_screen
        .print "SCREEN PARKED IN THE REU"
        .delay 50
        .reu_swap $0400, $0000, 0, $03e8
        .reu_fetch $07c0, $0000, 0, $0028
        rts
