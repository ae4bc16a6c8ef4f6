; screen-lib.asm: screen routines for the Quorvel samples, read into a
; program by INCLUDE. Each routine ends in RTS: call them with JSR.

; lib_fill: the whole screen gets the screen code in A, colour RAM the
; colour in X. Changes A and Y.
lib_fill:
        LDY #$00
lib_fill_loop:
        STA $0400,Y
        STA $0500,Y
        STA $0600,Y
        STA $06E8,Y
        PHA
        TXA
        STA $D800,Y
        STA $D900,Y
        STA $DA00,Y
        STA $DAE8,Y
        PLA
        INY
        BNE lib_fill_loop
        RTS

; lib_frame: a frame of line characters around the edge of the screen in
; the colour in A. Changes A, X, Y and $FB/$FC.
lib_frame:
        STA lib_colour
        LDX #$27
lib_frame_rows:
        LDA #$40            ; horizontal line, top and bottom
        STA $0400,X
        STA $07C0,X
        LDA lib_colour
        STA $D800,X
        STA $DBC0,X
        DEX
        BPL lib_frame_rows
        LDA #$28            ; the sides, rows 1 to 23
        STA $FB
        LDA #$04
        STA $FC
        LDX #$17
lib_frame_side:
        LDA #$5D            ; vertical line
        LDY #$00
        STA ($FB),Y
        LDY #$27
        STA ($FB),Y
        LDA $FC             ; the same places in colour RAM
        CLC
        ADC #$D4
        STA $FC
        LDA lib_colour
        STA ($FB),Y
        LDY #$00
        STA ($FB),Y
        LDA $FC
        SEC
        SBC #$D4
        STA $FC
        CLC                 ; next row
        LDA $FB
        ADC #$28
        STA $FB
        BCC lib_frame_next
        INC $FC
lib_frame_next:
        DEX
        BNE lib_frame_side
        LDA #$70            ; the corners
        STA $0400
        LDA #$6E
        STA $0427
        LDA #$6D
        STA $07C0
        LDA #$7D
        STA $07E7
        RTS
lib_colour:
        .byte $00
