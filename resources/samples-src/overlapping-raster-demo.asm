; overlapping-raster-demo
; Two raster bars glide up and down through each other. One raster
; interrupt per frame, on line $5f, colours the next 64 lines from a
; table of one colour per line. After the last line the handler moves
; both bars one line and builds the table for the next frame: it
; clears it with MEMSET, draws the blue bar first and the red bar over
; it, so where the bars overlap the red one stays in front.
* = $0801
toprow = $5f                 ; the interrupt's line; the bars start below it
lines = 64                   ; lines the bars move in
table = $c000                ; colour of each of those lines
front = $fb                  ; the red bar's first line (0..56)
back = $fc                   ; the blue bar's first line
frontstep = $fd              ; +1 or -1 per frame
backstep = $fe
hits = $02                   ; frames drawn
start:
        .clear_screen
        .set_border $00
        .set_bg $00
        .print "TWO RASTER BARS, RED IN FRONT"
        lda #0
        sta front
        sta hits
        lda #56
        sta back
        lda #1
        sta frontstep
        lda #$ff
        sta backstep
        .memset dst=table, value=0, size=64
        .irq_setup handler=bars, raster=toprow
idle:
        jmp idle

bars:
        ldx #0
nextline:
        lda $d012            ; wait for the next raster line
waitline:
        cmp $d012
        beq waitline
        lda table,x
        sta $d020
        sta $d021
        inx
        cpx #lines
        bne nextline
        lda #0
        sta $d020
        sta $d021
        ; move both bars, turning at the ends
        lda front
        clc
        adc frontstep
        sta front
        jsr turnfront
        lda back
        clc
        adc backstep
        sta back
        jsr turnback
        ; the next frame's table: clear, blue bar, red bar over it
        .memset dst=table, value=0, size=64
        ldx back
        ldy #0
blue:   lda bluebar,y
        sta table,x
        inx
        iny
        cpy #8
        bne blue
        ldx front
        ldy #0
red:    lda redbar,y
        sta table,x
        inx
        iny
        cpy #8
        bne red
        inc hits
        lda #$01             ; acknowledge the raster interrupt
        sta $d019
        jmp $ea81

turnfront:
        beq flipfront
        cmp #56
        bne done
flipfront:
        lda #0
        sec
        sbc frontstep
        sta frontstep
done:   rts
turnback:
        beq flipback
        cmp #56
        bne done
flipback:
        lda #0
        sec
        sbc backstep
        sta backstep
        rts

redbar:  .byte 9, 2, 8, 10, 10, 8, 2, 9
bluebar: .byte 6, 14, 3, 1, 1, 3, 14, 6
