/* Host side of a C twin: the twin's main is renamed pair_main; every store it makes is printed
   as "address value". */
#undef main
#include <stdio.h>

#include "pair.h"

int pair_main(void);

void pair_poke(uint16_t address, uint8_t value) {
    printf("%u %u\n", (unsigned)address, (unsigned)value);
}

int main(void) {
    return pair_main();
}
