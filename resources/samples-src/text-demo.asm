; text-demo
; Writes text straight into screen memory with TEXT: a title at the top
; left and a greeting in the middle of the screen. MEMSET gives each line
; its colour in colour RAM (yellow and light blue); no KERNAL call prints
; anything, so the text appears wherever TEXT puts it.
* = $0801
        .clear_screen
        .text 0, 0, "QUORVEL TEXT DEMO"
        .text 11, 12, "HELLO FROM THE C64"
        .memset addr=$D800, value=$07, size=17
        .memset addr=$D9EB, value=$0E, size=18
        RTS
