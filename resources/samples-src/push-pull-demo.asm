; push-pull-demo
; Shows PUSH and PULL: the colours are loaded into A and X, PUSH puts them
; (and Y) on the stack, the PRINT in between uses the registers for its own
; work, and PULL brings the saved values back in reverse order. The border
; turns red and the background blue only if the values survived.
* = $0801
        LDA #$02        ; border colour: red
        LDX #$06        ; background colour: blue
        LDY #$01        ; text colour: white
        .push AXY
        .clear_screen
        .print "PUSH AND PULL KEEP A, X AND Y"
        LDA #$00        ; wipe the registers on purpose
        TAX
        TAY
        .pull AXY
        STA $D020
        STX $D021
        STY $0286       ; cursor colour for what is printed next
        .print_char #$0D
        .print "THE SAVED COLOURS CAME BACK"
        RTS
