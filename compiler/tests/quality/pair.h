/* The C twins' view of memory. On the C64 a store is a store; in the host build that computes
   the expected results, every store is recorded instead. MARK stores to SID register $1F, which
   the test machine logs with its cycle: the measured part runs from MARK(1) to MARK(2). */
#ifndef QUORVEL_PAIR_H
#define QUORVEL_PAIR_H
#include <stdint.h>

#ifdef PAIR_HOST
void pair_poke(uint16_t address, uint8_t value);
#define POKE(a, v) pair_poke((uint16_t)(a), (uint8_t)(v))
#else
#define POKE(a, v) (*(volatile uint8_t*)(a) = (uint8_t)(v))
#endif

#define MARK(n) POKE(0xD41F, (n))

#endif
