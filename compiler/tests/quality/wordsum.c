#include "pair.h"

static uint16_t s, w;

int main(void) {
    MARK(1);
    // @repeat 500
    s = s + w;
    w = w + 37;
    // @end
    POKE(0xC000, s & 0xFF);
    POKE(0xC001, s >> 8);
    POKE(0xC002, w & 0xFF);
    POKE(0xC003, w >> 8);
    MARK(2);
    return 0;
}
