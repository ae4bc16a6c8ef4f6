; map-copy-demo
; Shows MAP_COPY: map-color.bin holds a whole screen, 1,000 screen codes
; followed by 1,000 colours. INCBIN places it at $2000, and one MAP_COPY with
; "auto" copies the screen codes to $0400 and the colours that follow them
; to colour RAM at $D800: a night scene with stars, a title and hills.
* = $0801
        LDA #$00
        STA $D020
        STA $D021
        .map_copy $2000, $0400, 1000, auto, $D800
        RTS
        .incbin "map-color.bin", $2000
