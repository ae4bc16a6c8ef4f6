; exo-multicolor-demo
; Shows LOADFILE and EXODECRUNCH together: the packed file PICTURE (a D64
; extra of this sample) loads from drive 8 to its own address ($8800); the
; decruncher of exo-decrunch.bin, placed at $0C00 by INCBIN, unpacks it
; backwards to $6000-$8710: 8,000 bitmap bytes, 1,000 screen colours,
; 1,000 colour RAM values and the background colour. The program copies the
; colours into place and shows the multicolour picture from VIC bank 1 until
; a key is pressed.
* = $0801
        JMP start
load_error:         ; before the main part, in reach of the branch
        LDA #$02            ; red border: the file was not there
        STA $D020
        .print "LOAD ERROR: PICTURE NOT FOUND ON DRIVE 8"
        RTS
start:
        .loadfile "PICTURE", 8, load_error
        .exodecrunch depacker=$0C00
        .memcpy src=$7F40, dst=$5C00, size=$03E8
        .memcpy src=$8328, dst=$D800, size=$03E8
        LDA $8710           ; background colour
        STA $D021
        LDA #$00
        STA $D020
        LDA $DD00           ; VIC bank 1: $4000-$7FFF
        AND #$FC
        ORA #$02
        STA $DD00
        LDA #$78            ; screen at $5C00, bitmap at $6000
        STA $D018
        LDA #$3B            ; bitmap mode on
        STA $D011
        LDA #$18            ; multicolour on
        STA $D016
        .wait_key
        LDA #$1B            ; text mode again
        STA $D011
        LDA #$C8
        STA $D016
        LDA #$15
        STA $D018
        LDA $DD00
        ORA #$03
        STA $DD00
        RTS
        .incbin "exo-decrunch.bin", $0C00
