// Small text helpers shared by the listing and the debugger texts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace orvane::outputs {

// Length of the UTF-8 sequence at `pos`, or 0 when the bytes there are not a valid one.
inline std::size_t utf8_length(std::string_view s, std::size_t pos) {
    const auto b = static_cast<unsigned char>(s[pos]);
    std::size_t n = 0;
    unsigned min = 0;
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF)
        n = 2, min = 0x80;
    else if (b >= 0xE0 && b <= 0xEF)
        n = 3, min = 0x800;
    else if (b >= 0xF0 && b <= 0xF4)
        n = 4, min = 0x10000;
    else
        return 0;
    if (pos + n > s.size()) return 0;
    unsigned cp = b & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        const auto c = static_cast<unsigned char>(s[pos + i]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// Every character that is not an ASCII letter or digit becomes one "_", a multi-byte
// character as much as a broken byte.
inline std::string ascii_name(std::string_view name) {
    std::string out;
    for (std::size_t pos = 0; pos < name.size();) {
        const char c = name[pos];
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        out += keep ? c : '_';
        const std::size_t n = utf8_length(name, pos);
        pos += n ? n : 1;
    }
    return out;
}

// The text with every broken UTF-8 sequence replaced by U+FFFD.
inline std::string valid_utf8(std::string_view s) {
    std::string out;
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t n = utf8_length(s, pos);
        if (n) {
            out.append(s.substr(pos, n));
            pos += n;
        } else {
            out += "\xEF\xBF\xBD";
            ++pos;
        }
    }
    return out;
}

// A number appended as at least `digits` hexadecimal digits with leading zeros (the listing
// writes one per instruction, so without a formatted print).
inline void append_hex(std::string& out, unsigned value, int digits, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    int n = 1;
    while (n < 8 && (value >> (4 * n)) != 0) ++n;
    n = std::max(n, std::min(digits, 8));
    for (int i = n - 1; i >= 0; --i) out += set[(value >> (4 * i)) & 15];
}

// A number as `digits` hexadecimal digits with leading zeros.
inline std::string hex(unsigned value, int digits, bool upper) {
    std::string out;
    append_hex(out, value, digits, upper);
    return out;
}

// The text appended left-aligned in a field of `width` characters; a longer text is kept whole.
inline void append_padded(std::string& out, std::string_view text, std::size_t width) {
    out += text;
    if (text.size() < width) out.append(width - text.size(), ' ');
}

// The text left-aligned in a field of `width` characters; a longer text is kept whole.
inline std::string pad(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

}  // namespace orvane::outputs
