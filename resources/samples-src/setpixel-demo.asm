; setpixel-demo
; Turns on the hires bitmap at $2000 and draws a diagonal line with a
; small plot routine. For a point (x, y) it finds the byte at
; $2000 + (y / 8) * 320 + (x & $F8) + (y & 7) and sets bit 7 - (x & 7) in
; it; the line has 200 points, from (0, 0) to (199, 199), white on black.
* = $0801
        LDA #$3B        ; bitmap mode on
        STA $D011
        LDA #$18        ; screen at $0400, bitmap at $2000
        STA $D018
        .memset addr=$2000, value=$00, size=$1F40
        .memset addr=$0400, value=$10, size=$3E8
        LDA #$00
        STA $03         ; the point's number
line:
        LDA $03
        STA $FB         ; x
        STA $FC         ; y
        JSR plot
        INC $03
        LDA $03
        CMP #$C8
        BNE line
        RTS

; plot: sets the pixel at x = $FB, y = $FC (x 0-255, y 0-199)
plot:
        LDA $FC
        LSR
        LSR
        LSR
        TAX             ; the character row, y / 8
        AND #$03        ; row * 320 = row * 256 + row * 64
        ASL
        ASL
        ASL
        ASL
        ASL
        ASL
        STA $FD         ; low byte of row * 64
        TXA
        LSR
        LSR
        STA $02         ; high byte of row * 64
        TXA
        CLC
        ADC $02
        ADC #$20        ; the bitmap starts at $2000
        STA $FE
        LDA $FB
        AND #$F8        ; the cell's column, eight bytes per cell
        CLC
        ADC $FD
        STA $FD
        BCC same
        INC $FE
same:
        LDA $FC
        AND #$07        ; the line within the cell
        TAY
        LDA $FB
        AND #$07
        TAX
        LDA bits,X
        ORA ($FD),Y
        STA ($FD),Y
        RTS
bits:
        .byte $80, $40, $20, $10, $08, $04, $02, $01
