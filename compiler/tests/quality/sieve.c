#include <string.h>

#include "pair.h"

static uint8_t flags[4000];
static uint16_t i, j, count;

int main(void) {
    MARK(1);
    memset(flags, 0, sizeof flags);
    for (i = 2; i <= 3999; ++i) {
        if (flags[i] == 0) {
            ++count;
            for (j = i + i; j < 4000; j += i) flags[j] = 1;
        }
    }
    POKE(0x033C, count & 0xFF);
    POKE(0x033D, count >> 8);
    MARK(2);
    return 0;
}
