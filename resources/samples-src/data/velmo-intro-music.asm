; Velmo Intro: a small two-voice tune and its player, written for the Quorvel
; samples. Call init once ($1000), then play once a frame ($1003).
; Voice 1 plays the melody with a pulse wave, voice 2 the bass with a
; triangle; a step lasts six frames and the tune repeats after 32 steps.
* = $1000
        JMP init
        JMP play
init:
        LDA #$00
        LDX #$18
clear:
        STA $D400,X
        DEX
        BPL clear
        LDA #$08        ; pulse width of voice 1: 50 %
        STA $D403
        LDA #$0A        ; voice 1: attack 0, decay 10
        STA $D405
        LDA #$48        ; sustain 4, release 8
        STA $D406
        LDA #$09        ; voice 2: attack 0, decay 9, no sustain
        STA $D40C
        LDA #$00
        STA $D40D
        STA step
        LDA #$01
        STA wait
        LDA #$0F        ; full volume
        STA $D418
        RTS
play:
        DEC wait
        BNE done
        LDA #$06        ; frames per step
        STA wait
        LDX step
        LDY melody,X
        BEQ bass_voice
        LDA #$40        ; gate off, then on again with the new note
        STA $D404
        LDA freq_lo,Y
        STA $D400
        LDA freq_hi,Y
        STA $D401
        LDA #$41
        STA $D404
bass_voice:
        LDY bass,X
        BEQ next_step
        LDA #$10
        STA $D40B
        LDA freq_lo,Y
        STA $D407
        LDA freq_hi,Y
        STA $D408
        LDA #$11
        STA $D40B
next_step:
        INX
        CPX #$20
        BNE keep
        LDX #$00
keep:
        STX step
done:
        RTS
step:
        .byte $00
wait:
        .byte $01
; note numbers: 0 rest, 1 A2, 2 C3, 3 D3, 4 E3, 5 G3, 6 A3, 7 C4, 8 D4,
; 9 E4, 10 G4, 11 A4, 12 C5, 13 D5, 14 E5 (PAL frequencies)
freq_lo:
        .byte $00, $51, $B3, $C4, $F6, $0A, $A2, $67, $89, $ED, $13, $45, $CE, $11, $DA
freq_hi:
        .byte $00, $07, $08, $09, $0A, $0D, $0E, $11, $13, $15, $1A, $1D, $22, $27, $2B
melody:
        .byte $0B, $00, $0C, $0B, $09, $00, $0A, $00, $0B, $0C, $0D, $0E, $0D, $00, $0C, $00
        .byte $09, $00, $0A, $09, $08, $00, $07, $00, $08, $09, $0A, $09, $0B, $00, $00, $00
bass:
        .byte $01, $00, $01, $00, $01, $00, $01, $00, $02, $00, $02, $00, $02, $00, $02, $00
        .byte $03, $00, $03, $00, $03, $00, $03, $00, $04, $00, $04, $00, $01, $00, $01, $00
