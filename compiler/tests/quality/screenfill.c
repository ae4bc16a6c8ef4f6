#include "pair.h"

static uint8_t n, row, col;
static uint16_t at;

int main(void) {
    MARK(1);
    for (n = 1; n <= 8; ++n) {
        at = 1024;
        for (row = 0; row <= 24; ++row) {
            for (col = 0; col <= 39; ++col) POKE(at + col, row + n);
            at += 40;
        }
    }
    POKE(0x033C, row + n - 2);
    MARK(2);
    return 0;
}
