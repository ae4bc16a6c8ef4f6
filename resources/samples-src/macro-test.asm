; macro-test
; The machine checks a few macros itself and prints one line per check:
; MEMSET fills 16 bytes with $55, MEMCPY copies them, LOOP/NEXT counts ten
; rounds and the run-time IF compares the results. Every line ends in OK
; when the macro did its work (else FAIL), and the border ends green.
* = $0801
        .clear_screen
        .memset addr=$C000, value=$55, size=16
        .memcpy src=$C000, dst=$C100, size=16
        LDA #$00
        STA $C200
        .loop X, $0A, rounds
        INC $C200
        .next rounds
        LDA $C10F
        .if A == #$55
        .print "MEMSET AND MEMCPY OK"
        .else
        .print "MEMSET AND MEMCPY FAIL"
        .endif
        .print_char #$0D
        LDA $C200
        .if A == #$0A
        .print "LOOP AND NEXT OK"
        .else
        .print "LOOP AND NEXT FAIL"
        .endif
        .print_char #$0D
        LDA #$05        ; green
        STA $D020
        RTS
