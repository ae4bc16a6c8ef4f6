; The start line's digits formatted from the label of the code.

        * = $0801
        .word (+), 10
        .null $9e, format("%d", start)
+       .word 0

start   inc $d020
        rts
