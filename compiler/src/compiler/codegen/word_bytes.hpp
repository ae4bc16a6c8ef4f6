// The bytes of a 16-bit value and the zero-page bytes after a slot: what the generators, the
// idioms and the runtime routines all write operands with, apart from the generator itself.
#pragma once

#include <cstdint>

namespace orvane::codegen {

// The zero-page address n bytes past zp (the second byte of a word, the next temporary).
inline constexpr std::uint8_t zp_plus(std::uint8_t zp, int n) {
    return static_cast<std::uint8_t>(zp + n);
}

inline std::uint8_t lo(int v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}
inline std::uint8_t hi(int v) {
    return static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
inline std::uint8_t next(std::uint8_t zp, int n = 1) {
    return zp_plus(zp, n);
}

}  // namespace orvane::codegen
