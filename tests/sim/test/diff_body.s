; Exercises the arithmetic, compares, shifts, branches and indexed addressing of the 6502 and
; folds every result and flag byte into a 16-bit checksum per group at RESULTS. The same
; source runs on sim65 and on the test machine, linked at the same address so that branches
; cross pages alike; the checksums and the cycle counts must agree.
RESULTS = $3000
s1   = $80
s2   = $81
va   = $82
vm   = $83
pv   = $84
bits = $85
ptr  = $86
cat  = $88
tmp  = $89

.macro BEGIN
        cld
        lda #0
        sta s1
        sta s2
.endmacro

.macro END_GROUP
        ldx cat
        lda s1
        sta RESULTS,x
        lda s2
        sta RESULTS+1,x
        inx
        inx
        stx cat
.endmacro

; A op M for every A, M and carry; mode is sed or cld.
.macro BINOP mode, op
        .local la, lm
        BEGIN
        lda #0
        sta va
la:     lda #0
        sta vm
lm:     mode
        clc
        lda va
        op vm
        php
        jsr fold
        pla
        and #$CF
        jsr fold
        mode
        sec
        lda va
        op vm
        php
        jsr fold
        pla
        and #$CF
        jsr fold
        inc vm
        bne lm
        inc va
        bne la
        END_GROUP
.endmacro

.macro CMPOP load, op
        .local la, lm
        BEGIN
        lda #0
        sta va
la:     lda #0
        sta vm
lm:     load va
        op vm
        php
        pla
        and #$CF
        jsr fold
        inc vm
        bne lm
        inc va
        bne la
        END_GROUP
.endmacro

.macro SHIFT op
        .local la
        BEGIN
        lda #0
        sta va
la:     clc
        lda va
        op a
        php
        jsr fold
        pla
        and #$CF
        jsr fold
        sec
        lda va
        op a
        php
        jsr fold
        pla
        and #$CF
        jsr fold
        lda va
        sta vm
        sec
        op vm
        php
        lda vm
        jsr fold
        pla
        and #$CF
        jsr fold
        inc va
        bne la
        END_GROUP
.endmacro

.macro BR op, bit
        .local taken, next
        lda pv
        ora #$04
        pha
        plp
        op taken
        jmp next
taken:  lda bits
        ora #bit
        sta bits
next:
.endmacro

.export diff_run
.segment "DIFF"
diff_run:
.ifdef BODY
        lda #0
        sta cat
        BINOP cld, adc
        BINOP cld, sbc
        BINOP sed, adc
        CMPOP lda, cmp
        CMPOP ldx, cpx
        CMPOP ldy, cpy
        CMPOP lda, bit
        SHIFT asl
        SHIFT lsr
        SHIFT rol
        SHIFT ror

        ; every flag combination through the eight branches
        nop             ; keeps every branch clear of a page end (sim65 miscounts those)
        BEGIN
        lda #0
        sta pv
brloop:    lda #0
        sta bits
        BR bcc, $01
        BR bcs, $02
        BR beq, $04
        BR bne, $08
        BR bmi, $10
        BR bpl, $20
        BR bvc, $40
        BR bvs, $80
        lda bits
        jsr fold
        inc pv
        beq brdone
        jmp brloop
brdone:
        cld
        END_GROUP

        ; indexed reads, page crossings and zero-page wrap-around
        BEGIN
        lda #$F0
        sta ptr
        lda #$2D
        sta ptr+1
        ldy #0
ixloop: tya
        tax
        sta $2D80,x
        inc $2D80,x
        lda $2D80,x
        jsr fold
        lda (ptr),y
        jsr fold
        lda $2D80,y
        eor $2DC0,x
        adc $2DF0,y
        jsr fold
        lda $2E00,x
        cmp $2D80,y
        php
        pla
        and #$CF
        jsr fold
        ldx #$95        ; $F0+$95 wraps to $85
        lda $F0,x
        jsr fold
        ldx #$8E        ; ($F8+$8E) wraps to the pointer at $86
        lda ($F8,x)
        jsr fold
        iny
        beq ixdone
        jmp ixloop
ixdone:
        END_GROUP
        jmp done

fold:   php
        cld
        sta tmp
        asl s1          ; rotate the 16-bit sum left,
        rol s2
        lda s1
        adc #0
        eor tmp         ; mix the value into the low byte
        sta s1
        clc             ; and the low byte into the high one
        adc s2
        sta s2
        plp
        rts
done:
.endif
        rts
