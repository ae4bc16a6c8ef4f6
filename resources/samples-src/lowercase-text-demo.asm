; lowercase-text-demo
; Switches the character set to upper and lower case with CHARSET, as
; pressing Shift and Commodore together does, and writes mixed-case text
; with TEXT's lower option: capitals stay capitals and small letters show
; as small letters.
* = $0801
        .clear_screen
        .charset lower
        .text 0, 0, "Hello, World!", lower
        .text 0, 2, "Mixed Case on the C64", lower
        RTS
