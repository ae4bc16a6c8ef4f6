#include <stdlib.h>

#include "pair.h"

static uint16_t i, n;
static char text[6];

int main(void) {
    const char* c;
    MARK(1);
    for (i = 0; i <= 999; ++i) {
        CHROUT(19);
        utoa(n, text, 10);
        for (c = text; *c; ++c) CHROUT(*c);
        CHROUT(13);
        n = n + 61;
    }
    MARK(2);
    return 0;
}
