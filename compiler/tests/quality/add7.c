/*
 * Measures adding 7 to a byte, then stores the low six bits.
 */
#include "pair.h"

static uint8_t x;

int main(void) {
    MARK(1);
    // @repeat 1000
    x = x + 7;
    // @end
    POKE(0xC000, x & 63);
    MARK(2);
    return 0;
}
