; bitmap-demo
; Shows the hires bitmap mode: bit 5 of $D011 turns it on, $D018 puts the
; bitmap at $2000 and the screen RAM at $0400, whose bytes give each 8x8
; cell its two colours. The bitmap is filled with stripes (every other
; pixel row set) in cyan on blue, with a blue border.
* = $0801
        LDA #$3B        ; bitmap mode on
        STA $D011
        LDA #$18        ; screen at $0400, bitmap at $2000
        STA $D018
        LDA #$06        ; blue
        STA $D020
        .memset addr=$0400, value=$36, size=$3E8
        LDA #$00
        STA $FB
        LDA #$20
        STA $FC         ; $FB/$FC point at the bitmap
        LDX #$20        ; 32 pages of 256 bytes
page:
        LDY #$00
row:
        TYA
        LSR             ; even rows set, odd rows clear
        LDA #$FF
        BCC put
        LDA #$00
put:
        STA ($FB),Y
        INY
        BNE row
        INC $FC
        DEX
        BNE page
        RTS
