; if-else
; Shows the run-time IF, ELSE and ENDIF: the program goes through a short
; list of numbers and, for each one, the comparison decides at run time
; which branch runs. Numbers of $80 and more print "BIG" in yellow, the
; others "SMALL" in green; the border ends in the colour of the last branch.
* = $0801
        .clear_screen
        LDX #$00
next:
        LDA values,X
        STX $FB         ; PRINT uses X, keep the index
        .if A >= #$80
        LDA #$07        ; yellow
        STA $0286
        STA $D020
        .print "BIG"
        .else
        LDA #$05        ; green
        STA $0286
        STA $D020
        .print "SMALL"
        .endif
        .print_char #$0D
        LDX $FB
        INX
        CPX #$04
        BNE next
        RTS
values:
        .byte $10, $C0, $7F, $80
