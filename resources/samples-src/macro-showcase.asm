; macro-showcase
; A tour of the macro blocks in one short program, each part leaving
; something on the screen:
;   row 1   TEXT writes a title straight into screen memory
;   row 3   PRINT and PRINT_HEX: text and a byte through the KERNAL
;   row 5   FOR/ENDF paints a rainbow of 16 colours; LOOP/NEXT
;           counts X down from 9 to 1 and writes each digit in its
;           own column, with PUSH/PULL keeping X while A is busy
;   row 7   MEMSET fills a bar, MEMCPY copies the title under it
;   row 9   SCORE_BCD adds 1250 points three times and shows 003750
;   row 11  REPEAT/UNTIL and WHILE/ENDW count to ten, and the
;           run-time IF/ELSE says whether they did
; A macro of our own, "frame", sets the border and background.
* = $0801
score = $c200                ; three BCD bytes for the score
tally = $fb

.macro frame(edge, inside)
        lda #edge
        sta $d020
        lda #inside
        sta $d021
.endm

start:
        .clear_screen
        frame(6, 0)
        .text 2, 1, "MACRO SHOWCASE"
        ldx #3               ; cursor to row 3, column 2
        ldy #2
        clc
        jsr $fff0
        .print "A BYTE IN HEX: "
        lda #$c6
        .print_hex A
        ; row 5: a rainbow from column 0, digits 9..1 from column 20
        .for x, 16, rainbow
        txa
        sta $d8c8,x          ; colour RAM of row 5
        lda #160
        sta $04c8,x
        .endf rainbow
        .loop x, 9, digits
        .push x              ; PUSH X goes through A: keep X first
        txa
        ora #$30             ; the digit's screen code
        sta $04db,x          ; X = 1 lands in column 20
        .pull x
        .next digits
        .memset dst=$0518, value=$a0, size=20
        .memcpy src=$042a, dst=$0540, size=14
        lda #0
        sta score
        sta score+1
        sta score+2
        .score_bcd $c200, 6, 1250, $0568
        .score_bcd $c200, 6, 1250, $0568
        .score_bcd $c200, 6, 1250, $0568
        ; row 11: count to five twice, then choose a word
        lda #0
        sta tally
        .repeat
        inc tally
        lda tally
        .until a == #5
        ldx #0
        .while x < #5
        inc tally
        inx
        .endw
        ldx #11              ; cursor to row 11
        ldy #0
        clc
        jsr $fff0
        lda tally
        .if a == #10
        .print "TEN, AS EXPECTED"
        .else
        .print "MISCOUNTED"
        .endif
        rts
