/* The C twins' view of memory. On the C64 a store is a store; in the host build that computes
   the expected results, every store is recorded instead. MARK stores to SID register $1F, which
   the test machine logs with its cycle: the measured part runs from MARK(1) to MARK(2). CHROUT
   prints one character through the KERNAL; on the host it goes to a model of the screen that
   records the stores a C64 would show (see pair_host.c). PEEK reads a byte; on the host, the
   twin's last store there (0 where it stored nothing). */
#ifndef QUORVEL_PAIR_H
#define QUORVEL_PAIR_H
#include <stdint.h>

#ifdef PAIR_HOST
void pair_poke(uint16_t address, uint8_t value);
void pair_chrout(uint8_t c);
uint8_t pair_peek(uint16_t address);
/* cc65's number-to-text routine of <stdlib.h>, which the host's C library lacks. */
char* utoa(unsigned value, char* text, int radix);
#define POKE(a, v) pair_poke((uint16_t)(a), (uint8_t)(v))
#define CHROUT(c) pair_chrout((uint8_t)(c))
#define PEEK(a) pair_peek((uint16_t)(a))
#else
#include <cbm.h>
#define POKE(a, v) (*(volatile uint8_t*)(a) = (uint8_t)(v))
#define CHROUT(c) cbm_k_bsout((unsigned char)(c))
#define PEEK(a) (*(volatile uint8_t*)(a))
#endif

#define MARK(n) POKE(0xD41F, (n))

#endif
