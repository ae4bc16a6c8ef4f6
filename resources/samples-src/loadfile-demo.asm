; loadfile-demo
; Shows LOADFILE: the program loads the file MESSAGE from drive 8 to the
; address stored in the file ($3000) and copies its three lines of screen
; codes to the screen. MESSAGE comes with the sample as a D64 extra, so run
; it from a disk image. When the load fails, LOADFILE jumps to the error
; label: the border turns red and the screen says so.
* = $0801
        .clear_screen
        .loadfile "MESSAGE", 8, load_error
        .memcpy src=$3000, dst=$0450, size=$0078
        LDA #$05        ; green border: loaded
        STA $D020
        RTS
load_error:
        LDA #$02        ; red border: the file was not there
        STA $D020
        .print "LOAD ERROR: MESSAGE NOT FOUND ON DRIVE 8"
        RTS
