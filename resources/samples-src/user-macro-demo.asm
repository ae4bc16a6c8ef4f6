; user-macro-demo
; Shows a macro of your own: MACRO ... ENDM defines "colour_bar" once with
; four parameters, and every call inserts a copy of its body with the call's
; values put in for them (the loop label inside is made unique per call).
; Three calls paint three bars of forty letters in three colours.
* = $0801
.macro colour_bar screen, colours, code, colour
        LDX #$27
bar:
        LDA #code
        STA screen,X
        LDA #colour
        STA colours,X
        DEX
        BPL bar
.endm
        .clear_screen
        .invoke colour_bar $0400, $D800, $01, $02
        .invoke colour_bar $0428, $D828, $02, $05
        .invoke colour_bar $0450, $D850, $03, $06
        RTS
