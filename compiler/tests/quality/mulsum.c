/*
 * Sums 300 * i for i from 1 to 200 in 16 bits, where 6030000 wraps to 688, and stores the low byte
 * first.
 */
#include "pair.h"

static uint16_t s, i, k = 300;

int main(void) {
    MARK(1);
    for (i = 1; i <= 200; ++i) s = s + i * k;
    POKE(0x033C, s & 0xFF);
    POKE(0x033D, s >> 8);
    MARK(2);
    return 0;
}
