; incbin-demo
; Shows INCBIN: the forty bytes of demo-colors.bin are put into the program
; at $0A00, and the code reads them from there like any other data: one
; colour for each column of five bars of solid blocks, in warm and cool
; ramps.
* = $0801
        .clear_screen
        .print "COLOURS FROM DEMO-COLORS.BIN"
        LDX #$27
fill:
        LDA #$A0        ; a solid block (reverse space)
        STA $0450,X
        STA $0478,X
        STA $04A0,X
        STA $04C8,X
        STA $04F0,X
        DEX
        BPL fill
        LDX #$27
paint:
        LDA $0A00,X     ; the column's colour from the included file
        STA $D850,X
        STA $D878,X
        STA $D8A0,X
        STA $D8C8,X
        STA $D8F0,X
        DEX
        BPL paint
        RTS
        .incbin "demo-colors.bin", $0A00
