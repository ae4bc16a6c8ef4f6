; irq-demo
; A raster interrupt paints a yellow band across the border. IRQ_SETUP
; points the IRQ vector ($0314) at our handler and asks the VIC for an
; interrupt on raster line $80. The handler notes the line it runs on,
; turns the border yellow, waits until line $a0, turns it back to
; blue, acknowledges the VIC and leaves through the KERNAL's own
; interrupt code, so the keyboard keeps working. The main program
; only waits.
* = $0801
hits = $fb                   ; frames the handler has run
line = $fc                   ; the raster line it started on
start:
        .clear_screen
        .set_border $06
        .print "RASTER IRQ ON LINE $80"
        lda #0
        sta hits
        .irq_setup handler=split, raster=$80
idle:
        jmp idle
split:
        lda $d012
        sta line
        inc hits
        .set_border $07
        .wait_raster $a0
        .set_border $06
        lda #$01             ; acknowledge the raster interrupt
        sta $d019
        jmp $ea31
