; Prints a message through the kernal, the text in a .null string.

        * = $0801
        .word (+), 2018
        .null $9e, "2061"
+       .word 0

        ldx #0
-       lda message,x
        beq +
        jsr $ffd2
        inx
        bne -
+       rts

message .null "HELLO"
