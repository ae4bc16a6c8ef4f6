; hello-loop-demo
; Prints HELLO, C64! five times through the KERNAL, each line in the next
; colour: a loop keeps its counter in zero page at $FB (PRINT uses the
; registers), sets the cursor colour at $0286 from it and prints the line;
; the colours run from white to green.
* = $0801
        .clear_screen
        LDA #$01        ; white first
        STA $FB
again:
        LDA $FB
        STA $0286       ; the colour of the next line
        .print "HELLO, C64!"
        .print_char #$0D
        INC $FB
        LDA $FB
        CMP #$06
        BNE again
        RTS
