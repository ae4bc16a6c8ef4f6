/* Host side of a C twin: the twin's main is renamed pair_main; every store it makes is printed
   as "address value" and kept for PEEK. */
#undef main
#include <stdio.h>
#include <stdlib.h>

#include "pair.h"

int pair_main(void);

static uint8_t memory[65536];

void pair_poke(uint16_t address, uint8_t value) {
    memory[address] = value;
    printf("%u %u\n", (unsigned)address, (unsigned)value);
}

uint8_t pair_peek(uint16_t address) {
    return memory[address];
}

/* The screen as CHROUT leaves it, for the characters the twins print: digits, space, letters,
   HOME and RETURN. Anything else, or a line past the last row (the C64 would scroll), stops
   the host run, so a twin cannot pass with a result the model does not know. */
void pair_chrout(uint8_t c) {
    static unsigned cursor = 0;
    if (c == 19) {
        cursor = 0;
    } else if (c == 13) {
        cursor = (cursor / 40 + 1) * 40;
    } else if ((c >= '0' && c <= '9') || c == ' ' || (c >= 'A' && c <= 'Z')) {
        pair_poke((uint16_t)(0x0400 + cursor), (uint8_t)(c >= 'A' ? c - 0x40 : c));
        ++cursor;
    } else {
        fprintf(stderr, "CHROUT of %u is not modelled\n", (unsigned)c);
        exit(1);
    }
    if (cursor >= 1000) {
        fprintf(stderr, "the screen would scroll: not modelled\n");
        exit(1);
    }
}

char* utoa(unsigned value, char* text, int radix) {
    char digits[17];
    int n = 0, i = 0;
    do {
        digits[n++] = "0123456789ABCDEF"[value % (unsigned)radix];
        value /= (unsigned)radix;
    } while (value);
    while (n) text[i++] = digits[--n];
    text[i] = 0;
    return text;
}

int main(void) {
    return pair_main();
}
