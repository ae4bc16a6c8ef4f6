; include-demo
; Shows INCLUDE: screen-lib.asm, a small library of screen routines kept in
; a file of its own, is read into the program where the INCLUDE stands, and
; the program calls its routines by their labels: lib_fill clears the
; screen in one colour, lib_frame draws a frame around the edge.
* = $0801
        LDA #$00
        STA $D020
        STA $D021
        LDA #$20            ; spaces ...
        LDX #$01            ; ... in white
        JSR lib_fill
        LDA #$03            ; a cyan frame
        JSR lib_frame
        .text 6, 12, "ROUTINES FROM SCREEN-LIB.ASM"
        RTS
        .include "screen-lib.asm"
