; label-border
; Shows labels as jump targets: the loop at "cycle" steps the border
; through all sixteen colours, one per frame; "leave" and "reach" wait for
; the raster beam to leave and then reach line $F8, so each colour stays
; for a whole frame. The border ends white.
* = $0801
        LDX #$00
cycle:
        STX $D020       ; the next colour
leave:
        LDA $D012
        CMP #$F8
        BEQ leave       ; still on the line of the last frame
reach:
        LDA $D012
        CMP #$F8
        BNE reach       ; wait for the beam to come round
        INX
        CPX #$10
        BNE cycle
        LDA #$01        ; white
        STA $D020
        RTS
