; basic-colors
; The first thing most C64 programs do: set the border and background
; colours. The program writes the VIC-II's colour registers, $D020 for the
; border (black) and $D021 for the background (dark grey), and returns to
; BASIC, where the READY prompt shows on the new colours.
* = $0801
        LDA #$00        ; black
        STA $D020       ; border colour
        LDA #$0B        ; dark grey
        STA $D021       ; background colour
        RTS
