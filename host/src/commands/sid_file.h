#pragma once
// PSID and RSID tunes: the header values a SID block needs and the tune's
// data, split apart.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace quorvel {

struct SidInfo {
    std::uint16_t loadAddress = 0;  // from the header, or the data's first two bytes
    std::uint16_t initAddress = 0;
    std::uint16_t playAddress = 0;
    std::uint16_t numSongs = 0;
    std::uint16_t startSong = 0;
    std::string title;      // UTF-8, read as ISO 8859-1
    std::string author;     // likewise
    std::string copyright;  // likewise
    std::string bytes;      // the data without header and in-data load address
};

inline constexpr std::size_t kSidHeaderMinBytes = 128;

// The tune in `file`, or the text of why it is none.
std::variant<SidInfo, std::string> parseSidBuffer(std::string_view file);

// The members of an answer: loadAddress, initAddress, playAddress, numSongs,
// startSong, title, author, copyright and bytes.
nlohmann::json sidInfoJson(const SidInfo& info);

}  // namespace quorvel
