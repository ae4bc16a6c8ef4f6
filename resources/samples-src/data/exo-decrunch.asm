; exo-decrunch: a decruncher for data packed backwards in exomizer's memory
; format, written for the Quorvel samples and built for $0C00.
; Call it with $04/$05 pointing one past the last packed byte (EXODECRUNCH
; sets them from the end of the file the KERNAL loaded last). It reads the
; packed data from the end towards the start: first the end address of the
; unpacked data (high byte, low byte), then a bit stream with the literal
; bytes in between. The data is written from that end address downwards.
; Zero page: $04/$05 packed data, $FB/$FC output, $FD/$FE copy source.
* = $0C00
decrunch:
        JSR get_byte
        STA $FC
        JSR get_byte
        STA $FB
        LDA #$80        ; an empty bit buffer: only the end marker bit
        STA bitbuf
; the 52 entries of the length and offset tables: 4 bits each give the
; number of extra bits, the base of an entry follows from the ones before it
        LDX #$00
tab_loop:
        TXA
        AND #$0F
        BNE tab_keep
        LDA #$01        ; every group starts counting at 1
        STA run_lo
        LDA #$00
        STA run_hi
tab_keep:
        LDA #$04
        JSR get_bits
        LDA value_lo
        STA tab_bits,X
        LDA run_lo
        STA tab_base_lo,X
        LDA run_hi
        STA tab_base_hi,X
        LDA #$01
        STA pow_lo
        LDA #$00
        STA pow_hi
        LDY tab_bits,X
        BEQ add_pow
pow_loop:
        ASL pow_lo
        ROL pow_hi
        DEY
        BNE pow_loop
add_pow:
        CLC
        LDA run_lo
        ADC pow_lo
        STA run_lo
        LDA run_hi
        ADC pow_hi
        STA run_hi
        INX
        CPX #$34
        BNE tab_loop
; the stream: bit 1 is a literal byte, bit 0 a sequence
main:
        JSR get_bit
        BCC sequence
        JSR get_byte
        JSR put_byte
        JMP main
sequence:
        LDX #$00        ; the length entry: the number of 0 bits before a 1
unary:
        JSR get_bit
        BCS got_index
        INX
        CPX #$12        ; damaged data: stop rather than run away
        BNE unary
finished:
        RTS
got_index:
        CPX #$10        ; entry 16 ends the data
        BEQ finished
        CPX #$11        ; entry 17: a run of literal bytes, 16-bit count
        BNE length
        JMP literal_run
length:
        LDA tab_bits,X
        JSR get_bits
        CLC
        LDA value_lo
        ADC tab_base_lo,X
        STA len_lo
        LDA value_hi
        ADC tab_base_hi,X
        STA len_hi
; the offset table depends on the length: 1, 2, or more
        LDX #$30
        LDA #$02
        LDY len_hi
        BNE long_len
        LDY len_lo
        CPY #$01
        BEQ read_off
        LDX #$20
        LDA #$04
        CPY #$02
        BEQ read_off
long_len:
        LDX #$10
        LDA #$04
read_off:
        STX tab_start
        JSR get_bits
        CLC
        LDA value_lo
        ADC tab_start
        TAX
        LDA tab_bits,X
        JSR get_bits
        CLC
        LDA value_lo
        ADC tab_base_lo,X
        STA off_lo
        LDA value_hi
        ADC tab_base_hi,X
        STA off_hi
copy:
        LDA $FB
        BNE copy_dec
        DEC $FC
copy_dec:
        DEC $FB
        CLC
        LDA $FB
        ADC off_lo
        STA $FD
        LDA $FC
        ADC off_hi
        STA $FE
        LDY #$00
        LDA ($FD),Y
        STA ($FB),Y
        JSR count_down
        BNE copy
        JMP main
literal_run:
        LDA #$10
        JSR get_bits
        LDA value_lo
        STA len_lo
        LDA value_hi
        STA len_hi
run_loop:
        JSR get_byte
        JSR put_byte
        JSR count_down
        BNE run_loop
        JMP main
; len - 1; Z set when it reached 0
count_down:
        LDA len_lo
        BNE count_lo
        DEC len_hi
count_lo:
        DEC len_lo
        LDA len_lo
        ORA len_hi
        RTS
; A goes to the next output byte down
put_byte:
        LDY $FB
        BNE put_dec
        DEC $FC
put_dec:
        DEC $FB
        LDY #$00
        STA ($FB),Y
        RTS
; the packed byte before $04/$05 in A; X and Y kept
get_byte:
        LDA $04
        BNE get_dec
        DEC $05
get_dec:
        DEC $04
        STY save_y
        LDY #$00
        LDA ($04),Y
        LDY save_y
        RTS
; the next bit in C; X and Y kept
get_bit:
        ASL bitbuf
        BNE bit_done
        JSR get_byte
        SEC
        ROL
        STA bitbuf
bit_done:
        RTS
; A bits (0 to 16), first bit highest, into value_lo/value_hi; X and Y kept
get_bits:
        STA count
        LDA #$00
        STA value_lo
        STA value_hi
        LDA count
        BEQ bits_done
bits_loop:
        JSR get_bit
        ROL value_lo
        ROL value_hi
        DEC count
        BNE bits_loop
bits_done:
        RTS
bitbuf:
        .byte $00
save_y:
        .byte $00
count:
        .byte $00
value_lo:
        .byte $00
value_hi:
        .byte $00
len_lo:
        .byte $00
len_hi:
        .byte $00
off_lo:
        .byte $00
off_hi:
        .byte $00
run_lo:
        .byte $00
run_hi:
        .byte $00
pow_lo:
        .byte $00
pow_hi:
        .byte $00
tab_start:
        .byte $00
tab_bits:
        .fill $34, $00
tab_base_lo:
        .fill $34, $00
tab_base_hi:
        .fill $34, $00
