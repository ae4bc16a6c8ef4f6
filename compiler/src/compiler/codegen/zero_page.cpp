#include "codegen/zero_page.hpp"

#include "codegen/codegen.hpp"

namespace orvane::codegen {

namespace {

// BASIC's pointers to the program, its variables, arrays and strings ($2B-$38): BASIC needs
// them intact when the program returns to it, so no slot is placed over them.
constexpr int kBasicPointersFirst = 0x2B;
constexpr int kBasicPointersEnd = 0x39;

}  // namespace

std::optional<std::uint8_t> ZeroPage::alloc_zp(int n, std::string_view what) {
    int start = next_zp;
    if (start < kBasicPointersEnd && start + n > kBasicPointersFirst) start = kBasicPointersEnd;
    if (start + n > kTempBase) {
        // Variables would share bytes with the temporaries: refuse instead of overlapping.
        if (!zp_full_reported_) {
            messages_.add_line_message(fmt(msg::kZeroPageFull, what));
            zp_full_reported_ = true;
        }
        return std::nullopt;
    }
    next_zp = static_cast<std::uint8_t>(start + n);
    return static_cast<std::uint8_t>(start);
}

std::uint8_t ZeroPage::temp(int n) {
    const int t = temp_counter;
    if (t + n > temp_limit) {
        if (!temps_reported_) {
            messages_.add_line_message(msg::kOutOfTemporaries);
            temps_reported_ = true;
        }
        temp_counter = temp_base;  // keep the generated code inside the temporaries' area
        const std::uint8_t again = temp_counter;
        temp_counter = static_cast<std::uint8_t>(temp_counter + n);
        return again;
    }
    temp_counter = static_cast<std::uint8_t>(t + n);
    return static_cast<std::uint8_t>(t);
}

}  // namespace orvane::codegen
