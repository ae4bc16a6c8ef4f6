; macro-demo
; A tour of the everyday macros: SET_BORDER and SET_BG pick the colours,
; CLEAR_SCREEN empties the screen, PRINT writes a line through the KERNAL,
; PRINT_HEX shows the accumulator as two hex digits, and MEMSET paints a
; bar of reversed spaces in light red across the bottom row.
* = $0801
        .set_border $00
        .set_bg $0B
        .clear_screen
        .print "MACROS AT WORK"
        .print_char #$0D
        LDA #$C6
        .print_hex A
        .memset addr=$07C0, value=$A0, size=40
        .memset addr=$DBC0, value=$0A, size=40
        RTS
