; loop-demo
; Shows the counted loops. LOOP/NEXT runs its body 40 times with X counting
; down from 40 to 1 and draws a row of hearts across the top line;
; FOR/ENDF runs ten times with X counting up from 0 and writes the digits
; 0 to 9 on the third line. Both rows are coloured red by MEMSET.
* = $0801
        .clear_screen
        .memset addr=$D800, value=$02, size=120
        .loop X, $28, hearts
        LDA #$53        ; a heart
        STA $03FF,X
        .next hearts
        .for X, $0A, digits
        TXA
        CLC
        ADC #$30        ; the digit's screen code
        STA $0450,X
        .endf digits
        RTS
