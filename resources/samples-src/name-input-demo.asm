; name-input-demo
; Asks for your name and greets you. WAIT_KEY waits for a key through
; the KERNAL's GETIN; the run-time IF blocks decide what the key does:
; RETURN ends the input, DEL rubs out the last letter, and any letter,
; digit or space is echoed and kept, up to 16 characters. Then the
; program prints HELLO, the name and an exclamation mark.
* = $0801
length = $fb                 ; characters typed so far
limit = 16
start:
        .clear_screen
        .print "WHAT IS YOUR NAME?"
        lda #13
        jsr $ffd2
        lda #0
        sta length
typing:
        .wait_key
        .if a == #13
        jmp greet
        .endif
        .if a == #20
        ldx length           ; nothing to rub out on an empty line
        beq typing
        dec length
        jsr $ffd2            ; CHROUT moves back and clears the cell
        jmp typing
        .endif
        .if a < #32           ; no control codes in a name
        jmp typing
        .endif
        .if a >= #96          ; nor shifted or graphic characters
        jmp typing
        .endif
        ldx length
        cpx #limit
        beq typing           ; the name is full
        sta name,x
        inc length
        jsr $ffd2
        jmp typing
greet:
        lda #13
        jsr $ffd2
        .print "HELLO, "
        ldx #0
each:
        cpx length
        beq finish
        lda name,x
        jsr $ffd2
        inx
        jmp each
finish:
        .print_char 33
        rts
name:
        .fill 16, 0
