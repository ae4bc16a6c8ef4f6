; clear-screen
; Fills the screen with stars using MEMSET, waits half a second with DELAY,
; then clears it with CLEAR_SCREEN and paints the colour RAM light green,
; so that what is printed afterwards (the cursor colour at $0286 follows)
; shows in that colour.
* = $0801
        .memset addr=$0400, value=$2A, size=$3E8
        .delay 25
        .clear_screen
        .memset addr=$D800, value=$0D, size=$3E8
        LDA #$0D        ; light green
        STA $0286       ; cursor colour
        RTS
