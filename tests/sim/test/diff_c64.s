.import diff_run
.code
        sei
        jsr diff_run
        rts
