; sid-direct-demo
; Shows the SID block: Velmo_Intro.sid goes into the program at the load
; address its header names ($1000), and the block shows its title, author,
; init ($1000) and play ($1003) addresses. A raster interrupt on line $FA
; calls play once a frame while the main program waits for a key; the key
; puts the KERNAL's interrupt back and silences the SID.
* = $0801
        .clear_screen
        .print "VELMO INTRO FROM A SID FILE"
        .print_char #$0D
        .print "PRESS A KEY TO STOP"
        LDA #$00            ; tune 0
        JSR $1000
        .irq_setup handler=music_irq, raster=$FA
wait:
        JSR $FFE4           ; GETIN: a key?
        BEQ wait
        SEI
        LDA #$31            ; the KERNAL's interrupt routine at $EA31 again
        STA $0314
        LDA #$EA
        STA $0315
        LDA #$00
        STA $D01A           ; raster interrupt off
        LDA #$81
        STA $DC0D           ; CIA 1 timer interrupt on
        CLI
        LDA #$00
        STA $D418           ; volume 0
        RTS
music_irq:
        LDA #$01
        STA $D019           ; acknowledge the raster interrupt
        JSR $1003
        JMP $EA31           ; the KERNAL's work: keyboard scan, clock
        .sid "Velmo_Intro.sid"
