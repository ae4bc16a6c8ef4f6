#include <stdlib.h>

#include "pair.h"

static uint16_t i, a;
static uint8_t k;

/* The pixel (x, y) of the bitmap at $2000: bit $80 >> (x & 7) of the byte at
   $2000 + 320 * (y >> 3) + (x & $FFF8) + (y & 7). */
static void plot(uint16_t x, uint8_t y) {
    a = 0x2000 + (uint16_t)(y >> 3) * 320 + (x & 0xFFF8) + (y & 7);
    POKE(a, PEEK(a) | (0x80 >> (x & 7)));
}

/* Bresenham: a step in x when 2 * err > -dy, in y when 2 * err < dx; both end points. */
static void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    int16_t dx = abs(x2 - x1), dy = abs(y2 - y1);
    int16_t sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    int16_t err = dx - dy, e2;
    for (;;) {
        plot((uint16_t)x1, (uint8_t)y1);
        if (x1 == x2 && y1 == y2) return;
        e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x1 += sx;
        }
        if (e2 < dx) {
            err += dx;
            y1 += sy;
        }
    }
}

int main(void) {
    for (a = 0x2000; a < 0x2000 + 8000; ++a) POKE(a, 0);
    MARK(1);
    for (i = 0; i <= 319; i += 16) line(i, 0, 319 - i, 199);
    for (k = 0; k <= 199; k += 16) line(0, k, 319, 199 - k);
    MARK(2);
    return 0;
}
